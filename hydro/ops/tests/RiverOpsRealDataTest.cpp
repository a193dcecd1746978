// The river operators over the Liechtenstein waterways (copied, as
// shapefiles and from a GeoPackage): isolated rivers with the Rhine as
// restrict layer and the river hierarchy; and the centre lines of the
// twenty water polygons of the land use from the waterways and the
// polygons' own skeleton lines. Every output opens with ogrinfo, the
// features that own arcs are all written, the written length is the
// topology's, centre lines lie in the water, and two runs write the same.

#include "HydroOpsTestSupport.h"

#include <HydroOps/Isolate/DataIsolateRiver.h>
#include <HydroOps/RiverArea/DataSkeletonLinesToPolygon.h>
#include <HydroOps/Wrappers/DataRiverHierarchy.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <OverlayOps/delaunay/DataDelaunayTopo.h>
#include <StoreCore/LastError.h>

#include <cmath>

namespace {

using namespace HydroOpsTestSupport;
namespace HO = Vel::HydroOps;

class RiverOpsRealDataTest : public HydroOpsFolderTest {
protected:
    // The waterways and the Rhine among them, as shapefiles or as layers of
    // one GeoPackage; false when the shared data is missing.
    bool openWaterways(bool geoPackage, DataStore*& waterways, DataStore*& rhine)
    {
        if (!copySharedLayer("liechtenstein", "waterways"))
            return false;
        commandOutput("ogr2ogr -q -lco ENCODING=UTF-8 -where \"name = 'Rhein'\" '" + m_data + "/rhine.shp' '" + m_data
                      + "/waterways.shp' 2>&1");
        if (!geoPackage) {
            waterways = openShapefile(m_data + "/waterways.shp");
            rhine = openShapefile(m_data + "/rhine.shp");
        } else {
            const std::string gpkg = m_data + "/rivers.gpkg";
            if (!copyIntoGeoPackage(m_data + "/waterways.shp", gpkg, "waterways")
                || !copyIntoGeoPackage(m_data + "/rhine.shp", gpkg, "rhine"))
                return false;
            waterways = openDatabaseLayer(gpkg, "waterways");
            rhine = openDatabaseLayer(gpkg, "rhine");
        }
        return waterways != nullptr && rhine != nullptr;
    }

