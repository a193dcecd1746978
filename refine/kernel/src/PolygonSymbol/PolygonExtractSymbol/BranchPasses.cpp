// The pruning of short skeleton branches before the area is cut into
// sections. The first pass removes small dangles and the smaller branch of
// each forked end and records everything it removes; the second (modeStyle
// bit 1) puts it all back, marks the survivors as main arcs and prunes
// again, keeping every branch that can carry a symbol. Removing an arc
// clears the flag of the triangles it crosses (fork triangles excepted), so
// that the sections step can give those triangles back as groups of their
// own.

#include "TriangleSections.h"

#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>
#include <RefineKernel/PolygonAnalysis/EndSegmentLength.h>
#include <RefineKernel/Skeleton/SkeletonLineExtract.h>
#include <RefineKernel/Skeleton/SkeletonTriangleWidth.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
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
using Algorithm::TriTopoPolygon;
using Geometries::Point;

namespace PolygonSymbolPruning {

// Dangle modes of the single-dangle test: the dangle's own end segment, the
// longest end segment at the junction, the same with distinct far nodes.
constexpr unsigned char kDangleOwnSegment = 1;
constexpr unsigned char kDangleWidestSegment = 2;
constexpr unsigned char kDangleWidestDistinct = 6;
// Two-dangle forks facing two junctions or a dangle and a junction; forks
// of any kind.
constexpr unsigned char kTwoDangleForks = 3;
constexpr unsigned char kAnyFork = 4;
// The CRITIC weighing of a fork: sum normalisation, all three criteria.
constexpr unsigned char kCriticProcessMode = 2;
constexpr unsigned char kCriticAllCriteria = 7;
// A branch at least this many times the other's inner length keeps.
constexpr double kForkLengthRatio = 5.0;
// A fork triangle has this many flagged neighbours and keeps its flag.
constexpr unsigned long long kForkNeighbours = 3;
// The re-noding after the removed arcs are put back: every arc step up to
// the pseudo nodes.
constexpr std::uint16_t kRebuildSteps = Algorithm::kStepSelfIntersections | Algorithm::kStepArcIntersections |
                                        Algorithm::kStepRedundantVertices | Algorithm::kStepNodeFitting |
                                        Algorithm::kStepDuplicateArcs | Algorithm::kStepPseudoNodes;

struct LineRelease {
    void operator()(Geometries::LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};
typedef std::unique_ptr<Geometries::LineString, LineRelease> ScratchLine;

std::size_t spokeCount(const TopoNode* node)
{
    return node ? node->getArcSpokes().size() : 0;
}

const TopoNode* otherNode(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

double innerLength(const TopoArc* arc, const TopoNode* node)
{
    return arc->getLineString()->getLength() - cacEndSegmentLength(arc, node);
}

// The arc's vertex near the node used for the angle at a fork: the third
// counted from the node, or the far end of a two-vertex arc.
const Point& sampleVertex(const TopoArc* arc, const TopoNode* node)
{
    const Geometries::LineString* line = arc->getLineString();
    const std::uint64_t n = line->getPointsCount();
    const bool fromStart = arc->getStartNode() == node;
    if (n <= 2)
        return fromStart ? line->getPoint(n - 1) : line->getPoint(0);
    return fromStart ? line->getPoint(2) : line->getPoint(n - 3);
}

// The node's spokes other than the arc, when exactly two remain.
bool twoOtherSpokes(const TopoNode* node, const TopoArc* arc, TopoArc*& first, TopoArc*& second)
{
    if (!node)
        return false;
    Algorithm::AlgorithmVectorT<TopoArc*> rest;
    bool skipped = false;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (!skipped && spoke == arc) {
            skipped = true;
            continue;
        }
        rest.push_back(spoke);
    }
    if (rest.size() != 2)
        return false;
    first = rest.front();
    second = rest.back();
    return true;
}

// Each removing round takes at least one arc away, so a topology of n arcs
// ends a repetition within n + 1 rounds; the cap only guards that bound.
std::size_t roundLimit(Algorithm::Topology& topology)
{
    return topology.getTopoArcsSize() + 1;
}

bool isFork(const TopoArc* arc)
{
    return arc && arc->getStartNode() != arc->getEndNode() && spokeCount(arc->getStartNode()) == 3 &&
           spokeCount(arc->getEndNode()) == 3;
}

} // namespace PolygonSymbolPruning

using namespace PolygonSymbolPruning;

bool PolygonExtractSymbol::processSkeletonBranchClip()
{
    if (!m_topology)
        return false;
    Algorithm::Topology& topology = *m_topology;
    m_recordRemoveArc = true;
    bool removed = false;
    for (unsigned char mode : {kDangleOwnSegment, kDangleWidestSegment}) {
        for (std::size_t round = 0, limit = roundLimit(topology); round < limit; ++round) {
            const bool dangles = removeSmallBranch1(false, mode);
            const bool forks = removeSmallBranch2();
            removed = removed || dangles || forks;
            if (!dangles && !forks)
                break;
        }
    }
    for (std::size_t round = 0, limit = roundLimit(topology); round < limit && removeSmallBranch3(); ++round)
        removed = true;
    for (std::size_t round = 0, limit = roundLimit(topology);
         round < limit && removeSmallBranch1(false, kDangleWidestDistinct); ++round)
        removed = true;
    return removed;
}

bool PolygonExtractSymbol::processSkeletonBranchClip2()
{
    if ((m_modeStyle & kModeSecondPrune) == 0 || m_removedArcs.empty() || !m_topology)
        return false;
    Algorithm::Topology& topology = *m_topology;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc)
            Algorithm::TopologyUtil::setTopoArcFlag(arc, kMainArcBit);
    // The topology takes the arcs over (a degenerate one it deletes).
    ArcList back = m_removedArcs;
    m_removedArcs.clear();
    for (TopoArc* arc : back)
        topology.addTopoArc(arc, true, -1, -1);
    topology.normalize();
    topology.dealNodeArcTopology(kRebuildSteps);
    for (TriTopoPolygon* triangle : m_clippedTriangles)
        triangle->setFlag(true);
    m_clippedTriangles.clear();

