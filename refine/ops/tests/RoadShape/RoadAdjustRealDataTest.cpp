#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadShape/DataAuxiRoadRecognize.h>
#include <RefineOps/RoadShape/DataColliearArcRemove.h>
#include <RefineOps/RoadShape/DataCrossRoadRepair.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

// The roads of Liechtenstein through the auxiliary-road recognition (by
// municipality and over the whole network) and the collinear removal, and
// its waterways, buildings and land use through the cross-road repair.

namespace {

using namespace RefineOpsTestSupport;
using ShapeGeos = RefineOpsTestSupport::GeosSession;
using Vel::RefineOps::DataAuxiRoadRecognize;
using Vel::RefineOps::DataColliearArcRemove;
using Vel::RefineOps::DataCrossRoadRepair;

#if defined(__SANITIZE_ADDRESS__)
const char* const kAdjustRealWindow = "538000 5216000 543000 5222000";
// Smaller windows for the runs that repeat: the collinear removal runs
// three times; the south-west corner has land use between waterways and
// buildings.
const char* const kCollinearRealWindow = "538000 5216000 541000 5219000";
const char* const kCrossRealWindow = "537500 5211400 539100 5212700";
#else
const char* const kAdjustRealWindow = "";
const char* const kCollinearRealWindow = "";
const char* const kCrossRealWindow = "";
#endif

// Per osm_id: the length written and the attributes (the texts of the
// other fields, joined).
struct AdjustRealRoad {
    double length = 0;
    std::set<std::string> attributes;
    std::size_t features = 0;
};

std::map<std::string, AdjustRealRoad> adjustRealRoads(DataStore* store, ShapeGeos& geos)
{
    std::map<std::string, AdjustRealRoad> roads;
    FeatureSchema* schema = store->GetFeatureSchema();
    const int osm = schema->GetFieldIndex("osm_id");
    std::vector<int> others;
    for (const char* name : {"osm_way_id", "name", "highway", "building", "landuse", "natural", "waterway"})
        if (schema->GetFieldIndex(name) >= 0)
            others.push_back(schema->GetFieldIndex(name));
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        auto text = [&](int field) {
            if (field < 0 || !feature->Attributemap().find(field))
                return std::string();
            const char* value = feature->Attributemap().at(field).toString();
            return std::string(value != nullptr ? value : "");
        };
        AdjustRealRoad& road = roads[text(osm)];
        road.length += geos.length(wktOf(feature->GetGeometry()));
        std::string joined;
        for (int field : others)
            joined += text(field) + "|";
        road.attributes.insert(joined);
        ++road.features;
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return roads;
}

class RoadAdjustRealDataTest : public RefineOpsFolderTest {
public:
    RoadAdjustRealDataTest() : RefineOpsFolderTest("refineops-shapereal") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        if (!copySharedLayer("liechtenstein", "roads", kAdjustRealWindow))
            GTEST_SKIP() << "the Liechtenstein roads are missing";
        m_gpkg = m_data + "/liechtenstein.gpkg";
        ASSERT_TRUE(copyIntoGeoPackage(m_data + "/roads.shp", m_gpkg, "roads"));
    }

    // A new shapefile after the source, written by the caller.
    DataStore* outputLike(DataStore* source, const std::string& name)
    {
        return emptyLike(source, m_folder + "/" + name + ".shp");
    }

    // The written layer is checked the way a user would: ogrinfo opens it,
    // GEOS finds every geometry valid.
    void checkWritten(const std::string& name, DataStore* store)
    {
        EXPECT_EQ(firstInvalidGeometry(store), "") << name;
        EXPECT_EQ(ogrFeatureCount(m_folder + "/" + name + ".shp", name), store->GetFeatureCount(true)) << name;
    }

    // What a run wrote, with what the topology held.
    struct AdjustRealRun {
        std::string bytes;
        std::vector<std::pair<std::string, std::string>> written; // osm_id, attributes
        double writtenLength = 0;
        std::size_t arcs = 0;
        double arcLength = 0;
        std::size_t kernelRuns = 0;
        std::size_t pairs = 0;
    };

    // The shapefile and dBase bytes of a written layer (name given).
    std::string writtenBytes(const std::string& name)
    {
        releaseAll();
        const auto files = folderBytes(m_folder);
        std::string bytes;
        for (const char* extension : {".shp", ".dbf"})
            bytes += files.at(name + extension);
        return bytes;
    }

