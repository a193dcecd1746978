// The topology-editing passes on the Liechtenstein roads and the Czech
// parcels leave the topology they left before their speed-ups: every arc
// with the same vertices, attributes and sides, every face with the same
// arcs and islands, in the same list order (see TopologyDigest.h), and the
// arc filter lists its entities and layers in the same order and finds the
// same arcs. Edge matching runs on the roads and land use cut into two
// sheets. The digests were recorded from the code before the arc index
// grouped its many-window searches and the arc hook filled its entity
// index on first use.
//
// Each pass runs on a window of the layer (the features whose envelope's
// centre lies in its south-western corner) and, outside the sanitizer
// build, on the whole layer as well.

#include "TopologyDigest.h"

#include <RefineKernel/ArcHook/TopoArcHook.h>
#include <RefineKernel/ArcRepair/MicroArcProcess.h>
#include <RefineKernel/ArcSnap/TopoArcNarrowProcessor.h>
#include <RefineKernel/ArcSnap/TopoArcProcessor.h>
#include <RefineKernel/ArcSnap/TopoArcSelfProcessor.h>
#include <RefineKernel/EntityRepair/ContourGeoRepair.h>
#include <RefineKernel/PointCut/PointCutTopoArc.h>
#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>
#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "../ArcMatch/ArcMatchTestSupport.h"
#include "../ArcMatch/LiechtensteinSheets.h"
#include "support/ShapeLayerReader.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VEL_PASSES_AS_BEFORE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_PASSES_AS_BEFORE_SANITIZED 1
#endif
#endif

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::Point;

struct PassesAsBeforeRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, PassesAsBeforeRelease> PassesAsBeforeTopology;

// Roads: one layer. Cut roads: the same, one end in four cut back by 2 m
// along its last segment (where that is more than 4 m long), gaps for the
// links to close. Classed roads: primary, secondary and tertiary roads on
// layer 1, the others on layer 0, named roads with a name id, built to
// planar arcs and faces at a fuzzy tolerance of 0.5 m, as the road shape
// tests build them. Sheets: the roads and land use cut into two map sheets
// with a match edge between them, as the edge matching tests make them
// (the window: the features within 500 m of the cut).
enum class PassesAsBeforeData { Roads, CutRoads, ClassedRoads, Parcels, Sheets };

const char* passesAsBeforeDataName(PassesAsBeforeData data)
{
    switch (data) {
    case PassesAsBeforeData::Roads:
        return " on roads";
    case PassesAsBeforeData::CutRoads:
        return " on cut roads";
    case PassesAsBeforeData::ClassedRoads:
        return " on classed roads";
    case PassesAsBeforeData::Sheets:
        return " on sheets";
    default:
        return " on parcels";
    }
}

void passesAsBeforeCutEnds(Geometries::LineString* line, std::mt19937& random)
{
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    const std::size_t n = line->getPointsCount();
    for (const bool atEnd : {false, true}) {
        if (!(draw(random) < 0.25))
            continue;
        Point& end = line->getPoint(atEnd ? n - 1 : 0);
        const Point& inner = line->getPoint(atEnd ? n - 2 : 1);
        const double length = Point::Distance(end, inner, true);
        if (length > 4.0)
            end = Point(end.getX() + (inner.getX() - end.getX()) * 2.0 / length,
                        end.getY() + (inner.getY() - end.getY()) * 2.0 / length);
    }
}

