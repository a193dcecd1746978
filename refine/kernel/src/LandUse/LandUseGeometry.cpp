/*
 * Geometry helpers for lands: finding neighbours, removing tiny rings and parts, collecting lines
 * and polygons, and matching lands with the faces of a topology. The vertex neighbour search first
 * narrows the lands by envelope through an index and then looks for shared vertices through a
 * second index of points. The removal functions work on the caller's pointer: they may destroy or
 * replace the geometry, and they return false with a null pointer when nothing is left. Matching
 * with faces goes through one interior point, which is destroyed before returning. No state is
 * kept between calls.
 */
#include <RefineKernel/LandUse/LandUseGeometry.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/IntersectionMatrix.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vel {
namespace RefineKernel {
namespace LandUseGeometry {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeometryType;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Shared boundary line, interiors meeting, interior against boundary either
// way: any of them makes two lands neighbours, a shared point alone does not.
const char* const kTouchingPatterns[] = {"****1****", "T********", "*T*******", "***T*****"};

// Tests the relation matrix of the two geometries. Polygons with a common edge give for example
// FF2F11212, whose fifth place is 1, so the first pattern fits; polygons meeting in one point give
// FF2F01212, which fits none. If no matrix can be had, the answer is false.
bool isTouching(const Geometry* geometry, const Geometry* candidate)
{
    char* text = GeosBridge::GeometryAlgo::relate(geometry, candidate);
    if (text == nullptr)
        return false;
    const GeosBridge::IntersectionMatrix matrix(text);
    // Released before the patterns are tried, so that the early return in the loop cannot leak the
    // text.
    GeosBridge::GeometryAlgo::freeBuffer(text);
    for (const char* pattern : kTouchingPatterns)
        if (matrix.matches(pattern))
            return true;
    return false;
}

// Place 0 holds x and place 1 holds y, the same order as in the point boxes below; index entries
// and searches have to agree on it.
void envelopeBox(const Geometries::Envelope& envelope, double (&low)[2], double (&high)[2])
{
    low[0] = envelope.getMinX();
    low[1] = envelope.getMinY();
    high[0] = envelope.getMaxX();
    high[1] = envelope.getMaxY();
}

// Searches with a box whose two corners are the same point. The buffer belongs to the caller, to
// be reused between points, and is emptied so that earlier hits do not count.
bool isIndexed(const Point* point, LandIndex& index, std::vector<std::uint64_t>& hits)
{
    const double at[2] = {point->getX(), point->getY()};
    hits.clear();
    index.searchRect(at, at, hits);
    return !hits.empty();
}

} // namespace

// The geometry itself becomes the first entry of the result, whether or not it was among the
// candidates, and is skipped in the loop so that it does not appear twice. Candidates that do not
// touch it leave the list but are not destroyed.
void filterTouchingNeighbours(const Geometry* geometry, GeometryList& candidates)
{
    GeometryList kept;
    kept.push_back(const_cast<Geometry*>(geometry));
    for (Geometry* candidate : candidates)
        if (candidate != geometry && isTouching(geometry, candidate))
            kept.push_back(candidate);
    candidates = std::move(kept);
}

// Stores the land's key with each box, so that a hit leads back to its entry in the map. Lands
// without geometry get no box.
void buildLandEnvelopeIndex(const LandGeometryMap& lands, LandIndex& index)
{
    double low[2], high[2];
    for (const auto& land : lands) {
        if (land.second == nullptr)
            continue;
        envelopeBox(land.second->getEnvelope(), low, high);
        index.insertRect(low, high, land.first);
    }
}

// Adds the keys of lands that have at least two vertices at indexed vertices of the geometry. The
// index must have been filled by buildLandEnvelopeIndex from the same lands. Earlier contents of
// out are kept.
void findVertexNeighbours(const LandGeometryMap& lands, LandIndex& index, const Geometry* geometry,
                          std::set<std::uint64_t>& out)
{
    if (geometry == nullptr)
        return;
    double low[2], high[2];
    envelopeBox(geometry->getEnvelope(), low, high);
    std::vector<std::uint64_t> hits;
    index.searchRect(low, high, hits);
    // The geometry's own envelope is expected among the hits, so a single hit means that no other
    // land is near.
    if (hits.size() < 2)
        return;
    // The vertices are only read: the collection wants a mutable geometry.
    Geometry* own = const_cast<Geometry*>(geometry);
    const std::vector<Point*> points = collectGeometryPoints(own);
    LandIndex pointIndex;
    buildPointIndex(points, pointIndex);
    for (std::uint64_t hit : hits) {
        const auto land = lands.find(hit);
        // Besides keys unknown to the map, this drops the geometry itself, which would match on
        // all its own vertices.
        if (land == lands.end() || land->second == nullptr || land->second == geometry)
            continue;
        if (hasTwoIndexedPoints(collectGeometryPoints(land->second), pointIndex))
            out.insert(hit);
    }
}

// A null geometry gives an empty list. The callers here read the points and destroy none of them.
std::vector<Point*> collectGeometryPoints(Geometry* geometry)
{
    Geometries::GeoVectorT<Point*> points;
    if (geometry != nullptr)
        Algorithm::GeometryAlgorithm::geometry2PointAry(geometry, points, true);
    return std::vector<Point*>(points.begin(), points.end());
}

// A point goes in as a box with equal corners, and its position in the list is the stored value.
void buildPointIndex(const std::vector<Point*>& points, LandIndex& index)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double at[2] = {points[i]->getX(), points[i]->getY()};
        index.insertRect(at, at, static_cast<std::uint64_t>(i));
    }
}