    // The recognition with the mission's settings over the roads, by
    // municipality (roads from the GeoPackage) or over the whole network
    // (from the shapefile).
    AdjustRealRun auxiRun(bool byBlock, const std::string& name)
    {
        AdjustRealRun out;
        DataStore* roads = byBlock ? openDatabaseLayer(m_gpkg, "roads") : openShapefile(m_data + "/roads.shp");
        DataStore* blocks = byBlock ? openShapefile(m_data + "/municipalities.shp") : nullptr;
        EXPECT_NE(roads, nullptr);
        if (roads == nullptr)
            return out;
        DataStore* result = outputLike(roads, name);
        auto op = std::unique_ptr<DataAuxiRoadRecognize, void (*)(DataAuxiRoadRecognize*)>(
            DataAuxiRoadRecognize::create(), [](DataAuxiRoadRecognize* o) { DataAuxiRoadRecognize::destroy(o); });
        op->addLineSourceLayer(roads);
        if (blocks != nullptr)
            op->addPolygonDataStore(blocks);
        op->addOutputLayer(result);
        op->setFuzzyTolerance(0.001);
        op->setIntersectionEpsilon(1e-6);
        op->setRedundancyVertexTolerance(0.001);
        op->addNameFields("name");
        op->setAngleDiffEpsilon(30.0 * M_PI / 180.0);
        op->setInterValDis(10.0);
        op->setCodeFieldName("highway");
        for (const char* value : {"primary", "secondary", "tertiary", "residential", "service"})
            op->addSemanticsFieldContent(value);
        op->addCodePair("primary", "service");
        op->addCodePair("secondary", "service");
        EXPECT_TRUE(op->process2()) << LastError::text();
        out.kernelRuns = op->getRecognitionRuns().size();
        for (const auto& run : op->getRecognitionRuns())
            out.pairs += run.pairs.size();
        ShapeGeos geos;
        for (std::size_t i = 0; i < op->getTopology()->getTopoArcsSize(); ++i)
            if (Algorithm::TopoArc* arc = op->getTopology()->getTopoArc(i)) {
                ++out.arcs;
                out.arcLength += geos.length(wktOf(arc->getLineString()));
            }
        result = op->getResultDataStores()[0];
        for (const auto& road : adjustRealRoads(result, geos)) {
            for (const std::string& attributes : road.second.attributes)
                for (std::size_t k = 0; k < road.second.features; ++k)
                    out.written.emplace_back(road.first, attributes);
            out.writtenLength += road.second.length;
        }
        checkWritten(name, result);
        out.bytes = writtenBytes(name);
        return out;
    }

    std::string m_gpkg;
};

// By municipality and over the whole network: every arc of the road
// topology is written once, with the attributes of its source road; the
// runs are repeatable.
TEST_F(RoadAdjustRealDataTest, AuxiliaryRoadsWriteEveryArcOnce)
{
    ShapeGeos geos;
    const std::map<std::string, AdjustRealRoad> source = adjustRealRoads(openShapefile(m_data + "/roads.shp"), geos);
    ASSERT_GT(source.size(), 100u);
    releaseAll();
    const std::string admin = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/admin.shp";
    commandOutput("ogr2ogr -q -where \"admin_leve = '8'\" '" + m_data + "/municipalities.shp' '" + admin + "' 2>&1");
    ASSERT_EQ(ogrFeatureCount(m_data + "/municipalities.shp", "municipalities"), 11);
    for (bool byBlock : {true, false}) {
        SCOPED_TRACE(byBlock ? "by municipality" : "whole network");
        const AdjustRealRun first = auxiRun(byBlock, byBlock ? "blocks1" : "network1");
        const AdjustRealRun second = auxiRun(byBlock, byBlock ? "blocks2" : "network2");
        EXPECT_TRUE(first.bytes == second.bytes) << "two runs wrote different layers";
        EXPECT_EQ(first.pairs, second.pairs);
        EXPECT_GE(first.kernelRuns, byBlock ? 11u : 1u);
        EXPECT_EQ(first.written.size(), first.arcs);
        EXPECT_NEAR(first.writtenLength, first.arcLength, 1e-9 * first.arcLength);
        std::size_t strangers = 0;
        std::set<std::string> writtenIds;
        for (const auto& road : first.written) {
            const auto found = source.find(road.first);
            strangers += found == source.end() || found->second.attributes.count(road.second) == 0 ? 1 : 0;
            writtenIds.insert(road.first);
        }
        EXPECT_EQ(strangers, 0u) << "written arcs without their source road's attributes";
        std::printf("[ auxiliary roads ] %s: %zu arcs written, %zu of %zu roads with arcs of their own, "
                    "%zu kernel runs, %zu pairs found\n",
                    byBlock ? "by municipality" : "whole network", first.written.size(), writtenIds.size(),
                    source.size(), first.kernelRuns, first.pairs);
    }
}

