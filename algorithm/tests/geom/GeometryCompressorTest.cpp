#include <Algorithm/geom/GeometryCompressor.h>

#include <vector>

#include <gtest/gtest.h>

#include "geom/GeometryAlgorithmTestSupport.h"

namespace {

using namespace toolbox_test;
using Vel::Algorithm::GeometryCompressor;

TEST(GeometryCompressorTest, LinesKeepVerticesAtTheTolerance)
{
    struct Case
    {
        Coords in;
        double tolerance;
        Coords out;
    };
    const std::vector<Case> cases {
        { { { 0, 0 }, { 1, 0.1 }, { 2, 0 } }, 0.1, { { 0, 0 }, { 1, 0.1 }, { 2, 0 } } },
        { { { 0, 0 }, { 1, 0.1 }, { 2, 0 } }, 0.2, { { 0, 0 }, { 2, 0 } } },
        { { { 0, 0 }, { 1, 0 }, { 2, 0 } }, 0.0, { { 0, 0 }, { 1, 0 }, { 2, 0 } } },
        { { { 0, 0 }, { 1, 5 }, { 2, 0 }, { 3, 0.01 }, { 4, 0 } }, 0.5, { { 0, 0 }, { 1, 5 }, { 2, 0 }, { 4, 0 } } },
        { { { 3, 3 }, { 3, 3 }, { 3, 3 } }, 1.0, { { 3, 3 } } },
        // A closed line loses its closing vertex.
        { { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 0 } }, 0.1, { { 0, 0 }, { 4, 0 }, { 4, 4 } } },
    };
    for (const Case& c : cases) {
        auto l = line(c.in);
        Owned<LineString> reduced(GeometryCompressor::compressLineString(l.get(), c.tolerance));
        ASSERT_TRUE(reduced);
        EXPECT_EQ(coordsOf(*reduced), c.out) << c.tolerance;
    }
    EXPECT_EQ(GeometryCompressor::compressLineString(nullptr, 1.0), nullptr);
}

TEST(GeometryCompressorTest, RingsAndPolygons)
{
    auto r = ring(square(0, 0, 1));
    Owned<LinearRing> same(GeometryCompressor::compressLinearRing(r.get(), 0.5));
    ASSERT_TRUE(same);
    EXPECT_EQ(coordsOf(*same), square(0, 0, 1));
    auto thin = ring({ { 0, 0 }, { 5, 0.01 }, { 10, 0 }, { 5, -0.01 }, { 0, 0 } });
    EXPECT_EQ(GeometryCompressor::compressLinearRing(thin.get(), 0.5), nullptr);

    // The hole collapses, the exterior stays.
    auto holed = polygon(square(0, 0, 100), { { { 10, 10 }, { 20, 10.01 }, { 30, 10 }, { 20, 9.99 }, { 10, 10 } } });
    Owned<Polygon> reduced(GeometryCompressor::compressPolygon(holed.get(), 0.5));
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->getInteriorRingsCount(), 0u);
    auto flat = polygon({ { 0, 0 }, { 5, 0.01 }, { 10, 0 }, { 0, 0 } });
    EXPECT_EQ(GeometryCompressor::compressPolygon(flat.get(), 0.5), nullptr);
}

TEST(GeometryCompressorTest, MultiGeometriesAndDispatch)
{
    // A line of equal vertices still counts as a member.
    auto lines = multiLine(line({ { 1, 1 }, { 1, 1 } }), line({ { 0, 0 }, { 1, 0.01 }, { 2, 0 } }));
    Owned<MultiLineString> reduced(GeometryCompressor::compressMultiLineString(lines.get(), 0.1));
    ASSERT_TRUE(reduced);
    ASSERT_EQ(reduced->getCount(), 2u);
    EXPECT_EQ(coordsOf(*reduced->getLineString(0)), (Coords { { 1, 1 } }));
    EXPECT_EQ(coordsOf(*reduced->getLineString(1)), (Coords { { 0, 0 }, { 2, 0 } }));

    auto polygons = multiPolygon(polygon({ { 0, 0 }, { 5, 0.01 }, { 10, 0 }, { 0, 0 } }));
    EXPECT_EQ(GeometryCompressor::compressMultiPolygon(polygons.get(), 0.5), nullptr);

    auto p = point(1, 1);
    EXPECT_EQ(GeometryCompressor::compressGeometry(p.get(), 1.0), nullptr);
    auto empty = collection();
    Owned<Geometry> stillEmpty(GeometryCompressor::compressGeometry(empty.get(), 1.0));
    ASSERT_TRUE(stillEmpty);
    EXPECT_EQ(stillEmpty->getGeometryType(), GeometryType_GeometryCollection);
    EXPECT_EQ(static_cast<GeometryCollection*>(stillEmpty.get())->getCount(), 0u);
    auto mixed = collection(point(0, 0), line({ { 0, 0 }, { 1, 0.01 }, { 2, 0 } }));
    Owned<Geometry> reducedMixed(GeometryCompressor::compressGeometry(mixed.get(), 0.1));
    ASSERT_TRUE(reducedMixed);
    EXPECT_EQ(static_cast<GeometryCollection*>(reducedMixed.get())->getCount(), 1u);
}

}  // namespace
