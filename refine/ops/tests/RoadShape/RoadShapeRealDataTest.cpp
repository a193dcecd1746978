/*
 * Runs the auxiliary-road recognition on real road data and checks what it writes against the
 * source roads and the topology it built. The fixture prepares the roads as a shapefile and as a
 * GeoPackage, and one helper configures the operator, runs it and condenses the outcome into a
 * plain record. The test calls that helper twice per mode, then compares the two records with each
 * other and the first with a per-road summary of the source. Those summaries hold only copied text
 * and numbers, so they stay usable after the stores are released.
 */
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
using Vel::RefineOps::DataAuxiRoadRecognize;
using Vel::RefineOps::DataColliearArcRemove;
using Vel::RefineOps::DataCrossRoadRepair;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer builds hand this window to the layer copy in SetUp. Whatever window is used
// must leave more than 100 distinct osm_id values, or the test stops at its first assertion.
const char* const kShapeRealWindow = "538000 5216000 543000 5222000";
#else
const char* const kShapeRealWindow = "";
#endif

// GEOS on one thread for one test.
struct ShapeRealGeos {
    // The context must stay declared before the reader, because members are initialised in
    // declaration order and the reader is created from it. The destructor releases them in
    // reverse.
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    ~ShapeRealGeos()
    {
        GEOSWKTReader_destroy_r(context, reader);
        GEOS_finish_r(context);
    }
    // The caller owns the returned geometry; text that cannot be parsed gives null.
    GEOSGeometry* read(const std::string& text) { return GEOSWKTReader_read_r(context, reader, text.c_str()); }
    double length(const std::string& text)
    {
        GEOSGeometry* g = read(text);
        // Stays 0 when the text cannot be parsed, so such a geometry adds nothing to a sum.
        double value = 0;
        if (g != nullptr)
            GEOSLength_r(context, g, &value);
        GEOSGeom_destroy_r(context, g);
        return value;
    }
};

// Per osm_id: the length written and the attributes (the texts of the
// other fields, joined).
struct ShapeRealRoad {
    double length = 0;
    // A set, so features of one osm_id that agree leave a single entry; a second entry means that
    // they differ.
    std::set<std::string> attributes;
    std::size_t features = 0;
};

