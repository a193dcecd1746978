// The single-line classes on real data: 25 m contours traced from the SRTM
// tile in UTM (smoothing and the nearest point, judged by GEOS) and the
// Liechtenstein building outlines (corners made exact).

#include <RefineKernel/LineShape/LineStringAngleRevise.h>
#include <RefineKernel/LineShape/LineStringSmooth.h>
#include <RefineKernel/LineShape/NearestPointOnLine.h>

#include "LineShapeTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "../../../../bench/common/SrtmContours.h"
#include "../ArcSnap/ArcSnapGeos.h"
#include "line/LineStringSimplifier/RealLines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::GeometryAlgorithm;
using ArcSnapTest::GeosContext;
using Geometries::LineString;
using Geometries::Point;
using LineShapeTest::coordinatesOf;
using LineShapeTest::isSubsequence;
using LineShapeTest::LinePtr;

struct ContourData {
    ContourData()
    {
        const std::string path = BenchContours::fromSrtm(RealLines::dataDir(), "srtm1", 25, 32633, folder.path);
        if (path.empty())
            return;
        // A sanitizer build takes every fourth contour.
        std::size_t part = 0;
        for (const RealLines::Points& p : RealLines::readParts(path + ".shp"))
            if (p.size() >= 2 && (!LineShapeTest::kSanitized || part++ % 4 == 0))
                lines.emplace_back(Geometries::GeometryFactory::createLineString(p));
    }
    RealLines::TempDir folder;
    std::vector<LinePtr> lines;
};

const ContourData& contourData()
{
    static const ContourData data;
    return data;
}

constexpr std::uint64_t kHausdorffVertices = 300;

double longestContourSegment(const LineString* line)
{
    double longest = 0;
    const auto& v = line->getPoints();
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        longest = std::fmax(longest, GeometryAlgorithm::cacPtDist(v[i], v[i + 1], true));
    return longest;
}

LinePtr smoothedCopy(const LineString* line, LineStringSmoothStyle style, double rate)
{
    LineStringSmooth smoother;
    smoother.setSmoothStyle(style);
    smoother.setSmoothRate(rate);
    smoother.setLineString(line);
    smoother.process();
    return LinePtr(smoother.getSmoothedLineString()->clone());
}

TEST(LineShapeRealData, ContoursSmoothedStayNearAndFinite)
{
    const ContourData& data = contourData();
    if (data.lines.empty())
        GTEST_SKIP() << "SRTM tile or GDAL tools missing";
    GeosContext geos;
    std::size_t open = 0, judged = 0;
    for (const LinePtr& line : data.lines) {
        const LineString* source = line.get();
        LinePtr cut = smoothedCopy(source, ErasedCapeTension, 3);
        if (!source->isClosed() && source->getPointsCount() >= 3) {
            ++open;
            ASSERT_EQ(source->getPoints().front(), cut->getPoints().front());
            ASSERT_EQ(source->getPoints().back(), cut->getPoints().back());
        }
        // GEOS's Hausdorff distance takes every vertex against every
        // segment: the few contours of more than kHausdorffVertices are left
        // to the other checks, which keep the test to seconds.
        if (source->getPointsCount() <= kHausdorffVertices) {
            ++judged;
            GEOSGeometry* a = geos.line(source);
            GEOSGeometry* b = geos.line(cut.get());
            double hausdorff = 0;
            ASSERT_EQ(1, GEOSHausdorffDistance_r(geos.handle(), a, b, &hausdorff));
            GEOSGeom_destroy_r(geos.handle(), a);
            GEOSGeom_destroy_r(geos.handle(), b);
            ASSERT_LE(hausdorff, longestContourSegment(source) / 2);
        }

        const auto input = coordinatesOf(source);
        for (LineStringSmoothStyle style : {FivePoint, ThreePoint}) {
            LinePtr curve = smoothedCopy(source, style, 4);
            ASSERT_TRUE(isSubsequence(input, coordinatesOf(curve.get()))) << style;
        }
        for (int style = 1; style <= 10; ++style)
            ASSERT_TRUE(LineShapeTest::allFinite(smoothedCopy(source, LineStringSmoothStyle(style), 3).get())) << style;
    }
    EXPECT_GT(open, 10u);
    EXPECT_GT(judged, data.lines.size() * 9 / 10);
}

