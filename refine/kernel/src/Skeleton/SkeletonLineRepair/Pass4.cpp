/*
 * Adds the branch lines that lead from still uncovered triangles to the inside lines. process4
 * brings the topology up to date, lets preProcessBranchTriangle settle the triangle flags and add
 * short links, and then takes one start triangle after the other in a fixed order. Flags divide
 * the triangles into open (set) and covered (cleared), so the flag step has to come before the
 * start triangles are collected. Corner positions below the number of inside arcs refer to an
 * inside arc, and those from that number on to the outline. breakPointLinkToInArc and findPath
 * join a point to an inside line by walking from triangle to triangle.
 */
#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "../SkeletonRepairFrame.h"
#include "TreePathLines.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/line/NearestLineSearch.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::TriTopoPolygon;
using Geometries::LineString;
using Geometries::Point;
namespace Paths = SkeletonTreePaths;

// Triangles inside the polygon carry this type bit.
constexpr unsigned char kPass4InsideType = 0x40;

// The type is a bit field, so the bit is masked out rather than compared as a whole. A null
// triangle counts as not inside.
bool pass4IsInside(const TriTopoPolygon* t) { return t && (t->getType() & kPass4InsideType) != 0; }

// Where an inside line meets the outline: positions of both kinds are
// recorded at the point (the vertex's own one is not asked).
bool pass4IsLineEndOnOutline(const Algorithm::TriTopoNode* node, double bound,
                             const CartoKernel::TriangleGenerate* generate)
{
    if (!node || !generate)
        return false;
    Algorithm::AlgorithmVectorT<double> values;
    // The cast is needed because the search is called through a pointer to a const generator.
    const_cast<CartoKernel::TriangleGenerate*>(generate)->searchNodeAttributes(node->getPoint(), values, 0.0);
    bool inside = false;
    bool outline = false;
    // Both kinds must occur among the values. With bound 3, the values {1, 5} give true, while {1,
    // 2} lie on inside arcs only and give false.
    for (double v : values) {
        inside = inside || v < bound;
        outline = outline || v >= bound;
    }
    return inside && outline;
}

// An unflagged inside triangle with an open and a covered neighbour (two
// of them inside) and one corner where an inside line meets the outline,
// its other two corners not on inside lines only.
bool pass4FlagsAgain(const TriTopoPolygon* u, double bound, const CartoKernel::TriangleGenerate* generate)
{
    if (!pass4IsInside(u) || u->getNeighborPolygonSize() == 0)
        return false;
    unsigned flagged = 0;
    unsigned unflagged = 0;
    unsigned inside = 0;
    for (unsigned long long k = 0; k < u->getNeighborPolygonSize(); ++k) {
        const TriTopoPolygon* other = u->getNeighborPolygon(k);
        if (!other)
            continue;
        // The conditional picks one of the two counters and the increment applies to it, so a
        // neighbour is counted exactly once as flagged or unflagged. The inside count is
        // independent of that.
        ++(other->getFlag() ? flagged : unflagged);
        inside += pass4IsInside(other) ? 1 : 0;
    }
    // One flagged and one unflagged neighbour, both inside, are enough. Three unflagged neighbours
    // fail, because no open area borders on the triangle.
    if (flagged < 1 || unflagged < 1 || inside < 2)
        return false;
    const Algorithm::TriTopoNode* junction = nullptr;
    for (unsigned long long v = 0; v < u->getNodesSize(); ++v) {
        const Algorithm::TriTopoNode* node = u->getNode(v);
        if (!pass4IsLineEndOnOutline(node, bound, generate))
            continue;
        // A second corner of this kind rules the triangle out; the rule is for exactly one line
        // end.
        if (junction)
            return false;
        junction = node;
    }
    if (!junction)
        return false;
    unsigned notOnlyInside = 0;
    for (unsigned long long v = 0; v < u->getNodesSize(); ++v) {
        const Algorithm::TriTopoNode* node = u->getNode(v);
        if (node != junction && !Paths::hasOnlyAttributesLessThan(node, bound, generate))
            ++notOnlyInside;
    }
    return notOnlyInside == 2;
}

