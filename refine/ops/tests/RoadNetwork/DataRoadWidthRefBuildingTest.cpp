/*
 * Checks how DataRoadWidthRefBuilding derives road widths from nearby buildings and hands them on
 * along a named road. The first test runs the whole process and reads the WIDTH texts back from
 * the result layer. The second gives it limits of zero and below, and expects a refusal before a
 * topology exists. The third skips process(): it builds the topology, fills a map from arc to
 * width by hand and lets propagateWidths change that map in place. In that test arcs are
 * recognised by their x position, since their pointers differ from one topology to the next.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadNetwork/DataRoadWidthRefBuilding.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::Algorithm::TopoArc;
using Vel::RefineOps::DataRoadWidthRefBuilding;

class DataRoadWidthRefBuildingTest : public RefineOpsFolderTest {
public:
    DataRoadWidthRefBuildingTest() : RefineOpsFolderTest("refineops-roadwidth") {}

    std::unique_ptr<DataRoadWidthRefBuilding, void (*)(DataRoadWidthRefBuilding*)> widths()
    {
        // The operation is made by create() and must go back through destroy(), so the pointer
        // carries that call as its deleter. The lambda captures nothing, which lets it convert to
        // the plain function pointer in the return type.
        return {DataRoadWidthRefBuilding::create(),
                [](DataRoadWidthRefBuilding* op) { DataRoadWidthRefBuilding::destroy(op); }};
    }

    // NAME -> width text of every written road.
    std::multimap<std::string, std::string> widthsByName(DataStore* store)
    {
        std::multimap<std::string, std::string> values;
        const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
        const int width = store->GetFeatureSchema()->GetFieldIndex("WIDTH");
        // Reading is reset before the loop so that every feature is seen, and again after it so
        // that the next reader starts from the first one.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            auto text = [feature](int key) {
                const char* value = key >= 0 && feature->Attributemap().find(key)
                                        ? feature->Attributemap().at(key).toString()
                                        : nullptr;
                return std::string(value != nullptr ? value : "<none>");
            };
            values.emplace(text(name), text(width));
            // The texts were copied into the map above, so the feature can be destroyed here; each
            // one read has to be given back this way.
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return values;
    }
};

TEST_F(DataRoadWidthRefBuildingTest, RoadsBetweenBuildingsGetAWidthAndRoadsInOpenCountryZero)
{
    std::vector<TextRow> houses;
    // x takes the values 10, 22 and so on up to 82, which gives seven houses on each side of the
    // street, 8 wide with gaps of 4. Their fronts stand at y 6 and y -6, so the street has 12
    // between facing fronts.
    for (int x = 10; x < 90; x += 12) {
        const std::string left = std::to_string(x);
        const std::string right = std::to_string(x + 8);
        houses.push_back({"POLYGON ((" + left + " 6, " + right + " 6, " + right + " 14, " + left + " 14, " + left
                              + " 6))",
                          {"north"}});
        houses.push_back({"POLYGON ((" + left + " -6, " + right + " -6, " + right + " -14, " + left + " -14, "
                              + left + " -6))",
                          {"south"}});
    }
    DataStore* buildings = textLayer("buildings", Geometries::GeometryType_Polygon, {"ID"}, houses);
    // The track at y 300 is 286 away from the nearest house wall at y 14, far beyond the buffer
    // width of 20 set below, so no building can give it a width.
    DataStore* roads = textLayer("roads", Geometries::GeometryType_LineString, {"NAME"},
                                 {{"LINESTRING (0 0, 100 0)", {"street"}}, {"LINESTRING (0 300, 100 300)", {"track"}}});
    DataStore* result = emptyLike(roads, m_data + "/result.shp");
    auto op = widths();
    op->addLineSourceLayer(roads);
    op->addBuildingLayer(buildings);
    op->addOutputLayer(result);
    op->addFlagField("WIDTH");
    op->setMaxBufferWidth(20);
    op->setDensityThreshold(2);
    ASSERT_TRUE(op->process()) << LastError::text();
    const auto written = widthsByName(op->getResultLayers()[0]);
    ASSERT_EQ(written.size(), 2u);
    const std::string street = written.find("street")->second;
    char* end = nullptr;
    const double width = std::strtod(street.c_str(), &end);
    EXPECT_EQ(*end, '\0') << street;
    EXPECT_GT(width, 0) << street;
    // The upper bound is twice the buffer width of 20, one buffer for each side of the road. The
    // test fixes this range and not an exact width.
    EXPECT_LT(width, 40) << street;
    EXPECT_EQ(written.find("track")->second, "0");
}

TEST_F(DataRoadWidthRefBuildingTest, AMaxBufferWidthNotAbove0IsRefusedBeforeAnyTopology)
{
    DataStore* roads = textLayer("roads", Geometries::GeometryType_LineString, {"NAME"},
                                 {{"LINESTRING (0 0, 100 0)", {"street"}}});
    DataStore* result = emptyLike(roads, m_data + "/result.shp");
    // Zero is the boundary case: the limit has to be above 0, not merely non-negative.
    for (double max : {0.0, -5.0}) {
        SCOPED_TRACE(max);
        auto op = widths();
        op->addLineSourceLayer(roads);
        op->addOutputLayer(result);
        op->setMaxBufferWidth(max);
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find("max buffer width"), std::string::npos) << LastError::text();
        // The null topology shows that the refusal comes before any building of arcs, not after
        // it.
        EXPECT_EQ(op->getLineTopology(), nullptr);
    }
    EXPECT_TRUE(widthsByName(result).empty());
}

// Main street runs over four arcs (x 0 to 40), kept apart by the streets
// leaving it at x 10, 20 and 30; their widths are never Main's.
TEST_F(DataRoadWidthRefBuildingTest, WidthsPassAlongTheirNamedRoadToArcsWithout)
{
    DataStore* roads = textLayer("roads", Geometries::GeometryType_LineString, {"NAME"},
                                 {{"LINESTRING (0 0, 10 0)", {"Main"}},
                                  {"LINESTRING (10 0, 20 0)", {"Main"}},
                                  {"LINESTRING (20 0, 30 0)", {"Main"}},
                                  {"LINESTRING (30 0, 40 0)", {"Main"}},
                                  {"LINESTRING (10 0, 10 10)", {"Side"}},
                                  {"LINESTRING (20 0, 20 10)", {"Cross"}},
                                  {"LINESTRING (30 0, 30 -10)", {"Cross"}}});
    struct Case {
        const char* name;
        // In given, the key -1 stands for the streets leaving Main, as keyOf below assigns it.
        std::map<double, double> given;    // arc by the x of its start -> width
        std::map<double, double> expected; // arcs of Main after propagation
    };
    // In the first case the arc at x 10 lies between widths 10 and 14 and gets their mean, 12. In
    // the second only the arc at x 0 starts with a width: the arc at 10 takes 10 from it, and the
    // arcs at 20 and 30 follow in turn, untouched by the 99 at the crossings. In the third Main
    // must stay without entries, not receive zeros.
    const std::vector<Case> cases = {
        {"between 10 and 14", {{0, 10}, {20, 14}, {30, 14}}, {{0, 10}, {10, 12}, {20, 14}, {30, 14}}},
        {"one neighbour, then the next pass", {{0, 10}, {-1, 99}}, {{0, 10}, {10, 10}, {20, 10}, {30, 10}}},
        {"only the side street", {{-1, 99}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = widths();
        op->addLineSourceLayer(roads);
        op->addNameFields("NAME");
        // Only the topology is needed here, so neither a building layer nor an output layer is
        // given.
        op->buildTopology();
        Vel::Algorithm::Topology* topology = op->getLineTopology();
        ASSERT_NE(topology, nullptr);
        // x of the arc's west end; -1 for the side street.
        auto keyOf = [](const TopoArc* arc) {
            const auto& a = arc->getLineString()->getPoint(0);
            const auto& b = arc->getLineString()->getPoint(arc->getLineString()->getPointsCount() - 1);
            // Any arc whose two ends share an x gets -1, so a given {-1, 99} puts 99 on Side and
            // on both Cross arcs. Taking the smaller x makes the key independent of the direction
            // in which an arc is stored.
            return a.getX() == b.getX() ? -1.0 : std::min(a.getX(), b.getX());
        };
        // The map is keyed by arc pointers of this case's topology, so it is made anew for each
        // case and used only while op is alive.
        DataRoadWidthRefBuilding::ArcWidths arcWidths;
        // The arc list may hold null entries. Arcs without a given width are left out of the map,
        // because having no entry is what marks an arc as still to be filled.
        for (const TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr && c.given.count(keyOf(arc)) != 0)
                arcWidths[arc] = c.given.at(keyOf(arc));
        DataRoadWidthRefBuilding::propagateWidths(topology, arcWidths);
        std::map<double, double> main;
        for (const auto& entry : arcWidths)
            if (keyOf(entry.first) >= 0)
                main[keyOf(entry.first)] = entry.second;
        EXPECT_EQ(main, c.expected);
    }
}

} // namespace
