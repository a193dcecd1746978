/*
 * Checks that small faces inside lakes are cut out of the lake and replaced by river lines. The
 * helper run() builds one river store and several lake stores, then calls buildTopology(),
 * getValidNetPolygons(), cacSplitLines() and exportResult() in that order, each step using what
 * the one before produced. This export changes the origin stores themselves, so run() notes the
 * state of the rivers beforehand and compares afterwards. The last test uses PolygonMusterSplitter
 * instead, where the caller picks the faces and the lines go to a separate store.
 */
#include "PolygonTopoTestSupport.h"

#include <CartoOps/polygontopo/PolygonMusterSplitter.h>

#include <type_traits>

namespace PolygonTopoTests {
namespace {

using Vel::CartoKernel::PolygonMusterSplitter;
using Vel::CartoKernel::PolygonMusterSplitterExt;

// Checked while compiling, so making the splitter copyable stops the build.
static_assert(!std::is_copy_constructible<PolygonMusterSplitter>::value, "the splitter owns its topology builder");

// A river that forks round an island of area 100 between x 40 and 60 at y
// 50 (offset by dx) and joins again.
std::vector<TopoOpsFeature> musterForkingRiver(double dx, int code)
{
    const auto at = [dx](double x, double y) { return std::to_string(x + dx) + " " + std::to_string(y); };
    return {
        {"LINESTRING(" + at(10, 50) + "," + at(40, 50) + ")", code},
        {"LINESTRING(" + at(40, 50) + "," + at(50, 55) + "," + at(60, 50) + ")", code + 1},
        {"LINESTRING(" + at(40, 50) + "," + at(50, 45) + "," + at(60, 50) + ")", code + 2},
        {"LINESTRING(" + at(60, 50) + "," + at(90, 50) + ")", code + 3},
    };
}

const char* const kMusterLake = "POLYGON((0 0,100 0,100 100,0 100,0 0))";
// The lake above with a member of area 50 and one of 100.5.
const char* const kMusterMultiLake = "MULTIPOLYGON(((0 0,100 0,100 100,0 100,0 0)),"
                                     "((200 0,210 0,210 5,200 5,200 0)),((300 0,310 0,310 10.05,300 10.05,300 0)))";
// The same rhombus as the one between the two branches at dx 0, written as a polygon.
const char* const kMusterIslandHole = "POLYGON((40 50,50 45,60 50,50 55,40 50))";

class PolygonMusterSplitterTest : public TopoOpsTest {
protected:
    // The input of one run. With lakesMarked false the lake stores are added with the same flag as
    // the river store.
    struct Scene {
        std::vector<TopoOpsFeature> rivers;
        std::vector<std::vector<std::string>> lakeLayers;
        bool lakesMarked = true;
    };
    // What the run chose and what the stores hold after the export. A matched pair has the feature
    // id of the lake in second.
    struct Outcome {
        std::size_t chosen = 0;
        std::vector<std::pair<int, int>> matched;
        // Lines are counted one by one here, while the codes below are listed without repeats, as
        // several added lines may carry the same code.
        std::size_t riverLinesAdded = 0;
        std::vector<int> riverCodesAdded;
        // Per lake layer: (FID, area) after the export.
        std::vector<std::vector<std::pair<int, double>>> lakeAreas;
        std::vector<std::vector<std::string>> lakeWkts;
    };

