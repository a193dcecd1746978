#include <CartoOps/boundary/DataBoundarySplitRepair.h>

#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <memory>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;

namespace BSA = BoundarySplitArcs;

namespace {

typedef DataBoundarySplitRepair::Classification PreRepairSets;

// A candidate stretch: the arc on the boundary and its two polygons, p1
// enclosed by splitters alone, p2 partly bounded by split arcs.
struct PreRepairCandidate {
    TopoArc* arc;
    NetPolygon* p1;
    NetPolygon* p2;
};

// The centre line of the merged pair: it replaces group K and the spoke s,
// and carries s's and W's identities.
struct PreRepairReroute {
    TopoArc* arc;
    TopoArc* s;
    TopoArc* w;
};

bool preRepairCarriesSplitter(const TopoArc& arc, const PreRepairSets& sets)
{
    if (!sets.splitIds.empty())
        return BSA::meets(BSA::layersOf(arc), sets.splitIds);
    return BSA::meets(BSA::pairsOf(arc), sets.selectedPairs);
}

// A splitter on the boundary that no source feature uses.
bool preRepairIsCandidateArc(const TopoArc& arc, const PreRepairSets& sets)
{
    if (arc.getCommonFIDs().empty() || arc.getLeftPolygon() == nullptr || arc.getRightPolygon() == nullptr)
        return false;
    const BSA::LayerSet layers = BSA::layersOf(arc);
    if (!BSA::meets(layers, sets.boundaryIds))
        return false;
    if (!sets.splitIds.empty())
        return !BSA::meets(layers, sets.sourceIds) && BSA::meets(layers, sets.splitIds);
    const BSA::PairSet pairs = BSA::pairsOf(arc);
    return BSA::meets(pairs, sets.selectedPairs) && !BSA::meets(pairs, sets.unselectedPairs);
}

BSA::ArcList preRepairOtherArcs(const NetPolygon& polygon, const TopoArc* arc)
{
    BSA::ArcList others;
    for (TopoArc* other : polygon.getTopoArcs())
        if (other != nullptr && other != arc)
            others.push_back(other);
    return others;
}

// 0: an arc without a splitter, or all split arcs; 1: splitters and no
// split arc (or no other arc); 2: splitters, some of them split arcs.
int preRepairPolygonCode(const NetPolygon& polygon, const TopoArc* arc, const std::set<const TopoArc*>& split,
                         const PreRepairSets& sets)
{
    std::size_t others = 0;
    std::size_t splitCount = 0;
    for (const TopoArc* other : polygon.getTopoArcs()) {
        if (other == nullptr || other == arc)
            continue;
        if (!preRepairCarriesSplitter(*other, sets))
            return 0;
        ++others;
        if (split.count(other) != 0)
            ++splitCount;
    }
    if (splitCount == 0)
        return 1;
    return splitCount < others ? 2 : 0;
}

bool preRepairHolds(const BSA::ArcList& arcs, const TopoArc* arc)
{
    return std::find(arcs.begin(), arcs.end(), arc) != arcs.end();
}

bool preRepairHoldsNode(const BSA::NodeList& nodes, const TopoNode* node)
{
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

void preRepairDestroyGeometry(Geometries::Geometry* geometry)
{
    Geometries::GeometryFactory::destoryGeometry(geometry);
}

typedef std::unique_ptr<Geometries::Geometry, decltype(&preRepairDestroyGeometry)> PreRepairGeometry;

// The centre line of the union of the two polygons from a to b; null when
// the triangulation gives none.
Geometries::LineString* preRepairCentreLine(const NetPolygon& p1, const NetPolygon& p2, const Geometries::Point& a,
                                            const Geometries::Point& b)
{
    const Geometries::Polygon* first = p1.getPolygonWithIsland();
    const Geometries::Polygon* second = p2.getPolygonWithIsland();
    if (first == nullptr || second == nullptr)
        return nullptr;
    PreRepairGeometry merged(GeosBridge::GeometryAlgo::Union(first, second), &preRepairDestroyGeometry);
    if (!merged)
        return nullptr;
    TriangleGenerate* generate = TriangleGenerate::create();
    if (generate == nullptr)
        return nullptr;
    generate->addSourceGeometry(merged.get(), -1);
    generate->buildDelaunayTopo(false, true, false, 2, false, false);
    Geometries::LineString* line = nullptr;
    if (generate->getDelaunayTopology() != nullptr)
        line = Algorithm::PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(generate->getDelaunayTopology(),
                                                                                   a, b, false);
    generate->reset();
    TriangleGenerate::destroy(generate);
    return line;
}

} // namespace

bool DataBoundarySplitRepair::preSplitRepair(Topology& topology, const ArcList& splitArcs, const Classification& sets)
{
    const BSA::ArcOrder order(topology);
    const std::set<const TopoArc*> split(splitArcs.begin(), splitArcs.end());

    std::vector<PreRepairCandidate> candidates;
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr || !preRepairIsCandidateArc(*arc, sets))
            continue;
        NetPolygon* left = arc->getLeftPolygon();
        NetPolygon* right = arc->getRightPolygon();
        const int leftCode = preRepairPolygonCode(*left, arc, split, sets);
        const int rightCode = preRepairPolygonCode(*right, arc, split, sets);
        if (leftCode == 1 && rightCode == 2)
            candidates.push_back(PreRepairCandidate{arc, left, right});
        else if (leftCode == 2 && rightCode == 1)
            candidates.push_back(PreRepairCandidate{arc, right, left});
    }
    if (candidates.empty())
        return false;

    BSA::ArcList removals;
    std::set<const TopoArc*> removalSeen;
    auto remove = [&](TopoArc* arc) {
        if (removalSeen.insert(arc).second)
            removals.push_back(arc);
    };
    std::vector<PreRepairReroute> reroutes;
    std::vector<std::pair<TopoArc*, TopoArc*>> handovers;
    std::vector<NetPolygon*> merged;

    for (const PreRepairCandidate& candidate : candidates) {
        TopoArc* c = candidate.arc;
        const BSA::ArcList o1 = preRepairOtherArcs(*candidate.p1, c);
        const BSA::ArcList o2 = preRepairOtherArcs(*candidate.p2, c);
        if (o1.empty() || o2.empty())
            continue;
        BSA::ArcList g;
        for (TopoArc* arc : o2)
            if (split.count(arc) != 0)
                g.push_back(arc);
        if (g.empty())
            continue;
        const std::vector<BSA::ArcList> groups = BSA::connectedGroups(g);
        if (groups.size() >= 2) {
            const std::size_t longest = BSA::longestGroup(groups);
            const BSA::NodeList longestNodes = BSA::nodesOf(groups[longest]);
            const bool startOn = preRepairHoldsNode(longestNodes, c->getStartNode());
            const bool endOn = preRepairHoldsNode(longestNodes, c->getEndNode());
            if (startOn == endOn)
                continue;
            TopoNode* s = startOn ? c->getEndNode() : c->getStartNode();
            const BSA::ArcList* k = nullptr;
            for (std::size_t i = 0; i < groups.size() && k == nullptr; ++i)
                if (i != longest && preRepairHoldsNode(BSA::nodesOf(groups[i]), s))
                    k = &groups[i];
            if (k == nullptr)
                continue;
            const BSA::NodeList ends = BSA::chainEnds(*k);
            if (ends.size() != 2 || (ends[0] != s && ends[1] != s))
                continue;
            TopoNode* n2 = ends[0] == s ? ends[1] : ends[0];
            TopoArc* w = nullptr;
            for (TopoArc* spoke : n2->getArcSpokes())
                if (spoke != nullptr && preRepairHolds(o2, spoke) && !preRepairHolds(*k, spoke)) {
                    w = spoke;
                    break;
                }
            if (w == nullptr)
                continue;
            TopoNode* n3 = nullptr;
            std::size_t extraNodes = 0;
            for (TopoNode* node : candidate.p1->getTopoNodes())
                if (node != c->getStartNode() && node != c->getEndNode()) {
                    n3 = node;
                    ++extraNodes;
                }
            if (extraNodes != 1)
                continue;
            TopoArc* spokeS = nullptr;
            for (TopoArc* spoke : n3->getArcSpokes()) {
                if (spoke == nullptr)
                    continue;
                std::size_t touching = 0;
                for (const TopoArc* member : *k)
                    if (BSA::endsAt(*member, spoke->getStartNode()) || BSA::endsAt(*member, spoke->getEndNode()))
                        ++touching;
                if (touching == 1) {
                    spokeS = spoke;
                    break;
                }
            }
            if (spokeS == nullptr)
                continue;
            Geometries::LineString* centre =
                preRepairCentreLine(*candidate.p1, *candidate.p2, n2->getPoint(), n3->getPoint());
            if (centre == nullptr)
                continue;
            TopoArc* rerouted = TopoArc::createArc(centre, true);
            if (rerouted == nullptr) {
                Geometries::GeometryFactory::destoryGeometry(centre);
                continue;
            }
            remove(spokeS);
            for (TopoArc* member : *k)
                remove(member);
            reroutes.push_back(PreRepairReroute{rerouted, spokeS, w});
        }
        remove(c);
        for (TopoArc* a : o1) {
            TopoArc* only = nullptr;
            std::size_t count = 0;
            for (TopoArc* b : o2)
                if (BSA::endsAt(*b, a->getStartNode()) || BSA::endsAt(*b, a->getEndNode())) {
                    only = b;
                    ++count;
                }
            if (count == 1)
                handovers.emplace_back(a, only);
        }
        if (std::find(merged.begin(), merged.end(), candidate.p1) == merged.end())
            merged.push_back(candidate.p1);
    }

    // Every candidate skipped: nothing to edit.
    if (removals.empty() && reroutes.empty())
        return false;
    for (NetPolygon* polygon : merged) {
        int featureId = -1;
        int layerId = -1;
        if (!Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, featureId, layerId))
            continue;
        for (TopoArc* arc : polygon->getTopoArcs())
            if (arc != nullptr)
                BSA::removeIdentity(*arc, BSA::LayerFeature(layerId, featureId));
    }
    for (const PreRepairReroute& reroute : reroutes) {
        BSA::transferIdentity(*reroute.arc, *reroute.s);
        BSA::transferIdentity(*reroute.arc, *reroute.w);
    }
    for (const auto& handover : handovers)
        BSA::transferIdentity(*handover.first, *handover.second);
    BSA::removeArcs(topology, removals, order);
    BSA::ArcList added;
    for (const PreRepairReroute& reroute : reroutes)
        added.push_back(reroute.arc);
    BSA::insertArcs(topology, added);
    return true;
}

} // namespace CartoKernel
} // namespace Vel
