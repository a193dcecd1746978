// The parts of a line inside a ring found from the crossings with its edges
// are the clipper's (the same parts; ends where the line crosses the ring
// within a rounding, the line's own vertices exactly on the clipper's grid),
// and geometry the clipper could see otherwise is reported unsure.

#include "line/LineSimplifyRefPolygon/LineInRing.h"

#include "support/OwnedGeometry.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::GeometryUtil;
using Algorithm::PolygonSetOperator;
using CartoKernel::RefSimplify::LineInRing;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;
using KernelTest::OwnedGeometry;

typedef std::vector<std::pair<double, double>> Coordinates;

constexpr int kDigits = 9;

GeoVectorT<Point> pointsOf(const Coordinates& c)
{
    GeoVectorT<Point> points;
    for (const auto& xy : c)
        points.push_back(Point(xy.first, xy.second));
    return points;
}

GeoVectorT<Point> closed(const Coordinates& c)
{
    GeoVectorT<Point> points = pointsOf(c);
    points.push_back(points.front());
    return points;
}

// The clipper's parts of the line inside the ring (non-zero rule).
std::vector<OwnedGeometry> clipperParts(const LineString* line, const GeoVectorT<Point>& ring)
{
    std::unique_ptr<PolygonSetOperator> op(PolygonSetOperator::create());
    op->setPrecision(kDigits);
    op->setPolyFillType(PolygonSetOperator::NonZero);
    OwnedGeometry polygon(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true));
    op->addGeometry(line, PolygonSetOperator::Subject, 0);
    op->addGeometry(polygon.get(), PolygonSetOperator::Clip, 0);
    OwnedGeometry inside(op->execute(PolygonSetOperator::Intersection));
    std::vector<OwnedGeometry> out;
    GeoVectorT<LineString*> parts;
    if (inside.get() != nullptr)
        GeometryUtil::getLineString(inside.get(), parts);
    for (const LineString* part : parts)
        out.emplace_back(part->clone());
    return out;
}

bool samePoint(const Point& a, const Point& b, bool exact)
{
    const double d = std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
    return exact ? d == 0 : d <= 1e-6;
}

// Whether the part (either way round) is the clipper's part.
bool sameAs(const LineInRing& finder, const LineInRing::Part& part, const LineString* clipped)
{
    OwnedGeometry own(finder.toLine(part));
    const GeoVectorT<Point>& o = static_cast<const LineString*>(own.get())->getPoints();
    const GeoVectorT<Point>& c = clipped->getPoints();
    if (o.size() != c.size())
        return false;
    for (int way = 0; way < 2; ++way) {
        bool same = true;
        for (std::size_t i = 0; i < o.size() && same; ++i) {
            const std::size_t j = way == 0 ? i : o.size() - 1 - i;
            const bool exact = (i > 0 && i + 1 < o.size()) || (i == 0 ? part.startExact : part.endExact);
            same = samePoint(o[i], c[j], exact);
        }
        if (same)
            return true;
    }
    return false;
}

// Empty when the parts found are the clipper's, else what differs.
std::string compare(const LineInRing& finder, const std::vector<LineInRing::Part>& parts,
                    const std::vector<OwnedGeometry>& clipped)
{
    if (parts.size() != clipped.size())
        return std::to_string(parts.size()) + " parts found, the clipper gives " + std::to_string(clipped.size());
    std::vector<char> used(clipped.size(), 0);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        bool matched = false;
        for (std::size_t c = 0; c < clipped.size() && !matched; ++c) {
            if (!used[c] && sameAs(finder, parts[p], static_cast<const LineString*>(clipped[c].get()))) {
                used[c] = 1;
                matched = true;
            }
        }
        if (!matched)
            return "part " + std::to_string(p) + " is none of the clipper's";
    }
    return "";
}

// What differs between the parts the finder gives the line inside the ring
// and the clipper's (empty when nothing does), or kLeftToTheClipper.
const std::string kLeftToTheClipper = "left to the clipper";
std::string againstClipper(const GeoVectorT<Point>& points, const GeoVectorT<Point>& ring)
{
    OwnedGeometry line(GeometryFactory::createLineString(points));
    LineInRing finder(static_cast<const LineString*>(line.get()), GeometryUtil::getPrecisionScale(kDigits));
    std::vector<LineInRing::Part> parts;
    if (!finder.parts(ring, parts))
        return kLeftToTheClipper;
    return compare(finder, parts, clipperParts(static_cast<const LineString*>(line.get()), ring));
}

struct Case {
    const char* name;
    Coordinates ring;
    Coordinates line;
};

