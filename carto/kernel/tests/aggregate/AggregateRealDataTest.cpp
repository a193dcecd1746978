// The aggregations on real footprints: the Liechtenstein buildings closed at
// 5 m with mitre joins, and merged over bridge triangles with a 5 m gap
// limit. Under the sanitizers every eighth building is taken.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/aggregate/PolygonMerge.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::AggregateGeos;
using CartoKernel::PolygonMerge;
using Geometries::Envelope;
using Geometries::Geometry;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSampleStride = 8;
#else
constexpr int kSampleStride = 1;
#endif

// GEOS's closing of the whole layer (buffer 5 m with mitre joins, unary
// union, buffer -5 m) gives this many parts.
constexpr std::size_t kGeosClosingParts = 2295;
constexpr std::size_t kMergedBuildings = 400;

std::vector<OwnedGeometry> readBuildings()
{
    std::vector<OwnedGeometry> out;
    const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/buildings";
    if (!std::filesystem::exists(path + ".shp"))
        return out;
    ShapeLayerReader layer(path);
    for (int i = 0; i < layer.count(); i += kSampleStride)
        out.push_back(layer.polygon(i));
    return out;
}

bool envelopesMeet(const Envelope& a, const Envelope& b)
{
    return a.intersect(b);
}

// Covered up to a millimetre: the results carry densification vertices and
// clipper coordinates, which lie off the source's edges by rounding.
bool coveredBy(const Geometry* building, const Geometry* cover)
{
    if (GeosBridge::GeometryAlgo::covers(cover, building))
        return true;
    OwnedGeometry grown(GeosBridge::GeometryAlgo::buffer(cover, 1e-3));
    return grown && GeosBridge::GeometryAlgo::covers(grown.get(), building);
}

// The share of a building inside the part.
double coveredShare(const Geometry* building, const Geometry* part)
{
    OwnedGeometry common(GeosBridge::GeometryAlgo::intersection(building, part));
    const double area = GeosBridge::GeometryAlgo::getArea(building);
    return common && area > 0 ? GeosBridge::GeometryAlgo::getArea(common.get()) / area : 0;
}

std::size_t polygonCount(const AggregateGeos::GeometryList& parts)
{
    std::size_t count = 0;
    for (const Geometry* part : parts)
        count += part->getGeometryType() == Geometries::GeometryType_MultiPolygon
                     ? static_cast<const Geometries::GeometryCollection*>(part)->getCount()
                     : 1;
    return count;
}

