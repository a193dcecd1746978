// Amalgamation: a courtyard shared out among the polygons around it,
// faces that are no space between sources, repeated runs, gap triangles
// of one source kept out of the skeleton, and shares joined to their
// sources across the rounding of the sources' crossing points.

#include <CartoKernel/aggregate/PolygonAmalgamate.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

class PolygonAmalgamateProbe {
public:
    explicit PolygonAmalgamateProbe(const PolygonAmalgamate& amalgamate) : m_amalgamate(amalgamate) {}
    const Algorithm::DelaunayTopology* gapTriangulation() const { return m_amalgamate.m_gapTriangulation.get(); }
    const Algorithm::DelaunayTopology* skeletonTriangulation() const
    {
        return m_amalgamate.m_skeletonTriangulation.get();
    }

private:
    const PolygonAmalgamate& m_amalgamate;
};

} // namespace CartoKernel
} // namespace Vel

namespace {

using namespace Vel;
using CartoKernel::PolygonAmalgamate;
using CartoKernel::PolygonAmalgamateProbe;
using Geometries::Geometry;
using Geometries::Point;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

// A closed polygon through the corners with a vertex every unit along its
// edges (integer corners), so that shared edges coincide vertex by vertex.
std::string densePolygon(const std::vector<Point>& corners)
{
    std::string text = "POLYGON ((";
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const Point& a = corners[i];
        const Point& b = corners[i + 1];
        const int steps = static_cast<int>(std::max(std::abs(b.getX() - a.getX()), std::abs(b.getY() - a.getY())));
        for (int k = 0; k < steps; ++k) {
            const double x = a.getX() + (b.getX() - a.getX()) * k / steps;
            const double y = a.getY() + (b.getY() - a.getY()) * k / steps;
            text += std::to_string(x) + " " + std::to_string(y) + ", ";
        }
    }
    text += std::to_string(corners.front().getX()) + " " + std::to_string(corners.front().getY()) + "))";
    return text;
}

// Four buildings round the courtyard (10 10, 20 20) of a 30 x 30 block:
// the bottom one, the right one, the top one and the left one.
std::vector<std::string> courtyardBlock(double rightBottom = 10)
{
    return {densePolygon({{0, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}}),
            densePolygon({{20, rightBottom}, {30, rightBottom}, {30, 20}, {20, 20}, {20, rightBottom}}),
            densePolygon({{0, 20}, {30, 20}, {30, 30}, {0, 30}, {0, 20}}),
            densePolygon({{0, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 10}})};
}

// The ring of a dense polygon, "(x y, ...)".
std::string denseRing(const std::vector<Point>& corners)
{
    const std::string text = densePolygon(corners);
    return text.substr(9, text.size() - 10);
}

// The sources read from their texts, each handed to the amalgamation.
std::vector<GeometryPtr> addSources(PolygonAmalgamate& amalgamate, const std::vector<std::string>& texts)
{
    std::vector<GeometryPtr> sources;
    for (const std::string& text : texts) {
        sources.push_back(wkt(text));
        amalgamate.addGeometry(sources.back().get());
    }
    return sources;
}

GeometryPtr unionOf(const std::vector<const Geometry*>& parts)
{
    GeometryPtr all;
    for (const Geometry* part : parts)
        all.reset(all ? GeosBridge::GeometryAlgo::Union(all.get(), part) : part->clone());
    return all;
}