// Reads the store from start to end and rewinds it before and after. Features without an osm_id
// are gathered under the empty key.
std::map<std::string, ShapeRealRoad> shapeRealRoads(DataStore* store, ShapeRealGeos& geos)
{
    std::map<std::string, ShapeRealRoad> roads;
    FeatureSchema* schema = store->GetFeatureSchema();
    const int osm = schema->GetFieldIndex("osm_id");
    // Fields the layer lacks are skipped, and the order is that of the list, not of the schema.
    // Joined texts of two layers are therefore comparable only if both have the same subset of
    // these fields.
    std::vector<int> others;
    for (const char* name : {"name", "highway", "building", "landuse", "waterway"})
        if (schema->GetFieldIndex(name) >= 0)
            others.push_back(schema->GetFieldIndex(name));
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // A missing field, an unset value and a null text all become the empty string, so they
        // compare as equal.
        auto text = [&](int field) {
            if (field < 0 || !feature->Attributemap().find(field))
                return std::string();
            const char* value = feature->Attributemap().at(field).toString();
            return std::string(value != nullptr ? value : "");
        };
        ShapeRealRoad& road = roads[text(osm)];
        road.length += geos.length(wktOf(feature->GetGeometry()));
        // The separator keeps neighbouring values apart: with only name and highway present, an
        // unnamed service road gives "|service|".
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

class RoadShapeRealDataTest : public RefineOpsFolderTest {
public:
    RoadShapeRealDataTest() : RefineOpsFolderTest("refineops-shapereal") {}

    void SetUp() override
    {
        // The base class goes first. If the roads cannot be copied, the skip returns from here and
        // the test body does not run.
        RefineOpsFolderTest::SetUp();
        if (!copySharedLayer("liechtenstein", "roads", kShapeRealWindow))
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
    struct ShapeRealRun {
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
        // Stores are released before the files are read, so finish all work on them before calling
        // this.
        releaseAll();
        const auto files = folderBytes(m_folder);
        std::string bytes;
        // A missing file makes at() throw rather than yield an empty, seemingly equal result.
        for (const char* extension : {".shp", ".dbf"})
            bytes += files.at(name + extension);
        return bytes;
    }

    // The recognition with the mission's settings over the roads, by
    // municipality (roads from the GeoPackage) or over the whole network
    // (from the shapefile).
    ShapeRealRun auxiRun(bool byBlock, const std::string& name)
    {
        ShapeRealRun out;
        DataStore* roads = byBlock ? openDatabaseLayer(m_gpkg, "roads") : openShapefile(m_data + "/roads.shp");
        DataStore* blocks = byBlock ? openShapefile(m_data + "/municipalities.shp") : nullptr;
        // An ASSERT needs a void function, so the failure is recorded here and an empty run is
        // returned, which then also fails the check on kernel runs.
        EXPECT_NE(roads, nullptr);
        if (roads == nullptr)
            return out;
        DataStore* result = outputLike(roads, name);
        // The operator comes from its own create(), so the deleter hands it back to the matching
        // destroy().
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
        // 30 degrees are passed as radians, about 0.524.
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
        ShapeRealGeos geos;
        // Null slots are skipped, so the arc count can be lower than the size the topology
        // reports.
        for (std::size_t i = 0; i < op->getTopology()->getTopoArcsSize(); ++i)
            if (Algorithm::TopoArc* arc = op->getTopology()->getTopoArc(i)) {
                ++out.arcs;
                out.arcLength += geos.length(wktOf(arc->getLineString()));
            }
        result = op->getResultDataStores()[0];
        for (const auto& road : shapeRealRoads(result, geos)) {
            // Each attribute text is repeated once per feature: 3 features sharing one text give 3
            // entries, but with two texts they would give 6. The size matches the arc count only
            // while the features of an osm_id agree.
            for (const std::string& attributes : road.second.attributes)
                for (std::size_t k = 0; k < road.second.features; ++k)
                    out.written.emplace_back(road.first, attributes);
            out.writtenLength += road.second.length;
        }
        // Has to precede writtenBytes, which releases the stores.
        checkWritten(name, result);
        out.bytes = writtenBytes(name);
        return out;
    }

    std::string m_gpkg;
};

// By municipality and over the whole network: every arc of the road
// topology is written once, with the attributes of its source road; the
// runs are repeatable.
TEST_F(RoadShapeRealDataTest, AuxiliaryRoadsWriteEveryArcOnce)
{
    ShapeRealGeos geos;
    const std::map<std::string, ShapeRealRoad> source = shapeRealRoads(openShapefile(m_data + "/roads.shp"), geos);
    ASSERT_GT(source.size(), 100u);
    releaseAll();
    const std::string admin = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/admin.shp";
    commandOutput("ogr2ogr -q -where \"admin_leve = '8'\" '" + m_data + "/municipalities.shp' '" + admin + "' 2>&1");
    // The by-municipality mode relies on this count below, where it expects at least one kernel
    // run for each of the 11 polygons.
    ASSERT_EQ(ogrFeatureCount(m_data + "/municipalities.shp", "municipalities"), 11);
    for (bool byBlock : {true, false}) {
        SCOPED_TRACE(byBlock ? "by municipality" : "whole network");
        // Each run gets its own layer name, so the second does not write over the first.
        const ShapeRealRun first = auxiRun(byBlock, byBlock ? "blocks1" : "network1");
        const ShapeRealRun second = auxiRun(byBlock, byBlock ? "blocks2" : "network2");
        // Compared inside EXPECT_TRUE so that a failure prints the message and not the binary
        // contents.
        EXPECT_TRUE(first.bytes == second.bytes) << "two runs wrote different layers";
        EXPECT_EQ(first.pairs, second.pairs);
        EXPECT_GE(first.kernelRuns, byBlock ? 11u : 1u);
        EXPECT_EQ(first.written.size(), first.arcs);
        // The tolerance is relative: for a total of 1,000,000 the sums may differ by 0.001.
        EXPECT_NEAR(first.writtenLength, first.arcLength, 1e-9 * first.arcLength);
        std::size_t strangers = 0;
        std::set<std::string> writtenIds;
        for (const auto& road : first.written) {
            const auto found = source.find(road.first);
            // Counts an entry when its osm_id is unknown to the source, or when its text is not
            // among those of that source road.
            strangers += found == source.end() || found->second.attributes.count(road.second) == 0 ? 1 : 0;
            writtenIds.insert(road.first);
        }
        EXPECT_EQ(strangers, 0u) << "written arcs without their source road's attributes";
        // The number of roads with arcs of their own is only reported; no expectation depends on
        // it.
        std::printf("[ auxiliary roads ] %s: %zu arcs written, %zu of %zu roads with arcs of their own, "
                    "%zu kernel runs, %zu pairs found\n",
                    byBlock ? "by municipality" : "whole network", first.written.size(), writtenIds.size(),
                    source.size(), first.kernelRuns, first.pairs);
    }
}

} // namespace
