// Small-branch removal of the skeleton extraction: short dangles at
// junctions and small forks of two dangles, measured against the end
// segments where they meet their junction (the local half-width).

#include <RefineKernel/Skeleton/SkeletonLineExtract.h>
#include <RefineKernel/Skeleton/SkeletonTriangleWidth.h>
#include <RefineKernel/PolygonAnalysis/EndSegmentLength.h>

#include "BranchMeasures.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/network/CriticMethodWeight.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <memory>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using namespace SkeletonBranch;

namespace {

// Mode bits of isLinkSingleDangle. Mode 1 sets neither and so measures the dangle's own end
// segment, mode 2 takes the widest segment at the junction, and mode 6 (0x02 | 0x04) also demands
// two different neighbours.
constexpr unsigned char kDangleWidestSegment = 0x02;
constexpr unsigned char kDangleDistinctNeighbours = 0x04;
// Mode bits of isThreeLinkDangle: what the arc's other end must look like for a fork of two
// dangles to count.
constexpr unsigned char kForkFacingJunctions = 0x01;
constexpr unsigned char kForkFacingDangle = 0x02;
constexpr unsigned char kForkAny = 0x04;
// The CRITIC weighing of a fork: sum normalisation, all three criteria.
constexpr unsigned char kCriticProcessMode = 2;
constexpr unsigned char kCriticAllCriteria = 7;
// A fork's dangle at least this many times the other's free length keeps.
constexpr double kForkLengthRatio = 5.0;

bool isLeaf(const TopoNode* node)
{
    return degree(node) == 1;
}

bool isJunction(const TopoNode* node)
{
    // Exactly three: a node where four arcs meet fails this test, so the passes built on it leave
    // such crossings alone.
    return degree(node) == 3;
}

// The arc's point seen from the node: its vertex two steps away, or its far
// end on an arc of two vertices.
const Point& pointSeenFrom(const TopoArc* arc, const TopoNode* node)
{
    const Geometries::LineString* line = arc->getLineString();
    const std::uint64_t n = line->getPointsCount();
    if (n <= 2)
        return arc->getStartNode() == node ? line->getPoint(n - 1) : line->getPoint(0);
    // With three vertices both directions reach the far end (index 2 from the start, 0 from the
    // end); with six they give index 2 and index 3.
    return arc->getStartNode() == node ? line->getPoint(2) : line->getPoint(n - 3);
}

// Every removing pass takes away at least one arc, so a topology of n arcs
// ends the repetition within n + 1 rounds; the cap only guards the bound.
std::size_t smallBranchRoundLimit(Algorithm::Topology* topology)
{
    return topology->getTopoArcsSize() + 1;
}

} // namespace

// Runs the passes from the strictest measure to the loosest. Single dangles and whole forks
// alternate until a round removes neither, first with mode 1 and then with mode 2. After that,
// forks lose one of their two dangles, and single dangles are tried once more with mode 6. Rounds
// repeat because a removal changes the degree of a junction, which can turn an arc that failed
// before into a candidate. Returns whether any round removed something.
bool SkeletonLineExtract::removeSmallBranch()
{
    if (!m_topology)
        return false;
    bool removed = false;
    const unsigned char singleModes[2] = {1, 2};
    for (unsigned char mode : singleModes) {
        for (std::size_t round = 0, limit = smallBranchRoundLimit(m_topology); round < limit; ++round) {
            // Both results go into variables first, so that the || below cannot short-circuit and
            // skip the fork pass.
            const bool single = removeSmallBranch1(mode);
            const bool forks = removeSmallBranch2();
            removed = removed || single || forks;
            if (!single && !forks)
                break;
        }
    }
    for (std::size_t round = 0, limit = smallBranchRoundLimit(m_topology); round < limit && removeSmallBranch3(); ++round)
        removed = true;
    for (std::size_t round = 0, limit = smallBranchRoundLimit(m_topology); round < limit && removeSmallBranch1(6); ++round)
        removed = true;
    return removed;
}

