/*
 * Decides for each topology arc whether and how it is simplified, makes the new lines and puts
 * them into the topology. Planning first turns settings given by store into settings by layer
 * index, then settles tolerance and method for each arc from the features that use it. The plans
 * are turned into lines while the topology is still untouched, and the optional repairs work on
 * those pending lines. Arcs left without a line are removed before the others receive theirs, and
 * the topology is then normalized and rebuilt. A topology must have been built beforehand.
 */
#include <CartoOps/simplify/DataTopologySimplify.h>

#include <CartoOps/building/RectPolygonSimplify.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::Topology;
using StoreCore::DataStore;

namespace {

typedef std::pair<int, int> TopoSimplifyFeatureKey; // (layer index, feature id)

// The operator's per-store settings re-keyed by layer index, the position
// of the store among the spatial check's origin stores.
struct TopoSimplifyLookups {
    std::set<TopoSimplifyFeatureKey> noSimplify;
    std::set<TopoSimplifyFeatureKey> rectangular;
    std::set<int> shareNoSimplify;
    std::set<int> shareSimplify;
    // Records that a list was given at all, even if none of its stores is an origin store. A
    // simplify list holding only foreign stores therefore gives an empty set that is still in
    // force, and shared arcs are all kept.
    bool shareNoSimplifyGiven = false;
    bool shareSimplifyGiven = false;
    std::map<int, double> tolerance;
    std::map<int, TopologySimplifyType> method;
};

// The first position of the store; -1 for a store that is not an origin
// store.
int topoSimplifyLayerIndex(const StoreCore::StoreCoreVectorT<DataStore*>& origins, const DataStore* store)
{
    for (std::size_t i = 0; i < origins.size(); ++i)
        if (origins[i] == store)
            return static_cast<int>(i);
    return -1;
}

// Adds to the keys already in the set. A store that occurs twice among the origins gets keys for
// its first position only, in line with topoSimplifyLayerIndex.
void topoSimplifyKeys(const StoreCore::StoreCoreVectorT<DataStore*>& origins,
                      const std::map<DataStore*, StoreCore::StoreCoreVectorT<int>>& selections,
                      std::set<TopoSimplifyFeatureKey>& keys)
{
    for (std::size_t i = 0; i < origins.size(); ++i) {
        const auto found = selections.find(origins[i]);
        if (found == selections.end() || topoSimplifyLayerIndex(origins, origins[i]) != static_cast<int>(i))
            continue;
        for (int id : found->second)
            keys.emplace(static_cast<int>(i), id);
    }
}

// The features of the arc, ascending by (layer index, feature id).
std::vector<TopoSimplifyFeatureKey> topoSimplifyArcFeatures(const TopoArc* arc)
{
    Algorithm::AlgorithmVectorT<int> ids;
    Algorithm::AlgorithmVectorT<int> layers;
    Algorithm::TopologyEntityBuild::searchArcEntityInfo(arc, ids, layers);
    std::vector<TopoSimplifyFeatureKey> features;
    // Ids and layers are parallel lists; an entry without a partner in the other list is dropped.
    for (std::size_t i = 0; i < ids.size() && i < layers.size(); ++i)
        features.emplace_back(layers[i], ids[i]);
    // Pairs compare by layer index first, which planArcs relies on to let the lowest layer decide.
    // Sorting also brings duplicates together for unique: (1,4), (0,9), (1,4) becomes (0,9),
    // (1,4).
    std::sort(features.begin(), features.end());
    features.erase(std::unique(features.begin(), features.end()), features.end());
    return features;
}

bool topoSimplifyAnyIn(const std::vector<TopoSimplifyFeatureKey>& features,
                       const std::set<TopoSimplifyFeatureKey>& keys)
{
    for (const TopoSimplifyFeatureKey& key : features)
        if (keys.count(key) != 0)
            return true;
    return false;
}

// Whether the shared-arc lists keep the arc as it is. Arcs no other
// feature shares are not concerned.
bool topoSimplifySharedKept(const TopoSimplifyLookups& lookups, const TopoArc* arc)
{
    // The list is read in pairs whose first value is a layer index, so 2, 15, 3, 8 names layers 2
    // and 3. An odd value at the end is ignored.
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    if (common.empty())
        return false;
    // The no-simplify list takes precedence: once it is given, the simplify list is not looked at.
    // One listed layer on either side is enough to keep the arc.
    if (lookups.shareNoSimplifyGiven) {
        if (lookups.shareNoSimplify.count(arc->getLayerID()) != 0)
            return true;
        for (std::size_t k = 0; k + 1 < common.size(); k += 2)
            if (lookups.shareNoSimplify.count(common[k]) != 0)
                return true;
        return false;
    }
    // Here both sides must be listed. With layer 0 alone in the list, an arc of layer 0 shared
    // with another feature of layer 0 is simplified, while one shared only with layer 1 is kept.
    if (lookups.shareSimplifyGiven) {
        if (lookups.shareSimplify.count(arc->getLayerID()) == 0)
            return true;
        for (std::size_t k = 0; k + 1 < common.size(); k += 2)
            if (lookups.shareSimplify.count(common[k]) != 0)
                return false;
        return true;
    }
    return false;
}

} // namespace

