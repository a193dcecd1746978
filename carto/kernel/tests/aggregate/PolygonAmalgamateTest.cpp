// Amalgamation: a courtyard shared out among the polygons around it,
// faces that are no space between sources, repeated runs, and gap
// triangles of one source kept out of the skeleton.

#include <CartoKernel/aggregate/PolygonAmalgamate.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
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
        std::vector<GeometryPtr> sources;
        PolygonAmalgamate amalgamate;
        for (const std::string& text : c.sources) {
            sources.push_back(wkt(text));
            amalgamate.addGeometry(sources.back().get());
        }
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

TEST(PolygonAmalgamateTest, SharesDoNotOverlap)
{
    std::vector<GeometryPtr> sources;
    PolygonAmalgamate amalgamate;
    for (const std::string& text : courtyardBlock()) {
        sources.push_back(wkt(text));
        amalgamate.addGeometry(sources.back().get());
    }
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
    std::vector<GeometryPtr> sources;
    PolygonAmalgamate amalgamate;
    for (const std::string& text : texts) {
        sources.push_back(wkt(text));
        amalgamate.addGeometry(sources.back().get());
    }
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
