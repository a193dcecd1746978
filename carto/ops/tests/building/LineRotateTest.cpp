/*
 * Turns building lines to run parallel or perpendicular to a nearby road and checks the direction,
 * place, length and code of the lines written. The tests give LineRotate a road layer, a line
 * layer and a result layer, set buffer, angle threshold and base point, and run process. The
 * result layer is released before its shapefile is read back. Two rules, the perpendicular turn
 * and the search for the nearest road vertex, are also checked directly as free functions.
 */
#include "BuildingLayerSupport.h"

#include <CartoOps/building/LineRotate.h>

#include <StoreCore/LastError.h>

#include <cmath>

namespace CartoOpsTests {
namespace {

using namespace Vel::CartoKernel;

class LineRotateTest : public BuildingLayerTest {
protected:
    // A road along the direction through the origin, 200 long, and a
    // building line of 10 starting offset (3) beside its middle at the given
    // angle.
    std::vector<ReadLine> rotateOne(double roadDegrees, double lineDegrees, std::uint64_t mode = 1,
        double buffer = 5.0, double threshold = 0.35, double offset = 3.0)
    {
        StorePtr road = roads("roads", {{pointAlong({0, 0}, roadDegrees, -100), pointAlong({0, 0}, roadDegrees, 100)}});
        // The line starts on the left of the road's direction, at a right angle to it from the
        // road's middle. The tests repeat this sum to know where the line should still begin.
        const auto start = pointAlong({0, 0}, roadDegrees + 90.0, offset);
        StorePtr lines = layer("lines", Geometries::GeometryType_LineString);
        addFeature(lines.get(), {7}, line({start, pointAlong(start, lineDegrees, 10.0)}));
        lines->ResetReading();
        StorePtr result = resultLike(lines.get(), "result");
        LineRotate* op = LineRotate::create();
        op->setRoadLayer(road.get());
        op->setBuildingLineLayer(lines.get());
        op->setResultLayer(result.get());
        op->setBufferDis(buffer);
        op->setAngleThreshhold(threshold);
        op->setBasePointMode(mode);
        // An EXPECT and not an ASSERT, because this method returns a value, and so the object is
        // still destroyed when process fails.
        EXPECT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
        LineRotate::destroy(op);
        // Releases the result layer first, since the next step reads its file by path.
        result.reset();
        return readLines(path("result.shp"), "code");
    }
};

TEST_F(LineRotateTest, TurnsParallelOrPerpendicularAboutTheStartOrLeavesAxisLines)
{
    struct Case {
        const char* name;
        double road;
        double line;
        double expected;  // direction written, degrees in [0, 180)
    };
    // A road at 20 and a line at 80 differ by 60, so the line turns on to 20 + 90 = 110. For a
    // road at 50 and a line at 170 the perpendicular is 140, reached by turning back 30. A line at
    // 100 beside a road at 90 is only 10 off, yet it stays, because the road is vertical.
    const Case cases[] = {
        {"10 degrees: parallel", 30.0, 40.0, 30.0},
        {"10 degrees the other way: parallel", 30.0, 20.0, 30.0},
        {"60 degrees: perpendicular", 20.0, 80.0, 110.0},
        {"60 degrees the other way: perpendicular", 50.0, 170.0, 140.0},
        {"horizontal line: kept", 30.0, 0.0, 0.0},
        {"vertical road: kept", 90.0, 100.0, 100.0},
    };
    for (const Case& c : cases) {
        const std::vector<ReadLine> written = rotateOne(c.road, c.line);
        ASSERT_EQ(written.size(), 1u) << c.name;
        EXPECT_NEAR(lineDirectionDegrees(written[0]), c.expected, 1e-6) << c.name;
        // readLines was asked for the code field, so height holds the code 7 given in rotateOne.
        EXPECT_EQ(written[0].height, 7.0) << c.name;
        // Turned about the start, whose place is kept, and kept in length.
        const auto start = pointAlong({0, 0}, c.road + 90.0, 3.0);
        EXPECT_NEAR(written[0].points.front().first, start.first, 1e-9) << c.name;
        EXPECT_NEAR(written[0].points.front().second, start.second, 1e-9) << c.name;
        const auto& a = written[0].points.front();
        const auto& b = written[0].points.back();
        EXPECT_NEAR(std::hypot(b.first - a.first, b.second - a.second), 10.0, 1e-9) << c.name;
        // Each rotateOne call uses the same layer names, so the folder is emptied and made again
        // for the next one.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directory(m_folder);
    }
}

TEST_F(LineRotateTest, MiddleModeTurnsAboutTheMiddleAndFarLinesStay)
{
    const std::vector<ReadLine> middle = rotateOne(30.0, 40.0, 2);
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_NEAR(lineDirectionDegrees(middle[0]), 30.0, 1e-6);
    const auto start = pointAlong({0, 0}, 120.0, 3.0);
    // Halfway along the line of 10 as it was before the turn, which is the point that mode 2 has
    // to keep.
    const auto centre = pointAlong(start, 40.0, 5.0);
    EXPECT_NEAR((middle[0].points.front().first + middle[0].points.back().first) / 2.0, centre.first, 1e-9);
    EXPECT_NEAR((middle[0].points.front().second + middle[0].points.back().second) / 2.0, centre.second, 1e-9);
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directory(m_folder);

    // The road lies 30 from the line: a buffer of 5 finds none.
    const std::vector<ReadLine> far = rotateOne(30.0, 40.0, 1, 5.0, 0.35, 30.0);
    ASSERT_EQ(far.size(), 1u);
    // A line without a road in reach is still written, in its old direction.
    EXPECT_NEAR(lineDirectionDegrees(far[0]), 40.0, 1e-6);
}

TEST_F(LineRotateTest, MultipartLinesGiveOneFeatureAPartEachWithTheSourceValues)
{
    StorePtr road = roads("roads", {{pointAlong({0, 0}, 30.0, -100), pointAlong({0, 0}, 30.0, 100)}});
    StorePtr lines = layer("lines", Geometries::GeometryType_MultiLineString);
    const auto near1 = pointAlong({0, 0}, 120.0, 3.0);
    const auto near2 = pointAlong(pointAlong({0, 0}, 30.0, 50.0), 120.0, 3.0);
    // More than 600 from the nearest road end, so a buffer of 5 cannot reach it.
    const std::pair<double, double> far = {500.0, 500.0};
    Geometries::MultiLineString* both = Geometries::GeometryFactory::createMultiLineString();
    both->addGeometry(line({near1, pointAlong(near1, 40.0, 10.0)}), true);
    both->addGeometry(line({near2, pointAlong(near2, 25.0, 10.0)}), true);
    addFeature(lines.get(), {3}, both);
    Geometries::MultiLineString* oneFar = Geometries::GeometryFactory::createMultiLineString();
    oneFar->addGeometry(line({near1, pointAlong(near1, 40.0, 10.0)}), true);
    oneFar->addGeometry(line({far, pointAlong(far, 40.0, 10.0)}), true);
    addFeature(lines.get(), {4}, oneFar);
    lines->ResetReading();
    StorePtr result = resultLike(lines.get(), "result");
    LineRotate* op = LineRotate::create();
    op->setRoadLayer(road.get());
    op->setBuildingLineLayer(lines.get());
    op->setResultLayer(result.get());
    op->setBufferDis(5.0);
    op->setAngleThreshhold(0.35);
    EXPECT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
    LineRotate::destroy(op);
    result.reset();
    const std::vector<ReadLine> written = readLines(path("result.shp"), "code");
    // Written in source order, part by part: the far part once, unturned.
    ASSERT_EQ(written.size(), 4u);
    // Counts the features themselves, which shows that each part became its own feature and not a
    // part of a multipart one.
    EXPECT_EQ(readFeatures(path("result.shp")).size(), 4u);
    const double codes[] = {3, 3, 4, 4};
    // The near parts, at 40 and 25, both turn to the road's 30. Only the far part of the second
    // feature keeps its 40.
    const double directions[] = {30, 30, 30, 40};
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].height, codes[i]) << i;
        EXPECT_NEAR(lineDirectionDegrees(written[i]), directions[i], 1e-6) << i;
    }
}

