/*
 * Checks how LineSelectWithDistance samples a subsidiary line at equal fractions of its length,
 * drops the samples nearer to a main line than the threshold, and writes each remaining run as a
 * line. Layers, result list, threshold and step are all set before lineSelect is called, and
 * runsOf then reads the written vertices back. The main line stands upright at x = 50 and the
 * subsidiary lines run along x, so comparing x alone identifies the samples. The second test
 * covers settings that are refused and a result layer that refuses its insert.
 */
#include "../OperatorTestSupport.h"

#include <CartoOps/roadnet/LineSelectWithDistance.h>

#include <Geometries/Point.h>

#include <cmath>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::LineSelectWithDistance;

class LineSelectWithDistanceTest : public TopoOpsTest {
protected:
    // Every written geometry with its vertices, in insertion order.
    static std::vector<std::vector<Geometries::Point>> runsOf(DataStore* store, std::vector<std::string>* types = nullptr)
    {
        std::vector<std::vector<Geometries::Point>> runs;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            // A feature with no geometry, or with one that is not a LineString, is passed over and
            // does not count as a run.
            if (const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry())) {
                // The vertices are copied here because the feature they come from is destroyed at
                // the end of each pass.
                runs.emplace_back(line->getPoints().begin(), line->getPoints().end());
                if (types != nullptr) {
                    char* text = GeosBridge::GeometryAlgo::geometryToWKT(line);
                    // Eleven characters cover the type name and the blank after it, so a single
                    // line gives "LINESTRING " while a multi-part line would give "MULTILINEST".
                    // The text is copied before its buffer is freed.
                    types->push_back(std::string(text != nullptr ? text : "").substr(0, 11));
                    GeosBridge::GeometryAlgo::freeBuffer(text);
                }
            }
            Feature::DestroyFeature(feature);
        }
        // Leaves the layer at its start again for the next reader, such as lengthByCode.
        store->ResetReading();
        return runs;
    }

    static LineSelectWithDistance::StoreList listOf(std::initializer_list<DataStore*> stores)
    {
        LineSelectWithDistance::StoreList list;
        for (DataStore* store : stores)
            list.push_back(store);
        return list;
    }
};

// One subsidiary line against one main line: where the runs split, how many
// samples a step gives, lines far from every main line written unchanged,
// and runs too short to make a line left out.
TEST_F(LineSelectWithDistanceTest, RunsStayAtTheThresholdFromMainLines)
{
    struct Case {
        const char* what;
        const char* subsidiary;
        double threshold;
        double percent;
        std::vector<std::vector<double>> runXs; // the x of each run's samples
    };
    // In the last row the line is 20 long, so step 0.25 samples x = 40, 45, 50, 55 and 60, at
    // distances 10, 5, 0, 5 and 10 from the main line; threshold 6 leaves 40 and 60, which are not
    // neighbours. With threshold 0 even the sample on the main line stays, since 0 is not less
    // than 0. Sampling drops the source vertex at x = 30, while the line out of reach keeps it
    // because it is not sampled at all.
    const Case cases[] = {
        // Samples every 10 along x; the main line at x = 50 is within 10 of
        // x = 41..59: 40 and 60 are exactly 10 away and stay.
        {"crossing in its middle, threshold 10", "LINESTRING(0 0,100 0)", 10, 0.1,
         {{0, 10, 20, 30, 40}, {60, 70, 80, 90, 100}}},
        {"step 0.5: start, middle and end", "LINESTRING(0 0,100 0)", 0, 0.5, {{0, 50, 100}}},
        {"threshold 0 keeps every sample", "LINESTRING(0 0,30 0,100 0)", 0, 0.25, {{0, 25, 50, 75, 100}}},
        {"no main line within the threshold", "LINESTRING(0 100,30 100,100 100)", 10, 0.1, {{0, 30, 100}}},
        // Only the first and last samples stay clear, each a run of one.
        {"single-sample runs", "LINESTRING(40 0,60 0)", 6, 0.25, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* main = layerOf(("lsdMain" + tag).c_str(), Geometries::GeometryType_LineString,
                                  {"LINESTRING(50 -50,50 50)"});
        DataStore* sub = layerOf(("lsdSub" + tag).c_str(), Geometries::GeometryType_LineString,
                                 std::vector<TopoOpsFeature>{{c.subsidiary, 7}});
        DataStore* out = resultLayer(("lsdOut" + tag).c_str(), Geometries::GeometryType_LineString);
        LineSelectWithDistance op;
        op.setMainLine(main);
        op.addSubsidiaryLine(sub);
        LineSelectWithDistance::StoreList outputs = listOf({out});
        ASSERT_TRUE(op.setOutputSubsidiaryLines(outputs));
        op.setDistanceThreshold(c.threshold);
        op.setPointSelectPercent(c.percent);
        LastError::clear();
        ASSERT_TRUE(op.lineSelect()) << c.what << ": " << LastError::text();
        std::vector<std::string> types;
        const auto runs = runsOf(out, &types);
        // Asserted, not just expected, because the loops below use one index for both the runs and
        // the expected values.
        ASSERT_EQ(runs.size(), c.runXs.size()) << c.what;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            EXPECT_EQ(types[r], "LINESTRING ") << c.what;
            ASSERT_EQ(runs[r].size(), c.runXs[r].size()) << c.what << " run " << r;
            for (std::size_t k = 0; k < runs[r].size(); ++k)
                EXPECT_NEAR(runs[r][k].getX(), c.runXs[r][k], 1e-9) << c.what << " run " << r;
        }
        // The source line was given code 7. When no run was written the map is empty and this loop
        // checks nothing, as in the single-sample row.
        for (const auto& [code, length] : lengthByCode(out))
            EXPECT_EQ(code, 7) << c.what << ": the source attributes go with each run";
    }
}