// The counter moves only for a point that is in the index, because the right side of && is skipped
// otherwise. The search stops at the second one.
bool hasTwoIndexedPoints(const std::vector<Point*>& points, LandIndex& index)
{
    std::vector<std::uint64_t> hits;
    int found = 0;
    for (const Point* point : points)
        if (isIndexed(point, index, hits) && ++found == 2)
            return true;
    return false;
}

bool hasIndexedPoints(Geometry* geometry, LandIndex& index, std::uint64_t count)
{
    // Zero is answered with false at once: the counter is at least 1 whenever it is compared, so
    // the loop could not match it.
    if (count == 0)
        return false;
    std::vector<std::uint64_t> hits;
    std::uint64_t found = 0;
    for (const Point* point : collectGeometryPoints(geometry))
        if (isIndexed(point, index, hits) && ++found == count)
            return true;
    return false;
}

// Closed lines are judged by area and open ones by length. Both comparisons are strict, so a part
// exactly at its threshold stays. A null line does not count as tiny.
bool isTinyPart(const LineString* line, double lengthThreshold, double areaThreshold)
{
    if (line == nullptr)
        return false;
    const std::uint64_t count = line->getPointsCount();
    if (line->isClosed()) {
        // Sums cross products around the ring, which gives twice the signed area. The square
        // (0,0), (2,0), (2,2), (0,2) adds 0 + 4 + 4 + 0 = 8, hence an area of 4. The absolute
        // value makes the direction of the ring irrelevant.
        double twiceArea = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            const Point& a = line->getPoint(i);
            // The modulo joins the last point to the first. If the ring already repeats its first
            // point at the end, this extra term is zero.
            const Point& b = line->getPoint((i + 1) % count);
            twiceArea += a.getX() * b.getY() - b.getX() * a.getY();
        }
        return std::fabs(twiceArea) / 2 < areaThreshold;
    }
    double length = 0;
    for (std::uint64_t i = 1; i < count; ++i) {
        const Point& a = line->getPoint(i - 1);
        const Point& b = line->getPoint(i);
        length += std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
    }
    return length < lengthThreshold;
}

// A tiny exterior ring takes the whole polygon with it, holes included: it is destroyed, the
// pointer becomes null and the result is false. Tiny holes are removed one by one and the polygon
// stays.
bool removeTinyRings(Polygon*& polygon, double lengthThreshold, double areaThreshold)
{
    if (polygon == nullptr)
        return false;
    if (isTinyPart(polygon->getExteriorRing(), lengthThreshold, areaThreshold)) {
        GeometryFactory::destoryGeometry(polygon);
        polygon = nullptr;
        return false;
    }
    // Runs from the last ring down, so that a removal does not shift the rings still to be
    // visited. Three rings are taken as 2, 1, 0; testing before the decrement keeps the unsigned
    // counter from wrapping inside the loop.
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;)
        if (isTinyPart(polygon->getInteriorRing(i), lengthThreshold, areaThreshold))
            polygon->removeInteriorRing(i, true);
    return true;
}

