// Faces of a processed topology written back as polygon features: certain
// faces by the identities their arcs carry, uncertain ones by rules.

#include "../TopologyStoreTestSupport.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topology/TopologyNetPolygonBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

namespace TopologyStoreTests {

using OverlayOps::TopologyNetPolygonBuilder;
typedef TopologyNetPolygonBuilder::TopoPolygonVector TopoPolygonVector;

namespace {

// A topology ring with the feature id and layer id its arcs carry.
struct TopoRing {
    std::string wkt;
    int fid;
    int layerId;
};

// A written feature: its CODE and its area.
typedef std::pair<int, double> Row;

std::vector<Row> rowsOf(DataStore* store)
{
    std::vector<Row> rows;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const AttributeMap& values = feature->Attributemap();
        rows.emplace_back(values.find(1) ? values.at(1).toInt32() : -1,
                          feature->GetGeometry() != nullptr
                              ? Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry())
                              : -1.0);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    std::sort(rows.begin(), rows.end());
    return rows;
}

double areaOf(const Algorithm::TopoPolygon* polygon)
{
    return Algorithm::GeometryAlgorithm::cacGeometryArea(polygon->getPolygonWithIsland());
}

} // namespace

class TopologyNetPolygonBuilderTest : public TopologyStoreTest {
protected:
    static TopologyPtr topologyOfRings(const std::vector<TopoRing>& rings)
    {
        TopologyPtr topology(Algorithm::Topology::createTopology());
        for (const TopoRing& ring : rings) {
            GeometryPtr geometry = wkt(ring.wkt);
            topology->addGeometry(geometry.get(), ring.fid, ring.layerId, 0, -1);
        }
        topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces);
        return topology;
    }

    static TopoPolygonVector allFaces(Algorithm::Topology& topology)
    {
        TopoPolygonVector faces;
        for (Algorithm::NetPolygon* face : topology.getNetPolygons())
            if (face != nullptr)
                faces.push_back(face);
        return faces;
    }

    // The (layer id, CODE) of every face assigned in memory, by face area.
    static std::vector<std::tuple<double, int, int> > assignment(TopologyNetPolygonBuilder& builder,
                                                                 std::map<std::pair<int, int>, int> codes)
    {
        TopoPolygonVector polygons;
        Algorithm::AlgorithmVectorT<TopoPolygonVector> layerPolygons;
        Algorithm::AlgorithmVectorT<int> layerIds;
        StoreCoreVectorT<StoreCoreVectorT<int> > layerFids;
        std::vector<std::tuple<double, int, int> > result;
        if (!builder.filterValidTopoPolygon(polygons, layerPolygons, layerIds, layerFids))
            return result;
        for (std::size_t l = 0; l < layerIds.size(); ++l)
            for (std::size_t k = 0; k < layerPolygons[l].size(); ++k)
                result.emplace_back(std::round(areaOf(layerPolygons[l][k]) * 1e6) / 1e6, layerIds[l],
                                    codes[std::make_pair(layerIds[l], layerFids[l][k])]);
        std::sort(result.begin(), result.end());
        return result;
    }
};

// ---- Certain faces ---------------------------------------------------------------------------

