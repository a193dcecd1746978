/*
 * Removes small bends from closed rings by triangulating a ring out to its hull and trimming small
 * branches of triangles, then rebuilds polygons and multipolygons from the rings that survive. The
 * simplify overloads narrow a geometry down to single rings for removeBends, which keeps what
 * survives the trimming inside and outside the ring and runs the new ring through the pieces in
 * between. If the centre lines of those pieces do not close into one ring, a second tracing uses
 * direction lines, and failing that the input is copied. Null stands for a shape that vanished or
 * was not accepted.
 */
#include <CartoKernel/simplify/PolygonSimplifier.h>

#include <Algorithm/geom/GeometryCompressor.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include "../repair/OwnedGeometry.h"

#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayBinaryTree;
using Algorithm::DelaunayTopology;
using Algorithm::PolygonSkeletonExtractor;
using Algorithm::Topology;
using Algorithm::TriTopoPolygon;
using Geometries::Envelope;
using GeosBridge::GeometryAlgo;
using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::MultiPolygon;
using Geometries::Point;
using Geometries::Polygon;

namespace {

typedef OwnedGeometry<> GeometryHolder;
typedef std::vector<GeometryHolder> GeometryHolders;

// Topologies from create() or clone() are given back through DelaunayTopology::destroy, so a
// holder must not be given the address of a stack object such as the one in removeBends.
struct TopologyRelease {
    void operator()(DelaunayTopology* topology) const { DelaunayTopology::destroy(topology); }
};
typedef std::unique_ptr<DelaunayTopology, TopologyRelease> TopologyHolder;

bool isType(const Geometry* geometry, Geometries::GeometryType type)
{
    return geometry != nullptr && geometry->getGeometryType() == type;
}

// Tells whether an area result counts as gone: null, or a collection with no members. A single
// polygon counts as present whatever its size, since its rings are not looked at.
bool isEmptyArea(const Geometry* geometry)
{
    if (geometry == nullptr)
        return true;
    if (isType(geometry, Geometries::GeometryType_MultiPolygon)
        || isType(geometry, Geometries::GeometryType_GeometryCollection))
        return static_cast<const GeometryCollection*>(geometry)->getCount() == 0;
    return false;
}

// Clones of the polygons of a polygon, multipolygon or collection.
void collectPolygons(const Geometry* geometry, GeometryHolders& out)
{
    if (geometry == nullptr)
        return;
    if (isType(geometry, Geometries::GeometryType_Polygon)) {
        out.emplace_back(geometry->clone());
    } else if (isType(geometry, Geometries::GeometryType_MultiPolygon)
               || isType(geometry, Geometries::GeometryType_GeometryCollection)) {
        const auto* collection = static_cast<const GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            collectPolygons(collection->getGeometry(i), out);
    }
}

// Clones of the line parts; points are skipped.
void collectLines(const Geometry* geometry, GeometryHolders& out)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        if (static_cast<const LineString*>(geometry)->getPointsCount() > 1)
            out.emplace_back(GeometryFactory::createLineString(static_cast<const LineString*>(geometry)->getPoints()));
        break;
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_GeometryCollection: {
        const auto* collection = static_cast<const GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            collectLines(collection->getGeometry(i), out);
        break;
    }
    default:
        break;
    }
}

// The exterior rings of a polygon or multipolygon, as one line geometry.
GeometryHolder exteriorsOf(const Geometry* geometry)
{
    // Interior rings are left out. No polygon gives null, one gives a copy of its ring and several
    // give a multiline of copies.
    GeometryHolders polygons;
    collectPolygons(geometry, polygons);
    if (polygons.empty())
        return nullptr;
    if (polygons.size() == 1)
        return GeometryHolder(static_cast<Polygon*>(polygons[0].get())->getExteriorRing()->clone());
    Geometries::MultiLineString* lines = GeometryFactory::createMultiLineString();
    for (const GeometryHolder& polygon : polygons)
        lines->addLineString(static_cast<Polygon*>(polygon.get())->getExteriorRing()->clone(), true);
    return GeometryHolder(lines);
}

