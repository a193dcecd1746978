/*
 * Turns areal geometry into skeleton lines: either the whole network of lines, a single main line,
 * or a closed loop around an island. Triangles and near-rectangles mostly get a line computed
 * straight from their corners; other areas are triangulated, the triangles inside the area are
 * flagged, binary trees are built over the triangle topology, and lines are extracted from those
 * trees. The public methods switch on the geometry type, and the collection forms recurse and
 * merge the results of their members. For a lone ring's main line a shorter route over the bare
 * triangulation is tried first, with the full topology as fallback. Geometries are passed around
 * as raw pointers, so each helper here either adopts, copies or releases what it receives.
 */
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>

#include "locate/PreparedRing.h"
#include "skeleton/PolygonSkeletonExtractor/RingMainSkeleton.h"
#include "skeleton/SkeletonLineJoin.h"
#include "triangulate/TriangleFlagGuard.h"

#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::MultiLineString;
using Geometries::MultiPolygon;
using Geometries::Point;
using Geometries::Polygon;

// Entries are raw pointers: collectTreeLines pushes one collection per tree, and gatherLines later
// adopts or releases each of them.
typedef GeoVectorT<Geometry*> GeometryList;

namespace {

// Corners within this many degrees of a right angle make a near-rectangle.
const double kRectangleToleranceDegrees = 5.0;

// Arguments of the clean-up of nearly flat slivers that follows the
// flagging of an area's triangles (DelaunayTopology::setTinyFlatTriangleFlag).
const unsigned char kSliverTypeBits = 2;
// These two thresholds also go to the RingSkeleton functions, so the route over the flat lists and
// the route over the topology treat slivers by the same limits. Change them in one place for both.
const double kSliverAngleTolerance = 1e-4;
const double kSliverFlatRatio = 1.1;

// Plain points, no attribute.
const double kNoAttribute = -1.0;

Point midpoint(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
}

// The two corners farthest from the centroid of points 0..2, joined through
// the centroid; the nearest corner is left out. Equal distances keep corner
// order.
LineString* triangleSkeletonLine(const LineString& ring)
{
    // Reads three points without checking, so the ring must hold at least that many. For corners
    // (0,0), (6,0), (0,3) the centroid is (2,1); the squared distances to it are 5, 17 and 8, so
    // the line runs (6,0), (2,1), (0,3) and corner (0,0) is dropped.
    const Point* corners[3] = {&ring.getPoint(0), &ring.getPoint(1), &ring.getPoint(2)};
    const Point centre((corners[0]->getX() + corners[1]->getX() + corners[2]->getX()) / 3.0,
                       (corners[0]->getY() + corners[1]->getY() + corners[2]->getY()) / 3.0);
    double distance[3];
    for (int i = 0; i < 3; ++i)
        distance[i] = Point::Distance(*corners[i], centre, true);
    // Indices are sorted rather than points, so the corners stay where they are in the ring. The
    // line starts at the farthest corner, and the stable sort makes its direction repeatable when
    // distances tie.
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int a, int b) { return distance[a] > distance[b]; });
    LineString* line = GeometryFactory::createLineString();
    line->appendPoint(*corners[order[0]]);
    line->appendPoint(centre);
    line->appendPoint(*corners[order[1]]);
    return line;
}

// The midpoints of the two shorter sides of points 0..3; with equal sides
// those of p1 p2 and p3 p0.
LineString* rectangleSkeletonLine(const LineString& ring)
{
    // Needs at least four points, with the corners at 0..3. For (0,0), (10,0), (10,4), (0,4) the
    // side p0 p1 measures 10 and p0 p3 measures 4, so the else branch joins (10,2) to (0,2), the
    // long axis of the shape.
    const Point& p0 = ring.getPoint(0);
    const Point& p1 = ring.getPoint(1);
    const Point& p2 = ring.getPoint(2);
    const Point& p3 = ring.getPoint(3);
    LineString* line = GeometryFactory::createLineString();
    // Comparing two adjacent sides is enough, because opposite sides of a near-rectangle are about
    // equal.
    if (Point::Distance(p0, p1, true) < Point::Distance(p0, p3, true)) {
        line->appendPoint(midpoint(p1, p0));
        line->appendPoint(midpoint(p3, p2));
    } else {
        line->appendPoint(midpoint(p2, p1));
        line->appendPoint(midpoint(p3, p0));
    }
    return line;
}