TEST(LineInRingTest, PartsAreTheClippers)
{
    const Coordinates square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Round twice: winding 2 inside the small square, 1 in the rest.
    const Coordinates twice{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}};
    // A figure eight: windings +1 and -1.
    const Coordinates eight{{0, 0}, {10, 10}, {20, 0}, {20, 10}, {10, 0}, {0, 10}};
    const Coordinates comb{{0, 0}, {30, 0}, {30, 10}, {25, 10}, {25, 2}, {20, 2}, {20, 10}, {15, 10},
                           {15, 2}, {10, 2}, {10, 10}, {5, 10}, {5, 2}, {0, 2}};
    const Case cases[] = {
        {"through", square, {{-5, 3.3}, {15, 4.1}}},
        {"starts inside", square, {{2.3, 3.1}, {7.7, 5.9}, {17, 6.3}}},
        {"ends inside", square, {{-3, -2.1}, {4.3, 6.7}}},
        {"inside throughout", square, {{1, 1}, {9, 2}, {8, 9}}},
        {"outside", square, {{-1, -1}, {-3, 20}, {20, 21}}},
        {"closed, starting inside", square, {{5, 5}, {15, 5.5}, {15, 14}, {5.5, 15}, {5, 5}}},
        {"vertices inside", square, {{-2, 5.2}, {3, 7}, {6, 3.3}, {8.1, 8}, {12, 8.4}}},
        {"winding two", twice, {{-1, 5.1}, {11, 4.9}}},
        {"figure eight", eight, {{-1, 5.3}, {21, 4.7}}},
        {"comb", comb, {{-1, 5.7}, {31, 6.3}}},
        {"comb, back and forth", comb, {{-1, 5.7}, {31, 6.3}, {31, 1.1}, {-1, 1.3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(againstClipper(pointsOf(c.line), closed(c.ring)), "") << c.name;
}

TEST(LineInRingTest, NearGeometryIsLeftToTheClipper)
{
    const Coordinates square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Case unsure[] = {
        {"through a ring vertex", square, {{-5, -5}, {15, 15}}},
        {"a vertex on an edge", square, {{5, -5}, {5, 0}, {7, -3}}},
        // On the edge once cut to the clipper's grid.
        {"a vertex a rounding off an edge", square, {{5, -5}, {5, -4e-10}, {7, -3}}},
        {"along an edge", square, {{-5, 0}, {15, 0}}},
        {"a small angle", square, {{-5, 9.999}, {15, 10.0005}}},
        {"crossings close together", square, {{-1, 8.99997}, {1, 10.99997}}},
        {"first vertex next to the ring", square, {{5, 1e-8}, {5, 5}}},
    };
    const Case sure[] = {
        {"past a vertex", square, {{-5, -4}, {15, 14}}},
        {"a vertex beside an edge", square, {{5, -5}, {5, -0.001}, {7, -3}}},
        {"far away", square, {{-50, -50}, {-40, -30}}},
    };
    for (const Case& c : unsure)
        EXPECT_EQ(againstClipper(pointsOf(c.line), closed(c.ring)), kLeftToTheClipper) << c.name;
    for (const Case& c : sure)
        EXPECT_EQ(againstClipper(pointsOf(c.line), closed(c.ring)), "") << c.name;
}

TEST(LineInRingTest, ManyCrossingsAgainstTheClipper)
{
    // Strips as the simplification builds them: a wavy line closed by a
    // curve beside it (crossing the line now and then), at map
    // coordinates; zigzags with many segments cross them at many places.
    const double x0 = 704000.123;
    const double y0 = 4750000.456;
    int sure = 0;
    int total = 0;
    for (int shape = 0; shape < 4; ++shape) {
        GeoVectorT<Point> ring;
        for (int i = 0; i <= 200; ++i)
            ring.push_back(Point(x0 + 5 * i, y0 + 20 * std::sin(i * 0.07 + shape)));
        for (int i = 200; i >= 0; --i)
            ring.push_back(Point(x0 + 5 * i + 0.3, y0 + 20 * std::sin(i * 0.07 + shape) + 60 * std::cos(i * 0.05 * shape)));
        ring.push_back(ring.front());
        for (int phase = 0; phase < 8; ++phase) {
            GeoVectorT<Point> zig;
            for (int i = 0; i <= 80; ++i)
                zig.push_back(Point(x0 - 7 + 12.7 * i + 0.9 * phase,
                                    y0 + (i % 2 == 0 ? -45.0 : 75.0) + 3.1 * phase + 0.37 * (i % 5)));
            ++total;
            const std::string differs = againstClipper(zig, ring);
            if (differs == kLeftToTheClipper)
                continue;
            ++sure;
            EXPECT_EQ(differs, "") << "shape " << shape << " phase " << phase;
        }
    }
    // Not passed by leaving everything to the clipper.
    EXPECT_GE(sure, total * 3 / 4);
}

} // namespace