// The outline of some triangles of a triangulation, as polygons.
GeometryHolder contourOf(const DelaunayTopology& topology, const DelaunayBinaryTree::TriTopoPolygonList& triangles)
{
    if (triangles.empty())
        return nullptr;
    TopologyHolder copy(topology.clone(triangles));
    if (!copy)
        return nullptr;
    return GeometryHolder(copy->getTrianglesContour(false));
}

// A closed ring from a traced result: a ring, a closed line or the exterior
// of a polygon.
LinearRing* toRing(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    if (isType(geometry, Geometries::GeometryType_Polygon)) {
        const LinearRing* exterior = static_cast<const Polygon*>(geometry)->getExteriorRing();
        return exterior != nullptr ? static_cast<LinearRing*>(exterior->clone()) : nullptr;
    }
    if (isType(geometry, Geometries::GeometryType_LinearRing) || isType(geometry, Geometries::GeometryType_LineString)) {
        const auto* line = static_cast<const LineString*>(geometry);
        // Four points are the least a closed ring can have: a triangle A, B, C is stored as A, B,
        // C, A.
        if (line->getPointsCount() < 4 || !line->isClosed())
            return nullptr;
        return GeometryFactory::createLinearRing(line->getPoints());
    }
    return nullptr;
}

// The rings a set of lines closes into: exactly one island gives its ring.
// The arc ends after the cleaning go to `ends` when given.
LinearRing* traceRing(const GeometryHolders& outline, const std::vector<const Geometry*>& lines,
                      std::vector<Point>* ends = nullptr)
{
    // The topology is local, so what leaves this method has to be copied out of it: the arc ends
    // as points and the ring through toRing.
    Topology topology;
    topology.clear(false);
    GeometryHolders added;
    auto add = [&topology](const Geometry* line) {
        if (isType(line, Geometries::GeometryType_LineString) || isType(line, Geometries::GeometryType_LinearRing))
            topology.addLineString(static_cast<LineString*>(line->clone()), true, -1, -1, 0, -1);
    };
    for (const GeometryHolder& line : outline)
        add(line.get());
    for (const Geometry* line : lines) {
        GeometryHolders parts;
        collectLines(line, parts);
        for (const GeometryHolder& part : parts)
            add(part.get());
    }
    if (topology.getTopoArcs().empty())
        return nullptr;
    topology.dealNodeArcTopology(Algorithm::kStepsArcs & ~Algorithm::kStepShortDangles);
    topology.dealShortDangleArc(true);
    // The ends are read after the cleaning and before the polygons are built, so the caller has
    // them even when no ring comes out. The second tracing in removeBends depends on this.
    if (ends != nullptr) {
        for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
            if (arc == nullptr || arc->getLineString() == nullptr || arc->getLineString()->getPointsCount() == 0)
                continue;
            ends->push_back(arc->getLineString()->getStart());
            ends->push_back(arc->getLineString()->getEnd());
        }
    }
    topology.buildTopoPolygon();
    if (topology.getIslandPolygonsSize() != 1)
        return nullptr;
    const Polygon* traced = topology.getIslandPolygon(0)->getPolygon();
    return traced != nullptr ? toRing(traced) : nullptr;
}

