// The stand-alone road classes on the Liechtenstein roads (metres), judged
// by GEOS: the auxiliary roads beside the main roads, and the removal of
// copies of every tenth road laid 1 m aside on a higher layer.

#include <RefineKernel/RoadAdjust/AuxiRoadRecognize.h>
#include <RefineKernel/RoadAdjust/ColliearArcRemove.h>

#include "RoadAdjustTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "../ArcSnap/ArcSnapGeos.h"
#include "../ArcSnap/ShiftedLines.h"
#include "../Skeleton/SkeletonTestSupport.h"
#include "RoadAdjust/RoadAdjustDetail.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <geos_c.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using ArcSnapTest::GeosContext;
using RoadShapeTest::TopologyPtr;

// A sanitizer build reads the southern half of the roads only.
#if defined(__SANITIZE_ADDRESS__)
const bool kRoadAdjustHalfData = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool kRoadAdjustHalfData = true;
#else
const bool kRoadAdjustHalfData = false;
#endif
#else
const bool kRoadAdjustHalfData = false;
#endif

const int kOriginalLayer = 1;
const int kCopyLayer = 2;

struct RoadRecord {
    std::vector<Geometries::Point> points;
    int featureId;
    std::string highway;
    std::string name;
};

// Every line part of every road (the southern half in a sanitizer build,
// unless whole).
std::vector<RoadRecord> readRoads(bool whole = false)
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    std::vector<RoadRecord> roads;
    if (!layer.isOpen())
        return roads;
    for (int i = 0; i < layer.count(); ++i)
        for (const KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
            const auto* line = static_cast<const Geometries::LineString*>(g.get());
            roads.push_back({std::vector<Geometries::Point>(line->getPoints().begin(), line->getPoints().end()), i,
                             layer.text(i, "highway"), layer.text(i, "name")});
        }
    if (kRoadAdjustHalfData && !whole && !roads.empty()) {
        std::vector<double> starts;
        for (const RoadRecord& road : roads)
            starts.push_back(road.points.front().getY());
        std::nth_element(starts.begin(), starts.begin() + starts.size() / 2, starts.end());
        const double band = starts[starts.size() / 2];
        roads.erase(std::remove_if(roads.begin(), roads.end(),
                                   [band](const RoadRecord& r) { return !(r.points.front().getY() < band); }),
                    roads.end());
    }
    return roads;
}

void addLine(Algorithm::Topology* topology, const std::vector<Geometries::Point>& points, int featureId, int layer,
             int nameId)
{
    Geometries::GeoVectorT<Geometries::Point> vertices;
    for (const Geometries::Point& p : points)
        vertices.push_back(p);
    topology->addLineString(Geometries::GeometryFactory::createLineString(vertices), true, featureId, layer, 0,
                            nameId);
}

struct GeosRelease {
    GEOSContextHandle_t h;
    void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(h, g); }
};
typedef std::unique_ptr<GEOSGeometry, GeosRelease> GeosPtr;

GeosPtr geosLines(const GeosContext& geos, const std::vector<const TopoArc*>& arcs)
{
    std::vector<GEOSGeometry*> lines;
    for (const TopoArc* arc : arcs)
        lines.push_back(geos.line(arc->getLineString()));
    return GeosPtr(GEOSGeom_createCollection_r(geos.handle(), GEOS_MULTILINESTRING, lines.data(),
                                               static_cast<unsigned>(lines.size())),
                   GeosRelease{geos.handle()});
}

// The longest line piece of the geometry.
double longestPiece(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    double longest = 0.0;
    const int n = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < n; ++i) {
        double length = 0.0;
        GEOSLength_r(h, GEOSGetGeometryN_r(h, g, i), &length);
        longest = std::max(longest, length);
    }
    return longest;
}

// The arcs as one open chain, its vertices in path order; empty when they
// branch, close or fall apart.
std::vector<Geometries::Point> asOneChain(const std::vector<const TopoArc*>& arcs)
{
    std::map<const TopoNode*, std::vector<const TopoArc*>, Algorithm::TopoSerialLess> at;
    for (const TopoArc* arc : arcs) {
        at[arc->getStartNode()].push_back(arc);
        at[arc->getEndNode()].push_back(arc);
    }
    const TopoNode* start = nullptr;
    for (const auto& node : at) {
        if (node.second.size() > 2)
            return {};
        if (node.second.size() == 1 && start == nullptr)
            start = node.first;
    }
    if (start == nullptr)
        return {};
    std::vector<Geometries::Point> path;
    std::set<const TopoArc*> used;
    const TopoNode* node = start;
    for (;;) {
        const TopoArc* next = nullptr;
        for (const TopoArc* arc : at[node])
            if (used.count(arc) == 0)
                next = arc;
        if (next == nullptr)
            break;
        used.insert(next);
        const auto& points = next->getLineString()->getPoints();
        if (next->getStartNode() == node)
            path.insert(path.end(), points.begin(), points.end());
        else
            path.insert(path.end(), points.rbegin(), points.rend());
        node = next->getStartNode() == node ? next->getEndNode() : next->getStartNode();
    }
    return used.size() == arcs.size() ? path : std::vector<Geometries::Point>();
}

