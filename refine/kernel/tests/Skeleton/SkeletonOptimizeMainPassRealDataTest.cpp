// The whole main pass of the skeleton-network optimiser as the skeleton
// operator runs it, on the Liechtenstein land use and its waterways united
// and buffered by 10 m. Built only with shapelib and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonRealDataSupport.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

// Runs the optimiser from start to finish on real polygons and checks rules the network has to
// keep, with no stored coordinates to compare against. loadMainPassData supplies the polygons;
// runMainPass then triangulates one of them, sets up a fresh optimiser, judges the outcome when
// asked and returns the line coordinates. The first test goes through the polygons forward and
// then backward, so a result that depends on earlier runs shows up as a difference. The second
// measures how much of the waterway skeletons lies near the source lines and whether a restrict
// point becomes a vertex of the network.
constexpr double kMainPassTShapeLength = 20.0;
constexpr double kMainPassCrossLength = 10.0;

// If either shapefile is missing, all members stay empty, and the tests skip on empty polygon
// lists.
struct MainPassData {
    std::vector<SkeletonTest::OwnedGeometry> landuse;
    std::vector<SkeletonTest::OwnedGeometry> waterways;
    // Null when the data is absent, so a test has to check for polygons before it uses this.
    SkeletonTest::OwnedGeometry waterLines;
    // Where a waterway ends (a line end no other line shares).
    std::vector<Geometries::Point> waterEnds;
};

MainPassData loadMainPassData()
{
    MainPassData data;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/landuse.shp") || !std::filesystem::exists(folder + "/waterways.shp"))
        return data;
    KernelTest::ShapeLayerReader landuse(folder, "landuse");
    // One counter runs through both layers, so the waterway parts continue the land-use count.
    // When every third polygon is taken, 10 qualifying land-use polygons use counts 0 to 9, and
    // the first waterway part taken is the third, at count 12.
    std::size_t seen = 0;
    for (auto& entry : landuse.polygons()) {
        if (SkeletonTest::takeDataPolygon(entry.second.get(), seen))
            data.landuse.emplace_back(entry.second.release());
    }
    KernelTest::ShapeLayerReader waterways(folder, "waterways");
    Geometries::GeoVectorT<Geometries::Geometry*> lines;
    // Ends are matched by exact coordinates. A point shared by two lines counts 2 and is dropped
    // below, and so is the point of a closed line, which is counted once as its start and once as
    // its end.
    std::map<std::pair<double, double>, int> ends;
    for (auto& line : waterways.lines()) {
        std::vector<const Geometries::LineString*> parts = SkeletonTest::linesOf(line.get());
        for (const Geometries::LineString* part : parts) {
            if (part->getPointsCount() < 2)
                continue;
            for (const Geometries::Point& p : {part->getPoint(0), part->getPoint(part->getPointsCount() - 1)})
                ++ends[{p.getX(), p.getY()}];
        }
        lines.push_back(line.release());
    }
    for (const auto& end : ends) {
        if (end.second == 1)
            data.waterEnds.emplace_back(end.first.first, end.first.second);
    }
    SkeletonTest::OwnedGeometry collection(Geometries::GeometryFactory::createGeometryCollection(lines, true));
    data.waterLines.reset(GeosBridge::GeometryAlgo::unaryUnion(collection.get()));
    SkeletonTest::OwnedGeometry buffered(GeosBridge::GeometryAlgo::buffer(data.waterLines.get(), 10.0));
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getPureGeometry(buffered.get(), Geometries::GeometryType_Polygon, parts);
    // The parts are borrowed from the buffered geometry, which dies on return, so the kept ones
    // are cloned.
    for (const Geometries::Geometry* part : parts) {
        if (SkeletonTest::takeDataPolygon(part, seen))
            data.waterways.emplace_back(part->clone());
    }
    return data;
}

// The arc must touch the node; for an unrelated arc this would simply give its end node. A closed
// arc gives the node itself, so at a junction it is not mistaken for a dangle.
const Algorithm::TopoNode* mainPassFarNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getEndNode() == node ? arc->getStartNode() : arc->getEndNode();
}

// No node of two spokes but a closed arc's; no junction with two other arcs
// keeps a free dangle shorter than the T-shape length.
void expectMainPassTopology(SkeletonLinesOptimize& optimize, std::size_t index)
{
    for (Algorithm::TopoNode* node : optimize.getTopology()->getTopoNodes()) {
        const auto& spokes = node->getArcSpokes();
        if (spokes.size() == 2) {
            // A loop leaves and re-enters its node, which gives two spokes without there being two
            // arcs to join.
            const bool closed = spokes[0]->getStartNode() == spokes[0]->getEndNode() ||
                                spokes[1]->getStartNode() == spokes[1]->getEndNode();
            EXPECT_TRUE(closed) << "polygon " << index << " a pseudo node";
        }
        if (spokes.size() < 3)
            continue;
        std::size_t others = 0;
        for (const Algorithm::TopoArc* spoke : spokes)
            others += mainPassFarNode(spoke, node)->getArcSpokes().size() == 1 ? 0 : 1;
        // With fewer than two arcs leading on, the junction is a fork at the end of the network.
        // Two dangles and one through arc give others = 1, and short dangles are accepted there.
        if (others < 2)
            continue;
        for (const Algorithm::TopoArc* spoke : spokes) {
            // Only dangles of attribute 0 are held to the length; any other attribute exempts
            // them.
            if (mainPassFarNode(spoke, node)->getArcSpokes().size() != 1 || spoke->getAttribute() != 0)
                continue;
            EXPECT_GE(cacDangleArcLength(spoke, true, optimize.getDelaunayTopology(), 0.0, false),
                      kMainPassTShapeLength)
                << "polygon " << index;
        }
    }
}