TEST(LineShapeRealData, NearestPointAgreesWithGeos)
{
    const ContourData& data = contourData();
    if (data.lines.empty())
        GTEST_SKIP() << "SRTM tile or GDAL tools missing";
    GeosContext geos;
    std::mt19937 random(188);
    std::uniform_real_distribution<double> offset(-200, 200);
    std::uniform_int_distribution<std::size_t> pick(0, data.lines.size() - 1);
    for (int n = 0; n < 10000; ++n) {
        const LineString* line = data.lines[pick(random)].get();
        const auto& v = line->getPoints();
        const Point& near = v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(random)];
        const Point query(near.getX() + offset(random), near.getY() + offset(random));
        std::uint64_t segment = 0;
        double squared = 0;
        Point foot;
        bool interior = false;
        ASSERT_TRUE(cacNearestPointOnLine(query, line, segment, squared, foot, interior, -1));
        GEOSGeometry* g = geos.line(line);
        GEOSGeometry* q = GEOSGeom_createPointFromXY_r(geos.handle(), query.getX(), query.getY());
        const double along = GEOSProject_r(geos.handle(), g, q);
        GEOSGeometry* at = GEOSInterpolate_r(geos.handle(), g, along);
        double x = 0, y = 0;
        GEOSGeomGetX_r(geos.handle(), at, &x);
        GEOSGeomGetY_r(geos.handle(), at, &y);
        GEOSGeom_destroy_r(geos.handle(), at);
        GEOSGeom_destroy_r(geos.handle(), q);
        GEOSGeom_destroy_r(geos.handle(), g);
        const double geosDistance = std::hypot(x - query.getX(), y - query.getY());
        ASSERT_NEAR(geosDistance, std::sqrt(squared), 1e-9) << n;
        ASSERT_NEAR(std::sqrt(squared), std::hypot(foot.getX() - query.getX(), foot.getY() - query.getY()), 1e-9);
    }
}

// The distance of p from the line through a and b.
double offLegLine(const Point& p, const Point& a, const Point& b)
{
    return std::fabs(GeometryAlgorithm::cacPtDistToLine(a, b, p, true, true, 1e-12));
}

TEST(LineShapeRealData, BuildingCornersMadeExact)
{
    RealLines::TempDir folder;
    const std::string path = RealLines::copyLayer(RealLines::dataDir() + "/liechtenstein", "buildings", folder.path);
    if (path.empty())
        GTEST_SKIP() << "Liechtenstein buildings missing";
    const double halfPi = std::acos(-1.0) / 2, epsilon = 0.1;
    LineStringAngleRevise revise;
    revise.setAngleReference(halfPi);
    revise.setAngleEpsilon(epsilon);
    revise.setModeStyle(LineStringAngleRevise::kAlongLonger);
    // A corner is exact to the rounding of map coordinates (about 1e-9 m
    // at 5e6 m) over its shorter leg.
    const double exact = 1e-7;
    std::size_t revised = 0, unrevised = 0, exactCorners = 0, closedFirst = 0;
    for (const RealLines::Points& ring : RealLines::readParts(path + ".shp")) {
        LinePtr line(Geometries::GeometryFactory::createLineString(ring));
        const auto before = coordinatesOf(line.get());
        revise.reset();
        revise.setOriginalLine(line.get());
        if (!revise.process()) {
            ++unrevised;
            ASSERT_EQ(before, coordinatesOf(line.get()));
            continue;
        }
        ++revised;
        const auto& v = line->getPoints();
        ASSERT_EQ(before.size(), v.size());
        const auto old = [&](std::size_t k) { return Point(before[k].first, before[k].second); };
        const std::size_t last = v.size() - 1;
        const bool closed = line->isClosed();
        for (std::size_t i = closed ? 0 : 1; i < last; ++i) {
            if (v[i] == old(i))
                continue;
            const std::size_t previous = i == 0 ? last - 1 : i - 1;
            // A ring's first point may move a second time, in the closing
            // pass, along the leg to a neighbour that moved: then it lies on
            // no old leg, and with both neighbours moved it cannot move
            // without turning one of them.
            if (i == 0 && (!(v[previous] == old(previous)) || !(v[1] == old(1)))) {
                ++closedFirst;
                if (!(v[previous] == old(previous)) && !(v[1] == old(1)))
                    continue;
                ASSERT_NEAR(halfPi, GeometryAlgorithm::cacAngle(v[0], v[previous], v[1], 1e-9), exact)
                    << "first vertex";
                ++exactCorners;
                continue;
            }
            // A moved vertex stays on the line of one of its legs, as that
            // leg was when it moved: its neighbour then had its old place
            // or (moved just before) its new one.
            const double along =
                std::fmin(std::fmin(offLegLine(v[i], old(i), v[previous]), offLegLine(v[i], old(i), old(previous))),
                          std::fmin(offLegLine(v[i], old(i), v[i + 1]), offLegLine(v[i], old(i), old(i + 1))));
            ASSERT_LT(along, 1e-6) << "vertex " << i;
            // Its corner is exact, and the next vertex, sliding along the
            // leg they share, keeps it so; a ring's first corner turned
            // again when its last corner pivots on it is made exact by the
            // closing pass.
            const double angle = GeometryAlgorithm::cacAngle(v[i], v[previous], v[i + 1], 1e-9);
            ASSERT_NEAR(halfPi, angle, exact) << "vertex " << i;
            ++exactCorners;
        }
    }
    EXPECT_GT(revised, 100u);
    EXPECT_GT(unrevised, 0u);
    EXPECT_GT(exactCorners, 1000u);
    EXPECT_GT(closedFirst, 0u);
    std::printf("%zu rings revised, %zu corners exact, %zu first corners beside a moved neighbour\n", revised,
        exactCorners, closedFirst);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
#endif