// Two corners on two different inside arcs (by their own positions). A
// position below 0 names no arc: the link's label is looked up by it.
bool pass4OnTwoInsideArcs(const Algorithm::TriTopoNode* a, const Algorithm::TriTopoNode* b, double bound)
{
    if (!a || !b)
        return false;
    // With bound 3, positions 0 and 2 pass. Positions 1 and 1 fail as the same arc, -1 and 2 fail
    // because -1 names no arc, and 3 already belongs to the outline.
    auto inside = [bound](double v) { return v >= 0.0 && v < bound; };
    return inside(a->getAttribute()) && inside(b->getAttribute()) && a->getAttribute() != b->getAttribute();
}

} // namespace

// Takes the first matching corner in node order. point is written only when the result is true, so
// callers can keep an unset marker in it.
bool SkeletonLineRepair::checkIsNodeOnInLine(const TriTopoPolygon* triangle, std::uint64_t insideCount, Point& point,
                                             bool requireFlag) const
{
    if (!triangle || (requireFlag && !triangle->getFlag()))
        return false;
    const double bound = static_cast<double>(insideCount);
    for (unsigned long long v = 0; v < triangle->getNodesSize(); ++v) {
        const Algorithm::TriTopoNode* node = triangle->getNode(v);
        if (SkeletonTreePaths::isCornerOnInsideLine(node, bound, m_frame->triangleGenerate)) {
            point = node->getPoint();
            return true;
        }
    }
    return false;
}

// Collects the inside triangles across the arcs of this one that are not in visited. Flags play no
// part here, so covered triangles are returned too. The output is cleared first, which lets
// callers reuse one vector for many calls.
void SkeletonLineRepair::cacPathNeighborPolygons(const TriTopoPolygon* triangle, const TriangleSet& visited,
                                                 std::vector<TriTopoPolygon*>& neighbours)
{
    neighbours.clear();
    if (!triangle)
        return;
    for (unsigned long long a = 0; a < triangle->getArcsSize(); ++a) {
        Algorithm::TriTopoArc* arc = triangle->getArc(a);
        if (!arc)
            continue;
        // The triangle itself is on one side of its arc, so both sides are looked at and the
        // triangle is filtered out.
        for (TriTopoPolygon* other : {arc->getLeftPolygon(), arc->getRightPolygon()}) {
            if (!other || other == triangle || !pass4IsInside(other) || visited.count(other))
                continue;
            bool seen = false;
            for (const TriTopoPolygon* n : neighbours)
                seen = seen || n == other;
            if (!seen)
                neighbours.push_back(other);
        }
    }
}

// Depth-first walk over neighbouring triangles until one has a corner on an inside line. visited
// comes in with the triangles to keep away from and grows with those walked. end is set only on
// success, and chain then runs from start to the triangle with that corner.
void SkeletonLineRepair::findPath(TriTopoPolygon* start, std::vector<TriTopoPolygon*>& chain,
                                  std::uint64_t insideCount, Point& end, TriangleSet& visited) const
{
    if (!start)
        return;
    std::vector<TriTopoPolygon*> stack{start};
    std::vector<TriTopoPolygon*> neighbours;
    // Kept apart from visited because start may already be in visited when it lies on the caller's
    // path. It must still be expanded once, and this set stops it from being expanded a second
    // time.
    TriangleSet expanded;
    while (!stack.empty()) {
        TriTopoPolygon* t = stack.back();
        stack.pop_back();
        if (!t)
            continue;
        // Passing false accepts covered triangles as a goal too. The test comes before the skip
        // below, so the start triangle can itself be the end of the chain.
        if (checkIsNodeOnInLine(t, insideCount, end, false)) {
            visited.insert(t);
            chain.push_back(t);
            return;
        }
        // Popped again (pushed as the neighbour of two chain triangles), or
        // a path triangle other than the start: skipped.
        if (expanded.count(t) || (t != start && visited.count(t)))
            continue;
        expanded.insert(t);
        cacPathNeighborPolygons(t, visited, neighbours);
        visited.insert(t);
        // A triangle joins the chain only if the walk can go on from it; a dead end is never added
        // and need not be removed.
        if (!neighbours.empty()) {
            chain.push_back(t);
            for (TriTopoPolygon* n : neighbours)
                stack.push_back(n);
            continue;
        }
        // Dead end: the chain goes back to the triangle the next one on the
        // stack was reached from.
        const TriTopoPolygon* back = nullptr;
        const TriTopoPolygon* top = stack.empty() ? nullptr : stack.back();
        // Looks for a visited triangle across an arc of the next one on the stack; that is where
        // the walk will continue.
        for (unsigned long long a = 0; top && !back && a < top->getArcsSize(); ++a) {
            const Algorithm::TriTopoArc* arc = top->getArc(a);
            if (!arc)
                continue;
            for (const TriTopoPolygon* other : {arc->getLeftPolygon(), arc->getRightPolygon()})
                if (!back && other && other != top && visited.count(const_cast<TriTopoPolygon*>(other)))
                    back = other;
        }
        // Say S has the neighbours C and A, and A leads only to the dead end B. After B the chain
        // is {S, A} and C is on top of the stack. C borders on the visited S, so A is removed and
        // the chain continues from S. If no such triangle is known, the chain is cut back to one
        // with three flagged neighbours.
        while (!chain.empty()) {
            const TriTopoPolygon* last = chain.back();
            if (back ? last == back : last->getFlagedNeighborPolygonSize(true) == 3)
                break;
            chain.pop_back();
        }
    }
}

