// The crossing passes of the overpass cover object: four-spoke junctions,
// three-spoke junctions beside an unsettled crossing, the complex
// junctions, and the entity passes that a caller may run afterwards.

#include <RefineKernel/RoadNetwork/OverpassCoverIdentify.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

const double kPassZero = GeometryAlgorithm::GeoALG_ZERO;
// A candidate whose chord midpoint lies within this of the junction makes
// the special ordering round the nearest arc.
const double kPassSpecialLimit = 0.3;
// A T-cross walk goes on through at most this many arcs past its spoke.
const int kPassWalkArcs = 3;

// The end node across from one that the arc is known to touch. A node that is not an end of the
// arc yields the start node, and a closed arc yields the given node itself, so callers must pass a
// real end.
TopoNode* coverOtherEnd(const TopoArc* arc, const TopoNode* from)
{
    return arc->getStartNode() == from ? arc->getEndNode() : arc->getStartNode();
}

// The end point of the arc away from the node it leaves.
const Point& coverFarEndPoint(const TopoArc* arc, const TopoNode* from)
{
    return arc->getStartNode() == from ? arc->getEndPoint() : arc->getStartPoint();
}

// The vertex next to the given end, which gives the direction in which the arc leaves it. It needs
// at least two points: with exactly two, index 1 or index 0 is simply the far end point.
// walkStraightOn drops shorter arcs before it asks.
const Point& coverVertexAfter(const TopoArc* arc, const TopoNode* from)
{
    return arc->getStartNode() == from ? arc->getPoint(1) : arc->getPoint(arc->getPointsCount() - 2);
}

} // namespace

// ---- Cross pass ------------------------------------------------------------------

void OverpassCoverIdentify::processCrossRoadTopoNode(const TopoNodeVector& nodes, TopoArcRTree& arcTree,
                                                     TopoArcRTree& commonArcTree, TopoNodeRTree& crossNodeTree)
{
    // Each node goes to the identified set, to the complex list that the S-cross pass works
    // through later, or to neither: a pair can be accepted while isContainPointOnlyIn still holds
    // the node back from being settled.
    for (TopoNode* node : nodes) {
        TopoArcVector candidates;
        searchCommonArc(node, commonArcTree, candidates);
        if (candidates.size() < 2) {
            // Nothing to pair here: settled, unless it is a straight X, whose
            // cover may lie farther out.
            if (!isNeedExpandSearch(node, m_angleEpsilon)) {
                m_identifiedNodes.insert(node);
                continue;
            }
            // The near search may have left one arc in the list, so it is emptied and the wider
            // search alone decides what is paired.
            candidates.clear();
            if (!expandSearchCommonArc(node, commonArcTree, candidates, crossNodeTree)) {
                m_complexNodes.push_back(node);
                continue;
            }
        }
        if (candidates.size() == 2) {
            TopoArc* a = candidates[0];
            TopoArc* b = candidates[1];
            SortEntryList scratch;
            // Two candidates form a single pair, so the order written to scratch is never read;
            // only the special flag matters here.
            const bool special = specialNoSortCommonArc(node, arcTree) ||
                                 specialSortCommonArc(node, candidates, scratch, kPassSpecialLimit);
            const bool turnOver = isTurnOver(a, b);
            OwnedRing ring = newRing();
            // isSearchCommonArc receives the owner by reference and may take the ring from it. The
            // raw pointer is kept so that the ring can still be read after a pair is accepted;
            // after a refusal it is not used.
            LinearRing* held = ring.get();
            const bool contain = isContainTopoNode(node, a, b, turnOver, held);
            if (isSearchCommonArc(node, a, b, turnOver, contain, ring, crossNodeTree, special)) {
                if (!isContainPointOnlyIn(node, held, crossNodeTree))
                    m_identifiedNodes.insert(node);
            } else {
                m_complexNodes.push_back(node);
            }
            continue;
        }
        if (candidates.size() > 2) {
            SortEntryList order;
            bool special = false;
            // When the first test already holds, specialSortCommonArc is called for the order it
            // writes and its result is ignored. The pairing below runs over this order, not over
            // the candidates, so the branches differ in which pairs get the first chance.
            if (specialNoSortCommonArc(node, arcTree)) {
                specialSortCommonArc(node, candidates, order, kPassSpecialLimit);
                special = true;
            } else {
                special = specialSortCommonArc(node, candidates, order, kPassSpecialLimit);
                if (!special)
                    sortCommonArc(node, candidates, order);
            }
            // An arc takes part in at most one accepted pair of this node. With four sorted arcs,
            // accepting (0, 1) rules out (0, 2), (0, 3), (1, 2) and (1, 3), but (2, 3) is still
            // tried and may give the node a second cover.
            std::unordered_set<const TopoArc*> used;
            bool accepted = false;
            for (std::size_t i = 0; i < order.size(); ++i) {
                for (std::size_t j = i + 1; j < order.size(); ++j) {
                    TopoArc* a = order[i].first;
                    TopoArc* b = order[j].first;
                    if (used.count(a) != 0 || used.count(b) != 0)
                        continue;
                    const bool turnOver = isTurnOver(a, b);
                    OwnedRing ring = newRing();
                    LinearRing* held = ring.get();
                    bool contain = true;
                    // In the special case the ring is built directly and contain stays true, so
                    // the junction need not lie inside the ring. The branch for exactly two
                    // candidates does run the containment test, even when special is set.
                    if (special)
                        buildLinearRing(a, b, turnOver, held);
                    else
                        contain = isContainTopoNode(node, a, b, turnOver, held);
                    if (!isSearchCommonArc(node, a, b, turnOver, contain, ring, crossNodeTree, special))
                        continue;
                    used.insert(a);
                    used.insert(b);
                    accepted = true;
                    if (!isContainPointOnlyIn(node, held, crossNodeTree))
                        m_identifiedNodes.insert(node);
                    break;
                }
            }
            // One accepted pair is enough to keep the node off the complex list, whatever happened
            // to the other pairs.
            if (!accepted)
                m_complexNodes.push_back(node);
            continue;
        }
        // Reached only when the wider search reported success but still left fewer than two
        // candidates.
        m_complexNodes.push_back(node);
    }
}