TEST(PolygonAmalgamateTest, SpacesBetweenSources)
{
    struct Case {
        const char* name;
        std::vector<std::string> sources;
        bool shared; // a space is found and shared out
    };
    const Case cases[] = {
        {"courtyard", courtyardBlock(), true},
        // The right building reaches 1 into the bottom one: the overlap is
        // a face of two sources but no space.
        {"courtyard, two buildings overlapping", courtyardBlock(9), true},
        // Sources that are no plain polygon are located the general way.
        {"courtyard, the left building a multipolygon",
         {courtyardBlock()[0], courtyardBlock()[1], courtyardBlock()[2],
          "MULTIPOLYGON (" + densePolygon({{0, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 10}}).substr(8) + ")"},
         true},
        // The space lies in a source's hole, which is no part of it.
        {"courtyard, the hole of a ring building",
         {"POLYGON (" + denseRing({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}}) + ", " +
              denseRing({{10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}}) + ")",
          densePolygon({{10, 10}, {20, 10}, {20, 13}, {10, 13}, {10, 10}})},
         true},
        {"disjoint squares", {densePolygon({{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}),
                              densePolygon({{10, 0}, {15, 0}, {15, 5}, {10, 5}, {10, 0}})}, false},
        {"overlapping squares", {densePolygon({{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}),
                                 densePolygon({{3, 3}, {8, 3}, {8, 8}, {3, 8}, {3, 3}})}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonAmalgamate amalgamate;
        const std::vector<GeometryPtr> sources = addSources(amalgamate, c.sources);
        amalgamate.addGeometry(nullptr);
        Algorithm::AlgorithmVectorT<double> labels;
        Algorithm::AlgorithmVectorT<double> weights;
        amalgamate.dealAmalgamate(labels, weights);
        const PolygonAmalgamate::GeometryList results = amalgamate.getAmalgamateResult();
        if (!c.shared) {
            EXPECT_TRUE(results.empty());
            continue;
        }
        ASSERT_EQ(results.size(), sources.size());
        std::vector<const Geometry*> parts;
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_NE(results[i], nullptr);
            EXPECT_TRUE(RepairTest::isValid(results[i])) << RepairTest::toWkt(results[i]);
            // In input order, each result holds its source and a share.
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(results[i], sources[i].get()));
            EXPECT_GT(RepairTest::area(results[i]), RepairTest::area(sources[i].get()) + 1);
            parts.push_back(results[i]);
        }
        GeometryPtr block = wkt("POLYGON ((0 0, 30 0, 30 30, 0 30, 0 0))");
        EXPECT_TRUE(RepairTest::sameShape(unionOf(parts).get(), block.get()));
    }
}

TEST(PolygonAmalgamateTest, SpaceWithAnIsland)
{
    // A building standing free in the courtyard: the space has an island,
    // and the middle of the courtyard lies in that building, so a point
    // that does not keep out of the island takes the space for part of a
    // source and finds no space.
    std::vector<std::string> texts = courtyardBlock();
    texts.push_back(densePolygon({{13, 13}, {17, 13}, {17, 17}, {13, 17}, {13, 13}}));
    PolygonAmalgamate amalgamate;
    const std::vector<GeometryPtr> sources = addSources(amalgamate, texts);
    amalgamate.dealAmalgamate();
    const PolygonAmalgamate::GeometryList results = amalgamate.getAmalgamateResult();
    ASSERT_EQ(results.size(), sources.size());
    std::vector<const Geometry*> parts;
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(results[i], nullptr);
        EXPECT_TRUE(RepairTest::isValid(results[i]));
        EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(results[i], sources[i].get()));
        parts.push_back(results[i]);
    }
    GeometryPtr block = wkt("POLYGON ((0 0, 30 0, 30 30, 0 30, 0 0))");
    EXPECT_TRUE(RepairTest::sameShape(unionOf(parts).get(), block.get()));
}

TEST(PolygonAmalgamateTest, SharesGoToTheSourcesAlongThem)
{
    // The square courtyard of the block: each building bounds one side of
    // it and takes roughly a quarter (the skeleton of the densely drawn
    // square is not quite symmetric); a share handed to a neighbour leaves
    // one building with nothing and another with half.
    {
        PolygonAmalgamate amalgamate;
        const std::vector<GeometryPtr> sources = addSources(amalgamate, courtyardBlock());
        amalgamate.dealAmalgamate();
        const PolygonAmalgamate::GeometryList results = amalgamate.getAmalgamateResult();
        ASSERT_EQ(results.size(), 4u);
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(i);
            const double share = RepairTest::area(results[i]) - RepairTest::area(sources[i].get());
            EXPECT_GT(share, 15);
            EXPECT_LT(share, 35);
        }
    }
    // Four bars laid as a # enclose the square (2 2, 8 8): their rings
    // only cross, at points in the middle of segments, far from every
    // vertex of the other ring, and the space is still found.
    {
        const std::vector<std::string> bars = {"POLYGON ((-2 0, 12 0, 12 2, -2 2, -2 0))",
                                               "POLYGON ((8 -2, 10 -2, 10 12, 8 12, 8 -2))",
                                               "POLYGON ((-2 8, 12 8, 12 10, -2 10, -2 8))",
                                               "POLYGON ((0 -2, 2 -2, 2 12, 0 12, 0 -2))"};
        PolygonAmalgamate amalgamate;
        const std::vector<GeometryPtr> sources = addSources(amalgamate, bars);
        amalgamate.dealAmalgamate();
        const PolygonAmalgamate::GeometryList results = amalgamate.getAmalgamateResult();
        ASSERT_EQ(results.size(), 4u);
        // Each bar takes the quarter of the square along its side.
        std::vector<const Geometry*> parts(results.begin(), results.end());
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_NE(results[i], nullptr);
            EXPECT_NEAR(RepairTest::area(results[i]) - RepairTest::area(sources[i].get()), 9, 1e-9);
        }
        GeometryPtr space = wkt("POLYGON ((2 2, 8 2, 8 8, 2 8, 2 2))");
        EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(unionOf(parts).get(), space.get()));
    }
}