// The layer's features (feature ids by record) as one topology, built with
// every clean-up step and the faces; with `window`, only those whose
// envelope's centre lies in the layer's south-western corner.
PassesAsBeforeTopology passesAsBeforeTopology(PassesAsBeforeData data, bool window)
{
    if (data == PassesAsBeforeData::Sheets) {
        const ArcMatchTest::Sheets sheets = ArcMatchTest::readSheets(1, window ? 500.0 : 1e9);
        if (sheets.pieces.empty())
            return nullptr;
        return PassesAsBeforeTopology(ArcMatchTest::buildSheets(sheets).release());
    }
    const bool roads = data != PassesAsBeforeData::Parcels;
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder(roads ? "liechtenstein" : "cadastre-cz"),
                                        roads ? "roads" : "parcely");
    if (!reader.isOpen())
        return nullptr;
    std::vector<std::pair<int, KernelTest::OwnedGeometry> > features;
    Geometries::Envelope extent;
    for (int i = 0; i < reader.count(); ++i) {
        if (roads) {
            for (KernelTest::OwnedGeometry& line : reader.linesOf(i))
                features.emplace_back(i, std::move(line));
        } else {
            KernelTest::OwnedGeometry polygon = reader.polygon(i);
            if (polygon)
                features.emplace_back(i, std::move(polygon));
        }
    }
    for (const auto& feature : features)
        extent.expandToInclude(feature.second->getEnvelope());
    // The roads' window is a sixteenth of their extent, the parcels' a
    // quarter of theirs: each builds in a tenth of a second under the
    // sanitizers, where twenty-odd cases build one each.
    const double share = roads ? 0.25 : 0.5;
    std::mt19937 random(1612);
    const std::set<std::string> main = {"primary", "secondary", "tertiary"};
    std::map<std::string, int> nameIds;
    const bool classed = data == PassesAsBeforeData::ClassedRoads;
    PassesAsBeforeTopology topology(Topology::createTopology());
    if (classed)
        topology->setFuzzyTolerance(0.5);
    for (const auto& feature : features) {
        if (data == PassesAsBeforeData::CutRoads)
            passesAsBeforeCutEnds(static_cast<Geometries::LineString*>(feature.second.get()), random);
        const Geometries::Envelope e = feature.second->getEnvelope();
        const double x = (e.getMinX() + e.getMaxX()) / 2;
        const double y = (e.getMinY() + e.getMaxY()) / 2;
        if (window && (x > extent.getMinX() + share * (extent.getMaxX() - extent.getMinX())
                       || y > extent.getMinY() + share * (extent.getMaxY() - extent.getMinY())))
            continue;
        if (!classed) {
            topology->addGeometry(feature.second.get(), feature.first, 0, 0, -1);
            continue;
        }
        const std::string name = reader.text(feature.first, "name");
        const int nameId = name.empty() ? -1 : nameIds.emplace(name, static_cast<int>(nameIds.size())).first->second;
        const int layerId = main.count(reader.text(feature.first, "highway")) != 0 ? 1 : 0;
        topology->addGeometry(feature.second.get(), feature.first, layerId, 0, nameId);
    }
    topology->dealNodeArcTopology(classed ? Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces
                                          : Algorithm::kStepsAll);
    return topology;
}

// A pass: edits the topology, or returns a digest of what it lists.
typedef std::function<std::string(Topology&)> PassesAsBeforePass;

// Contour repair at 5 m, every line of one elevation.
std::string passesAsBeforeContourRepair(Topology& topology)
{
    ContourGeoRepair::ElevationMap elevations;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            elevations.emplace(arc->getID(), 500.0);
    ContourGeoRepair repair;
    repair.setTopology(&topology);
    repair.setConnectDisEpsilon(5.0);
    repair.addElevationInfos(elevations);
    repair.process();
    return std::string();
}

PassesAsBeforePass hookPass(std::uint64_t mode)
{
    return [mode](Topology& topology) {
        TopoArcHook hook;
        hook.setTopology(&topology);
        hook.addLineLayerID(0);
        hook.setDistanceEpsilon(5.0);
        hook.setLargeDistanceEpsilon(5.0);
        hook.setFittingNodeEpsilon(2.0);
        hook.setNodeLinkDistance(6.0);
        hook.setNodeLinkAngleEpsilon(0.2);
        hook.setTCrossDistanceEpsilon(5.0);
        hook.setTCrossAngleEpsilon(0.2);
        hook.setModeStyle(mode);
        return std::string(hook.process() ? "" : "failed: " + hook.getErrorMessage());
    };
}

// A cut in the middle of one arc in twenty's middle segment.
std::string passesAsBeforePointSplit(Topology& topology)
{
    std::vector<Point> points;
    for (std::size_t i = 0; i < topology.getTopoArcsSize(); i += 20) {
        const TopoArc* arc = topology.getTopoArc(i);
        if (arc == nullptr)
            continue;
        const auto& vertices = arc->getLineString()->getPoints();
        const std::size_t k = (vertices.size() - 1) / 2;
        points.emplace_back((vertices[k].getX() + vertices[k + 1].getX()) / 2,
                            (vertices[k].getY() + vertices[k + 1].getY()) / 2);
    }
    PointCutTopoArc cutter;
    cutter.setTopology(&topology);
    for (Point& point : points)
        cutter.addPoint(&point, false);
    cutter.dealPtCut();
    Algorithm::TopoUpdateInfo info;
    cutter.getTopoUpdateInfo(info);
    topology.updateArcPostProcess(info);
    return std::string();
}

