/*
 * Flattens geometry trees into lists of parts, lines or vertices, and edits geometries in place:
 * cutting coordinates to a grid, dropping degenerate parts and rotating closed lines to a new
 * start. Collecting is layered: walkStack opens nested collections, collectSingle and collectPure
 * filter what it visits, collectLines builds on collectPure, and collectPoints on both of the
 * latter. The collectors append to the caller's list pointers that still belong to the source
 * geometry, while copyPure clones what was collected. The clean-up functions take the pointer by
 * reference because they may destroy the geometry; a pointer that comes back null tells the parent
 * collection to drop that slot.
 */
#include <Algorithm/geom/GeometryUtil.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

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

#include "geom/GeometryVertexWalk.h"
#include "geom/GridCut.h"

namespace Vel {
namespace Algorithm {

using namespace Geometries;

namespace {

// Picks the const or non-const form of a class to match G.
template <class G, class T>
using Like = typename std::conditional<std::is_const<G>::value, const T, T>::type;

bool isCollectedKind(GeometryType type)
{
    // Relies on the collectable kinds being numbered without a gap from Point to
    // GeometryCollection; a kind numbered outside that range is ignored by the collectors.
    return type >= GeometryType_Point && type <= GeometryType_GeometryCollection;
}

// GeometryCollection is left out because walkStack has already opened it by the time an entry is
// visited.
bool isMultiKind(GeometryType type)
{
    return type == GeometryType_MultiPoint || type == GeometryType_MultiLineString
        || type == GeometryType_MultiPolygon;
}

// Walks the geometry with a last-in, first-out stack: a collection pushes its
// members (so they come out last member first), null entries and kinds
// outside 1-8 are skipped; every other entry is handed to visit.
template <class G, class Visit>
void walkStack(G* geometry, Visit visit)
{
    if (!geometry)
        return;
    // An explicit stack keeps deep nesting off the call stack. For a collection [A, B, [C, D]] of
    // simple parts the visits come as D, C, B, A.
    std::vector<G*> stack(1, geometry);
    while (!stack.empty()) {
        G* entry = stack.back();
        stack.pop_back();
        // Members are pushed unchecked, so this one test covers a null member at any depth.
        if (!entry)
            continue;
        const GeometryType type = entry->getGeometryType();
        if (!isCollectedKind(type))
            continue;
        if (type == GeometryType_GeometryCollection) {
            auto* collection = static_cast<Like<G, GeometryCollection>*>(entry);
            for (std::uint64_t i = 0; i < collection->getCount(); ++i)
                stack.push_back(collection->getGeometry(i));
            continue;
        }
        visit(entry, type);
    }
}

// Appends the members of a multi geometry in stored order, unlike the reversed order walkStack
// gives for collections. Null members are not filtered out, so whoever reads the list has to test
// for them. The cast requires that multi is a kind derived from GeometryCollection.
template <class G>
void appendMembers(G* multi, GeoVectorT<G*>& out)
{
    auto* collection = static_cast<Like<G, GeometryCollection>*>(multi);
    for (std::uint64_t i = 0; i < collection->getCount(); ++i)
        out.push_back(collection->getGeometry(i));
}

// Splits multi geometries into their members and passes the other kinds through whole, so a
// polygon stays one entry and is not broken into rings.
template <class G>
void collectSingle(G* geometry, GeoVectorT<G*>& out)
{
    walkStack(geometry, [&out](G* entry, GeometryType type) {
        if (isMultiKind(type))
            appendMembers(entry, out);
        else
            out.push_back(entry);
    });
}

template <class G>
void collectPure(G* geometry, GeometryType wanted, GeoVectorT<G*>& out)
{
    // With any other kind wanted, the list is left untouched. This also means that the default
    // branch of the switch below stands for Polygon alone.
    if (wanted != GeometryType_Point && wanted != GeometryType_LineString && wanted != GeometryType_Polygon)
        return;
    walkStack(geometry, [wanted, &out](G* entry, GeometryType type) {
        switch (wanted) {
        case GeometryType_Point:
            if (type == GeometryType_Point)
                out.push_back(entry);
            else if (type == GeometryType_MultiPoint)
                appendMembers(entry, out);
            break;
        case GeometryType_LineString:
            // A ring counts as a line here, which lets collectLines cast each part to LineString.
            if (type == GeometryType_LineString || type == GeometryType_LinearRing)
                out.push_back(entry);
            else if (type == GeometryType_MultiLineString)
                appendMembers(entry, out);
            break;
        default:
            if (type == GeometryType_Polygon)
                out.push_back(entry);
            else if (type == GeometryType_MultiPolygon)
                appendMembers(entry, out);
            break;
        }
    });
}

// Gathers free lines first and polygon rings second, in two separate walks, so the result does not
// follow the order in the geometry. A collection [polygon with one hole, line] gives the line, the
// exterior ring, then the hole.
template <class G>
void collectLines(G* geometry, GeoVectorT<Like<G, LineString>*>& out)
{
    using LineT = Like<G, LineString>;
    using PolygonT = Like<G, Polygon>;
    GeoVectorT<G*> parts;
    collectPure(geometry, GeometryType_LineString, parts);
    // Null members of a multi line stay null through the cast and reach the list, so callers test
    // each entry.
    for (G* part : parts)
        out.push_back(static_cast<LineT*>(part));

    GeoVectorT<G*> polygons;
    collectPure(geometry, GeometryType_Polygon, polygons);
    for (G* part : polygons) {
        if (!part)
            continue;
        auto* polygon = static_cast<PolygonT*>(part);
        // A missing exterior ring is left out, while interior rings are added without a test.
        if (polygon->getExteriorRing())
            out.push_back(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            out.push_back(polygon->getInteriorRing(i));
    }
}

// Appends standalone points first, then the vertices of the lines and rings in the order
// collectLines gives them.
template <class G>
void collectPoints(G* geometry, GeoVectorT<Like<G, Point>*>& out, bool skipClosing)
{
    using PointT = Like<G, Point>;
    GeoVectorT<G*> points;
    collectPure(geometry, GeometryType_Point, points);
    for (G* part : points)
        out.push_back(static_cast<PointT*>(part));

    GeoVectorT<Like<G, LineString>*> lines;
    collectLines(geometry, lines);
    for (auto* line : lines) {
        if (!line)
            continue;
        std::uint64_t count = line->getPointsCount();
        // For a closed line A, B, C, A this yields three vertices instead of four. The test for a
        // count above zero keeps the unsigned count from wrapping.
        if (skipClosing && count > 0 && line->isClosed())
            --count;
        // These are addresses of vertices inside the line, so edits through them change the
        // geometry, and they must not be used once the line is destroyed or its points are
        // replaced.
        for (std::uint64_t i = 0; i < count; ++i)
            out.push_back(&line->getPoint(i));
    }
}

// Clones the matching parts of all the geometries into one result that the caller owns. The number
// of clones decides its form: none gives null, one gives that clone unwrapped, two or more give
// the multi kind that fits wanted.
template <class V>
Geometry* copyPure(const V& geometries, GeometryType wanted)
{
    GeoVectorT<const Geometry*> collected;
    for (const Geometry* g : geometries)
        collectPure(g, wanted, collected);

    GeoVectorT<Geometry*> clones;
    for (const Geometry* g : collected) {
        // Skipping nulls here makes the size tests below count real parts only.
        if (g)
            clones.push_back(g->clone());
    }
    if (clones.empty())
        return nullptr;
    if (clones.size() == 1)
        return clones[0];

    // Only Point, LineString or Polygon can get this far, since collectPure finds nothing for
    // other kinds; the last branch is therefore the polygon case.
    GeometryCollection* multi = nullptr;
    if (wanted == GeometryType_Point)
        multi = GeometryFactory::createMultiPoint();
    else if (wanted == GeometryType_LineString)
        multi = GeometryFactory::createMultiLineString();
    else
        multi = GeometryFactory::createMultiPolygon();
    for (Geometry* clone : clones)
        multi->addGeometry(clone, true);
    return multi;
}

// Counting a missing line as zero vertices lets the minimum tests below treat it as too short
// without a null test of their own.
std::uint64_t vertexCount(const LineString* line)
{
    return line ? line->getPointsCount() : 0;
}

// Removes holes of fewer than 4 vertices, the last hole first.
void dropShortHoles(Polygon* polygon)
{
    // Going backwards, a removal does not shift the holes still to be visited. Testing before the
    // decrement ends the unsigned loop at zero without wrapping.
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;) {
        if (vertexCount(polygon->getInteriorRing(i)) < 4)
            polygon->removeInteriorRing(i, true);
    }
}

// The null left in the caller's variable is the signal that normalizeGeometry and
// removeEmptyRingsOf look for after recursing into a member.
void destroyAndNull(Geometry*& geometry)
{
    GeometryFactory::destoryGeometry(geometry);
    geometry = nullptr;
}

} // namespace

GeometryUtil* GeometryUtil::create()
{
    return new GeometryUtil();
}

// Deleting null does nothing, so calling this again with the same variable has no effect.
void GeometryUtil::destroy(GeometryUtil*& util)
{
    delete util;
    util = nullptr;
}

void GeometryUtil::getSingleGeometry(Geometry* geometry, GeoVectorT<Geometry*>& out)
{
    collectSingle(geometry, out);
}

void GeometryUtil::getSingleGeometry(const Geometry* geometry, GeoVectorT<const Geometry*>& out)
{
    collectSingle(geometry, out);
}

// The inputs are taken in list order, but within each one nested collections still come out last
// member first.
void GeometryUtil::getSingleGeometry(const GeoVectorT<Geometry*>& geometries, GeoVectorT<Geometry*>& out)
{
    for (Geometry* g : geometries)
        collectSingle(g, out);
}

void GeometryUtil::getSingleGeometry(const GeoVectorT<const Geometry*>& geometries,
    GeoVectorT<const Geometry*>& out)
{
    for (const Geometry* g : geometries)
        collectSingle(g, out);
}

void GeometryUtil::getPureGeometry(Geometry* geometry, GeometryType type, GeoVectorT<Geometry*>& out)
{
    collectPure(geometry, type, out);
}

void GeometryUtil::getPureGeometry(const Geometry* geometry, GeometryType type,
    GeoVectorT<const Geometry*>& out)
{
    collectPure(geometry, type, out);
}

void GeometryUtil::getPureGeometry(const GeoVectorT<Geometry*>& geometries, GeometryType type,
    GeoVectorT<Geometry*>& out)
{
    for (Geometry* g : geometries)
        collectPure(g, type, out);
}

void GeometryUtil::getPureGeometry(const GeoVectorT<const Geometry*>& geometries, GeometryType type,
    GeoVectorT<const Geometry*>& out)
{
    for (const Geometry* g : geometries)
        collectPure(g, type, out);
}

// Returns clones, in contrast to the overloads that fill a list with pointers into the source. The
// single geometry is wrapped in a list so that copyPure can serve both forms.
Geometry* GeometryUtil::getPureGeometry(const Geometry* geometry, GeometryType type)
{
    if (!geometry)
        return nullptr;
    GeoVectorT<const Geometry*> one;
    one.push_back(geometry);
    return copyPure(one, type);
}

Geometry* GeometryUtil::getPureGeometry(const GeoVectorT<const Geometry*>& geometries, GeometryType type)
{
    return copyPure(geometries, type);
}

Geometry* GeometryUtil::getPureGeometry(const GeoVectorT<Geometry*>& geometries, GeometryType type)
{
    return copyPure(geometries, type);
}

void GeometryUtil::getLineString(Geometry* geometry, GeoVectorT<LineString*>& out)
{
    collectLines(geometry, out);
}

void GeometryUtil::getLineString(const Geometry* geometry, GeoVectorT<const LineString*>& out)
{
    collectLines(geometry, out);
}

void GeometryUtil::getLineString(const GeoVectorT<Geometry*>& geometries, GeoVectorT<LineString*>& out)
{
    for (Geometry* g : geometries)
        collectLines(g, out);
}

void GeometryUtil::getLineString(const GeoVectorT<const Geometry*>& geometries,
    GeoVectorT<const LineString*>& out)
{
    for (const Geometry* g : geometries)
        collectLines(g, out);
}

void GeometryUtil::getPoint(Geometry* geometry, GeoVectorT<Point*>& out, bool skipClosing)
{
    collectPoints(geometry, out, skipClosing);
}

void GeometryUtil::getPoint(const Geometry* geometry, GeoVectorT<const Point*>& out, bool skipClosing)
{
    collectPoints(geometry, out, skipClosing);
}

void GeometryUtil::getPoint(const GeoVectorT<Geometry*>& geometries, GeoVectorT<Point*>& out, bool skipClosing)
{
    for (Geometry* g : geometries)
        collectPoints(g, out, skipClosing);
}

void GeometryUtil::getPoint(const GeoVectorT<const Geometry*>& geometries, GeoVectorT<const Point*>& out,
    bool skipClosing)
{
    for (const Geometry* g : geometries)
        collectPoints(g, out, skipClosing);
}

// The scale is cells per unit: 2 digits give 100, so steps of 0.01, and -1 gives 0.1, so steps of
// 10.
void GeometryUtil::transformGeometryPrecision(Geometry* geometry, int digits)
{
    roundGeometryCoordinates(geometry, getPrecisionScale(digits));
}

void GeometryUtil::transformGeometryPrecision(Geometry* geometry, double scale)
{
    roundGeometryCoordinates(geometry, scale);
}

double GeometryUtil::getPrecisionScale(int digits)
{
    // Literal constants, so that every scale up to 20 digits is the double
    // nearest to the power of ten.
    static const double positive[21] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
        1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20 };
    static const double negative[21] = { 1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10,
        1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20 };
    if (digits >= 0 && digits <= 20)
        return positive[digits];
    // The table is indexed by the magnitude, so -3 reads the entry 1e-3.
    if (digits < 0 && digits >= -20)
        return negative[-digits];