// Builds a line from point to a corner on an inside line, through the midpoints of the arcs that
// the chain's triangles share. Returns null if no start triangle is found at the point or the walk
// reaches no inside line. The caller receives the new line.
LineString* SkeletonLineRepair::breakPointLinkToInArc(const Point& point, std::uint64_t insideCount,
                                                      const std::vector<TriTopoPolygon*>& path) const
{
    const Algorithm::DelaunayTopology* triangulation = m_frame->delaunayTopology;
    if (!triangulation)
        return nullptr;
    // An envelope of zero size asks for the triangles at just this point.
    const Algorithm::DelaunayTopology::TriTopoPolygonList at =
        triangulation->getTriTopoPolygons(Geometries::Envelope(point.getX(), point.getY(), point.getX(), point.getY()));
    if (at.empty())
        return nullptr;
    // The path's triangles count as visited from the start, so the link does not run back along
    // the branch it continues.
    TriangleSet visited(path.begin(), path.end());

    TriTopoPolygon* start = nullptr;
    // Without a path, the first flagged triangle at the point is taken, unless all three of its
    // neighbours are flagged as well.
    if (path.empty()) {
        for (TriTopoPolygon* t : at)
            if (!start && t && t->getFlag() && t->getFlagedNeighborPolygonSize(true) != 3)
                start = t;
    } else {
        // Starting at 3 with a strict comparison admits only triangles with one or two ways on,
        // and prefers one. For the counts 2, 1, 1 the second triangle is chosen, since a tie does
        // not replace the earlier one.
        std::size_t fewest = 3;
        std::vector<TriTopoPolygon*> open;
        for (TriTopoPolygon* t : at) {
            if (!pass4IsInside(t))
                continue;
            cacPathNeighborPolygons(t, visited, open);
            if (!open.empty() && open.size() < fewest) {
                fewest = open.size();
                start = t;
            }
        }
    }
    if (!start)
        return nullptr;

    Point end = Paths::unsetPoint();
    std::vector<TriTopoPolygon*> chain;
    findPath(start, chain, insideCount, end, visited);
    // The chain can keep triangles after a failed walk, so the unset end point has to be tested
    // too.
    if (Paths::isUnset(end) || chain.empty())
        return nullptr;
    Paths::TriangleList triangles;
    for (TriTopoPolygon* t : chain)
        triangles.push_back(t);
    Geometries::GeoVectorT<Point> points;
    points.push_back(point);
    Paths::appendCommonArcMidPoints(triangles, points);
    points.push_back(end);
    return Geometries::GeometryFactory::createLineString(std::move(points));
}