    // "osm_id|ISO|wkt" of every written feature.
    static std::multiset<std::string> contentRows(DataStore* store, const char* flag)
    {
        std::multiset<std::string> rows;
        const int osm = store->GetFeatureSchema()->GetFieldIndex("osm_id");
        const int iso = flag != nullptr ? store->GetFeatureSchema()->GetFieldIndex(flag) : -1;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            rows.insert(valueText(*feature, osm) + "|" + valueText(*feature, iso) + "|" + wktOf(feature->GetGeometry()));
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return rows;
    }
    static double topologyLength(Algorithm::Topology* topology)
    {
        double length = 0;
        for (Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr && arc->getLayerID() >= 0)
                length += arc->getLineString()->getLength();
        return length;
    }
    // The shapefile the output store writes, for ogrinfo.
    std::string outputPath(const std::string& name) const { return m_data + "/" + name + ".shp"; }
};

TEST_F(RiverOpsRealDataTest, IsolatedRiversAndHierarchyOfTheWaterways)
{
    for (bool geoPackage : {false, true}) {
        SCOPED_TRACE(geoPackage ? "GeoPackage" : "shapefiles");
        releaseAll();
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directory(m_data);
        DataStore* waterways = nullptr;
        DataStore* rhine = nullptr;
        if (!openWaterways(geoPackage, waterways, rhine)) {
            if (std::getenv("CI") != nullptr)
                FAIL() << "the Liechtenstein waterways are missing";
            GTEST_SKIP() << "no shared Liechtenstein data";
        }

        std::multiset<std::string> firstRun;
        for (int run = 0; run < 2; ++run) {
            const std::string name = "isolated" + std::to_string(run);
            DataStore* out = emptyLike(waterways, outputPath(name));
            ASSERT_NE(out, nullptr);
            HO::DataIsolateRiver* op = HO::DataIsolateRiver::create();
            op->addSourceLayer(waterways);
            op->addSourceLayer(rhine);
            op->addResultLayer(out);
            op->addRestrictLayer(rhine);
            op->setIsolateField("ISO");
            ASSERT_TRUE(op->process()) << StoreCore::LastError::text();
            out = adoptReplacedIn(m_stores, out, op->getResultDataStores()[0]);
            Algorithm::Topology* topology = op->getResultTopology();
            ASSERT_NE(topology, nullptr);
            // The waterways that own an arc no other feature shares or is
            // linked to (across a removed pseudo node) must be
            // written; a feature whose arcs are all shared may have gone
            // with an earlier one.
            std::set<int> owners;
            for (Algorithm::TopoArc* arc : topology->getTopoArcs())
                if (arc != nullptr && arc->getLayerID() == 0 && arc->getCommonFIDs().empty()
                    && arc->getLinkFIDs().empty())
                    owners.insert(arc->getID());
            const std::set<std::string> written = osmIdsOf(out);
            for (const std::string& id : osmIdsOf(waterways, &owners))
                EXPECT_EQ(written.count(id), 1u) << "waterway " << id << " is not written";
            const double expected = topologyLength(topology);
            EXPECT_NEAR(totalLength(out), expected, 1e-6 * expected);
            EXPECT_FALSE(op->getIsolatedArcs().empty()) << "streams far from the Rhine are isolated";
            RecordProperty(geoPackage ? "gpkg_isolated_arcs" : "shp_isolated_arcs",
                           static_cast<int>(op->getIsolatedArcs().size()));
            HO::DataIsolateRiver::destroy(op);
            EXPECT_EQ(ogrFeatureCount(outputPath(name), name), featureCount(out));
            if (run == 0)
                firstRun = contentRows(out, "ISO");
            else
                EXPECT_EQ(contentRows(out, "ISO"), firstRun);
        }

        DataStore* hierarchyOut = emptyLike(waterways, outputPath("hierarchy"));
        HO::DataRiverHierarchy* hierarchy = HO::DataRiverHierarchy::create();
        hierarchy->addSourceLayer(waterways);
        hierarchy->addDstLayer(hierarchyOut);
        hierarchy->setLengthEpsilon(200);
        hierarchy->setAngleEpsilon(0.5);
        hierarchy->buildTopology();
        hierarchy->processHierarchy();
        EXPECT_TRUE(hierarchy->exportResultData()) << StoreCore::LastError::text();
        // Each feature is rebuilt from its arcs: an arc of several features
        // is written with each of them.
        double expected = 0;
        for (Algorithm::TopoArc* arc : hierarchy->getResultTopology()->getTopoArcs())
            if (arc != nullptr && arc->getLayerID() == 0)
                expected += arc->getLineString()->getLength()
                            * (1.0 + arc->getCommonFIDs().size() / 2.0 + arc->getLinkFIDs().size() / 2.0);
        EXPECT_NEAR(totalLength(hierarchyOut), expected, 1e-6 * expected);
        HO::DataRiverHierarchy::destroy(hierarchy);
        EXPECT_GT(ogrFeatureCount(outputPath("hierarchy"), "hierarchy"), 0);
    }
}

TEST_F(RiverOpsRealDataTest, CentreLinesOfTheWaterPolygonsLieInTheWater)
{
    if (!copySharedLayer("liechtenstein", "waterways") || !copySharedLayer("liechtenstein", "landuse")) {
        if (std::getenv("CI") != nullptr)
            FAIL() << "the Liechtenstein layers are missing";
        GTEST_SKIP() << "no shared Liechtenstein data";
    }
    commandOutput("ogr2ogr -q -lco ENCODING=UTF-8 -where \"\\\"natural\\\" = 'water'\" '" + m_data + "/water.shp' '" + m_data
                  + "/landuse.shp' 2>&1");
    DataStore* waterways = openShapefile(m_data + "/waterways.shp");
    DataStore* water = openShapefile(m_data + "/water.shp");
    ASSERT_NE(water, nullptr);
    ASSERT_EQ(featureCount(water), 20);
    DataStore* skeletons = emptyLines("skeletons");
    ASSERT_TRUE(OverlayOps::DataDelaunayTopo::extractPolySkeletonLines(water, water->GetSelection(), skeletons, -1))
        << StoreCore::LastError::text();
    ASSERT_GT(featureCount(skeletons), 0);

    std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> lineSchema(water->GetFeatureSchema()->Clone(),
                                                                        FeatureSchema::DestroyFeatureSchema);
    lineSchema->SetGeomType(Geometries::GeometryType_LineString);
    GeosSession geos;
    std::vector<GEOSGeometry*> areas;
    water->ResetReading();
    while (Feature* feature = water->GetNextFeature()) {
        GEOSGeometry* area = geos.read(wktOf(feature->GetGeometry()));
        areas.push_back(GEOSBuffer_r(geos.context, area, 1e-6, 8));
        GEOSGeom_destroy_r(geos.context, area);
        Feature::DestroyFeature(feature);
    }

    // Runs 0 and 1 with the river names, run 2 without: there every polygon
    // keeps one joined result, and a polygon that gets a line there must not
    // lose it where two river names meet in it.
    std::multiset<std::string> firstRun;
    std::set<std::size_t> areasWithLines[3];
    for (int run = 0; run < 3; ++run) {
        const std::string name = "centre" + std::to_string(run);
        DataStore* out = keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, outputPath(name).c_str(), name.c_str(), lineSchema.get(), water->GetSpatialRef(),
            water->GetRefFrameType(), true, false));
        ASSERT_NE(out, nullptr);
        water->ResetReading();
        HO::DataSkeletonLinesToPolygon* op = HO::DataSkeletonLinesToPolygon::create();
        op->addOrigialLineLayer(waterways);
        op->addExtractLineLayer(skeletons);
        op->addSrsPolygonLayer(water);
        op->addResultLayer(out);
        if (run < 2)
            op->addNameFields("name");
        op->setTopoProcessType(63);
        op->setScaleEpsilon(1.0);
        op->setAngleEpsilon(0.17);
        ASSERT_TRUE(op->process()) << StoreCore::LastError::text();
        HO::DataSkeletonLinesToPolygon::destroy(op);
        const long written = featureCount(out);
        EXPECT_GT(written, 0);
        EXPECT_EQ(ogrFeatureCount(outputPath(name), name), written);
        out->ResetReading();
        while (Feature* feature = out->GetNextFeature()) {
            GEOSGeometry* line = geos.read(wktOf(feature->GetGeometry()));
            bool inside = false;
            for (std::size_t a = 0; a < areas.size(); ++a)
                if (GEOSCovers_r(geos.context, areas[a], line) == 1) {
                    inside = true;
                    areasWithLines[run].insert(a);
                }
            EXPECT_TRUE(inside) << "centre line " << feature->FID() << " leaves the water";
            GEOSGeom_destroy_r(geos.context, line);
            Feature::DestroyFeature(feature);
        }
        out->ResetReading();
        // Every water polygon has skeleton lines, and each is written.
        const std::set<std::string> polygonsWritten = osmIdsOf(out);
        for (const std::string& id : osmIdsOf(water))
            EXPECT_EQ(polygonsWritten.count(id), 1u) << "water polygon " << id << " has no centre line";
        if (run == 2)
            break;
        RecordProperty("centre_lines", static_cast<int>(written));
        if (run == 0)
            firstRun = contentRows(out, nullptr);
        else
            EXPECT_EQ(contentRows(out, nullptr), firstRun);
    }
    EXPECT_FALSE(areasWithLines[2].empty());
    for (std::size_t a : areasWithLines[2])
        EXPECT_EQ(areasWithLines[0].count(a), 1u) << "water polygon " << a << " lost its centre line to the river names";
    RecordProperty("polygons_with_lines", static_cast<int>(areasWithLines[0].size()));
    for (GEOSGeometry* area : areas)
        GEOSGeom_destroy_r(geos.context, area);
}

} // namespace