    // Squarings of 10 over the bits of the magnitude.
    std::uint32_t magnitude = digits < 0 ? 0u - static_cast<std::uint32_t>(digits) : static_cast<std::uint32_t>(digits);
    // Each set bit of the magnitude multiplies in one squaring: 25 is 16 + 8 + 1, so the result is
    // 1e16 * 1e8 * 1e1. The magnitude was negated as an unsigned number because negating the
    // lowest int would overflow.
    double result = 1.0;
    double power = 10.0;
    while (magnitude != 0) {
        if (magnitude & 1u)
            result *= power;
        power *= power;
        magnitude >>= 1;
    }
    // Past the range of double the product becomes infinite, so a very large positive count
    // returns infinity and a very large negative one returns 0.
    return digits < 0 ? 1.0 / result : result;
}

double GeometryUtil::cutToPrecision(double value, double scale)
{
    std::int64_t cell = 0;
    // A value that has no cell at this scale comes back unchanged, so callers get no sign that
    // nothing was cut. Otherwise the cell is scaled back: cell 1234 at scale 100 gives 12.34.
    if (!cutToCell(value, scale, cell))
        return value;
    // Through a 64-bit integer, so that a cut to zero is +0.
    return static_cast<double>(cell) / scale;
}

bool GeometryUtil::cutToCell(double value, double scale, std::int64_t& cell)
{
    // The scale is tested first, and the short circuit keeps an unusable one from reaching
    // cellAtScale.
    return GridCut::usableScale(scale) && GridCut::cellAtScale(value, scale, cell);
}

void GeometryUtil::roundGeometryCoordinates(Geometry* geometry, double scale)
{
    // X and Y are cut independently, so one can keep its value while the other changes.
    // Neighbouring vertices may become equal; they are not merged here.
    auto cut = [scale](Point& p) {
        p.setX(cutToPrecision(p.getX(), scale));
        p.setY(cutToPrecision(p.getY(), scale));
    };
    detail::forEachVertex(geometry, cut);
}

const Envelope* GeometryUtil::getGeometryPreparedEnvelope(const Geometry* geometry)
{
    if (!geometry)
        return nullptr;
    // The const overload may give null or an invalid envelope. In that case the cast below selects
    // the non-const overload.
    const Envelope* prepared = geometry->getPreparedEnvelope();
    if (prepared && prepared->isValid())
        return prepared;
    // Preparing only fills the geometry's envelope cache.
    return const_cast<Geometry*>(geometry)->getPreparedEnvelope();
}

// Judges by vertex count alone and needs a non-null line.
bool GeometryUtil::isValidLineString(const LineString* line)
{
    return line->getPointsCount() > 1;
}

// Four is the least for a ring because the closing vertex is counted too: a triangle is stored as
// A, B, C, A. Whether the ring is in fact closed is not tested.
bool GeometryUtil::isValidLinearRing(const LinearRing* ring)
{
    return ring->getPointsCount() > 3;
}

// Removes parts with too few vertices, at least 2 for a line and 4 for a ring, and destroys the
// geometry itself when nothing is left. Single kinds return from their case; the container kinds
// break out to the shared test for emptiness at the end. Points and multi points are left as they
// are.
void GeometryUtil::normalizeGeometry(Geometry*& geometry)
{
    if (!geometry)
        return;
    switch (geometry->getGeometryType()) {
    case GeometryType_LineString:
        if (vertexCount(static_cast<LineString*>(geometry)) < 2)
            destroyAndNull(geometry);
        return;
    case GeometryType_LinearRing:
        if (vertexCount(static_cast<LineString*>(geometry)) < 4)
            destroyAndNull(geometry);
        return;
    case GeometryType_Polygon: {
        Polygon* polygon = static_cast<Polygon*>(geometry);
        // A shell that is too short takes the whole polygon with it, however good its holes are.
        if (vertexCount(polygon->getExteriorRing()) < 4)
            destroyAndNull(geometry);
        else
            dropShortHoles(polygon);
        return;
    }
    case GeometryType_MultiLineString: {
        MultiLineString* multi = static_cast<MultiLineString*>(geometry);
        for (std::uint64_t i = multi->getCount(); i-- > 0;) {
            if (vertexCount(multi->getLineString(i)) < 2)
                multi->removeGeometry(i, true);
        }
        break;
    }
    case GeometryType_MultiPolygon: {
        MultiPolygon* multi = static_cast<MultiPolygon*>(geometry);
        for (std::uint64_t i = multi->getCount(); i-- > 0;) {
            Polygon* polygon = multi->getPolygon(i);
            if (!polygon || vertexCount(polygon->getExteriorRing()) < 4)
                multi->removeGeometry(i, true);
            else
                dropShortHoles(polygon);
        }
        break;
    }
    case GeometryType_GeometryCollection: {
        GeometryCollection* collection = static_cast<GeometryCollection*>(geometry);
        for (std::uint64_t i = collection->getCount(); i-- > 0;) {
            // This is a copy of the slot's pointer: the recursive call nulls the copy, not the
            // slot, so the slot must be removed before anything reads it again.
            Geometry* member = collection->getGeometry(i);
            normalizeGeometry(member);
            // A destroyed member (or an empty slot) leaves the collection; it
            // has been released already, so the slot is dropped without delete.
            if (!member)
                collection->removeGeometry(i, false);
        }
        break;
    }
    default:
        return;
    }
    // Emptiness travels upwards: a collection whose only member is a collection holding a
    // one-vertex line ends as null. A container that was empty on entry is destroyed as well.
    if (static_cast<GeometryCollection*>(geometry)->getCount() == 0)
        destroyAndNull(geometry);
}

std::uint64_t GeometryUtil::countRingVertices(const LineString* ring)
{
    return ring == nullptr ? 0 : countRingVertices(ring->getPoints());
}

// Counts runs of equal consecutive points, less the closing one. A, A, B, C, A has four runs and
// gives 3; A, A, A is one run and stays 1; an empty ring gives 0. A point that recurs elsewhere in
// the ring is counted again.
std::uint64_t GeometryUtil::countRingVertices(const GeoVectorT<Point>& ring)
{
    const std::uint64_t n = ring.size();
    std::uint64_t count = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (i > 0 && ring[i] == ring[i - 1])
            continue;
        ++count;
    }
    // The closing point repeats the first.
    if (count > 1 && ring[n - 1] == ring[0])
        --count;
    return count;
}

