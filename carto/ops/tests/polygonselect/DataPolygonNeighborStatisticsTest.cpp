#include "PolygonSelectTestSupport.h"

#include <CartoOps/polygonselect/DataPolygonNeighborStatistics.h>

#include <StoreCore/LastError.h>

namespace PolygonSelectTests {
namespace {

using Vel::CartoKernel::DataPolygonNeighborStatistics;

class DataPolygonNeighborStatisticsTest : public PolygonSelectTests::PolygonSelectTest {
protected:
    // Squares of side 10: 1 left of 2, 3 right of 2, 4 on top of 2.
    DataStore* cross(const char* name)
    {
        return referencedLayer(name, Geometries::GeometryType_Polygon,
            {{boxWkt(0, 0, 10, 10), 1}, {boxWkt(10, 0, 20, 10), 2}, {boxWkt(20, 0, 30, 10), 3},
                {boxWkt(10, 10, 20, 20), 4}});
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
        const char* where;
        int commonArcLimit;
        std::map<int, double> areas;  // written, by code
    };
    const std::vector<Case> cases{
        // Limits 0 and -1: neither test passes, every selected polygon goes;
        // the arcs it shares stay with its neighbours.
        {"limits 0 and -1 remove the selected polygon", "CODE = 2", -1, {{1, 100}, {3, 100}, {4, 100}}},
        {"mode 0, common arcs below 2: one neighbour kept, three removed", "CODE IN (1, 2)", 2,
            {{1, 100}, {3, 100}, {4, 100}}},
        {"mode 0, common arcs below 4: both kept", "CODE IN (1, 2)", 4, {{1, 100}, {2, 100}, {3, 100}, {4, 100}}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DataStore* squares = cross(("squares" + suffix).c_str());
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
