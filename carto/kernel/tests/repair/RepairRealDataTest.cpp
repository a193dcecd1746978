// The repair on real data: the roads of an OpenStreetMap extract buffered
// by 1, 5 and 20 m (each buffer covering its line), and polygon contour
// bands of a DEM (many holes, rings that touch) through the polygon
// self-intersection repair. Every output must be valid
// under GEOS, and the bands keep their area.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <CartoKernel/repair/RingSelftwineProcessor.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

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

// The buffers of the roads at a narrow, the common and a wide distance:
// each valid under GEOS and covering its line, whether or not it went
// through the repair. At 20 m the roundabouts (closed lines of some 9 m
// radius) are contracted through themselves, and the inverted ring GEOS
// keeps as a hole left up to 55 m of their lines outside their buffers.
TEST(RepairRealDataTest, RoadsBufferedByOneFiveAndTwentyMetresAreValidAndCoverTheirLines)
{
    const std::string roads = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/roads";
    if (!std::filesystem::exists(roads + ".shp"))
        GTEST_SKIP() << "no " << roads << ".shp";
    ShapeLayerReader layer(roads);
    ASSERT_TRUE(layer.isOpen());
    const std::vector<OwnedGeometry> lines = layer.lines();
    ASSERT_GT(lines.size(), 2000u);
    GeometryUtilBufferNormalize::GeometryList inputs;
    for (std::size_t i = 0; i < lines.size(); i += kSampleStride)
        inputs.push_back(lines[i].get());
    for (double distance : {1.0, 5.0, 20.0}) {
        SCOPED_TRACE(distance);
        GeometryUtilBufferNormalize buffer;
        buffer.setGeographic(false);
        GeometryUtilBufferNormalize::GeometryList outputs;
        buffer.getBuffer(inputs, outputs, distance);
        ASSERT_EQ(outputs.size(), inputs.size());
        std::size_t missing = 0;
        std::size_t invalid = 0;
        std::size_t uncovered = 0;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            GeometryPtr owned(outputs[i]);
            if (!owned)
                ++missing;
            else if (!RepairTest::isValid(owned.get()))
                ++invalid;
            else if (!GeosBridge::GeometryAlgo::covers(owned.get(), inputs[i]))
                ++uncovered;
        }
        EXPECT_EQ(missing, 0u);
        EXPECT_EQ(invalid, 0u);
        EXPECT_EQ(uncovered, 0u);
    }
}

#ifdef VEL_TEST_CONTOUR_BANDS
// Vertices the topology snaps (1e-8 degrees) move a band's area by up to
// 2e-8 of it; the smallest lobe a 5 % rule drops holds 2e-4 of its band.
constexpr double kRelativeAreaChange = 1e-7;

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

// The bands' rings touch themselves in lobes and holes, none crossing: the
// repair makes every band valid and keeps its area. (With the ring
// processor's own 5 % rule it dropped 111 lobes and holes and moved band
// areas by up to 1.9 %; a caller that sets that rule still gets it.)
TEST(RepairRealDataTest, ContourBandsComeOutValidWithTheirArea)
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
    PolygonSelftwineProcessor dropping;
    dropping.setFuzzyTolerance(1e-8);
    dropping.setIntersectionEpsilon(1e-11);
    dropping.setRedundancyVertexTolerance(1e-8);
    dropping.setHoleRate(CartoKernel::RingSelftwineProcessor::kDefaultHoleRate);

    int selftwining = 0;
    int changedByDropping = 0;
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
        EXPECT_NEAR(plainArea(result.get()), before, kRelativeAreaChange * before);
        GeometryPtr dropped = repaired(dropping, band.get());
        if (std::fabs(plainArea(dropped.get()) - before) > kRelativeAreaChange * before)
            ++changedByDropping;
    }
    EXPECT_GT(selftwining, 50 / static_cast<int>(kSampleStride));
    // The jacksboro bands do hold lobes below 5 %: the default matters.
    EXPECT_GT(changedByDropping, 40 / static_cast<int>(kSampleStride));
}
#endif

} // namespace

#endif
