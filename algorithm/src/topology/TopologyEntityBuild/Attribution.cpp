// Which source features an arc, a set of arcs or a face stands for. Every
// search builds one ordered set of entity keys per arc and tests the keys of
// the smallest set first, so the work stays near the size of that set times
// the number of arcs.

#include <Algorithm/topology/TopologyEntityBuild.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>

#include <algorithm>
#include <functional>
#include <map>

namespace Vel {
namespace Algorithm {

namespace {

// Turns arcs into sets of (layer ID, feature ID) keys and answers attribution questions by
// intersecting, uniting or counting those sets. An arc's own key, its common pairs and its link
// pairs go into one set through getTopoArcInfo, and the list searches work on these sets. The face
// searches check for a null polygon and then mostly hand its arcs to the arc-list searches.
// Results leave as separate feature and layer values, or as parallel lists in which equal
// positions belong together. The functions keep no state between calls, so they can be called in
// any order.
typedef TopologyEntityBuild::EntityKey EntityKey;
typedef TopologyEntityBuild::EntityInfo EntityInfo;

// Adds the flattened (layer id, value) pairs of the list.
void addPairs(const AlgorithmVectorT<int>& pairs, EntityInfo& info)
{
    // The test on i + 1 drops a trailing value without a partner and also holds for an empty list,
    // where size() - 1 would wrap around. Five values thus give two pairs, at 0 and 2, and the
    // fifth is ignored.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        info.insert(EntityKey(pairs[i], pairs[i + 1]));
}

bool anyPairLayer(const AlgorithmVectorT<int>& pairs, const std::function<bool(int)>& test)
{
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (test(pairs[i]))
            return true;
    return false;
}

// Tests the arc's own layer first, then its common pairs, and its link pairs only when withLink is
// set; the first hit ends the search. A null arc has no layer, so the answer is false whatever the
// test is.
bool anyLayer(const TopoArc* arc, bool withLink, const std::function<bool(int)>& test)
{
    if (arc == nullptr)
        return false;
    return test(arc->getLayerID()) || anyPairLayer(arc->getCommonFIDs(), test)
           || (withLink && anyPairLayer(arc->getLinkFIDs(), test));
}

std::vector<const TopoArc*> arcList(const AlgorithmVectorT<TopoArc*>& arcs)
{
    return std::vector<const TopoArc*>(arcs.begin(), arcs.end());
}

// The key holds the layer first while the callers list the value first, so the two halves cross
// over here. Both lists must grow together, or their positions no longer match.
void append(const EntityKey& key, AlgorithmVectorT<int>& values, AlgorithmVectorT<int>& layerIds)
{
    values.push_back(key.second);
    layerIds.push_back(key.first);
}

// The keys common to every arc, in key order.
std::vector<EntityKey> commonKeys(const std::vector<const TopoArc*>& arcs)
{
    // A null arc contributes an empty set, which is then the smallest one, so a single null in the
    // list leaves no common key.
    std::vector<EntityInfo> infos;
    infos.reserve(arcs.size());
    for (const TopoArc* arc : arcs)
        infos.push_back(TopologyEntityBuild::getTopoArcInfo(arc));
    std::vector<EntityKey> keys;
    if (infos.empty())
        return keys;
    // The keys of the first of the smallest sets, each looked for in all
    // the others: no sort of the sets, which grew with the arc count.
    const auto smallest = std::min_element(infos.begin(), infos.end(), [](const EntityInfo& a, const EntityInfo& b) {
        return a.size() < b.size();
    });
    for (const EntityKey& key : *smallest) {
        bool everywhere = true;
        // The smallest set is not searched for its own keys, and the loop stops at the first set
        // that lacks the key. With sets of 2, 5 and 3 keys, at most 2 keys are looked up in 2
        // other sets, 4 lookups in all.
        for (auto it = infos.begin(); it != infos.end() && everywhere; ++it)
            everywhere = it == smallest || it->count(key) != 0;
        if (everywhere)
            keys.push_back(key);
    }
    return keys;
}

} // namespace

// Takes the first common key in key order, so the lowest layer ID wins and then the lowest feature
// ID. A null skip excludes nothing. On failure key is left untouched, which is why the callers set
// their own outputs to -1 beforehand.
bool TopologyEntityBuild::commonEntity(const std::vector<const TopoArc*>& arcs, const EntityKey* skip, EntityKey& key)
{
    for (const EntityKey& candidate : commonKeys(arcs)) {
        if (skip == nullptr || candidate != *skip) {
            key = candidate;
            return true;
        }
    }
    return false;
}

TopologyEntityBuild::EntityInfo TopologyEntityBuild::getTopoArcInfo(const TopoArc* arc)
{
    EntityInfo info;
    if (arc == nullptr)
        return info;
    // The set merges repeats: a feature that is listed both as common and as linked still yields
    // one key, which the share counting relies on.
    info.insert(EntityKey(arc->getLayerID(), arc->getID()));
    addPairs(arc->getCommonFIDs(), info);
    addPairs(arc->getLinkFIDs(), info);
    return info;
}

// Same key layout as getTopoArcInfo, but the second half is a name ID, so keys of the two sets
// must not be compared with each other. Link pairs take no part here.
TopologyEntityBuild::EntityInfo TopologyEntityBuild::getTopoArcNameIDInfo(const TopoArc* arc)
{
    EntityInfo info;
    if (arc == nullptr)
        return info;
    info.insert(EntityKey(arc->getLayerID(), arc->getNameID()));
    addPairs(arc->getSharedNameIDs(), info);
    return info;
}

// ---- Arc lists --------------------------------------------------------------

bool TopologyEntityBuild::searchArcsEntityInfo(const AlgorithmVectorT<TopoArc*>& arcs, int& featureId, int& layerId)
{
    featureId = -1;
    layerId = -1;
    EntityKey key;
    if (!commonEntity(arcList(arcs), nullptr, key))
        return false;
    layerId = key.first;
    featureId = key.second;
    return true;
}

// Finds a further feature common to the arcs besides the given one. If all arcs carry (1, 7) and
// (2, 9) and the caller passes feature 7 of layer 1, the result is feature 9 of layer 2.
bool TopologyEntityBuild::searchArcsEntityInfo1(const AlgorithmVectorT<TopoArc*>& arcs, int featureId, int layerId,
                                                int& otherFeatureId, int& otherLayerId)
{
    otherFeatureId = -1;
    otherLayerId = -1;
    if (arcs.empty())
        return false;
    const EntityKey skip(layerId, featureId);
    // Only the first arc is asked for the given feature; the other arcs need to share the other
    // feature, not this one.
    if (getTopoArcInfo(arcs[0]).count(skip) == 0)
        return false;
    EntityKey key;
    if (!commonEntity(arcList(arcs), &skip, key))
        return false;
    otherLayerId = key.first;
    otherFeatureId = key.second;
    return true;
}

// Runs the plain search and feeds its result into searchArcsEntityInfo1 as the key to skip. True
// means that two different features were found; with only one, the result is false but featureId
// and layerId still hold it.
bool TopologyEntityBuild::searchArcsEntityInfo2(const AlgorithmVectorT<TopoArc*>& arcs, int& featureId, int& layerId,
                                                int& secondFeatureId, int& secondLayerId)
{
    searchArcsEntityInfo(arcs, featureId, layerId);
    if (featureId == -1)
        return false;
    secondFeatureId = -1;
    secondLayerId = -1;
    return searchArcsEntityInfo1(arcs, featureId, layerId, secondFeatureId, secondLayerId);
}

bool TopologyEntityBuild::searchArcsEntityInfos(const AlgorithmVectorT<TopoArc*>& arcs,
                                                AlgorithmVectorT<int>& featureIds, AlgorithmVectorT<int>& layerIds)
{
    if (arcs.empty())
        return false;
    // Keys are appended in key order behind whatever the lists already hold; nothing is cleared
    // here.
    for (const EntityKey& key : commonKeys(arcList(arcs)))
        append(key, featureIds, layerIds);
    return !featureIds.empty();
}

// Unlike the overload without shares, this one also reports features found on only some of the
// arcs, with the fraction of arcs that carry them, largest first.
bool TopologyEntityBuild::searchArcsEntityInfos(const AlgorithmVectorT<TopoArc*>& arcs,
                                                AlgorithmVectorT<int>& featureIds, AlgorithmVectorT<int>& layerIds,
                                                AlgorithmVectorT<double>& shares)
{
    if (arcs.empty())
        return false;
    // With one arc each key would get the share 1/1, so counting and sorting are left out and key
    // order remains.
    if (arcs.size() == 1) {
        for (const EntityKey& key : getTopoArcInfo(arcs[0])) {
            append(key, featureIds, layerIds);
            shares.push_back(1.0);
        }
        return true;
    }
    // One arc raises a key's count by at most one, since its keys form a set, so no share exceeds
    // 1.0.
    std::map<EntityKey, std::size_t> counts;
    for (const TopoArc* arc : arcs)
        for (const EntityKey& key : getTopoArcInfo(arc))
            ++counts[key];
    // A map cannot be reordered by count, so its entries are copied out, already in key order, for
    // the sort.
    std::vector<std::pair<EntityKey, std::size_t> > ordered(counts.begin(), counts.end());
    // Equal shares keep key order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const std::pair<EntityKey, std::size_t>& a, const std::pair<EntityKey, std::size_t>& b) {
                         return a.second > b.second;
                     });
    // The divisor is the full list length, null entries included. A feature on three of four arcs
    // gets 3 / 4 = 0.75.
    const double total = static_cast<double>(arcs.size());
    for (const auto& entry : ordered) {
        append(entry.first, featureIds, layerIds);
        shares.push_back(static_cast<double>(entry.second) / total);
    }
    return !featureIds.empty();
}

