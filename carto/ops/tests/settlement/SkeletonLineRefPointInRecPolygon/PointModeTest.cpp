/*
 * Runs SkeletonLineRefPointInRecPolygon without setting a mode style and checks the lines it draws
 * through reference points inside a rectangle. The fixture writes one rectangle and a layer of
 * points, runs the op, releases the line store and reads the written shapefile back. The field
 * "code" comes back as the height of a ReadLine, which lets a test tell which point feature a line
 * belongs to. Notes and LastError are shared by the whole process, so they are cleared just before
 * a run whose messages are checked.
 */
#include "RefPointLayerSupport.h"

#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::SkeletonLineRefPointInRecPolygon;

class RefPointModeTest : public RefPointLayerTest {
protected:
    // The points (codes 1, 2, ...) against the one rectangle; the lines.
    std::vector<ReadLine> linesThrough(Geometries::Polygon* rectangle, const std::vector<Geometries::Geometry*>& points)
    {
        StorePtr rectangles = refPointShapes("rectangles", {rectangle});
        StorePtr pointLayer = layer("points", Geometries::GeometryType_MultiPoint);
        // The pre-increment gives the first point code 1, the second code 2, and so on.
        double code = 0;
        for (Geometries::Geometry* point : points)
            addFeature(pointLayer.get(), {++code}, point);
        pointLayer->ResetReading();
        StorePtr lines = layer("lines", Geometries::GeometryType_LineString);
        auto* op = new SkeletonLineRefPointInRecPolygon();
        op->setRecPolygonLayer(refPointLayers({rectangles.get()}));
        op->setPointLayer(refPointLayers({pointLayer.get()}));
        op->setResLineLayer(refPointLayers({lines.get()}));
        // Cleared here so that a test can count the notes of this run alone after the call.
        Vel::StoreCore::Notes::clear();
        EXPECT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
        op->dispose();
        // The store has to be let go before its file is opened again for reading.
        lines.reset();
        return readLines(path("lines.shp"), "code");
    }
    // A multipoint of one member, as the layer holds multipoints.
    static Geometries::Geometry* at(double x, double y)
    {
        Geometries::MultiPoint* point = Geometries::GeometryFactory::createMultiPoint();
        point->addGeometry(Geometries::GeometryFactory::createPoint(x, y), true);
        return point;
    }
};

TEST_F(RefPointModeTest, ALineFromShortSideToShortSideThroughThePoint)
{
    // The expected line is parallel to the longer sides. For the first case the sides are 20 and
    // 100 long, so the line through (30, 5) goes from (0, 5) to (100, 5). In the square neither
    // side is longer, and the case fixes which pair of sides the line joins.
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> corners;
        std::pair<double, double> point;
        std::pair<double, double> from;
        std::pair<double, double> to;
        bool ends;  // whether from and to are checked
    };
    const Case cases[] = {
        {"short side first", {{0, 0}, {0, 20}, {100, 20}, {100, 0}}, {30, 5}, {0, 5}, {100, 5}, true},
        // Shapefiles keep outer rings clockwise: these rings are stored as
        // given.
        {"long side first", {{0, 20}, {100, 20}, {100, 0}, {0, 0}}, {30, 5}, {100, 5}, {0, 5}, true},
        {"square: p1-p0 to p2-p3", {{0, 0}, {0, 50}, {50, 50}, {50, 0}}, {10, 20}, {0, 20}, {50, 20}, true},
        {"turned rectangle", {{0, 0}, {60, 80}, {44, 92}, {-16, 12}}, {20, 30}, {0, 0}, {0, 0}, false},
    };
    // The turned rectangle has sides (60, 80) and (-16, 12), that is 100 and 20 long, so its line
    // must be 100 long although its ends are not listed.
    for (const Case& c : cases) {
        const std::vector<ReadLine> written = linesThrough(refPointPolygon(c.corners), {at(c.point.first, c.point.second)});
        ASSERT_EQ(written.size(), 1u) << c.name;
        ASSERT_EQ(written[0].points.size(), 2u) << c.name;
        auto a = written[0].points.front();
        auto b = written[0].points.back();
        // The direction of the written line is left open: when its first point is not the expected
        // start, the ends are exchanged before they are compared.
        if (c.ends && std::hypot(a.first - c.from.first, a.second - c.from.second) > 1e-6)
            std::swap(a, b);
        const double side = std::hypot(c.corners[1].first - c.corners[0].first, c.corners[1].second - c.corners[0].second);
        const double other = std::hypot(c.corners[2].first - c.corners[1].first, c.corners[2].second - c.corners[1].second);
        EXPECT_NEAR(refPointLength(written[0]), std::max(side, other), 1e-6) << c.name;
        // Through the point: it lies on the line.
        const double cross = (b.first - a.first) * (c.point.second - a.second) - (b.second - a.second) * (c.point.first - a.first);
        // The cross product is the length of the line times the distance of the point from it. At
        // length 100 the tolerance of 1e-6 thus allows a distance of 1e-8, whichever way the line
        // runs.
        EXPECT_NEAR(cross, 0.0, 1e-6) << c.name;
        if (c.ends) {
            EXPECT_NEAR(a.first, c.from.first, 1e-9) << c.name;
            EXPECT_NEAR(a.second, c.from.second, 1e-9) << c.name;
            EXPECT_NEAR(b.first, c.to.first, 1e-9) << c.name;
            EXPECT_NEAR(b.second, c.to.second, 1e-9) << c.name;
        }
        EXPECT_EQ(written[0].height, 1.0) << c.name;
        // The next case creates layers of the same names, so it starts from an empty folder.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directory(m_folder);
    }
}