void OverpassCoverIdentify::walkStraightOn(TopoNode* t, TopoArc* spoke, TopoArcRTree& commonArcTree,
                                           TopoArcVector& walked, TopoArcVector& extra) const
{
    // The direction of the first spoke's chord stays the reference for the whole walk, so small
    // bends cannot add up. With a tolerance of 10 degrees and arcs that each turn 6 degrees
    // further, the first continuation passes at 6 and the next one fails at 12.
    const double d0 = GeometryAlgorithm::cacOrientationAngle(t->getPoint(), coverFarEndPoint(spoke, t), kPassZero);
    walked.push_back(spoke);
    TopoArc* current = spoke;
    TopoNode* cameFrom = t;
    // The spoke is already in walked, so the list ends with at most four arcs. The walk also stops
    // at a missing or settled node, and in these cases extra gets nothing from here; only a node
    // without a straight continuation is searched for common arcs.
    for (int appended = 0; appended < kPassWalkArcs;) {
        TopoNode* n = coverOtherEnd(current, cameFrom);
        if (n == nullptr || m_identifiedNodes.count(n) != 0)
            break;
        TopoArc* next = nullptr;
        for (TopoArc* s : n->getArcSpokes()) {
            if (s == current || s->getPointsCount() < 2)
                continue;
            const Point& at = n->getPoint();
            const double far = GeometryAlgorithm::cacOrientationAngle(at, coverFarEndPoint(s, n), kPassZero);
            const double first = GeometryAlgorithm::cacOrientationAngle(at, coverVertexAfter(s, n), kPassZero);
            // Both the chord and the first segment must keep the direction. The chord alone would
            // admit an arc that leaves sideways and swings back, the first segment alone one that
            // starts straight and then curves away. The first spoke that fits is taken, not the
            // best one.
            if (directionsAgree(far, d0, m_angleEpsilon) && directionsAgree(first, d0, m_angleEpsilon)) {
                next = s;
                break;
            }
        }
        if (next == nullptr) {
            searchCommonArc(n, commonArcTree, extra);
            break;
        }
        walked.push_back(next);
        current = next;
        cameFrom = n;
        ++appended;
    }
}

// ---- T-cross pass ------------------------------------------------------------------

