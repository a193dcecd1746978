// The area cut into sections at the skeleton junctions: the junction
// triangles split the flagged triangles, the sections that continue each
// other straight through a junction are merged with its triangles, each
// section is clipped into line and face pieces, the pruned branches'
// triangles go back to the piece they touch, and every piece becomes a line
// or face polygon. In branch-polygon mode the pruned branches become point
// polygons and the rest one face polygon.

#include "TriangleSections.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>
#include <RefineKernel/Skeleton/SkeletonTriangleWidth.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleFilter.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <CartoKernel/triangle/TriangleUnion.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;

namespace PolygonSymbolSections {

// A junction with more spokes than this is a branching point.
constexpr std::size_t kPassSpokes = 2;
// The straightness a branch direction needs, and the vertex counts tried
// when a whole branch is too bent.
constexpr double kBranchStraightness = 0.9;
// The limits are tried in this order. 0 takes a spoke up to its last vertex but one, and the
// others cap the index of the last vertex used, so the longest usable stretch is preferred.
constexpr std::size_t kDirectionLimits[] = {0, 5, 4, 3, 2};
// The two-triangle rule applies when one angle at the shared edge is more
// than this many times the other.
constexpr double kAngleRatio = 2.0;

// The tolerance is a box, not a circle: x and y are compared separately and the bound is
// inclusive. A tolerance of 0 therefore asks for identical coordinates.
bool near(const Point& a, const Point& b, double tolerance)
{
    return std::fabs(a.getX() - b.getX()) <= tolerance && std::fabs(a.getY() - b.getY()) <= tolerance;
}

// The spoke of the node whose vertex next to the node is the point (either
// end of a spoke closed at the node counts).
TopoArc* spokeThrough(const TopoNode* node, const Point& point, double tolerance)
{
    // An arc may be stored running towards the node or away from it, so both of its ends are
    // tested. The first match in spoke order wins, and the spoke returned has at least two
    // vertices, which the callers rely on when they index its points.
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (!spoke || spoke->getPointsCount() < 2)
            continue;
        const std::uint64_t n = spoke->getPointsCount();
        if (spoke->getStartNode() == node && near(spoke->getLineString()->getPoint(1), point, tolerance))
            return spoke;
        if (spoke->getEndNode() == node && near(spoke->getLineString()->getPoint(n - 2), point, tolerance))
            return spoke;
    }
    return nullptr;
}

// The spoke's vertices ordered away from the node.
Geometries::GeoVectorT<Point> verticesFrom(const TopoArc* spoke, const TopoNode* node)
{
    const Geometries::LineString* line = spoke->getLineString();
    Geometries::GeoVectorT<Point> points;
    const std::uint64_t n = line->getPointsCount();
    // A spoke closed at the node has it as its start node too, so it is read in stored order even
    // when spokeThrough matched it at its far end.
    const bool reversed = spoke->getStartNode() != node;
    for (std::uint64_t i = 0; i < n; ++i)
        points.push_back(line->getPoint(reversed ? n - 1 - i : i));
    return points;
}

// The vertex two steps from the node, the far end of a two-vertex spoke.
Point thirdVertex(const TopoArc* spoke, const TopoNode* node)
{
    const Geometries::GeoVectorT<Point> points = verticesFrom(spoke, node);
    // Three or more vertices give index 2, two vertices give index 1. The spoke must not be empty,
    // because size() - 1 would wrap around.
    return points[std::min<std::size_t>(2, points.size() - 1)];
}

// The first triangle of the set that holds the point (edges count).
TriTopoPolygon* triangleHolding(const PolygonExtractSymbol::TriangleSet& set, const Point& point)
{
    // The set is ordered by triangle serial, so a point on an edge shared by two of its triangles
    // goes to the one with the lower serial.
    for (TriTopoPolygon* triangle : set)
        if (triangle->isInteriorPoint(point))
            return triangle;
    return nullptr;
}