// True only if every arc carries the feature. An empty list and a null arc both give false.
bool TopologyEntityBuild::findArcsEntityInfo(const AlgorithmVectorT<TopoArc*>& arcs, int featureId, int layerId)
{
    if (arcs.empty())
        return false;
    const EntityKey key(layerId, featureId);
    for (const TopoArc* arc : arcs)
        if (getTopoArcInfo(arc).count(key) == 0)
            return false;
    return true;
}

void TopologyEntityBuild::searchArcsPossibleEntityInfo(const AlgorithmVectorT<TopoArc*>& arcs,
                                                       AlgorithmVectorT<int>& featureIds,
                                                       AlgorithmVectorT<int>& layerIds)
{
    // Collects the union rather than the intersection: a feature on a single arc is enough. The
    // set removes repeats across arcs and puts the result in key order.
    EntityInfo all;
    for (const TopoArc* arc : arcs) {
        const EntityInfo info = getTopoArcInfo(arc);
        all.insert(info.begin(), info.end());
    }
    for (const EntityKey& key : all)
        append(key, featureIds, layerIds);
}

// ---- Faces ------------------------------------------------------------------

bool TopologyEntityBuild::searchNetPolygonEntityInfo(const NetPolygon* polygon, int& featureId, int& layerId)
{
    featureId = -1;
    layerId = -1;
    if (polygon == nullptr || polygon->getArcsSize() == 0)
        return false;
    std::vector<const TopoArc*> arcs = arcList(polygon->getTopoArcs());
    // A face of one shared ring arc also answers for the rings of its
    // islands, which tell it apart from the feature that shares the ring.
    if (arcs.size() == 1 && !arcs.front()->getCommonFIDs().empty()) {
        // Say the ring carries (1, 2) and (1, 4) and the island ring only (1, 4). The ring alone
        // would answer feature 2, the lowest key; with the island's arcs added, only (1, 4) is
        // common to all and feature 4 is returned.
        for (const IslandPolygon* island : polygon->getIslandPolygons())
            if (island != nullptr)
                arcs.insert(arcs.end(), island->getTopoArcs().begin(), island->getTopoArcs().end());
    }
    EntityKey key;
    if (!commonEntity(arcs, nullptr, key))
        return false;
    layerId = key.first;
    featureId = key.second;
    return true;
}

