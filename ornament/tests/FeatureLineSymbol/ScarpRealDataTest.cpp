// One-line scarps of every one-line style along the real waterways and roads
// of Liechtenstein, unscaled and at map scale 1:10,000.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <OrnamentKernel/FeatureLineSymbol/ScarpGeneration.h>

#include <support/ShapeLayerReader.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace Vel;
using namespace Vel::OrnamentKernel;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;

namespace {

struct OneLineStyle {
    int type;
    double interval, tooth;
};

// Interval and long-tooth length of the one-line styles, in map units.
const OneLineStyle kStyles[] = {{1, 4, 3}, {3, 4, 3}, {9, 3, 1}, {10, 2, 0.75}, {14, 2, 0.5}};

bool finite(const Point& p)
{
    return std::isfinite(p.getX()) && std::isfinite(p.getY());
}

// True when some segment of the line holding the base (within 1e-6)
// carries the tooth on its right, square to it, at the given length. A line
// that runs back over itself holds a base on several segments. The bases
// follow the line, so the search starts at the previous tooth's segment.
bool standsRight(const LineString* line, const Point& base, const Point& end, double tooth, std::uint64_t& from)
{
    for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i) {
        const std::uint64_t k = (from + i) % (line->getPointsCount() - 1);
        const Point& a = line->getPoint(k);
        const Point& b = line->getPoint(k + 1);
        const double dx = b.getX() - a.getX(), dy = b.getY() - a.getY();
        const double len = std::hypot(dx, dy);
        if (len == 0)
            continue;
        double t = ((base.getX() - a.getX()) * dx + (base.getY() - a.getY()) * dy) / (len * len);
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        if (std::hypot(a.getX() + t * dx - base.getX(), a.getY() + t * dy - base.getY()) > 1e-6)
            continue;
        const double side = (dx * (end.getY() - base.getY()) - dy * (end.getX() - base.getX())) / len;
        const double along = (dx * (end.getX() - base.getX()) + dy * (end.getY() - base.getY())) / len;
        if (std::fabs(side + tooth) <= 1e-6 && std::fabs(along) <= 1e-6) {
            from = k;
            return true;
        }
    }
    return false;
}

// Under the sanitizers every eighth line is enough (each tooth is an
// allocation, and the full run takes a minute there); the plain build takes
// every line.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kLineStride = 8;
#else
constexpr std::size_t kLineStride = 1;
#endif

} // namespace

TEST(ScarpRealData, OneLineStylesAlongLiechtensteinLines)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/roads.shp"))
        GTEST_SKIP() << "no shared data";
    for (const char* layer : {"waterways", "roads"}) {
        KernelTest::ShapeLayerReader reader(folder, layer);
        ASSERT_TRUE(reader.isOpen()) << layer;
        const auto lines = reader.lines();
        ASSERT_FALSE(lines.empty());
        for (const OneLineStyle& style : kStyles) {
            for (const double mapScale : {0.0, 10000.0}) {
                SCOPED_TRACE(::testing::Message() << layer << " style " << style.type << " scale " << mapScale);
                const double k = mapScale > 0 ? mapScale * 0.001 : 1.0;
                const double interval = style.interval * k;
                const double tooth = style.tooth * k;
                // Coordinates that are not finite, misplaced teeth and wrong tooth counts.
                std::size_t shortLines = 0, teeth = 0, bad = 0;
                for (std::size_t li = 0; li < lines.size(); li += kLineStride) {
                    const auto* line = static_cast<const LineString*>(lines[li].get());
                    ScarpGeneration scarp(style.type);
                    scarp.setUpLineString(const_cast<LineString*>(line));
                    scarp.setIsMapScale(mapScale > 0);
                    scarp.setMapScale(mapScale);
                    scarp.symbolizeScarpLines();
                    const double length = line->getLength();
                    const std::size_t expected = static_cast<std::size_t>(length / interval) + 1;
                    if (length < interval)
                        ++shortLines;
                    std::size_t longTeeth = 0;
                    std::size_t index = 0;
                    std::uint64_t from = 0;
                    for (Geometries::Geometry* g : scarp.getScarpSymbolize()) {
                        const Geometries::GeoVectorT<Point>& points =
                            g->getGeometryType() == Geometries::GeometryType_Polygon
                                ? static_cast<Geometries::Polygon*>(g)->getExteriorRing()->getPoints()
                                : static_cast<LineString*>(g)->getPoints();
                        for (const Point& p : points)
                            if (!finite(p))
                                ++bad;
                        // The long teeth come first.
                        if (index++ >= expected)
                            continue;
                        // standsRight checks the length as the distance from the line.
                        if (g->getGeometryType() != Geometries::GeometryType_LineString ||
                            !standsRight(line, points[0], points[1], tooth, from))
                            ++bad;
                        ++longTeeth;
                    }
                    // A line shorter than one interval has expected == 1.
                    if (longTeeth != expected)
                        ++bad;
                    teeth += longTeeth;
                }
                EXPECT_EQ(bad, 0u);
                RecordProperty(std::string(layer) + "_style" + std::to_string(style.type) + "_scale" +
                                   std::to_string(static_cast<int>(mapScale)) + "_short_lines",
                    static_cast<int>(shortLines));
                std::printf("%s style %d scale %.0f: %zu lines, %zu shorter than one interval, %zu long teeth\n", layer,
                    style.type, mapScale, lines.size(), shortLines, teeth);
            }
        }
    }
}

#endif