// Up to two points of an intersection: true when it ended the gathering
// (a multipoint of at least two points).
bool gatherPoints(const Geometry* geometry, std::vector<Point>& points)
{
    if (geometry == nullptr)
        return false;
    if (isType(geometry, Geometries::GeometryType_Point)) {
        if (points.size() < 2)
            points.push_back(*static_cast<const Point*>(geometry));
        return false;
    }
    if (isType(geometry, Geometries::GeometryType_MultiPoint)) {
        const auto* multi = static_cast<const GeometryCollection*>(geometry);
        // The limit of two holds over repeated calls with the same vector: with one point
        // gathered, a multipoint of three adds just its first and still returns true.
        for (std::uint64_t i = 0; i < multi->getCount() && points.size() < 2; ++i)
            points.push_back(*static_cast<const Point*>(multi->getGeometry(i)));
        return multi->getCount() >= 2;
    }
    if (isType(geometry, Geometries::GeometryType_GeometryCollection)) {
        const auto* collection = static_cast<const GeometryCollection*>(geometry);
        // The return value of the nested call is dropped, so a collection does not end the
        // gathering itself; the caller then goes by the number of points. Lines in the collection,
        // such as a shared edge, add nothing.
        for (std::uint64_t i = 0; i < collection->getCount() && points.size() < 2; ++i) {
            const Geometry* member = collection->getGeometry(i);
            if (isType(member, Geometries::GeometryType_Point) || isType(member, Geometries::GeometryType_MultiPoint))
                gatherPoints(member, points);
        }
    }
    return false;
}

bool contains(const Envelope& envelope, const Point& point)
{
    return point.getX() >= envelope.getMin().getX() && point.getX() <= envelope.getMax().getX()
        && point.getY() >= envelope.getMin().getY() && point.getY() <= envelope.getMax().getY();
}

// The second tracing: the pieces touched by an arc end get a direction line
// between their two contact points in place of their centre line.
LinearRing* retraceWithDirectionLines(const GeometryHolders& outline, const GeometryHolder& outlineGeometry,
                                      const GeometryHolders& pieces, const GeometryHolders& centreLines,
                                      const std::vector<Point>& ends)
{
    // Envelopes, pieces and centre lines are matched by index, so the three lists must keep the
    // same length and order.
    std::vector<Envelope> envelopes;
    for (const GeometryHolder& piece : pieces)
        envelopes.push_back(piece->getEnvelope());
    std::vector<std::size_t> touched;
    std::vector<bool> isTouched(pieces.size(), false);
    // The test is against the envelope, not the piece itself, so one end may mark several pieces.
    // The flag keeps a piece from being listed twice.
    for (const Point& end : ends) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (!isTouched[i] && contains(envelopes[i], end)) {
                isTouched[i] = true;
                touched.push_back(i);
            }
        }
    }
    GeometryHolders directionLines;
    for (std::size_t index : touched) {
        const Geometry* piece = pieces[index].get();
        std::vector<Point> contacts;
        bool ended = false;
        // Contacts with the outline that stays take precedence; other pieces are asked just for
        // what is missing. If the outline gives one point, the first neighbour that meets the
        // piece in a point supplies the second.
        if (outlineGeometry) {
            GeometryHolder meet(GeometryAlgo::intersection(piece, outlineGeometry.get()));
            ended = gatherPoints(meet.get(), contacts);
        }
        for (std::size_t other = 0; !ended && other < pieces.size() && contacts.size() < 2; ++other) {
            if (other == index || !envelopes[other].intersect(envelopes[index]))
                continue;
            GeometryHolder meet(GeometryAlgo::intersection(piece, pieces[other].get()));
            gatherPoints(meet.get(), contacts);
        }
        // Without two contacts there is no direction, so the piece gets no direction line; its
        // centre line is not brought back either, because the piece stays marked as touched.
        if (contacts.size() != 2)
            continue;
        TopologyHolder topology(DelaunayTopology::create());
        topology->addGeometry(piece, -1, true, false);
        topology->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
        topology->setTriangleFlagInGeometry(piece, true, false);
        GeometryHolder line(
            PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(topology.get(), contacts[0], contacts[1], false));
        if (line)
            directionLines.push_back(std::move(line));
    }
    std::vector<const Geometry*> lines;
    for (const GeometryHolder& line : directionLines)
        lines.push_back(line.get());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!isTouched[i] && centreLines[i])
            lines.push_back(centreLines[i].get());
    }
    return traceRing(outline, lines);
}

