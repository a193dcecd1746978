// Restriction filters: layer match, feature whitelists, restricted chain
// lengths, name keys and totals, and the point-of-interest test.

#include "TopoArcDeleteDetail.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

namespace Vel {
namespace CartoKernel {
namespace ArcDeleteDetail {

using Algorithm::AlgorithmVectorT;

namespace {

bool pointHit(PointIndex* index, const TopoNode* node)
{
    if (index == nullptr || node == nullptr)
        return false;
    const double* at = node->getPoint().getArray();
    // The same point serves as both corners, so the rectangle has no extent and the index is asked
    // about exactly the node's position.
    return !index->searchRect(at, at).empty();
}

} // namespace

RestrictionContext buildRestrictionContext(const AlgorithmVectorT<int>& layerIds,
                                           const AlgorithmVectorT<AlgorithmVectorT<int> >* lists)
{
    RestrictionContext context;
    for (std::size_t i = 0; i < layerIds.size(); ++i) {
        context.layers.insert(layerIds[i]);
        // The lists run parallel to the layer ids. For a repeated id the first list counts, and an
        // id beyond the end of the lists gets none, which admits all its features.
        if (lists != nullptr && i < lists->size() && context.whitelists.count(layerIds[i]) == 0)
            context.whitelists[layerIds[i]] = std::set<int>((*lists)[i].begin(), (*lists)[i].end());
    }
    return context;
}

int matchRestrictLayer(const TopoArc* arc, const std::set<int>& layers)
{
    // Without layers every arc gets 0, so callers that test for -1 let it through.
    if (layers.empty())
        return 0;
    if (layers.count(arc->getLayerID()) != 0)
        return arc->getLayerID();
    // Both lists are flat pairs with the layer first. For {3, 120, 8, 45} and layers {8} the
    // result is 8. The bound i + 1 leaves out an unpaired last value.
    for (const AlgorithmVectorT<int>* pairs : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t i = 0; i + 1 < pairs->size(); i += 2)
            if (layers.count((*pairs)[i]) != 0)
                return (*pairs)[i];
    return -1;
}

bool passFeatureWhitelist(const TopoArc* arc, int matchedLayer, const RestrictionContext& context)
{
    const auto found = context.whitelists.find(matchedLayer);
    // A missing list and an empty list mean the same: no limit on features.
    if (found == context.whitelists.end() || found->second.empty())
        return true;
    const std::set<int>& list = found->second;
    if (list.count(arc->getID()) != 0)
        return true;
    const AlgorithmVectorT<int>& links = arc->getLinkFIDs();
    // Feature ids sit at the odd positions of the pairs. The layer in front of them is not
    // compared with matchedLayer.
    for (std::size_t i = 0; i + 1 < links.size(); i += 2)
        if (list.count(links[i + 1]) != 0)
            return true;
    return false;
}

double cacRestrictedLengthOfDangleArc(const TopoArc* arc, const TopoNode* node, const std::set<int>& layers)
{
    if (arc == nullptr)
        return 0.0;
    if (layers.empty())
        return TopoArcDelete::cacLengthOfDangleArc(arc, node);
    if (matchRestrictLayer(arc, layers) == -1)
        return 0.0;
    if (degree(node) != 2)
        return lengthOf(arc);
    AlgorithmVectorT<const TopoArc*> chain;
    TopoArcDelete::getFalseDangleArc(arc, node, chain);
    double sum = 0.0;
    for (const TopoArc* a : chain) {
        // The sum ends at the first arc off the layers, even if later ones match again. Lengths 5,
        // 3, 7, 2 with the third off the layers give 8.
        if (matchRestrictLayer(a, layers) == -1)
            break;
        sum += lengthOf(a);
    }
    return sum;
}

double cacRestrictedLengthOfDangleArc(const TopoArc* arc, const std::set<int>& layers)
{
    const TopoNode* node = TopoArcDelete::getNoDangleNode(arc);
    if (node == nullptr)
        return 0.0;
    // A walk to both sides is needed only when both ends are pseudo nodes; otherwise the node
    // picked above leads along the whole chain.
    if (degree(arc->getStartNode()) != 2 || degree(arc->getEndNode()) != 2)
        return cacRestrictedLengthOfDangleArc(arc, node, layers);
    const double a = cacRestrictedLengthOfDangleArc(arc, arc->getStartNode(), layers);
    const double b = cacRestrictedLengthOfDangleArc(arc, arc->getEndNode(), layers);
    // An arc off the layers gives 0 on both sides. Without these checks the formula below would
    // return its length as a negative number, such as 0 + 0 - 5.
    if (a == 0.0)
        return b;
    if (b == 0.0)
        return a;
    return a + b - lengthOf(arc);
}

// Stricter than matchRestrictLayer: the arc's own layer and every layer it shares through common
// pairs must be in the set. An empty set gives false, so callers check for that first.
bool isWhollyRestricted(const TopoArc* arc, const std::set<int>& layers)
{
    if (layers.count(arc->getLayerID()) == 0)
        return false;
    const AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        if (layers.count(common[i]) == 0)
            return false;
    return true;
}

namespace {

template <class Sink> void forNameKeys(const TopoArc* arc, bool withLayer, Sink sink)
{
    // Without layers the first part is always 0, so equal names from different layers fall into
    // one key.
    sink(NameKey(withLayer ? arc->getLayerID() : 0, arc->getNameID()));
    const AlgorithmVectorT<int>& shared = arc->getSharedNameIDs();
    for (std::size_t i = 0; i + 1 < shared.size(); i += 2)
        sink(NameKey(withLayer ? shared[i] : 0, shared[i + 1]));
}

} // namespace

void collectNameKeys(const TopoArc* arc, std::set<NameKey>& keys, bool withLayer)
{
    forNameKeys(arc, withLayer, [&](const NameKey& key) { keys.insert(key); });
}

void countNameKeys(const TopoArc* arc, std::set<NameKey>& keys, bool withLayer, std::map<NameKey, int>& counts)
{
    forNameKeys(arc, withLayer, [&](const NameKey& key) {
        // The set decides whether a key is new: the first sight sets its count to 1, later ones
        // add to it. The caller must therefore keep the set and the counts together from arc to
        // arc.
        if (keys.insert(key).second)
            counts[key] = 1;
        else
            ++counts[key];
    });
}

NameTotals buildNameTotals(Topology* topology)
{
    NameTotals totals;
    if (topology == nullptr)
        return totals;
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            totals[arc->getNameID()] += lengthOf(arc);
    // When -1 is the only name id, the totals are dropped, which turns the stroke test off instead
    // of treating all arcs as one long stroke.
    if (totals.size() == 1 && totals.begin()->first == -1)
        totals.clear();
    return totals;
}

bool isOnLongStroke(const TopoArc* arc, const NameTotals& totals, double strokeLength)
{
    if (arc == nullptr || totals.empty())
        return false;
    const auto found = totals.find(arc->getNameID());
    // The comparison is strict, so a total equal to the stroke length does not protect the arc.
    return found != totals.end() && found->second > strokeLength;
}

// Returns the arc when it may be deleted and null when it is spared.
const TopoArc* passDanglePOITest(const TopoArc* arc, const TopoNode* node, const std::set<int>& layers,
                                 PointIndex* index, double poiLength, bool innerNodes, double knownLength)
{
    auto keepNearPoint = [&]() -> const TopoArc* {
        const double length = knownLength != 0.0 ? knownLength : cacRestrictedLengthOfDangleArc(arc, layers);
        // Near a point of interest only short dangles may go: with a poiLength of 10, a length of
        // 6 returns the arc and 12 returns null. A poiLength of 0 spares every dangle with a hit.
        return poiLength > 0.0 && poiLength > length ? arc : nullptr;
    };
    if (pointHit(index, node))
        return keepNearPoint();
    if (!innerNodes)
        return arc;
    const TopoNode* attached = TopoArcDelete::getNoDangleNode(arc);
    AlgorithmVectorT<const TopoArc*> chain;
    TopoArcDelete::getFalseDangleArc(arc, attached, chain);
    if (chain.size() < 2)
        return nullptr;
    for (const TopoArc* a : chain)
        for (const TopoNode* n : {static_cast<const TopoNode*>(a->getStartNode()),
                                  static_cast<const TopoNode*>(a->getEndNode())})
            if (n != node && n != attached && pointHit(index, n))
                return keepNearPoint();
    return arc;
}

} // namespace ArcDeleteDetail
} // namespace CartoKernel
} // namespace Vel