    m_recordRemoveArc = true;
    bool removed = false;
    for (std::size_t round = 0, limit = roundLimit(topology);
         round < limit && removeSmallBranch1(true, kDangleWidestDistinct); ++round)
        removed = true;
    for (std::size_t round = 0, limit = roundLimit(topology); round < limit && removeSmallBranch4(); ++round)
        removed = true;
    for (std::size_t round = 0, limit = roundLimit(topology);
         round < limit && removeSmallBranch1(true, kDangleWidestDistinct); ++round)
        removed = true;
    return removed;
}

bool PolygonExtractSymbol::removeSmallBranch1(bool symbolTest, unsigned char dangleMode)
{
    if (!m_topology)
        return false;
    ScratchLine scratch(symbolTest ? Geometries::GeometryFactory::createLineString() : nullptr);
    ArcSet remove;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (spokeCount(node) != 1)
            continue;
        TopoArc* dangle = node->getSpoke(0);
        if (!dangle || remove.count(dangle) || !SkeletonLineExtract::isLinkSingleDangle(dangle, node, dangleMode))
            continue;
        if (symbolTest &&
            isArcHasSymbol(scratch.get(), dangle, otherNode(dangle, node), m_branchAreaEpsilon, m_branchLengthEpsilon))
            continue;
        remove.insert(dangle);
    }
    if (remove.empty())
        return false;
    updateRemoveArc(remove, true);
    return true;
}