// Works on the face's own arcs only; the island rings that searchNetPolygonEntityInfo may add are
// not consulted here.
bool TopologyEntityBuild::searchNetPolygonEntityInfo1(const NetPolygon* polygon, int featureId, int layerId,
                                                      int& otherFeatureId, int& otherLayerId)
{
    if (polygon == nullptr) {
        otherFeatureId = -1;
        otherLayerId = -1;
        return false;
    }
    return searchArcsEntityInfo1(polygon->getTopoArcs(), featureId, layerId, otherFeatureId, otherLayerId);
}

bool TopologyEntityBuild::searchNetPolygonEntityInfo2(const NetPolygon* polygon, int& featureId, int& layerId,
                                                      int& secondFeatureId, int& secondLayerId)
{
    if (polygon == nullptr) {
        featureId = -1;
        layerId = -1;
        return false;
    }
    return searchArcsEntityInfo2(polygon->getTopoArcs(), featureId, layerId, secondFeatureId, secondLayerId);
}

bool TopologyEntityBuild::findNetPolygonEntityInfo(const NetPolygon* polygon, int featureId, int layerId)
{
    if (polygon == nullptr)
        return false;
    return findArcsEntityInfo(polygon->getTopoArcs(), featureId, layerId);
}

void TopologyEntityBuild::searchPossibleTopoPolygonEntityInfo(const TopoPolygon* polygon,
                                                              AlgorithmVectorT<int>& featureIds,
                                                              AlgorithmVectorT<int>& layerIds)
{
    if (polygon != nullptr)
        searchArcsPossibleEntityInfo(polygon->getTopoArcs(), featureIds, layerIds);
}

// ---- Single arcs ------------------------------------------------------------

void TopologyEntityBuild::searchArcEntityInfo(const TopoArc* arc, AlgorithmVectorT<int>& featureIds,
                                              AlgorithmVectorT<int>& layerIds)
{
    for (const EntityKey& key : getTopoArcInfo(arc))
        append(key, featureIds, layerIds);
}

void TopologyEntityBuild::searchArcEntityNameInfo(const TopoArc* arc, AlgorithmVectorT<int>& nameIds,
                                                  AlgorithmVectorT<int>& layerIds)
{
    for (const EntityKey& key : getTopoArcNameIDInfo(arc))
        append(key, nameIds, layerIds);
}

// The comparison is strict: an arc whose layers all equal layerId has neither more nor less, and
// only hasTargetLayerID answers true for it.
bool TopologyEntityBuild::hasMoreLayerID(const TopoArc* arc, int layerId, bool withLink)
{
    return anyLayer(arc, withLink, [layerId](int l) { return l > layerId; });
}

bool TopologyEntityBuild::hasLessLayerID(const TopoArc* arc, int layerId, bool withLink)
{
    return anyLayer(arc, withLink, [layerId](int l) { return l < layerId; });
}

bool TopologyEntityBuild::hasTargetLayerID(const TopoArc* arc, int layerId, bool withLink)
{
    return anyLayer(arc, withLink, [layerId](int l) { return l == layerId; });
}

} // namespace Algorithm
} // namespace Vel
