// The narrow-part extraction over every Liechtenstein land-use polygon at
// w = 20 m and every Czech cadastre parcel at w = 5 m: the thin and the
// wide part add up to the source's area and do not overlap (GEOS
// intersection), both within 1e-9 of the source's area.

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include <CartoKernel/narrow/PolygonNarrowExtract.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::PolygonNarrowExtract;
using Geometries::Geometry;
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> GeometryPtr;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSampleStride = 8;
#else
constexpr std::size_t kSampleStride = 1;
#endif

constexpr double kRelativeTolerance = 1e-9;

void checkLayer(const char* folder, const char* layer, double width)
{
    const std::string path = KernelTest::sharedDataFolder(folder);
    if (!std::filesystem::exists(path + "/" + layer + ".shp"))
        GTEST_SKIP() << "no " << layer << " layer";
    KernelTest::ShapeLayerReader reader(path, layer);
    ASSERT_TRUE(reader.isOpen());
    auto polygons = reader.polygons();
    ASSERT_FALSE(polygons.empty());
    PolygonNarrowExtract extract;
    extract.setWidthEpsilon(width);
    std::size_t split = 0;
    for (std::size_t i = 0; i < polygons.size(); i += kSampleStride) {
        Geometries::Polygon* source = polygons[i].second.get();
        const double sourceArea = GeometryAlgorithm::cacGeometryArea(source);
        extract.setSourcePolygon(source, false);
        ASSERT_TRUE(extract.split()) << layer << " record " << polygons[i].first;
        const Geometry* thin = extract.getThinPart();
        const Geometry* wide = extract.getWidePart();
        const double sum = GeometryAlgorithm::cacGeometryArea(thin) + GeometryAlgorithm::cacGeometryArea(wide);
        EXPECT_NEAR(sum, sourceArea, kRelativeTolerance * sourceArea) << layer << " record " << polygons[i].first;
        if (thin != nullptr && wide != nullptr) {
            ++split;
            GeometryPtr overlap(GeosBridge::GeometryAlgo::intersection(thin, wide));
            EXPECT_LT(GeometryAlgorithm::cacGeometryArea(overlap.get()), kRelativeTolerance * sourceArea)
                << layer << " record " << polygons[i].first;
        }
        extract.reset(false);
    }
    // The layers do have polygons with both kinds of parts.
    EXPECT_GT(split, 0u);
}

TEST(NarrowExtractRealDataTest, LiechtensteinLandUseAt20m)
{
    checkLayer("liechtenstein", "landuse", 20);
}

TEST(NarrowExtractRealDataTest, CadastreParcelsAt5m)
{
    checkLayer("cadastre-cz", "parcely", 5);
}

} // namespace

#endif