template <class Processor>
std::string passesAsBeforeSnap(Processor& processor, Topology& topology, double epsilon)
{
    processor.setTopology(&topology);
    processor.setDistanceEpsilon(epsilon);
    processor.processDoubtablePos();
    return std::string(processor.dealProcessUnits() ? "" : "failed: " + processor.getErrorMessage());
}

PassesAsBeforePass arcSnapPass(bool speed)
{
    return [speed](Topology& topology) {
        TopoArcProcessor* processor = TopoArcProcessor::create();
        processor->setSpeedMode(speed);
        const std::string result = passesAsBeforeSnap(*processor, topology, 0.5);
        TopoArcProcessor::destroy(processor);
        return result;
    };
}

std::string passesAsBeforeNarrowSnap(Topology& topology)
{
    TopoArcNarrowProcessor processor;
    processor.setTopology(&topology);
    processor.setDistanceEpsilon(0.3);
    processor.processDoubtablePos();
    return std::string(processor.dealProcessUnits() ? "" : "failed");
}

std::string passesAsBeforeSelfSnap(Topology& topology)
{
    TopoArcSelfProcessor processor;
    return passesAsBeforeSnap(processor, topology, 0.5);
}

PassesAsBeforePass microArcPass(char style)
{
    return [style](Topology& topology) {
        MicroArcProcess process;
        process.setTopology(&topology);
        process.setLength(5);
        process.setProcessStyle(style);
        MicroArcProcess::TopoArcVector micro = process.getMicroArc();
        process.processMicroArc(micro);
        return std::string();
    };
}

// The strokes by their arcs' places, then the topology (the name ids the
// strokes wrote).
std::string passesAsBeforeStrokes(Topology& topology)
{
    RoadStrokeBuilding* building = RoadStrokeBuilding::create();
    building->setLineTopology(&topology);
    building->setResetStartNameID(1);
    const bool done = building->process();
    const TestSupport::TopologyPlaces places(topology);
    TestSupport::Digest digest;
    for (const auto& stroke : building->getStrokeResult())
        TestSupport::addArcPlaces(digest, places, stroke);
    RoadStrokeBuilding::destroy(building);
    return done ? digest.text() + " " + TestSupport::topologyDigest(topology) : "failed";
}

// Small faces and back shapes of every road, with the real-data test's
// measures.
std::string passesAsBeforeSmallShapes(Topology& topology)
{
    RoadSmallShapeProcessor processor;
    processor.setTopology(&topology);
    processor.addRistrictLayerID(1);
    processor.setSmallNetPolygonArea(2000);
    processor.setBackShapeArea(5000);
    processor.setBackShapeLength(150);
    processor.setBackShapeBendRatio(1.5);
    return processor.process() ? std::string() : "failed";
}

// Edge matching with the edge matching tests' buffer and tolerances, by
// nearest points or by extension.
PassesAsBeforePass edgeMatchPass(bool directExtend)
{
    return [directExtend](Topology& topology) {
        ArcMatchTest::MatcherPtr matcher =
            ArcMatchTest::makeMatcher(topology, ArcMatchTest::kEdge, 3.0, directExtend, true);
        matcher->setFuzzyTolerance(1e-6);
        matcher->setIntersectionEpsilon(1e-9);
        matcher->setRedundancyVertexTolerance(1e-6);
        matcher->dealProcess2();
        return std::string();
    };
}

