// Outlines of double lines cut into their two sides.

#include <RefineKernel/DoubleLine/EntityDoublePolyline.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;
using OutlineXYList = std::vector<std::pair<double, double>>;
using OutlinePolygonPtr = std::unique_ptr<Geometries::Polygon, void (*)(const Geometries::Geometry*)>;

// Callers list each corner once; the first point is repeated here to close the ring, so four
// corners give a ring of five points. Vertex indices used by the tests still match the listed
// order. The caller has to release the ring or hand it on.
Geometries::LinearRing* outlineTestRing(const OutlineXYList& xy)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& p : xy)
        points.push_back(Point(p.first, p.second));
    points.push_back(points.front());
    return Geometries::GeometryFactory::createLinearRing(std::move(points));
}

// The deleter is a plain function pointer, so it has to be given along with the polygon. The
// entity is later passed only the raw pointer, and the tests keep this owner alive while process
// runs.
OutlinePolygonPtr outlineTestPolygon(const OutlineXYList& xy, const OutlineXYList& hole = {})
{
    Geometries::GeoVectorT<Geometries::LinearRing*> holes;
    if (!hole.empty())
        holes.push_back(outlineTestRing(hole));
    return OutlinePolygonPtr(Geometries::GeometryFactory::createPolygon(outlineTestRing(xy), holes, true),
                             Geometries::GeometryFactory::destoryGeometry);
}

// The parts of the only result, as coordinate lists.
std::vector<OutlineXYList> outlineOnlyResult(const EntityDoublePolyline& e)
{
    EntityDoublePolyline::GeometryList results;
    e.getResultDoublePolyline(results);
    std::vector<OutlineXYList> parts;
    // Any count other than one gives an empty list, which then fails the caller's comparison
    // instead of reading a missing result.
    if (results.size() != 1)
        return parts;
    // The casts are unchecked and rely on each result being a multi line string made of line
    // strings.
    const auto* multi = static_cast<const Geometries::MultiLineString*>(results[0]);
    for (std::uint64_t k = 0; k < multi->getCount(); ++k) {
        const auto* line = static_cast<const Geometries::LineString*>(multi->getGeometry(k));
        OutlineXYList part;
        for (const Point& p : line->getPoints())
            part.emplace_back(p.getX(), p.getY());
        parts.push_back(part);
    }
    return parts;
}

TEST(EntityDoublePolylineTest, QuadranglesAndFourCorners)
{
    struct Row {
        const char* name;
        OutlineXYList ring;
        unsigned char mode;
        std::vector<std::pair<double, double>> ranges;
        std::vector<OutlineXYList> parts;
    };
    // Both sides of a pair run the same way, so one of them is reversed against the ring: in the
    // first row the ring goes from (100, 10) to (0, 10), yet the part starts at (0, 10). In the
    // last row the range 1.4 to 1.75 is in radians around a right angle. The corner at (0, 0)
    // measures about 1.59 and counts, while the bend at (50, -1) measures about 3.10 and does not,
    // leaving four corners on six vertices.
    const Row rows[] = {
        {"100 x 10, edge 0-1 long", {{0, 0}, {100, 0}, {100, 10}, {0, 10}}, 1, {},
         {{{0, 0}, {100, 0}}, {{0, 10}, {100, 10}}}},
        {"100 x 10, edge 1-2 long", {{0, 0}, {0, 10}, {100, 10}, {100, 0}}, 1, {},
         {{{0, 10}, {100, 10}}, {{0, 0}, {100, 0}}}},
        {"mode 2 on 100 x 60: the 60 sides", {{0, 0}, {60, 0}, {60, 100}, {0, 100}}, 2, {},
         {{{0, 0}, {60, 0}}, {{0, 100}, {60, 100}}}},
        {"mode 2 on 100 x 10: the 100 sides", {{0, 0}, {10, 0}, {10, 100}, {0, 100}}, 2, {},
         {{{10, 0}, {10, 100}}, {{0, 0}, {0, 100}}}},
        {"mode 3, four corners on six vertices", {{0, 0}, {50, -1}, {100, 0}, {100, 10}, {50, 11}, {0, 10}}, 3,
         {{1.4, 1.75}}, {{{0, 0}, {50, -1}, {100, 0}}, {{0, 10}, {50, 11}, {100, 10}}}},
    };
    for (const Row& row : rows) {
        // A fresh entity for each row matters because reset keeps the angle ranges, and those of
        // one row would otherwise reach the next.
        EntityDoublePolyline e;
        e.reset();
        e.setModeStyle(row.mode);
        for (const auto& range : row.ranges)
            e.addPairAngleEpsilon(range.first, range.second);
        OutlinePolygonPtr polygon = outlineTestPolygon(row.ring);
        e.setPolygon(polygon.get());
        ASSERT_TRUE(e.process()) << row.name;
        EXPECT_EQ(outlineOnlyResult(e), row.parts) << row.name;
    }
}