// The unsigned angle between two vectors, from 0 to pi, got from cross and dot product without
// normalising the lengths. (1,0) against (-1,0) gives atan2(0, -1) = pi, and against (0,5) it
// gives pi/2.
double angleBetween(double ax, double ay, double bx, double by)
{
    return std::atan2(std::fabs(ax * by - ay * bx), ax * bx + ay * by);
}

// Union-find over the section indices.
std::size_t rootOf(std::vector<std::size_t>& parent, std::size_t i)
{
    // Each step hangs the index on its grandparent, which shortens later walks. With parents {1,
    // 2, 3, 3}, asking for 0 sets parent[0] to 2, moves to 2 and ends at root 3.
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

} // namespace PolygonSymbolSections

using namespace PolygonSymbolSections;

// Splits the list into edge-connected groups by a flood fill with its own stack, so large areas
// cannot exhaust the call stack. Groups are appended to out, which is not cleared. Neighbours are
// entered only when flagged, while a start triangle is taken whatever its flag, so callers must
// have the flags up beforehand or a connected area falls apart.
bool groupTriangles(const PolygonExtractSymbol::TriangleList& triangles, PolygonExtractSymbol::TriangleSetList& out,
                    const PolygonExtractSymbol::TriangleLess& less)
{
    if (triangles.empty())
        return false;
    // Membership bounds the fill: a flagged neighbour missing from the list stops it. This is how
    // junction triangles keep the sections apart although they are flagged themselves.
    const std::unordered_set<const TriTopoPolygon*> members(triangles.begin(), triangles.end());
    std::unordered_set<const TriTopoPolygon*> seen;
    std::vector<TriTopoPolygon*> stack;
    for (TriTopoPolygon* start : triangles) {
        if (!start || !seen.insert(start).second)
            continue;
        PolygonExtractSymbol::TriangleSet group(less);
        stack.push_back(start);
        while (!stack.empty()) {
            TriTopoPolygon* triangle = stack.back();
            stack.pop_back();
            group.insert(triangle);
            for (unsigned long long k = 0; k < triangle->getNeighborPolygonSize(); ++k) {
                TriTopoPolygon* neighbour = triangle->getNeighborPolygon(k);
                // The insertion into seen comes last in the condition, so only accepted triangles
                // are marked. Marking on push rather than on pop keeps a triangle reached over two
                // edges from being stacked twice.
                if (neighbour && neighbour->getFlag() && members.count(neighbour) && seen.insert(neighbour).second)
                    stack.push_back(neighbour);
            }
        }
        out.push_back(std::move(group));
    }
    return true;
}

// Collects the triangles of the set that have a flagged neighbour outside it of the other kind,
// junction against ordinary. For a section these are the triangles next to a junction, for a
// junction group those next to a section. The junction bits must be set before the call.
void cacBorderTriangles(const PolygonExtractSymbol::TriangleSet& set, PolygonExtractSymbol::TriangleSet& out)
{
    for (TriTopoPolygon* triangle : set) {
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
            Algorithm::TriTopoArc* edge = triangle->getArc(i);
            if (!edge)
                continue;
            TriTopoPolygon* other = edge->getLeftPolygon() == triangle ? edge->getRightPolygon() : edge->getLeftPolygon();
            if (!other || other == triangle || set.count(other) || !triangle->getFlag() || !other->getFlag())
                continue;
            if (TriTopoPolygon::isBitFlag(triangle, kJunctionTriangleBit) ==
                TriTopoPolygon::isBitFlag(other, kJunctionTriangleBit))
                continue;
            // One such edge is enough; the remaining edges could not change the result.
            out.insert(triangle);
            break;
        }
    }
}