// The annulus left around a surviving inside area: its holes lose the
// vertices at which they touch its exterior, and the skeleton loop of the
// annulus is the new ring.
LinearRing* skeletonLoop(const Polygon* piece)
{
    const LinearRing* exterior = piece->getExteriorRing();
    bool touching = false;
    std::vector<LinearRing*> holes;
    for (std::uint64_t i = 0; i < piece->getInteriorRingsCount(); ++i) {
        const LinearRing* hole = piece->getInteriorRing(i);
        Geometries::GeoVectorT<Point> kept;
        // The closing point is left out of the scan and added again from the first kept vertex. A
        // hole A, B, C, D, A with C on the exterior becomes A, B, D, A.
        for (std::uint64_t j = 0; j + 1 < hole->getPointsCount(); ++j) {
            const Point& p = hole->getPoint(j);
            bool onExterior = false;
            for (std::uint64_t k = 0; k < exterior->getPointsCount() && !onExterior; ++k) {
                const Point& q = exterior->getPoint(k);
                // Coordinates are compared exactly, so a vertex merely close to the exterior, or
                // lying on an edge between two of its vertices, is kept.
                onExterior = p.getX() == q.getX() && p.getY() == q.getY();
            }
            if (onExterior)
                touching = true;
            else
                kept.push_back(p);
        }
        if (kept.size() < 3)
            continue;
        kept.push_back(kept[0]);
        holes.push_back(GeometryFactory::createLinearRing(kept));
    }
    GeometryHolder loop;
    if (touching) {
        GeometryHolder modified(GeometryFactory::createPolygon(static_cast<LinearRing*>(exterior->clone()), true));
        for (LinearRing* hole : holes)
            static_cast<Polygon*>(modified.get())->addInteriorRing(hole, true);
        // The modified polygon has taken over the holes; emptying the list keeps the loop below
        // from destroying them a second time.
        holes.clear();
        loop.reset(PolygonSkeletonExtractor::extractMainSkeletonHasIsland(modified.get()));
    } else {
        loop.reset(PolygonSkeletonExtractor::extractMainSkeletonHasIsland(piece));
    }
    // The list has entries here only when no hole touched the exterior: the original piece was
    // used then and the rebuilt holes are not needed.
    for (LinearRing* hole : holes)
        GeometryFactory::destoryGeometry(hole);
    return toRing(loop.get());
}