namespace {

void destroyInPlace(Geometry*& geometry)
{
    GeometryFactory::destoryGeometry(geometry);
    geometry = nullptr;
}

// A collection left with one member is replaced by it, with none destroyed.
bool settleCollection(Geometry*& geometry)
{
    // Multi-polygons come through here as well, so the cast relies on them being geometry
    // collections.
    auto* collection = static_cast<Geometries::GeometryCollection*>(geometry);
    if (collection->getCount() == 0) {
        destroyInPlace(geometry);
        return false;
    }
    if (collection->getCount() == 1) {
        Geometry* only = collection->getGeometry(0);
        // Empties the collection without destroying its member, which has to outlive the
        // collection destroyed next.
        collection->clear(false);
        GeometryFactory::destoryGeometry(collection);
        geometry = only;
    }
    return true;
}

} // namespace

// Works in place and by type, calling itself for the members of a collection. On false the pointer
// is null and the geometry gone; on true it may point to another object, so the caller must go on
// with the pointer and not with an older copy. Types without a case, such as points, are kept as
// they are.
bool removeTinyParts(Geometry*& geometry, double lengthThreshold, double areaThreshold)
{
    if (geometry == nullptr)
        return false;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        if (isTinyPart(static_cast<LineString*>(geometry), lengthThreshold, areaThreshold)) {
            destroyInPlace(geometry);
            return false;
        }
        return true;
    case Geometries::GeometryType_Polygon: {
        Polygon* polygon = static_cast<Polygon*>(geometry);
        const bool kept = removeTinyRings(polygon, lengthThreshold, areaThreshold);
        // removeTinyRings changed a local pointer of another type, so its value, null after a
        // destroy, has to be carried back to the caller.
        geometry = polygon;
        return kept;
    }
    case Geometries::GeometryType_MultiLineString: {
        auto* lines = static_cast<Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = lines->getCount(); i-- > 0;)
            if (isTinyPart(lines->getLineString(i), lengthThreshold, areaThreshold))
                lines->removeGeometry(i, true);
        // Unlike the other collections, a multi-line with one line left stays a multi-line.
        if (lines->getCount() == 0) {
            destroyInPlace(geometry);
            return false;
        }
        return true;
    }
    case Geometries::GeometryType_MultiPolygon: {
        auto* polygons = static_cast<Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = polygons->getCount(); i-- > 0;) {
            // A member that fails the ring test was already destroyed by it, so it is taken out
            // with false; destroying it here too would free it twice.
            Polygon* member = polygons->getPolygon(i);
            if (member == nullptr || !removeTinyRings(member, lengthThreshold, areaThreshold))
                polygons->removeGeometry(i, false);
        }
        return settleCollection(geometry);
    }
    case Geometries::GeometryType_GeometryCollection: {
        auto* collection = static_cast<Geometries::GeometryCollection*>(geometry);
        // Members may be replaced (a collection by its one member): the
        // survivors are gathered in order and put back.
        std::vector<Geometry*> survivors;
        for (std::uint64_t i = collection->getCount(); i-- > 0;) {
            Geometry* member = collection->getGeometry(i);
            // The call may replace the object behind member, so the local pointer is kept, not the
            // one stored in the collection.
            if (member != nullptr && removeTinyParts(member, lengthThreshold, areaThreshold))
                survivors.push_back(member);
        }
        GeometryList kept;
        // The members were visited from last to first, so reading the survivors backwards restores
        // their order.
        for (auto member = survivors.rbegin(); member != survivors.rend(); ++member)
            kept.push_back(*member);
        // Cleared without destroying: the dropped members are gone already and the survivors are
        // added again on the next line.
        collection->clear(false);
        collection->addGeometries(kept, true);
        return settleCollection(geometry);
    }
    default:
        return true;
    }
}

// Appends clones, so the source stays untouched and the caller has to destroy the lines in out.
// Collections are searched to any depth, and null geometries or members are skipped. A linear ring
// has no case of its own and is reported like other types that are not lines.
void collectLineStrings(const Geometry* geometry, Geometries::GeoVectorT<LineString*>& out,
                        std::vector<std::string>* diagnostics)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
        out.push_back(static_cast<const LineString*>(geometry)->clone());
        return;
    case Geometries::GeometryType_MultiLineString: {
        const auto* lines = static_cast<const Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < lines->getCount(); ++i)
            if (lines->getLineString(i) != nullptr)
                out.push_back(lines->getLineString(i)->clone());
        return;
    }
    case Geometries::GeometryType_GeometryCollection:
        for (const Geometry* member : *static_cast<const Geometries::GeometryCollection*>(geometry))
            collectLineStrings(member, out, diagnostics);
        return;
    default:
        if (diagnostics != nullptr)
            diagnostics->push_back("it is not line");
    }
}