// Refusals before anything is written: a step of 0 or above 1, a missing
// main layer, fewer results than subsidiary layers, an empty result vector.
// A refused insert stops the run with its reason.
TEST_F(LineSelectWithDistanceTest, BadSettingsAndRefusedInsertsAnswerFalse)
{
    DataStore* main = layerOf("lsdBadMain", Geometries::GeometryType_LineString, {"LINESTRING(50 -50,50 50)"});
    DataStore* sub = layerOf("lsdBadSub", Geometries::GeometryType_LineString, {"LINESTRING(0 0,100 0)"});
    DataStore* sub2 = layerOf("lsdBadSub2", Geometries::GeometryType_LineString, {"LINESTRING(0 9,100 9)"});
    // All the refused cases share this result layer. It is checked after each of them, so a stray
    // write shows up at the case that made it.
    DataStore* out = resultLayer("lsdBadOut", Geometries::GeometryType_LineString);
    struct Case {
        const char* what;
        double percent;
        bool withMain;
        bool secondSubsidiary;
    };
    const Case cases[] = {
        {"step 0", 0.0, true, false},
        {"step above 1", 1.5, true, false},
        {"negative step", -0.1, true, false},
        {"no main layer", 0.1, false, false},
        {"two subsidiary layers, one result", 0.1, true, true},
    };
    for (const Case& c : cases) {
        LineSelectWithDistance op;
        if (c.withMain)
            op.setMainLine(main);
        op.setMainLine(nullptr);
        op.addSubsidiaryLine(sub);
        if (c.secondSubsidiary)
            op.addSubsidiaryLine(sub2);
        LineSelectWithDistance::StoreList outputs = listOf({out});
        // The list is accepted even when there are two subsidiary layers and one result; the
        // counts are compared later, by lineSelect.
        ASSERT_TRUE(op.setOutputSubsidiaryLines(outputs));
        op.setPointSelectPercent(c.percent);
        LastError::clear();
        EXPECT_FALSE(op.lineSelect()) << c.what;
        EXPECT_TRUE(LastError::has()) << c.what;
        EXPECT_TRUE(wktsOf(out).empty()) << c.what;
    }
    LineSelectWithDistance op;
    LineSelectWithDistance::StoreList none;
    // An empty vector is already refused by the setter, without waiting for lineSelect.
    EXPECT_FALSE(op.setOutputSubsidiaryLines(none));
    // By the reckoning of the case table above, the default step of 0.01 gives 101 samples on a
    // line, both ends included.
    EXPECT_DOUBLE_EQ(op.getPointSelectPercent(), 0.01);

    if (!m_haveShapefiles)
        return;
    RefusingResult refusing = refusingResult("lsdRefusing");
    ASSERT_NE(refusing.store, nullptr);
    LineSelectWithDistance refused;
    refused.setMainLine(main);
    refused.addSubsidiaryLine(sub);
    // One subsidiary layer and one result match in number, and the step is left at its default, so
    // the run gets as far as the insert.
    LineSelectWithDistance::StoreList refusingList = listOf({refusing.store});
    ASSERT_TRUE(refused.setOutputSubsidiaryLines(refusingList));
    LastError::clear();
    EXPECT_FALSE(refused.lineSelect());
    EXPECT_TRUE(LastError::has());
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace CartoOperatorTests
