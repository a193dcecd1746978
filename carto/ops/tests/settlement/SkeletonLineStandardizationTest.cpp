/*
 * Checks that SkeletonLineStandardization turns a line parallel to the rectangle it crosses when
 * the angle between them is small enough, and otherwise writes it unchanged. The fixture stores
 * rectangles and lines, runs the op between create() and destroy(), releases the result and reads
 * the file twice, once for the number of features and once for the lines. The code of the source
 * line comes back as the height of a ReadLine.
 */
#include "../building/BuildingLayerSupport.h"

#include <CartoOps/settlement/SkeletonLineStandardization.h>

#include <StoreCore/LastError.h>

#include <cmath>

namespace CartoOpsTests {
namespace {

using namespace Vel::CartoKernel;

// A 100 x 20 rectangle centred on (cx, cy) whose long sides run along the
// direction.
Geometries::Polygon* standardizeRectangle(double cx, double cy, double degrees)
{
    // The first corner is reached from the centre by going 50 back along the direction and 10 back
    // across it. Around (0, 0), with the direction along x and the cross direction along y, the
    // corners are (-50, -10), (50, -10), (50, 10) and (-50, 10).
    const auto a = pointAlong(pointAlong({cx, cy}, degrees, -50.0), degrees + 90.0, -10.0);
    const auto b = pointAlong(a, degrees, 100.0);
    const auto c = pointAlong(b, degrees + 90.0, 20.0);
    const auto d = pointAlong(a, degrees + 90.0, 20.0);
    return Geometries::GeometryFactory::createPolygon(ring({a, b, c, d, a}), true);
}

class SkeletonLineStandardizationTest : public BuildingLayerTest {
protected:
    // A 30-long line through (cx, cy) at the direction, against the
    // rectangles; the lines written.
    std::vector<ReadLine> standardize(const std::vector<Geometries::Polygon*>& shapes,
        const std::vector<Geometries::Geometry*>& skeletons, double epsilon)
    {
        std::vector<BuildingRow> rows;
        for (Geometries::Polygon* shape : shapes)
            rows.push_back({1, 1, 1, shape});
        StorePtr polygons = buildings("polygons", rows);
        StorePtr lines = layer("lines", Geometries::GeometryType_MultiLineString);
        double code = 0;
        for (Geometries::Geometry* skeleton : skeletons)
            addFeature(lines.get(), {++code}, skeleton);
        lines->ResetReading();
        StorePtr result = resultLike(lines.get(), "result");
        // Made by create() and given back through destroy(), which also sets the pointer to null.
        SkeletonLineStandardization* op = SkeletonLineStandardization::create();
        op->setLineLayer(lines.get());
        op->setPolygonLayer(polygons.get());
        op->setResultLayer(result.get());
        // A negative value leaves the op's own default in place. Zero is passed on, and there it
        // means no limit.
        if (epsilon >= 0.0)
            op->setRotateAngleEpsilon(epsilon);
        EXPECT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
        SkeletonLineStandardization::destroy(op);
        result.reset();
        m_featuresWritten = readFeatures(path("result.shp")).size();
        return readLines(path("result.shp"), "code");
    }
    Geometries::LineString* through(std::pair<double, double> centre, double degrees)
    {
        // Going 15 to both sides makes the centre the midpoint of the line, which the tests rely
        // on when they check what it was turned about.
        return line({pointAlong(centre, degrees, -15.0), pointAlong(centre, degrees, 15.0)});
    }
    // Features and lines are counted apart, so that parts written as features of their own can be
    // told from one feature with several parts.
    std::size_t m_featuresWritten = 0;
};

TEST_F(SkeletonLineStandardizationTest, SmallTurnsMadeAboutTheMiddleLargeOnesLeft)
{
    struct Case {
        const char* name;
        double rectangle;
        double line;
        double epsilon;  // below 0: the default
        double expected;
    };
    // The default limit lets a turn of 5 degrees through and stops one of 40. The last case also
    // differs by 5 degrees, but a rectangle along the axes turns nothing, so the line stays at 5.
    const Case cases[] = {
        {"5 degrees: parallel", 30.0, 35.0, -1.0, 30.0},
        {"5 degrees the other way", 30.0, 25.0, -1.0, 30.0},
        {"40 degrees: kept", 30.0, 70.0, -1.0, 70.0},
        {"40 degrees, no limit", 30.0, 70.0, 0.0, 30.0},
        {"axis rectangle: kept", 0.0, 5.0, -1.0, 5.0},
    };
    for (const Case& c : cases) {
        const std::vector<ReadLine> written
            = standardize({standardizeRectangle(0, 0, c.rectangle)}, {through({2, 1}, c.line)}, c.epsilon);
        ASSERT_EQ(written.size(), 1u) << c.name;
        EXPECT_NEAR(lineDirectionDegrees(written[0]), c.expected, 1e-6) << c.name;
        const auto& a = written[0].points.front();
        const auto& b = written[0].points.back();
        // The midpoint must still be (2, 1), not the centre of the rectangle at (0, 0), and the
        // length still 30: the line is turned, neither moved nor stretched.
        EXPECT_NEAR((a.first + b.first) / 2.0, 2.0, 1e-9) << c.name;
        EXPECT_NEAR((a.second + b.second) / 2.0, 1.0, 1e-9) << c.name;
        EXPECT_NEAR(std::hypot(b.first - a.first, b.second - a.second), 30.0, 1e-9) << c.name;
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directory(m_folder);
    }
}

TEST_F(SkeletonLineStandardizationTest, EveryPartWrittenOnceAlsoWhereNoPolygonIsCrossed)
{
    // The first part crosses the rectangle and is 5 degrees off; the second has the same direction
    // but lies far from it.
    Geometries::MultiLineString* mixed = Geometries::GeometryFactory::createMultiLineString();
    mixed->addGeometry(through({2, 1}, 35.0), true);
    mixed->addGeometry(through({500, 500}, 35.0), true);
    const std::vector<ReadLine> written = standardize(
        {standardizeRectangle(0, 0, 30.0)}, {mixed, through({-400, 300}, 50.0)}, -1.0);
    ASSERT_EQ(written.size(), 3u);
    // As many features as lines: the two parts of the multi line are written separately.
    EXPECT_EQ(m_featuresWritten, 3u);
    // The lone far line goes out at once, the parts of the first after it.
    EXPECT_EQ(written[0].height, 2.0);
    EXPECT_NEAR(lineDirectionDegrees(written[0]), 50.0, 1e-6);
    EXPECT_EQ(written[1].height, 1.0);
    EXPECT_NEAR(lineDirectionDegrees(written[1]), 30.0, 1e-6);
    EXPECT_EQ(written[2].height, 1.0);
    // The far part keeps its 35 degrees although the other part of the same feature was turned to
    // 30.
    EXPECT_NEAR(lineDirectionDegrees(written[2]), 35.0, 1e-6);
}

TEST_F(SkeletonLineStandardizationTest, ALayerOfPolygonsIsRefused)
{
    StorePtr polygons = buildings("polygons", {{1, 1, 1, standardizeRectangle(0, 0, 30.0)}});
    StorePtr result = resultLike(polygons.get(), "result");
    SkeletonLineStandardization* op = SkeletonLineStandardization::create();
    // The same polygon layer serves as line layer and as polygon layer; it is the geometry type of
    // the first that must be refused.
    op->setLineLayer(polygons.get());
    op->setPolygonLayer(polygons.get());
    op->setResultLayer(result.get());
    Vel::StoreCore::LastError::clear();
    EXPECT_FALSE(op->process());
    EXPECT_TRUE(Vel::StoreCore::LastError::has());
    SkeletonLineStandardization::destroy(op);
    EXPECT_EQ(op, nullptr);
    result.reset();
    EXPECT_TRUE(readFeatures(path("result.shp")).empty());
}

} // namespace
} // namespace CartoOpsTests