// The filter of every arc: its entities with their arcs, its layers with
// their ids and arcs and its shared arcs, each in the order listed; and
// the arcs crossing, meeting and within a box round the middle of the
// layer, as sets: a search lists them in the order of its spatial index,
// whose packing is free to change, and its one caller in the passes
// gathers their entities into an ordered set.
std::string passesAsBeforeFilterListing(Topology& topology)
{
    const TestSupport::TopologyPlaces places(topology);
    TopologyArcFilter filter;
    TopologyArcFilter::TopoArcVector all;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            all.push_back(arc);
    filter.addTopoArc(all);
    filter.buildEntityArcInfo();
    TestSupport::Digest digest;
    TopologyArcFilter::TopoArcVector arcs;
    digest.add(filter.getEntityCount());
    for (std::uint64_t p = 0; p < filter.getEntityCount(); ++p) {
        int id = 0;
        int layerId = 0;
        arcs.clear();
        filter.getEntityInfo(p, id, layerId, arcs);
        digest.addSigned(id);
        digest.addSigned(layerId);
        TestSupport::addArcPlaces(digest, places, arcs);
        arcs.clear();
        filter.searchTopoArcs(id, layerId, arcs);
        TestSupport::addArcPlaces(digest, places, arcs);
    }
    std::string listed = digest.text();
    digest = TestSupport::Digest();
    digest.add(filter.getLayerCount());
    for (std::size_t p = 0; p < filter.getLayerCount(); ++p) {
        const int layerId = filter.getLayerID(p);
        digest.addSigned(layerId);
        TestSupport::addIntList(digest, filter.getLayerArcIDs(layerId));
        arcs.clear();
        filter.searchTopoArcs(layerId, arcs);
        TestSupport::addArcPlaces(digest, places, arcs);
    }
    TestSupport::addArcPlaces(digest, places, filter.getCommonArcs());
    listed += " " + digest.text();
    Geometries::Envelope extent;
    for (const TopoArc* arc : all)
        extent.expandToInclude(arc->getEnvelope());
    const double cx = (extent.getMinX() + extent.getMaxX()) / 2;
    const double cy = (extent.getMinY() + extent.getMaxY()) / 2;
    const double rx = (extent.getMaxX() - extent.getMinX()) / 8;
    const double ry = (extent.getMaxY() - extent.getMinY()) / 8;
    Geometries::GeoVectorT<Point> corners;
    corners.push_back(Point(cx - rx, cy - ry));
    corners.push_back(Point(cx + rx, cy - ry));
    corners.push_back(Point(cx + rx, cy + ry));
    corners.push_back(Point(cx - rx, cy + ry));
    corners.push_back(Point(cx - rx, cy - ry));
    KernelTest::OwnedGeometry box(Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(corners), Geometries::GeoVectorT<Geometries::LinearRing*>(),
        true));
    // 1 Crosses, 4 Intersects, 7 Within.
    for (const int operation : {1, 4, 7}) {
        arcs.clear();
        filter.searchTopoArcsWithGeo(box.get(), operation, arcs, false);
        std::vector<long long> found;
        for (const TopoArc* arc : arcs)
            found.push_back(places.arc(arc));
        std::sort(found.begin(), found.end());
        digest = TestSupport::Digest();
        digest.add(found.size());
        for (const long long place : found)
            digest.addSigned(place);
        listed += " " + digest.text();
    }
    return listed;
}

struct PassesAsBeforeCase {
    const char* pass;
    PassesAsBeforeData data;
    PassesAsBeforePass run;
    // Of the window and of the whole layer.
    const char* windowDigest;
    const char* wholeDigest;
};

