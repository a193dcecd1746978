// The mesh thinning: for each dense mesh, densest first, the roads on its
// boundary, the ones that must stay dropped, the first of the ranking
// chosen, how much of it goes, and the removal.

#include <RefineKernel/RoadShape/RoadMeshDensitySelect.h>

#include "../RoadShapeDetail.h"
#include "../StrokeEndFamily.h"
#include "MeshCandidates.h"

#include <RefineKernel/RoadShape/MeshRoadMeasures.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

// One call of dealMesh: the owner's parameters and index, the frozen arcs,
// and the working data of the mesh at hand.
class RoadMeshDensitySelect::MeshPass {
public:
    MeshPass(RoadMeshDensitySelect& owner, RoadArcSet& frozenArcs, unsigned char style)
        : m_owner(owner), m_family(owner.strokeEndFamily()), m_frozenArcs(frozenArcs), m_style(style)
    {
    }

    // Thins the mesh; true when arcs were removed.
    bool thin(NetPolygon* mesh, MeshList& meshes)
    {
        RoadArcSet meshArcs;
        RoadNameSet names;
        collectMeshArcs(mesh, meshArcs, names);
        if (meshArcs.empty())
            return false;
        gatherRoads(names);
        std::vector<MeshRoadCandidate> candidates;
        for (std::pair<int, RoadArcSet>& road : listRoads(meshArcs, names)) {
            MeshRoadCandidate candidate;
            if (makeCandidate(road.first, std::move(road.second), candidate))
                candidates.push_back(std::move(candidate));
        }
        if (candidates.empty())
            return false;
        sortMeshCandidates(candidates, meshCandidateOrder(control(), m_owner.m_endStrokeSortType));
        RoadArcSet removal;
        if (!chooseExtent(candidates.front(), removal))
            return false;
        if ((m_style & kFreezeAroundMerged) != 0)
            freezeAround(removal);
        // The frozen set never keeps an arc the topology is about to delete.
        for (TopoArc* arc : removal)
            m_frozenArcs.erase(arc);
        m_family.updateTopology(removal, meshes);
        return true;
    }

private:
    std::uint64_t control() const { return m_owner.m_endStrokeControlType; }
    bool hasControl(std::uint64_t bit) const { return (control() & bit) != 0; }
    bool curvityBoundActive() const
    {
        return m_owner.m_endStrokeCurvity > 0.0 && m_owner.m_endStrokeCurvity < 1.0;
    }