// The roads with every tenth road copied 1 m aside into a second layer,
// buffer 3 m: the first layer keeps its length against the roads alone,
// and no copy stays nearly whole beside its original (the kernel's guards
// keep only short remnants where a copy crosses other roads). Repeatable.
TEST_F(RoadAdjustRealDataTest, CollinearCopiesAreRemoved)
{
    if (*kCollinearRealWindow != '\0') {
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            std::filesystem::remove(m_data + "/roads" + extension);
        ASSERT_TRUE(copySharedLayer("liechtenstein", "roads", kCollinearRealWindow));
    }
    // The copies, shifted by (0.7071, 0.7071): 1 m from the original.
    {
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        ASSERT_NE(roads, nullptr);
        DataStore* copies = emptyLike(roads, m_data + "/copies.shp");
        ASSERT_NE(copies, nullptr);
        roads->ResetReading();
        std::size_t index = 0;
        while (Feature* feature = roads->GetNextFeature()) {
            if (index++ % 10 == 0) {
                Geometries::Geometry* moved = feature->GetGeometry()->clone();
                auto* line = static_cast<Geometries::LineString*>(moved);
                for (std::size_t i = 0; i < line->getPointsCount(); ++i) {
                    Geometries::Point& p = line->getPoint(i);
                    p.setX(p.getX() + 0.70710678118654757);
                    p.setY(p.getY() + 0.70710678118654757);
                }
                feature->SetGeometry(moved, true);
                feature->SetFID(-1);
                EXPECT_GE(copies->InsertFeature(feature), 0);
            }
            Feature::DestroyFeature(feature);
        }
        releaseAll();
    }
    ShapeGeos geos;
    // Per osm_id: the length written into each result.
    auto run = [&](bool withCopies, const std::string& name, std::string& bytes) {
        std::vector<std::map<std::string, AdjustRealRoad>> written;
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        auto op = std::unique_ptr<DataColliearArcRemove, void (*)(DataColliearArcRemove*)>(
            DataColliearArcRemove::create(), [](DataColliearArcRemove* o) { DataColliearArcRemove::destroy(o); });
        op->addLineSourceLayer(roads);
        op->addOutputLayer(outputLike(roads, name + "_roads"));
        if (withCopies) {
            DataStore* copies = openShapefile(m_data + "/copies.shp");
            op->addLineSourceLayer(copies);
            op->addOutputLayer(outputLike(copies, name + "_copies"));
        }
        op->setFuzzyTolerance(0.001);
        op->setIntersectionEpsilon(1e-6);
        op->setRedundancyVertexTolerance(0.001);
        op->setAngleEpsilon(30.0 * M_PI / 180.0);
        op->setBufferDistance(3.0);
        EXPECT_TRUE(op->process()) << LastError::text();
        for (std::size_t i = 0; i < op->getResultDataStores().size(); ++i) {
            DataStore* result = op->getResultDataStores()[i];
            written.push_back(adjustRealRoads(result, geos));
            checkWritten(name + (i == 0 ? "_roads" : "_copies"), result);
        }
        op.reset();
        bytes = writtenBytes(name + "_roads") + (withCopies ? writtenBytes(name + "_copies") : std::string());
        return written;
    };
    std::string aloneBytes;
    std::string firstBytes;
    std::string secondBytes;
    const auto alone = run(false, "alone", aloneBytes);
    const auto first = run(true, "first", firstBytes);
    const auto second = run(true, "second", secondBytes);
    EXPECT_TRUE(firstBytes == secondBytes) << "two runs wrote different layers";
    ASSERT_EQ(first.size(), 2u);
    // Roads that meet end to end under one name are written as one (the
    // first one's attributes), and the copies' crossings change which:
    // the first layer is compared as a whole. The short pieces the copies
    // cut off side roads a metre from their junctions may go as doubles of
    // the road they leave (26 m of 966 km; 45 m of 95 km in the window
    // the sanitizer build reads).
    double aloneLength = 0;
    double withCopiesLength = 0;
    for (const auto& road : alone[0])
        aloneLength += road.second.length;
    for (const auto& road : first[0])
        withCopiesLength += road.second.length;
    std::printf("[ collinear arcs ] first layer: %.1f m written alone, %.1f m beside the copies\n", aloneLength,
                withCopiesLength);
    EXPECT_NEAR(withCopiesLength, aloneLength, 1e-3 * aloneLength);
    // The copies left, measured against their originals' 3 m buffers.
    std::map<std::string, std::string> originals;
    {
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        const int osm = roads->GetFeatureSchema()->GetFieldIndex("osm_id");
        roads->ResetReading();
        while (Feature* feature = roads->GetNextFeature()) {
            const char* id = feature->Attributemap().at(osm).toString();
            std::string& text = originals[id != nullptr ? id : ""];
            if (text.empty())
                text = wktOf(feature->GetGeometry());
            Feature::DestroyFeature(feature);
        }
    }
    DataStore* copiesOut = openShapefile(m_folder + "/first_copies.shp");
    ASSERT_NE(copiesOut, nullptr);
    const long copies = ogrFeatureCount(m_data + "/copies.shp", "copies");
    // A copy written back nearly whole and still beside its original is
    // one the kernel missed; the short remnants its guards keep where a
    // copy crosses other roads count only as length.
    std::size_t left = 0;
    std::size_t missed = 0;
    double copiesLength = 0;
    double remnantLength = 0;
    const int osm = copiesOut->GetFeatureSchema()->GetFieldIndex("osm_id");
    copiesOut->ResetReading();
    while (Feature* feature = copiesOut->GetNextFeature()) {
        ++left;
        const char* id = feature->Attributemap().at(osm).toString();
        GEOSGeometry* copy = geos.read(wktOf(feature->GetGeometry()));
        GEOSGeometry* original = geos.read(originals[id != nullptr ? id : ""]);
        GEOSGeometry* buffer = GEOSBuffer_r(geos.context, original, 3.0, 8);
        GEOSGeometry* near = GEOSIntersection_r(geos.context, copy, buffer);
        double copyLength = 0;
        double nearLength = 0;
        double originalLength = 0;
        GEOSLength_r(geos.context, copy, &copyLength);
        GEOSLength_r(geos.context, near, &nearLength);
        GEOSLength_r(geos.context, original, &originalLength);
        remnantLength += copyLength;
        missed += copyLength >= 0.5 * originalLength && nearLength >= 0.8 * copyLength ? 1 : 0;
        for (GEOSGeometry* g : {copy, original, buffer, near})
            GEOSGeom_destroy_r(geos.context, g);
        Feature::DestroyFeature(feature);
    }
    {
        DataStore* made = openShapefile(m_data + "/copies.shp");
        made->ResetReading();
        while (Feature* feature = made->GetNextFeature()) {
            copiesLength += geos.length(wktOf(feature->GetGeometry()));
            Feature::DestroyFeature(feature);
        }
    }
    std::printf("[ collinear arcs ] %ld copies, %zu written back (%.1f %% of their length), %zu nearly whole "
                "beside their original\n",
                copies, left, 100.0 * remnantLength / copiesLength, missed);
    EXPECT_GT(copies, 10);
    EXPECT_EQ(missed, 0u) << "copies the removal missed";
    EXPECT_LT(remnantLength, 0.05 * copiesLength);
}