void OverpassCoverIdentify::processTcrossRoadTopoNode(const TopoNodeVector& nodes, TopoArcRTree& commonArcTree,
                                                      CrossInformationRTree& crossInformationTree)
{
    for (TopoNode* t : nodes) {
        // The same search for every spoke: the tree does not change here.
        TopoArcVector near;
        searchCommonArc(t, commonArcTree, near);
        const std::size_t spokes = std::min<std::size_t>(3, t->getArcSpokeSize());
        for (std::size_t k = 0; k < spokes; ++k) {
            TopoArc* spoke = t->getSpoke(k);
            TopoNode* f = coverOtherEnd(spoke, t);
            // Only a spoke that leads to an unsettled junction of four or more spokes is followed.
            // This reads the identified set, so the cross pass has to run before this one.
            if (f == nullptr || m_identifiedNodes.count(f) != 0 || f->getArcSpokeSize() < 4)
                continue;

            TopoArcVector walked;
            TopoArcVector extra;
            walkStraightOn(t, spoke, commonArcTree, walked, extra);
            for (const TopoArc* arc : walked)
                searchTCommonArc(arc, commonArcTree, extra);
            if (near.empty() || extra.empty())
                continue;
            // The break leaves the inner loop only: each near arc stops at its first accepted
            // partner, and the next near arc then starts again from the head of extra.
            for (TopoArc* a : near)
                for (TopoArc* b : extra)
                    if (isTSearchCommonArc(t, a, b, crossInformationTree))
                        break;
        }
    }
}

// Gathers partner arcs from around the neighbours of c, going a second step out where a neighbour
// has exactly four spokes. For four such neighbours that means 4 searches and then 4 x 3 = 12
// more. Settled and blocked neighbours end the search on their side.
void OverpassCoverIdentify::neighbourCommonArcs(const TopoNode* c, TopoArcRTree& commonArcTree,
                                                TopoArcVector& second) const
{
    for (TopoArc* spoke : c->getArcSpokes()) {
        const TopoNode* f = coverOtherEnd(spoke, c);
        if (f == nullptr || m_identifiedNodes.count(f) != 0 || m_blockedNodes.count(f) != 0)
            continue;
        searchCommonArc(f, commonArcTree, second);
        if (f->getArcSpokeSize() != 4)
            continue;
        for (TopoArc* onward : f->getArcSpokes())
            if (onward != spoke)
                secondSearchArc(coverOtherEnd(onward, f), commonArcTree, second);
    }
}

// ---- S-cross pass ------------------------------------------------------------------

void OverpassCoverIdentify::processScrossRoadTopoNode(TopoArcRTree& commonArcTree, TopoNodeRTree& crossNodeTree)
{
    // The pass reads the complex list and never adds to it.
    for (std::size_t index = 0; index < m_complexNodes.size(); ++index) {
        // The list holds junctions of more than four spokes and those the cross pass could not
        // pair. A node settled here is passed over as a neighbour of later nodes, so the order of
        // the list can affect the outcome.
        TopoNode* c = m_complexNodes[index];
        TopoArcVector first;
        searchCommonArc(c, commonArcTree, first);
        if (first.empty())
            continue;
        TopoArcVector second;
        neighbourCommonArcs(c, commonArcTree, second);
        for (TopoArc* a : first) {
            for (TopoArc* b : second) {
                // The two searches can find the same arc, and a cover needs two different ones.
                if (a == b)
                    continue;
                const bool turnOver = isTurnOver(a, b);
                OwnedRing ring = newRing();
                const bool contain = isContainTopoNode(c, a, b, turnOver, ring.get());
                // There is no break after a success: the remaining pairs are still tried, so one
                // node can have several accepted.
                if (isSearchCommonArc(c, a, b, turnOver, contain, ring, crossNodeTree, false))
                    m_identifiedNodes.insert(c);
            }
        }
    }
}

// ---- Entity passes -------------------------------------------------------------------