// Appends the union as one polygon, which the list then owns. Any other result is destroyed,
// nothing is appended and the return is false.
bool unionTriangles(const PolygonExtractSymbol::TriangleSet& set, PolygonExtractSymbol::PolygonList& polygons)
{
    if (set.empty())
        return false;
    // The triangles of one triangulation share their corners exactly, so
    // their union is traced from the outline edges instead of overlaid.
    std::vector<Point> corners;
    corners.reserve(set.size() * 3);
    for (const TriTopoPolygon* triangle : set) {
        // Skipping other node counts keeps the corner list in runs of three, one run per triangle.
        if (triangle->getNodesSize() != 3)
            continue;
        for (unsigned long long k = 0; k < 3; ++k) {
            const Point& p = triangle->getNode(k)->getPoint();
            corners.push_back(Point(p.getX(), p.getY()));
        }
    }
    Geometries::Geometry* united = CartoKernel::TriangleUnion::unite(corners);
    if (united && united->getGeometryType() == Geometries::GeometryType_Polygon &&
        static_cast<Geometries::Polygon*>(united)->getExteriorRing() != nullptr) {
        polygons.push_back(static_cast<Geometries::Polygon*>(united));
        return true;
    }
    Geometries::GeometryFactory::destoryGeometry(united);
    return false;
}

// A set without a usable union adds nothing, so positions in polygons need not match positions in
// sets.
void unionTriangles(const PolygonExtractSymbol::TriangleSetList& sets, PolygonExtractSymbol::PolygonList& polygons)
{
    for (const PolygonExtractSymbol::TriangleSet& set : sets)
        unionTriangles(set, polygons);
}

// Gives the stretch of a spoke that stands for its direction, ordered away from the node. The
// first and last vertices are left out on longer spokes, and the stretch is refused when its chord
// falls below the given share of its length. On false, from and to are left as they were.
bool cacBranchDirection(const TopoArc* spoke, const TopoNode* node, std::size_t limit, double straightness,
                        Point& from, Point& to)
{
    if (!spoke || !node || spoke->getPointsCount() < 2)
        return false;
    const Geometries::GeoVectorT<Point> points = verticesFrom(spoke, node);
    // Up to four vertices leave too little once both ends are cut off, so the spoke is taken end
    // to end with no straightness test.
    if (points.size() <= 4) {
        from = points.front();
        to = points.back();
        return true;
    }
    // With 8 vertices, limit 0 gives last = 6 and limit 4 gives last = 4. With 6 vertices, limit 5
    // still gives 4, since the end vertex stays out.
    std::size_t last = points.size() - 2;
    if (limit > 0)
        last = std::min(last, limit);
    double length = 0.0;
    for (std::size_t i = 2; i <= last; ++i)
        length += Algorithm::GeometryAlgorithm::cacPtDist(points[i - 1], points[i], true);
    const double chord = Algorithm::GeometryAlgorithm::cacPtDist(points[1], points[last], true);
    // A zero length, from coinciding vertices, skips the test and also avoids the division.
    if (length > 0 && chord / length < straightness)
        return false;
    from = points[1];
    to = points[last];
    return true;
}