bool SkeletonLineExtract::removeSmallBranch1(unsigned char mode)
{
    if (!m_topology)
        return false;
    // Candidates are collected first and removed together after the loop, so the node list is not
    // changed while it is walked and every dangle is judged on the same topology.
    TopoArcSet remove;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (!isLeaf(node))
            continue;
        TopoArc* spoke = node->getSpoke(0);
        if (!remove.count(spoke) && isLinkSingleDangle(spoke, node, mode))
            remove.insert(spoke);
    }
    if (remove.empty())
        return false;
    updateRemoveArc(remove, true);
    return true;
}

// True for a short dangle at a junction whose other two arcs both run on to junctions. Because of
// that condition two dangles at one junction never qualify together: each sees the other's leaf as
// a far end and fails. Such pairs are left to the fork passes.
bool SkeletonLineExtract::isLinkSingleDangle(TopoArc* arc, const TopoNode* leaf, unsigned char mode)
{
    if (!arc || isClosed(arc))
        return false;
    const TopoNode* junction = getOtherNode(arc, leaf);
    if (!isJunction(junction))
        return false;
    ArcList others;
    if (!isTwoSpokesRemain(others, junction, arc))
        return false;
    const TopoNode* far1 = getOtherNode(others.front(), junction);
    const TopoNode* far2 = getOtherNode(others.back(), junction);
    if (!isJunction(far1) || !isJunction(far2))
        return false;
    const double segment = (mode & kDangleWidestSegment) ? cacSpokesMaxValue(junction)
                                                         : cacEndSegmentLength(arc, junction);
    // The limit is strict: with a segment of 3, a free length of 5 is removable and one of 6
    // stays.
    if (!(cacFreeLength(arc, junction) < 2.0 * segment))
        return false;
    // With the extra bit, a dangle stays when the other two arcs lead to the same junction, that
    // is, when it sits on a loop formed by those arcs.
    return !(mode & kDangleDistinctNeighbours) || far1 != far2;
}

// Removes small forks whole: the connecting arc goes together with both of its dangles, and only
// the arcs beyond its other end remain.
bool SkeletonLineExtract::removeSmallBranch2()
{
    if (!m_topology)
        return false;
    TopoArcSet remove;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (!arc || remove.count(arc))
            continue;
        TopoArc* dangle1 = nullptr;
        TopoArc* dangle2 = nullptr;
        if (isLinkTwoDangle(arc, dangle1, dangle2, kForkFacingJunctions | kForkFacingDangle)) {
            remove.insert(arc);
            remove.insert(dangle1);
            remove.insert(dangle2);
        }
    }
    if (remove.empty())
        return false;
    updateRemoveArc(remove, true);
    return true;
}

// Decides whether arc and the two dangles at one of its ends form a fork small enough to remove.
// The search works on locals, so dangle1 and dangle2 are written only on success.
bool SkeletonLineExtract::isLinkTwoDangle(TopoArc* arc, TopoArc*& dangle1, TopoArc*& dangle2, unsigned char mode)
{
    if (!arc || isClosed(arc) || !isJunction(arc->getStartNode()) || !isJunction(arc->getEndNode()))
        return false;
    TopoArc* a1 = nullptr;
    TopoArc* a2 = nullptr;
    const TopoNode* fork = nullptr;
    TopoArc* other = nullptr;
    const TopoNode* otherNode = nullptr;
    if (!isThreeLinkDangle(arc->getStartNode(), arc->getEndNode(), arc, mode, a1, a2, fork, other, otherNode))
        return false;
    // One limit serves three tests. With a largest end segment of 4 it is 8: the arc's inner
    // length may be up to 8, both dangles must be shorter than 8, and a lone dangle at the other
    // end must be longer than 8.
    const double limit = 2.0 * cacArcEndSegmentMaxLength(arc);
    if (limit < cacArcInnerLength(arc))
        return false;
    const double longest = std::max(cacFreeLength(a1, fork), cacFreeLength(a2, fork));
    if (!(limit > longest))
        return false;
    if (other && !(cacFreeLength(other, otherNode) > limit))
        return false;
    dangle1 = a1;
    dangle2 = a2;
    return true;
}

