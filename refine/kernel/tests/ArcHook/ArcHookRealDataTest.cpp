// The arc hook on real layers: the Liechtenstein roads (a line layer) and
// land use (a polygon layer) in one topology, hooked, fitted and cleaned
// at 2 m and at 10 m (under the sanitizers at 10 m only); and the roads
// alone with their crossings and corners repaired and their small gaps
// linked, and with their staggered T pairs, facing corners and small-angle
// spurs repaired.

#include <RefineKernel/ArcHook/ArcHookJunctions.h>
#include <RefineKernel/ArcHook/TopoArcHook.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include "ArcHookTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <Algorithm/index/RTree.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <memory>
#include <set>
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

// An end of the line, with the chance given, cut back by the distance
// along its last segment (when that is more than twice as long): a gap
// where the road met another.
void cutEnds(Geometries::LineString* line, double cut, double chance, std::mt19937& random)
{
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    const std::size_t n = line->getPointsCount();
    for (const bool atEnd : {false, true}) {
        if (!(draw(random) < chance))
            continue;
        Point& end = line->getPoint(atEnd ? n - 1 : 0);
        const Point& inner = line->getPoint(atEnd ? n - 2 : 1);
        const double length = Point::Distance(end, inner, true);
        if (length > 2 * cut)
            end = Algorithm::GeometryAlgorithm::cacPointOnLine(end, inner, cut / length);
    }
}

// The layers read through private copies (the reader copies them first);
// with cutBack, road ends are cut back by that much, one in four; with a
// stride, only every stride-th road is read.
RealLayers readLayers(bool withLanduse = true, double cutBack = 0, int stride = 1)
{
    RealLayers layers;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    KernelTest::ShapeLayerReader roads(folder, "roads");
    KernelTest::ShapeLayerReader landuse(folder, "landuse");
    if (!roads.isOpen() || (withLanduse && !landuse.isOpen()))
        return layers;
    layers.topology.reset(new Topology());
    std::mt19937 random(1612);
    for (int i = 0; i < roads.count(); i += stride) {
        for (const KernelTest::OwnedGeometry& g : roads.linesOf(i)) {
            if (cutBack > 0)
                cutEnds(static_cast<Geometries::LineString*>(g.get()), cutBack, 0.25, random);
            layers.topology->addGeometry(g.get(), i, kRoads, 0, -1);
        }
    }
    if (!withLanduse) {
        layers.topology->dealNodeArcTopology(Algorithm::kStepsAll);
        return layers;
    }
    for (auto& part : landuse.polygons()) {
        layers.topology->addGeometry(part.second.get(), part.first, kLanduse, 0, -1);
        layers.landuse.push_back(std::move(part.second));
    }
    layers.topology->dealNodeArcTopology(Algorithm::kStepsAll);
    return layers;
}

double distanceToSegment(const Point& p, const Point& a, const Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.getX() - a.getX() - t * dx, p.getY() - a.getY() - t * dy);
}

// Road dangles within 10 m of a land-use boundary arc.
std::size_t roadDanglesNearLanduse(Topology& topology)
{
    std::size_t count = 0;
    for (TopoNode* node : topology.getTopoNodes()) {
        if (node->getArcSpokeSize() != 1 || node->getSpoke(0)->getLayerID() != kRoads)
            continue;
        const Point& p = node->getPoint();
        Geometries::Envelope window(p, p);
        window.expandBy(10);
        bool near = false;
        for (TopoArc* arc : topology.searchTopoArcs(window)) {
            for (std::size_t i = 0; !near && arc->getLayerID() == kLanduse && i + 1 < arc->getPointsCount(); ++i)
                near = distanceToSegment(p, arc->getPoint(i), arc->getPoint(i + 1)) <= 10;
        }
        count += near;
    }
    return count;
}