// True for a closed arc whose single end node has more than one spoke. Both ends are compared as
// node pointers, so equal coordinates on different nodes do not count.
bool DataTopologySimplify::isTouchingRing(const TopoArc& arc)
{
    const Geometries::LineString* line = arc.getLineString();
    return line != nullptr && line->isClosed() && arc.getStartNode() != nullptr
           && arc.getStartNode() == arc.getEndNode() && arc.getStartNode()->getArcSpokeSize() > 1;
}

// Changes nothing in the topology. Kept arcs get a plan as well, but simplified is set only for
// those that are to change, and simplify() skips the rest.
std::vector<DataTopologySimplify::ArcPlan> DataTopologySimplify::planArcs() const
{
    std::vector<ArcPlan> plans;
    Topology* topology = getTopology();
    if (topology == nullptr)
        return plans;
    const StoreCore::StoreCoreVectorT<DataStore*>& origins = m_check->getOriginDataStores();
    TopoSimplifyLookups lookups;
    topoSimplifyKeys(origins, m_noSimplify, lookups.noSimplify);
    topoSimplifyKeys(origins, m_rectSelection, lookups.rectangular);
    for (DataStore* store : m_shareNoSimplify) {
        lookups.shareNoSimplifyGiven = true;
        const int layer = topoSimplifyLayerIndex(origins, store);
        if (layer >= 0)
            lookups.shareNoSimplify.insert(layer);
    }
    for (DataStore* store : m_shareSimplify) {
        lookups.shareSimplifyGiven = true;
        const int layer = topoSimplifyLayerIndex(origins, store);
        if (layer >= 0)
            lookups.shareSimplify.insert(layer);
    }
    for (const auto& entry : m_epsilonByLayer) {
        const int layer = topoSimplifyLayerIndex(origins, entry.first);
        if (layer >= 0)
            lookups.tolerance.emplace(layer, entry.second);
    }
    for (const auto& entry : m_typeByLayer) {
        const int layer = topoSimplifyLayerIndex(origins, entry.first);
        if (layer >= 0)
            lookups.method.emplace(layer, entry.second);
    }
    // Looking up the features of an arc is needed only if one of these settings refers to them.
    // Otherwise the feature list stays empty, which matches no key and leaves the general
    // tolerance and method in place.
    const bool needFeatures = !lookups.noSimplify.empty() || !lookups.rectangular.empty()
                              || !lookups.tolerance.empty() || !lookups.method.empty();

    Algorithm::AlgorithmVectorT<TopoArc*>& arcs = topology->getTopoArcs();
    for (std::size_t position = 0; position < arcs.size(); ++position) {
        TopoArc* arc = arcs[position];
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        ArcPlan plan;
        plan.arc = arc;
        // The position counts null arcs too, so it is the true index in the topology's list. It
        // later becomes the key that keeps the new lines in arc order.
        plan.position = position;
        plan.tolerance = m_epsilon;
        plan.method = m_simplifyType;
        const std::vector<TopoSimplifyFeatureKey> features =
            needFeatures ? topoSimplifyArcFeatures(arc) : std::vector<TopoSimplifyFeatureKey>();
        const bool kept = topoSimplifyAnyIn(features, lookups.noSimplify) || topoSimplifySharedKept(lookups, arc);
        if (!kept) {
            // The lowest layer index with its own tolerance (or method)
            // decides a shared arc.
            if (!lookups.tolerance.empty())
                for (const TopoSimplifyFeatureKey& feature : features) {
                    // With tolerances 2.0 for layer 0 and 5.0 for layer 2, an arc of layers 0 and
                    // 2 gets 2.0, and an arc of layers 1 and 2 gets 5.0.
                    const auto found = lookups.tolerance.find(feature.first);
                    if (found != lookups.tolerance.end()) {
                        plan.tolerance = found->second;
                        break;
                    }
                }
            // A tolerance of zero or less leaves the arc alone, so giving a layer 0.0 switches
            // simplification off for the arcs it decides.
            if (plan.tolerance > 0.0) {
                plan.simplified = true;
                plan.ring = isTouchingRing(*arc);
                // The three ways of choosing a method exclude each other. Once a rectangular
                // selection exists, arcs outside it use the general method, and neither the
                // methods by layer nor the automatic choice applies to them.
                if (!lookups.rectangular.empty()) {
                    if (topoSimplifyAnyIn(features, lookups.rectangular))
                        plan.method = kRectangular;
                } else if (!lookups.method.empty()) {
                    for (const TopoSimplifyFeatureKey& feature : features) {
                        const auto found = lookups.method.find(feature.first);
                        if (found != lookups.method.end()) {
                            plan.method = found->second;
                            break;
                        }
                    }
                } else if (m_manualOrNature) {
                    // A ratio exactly at the limit is not enough for the rectangular method and
                    // gives method 4.
                    plan.method = RectPolygonSimplify::cacRecangleCountRatio(arc->getLineString(), m_rectAngleLimit)
                                          > m_rectCountRatio
                                      ? kRectangular
                                      : 4;
                }
                // Only the low byte names the method for simplifiedLine, so 0x104 is treated as 4.
                plan.method &= 0xFF;
            }
        }
        plans.push_back(plan);
    }
    return plans;
}