TEST_F(TopologyNetPolygonBuilderTest, CertainFacesGoToTheFeaturesTheirArcsCarry)
{
    struct Case {
        const char* name;
        std::vector<PolygonRow> sources;
        std::vector<Row> expected;
    };
    // Feature ids follow the rows (from 1); the interior points GEOS gives
    // the squares are (5 5) and (9 9), both inside the overlap of the two.
    const std::vector<Case> cases = {
        {"one source polygon", {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", 7, "a"}}, {{7, 100.0}}},
        // The overlap carries both features: written once, for the one
        // read first. The rest of each square holds no delegate point of
        // its feature and is not written for it.
        {"two features of one layer",
         {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", 7, "a"}, {"POLYGON ((4 4, 14 4, 14 14, 4 14, 4 4))", 8, "b"}},
         {{7, 36.0}}},
        // The inner square's face holds the outer square's point too, but
        // its arcs carry only the inner square.
        {"a square inside another",
         {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", 7, "a"}, {"POLYGON ((4 4, 6 4, 6 6, 4 6, 4 4))", 8, "b"}},
         {{8, 4.0}}},
        // Side by side: each face holds its own feature's point.
        {"two neighbours",
         {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", 7, "a"}, {"POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", 8, "b"}},
         {{7, 100.0}, {8, 100.0}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(n++);
        DataStore* source = layer(("src" + suffix).c_str());
        DataStore* result = layer(("res" + suffix).c_str());
        fill(source, c.sources);
        std::vector<std::string> wkts;
        for (const PolygonRow& row : c.sources)
            wkts.push_back(row.wkt);
        TopologyPtr topology = topologyOf({wkts});
        TopologyNetPolygonBuilder builder;
        builder.addSourceLayer(source);
        builder.addResultLayer(result);
        builder.setTopology(topology.get());
        EXPECT_TRUE(builder.restructGeometry());
        EXPECT_EQ(rowsOf(result), c.expected);
    }
}

// ---- Uncertain faces -------------------------------------------------------------------------

namespace {

const char* kFace = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";

struct UncertainCase {
    const char* name;
    // Rings of the topology (all faces are handed over as uncertain).
    std::vector<TopoRing> rings;
    // Layer 0 source features, ids from 1.
    std::vector<PolygonRow> sources;
    unsigned char rule;
    double ratio;
    bool delegatePoint;
    // CODE of the feature the face (the largest one) goes to; 0 for none.
    int expected;
};

} // namespace

TEST_F(TopologyNetPolygonBuilderTest, UncertainFacesAreDecidedByTheRules)
{
    const char* far = "POLYGON ((100 100, 110 100, 110 110, 100 110, 100 100))";
    const std::vector<TopoRing> twoOwners = {{kFace, 1, 0}, {kFace, 2, 0}};
    const std::vector<UncertainCase> cases = {
        // The face's arcs record feature 1 alone: it is assigned, although
        // its geometry does not meet the face at all.
        {"single recorded entity", {{kFace, 1, 0}}, {{far, 11, "a"}}, 0x8, 0.01, true, 11},
        {"without entity rule a face no candidate meets stays out", {{kFace, 1, 0}}, {{far, 11, "a"}}, 0, 0.0,
         true, 0},
        // Feature 1 covers 30 of the face, feature 2 covers 20.
        {"ratio 0 takes the largest overlap", twoOwners,
         {{"POLYGON ((-5 0, 3 0, 3 10, -5 10, -5 0))", 11, "a"}, {"POLYGON ((8 0, 20 0, 20 10, 8 10, 8 0))", 12, "b"}},
         0, 0.0, false, 11},
        {"a share below the ratio is refused", twoOwners,
         {{"POLYGON ((-5 0, 3 0, 3 10, -5 10, -5 0))", 11, "a"}, {"POLYGON ((8 0, 20 0, 20 10, 8 10, 8 0))", 12, "b"}},
         0, 0.5, false, 0},
        // Both candidates hold the face's interior point.
        {"ascending rule takes the lower id", twoOwners,
         {{"POLYGON ((-5 -5, 12 -5, 12 12, -5 12, -5 -5))", 11, "a"},
          {"POLYGON ((-2 -2, 15 -2, 15 15, -2 15, -2 -2))", 12, "b"}},
         0x1, 0.01, true, 11},
        {"descending rule takes the higher id", twoOwners,
         {{"POLYGON ((-5 -5, 12 -5, 12 12, -5 12, -5 -5))", 11, "a"},
          {"POLYGON ((-2 -2, 15 -2, 15 15, -2 15, -2 -2))", 12, "b"}},
         0x2, 0.01, true, 12},
        // Shares refused by the ratio; the last resort finds the feature
        // holding the interior point (feature 2 covers all but x < 2).
        {"last resort takes the feature holding the interior point", twoOwners,
         {{"POLYGON ((-5 -5, 3 -5, 3 15, -5 15, -5 -5))", 11, "a"},
          {"POLYGON ((2 -5, 15 -5, 15 15, 2 15, 2 -5))", 12, "b"}},
         0x10, 0.9, false, 12},
        {"without the last resort it stays out", twoOwners,
         {{"POLYGON ((-5 -5, 3 -5, 3 15, -5 15, -5 -5))", 11, "a"},
          {"POLYGON ((2 -5, 15 -5, 15 15, 2 15, 2 -5))", 12, "b"}},
         0, 0.9, false, 0},
        // Feature 2 only touches the face.
        {"a largest share of 0 assigns nothing", twoOwners,
         {{far, 11, "a"}, {"POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", 12, "b"}}, 0, 0.0, false, 0},
    };
    int n = 0;
    for (const UncertainCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(n++);
        DataStore* source = layer(("src" + suffix).c_str());
        DataStore* result = layer(("res" + suffix).c_str());
        fill(source, c.sources);
        TopologyPtr topology = topologyOfRings(c.rings);
        TopologyNetPolygonBuilder builder;
        builder.addSourceLayer(source);
        builder.addResultLayer(result);
        builder.setTopology(topology.get());
        builder.setUnCertaintyTopoPolygons(allFaces(*topology));
        builder.setUnCertaintyLayerIDRule(c.rule);
        builder.setUnCertaintyAreaRatio(c.ratio);
        builder.setUnCertaintyUseDelagatePoint(c.delegatePoint);
        EXPECT_EQ(builder.restructGeometry(), c.expected != 0);
        const std::vector<Row> rows = rowsOf(result);
        if (c.expected == 0) {
            EXPECT_TRUE(rows.empty());
        } else {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].first, c.expected);
            EXPECT_DOUBLE_EQ(rows[0].second, 100.0);
        }
    }
}

// A face smaller than a pixel of the grid over the uncertain faces is
// measured in world coordinates. The two corner faces make the grid one
// unit per pixel; the small face spans the pixel boundary at x = 500, so
// that on the grid the boundary between its candidates at x = 499.99 falls
// into the column left of the face and the pixel areas would give the whole
// face to the candidate covering less of it.
TEST_F(TopologyNetPolygonBuilderTest, FaceSmallerThanAPixelIsDecidedInWorldCoordinates)
{
    const char* small = "POLYGON ((499.55 499.55, 500.15 499.55, 500.15 500.15, 499.55 500.15, 499.55 499.55))";
    const char* low = "POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))";
    const char* high = "POLYGON ((1023 1023, 1024 1023, 1024 1024, 1023 1024, 1023 1023))";
    DataStore* source = layer("src");
    DataStore* result = layer("res");
    // Feature 1 covers 73 % of the small face, feature 2 the rest.
    fill(source, {{"POLYGON ((10 10, 499.99 10, 499.99 1000, 10 1000, 10 10))", 11, "a"},
                  {"POLYGON ((499.99 10, 990 10, 990 1000, 499.99 1000, 499.99 10))", 12, "b"},
                  {low, 13, "c"},
                  {high, 14, "d"}});
    TopologyPtr topology = topologyOfRings({{small, 1, 0}, {small, 2, 0}, {low, 3, 0}, {high, 4, 0}});
    TopologyNetPolygonBuilder builder;
    builder.addSourceLayer(source);
    builder.addResultLayer(result);
    builder.setTopology(topology.get());
    builder.setUnCertaintyTopoPolygons(allFaces(*topology));
    builder.setUnCertaintyLayerIDRule(0);
    builder.setUnCertaintyAreaRatio(0.0);
    builder.setUnCertaintyUseDelagatePoint(false);
    EXPECT_TRUE(builder.restructGeometry());
    const std::vector<Row> rows = rowsOf(result);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, 11);
    EXPECT_NEAR(rows[0].second, 0.36, 1e-9);
    EXPECT_EQ(rows[1].first, 13);
    EXPECT_EQ(rows[2].first, 14);
}

// A face whose only candidate is held back is left to the second pass, which
// runs only with output filter uncertainty.
TEST_F(TopologyNetPolygonBuilderTest, HeldBackFeaturesTakeFacesOnlyInTheSecondPass)
{
    for (const bool secondPass : {false, true}) {
        SCOPED_TRACE(secondPass ? "second pass on" : "second pass off");
        DataStore* source = layer(secondPass ? "src1" : "src0");
        DataStore* result = layer(secondPass ? "res1" : "res0");
        fill(source, {{kFace, 11, "a"}});
        TopologyPtr topology = topologyOfRings({{kFace, 1, 0}});
        TopologyNetPolygonBuilder builder;
        builder.addSourceLayer(source);
        builder.addResultLayer(result);
        builder.setTopology(topology.get());
        builder.setUnCertaintyTopoPolygons(allFaces(*topology));
        StoreCoreVectorT<int> held;
        held.push_back(1);
        builder.addSourceLayerFilter(source, held);
        builder.setOutputFilterUnCertainty(secondPass);
        testing::internal::CaptureStdout();
        builder.restructGeometry();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(rowsOf(result).size(), secondPass ? 1u : 0u);
        // The progress of the passes is kept for the caller's log.
        const std::string progress = builder.getProgress();
        EXPECT_NE(progress.find("_UnCertaintySrsTopoPolygons 1 before:\n"), std::string::npos) << progress;
        EXPECT_EQ(progress.find("_UnCertaintySrsTopoPolygons 2 before:") != std::string::npos, secondPass) << progress;
    }
}

// ---- In memory and in stores -----------------------------------------------------------------

TEST_F(TopologyNetPolygonBuilderTest, InMemoryAssignmentIsWhatIsWritten)
{
    DataStore* source0 = layer("src0");
    DataStore* source1 = layer("src1");
    fill(source0, {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", 1, "a"},
                   {"POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", 2, "b"}});
    fill(source1, {{"POLYGON ((5 2, 15 2, 15 8, 5 8, 5 2))", 3, "c"}});
    const std::map<std::pair<int, int>, int> codes = {{{0, 1}, 1}, {{0, 2}, 2}, {{1, 1}, 3}};
    TopologyPtr topology = topologyOf({{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))",
                                        "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))"},
                                       {"POLYGON ((5 2, 15 2, 15 8, 5 8, 5 2))"}});
    // The two faces inside the layer-1 rectangle are uncertain.
    TopoPolygonVector uncertain;
    for (Algorithm::TopoPolygon* face : allFaces(*topology))
        if (std::fabs(areaOf(face) - 30.0) < 1e-9)
            uncertain.push_back(face);
    ASSERT_EQ(uncertain.size(), 2u);

    auto configure = [&](TopologyNetPolygonBuilder& builder, DataStore* result0, DataStore* result1) {
        builder.addSourceLayer(source0);
        builder.addSourceLayer(source1);
        builder.addResultLayer(result0);
        builder.addResultLayer(result1);
        builder.setTopology(topology.get());
        builder.setUnCertaintyTopoPolygons(uncertain);
    };
    TopologyNetPolygonBuilder inMemory;
    configure(inMemory, nullptr, nullptr);
    const auto assigned = assignment(inMemory, codes);
    ASSERT_FALSE(assigned.empty());

    DataStore* result0 = layer("res0");
    DataStore* result1 = layer("res1");
    TopologyNetPolygonBuilder written;
    configure(written, result0, result1);
    ASSERT_TRUE(written.restructGeometry());
    std::vector<std::tuple<double, int, int> > stored;
    for (int l = 0; l < 2; ++l)
        for (const Row& row : rowsOf(l == 0 ? result0 : result1))
            stored.emplace_back(std::round(row.second * 1e6) / 1e6, l, row.first);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(assigned, stored);

    // A copy decides the same with a filter and grid of its own, also after
    // the original is gone.
    std::unique_ptr<TopologyNetPolygonBuilder> original(new TopologyNetPolygonBuilder(inMemory));
    TopologyNetPolygonBuilder copy(*original);
    original.reset();
    EXPECT_EQ(assignment(copy, codes), assigned);
}

TEST_F(TopologyNetPolygonBuilderTest, ClearKeepsHeldBackFeaturesAndResetForgetsThem)
{
    DataStore* source = layer("src");
    fill(source, {{kFace, 11, "a"}});
    TopologyPtr topology = topologyOfRings({{kFace, 1, 0}});
    const std::map<std::pair<int, int>, int> codes = {{{0, 1}, 11}};
    TopologyNetPolygonBuilder builder;
    auto configure = [&]() {
        builder.setTopology(topology.get());
        builder.setUnCertaintyTopoPolygons(allFaces(*topology));
    };
    builder.addSourceLayer(source);
    StoreCoreVectorT<int> held;
    held.push_back(1);
    builder.addSourceLayerFilter(source, held);
    configure();
    EXPECT_TRUE(assignment(builder, codes).empty());

    builder.clear(false);
    configure();
    EXPECT_TRUE(assignment(builder, codes).empty());

    builder.clear(true);
    configure();
    EXPECT_EQ(assignment(builder, codes).size(), 1u);

    builder.addSourceLayerFilter(source, held);
    builder.reset();
    builder.addSourceLayer(source);
    configure();
    EXPECT_EQ(assignment(builder, codes).size(), 1u);
}

// ---- Refusals --------------------------------------------------------------------------------

TEST_F(TopologyNetPolygonBuilderTest, MissingInputIsRefusedAndNothingWritten)
{
    DataStore* source = layer("src");
    DataStore* lines = layer("lines", Geometries::GeometryType_LineString);
    fill(source, {{kFace, 11, "a"}});
    TopologyPtr topology = topologyOfRings({{kFace, 1, 0}});
    struct Case {
        const char* name;
        std::vector<DataStore*> sources;
        int results;
        bool onlyPolygonLayers;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"no result layers", {source}, 0, false, "no result layer"},
        {"fewer source than result layers", {source}, 2, false, "1 source layers for 2 result layers"},
        {"only polygon layers, none given", {lines}, 1, true, "no source layer holds polygons"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DataStore*> results;
        for (int i = 0; i < c.results; ++i)
            results.push_back(layer(("res" + std::to_string(n) + "_" + std::to_string(i)).c_str()));
        ++n;
        TopologyNetPolygonBuilder builder;
        for (DataStore* store : c.sources)
            builder.addSourceLayer(store);
        for (DataStore* store : results)
            builder.addResultLayer(store);
        builder.setTopology(topology.get());
        builder.setOutputOnlyPolygonLayer(c.onlyPolygonLayers);
        StoreCore::LastError::clear();
        EXPECT_FALSE(builder.restructGeometry());
        EXPECT_NE(StoreCore::LastError::text().find(c.reason), std::string::npos) << StoreCore::LastError::text();
        for (DataStore* store : results)
            EXPECT_TRUE(rowsOf(store).empty());
    }
}

// A result layer that refuses its features fails the run; the other layers
// are still written.
TEST_F(TopologyNetPolygonBuilderTest, RefusedInsertionFailsTheRunButTheRestIsWritten)
{
    DataStore* source0 = layer("src0");
    DataStore* source1 = layer("src1");
    fill(source0, {{kFace, 1, "a"}});
    fill(source1, {{"POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))", 2, "b"}});
    TopologyPtr topology = topologyOf({{kFace}, {"POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))"}});
    DataStore* result0 = layer("res0");
    DataStore* result1 = layer("res1");
    ASSERT_NE(result0, nullptr);
    DataStore* readOnly = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (m_folder + "/data.sqlite;res0").c_str(), false, false, DatastoreType_Sqlite, Encoding_UTF8));
    ASSERT_NE(readOnly, nullptr);
    m_stores.push_back(readOnly);

    TopologyNetPolygonBuilder builder;
    builder.addSourceLayer(source0);
    builder.addSourceLayer(source1);
    builder.addResultLayer(readOnly);
    builder.addResultLayer(result1);
    builder.setTopology(topology.get());
    StoreCore::LastError::clear();
    EXPECT_FALSE(builder.restructGeometry());
    EXPECT_TRUE(StoreCore::LastError::has());
    EXPECT_TRUE(rowsOf(result0).empty());
    const std::vector<Row> second = rowsOf(result1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].first, 2);
}

