/*
 * Runs the double line tool on a small dual carriageway and checks what lands in the result
 * layers. A table of cases varies the number of results and the link mode, building fresh layers
 * for each case. The tool takes its layers and settings first, then process() runs, and LastError
 * carries the reason when it answers false. A second test uses one tool twice with reset() in
 * between, and compares the topology held before and after.
 */
#include "RoadFeatureTestSupport.h"

#include <CartoOps/roadfeature/DoubleLineRecognizeTool.h>

#include <type_traits>

namespace RoadFeatureTests {
namespace {

using Vel::CartoKernel::DoubleLineRecognizeTool;

static_assert(!std::is_copy_constructible<DoubleLineRecognizeTool>::value, "the kernel and builder have one owner");

class DoubleLineRecognizeToolTest : public RoadFeatureTest {
protected:
    // A dual carriageway 10 wide (codes 1 and 2) crossed at x = 50 by a
    // road leaving each bank away from the other (codes 3 and 4).
    DataStore* carriageway(const std::string& name)
    {
        // Each bank has a vertex at x = 50, and each side road starts on that vertex. The opening
        // between the banks therefore runs from (50 0) to (50 10), which is the link the test
        // looks for.
        return layerOf(name.c_str(), Geometries::GeometryType_LineString,
                       std::vector<TopoOpsFeature>{{"LINESTRING(0 0,50 0,100 0)", 1},
                                                   {"LINESTRING(0 10,50 10,100 10)", 2},
                                                   {"LINESTRING(50 0,50 -30)", 3},
                                                   {"LINESTRING(50 10,50 40)", 4}});
    }

    static void settings(DoubleLineRecognizeTool& tool)
    {
        // Both distances are 12, just above the 10 between the banks. A value below 10 would leave
        // the banks too far apart for these cases.
        tool.setDistanceEpsilon(12);
        tool.setAngleEpsilon(0.1);
        tool.setConnectDistance(12);
        tool.setSumAngle(5.5);
    }
};

// One restriction and two source layers: exactly three results, and what
// the two modes write.
TEST_F(DoubleLineRecognizeToolTest, ResultsPairWithEveryLayerAndLinkModeWritesTheLinks)
{
    struct Case {
        const char* what;
        std::size_t results;
        bool link;
        bool done;
    };
    // Three results are needed because one restriction and two sources are added. Both two and
    // four are refused, so a surplus result is as much an error as a missing one.
    const Case cases[] = {
        {"two results for three layers", 2, false, false},
        {"four results for three layers", 4, false, false},
        {"selection", 3, false, true},
        {"links", 3, true, true},
    };
    // The counter goes into the layer names, which keeps the layers of one case apart from those
    // of the next.
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* restriction = layerOf(("dlrRestrict" + tag).c_str(), Geometries::GeometryType_LineString,
                                         std::vector<TopoOpsFeature>{{"LINESTRING(500 500,600 500)", 9}});
        DataStore* road = carriageway("dlrRoad" + tag);
        DataStore* other = layerOf(("dlrOther" + tag).c_str(), Geometries::GeometryType_LineString,
                                   std::vector<TopoOpsFeature>{{"LINESTRING(0 300,100 300)", 8}});
        std::vector<DataStore*> results;
        for (std::size_t r = 0; r < c.results; ++r)
            results.push_back(resultLayer(("dlrResult" + tag + "_" + std::to_string(r)).c_str(),
                                          Geometries::GeometryType_LineString));
        DoubleLineRecognizeTool tool;
        tool.addRestrictDataStore(restriction);
        tool.addSrcLineDataStore(road);
        tool.addSrcLineDataStore(other);
        for (DataStore* result : results)
            tool.addResLineDataStore(result);
        settings(tool);
        tool.setLinkArc(c.link);
        LastError::clear();
        ASSERT_EQ(tool.process(), c.done) << c.what << ": " << LastError::text();
        // A refused run must leave a reason in LastError, build no topology and write nothing to
        // the results it was given.
        if (!c.done) {
            EXPECT_TRUE(LastError::has()) << c.what;
            EXPECT_EQ(tool.getTopology(), nullptr) << c.what;
            for (DataStore* result : results)
                EXPECT_EQ(featureCountOf(result), 0u) << c.what;
            continue;
        }
        // Results pair by position with the restriction first, so index 0 belongs to the
        // restriction and index 1 to the carriageway.
        const std::map<int, double> written = lengthByCode(results[1]);
        if (c.link) {
            // The one link across the gap, written as the road it leaves.
            double total = 0.0;
            for (const auto& entry : written)
                total += entry.second;
            // The sum runs over the codes, so it holds whichever road's code the link carries:
            // from y = 0 to y = 10 gives 10.
            EXPECT_NEAR(total, 10.0, 1e-9) << c.what;
            const std::vector<std::string> links = wktsOf(results[1]);
            // The direction of the link is left open, so either order of its two ends passes.
            EXPECT_TRUE(links == normalised({"LINESTRING(50 0,50 10)"})
                        || links == normalised({"LINESTRING(50 10,50 0)"}))
                << c.what << ": " << (links.empty() ? "" : links[0]);
        } else {
            EXPECT_FALSE(written.empty()) << c.what;
            for (const auto& entry : written)
                EXPECT_GT(entry.second, 0.0) << c.what << ": " << entry.first;
        }
    }
}

TEST_F(DoubleLineRecognizeToolTest, ASecondProcessKeepsTheTopology)
{
    DataStore* road = carriageway("dlrAgainRoad");
    DataStore* first = resultLayer("dlrAgainFirst", Geometries::GeometryType_LineString);
    DataStore* second = resultLayer("dlrAgainSecond", Geometries::GeometryType_LineString);
    DoubleLineRecognizeTool tool;
    tool.addSrcLineDataStore(road);
    tool.addResLineDataStore(first);
    settings(tool);
    ASSERT_TRUE(tool.process()) << LastError::text();
    Algorithm::Topology* topology = tool.getTopology();
    ASSERT_NE(topology, nullptr);
    const std::size_t arcs = topology->getTopoArcsSize();
    // The layers and settings are given again after reset(), this time with a fresh result, so
    // anything found in it comes from the second run.
    tool.reset();
    tool.addSrcLineDataStore(road);
    tool.addResLineDataStore(second);
    settings(tool);
    ASSERT_TRUE(tool.process()) << LastError::text();
    // The same pointer and the same arc count show that the second run neither replaced the
    // topology nor added the road's arcs to it again.
    EXPECT_EQ(tool.getTopology(), topology);
    EXPECT_EQ(tool.getTopology()->getTopoArcsSize(), arcs);
    EXPECT_GT(featureCountOf(second), 0u);
}

} // namespace
} // namespace RoadFeatureTests
