/*
 * Offers mirroring, set operations, splitting, joining and simplifying of geometries behind a few
 * entry points. Mirroring works on a clone whose vertices are moved in place; set operations go to
 * GeometryAlgo, and lists are folded pair by pair. The two plasticGeometry() overloads choose by
 * operation type, one for a single geometry and one for a list, and pass most line and polygon
 * work on to PolylinePlastic and PolygonPlastic. The inputs stay the caller's, while results are
 * new objects that the caller has to release.
 */
#include <CartoKernel/reshape/GeometryPlastic.h>

#include <CartoKernel/reshape/PolygonPlastic.h>
#include <CartoKernel/reshape/PolylinePlastic.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using GeosBridge::GeometryAlgo;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

// The types whose vertices the mirror operations move; collections and the
// Z types are copied unchanged.
bool hasMirroredVertices(const Geometry* geometry)
{
    // A range test, so it depends on the enumerators from Point to MultiPolygon being consecutive;
    // a type inserted between them would be mirrored too.
    const int type = geometry->getGeometryType();
    return type >= Geometries::GeometryType_Point && type <= Geometries::GeometryType_MultiPolygon;
}

// A copy of the geometry with every vertex v replaced by map(v).
template <class Map>
Geometry* mappedCopy(const Geometry* geometry, const Map& map)
{
    if (geometry == nullptr)
        return nullptr;
    Geometry* copy = geometry->clone();
    if (copy == nullptr || !hasMirroredVertices(copy))
        return copy;
    // The collected pointers lead into the copy, so writing through them moves its vertices and
    // leaves the source alone.
    Geometries::GeoVectorT<Point*> vertices;
    Algorithm::GeometryUtil::getPoint(copy, vertices, false);
    for (Point* vertex : vertices)
        map(*vertex);
    return copy;
}

typedef Geometry* (*PairOperation)(const Geometry*, const Geometry*);

// Combines the members in list order; every running result that is
// replaced is released, and a null running result ends the fold.
Geometry* fold(const GeometryPlastic::GeometryList& geometries, PairOperation combine)
{
    // An empty list gives null, and a single member gives a clone, so that the caller may release
    // the result in every case without touching the list.
    if (geometries.empty())
        return nullptr;
    if (geometries.size() == 1)
        return geometries[0] != nullptr ? geometries[0]->clone() : nullptr;
    // For A, B and C this computes A with B, then that result with C, and releases the first
    // result. The running value starts as a combined result, never as a list member, so no input
    // is released.
    Geometry* running = combine(geometries[0], geometries[1]);
    for (std::size_t i = 2; i < geometries.size() && running != nullptr; ++i) {
        // The next result is computed before the running one is released, because it is still an
        // operand here.
        Geometry* next = combine(running, geometries[i]);
        GeometryFactory::destoryGeometry(running);
        running = next;
    }
    return running;
}

// The lines of the list members in order: line strings and rings
// themselves, the lines of multi-lines; other members are skipped.
GeometryPlastic::GeometryList gatherLines(const GeometryPlastic::GeometryList& geometries)
{
    // The list borrows its pointers from the members; they are not copies and must not be released
    // through it.
    GeometryPlastic::GeometryList lines;
    for (Geometry* member : geometries) {
        if (member == nullptr)
            continue;
        const auto type = member->getGeometryType();
        if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
            lines.push_back(member);
        } else if (type == Geometries::GeometryType_MultiLineString) {
            auto* multi = static_cast<MultiLineString*>(member);
            for (std::uint64_t i = 0; i < multi->getCount(); ++i)
                lines.push_back(multi->getLineString(i));
        }
    }
    return lines;
}

} // namespace

void GeometryPlastic::symmetryGeometry(const Geometry* geometry, const Point& a, const Point& b, Geometry*& out)
{
    // Each vertex is both input and output of the call. The axis points may belong to the source
    // geometry itself, since only the copy is moved and the axis stays fixed throughout.
    out = mappedCopy(geometry, [&a, &b](Point& vertex) {
        GeometryAlgorithm::cacSymmetryP2L(a, b, vertex, vertex, GeometryAlgorithm::GeoALG_ZERO);
    });
}

void GeometryPlastic::symmetryGeometry(const Geometry* geometry, const LineString* axis, Geometry*& out)
{
    // The axis is the line through its first two vertices; without them
    // there is no axis to mirror across.
    if (axis == nullptr || axis->getPointsCount() < 2) {
        out = nullptr;
        return;
    }
    symmetryGeometry(geometry, axis->getPoint(0), axis->getPoint(1), out);
}

void GeometryPlastic::symmetryGeometry(const Geometry* geometry, const Point& centre, Geometry*& out)
{
    out = mappedCopy(geometry, [&centre](Point& vertex) { GeometryAlgorithm::cacSymmetryP2P(vertex, centre, vertex); });
}

// The result pointer is overwritten without being read, so a geometry it still holds has to be
// released or kept elsewhere first. The same goes for the other operations with this kind of
// parameter.
void GeometryPlastic::unionGeometry(const Geometry* a, const Geometry* b, Geometry*& out)
{
    out = GeometryAlgo::Union(a, b);
}

void GeometryPlastic::intersectGeometry(const Geometry* a, const Geometry* b, Geometry*& out)
{
    out = GeometryAlgo::intersection(a, b);
}