// The caller owns the returned line. Null means that no line is left, which simplify() answers by
// removing the arc.
Geometries::LineString* DataTopologySimplify::simplifiedLine(const ArcPlan& plan) const
{
    const Geometries::LineString* line = plan.arc != nullptr ? plan.arc->getLineString() : nullptr;
    if (line == nullptr)
        return nullptr;
    Geometries::Geometry* result = nullptr;
    switch (plan.method) {
    case kRectangular: {
        // The simplifier may replace the clone; what it leaves is the line,
        // whatever it answers.
        Geometries::LineString* clone = static_cast<Geometries::LineString*>(line->clone());
        m_rect->processRectGeometry(clone);
        return clone;
    }
    case kRedundantVertices:
        return Algorithm::GeometryAlgorithm::removeRedundancyVertex(line, plan.tolerance, true, true, false);
    case kAcuteAngles:
        // The angle limit is the one set on the rectangular simplifier, so setAcuteAngleLimit
        // affects this method as well.
        result = LineStringSimplifier::simplifyThreePointAcuteAngle(line, plan.tolerance,
                                                                     m_rect->getAcuteAngleLimit(), true, false,
                                                                     plan.ring);
        break;
    default: {
        const Topology* topology = getTopology();
        result = LineStringSimplifier::simplifyGeometryGeneral(
            line, plan.tolerance, plan.method, true, false, plan.ring,
            topology != nullptr ? topology->getFuzzyTolerance() : 0.0,
            topology != nullptr ? topology->getIntersectionEpsilon() : 0.0);
        break;
    }
    }
    if (result == nullptr)
        return nullptr;
    // Both accepted types can be handed on as a line string. Any other geometry is destroyed and
    // counts as no line.
    const Geometries::GeometryType type = result->getGeometryType();
    if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing)
        return static_cast<Geometries::LineString*>(result);
    Geometries::GeometryFactory::destoryGeometry(result);
    return nullptr;
}

bool DataTopologySimplify::simplify()
{
    Topology* topology = getTopology();
    if (topology == nullptr)
        return StoreCore::LastError::fail("topology simplification", "no topology has been built");
    if (topology->getTopoArcsSize() == 0)
        return StoreCore::LastError::fail("topology simplification", "the topology has no arc");

    // Every line is made from the topology as built; the lines are put in
    // only after the walk, so no arc sees another arc's new line. Both lists
    // follow the topology's arc order.
    NewLines newLines;
    Algorithm::AlgorithmVectorT<TopoArc*> removed;
    RepairSet repair;
    for (const ArcPlan& plan : planArcs()) {
        if (!plan.simplified)
            continue;
        if (Geometries::LineString* line = simplifiedLine(plan)) {
            newLines.emplace(plan.position, std::make_pair(plan.arc, line));
            // In this mode the pairs hold the arc's own layer and id, one for each new line;
            // otherwise the set is filled from the user's self-correct selection below.
            if ((m_selfCorrectMode & kRepairEverySimplified) != 0)
                repair.emplace(plan.arc->getLayerID(), plan.arc->getID());
        } else {
            removed.push_back(plan.arc);
        }
    }
    if ((m_selfCorrectMode & kRepairEverySimplified) == 0) {
        const StoreCore::StoreCoreVectorT<DataStore*>& origins = m_check->getOriginDataStores();
        std::set<TopoSimplifyFeatureKey> keys;
        topoSimplifyKeys(origins, m_selfCorrect, keys);
        repair.insert(keys.begin(), keys.end());
    }
    // Both repairs run while the lines are still pending, so they can work on newLines before any
    // arc has changed. The feature repair comes first and the topology repair gets its outcome.
    if ((m_selfCorrectMode & kRepairFeatures) != 0)
        processSelfIntersect(repair, newLines);
    if ((m_selfCorrectMode & kRepairTopology) != 0)
        processSelfIntersect(newLines);

    Algorithm::TopoUpdateInfo info;
    // Removal comes before the new lines are put in, because it may take away further arcs, which
    // info then reports.
    if (!removed.empty())
        info = topology->updateRemoveArc(removed, false);
    std::set<const TopoArc*> gone;
    if (info.removedArcs != nullptr)
        gone.insert(info.removedArcs->begin(), info.removedArcs->end());
    for (auto& entry : newLines) {
        // An arc that has been removed can no longer take its line, so the line is destroyed here.
        // The arc pointers in gone are only compared, not followed.
        if (gone.count(entry.second.first) != 0)
            Geometries::GeometryFactory::destoryGeometry(entry.second.second);
        else
            entry.second.first->setLineString(entry.second.second, true);
    }
    // Runs after the lines are in place. If nothing was removed, info is still in its initial
    // state.
    topology->updateArcPostProcess(info);
    topology->normalize();
    // Crossings that simplification made between arcs become nodes.
    m_check->buildUserTopo();
    return true;
}

} // namespace CartoKernel
} // namespace Vel