    Outcome run(const std::string& name, const Scene& scene, double limit)
    {
        Outcome outcome;
        DataStore* rivers = layerOf((name + "_rivers").c_str(), Geometries::GeometryType_LineString, scene.rivers);
        std::vector<DataStore*> lakes;
        for (std::size_t i = 0; i < scene.lakeLayers.size(); ++i)
            lakes.push_back(layerOf((name + "_lakes" + std::to_string(i)).c_str(), Geometries::GeometryType_Polygon,
                                    scene.lakeLayers[i]));
        const std::size_t riversBefore = featureIdsOf(rivers).size();
        // The export appends to the river store, so the highest feature id is noted before it
        // runs. Anything above it afterwards is an added line.
        const int maxRiverFid = featureIdsOf(rivers).empty() ? 0 : featureIdsOf(rivers).back();
        PolygonMusterSplitterExt op;
        // The river store is added first and unmarked, followed by the lake stores.
        op.addOriginDataStore(rivers, false);
        for (DataStore* lake : lakes)
            op.addOriginDataStore(lake, scene.lakesMarked);
        op.setLimitPolygonArea(limit);
        op.buildTopology();
        // The limit is applied in this call, so it must be set before. The chosen faces are then
        // handed to cacSplitLines().
        const PolygonMusterSplitter::NetPolygonList chosen = op.getValidNetPolygons();
        outcome.chosen = chosen.size();
        outcome.matched = op.getMatchedFeatures();
        // Must succeed with an empty list too: several cases choose nothing and still go through
        // the export.
        EXPECT_TRUE(op.cacSplitLines(chosen));
        LastError::clear();
        EXPECT_TRUE(op.exportResult()) << LastError::text();
        outcome.riverLinesAdded = featureIdsOf(rivers).size() - riversBefore;
        rivers->ResetReading();
        while (Feature* feature = rivers->GetNextFeature()) {
            if (feature->FID() > maxRiverFid)
                outcome.riverCodesAdded.push_back(feature->Attributemap().at(1).toInt32());
            Feature::DestroyFeature(feature);
        }
        // Sorting comes first because unique() removes only repeats that stand next to each other.
        std::sort(outcome.riverCodesAdded.begin(), outcome.riverCodesAdded.end());
        outcome.riverCodesAdded.erase(std::unique(outcome.riverCodesAdded.begin(), outcome.riverCodesAdded.end()),
                                      outcome.riverCodesAdded.end());
        for (DataStore* lake : lakes) {
            outcome.lakeAreas.push_back(areasByFid(lake));
            outcome.lakeWkts.push_back(wktsOf(lake));
        }
        return outcome;
    }
};

TEST_F(PolygonMusterSplitterTest, SmallPartsInLakesBecomeRiverLines)
{
    // In all forking scenes the river codes start at 20, so 21 in the expected results is the
    // upper branch, the one match of the island face.
    const Scene oneLake{musterForkingRiver(0, 20), {{kMusterLake}}, true};
    const Scene multiLake{musterForkingRiver(0, 20), {{kMusterMultiLake}}, true};
    const Scene unmarked{musterForkingRiver(0, 20), {{kMusterLake}}, false};
    const Scene lakeWithoutRiver{{{"LINESTRING(500 500,600 500)", 1}}, {{kMusterMultiLake}}, true};
    struct Case {
        const char* what;
        Scene scene;
        double limit;
        std::size_t chosen;
        // Areas of the lake features afterwards, in FID order.
        std::vector<double> lakeAreas;
        // Codes of the rivers whose lines were added (every line of a face
        // carries the face's one match).
        std::vector<int> riverCodes;
    };
    // The lake starts with 10000. Cutting out the island of 100 leaves 9900, and a limit of 99.99
    // just misses it. In the multipolygon the island and the member of 50 are chosen, which leaves
    // 10000 - 100 + 100.5 = 10000.5. With the river far away at (500, 500) no island exists, so
    // only the member of 50 goes and 10100.5 remains.
    const std::vector<Case> cases = {
        {"limit area 0 chooses nothing", oneLake, 0.0, 0, {10000.0}, {}},
        {"a part of exactly the limit is chosen; the single-polygon lake keeps the rest", oneLake, 100.0, 1,
         {9900.0}, {21}},
        {"a part just above the limit is not", oneLake, 99.99, 0, {10000.0}, {}},
        {"river stores added unmarked only choose nothing", unmarked, 100.0, 0, {10000.0}, {}},
        {"a multipolygon lake loses exactly its chosen members, keeps the one above the limit", multiLake, 100.0,
         2, {10000.0 - 100.0 + 100.5}, {21}},
        {"a part matched with no river writes no line", lakeWithoutRiver, 100.0, 1, {10000.0 + 100.5}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Outcome outcome = run("muster" + std::to_string(n++), c.scene, c.limit);
        EXPECT_EQ(outcome.chosen, c.chosen) << c.what;
        ASSERT_EQ(outcome.lakeAreas.size(), 1u) << c.what;
        // The number of lake features must stay the same: a lake loses area but is not removed,
        // even when one of its members disappears.
        ASSERT_EQ(outcome.lakeAreas[0].size(), c.lakeAreas.size()) << c.what << ": no lake is deleted whole";
        for (std::size_t i = 0; i < c.lakeAreas.size(); ++i)
            EXPECT_NEAR(outcome.lakeAreas[0][i].second, c.lakeAreas[i], 1e-6) << c.what;
        EXPECT_EQ(outcome.riverCodesAdded, c.riverCodes) << c.what;
        if (c.riverCodes.empty()) {
            // The code list alone would also be empty if nothing could be read back, so the number
            // of river features is checked as well.
            EXPECT_EQ(outcome.riverLinesAdded, 0u) << c.what;
        }
    }
}

// The lake keeps its FID and holds the chosen part as a hole.
TEST_F(PolygonMusterSplitterTest, TheLakeKeepsItsFidAndTheRestOfItsArea)
{
    const Outcome outcome = run("keep", {musterForkingRiver(0, 20), {{kMusterLake}}, true}, 100.0);
    // The island is the one chosen face, so one match is expected; its lake id is read next.
    ASSERT_EQ(outcome.matched.size(), 1u);
    ASSERT_EQ(outcome.lakeAreas[0].size(), 1u);
    EXPECT_EQ(outcome.lakeAreas[0][0].first, outcome.matched[0].second);
    GeometryPtr lake = wkt(outcome.lakeWkts[0][0]);
    GeometryPtr hole = wkt(kMusterIslandHole);
    ASSERT_TRUE(lake && hole);
    // The island and the remaining lake may touch along the boundary, but their common area must
    // be 0. The area of 9900 alone would not show that the right piece was cut out.
    GeometryPtr common(GeosBridge::GeometryAlgo::intersection(lake.get(), hole.get()));
    EXPECT_NEAR(polygonAreaOf(common.get()), 0.0, 1e-6) << "the island is no longer lake";
}

// Two lake layers whose features have equal FIDs both record their match
// and both lose their part.
TEST_F(PolygonMusterSplitterTest, EqualFidsOfTwoLakeLayersAreBothRecorded)
{
    std::vector<TopoOpsFeature> rivers = musterForkingRiver(0, 20);
    // The second river lies 1000 further right, inside the second lake, and carries the codes 30
    // to 33, so its matched branch is 31.
    const std::vector<TopoOpsFeature> second = musterForkingRiver(1000, 30);
    rivers.insert(rivers.end(), second.begin(), second.end());
    const Outcome outcome =
        run("twin", {rivers, {{kMusterLake}, {"POLYGON((1000 0,1100 0,1100 100,1000 100,1000 0))"}}, true}, 100.0);
    ASSERT_EQ(outcome.lakeAreas.size(), 2u);
    ASSERT_EQ(outcome.lakeAreas[0].size(), 1u);
    ASSERT_EQ(outcome.lakeAreas[1].size(), 1u);
    // A precondition of the test: only with equal feature ids can one match displace the other
    // when they are kept by id without the layer.
    ASSERT_EQ(outcome.lakeAreas[0][0].first, outcome.lakeAreas[1][0].first) << "the fixture gives equal FIDs";
    EXPECT_EQ(outcome.matched.size(), 2u);
    EXPECT_NEAR(outcome.lakeAreas[0][0].second, 9900.0, 1e-6);
    EXPECT_NEAR(outcome.lakeAreas[1][0].second, 9900.0, 1e-6);
    // One code from each river shows that both islands were exported, each with the match of its
    // own face.
    EXPECT_EQ(outcome.riverCodesAdded, std::vector<int>({21, 31}));
}

// The one-store writer: a result without a match carries no attributes of
// the result before it.
TEST_F(PolygonMusterSplitterTest, TheOneStoreWriterGivesEachResultItsOwnAttributes)
{
    std::vector<TopoOpsFeature> rivers = musterForkingRiver(0, 20);
    DataStore* riverStore = layerOf("own_rivers", Geometries::GeometryType_LineString, rivers);
    DataStore* lake = layerOf("own_lakes", Geometries::GeometryType_Polygon,
                              std::vector<TopoOpsFeature>{{kMusterLake, 7}, {"POLYGON((200 0,210 0,210 5,200 5,200 0))", 8}});
    DataStore* out = resultLayer("own_out", Geometries::GeometryType_LineString);
    PolygonMusterSplitter op;
    // The order fixes the layer numbers used in the matches below: 0 for the rivers, 1 for the
    // lakes.
    op.addOriginDataStore(riverStore);
    op.addOriginDataStore(lake);
    op.buildTopology();
    const PolygonMusterSplitter::NetPolygonList faces = op.getValidNetPolygons();
    // At least three are expected: the large lake around the island, the island itself and the
    // separate lake of 50.
    EXPECT_GE(faces.size(), 3u) << "the island in the lake counts among the bounded faces";
    PolygonMusterSplitter::NetPolygonList small;
    for (Algorithm::NetPolygon* face : faces)
        if (face->getAera() <= 100.0)
            small.push_back(face);
    ASSERT_TRUE(op.cacSplitLines(small));
    ASSERT_FALSE(op.getSplitLines().empty());
    ASSERT_TRUE(op.exportResultData(out, true)) << LastError::text();
    out->ResetReading();
    std::size_t written = 0;
    while (Feature* feature = out->GetNextFeature()) {
        // A line without the code field counts as 0, which fails both the river check and the lake
        // check.
        const int code = feature->Attributemap().find(1) ? feature->Attributemap().at(1).toInt32() : 0;
        // Matches are looked up by the position of the line in the store, so lines must be written
        // in the order in which they were calculated.
        const auto& match = op.getLineMatches()[written];
        if (match.first == 0) {
            // River codes run from 20 to 23 and lake codes are 7 and 8, so attributes taken from
            // the wrong layer are noticed.
            EXPECT_GE(code, 20) << "a river's attributes";
        } else if (match.first == 1) {
            // Both lakes lie in the same layer, so the feature id decides which code is right: 7
            // for the first, 8 for the second.
            EXPECT_EQ(code, match.second == featureIdsOf(lake)[0] ? 7 : 8);
        }
        ++written;
        Feature::DestroyFeature(feature);
    }
    // Every calculated line must have been written, including those without a match.
    EXPECT_EQ(written, op.getSplitLines().size());
}

} // namespace
} // namespace PolygonTopoTests