// The ring is triangulated once and the triangles are split by their flag into outside and inside.
// Small branches are trimmed from both sets, the survivors are cut out of the hull, and the new
// ring is traced along the outline that stays and the skeletons of the pieces left over. Null can
// mean that neither side left anything, while a failed tracing gives a copy of the ring.
LinearRing* removeBends(const LinearRing* ring, double x)
{
    // The trimming is given the square of x, so 5 becomes 25 and the limit grows fourfold when x
    // doubles.
    const double threshold = x * x;
    DelaunayTopology topology;
    topology.addGeometry(ring, -1, true, false);
    topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true);
    GeometryHolder hull(topology.getTrianglesContour(false));

    // The outside triangles that stay, as polygons.
    GeometryHolder outside;
    topology.setTriangleFlagInGeometry(ring, false);
    // The flags are saved before the first trimming and restored after it, so that the inversion
    // below starts from the original split and not from what the trimming left.
    topology.memoryTriangleFlag();
    {
        DelaunayBinaryTree trees(&topology);
        trees.buildDelaunayBinaryTrees();
        trees.trimBranchNodes(threshold, true);
        for (DelaunayBinaryTree::TriBinaryTree* tree : trees.getTriBinaryTrees()) {
            DelaunayBinaryTree::TriTopoPolygonList triangles;
            DelaunayBinaryTree::getTrianglesOfBinaryTree(tree, triangles);
            GeometryHolder contour = contourOf(topology, triangles);
            GeometryHolders polygons;
            collectPolygons(contour.get(), polygons);
            // Created with the first polygon only, so `outside` stays null when no tree leaves a
            // contour.
            if (!outside && !polygons.empty())
                outside.reset(GeometryFactory::createMultiPolygon());
            for (GeometryHolder& polygon : polygons)
                static_cast<MultiPolygon*>(outside.get())->addPolygon(static_cast<Polygon*>(polygon.release()), true);
        }
    }
    topology.restoreTriangleFlag();

    // The inside triangles that stay: the last remaining tree.
    GeometryHolder inside;
    for (TriTopoPolygon* triangle : topology.getTriTopoPolygons())
        triangle->setFlag(!triangle->getFlag());
    {
        DelaunayBinaryTree trees(&topology);
        trees.buildDelaunayBinaryTrees();
        trees.trimBranchNodes(threshold, false);
        if (!trees.getTriBinaryTrees().empty()) {
            DelaunayBinaryTree::TriTopoPolygonList triangles;
            DelaunayBinaryTree::getTrianglesOfBinaryTree(trees.getTriBinaryTrees().back(), triangles);
            inside = contourOf(topology, triangles);
        }
    }
    // From here on at least one of the two survives, which the choice below relies on when it
    // clones `outside` without a check.
    if (isEmptyArea(outside.get()) && !inside)
        return nullptr;

    // The removed pieces.
    GeometryHolders pieces;
    {
        GeometryHolder kept;
        if (inside && !isEmptyArea(outside.get()))
            kept.reset(GeometryAlgo::Union(inside.get(), outside.get()));
        else if (inside)
            kept.reset(inside->clone());
        else
            kept.reset(outside->clone());
        // What the hull covers and the survivors do not is the area the new ring has to pass
        // through. Without a hull there are no pieces.
        GeometryHolder removed(hull ? GeometryAlgo::difference(hull.get(), kept.get()) : nullptr);
        collectPolygons(removed.get(), pieces);
    }

    // The outline that stays: the inside survivor along the hull, and its
    // border with the outside survivors.
    GeometryHolders outline;
    if (inside && hull) {
        GeometryHolder insideExterior = exteriorsOf(inside.get());
        GeometryHolder hullExterior = exteriorsOf(hull.get());
        if (insideExterior && hullExterior) {
            GeometryHolder alongHull(GeometryAlgo::intersection(insideExterior.get(), hullExterior.get()));
            collectLines(alongHull.get(), outline);
        }
        if (!isEmptyArea(outside.get())) {
            // Two areas that share just an edge intersect in a line, which is a part of the old
            // ring that needs no change; collectLines drops single contact points.
            GeometryHolder border(GeometryAlgo::intersection(inside.get(), outside.get()));
            collectLines(border.get(), outline);
        }
    }

    // One removed piece and no outline: the piece surrounds the survivor without a break, so an
    // open centre line could not describe it and a loop is needed.
    if (inside && isEmptyArea(outside.get()) && pieces.size() == 1 && outline.empty())
        return skeletonLoop(static_cast<const Polygon*>(pieces[0].get()));

    // A piece without a skeleton still gets its empty entry, because retraceWithDirectionLines
    // looks centre lines up by piece index; the empty ones are filtered out for the first tracing
    // just below.
    GeometryHolders centreLines;
    for (const GeometryHolder& piece : pieces)
        centreLines.emplace_back(
            PolygonSkeletonExtractor::extractMainSkeletonLine2(static_cast<const Polygon*>(piece.get())));
    std::vector<const Geometry*> lines;
    for (const GeometryHolder& line : centreLines) {
        if (line)
            lines.push_back(line.get());
    }
    std::vector<Point> ends;
    if (LinearRing* traced = traceRing(outline, lines, &ends))
        return traced;

    GeometryHolder outlineGeometry;
    if (!outline.empty()) {
        // The second tracing intersects a piece with the whole outline at once, so the lines are
        // joined into one geometry. They are cloned because that tracing also needs the separate
        // lines.
        Geometries::MultiLineString* all = GeometryFactory::createMultiLineString();
        for (const GeometryHolder& line : outline)
            all->addLineString(static_cast<LineString*>(line->clone()), true);
        outlineGeometry.reset(all);
    }
    if (LinearRing* traced = retraceWithDirectionLines(outline, outlineGeometry, pieces, centreLines, ends))
        return traced;
    // The ring did not vanish; only its tracing failed.
    return static_cast<LinearRing*>(ring->clone());
}

} // namespace