void OverpassCoverIdentify::searchEntityErrorTopoNode()
{
    // Puts the records in serial order, which also fixes the order of the error nodes and of the
    // records left for later steps.
    std::stable_sort(m_crossInformations.begin(), m_crossInformations.end(),
                     [](const std::unique_ptr<CrossInformation>& x, const std::unique_ptr<CrossInformation>& y) {
                         return x->serial < y->serial;
                     });
    // Records are only marked in this loop and removed afterwards, so that indexes and references
    // stay valid while it runs.
    std::vector<bool> marked(m_crossInformations.size(), false);
    for (std::size_t i = 0; i < m_crossInformations.size(); ++i) {
        const CrossInformation& record = *m_crossInformations[i];
        if (!record.rightPair)
            continue;
        TopoArcVector pair;
        pair.push_back(record.arc1);
        pair.push_back(record.arc2);
        TopoArcVector kept;
        TopologyArcFilter::filterTopoArcs(pair, record.arc1->getID(), record.arc1->getLayerID(), kept, true);
        const auto& common = record.arc1->getCommonFIDs();
        int layerId = record.arc1->getLayerID();
        int id = record.arc1->getID();
        // The common ids are a flat list of layer and id in turn, and the last pair is used. For
        // 3, 17, 5, 42 that is layer 5, id 42. With an empty list arc1's own ids stay in place.
        if (common.size() >= 2) {
            layerId = common[common.size() - 2];
            id = common[common.size() - 1];
        }
        TopologyArcFilter::filterTopoArcs(pair, id, layerId, kept, true);
        // The pair stands only if arc2 is among the arcs kept after both filter calls. Otherwise
        // its node is handed to processEntityTopoNode, once for each failing record, and the
        // record is dropped.
        if (std::find(kept.begin(), kept.end(), record.arc2) == kept.end()) {
            m_entityErrorNodes.push_back(record.node);
            marked[i] = true;
        }
    }
    // Closes the gaps in place without changing the order. With record 1 of four marked, record 2
    // moves into its slot, which destroys record 1 and its ring, record 3 moves to slot 2, and the
    // resize cuts the list to three.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < m_crossInformations.size(); ++i)
        if (!marked[i])
            m_crossInformations[keep++] = std::move(m_crossInformations[i]);
    m_crossInformations.resize(keep);
}

// Tries new pairs at the nodes that searchEntityErrorTopoNode collected, so it does nothing unless
// that ran first.
void OverpassCoverIdentify::processEntityTopoNode(TopoArcRTree& commonArcTree, TopoNodeRTree& crossNodeTree)
{
    for (TopoNode* e : m_entityErrorNodes) {
        TopoArcVector candidates;
        searchCommonArc(e, commonArcTree, candidates);
        if (candidates.size() < 2)
            continue;
        SortEntryList order;
        // The sort key puts arcs whose chord passes through the node ahead of the others, and
        // distance counts only within each group: (0, 12.0) is less than (1, 0.5).
        for (TopoArc* arc : candidates) {
            const bool through =
                GeometryAlgorithm::checkPointOnLine(arc->getStartPoint(), arc->getEndPoint(), e->getPoint(), kPassZero);
            order.push_back(
                SortEntry(arc, std::make_pair(std::uint64_t(through ? 0 : 1), chordMidpointDistance(e, arc))));
        }
        sortEntries(order);
        TopoArcVector sorted;
        for (const SortEntry& entry : order)
            sorted.push_back(entry.first);
        TopoArcVector entity;
        TopologyArcFilter::filterTopoArcs(sorted, sorted[0]->getID(), sorted[0]->getLayerID(), entity, true);
        // The first arc of the entity is paired with each of the others. Starting at 1 also covers
        // an empty or single-arc result, where nothing is tried. The return value is not used, so
        // the node's settled state is not changed here.
        for (std::size_t k = 1; k < entity.size(); ++k) {
            TopoArc* a = entity[0];
            TopoArc* b = entity[k];
            const bool turnOver = isTurnOver(a, b);
            OwnedRing ring = newRing();
            const bool contain = isContainTopoNode(e, a, b, turnOver, ring.get());
            isSearchCommonArc(e, a, b, turnOver, contain, ring, crossNodeTree, false);
        }
    }
}

// Keeps the first record for an arc in list order and drops later ones that reuse it. A dropped
// record claims nothing: of (a, b), (b, c), (c, d) the second goes because of b, and the third
// stays since c is still free.
void OverpassCoverIdentify::deleteErrorCrossInformation()
{
    std::unordered_set<const TopoArc*> used;
    std::size_t keep = 0;
    for (std::size_t i = 0; i < m_crossInformations.size(); ++i) {
        const CrossInformation& record = *m_crossInformations[i];
        if (used.count(record.arc1) != 0 || used.count(record.arc2) != 0)
            continue;
        used.insert(record.arc1);
        used.insert(record.arc2);
        m_crossInformations[keep++] = std::move(m_crossInformations[i]);
    }
    m_crossInformations.resize(keep);
}

} // namespace RefineKernel
} // namespace Vel