// A closing with mitre joins cut at twice the distance is not a true
// morphological closing: a sharp corner cut off on the way out is not given
// back on the way in, so a building keeps nearly all, not all, of its area.
TEST(AggregateRealDataTest, BuildingsClosedAtFiveMetres)
{
    const std::vector<OwnedGeometry> buildings = readBuildings();
    if (buildings.empty())
        GTEST_SKIP() << "no liechtenstein/buildings";
    struct Case {
        const char* name;
        unsigned char mode;
        std::size_t invalidParts;
        double countTolerance;
        bool keepsBuildings;
    };
    // The clipper's offsets give valid parts (one used to cross itself within
    // a clipper unit where its ring should touch) and about 4 % fewer parts
    // than GEOS, all from the way back in. Where two grown outlines cross,
    // the union has a sharp notch; a mitre there would reach past twice the
    // distance, and the clipper squares it off at the distance itself, where
    // GEOS cuts it at twice the distance. So the shrink eats less deep into
    // the neck between two neighbours and leaves some joined that GEOS
    // parts. (Cut at twice the distance, the clipper's closing gives 2,293
    // parts; the squaring is the clipper offsetter's own, which ours follows
    // integer for integer.)
    // GEOS's mitres cut more off sharp corners: a few buildings keep less
    // than 95 % of their area, and one is split between two parts.
    const Case cases[] = {{"clipper", 1, 0, 0.05, true}, {"GEOS", AggregateGeos::kModeGeos, 0, 0.01, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AggregateGeos aggregate;
        aggregate.setGeographic(false);
        aggregate.setDeltaDistance(5.0);
        aggregate.setJoinType(1);
        aggregate.setAggregateMode(c.mode);
        aggregate.setQuadrantSegments(8);
        aggregate.setJoinStyle(2); // GEOS mitre
        aggregate.setMitreLimit(2);
        for (const OwnedGeometry& building : buildings)
            aggregate.addGeometry(building.get(), false);
        aggregate.expandShrink();
        const AggregateGeos::GeometryList& parts = aggregate.getResult();
        std::vector<Envelope> boxes;
        std::size_t invalid = 0;
        for (const Geometry* part : parts) {
            ASSERT_NE(part, nullptr);
            invalid += GeosBridge::GeometryAlgo::isValid(part) == 1 ? 0 : 1;
            boxes.push_back(part->getEnvelope());
        }
        EXPECT_LE(invalid, c.invalidParts);
        std::size_t lost = 0, split = 0;
        for (const OwnedGeometry& building : buildings) {
            if (!c.keepsBuildings)
                break;
            const Envelope box = building->getEnvelope();
            std::size_t meeting = 0;
            double share = 0;
            for (std::size_t p = 0; p < parts.size(); ++p) {
                if (!envelopesMeet(box, boxes[p]) || !GeosBridge::GeometryAlgo::intersects(building.get(), parts[p]))
                    continue;
                ++meeting;
                share = coveredShare(building.get(), parts[p]);
            }
            split += meeting == 1 ? 0 : 1;
            lost += meeting == 1 && share >= 0.95 ? 0 : 1;
        }
        EXPECT_EQ(split, 0u);
        EXPECT_EQ(lost, 0u);
        if (kSampleStride == 1) {
            const std::size_t count = polygonCount(parts);
            const double off = std::fabs(static_cast<double>(count) - static_cast<double>(kGeosClosingParts));
            EXPECT_LE(off, c.countTolerance * kGeosClosingParts) << count << " parts";
        }
    }
}

TEST(AggregateRealDataTest, BuildingsMergedOverBridges)
{
    const std::vector<OwnedGeometry> buildings = readBuildings();
    if (buildings.empty())
        GTEST_SKIP() << "no liechtenstein/buildings";
    // The whole layer takes half a minute (see the benchmark): the test
    // takes the first buildings of the layer.
    const std::size_t count = std::min(buildings.size(), kMergedBuildings);
    PolygonMerge merge;
    merge.setDistanceFilterEpsilon(5.0);
    merge.setDensityScale(-1);
    merge.setDensityLength(0.5);
    for (std::size_t i = 0; i < count; ++i)
        merge.addSourceGeometry(buildings[i].get());
    merge.mergePolygons();
    std::unique_ptr<PolygonMerge::IndexLists> indices(merge.getMergedPolygonIndices());
    ASSERT_EQ(indices->size(), merge.getMergedPolygon().size());
    std::set<unsigned long long> seen;
    std::size_t repeated = 0;
    for (const auto& list : *indices)
        for (unsigned long long index : list)
            repeated += seen.insert(index).second ? 0 : 1;
    EXPECT_EQ(repeated, 0u);
    EXPECT_EQ(seen.size(), count);
    EXPECT_EQ(seen.empty() ? 0 : *seen.rbegin() + 1, count);
    std::size_t uncovered = 0, merged = 0;
    for (std::size_t r = 0; r < indices->size(); ++r) {
        const Geometry* result = merge.getMergedPolygon()[r];
        if (result == nullptr)
            continue;
        merged += (*indices)[r].size() > 1 ? 1 : 0;
        for (unsigned long long index : (*indices)[r])
            uncovered += coveredBy(buildings[index].get(), result) ? 0 : 1;
    }
    EXPECT_EQ(uncovered, 0u);
    EXPECT_GT(merged, 0u);
}

} // namespace

#endif