namespace {

// Finds the largest exterior ring area in the whole tree, ignoring holes. Null and kinds without
// polygons count as 0.
double largestShellArea(const Geometry* geometry)
{
    if (geometry == nullptr)
        return 0.0;
    switch (geometry->getGeometryType()) {
    case GeometryType_Polygon: {
        const LinearRing* shell = static_cast<const Polygon*>(geometry)->getExteriorRing();
        return shell != nullptr ? shell->getAera() : 0.0;
    }
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection: {
        const GeometryCollection* collection = static_cast<const GeometryCollection*>(geometry);
        double largest = 0.0;
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            largest = std::max(largest, largestShellArea(collection->getGeometry(i)));
        return largest;
    }
    default:
        return 0.0;
    }
}

bool isEmptyRing(const LinearRing* ring, double largestShell)
{
    if (ring == nullptr || GeometryUtil::countRingVertices(ring) < 3)
        return true;
    const Envelope extent = ring->getEnvelope();
    // The squared diagonal of the extent has the unit of an area, so it can be compared with one:
    // a 3 by 4 extent gives 25. It makes a long sliver count as empty even when no shell is large.
    const double span = extent.getWidth() * extent.getWidth() + extent.getHeight() * extent.getHeight();
    // The larger yardstick wins, so a tiny ring beside a huge shell may be empty although the same
    // ring on its own would not be.
    return ring->getAera() <= GeometryUtil::kEmptyRingShare * std::max(largestShell, span);
}

// False when the polygon's shell holds no area (the polygon is to go);
// otherwise its empty holes are removed.
bool keepPolygonArea(Polygon* polygon, double largestShell)
{
    if (polygon == nullptr || isEmptyRing(polygon->getExteriorRing(), largestShell))
        return false;
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;) {
        if (isEmptyRing(polygon->getInteriorRing(i), largestShell))
            polygon->removeInteriorRing(i, true);
    }
    return true;
}

