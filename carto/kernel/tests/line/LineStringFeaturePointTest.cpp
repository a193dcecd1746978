// Feature points of lines: the angle filter, bisector and segment
// directions, ring start vertices, sample spacing, middle points between
// given points, preparation of the working line and the failures.

#include <CartoKernel/line/LineStringFeaturePoint.h>

#include "support/OwnedGeometry.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineStringFeaturePoint;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;
using KernelTest::OwnedLine;

const double kPi = 3.14159265358979323846;

// Serves lines written out as coordinate pairs; the overload below takes generated points. The
// returned handle owns the line, so it must outlive any object that is given the bare pointer.
OwnedLine makeLine(std::initializer_list<std::pair<double, double>> xy)
{
    GeoVectorT<Point> points;
    for (const auto& p : xy)
        points.push_back(Point(p.first, p.second));
    return OwnedLine(Geometries::GeometryFactory::createLineString(points));
}

OwnedLine makeLine(const std::vector<Point>& xy)
{
    GeoVectorT<Point> points;
    for (const Point& p : xy)
        points.push_back(p);
    return OwnedLine(Geometries::GeometryFactory::createLineString(points));
}

// One expected result: a position and its direction in radians. A vertex can yield several
// records, so positions may repeat.
struct Record {
    double x, y, angle;
};

// Points and angles are parallel lists that must agree in size and order. The sizes are asserted
// first so the loop never indexes past the end. A failed ASSERT returns from this helper only; the
// calling test runs on.
void expectRecords(LineStringFeaturePoint& object, const std::vector<Record>& expected)
{
    ASSERT_EQ(object.getResultPoints().size(), expected.size());
    ASSERT_EQ(object.getResultPointAngles().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(object.getResultPoints()[i].getX(), expected[i].x, 1e-9) << i;
        EXPECT_NEAR(object.getResultPoints()[i].getY(), expected[i].y, 1e-9) << i;
        EXPECT_NEAR(object.getResultPointAngles()[i], expected[i].angle, 1e-9) << i;
    }
}

// Right angles: reference pi/2, epsilon 0.1.
void selectRightAngles(LineStringFeaturePoint& object, unsigned char mode)
{
    // A vertex passes when the angle between its two segments is within epsilon of the reference,
    // here about 1.47 to 1.67 radians.
    object.setAngleReference(kPi / 2);
    object.setAngleEpsilon(0.1);
    object.setProcessMode(mode);
}

} // namespace