// Takes over the line. Null passes through as null instead of becoming an empty collection, which
// is how polygonSkeletonLines learns that the shape is not a special one.
MultiLineString* wrapLine(LineString* line)
{
    if (line == nullptr)
        return nullptr;
    MultiLineString* lines = GeometryFactory::createMultiLineString();
    lines->addLineString(line, true);
    return lines;
}

// ---- Triangulation recipes ------------------------------------------------

// Flags the triangles whose centroid lies inside the exterior ring and
// outside every hole: Polygon::containPoint (LinearRing::containPoint for a
// ring), answered through prepared rings so that large outlines are not
// walked once per triangle. Every triangle is tested in list order: a
// centroid outside the ring's envelope is outside the ring, so no search
// of the triangle index (which would first have to be built) is needed.
void flagTrianglesInside(DelaunayTopology& topology, const LinearRing* exterior,
                         const GeoVectorT<const LinearRing*>& holes)
{
    // Without an exterior ring no triangle gets flagged here, and the topology stays as it was
    // built.
    if (exterior == nullptr)
        return;
    PreparedRing outer(exterior);
    std::vector<std::unique_ptr<PreparedRing> > inner;
    for (const LinearRing* hole : holes) {
        if (hole != nullptr)
            inner.push_back(std::make_unique<PreparedRing>(hole));
    }
    for (TriTopoPolygon* triangle : topology.getTriTopoPolygons()) {
        if (triangle == nullptr)
            continue;
        // One point can stand for the whole triangle because the triangulation is constrained to
        // the ring edges: a triangle then lies on one side of the outline and does not straddle
        // it.
        const Point centre = triangle->getCenter();
        if (!outer.containPoint(centre))
            continue;
        bool inHole = false;
        // Stops at the first hole that contains the centroid; further holes could not change the
        // answer.
        for (std::size_t i = 0; i < inner.size() && !inHole; ++i)
            inHole = inner[i]->containPoint(centre);
        // Flags are set here but not cleared, so the result is right only if the triangles come in
        // unflagged, as the topology builds in this code leave them.
        if (!inHole)
            triangle->setFlag(true);
    }
}

// Constrained triangulation of the area with its convex hull meshed and
// every triangle unflagged; the triangles inside the area are flagged and
// nearly flat slivers deselected.
void buildAreaTopology(DelaunayTopology& topology, const Geometry* area, const LinearRing* exterior,
                       const GeoVectorT<const LinearRing*>& holes)
{
    topology.addGeometry(area, kNoAttribute, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, false);
    // The order matters: the mesh covers the whole convex hull, so flagging has to separate inside
    // from outside first, and the sliver step then works on that selection.
    // topologyMainSkeletonLine repeats these last two steps and must be kept in line with them.
    flagTrianglesInside(topology, exterior, holes);
    topology.setTinyFlatTriangleFlag(true, false, kSliverTypeBits, kSliverAngleTolerance, kSliverFlatRatio);
}

void buildPolygonTopology(DelaunayTopology& topology, const Polygon* polygon)
{
    // The list borrows the polygon's own rings and frees nothing. A null ring may be in it, since
    // flagTrianglesInside skips those.
    GeoVectorT<const LinearRing*> holes;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        holes.push_back(polygon->getInteriorRing(i));
    buildAreaTopology(topology, polygon, polygon->getExteriorRing(), holes);
}

void buildRingTopology(DelaunayTopology& topology, const LinearRing* ring)
{
    // The ring serves both as the constraint and as the outline for flagging; the empty list means
    // no triangle is ruled out by a hole.
    buildAreaTopology(topology, ring, ring, GeoVectorT<const LinearRing*>());
}