    // The named arcs of the mesh that have both end nodes, and their names.
    static void collectMeshArcs(const NetPolygon* mesh, RoadArcSet& arcs, RoadNameSet& names)
    {
        for (TopoArc* arc : mesh->getTopoArcs()) {
            if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr ||
                arc->getNameID() == -1)
                continue;
            arcs.insert(arc);
            names.insert(arc->getNameID());
        }
    }

    // Every arc the index files under each name, on any layer, and the
    // road's length.
    void gatherRoads(const RoadNameSet& names)
    {
        m_roads.clear();
        m_roadLengths.clear();
        const TopologyArcFilter& filter = *m_owner.m_arcFilter;
        const std::size_t layers = filter.getLayerCount();
        TopologyArcFilter::TopoArcVector found;
        for (int name : names) {
            found.clear();
            for (std::size_t i = 0; i < layers; ++i)
                filter.searchTopoArcs(name, filter.getLayerID(i), found);
            RoadArcSet& road = m_roads[name];
            for (TopoArc* arc : found)
                if (arc != nullptr)
                    road.insert(arc);
            m_roadLengths[name] = cacArcSetLength(road);
        }
    }

    // The roads to judge: the pseudo-node chains through the mesh's arcs,
    // each under the name of its longest road (chain mode), or the mesh's
    // arcs of each name.
    std::vector<std::pair<int, RoadArcSet> > listRoads(const RoadArcSet& meshArcs, const RoadNameSet& names) const
    {
        std::vector<std::pair<int, RoadArcSet> > roads;
        if (hasControl(kChainMode)) {
            RoadArcSet taken;
            for (TopoArc* arc : meshArcs) {
                if (taken.count(arc) != 0)
                    continue;
                RoadArcSet chain;
                collectPseudoNodeChain(arc, arc->getStartNode(), arc->getEndNode(), chain);
                taken.insert(chain.begin(), chain.end());
                const int name = selectChainNameID(chain, m_roadLengths);
                if (name != -1)
                    roads.emplace_back(name, std::move(chain));
            }
            return roads;
        }
        for (int name : names) {
            RoadArcSet arcs;
            for (TopoArc* arc : meshArcs)
                if (arc->getNameID() == name)
                    arcs.insert(arc);
            roads.emplace_back(name, std::move(arcs));
        }
        return roads;
    }

    bool frozen(const RoadArcSet& road) const
    {
        if (m_frozenArcs.empty())
            return false;
        for (TopoArc* arc : road)
            if (m_frozenArcs.count(arc) != 0)
                return true;
        return false;
    }

    // The road's arcs S as a candidate, or false when the road stays.
    bool makeCandidate(int name, RoadArcSet arcs, MeshRoadCandidate& out) const
    {
        const auto road = m_roads.find(name);
        if (arcs.empty() || road == m_roads.end() || road->second.empty())
            return false;
        const RoadArcSet& whole = road->second;
        const double length = m_roadLengths.at(name);
        if ((m_style & kFreezeAroundMerged) != 0 && frozen(whole))
            return false;
        if (hasControl(kBoundRoadLength) && m_owner.m_strokeLength > 0.0 && length > m_owner.m_strokeLength)
            return false;
        std::vector<TopoNode*> ends;
        std::vector<TopoArc*> endArcs;
        if (!hasControl(kChainMode)) {
            if (isBrokenArcSet(arcs) || hasRestrictLayerArc(whole, m_owner.m_restrictLayerIDs) ||
                !m_family.hasEndBurr(arcs, ends, endArcs))
                return false;
        }
        if (hasControl(kNoStraightEnd) && endContinuesStraight(ends, endArcs, m_owner.m_angleEpsilon))
            return false;
        if (hasControl(kBranchFreeOnly) && !isBranchFreeArcSet(whole))
            return false;
        const double curvity = cacEndStrokeCurvity(ends, endArcs, arcs, length);
        // A single end's chain may run on through pseudo nodes into other
        // roads: outside chain mode it never takes a restricting road's arc.
        if (!hasControl(kChainMode) && hasRestrictLayerArc(arcs, m_owner.m_restrictLayerIDs))
            return false;
        if (hasControl(kBoundCurvity) && curvityBoundActive() && curvity > m_owner.m_endStrokeCurvity)
            return false;
        // A road of length 0 has no share: 0 rather than NaN, which would
        // break the candidates' order.
        const double share = length > 0.0 ? cacArcSetLength(arcs) / length : 0.0;
        if (hasControl(kBoundMeshShare) && m_owner.m_endStrokeLengthRatio > 0.0 &&
            share < m_owner.m_endStrokeLengthRatio)
            return false;
        TopoArc* first = *arcs.begin();
        out.nameID = name;
        out.layerID = first->getLayerID();
        out.touchCount = countTouchingArcs(arcs);
        out.curvityFlag = curvity < m_owner.m_endStrokeCurvity ? 0.0 : 1.0;
        out.roadLength = length;
        out.meshShare = share;
        out.mergedCompactness = cacMergedMeshCompactness(first);
        out.arcs = std::move(arcs);
        return true;
    }

    // The arcs to remove of the chosen candidate; false when none go.
    bool chooseExtent(const MeshRoadCandidate& chosen, RoadArcSet& removal) const
    {
        removal = chosen.arcs;
        if (hasControl(kChainMode) || !m_owner.m_preserveTopology)
            return true;
        const RoadArcSet& road = m_roads.at(chosen.nameID);
        if (!isBranchFreeArcSet(road))
            return endChainOfBranchedRoad(removal, m_owner.m_restrictLayerIDs);
        if (!m_owner.m_isProcessByStroke)
            return true;
        if (runsOnThroughSparseMeshes(road, removal))
            return removesWhenRunningOn(chosen);
        RoadNodeSet ends;
        std::vector<TopoNode*> endNodes;
        collectArcSetEndNodes(road, endNodes);
        ends.insert(endNodes.begin(), endNodes.end());
        if (arcSetContinuesStraight(ends, road, m_owner.m_angleEpsilon))
            return removesWhenRunningOn(chosen);
        // The road runs only along dense meshes and ends where it stops:
        // all of it goes.
        removal.insert(road.begin(), road.end());
        return true;
    }

    // A road with a side branch keeps all but one end chain of its part on
    // the mesh: of several, the higher layer's, then the longer. A chain
    // runs on through pseudo nodes, maybe into other roads: one that would
    // take a restricting road's arc is not taken.
    static bool endChainOfBranchedRoad(RoadArcSet& part, const std::set<int>& restrictLayerIDs)
    {
        std::vector<TopoArc*> endArcs;
        for (TopoArc* arc : part)
            if (isArcSetEndArc(arc, part))
                endArcs.push_back(arc);
        if (endArcs.empty())
            return false;
        std::vector<EndChainCandidate> chains;
        for (TopoArc* arc : endArcs) {
            EndChainCandidate chain;
            collectPseudoNodeChain(arc, arc->getStartNode(), arc->getEndNode(), chain.arcs);
            chain.layerID = arc->getLayerID();
            chain.length = cacArcSetLength(chain.arcs);
            if (!hasRestrictLayerArc(chain.arcs, restrictLayerIDs))
                chains.push_back(std::move(chain));
        }
        if (chains.empty())
            return false;
        sortEndChains(chains);
        part = std::move(chains.front().arcs);
        return true;
    }

    // Whether an arc of the road off the removal borders only meshes (one
    // at least) no denser than meshDensity.
    bool runsOnThroughSparseMeshes(const RoadArcSet& road, const RoadArcSet& removal) const
    {
        for (TopoArc* arc : road) {
            const NetPolygon* left = arc->getLeftPolygon();
            const NetPolygon* right = arc->getRightPolygon();
            if (removal.count(arc) != 0 || left == right)
                continue;
            if ((left != nullptr && cacMeshDensity(left) > m_owner.m_meshDensity) ||
                (right != nullptr && cacMeshDensity(right) > m_owner.m_meshDensity))
                continue;
            return true;
        }
        return false;
    }

    // The rule for a road that goes on beyond the mesh: a curved one stays
    // under the curvity bits, any one under kKeepRoadRunningOn; otherwise
    // the candidate's arcs go.
    bool removesWhenRunningOn(const MeshRoadCandidate& chosen) const
    {
        if (hasControl(kBoundCurvity | kCurvityInExtent) && curvityBoundActive() &&
            chosen.curvityFlag > m_owner.m_endStrokeCurvity)
            return false;
        return !hasControl(kKeepRoadRunningOn);
    }

    // The roads around the two meshes the removal merges, but for the names
    // of the removed arcs that part them, go into the frozen set. Read
    // before the removal.
    void freezeAround(const RoadArcSet& removal)
    {
        RoadPolygonSet sides;
        RoadNameSet parting;
        for (const TopoArc* arc : removal) {
            NetPolygon* left = arc->getLeftPolygon();
            NetPolygon* right = arc->getRightPolygon();
            if (left == right)
                continue;
            for (NetPolygon* side : {left, right})
                if (side != nullptr)
                    sides.insert(side);
            parting.insert(arc->getNameID());
        }
        RoadNameSet around;
        for (const NetPolygon* side : sides)
            for (const TopoArc* arc : side->getTopoArcs())
                if (arc != nullptr)
                    around.insert(arc->getNameID());
        const TopologyArcFilter& filter = *m_owner.m_arcFilter;
        const std::size_t layers = filter.getLayerCount();
        TopologyArcFilter::TopoArcVector found;
        for (int name : around) {
            // Unnamed arcs are no road a later mesh could choose.
            if (name == -1 || parting.count(name) != 0)
                continue;
            found.clear();
            for (std::size_t i = 0; i < layers; ++i)
                filter.searchTopoArcs(name, filter.getLayerID(i), found);
            for (TopoArc* arc : found)
                if (arc != nullptr)
                    m_frozenArcs.insert(arc);
        }
    }

    RoadMeshDensitySelect& m_owner;
    StrokeEndFamily m_family;
    RoadArcSet& m_frozenArcs;
    unsigned char m_style;
    // The roads of the mesh at hand by name, and their lengths.
    std::map<int, RoadArcSet> m_roads;
    std::map<int, double> m_roadLengths;
};

bool RoadMeshDensitySelect::dealMesh(MeshList& meshes, RoadArcSet& frozenArcs, unsigned char style)
{
    MeshPass pass(*this, frozenArcs, style);
    // One removal after another: the topology's lists are closed up once at
    // the end, not after every removal.
    const Algorithm::Topology::ListEditScope scope(m_lineTopology);
    bool removed = false;
    SortNetPolygonInfo info;
    while (!meshes.empty()) {
        NetPolygon* mesh = meshes.pop(&info);
        if (mesh == nullptr)
            continue;
        // The list runs densest first: once a mesh is below the bound every
        // later one is too. A face of area 0 has no density and never goes.
        if (info.density < m_meshDensity || info.density == -HUGE_VAL) {
            meshes.clear();
            break;
        }
        removed = pass.thin(mesh, meshes) || removed;
    }
    return removed;
}

} // namespace RefineKernel
} // namespace Vel
