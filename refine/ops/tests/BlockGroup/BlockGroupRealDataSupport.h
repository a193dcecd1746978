/*
 * Prepares one set of real layers in two formats, so that a test can run the same case on either.
 * SetUp() copies the shared layers, filters the municipalities out of admin, cuts waterways and
 * roads with their union and copies the results into the GeoPackage; realLayer() then opens a
 * layer from the chosen format. blockRealLines() reads written stores back for comparison, and
 * BlockRealGeos measures and frees geometries in a GEOS context of its own.
 */
#pragma once

// The Liechtenstein data of the block-group data tests: the waterways and
// roads cut to the country (the union of the 11 municipalities), the
// municipalities and the land use, as shapefiles and in one GeoPackage.

#include "BlockGroupTestSupport.h"

#include <Geometries/GeometryCollection.h>
#include <StoreTools/DataStoreStream.h>

#include <map>
#include <string>
#include <vector>

namespace BlockGroupTestSupport {

using namespace RefineOpsTestSupport;

// GEOS on one thread for one test.
struct BlockRealGeos {
    GEOSContextHandle_t context = GEOS_init_r();
    // Needs the context, so it must stay declared after it: members are initialised in the order
    // of declaration.
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    std::vector<GEOSGeometry*> owned;
    ~BlockRealGeos()
    {
        // Geometries and reader go before the context, because their destroy calls still use it.
        for (GEOSGeometry* g : owned)
            GEOSGeom_destroy_r(context, g);
        GEOSWKTReader_destroy_r(context, reader);
        GEOS_finish_r(context);
    }
    // Takes ownership until the struct is destroyed. Null is passed through unrecorded, so read()
    // gives null for text GEOS cannot parse. Keep a geometry once only, or it is freed twice.
    GEOSGeometry* keep(GEOSGeometry* g)
    {
        if (g != nullptr)
            owned.push_back(g);
        return g;
    }
    GEOSGeometry* read(const std::string& text) { return keep(GEOSWKTReader_read_r(context, reader, text.c_str())); }
    double length(const GEOSGeometry* g)
    {
        double value = 0;
        if (g != nullptr)
            GEOSLength_r(context, g, &value);
        return value;
    }
};

// The written lines by osm_id, with their WKT.
inline std::multimap<std::string, std::string> blockRealLines(const std::vector<DataStore*>& stores)
{
    // A multimap, since several written pieces can carry the same osm_id; lines without a value
    // are gathered under the empty id.
    std::multimap<std::string, std::string> lines;
    for (DataStore* store : stores) {
        const int osm = store->GetFeatureSchema()->GetFieldIndex("osm_id");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            std::string id;
            if (osm >= 0 && feature->Attributemap().find(osm)) {
                char* text = Vel::StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(osm));
                id = text != nullptr ? text : "";
                // The text is copied into id before it is freed.
                Vel::StoreTools::DataStoreStream::freeString(text);
            }
            lines.emplace(id, wktOf(feature->GetGeometry()));
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
    }
    return lines;
}

class BlockGroupRealDataTest : public BlockGroupFolderTest {
public:
    // window: "xmin ymin xmax ymax" of the shared layers to read, "" for
    // all.
    BlockGroupRealDataTest(const char* prefix, const char* window) : BlockGroupFolderTest(prefix), m_window(window) {}

    void SetUp() override
    {
        BlockGroupFolderTest::SetUp();
        // GTEST_SKIP returns from SetUp() at the first layer that cannot be copied, and the test
        // body does not run.
        for (const char* layer : {"waterways", "roads", "admin", "landuse"})
            if (!copySharedLayer("liechtenstein", layer, m_window))
                GTEST_SKIP() << "the Liechtenstein layers are missing";
        commandOutput("ogr2ogr -q -where \"admin_leve='8'\" '" + m_data + "/municipalities.shp' '" + m_data
                      + "/admin.shp' 2>&1");
        DataStore* municipalities = openShapefile(m_data + "/municipalities.shp");
        ASSERT_NE(municipalities, nullptr);
        m_municipalityCount = municipalities->GetFeatureCount(true);
        // The lines cut to the country, the union of the municipalities.
        GeometryPtr country = unionOf(municipalities);
        ASSERT_NE(country, nullptr);
        for (const char* layer : {"waterways", "roads"}) {
            DataStore* source = openShapefile(m_data + "/" + layer + ".shp");
            ASSERT_NE(source, nullptr);
            DataStore* cut = emptyLike(source, m_data + "/" + layer + "_cut.shp");
            ASSERT_NE(cut, nullptr);
            source->ResetReading();
            while (Feature* feature = source->GetNextFeature()) {
                Geometries::Geometry* piece = GeosBridge::GeometryAlgo::intersection(feature->GetGeometry(), country.get());
                const int type = piece != nullptr ? piece->getGeometryType() : 0;
                // Only line results are kept. A line that just touches the border gives a point,
                // which is destroyed below.
                if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_MultiLineString) {
                    // The feature takes the piece over here, so only the other branch destroys it.
                    feature->SetGeometry(piece, true);
                    // Drops the source's id, so that the feature goes into the cut layer as a new
                    // one.
                    feature->SetFID(-1);
                    EXPECT_GE(cut->InsertFeature(feature), 0);
                } else if (piece != nullptr) {
                    Geometries::GeometryFactory::destoryGeometry(piece);
                }
                Feature::DestroyFeature(feature);
            }
            cut->ResetReading();
        }
        // The stores are given up before the copies below read the same files by path; no store
        // pointer from above may be used after this.
        releaseAll();
        m_gpkg = m_data + "/liechtenstein.gpkg";
        for (const char* layer : {"waterways_cut", "roads_cut", "municipalities", "landuse"})
            ASSERT_TRUE(copyIntoGeoPackage(m_data + "/" + layer + ".shp", m_gpkg, layer));
    }

    static GeometryPtr unionOf(DataStore* store)
    {
        Geometries::GeoVectorT<Geometries::Geometry*> members;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            // Cloned because DestroyFeature() ends the feature that owns the geometry; the
            // collection then takes the clones over.
            if (feature->GetGeometry() != nullptr)
                members.push_back(feature->GetGeometry()->clone());
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        GeometryPtr collection(Geometries::GeometryFactory::createGeometryCollection(members, true));
        return GeometryPtr(GeosBridge::GeometryAlgo::unaryUnion(collection.get()));
    }

    // With geoPackage the name must be one of the four copied in SetUp(), such as roads_cut; the
    // uncut roads exist only as a shapefile.
    DataStore* realLayer(bool geoPackage, const std::string& layer)
    {
        return geoPackage ? openDatabaseLayer(m_gpkg, layer) : openShapefile(m_data + "/" + layer + ".shp");
    }

    std::string m_window;
    std::string m_gpkg;
    int m_municipalityCount = 0;
};

} // namespace BlockGroupTestSupport