// The roads in a topology (fuzzy tolerance 0.5, the planar-arc steps): a
// name is one road, a road without a name a road of its own. The object
// gets the classes primary, secondary and tertiary paired with service.
TopologyPtr namedRoadTopology(const std::vector<RoadRecord>& roads, AuxiRoadRecognize& object)
{
    const std::vector<std::string> ranked = {"primary", "secondary", "tertiary", "residential", "service"};
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->setFuzzyTolerance(0.5);
    std::map<std::string, int> nameIds;
    for (const RoadRecord& road : roads) {
        const std::string key = road.name.empty() ? "#" + std::to_string(road.featureId) : road.name;
        const int nameId = nameIds.emplace(key, static_cast<int>(nameIds.size())).first->second;
        addLine(topology.get(), road.points, road.featureId, kOriginalLayer, nameId);
        const auto rank = std::find(ranked.begin(), ranked.end(), road.highway);
        if (rank != ranked.end())
            object.addFeatureCode(kOriginalLayer, road.featureId, static_cast<std::uint64_t>(rank - ranked.begin()));
    }
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    for (std::uint64_t main : {0, 1, 2})
        object.addCodePair(main, 4);
    return topology;
}

// For every pair whose auxiliary road is one chain, the longest piece of
// that chain inside the main road's buffer (square ends, round joins) is at
// least three intervals by GEOS; two runs give the same pairs. Gives the
// number of pairs and of those judged.
void judgeAuxiliaryRoads(const std::vector<RoadRecord>& roads, double interval, std::size_t& pairCount,
                         std::size_t& chains)
{
    std::unique_ptr<AuxiRoadRecognize, void (*)(AuxiRoadRecognize*)> object(
        AuxiRoadRecognize::create(), [](AuxiRoadRecognize* o) { AuxiRoadRecognize::destroy(o); });
    const TopologyPtr topology = namedRoadTopology(roads, *object);
    object->setInterValDis(interval);

    const auto recognize = [&]() {
        object->setTopology(topology.get());
        object->setBlockPolygon(nullptr);
        object->setSrsTopoArcs(topology->getTopoArcs());
        object->process();
        const std::vector<AuxiRoadRecognize::NamePair> pairs = object->getAuxiPairs();
        object->clear();
        return pairs;
    };
    const std::vector<AuxiRoadRecognize::NamePair> pairs = recognize();
    EXPECT_EQ(pairs, recognize());
    pairCount = pairs.size();

    std::map<int, std::vector<const TopoArc*> > arcsOfName;
    for (const TopoArc* arc : topology->getTopoArcs())
        arcsOfName[arc->getNameID()].push_back(arc);
    GeosContext geos;
    const GEOSContextHandle_t h = geos.handle();
    chains = 0;
    for (const AuxiRoadRecognize::NamePair& pair : pairs) {
        const std::vector<Geometries::Point> auxi = asOneChain(arcsOfName[pair.second]);
        if (auxi.empty())
            continue;
        ++chains;
        const GeosPtr main = geosLines(geos, arcsOfName[pair.first]);
        const GeosPtr buffer(GEOSBufferWithStyle_r(h, main.get(), interval, 16, GEOSBUF_CAP_SQUARE,
                                                   GEOSBUF_JOIN_ROUND, 5.0),
                             GeosRelease{h});
        const GeosPtr line(geos.line(auxi), GeosRelease{h});
        const GeosPtr inside(GEOSIntersection_r(h, line.get(), buffer.get()), GeosRelease{h});
        ASSERT_TRUE(inside != nullptr) << "main " << pair.first << ", auxiliary " << pair.second;
        EXPECT_GE(longestPiece(h, inside.get()), 3.0 * interval - 0.1)
            << "main " << pair.first << ", auxiliary " << pair.second;
    }
}

TEST(RoadAdjustRealDataTest, AuxiliaryRoadsRunThreeIntervalsBesideTheirMainRoads)
{
    const std::vector<RoadRecord> roads = readRoads();
    if (roads.empty())
        GTEST_SKIP() << "the Liechtenstein roads are not in the shared data";
    // At 30 m no branch of these classes runs 90 m beside its main road
    // here; at 15 m some run 45 m beside it.
    std::size_t pairs = 0;
    std::size_t chains = 0;
    judgeAuxiliaryRoads(roads, 30.0, pairs, chains);
    RecordProperty("pairs30", static_cast<int>(pairs));
    judgeAuxiliaryRoads(roads, 15.0, pairs, chains);
    RecordProperty("pairs15", static_cast<int>(pairs));
    RecordProperty("chains15", static_cast<int>(chains));
    EXPECT_GT(chains, 0u);
}