bool PolygonExtractSymbol::removeSmallBranch2()
{
    if (!m_topology)
        return false;
    ArcSet remove;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (!arc || remove.count(arc))
            continue;
        TopoArc* dangle1 = nullptr;
        TopoArc* dangle2 = nullptr;
        if (SkeletonLineExtract::isLinkTwoDangle(arc, dangle1, dangle2, kTwoDangleForks)) {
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

bool PolygonExtractSymbol::removeSmallBranch3()
{
    if (!m_topology)
        return false;
    CartoKernel::CriticMethodWeight weight;
    ScratchLine scratch(Geometries::GeometryFactory::createLineString());
    const bool fiveArcs = m_topology->getTopoArcsSize() == 5;
    ArcSet remove;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (!isFork(arc))
            continue;
        TopoArc* branch1 = nullptr;
        TopoArc* branch2 = nullptr;
        const TopoNode* fork = nullptr;
        TopoArc* otherDangle = nullptr;
        const TopoNode* otherJunction = nullptr;
        if (!SkeletonLineExtract::isThreeLinkDangle(arc->getStartNode(), arc->getEndNode(), arc, kAnyFork, branch1,
                                                    branch2, fork, otherDangle, otherJunction) ||
            remove.count(branch1) || remove.count(branch2))
            continue;
        if (TopoArc* loser = cacRemoveSmallBranch(arc, branch1, branch2, fork, scratch.get(), weight))
            remove.insert(loser);
        if (!fiveArcs)
            continue;
        // An H of five arcs: the branches at the other end are weighed in
        // the same step.
        const TopoNode* far = otherNode(arc, fork);
        TopoArc* other1 = nullptr;
        TopoArc* other2 = nullptr;
        if (!twoOtherSpokes(far, arc, other1, other2))
            continue;
        if (TopoArc* loser = cacRemoveSmallBranch(arc, other1, other2, far, scratch.get(), weight))
            remove.insert(loser);
    }
    if (remove.empty())
        return false;
    updateRemoveArc(remove, true);
    return true;
}

bool PolygonExtractSymbol::removeSmallBranch4()
{
    if (!m_topology)
        return false;
    CartoKernel::CriticMethodWeight weight;
    ScratchLine scratch(Geometries::GeometryFactory::createLineString());
    const bool fiveArcs = m_topology->getTopoArcsSize() == 5;
    ArcSet remove;
    // Main arcs are never the candidate; a branch that can carry a symbol
    // stays.
    auto weighFork = [&](TopoArc* middle, TopoArc* first, TopoArc* second, const TopoNode* fork) {
        const bool firstMain = Algorithm::TopologyUtil::isTopoArcFlag(first, kMainArcBit);
        const bool secondMain = Algorithm::TopologyUtil::isTopoArcFlag(second, kMainArcBit);
        if (firstMain && secondMain)
            return;
        TopoArc* candidate = nullptr;
        if (!firstMain && !secondMain)
            candidate = cacRemoveSmallBranch(middle, first, second, fork, scratch.get(), weight);
        else
            candidate = secondMain ? first : second;
        if (candidate &&
            !isArcHasSymbol(scratch.get(), candidate, fork, m_branchAreaEpsilon, m_branchLengthEpsilon))
            remove.insert(candidate);
    };
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (!isFork(arc))
            continue;
        TopoArc* branch1 = nullptr;
        TopoArc* branch2 = nullptr;
        const TopoNode* fork = nullptr;
        TopoArc* otherDangle = nullptr;
        const TopoNode* otherJunction = nullptr;
        if (!SkeletonLineExtract::isThreeLinkDangle(arc->getStartNode(), arc->getEndNode(), arc, kAnyFork, branch1,
                                                    branch2, fork, otherDangle, otherJunction) ||
            remove.count(branch1) || remove.count(branch2))
            continue;
        weighFork(arc, branch1, branch2, fork);
        if (!fiveArcs)
            continue;
        const TopoNode* far = otherNode(arc, fork);
        TopoArc* other1 = nullptr;
        TopoArc* other2 = nullptr;
        if (twoOtherSpokes(far, arc, other1, other2))
            weighFork(arc, other1, other2, far);
    }
    if (remove.empty())
        return false;
    updateRemoveArc(remove, true);
    return true;
}