// The constrained triangulation buildRingTopology starts from, as flat
// lists.
void triangulateRing(Delaunay& delaunay, const LinearRing* ring)
{
    delaunay.setFlatLists(true);
    // The arguments and the triangulation type match those in buildAreaTopology. If they drift
    // apart, a ring's main line would come from a different mesh than its full set of lines.
    delaunay.addGeometry(ring, kNoAttribute, true, false);
    delaunay.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
}

// The main skeleton line of a ring over the full topology buildRingTopology
// makes from that triangulation.
LineString* topologyMainSkeletonLine(const Delaunay& delaunay, const LinearRing* ring)
{
    DelaunayTopology topology;
    // Starts from the finished triangulation instead of adding the ring again, so the work already
    // done for the shorter route is reused.
    topology.buildDelaunayTopology(delaunay, false);
    flagTrianglesInside(topology, ring, GeoVectorT<const LinearRing*>());
    topology.setTinyFlatTriangleFlag(true, false, kSliverTypeBits, kSliverAngleTolerance, kSliverFlatRatio);
    return PolygonSkeletonExtractor::extractMainSkeletonLine(&topology, false);
}

// The main skeleton line of a ring over the triangulation buildRingTopology
// makes. The lines the tree walk reads come straight off the
// triangulation's lists where its inside triangles form no cycle; only
// elsewhere is the topology built, from the same triangulation.
Geometry* ringMainSkeletonLine(const LinearRing* ring)
{
    Delaunay delaunay;
    triangulateRing(delaunay, ring);
    LineString* line = nullptr;
    // A true result is final: whatever line holds is handed back, even null, with no second
    // attempt. False means that this route does not apply, and the topology is then built from the
    // same triangulation.
    if (RingSkeleton::mainSkeletonLine(delaunay, ring, kSliverAngleTolerance, kSliverFlatRatio, line))
        return line;
    return topologyMainSkeletonLine(delaunay, ring);
}

// The special lines of a ring of 3 corners and of a near-rectangle, null
// for other rings.
LineString* specialRingSkeletonLine(const LinearRing* ring)
{
    // A closed ring repeats its first point at the end, so three corners make four points. Callers
    // must have ruled out null and rings of fewer than four points, because the helpers index the
    // points directly.
    if (ring->getPointsCount() == 4)
        return triangleSkeletonLine(*ring);
    if (ring->isCloseToRectangle(kRectangleToleranceDegrees))
        return rectangleSkeletonLine(*ring);
    return nullptr;
}

// ---- Trees over a topology ------------------------------------------------

enum class TreeLines { All, Weighted, Main };

// Borrowed pointers to the caller's two vectors. Both may be null as long as the kind is not
// Weighted, since collectTreeLines dereferences them for that kind alone.
struct Weights {
    AlgorithmVectorT<double>* labels;
    AlgorithmVectorT<double>* weights;
};

// Builds the trees (one per group, or one), trims them for the main lines,
// and appends the lines of each tree to out.
void collectTreeLines(GeometryList& out, DelaunayTopology* topology, bool keepFlags, bool perGroup, TreeLines kind,
                      const Weights& weights)
{
    // Nothing is appended for a null topology, so the forms that gather the entries return null in
    // turn.
    if (topology == nullptr)
        return;
    // Declared before the trees, so it is destroyed after them and spans the building, trimming
    // and extraction below.
    TriangleFlagGuard flags(topology, keepFlags);
    DelaunayBinaryTree trees(topology);
    // The single tree is built without naming a start triangle, unlike in islandLoop, which picks
    // one and passes it in.
    if (perGroup)
        trees.buildDelaunayBinaryTrees();
    else
        trees.buildDelaunayBinaryTree(nullptr);
    const unsigned char mode = topology->getTriangleSkeletonMode();
    AlgorithmVectorT<BinaryTreeT<TriTopoPolygon*>*>& list = trees.getTriBinaryTrees();
    // Trimming changes the trees in place and so has to come before extraction, which then sees
    // just the branches that are left. The other two kinds extract from untrimmed trees.
    if (kind == TreeLines::Main) {
        for (std::size_t i = 0; i < list.size(); ++i)
            trees.trimAllBranchNodes(list[i]);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        BinaryTreeT<TriTopoPolygon*>* tree = list[i];
        if (tree == nullptr)
            continue;
        MultiLineString* lines = kind == TreeLines::Weighted
                                     ? DelaunayBinaryTree::extractSkeletonLines(*weights.labels, *weights.weights,
                                                                                tree, mode)
                                     : DelaunayBinaryTree::extractSkeletonLines(tree, mode);
        // A tree without lines leaves no entry, so positions in out do not match positions in the
        // list of trees.
        if (lines != nullptr)
            out.push_back(lines);
    }
    // list refers to the trees' own storage and must not be read from here on; the extracted lines
    // are already in out.
    trees.clear();
}

