// The Liechtenstein roads (a window of them under the sanitizers), one layer
// per highway class with the residential roads unselected, thinned by the
// road network selector with repair at the rates 0.8 and 0.5: no more arcs
// go than the quota allows, every residential road is written, the repair
// left no dead end whose deleted neighbours it could have brought back, arcs
// meet only at shared vertices, the outputs open in ogrinfo, and two runs
// write the same bytes.

#include <RoadGraphOps/Select/RoadNetworkSelector.h>

#include "RefineOpsTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <RoadGraphOps/Select/RoadNetworkSelect.h>
#include <StoreCore/LastError.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Vel {
namespace RoadGraphOps {
namespace {

typedef std::pair<double, double> RealPoint;
typedef std::pair<RealPoint, RealPoint> RealSegment;

const char* const kRealClasses[] = {"residential", "track",        "service", "footway",   "path",
                                    "unclassified", "cycleway",    "secondary", "primary", "steps",
                                    "tertiary",     "living_street", "bridleway", "pedestrian", "road",
                                    "construction", "secondary_link"};

struct RealSelectorRelease {
    void operator()(RoadNetworkSelector* s) const { RoadNetworkSelector::destroy(s); }
};
typedef std::unique_ptr<RoadNetworkSelector, RealSelectorRelease> RealSelectorPtr;

RealPoint realPoint(const Geometries::Point& p) { return RealPoint(p.getX(), p.getY()); }

// An arc known across topologies by its first segment (either way round):
// deletion and repair keep the vertices of the arcs that stay.
RealSegment realFirstSegment(const Algorithm::TopoArc* arc)
{
    RealPoint a = realPoint(arc->getPoint(0));
    RealPoint b = realPoint(arc->getPoint(1));
    return a < b ? RealSegment(a, b) : RealSegment(b, a);
}

std::set<RealSegment> realSegments(Algorithm::Topology* topology)
{
    std::set<RealSegment> segments;
    for (const Algorithm::TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            for (std::size_t i = 0; i + 1 < arc->getPointsCount(); ++i) {
                RealPoint a = realPoint(arc->getPoint(i));
                RealPoint b = realPoint(arc->getPoint(i + 1));
                segments.insert(a < b ? RealSegment(a, b) : RealSegment(b, a));
            }
    return segments;
}

class RoadNetworkSelectorRealData : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    RoadNetworkSelectorRealData() : RefineOpsFolderTest("vel-roadselect-real") {}

    // One shapefile per highway class in the data folder.
    bool splitRoads()
    {
        if (!copySharedLayer("liechtenstein", "roads", RefineOpsTestSupport::liechtensteinTestWindow()))
            return false;
        for (const char* highway : kRealClasses)
            RefineOpsTestSupport::commandOutput("ogr2ogr -q -lco ENCODING=UTF-8 -where \"highway = '" +
                                                std::string(highway) + "'\" '" + m_data + "/" + highway + ".shp' '" +
                                                m_data + "/roads.shp' 2>&1");
        return true;
    }

    // The selector over the class layers, writing into the folder; rate 1
    // selects nothing and leaves the whole topology. The selection is the
    // same with or without repair.
    RealSelectorPtr run(double rate, const std::string& folder, bool repair = true)
    {
        std::filesystem::create_directories(folder);
        RealSelectorPtr selector(RoadNetworkSelector::create());
        int layer = 0;
        for (const char* highway : kRealClasses) {
            StoreCore::DataStore* source = openShapefile(m_data + "/" + highway + ".shp");
            if (source == nullptr)
                continue;
            selector->addSourceLayer(source);
            selector->addDstLayer(emptyLike(source, folder + "/" + highway + ".shp"));
            if (std::string(highway) != "residential")
                selector->addSelectLayerID(layer);
            m_layers.push_back(highway);
            ++layer;
        }
        selector->setTopoFields("name");
        selector->setDualGraph(true);
        selector->setUseNameID(true);
        selector->setIsRepair(repair);
        selector->setIsRestuctEntity(true);
        selector->setSimLen(0);
        selector->setSeleteRate(rate);
        selector->process();
        return selector;
    }

    std::vector<std::string> m_layers;
};

TEST_F(RoadNetworkSelectorRealData, LiechtensteinRoadsThinnedAndRepaired)
{
    if (!splitRoads())
        GTEST_SKIP() << "the Liechtenstein roads are missing";
    RealSelectorPtr whole = run(1.0, m_folder + "/whole");
    Algorithm::Topology* before = whole->getKernel()->getTopology();
    ASSERT_NE(before, nullptr);
    const std::size_t residential = 0;
    ASSERT_EQ(m_layers[residential], "residential");
    // The arcs the selection counts: those the name-id filter lists per
    // selected layer.
    RefineKernel::TopologyArcFilter filter;
    filter.setIdentityWithNameID(true);
    filter.addTopoArc(before->getTopoArcs());
    filter.buildEntityArcInfo();
    std::size_t counted = 0;
    for (std::size_t layer = 1; layer < m_layers.size(); ++layer) {
        RoadSelectKernel::TopoArcVector arcs;
        filter.searchTopoArcs(static_cast<int>(layer), arcs);
        counted += arcs.size();
    }
    filter.reset();
    ASSERT_GT(counted, 100u);
    std::map<RealSegment, const Algorithm::TopoArc*> beforeArcs;
    std::map<RealPoint, std::vector<const Algorithm::TopoArc*> > beforeAt;
    for (const Algorithm::TopoArc* arc : before->getTopoArcs())
        if (arc != nullptr) {
            beforeArcs[realFirstSegment(arc)] = arc;
            beforeAt[realPoint(arc->getStartPoint())].push_back(arc);
            if (arc->getStartNode() != arc->getEndNode())
                beforeAt[realPoint(arc->getEndPoint())].push_back(arc);
        }
    const auto freeIn = [](const Algorithm::TopoArc* arc) {
        return arc->getStartNode()->getArcSpokeSize() == 1 || arc->getEndNode()->getArcSpokeSize() == 1;
    };

    ASSERT_TRUE(whole->exportDataResult()) << StoreCore::LastError::text();
    const std::multiset<std::string> residentialRoads =
        RefineOpsTestSupport::featureKeysOf(whole->getDstLayers()[residential], {"osm_id"});
    RefineOpsTestSupport::GeosSession geos;
#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
    // Each rate takes two runs under the sanitizers: the lower one alone.
    const std::vector<double> rates{0.5};
#else
    const std::vector<double> rates{0.8, 0.5};
#endif
    for (double rate : rates) {
        const std::string name = rate == 0.8 ? "r80" : "r50";
        m_layers.clear();
        RealSelectorPtr selector = run(rate, m_folder + "/" + name);
        Algorithm::Topology* after = selector->getKernel()->getTopology();
        ASSERT_NE(after, nullptr) << name;
        const std::set<RealSegment> kept = realSegments(after);

        // The arcs the selection marked: those gone without repair.
        m_layers.clear();
        RealSelectorPtr plain = run(rate, m_folder + "/" + name + "_plain", false);
        ASSERT_NE(plain->getKernel()->getTopology(), nullptr) << name;
        const std::set<RealSegment> left = realSegments(plain->getKernel()->getTopology());
        std::set<const Algorithm::TopoArc*> marked;
        for (const auto& entry : beforeArcs)
            if (left.count(entry.first) == 0)
                marked.insert(entry.second);
        plain.reset();
        const std::size_t quota = static_cast<std::size_t>(static_cast<double>(counted) * (1.0 - rate));
        EXPECT_LE(marked.size(), quota) << name;
        EXPECT_GT(marked.size(), 0u) << name;
        for (const Algorithm::TopoArc* arc : marked)
            EXPECT_NE(arc->getLayerID(), static_cast<int>(residential)) << name;
        std::size_t back = 0;
        for (const Algorithm::TopoArc* arc : marked)
            back += kept.count(realFirstSegment(arc));
        RecordProperty(name + "Quota", static_cast<int>(quota));
        RecordProperty(name + "Marked", static_cast<int>(marked.size()));
        RecordProperty(name + "BroughtBack", static_cast<int>(back));

        // Spokes at each point once the marked arcs are gone. A kept arc
        // with one free end there, that was no free end before, and a
        // junction at its other end is a dead end of the repair: every
        // marked arc it met, in a selected layer and without a free end
        // before, is back.
        std::map<RealPoint, std::size_t> spokes;
        for (const auto& entry : beforeAt)
            for (const Algorithm::TopoArc* arc : entry.second)
                if (marked.count(arc) == 0)
                    spokes[entry.first] += arc->getStartNode() == arc->getEndNode() ? 2 : 1;
        std::size_t deadEnds = 0;
        for (const auto& entry : beforeArcs) {
            const Algorithm::TopoArc* arc = entry.second;
            if (marked.count(arc) != 0 || arc->getStartNode() == arc->getEndNode())
                continue;
            const RealPoint start = realPoint(arc->getStartPoint());
            const RealPoint end = realPoint(arc->getEndPoint());
            const bool startFree = spokes[start] == 1;
            if (startFree == (spokes[end] == 1) || spokes[startFree ? end : start] < 3)
                continue;
            const RealPoint at = startFree ? start : end;
            if (beforeAt[at].size() < 2)
                continue;
            ++deadEnds;
            for (const Algorithm::TopoArc* neighbour : beforeAt[at])
                if (marked.count(neighbour) != 0 && !freeIn(neighbour)) {
                    EXPECT_EQ(kept.count(realFirstSegment(neighbour)), 1u)
                        << name << ": a road met at " << at.first << " " << at.second << " stays deleted";
                }
        }
        EXPECT_GT(deadEnds, 0u) << name;
        RecordProperty(name + "DeadEnds", static_cast<int>(deadEnds));

        // Arcs meet only at vertices they share.
        std::vector<GEOSGeometry*> lines;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.context, 10);
        for (const Algorithm::TopoArc* arc : after->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos.context, static_cast<unsigned>(arc->getPointsCount()), 2);
            for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
                GEOSCoordSeq_setXY_r(geos.context, sequence, static_cast<unsigned>(i), arc->getPoint(i).getX(),
                                     arc->getPoint(i).getY());
            lines.push_back(GEOSGeom_createLineString_r(geos.context, sequence));
            GEOSSTRtree_insert_r(geos.context, tree, lines.back(), reinterpret_cast<void*>(lines.size() - 1));
        }
        std::size_t bad = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            struct Query {
                GEOSContextHandle_t context;
                const std::vector<GEOSGeometry*>* lines;
                std::size_t self;
                std::size_t* bad;
            } query{geos.context, &lines, i, &bad};
            GEOSSTRtree_query_r(
                geos.context, tree, lines[i],
                [](void* item, void* data) {
                    Query& q = *static_cast<Query*>(data);
                    const std::size_t j = reinterpret_cast<std::size_t>(item);
                    if (j <= q.self)
                        return;
                    GEOSGeometry* common = GEOSIntersection_r(q.context, (*q.lines)[q.self], (*q.lines)[j]);
                    if (common == nullptr)
                        return;
                    // Shared vertices are end points of both arcs (arcs meet
                    // at nodes): the common part is end points only.
                    GEOSGeometry* first = GEOSBoundary_r(q.context, (*q.lines)[q.self]);
                    GEOSGeometry* second = GEOSBoundary_r(q.context, (*q.lines)[j]);
                    GEOSGeometry* boundaries = GEOSUnion_r(q.context, first, second);
                    if (GEOSisEmpty_r(q.context, common) == 0 && GEOSCovers_r(q.context, boundaries, common) != 1)
                        ++*q.bad;
                    for (GEOSGeometry* g : {first, second, boundaries, common})
                        GEOSGeom_destroy_r(q.context, g);
                },
                &query);
        }
        EXPECT_EQ(bad, 0u) << name << ": arcs crossing away from their nodes";
        GEOSSTRtree_destroy_r(geos.context, tree);
        for (GEOSGeometry* line : lines)
            GEOSGeom_destroy_r(geos.context, line);