TEST_F(RefPointModeTest, BoundaryAndOutsidePointsGiveNoLineMultipointsOneEach)
{
    // Two members lie inside, at (10, 5) and (60, 15), and one far outside at (500, 5). With the
    // boundary point (30, 0) and the outside point (300, 300), two of the five points give a line.
    Geometries::MultiPoint* members = Geometries::GeometryFactory::createMultiPoint();
    members->addGeometry(Geometries::GeometryFactory::createPoint(10, 5), true);
    members->addGeometry(Geometries::GeometryFactory::createPoint(500, 5), true);
    members->addGeometry(Geometries::GeometryFactory::createPoint(60, 15), true);
    const std::vector<ReadLine> written
        = linesThrough(refPointPolygon({{0, 0}, {100, 0}, {100, 20}, {0, 20}}), {at(30, 0), members, at(300, 300)});
    ASSERT_EQ(written.size(), 2u);
    // The only rectangle has code 1, so the 2 shows that the code is taken from the point feature,
    // here the multipoint.
    EXPECT_EQ(written[0].height, 2.0);
    EXPECT_EQ(written[1].height, 2.0);
    EXPECT_NEAR(written[0].points.front().second, 5.0, 1e-9);
    EXPECT_NEAR(written[1].points.front().second, 15.0, 1e-9);
    // The boundary point is no news; the two outside points are.
    ASSERT_EQ(Vel::StoreCore::Notes::lines().size(), 1u);
    EXPECT_NE(Vel::StoreCore::Notes::lines()[0].find("search res is empty!"), std::string::npos);
    // Both outside points, (500, 5) and (300, 300), are counted in one note. The leading blank
    // keeps a number such as 12 from matching.
    EXPECT_NE(Vel::StoreCore::Notes::lines()[0].find(" 2 points"), std::string::npos);
}

TEST_F(RefPointModeTest, ShortLayerListsDoNothingAndSayWhy)
{
    StorePtr rectangles = refPointShapes("rectangles", {refPointPolygon({{0, 0}, {100, 0}, {100, 20}, {0, 20}})});
    StorePtr points = layer("points", Geometries::GeometryType_Point);
    addFeature(points.get(), {1}, Geometries::GeometryFactory::createPoint(30, 5));
    points->ResetReading();
    StorePtr lines = layer("lines", Geometries::GeometryType_LineString);
    SkeletonLineRefPointInRecPolygon op;
    op.setRecPolygonLayer(refPointLayers({rectangles.get()}));
    // Two point layers and two line layers stand against a single rectangle layer, and the op must
    // refuse lists that do not pair up.
    op.setPointLayer(refPointLayers({points.get(), points.get()}));
    op.setResLineLayer(refPointLayers({lines.get(), lines.get()}));
    Vel::StoreCore::LastError::clear();
    EXPECT_FALSE(op.process());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
    // The list given to the op still names this store, so a new line list has to be set before the
    // op runs again.
    lines.reset();
    EXPECT_TRUE(readLines(path("lines.shp"), "code").empty());

    // A result layer that refuses the lines fails the call.
    StorePtr refusing = readOnlyLike(points.get(), "refusing");
    // Back to one point layer for the one rectangle layer, so that the lengths of the lists agree
    // and the failure comes from the result layer.
    op.setPointLayer(refPointLayers({points.get()}));
    op.setResLineLayer(refPointLayers({refusing.get()}));
    Vel::StoreCore::LastError::clear();
    EXPECT_FALSE(op.process());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
}

} // namespace
} // namespace CartoOpsTests
