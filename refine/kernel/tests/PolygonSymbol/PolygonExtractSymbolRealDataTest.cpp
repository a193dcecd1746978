// PolygonExtractSymbol over the Liechtenstein land-use polygons (UTM, metres)
// with 5 m symbols every 25 m: every point inside its polygon (GEOS), no
// two kept points colliding, and the random layout repeatable.

#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace PolygonSymbolRealDataTest {

using Geometries::Point;
using KernelTest::OwnedPolygon;

constexpr double kSize = 5;
constexpr double kSpacing = 25;

std::vector<OwnedPolygon> landUse()
{
    std::vector<OwnedPolygon> out;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/landuse.shp"))
        return out;
    KernelTest::ShapeLayerReader reader(folder, "landuse");
    if (!reader.isOpen())
        return out;
    for (auto& record : reader.polygons())
        out.push_back(std::move(record.second));
    return out;
}

void configure(PolygonExtractSymbol& object, unsigned char style)
{
    object.setSymbolSize(kSize);
    object.setSeparationX(kSpacing);
    object.setSeparationY(kSpacing);
    object.setSymbolStyle(style);
}

typedef std::vector<std::pair<double, double> > Positions;

// Face points then no-face points of one polygon.
Positions run(PolygonExtractSymbol& object, const Geometries::Polygon* polygon)
{
    object.setPolygon(polygon);
    object.process();
    Positions out;
    for (const Point& p : object.getFaceSymbolPoints())
        out.emplace_back(p.getX(), p.getY());
    for (const Point& p : object.getNoFaceSymbolPoints())
        out.emplace_back(p.getX(), p.getY());
    object.reset();
    return out;
}

TEST(PolygonExtractSymbolRealDataTest, LandUseSymbolsInsideAndApart)
{
    const std::vector<OwnedPolygon> polygons = landUse();
    if (polygons.empty())
        GTEST_SKIP() << "the Liechtenstein land use is not available";
    PolygonExtractSymbol object;
    configure(object, PolygonExtractSymbol::kStyleStaggered);
    std::size_t total = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const Geometries::Polygon* polygon = polygons[i].get();
        const Positions points = run(object, polygon);
        total += points.size();
        for (std::size_t a = 0; a < points.size(); ++a) {
            const Point p(points[a].first, points[a].second);
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(polygon, &p)) << "polygon " << i << " point " << a;
            for (std::size_t b = a + 1; b < points.size(); ++b)
                EXPECT_FALSE(std::fabs(points[a].first - points[b].first) <= 1.5 * kSize &&
                             std::fabs(points[a].second - points[b].second) <= 1.5 * kSize)
                    << "polygon " << i << " points " << a << " " << b;
        }
    }
    EXPECT_GT(total, polygons.size());
}

TEST(PolygonExtractSymbolRealDataTest, RandomLayoutRepeats)
{
    const std::vector<OwnedPolygon> polygons = landUse();
    if (polygons.empty())
        GTEST_SKIP() << "the Liechtenstein land use is not available";
    std::vector<Positions> first;
    for (int round = 0; round < 2; ++round) {
        PolygonExtractSymbol one;
        PolygonExtractSymbol two;
        configure(one, PolygonExtractSymbol::kStyleRandom);
        configure(two, PolygonExtractSymbol::kStyleRandom);
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            const Positions a = run(one, polygons[i].get());
            EXPECT_EQ(a, run(two, polygons[i].get())) << "polygon " << i;
            if (round == 0)
                first.push_back(a);
            else
                EXPECT_EQ(a, first[i]) << "polygon " << i;
        }
    }
}

} // namespace PolygonSymbolRealDataTest
} // namespace RefineKernel
} // namespace Vel
#endif