// A point inside the polygon: the middle of the widest piece of the
// horizontal line through the middle of its envelope that lies inside.
bool interiorPointOf(const Geometries::Polygon* polygon, Point& inside)
{
    const Geometries::Envelope envelope = polygon->getEnvelope();
    const double y = (envelope.getMinY() + envelope.getMaxY()) / 2;
    std::vector<double> crossings;
    auto scan = [&](const Geometries::LineString* ring) {
        for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
            const Point& a = ring->getPoint(i);
            const Point& b = ring->getPoint(i + 1);
            if ((a.getY() > y) != (b.getY() > y))
                crossings.push_back(a.getX() + (y - a.getY()) / (b.getY() - a.getY()) * (b.getX() - a.getX()));
        }
    };
    scan(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        scan(polygon->getInteriorRing(i));
    std::sort(crossings.begin(), crossings.end());
    double widest = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        if (crossings[i + 1] - crossings[i] > widest) {
            widest = crossings[i + 1] - crossings[i];
            inside = Point((crossings[i] + crossings[i + 1]) / 2, y);
        }
    }
    return widest > 0;
}

// The area of the faces that lie in land use.
double landuseFaceArea(Topology& topology, const std::vector<KernelTest::OwnedPolygon>& landuse)
{
    double area = 0;
    for (Algorithm::NetPolygon* face : topology.getNetPolygons()) {
        const Geometries::Polygon* polygon = face->getPolygonWithIsland();
        Point inside(0, 0);
        if (polygon == nullptr || !interiorPointOf(polygon, inside))
            continue;
        for (const KernelTest::OwnedPolygon& source : landuse) {
            if (source->getEnvelope().contain(inside) && source->containPoint(inside)) {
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

// Whether the interiors of the two arcs intersect. Two closed arcs
// touching at their node would (GEOS counts a closed line's node as
// interior): they are compared by their open parts, and with their whole
// lines only for an overlap.
bool interiorsMeet(const TopoArc* a, const TopoArc* b)
{
    const Geometries::LineString* lineA = a->getLineString();
    const Geometries::LineString* lineB = b->getLineString();
    if (!lineA->isClosed() && !lineB->isClosed())
        return TopologyArcFilter::spatialRelation(lineA, lineB, "T********");
    if (TopologyArcFilter::spatialRelation(lineA, lineB, "1********"))
        return true;
    const std::vector<KernelTest::OwnedGeometry> partsA = openParts(a);
    const std::vector<KernelTest::OwnedGeometry> partsB = openParts(b);
    for (const KernelTest::OwnedGeometry& partA : partsA)
        for (const KernelTest::OwnedGeometry& partB : partsB)
            if (TopologyArcFilter::spatialRelation(partA.get(), partB.get(), "0********"))
                return true;
    return false;
}

// Pairs of arcs whose envelopes meet and whose interiors intersect, among
// the pairs with an arc made after the serial number given (the arcs the
// hook made; the others are the build's).
std::size_t interiorCrossings(Topology& topology, std::uint64_t madeAfter)
{
    std::size_t crossings = 0;
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc->getSerial() <= madeAfter)
            continue;
        for (TopoArc* other : topology.searchTopoArcs(arc->getEnvelope())) {
            if (other != arc && (other->getSerial() <= madeAfter || other->getSerial() > arc->getSerial()) &&
                interiorsMeet(arc, other))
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

// Under the sanitizers, whose build runs this far slower, the larger
// distance only (it changes the most), and for the links the roads with
// gaps cut, every second one.
#if defined(VEL_ARCHOOK_SANITIZED)
const double kDistances[] = {10.0};
const double kCutBacks[] = {2.0};
const int kLinkRoadStride = 2;
#else
const double kDistances[] = {2.0, 10.0};
const double kCutBacks[] = {0.0, 2.0};
const int kLinkRoadStride = 1;
#endif

TEST(ArcHookRealDataTest, RoadsHookedOntoLanduse)
{
    if (!std::filesystem::exists(KernelTest::sharedDataFolder("liechtenstein") + "/roads.shp"))
        GTEST_SKIP() << "no shared data";
    for (const double distance : kDistances) {
        SCOPED_TRACE(distance);
        RealLayers layers = readLayers();
        ASSERT_TRUE(layers.topology);
        Topology& topology = *layers.topology;
        const std::size_t danglesBefore = roadDanglesNearLanduse(topology);
        const double areaBefore = landuseFaceArea(topology, layers.landuse);
        ASSERT_GT(danglesBefore, 0u);
        ASSERT_GT(areaBefore, 0.0);

        std::uint64_t built = 0;
        for (const TopoArc* arc : topology.getTopoArcs())
            built = std::max(built, arc->getSerial());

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
        EXPECT_EQ(0u, interiorCrossings(topology, built));
        for (const TopoArc* arc : topology.getTopoArcs())
            EXPECT_TRUE(carriesSourceFeature(arc)) << arc->getLayerID() << " " << arc->getID();
        const double area = landuseFaceArea(topology, layers.landuse);
        EXPECT_LT(std::fabs(area - areaBefore), 0.001 * areaBefore) << areaBefore << " -> " << area;
    }
}

std::size_t danglingNodes(Topology& topology)
{
    std::size_t count = 0;
    for (const TopoNode* node : topology.getTopoNodes())
        count += node->getArcSpokeSize() == 1;
    return count;
}

std::uint64_t lastSerial(Topology& topology)
{
    std::uint64_t last = 0;
    for (const TopoArc* arc : topology.getTopoArcs())
        last = std::max(last, arc->getSerial());
    return last;
}

// The segments of the topology's arcs as they stand, and whether a segment
// lies along one of them (both its ends within 1e-7 of it): a segment that
// does not is one an edit made.
class HeldSegments {
public:
    explicit HeldSegments(Topology& topology)
    {
        for (const TopoArc* arc : topology.getTopoArcs()) {
            for (std::size_t i = 0; i + 1 < arc->getPointsCount(); ++i) {
                m_segments.emplace_back(arc->getPoint(i), arc->getPoint(i + 1));
                Geometries::Envelope box(arc->getPoint(i), arc->getPoint(i));
                box.expandToInclude(arc->getPoint(i + 1));
                box.expandBy(kOn);
                m_index.insertRect(box.getMin().getArray(), box.getMax().getArray(), m_segments.size() - 1);
            }
        }
    }
    bool holds(const Point& a, const Point& b)
    {
        Geometries::Envelope box(a, a);
        box.expandToInclude(b);
        for (const std::uint64_t k : m_index.searchRect(box.getMin().getArray(), box.getMax().getArray())) {
            const auto& segment = m_segments[k];
            if (distanceToSegment(a, segment.first, segment.second) <= kOn &&
                distanceToSegment(b, segment.first, segment.second) <= kOn)
                return true;
        }
        return false;
    }

private:
    static constexpr double kOn = 1e-7;
    std::vector<std::pair<Point, Point> > m_segments;
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> m_index;
};

// The crossing and corner repairs first, then the links across gaps of up
// to 8 m (with the crossing test, and the break nodes of bends sharper
// than 2 rad that stand out 5 m), on the roads as mapped (which have few
// such gaps: two pairs of dangles within 8 m) and with one road end in
// four cut back 2 m: every segment the links made is a link, no longer
// than 8 m.
TEST(ArcHookRealDataTest, RoadCrossingsRepairedAndGapsLinked)
{
    if (!std::filesystem::exists(KernelTest::sharedDataFolder("liechtenstein") + "/roads.shp"))
        GTEST_SKIP() << "no shared data";
    for (const double cutBack : kCutBacks) {
        SCOPED_TRACE(cutBack);
        RealLayers layers = readLayers(false, cutBack, kLinkRoadStride);
        ASSERT_TRUE(layers.topology);
        Topology& topology = *layers.topology;
        const std::size_t danglesBefore = danglingNodes(topology);
        const std::uint64_t built = lastSerial(topology);

        auto run = [&topology](std::uint64_t mode) {
            HookPtr hook = makeHook();
            hook->setTopology(&topology);
            hook->addLineLayerID(kRoads);
            hook->setTCrossDistanceEpsilon(3);
            hook->setCornerArcDistanceEpsilon(2);
            hook->setNodeLinkDistance(8);
            hook->setNodeLinkAngleEpsilon(0.35);
            hook->setSimplifyEpsilon(5);
            hook->setBreakAngleEpsilon(2);
            hook->setExtendStyle(0xB);
            hook->setModeStyle(mode);
            ASSERT_TRUE(hook->process()) << hook->getErrorMessage();
        };
        run(TopoArcHook::kCrossArcs | TopoArcHook::kCornerArcs);
        EXPECT_TRUE(consistent(topology));
        HeldSegments held(topology);
        run(TopoArcHook::kNodeLinks | TopoArcHook::kTNodeLinks | TopoArcHook::kTwoNodeLinks |
            TopoArcHook::kDangleBreakNodeLinks | TopoArcHook::kDangleTNodeLinks);
        EXPECT_TRUE(consistent(topology));

        std::size_t links = 0;
        for (const TopoArc* arc : topology.getTopoArcs()) {
            for (std::size_t i = 0; i + 1 < arc->getPointsCount(); ++i) {
                const Point& a = arc->getPoint(i);
                const Point& b = arc->getPoint(i + 1);
                if (held.holds(a, b))
                    continue;
                ++links;
                EXPECT_LE(Point::Distance(a, b, true), 8.0 + 1e-9) << a.getX() << " " << a.getY();
            }
            EXPECT_TRUE(carriesSourceFeature(arc)) << arc->getLayerID() << " " << arc->getID();
        }
        const std::size_t danglesAfter = danglingNodes(topology);
        EXPECT_GT(links, 0u);
        EXPECT_LE(danglesAfter, danglesBefore);
        if (cutBack > 0) {
            EXPECT_LT(danglesAfter + 100 / kLinkRoadStride, danglesBefore);
        }
        EXPECT_EQ(0u, interiorCrossings(topology, built));
    }
}

// Staggered T pairs: arcs of at most the distance between two T-junctions
// (stems at right angles, within the tolerance, to arcs that run straight
// through) that are not the stems, with the stems on opposite sides.
std::size_t staggeredTPairs(Topology& topology, double distance, double tolerance)
{
    std::size_t count = 0;
    for (TopoArc* arc : topology.getTopoArcs()) {
        TopoNode* start = arc->getStartNode();
        TopoNode* end = arc->getEndNode();
        if (start == end || arc->getLineString()->getLength() > distance)
            continue;
        const TopoArc* stem1 = cacTJunctionStem(start, tolerance);
        const TopoArc* stem2 = cacTJunctionStem(end, tolerance);
        if (stem1 != nullptr && stem2 != nullptr && stem1 != arc && stem2 != arc &&
            isSidesofCommonArc(start, stem1, end, stem2))
            ++count;
    }
    return count;
}

// A dangling branch of the roads as it stands: the dangle's arc and its
// continuation through nodes of two arcs, its length, and the junction it
// hangs from with the smallest angle its last arc makes there with
// another arc.
struct RoadBranch {
    std::vector<const TopoArc*> arcs;
    double length = 0;
    const TopoNode* junction = nullptr;
    double smallestAngle = 0;
};

std::vector<RoadBranch> roadBranches(Topology& topology)
{
    std::vector<RoadBranch> branches;
    auto inner = [](const TopoArc* arc, const TopoNode* node) {
        return arc->getEndNode() == node ? arc->getPoint(arc->getPointsCount() - 2) : arc->getPoint(1);
    };
    for (TopoNode* node : topology.getTopoNodes()) {
        if (node->getArcSpokeSize() != 1 || node->getSpoke(0)->getStartNode() == node->getSpoke(0)->getEndNode())
            continue;
        RoadBranch branch;
        const TopoNode* at = node;
        const TopoArc* arc = node->getSpoke(0);
        std::set<const TopoArc*> seen;
        while (seen.insert(arc).second) {
            branch.arcs.push_back(arc);
            branch.length += arc->getLineString()->getLength();
            at = arc->getStartNode() == at ? arc->getEndNode() : arc->getStartNode();
            if (at->getArcSpokeSize() != 2)
                break;
            arc = at->getSpoke(0) == arc ? at->getSpoke(1) : at->getSpoke(0);
        }
        branch.junction = at;
        branch.smallestAngle = 10;
        if (at->getArcSpokeSize() >= 3) {
            const TopoArc* last = branch.arcs.back();
            for (const TopoArc* other : at->getArcSpokes())
                if (other != last)
                    branch.smallestAngle =
                        std::min(branch.smallestAngle,
                                 Algorithm::GeometryAlgorithm::cacAngle(at->getPoint(), inner(last, at),
                                                                        inner(other, at),
                                                                        Algorithm::GeometryAlgorithm::GeoALG_ZERO));
        }
        branches.push_back(branch);
    }
    return branches;
}

// The three repairs of staggered crossings, facing corners and small-angle
// spurs on the roads: the staggered T pairs within 5 m become fewer, no
// arc crosses another, and every arc the spur removal deleted lay on a
// branch of the roads as they stood before it that was at most 15 m long
// and left its junction within 0.3 rad of another arc there.
TEST(ArcHookRealDataTest, StaggeredCrossingsCornersAndSpursRepaired)
{
    if (!std::filesystem::exists(KernelTest::sharedDataFolder("liechtenstein") + "/roads.shp"))
        GTEST_SKIP() << "no shared data";
    RealLayers layers = readLayers(false, 0, kLinkRoadStride);
    ASSERT_TRUE(layers.topology);
    Topology& topology = *layers.topology;
    const std::uint64_t built = lastSerial(topology);
    const std::size_t pairsBefore = staggeredTPairs(topology, 5, 0.2);
    ASSERT_GT(pairsBefore, 0u);

    auto run = [&topology](std::uint64_t mode) {
        HookPtr hook = makeHook();
        hook->setTopology(&topology);
        hook->addLineLayerID(kRoads);
        hook->setTCrossDistanceEpsilon(5);
        hook->setTCrossAngleEpsilon(0.2);
        hook->setNodeLinkDistance(5);
        hook->setSimplifyEpsilon(1);
        hook->setBreakAngleEpsilon(0.5);
        hook->setDangleArcLength(15);
        hook->setDangleArcSmallAngle(0.3);
        hook->setModeStyle(mode);
        ASSERT_TRUE(hook->process()) << hook->getErrorMessage();
    };
    run(TopoArcHook::kTwoBreakNodeLinks | TopoArcHook::kShortTNodeLinks);
    EXPECT_TRUE(consistent(topology));
    EXPECT_LT(staggeredTPairs(topology, 5, 0.2), pairsBefore);

    // The spurs as they stand before their removal: a segment the removal
    // took lay on a qualifying branch.
    std::vector<std::pair<Point, Point> > qualifying;
    std::size_t qualifyingBranches = 0;
    for (const RoadBranch& branch : roadBranches(topology)) {
        if (!(branch.length <= 15 && branch.smallestAngle <= 0.3))
            continue;
        ++qualifyingBranches;
        for (const TopoArc* arc : branch.arcs)
            for (std::size_t i = 0; i + 1 < arc->getPointsCount(); ++i)
                qualifying.emplace_back(arc->getPoint(i), arc->getPoint(i + 1));
    }
    std::vector<std::pair<Point, Point> > before;
    for (const TopoArc* arc : topology.getTopoArcs())
        for (std::size_t i = 0; i + 1 < arc->getPointsCount(); ++i)
            before.emplace_back(arc->getPoint(i), arc->getPoint(i + 1));
    run(TopoArcHook::kSmallAngleDangles);
    EXPECT_TRUE(consistent(topology));

    HeldSegments after(topology);
    std::map<std::pair<double, double>, int> onBranch;
    for (const auto& segment : qualifying)
        onBranch[std::make_pair(segment.first.getX() + segment.second.getX(),
                                segment.first.getY() + segment.second.getY())] += 1;
    std::size_t removed = 0;
    for (const auto& segment : before) {
        if (after.holds(segment.first, segment.second))
            continue;
        ++removed;
        // Found by its middle, which no other segment shares.
        EXPECT_NE(0u, onBranch.count(std::make_pair(segment.first.getX() + segment.second.getX(),
                                                    segment.first.getY() + segment.second.getY())))
            << segment.first.getX() << " " << segment.first.getY();
    }
    EXPECT_GT(removed, 0u);
    EXPECT_GT(qualifyingBranches, 0u);
    EXPECT_EQ(0u, interiorCrossings(topology, built));
    for (const TopoArc* arc : topology.getTopoArcs())
        EXPECT_TRUE(carriesSourceFeature(arc)) << arc->getLayerID() << " " << arc->getID();
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