// ---- Polygon boundaries ----------------------------------------------------------------------

TEST(CollectPolygonBoundaries, GivesTheRingsOfEachPolygon)
{
    struct Case {
        const char* wkt;
        // Per entry: the number of rings (0: a single ring, not a multi-line).
        std::vector<int> rings;
    };
    const std::vector<Case> cases = {
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", {0}},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 2 1, 2 2, 1 2, 1 1), (5 5, 6 5, 6 6, 5 6, 5 5))", {3}},
        {"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 9 5, 9 9, 5 9, 5 5), (6 6, 7 6, 7 7, 6 6)))", {0, 2}},
        {"LINESTRING (0 0, 1 1)", {}},
        {"POINT (1 1)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wkt);
        GeometryPtr geometry = OverlayTestSupport::wkt(c.wkt);
        Geometries::GeoVectorT<Geometries::Geometry*> boundaries;
        // Whatever the list held is dropped (it is the caller's).
        Geometries::Geometry* stale = Geometries::GeometryFactory::createPoint(0, 0);
        boundaries.push_back(stale);
        OverlayOps::collectPolygonBoundaries(geometry.get(), boundaries);
        Geometries::GeometryFactory::destoryGeometry(stale);
        ASSERT_EQ(boundaries.size(), c.rings.size());
        for (std::size_t i = 0; i < c.rings.size(); ++i) {
            Geometries::Geometry* boundary = boundaries[i];
            if (c.rings[i] == 0) {
                EXPECT_EQ(boundary->getGeometryType(), Geometries::GeometryType_LinearRing);
            } else {
                ASSERT_EQ(boundary->getGeometryType(), Geometries::GeometryType_MultiLineString);
                EXPECT_EQ(static_cast<Geometries::MultiLineString*>(boundary)->getCount(),
                          static_cast<std::uint64_t>(c.rings[i]));
            }
            Geometries::GeometryFactory::destoryGeometry(boundary);
        }
    }
}

