// Node fitting and dangle extension on the Liechtenstein roads, and the
// land-use polygons split by the road lines, checked with GEOS.

#if defined(VEL_TEST_HAVE_SHAPELIB_GEOS)

#include <ArcCalc/TopoHelper.h>

#include "support/RoadTopology.h"
#include "support/ShapeLayerReader.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <geos_c.h>

#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <vector>

namespace ArcCalcTest {
namespace {

using Vel::ArcCalc::TopoHelper;
using Vel::KernelTest::OwnedGeometry;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer only every eighth road or land-use polygon is taken (positions 0, 8, 16
// and so on); otherwise all of them are.
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif

// Looks for roads.shp alone, so a folder that has the roads but no land-use layer fails the second
// test instead of skipping it.
bool haveData()
{
    return std::filesystem::exists(Vel::KernelTest::sharedDataFolder("liechtenstein") + "/roads.shp");
}

// A layer that does not open gives an empty list, which the callers' size checks or split count
// then turn into a failure.
std::vector<OwnedGeometry> roadLines()
{
    Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("liechtenstein"), "roads");
    return reader.isOpen() ? reader.lines() : std::vector<OwnedGeometry>();
}

// A node with a single arc spoke is a loose end; a lone arc therefore counts twice, once for each
// end.
std::size_t danglingEnds(Topology& t)
{
    std::size_t count = 0;
    for (TopoNode* node : t.getTopoNodes())
        count += node->getArcSpokeSize() == 1 ? 1 : 0;
    return count;
}

// Pairs of arcs whose interiors cross at a point, and pairs that share a
// stretch of line.
struct Overlaps {
    std::size_t crossings = 0;
    std::size_t doubled = 0;
};

// Copies each arc into a GEOS line at the same position as in the arc list, then tests only pairs
// whose envelopes the topology search brings together.
Overlaps overlaps(Topology& t)
{
    GEOSContextHandle_t context = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    std::vector<const GEOSPreparedGeometry*> prepared;
    auto& arcs = t.getTopoArcs();
    for (TopoArc* arc : arcs) {
        const auto* line = arc->getLineString();
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, static_cast<unsigned>(line->getPointsCount()), 2);
        for (std::size_t i = 0; i < line->getPointsCount(); ++i)
            GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), line->getPoint(i).getX(),
                                 line->getPoint(i).getY());
        // The new line string takes over the sequence, so only the line is destroyed later.
        lines.push_back(GEOSGeom_createLineString_r(context, sequence));
    }
    // The envelope search returns arc pointers; this map leads back to the matching GEOS line.
    std::unordered_map<const TopoArc*, std::size_t> index;
    for (std::size_t i = 0; i < arcs.size(); ++i)
        index[arcs[i]] = i;
    Overlaps found;
    for (std::size_t i = 0; i < arcs.size(); ++i)
        for (TopoArc* other : t.searchTopoArcs(arcs[i]->getEnvelope())) {
            const std::size_t j = index[other];
            // Drops the arc itself and the second sighting of a pair: arcs 3 and 7 are tested from
            // 3 and skipped from 7.
            if (j <= i)
                continue;
            // The first character is the dimension of the shared interiors, 0 for points only.
            // Open arcs that merely meet at their end nodes touch at boundaries and do not match.
            if (GEOSRelatePattern_r(context, lines[i], lines[j], "0********") == 1)
                ++found.crossings;
            // Dimension 1 means a shared stretch, so one pair never counts as both kinds.
            if (GEOSRelatePattern_r(context, lines[i], lines[j], "1********") == 1)
                ++found.doubled;
        }
    for (GEOSGeometry* g : lines)
        GEOSGeom_destroy_r(context, g);
    GEOS_finish_r(context);
    return found;
}

TEST(ArcCalcRealDataTest, RoadEndsFittedAndExtended)
{
    if (!haveData())
        GTEST_SKIP() << "no shared data";
    const std::vector<OwnedGeometry> roads = roadLines();
    ASSERT_GT(roads.size(), 2000u);
    TopologyPtr t(Topology::createTopology());
    t->setFuzzyTolerance(0.001);
    // The feature id is the road's position in the full list, so ids stay the same with a stride.
    for (std::size_t i = 0; i < roads.size(); i += kStride)
        t->addGeometry(roads[i].get(), static_cast<int>(i), 0, 0, -1);
    t->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup | Vel::Algorithm::kStepFaces);
    // Measured after the cleanup steps, so that the later comparison shows only what the two
    // helper passes change.
    const std::size_t danglingBefore = danglingEnds(*t);
    const Overlaps before = overlaps(*t);

    TopoHelper::TopoArcNodeFitting(t.get(), 2);
    EXPECT_TRUE(linked(*t));
    TopoHelper::LongArcExtend(t.get(), 5, Vel::Algorithm::AlgorithmVectorT<int>());
    EXPECT_TRUE(linked(*t));

    // At least one loose end must disappear, while crossings and doubled stretches may not
    // increase: an extension running through another arc without a node there would add a
    // crossing.
    EXPECT_LT(danglingEnds(*t), danglingBefore);
    const Overlaps after = overlaps(*t);
    EXPECT_LE(after.crossings, before.crossings);
    EXPECT_LE(after.doubled, before.doubled);
}

TEST(ArcCalcRealDataTest, LandUseSplitByRoadsKeepsItsArea)
{
    if (!haveData())
        GTEST_SKIP() << "no shared data";
    const std::vector<OwnedGeometry> roads = roadLines();
    Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    ASSERT_TRUE(reader.isOpen());
    const auto polygons = reader.polygons();
    ASSERT_GT(polygons.size(), 100u);
    std::size_t split = 0;
    for (std::size_t k = 0; k < polygons.size(); k += kStride) {
        const Vel::Geometries::Polygon* polygon = polygons[k].second.get();
        const Vel::Geometries::Envelope box = polygon->getEnvelope();
        Vel::Geometries::GeoVectorT<Vel::Geometries::Geometry*> splitters;
        // Every road is a candidate here, whatever the stride. Overlapping boxes do not prove that
        // a road cuts the polygon, so an unsplit result is also accepted below.
        for (const OwnedGeometry& road : roads)
            if (road->getEnvelope().intersect(box))
                splitters.push_back(road.get());
        if (splitters.empty())
            continue;
        OwnedGeometry parts(TopoHelper::SplitPolygonByTopo(polygon, splitters, 0.001, 1e-10));
        ASSERT_NE(nullptr, parts) << k;
        double area = 0;
        if (parts->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
            area = static_cast<const Vel::Geometries::Polygon*>(parts.get())->getAera();
        } else {
            ++split;
            for (const auto* member : *static_cast<const Vel::Geometries::GeometryCollection*>(parts.get()))
                area += static_cast<const Vel::Geometries::Polygon*>(member)->getAera();
        }
        // The allowance is relative to the polygon's size: an area of 10,000 may differ by
        // 0.00001.
        EXPECT_NEAR(polygon->getAera(), area, 1e-9 * polygon->getAera()) << k;
    }
    // Without this the test would also pass if every polygon came back whole.
    EXPECT_GT(split, 0u);
}

} // namespace
} // namespace ArcCalcTest

#endif
