#include <Algorithm/locate/PreparedGeometryContain.h>

#include "geom/GeometryAlgorithmTestSupport.h"

#include <gtest/gtest.h>

using namespace toolbox_test;
using Vel::Algorithm::PreparedGeometryContain;

namespace {

struct StyleCase {
    unsigned char style;
    double x, y;
    bool inside;
};

}  // namespace

// Points on the unit square's vertices and edges under each style: the
// crossing test alone counts the right and top edges in, the vertex bit adds
// vertices, the boundary bit takes edges out.
TEST(PreparedGeometryContain, StylesOnEdgesAndCorners)
{
    const auto unit = ring(square(0, 0, 1));
    const StyleCase cases[] = {
        {2, 1, 0.5, true},   {2, 0.5, 1, true},  {2, 0, 0.5, false}, {2, 0.5, 0, false},
        {2, 0.5, 0.5, true}, {2, 2, 0.5, false}, {3, 0, 0, true},    {2, 0, 0, false},
        {6, 1, 0.5, false},  {6, 0.5, 0.5, true}, {0, 0.5, 0.5, false}, {1, 0.5, 0.5, false},
        {1, 1, 1, true},
    };
    for (const StyleCase& c : cases) {
        PreparedGeometryContain prepared;
        prepared.setPointInGeometryStyle(c.style);
        prepared.addGeometry(unit.get());
        EXPECT_EQ(prepared.contain(unit.get(), Point(c.x, c.y)), c.inside)
            << "style " << int(c.style) << " at " << c.x << "," << c.y;
    }
}

TEST(PreparedGeometryContain, HolesMultiPolygonsAndCollections)
{
    const auto framed = polygon(square(0, 0, 10), {square(4, 4, 2)});
    const Point inHole(5, 5), inFrame(1, 1), onHoleEdge(6, 5), onHoleVertex(4, 4);

    PreparedGeometryContain prepared;
    prepared.setPointInGeometryStyle(7);
    prepared.addGeometry(framed.get());
    EXPECT_TRUE(prepared.contain(framed.get(), inFrame));
    EXPECT_FALSE(prepared.contain(framed.get(), inHole));
    // The hole's rules turned round: its vertex is outside, its edge inside.
    EXPECT_FALSE(prepared.contain(framed.get(), onHoleVertex));
    EXPECT_TRUE(prepared.contain(framed.get(), onHoleEdge));

    auto two = multiPolygon(polygon(square(0, 0, 1)), polygon(square(5, 0, 1)));
    PreparedGeometryContain forMulti;
    forMulti.addGeometry(two.get());
    EXPECT_TRUE(forMulti.findGeometry(two.get()));
    EXPECT_TRUE(forMulti.contain(two.get(), Point(5.5, 0.5)));
    EXPECT_FALSE(forMulti.contain(two.get(), Point(3, 0.5)));
}

TEST(PreparedGeometryContain, LinesPolygonsAndEnvelopesByTheirVertices)
{
    // A C shape open to the right: the notch is x in (1, 3), y in (1, 2).
    const auto shapeC = polygon({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {3, 2}, {3, 3}, {0, 3}, {0, 0}});
    PreparedGeometryContain prepared;
    prepared.addGeometry(shapeC.get());

    // Both ends inside, the midpoint in the notch.
    EXPECT_FALSE(prepared.contain(shapeC.get(), line({{2, 0.5}, {2, 2.5}}).get()));
    // Three vertices inside: edges are not looked at, so it counts as inside.
    EXPECT_TRUE(prepared.contain(shapeC.get(), line({{2, 0.5}, {0.5, 0.5}, {2, 2.5}}).get()));
    EXPECT_TRUE(prepared.contain(shapeC.get(), line({{0.2, 0.2}, {0.5, 2.5}}).get()));
    EXPECT_TRUE(prepared.contain(shapeC.get(), polygon(square(0.2, 0.2, 0.5)).get()));
    EXPECT_TRUE(prepared.contain(shapeC.get(), Envelope(Point(0.2, 0.2), Point(0.8, 2.8))));
    // Corners only: one corner in the notch fails, an envelope bridging it does not.
    EXPECT_FALSE(prepared.contain(shapeC.get(), Envelope(Point(0.2, 0.2), Point(2, 1.5))));
    EXPECT_TRUE(prepared.contain(shapeC.get(), Envelope(Point(0.2, 0.2), Point(2, 2.8))));
    EXPECT_FALSE(prepared.contain(shapeC.get(), GeoVectorT<Point>()));
    EXPECT_FALSE(prepared.contain(shapeC.get(), static_cast<const LineString*>(nullptr)));
}

TEST(PreparedGeometryContain, OnlyRegisteredGeometriesAnswer)
{
    const auto unit = polygon(square(0, 0, 1));
    const auto other = polygon(square(0, 0, 1));
    PreparedGeometryContain* prepared = PreparedGeometryContain::create();
    prepared->addGeometry(unit.get());
    EXPECT_TRUE(prepared->contain(unit.get(), Point(0.5, 0.5)));
    EXPECT_FALSE(prepared->contain(other.get(), Point(0.5, 0.5)));
    EXPECT_FALSE(prepared->contain(nullptr, Point(0.5, 0.5)));

    prepared->reset();
    EXPECT_FALSE(prepared->findGeometry(unit.get()));
    EXPECT_FALSE(prepared->contain(unit.get(), Point(0.5, 0.5)));
    prepared->addGeometry(unit.get());
    EXPECT_TRUE(prepared->contain(unit.get(), Point(0.5, 0.5)));
    PreparedGeometryContain::destroy(prepared);
    EXPECT_EQ(prepared, nullptr);
}