TEST(RoadAdjustRealDataTest, CopiesAsideOnTheUpperLayerGo)
{
    const std::vector<RoadRecord> roads = readRoads();
    if (roads.empty())
        GTEST_SKIP() << "the Liechtenstein roads are not in the shared data";
    const double buffer = 3.0;

    TopologyPtr topology(Algorithm::Topology::createTopology());
    const int copyIds = 100000;
    for (std::size_t i = 0; i < roads.size(); ++i) {
        addLine(topology.get(), roads[i].points, roads[i].featureId, kOriginalLayer, -1);
        if (i % 10 == 0)
            addLine(topology.get(), ArcSnapTest::lineBeside(roads[i].points, 1.0), copyIds + roads[i].featureId,
                    kCopyLayer, -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    GeosContext geos;
    const GEOSContextHandle_t h = geos.handle();
    // The originals' lines, kept to judge those that go, by creation serial:
    // a deleted arc is freed.
    std::map<std::uint64_t, GeosPtr> originals;
    std::size_t copies = 0;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        if (arc->getLayerID() == kOriginalLayer)
            originals.emplace(arc->getSerial(), GeosPtr(geos.line(arc->getLineString()), GeosRelease{h}));
        else
            ++copies;
    }

    std::unique_ptr<ColliearArcRemove, void (*)(ColliearArcRemove*)> remover(
        ColliearArcRemove::create(), [](ColliearArcRemove* o) { ColliearArcRemove::destroy(o); });
    remover->setBufferDistance(buffer);
    remover->setLineTopology(topology.get());
    ASSERT_TRUE(remover->process());
    EXPECT_TRUE(RoadShapeTest::consistent(topology.get()));

    std::vector<const TopoArc*> kept;
    std::vector<const TopoArc*> copiesLeft;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        if (arc->getLayerID() == kOriginalLayer)
            kept.push_back(arc);
        else
            copiesLeft.push_back(arc);
    }
    EXPECT_LT(copiesLeft.size(), copies / 10);

    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (const TopoArc* arc : kept) {
        ASSERT_EQ(1u, originals.count(arc->getSerial())) << "an arc the removal made";
        GEOSGeometry* line = originals[arc->getSerial()].get();
        GEOSSTRtree_insert_r(h, tree, line, line);
    }
    // The share of the line within the buffer distance of one kept
    // original, or of all of them together.
    const auto shareNear = [&](const GEOSGeometry* line, bool together) {
        double length = 0.0;
        GEOSLength_r(h, line, &length);
        const GeosPtr zone(GEOSBuffer_r(h, line, buffer, 8), GeosRelease{h});
        std::vector<GEOSGeometry*> near;
        GEOSSTRtree_query_r(h, tree, zone.get(),
                            [](void* item, void* out) {
                                static_cast<std::vector<GEOSGeometry*>*>(out)->push_back(
                                    static_cast<GEOSGeometry*>(item));
                            },
                            &near);
        std::vector<GeosPtr> zones;
        if (together && !near.empty()) {
            std::vector<GEOSGeometry*> parts;
            for (GEOSGeometry* original : near)
                parts.push_back(GEOSGeom_clone_r(h, original));
            const GeosPtr lines(GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(),
                                                            static_cast<unsigned>(parts.size())),
                                GeosRelease{h});
            zones.emplace_back(GEOSBuffer_r(h, lines.get(), buffer, 8), GeosRelease{h});
        } else {
            for (GEOSGeometry* original : near)
                zones.emplace_back(GEOSBuffer_r(h, original, buffer, 8), GeosRelease{h});
        }
        double best = 0.0;
        for (const GeosPtr& around : zones) {
            const GeosPtr inside(GEOSIntersection_r(h, line, around.get()), GeosRelease{h});
            double insideLength = 0.0;
            GEOSLength_r(h, inside.get(), &insideLength);
            best = std::max(best, insideLength / length);
        }
        return best;
    };

    // An original goes only when it duplicates originals that stay (some
    // roads of the data run beside each other).
    std::unordered_set<std::uint64_t> stayed;
    for (const TopoArc* arc : kept)
        stayed.insert(arc->getSerial());
    std::size_t originalsGone = 0;
    for (const auto& original : originals) {
        if (stayed.count(original.first) != 0)
            continue;
        ++originalsGone;
        EXPECT_GE(shareNear(original.second.get(), true), 0.8) << "an original arc went with nothing beside it";
    }
    EXPECT_LT(originalsGone, originals.size() / 100);

    // No copy left lies for 80 % of its length within the buffer distance
    // of an original arc, unless a guard keeps it.
    const GeosPtr all = geosLines(geos, kept);
    std::size_t duplicates = 0;
    for (const TopoArc* arc : copiesLeft) {
        const GeosPtr line(geos.line(arc->getLineString()), GeosRelease{h});
        if (shareNear(line.get(), false) < 0.8)
            continue;
        // The short-arc test keeps short arcs across the kept line; the
        // dangle guard an arc whose end would leave one long arc far off.
        const double length = arc->getLineString()->getLength();
        if (length <= 2.0 * buffer)
            continue;
        bool guarded = false;
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            std::vector<const TopoArc*> others;
            for (const TopoArc* spoke : node->getArcSpokes())
                if (spoke != arc && std::find(others.begin(), others.end(), spoke) == others.end())
                    others.push_back(spoke);
            const GeosPtr point(GEOSGeom_createPointFromXY_r(h, node->getPoint().getX(), node->getPoint().getY()),
                                GeosRelease{h});
            double distance = 0.0;
            GEOSDistance_r(h, point.get(), all.get(), &distance);
            guarded = guarded || (others.size() == 1 && others.front()->getLineString()->getLength() > 5.0 &&
                                  distance > 5.0);
        }
        if (!guarded)
            ++duplicates;
    }
    GEOSSTRtree_destroy_r(h, tree);
    EXPECT_EQ(0u, duplicates);
    RecordProperty("copies", static_cast<int>(copies));
    RecordProperty("originalsGone", static_cast<int>(originalsGone));
    RecordProperty("copiesLeft", static_cast<int>(copiesLeft.size()));
}

