#include <GeosBridge/GeometryPreparedAlgo.h>

#include "GeosContext.h"
#include "GeosConverter.h"
#include "PreparedGeometry.h"

#include <Geometries/Envelope.h>

namespace Vel {
namespace GeosBridge {

using namespace Vel::Geometries;

namespace {

template <class GeosCall>
bool preparedPredicate(const PreparedGeometry* prepared, const Geometry* geometry, GeosCall call)
{
    if (prepared == nullptr || geometry == nullptr)
        return false;
    GeosGeometryPtr other(GeosConverter::toGeosGeometry(geometry));
    if (!other)
        return false;
    // GEOS answers 2 on failure; only 1 is true.
    return call(GeosContext::handle(), prepared->prepared.get(), other.get()) == 1;
}

template <class GeosCall>
bool preparedEnvelopePredicate(const PreparedGeometry* prepared, const Envelope& envelope, GeosCall call)
{
    if (prepared == nullptr)
        return false;
    GeosGeometryPtr rectangle(GeosConverter::envelopeToGeosGeometry(envelope));
    if (!rectangle)
        return false;
    return call(GeosContext::handle(), prepared->prepared.get(), rectangle.get()) == 1;
}

} // namespace

PreparedGeometry* GeometryPreparedAlgo::create(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    GeosGeometryPtr source(GeosConverter::toGeosGeometry(geometry));
    if (!source)
        return nullptr;
    GeosPreparedGeometryPtr prepared(GEOSPrepare_r(GeosContext::handle(), source.get()));
    if (!prepared)
        return nullptr;
    return new PreparedGeometry{std::move(source), std::move(prepared)};
}

void GeometryPreparedAlgo::destroy(PreparedGeometry*& prepared)
{
    delete prepared;
    prepared = nullptr;
}

Geometry* GeometryPreparedAlgo::convertGeometry(const PreparedGeometry* prepared)
{
    if (prepared == nullptr || !prepared->source)
        return nullptr;
    return GeosConverter::fromGeosGeometry(prepared->source.get());
}

bool GeometryPreparedAlgo::prepareddisjoint(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedDisjoint_r);
}

bool GeometryPreparedAlgo::preparedtouches(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedTouches_r);
}

bool GeometryPreparedAlgo::preparedintersects(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedIntersects_r);
}

bool GeometryPreparedAlgo::preparedintersects(const PreparedGeometry* prepared, const Envelope& envelope)
{
    return preparedEnvelopePredicate(prepared, envelope, GEOSPreparedIntersects_r);
}

bool GeometryPreparedAlgo::preparedcrosses(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedCrosses_r);
}

bool GeometryPreparedAlgo::preparedwithin(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedWithin_r);
}

bool GeometryPreparedAlgo::preparedcontains(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedContains_r);
}

bool GeometryPreparedAlgo::preparedcontains(const PreparedGeometry* prepared, const Envelope& envelope)
{
    return preparedEnvelopePredicate(prepared, envelope, GEOSPreparedContains_r);
}

bool GeometryPreparedAlgo::preparedoverlaps(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedOverlaps_r);
}

bool GeometryPreparedAlgo::preparedcovers(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedCovers_r);
}

bool GeometryPreparedAlgo::preparedcoveredBy(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedCoveredBy_r);
}

} // namespace GeosBridge
} // namespace Vel
