/*
 * Feeds RoadOutlineRepair_A a centre-line layer and an outline layer built from WKT, then measures
 * what lands in a result layer. The first test runs a table of gap and corridor cases and compares
 * line count and total length. The second follows one wavering edge vertex by vertex, then tries
 * runs with inputs left out. Both set the centre line and the outline before the output call and
 * read the result back as plain point lists.
 */
#include "../OperatorTestSupport.h"

#include <CartoOps/roadsurface/RoadOutlineRepair_A.h>

#include <Geometries/LineString.h>

#include <string>
#include <vector>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::RoadOutlineRepair_A;

class RoadOutlineRepairATest : public TopoOpsTest {
protected:
    // The written lines.
    static std::vector<std::vector<Geometries::Point>> linesOf(DataStore* store)
    {
        // A feature whose geometry is no line string still adds an empty list, so the outer size
        // equals the number of features written.
        std::vector<std::vector<Geometries::Point>> lines;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            std::vector<Geometries::Point> points;
            if (const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry()))
                for (std::size_t i = 0; i < line->getPointsCount(); ++i)
                    points.push_back(line->getPoint(i));
            lines.push_back(points);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return lines;
    }
};

double outlineATotalLength(const std::vector<std::vector<Geometries::Point>>& lines)
{
    // Segments are taken from the second vertex on, so a line of no or one point adds nothing.
    double total = 0.0;
    for (const auto& line : lines)
        for (std::size_t i = 1; i < line.size(); ++i)
            total += std::hypot(line[i].getX() - line[i - 1].getX(), line[i].getY() - line[i - 1].getY());
    return total;
}

// Gaps joined unless a centre line crosses them or the only partner is the
// arc's own other end; arcs off the corridor deleted, arcs with both ends
// in it never cut; a wavering edge moved to its most frequent distance.
TEST_F(RoadOutlineRepairATest, OutlinesRepairedAgainstTheCentreLines)
{
    const std::string main = "LINESTRING(0 0,200 0)";
    struct Case {
        const char* what;
        std::vector<std::string> centreLines;
        std::vector<std::string> outlines;
        std::size_t lines;
        double length; // negative: not checked
    };
    // The gap runs from x = 80 to 115: joined, the length is 80 + 35 + 85 = 200; left open, 80 +
    // 85 = 165. The arc with the far middle keeps its full length of about 223.6 although its top
    // lies 60 from the centre line. The last arc is an open rectangle whose ends are 15 apart.
    const Case cases[] = {
        {"ends 35 apart with nothing between", {main}, {"LINESTRING(0 5,80 5)", "LINESTRING(115 5,200 5)"}, 1, 200},
        {"ends 35 apart with a centre line across",
         {main, "LINESTRING(97 -20,97 30)"},
         {"LINESTRING(0 5,80 5)", "LINESTRING(115 5,200 5)"},
         2,
         165},
        {"an arc more than 30 from every centre line", {main}, {"LINESTRING(0 50,200 50)"}, 0, 0},
        {"both ends within 30, the middle far", {main}, {"LINESTRING(0 10,100 60,200 10)"}, 1, 2 * std::hypot(100, 50)},
        {"the only partner its own other end", {main}, {"LINESTRING(40 5,60 5,60 20,40 20)"}, 1, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* centre = layerOf(("oaCentre" + tag).c_str(), Geometries::GeometryType_LineString, c.centreLines);
        DataStore* outline = layerOf(("oaLine" + tag).c_str(), Geometries::GeometryType_LineString, c.outlines);
        DataStore* result = resultLayer(("oaOut" + tag).c_str(), Geometries::GeometryType_LineString);
        RoadOutlineRepair_A* op = RoadOutlineRepair_A::create();
        op->setRoadCenterLine(centre);
        op->addRoadOutline(outline);
        // A null outline must not spoil the run: the output call below still has to answer true
        // with a single result store.
        op->addRoadOutline(nullptr);
        RoadOutlineRepair_A::StoreList results;
        results.push_back(result);
        EXPECT_TRUE(op->outputRepairedRoadOutline(results)) << c.what << ": " << LastError::text();
        RoadOutlineRepair_A::destroy(op);
        const auto lines = linesOf(result);
        EXPECT_EQ(lines.size(), c.lines) << c.what;
        if (c.length >= 0) {
            EXPECT_NEAR(outlineATotalLength(lines), c.length, 1e-6) << c.what;
        }
        // The size is asserted first because front and back need a vertex to read. For the open
        // rectangle, whose length is not checked, the comparison of its ends is what shows that it
        // was not closed.
        for (const auto& line : lines) {
            ASSERT_GE(line.size(), 2u) << c.what;
            EXPECT_FALSE(line.front() == line.back()) << c.what << ": no end is joined to its own arc";
        }
    }
}

TEST_F(RoadOutlineRepairATest, AWaveringEdgeMovesToItsMostFrequentDistance)
{
    DataStore* centre = layerOf("oaWaveCentre", Geometries::GeometryType_LineString, {"LINESTRING(0 0,100 0)"});
    // Nine of the thirteen vertices lie at distance 5, two at 4 and two at 6, so 5 is the most
    // frequent distance.
    DataStore* outline = layerOf("oaWaveLine", Geometries::GeometryType_LineString,
                                 {"LINESTRING(10 5,20 5,25 4,30 5,40 5,45 6,50 5,60 5,65 4,70 5,80 5,85 6,90 5)"});
    DataStore* result = resultLayer("oaWaveOut", Geometries::GeometryType_LineString);
    RoadOutlineRepair_A op;
    EXPECT_EQ(op.getHuoKouLineMaxLength(), 30.0);
    EXPECT_EQ(op.getHuoKouMaxDistance(), 40.0);
    // 0.4 of pi is about 1.2566, which is 72 degrees in radians.
    EXPECT_NEAR(op.getAngleLimit(), 0.4 * 3.141592653589793, 1e-12);
    op.setRoadCenterLine(centre);
    op.addRoadOutline(outline);
    RoadOutlineRepair_A::StoreList results;
    results.push_back(result);
    ASSERT_TRUE(op.outputRepairedRoadOutline(results)) << LastError::text();
    const auto lines = linesOf(result);
    ASSERT_EQ(lines.size(), 1u);
    // The vertices stay; only their distance changes.
    EXPECT_GE(lines[0].size(), 9u);
    // Two tolerances: the vertices must agree with the first one to 1e-9, while their common
    // height may differ from 5 by up to 0.1.
    for (const Geometries::Point& p : lines[0]) {
        EXPECT_NEAR(p.getY(), lines[0][0].getY(), 1e-9) << p.getX();
        EXPECT_NEAR(p.getY(), 5.0, 0.1) << p.getX();
    }

    // No centre line, no result or no outline answers false.
    RoadOutlineRepair_A empty;
    // Cleared first, so that an error found afterwards can only come from the call below.
    LastError::clear();
    EXPECT_FALSE(empty.outputRepairedRoadOutline(results));
    EXPECT_TRUE(LastError::has());
    // With the centre line set, the outline is the one input still lacking, and the answer must
    // stay false.
    empty.setRoadCenterLine(centre);
    EXPECT_FALSE(empty.outputRepairedRoadOutline(results));
}

} // namespace
} // namespace CartoOperatorTests