// The polygon's ring vertices where the ring turns straight back: a
// needle of no width.
std::size_t needleCount(const Geometry* geometry)
{
    std::vector<const Geometries::Polygon*> polygons;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        polygons.push_back(static_cast<const Geometries::Polygon*>(geometry));
    else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon)
        for (std::uint64_t i = 0; i < static_cast<const Geometries::MultiPolygon*>(geometry)->getCount(); ++i)
            polygons.push_back(static_cast<const Geometries::MultiPolygon*>(geometry)->getPolygon(i));
    std::size_t needles = 0;
    for (const Geometries::Polygon* polygon : polygons) {
        std::vector<const Geometries::LinearRing*> rings{polygon->getExteriorRing()};
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
            rings.push_back(polygon->getInteriorRing(h));
        for (const Geometries::LinearRing* ring : rings) {
            const std::size_t n = ring->getPointsCount() - 1;
            for (std::size_t i = 0; i < n; ++i) {
                const Point& u = ring->getPoint((i + n - 1) % n);
                const Point& v = ring->getPoint(i);
                const Point& w = ring->getPoint((i + 1) % n);
                const double ax = v.getX() - u.getX(), ay = v.getY() - u.getY();
                const double bx = w.getX() - v.getX(), by = w.getY() - v.getY();
                const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
                if (ax * bx + ay * by < 0 && std::abs(ax * by - ay * bx) <= 1e-9 * lengths)
                    ++needles;
            }
        }
    }
    return needles;
}

TEST(PolygonAmalgamateTest, SharesJoinTheirSourcesAcrossRounding)
{
    // Liechtenstein buildings grown by 2.5 m round two small courtyards.
    // The courtyards' corners are crossing points of the grown rings, a
    // rounding error off the rings' own segments: united as they are, a
    // share stays a separate part 4e-10 away from its building (first
    // case), or a building vertex the share swallows stays as a needle
    // (second case).
    const std::vector<std::vector<std::string>> cases = {
        {"POLYGON ((538638.7305101570673287 5222737.0481400033459067, 538641.4644297611666843 5222772.4487914973869920, "
         "538684.4144602816086262 5222769.3373315278440714, 538681.6121327435830608 5222725.3923546457663178, "
         "538660.2113795918412507 5222726.2454165145754814, 538660.2764309039339423 5222731.2814189791679382, "
         "538651.0144467873033136 5222731.5290169725194573, 538650.8822961457772180 5222736.6165991146117449, "
         "538638.7305101570673287 5222737.0481400033459067))",
         "POLYGON ((538674.8693330782698467 5222714.0954206157475710, 538673.0865791233954951 5222691.9686062773689628, "
         "538645.8950046267127618 5222694.1316330954432487, 538648.7013494321145117 5222729.0061315214261413, "
         "538665.9570965449092910 5222727.6185700381174684, 538664.9332997464807704 5222714.8974217632785439, "
         "538674.8693330782698467 5222714.0954206157475710))",
         "POLYGON ((538669.4838530240813270 5222709.5111704412847757, 538670.9581890751142055 5222727.8168376265093684, "
         "538706.1123201728332788 5222725.0034879306331277, 538704.6481981159886345 5222706.7107093799859285, "
         "538669.4838530240813270 5222709.5111704412847757))"},
        {"POLYGON ((538500.7992723834468052 5228796.8277829056605697, 538512.2440048326971009 5228823.8624620204791427, "
         "538537.4111203206703067 5228810.3022787747904658, 538529.0226832019397989 5228790.4723000284284353, "
         "538517.6395484028616920 5228795.0110116731375456, 538515.0291637934278697 5228788.8547832090407610, "
         "538500.7992723834468052 5228796.8277829056605697))",
         "POLYGON ((538514.2616043189773336 5228786.7433909056708217, 538513.0254754836205393 5228787.2680686041712761, "
         "538516.4091136519564316 5228795.2469443399459124, 538517.7028788578463718 5228794.6984842047095299, "
         "538519.2378793846582994 5228798.3058088310062885, 538532.2934310167329386 5228792.7944030873477459, "
         "538525.5903716018656269 5228776.9922499163076282, 538512.4692911317106336 5228782.5254579121246934, "
         "538514.2616043189773336 5228786.7433909056708217))"},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        PolygonAmalgamate amalgamate;
        const std::vector<GeometryPtr> sources = addSources(amalgamate, cases[c]);
        amalgamate.dealAmalgamate();
        const PolygonAmalgamate::GeometryList results = amalgamate.getAmalgamateResult();
        ASSERT_EQ(results.size(), sources.size());
        std::size_t grown = 0;
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_NE(results[i], nullptr);
            EXPECT_EQ(results[i]->getGeometryType(), Geometries::GeometryType_Polygon) << RepairTest::toWkt(results[i]);
            EXPECT_TRUE(RepairTest::isValid(results[i]));
            EXPECT_EQ(needleCount(results[i]), 0u) << RepairTest::toWkt(results[i]);
            // The source stays inside its result (to the rounding).
            GeometryPtr outside(GeosBridge::GeometryAlgo::difference(sources[i].get(), results[i]));
            EXPECT_LT(RepairTest::area(outside.get()), 1e-6);
            grown += RepairTest::area(results[i]) > RepairTest::area(sources[i].get()) + 1e-3 ? 1 : 0;
        }
        EXPECT_GE(grown, 2u);
    }
}

