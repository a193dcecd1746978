// Feature stroke selection: side parts of features, then short strokes of
// one feature, then short strokes of several.

#include <RefineKernel/RoadShape/FeatureStrokeSelect.h>

#include "RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>

#include <cstdint>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

FeatureStrokeSelect* FeatureStrokeSelect::create()
{
    return new FeatureStrokeSelect();
}

void FeatureStrokeSelect::destroy(FeatureStrokeSelect*& select)
{
    delete select;
    select = nullptr;
}

bool FeatureStrokeSelect::process()
{
    if (m_lineTopology == nullptr)
        return false;
    RoadArcSet selection;

    refillArcFilterByFeature();
    AlgorithmVectorT<TopoArc*> arcs;
    for (std::uint64_t i = 0; i < m_arcFilter->getEntityCount(); ++i) {
        int id = 0;
        int layerId = 0;
        arcs.clear();
        m_arcFilter->getEntityInfo(i, id, layerId, arcs);
        const FeatureKey feature(layerId, id);
        selectSideParts(arcs, &feature, selection);
    }
    updateTopology(selection);
    selection.clear();

    refillArcFilterByNameID();
    selectShortStrokes(false, selection);
    updateTopology(selection);
    selection.clear();
    // The index the removal has just updated files the topology's arcs as a
    // refill would, in the same order: the strokes phase 2 took are empty
    // entities now.
    selectShortStrokes(true, selection);
    updateTopology(selection);
    return true;
}

void FeatureStrokeSelect::refillArcFilterByFeature()
{
    m_arcFilter->reset();
    m_arcFilter->addTopoArc(m_lineTopology->getTopoArcs());
    m_arcFilter->setIdentityWithNameID(false);
    m_arcFilter->buildEntityArcInfo();
}

void FeatureStrokeSelect::selectShortStrokes(bool multiFeature, RoadArcSet& selection) const
{
    AlgorithmVectorT<TopoArc*> arcs;
    for (std::uint64_t i = 0; i < m_arcFilter->getEntityCount(); ++i) {
        int nameId = 0;
        int layerId = 0;
        arcs.clear();
        m_arcFilter->getEntityInfo(i, nameId, layerId, arcs);
        // The unnamed arcs of a layer are filed as one entity, but they are
        // no road of one name: summed, a few of them would pass for one
        // short stroke.
        if (nameId == -1 || arcs.empty() || isMutiFeatureStroke(arcs) != multiFeature)
            continue;
        double length = 0.0;
        for (const TopoArc* arc : arcs)
            length += RoadShapeDetail::lineLength(arc);
        if (length <= m_linkArcLength && isPreserveTopology(arcs))
            selection.insert(arcs.begin(), arcs.end());
    }
}

bool FeatureStrokeSelect::cacPrimaryAndSecondary(const AlgorithmVectorT<TopoArc*>& arcs, RoadArcSet& selection) const
{
    return selectSideParts(arcs, nullptr, selection);
}

bool FeatureStrokeSelect::selectSideParts(const AlgorithmVectorT<TopoArc*>& arcs, const FeatureKey* feature,
                                          RoadArcSet& selection) const
{
    if (arcs.empty())
        return false;
    // An arc the feature shares with another feature carries the name of
    // the feature it came from, not a name of this one: it is the course of
    // both. It counts as the rest of the feature and is never a side part;
    // taken as one, it would cut a gap into both features.
    std::map<int, RoadArcSet> groups;
    std::vector<const TopoArc*> shared;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        if (feature != nullptr && FeatureKey(arc->getLayerID(), arc->getID()) != *feature)
            shared.push_back(arc);
        else
            groups[arc->getNameID()].insert(arc);
    }
    if (groups.size() < 2)
        return true;
    for (const auto& group : groups) {
        // The nodes of the feature's arcs outside the group.
        std::unordered_set<const TopoNode*> rest;
        const auto addNodes = [&rest](const TopoArc* arc) {
            rest.insert(arc->getStartNode());
            rest.insert(arc->getEndNode());
        };
        for (const auto& other : groups)
            if (other.first != group.first)
                for (const TopoArc* arc : other.second)
                    addNodes(arc);
        for (const TopoArc* arc : shared)
            addNodes(arc);
        std::vector<TopoNode*> ends;
        collectArcSetEndNodes(group.second, ends);
        if (ends.size() < 2)
            continue;
        bool onRest = true;
        for (const TopoNode* end : ends)
            onRest = onRest && rest.count(end) != 0;
        if (onRest)
            selection.insert(group.second.begin(), group.second.end());
    }
    return true;
}

bool FeatureStrokeSelect::isMutiFeatureStroke(const AlgorithmVectorT<TopoArc*>& arcs) const
{
    std::set<std::pair<int, int> > features;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        features.emplace(arc->getLayerID(), arc->getID());
        if (features.size() > 1)
            return true;
    }
    return false;
}

bool FeatureStrokeSelect::isPreserveTopology(const AlgorithmVectorT<TopoArc*>& arcs) const
{
    RoadArcSet set;
    for (TopoArc* arc : arcs)
        if (arc != nullptr)
            set.insert(arc);
    std::vector<TopoNode*> endList;
    collectArcSetEndNodes(set, endList);
    const RoadNodeSet ends(endList.begin(), endList.end());
    return hasNoInteriorBranch(set, ends);
}

void FeatureStrokeSelect::updateTopology(const RoadArcSet& arcs)
{
    if (arcs.empty() || m_lineTopology == nullptr)
        return;
    AlgorithmVectorT<TopoArc*> list;
    for (TopoArc* arc : arcs)
        list.push_back(arc);
    m_arcFilter->updateRemoveArc(list);
    Algorithm::TopoUpdateInfo info = m_lineTopology->updateRemoveArc(list, false);
    m_lineTopology->updateArcPostProcess(info);
}

} // namespace RefineKernel
} // namespace Vel