// The lines of the entries gathered into one new collection: lines and rings
// adopted, members of line collections adopted one by one, anything else
// released. Null for no entry.
MultiLineString* gatherLines(GeometryList& entries)
{
    // Null and empty differ for callers: no entry gives null, while entries that are null or hold
    // no lines still give a collection, possibly an empty one.
    if (entries.empty())
        return nullptr;
    MultiLineString* result = GeometryFactory::createMultiLineString();
    for (Geometry* entry : entries) {
        if (entry == nullptr)
            continue;
        switch (entry->getGeometryType()) {
        case Geometries::GeometryType_LineString:
        case Geometries::GeometryType_LinearRing:
            result->addLineString(static_cast<LineString*>(entry), true);
            break;
        case Geometries::GeometryType_MultiLineString: {
            MultiLineString* lines = static_cast<MultiLineString*>(entry);
            for (std::uint64_t k = 0; k < lines->getCount(); ++k)
                result->addLineString(lines->getLineString(k), true);
            // The lines belong to result by now, so the old collection is emptied without freeing
            // them before it is destroyed itself. Destroying it while still filled would leave
            // result with dangling lines.
            lines->clear(false);
            GeometryFactory::destoryGeometry(lines);
            break;
        }
        default:
            GeometryFactory::destoryGeometry(entry);
            break;
        }
    }
    // Each pointer in the list has been adopted or destroyed above; clearing it keeps the caller
    // from touching them again.
    entries.clear();
    return result;
}

// Copies of the lines of r appended to result; r is released.
void copyLinesInto(MultiLineString* result, MultiLineString* r)
{
    // Null stands for a member that yielded no lines, so a merge over many members simply carries
    // on.
    if (r == nullptr)
        return;
    // Passing false adds copies, which is why r can be destroyed below together with its own
    // lines.
    for (std::uint64_t k = 0; k < r->getCount(); ++k)
        result->addLineString(r->getLineString(k), false);
    GeometryFactory::destoryGeometry(r);
}

// A main line of a member handled for the collection forms: lines and rings
// adopted; the lines of a line collection adopted (adoptMembers) or copied
// in with the collection released.
void addMainLine(MultiLineString* result, Geometry* g, bool adoptMembers)
{
    // Ownership of g passes to this function on every path, so callers must not use or free it
    // afterwards.
    if (g == nullptr)
        return;
    switch (g->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        result->addLineString(static_cast<LineString*>(g), true);
        return;
    case Geometries::GeometryType_MultiLineString: {
        MultiLineString* lines = static_cast<MultiLineString*>(g);
        // Both branches leave the same lines in result. Adopting moves the objects over and then
        // empties their holder, while copying duplicates them and destroys the originals.
        if (adoptMembers) {
            for (std::uint64_t k = 0; k < lines->getCount(); ++k)
                result->addLineString(lines->getLineString(k), true);
            lines->clear(false);
            GeometryFactory::destoryGeometry(lines);
        } else {
            copyLinesInto(result, lines);
        }
        return;
    }
    default:
        // result holds lines and nothing else, so any other type is freed here rather than leaked.
        GeometryFactory::destoryGeometry(g);
        return;
    }
}

