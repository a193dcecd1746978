#pragma once

// Fixture helpers of the store-level topology facade tests: reading a
// layer's features back, counting arcs by layer and name id.

#include "../SpatialCheckTestSupport.h"

#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/topology/DataStoreTopo.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace OverlayOpsTests {

using OverlayOps::DataStoreTopo;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;

struct TopologyDeleter {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
using TopologyPtr = std::unique_ptr<Topology, TopologyDeleter>;

inline TopologyPtr newTopology()
{
    return TopologyPtr(Topology::createTopology());
}

struct FeatureDeleter {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
using FeatureHolderForTest = std::unique_ptr<Feature, FeatureDeleter>;

// One feature read back: NAME, CODE and geometry.
struct ReadBack {
    int fid;
    std::string name;
    std::string code;
    GeometryPtr geometry;
};

inline std::string textOf(const Feature* feature, int key)
{
    const AttributeMap& values = feature->Attributemap();
    if (!values.find(key))
        return std::string();
    char* text = OverlayOps::DataStoreExtract::getVariantString(values.at(key));
    std::string result = text != nullptr ? text : "";
    OverlayOps::DataStoreExtract::freeString(text);
    return result;
}

// The features of a NAME/CODE layer in reading order.
inline std::vector<ReadBack> readAll(DataStore* store)
{
    std::vector<ReadBack> result;
    store->ResetReading();
    const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
    const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
    while (Feature* feature = store->GetNextFeature()) {
        Geometries::Geometry* geometry = feature->GetGeometry();
        result.push_back(ReadBack{feature->FID(), textOf(feature, name), textOf(feature, code),
                                  GeometryPtr(geometry != nullptr ? geometry->clone() : nullptr)});
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return result;
}

// The length of a line or multi-line.
inline double lineLength(const Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_LineString)
        return static_cast<const Geometries::LineString*>(geometry)->getLength();
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiLineString) {
        const auto* lines = static_cast<const Geometries::MultiLineString*>(geometry);
        double length = 0;
        for (std::uint64_t i = 0; i < lines->getCount(); ++i)
            length += lines->getLineString(i)->getLength();
        return length;
    }
    return 0;
}

#ifdef VEL_TEST_HAVE_GEOS
// The length of the symmetric difference between the union of the lines of
// a and that of b, overlaid by GEOS on a grid of the given size; -1 when
// GEOS fails. Lines noded at a crossing hold a computed crossing vertex a
// rounding error off the segment it splits, so a floating overlay takes the
// noded and the unnoded segment for different lines and counts both whole;
// on a grid both are rounded through the same cell and only stretches that
// really differ are counted.
inline double gridSymDifferenceLength(const Geometries::Geometry* a, const Geometries::Geometry* b, double grid)
{
    GEOSContextHandle_t handle = GEOS_init_r();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(handle);
    auto toGeos = [&](const Geometries::Geometry* geometry) -> GEOSGeometry* {
        std::size_t size = 0;
        unsigned char* wkb = geometry != nullptr ? GeosBridge::GeometryAlgo::geometryToWKB(geometry, size) : nullptr;
        GEOSGeometry* converted = wkb != nullptr ? GEOSWKBReader_read_r(handle, reader, wkb, size) : nullptr;
        GeosBridge::GeometryAlgo::freeBuffer(wkb);
        return converted;
    };
    GEOSGeometry* lines[2] = {toGeos(a), toGeos(b)};
    GEOSGeometry* unions[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i)
        if (lines[i] != nullptr)
            unions[i] = GEOSUnaryUnionPrec_r(handle, lines[i], grid);
    GEOSGeometry* difference =
        unions[0] != nullptr && unions[1] != nullptr ? GEOSSymDifferencePrec_r(handle, unions[0], unions[1], grid)
                                                     : nullptr;
    double length = -1;
    if (difference == nullptr || GEOSLength_r(handle, difference, &length) != 1)
        length = -1;
    for (GEOSGeometry* geometry : {lines[0], lines[1], unions[0], unions[1], difference})
        if (geometry != nullptr)
            GEOSGeom_destroy_r(handle, geometry);
    GEOSWKBReader_destroy_r(handle, reader);
    GEOS_finish_r(handle);
    return length;
}
#endif

// (layer id, id, name id) of every arc, sorted.
inline std::vector<std::tuple<int, int, int> > arcKeys(Topology* topology)
{
    std::vector<std::tuple<int, int, int> > keys;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            keys.emplace_back(arc->getLayerID(), arc->getID(), arc->getNameID());
    std::sort(keys.begin(), keys.end());
    return keys;
}

inline StoreCoreVectorT<int> fidList(const std::vector<int>& fids)
{
    StoreCoreVectorT<int> list;
    for (int fid : fids)
        list.push_back(fid);
    return list;
}

} // namespace OverlayOpsTests