// The road lines joined from every name's arcs, and the auxiliary pairs at
// 15 and 30 m, over the whole of the roads in every build: a digest of
// each vertex's coordinates in line order and of the pairs, recorded from
// the join that reversed its whole line for every arc it put before the
// line's start. A join that costs what its arcs hold must give them all
// vertex for vertex.
TEST(RoadAdjustRealDataTest, RoadLinesAndAuxiliaryPairsAreTheRecordedOnes)
{
    const std::vector<RoadRecord> roads = readRoads(true);
    if (roads.empty())
        GTEST_SKIP() << "the Liechtenstein roads are not in the shared data";
    std::unique_ptr<AuxiRoadRecognize, void (*)(AuxiRoadRecognize*)> object(
        AuxiRoadRecognize::create(), [](AuxiRoadRecognize* o) { AuxiRoadRecognize::destroy(o); });
    const TopologyPtr topology = namedRoadTopology(roads, *object);

    std::uint64_t lines = 1469598103934665603ull;
    std::map<int, Algorithm::AlgorithmVectorT<TopoArc*> > arcsOfName;
    for (TopoArc* arc : topology->getTopoArcs())
        arcsOfName[arc->getNameID()].push_back(arc);
    std::size_t longest = 0;
    for (const auto& name : arcsOfName) {
        Algorithm::OwnedGeometry<Geometries::LineString> line(Geometries::GeometryFactory::createLineString());
        ASSERT_TRUE(RoadAdjustDetail::linkArcsToLine(line.get(), name.second));
        SkeletonTest::digestAdd(lines, static_cast<std::uint64_t>(name.first));
        SkeletonTest::digestAdd(lines, line->getPointsCount());
        for (const Geometries::Point& p : line->getPoints()) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            const double px = p.getX();
            const double py = p.getY();
            std::memcpy(&x, &px, sizeof x);
            std::memcpy(&y, &py, sizeof y);
            SkeletonTest::digestAdd(lines, x);
            SkeletonTest::digestAdd(lines, y);
        }
        longest = std::max(longest, name.second.size());
    }
    RecordProperty("names", static_cast<int>(arcsOfName.size()));
    RecordProperty("mostArcsOfOneName", static_cast<int>(longest));
    EXPECT_EQ("ce134ca3905973e3", SkeletonTest::digestText(lines));

    std::uint64_t pairs = 1469598103934665603ull;
    for (double interval : {15.0, 30.0}) {
        object->setInterValDis(interval);
        object->setTopology(topology.get());
        object->setSrsTopoArcs(topology->getTopoArcs());
        object->process();
        SkeletonTest::digestAdd(pairs, object->getAuxiPairs().size());
        for (const AuxiRoadRecognize::NamePair& pair : object->getAuxiPairs()) {
            SkeletonTest::digestAdd(pairs, static_cast<std::uint64_t>(pair.first));
            SkeletonTest::digestAdd(pairs, static_cast<std::uint64_t>(pair.second));
        }
        object->clear();
    }
    EXPECT_EQ("2e6993bdb3762535", SkeletonTest::digestText(pairs));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