// Turns the flagged triangles into line and face polygons, or into point and face polygons in
// branch mode. It needs the triangulation, at least one flagged triangle and the skeleton
// topology, and otherwise returns false without adding a polygon.
bool PolygonExtractSymbol::processTriangleBranch()
{
    Algorithm::DelaunayTopology* triangulation =
        m_triangleGenerate ? m_triangleGenerate->getDelaunayTopology() : nullptr;
    if (!triangulation)
        return false;
    // Collected before groupBranchTriangles raises the flags of the clipped triangles. Those whose
    // flag is down at this point stay out of the sections and, in branch mode, out of the face
    // polygon.
    TriangleList flagged;
    for (TriTopoPolygon* triangle : triangulation->getTriTopoPolygons())
        if (triangle && triangle->getFlag())
            flagged.push_back(triangle);
    if (flagged.empty() || !m_topology)
        return false;
    const TriangleLess less{this};

    if (m_modeStyle & kModeBranchPolygons) {
        TriangleSetList branches;
        groupBranchTriangles(branches);
        unionTriangles(branches, m_pointPolygons);
        unionTriangles(TriangleSet(flagged.begin(), flagged.end(), less), m_facePolygons);
        return true;
    }

    TriangleSetList sections;
    // A node with three or more spokes anywhere in the topology is enough. Without one there is
    // nothing to cut at, and all flagged triangles form a single section.
    const bool branching =
        std::any_of(m_topology->getTopoNodes().begin(), m_topology->getTopoNodes().end(),
                    [](const TopoNode* node) { return node && node->getArcSpokes().size() > kPassSpokes; });
    if (!branching) {
        sections.push_back(TriangleSet(flagged.begin(), flagged.end(), less));
    } else {
        TriangleSet junctions(less);
        cacCrossSkeletonTriangles(junctions);
        TriangleList rest;
        TriangleList junctionList;
        for (TriTopoPolygon* triangle : flagged)
            (junctions.count(triangle) ? junctionList : rest).push_back(triangle);
        groupTriangles(rest, sections, less);
        TriangleSetList groups;
        groupTriangles(junctionList, groups, less);
        for (TriTopoPolygon* triangle : junctions) {
            // The bit must be set before the pairing below, because cacBorderTriangles recognises
            // the border between section and junction only by a difference in this bit.
            TriTopoPolygon::setBitFlag(triangle, kJunctionTriangleBit);
            triangle->setFlag(true);
        }
        SectionPairMap pairs;
        // The pairs hold indices into groups and sections, so neither list may be reordered
        // between these two calls.
        cacThreeTriangleGroup(groups, sections, pairs);
        mergeGroup(groups, sections, pairs);
    }

    TriangleSetList pieces;
    std::vector<bool> linePieces;
    // The clip appends to both lists in step: linePieces[i] tells whether pieces[i] is a line
    // piece.
    for (const TriangleSet& section : sections)
        processSectionClip(section, pieces, linePieces);

    // The pruned branches go back to the first piece they touch, the last
    // group first.
    TriangleSetList pruned;
    // This has to follow the clip and the junction search. It raises the flags of the clipped
    // triangles, and both of those steps count flagged neighbours, so raising them earlier would
    // alter widths and junctions.
    groupBranchTriangles(pruned);
    for (std::size_t g = pruned.size(); g-- > 0;) {
        TriangleSet touching(less);
        for (TriTopoPolygon* triangle : pruned[g])
            for (unsigned long long k = 0; k < triangle->getFlagedNeighborPolygonSize(true); ++k)
                touching.insert(triangle->getFlagedNeighborPolygon(k, true));
        // Only the first piece touched takes the group, so that its area is not drawn twice. A
        // group that touches no piece is added to none.
        for (TriangleSet& piece : pieces) {
            const bool touches = std::any_of(touching.begin(), touching.end(),
                                             [&piece](TriTopoPolygon* t) { return piece.count(t) != 0; });
            if (touches) {
                piece.insert(pruned[g].begin(), pruned[g].end());
                break;
            }
        }
    }
    for (std::size_t i = 0; i < pieces.size(); ++i)
        unionTriangles(pieces[i], linePieces[i] ? m_linePolygons : m_facePolygons);
    return true;
}

// Groups the clipped triangles by connection. All flags are raised before the grouping starts,
// because groupTriangles does not step onto an unflagged neighbour. They stay raised afterwards.
void PolygonExtractSymbol::groupBranchTriangles(TriangleSetList& groups)
{
    TriangleList triangles;
    for (TriTopoPolygon* triangle : m_clippedTriangles) {
        triangle->setFlag(true);
        triangles.push_back(triangle);
    }
    groupTriangles(triangles, groups, TriangleLess{this});
}