// Looks at the two further arcs at each end of arc and reports the end whose pair are both
// dangles. The outputs are written only when a fork is found, and otherDangle and otherNode only
// in the facing-dangle case, so callers set them to null beforehand.
bool SkeletonLineExtract::isThreeLinkDangle(const TopoNode* node1, const TopoNode* node2, TopoArc* arc,
                                            unsigned char mode, TopoArc*& dangle1, TopoArc*& dangle2,
                                            const TopoNode*& forkNode, TopoArc*& otherDangle,
                                            const TopoNode*& otherNode)
{
    if (!node1 || !node2 || !arc)
        return false;
    ArcList at1;
    ArcList at2;
    if (!isTwoSpokesRemain(at1, node1, arc) || !isTwoSpokesRemain(at2, node2, arc))
        return false;
    TopoArc* a1 = at1.front();
    TopoArc* a2 = at1.back();
    TopoArc* b1 = at2.front();
    TopoArc* b2 = at2.back();
    const TopoNode* u1 = getOtherNode(a1, node1);
    const TopoNode* u2 = getOtherNode(a2, node1);
    const TopoNode* w1 = getOtherNode(b1, node2);
    const TopoNode* w2 = getOtherNode(b2, node2);
    const bool uLeaves = isLeaf(u1) && isLeaf(u2);
    const bool wLeaves = isLeaf(w1) && isLeaf(w2);
    bool found = false;
    auto forkAt1 = [&]() {
        dangle1 = a1;
        dangle2 = a2;
        forkNode = node1;
        found = true;
    };
    auto forkAt2 = [&]() {
        dangle1 = b1;
        dangle2 = b2;
        forkNode = node2;
        found = true;
    };
    // This case needs two junctions opposite the fork and the next one a leaf and a junction, so
    // the two exclude each other. An H with four leaves matches neither and is found only through
    // kForkAny.
    if (mode & kForkFacingJunctions) {
        if (uLeaves && isJunction(w1) && isJunction(w2))
            forkAt1();
        else if (isJunction(u1) && isJunction(u2) && wLeaves)
            forkAt2();
    }
    if (mode & kForkFacingDangle) {
        const bool wMixed = (isLeaf(w1) && isJunction(w2)) || (isJunction(w1) && isLeaf(w2));
        const bool uMixed = (isLeaf(u1) && isJunction(u2)) || (isJunction(u1) && isLeaf(u2));
        if (uLeaves && wMixed) {
            forkAt1();
            otherDangle = isLeaf(w1) ? b1 : b2;
            otherNode = node2;
        } else if (wLeaves && uMixed) {
            forkAt2();
            otherDangle = isLeaf(u1) ? a1 : a2;
            otherNode = node1;
        }
    }
    // node1 is asked first, so when both ends are forks only the one at node1 is reported.
    if (mode & kForkAny) {
        if (uLeaves)
            forkAt1();
        else if (wLeaves)
            forkAt2();
    }
    return found;
}

// Thins forks instead of removing them: the connecting arc stays, and at most one of the two
// dangles goes per weighing.
bool SkeletonLineExtract::removeSmallBranch3()
{
    if (!m_topology)
        return false;
    CartoKernel::CriticMethodWeight weight;
    // Scratch line for triangle outlines, shared by all weighings of this pass to avoid a new line
    // for each.
    OwnedLine work(Geometries::GeometryFactory::createLineString());
    const std::size_t arcCount = m_topology->getTopoArcsSize();
    TopoArcSet remove;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (!arc || isClosed(arc) || !isJunction(arc->getStartNode()) || !isJunction(arc->getEndNode()))
            continue;
        TopoArc* dangle1 = nullptr;
        TopoArc* dangle2 = nullptr;
        const TopoNode* fork = nullptr;
        TopoArc* other = nullptr;
        const TopoNode* otherNode = nullptr;
        if (!isThreeLinkDangle(arc->getStartNode(), arc->getEndNode(), arc, kForkAny, dangle1, dangle2, fork, other,
                               otherNode)
            || remove.count(dangle1) || remove.count(dangle2))
            continue;
        if (TopoArc* loser = cacRemoveSmallBranch(arc, dangle1, dangle2, fork, work.get(), weight))
            remove.insert(loser);
        if (arcCount != 5)
            continue;
        // An H of five arcs: the fork at the arc's other end is weighed too.
        const TopoNode* far = getOtherNode(arc, fork);
        ArcList spokes;
        if (!isTwoSpokesRemain(spokes, far, arc))
            continue;
        if (TopoArc* loser = cacRemoveSmallBranch(arc, spokes.front(), spokes.back(), far, work.get(), weight))
            remove.insert(loser);
    }
    if (remove.empty())
        return false;
    updateRemoveArc(remove, true);
    return true;
}

