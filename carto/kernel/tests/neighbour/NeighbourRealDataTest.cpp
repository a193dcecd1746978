// Neighbour pairs of the Liechtenstein buildings: the vertex distance of
// every pair is never below the true distance of the two outlines.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/neighbour/GeometryDistance.h>

#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::GeometryDistance;
using GeometryPtr = KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
// Loads the building footprints with a shapefile reader, feeds them to one GeometryDistance and
// checks the neighbour pairs it returns against the outline distance from GeometryAlgo. Footprints
// enter the calculator and the local vector in the same order, so the two numbers of a pair index
// straight into that vector. Under AddressSanitizer only one building in eight is taken.
constexpr int kSampleStride = 8;
#else
constexpr int kSampleStride = 1;
#endif

// Sums exterior and interior ring points of a polygon and recurses over the parts of anything
// else, which must therefore be a multipolygon. Null gives 0; parts with 5 and 8 ring points give
// 13.
std::uint64_t vertexCount(const Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
        std::uint64_t count = polygon->getExteriorRing()->getPointsCount();
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            count += polygon->getInteriorRing(i)->getPointsCount();
        return count;
    }
    std::uint64_t count = 0;
    const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
    for (std::uint64_t i = 0; i < multi->getCount(); ++i)
        count += vertexCount(multi->getPolygon(i));
    return count;
}

TEST(NeighbourRealDataTest, VertexDistanceIsNeverBelowTheOutlineDistance)
{
    const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings";
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no " << path << ".shp";
    ShapeLayerReader layer(path);
    ASSERT_TRUE(layer.isOpen());
    std::vector<GeometryPtr> buildings;
    std::uint64_t ownVertices = 0;
    // Declared after the buildings, so it is destroyed before the footprints whose raw pointers it
    // received.
    GeometryDistance distance;
    for (int i = 0; i < layer.count(); i += kSampleStride) {
        GeometryPtr building = layer.polygon(i);
        // A missing polygon must be skipped before both the source list and the vector, or later
        // pair indices would point at the wrong building.
        if (!building)
            continue;
        ownVertices += vertexCount(building.get());
        distance.addSourcePolygon(building.get());
        buildings.push_back(std::move(building));
    }
    // Densifying adds vertices on the outlines and only brings the vertex
    // distance closer to the true one; without it the test stays quick.
    distance.setDensityScale(0);
    distance.calcGeoDistances(1);
    std::uint64_t denseVertices = 0;
    for (const Geometries::Geometry* source : distance.getSourcePolygons())
        denseVertices += vertexCount(source);
    EXPECT_LE(denseVertices, static_cast<std::uint64_t>(GeometryDistance::kDensityVertexCapFactor) * ownVertices);

    GeometryDistance::PairList pairs;
    Algorithm::AlgorithmVectorT<double> values;
    distance.getNeighborPairsWithDistance(pairs, values, 1);
    ASSERT_GT(pairs.size(), buildings.size() / 2);
    ASSERT_EQ(values.size(), pairs.size());
    std::size_t closer = 0;
    std::size_t unmeasured = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Geometries::Geometry* a = buildings[pairs[i][0]].get();
        const Geometries::Geometry* b = buildings[pairs[i][1]].get();
        // A negative value means no distance was obtained; it is counted apart, since it would
        // otherwise pass for a distance that is too small.
        if (values[i] < 0) {
            ++unmeasured;
            continue;
        }
        // The 1e-9 slack absorbs rounding between the two ways of measuring.
        if (values[i] < GeosBridge::GeometryAlgo::distance(a, b) - 1e-9)
            ++closer;
    }
    EXPECT_EQ(closer, 0u);
    EXPECT_EQ(unmeasured, 0u);
}

} // namespace

#endif