MultiLineString* polygonSkeletonLines(const Polygon* polygon, const Weights* weights)
{
    if (polygon == nullptr)
        return nullptr;
    // Special shapes are settled before any triangulation. The labels and weights play no part for
    // them, even when the caller passed some in.
    MultiLineString* special = PolygonSkeletonExtractor::extractSpecialPolygonSkeletionLine(polygon);
    if (special != nullptr)
        return special;
    DelaunayTopology topology;
    buildPolygonTopology(topology, polygon);
    // The topology is local to this call, and perGroup is false, so one tree is built for the
    // polygon.
    if (weights != nullptr)
        return PolygonSkeletonExtractor::extractSkeletonLines(&topology, *weights->labels, *weights->weights, false,
                                                              false);
    return PolygonSkeletonExtractor::extractSkeletonLines(&topology, false, false);
}

MultiLineString* ringSkeletonLines(const LinearRing* ring, const Weights* weights)
{
    // There is no test for special shapes here, unlike for polygons. A triangular ring therefore
    // goes through the triangulation, while a polygon with the same outline gets the three-point
    // line through its centroid. The caller has already ruled out null.
    DelaunayTopology topology;
    buildRingTopology(topology, ring);
    if (weights != nullptr)
        return PolygonSkeletonExtractor::extractSkeletonLines(&topology, *weights->labels, *weights->weights, false,
                                                              false);
    return PolygonSkeletonExtractor::extractSkeletonLines(&topology, false, false);
}

MultiLineString* dispatchSkeletonLines(const Geometry* geometry, const Weights* weights)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        return ringSkeletonLines(static_cast<const LinearRing*>(geometry), weights);
    case Geometries::GeometryType_Polygon:
        return polygonSkeletonLines(static_cast<const Polygon*>(geometry), weights);
    case Geometries::GeometryType_MultiPolygon: {
        const MultiPolygon* polygons = static_cast<const MultiPolygon*>(geometry);
        // From here on the result is a collection, even if no member yields a line. Null is kept
        // for null input and for types without an area.
        MultiLineString* result = GeometryFactory::createMultiLineString();
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            copyLinesInto(result, polygonSkeletonLines(polygons->getPolygon(i), weights));
        return result;
    }
    case Geometries::GeometryType_GeometryCollection: {
        const GeometryCollection* members = static_cast<const GeometryCollection*>(geometry);
        MultiLineString* result = GeometryFactory::createMultiLineString();
        // Recursion flattens nesting: a collection inside a collection ends up as lines of one
        // flat result. The same label and weight vectors serve every member.
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            copyLinesInto(result, dispatchSkeletonLines(members->getGeometry(i), weights));
        return result;
    }
    default:
        return nullptr;
    }
}

// The closed skeleton loop around the one island of a polygon with holes.
Geometry* islandLoop(const Polygon* polygon)
{
    // Returns null whenever one of the steps fails to produce a loop; the local objects and the
    // owned lines are released on each of those exits.
    DelaunayTopology topology;
    buildPolygonTopology(topology, polygon);
    DelaunayBinaryTree trees(&topology);
    // The start triangle is chosen explicitly from the topology's list, and the single tree grows
    // from it. If no tree results, there is no loop to look for.
    trees.buildDelaunayBinaryTree(DelaunayBinaryTree::getStartTriTopoPolygon(topology.getTriTopoPolygons(), 2));
    BinaryTreeT<TriTopoPolygon*>* tree = trees.getTriBinaryTree();
    if (tree == nullptr)
        return nullptr;
    OwnedGeometry<MultiLineString> lines(
        DelaunayBinaryTree::extractSkeletonLines(tree, topology.getTriangleSkeletonMode()));
    trees.clear();
    if (!lines)
        return nullptr;

    // The extracted lines are loose pieces. They are fed in as arcs of a second topology, whose
    // polygon building finds the area they enclose.
    Topology loops;
    for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
        const LineString* line = lines->getLineString(i);
        if (line == nullptr)
            continue;
        // The arc receives a clone because the original still belongs to lines, which is released
        // as soon as the loop ends.
        TopoArc* arc = new TopoArc(line->clone(), true);
        arc->setAttribute(0);
        loops.addTopoArc(arc, true, -1, -1);
    }
    lines.reset();
    // Nodes are dealt with after all arcs are in and before polygons are built; the island count
    // below means something only after both steps.
    loops.dealPsudoNode();
    loops.buildTopoPolygon();
    // Exactly one island is accepted. If the lines enclose none, or form several separate islands,
    // the answer is null rather than an arbitrary pick.
    if (loops.getIslandPolygonsSize() != 1)
        return nullptr;
    const Polygon* loop = loops.getIslandPolygon(0)->getPolygon();
    if (loop == nullptr || loop->getExteriorRing() == nullptr)
        return nullptr;
    // The loop belongs to the local topology, which dies on return, so the caller gets a copy to
    // own.
    return loop->getExteriorRing()->clone();
}

} // namespace

