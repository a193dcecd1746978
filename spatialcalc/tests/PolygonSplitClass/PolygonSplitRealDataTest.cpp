// Split lines of the Liechtenstein land-use polygons at the junctions of
// their skeleton lines (noded into a topology as centre lines): every split
// line lies within its polygon (GEOS covers), cut-back lines included: their
// last leg runs to a boundary vertex in sight.

#if defined(VEL_TEST_HAVE_SHAPELIB_GEOS)

#include <SpatialCalc/PolygonSplitClass.h>

#include "support/ShapeLayerReader.h"

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/Topology.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <geos_c.h>

#include <memory>
#include <vector>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using Algorithm::Topology;
using Geometries::GeometryFactory;
using SpatialCalc::PolygonSplitClass;
typedef Geometries::GeoVectorT<Geometries::Point> Points;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build runs unoptimised: every eighth polygon.
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif

GEOSCoordSequence* sequence(GEOSContextHandle_t context, const Points& p)
{
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(context, static_cast<unsigned>(p.size()), 2);
    for (std::size_t i = 0; i < p.size(); ++i)
        GEOSCoordSeq_setXY_r(context, s, static_cast<unsigned>(i), p[i].getX(), p[i].getY());
    return s;
}

GEOSGeometry* geosPolygon(GEOSContextHandle_t context, const Geometries::Polygon* polygon)
{
    std::vector<GEOSGeometry*> holes;
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
        holes.push_back(
            GEOSGeom_createLinearRing_r(context, sequence(context, polygon->getInteriorRing(h)->getPoints())));
    GEOSGeometry* shell =
        GEOSGeom_createLinearRing_r(context, sequence(context, polygon->getExteriorRing()->getPoints()));
    return GEOSGeom_createPolygon_r(context, shell, holes.empty() ? nullptr : holes.data(),
                                    static_cast<unsigned>(holes.size()));
}

TEST(PolygonSplitRealDataTest, LandUseSplitLinesLieWithinTheirPolygons)
{
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    if (!reader.isOpen())
        GTEST_SKIP() << "land-use layer missing";
    std::vector<std::pair<int, KernelTest::OwnedPolygon> > polygons = reader.polygons();
    ASSERT_FALSE(polygons.empty());
    GEOSContextHandle_t context = GEOS_init_r();
    std::size_t split = 0, lines = 0, cutBack = 0, uncovered = 0;
    PolygonSplitClass splitter;
    for (std::size_t k = 0; k < polygons.size(); k += kStride) {
        const Geometries::Polygon* polygon = polygons[k].second.get();
        Geometries::MultiLineString* skeleton = Algorithm::PolygonSkeletonExtractor::extractSkeletonLines(polygon);
        if (!skeleton)
            continue;
        Topology* topology = Topology::createTopology();
        for (std::uint64_t m = 0; m < skeleton->getCount(); ++m)
            if (const Geometries::Geometry* member = skeleton->getGeometry(m))
                topology->addGeometry(member, static_cast<int>(m), 0, 0, -1);
        topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);

        splitter.reset();
        splitter.setSourcePolygon(polygon);
        splitter.setCenterLineTopo(topology);
        if (splitter.calcAllSplitLines()) {
            ++split;
            GEOSGeometry* area = geosPolygon(context, polygon);
            for (const Geometries::Geometry* g : splitter.getSplitLines()) {
                const Points& p = static_cast<const Geometries::LineString*>(g)->getPoints();
                ASSERT_GE(p.size(), 2u);
                // The straight line between the flag points, or the first leg
                // of a cut-back line, stays inside; so does the last leg of a
                // cut-back line, which runs from the middle of the crossing
                // part to an end of the crossed boundary segment in sight (a
                // concave boundary can hide the nearer one).
                Points first;
                first.push_back(p[0]);
                first.push_back(p[1]);
                GEOSGeometry* leg = GEOSGeom_createLineString_r(context, sequence(context, first));
                EXPECT_EQ(1, GEOSCovers_r(context, area, leg)) << "polygon " << polygons[k].first;
                GEOSGeom_destroy_r(context, leg);
                GEOSGeometry* line = GEOSGeom_createLineString_r(context, sequence(context, p));
                const bool covered = GEOSCovers_r(context, area, line) == 1;
                GEOSGeom_destroy_r(context, line);
                ++lines;
                EXPECT_TRUE(covered) << "polygon " << polygons[k].first;
                if (p.size() > 2)
                    ++cutBack;
                uncovered += covered ? 0 : 1;
            }
            GEOSGeom_destroy_r(context, area);
        }
        splitter.reset();
        Topology::destroyTopology(topology);
        GeometryFactory::destoryGeometry(skeleton);
    }
    GEOS_finish_r(context);
    EXPECT_GT(split, 0u);
    EXPECT_GT(lines, split);
    EXPECT_EQ(0u, uncovered) << uncovered << " of " << lines << " lines (" << cutBack << " cut back)";
    EXPECT_GT(cutBack, 0u);
    RecordProperty("lines", static_cast<int>(lines));
    RecordProperty("cutBack", static_cast<int>(cutBack));
    RecordProperty("uncovered", static_cast<int>(uncovered));
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel

#endif