TEST(EntityDoublePolylineTest, RefusalsAndParameters)
{
    EntityDoublePolyline* e = EntityDoublePolyline::create();
    EXPECT_FALSE(e->process()) << "no polygon";
    OutlinePolygonPtr holed =
        outlineTestPolygon({{0, 0}, {100, 0}, {100, 10}, {0, 10}}, {{10, 2}, {20, 2}, {20, 8}, {10, 8}});
    e->setPolygon(holed.get());
    EXPECT_FALSE(e->process()) << "a hole";
    EntityDoublePolyline::GeometryList results;
    e->getResultDoublePolyline(results);
    // A refused process must leave nothing to collect.
    EXPECT_TRUE(results.empty());

    // A range whose lower bound exceeds its upper bound is dropped, while equal bounds, as in the
    // next call, are stored.
    e->addPairAngleEpsilon(2.0, 1.0);
    EXPECT_TRUE(e->getPairAngleEpsilons().empty());
    e->addPairAngleEpsilon(1.0, 1.0);
    EXPECT_EQ(e->getPairAngleEpsilons().size(), 1u);
    // Set away from the default first, so that reset visibly restores it to true.
    e->setIsSkeletonByFirstPoint(false);
    e->reset();
    EXPECT_TRUE(e->getIsSkeletonByFirstPoint());
    EXPECT_EQ(e->getPairAngleEpsilons().size(), 1u) << "reset keeps the ranges";
    EntityDoublePolyline::destroy(e);
    EXPECT_EQ(e, nullptr);
}

TEST(EntityDoublePolylineTest, SkeletonHalvesWithoutCorners)
{
    // A bent strip, no quadrangle, no angle ranges: cut where the main
    // skeleton line meets the two caps.
    EntityDoublePolyline e;
    e.reset();
    OutlinePolygonPtr polygon = outlineTestPolygon({{0, 0}, {50, -1}, {100, 0}, {100, 10}, {50, 9}, {0, 10}});
    e.setPolygon(polygon.get());
    ASSERT_TRUE(e.process());
    const std::vector<OutlineXYList> parts = outlineOnlyResult(e);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].front(), parts[1].front()) << "both start at one cut vertex";
    EXPECT_EQ(parts[0].back(), parts[1].back()) << "and end at the other";
    // Six ring vertices plus the two cut vertices counted a second time make 8, so the cuts have
    // to fall on existing vertices and add no new points.
    EXPECT_EQ(parts[0].size() + parts[1].size(), 8u) << "every vertex in one part, the cut vertices in both";
    // A cut across the strip, such as from (50, -1) to (50, 9), would give both ends the same x.
    EXPECT_NE(parts[0].front().first, parts[0].back().first) << "cut at the two ends, not across";
}