// The restrict point, judge and result may each be null, which leaves out that part of the run.
SkeletonTest::LineCoordinates runMainPass(const Geometries::Geometry* polygon, Geometries::Point* restrict,
                                          const ArcSnapTest::GeosContext* judge, std::size_t index,
                                          SkeletonTest::OwnedGeometry* result)
{
    // The optimiser gets raw pointers from generate, so generate is declared first and destroyed
    // after it.
    auto generate = SkeletonTest::triangulate(polygon);
    SkeletonLinesOptimize optimize;
    optimize.setTShapeLength(kMainPassTShapeLength);
    optimize.setCrossLength(kMainPassCrossLength);
    optimize.setTriangleGenerate(generate.get());
    optimize.setDelaunayTopology(generate->getDelaunayTopology());
    optimize.setDelaunayTriangleInPolygon(true);
    if (restrict)
        optimize.setRestrictPoint(restrict);
    optimize.dealOptimizeSkeletonLines();
    if (judge) {
        SkeletonTest::expectCleanDataLines(*judge, polygon, optimize.getResultSkeletonLines(), index);
        expectMainPassTopology(optimize, index);
    }
    // The optimiser is local to this call, so the caller needs a clone. Without a result geometry
    // the caller's holder is left untouched.
    if (result && optimize.getResultSkeletonLines())
        result->reset(optimize.getResultSkeletonLines()->clone());
    return SkeletonTest::coordinatesOf(optimize.getResultSkeletonLines());
}

TEST(SkeletonOptimizeMainPassRealData, OperatorRunsGiveCleanRepeatableNetworks)
{
    const MainPassData data = loadMainPassData();
    if (data.landuse.empty() && data.waterways.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    ArcSnapTest::GeosContext geos;
    std::vector<const Geometries::Geometry*> all;
    for (const auto& p : data.landuse)
        all.push_back(p.get());
    for (const auto& p : data.waterways)
        all.push_back(p.get());
    // Stored by polygon position, not by run order, so the backward loop can compare the same
    // polygon.
    std::vector<SkeletonTest::LineCoordinates> forward(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        forward[i] = runMainPass(all[i], nullptr, &geos, i, nullptr);
    for (std::size_t n = 0; n < all.size(); ++n) {
        // With 5 polygons, n = 0 gives polygon 4 and n = 4 gives polygon 0. The judge is left out
        // because equality with the judged forward run is enough.
        const std::size_t i = all.size() - 1 - n;
        EXPECT_EQ(runMainPass(all[i], nullptr, nullptr, i, nullptr), forward[i]) << "polygon " << i;
    }
}

TEST(SkeletonOptimizeMainPassRealData, WaterwayNetworksFollowTheRiversAndReachRestrictPoints)
{
    const MainPassData data = loadMainPassData();
    if (data.waterways.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    SkeletonTest::OwnedGeometry near(GeosBridge::GeometryAlgo::buffer(data.waterLines.get(), 2.0));
    double total = 0.0;
    double within = 0.0;
    std::size_t restricted = 0;
    for (std::size_t i = 0; i < data.waterways.size(); ++i) {
        const Geometries::Geometry* polygon = data.waterways[i].get();
        SkeletonTest::OwnedGeometry result;
        runMainPass(polygon, nullptr, nullptr, i, &result);
        for (const Geometries::LineString* line : SkeletonTest::linesOf(result.get())) {
            total += line->getLength();
            SkeletonTest::OwnedGeometry inside(GeosBridge::GeometryAlgo::intersection(line, near.get()));
            if (inside)
                within += GeosBridge::GeometryAlgo::getLength(inside.get());
        }
        // A restrict point on the outline beside the first waterway end in
        // the polygon.
        const auto* shell = static_cast<const Geometries::Polygon*>(polygon)->getExteriorRing();
        // The envelope test is a cheap filter that spares the distance search for ends far from
        // this polygon.
        const Geometries::Envelope box = polygon->getEnvelope();
        for (const Geometries::Point& end : data.waterEnds) {
            if (!box.contain(end))
                continue;
            Geometries::Point onOutline;
            // The outline was drawn 10 m from the lines, so it should lie no more than about 10 m
            // from a waterway end; the extra 0.5 m is slack. An end whose nearest shell point is
            // 12 m away is passed over.
            if (!CartoKernel::LineStringDistance::cacNearestPoint(end, shell, onOutline, false) ||
                Algorithm::GeometryAlgorithm::cacPtDist(end, onOutline, true) > 10.5)
                continue;
            Geometries::Point restrict = onOutline;
            SkeletonTest::OwnedGeometry reached;
            runMainPass(polygon, &restrict, nullptr, i, &reached);
            bool touches = false;
            for (const Geometries::LineString* line : SkeletonTest::linesOf(reached.get())) {
                // The restrict point has to be a vertex of some line; a segment merely passing
                // through it does not count.
                for (const Geometries::Point& p : line->getPoints())
                    touches = touches || p == restrict;
            }
            EXPECT_TRUE(touches) << "polygon " << i;
            ++restricted;
            // One restrict run per polygon is enough, so later ends are not tried.
            break;
        }
    }
    // Has to be an assertion that stops the test, since the next line divides by the total.
    ASSERT_GT(total, 0.0);
    const double share = within / total;
    std::printf("waterway skeleton length within 2 m of the rivers: %.1f%% of %.0f m; %zu restrict runs\n",
                share * 100.0, total, restricted);
    EXPECT_GE(share, 0.8);
    // Without this, the restrict check would pass unnoticed if no waterway end had qualified.
    EXPECT_GT(restricted, 0u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