// Uses the same protocol as normalizeGeometry: a null pointer on return means the geometry was
// destroyed and the parent must drop its slot without deleting. Kinds other than polygons and
// their containers are kept.
void removeEmptyRingsOf(Geometry*& geometry, double largestShell)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case GeometryType_Polygon:
        if (!keepPolygonArea(static_cast<Polygon*>(geometry), largestShell))
            destroyAndNull(geometry);
        return;
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection: {
        GeometryCollection* collection = static_cast<GeometryCollection*>(geometry);
        for (std::uint64_t i = collection->getCount(); i-- > 0;) {
            Geometry* member = collection->getGeometry(i);
            removeEmptyRingsOf(member, largestShell);
            if (member == nullptr)
                collection->removeGeometry(i, false);
        }
        // This also removes a container that had no members to begin with.
        if (collection->getCount() == 0)
            destroyAndNull(geometry);
        return;
    }
    default:
        return;
    }
}

} // namespace

void GeometryUtil::removeEmptyRings(Geometry*& geometry)
{
    // The largest shell is measured once, before anything is removed, so every ring is judged by
    // the same yardstick whatever the order of removal.
    removeEmptyRingsOf(geometry, largestShellArea(geometry));
}

void GeometryUtil::changeLineStringStartPoint(LineString* line, double tolerance, const Point& point,
    bool moveToPoint)
{
    const std::uint64_t n = line->getPointsCount();
    // Open or empty lines and a negative tolerance leave the line unchanged. The line itself must
    // not be null.
    if (tolerance < 0.0 || n == 0 || !line->isClosed())
        return;

    // The window is a box, not a circle, so closeness is judged per axis and not by distance.
    Envelope window(point.getX(), point.getY(), point.getX(), point.getY());
    window.expandBy(tolerance);

    bool found = false;
    std::uint64_t start = 0;
    double nearest = 0.0;
    // Stops before the closing vertex, which only repeats the first.
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        const Point& vertex = line->getPoint(i);
        if (!window.contain(vertex))
            continue;
        const double d = Point::Distance(vertex, point, false);
        // The distance only ranks the vertices inside the window and is not compared with the
        // tolerance. On a tie the lower index stays.
        if (!found || d < nearest) {
            found = true;
            start = i;
            nearest = d;
        }
    }
    if (!found)
        return;

    // For A, B, C, D, A with start 2 this builds C, D, then A, B, then closes with C. Direction
    // and vertex count stay the same.
    GeoVectorT<Point> rotated;
    rotated.reserve(n);
    for (std::uint64_t i = start; i + 1 < n; ++i)
        rotated.push_back(line->getPoint(i));
    for (std::uint64_t i = 0; i < start; ++i)
        rotated.push_back(line->getPoint(i));
    // Must come before the closing vertex is added, so that both ends receive the moved point and
    // the line stays closed.
    if (moveToPoint)
        rotated[0] = point;
    rotated.push_back(rotated[0]);

    // The vertices were read from this line, so it can be cleared only once the rotated copy is
    // complete.
    line->clear(true);
    line->appendPoints(rotated);
}

void GeometryUtil::changePolygonStartPoint(Geometry* geometry, double tolerance, const Point& point,
    bool moveToPoint)
{
    if (!geometry || tolerance < 0.0)
        return;
    GeoVectorT<LineString*> lines;
    getLineString(geometry, lines);
    // Each closed line is handled on its own, free lines and holes included, so several may be
    // rotated, or moved to the same point, in one call. The list can hold nulls, which
    // changeLineStringStartPoint does not accept.
    for (LineString* line : lines) {
        if (line && line->getPointsCount() > 0 && line->isClosed())
            changeLineStringStartPoint(line, tolerance, point, moveToPoint);
    }
}

} // namespace Algorithm
} // namespace Vel
