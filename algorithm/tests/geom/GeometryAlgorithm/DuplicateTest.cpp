// Duplicate lines and geometries, partial collinearity.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <vector>

#include <gtest/gtest.h>

#include <Geometries/LineStringZ.h>

#include "geom/GeometryAlgorithmTestSupport.h"

namespace {

using namespace toolbox_test;
using Vel::Algorithm::GeometryAlgorithm;

const double Zero = GeometryAlgorithm::GeoALG_ZERO;

TEST(GeometryAlgorithmDuplicate, PartCollinearNeedsTwoVertices)
{
    // Two vertices within 0.1 of the reference are enough for partial collinearity: in twoOn the
    // first and last are 0.05 away, although the middle one is 3 away. In oneOn just the first
    // qualifies.
    auto reference = line({ { 0, 0 }, { 10, 0 } });
    auto twoOn = line({ { 1, 0.05 }, { 5, 3 }, { 9, -0.05 } });
    auto oneOn = line({ { 1, 0.05 }, { 5, 3 }, { 9, 4 } });
    EXPECT_TRUE(GeometryAlgorithm::polylinePartCollinear(reference.get(), twoOn.get(), 0.1, Zero));
    EXPECT_FALSE(GeometryAlgorithm::polylinePartCollinear(reference.get(), oneOn.get(), 0.1, Zero));
    // The full test fails on the same pair because of the vertex at (5, 3).
    EXPECT_FALSE(GeometryAlgorithm::polylineCollinear(reference.get(), twoOn.get(), 0.1, Zero));
    EXPECT_FALSE(GeometryAlgorithm::polylinePartCollinear(nullptr, twoOn.get(), 0.1, Zero));
}

TEST(GeometryAlgorithmDuplicate, PolylineDuplicate)
{
    struct Case
    {
        Coords a;
        Coords b;
        bool duplicate;
    };
    // Direction does not matter, nor does an extra vertex in the middle of a straight run, as the
    // first row shows. Ends may differ by less than the tolerance: 0.005 against 0.01. A closed
    // line must start at the same corner to match, though it may run the other way round.
    const std::vector<Case> cases {
        { { { 0, 0 }, { 5, 0 }, { 10, 0 } }, { { 10, 0 }, { 0, 0 } }, true },
        { { { 0, 0 }, { 5, 0 }, { 10, 0 } }, { { 10, 0 }, { 5, 1 }, { 0, 0 } }, false },  // envelopes differ by 1
        { { { 0, 0 }, { 10, 0 } }, { { 0, 0.005 }, { 10, 0 } }, true },
        { { { 0, 0 }, { 10, 0 } }, { { 0, 0 }, { 9, 0 } }, false },                      // ends differ
        { square(0, 0, 4), { { 0, 0 }, { 0, 4 }, { 4, 4 }, { 4, 0 }, { 0, 0 } }, true },  // closed, same start
        { square(0, 0, 4), { { 4, 4 }, { 0, 4 }, { 0, 0 }, { 4, 0 }, { 4, 4 } }, false }, // closed elsewhere
    };
    for (const Case& c : cases) {
        auto a = line(c.a);
        auto b = line(c.b);
        EXPECT_EQ(GeometryAlgorithm::polylineDuplicate(a.get(), b.get(), 0.01, Zero), c.duplicate);
    }
    auto empty = line({});
    auto some = line({ { 0, 0 }, { 1, 1 } });
    // An empty line is no duplicate, and neither is null.
    EXPECT_FALSE(GeometryAlgorithm::polylineDuplicate(empty.get(), some.get(), 0.01, Zero));
    EXPECT_FALSE(GeometryAlgorithm::polylineDuplicate(nullptr, some.get(), 0.01, Zero));
}

TEST(GeometryAlgorithmDuplicate, GeometryDuplicate)
{
    auto p = point(0, 0);
    auto near = point(0.5, 0.5);
    auto far = point(2, 0);
    // The points are about 0.707 apart, within the tolerance of 1, while the far one is 2 away.
    EXPECT_TRUE(GeometryAlgorithm::geometryDuplicate(p.get(), near.get(), 1.0, Zero));
    EXPECT_FALSE(GeometryAlgorithm::geometryDuplicate(p.get(), far.get(), 1.0, Zero));

    auto l = line({ { 0, 0 }, { 4, 0 } });
    auto poly = polygon(square(0, 0, 4));
    // Geometries of different types are not duplicates, whatever their extent.
    EXPECT_FALSE(GeometryAlgorithm::geometryDuplicate(l.get(), poly.get(), 1.0, Zero));

    auto m1 = multiPolygon(polygon(square(0, 0, 4)), polygon(square(10, 0, 4)));
    auto m2 = multiPolygon(polygon(square(0, 0, 4)), polygon(square(10, 0, 4)));
    auto m3 = multiPolygon(polygon(square(0, 0, 4)), polygon(square(10, 0, 5)));
    EXPECT_TRUE(GeometryAlgorithm::geometryDuplicate(m1.get(), m2.get(), 0.01, Zero));
    // One differing member is enough to fail: the second square has side 5 instead of 4.
    EXPECT_FALSE(GeometryAlgorithm::geometryDuplicate(m1.get(), m3.get(), 0.01, Zero));

    auto holed = polygon(square(0, 0, 10), { square(2, 2, 2) });
    auto solid = polygon(square(0, 0, 10));
    // The outer rings agree, but one polygon has a hole and the other has none.
    EXPECT_FALSE(GeometryAlgorithm::geometryDuplicate(holed.get(), solid.get(), 0.01, Zero));

    auto points1 = multiPoint({ { 0, 0 }, { 5, 5 } });
    auto points2 = multiPoint({ { 0.001, 0 }, { 5, 5 } });
    auto points3 = multiPoint({ { 0, 0 } });
    // A shift of 0.001 stays within the tolerance of 0.01, but a differing number of points, 2
    // against 1, does not pass.
    EXPECT_TRUE(GeometryAlgorithm::geometryDuplicate(points1.get(), points2.get(), 0.01, Zero));
    EXPECT_FALSE(GeometryAlgorithm::geometryDuplicate(points1.get(), points3.get(), 0.01, Zero));

    auto c1 = collection(point(0, 0), line({ { 0, 0 }, { 1, 1 } }));
    auto c2 = collection(point(0, 0), line({ { 0, 0 }, { 1, 1 } }));
    auto c3 = collection(point(0, 0), line({ { 0, 0 }, { 1, 2 } }));
    EXPECT_TRUE(GeometryAlgorithm::geometryDuplicate(c1.get(), c2.get(), 0.01, Zero));
    // Collections are compared down to their members: the points agree, but the lines end at (1,
    // 1) and (1, 2).
    EXPECT_FALSE(GeometryAlgorithm::geometryDuplicate(c1.get(), c3.get(), 0.01, Zero));

    // Z kinds are not taken apart: never duplicates, however far apart.
    GeoVectorT<PointZ> zs1, zs2;
    zs1.push_back(PointZ(0, 0, 0));
    zs1.push_back(PointZ(1, 1, 0));
    zs2.push_back(PointZ(50, 50, 0));
    zs2.push_back(PointZ(60, 70, 0));
    Owned<LineStringZ> z1(GeometryFactory::createLineStringZ(zs1));
    Owned<LineStringZ> z2(GeometryFactory::createLineStringZ(zs2));
    EXPECT_FALSE(GeometryAlgorithm::geometryDuplicate(z1.get(), z2.get(), 0.01, Zero));
    // Even the same object compared with itself gives false, so identity is no shortcut for this
    // kind.
    EXPECT_FALSE(GeometryAlgorithm::geometryDuplicate(z1.get(), z1.get(), 0.01, Zero));
}

}  // namespace
