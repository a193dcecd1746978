#include "PolygonSelectTestSupport.h"

#include <CartoOps/polygonselect/DataPolygonNeighborStatistics.h>

#include <StoreCore/LastError.h>

namespace PolygonSelectTests {
namespace {

using Vel::CartoKernel::DataPolygonNeighborStatistics;

class DataPolygonNeighborStatisticsTest : public PolygonSelectTests::PolygonSelectTest {
protected:
    // Squares of side 10: 1 left of 2, 3 right of 2, 4 on top of 2.
    static std::vector<TopoOpsFeature> crossFeatures()
    {
        return {{boxWkt(0, 0, 10, 10), 1}, {boxWkt(10, 0, 20, 10), 2}, {boxWkt(20, 0, 30, 10), 3},
            {boxWkt(10, 10, 20, 20), 4}};
    }
    DataStore* cross(const char* name)
    {
        return referencedLayer(name, Geometries::GeometryType_Polygon, crossFeatures());
    }
    static std::map<int, double> areaByCode(DataStore* store)
    {
        std::map<int, double> areas;
        for (const WrittenFeature& entry : writtenOf(store))
            areas[entry.code] += entry.area;
        return areas;
    }
};

TEST_F(DataPolygonNeighborStatisticsTest, SelectedPolygonsLoseTheirOwnArcs)
{
    struct Case {
        const char* name;
        std::vector<TopoOpsFeature> features;
        const char* where;
        int commonArcLimit;
        std::map<int, double> areas;  // written, by code
    };
    // 5 (20 x 10) enclosed by 1 (an L over its left and part of its top,
    // 15 shared), 3 (15 of its top), 2 (10 on its right) and 6 (its whole
    // bottom, 20).
    const std::vector<TopoOpsFeature> enclosed{{boxWkt(10, 10, 30, 20), 5},
        {"POLYGON((0 0,10 0,10 20,15 20,15 30,0 30,0 0))", 1}, {boxWkt(30, 0, 40, 30), 2},
        {boxWkt(15, 20, 30, 30), 3}, {boxWkt(10, 0, 30, 10), 6}};
    // 1 (30 x 30) with a hole of side 6 that 2 fills, 3 beside it sharing 30.
    const std::vector<TopoOpsFeature> holed{
        {"POLYGON((0 0,30 0,30 30,0 30,0 0),(12 12,18 12,18 18,12 18,12 12))", 1}, {boxWkt(12, 12, 18, 18), 2},
        {boxWkt(30, 0, 40, 30), 3}};
    std::vector<TopoOpsFeature> apart = crossFeatures();
    apart.push_back({boxWkt(100, 100, 110, 110), 7});
    const std::vector<Case> cases{
        // Limits 0 and -1: neither test passes, every selected polygon goes;
        // its face joins the neighbour it shares the most with (equal
        // lengths: the lowest FID), so no area is lost to the outside.
        {"limits 0 and -1 remove the selected polygon", crossFeatures(), "CODE = 2", -1,
            {{1, 200}, {3, 100}, {4, 100}}},
        {"mode 0, common arcs below 2: one neighbour kept, three removed", crossFeatures(), "CODE IN (1, 2)", 2,
            {{1, 200}, {3, 100}, {4, 100}}},
        {"mode 0, common arcs below 4: both kept", crossFeatures(), "CODE IN (1, 2)", 4,
            {{1, 100}, {2, 100}, {3, 100}, {4, 100}}},
        {"an enclosed polygon joins the neighbour with the longest shared boundary", enclosed, "CODE = 5", -1,
            {{1, 350}, {2, 300}, {3, 150}, {6, 400}}},
        {"two adjacent removed squares both join the kept one",
            {{boxWkt(0, 0, 10, 10), 1}, {boxWkt(10, 0, 20, 10), 2}, {boxWkt(20, 0, 30, 10), 3}}, "CODE IN (1, 2)",
            -1, {{3, 300}}},
        {"a removed polygon with an island joins its longer neighbour, the island stays", holed, "CODE = 1", -1,
            {{2, 36}, {3, 300 + 900 - 36}}},
        {"a removed polygon touching no other feature goes", apart, "CODE = 7", -1,
            {{1, 100}, {2, 100}, {3, 100}, {4, 100}}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DataStore* squares =
            referencedLayer(("squares" + suffix).c_str(), Geometries::GeometryType_Polygon, c.features);
        DataStore* result = emptyLayer(("result" + suffix).c_str(), Geometries::GeometryType_Polygon);
        DataPolygonNeighborStatistics* statistics = DataPolygonNeighborStatistics::create();
        ASSERT_NE(statistics, nullptr);
        statistics->addOriginDataStore(squares);
        statistics->addFilterSelections(squares, c.where);
        statistics->addResultDataStore(result);
        statistics->setModeTopologySelect(0);
        statistics->setNeighborPolygonsWithCommonArcSize(c.commonArcLimit);
        statistics->buildTopology();
        statistics->process();
        ASSERT_TRUE(statistics->exportResult()) << StoreCore::LastError::text();
        DataPolygonNeighborStatistics::destroy(statistics);
        EXPECT_EQ(statistics, nullptr);
        const std::map<int, double> areas = areaByCode(result);
        ASSERT_EQ(areas.size(), c.areas.size());
        for (const auto& entry : c.areas) {
            ASSERT_EQ(areas.count(entry.first), 1u) << entry.first;
            EXPECT_NEAR(areas.at(entry.first), entry.second, 1e-9) << entry.first;
        }
    }
}

TEST_F(DataPolygonNeighborStatisticsTest, NothingWithoutSelectionsAndTooManyResults)
{
    DataStore* squares = cross("squares");
    DataStore* result = emptyLayer("result", Geometries::GeometryType_Polygon);
    DataPolygonNeighborStatistics statistics;
    statistics.addOriginDataStore(squares);
    statistics.addOriginDataStore(nullptr);
    statistics.addFilterSelections(squares, "CODE = 99");  // selects none
    statistics.addResultDataStore(result);
    statistics.buildTopology();
    statistics.process();
    ASSERT_TRUE(statistics.exportResult()) << StoreCore::LastError::text();
    EXPECT_EQ(codesOf(result), (std::vector<int>{1, 2, 3, 4}));
    statistics.addResultDataStore(emptyLayer("extra", Geometries::GeometryType_Polygon));
    EXPECT_FALSE(statistics.exportResult());
}

} // namespace
} // namespace PolygonSelectTests