TopoArc* PolygonExtractSymbol::cacRemoveSmallBranch(TopoArc* middle, TopoArc* first, TopoArc* second,
                                                    const TopoNode* forkNode, Geometries::LineString* scratch,
                                                    CartoKernel::CriticMethodWeight& weight)
{
    if (!middle || !first || !second || !forkNode)
        return nullptr;
    const double e1 = cacEndSegmentLength(first, forkNode);
    const double e2 = cacEndSegmentLength(second, forkNode);
    const double l1 = innerLength(first, forkNode);
    const double l2 = innerLength(second, forkNode);
    const double limit = 2.0 * std::max(e1, e2);
    if (l1 > limit && l2 > limit)
        return nullptr;
    if (l1 <= 2.0 * e1 && l2 > 2.0 * e2)
        return first;
    if (l1 > 2.0 * e1 && l2 <= 2.0 * e2)
        return second;
    if (l2 >= kForkLengthRatio * l1)
        return first;
    if (l1 >= kForkLengthRatio * l2)
        return second;

    CartoKernel::CriticMethodWeight::Scores lengths;
    CartoKernel::CriticMethodWeight::Scores areas;
    CartoKernel::CriticMethodWeight::Scores angles;
    const Point& inner = sampleVertex(middle, forkNode);
    for (const TopoArc* branch : {first, second}) {
        lengths.push_back(branch->getLineString()->getLength());
        areas.push_back(crossedTrianglesArea(scratch, branch, false));
        angles.push_back(Algorithm::GeometryAlgorithm::cacAngle(forkNode->getPoint(), inner,
                                                                 sampleVertex(branch, forkNode),
                                                                 Algorithm::GeometryAlgorithm::GeoALG_ZERO));
    }
    weight.reset();
    weight.addSourceScores(lengths, true);
    weight.addSourceScores(areas, true);
    weight.addSourceScores(angles, true);
    weight.setProcessMode(kCriticProcessMode);
    weight.process();
    // The lower importance goes; a tie drops the second.
    return weight.cacImportance(0, kCriticAllCriteria) < weight.cacImportance(1, kCriticAllCriteria) ? first
                                                                                                     : second;
}

double PolygonExtractSymbol::crossedTrianglesArea(Geometries::LineString* scratch, const TopoArc* arc,
                                                  bool withoutForks) const
{
    TriangleList crossed;
    if (!arc || !searchTrianglesOnLine(scratch, arc->getLineString(), m_delaunayTopology, crossed))
        return 0.0;
    double area = 0.0;
    for (const TriTopoPolygon* triangle : crossed)
        if (!withoutForks || triangle->getFlagedNeighborPolygonSize(true) != kForkNeighbours)
            area += triangle->getArea();
    return area;
}

bool PolygonExtractSymbol::isArcHasSymbol(Geometries::LineString* scratch, const TopoArc* arc,
                                          const TopoNode* junction, double areaEpsilon, double lengthEpsilon) const
{
    if (!arc)
        return false;
    // The length first: it is cheap, and either failing test decides.
    if (lengthEpsilon > 0 && lengthEpsilon > innerLength(arc, junction))
        return false;
    if (areaEpsilon > 0 && areaEpsilon > crossedTrianglesArea(scratch, arc, true))
        return false;
    return true;
}

void PolygonExtractSymbol::updateRemoveArc(const ArcSet& arcs, bool mergePseudoNodes)
{
    if (!m_topology || arcs.empty())
        return;
    for (const TopoArc* arc : arcs)
        flagSkeletonCrossTriangles(arc);
    ArcList list;
    for (TopoArc* arc : arcs)
        list.push_back(arc);
    recordRemoveArc(list);
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(list, mergePseudoNodes);
    m_topology->updateArcPostProcess(info);
}

void PolygonExtractSymbol::flagSkeletonCrossTriangles(const TopoArc* arc)
{
    if (!arc || !m_delaunayTopology)
        return;
    ScratchLine scratch(Geometries::GeometryFactory::createLineString());
    TriangleList crossed;
    if (!searchTrianglesOnLine(scratch.get(), arc->getLineString(), m_delaunayTopology, crossed))
        return;
    // Counted before any flag is cleared, so that the fork triangles of this
    // arc are told apart on the triangulation as it was.
    TriangleList cleared;
    for (TriTopoPolygon* triangle : crossed)
        if (triangle->getFlagedNeighborPolygonSize(true) != kForkNeighbours)
            cleared.push_back(triangle);
    for (TriTopoPolygon* triangle : cleared) {
        triangle->setFlag(false);
        m_clippedTriangles.insert(triangle);
    }
}

void PolygonExtractSymbol::recordRemoveArc(const ArcList& arcs)
{
    if (!m_recordRemoveArc)
        return;
    for (const TopoArc* arc : arcs) {
        if (!arc)
            continue;
        TopoArc* copy = arc->clone();
        Algorithm::TopologyUtil::setTopoNull(copy);
        m_removedArcs.push_back(copy);
    }
}

} // namespace RefineKernel
} // namespace Vel
