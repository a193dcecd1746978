#pragma once

// Fixtures of the road and polygon operator tests: a private provider
// folder with small layers made through the stores (SQLite, shapefiles),
// the shared real layers copied in, results read back as WKT or through
// OGR, GEOS validity and lengths, and the ids and lengths a layer holds per
// feature.

#include "topology/TopologyOperatorTestSupport.h"

#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <ogr_api.h>

#include <map>
#include <string>
#include <vector>

namespace CartoOperatorTests {

using namespace CartoTopologyTests;

// The planar length of a line or multi-line; 0 for other geometries.
inline double operatorLineLength(const Geometries::Geometry* geometry)
{
    if (const auto* line = dynamic_cast<const Geometries::LineString*>(geometry))
        return line->getLength();
    double total = 0.0;
    if (const auto* lines = dynamic_cast<const Geometries::MultiLineString*>(geometry))
        for (std::size_t i = 0; i < lines->getCount(); ++i)
            total += lines->getLineString(i)->getLength();
    return total;
}

// The summed line length of the store's features keyed by the value of the
// integer field (the CODE of the WKT fixtures, or a source id).
inline std::map<int, double> lengthByCode(DataStore* store, int field = 1)
{
    std::map<int, double> lengths;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const AttributeMap& values = feature->Attributemap();
        const int code = values.find(field) ? values.at(field).toInt32() : 0;
        lengths[code] += operatorLineLength(feature->GetGeometry());
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return lengths;
}

inline std::size_t featureCountOf(DataStore* store)
{
    return featureIdsOf(store).size();
}

// The number of features of an OGR-readable file; -1 when it does not open.
inline long long ogrFeatureCount(const std::string& path)
{
    OGRRegisterAll();
    OGRDataSourceH source = OGROpen(path.c_str(), FALSE, nullptr);
    if (source == nullptr)
        return -1;
    long long count = 0;
    for (int i = 0; i < OGR_DS_GetLayerCount(source); ++i)
        count += OGR_L_GetFeatureCount(OGR_DS_GetLayer(source, i), TRUE);
    OGR_DS_Destroy(source);
    return count;
}

#ifdef VEL_TEST_HAVE_GEOS
// Whether the point lies within 1e-6 of a line of the tree (whose items are
// the GEOS lines themselves).
inline bool operatorPointOnALine(TopoOpsGeos& geos, GEOSSTRtree* tree, const GEOSGeometry* point)
{
    struct Query {
        TopoOpsGeos* geos;
        const GEOSGeometry* point;
        bool on;
    } query{&geos, point, false};
    GEOSGeometry* window = GEOSBuffer_r(geos.handle, point, 1e-5, 1);
    GEOSSTRtree_query_r(
        geos.handle, tree, window,
        [](void* item, void* data) {
            Query& q = *static_cast<Query*>(data);
            double distance = 1.0;
            if (!q.on && GEOSDistance_r(q.geos->handle, static_cast<GEOSGeometry*>(item), q.point, &distance) == 1
                && distance <= 1e-6)
                q.on = true;
        },
        &query);
    GEOSGeom_destroy_r(geos.handle, window);
    return query.on;
}
#endif

} // namespace CartoOperatorTests
