// Narrowness of rings, polygons and multipolygons (squared longer envelope
// side over area) and copies of polygons without their small holes.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <memory>

namespace Vel {
namespace SpatialCalc {

using Geometries::GeometryFactory;

namespace {

// The division is not guarded: zero area gives +inf (NaN for a point-sized
// envelope), which callers read as "not a compact shape".
double narrowness(const Geometries::Envelope& envelope, double area)
{
    const double width = envelope.getWidth();
    const double height = envelope.getHeight();
    // Squaring the longer side makes the ratio independent of scale. A full square gives 1, and a
    // 10 by 2 rectangle gives 100 / 20 = 5.
    const double longer = height > width ? height : width;
    return longer * longer / area;
}

// Builds a new polygon that the caller owns. The argument must not be null, which both callers
// check, and a missing exterior ring gives null.
Geometries::Polygon* copyWithoutSmallHoles(const Geometries::Polygon* polygon, double limit)
{
    if (!polygon->getExteriorRing())
        return nullptr;
    // The false flag leaves the exterior ring with the source polygon, while the cloned holes
    // below are handed over with true.
    Geometries::Polygon* copy = GeometryFactory::createPolygon(polygon->getExteriorRing(), false);
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h) {
        const Geometries::LinearRing* hole = polygon->getInteriorRing(h);
        // A hole whose area equals the limit is dropped too. The size is compared without sign, so
        // the winding of the hole does not matter.
        if (hole && std::fabs(hole->getAera()) > limit)
            copy->addInteriorRing(hole->clone(), true);
    }
    return copy;
}

} // namespace

// A null ring gives MAXVALUE, which a caller testing for compact shapes sees as extremely narrow.
double GeoSpatialCaculation::LinearRingNarrow(const LinearRing* ring)
{
    if (!ring)
        return ConstValue::MAXVALUE;
    return narrowness(ring->getEnvelope(), std::fabs(ring->getAera()));
}

double GeoSpatialCaculation::LinearRingNarrow(const PointVector& points)
{
    // The temporary ring goes back through the factory on every way out. unique_ptr skips the
    // deleter for a null pointer, and the overload called below turns null into MAXVALUE.
    struct Release {
        void operator()(const LinearRing* r) const { GeometryFactory::destoryGeometry(r); }
    };
    std::unique_ptr<LinearRing, Release> ring(GeometryFactory::createLinearRing(points));
    return LinearRingNarrow(ring.get());
}

double GeoSpatialCaculation::PolygonNarrow(const Polygon* polygon)
{
    // A polygon without exterior ring has no envelope to measure.
    if (!polygon || !polygon->getExteriorRing())
        return ConstValue::MAXVALUE;
    return narrowness(polygon->getEnvelope(), polygon->getAera());
}

// Treats the members as one shape, with their summed area set against their common envelope, so
// parts that lie apart score as narrow. Two unit squares spanning x from 0 to 1 and from 10 to 11
// give 121 / 2 = 60.5, although each alone gives 1.
double GeoSpatialCaculation::MultiPolygonNarrow(const MultiPolygon* polygons)
{
    if (!polygons)
        return ConstValue::MAXVALUE;
    double area = 0.0;
    Envelope envelope;
    for (std::uint64_t k = 0; k < polygons->getCount(); ++k) {
        const Polygon* member = polygons->getPolygon(k);
        if (!member || !member->getExteriorRing())
            continue;
        area += member->getAera();
        envelope.expandToInclude(member->getEnvelope());
    }
    return narrowness(envelope, area);
}

// Returns a new polygon for the caller to release and leaves the input unchanged. The result is
// null for a null polygon or one without an exterior ring.
GeoSpatialCaculation::Polygon* GeoSpatialCaculation::PolygonNoHole(const Polygon* polygon, double holeAreaLimit)
{
    if (!polygon)
        return nullptr;
    return copyWithoutSmallHoles(polygon, holeAreaLimit);
}

// Applies the hole limit to each member in turn. Members that are null or have no exterior ring
// are left out, so positions in the result may differ from those in the input.
GeoSpatialCaculation::MultiPolygon* GeoSpatialCaculation::MultiPolygonNoHole(const MultiPolygon* polygons,
                                                                            double holeAreaLimit)
{
    if (!polygons)
        return nullptr;
    MultiPolygon* result = GeometryFactory::createMultiPolygon();
    for (std::uint64_t k = 0; k < polygons->getCount(); ++k) {
        const Polygon* member = polygons->getPolygon(k);
        if (!member)
            continue;
        Polygon* copy = copyWithoutSmallHoles(member, holeAreaLimit);
        // The collection takes over the copy, so destroying the result releases its members as
        // well.
        if (copy)
            result->addPolygon(copy, true);
    }
    // Callers get null rather than an empty collection, also when the input had no members, and
    // the unused collection is released first.
    if (result->getCount() == 0) {
        GeometryFactory::destoryGeometry(result);
        return nullptr;
    }
    return result;
}

} // namespace SpatialCalc
} // namespace Vel
