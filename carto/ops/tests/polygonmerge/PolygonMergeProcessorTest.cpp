// Triangulation merging region by region: the out-of-region pass, tool
// polygons that share a source, district tolerances and group numbers, over
// small SQLite layers.

#include "PolygonMergeTestSupport.h"

#include <CartoOps/polygonmerge/PolygonMergeProcessor.h>

#include <map>
#include <set>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::PolygonMergeProcessor;

// Two pairs of 10 m squares, each pair 1 m apart, the pairs 40 m apart
// (FIDs 1, 2 and 3, 4).
std::vector<TopoOpsFeature> twoPairs()
{
    return {{squareWkt(0, 0), 1}, {squareWkt(11, 0), 2}, {squareWkt(60, 0), 3}, {squareWkt(71, 0), 4}};
}

// Sources densified every metre and gaps bridged up to 3 m: the settings
// under which the kernel closes the 1 m gaps and leaves the 40 m one.
void densifiedGaps(PolygonMergeProcessor& processor, double epsilon = 3)
{
    processor.setDensityScale(-1);
    processor.setDensityLength(1);
    processor.setDistanceFilterEpsilon(epsilon);
}

class PolygonMergeProcessorTest : public PolygonMergeTest {};

TEST_F(PolygonMergeProcessorTest, RegionsMergeTheirPolygonsOnce)
{
    struct Case {
        const char* what;
        bool outDistrict;
        std::vector<std::string> tools;
        std::vector<std::string> lists; // member lists, sorted
    };
    const Case cases[] = {
        {"without tool layer one run merges everything", true, {}, {"1,2", "3,4"}},
        {"with the out-district flag cleared nothing is written", false, {}, {}},
        {"a polygon met by two tool polygons is merged once", false,
         {rectangleWkt(-5, -5, 20, 20), rectangleWkt(5, -5, 20, 20)}, {"1,2"}},
        {"the tool regions and what lies outside them", true, {rectangleWkt(-5, -5, 30, 20)}, {"1,2", "3,4"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "regions" + std::to_string(n++);
        DataStore* source = polygons((name + "_in").c_str(), twoPairs());
        DataStore* output = layerOf((name + "_out").c_str(), Geometries::GeometryType_MultiPolygon,
                                    std::vector<TopoOpsFeature>());
        PolygonMergeProcessor* processor = PolygonMergeProcessor::create();
        processor->setSourceLayer(source);
        processor->setOutDistrictProcess(c.outDistrict);
        densifiedGaps(*processor);
        if (!c.tools.empty()) {
            std::vector<TopoOpsFeature> tools;
            for (const std::string& tool : c.tools)
                tools.push_back({tool, 0});
            processor->setToolLayer(polygons((name + "_tool").c_str(), tools));
        }
        processor->exportResultPolygon(output, "MEMBERS");
        PolygonMergeProcessor::destroy(processor);
        EXPECT_EQ(sortedFieldTexts(output, "MEMBERS"), c.lists) << c.what;
    }
}

TEST_F(PolygonMergeProcessorTest, TheOutOfRegionPassUsesTheDistanceFilterEpsilon)
{
    // The first pair lies in a tool polygon inside a district whose tolerance
    // lets its 1 m gap close; the epsilon keeps the second pair's apart.
    DataStore* source = polygons("tolerance_in", twoPairs());
    DataStore* output = layerOf("tolerance_out", Geometries::GeometryType_MultiPolygon, std::vector<TopoOpsFeature>());
    DataStore* tool = polygons("tolerance_tool", {{rectangleWkt(-5, -5, 30, 20), 0}});
    DataStore* districts = namedLayer("tolerance_district", Geometries::GeometryType_Polygon,
                                      {{rectangleWkt(-10, -10, 40, 30), 0, "3"}});
    PolygonMergeProcessor processor;
    processor.setSourceLayer(source);
    processor.setToolLayer(tool);
    processor.setDistrictIndexLayer(districts);
    processor.setDistrictIndexFiledName("NAME");
    densifiedGaps(processor, 0.5);
    processor.exportResultPolygon(output, "MEMBERS");
    EXPECT_EQ(sortedFieldTexts(output, "MEMBERS"), (std::vector<std::string>{"1,2", "3", "4"}));
}

TEST_F(PolygonMergeProcessorTest, GroupNumbersAreDistinctAcrossRegionsAndClusterGroups)
{
    // Pair 1, 2 in the tool polygon; outside it a row 3 to 6, 1 m gaps
    // apart, that CODE splits into the pairs 3, 4 and 5, 6.
    DataStore* source = polygons("groups_in", {{squareWkt(0, 0), 1}, {squareWkt(11, 0), 1}, {squareWkt(60, 0), 2},
                                               {squareWkt(71, 0), 2}, {squareWkt(82, 0), 3}, {squareWkt(93, 0), 3}});
    DataStore* tool = polygons("groups_tool", {{rectangleWkt(-5, -5, 30, 20), 0}});
    PolygonMergeProcessor processor;
    processor.setSourceLayer(source);
    processor.setToolLayer(tool);
    processor.setClusterFiledName("CODE");
    densifiedGaps(processor);
    processor.exportClassifyPolygons(source, "GROUPNO");
    const std::map<int, std::string> groups = fieldTextsByFid(source, "GROUPNO");
    ASSERT_EQ(groups.size(), 6u);
    EXPECT_EQ(groups.at(1), groups.at(2));
    EXPECT_EQ(groups.at(3), groups.at(4));
    EXPECT_EQ(groups.at(5), groups.at(6));
    const std::set<std::string> distinct{groups.at(1), groups.at(3), groups.at(5)};
    EXPECT_EQ(distinct, (std::set<std::string>{"0", "1", "2"}));
}

} // namespace
} // namespace PolygonMergeTests
