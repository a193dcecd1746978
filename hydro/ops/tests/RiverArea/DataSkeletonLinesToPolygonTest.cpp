// Centre lines in river polygons: the layer checks, extract layer k paired
// with polygon layer k and written into result k or the last, one write per
// polygon part, one feature per result arc where two rivers meet in a
// polygon, and lines that only cross a polygon left out.

#include "HydroOpsTestSupport.h"

#include <HydroOps/RiverArea/DataSkeletonLinesToPolygon.h>

#include <StoreCore/LastError.h>

namespace {

using namespace HydroOpsTestSupport;
using Vel::HydroOps::DataSkeletonLinesToPolygon;

class DataSkeletonLinesToPolygonTest : public HydroOpsFolderTest {
protected:
    DataStore* polygons(const std::string& name, const std::vector<TextRow>& rows)
    {
        return textLayer(name, Geometries::GeometryType_Polygon, {"NAME", "TAG"}, rows);
    }
    DataStore* named(const std::string& name, const std::vector<TextRow>& rows)
    {
        return textLayer(name, Geometries::GeometryType_LineString, {"NAME", "TAG"}, rows);
    }
    DataStore* result(const std::string& name) { return named(name, {}); }

    static DataSkeletonLinesToPolygon* configured()
    {
        DataSkeletonLinesToPolygon* op = DataSkeletonLinesToPolygon::create();
        op->setTopoProcessType(63);
        op->setScaleEpsilon(1.0);
        op->setAngleEpsilon(0.17);
        op->addNameFields("NAME");
        return op;
    }
};

const char* const kRiverBox = "POLYGON ((0 0, 100 0, 100 20, 0 20, 0 0))";
const char* const kRiverBoxCentre = "LINESTRING (5 10, 95 10)";

// The same box with a vertex every 5 units along its long sides, so that its
// triangles are narrow and a river across it covers only a few of them.
std::string denseRiverBox()
{
    std::string ring = "POLYGON ((";
    for (int x = 0; x <= 100; x += 5)
        ring += std::to_string(x) + " 0, ";
    for (int x = 100; x >= 0; x -= 5)
        ring += std::to_string(x) + " 20, ";
    return ring + "0 0))";
}

TEST_F(DataSkeletonLinesToPolygonTest, ExtractLayersPairWithPolygonLayersAndTheirResults)
{
    // Pair k: the box moved up by 100 k, its centre line, tag "pk".
    std::vector<DataStore*> extract;
    std::vector<DataStore*> boxes;
    for (int k = 0; k < 3; ++k) {
        const double y = 100.0 * k;
        const std::string box = "POLYGON ((0 " + std::to_string(y) + ", 100 " + std::to_string(y) + ", 100 "
                                + std::to_string(y + 20) + ", 0 " + std::to_string(y + 20) + ", 0 "
                                + std::to_string(y) + "))";
        boxes.push_back(polygons("box" + std::to_string(k), {{box, {"lake", "p" + std::to_string(k)}}}));
        extract.push_back(lines("centre" + std::to_string(k),
                                {"LINESTRING (5 " + std::to_string(y + 10) + ", 95 " + std::to_string(y + 10) + ")"}));
    }
    DataStore* first = result("first");
    DataStore* second = result("second");

    // Two extract layers for one polygon layer: refused, nothing written.
    DataSkeletonLinesToPolygon* refused = configured();
    refused->addExtractLineLayer(extract[0]);
    refused->addExtractLineLayer(extract[1]);
    refused->addSrsPolygonLayer(boxes[0]);
    refused->addResultLayer(first);
    StoreCore::LastError::clear();
    EXPECT_FALSE(refused->process());
    EXPECT_TRUE(StoreCore::LastError::has());
    EXPECT_EQ(featureCount(first), 0);
    DataSkeletonLinesToPolygon::destroy(refused);
    EXPECT_EQ(refused, nullptr);

    DataSkeletonLinesToPolygon* op = configured();
    for (int k = 0; k < 3; ++k) {
        op->addExtractLineLayer(extract[static_cast<std::size_t>(k)]);
        op->addSrsPolygonLayer(boxes[static_cast<std::size_t>(k)]);
    }
    op->addResultLayer(first);
    op->addResultLayer(second);
    EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
    EXPECT_EQ(rowsOf(first, {"TAG"}), (std::multiset<std::string>{"p0"}));
    EXPECT_EQ(rowsOf(second, {"TAG"}), (std::multiset<std::string>{"p1", "p2"}));
    DataSkeletonLinesToPolygon::destroy(op);
}

TEST_F(DataSkeletonLinesToPolygonTest, EachPartOfAMultipolygonIsWrittenOnItsOwn)
{
    DataStore* box = polygons("box", {{"MULTIPOLYGON (((0 0, 100 0, 100 20, 0 20, 0 0)), "
                                       "((0 100, 100 100, 100 120, 0 120, 0 100)))",
                                       {"lake", "both"}}});
    DataStore* centre = lines("centre", {"LINESTRING (5 10, 95 10)", "LINESTRING (5 110, 95 110)"});
    DataStore* out = result("out");
    DataSkeletonLinesToPolygon* op = configured();
    op->addExtractLineLayer(centre);
    op->addSrsPolygonLayer(box);
    op->addResultLayer(out);
    EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
    EXPECT_EQ(rowsOf(out, {"NAME", "TAG"}), (std::multiset<std::string>{"lake|both", "lake|both"}));
    EXPECT_NEAR(totalLength(out), 180.0, 1e-9);
    DataSkeletonLinesToPolygon::destroy(op);
}

TEST_F(DataSkeletonLinesToPolygonTest, BufferAndTrianglesOfEveryPartAreWrittenBesideTheLines)
{
    // The buffer write replaces the polygon feature's geometry: the second
    // part must still be read from the polygon as it was.
    DataStore* box = polygons("box", {{"MULTIPOLYGON (((0 0, 100 0, 100 20, 0 20, 0 0)), "
                                       "((0 100, 100 100, 100 120, 0 120, 0 100)))",
                                       {"lake", "both"}}});
    DataStore* rivers = named("rivers", {{"LINESTRING (40 -30, 40 40)", {"Rhein", "r1"}},
                                         {"LINESTRING (40 90, 40 130)", {"Rhein", "r2"}}});
    DataStore* centre = lines("centre", {"LINESTRING (5 10, 95 10)", "LINESTRING (5 110, 95 110)"});
    DataStore* out = result("out");
    DataStore* buffers = polygons("buffers", {});
    DataStore* triangles = polygons("triangles", {});
    DataSkeletonLinesToPolygon* op = configured();
    op->addOrigialLineLayer(rivers);
    op->addExtractLineLayer(centre);
    op->addSrsPolygonLayer(box);
    op->addResultLayer(out);
    op->setBufferPolygonLayer(buffers);
    op->setDelaunayLayer(triangles);
    EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
    EXPECT_EQ(featureCount(buffers), 2);
    // Two triangles for each box.
    EXPECT_EQ(featureCount(triangles), 4);
    EXPECT_EQ(firstInvalidGeometry(buffers), "");
    DataSkeletonLinesToPolygon::destroy(op);
}

TEST_F(DataSkeletonLinesToPolygonTest, LinesThatOnlyCrossThePolygonAreNotUsed)
{
    DataStore* box = polygons("box", {{kRiverBox, {"lake", "box"}}});
    // The second line runs through the box, its middle far below it.
    DataStore* centre = lines("centre", {kRiverBoxCentre, "LINESTRING (-50 10, 50 10, 50 -300)"});
    DataStore* out = result("out");
    DataSkeletonLinesToPolygon* op = configured();
    op->addExtractLineLayer(centre);
    op->addSrsPolygonLayer(box);
    op->addResultLayer(out);
    EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
    EXPECT_EQ(featureCount(out), 1);
    EXPECT_NEAR(totalLength(out), 90.0, 1e-9);
    DataSkeletonLinesToPolygon::destroy(op);
}

TEST_F(DataSkeletonLinesToPolygonTest, TwoRiverNamesInAPolygonGiveOneFeaturePerResultArc)
{
    // extend: how far cut ends are lengthened back onto the rivers (0: not
    // at all, so the shift finds no river beside the arcs); rows: the TAG of
    // every written feature; length: their total.
    struct Case {
        const char* name;
        std::vector<TextRow> rivers;
        double extend;
        std::multiset<std::string> rows;
        double length;
    };
    const std::vector<Case> cases = {
        {"one name: the polygon's attributes",
         {{"LINESTRING (42 -30, 42 40)", {"Rhein", "r1"}}, {"LINESTRING (72 -30, 72 40)", {"Rhein", "r2"}}},
         15, {"box"}, 90},
        {"two names across the box: the rivers' attributes",
         {{"LINESTRING (42 -30, 42 40)", {"Rhein", "r1"}}, {"LINESTRING (72 -30, 72 40)", {"Samina", "r2"}}},
         15, {"r1", "r2", "r2"}, 90},
        {"two names, cut ends left short: one feature per arc, the polygon's attributes",
         {{"LINESTRING (42 -30, 42 40)", {"Rhein", "r1"}}, {"LINESTRING (72 -30, 72 40)", {"Samina", "r2"}}},
         0, {"box", "box", "box"}, 80},
        {"two names entering from opposite sides: the rivers' attributes",
         {{"LINESTRING (30 -4, 30 14)", {"Rhein", "r1"}}, {"LINESTRING (70 24, 70 6)", {"Samina", "r2"}}},
         15, {"r1", "r2", "r2"}, 90},
    };
    int n = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string tag = std::to_string(n++);
        DataStore* box = polygons("box" + tag, {{denseRiverBox(), {"lake", "box"}}});
        DataStore* rivers = named("rivers" + tag, test.rivers);
        DataStore* centre = lines("centre" + tag, {kRiverBoxCentre});
        DataStore* out = result("out" + tag);
        DataSkeletonLinesToPolygon* op = configured();
        op->setExtendDistanceEpsilon(test.extend);
        op->addOrigialLineLayer(rivers);
        op->addExtractLineLayer(centre);
        op->addSrsPolygonLayer(box);
        op->addResultLayer(out);
        EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
        EXPECT_EQ(rowsOf(out, {"TAG"}), test.rows);
        EXPECT_NEAR(totalLength(out), test.length, 1e-9);
        DataSkeletonLinesToPolygon::destroy(op);
    }
}

} // namespace