// One interior point per polygon, appended; a concave polygon's point lies
// inside it, not at its centroid.
TEST(CollectPolygonInteriorPoints, OnePointInsideEachPolygon)
{
    struct Case {
        const char* wkt;
        std::vector<const char*> members; // each point must lie inside its member
    };
    const char* u = "POLYGON ((0 0, 10 0, 10 10, 8 10, 8 2, 2 2, 2 10, 0 10, 0 0))";
    const char* square = "POLYGON ((20 0, 22 0, 22 2, 20 2, 20 0))";
    const std::vector<Case> cases = {
        {u, {u}},
        {"MULTIPOLYGON (((0 0, 10 0, 10 10, 8 10, 8 2, 2 2, 2 10, 0 10, 0 0)), ((20 0, 22 0, 22 2, 20 2, 20 0)))",
         {u, square}},
        {"LINESTRING (0 0, 1 1)", {}},
        {"POINT (1 1)", {}},
        {"GEOMETRYCOLLECTION (POLYGON ((20 0, 22 0, 22 2, 20 2, 20 0)))", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wkt);
        GeometryPtr geometry = OverlayTestSupport::wkt(c.wkt);
        Geometries::GeoVectorT<Geometries::Point> points;
        points.push_back(Geometries::Point(-7, -7)); // kept: the list is appended to
        OverlayOps::collectPolygonInteriorPoints(geometry.get(), points);
        ASSERT_EQ(points.size(), c.members.size() + 1);
        EXPECT_EQ(points[0].getX(), -7);
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            GeometryPtr member = OverlayTestSupport::wkt(c.members[i]);
            EXPECT_TRUE(CartoKernel::GeometryRTree::spatialRelation(member.get(), &points[i + 1],
                                                                    StoreCore::SpatialOperations_Contains))
                << points[i + 1].getX() << " " << points[i + 1].getY();
        }
    }
    Geometries::GeoVectorT<Geometries::Point> none;
    OverlayOps::collectPolygonInteriorPoints(nullptr, none);
    EXPECT_TRUE(none.empty());
}

} // namespace TopologyStoreTests
