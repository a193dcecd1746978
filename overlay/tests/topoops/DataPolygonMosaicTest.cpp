#include "TopoOpsTestSupport.h"

#include <OverlayOps/topoops/DataPolygonMosaic.h>

#include <Algorithm/topology/TopoArc.h>
#include <StoreTools/StagedOutput.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace TopoOpsTests {
namespace {

using OverlayOps::DataPolygonMosaic;

// Four land-use squares around (10 10) and one far away.
const std::vector<std::string> kMosaicLandUse = {
    "POLYGON((0 0,10 0,10 10,0 10,0 0))",     "POLYGON((10 0,20 0,20 10,10 10,10 0))",
    "POLYGON((0 10,10 10,10 20,0 20,0 10))",   "POLYGON((10 10,20 10,20 20,10 20,10 10))",
    "POLYGON((100 100,110 100,110 110,100 110,100 100))",
};
const char* const kMosaicLake = "POLYGON((5 5,15 5,15 15,5 15,5 5))";

// An arc of the topology after process: its line and its pairs.
struct MosaicArcView {
    std::string wkt;
    std::set<std::pair<int, int> > pairs;
};

class DataPolygonMosaicTest : public TopoOpsTest {
protected:
    // The arcs of the op's topology keyed by their normalised WKT, with
    // their own and common (layer id, feature id) pairs.
    static std::map<std::string, std::set<std::pair<int, int> > > mosaicArcsOf(DataPolygonMosaic& op)
    {
        std::map<std::string, std::set<std::pair<int, int> > > arcs;
        for (Algorithm::TopoArc* arc : op.getDataSpatialCheck()->getTopology()->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(arc->getLineString());
            std::set<std::pair<int, int> >& pairs = arcs[normalised({text != nullptr ? text : ""})[0]];
            GeosBridge::GeometryAlgo::freeBuffer(text);
            pairs.emplace(arc->getLayerID(), arc->getID());
            const auto& common = arc->getCommonFIDs();
            for (std::size_t i = 0; i + 1 < common.size(); i += 2)
                pairs.emplace(common[i], common[i + 1]);
        }
        return arcs;
    }