// Equals c * (b - a) for b other than zero. With a = 10, b = 50 and c = 0.1 it is (1 - 0.2) * 5 =
// 4; with a equal to b it is 0, which simplify takes as a request for a plain copy.
double PolygonSimplifier::tolerance(double a, double b, double c)
{
    return (1 - a / b) * (b * c);
}

// The result belongs to the caller. The check on the points comes first, so an open ring gives
// null even with x at zero.
Geometry* PolygonSimplifier::simplify(const LinearRing* ring, double x)
{
    if (ring == nullptr || ring->getPointsCount() < 4 || !ring->isClosed())
        return nullptr;
    if (x == 0)
        return ring->clone();
    return removeBends(ring, x);
}

// Each ring is simplified by itself. Losing the exterior loses the polygon, while a hole that
// vanishes is just left out.
Geometry* PolygonSimplifier::simplify(const Polygon* polygon, double x)
{
    if (polygon == nullptr)
        return nullptr;
    if (x == 0)
        return polygon->clone();
    GeometryHolder exterior(simplify(polygon->getExteriorRing(), x));
    LinearRing* exteriorRing = toRing(exterior.get());
    if (exteriorRing == nullptr)
        return nullptr;
    Polygon* result = GeometryFactory::createPolygon(exteriorRing, true);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        GeometryHolder hole(simplify(polygon->getInteriorRing(i), x));
        if (LinearRing* holeRing = toRing(hole.get()))
            result->addInteriorRing(holeRing, true);
    }
    return result;
}

// Members that vanish are skipped. If none is left the empty result is destroyed and null
// returned, so except with x at zero a result has at least one polygon.
Geometry* PolygonSimplifier::simplify(const MultiPolygon* polygons, double x)
{
    if (polygons == nullptr)
        return nullptr;
    if (x == 0)
        return polygons->clone();
    MultiPolygon* result = GeometryFactory::createMultiPolygon();
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
        Geometry* member = simplify(polygons->getPolygon(i), x);
        if (member != nullptr)
            result->addPolygon(static_cast<Polygon*>(member), true);
    }
    if (result->getCount() == 0) {
        GeometryFactory::destoryGeometry(result);
        return nullptr;
    }
    return result;
}

// The casts choose the overload; without them the call would resolve to this same method and
// recurse without end. Types other than the three listed, multilines and collections among them,
// give null.
Geometry* PolygonSimplifier::simplify(const Geometry* geometry, double x)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        return simplify(static_cast<const LinearRing*>(geometry), x);
    case Geometries::GeometryType_Polygon:
        return simplify(static_cast<const Polygon*>(geometry), x);
    case Geometries::GeometryType_MultiPolygon:
        return simplify(static_cast<const MultiPolygon*>(geometry), x);
    default:
        return nullptr;
    }
}

Geometry* PolygonSimplifier::simplify(const LinearRing* ring, double a, double b, double c)
{
    return simplify(ring, tolerance(a, b, c));
}

Geometry* PolygonSimplifier::simplify(const Geometry* geometry, double a, double b, double c)
{
    return simplify(geometry, tolerance(a, b, c));
}

// Unlike in simplify, the tolerance goes on as given, with no squaring and no special case for
// zero.
Geometry* PolygonSimplifier::simplifyDouglasPeucker(const LinearRing* ring, double tolerance)
{
    return Algorithm::GeometryCompressor::compressLinearRing(ring, tolerance);
}

Geometry* PolygonSimplifier::simplifyDouglasPeucker(const Polygon* polygon, double tolerance)
{
    return Algorithm::GeometryCompressor::compressPolygon(polygon, tolerance);
}

Geometry* PolygonSimplifier::simplifyDouglasPeucker(const MultiPolygon* polygons, double tolerance)
{
    return Algorithm::GeometryCompressor::compressMultiPolygon(polygons, tolerance);
}

} // namespace CartoKernel
} // namespace Vel