// ---- Special shapes ---------------------------------------------------------

LineString* PolygonSkeletonExtractor::extractSpecialPolygonMainSkeletionLine(const Polygon* polygon)
{
    if (polygon == nullptr)
        return nullptr;
    const LinearRing* ring = polygon->getExteriorRing();
    // Three points or fewer cannot form a closed ring with three corners, and the line builders
    // would read past the end.
    if (ring == nullptr || ring->getPointsCount() <= 3)
        return nullptr;
    // A triangle with a hole is not treated as special here, because the line through the centroid
    // takes no account of holes and could cross one.
    if (ring->getPointsCount() == 4 && polygon->getInteriorRingsCount() == 0)
        return triangleSkeletonLine(*ring);
    if (polygon->isCloseToRectangle(kRectangleToleranceDegrees))
        return rectangleSkeletonLine(*ring);
    return nullptr;
}

MultiLineString* PolygonSkeletonExtractor::extractSpecialPolygonSkeletionLine(const Polygon* polygon)
{
    return wrapLine(extractSpecialPolygonMainSkeletionLine(polygon));
}

// ---- A caller's triangle topology --------------------------------------------

void PolygonSkeletonExtractor::extractSkeletonLines(GeometryList& out, DelaunayTopology* topology, bool keepFlags,
                                                    bool perGroup)
{
    // Lines are added after whatever out already holds, as one collection per tree, and the caller
    // becomes responsible for them.
    collectTreeLines(out, topology, keepFlags, perGroup, TreeLines::All, Weights{nullptr, nullptr});
}

void PolygonSkeletonExtractor::extractSkeletonLines(GeometryList& out, DelaunayTopology* topology,
                                                    AlgorithmVectorT<double>& labels,
                                                    AlgorithmVectorT<double>& weights, bool keepFlags,
                                                    bool perGroup)
{
    collectTreeLines(out, topology, keepFlags, perGroup, TreeLines::Weighted, Weights{&labels, &weights});
}

void PolygonSkeletonExtractor::extractMainSkeletonLines(GeometryList& out, DelaunayTopology* topology,
                                                        bool keepFlags, bool perGroup)
{
    collectTreeLines(out, topology, keepFlags, perGroup, TreeLines::Main, Weights{nullptr, nullptr});
}

MultiLineString* PolygonSkeletonExtractor::extractSkeletonLines(DelaunayTopology* topology, bool keepFlags,
                                                                bool perGroup)
{
    // The list is a temporary holder: gatherLines takes over every entry, so nothing is left to
    // free when it goes out of scope.
    GeometryList entries;
    extractSkeletonLines(entries, topology, keepFlags, perGroup);
    return gatherLines(entries);
}

MultiLineString* PolygonSkeletonExtractor::extractSkeletonLines(DelaunayTopology* topology,
                                                                AlgorithmVectorT<double>& labels,
                                                                AlgorithmVectorT<double>& weights, bool keepFlags,
                                                                bool perGroup)
{
    GeometryList entries;
    extractSkeletonLines(entries, topology, labels, weights, keepFlags, perGroup);
    return gatherLines(entries);
}

MultiLineString* PolygonSkeletonExtractor::extractMainSkeletonLines(DelaunayTopology* topology, bool keepFlags,
                                                                    bool perGroup)
{
    GeometryList entries;
    extractMainSkeletonLines(entries, topology, keepFlags, perGroup);
    return gatherLines(entries);
}