// Settles the flags before the start triangles are chosen: covered triangles are cleared, then
// some beside a line end are set again. After that it adds direct links between inside arcs that
// face each other. The links are appended to lines and lineIDs, not to the result lists.
void SkeletonLineRepair::preProcessBranchTriangle(LineList& lines, IdPairList& lineIDs, const TopoArcList& inArcs)
{
    Algorithm::DelaunayTopology* triangulation = m_frame->delaunayTopology;
    if (!triangulation)
        return;
    const CartoKernel::TriangleGenerate* generate = m_frame->triangleGenerate;
    const double bound = static_cast<double>(inArcs.size());

    // Triangles touching an inside line are covered by it.
    for (TriTopoPolygon* t : triangulation->getFlagedTriTopoPolygons(true))
        if (SkeletonTreePaths::findCornerOnInsideLine(t, bound, generate))
            t->setFlag(false);

    // An inside triangle whose only corner on a line is where an inside
    // line meets the outline, between an open and a covered neighbour, is
    // flagged again: the arm beside that line end still needs its branch.
    std::vector<TriTopoPolygon*> again;
    for (TriTopoPolygon* u : triangulation->getFlagedTriTopoPolygons(false))
        if (pass4FlagsAgain(u, bound, generate))
            again.push_back(u);
    // Set in a loop of its own because pass4FlagsAgain reads the neighbours' flags; setting them
    // during the search would make the outcome depend on the order of the triangles.
    for (TriTopoPolygon* u : again)
        u->setFlag(true);

    // Two inside arcs facing each other across two triangles.
    for (const SkeletonRepairFrame::TriangleList& group : m_frame->triangleGroups) {
        if (group.size() != 2)
            continue;
        TriTopoPolygon* a = group[0];
        TriTopoPolygon* b = group[1];
        // Only pairs that are both covered get a direct link; a pair with an open triangle is left
        // to the branch step.
        if (!a || !b || a->getFlag() || b->getFlag())
            continue;
        Algorithm::TriTopoArc* shared = Paths::getTrianglesCommonArc(a, b);
        if (!shared || !shared->getStartNode() || !shared->getEndNode())
            continue;
        const Algorithm::TriTopoNode* from = nullptr;
        const Algorithm::TriTopoNode* to = nullptr;
        // The ends of the shared arc are tried first, which puts the link on that arc. Otherwise
        // the two corners opposite the arc are tried, and the link then runs across it. If neither
        // pair lies on two different inside arcs, from stays null and the group is passed over.
        if (pass4OnTwoInsideArcs(shared->getStartNode(), shared->getEndNode(), bound)) {
            from = shared->getStartNode();
            to = shared->getEndNode();
        } else {
            const Algorithm::TriTopoNode* farA = a->getNodeNotOnArc(shared);
            const Algorithm::TriTopoNode* farB = b->getNodeNotOnArc(shared);
            if (pass4OnTwoInsideArcs(farA, farB, bound)) {
                from = farA;
                to = farB;
            }
        }
        if (!from)
            continue;
        Geometries::GeoVectorT<Point> points;
        points.push_back(from->getPoint());
        points.push_back(to->getPoint());
        // The position is stored as a double; adding 0.5 before the cut rounds it, so 1.9999 gives
        // 2 rather than 1. The link takes its label from the arc at from, not from the one at to.
        const std::uint64_t k = static_cast<std::uint64_t>(from->getAttribute() + 0.5);
        addExtractLines(Geometries::GeometryFactory::createLineString(std::move(points)), inArcs[k], lines, lineIDs);
    }
}

// A start triangle is an open one that borders on a covered inside triangle with a corner on an
// inside line, in other words the place where the open area meets a line. Without a triangulation
// the list is empty.
SkeletonLineRepair::StartTriangleList SkeletonLineRepair::collectStartTriangles(std::uint64_t insideCount) const
{
    StartTriangleList starts;
    const Algorithm::DelaunayTopology* triangulation = m_frame->delaunayTopology;
    if (!triangulation)
        return starts;
    const CartoKernel::TriangleGenerate* generate = m_frame->triangleGenerate;
    const double bound = static_cast<double>(insideCount);
    for (TriTopoPolygon* t : triangulation->getTriTopoPolygons()) {
        if (!t || !t->getFlag())
            continue;
        // Passing false asks for the unflagged neighbours, and k counts among those only, so the
        // same value must go into both calls.
        const unsigned long long open = t->getFlagedNeighborPolygonSize(false);
        for (unsigned long long k = 0; k < open; ++k) {
            const TriTopoPolygon* u = t->getFlagedNeighborPolygon(k, false);
            if (pass4IsInside(u) && SkeletonTreePaths::findCornerOnInsideLine(u, bound, generate)) {
                starts.emplace_back(t, t->getCenter());
                // One matching neighbour is enough; without the break a triangle could enter the
                // list several times.
                break;
            }
        }
    }
    // Sorts by centre from top to bottom, and from right to left at equal height. The position in
    // this list later identifies the triangle in nodeMap and done, so the list must keep its order
    // once it is returned.
    std::stable_sort(starts.begin(), starts.end(),
                     [](const StartTriangleList::value_type& a, const StartTriangleList::value_type& b) {
                         if (a.second.getY() != b.second.getY())
                             return a.second.getY() > b.second.getY();
                         return a.second.getX() > b.second.getX();
                     });
    return starts;
}

