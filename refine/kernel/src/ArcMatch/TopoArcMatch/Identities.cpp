// TopoArcMatch: identity sets of arcs and the identities that the rebuilt
// zone's edge pieces take from the polygons they bound.

#include <RefineKernel/ArcMatch/TopoArcMatch.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopologyEntityBuild.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopologyEntityBuild;

namespace {

// The list is flat, layer first and then ID. The bound i + 1 drops an unpaired last value and
// copes with an empty list: 3, 10, 4, 11, 5 gives (3, 10) and (4, 11).
void addIdentityPairs(const AlgorithmVectorT<int>& pairs, TopoArcMatch::IdentitySet& out)
{
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        out.insert(TopoArcMatch::IdentityPair(pairs[i], pairs[i + 1]));
}

// Only the even positions are compared, so an ID that happens to equal the layer number does not
// count.
bool pairsHaveLayer(const AlgorithmVectorT<int>& pairs, int layer)
{
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == layer)
            return true;
    return false;
}

bool renumberPairLayer(AlgorithmVectorT<int>& pairs, int from, int to)
{
    bool changed = false;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == from) {
            pairs[i] = to;
            changed = true;
        }
    return changed;
}

// The distinct arcs of the polygon in its list order.
std::vector<TopoArc*> distinctPolygonArcs(const NetPolygon* polygon)
{
    std::vector<TopoArc*> arcs;
    // The set only filters repeats, while the vector keeps the order in which the polygon lists
    // its arcs.
    Algorithm::TopoSerialSet<TopoArc> seen;
    for (TopoArc* arc : polygon->getTopoArcs())
        if (arc != nullptr && seen.insert(arc).second)
            arcs.push_back(arc);
    return arcs;
}

} // namespace

TopoArcMatch::IdentitySet TopoArcMatch::allIdentities(const TopoArc* arc)
{
    return TopologyEntityBuild::getTopoArcInfo(arc);
}

// The arc's own pair and its common pairs are gathered; the link pairs are left out.
TopoArcMatch::IdentitySet TopoArcMatch::mainIdentities(const TopoArc* arc)
{
    IdentitySet out;
    if (arc == nullptr)
        return out;
    out.insert(IdentityPair(arc->getLayerID(), arc->getID()));
    addIdentityPairs(arc->getCommonFIDs(), out);
    return out;
}

TopoArcMatch::IdentitySet TopoArcMatch::identitiesWithout(const TopoArc* arc, const IdentityPair& pair)
{
    IdentitySet out = mainIdentities(arc);
    out.erase(pair);
    return out;
}

// The first pair of the set becomes the arc's own layer and ID, and the rest replace the common
// list. With (2, 7) and (5, 1) in that order, the arc gets layer 2, ID 7 and the common list 5, 1.
// An empty set changes nothing, so an arc is never left without an identity here.
void TopoArcMatch::applyIdentities(TopoArc* arc, const IdentitySet& identities)
{
    if (arc == nullptr || identities.empty())
        return;
    auto it = identities.begin();
    arc->setLayerID(it->first);
    arc->setID(it->second);
    AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    common.clear();
    for (++it; it != identities.end(); ++it) {
        common.push_back(it->first);
        common.push_back(it->second);
    }
}

bool TopoArcMatch::setArcLayerID(TopoArc* arc, int from, int to)
{
    if (arc == nullptr)
        return false;
    bool changed = false;
    if (arc->getLayerID() == from) {
        arc->setLayerID(to);
        changed = true;
    }
    // The call stands to the left of the || so that it runs even when an earlier step has already
    // set changed.
    changed = renumberPairLayer(arc->getCommonFIDs(), from, to) || changed;
    changed = renumberPairLayer(arc->getLinkFIDs(), from, to) || changed;
    return changed;
}

bool TopoArcMatch::isMatchEdgeArc(const TopoArc* arc, int layerID)
{
    if (arc == nullptr)
        return false;
    return arc->getLayerID() == layerID || pairsHaveLayer(arc->getCommonFIDs(), layerID)
        || pairsHaveLayer(arc->getLinkFIDs(), layerID);
}