LineString* PolygonSkeletonExtractor::extractMainSkeletonLine(DelaunayTopology* topology, bool keepFlags)
{
    if (topology == nullptr)
        return nullptr;
    // One tree is requested, and its trimmed lines are joined into one. The collection is freed on
    // return, so the joined line must not depend on its members.
    OwnedGeometry<MultiLineString> mains(extractMainSkeletonLines(topology, keepFlags, false));
    return mains ? joinSkeletonLines(*mains) : nullptr;
}

// ---- Polygons over a triangle topology built here ---------------------------

MultiLineString* PolygonSkeletonExtractor::extractSkeletonLines2(const Polygon* polygon)
{
    return polygonSkeletonLines(polygon, nullptr);
}

MultiLineString* PolygonSkeletonExtractor::extractSkeletonLines2(const Polygon* polygon,
                                                                 AlgorithmVectorT<double>& labels,
                                                                 AlgorithmVectorT<double>& weights)
{
    const Weights w{&labels, &weights};
    return polygonSkeletonLines(polygon, &w);
}

Geometry* PolygonSkeletonExtractor::extractMainSkeletonLine2(const Polygon* polygon)
{
    if (polygon == nullptr)
        return nullptr;
    LineString* special = extractSpecialPolygonMainSkeletionLine(polygon);
    if (special != nullptr)
        return special;
    // Polygons go straight to the full topology; the shorter route over the bare triangulation is
    // used for rings alone.
    DelaunayTopology topology;
    buildPolygonTopology(topology, polygon);
    return extractMainSkeletonLine(&topology, false);
}

// ---- Dispatch over geometry types --------------------------------------------

MultiLineString* PolygonSkeletonExtractor::extractSkeletonLines(const Geometry* geometry)
{
    return dispatchSkeletonLines(geometry, nullptr);
}

MultiLineString* PolygonSkeletonExtractor::extractSkeletonLines(const Geometry* geometry,
                                                                AlgorithmVectorT<double>& labels,
                                                                AlgorithmVectorT<double>& weights)
{
    // Holds just the addresses of the caller's vectors, which must stay alive during the call.
    const Weights w{&labels, &weights};
    return dispatchSkeletonLines(geometry, &w);
}

Geometry* PolygonSkeletonExtractor::extractMainSkeletonLine(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing: {
        const LinearRing* ring = static_cast<const LinearRing*>(geometry);
        // This guard is what allows specialRingSkeletonLine to index points 0..3 without checks.
        if (ring->getPointsCount() < 4)
            return nullptr;
        if (LineString* special = specialRingSkeletonLine(ring))
            return special;
        return ringMainSkeletonLine(ring);
    }
    case Geometries::GeometryType_Polygon:
        return extractMainSkeletonLine2(static_cast<const Polygon*>(geometry));
    case Geometries::GeometryType_MultiPolygon: {
        const MultiPolygon* polygons = static_cast<const MultiPolygon*>(geometry);
        MultiLineString* result = GeometryFactory::createMultiLineString();
        // A polygon without a main line contributes nothing, so the number of lines can be lower
        // than the number of polygons and positions need not match.
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            addMainLine(result, extractMainSkeletonLine2(polygons->getPolygon(i)), true);
        return result;
    }
    case Geometries::GeometryType_GeometryCollection: {
        const GeometryCollection* members = static_cast<const GeometryCollection*>(geometry);
        MultiLineString* result = GeometryFactory::createMultiLineString();
        // A member may itself be a collection and return many lines. Those are copied in and their
        // holder is released, while a single line is adopted as it is.
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            addMainLine(result, extractMainSkeletonLine(members->getGeometry(i)), false);
        return result;
    }
    default:
        return nullptr;
    }
}