// Calls cacDoubleLine2 directly with chosen corners and cut vertices, so each way of cutting is
// reached without depending on the skeleton or on corner detection.
TEST(EntityDoublePolylineTest, CutVariantsByTable)
{
    // A 100 x 10 strip whose caps are split at their middles (vertices 0
    // and 4), and wedges sharper than pi / 3.
    const OutlineXYList strip = {{0, 5}, {0, 0}, {50, 0}, {100, 0}, {100, 5}, {100, 10}, {50, 10}, {0, 10}};
    // The tip at vertex 0 opens by about 0.1 radians, and the far cap between vertices 2 and 3 is
    // 10 long. That cap length is what the widths 15 and 5 are set against.
    const OutlineXYList wedge = {{0, 0}, {50, -2.5}, {100, -5}, {100, 5}, {50, 2.5}};
    // Both tips, vertices 0 and 4, open by about 0.24 radians, so neither end has a cap to leave
    // out.
    const OutlineXYList lens = {{0, 0}, {25, -3}, {50, -5}, {75, -3}, {100, 0}, {75, 3}, {50, 5}, {25, 3}};
    struct Row {
        const char* name;
        const OutlineXYList* ring;
        std::vector<std::size_t> corners;
        // Ring indices of the two cut vertices. For the strip, 1 and 5 are the opposite corners
        // (0, 0) and (100, 10), so each half keeps one whole cap.
        std::size_t a, b;
        unsigned char mode;
        bool byFirstPoint;
        double maxWidth;
        std::vector<OutlineXYList> parts;
    };
    const std::vector<OutlineXYList> stripHalves = {{{0, 0}, {50, 0}, {100, 0}, {100, 5}, {100, 10}},
                                                    {{0, 0}, {0, 5}, {0, 10}, {50, 10}, {100, 10}}};
    // The first two rows differ in mode, flag and width but expect the same halves, so without
    // corners these settings must not change the cut. The next two differ only in width: the caps
    // are 10 long, so a width of 15 drops them and a width of 5 keeps them.
    const Row rows[] = {
        {"no corners: the halves", &strip, {}, 1, 5, 1, true, 10, stripHalves},
        {"no corners, other flags", &strip, {}, 1, 5, 2, false, 1000, stripHalves},
        {"caps shorter than the width left out", &strip, {1, 3, 5, 7}, 1, 5, 0, false, 15,
         {{{0, 0}, {50, 0}, {100, 0}}, {{0, 10}, {50, 10}, {100, 10}}}},
        {"stretches at least the width: sides end at the corners", &strip, {1, 3, 5, 7}, 1, 5, 0, false, 5,
         stripHalves},
        {"wedge tip, short far cap: both sides start at the tip", &wedge, {0, 2, 3}, 0, 2, 1, false, 15,
         {{{0, 0}, {50, -2.5}, {100, -5}}, {{0, 0}, {50, 2.5}, {100, 5}}}},
        {"both ends sharp: the halves", &lens, {0, 2, 4, 6}, 0, 4, 1, true, 15,
         {{{0, 0}, {25, -3}, {50, -5}, {75, -3}, {100, 0}}, {{0, 0}, {25, 3}, {50, 5}, {75, 3}, {100, 0}}}},
    };
    for (const Row& row : rows) {
        EntityDoublePolyline e;
        e.setModeStyle(row.mode);
        e.setIsSkeletonByFirstPoint(row.byFirstPoint);
        e.setMaxWidth(row.maxWidth);
        std::unique_ptr<Geometries::LinearRing, void (*)(const Geometries::Geometry*)> ring(
            outlineTestRing(*row.ring), Geometries::GeometryFactory::destoryGeometry);
        // The ring stays owned by the test; its deleter releases it at the end of each row, after
        // the result has been read.
        e.cacDoubleLine2(row.corners, ring.get(), row.a, row.b);
        EXPECT_EQ(outlineOnlyResult(e), row.parts) << row.name;
    }

    // The wedge with a far cap of 10 against a width of 5: the sharp start
    // declines and the general cut keeps the cap on one side.
    EntityDoublePolyline declined;
    declined.setModeStyle(1);
    declined.setIsSkeletonByFirstPoint(false);
    declined.setMaxWidth(5);
    std::unique_ptr<Geometries::LinearRing, void (*)(const Geometries::Geometry*)> ring(
        outlineTestRing(wedge), Geometries::GeometryFactory::destoryGeometry);
    declined.cacDoubleLine2({0, 2, 3}, ring.get(), 0, 2);
    const std::vector<OutlineXYList> parts = outlineOnlyResult(declined);
    ASSERT_EQ(parts.size(), 2u);
    // Checks only that there are two different parts; their exact vertices are left open here.
    EXPECT_NE(parts[0], parts[1]);
}

TEST(EntityDoublePolylineTest, RingStretches)
{
    EntityDoublePolyline e;
    std::unique_ptr<Geometries::LinearRing, void (*)(const Geometries::Geometry*)> ring(
        outlineTestRing({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), Geometries::GeometryFactory::destoryGeometry);
    // The closed ring has five points, so valid indices run from 0 to 4. Equal, negative and too
    // large indices each give null instead of a degenerate line.
    EXPECT_EQ(e.getLineStringFormIndexs(ring.get(), 2, 2), nullptr);
    EXPECT_EQ(e.getLineStringFormIndexs(ring.get(), -1, 2), nullptr);
    EXPECT_EQ(e.getLineStringFormIndexs(ring.get(), 0, 9), nullptr);
    // The returned line is released by the test, separately from the ring it was taken from.
    std::unique_ptr<Geometries::LineString, void (*)(const Geometries::Geometry*)> wrapped(
        e.getLineStringFormIndexs(ring.get(), 3, 1), Geometries::GeometryFactory::destoryGeometry);
    ASSERT_NE(wrapped, nullptr);
    // Walking from 3 past the end of the ring meets the closing vertex 4, which repeats vertex 0.
    // The corner (0, 0) must appear once, not twice.
    ASSERT_EQ(wrapped->getPointsCount(), 3u) << "3, the closing vertex, then 1";
    EXPECT_EQ(wrapped->getPoint(0), Point(0, 10));
    EXPECT_EQ(wrapped->getPoint(1), Point(0, 0));
    EXPECT_EQ(wrapped->getPoint(2), Point(10, 0));

    e.setIsResultByFirstPoint(false);
    // Cutting at 1 and 3 gives the stretches 1-2-3 and 3-0-1. With the flag off, 3-0-1 comes first
    // and 1-2-3 is reversed to follow it, so both parts run from (0, 10) to (10, 0).
    e.cacDoubleLine1(ring.get(), 1, 3);
    const std::vector<OutlineXYList> parts = outlineOnlyResult(e);
    const std::vector<OutlineXYList> expected = {{{0, 10}, {0, 0}, {10, 0}}, {{0, 10}, {10, 10}, {10, 0}}};
    EXPECT_EQ(parts, expected) << "second half first when not by the first point";
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
