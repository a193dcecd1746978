// The repair on real data: the roads of an OpenStreetMap extract buffered
// by 5 m, and polygon contour bands of a DEM (many holes, rings that touch)
// through the polygon self-intersection repair. Every output must be valid
// under GEOS. The bands whose area the repair changes are printed with the
// loops it dropped.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "RepairTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace Vel;
using CartoKernel::GeometryUtilBufferNormalize;
using CartoKernel::PolygonSelftwineProcessor;
using Geometries::Geometry;
using RepairTest::GeometryPtr;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers the repair runs some fifteen times slower: every
// eighth road and band keeps the run to seconds.
constexpr std::size_t kSampleStride = 8;
#else
constexpr std::size_t kSampleStride = 1;
#endif

TEST(RepairRealDataTest, RoadsBufferedByFiveMetresAreValid)
{
    const std::string roads = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/roads";
    if (!std::filesystem::exists(roads + ".shp"))
        GTEST_SKIP() << "no " << roads << ".shp";
    ShapeLayerReader layer(roads);
    ASSERT_TRUE(layer.isOpen());
    const std::vector<OwnedGeometry> lines = layer.lines();
    ASSERT_GT(lines.size(), 2000u);

    GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(false);
    GeometryUtilBufferNormalize::GeometryList inputs;
    for (std::size_t i = 0; i < lines.size(); i += kSampleStride)
        inputs.push_back(lines[i].get());
    GeometryUtilBufferNormalize::GeometryList outputs;
    buffer.getBuffer(inputs, outputs, 5.0);
    ASSERT_EQ(outputs.size(), inputs.size());
    std::size_t invalid = 0;
    std::size_t missing = 0;
    for (Geometry* output : outputs) {
        GeometryPtr owned(output);
        if (!owned)
            ++missing;
        else if (!RepairTest::isValid(owned.get()))
            ++invalid;
    }
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(invalid, 0u);
}

#ifdef VEL_TEST_CONTOUR_BANDS
constexpr double kRelativeAreaChange = 1e-9;
constexpr double kDroppedLoopChange = 1e-6;

// Planar area of a polygon or multipolygon, exterior minus holes, that
// needs no validity (GEOS would refuse an invalid band).
double plainArea(const Geometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        return static_cast<const Geometries::Polygon*>(geometry)->getAera();
    double sum = 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon
        || geometry->getGeometryType() == Geometries::GeometryType_GeometryCollection) {
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            sum += plainArea(collection->getGeometry(i));
    }
    return sum;
}

std::uint64_t ringCount(const Geometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        return 1 + static_cast<const Geometries::Polygon*>(geometry)->getInteriorRingsCount();
    std::uint64_t sum = 0;
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon
        || geometry->getGeometryType() == Geometries::GeometryType_GeometryCollection) {
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            sum += ringCount(collection->getGeometry(i));
    }
    return sum;
}

GeometryPtr repaired(PolygonSelftwineProcessor& processor, const Geometry* band)
{
    processor.reset();
    processor.setSourcePolygon(band);
    if (!processor.isSelftwine())
        return GeometryPtr();
    processor.normalize();
    const Geometry* result = processor.getResultGeometry();
    return GeometryPtr(result == nullptr ? nullptr : result->clone());
}

TEST(RepairRealDataTest, ContourBandsComeOutValid)
{
    if (!std::filesystem::exists(std::string(VEL_TEST_CONTOUR_BANDS) + ".shp"))
        GTEST_SKIP() << "no contour bands";
    ShapeLayerReader layer(VEL_TEST_CONTOUR_BANDS);
    ASSERT_TRUE(layer.isOpen());
    ASSERT_GT(layer.count(), 10);

    PolygonSelftwineProcessor processor;
    processor.setFuzzyTolerance(1e-8);
    processor.setIntersectionEpsilon(1e-11);
    processor.setRedundancyVertexTolerance(1e-8);
    // The same repair without dropping anything: what it keeps beyond the
    // first are the loops the first dropped.
    PolygonSelftwineProcessor keepAll;
    keepAll.setFuzzyTolerance(1e-8);
    keepAll.setIntersectionEpsilon(1e-11);
    keepAll.setRedundancyVertexTolerance(1e-8);
    keepAll.setHoleRate(0);
    keepAll.setHoleAreaEpsilon(0);

    const char* report = std::getenv("VEL_REPORT_DROPPED_LOOPS");
    const bool listLoops = report != nullptr && std::string(report) == "1";
    int selftwining = 0;
    for (int i = 0; i < layer.count(); i += static_cast<int>(kSampleStride)) {
        OwnedGeometry band = layer.polygon(i);
        if (!band)
            continue;
        SCOPED_TRACE(testing::Message() << "band " << layer.number(i, "ELEV_MIN") << "-"
                                        << layer.number(i, "ELEV_MAX"));
        GeometryPtr result = repaired(processor, band.get());
        if (!result) {
            EXPECT_TRUE(RepairTest::isValid(band.get())) << "left alone but invalid";
            continue;
        }
        ++selftwining;
        EXPECT_TRUE(RepairTest::isValid(result.get()));
        const double before = plainArea(band.get());
        const double after = plainArea(result.get());
        if (std::fabs(after - before) <= kRelativeAreaChange * before)
            continue;
        std::printf("band %g-%g: area %.10g -> %.10g (%+.3g relative), rings %llu -> %llu\n",
                    layer.number(i, "ELEV_MIN"), layer.number(i, "ELEV_MAX"), before, after,
                    (after - before) / before, static_cast<unsigned long long>(ringCount(band.get())),
                    static_cast<unsigned long long>(ringCount(result.get())));
        // Changes of a few 1e-9 come from vertices the topology snapped;
        // larger ones are dropped loops. Finding them takes an overlay of
        // the whole band, so they are listed only on request
        // (VEL_REPORT_DROPPED_LOOPS=1).
        if (!listLoops || std::fabs(after - before) <= kDroppedLoopChange * before)
            continue;
        GeometryPtr full = repaired(keepAll, band.get());
        GeometryPtr dropped(GeosBridge::GeometryAlgo::symDifference(full.get(), result.get()));
        std::vector<const Geometry*> loops;
        if (dropped && dropped->getGeometryType() == Geometries::GeometryType_Polygon)
            loops.push_back(dropped.get());
        else if (dropped && dropped->getGeometryType() == Geometries::GeometryType_MultiPolygon)
            for (std::uint64_t k = 0; k < static_cast<Geometries::GeometryCollection*>(dropped.get())->getCount(); ++k)
                loops.push_back(static_cast<Geometries::GeometryCollection*>(dropped.get())->getGeometry(k));
        for (const Geometry* loop : loops) {
            const Geometries::Envelope box = loop->getEnvelope();
            std::printf("  dropped loop: area %.3g near (%.6f %.6f)\n", RepairTest::area(loop), box.getMinX(),
                        box.getMinY());
        }
    }
    std::printf("%d of %d bands repaired\n", selftwining, layer.count());
}
#endif

} // namespace

#endif