TEST(PolygonAmalgamateTest, SharesDoNotOverlap)
{
    PolygonAmalgamate amalgamate;
    const std::vector<GeometryPtr> sources = addSources(amalgamate, courtyardBlock());
    amalgamate.dealAmalgamate();
    double sum = 0;
    for (const Geometry* result : amalgamate.getAmalgamateResult())
        sum += RepairTest::area(result);
    EXPECT_NEAR(sum, 900, 1e-9);

    // A second run replaces the results (releasing the first ones); a
    // reset empties both lists.
    amalgamate.dealAmalgamate();
    ASSERT_EQ(amalgamate.getAmalgamateResult().size(), 4u);
    double again = 0;
    for (const Geometry* result : amalgamate.getAmalgamateResult())
        again += RepairTest::area(result);
    EXPECT_NEAR(again, sum, 1e-9);
    amalgamate.reset();
    EXPECT_TRUE(amalgamate.getAmalgamateResult().empty());
    amalgamate.dealAmalgamate();
    EXPECT_TRUE(amalgamate.getAmalgamateResult().empty());
}

TEST(PolygonAmalgamateTest, OneSourceTrianglesStayOutOfTheSkeleton)
{
    // The bottom building has a bay (13 6, 17 10) opening onto the
    // courtyard: its triangles have all corners on the bottom building.
    std::vector<std::string> texts = courtyardBlock();
    texts[0] = densePolygon({{0, 0}, {30, 0}, {30, 10}, {17, 10}, {17, 6}, {13, 6}, {13, 10}, {0, 10}, {0, 0}});
    PolygonAmalgamate amalgamate;
    const std::vector<GeometryPtr> sources = addSources(amalgamate, texts);
    amalgamate.dealAmalgamate();
    PolygonAmalgamateProbe probe(amalgamate);
    ASSERT_NE(probe.gapTriangulation(), nullptr);
    ASSERT_NE(probe.skeletonTriangulation(), nullptr);

    auto oneSource = [](const Algorithm::TriTopoPolygon* triangle) {
        const double a = triangle->getNode(0)->getAttribute();
        return triangle->getNode(1)->getAttribute() == a && triangle->getNode(2)->getAttribute() == a;
    };
    GeometryPtr bay = wkt("POLYGON ((13 6, 17 6, 17 10, 13 10, 13 6))");
    std::size_t inBay = 0;
    for (const Algorithm::TriTopoPolygon* triangle : probe.gapTriangulation()->getTriTopoPolygons()) {
        const Point centre = triangle->getCenter();
        if (oneSource(triangle) && GeosBridge::GeometryAlgo::contains(bay.get(), &centre))
            ++inBay;
    }
    EXPECT_GT(inBay, 0u);
    EXPECT_GT(probe.skeletonTriangulation()->getTriTopoPolygonSize(), 0u);
    for (const Algorithm::TriTopoPolygon* triangle : probe.skeletonTriangulation()->getTriTopoPolygons())
        EXPECT_FALSE(oneSource(triangle));

    // The bay comes back to the bottom building whole.
    const PolygonAmalgamate::GeometryList results = amalgamate.getAmalgamateResult();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(results[0], bay.get()));
}

} // namespace