    // Whether the topology has an arc with this line (either direction, a
    // ring from any start).
    static bool mosaicHasArc(const std::map<std::string, std::set<std::pair<int, int> > >& arcs, const char* line)
    {
        GeometryPtr wanted = wkt(line);
        if (!wanted)
            return false;
        for (const auto& arc : arcs) {
            GeometryPtr held = wkt(arc.first);
            if (held && GeosBridge::GeometryAlgo::equals(held.get(), wanted.get()))
                return true;
        }
        return false;
    }
};

// The mosaic's behaviours on small fixtures: which arcs go, which stay and
// which features enter the topology at all.
TEST_F(DataPolygonMosaicTest, InnerArcsGoAndTheRestStays)
{
    struct Case {
        const char* label;
        std::vector<std::string> origin;
        std::vector<std::string> second; // a second origin layer (empty: none)
        bool nullOriginFirst;
        std::vector<std::string> mosaic;
        bool onlyArcBuilder;
        bool clearInside;
        std::size_t removed;
        std::vector<const char*> gone;
        std::vector<const char*> kept;
    };
    const Case cases[] = {
        {"a lake removes the origin arcs inside it and keeps its boundary", kMosaicLandUse, {}, false, {kMosaicLake},
         false, true, 4,
         {"LINESTRING(10 5,10 10)", "LINESTRING(10 10,10 15)", "LINESTRING(5 10,10 10)", "LINESTRING(10 10,15 10)",
          "LINESTRING(100 100,110 100,110 110,100 110,100 100)"},
         {"LINESTRING(5 10,5 5,10 5)", "LINESTRING(10 5,15 5,15 10)", "LINESTRING(15 10,15 15,10 15)",
          "LINESTRING(10 15,5 15,5 10)", "LINESTRING(10 0,10 5)"}},
        {"a null origin store before: the lake's own arcs still belong to it", kMosaicLandUse, {}, true,
         {kMosaicLake}, false, true, 4, {"LINESTRING(10 5,10 10)"},
         {"LINESTRING(5 10,5 5,10 5)", "LINESTRING(10 5,15 5,15 10)", "LINESTRING(15 10,15 15,10 15)",
          "LINESTRING(10 15,5 15,5 10)"}},
        {"clear inside off: inner arcs shared by two features stay", kMosaicLandUse, {}, false, {kMosaicLake}, false,
         false, 0, {}, {"LINESTRING(10 5,10 10)", "LINESTRING(5 10,10 10)"}},
        // Patches are clipped to the origin layer: one outside every origin
        // feature leaves nothing.
        {"a patch touching no origin feature keeps every origin layer out and goes", kMosaicLandUse, {}, false,
         {"POLYGON((50 50,60 50,60 60,50 60,50 50))"}, false, true, 1,
         {"LINESTRING(0 0,10 0)", "LINESTRING(100 100,110 100,110 110,100 110,100 100)",
          "LINESTRING(50 50,60 50,60 60,50 60,50 50)"},
         {}},
        // The origin's outline inside the patch stays: the patch is cut there.
        {"a patch reaching past the origin loses its arcs outside it", {"POLYGON((0 0,10 0,10 10,0 10,0 0))"}, {},
         false, {"POLYGON((5 0,15 0,15 10,5 10,5 0))"}, false, true, 1, {"LINESTRING(10 0,15 0,15 10,10 10)"},
         {"LINESTRING(5 0,5 10)", "LINESTRING(10 0,10 10)"}},
        {"only arc builder, clear inside off: only arcs of layer 0 alone go",
         {"POLYGON((0 0,10 0,10 10,0 10,0 0))"}, {"POLYGON((20 0,30 0,30 10,20 10,20 0))"}, false,
         {"POLYGON((5 -5,25 -5,25 15,5 15,5 -5))"}, true, false, 1, {"LINESTRING(5 0,10 0,10 10,5 10)"},
         {"LINESTRING(25 0,20 0,20 10,25 10)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string tag = std::to_string(&c - cases);
        DataStore* origin = layerOf(("o" + tag).c_str(), Geometries::GeometryType_Polygon, c.origin);
        DataStore* second = c.second.empty()
                                ? nullptr
                                : layerOf(("s" + tag).c_str(), Geometries::GeometryType_Polygon, c.second);
        DataStore* patches = layerOf(("m" + tag).c_str(), Geometries::GeometryType_Polygon, c.mosaic);
        DataPolygonMosaic op;
        if (c.nullOriginFirst)
            op.addOriginDataStore(nullptr);
        op.addOriginDataStore(origin);
        if (second != nullptr)
            op.addOriginDataStore(second);
        op.addMosaicDataStore(patches);
        op.setIsOnlyArcBuilder(c.onlyArcBuilder);
        op.setIsClearInsideArc(c.clearInside);
        op.buildTopology();
        ASSERT_TRUE(op.frame().isBuilt());
        const auto before = mosaicArcsOf(op);
        op.process();
        EXPECT_EQ(op.getRemovedArcCount(), c.removed);
        const auto after = mosaicArcsOf(op);
        for (const char* line : c.gone)
            EXPECT_FALSE(mosaicHasArc(after, line)) << line;
        for (const char* line : c.kept)
            EXPECT_TRUE(mosaicHasArc(after, line)) << line;
        if (c.onlyArcBuilder) {
            EXPECT_EQ(op.getMosaicLayerThreshold(), 0) << "clear inside off keeps the default threshold";
        }
        (void)before;
    }
}

// An origin arc running along the lake's boundary carries the lake and
// stays, with the origin features on its sides.
TEST_F(DataPolygonMosaicTest, AnOriginArcOnThePatchBoundaryCarriesThePatch)
{
    DataStore* land = layerOf("land", Geometries::GeometryType_Polygon,
                              std::vector<std::string>{"POLYGON((0 0,10 0,10 10,0 10,0 0))",
                                                       "POLYGON((10 0,20 0,20 10,10 10,10 0))"});
    DataStore* lake = layerOf("lake", Geometries::GeometryType_Polygon, {"POLYGON((10 0,15 0,15 10,10 10,10 0))"});
    DataPolygonMosaic op;
    op.addOriginDataStore(land);
    op.addMosaicDataStore(lake);
    op.buildTopology();
    op.process();
    const auto arcs = mosaicArcsOf(op);
    const std::string shared = normalised({"LINESTRING(10 0,10 10)"})[0];
    const std::string back = normalised({"LINESTRING(10 10,10 0)"})[0];
    const auto found = arcs.count(shared) != 0 ? arcs.find(shared) : arcs.find(back);
    ASSERT_NE(found, arcs.end());
    EXPECT_EQ(found->second.count({1, 1}), 1u) << "the lake (layer 1, feature 1)";
    EXPECT_EQ(found->second.count({0, 1}) + found->second.count({0, 2}), 2u);
}

// Only arc builder with clear inside on: the patch arcs take over the
// identity of the polygon they cross, which comes out in parts that all
// carry its attributes.
TEST_F(DataPolygonMosaicTest, OnlyArcBuilderSplitsTheCrossedPolygonWithItsAttributes)
{
    DataStore* land = layerOf("land", Geometries::GeometryType_Polygon,
                              std::vector<TopoOpsFeature>{{"POLYGON((0 0,20 0,20 10,0 10,0 0))", 7}});
    DataStore* patch = layerOf("patch", Geometries::GeometryType_Polygon,
                               std::vector<TopoOpsFeature>{{"POLYGON((8 -5,12 -5,12 15,8 15,8 -5))", 3}});
    DataStore* out = resultLayer("out", Geometries::GeometryType_Polygon);
    DataPolygonMosaic op;
    op.addOriginDataStore(land);
    op.addMosaicDataStore(patch);
    op.addResultDataStore(out);
    op.setIsOnlyArcBuilder(true);
    op.buildTopology();
    op.process();
    EXPECT_EQ(op.getMosaicLayerThreshold(), 0);
    ASSERT_TRUE(op.exportResultData());
    std::vector<std::string> written;
    std::vector<int> codes;
    out->ResetReading();
    while (Feature* feature = out->GetNextFeature()) {
        char* text = feature->GetGeometry() != nullptr ? GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry())
                                                       : nullptr;
        written.push_back(text != nullptr ? text : "");
        GeosBridge::GeometryAlgo::freeBuffer(text);
        codes.push_back(feature->Attributemap().find(1) ? feature->Attributemap().at(1).toInt32() : -1);
        Feature::DestroyFeature(feature);
    }
    out->ResetReading();
    // The two sides of the strip carry the crossed polygon's code; the
    // strip is the patch.
    ASSERT_EQ(written.size(), 3u);
    auto codeOf = [&](const char* shape) {
        GeometryPtr wanted = wkt(shape);
        for (std::size_t i = 0; i < written.size(); ++i) {
            GeometryPtr held = wkt(written[i]);
            if (held && wanted && GeosBridge::GeometryAlgo::equals(held.get(), wanted.get()))
                return codes[i];
        }
        return -1;
    };
    EXPECT_EQ(codeOf("POLYGON((0 0,8 0,8 10,0 10,0 0))"), 7);
    EXPECT_EQ(codeOf("POLYGON((12 0,20 0,20 10,12 10,12 0))"), 7);
    std::vector<int> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, std::vector<int>({3, 7, 7}));
    // The strip's sides inside the polygon took its identity.
    const auto arcs = mosaicArcsOf(op);
    for (const char* line : {"LINESTRING (8 0, 8 10)", "LINESTRING (12 0, 12 10)"}) {
        bool carried = false;
        for (const auto& arc : arcs) {
            GeometryPtr held = wkt(arc.first);
            GeometryPtr wanted = wkt(line);
            if (held && wanted && GeosBridge::GeometryAlgo::equals(held.get(), wanted.get()))
                carried = arc.second.count({0, 1}) != 0 && arc.second.count({1, 1}) != 0;
        }
        EXPECT_TRUE(carried) << line;
    }
}

// A patch strip crossing a hole of the land use: on one side of its edge in
// the hole lie five origin arcs (A twice alone, A with the overlapping E, D,
// C) with no entity common to all, on the other two (A, C). A is the only
// entity most arcs of the larger side carry, but with four or more arcs on a
// side and nothing common the edge gets no entity information.
TEST_F(DataPolygonMosaicTest, AnEdgeBesideFourOriginArcsWithNothingCommonGetsNoEntity)
{
    DataStore* land = layerOf("land", Geometries::GeometryType_Polygon,
                              std::vector<std::string>{
                                  "POLYGON((0 0,20 0,20 10,0 10,0 0))",     // A, below the hole
                                  "POLYGON((20 0,30 0,30 20,20 20,20 0))",  // B, right
                                  "POLYGON((10 20,30 20,30 30,10 30,10 20))", // C, above
                                  "POLYGON((0 10,10 10,10 30,0 30,0 10))",  // D, left
                                  "POLYGON((12 0,13 0,13 10,12 10,12 0))",  // E, inside A
                              });
    DataStore* strip = layerOf("strip", Geometries::GeometryType_Polygon,
                               std::vector<std::string>{"POLYGON((14 5,16 5,16 25,14 25,14 5))",
                                                        // B, D and E are touched too, so the hole is
                                                        // closed and E splits A's edge along it
                                                        "POLYGON((27 2,28 2,28 3,27 3,27 2))",
                                                        "POLYGON((12.2 2,12.8 2,12.8 3,12.2 3,12.2 2))",
                                                        "POLYGON((2 25,3 25,3 26,2 26,2 25))"});
    DataPolygonMosaic op;
    op.addOriginDataStore(land);
    op.addMosaicDataStore(strip);
    op.setIsOnlyArcBuilder(true);
    op.buildTopology();
    op.process();
    const auto arcs = mosaicArcsOf(op);
    bool found = false;
    GeometryPtr wanted = wkt("LINESTRING(14 10,14 20)");
    for (const auto& arc : arcs) {
        GeometryPtr held = wkt(arc.first);
        if (!held || !GeosBridge::GeometryAlgo::equals(held.get(), wanted.get()))
            continue;
        found = true;
        EXPECT_EQ(arc.second, (std::set<std::pair<int, int> >{{1, 1}}));
    }
    EXPECT_TRUE(found);
}

// Without an origin or a mosaic store nothing is built and the export
// fails once a result store is set; more result stores than stores in the
// builder write nothing.
TEST_F(DataPolygonMosaicTest, PreconditionsBuildNothingAndWriteNothing)
{
    DataStore* land = layerOf("land", Geometries::GeometryType_Polygon, kMosaicLandUse);
    DataStore* lake = layerOf("lake", Geometries::GeometryType_Polygon, {kMosaicLake});
    struct Case {
        const char* label;
        bool origin;
        bool mosaic;
        int results;
        bool built;
    };
    const Case cases[] = {
        {"no origin store", false, true, 1, false},
        {"no mosaic store", true, false, 1, false},
        {"three result stores, two stores in the builder", true, true, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string tag = std::to_string(&c - cases);
        std::vector<DataStore*> results;
        DataPolygonMosaic op;
        if (c.origin)
            op.addOriginDataStore(land);
        if (c.mosaic)
            op.addMosaicDataStore(lake);
        for (int i = 0; i < c.results; ++i) {
            results.push_back(resultLayer(("r" + tag + "_" + std::to_string(i)).c_str(),
                                          Geometries::GeometryType_Polygon));
            op.addResultDataStore(results.back());
        }
        op.buildTopology();
        EXPECT_EQ(op.frame().isBuilt(), c.built);
        EXPECT_EQ(op.getDataSpatialCheck()->getOriginDataStoreCount(), c.built ? 2u : 0u);
        op.process();
        EXPECT_EQ(op.getRemovedArcCount(), 0u + (c.built ? 4u : 0u));
        EXPECT_FALSE(op.exportResultData());
        for (DataStore* result : results)
            EXPECT_TRUE(wktsOf(result).empty());
    }
}

// Two runs remove the same arcs and write the same layer, features in the
// same order; after reset a build reads the new stores.
TEST_F(DataPolygonMosaicTest, RunsRepeatAndAResetBuildsAgain)
{
    DataStore* land = layerOf("land", Geometries::GeometryType_Polygon, kMosaicLandUse);
    DataStore* lake = layerOf("lake", Geometries::GeometryType_Polygon, {kMosaicLake});
    auto run = [&](const char* name) {
        DataStore* out = resultLayer(name, Geometries::GeometryType_Polygon);
        DataPolygonMosaic op;
        op.addOriginDataStore(land);
        op.addMosaicDataStore(lake);
        op.addResultDataStore(out);
        op.buildTopology();
        op.process();
        EXPECT_TRUE(op.exportResultData());
        std::vector<std::string> texts;
        out->ResetReading();
        while (Feature* feature = out->GetNextFeature()) {
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
            texts.push_back(text != nullptr ? text : "");
            GeosBridge::GeometryAlgo::freeBuffer(text);
            Feature::DestroyFeature(feature);
        }
        out->ResetReading();
        return texts;
    };
    const std::vector<std::string> first = run("out1");
    EXPECT_EQ(first.size(), 6u) << "four cut squares, the lake and the untouched square";
    EXPECT_EQ(run("out2"), first);

    DataPolygonMosaic op;
    op.addOriginDataStore(land);
    op.addMosaicDataStore(lake);
    op.buildTopology();
    op.process();
    EXPECT_EQ(op.getRemovedArcCount(), 4u);
    op.reset();
    EXPECT_EQ(op.getMosaicLayerThreshold(), 0);
    DataStore* far = layerOf("far", Geometries::GeometryType_Polygon, {"POLYGON((0 0,10 0,10 10,0 10,0 0))"});
    DataStore* inner = layerOf("inner", Geometries::GeometryType_Polygon, {"POLYGON((2 2,8 2,8 8,2 8,2 2))"});
    op.addOriginDataStore(far);
    op.addMosaicDataStore(inner);
    op.buildTopology();
    op.process();
    const auto arcs = mosaicArcsOf(op);
    EXPECT_TRUE(mosaicHasArc(arcs, "LINESTRING(2 2,8 2,8 8,2 8,2 2)"));
    EXPECT_FALSE(mosaicHasArc(arcs, "LINESTRING(10 5,10 10)"));
}

// The filter selections restrict the mosaic stores: an unselected patch
// removes nothing.
TEST_F(DataPolygonMosaicTest, FilterSelectionsRestrictThePatches)
{
    DataStore* land = layerOf("land", Geometries::GeometryType_Polygon, kMosaicLandUse);
    DataStore* lakes = layerOf("lakes", Geometries::GeometryType_Polygon,
                               std::vector<std::string>{kMosaicLake, "POLYGON((102 102,108 102,108 108,102 108,102 102))"});
    DataPolygonMosaic op;
    op.addOriginDataStore(land);
    op.addMosaicDataStore(lakes);
    op.addFilterSelections(lakes, topoOpsFids({2}));
    op.buildTopology();
    op.process();
    EXPECT_EQ(op.getRemovedArcCount(), 0u) << "the far lake lies inside its square and crosses no arc";
    const auto arcs = mosaicArcsOf(op);
    EXPECT_TRUE(mosaicHasArc(arcs, "LINESTRING(10 5,10 10)")) << "the first lake is not selected";
}

// A failed write fails the export with the store's reason, and the staged
// layer it was written for is abandoned with the old layer untouched.
TEST_F(DataPolygonMosaicTest, AnUnwritableResultFailsAndTheStagedOutputIsAbandoned)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    DataStore* land = layerOf("land", Geometries::GeometryType_Polygon, kMosaicLandUse);
    DataStore* lake = layerOf("lake", Geometries::GeometryType_Polygon, {kMosaicLake});
    const std::string finalPath = m_folder + "/mosaic.shp";
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Polygon));
    {
        DataStore* old = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, finalPath.c_str(), "mosaic", schema.get(), "", SpatialReferenceType_Uknown, true,
            false);
        ASSERT_NE(old, nullptr);
        ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(old, true));
    }
    auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string oldBytes = bytesOf(finalPath);
    StoreTools::StagedOutput staging;
    const std::string stagedPath = staging.stageShapefile(finalPath);
    ASSERT_FALSE(stagedPath.empty());
    DataStore* staged = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, stagedPath.c_str(), std::filesystem::path(stagedPath).stem().c_str(), schema.get(), "",
        SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(staged, nullptr);
    ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(staged, true));
    // Opened without update access: every insert is refused.
    staged = OverlayOps::DataStoreImport::importDataStore(stagedPath.c_str(), nullptr, DatastoreType_SHP,
                                                          Encoding_UTF8, false);
    ASSERT_NE(staged, nullptr);

    DataPolygonMosaic op;
    op.addOriginDataStore(land);
    op.addMosaicDataStore(lake);
    op.addResultDataStore(staged);
    op.buildTopology();
    op.process();
    LastError::clear();
    const bool written = op.exportResultData();
    const std::string reason = LastError::text();
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(staged, true);
    EXPECT_FALSE(written);
    EXPECT_FALSE(reason.empty());
    staging.abandon();
    EXPECT_FALSE(std::filesystem::exists(stagedPath));
    EXPECT_EQ(bytesOf(finalPath), oldBytes);
}

} // namespace
} // namespace TopoOpsTests