        ASSERT_TRUE(selector->exportDataResult()) << StoreCore::LastError::text();
        selector.reset();
        releaseAll();
        // Every residential road written as the run that deletes nothing
        // writes it (the rebuild writes some roads of shared courses under
        // their neighbours' ids), with its own osm_id.
        StoreCore::DataStore* written = openShapefile(m_folder + "/" + name + "/residential.shp");
        ASSERT_NE(written, nullptr) << name;
        EXPECT_EQ(RefineOpsTestSupport::featureKeysOf(written, {"osm_id"}), residentialRoads) << name;
        releaseAll();
        long features = 0;
        for (const char* highway : kRealClasses) {
            const long count = ogrFeatureCount(m_folder + "/" + name + "/" + highway + ".shp", highway);
            EXPECT_GE(count, 0) << name << " " << highway;
            features += count;
        }
        RecordProperty(name + "Features", static_cast<int>(features));
    }

    // A second run at 0.5 writes the same bytes.
    m_layers.clear();
    RealSelectorPtr again = run(0.5, m_folder + "/again");
    ASSERT_TRUE(again->exportDataResult()) << StoreCore::LastError::text();
    again.reset();
    whole.reset();
    releaseAll();
    EXPECT_EQ(RefineOpsTestSupport::folderBytes(m_folder + "/again"), RefineOpsTestSupport::folderBytes(m_folder + "/r50"));
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