TEST(LineStringFeaturePointTest, CornerRecordsByMode)
{
    struct Case {
        unsigned char mode;
        std::vector<Record> records;
    };
    // The line turns left at (10, 0). Bit 0x01 records the bisector, 7pi/4, on the right of the
    // way; adding 0x04 turns it by pi to 3pi/4, and 0x04 alone records nothing. Bit 0x02 gives two
    // records, the directions to the next vertex (pi/2) and back to the previous one (pi). Bit
    // 0x08 stores the bare position with angle 0. In 0x03 the bisector comes first.
    const Case cases[] = {
        {0x01, {{10, 0, 7 * kPi / 4}}},
        {0x02, {{10, 0, kPi / 2}, {10, 0, kPi}}},
        {0x03, {{10, 0, 7 * kPi / 4}, {10, 0, kPi / 2}, {10, 0, kPi}}},
        {0x05, {{10, 0, 3 * kPi / 4}}},
        {0x08, {{10, 0, 0}}},
        {0x04, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        OwnedLine line = makeLine({{0, 0}, {10, 0}, {10, 10}});
        LineStringFeaturePoint object;
        object.setOriginalLine(line.get());
        selectRightAngles(object, c.mode);
        // The result is true even for mode 0x04, which yields no record: an empty result is not a
        // failure.
        EXPECT_TRUE(object.process());
        expectRecords(object, c.records);
    }
}

TEST(LineStringFeaturePointTest, EndsOfOpenLinesAndStartOfRings)
{
    // An open U records its two corners only, bisectors to the right of
    // the way; the counter-clockwise square records vertex 0 first, with
    // bisectors pointing inside.
    OwnedLine open = makeLine({{0, 10}, {0, 0}, {10, 0}, {10, 10}});
    // The ring repeats its start as a fifth point, yet four records are expected, so the closing
    // point is not recorded again.
    OwnedLine ring = makeLine({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    LineStringFeaturePoint object;
    selectRightAngles(object, 0x01);
    object.setOriginalLine(open.get());
    EXPECT_TRUE(object.process());
    expectRecords(object, {{0, 0, 5 * kPi / 4}, {10, 0, 7 * kPi / 4}});
    // Reset drops the records of the open line but keeps mode, reference and epsilon, which are
    // not set again for the ring.
    object.reset();
    object.setOriginalLine(ring.get());
    EXPECT_TRUE(object.process());
    expectRecords(object, {{0, 0, kPi / 4}, {10, 0, 3 * kPi / 4}, {10, 10, 5 * kPi / 4}, {0, 10, 7 * kPi / 4}});
}

TEST(LineStringFeaturePointTest, DefaultsAndFailuresKeepWhatWasCollected)
{
    OwnedLine shortLine = makeLine({{0, 0}, {10, 0}});
    OwnedLine zigzag = makeLine({{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    LineStringFeaturePoint object;
    // Without a line there is nothing to process, and a line of two points has no inner vertex to
    // judge; both are reported as false.
    EXPECT_FALSE(object.process());
    object.setOriginalLine(shortLine.get());
    EXPECT_FALSE(object.process());
    EXPECT_TRUE(object.getResultPoints().empty());

    // Angle epsilon 0 lets no vertex through.
    object.setOriginalLine(zigzag.get());
    EXPECT_TRUE(object.process());
    EXPECT_TRUE(object.getResultPoints().empty());

    selectRightAngles(object, 0x08);
    // The object still holds the zigzag, so changing the settings and running again is enough. Its
    // two right-angled corners give the two records.
    EXPECT_TRUE(object.process());
    ASSERT_EQ(object.getResultPoints().size(), 2u);
    // No given points, then two given points on one vertex.
    EXPECT_FALSE(object.processFeaturePoints());
    GeoVectorT<Point> given;
    given.push_back(Point(10, 0));
    given.push_back(Point(10, 0));
    object.setSrsFeaturePoints(given);
    // Mode 0x10 asks for the middle between neighbouring given points; two points on the same spot
    // leave no stretch to halve.
    object.setProcessMode(0x10);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(object.processFeaturePoints());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // the library never prints
    // The two failed calls must not have cleared or extended the records collected before them.
    EXPECT_EQ(object.getResultPoints().size(), 2u);
}

TEST(LineStringFeaturePointTest, SamplesBetweenFeaturePoints)
{
    // Feature points at the corner of an L whose legs are `leg` long; with
    // spacing 10 each leg gets two samples (25), one at its middle (19) or
    // none (17). Sample angles: the leg direction plus pi/2 with bit 0x01.
    struct Case {
        double leg;
        unsigned char mode;
        std::vector<Record> records;
    };
    const double third = 25.0 / 3;
    // Bit 0x20 adds the samples. They divide a leg evenly instead of stepping by 10: a leg of 25
    // falls into three parts of 8.33, one of 19 into two of 9.5. The corner's records come first,
    // then the samples in the order of the line. With 0x02 a sample has two records, forward and
    // backward along its leg; with 0x08 its angle is 0.
    const Case cases[] = {
        {25, 0x28,
         {{25, 0, 0}, {third, 0, 0}, {2 * third, 0, 0}, {25, third, 0}, {25, 2 * third, 0}}},
        {19, 0x21, {{19, 0, 7 * kPi / 4}, {9.5, 0, kPi / 2}, {19, 9.5, kPi}}},
        {17, 0x28, {{17, 0, 0}}},
        {25, 0x22,
         {{25, 0, kPi / 2}, {25, 0, kPi}, {third, 0, 0}, {third, 0, kPi}, {2 * third, 0, 0}, {2 * third, 0, kPi},
          {25, third, kPi / 2}, {25, third, 3 * kPi / 2}, {25, 2 * third, kPi / 2}, {25, 2 * third, 3 * kPi / 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leg);
        OwnedLine line = makeLine({{0, 0}, {c.leg, 0}, {c.leg, c.leg}});
        LineStringFeaturePoint object;
        object.setOriginalLine(line.get());
        selectRightAngles(object, c.mode);
        object.setFeaturePointSampleLength(10);
        EXPECT_TRUE(object.process());
        expectRecords(object, c.records);
    }
}

TEST(LineStringFeaturePointTest, FeaturePointsNearGivenPoints)
{
    OwnedLine line = makeLine({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 0}});
    LineStringFeaturePoint object;
    object.setOriginalLine(line.get());
    selectRightAngles(object, 0x08);
    object.setRedundancyVertexEpsilon(0.5);
    // (10.3, 9.8) is about 0.36 from the corner (10, 10), within the epsilon of 0.5, and the
    // record takes the vertex's position, not the given one. (5, 5) is 7.07 from its closest
    // vertices and is passed over without failing the call. The other right-angled corners have no
    // given point near them and stay out.
    GeoVectorT<Point> given;
    given.push_back(Point(10.3, 9.8));
    given.push_back(Point(5, 5));
    object.setSrsFeaturePoints(given);
    EXPECT_TRUE(object.processFeaturePoints());
    expectRecords(object, {{10, 10, 0}});
}

TEST(LineStringFeaturePointTest, MiddlePointsBetweenGivenPoints)
{
    struct Case {
        std::vector<Point> given;
        bool result;
        std::vector<Record> middles;
    };
    // The given points are first put in line order: 30, 0, 20 becomes 0, 20, 30, whose neighbours
    // have their middles at 10 and 25. A single point off the line, such as (15, 5), fails the
    // call and leaves no middles.
    const Case cases[] = {
        // The middle falls on vertex 1 (bisector of the straight line) or
        // inside segment 1 (its normal); both point to the right.
        {{Point(0, 0), Point(20, 0)}, true, {{10, 0, 3 * kPi / 2}}},
        {{Point(0, 0), Point(30, 0)}, true, {{15, 0, 3 * kPi / 2}}},
        {{Point(30, 0), Point(0, 0), Point(20, 0)}, true, {{10, 0, 3 * kPi / 2}, {25, 0, 3 * kPi / 2}}},
        // A given point off the line.
        {{Point(0, 0), Point(15, 5)}, false, {}},
    };
    for (std::size_t k = 0; k < sizeof(cases) / sizeof(cases[0]); ++k) {
        SCOPED_TRACE(k);
        const Case& c = cases[k];
        OwnedLine line = makeLine({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
        LineStringFeaturePoint object;
        object.setOriginalLine(line.get());
        object.setProcessMode(0x10);
        GeoVectorT<Point> given;
        for (const Point& p : c.given)
            given.push_back(p);
        object.setSrsFeaturePoints(given);
        EXPECT_EQ(object.processFeaturePoints(), c.result);
        // Middle points have their own pair of parallel lists, apart from the result points and
        // angles.
        ASSERT_EQ(object.getMiddlePoints().size(), c.middles.size());
        ASSERT_EQ(object.getMiddleAngles().size(), c.middles.size());
        for (std::size_t i = 0; i < c.middles.size(); ++i) {
            EXPECT_NEAR(object.getMiddlePoints()[i].getX(), c.middles[i].x, 1e-9);
            EXPECT_NEAR(object.getMiddlePoints()[i].getY(), c.middles[i].y, 1e-9);
            EXPECT_NEAR(object.getMiddleAngles()[i], c.middles[i].angle, 1e-9);
        }
    }
}

TEST(LineStringFeaturePointTest, CollinearRemovalMatchesRepeatedPasses)
{
    // A wavy line whose vertices straighten as their neighbours go: the
    // removal must erase exactly what repeated full passes erase.
    std::vector<Point> wave;
    // A slow wave of height 3 carries a fast ripple of height 0.05, so the angles along the line
    // differ widely and different epsilons remove different vertices.
    for (int i = 0; i <= 300; ++i)
        wave.push_back(Point(i, std::sin(i * 0.07) * 3 + std::sin(i * 0.9) * 0.05));
    for (double epsilon : {0.002, 0.01, 0.05, 0.3}) {
        SCOPED_TRACE(epsilon);
        std::vector<Point> expected = wave;
        // This is the reference to compare with. A pass judges the inner vertices against the
        // neighbours they had when the pass began, and only then erases the marked ones together.
        // Erasing changes the neighbours' angles, so passes repeat until one removes nothing. Both
        // end points are left out of the loop and stay.
        for (bool removed = true; removed;) {
            std::vector<char> drop(expected.size(), 0);
            removed = false;
            for (std::size_t i = 1; i + 1 < expected.size(); ++i) {
                // The angle is taken at the middle point between its two neighbours, so a
                // perfectly straight vertex gives pi.
                const double angle =
                    Algorithm::GeometryAlgorithm::cacAngle(expected[i], expected[i - 1], expected[i + 1], 1e-9);
                if (std::fabs(angle - kPi) < epsilon)
                    drop[i] = removed = true;
            }
            std::vector<Point> next;
            for (std::size_t i = 0; i < expected.size(); ++i)
                if (!drop[i])
                    next.push_back(expected[i]);
            expected.swap(next);
        }
        OwnedLine line = makeLine(wave);
        LineStringFeaturePoint object;
        object.setOriginalLine(line.get());
        // Reference pi with this epsilon sets the object the same condition as the loop above: the
        // angle differs from pi by less than epsilon.
        object.setAngleReference(kPi);
        object.setAngleEpsilon(epsilon);
        object.setCollinearAngleEpsilon(0);
        ASSERT_TRUE(object.preProcess());
        const LineString* result = object.getResultLineString();
        // The removal works on a copy: the result is a different object, and the source still has
        // its 301 points at the end.
        ASSERT_NE(result, line.get());
        ASSERT_EQ(result->getPointsCount(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(result->getPoint(i) == expected[i]) << i;
        EXPECT_EQ(line->getPointsCount(), wave.size());

        // A copy holds its own working line.
        LineStringFeaturePoint copy(object);
        object.reset();
        ASSERT_NE(copy.getResultLineString(), nullptr);
        EXPECT_EQ(copy.getResultLineString()->getPointsCount(), expected.size());
    }
}

TEST(LineStringFeaturePointTest, FeaturePointsBySimplification)
{
    // The peak (30, 10) stands far above its neighbours, while the 0.1 steps are well below the
    // simplify epsilon of 1.
    OwnedLine bump = makeLine({{0, 0}, {10, 0}, {20, 0.1}, {30, 10}, {40, 0.1}, {50, 0}, {60, 0}});
    OwnedLine smallRing = makeLine({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    LineStringFeaturePoint object;
    object.setProcessMode(0x08);
    object.setSimplifyEpsilon(1);
    object.setOriginalLine(bump.get());
    EXPECT_TRUE(object.process());
    bool peak = false;
    for (const Point& p : object.getResultPoints()) {
        // The end points of an open line are not feature points even though simplification keeps
        // them. Beyond that the test demands only the peak and leaves open which other vertices
        // are reported.
        EXPECT_FALSE(p == Point(0, 0) || p == Point(60, 0));
        peak = peak || p == Point(30, 10);
    }
    EXPECT_TRUE(peak);
    EXPECT_EQ(bump->getPointsCount(), 7u);

    object.reset();
    object.setLengthEpsilon(5);
    object.setOriginalLine(smallRing.get());
    // The ring is 1 + 1 + 1.41 = 3.41 long, less than the length epsilon of 5, so it is refused.
    EXPECT_FALSE(object.process());
}
