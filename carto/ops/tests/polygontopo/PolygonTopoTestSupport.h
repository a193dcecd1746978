#pragma once

// Fixtures of the polygontopo tests: the topology operator fixtures, plus
// the polygon areas of a layer and the entity of the face at a point.

#include "../topology/TopologyOperatorTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <utility>

namespace PolygonTopoTests {

using namespace CartoTopologyTests;

inline double polygonAreaOf(const Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return 0.0;
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(geometry, parts);
    double area = 0.0;
    for (const Geometries::Geometry* part : parts)
        if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(part))
            area += polygon->getAera();
    return area;
}

// (FID, polygon area) of every feature of the store, by FID.
inline std::vector<std::pair<int, double>> areasByFid(DataStore* store)
{
    std::vector<std::pair<int, double>> areas;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        areas.emplace_back(feature->FID(), polygonAreaOf(feature->GetGeometry()));
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    std::sort(areas.begin(), areas.end());
    return areas;
}

// The (layer id, feature id) of the face holding the point; (-1, -1) when
// no face holds it or the face carries no feature.
inline std::pair<int, int> entityAt(Algorithm::Topology* topology, double x, double y)
{
    if (topology == nullptr)
        return {-1, -1};
    const Geometries::Point point(x, y);
    for (Algorithm::NetPolygon* face : topology->searchNetPolygons(point.getEnvelope())) {
        const Geometries::Polygon* polygon = face != nullptr ? face->getPolygonWithIsland() : nullptr;
        if (polygon == nullptr || !polygon->containPoint(point))
            continue;
        int featureId = -1;
        int layerId = -1;
        if (Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(face, featureId, layerId))
            return {layerId, featureId};
        return {-1, -1};
    }
    return {-1, -1};
}

#ifdef VEL_TEST_HAVE_GEOS
// How many features of the source outside the selection have an interior
// point that no polygon of the result holds.
inline int unselectedUncovered(DataStore* source, const StoreCoreVectorT<int>& selection, DataStore* result)
{
    TopoOpsGeos geos;
    const std::vector<int> selected = topoOpsFidVector(selection);
    const std::vector<GEOSGeometry*> written = geos.read(result);
    GEOSGeometry* cover = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(written)));
    int uncovered = 0;
    source->ResetReading();
    while (Feature* feature = source->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr
            && std::find(selected.begin(), selected.end(), feature->FID()) == selected.end()) {
            Geometries::Geometry* point = GeosBridge::GeometryAlgo::getInteriorPoint(feature->GetGeometry());
            char* text = point != nullptr ? GeosBridge::GeometryAlgo::geometryToWKT(point) : nullptr;
            GEOSGeometry* at = text != nullptr ? GEOSWKTReader_read_r(geos.handle, geos.reader, text) : nullptr;
            if (at == nullptr || GEOSCovers_r(geos.handle, cover, at) != 1)
                ++uncovered;
            if (at != nullptr)
                GEOSGeom_destroy_r(geos.handle, at);
            GeosBridge::GeometryAlgo::freeBuffer(text);
            if (point != nullptr)
                Geometries::GeometryFactory::destoryGeometry(point);
        }
        Feature::DestroyFeature(feature);
    }
    source->ResetReading();
    return uncovered;
}
#endif

} // namespace PolygonTopoTests