// Picks the dangle of a fork that should go, or null when both are long enough to stay. Cheap
// length rules come first, and the weighted scores decide only what they leave open.
TopoArc* SkeletonLineExtract::cacRemoveSmallBranch(TopoArc* arc, TopoArc* dangle1, TopoArc* dangle2,
                                                   const TopoNode* forkNode, Geometries::LineString* work,
                                                   CartoKernel::CriticMethodWeight& weight)
{
    if (!arc || !dangle1 || !dangle2 || !forkNode)
        return nullptr;
    const double a = cacEndSegmentLength(dangle1, forkNode);
    const double c = cacEndSegmentLength(dangle2, forkNode);
    const double b = cacFreeLength(dangle1, forkNode);
    const double d = cacFreeLength(dangle2, forkNode);
    // End segments of 2 and 3 give a threshold of 6; an m_tShapeLength of 10 raises it to 10,
    // while one of 5 changes nothing.
    double threshold = 2.0 * std::max(a, c);
    if (m_tShapeLength > 0.0 && threshold <= m_tShapeLength)
        threshold = m_tShapeLength;
    // Both must exceed the threshold to stay. Past this point one dangle is always returned.
    if (b > threshold && d > threshold)
        return nullptr;
    // Now each dangle is held against its own end segment. With a = 3, b = 5, c = 2 and d = 7, 5
    // is within 6 while 7 exceeds 4, so dangle1 goes.
    if (b <= 2.0 * a && d > 2.0 * c)
        return dangle1;
    if (b > 2.0 * a && d <= 2.0 * c)
        return dangle2;
    // Reached when both are short or both long by their own segments, e.g. a = 1, b = 6, c = 4, d
    // = 9 with a threshold of 8. Here 9 is below 5 * 6, so the scores decide. If both lengths are
    // 0, this first test holds and dangle1 goes.
    if (d >= kForkLengthRatio * b)
        return dangle1;
    if (b >= kForkLengthRatio * d)
        return dangle2;

    // Index 0 in each list is dangle1 and index 1 is dangle2; the loop below must keep that order,
    // because the importances are read back by index.
    CartoKernel::CriticMethodWeight::Scores lengths;
    CartoKernel::CriticMethodWeight::Scores areas;
    CartoKernel::CriticMethodWeight::Scores angles;
    const Point& inner = pointSeenFrom(arc, forkNode);
    TriangleList triangles;
    for (TopoArc* dangle : {dangle1, dangle2}) {
        lengths.push_back(dangle->getLineString()->getLength());
        double area = 0.0;
        // Without a triangulation the search returns false and both areas are 0, so this criterion
        // cannot tell the dangles apart.
        if (searchTrianglesOnLine(work, dangle->getLineString(), m_delaunayTopology, triangles)) {
            for (const Algorithm::TriTopoPolygon* t : triangles)
                area += t->getArea();
        }
        areas.push_back(area);
        angles.push_back(Algorithm::GeometryAlgorithm::cacAngle(forkNode->getPoint(), inner,
                                                                 pointSeenFrom(dangle, forkNode),
                                                                 Algorithm::GeometryAlgorithm::GeoALG_ZERO));
    }
    // The same weight object serves every fork of a pass, so the scores of the previous fork have
    // to be cleared first.
    weight.reset();
    weight.addSourceScores(lengths, true);
    weight.addSourceScores(areas, true);
    weight.addSourceScores(angles, true);
    weight.setProcessMode(kCriticProcessMode);
    weight.process();
    // The lower importance goes; a tie takes the second.
    return weight.cacImportance(0, kCriticAllCriteria) < weight.cacImportance(1, kCriticAllCriteria) ? dangle1
                                                                                                     : dangle2;
}

} // namespace RefineKernel
} // namespace Vel