Geometry* PolygonSkeletonExtractor::extractMainSkeletonHasIsland(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        return extractMainSkeletonLine(geometry);
    case Geometries::GeometryType_Polygon: {
        const Polygon* polygon = static_cast<const Polygon*>(geometry);
        // Holes decide the kind of result: without any, the ordinary main line is returned, and
        // with at least one, a closed loop or null. A multipolygon of a plain strip and an area
        // with one hole can thus yield an open line and a ring side by side.
        if (polygon->getInteriorRingsCount() == 0)
            return extractMainSkeletonLine(geometry);
        return islandLoop(polygon);
    }
    case Geometries::GeometryType_MultiPolygon: {
        const MultiPolygon* polygons = static_cast<const MultiPolygon*>(geometry);
        MultiLineString* result = GeometryFactory::createMultiLineString();
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            addMainLine(result, extractMainSkeletonHasIsland(polygons->getPolygon(i)), true);
        return result;
    }
    case Geometries::GeometryType_GeometryCollection: {
        const GeometryCollection* members = static_cast<const GeometryCollection*>(geometry);
        MultiLineString* result = GeometryFactory::createMultiLineString();
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            addMainLine(result, extractMainSkeletonHasIsland(members->getGeometry(i)), false);
        return result;
    }
    default:
        return nullptr;
    }
}

// ---- Polygons over a plain triangulation -------------------------------------

MultiLineString* PolygonSkeletonExtractor::extractSkeletonLinesByVoronoi(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing: {
        // The ring is cloned and wrapped in a temporary polygon, so the polygon code can serve it
        // as well. The polygon owns the clone and frees it after the call, and the caller's ring
        // stays untouched.
        OwnedGeometry<Polygon> polygon(
            GeometryFactory::createPolygon(static_cast<const LinearRing*>(geometry)->clone(), true));
        return extractSkeletonLinesByVoronoi(polygon.get(), true);
    }
    case Geometries::GeometryType_Polygon:
        return extractSkeletonLinesByVoronoi(static_cast<const Polygon*>(geometry), true);
    case Geometries::GeometryType_MultiPolygon: {
        const MultiPolygon* polygons = static_cast<const MultiPolygon*>(geometry);
        MultiLineString* result = GeometryFactory::createMultiLineString();
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            copyLinesInto(result, extractSkeletonLinesByVoronoi(polygons->getPolygon(i), true));
        return result;
    }
    case Geometries::GeometryType_GeometryCollection: {
        const GeometryCollection* members = static_cast<const GeometryCollection*>(geometry);
        MultiLineString* result = GeometryFactory::createMultiLineString();
        // The recursive call returns a line collection or null, so addMainLine takes its copying
        // branch or skips the member.
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            addMainLine(result, extractSkeletonLinesByVoronoi(members->getGeometry(i)), false);
        return result;
    }
    default:
        return nullptr;
    }
}

// ---- The ends of a ring's main line -------------------------------------------

namespace RingSkeleton {

RingEnds mainSkeletonEnds(const LinearRing* ring, Point& first, Point& last)
{
    // Callers may rely on first and last only when the result is Ends.
    if (ring == nullptr || ring->getPointsCount() < 4)
        return RingEnds::NoLine;
    OwnedGeometry<LineString> line(specialRingSkeletonLine(ring));
    if (!line) {
        Delaunay delaunay;
        triangulateRing(delaunay, ring);
        // Three attempts, from least to most work: the ends alone from the triangulation, then the
        // drawn line, then the line over the full topology. The last two are the steps of
        // ringMainSkeletonLine, and all three share one triangulation.
        if (mainSkeletonEnds(delaunay, ring, kSliverAngleTolerance, kSliverFlatRatio, first, last))
            return RingEnds::Ends;
        LineString* drawn = nullptr;
        if (!mainSkeletonLine(delaunay, ring, kSliverAngleTolerance, kSliverFlatRatio, drawn))
            drawn = topologyMainSkeletonLine(delaunay, ring);
        // The drawn line is owned from here on, and may be null if the last attempt found nothing,
        // which the next test reports as NoLine.
        line.reset(drawn);
    }
    if (!line || line->getGeometryType() != Geometries::GeometryType_LineString)
        return RingEnds::NoLine;
    // An empty line has no start or end to read, so it must be caught before the points are taken.
    if (line->isEmpty())
        return RingEnds::EmptyLine;
    // The points are assigned to the caller's variables because the line itself is freed on
    // return.
    first = line->getStart();
    last = line->getEnd();
    return RingEnds::Ends;
}

} // namespace RingSkeleton

} // namespace Algorithm
} // namespace Vel