void collectAllLineStrings(const GeometryList& geometries, Geometries::GeoVectorT<LineString*>& out,
                           std::vector<std::string>* diagnostics)
{
    for (const Geometry* geometry : geometries)
        collectLineStrings(geometry, out, diagnostics);
}

// Adds a polygon, or each non-null member of a multi-polygon, to the target. Other types are
// ignored without a report.
void addPolygonParts(Geometry* source, Geometries::MultiPolygon& target)
{
    if (source == nullptr)
        return;
    if (source->getGeometryType() == Geometries::GeometryType_Polygon) {
        target.addPolygon(static_cast<Polygon*>(source), true);
    } else if (source->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        auto* polygons = static_cast<Geometries::MultiPolygon*>(source);
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            if (polygons->getPolygon(i) != nullptr)
                target.addPolygon(polygons->getPolygon(i), true);
    }
}

// Arcs are compared by pointer, so both sides must come from the same topology. The list is
// scanned anew for each arc of the polygon, which makes long lists costly.
bool sharesTopoArc(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                   const Algorithm::TopoPolygon* polygon)
{
    if (polygon == nullptr)
        return false;
    for (const Algorithm::TopoArc* arc : polygon->getTopoArcs())
        if (std::find(arcs.begin(), arcs.end(), arc) != arcs.end())
            return true;
    return false;
}

namespace {

// A multi-polygon holds the point as soon as one of its members does. Null and other types give
// false.
bool geometryHoldsPoint(const Geometry* geometry, const Point& point)
{
    if (geometry == nullptr)
        return false;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        return static_cast<const Polygon*>(geometry)->containPoint(point);
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* all = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < all->getCount(); ++i)
            if (all->getPolygon(i) != nullptr && all->getPolygon(i)->containPoint(point))
                return true;
    }
    return false;
}

} // namespace

// Takes a point inside the face and returns the first land, in map order, that contains it. When
// lands overlap, the lowest place in the map decides. On false, land keeps its old value.
bool findFaceLand(const Algorithm::NetPolygon* face, const LandGeometryMap& lands, std::uint64_t& land)
{
    const Polygon* outline = face != nullptr ? face->getPolygonWithIsland() : nullptr;
    Geometry* inside = outline != nullptr ? GeosBridge::GeometryAlgo::getInteriorPoint(outline) : nullptr;
    bool found = false;
    if (inside != nullptr && inside->getGeometryType() == Geometries::GeometryType_Point) {
        const Point& point = *static_cast<const Point*>(inside);
        for (const auto& entry : lands)
            if (geometryHoldsPoint(entry.second, point)) {
                land = entry.first;
                found = true;
                // Leaves the loop instead of the function, so that the interior point still
                // reaches its destroy call.
                break;
            }
    }
    GeometryFactory::destoryGeometry(inside);
    return found;
}

// Finds the face under an interior point of the land, then accepts it only if it carries the given
// entity. The envelope search gives mere candidates, so each outline is tested against the point
// itself.
Algorithm::NetPolygon* findLandNetPolygon(Algorithm::Topology& topology, const Geometry* geometry, int layerId,
                                          int entityId)
{
    Geometry* inside = geometry != nullptr ? GeosBridge::GeometryAlgo::getInteriorPoint(geometry) : nullptr;
    if (inside == nullptr)
        return nullptr;
    Algorithm::NetPolygon* found = nullptr;
    if (inside->getGeometryType() == Geometries::GeometryType_Point) {
        const Point& point = *static_cast<const Point*>(inside);
        for (Algorithm::NetPolygon* candidate : topology.searchNetPolygons(inside->getEnvelope())) {
            const Polygon* outline = candidate != nullptr ? candidate->getPolygonWithIsland() : nullptr;
            if (outline != nullptr && outline->containPoint(point)) {
                found = candidate;
                break;
            }
        }
    }
    GeometryFactory::destoryGeometry(inside);
    // Only the first face containing the point is checked; if it does not carry the entity, no
    // other is tried. Note the argument order: the entity id comes before the layer id here, the
    // reverse of this function's own parameters.
    if (found != nullptr && Algorithm::TopologyEntityBuild::findNetPolygonEntityInfo(found, entityId, layerId))
        return found;
    return nullptr;
}

} // namespace LandUseGeometry
} // namespace RefineKernel
} // namespace Vel