// The waterways as walls, the buildings and the land use as building and
// attachment layers: every repaired land-use polygon is valid and carries
// its source feature's attributes; repeatable.
TEST_F(RoadAdjustRealDataTest, CrossRoadRepairKeepsSourceAttributes)
{
    for (const char* layer : {"waterways", "buildings", "landuse"})
        ASSERT_TRUE(copySharedLayer("liechtenstein", layer, kCrossRealWindow)) << layer;
    ShapeGeos geos;
    const std::map<std::string, AdjustRealRoad> landuse = adjustRealRoads(openShapefile(m_data + "/landuse.shp"), geos);
    releaseAll();
    auto run = [&](const std::string& name, std::map<std::string, AdjustRealRoad>& written) {
        DataStore* walls = openShapefile(m_data + "/waterways.shp");
        DataStore* buildings = openShapefile(m_data + "/buildings.shp");
        DataStore* attachments = openShapefile(m_data + "/landuse.shp");
        DataStore* result = outputLike(attachments, name);
        auto op = std::unique_ptr<DataCrossRoadRepair, void (*)(DataCrossRoadRepair*)>(
            DataCrossRoadRepair::create(), [](DataCrossRoadRepair* o) { DataCrossRoadRepair::destroy(o); });
        op->addWallLayer(walls);
        op->addBuildingLayer(buildings);
        op->addAttachmentLayer(attachments);
        op->addResultLayer(result);
        const bool ok = op->process();
        EXPECT_TRUE(ok) << LastError::text();
        std::printf("[ cross-road repair ] %s: %s (%s), %zu geometries read, %ld written\n", name.c_str(),
                    ok ? "true" : "false", LastError::text().c_str(), op->getWorkingGeometries().size(),
                    static_cast<long>(result->GetFeatureCount(true)));
        written = adjustRealRoads(result, geos);
        checkWritten(name, result);
        op.reset();
        return writtenBytes(name);
    };
    std::map<std::string, AdjustRealRoad> first;
    std::map<std::string, AdjustRealRoad> second;
    const std::string firstBytes = run("repair1", first);
    const std::string secondBytes = run("repair2", second);
    EXPECT_TRUE(firstBytes == secondBytes) << "two runs wrote different layers";
    std::size_t strangers = 0;
    for (const auto& polygon : first) {
        const auto found = landuse.find(polygon.first);
        for (const std::string& attributes : polygon.second.attributes)
            strangers += found == landuse.end() || found->second.attributes.count(attributes) == 0 ? 1 : 0;
    }
    EXPECT_EQ(strangers, 0u) << "repaired polygons without their source's attributes";
}

} // namespace