// Finds a branching node inside the triangle or on its edge. The envelope search only narrows the
// candidates, as a node can lie in the envelope and still outside the triangle. Null means no node
// with three or more spokes was found.
TopoNode* PolygonExtractSymbol::junctionNodeIn(const TriTopoPolygon* triangle)
{
    if (!m_topology || !triangle)
        return nullptr;
    for (TopoNode* node : m_topology->searchTopoNodes(triangle->getEnvelope()))
        if (node && node->getArcSpokes().size() > kPassSpokes && triangle->isInteriorPoint(node->getPoint()))
            return node;
    return nullptr;
}

// A junction triangle has three flagged neighbours and holds a branching node. Where one neighbour
// is unflagged only two ways remain, and the triangle is treated as ordinary area. The neighbour
// count comes first, which spares most of the node searches.
void PolygonExtractSymbol::cacCrossSkeletonTriangles(TriangleSet& junctions)
{
    if (!m_delaunayTopology)
        return;
    for (TriTopoPolygon* triangle : m_delaunayTopology->getTriTopoPolygons())
        if (triangle && triangle->getFlag() && triangle->getFlagedNeighborPolygonSize(true) == 3 &&
            junctionNodeIn(triangle))
            junctions.insert(triangle);
}

// Chooses for each junction group the two sections that continue each other through it. Three
// rules are tried in turn, each only when those before it found no pair: two main arcs, the
// sharper angle between two junction triangles, the straightest pair of branches. A group for
// which none succeeds gets no entry in pairs.
void PolygonExtractSymbol::cacThreeTriangleGroup(const TriangleSetList& groups, const TriangleSetList& sections,
                                                 SectionPairMap& pairs)
{
    const TriangleLess less{this};
    // Maps each section triangle beside a junction to the index of its section.
    std::map<TriTopoPolygon*, std::size_t, TriangleLess> border(less);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        TriangleSet triangles(less);
        cacBorderTriangles(sections[i], triangles);
        for (TriTopoPolygon* triangle : triangles)
            border.emplace(triangle, i);
    }
    const double tolerance = m_topology ? m_topology->getFuzzyTolerance() : 0.0;
    // The section beyond a triangle of A(g) that holds the point.
    auto sectionAt = [&](const TriangleSet& touching, const Point& point, std::size_t& section) {
        TriTopoPolygon* triangle = triangleHolding(touching, point);
        if (!triangle)
            return false;
        // The lookup cannot fail: touching is filled only with triangles that are keys of border.
        section = border.at(triangle);
        return true;
    };

    struct Leaving {
        TopoArc* spoke;
        TopoNode* node;
        TriTopoPolygon* beyond;
    };
    for (std::size_t g = 0; g < groups.size(); ++g) {
        TriangleSet inner(less);
        cacBorderTriangles(groups[g], inner);
        // inner holds the group's own triangles along its rim, touching the section triangles just
        // across from them.
        TriangleSet touching(less);
        for (TriTopoPolygon* triangle : inner)
            for (unsigned long long k = 0; k < triangle->getFlagedNeighborPolygonSize(true); ++k) {
                TriTopoPolygon* neighbour = triangle->getFlagedNeighborPolygon(k, true);
                if (border.count(neighbour))
                    touching.insert(neighbour);
            }
        if (touching.empty())
            continue;

        // One entry per way out of the junction: the spoke, the node it starts from and the
        // section triangle it enters.
        std::vector<Leaving> leaving;
        for (TriTopoPolygon* triangle : inner) {
            TopoNode* node = junctionNodeIn(triangle);
            if (!node)
                continue;
            for (TriTopoPolygon* beyond : touching) {
                const Algorithm::TriTopoArc* edge = findSharedTriArc(beyond, triangle);
                if (!edge)
                    continue;
                // The spoke is recognised by its first vertex after the node, which has to lie at
                // the middle of the edge being crossed, within the fuzzy tolerance.
                const Point middle = cacMidPoint(edge->getStartNode()->getPoint(), edge->getEndNode()->getPoint());
                if (TopoArc* spoke = spokeThrough(node, middle, tolerance))
                    leaving.push_back({spoke, node, beyond});
            }
        }

        bool paired = false;
        std::pair<std::size_t, std::size_t> pair;
        // Two main arcs leaving the junction continue each other.
        std::vector<const Leaving*> main;
        // main keeps pointers into leaving, so leaving must not grow from here on.
        for (const Leaving& branch : leaving)
            if (Algorithm::TopologyUtil::isTopoArcFlag(branch.spoke, kMainArcBit))
                main.push_back(&branch);
        // One main arc, or three and more, does not single out a pair, and the next rule decides.
        if (main.size() == 2) {
            pair = {border.at(main[0]->beyond), border.at(main[1]->beyond)};
            paired = true;
        }
        // Two junction triangles: the sharper angle at their shared edge
        // tells which branches run on through it.
        if (!paired && groups[g].size() == 2) {
            TriTopoPolygon* t1 = *groups[g].begin();
            TriTopoPolygon* t2 = *groups[g].rbegin();
            const Algorithm::TriTopoArc* edge = findSharedTriArc(t1, t2);
            const Algorithm::TriTopoNode* offP = edge ? t1->getNodeNotOnArc(edge) : nullptr;
            const Algorithm::TriTopoNode* offQ = edge ? t2->getNodeNotOnArc(edge) : nullptr;
            if (offP && offQ) {
                const Point& start = edge->getStartNode()->getPoint();
                const Point& end = edge->getEndNode()->getPoint();
                const Point& p = offP->getPoint();
                const Point& q = offQ->getPoint();
                const double alpha = Algorithm::GeometryAlgorithm::cacAngle(start, p, q, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
                const double beta = Algorithm::GeometryAlgorithm::cacAngle(end, p, q, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
                const double low = std::min(alpha, beta);
                const double high = std::max(alpha, beta);
                // Angles of 40 and 100 degrees give 2.5 and the rule applies; 60 and 100 give
                // about 1.67 and it does not. A sharper angle of zero counts as decisive and is
                // tested first, which avoids dividing by it.
                if (high > 0 && (low <= 0 || high / low > kAngleRatio)) {
                    // w is the end of the shared edge with the sharper angle. The edges from p and
                    // from q to w are the ones the continuing branches must cross.
                    const Point& w = alpha < beta ? start : end;
                    std::size_t sections2[2];
                    bool found = true;
                    const std::pair<TriTopoPolygon*, const Point*> sides[2] = {{t1, &p}, {t2, &q}};
                    for (int s = 0; s < 2 && found; ++s) {
                        TopoNode* node = junctionNodeIn(sides[s].first);
                        const Point target = cacMidPoint(*sides[s].second, w);
                        TopoArc* spoke = node ? spokeThrough(node, target, tolerance) : nullptr;
                        // The target lies on the edge itself; going halfway to the spoke's next
                        // vertex moves the probe beyond it, to find the section triangle there.
                        // Both sides must succeed, otherwise the third rule is tried.
                        found = spoke && sectionAt(touching, cacMidPoint(target, thirdVertex(spoke, node)), sections2[s]);
                    }
                    if (found) {
                        pair = {sections2[0], sections2[1]};
                        paired = true;
                    }
                }
            }
        }
        // Otherwise the two branches that run most nearly straight on.
        if (!paired) {
            struct Direction {
                double dx, dy;
                std::size_t section;
            };
            std::vector<Direction> directions;
            // A limit counts only if all branches pass it, so that the directions compared come
            // from the same setting. The last one, 2, leaves a longer spoke a single segment,
            // whose chord equals its length, so the search ends there at the latest.
            for (std::size_t limit : kDirectionLimits) {
                directions.clear();
                bool all = true;
                for (const Leaving& branch : leaving) {
                    Point from, to;
                    if (!cacBranchDirection(branch.spoke, branch.node, limit, kBranchStraightness, from, to)) {
                        all = false;
                        break;
                    }
                    const Geometries::GeoVectorT<Point> points = verticesFrom(branch.spoke, branch.node);
                    const Point probe = cacMidPoint(points[1], points[std::min<std::size_t>(2, points.size() - 1)]);
                    std::size_t section = 0;
                    // A branch whose probe meets no touching triangle is left out but does not
                    // fail the round. The vector points back towards the node for all branches
                    // alike, which leaves the angles between them unchanged.
                    if (sectionAt(touching, probe, section))
                        directions.push_back({from.getX() - to.getX(), from.getY() - to.getY(), section});
                }
                if (all)
                    break;
                // Drops the directions gathered before the failure, so that a partial round cannot
                // reach the comparison below.
                directions.clear();
            }
            // Starting below zero lets even an angle of 0 form a pair, while fewer than two
            // directions leave the group unpaired. The widest angle means the straightest passage:
            // opposite branches give pi. On a tie the earlier pair stays.
            double widest = -1.0;
            for (std::size_t a = 0; a < directions.size(); ++a)
                for (std::size_t b = a + 1; b < directions.size(); ++b) {
                    const double angle = angleBetween(directions[a].dx, directions[a].dy, directions[b].dx, directions[b].dy);
                    if (angle > widest) {
                        widest = angle;
                        pair = {directions[a].section, directions[b].section};
                        paired = true;
                    }
                }
        }
        if (paired)
            pairs[g] = pair;
    }
}

// Joins paired sections and their junction triangles, and rewrites both lists in place, after
// which the indices in pairs no longer apply. With four sections and the pairs (0,1) for group 0
// and (1,2) for group 1, sections becomes section 3 followed by one set made of 0, 1, 2 and both
// groups.
void PolygonExtractSymbol::mergeGroup(TriangleSetList& groups, TriangleSetList& sections, const SectionPairMap& pairs)
{
    if (pairs.empty())
        return;
    std::vector<std::size_t> parent(sections.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Chains of pairs end up under one root. A pair whose sections already share a root, even one
    // naming the same section twice, only sets that root to itself.
    for (const auto& entry : pairs)
        parent[rootOf(parent, entry.second.first)] = rootOf(parent, entry.second.second);
    std::vector<bool> merged(sections.size(), false);
    for (const auto& entry : pairs) {
        merged[entry.second.first] = true;
        merged[entry.second.second] = true;
    }
    // One set per component, in the order of its first section.
    const TriangleLess less{this};
    std::map<std::size_t, std::size_t> slotOfRoot;
    TriangleSetList joined;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (!merged[i])
            continue;
        const std::size_t root = rootOf(parent, i);
        // joined.size() is the slot a new root would get. For a known root emplace changes nothing
        // and returns the existing slot, so a set is added only when the insertion took place.
        auto slot = slotOfRoot.emplace(root, joined.size());
        if (slot.second)
            joined.emplace_back(less);
        joined[slot.first->second].insert(sections[i].begin(), sections[i].end());
    }
    for (const auto& entry : pairs) {
        // The junction triangles fill the gap between the sections they connect. Both sections of
        // a pair are marked as merged, so their root has a slot.
        TriangleSet& into = joined[slotOfRoot.at(rootOf(parent, entry.second.first))];
        into.insert(groups[entry.first].begin(), groups[entry.first].end());
    }

    TriangleSetList keptGroups;
    // The paired groups were copied into the joined sets above; only the others are moved on.
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (!pairs.count(g))
            keptGroups.push_back(std::move(groups[g]));
    groups.swap(keptGroups);
    TriangleSetList keptSections;
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!merged[i])
            keptSections.push_back(std::move(sections[i]));
    // The joined sets come after the untouched sections, which keep their relative order.
    for (TriangleSet& set : joined)
        keptSections.push_back(std::move(set));
    sections.swap(keptSections);
}

} // namespace RefineKernel
} // namespace Vel