// Makes the corners of the start triangles findable in two ways: by place through nodeIndex, and
// from a node to a position in startList through nodeMap.
void SkeletonLineRepair::indexStartNodes(const StartTriangleList& startList, StartNodeIndex& nodeIndex,
                                         StartNodeMap& nodeMap)
{
    for (std::size_t i = 0; i < startList.size(); ++i) {
        const TriTopoPolygon* t = startList[i].first;
        if (!t)
            continue;
        for (unsigned long long v = 0; v < t->getNodesSize(); ++v) {
            Algorithm::TriTopoNode* node = t->getNode(v);
            if (!node)
                continue;
            // Entered before the coordinate test, so a node left out of nodeIndex because another
            // one has the same place still has its entry here.
            nodeMap.emplace(node, i);
            const double at[2] = {node->getPoint().getX(), node->getPoint().getY()};
            bool present = false;
            for (const Algorithm::TriTopoNode* other : nodeIndex.searchRect(at, at))
                present = present || (other->getPoint().getX() == at[0] && other->getPoint().getY() == at[1]);
            if (!present)
                nodeIndex.insertRect(at, at, node);
        }
    }
}

bool SkeletonLineRepair::process4(LineList& lines, IdPairList& lineIDs, TopoArcList& inArcs, TopoArcList& outArcs,
                                  TopoArcList& outlineArcs)
{
    // The last run's lines into the topology, the triangulation rebuilt.
    if (!lines.empty())
        updateTriTopology(lines, lineIDs, inArcs, outArcs, outlineArcs, true, false);
    // Tested after the update, as that step rebuilds the triangulation.
    if (!m_frame->delaunayTopology)
        return false;
    // Read after the update, which is also handed inArcs. It is the bound that separates inside
    // positions from outline positions, so it has to match the arcs the triangulation was built
    // with.
    const std::uint64_t insideCount = inArcs.size();

    // The pre-step's links are owned from here on: an early return below
    // leaves them in lines for the next run (or the frame) to insert.
    preProcessBranchTriangle(lines, lineIDs, inArcs);

    // Has to follow the pre-step, whose flag changes decide which triangles are open.
    const StartTriangleList startList = collectStartTriangles(insideCount);
    if (startList.empty())
        return false;

    // One nearest-line index over the inside lines serves the whole run.
    LineList insideLines;
    for (Algorithm::TopoArc* arc : inArcs)
        if (arc && arc->getLineString())
            insideLines.push_back(arc->getLineString());
    CartoKernel::NearestLineSearch nearest(insideLines);
    nearest.buildIndex();
    StartNodeIndex nodeIndex;
    StartNodeMap nodeMap;
    indexStartNodes(startList, nodeIndex, nodeMap);
    // Positions in startList that need no branch of their own any more; processBranchSkeleton is
    // given the set together with the current position.
    StartPositionSet done;
    // All branches of the run share this one label arc, unlike the pre-step's links, which are
    // labelled by the arc they start on.
    const Algorithm::TopoArc* labelArc = Paths::getDominantLayerArc(inArcs);

    // One branch per start triangle not reached by an earlier one.
    for (std::size_t i = 0; i < startList.size(); ++i) {
        if (done.count(i))
            continue;
        // lines is passed along so that the branch step also has the lines made so far in this
        // run.
        LineString* line = processBranchSkeleton(startList[i].first, insideLines, nearest, startList, nodeIndex,
                                                 nodeMap, done, i, &lines);
        addExtractLines(line, labelArc, lines, lineIDs);
    }

    // The result owns nothing: the lines stay in m_ownedLines until reset.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Counting starts at 0, so the links from the pre-step join the result together with the
        // branches.
        m_resLines.push_back(lines[i]);
        m_resLineIDs.push_back(lineIDs[i]);
    }
    // True as well when the list holds nothing but links from the pre-step.
    return !lines.empty();
}

} // namespace RefineKernel
} // namespace Vel
