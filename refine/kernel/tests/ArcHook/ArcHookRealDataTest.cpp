// The arc hook on real layers: the Liechtenstein roads (a line layer) and
// land use (a polygon layer) in one topology, hooked, fitted and cleaned
// at 2 m and at 10 m.

#include <RefineKernel/ArcHook/TopoArcHook.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include "ArcHookTestSupport.h"

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Point;
using namespace HookTest;

struct RealLayers {
    std::unique_ptr<Topology> topology;
    std::vector<KernelTest::OwnedPolygon> landuse;
};

// The layers read through private copies (the reader copies them first).
RealLayers readLayers()
{
    RealLayers layers;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    KernelTest::ShapeLayerReader roads(folder, "roads");
    KernelTest::ShapeLayerReader landuse(folder, "landuse");
    if (!roads.isOpen() || !landuse.isOpen())
        return layers;
    layers.topology.reset(new Topology());
    for (int i = 0; i < roads.count(); ++i)
        for (const KernelTest::OwnedGeometry& g : roads.linesOf(i))
            layers.topology->addGeometry(g.get(), i, kRoads, 0, -1);
    for (auto& part : landuse.polygons()) {
        layers.topology->addGeometry(part.second.get(), part.first, kLanduse, 0, -1);
        layers.landuse.push_back(std::move(part.second));
    }
    layers.topology->dealNodeArcTopology(Algorithm::kStepsAll);
    return layers;
}

// Road dangles within 10 m of a land-use boundary arc.
std::size_t roadDanglesNearLanduse(Topology& topology)
{
    std::size_t count = 0;
    for (TopoNode* node : topology.getTopoNodes()) {
        if (node->getArcSpokeSize() != 1 || node->getSpoke(0)->getLayerID() != kRoads)
            continue;
        Geometries::Envelope window(node->getPoint(), node->getPoint());
        window.expandBy(10);
        for (TopoArc* arc : topology.searchTopoArcs(window)) {
            if (arc->getLayerID() != kLanduse)
                continue;
            Point nearest(0, 0);
            if (CartoKernel::LineStringDistance::cacGeoNearestPoint(node->getPoint(), arc->getLineString(), nearest,
                                                                     false) &&
                Point::Distance(nearest, node->getPoint(), true) <= 10) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// The area of the faces that lie in land use.
double landuseFaceArea(Topology& topology, const std::vector<KernelTest::OwnedPolygon>& landuse)
{
    double area = 0;
    for (Algorithm::NetPolygon* face : topology.getNetPolygons()) {
        const Geometries::Polygon* polygon = face->getPolygonWithIsland();
        if (polygon == nullptr)
            continue;
        std::unique_ptr<Point> inside(Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(polygon));
        if (!inside)
            continue;
        for (const KernelTest::OwnedPolygon& source : landuse) {
            if (source->getEnvelope().contain(*inside) && source->containPoint(*inside)) {
                area += polygon->getAera();
                break;
            }
        }
    }
    return area;
}

// The arc's line as open lines: a closed arc, whose node GEOS counts as
// interior, is cut at its middle vertex into two lines ending at its node.
std::vector<KernelTest::OwnedGeometry> openParts(const TopoArc* arc)
{
    std::vector<KernelTest::OwnedGeometry> parts;
    const Geometries::LineString* line = arc->getLineString();
    const std::size_t n = line->getPointsCount();
    if (!line->isClosed() || n < 4) {
        parts.emplace_back(line->clone());
        return parts;
    }
    const std::size_t middle = n / 2;
    for (const std::pair<std::size_t, std::size_t>& range : {std::make_pair(std::size_t(0), middle),
                                                               std::make_pair(middle, n - 1)}) {
        Geometries::GeoVectorT<Point> points;
        for (std::size_t i = range.first; i <= range.second; ++i)
            points.push_back(line->getPoint(i));
        parts.emplace_back(Geometries::GeometryFactory::createLineString(points));
    }
    return parts;
}

// Pairs of arcs whose envelopes meet and whose interiors intersect: in a
// line anywhere, or at a point of their open parts' interiors.
std::size_t interiorCrossings(Topology& topology)
{
    std::size_t crossings = 0;
    for (TopoArc* arc : topology.getTopoArcs()) {
        const std::vector<KernelTest::OwnedGeometry> parts = openParts(arc);
        for (TopoArc* other : topology.searchTopoArcs(arc->getEnvelope())) {
            if (other->getSerial() <= arc->getSerial())
                continue;
            bool crossing = TopologyArcFilter::spatialRelation(arc->getLineString(), other->getLineString(), "1********");
            for (const KernelTest::OwnedGeometry& part : parts)
                for (const KernelTest::OwnedGeometry& otherPart : openParts(other))
                    crossing = crossing || TopologyArcFilter::spatialRelation(part.get(), otherPart.get(), "0********");
            if (crossing)
                ++crossings;
        }
    }
    return crossings;
}

bool carriesSourceFeature(const TopoArc* arc)
{
    auto known = [](int layer, int id) { return (layer == kRoads || layer == kLanduse) && id >= 0; };
    if (known(arc->getLayerID(), arc->getID()))
        return true;
    const auto& common = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        if (known(common[i], common[i + 1]))
            return true;
    return false;
}

TEST(ArcHookRealDataTest, RoadsHookedOntoLanduse)
{
    if (!std::filesystem::exists(KernelTest::sharedDataFolder("liechtenstein") + "/roads.shp"))
        GTEST_SKIP() << "no shared data";
    for (const double distance : {2.0, 10.0}) {
        SCOPED_TRACE(distance);
        RealLayers layers = readLayers();
        ASSERT_TRUE(layers.topology);
        Topology& topology = *layers.topology;
        const std::size_t danglesBefore = roadDanglesNearLanduse(topology);
        const double areaBefore = landuseFaceArea(topology, layers.landuse);
        ASSERT_GT(danglesBefore, 0u);
        ASSERT_GT(areaBefore, 0.0);

        HookPtr hook = makeHook();
        hook->setTopology(&topology);
        hook->addLineLayerID(kRoads);
        hook->addPolygonLayerID(kLanduse);
        hook->setDistanceEpsilon(distance);
        hook->setLargeDistanceEpsilon(distance);
        hook->setFittingNodeEpsilon(distance);
        hook->setDelDistanceEpsilon(distance);
        hook->setModeStyle(0xF);
        ASSERT_TRUE(hook->process()) << hook->getErrorMessage();

        EXPECT_TRUE(consistent(topology));
        EXPECT_LT(roadDanglesNearLanduse(topology), danglesBefore);
        EXPECT_EQ(0u, interiorCrossings(topology));
        for (const TopoArc* arc : topology.getTopoArcs())
            EXPECT_TRUE(carriesSourceFeature(arc)) << arc->getLayerID() << " " << arc->getID();
        const double area = landuseFaceArea(topology, layers.landuse);
        EXPECT_LT(std::fabs(area - areaBefore), 0.001 * areaBefore) << areaBefore << " -> " << area;
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