void GeometryPlastic::xOrGeometry(const Geometry* a, const Geometry* b, Geometry*& out)
{
    out = GeometryAlgo::symDifference(a, b);
}

// The order of the operands matters here, unlike in the three operations above: what remains is a
// without b.
void GeometryPlastic::differenceGeometry(const Geometry* a, const Geometry* b, Geometry*& out)
{
    out = GeometryAlgo::difference(a, b);
}

void GeometryPlastic::unionGeometry(const GeometryList& geometries, Geometry*& out)
{
    out = fold(geometries, &GeometryAlgo::Union);
}

void GeometryPlastic::intersectGeometry(const GeometryList& geometries, Geometry*& out)
{
    out = fold(geometries, &GeometryAlgo::intersection);
}

// Types that are not an operation on two geometries give null.
Geometry* GeometryPlastic::operateGeometry(const Geometry* a, const Geometry* b, GeometryPlasticType type)
{
    switch (type) {
    case GPT_Union:
        return GeometryAlgo::Union(a, b);
    case GPT_Intersection:
        return GeometryAlgo::intersection(a, b);
    case GPT_Difference:
        return GeometryAlgo::difference(a, b);
    // Making a hole is the same as a symmetric difference when one polygon lies inside the other:
    // an outer area of 100 and an inner one of 9 leave 91 with a hole. Where the second polygon
    // sticks out of the first, the part outside is added to the result.
    case GPT_Xor:
    case GPT_HolizePolygon:
        return GeometryAlgo::symDifference(a, b);
    default:
        return nullptr;
    }
}

void GeometryPlastic::plasticGeometry(const Geometry* geometry, GeometryList& output, GeometryPlasticType type,
                                      double tolerance)
{
    // A null geometry returns before the clearing, so the output keeps its earlier entries; from
    // here on, a type that does not suit the operation leaves it empty.
    if (geometry == nullptr)
        return;
    output.clear();
    const auto geometryType = geometry->getGeometryType();
    switch (type) {
    // Both operations share one call and differ only in the type passed on; geometries other than
    // lines, rings and multi-lines are ignored.
    case GPT_SplitSelf:
    case GPT_Swap:
        if (geometryType == Geometries::GeometryType_LineString || geometryType == Geometries::GeometryType_LinearRing
            || geometryType == Geometries::GeometryType_MultiLineString)
            PolylinePlastic::polylinePlastic(geometry, output, type == GPT_SplitSelf ? PLPT_SplitSelf : PLPT_Swap,
                                             tolerance);
        return;
    // Takes a geometry apart into its pieces. A ring or a single polygon matches no branch and
    // gives an empty output.
    case GPT_Smash:
        if (geometryType == Geometries::GeometryType_LineString)
            PolylinePlastic::smashLineString(static_cast<const LineString*>(geometry), output);
        else if (geometryType == Geometries::GeometryType_MultiLineString)
            PolylinePlastic::smashLineString(static_cast<const MultiLineString*>(geometry), output);
        else if (geometryType == Geometries::GeometryType_MultiPolygon)
            PolygonPlastic::smashPolygon(static_cast<const Geometries::MultiPolygon*>(geometry), output);
        return;
    // Both types run the same simplification, and only for a plain line string. It changes the
    // line it is given, hence the clone.
    case GPT_Compress:
    case GPT_Smooth:
        if (geometryType == Geometries::GeometryType_LineString) {
            LineString* copy = static_cast<const LineString*>(geometry)->clone();
            GeometryAlgorithm::simplifyLines(tolerance, copy, false, GeometryAlgorithm::GeoALG_ZERO);
            output.push_back(copy);
        }
        return;
    default:
        return;
    }
}

void GeometryPlastic::plasticGeometry(const GeometryList& geometries, GeometryList& output, GeometryPlasticType type,
                                      double tolerance)
{
    // Unlike the overload for a single geometry, this one clears the output whatever the input.
    // The tolerance matters only for GPT_LinkTopo.
    output.clear();
    Geometry* result = nullptr;
    switch (type) {
    case GPT_Union:
        unionGeometry(geometries, result);
        break;
    case GPT_Intersection:
        intersectGeometry(geometries, result);
        break;
    case GPT_LinkSequence:
        // gatherLines() flattens multi-lines first, so their lines enter the sequence at the place
        // of their parent in the list.
        result = PolylinePlastic::linkLineStringSequence(gatherLines(geometries));
        break;
    case GPT_LinkTopo: {
        MultiLineString* joined = nullptr;
        PolylinePlastic::linkLineStringTopo(gatherLines(geometries), tolerance, joined);
        // Returning here leaves the output empty, as no lines were joined.
        if (joined == nullptr)
            return;
        // The joined lines move to the caller's list; the emptied
        // multi-line is released without them.
        for (std::uint64_t i = 0; i < joined->getCount(); ++i)
            output.push_back(joined->getLineString(i));
        // Has to come before the release: the lines are now in the output, and destroying a
        // multi-line that still held them would leave dangling pointers there.
        joined->clear(false);
        GeometryFactory::destoryGeometry(joined);
        return;
    }
    default:
        return;
    }
    // A null result adds no entry, so the caller sees an empty list and not a null member.
    if (result != nullptr)
        output.push_back(result);
}

} // namespace CartoKernel
} // namespace Vel
