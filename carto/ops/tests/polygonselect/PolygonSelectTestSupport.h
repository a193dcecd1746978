#pragma once

// Fixtures of the polygon selection tests: layers made from WKT (CODE,
// NAME) in the topology operators' SQLite store, under a projected
// reference unless a test asks for a geographic one (a layer without one
// whose extent fits in degrees would be measured on the sphere), and the
// codes, areas and geometries written back.

#include "../OperatorTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace PolygonSelectTests {

using namespace CartoOperatorTests;

// One feature read back: its CODE, its area (planar, of every part) and
// its WKT.
struct WrittenFeature {
    int code = 0;
    double area = 0.0;
    std::string wkt;
    int parts = 0;
};

class PolygonSelectTest : public TopoOpsTest {
protected:
    // A layer of the features under the reference ("EPSG:3857" projected).
    DataStore* referencedLayer(const char* name, Geometries::GeometryType type,
        const std::vector<TopoOpsFeature>& features, const char* reference = "EPSG:3857")
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        DataStore* store = sqliteLayer(name, schema.get(), reference, SpatialReferenceType_EPSG, false);
        EXPECT_NE(store, nullptr) << name;
        if (store == nullptr)
            return nullptr;
        store->SetUpdateSpatialIndex(false);
        for (const TopoOpsFeature& entry : features) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(entry.code));
            feature.AddAttribute(2, Variant("n"));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(entry.wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << entry.wkt;
        }
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
        return store;
    }

    // A shapefile output in the test's folder with the template's schema.
    DataStore* shapefileLike(DataStore* templateStore, const std::string& name)
    {
        const std::string path = m_folder + "/" + name + ".shp";
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            templateStore, path.c_str(), name.c_str(), DatastoreType_SHP, true, false, nullptr);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    DataStore* emptyLayer(const char* name, Geometries::GeometryType type)
    {
        return referencedLayer(name, type, {});
    }

    // Releases a store of the test before its end (so that its files are
    // complete), also one a field insertion put in place of an original.
    void releaseEarly(DataStore* store, DataStore* original = nullptr)
    {
        m_stores.erase(std::remove_if(m_stores.begin(), m_stores.end(),
                           [&](DataStore* held) { return held == store || (original != nullptr && held == original); }),
            m_stores.end());
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }

    // The written features in FID order.
    static std::vector<WrittenFeature> writtenOf(DataStore* store)
    {
        std::vector<WrittenFeature> written;
        for (int fid : featureIdsOf(store)) {
            Feature* feature = store->GetFeature(fid);
            if (feature == nullptr)
                continue;
            WrittenFeature entry;
            const AttributeMap& values = feature->Attributemap();
            entry.code = values.find(1) ? values.at(1).toInt32() : 0;
            if (const Geometries::Geometry* geometry = feature->GetGeometry()) {
                entry.area = Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
                char* text = GeosBridge::GeometryAlgo::geometryToWKT(geometry);
                entry.wkt = text != nullptr ? text : "";
                GeosBridge::GeometryAlgo::freeBuffer(text);
                const auto* collection = dynamic_cast<const Geometries::GeometryCollection*>(geometry);
                entry.parts = collection != nullptr ? static_cast<int>(collection->getCount()) : 1;
            }
            written.push_back(entry);
            Feature::DestroyFeature(feature);
        }
        return written;
    }

    // The CODEs written, sorted.
    static std::vector<int> codesOf(DataStore* store)
    {
        std::vector<int> codes;
        for (const WrittenFeature& entry : writtenOf(store))
            codes.push_back(entry.code);
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    static StoreCoreVectorT<int> allFids(DataStore* store)
    {
        StoreCoreVectorT<int> fids;
        for (int fid : featureIdsOf(store))
            fids.push_back(fid);
        return fids;
    }
};

// The WKT of an axis-parallel rectangle.
inline std::string boxWkt(double x0, double y0, double x1, double y1)
{
    auto n = [](double v) { return std::to_string(v); };
    return "POLYGON((" + n(x0) + " " + n(y0) + "," + n(x1) + " " + n(y0) + "," + n(x1) + " " + n(y1) + ","
        + n(x0) + " " + n(y1) + "," + n(x0) + " " + n(y0) + "))";
}

} // namespace PolygonSelectTests
