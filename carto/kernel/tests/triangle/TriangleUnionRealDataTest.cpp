// The traced triangle union against GEOS's union on the triangulations of
// the Liechtenstein land-use polygons: all inside triangles, and two thirds
// of them (every third left out), which leaves parts meeting at corners,
// holes touching shells and holes touching each other.

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_SHAPELIB_GEOS)

#include <CartoKernel/triangle/TriangleGenerate.h>
#include <CartoKernel/triangle/TriangleUnion.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../repair/RepairTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleGenerate;
using CartoKernel::TriangleUnion;
using Geometries::Point;
using RepairTest::GeometryPtr;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer only polygons 0, 8, 16 and so on are run; the loop step and the minimum
// count at the end both use this value, so they change together.
constexpr std::size_t kSampleStride = 8;
#else
constexpr std::size_t kSampleStride = 1;
#endif

// Null counts as 0 parts and a multipolygon as its members; any other geometry counts as 1, even
// an empty one.
std::size_t polygonCount(const Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon)
        return static_cast<const Geometries::MultiPolygon*>(geometry)->getCount();
    return 1;
}

// Each triangle becomes its own member of one multipolygon. Neighbours share edges there, so it
// serves only as input to the union, which dissolves those edges.
GeometryPtr geosUnion(const std::vector<TriTopoPolygon*>& triangles)
{
    Geometries::GeoVectorT<Geometries::Polygon*> polygons;
    for (const TriTopoPolygon* triangle : triangles)
        polygons.push_back(triangle->toPolygon());
    GeometryPtr all(Geometries::GeometryFactory::createMultiPolygon(polygons, true));
    return GeometryPtr(GeosBridge::GeometryAlgo::unaryUnion(all.get()));
}

TEST(TriangleUnionRealDataTest, LandUseTrianglesUniteAsGeosDoes)
{
    const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/landuse";
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no " << path << ".shp";
    KernelTest::ShapeLayerReader layer(path);
    ASSERT_TRUE(layer.isOpen());
    const auto polygons = layer.polygons();
    std::size_t compared = 0;
    std::size_t split = 0;
    for (std::size_t i = 0; i < polygons.size(); i += kSampleStride) {
        // The raw triangle pointers below come out of this object's topology, so it stays in scope
        // until both sets are compared.
        TriangleGenerate generate;
        generate.addSourceGeometry(polygons[i].second.get(), -1);
        generate.buildDelaunayTopo(false, true, false, 2, true, false);
        const auto inside = generate.getDelaunayTopology()->getFlagedTriTopoPolygons(true);
        std::vector<TriTopoPolygon*> all(inside.begin(), inside.end());
        // Drops indexes 0, 3, 6 and so on: seven triangles leave 1, 2, 4 and 5. A single triangle
        // leaves nothing, and the empty set is skipped below.
        std::vector<TriTopoPolygon*> twoThirds;
        for (std::size_t k = 0; k < all.size(); ++k)
            if (k % 3 != 0)
                twoThirds.push_back(all[k]);
        for (const std::vector<TriTopoPolygon*>* set : {&all, &twoThirds}) {
            if (set->empty())
                continue;
            // Three consecutive points make one triangle, so a corner shared by several triangles
            // is repeated here and has to be matched again by its coordinates.
            std::vector<Point> corners;
            for (const TriTopoPolygon* triangle : *set)
                for (unsigned long long k = 0; k < 3; ++k)
                    corners.push_back(triangle->getNode(k)->getPoint());
            GeometryPtr traced(TriangleUnion::unite(corners));
            GeometryPtr expected = geosUnion(*set);
            // A fatal check, since the area is read from this geometry next; failing it ends the
            // whole test, not just this polygon.
            ASSERT_NE(expected, nullptr);
            const double area = RepairTest::area(expected.get());
            const std::string label = "polygon " + std::to_string(i) + (set == &all ? " all" : " two thirds");
            ASSERT_NE(traced, nullptr) << label;
            EXPECT_TRUE(RepairTest::isValid(traced.get())) << label;
            EXPECT_TRUE(RepairTest::sameShape(traced.get(), expected.get())) << label;
            // The tolerance is relative to the expected area: an area of 2000000 allows a
            // difference of 0.002.
            EXPECT_NEAR(RepairTest::area(traced.get()), area, 1e-9 * area) << label;
            EXPECT_EQ(polygonCount(traced.get()), polygonCount(expected.get())) << label;
            // The comparison adds 1 when the traced union has several parts, in either set.
            split += polygonCount(traced.get()) > 1;
            ++compared;
        }
    }
    // Keeps the test from passing on too little data. Sets are counted, up to two per polygon; the
    // division is integral, so stride 8 needs more than 37 and stride 1 more than 300.
    EXPECT_GT(compared, 300u / kSampleStride);
    // The sparse sets do fall apart, so the corner cuts are exercised.
    EXPECT_GT(split, 0u);
}

} // namespace

#endif