TEST_F(LineRotateTest, RefusesWhatItCannotTurnBeforeWriting)
{
    StorePtr road = roads("roads", {{{0, 0}, {100, 50}}});
    StorePtr polygons = buildings("polygons", {{1, 1, 1, rectangle(0, 2, 10, 4)}});
    StorePtr lines = layer("lines", Geometries::GeometryType_LineString);
    // Close to the road, and neither is this line horizontal nor the road vertical, so it could be
    // turned. The last case therefore fails on the insert alone.
    addFeature(lines.get(), {1}, line({{10, 8}, {20, 12}}));
    lines->ResetReading();
    struct Case {
        const char* name;
        Vel::StoreCore::DataStore* source;
        std::uint64_t mode;
        bool readOnly;
    };
    const Case cases[] = {
        {"polygon layer", polygons.get(), 1, false},
        {"mode without a base point", lines.get(), 4, false},
        {"refused insert", lines.get(), 1, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "result" + std::to_string(n++);
        StorePtr result = c.readOnly ? readOnlyLike(lines.get(), name) : resultLike(c.source, name);
        LineRotate* op = LineRotate::create();
        op->setRoadLayer(road.get());
        op->setBuildingLineLayer(c.source);
        op->setResultLayer(result.get());
        op->setBufferDis(20.0);
        op->setBasePointMode(c.mode);
        Vel::StoreCore::LastError::clear();
        EXPECT_FALSE(op->process()) << c.name;
        EXPECT_TRUE(Vel::StoreCore::LastError::has()) << c.name;
        LineRotate::destroy(op);
        EXPECT_EQ(op, nullptr);
        result.reset();
        if (!c.readOnly) {
            EXPECT_TRUE(readLines(path(name + ".shp"), "code").empty()) << c.name;
        }
    }
}

TEST(LineRotateRules, PerpendicularTurnAndNearestRoadVertex)
{
    // A start value that shows whether the call wrote to it: with a first angle of a right angle
    // it must stay 5.
    double out = 5.0;
    perpendicularRotationAngle(M_PI / 2.0, 1.0, 0.3, &out);
    EXPECT_EQ(out, 5.0);
    perpendicularRotationAngle(0.4, 0.6, 0.2, &out);
    EXPECT_NEAR(out, 2.0 * M_PI - (M_PI / 2.0 - 0.2), 1e-12);
    perpendicularRotationAngle(0.6, 0.4, 0.2, &out);
    // With a difference of 0.2 the turn is 1.5708 - 0.2 = 1.3708 when the first angle is the
    // larger one. When it is the smaller one, as above, the turn is the full circle less that,
    // about 4.9124.
    EXPECT_NEAR(out, M_PI / 2.0 - 0.2, 1e-12);

    Geometries::LineString* road = Geometries::GeometryFactory::createLineString();
    for (int i = 0; i <= 10; ++i)
        road->appendPoint(i * 10.0, 0.0);
    double distance = 0.0;
    std::size_t index = 0;
    // Far from every vertex: the window grows until it finds one.
    ASSERT_TRUE(findNearestRoadVertex(Geometries::Point(34.0, 500.0), road, 1.0, distance, index));
    EXPECT_EQ(index, 3u);  // the foot lies on the segment after vertex 3
    // The distance is squared and measured to the foot at (34, 0): 250000, where vertex 3 itself
    // would give 250016.
    EXPECT_NEAR(distance, 500.0 * 500.0, 1e-6);
    ASSERT_TRUE(findNearestRoadVertex(Geometries::Point(-5.0, 1.0), road, 0.0, distance, index));
    EXPECT_EQ(index, 0u);
    // The point lies before the road's start, so the distance is taken to vertex 0: 25 + 1 = 26. A
    // start window of 0 still finds it.
    EXPECT_NEAR(distance, 26.0, 1e-9);
    EXPECT_FALSE(findNearestRoadVertex(Geometries::Point(0, 0), nullptr, 1.0, distance, index));
    Geometries::GeometryFactory::destoryGeometry(road);
}

} // namespace
} // namespace CartoOpsTests