std::vector<PassesAsBeforeCase> passesAsBeforeCases()
{
    const PassesAsBeforeData roads = PassesAsBeforeData::Roads;
    const PassesAsBeforeData cutRoads = PassesAsBeforeData::CutRoads;
    const PassesAsBeforeData classedRoads = PassesAsBeforeData::ClassedRoads;
    const PassesAsBeforeData parcels = PassesAsBeforeData::Parcels;
    const PassesAsBeforeData sheets = PassesAsBeforeData::Sheets;
    const PassesAsBeforePass asBuilt = [](Topology&) { return std::string(); };
    return {
        {"as built", roads, asBuilt,
         "22107cea871ebe2a", "afe2d3cf3a516087"},
        {"as built", cutRoads, asBuilt,
         "18e00a91aabdc76c", "99101ddd3646b444"},
        {"as built", classedRoads, asBuilt,
         "69fb102e858d1795", "0982cdf794355ef8"},
        {"as built", parcels, asBuilt,
         "72b1eb60844bc8ad", "bf04fd1555eb36bd"},
        {"node fitting", roads, hookPass(TopoArcHook::kFitNodes),
         "cda69a1343ee06d2", "40a2ec686da483b8"},
        {"dangle extension", roads, hookPass(TopoArcHook::kExtendToReferences | TopoArcHook::kExtendDangles),
         "22107cea871ebe2a", "4a4b42e5b82909b1"},
        {"node links", cutRoads, hookPass(TopoArcHook::kNodeLinks),
         "c61df74607ba91e7", "27f155c22cebd57e"},
        {"dangle extension", cutRoads, hookPass(TopoArcHook::kExtendToReferences | TopoArcHook::kExtendDangles),
         "7e861d2fe15d7412", "483e263f0c3733bd"},
        {"crossing links", roads, hookPass(TopoArcHook::kShortTNodeLinks),
         "22107cea871ebe2a", "ccbfd89034652226"},
        {"point split", roads, passesAsBeforePointSplit,
         "d5a9b1fb2cf49d51", "cb3e4dad46a08c48"},
        {"arc filter", roads, passesAsBeforeFilterListing,
         "6e3f7f5025bc7df0 a90e66eec4237cc9 8629ae6c9cda3bb9 4374ca8dd59dc5cc b1ba2276356ac4d9",
         "cb13657cd17d662d a063b947ceb7a4a3 749aa16c4b3cf86e 5f9a48794dea7c4c 351f9544eb4a63dd"},
        {"arc snap", roads, arcSnapPass(false),
         "24c64bea772952b9", "68cc956335289561"},
        {"arc snap speed mode", roads, arcSnapPass(true),
         "357866af62bc9764", "f91cd0b9c2e4e253"},
        {"narrow arc snap", roads, passesAsBeforeNarrowSnap,
         "6ca092d1ff7c3faf", "7f9148872b6e0a90"},
        {"micro arcs removed", roads, microArcPass(MicroArcProcess::kStyleRemove),
         "ffc46605cf48933f", "544acfcb7f508bf2"},
        {"micro arcs fitted", roads, microArcPass(MicroArcProcess::kStyleFitNodes),
         "ebcf18bf28e1f23a", "fe56ee50266d0113"},
        {"stroke building", roads, passesAsBeforeStrokes,
         "ed1602057bf1803b d8d756162f8956cc", "3d906d4094d01d17 18d04782143a6af9"},
        {"small shapes", classedRoads, passesAsBeforeSmallShapes,
         "328a63ea695f5164", "1dde93197aec15dc"},
        {"stroke building", classedRoads, passesAsBeforeStrokes,
         "a618f3132333d6e5 c9ff7138153daf1c", "e2ad1270a2b281ca 67035742de868313"},
        {"as built", sheets, asBuilt,
         "fbf62ba8295a2fb2", "1ccb2105774afa2f"},
        {"edge matching by nearest points", sheets, edgeMatchPass(false),
         "baf63a68bc9ee113", "7b44e5dda6819d50"},
        {"edge matching by extension", sheets, edgeMatchPass(true),
         "e50266c173f120ee", "843bfbf2dea0da65"},
        {"node fitting", parcels, hookPass(TopoArcHook::kFitNodes),
         "107f01939be0d1c9", "41440aa9b8fae377"},
        {"point split", parcels, passesAsBeforePointSplit,
         "eb369467bf8deaff", "04b5b8fe6e0d9baa"},
        {"arc filter", parcels, passesAsBeforeFilterListing,
         "1475dcc5dadf075e a130cfecf09902d9 47fe0d7eaf8e51e3 47fe0d7eaf8e51e3 47fe0d7eaf8e51e3",
         "d80447fae1da0f25 d0aeb48e3ce52556 44c7cccc85027b12 ceacb0689089b16b 3e8bc9c6b9010092"},
        {"arc snap", parcels, arcSnapPass(false),
         "72b1eb60844bc8ad", "f899c8113cfe84a6"},
        {"self arc snap", parcels, passesAsBeforeSelfSnap,
         "d606f8f5a544d283", "674da76b69812026"},
        {"micro arcs removed", parcels, microArcPass(MicroArcProcess::kStyleRemove),
         "ccaf84877e84a814", "f2548ff60c795b7a"},
        {"contour repair", roads, passesAsBeforeContourRepair,
         "82dfa43fce211ea9", "a0ed123995cf2d14"},
        {"contour repair", cutRoads, passesAsBeforeContourRepair,
         "4e8f060984e758f1", "04e670ace54e7227"},
    };
}

#if defined(VEL_PASSES_AS_BEFORE_SANITIZED)
const bool kPassesAsBeforeWindows[] = {true};
#else
const bool kPassesAsBeforeWindows[] = {true, false};
#endif

TEST(PassesAsBeforeRealData, OutputsAsRecorded)
{
    if (!passesAsBeforeTopology(PassesAsBeforeData::Roads, true))
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    for (const PassesAsBeforeCase& c : passesAsBeforeCases()) {
        for (const bool window : kPassesAsBeforeWindows) {
            SCOPED_TRACE(std::string(c.pass) + passesAsBeforeDataName(c.data) +
                         (window ? " (window)" : " (whole)"));
            PassesAsBeforeTopology topology = passesAsBeforeTopology(c.data, window);
            if (!topology)
                continue;
            const std::string listed = c.run(*topology);
            EXPECT_EQ(listed.rfind("failed", 0), std::string::npos) << listed;
            const std::string digest = listed.empty() ? TestSupport::topologyDigest(*topology) : listed;
            EXPECT_EQ(digest, window ? c.windowDigest : c.wholeDigest);
        }
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
