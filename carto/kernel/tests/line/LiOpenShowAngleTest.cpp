// Settings of the angle-limited Li-Openshaw simplification and ownership of
// its geometries.

#include <CartoKernel/line/LiOpenShowAngle.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include "support/OwnedGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace Vel;
using CartoKernel::LiOpenShowAngle;
using Geometries::LineString;
using Geometries::Point;
using KernelTest::OwnedLine;

// The second vertex has x = 3, the value the tests look for later to tell a stored copy from the
// original line.
OwnedLine twoPointLine()
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(Point(0, 0));
    points.push_back(Point(3, 4));
    return OwnedLine(Geometries::GeometryFactory::createLineString(points));
}

TEST(LiOpenShowAngleTest, SourceIsACopyAndNullIsIgnored)
{
    OwnedLine line = twoPointLine();
    LiOpenShowAngle settings;
    settings.setSourceGeometry(line.get());
    const auto* stored = static_cast<const LineString*>(settings.getSourceGeometry());
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, line.get());
    // Different addresses alone would not prove a deep copy. Moving the caller's vertex from 3 to
    // 99 does: if the two lines shared their points, the next check would read 99.
    line->getPoint(1).setX(99);
    EXPECT_EQ(stored->getPoint(1).getX(), 3);

    // Passing null keeps the copy stored before instead of clearing it; the same address must come
    // back. Clearing is the job of reset, as the next test shows.
    settings.setSourceGeometry(nullptr);
    EXPECT_EQ(settings.getSourceGeometry(), stored);
}

// Under LeakSanitizer a geometry left behind by reset, destroy or the
// assignment fails the run; a double release fails under ASan.
TEST(LiOpenShowAngleTest, ResetDestroyAndAssignmentReleaseEachGeometryOnce)
{
    OwnedLine line = twoPointLine();
    LiOpenShowAngle* settings = LiOpenShowAngle::create();
    settings->setSourceGeometry(line.get());
    settings->setDownAngle(0.3);
    // Only the geometries go: source and result read null afterwards, while the down angle keeps
    // its 0.3.
    settings->reset();
    EXPECT_EQ(settings->getSourceGeometry(), nullptr);
    EXPECT_EQ(settings->getResultGeometry(), nullptr);
    EXPECT_EQ(settings->getDownAngle(), 0.3);

    // The reset left no source, so one is set again to give the assignment below a geometry to
    // copy.
    settings->setSourceGeometry(line.get());
    LiOpenShowAngle copy;
    // The target gets a source of its own first, so that the assignment has an old geometry to
    // release. Without this line a leak of the replaced geometry would go unnoticed.
    copy.setSourceGeometry(line.get());
    copy = *settings;
    ASSERT_NE(copy.getSourceGeometry(), nullptr);
    EXPECT_NE(copy.getSourceGeometry(), settings->getSourceGeometry());
    // The pointer is set to null by the call itself. The copy is read only after this, so a
    // geometry shared with the destroyed object would show up as a use after release.
    LiOpenShowAngle::destroy(settings);
    EXPECT_EQ(settings, nullptr);
    EXPECT_EQ(static_cast<const LineString*>(copy.getSourceGeometry())->getPoint(1).getX(), 3);
}

TEST(LiOpenShowAngleTest, DefaultsAndAssignmentCopyEverySetting)
{
    LiOpenShowAngle defaults;
    EXPECT_TRUE(defaults.getNoShortLineaRing());
    EXPECT_FALSE(defaults.getNoShortLineSegment());
    EXPECT_FALSE(defaults.getRingStartPtReserve());
    EXPECT_EQ(defaults.getSimplifyEpsilon(), 0);

    // The epsilon and the three flags are set to the opposite of, or away from, the defaults
    // checked above, so a member left out of the assignment cannot pass by still holding its
    // default.
    LiOpenShowAngle source;
    source.setSimplifyEpsilon(1.5);
    source.setDownAngle(0.2);
    source.setUpAngle(2.9);
    source.setNoShortLineaRing(false);
    source.setNoShortLineSegment(true);
    source.setRingStartPtReserve(true);
    source.setSourceScale(10000);
    source.setDestinationScale(50000);
    source.setSOV(0.4);
    LiOpenShowAngle target;
    target = source;
    EXPECT_EQ(target.getSimplifyEpsilon(), 1.5);
    EXPECT_EQ(target.getDownAngle(), 0.2);
    EXPECT_EQ(target.getUpAngle(), 2.9);
    EXPECT_FALSE(target.getNoShortLineaRing());
    EXPECT_TRUE(target.getNoShortLineSegment());
    EXPECT_TRUE(target.getRingStartPtReserve());
    EXPECT_EQ(target.getSourceScale(), 10000);
    EXPECT_EQ(target.getDestinationScale(), 50000);
    EXPECT_EQ(target.getSOV(), 0.4);
    // The copy constructor is checked on two settings only; the full list is covered through the
    // assignment.
    LiOpenShowAngle copied(source);
    EXPECT_EQ(copied.getSOV(), 0.4);
    EXPECT_EQ(copied.getUpAngle(), 2.9);
}

} // namespace