// The match-edge arcs of a polygon take on the identities of its other arcs and keep their own. An
// edge arc with (0, 5) beside an arc with (2, 7) ends up with both pairs. Nothing happens unless
// the polygon has arcs of both kinds.
void TopoArcMatch::getNetPolygonInfo(NetPolygon* polygon, int workingLayer)
{
    if (polygon == nullptr)
        return;
    std::vector<TopoArc*> edgeArcs;
    IdentitySet others;
    bool hasOthers = false;
    for (TopoArc* arc : distinctPolygonArcs(polygon)) {
        if (isMatchEdgeArc(arc, workingLayer)) {
            edgeArcs.push_back(arc);
        } else {
            const IdentitySet identities = allIdentities(arc);
            others.insert(identities.begin(), identities.end());
            hasOthers = true;
        }
    }
    if (edgeArcs.empty() || !hasOthers)
        return;
    for (TopoArc* arc : edgeArcs) {
        IdentitySet identities = allIdentities(arc);
        identities.insert(others.begin(), others.end());
        applyIdentities(arc, identities);
    }
}

// Arcs outside the match edge are counted once each, even if the polygon lists them twice. The
// output argument is written only when the result is true.
bool TopoArcMatch::isNetPolygonContainOnlyOneArc(const NetPolygon* polygon, int workingLayer, TopoArc*& arc)
{
    if (polygon == nullptr)
        return false;
    TopoArc* found = nullptr;
    std::size_t count = 0;
    for (TopoArc* candidate : distinctPolygonArcs(polygon))
        if (!isMatchEdgeArc(candidate, workingLayer)) {
            found = candidate;
            ++count;
        }
    if (count != 1)
        return false;
    arc = found;
    return true;
}

void TopoArcMatch::searchArcEntityCutCommonID(TopoArc* arc, NetPolygon* polygon, int workingLayer,
                                              const AlgorithmVectorT<int>& featureIds,
                                              const AlgorithmVectorT<int>& layerIds)
{
    TopoArc* only = nullptr;
    if (arc == nullptr || polygon == nullptr || !isNetPolygonContainOnlyOneArc(polygon, workingLayer, only))
        return;
    // The polygon across the single foreign arc is the one to compare with. A null there means
    // nothing lies on that side, and no identity is cut.
    const NetPolygon* opposite = only->getLeftPolygon() == polygon ? only->getRightPolygon() : only->getLeftPolygon();
    if (opposite == nullptr)
        return;
    IdentitySet cut;
    for (std::size_t i = 0; i < featureIds.size() && i < layerIds.size(); ++i) {
        // An entity is cut only if it is found in the polygons on both sides. The lookup takes the
        // feature ID first, while an IdentityPair puts the layer first.
        if (!TopologyEntityBuild::findNetPolygonEntityInfo(polygon, featureIds[i], layerIds[i])
            || !TopologyEntityBuild::findNetPolygonEntityInfo(opposite, featureIds[i], layerIds[i]))
            continue;
        const IdentityPair pair(layerIds[i], featureIds[i]);
        cut.insert(pair);
        // The identities are read from the arc again on each pass, so successive cuts add up.
        // Cutting the last remaining pair has no effect, because applyIdentities ignores an empty
        // set.
        applyIdentities(arc, identitiesWithout(arc, pair));
    }
    if (!cut.empty())
        setBackCommonID(arc, polygon, opposite, cut);
}

void TopoArcMatch::setBackCommonID(TopoArc* arc, const NetPolygon* polygon, const NetPolygon* opposite,
                                   const IdentitySet& identities)
{
    int featureId = -1;
    int layerId = -1;
    TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, featureId, layerId);
    if (featureId != -1) {
        // The value is set back to -1 so that the result for the first polygon cannot pass for one
        // of the second. The cut stands only if both searches find an entity; otherwise the pairs
        // return below.
        featureId = -1;
        TopologyEntityBuild::searchNetPolygonEntityInfo(opposite, featureId, layerId);
        if (featureId != -1)
            return;
    }
    // Pairs come back as common ones only. A pair that was the arc's own layer and ID before the
    // cut does not regain that place.
    AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    for (const IdentityPair& pair : identities) {
        common.push_back(pair.first);
        common.push_back(pair.second);
    }
}

} // namespace RefineKernel
} // namespace Vel
