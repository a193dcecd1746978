// Thinning by stroke weight: dangles and isolated arcs of the thinned
// layers go first, then each small mesh loses the arc whose stroke (the
// arcs of its layer it continues into without turning much) weighs least,
// and the dangles and isolated arcs left behind go again; optionally region
// by region with each region's own lengths and features.

#include <CartoKernel/network/RoadNetworkSimplifier.h>

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "MeshQueue.h"
#include "StrokeCache.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

namespace Vel {
namespace CartoKernel {

using namespace RoadNetworkDetail;
using Algorithm::AlgorithmVectorT;
using Algorithm::GeometryAlgorithm;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// In radians, about 34 degrees: the most a stroke may turn at one node during the mesh phase.
// closeMeshes hands it to its StrokeCache.
constexpr double kStrokeAngle = 0.6;
// A turn this small continues the stroke without looking further.
constexpr double kStraightOn = 0.05;
constexpr double kFullTurn = 6.2831852;
constexpr double kHalfTurn = 3.1415926;
constexpr double kThroughTolerance = 0.5;
// Starting bound of the search for the lightest arc. An arc that weighs this much or more is never
// chosen by weight.
constexpr double kNoWeight = 999999999999.0;
// Full-form deletion settings of the region steps.
constexpr double kRegionDangleAngle = 0.6;
constexpr std::uint64_t kRegionDangleStyle = 1;

// Square root of chord over length: 1 for a straight arc, 0.5 for an arc of length 100 whose ends
// lie 25 apart, 0 for a closed one. Zero length is answered first, as it would divide by zero.
// Multiplied by the length it gives the arc's term in a stroke weight.
double straightness(const TopoArc* arc)
{
    const double length = lengthOf(arc);
    if (length == 0.0)
        return 0.0;
    return std::sqrt(Point::Distance(arc->getStartPoint(), arc->getEndPoint(), true) / length);
}

// The arc's vertex nearest the node along the arc that differs from the
// node's point.
bool innerPointAt(const TopoArc* arc, const TopoNode* node, Point& out)
{
    const std::size_t n = arc->getPointsCount();
    const Point& at = node->getPoint();
    // The start is tested first, so an arc that begins and ends at the node is read from its start
    // only.
    if (arc->getStartNode() == node) {
        for (std::size_t i = 1; i < n; ++i)
            if (!(arc->getPoint(i) == at)) {
                out = arc->getPoint(i);
                return true;
            }
        return false;
    }
    // Runs from the last vertex but one down to 0; the decrement inside the condition keeps the
    // unsigned index from wrapping below zero.
    for (std::size_t i = n - 1; i-- > 0;)
        if (!(arc->getPoint(i) == at)) {
            out = arc->getPoint(i);
            return true;
        }
    return false;
}

// What one stroke walk carries from its start side to its end side. members holds each arc taken
// so far, so neither side can take an arc twice and the walk must end. order is borrowed and may
// be null; when set, it receives the arcs in the order they are taken.
struct StrokeState {
    int layer = 0;
    double angleTolerance = 0.0;
    double weight = 0.0;
    std::unordered_set<const TopoArc*> members;
    std::vector<TopoArc*>* order = nullptr;
};

// One step of a stroke: arriving at the node along current, the spoke of
// the layer it continues into (null when none turns little enough).
// inner is false when current has no point off the node to arrive from.
struct Step {
    bool inner = false;
    double arrive = 0.0;
    TopoArc* taken = nullptr;
};

// The single rule for continuing a stroke, used by the walk in extend and by the reverse check in
// StrokeCache::shared; the two must agree, or shared strokes would differ from walked ones. The
// caller's predicate says which spokes may not be taken: the walk bars all members, the check just
// the arc it arrives by.
template <class Excluded>
Step stepAt(const TopoArc* current, const TopoNode* node, int layer, double angleTolerance, Excluded excluded)
{
    Step step;
    Point inner;
    if (!innerPointAt(current, node, inner))
        return step;
    step.inner = true;
    step.arrive = GeometryAlgorithm::cacOrientationAngle(inner, node->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
    double least = 0.0;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || excluded(spoke) || spoke->getLayerID() != layer)
            continue;
        Point next;
        // A spoke with no vertex off the node has no direction to compare, so it cannot continue
        // the stroke.
        if (!innerPointAt(spoke, node, next))
            continue;
        const double leave =
            GeometryAlgorithm::cacOrientationAngle(node->getPoint(), next, GeometryAlgorithm::GeoALG_ZERO);
        const double deviation = std::fabs(leave - step.arrive);
        if (deviation > angleTolerance && deviation < kFullTurn - angleTolerance)
            continue;
        // The first spoke this straight wins even if a later one is straighter, so the order of
        // the node's spokes takes part in the result.
        if (deviation <= kStraightOn) {
            step.taken = spoke;
            break;
        }
        // The strict comparison keeps the earlier spoke when two deviate equally.
        if (step.taken == nullptr || deviation < least) {
            step.taken = spoke;
            least = deviation;
        }
    }
    return step;
}

// For a closed arc this is the same node again.
TopoNode* farNode(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// Grows the stroke from the arc through the node; true when it took at
// least one arc. lastArrive receives the arriving direction at the last
// node reached. nodes, when given, receives the node behind each arc taken.
bool extend(StrokeState& state, TopoArc* arc, TopoNode* node, double& lastArrive,
            std::vector<TopoNode*>* nodes = nullptr, Step* last = nullptr)
{
    bool extended = false;
    TopoArc* current = arc;
    const auto member = [&state](const TopoArc* spoke) { return state.members.count(spoke) != 0; };
    while (node != nullptr) {
        const Step step = stepAt(current, node, state.layer, state.angleTolerance, member);
        // Copied before the checks below, so the caller also sees the step that ended the walk,
        // including one that had no direction to arrive from.
        if (last != nullptr)
            *last = step;
        if (!step.inner)
            break;
        // Set even when nothing continues from here, so after the loop it holds the direction at
        // the stroke's outer end.
        lastArrive = step.arrive;
        TopoArc* taken = step.taken;
        if (taken == nullptr)
            break;
        // Must come before the next step: the taken arc is also a spoke of the node it leads to
        // and would otherwise be a candidate there.
        state.members.insert(taken);
        if (state.order != nullptr)
            state.order->push_back(taken);
        state.weight += lengthOf(taken) * straightness(taken);
        extended = true;
        node = farNode(taken, node);
        if (nodes != nullptr)
            nodes->push_back(node);
        current = taken;
    }
    return extended;
}

// Classifies a stroke by the sides on which it grew. With both, the start's arriving direction
// less the end's must lie within 0.5 of half a turn to count as through: 3.1 and 0.0 give about
// 0.04. The end's direction is subtracted from the start's, so callers must pass the sides in the
// arc's own start and end order.
int strokeType(bool atStart, bool atEnd, double startArrive, double endArrive)
{
    if (atStart && atEnd)
        return std::fabs(startArrive - endArrive - kHalfTurn) <= kThroughTolerance
                   ? RoadNetworkSimplifier::kStrokeThrough
                   : RoadNetworkSimplifier::kStrokeBent;
    if (atStart || atEnd)
        return RoadNetworkSimplifier::kStrokeOneSide;
    return RoadNetworkSimplifier::kStrokeAlone;
}

} // namespace

// Answers from the cache, building the stroke on a miss. build always leaves a place for the arc
// it is given, so the second lookup succeeds. Arcs that share a stroke get their own sum only when
// first asked for; known marks that it has been worked out.
double StrokeCache::weight(TopoArc* arc, int& type)
{
    auto found = m_places.find(arc);
    if (found == m_places.end() || !m_strokes[found->second.stroke].live) {
        build(arc);
        found = m_places.find(arc);
    }
    Place& place = found->second;
    if (!place.known) {
        const Stroke& stroke = m_strokes[place.stroke];
        replay(stroke, place.index, arc, place.weight, place.type);
        place.known = true;
    }
    type = place.type;
    return place.weight;
}

void StrokeCache::forget(const Algorithm::TopoUpdateInfo& info)
{
    // Added arcs matter as much as removed ones: a new spoke at a node can be a better
    // continuation than the one a cached stroke took there, or can lengthen a stroke that ended
    // there.
    for (const auto* list : {info.removedArcs, info.addedArcs, info.changedArcs})
        for (const TopoArc* arc : *list) {
            if (arc == nullptr)
                continue;
            const auto found = m_places.find(arc);
            if (found != m_places.end())
                drop(found->second.stroke);
            // Reads the arc's end nodes, which is why removed arcs must still exist when this
            // runs.
            for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
                const auto at = m_atNode.find(node);
                if (node == nullptr || at == m_atNode.end())
                    continue;
                // The whole list can go, since each stroke on it is dropped. The same ids may
                // remain in the lists of other nodes; drop ignores them there because the stroke
                // is no longer live.
                const std::vector<std::size_t> strokes = std::move(at->second);
                m_atNode.erase(at);
                for (std::size_t id : strokes)
                    drop(id);
            }
        }
}

// Retires a stroke but keeps its slot in m_strokes, because ids are indices into that vector and
// are never reused.
void StrokeCache::drop(std::size_t id)
{
    Stroke& stroke = m_strokes[id];
    if (!stroke.live)
        return;
    stroke.live = false;
    for (const TopoArc* arc : stroke.arcs) {
        const auto found = m_places.find(arc);
        // build may have pointed the arc to a newer stroke since; that place must stay.
        if (found != m_places.end() && found->second.stroke == id)
            m_places.erase(found);
    }
    // Swapping with an empty vector releases the storage, which clear would keep; dead slots stay
    // until the cache itself goes.
    std::vector<TopoArc*>().swap(stroke.arcs);
    std::vector<double>().swap(stroke.terms);
    std::vector<TopoNode*>().swap(stroke.nodes);
}

// Sums the terms as a walk begun at this arc would: its own term, then outward from its start,
// then outward from its end. Floating point addition depends on order, so this is what makes the
// result match to the last bit. For terms t0, t1, t2 and j = 1 the sum is t1 + t0 + t2 if the arc
// starts on the low side, else t1 + t2 + t0.
void StrokeCache::replay(const Stroke& stroke, std::size_t j, const TopoArc* arc, double& weight, int& type) const
{
    const std::size_t count = stroke.arcs.size();
    // Unambiguous because the nodes of a shared stroke are all distinct.
    const bool startLow = arc->getStartNode() == stroke.nodes[j];
    weight = stroke.terms[j];
    const auto low = [&]() {
        for (std::size_t m = j; m-- > 0;)
            weight += stroke.terms[m];
    };
    const auto high = [&]() {
        for (std::size_t m = j + 1; m < count; ++m)
            weight += stroke.terms[m];
    };
    if (startLow) {
        low();
        high();
    } else {
        high();
        low();
    }
    const bool lowSide = j > 0;
    const bool highSide = j + 1 < count;
    // Arcs of one stroke may be digitized in opposite directions, so the sides are swapped for an
    // arc that starts on the high side.
    type = startLow ? strokeType(lowSide, highSide, stroke.lowArrive, stroke.highArrive)
                    : strokeType(highSide, lowSide, stroke.highArrive, stroke.lowArrive);
}

// Walks the stroke once from this arc, start side first, then lays it out in one line from low to
// high. If the walk from c takes b and a at its start and d at its end, arcs becomes a, b, c, d
// and self is 2. nodes gets one entry more than arcs.
void StrokeCache::build(TopoArc* arc)
{
    StrokeState state;
    state.layer = arc->getLayerID();
    state.angleTolerance = m_angleTolerance;
    state.weight = lengthOf(arc) * straightness(arc);
    state.members.insert(arc);
    std::vector<TopoArc*> startArcs;
    std::vector<TopoArc*> endArcs;
    std::vector<TopoNode*> startNodes;
    std::vector<TopoNode*> endNodes;
    Step startLast;
    Step endLast;
    double startArrive = 0.0;
    double endArrive = 0.0;
    state.order = &startArcs;
    const bool atStart = extend(state, arc, arc->getStartNode(), startArrive, &startNodes, &startLast);
    state.order = &endArcs;
    const bool atEnd = extend(state, arc, arc->getEndNode(), endArrive, &endNodes, &endLast);

    const std::size_t id = m_strokes.size();
    m_strokes.emplace_back();
    // Taken after the append, which may move the vector's elements. The reference holds as long as
    // nothing more is appended.
    Stroke& stroke = m_strokes.back();
    // The start side was collected outward from the arc, so it is reversed to run towards it.
    stroke.arcs.assign(startArcs.rbegin(), startArcs.rend());
    stroke.arcs.push_back(arc);
    stroke.arcs.insert(stroke.arcs.end(), endArcs.begin(), endArcs.end());
    stroke.nodes.assign(startNodes.rbegin(), startNodes.rend());
    stroke.nodes.push_back(arc->getStartNode());
    stroke.nodes.push_back(arc->getEndNode());
    stroke.nodes.insert(stroke.nodes.end(), endNodes.begin(), endNodes.end());
    stroke.lowArrive = startLast.arrive;
    stroke.highArrive = endLast.arrive;
    const std::size_t self = startArcs.size();

    if (shared(stroke, self, startLast.inner && endLast.inner)) {
        for (TopoArc* member : stroke.arcs)
            stroke.terms.push_back(lengthOf(member) * straightness(member));
        // Each member gets a place without a result yet; weight fills it in through replay.
        // Earlier places of these arcs are overwritten.
        for (std::size_t m = 0; m < stroke.arcs.size(); ++m)
            m_places[stroke.arcs[m]] = Place{id, m, false, 0.0, 0};
    } else {
        // Keep the walk's own result for the arc alone.
        m_places[arc] = Place{id, self, true, state.weight, strokeType(atStart, atEnd, startArrive, endArrive)};
    }
    // Strokes that serve a single arc are registered too, since an edit at any node the walk
    // reached can change its outcome.
    for (TopoNode* node : stroke.nodes)
        if (node != nullptr)
            m_atNode[node].push_back(id);
}

// Tells whether each arc of the stroke would find the same stroke. The walk proved the links
// leading away from self, so the loop tests them in the opposite direction.
bool StrokeCache::shared(const Stroke& stroke, std::size_t self, bool endsReached) const
{
    // An end that could not be arrived at has no direction, so replay could not rely on lowArrive
    // or highArrive.
    if (!endsReached)
        return false;
    std::unordered_set<const TopoNode*> seen;
    for (const TopoNode* node : stroke.nodes)
        if (node == nullptr || !seen.insert(node).second)
            return false;
    const int layer = stroke.arcs[self]->getLayerID();
    // The link at nodes[m + 1] between arcs[m] and arcs[m + 1], the way
    // the walk did not go.
    for (std::size_t m = 0; m + 1 < stroke.arcs.size(); ++m) {
        // Below self the walk went from arcs[m + 1] to arcs[m], so the check goes upwards; from
        // self on it goes downwards. With self = 2, link 0 is tested from arc 0 to arc 1 and link
        // 2 from arc 3 to arc 2.
        const TopoArc* from = m < self ? stroke.arcs[m] : stroke.arcs[m + 1];
        const TopoArc* to = m < self ? stroke.arcs[m + 1] : stroke.arcs[m];
        const Step step = stepAt(from, stroke.nodes[m + 1], layer, m_angleTolerance,
                                 [from](const TopoArc* spoke) { return spoke == from; });
        if (step.taken != to)
            return false;
    }
    return true;
}

namespace {

// Per thinned layer, the features of one region.
typedef std::map<int, std::unordered_set<int> > RegionFeatures;

// An arc belongs to the region if its own id or one of its linked ids is listed for its layer. A
// layer without an entry has no arcs in the region.
bool inRegion(const TopoArc* arc, const RegionFeatures& features)
{
    const auto found = features.find(arc->getLayerID());
    if (found == features.end())
        return false;
    if (found->second.count(arc->getID()) != 0)
        return true;
    const AlgorithmVectorT<int>& links = arc->getLinkFIDs();
    // Only the odd positions 1, 3, 5 and so on are compared with the feature ids.
    for (std::size_t i = 1; i < links.size(); i += 2)
        if (found->second.count(links[i]) != 0)
            return true;
    return false;
}

// The settings chooseByStrokeWeight decides by. Arcs on kept layers are never cut. region is
// borrowed, and null opens all thinned arcs to the choice.
struct MeshRule {
    std::set<int> kept;
    int greatestThinned = 0;
    double meshLength = 0.0;
    const RegionFeatures* region = nullptr;
};

// Picks the arc whose removal closes the mesh, or null to leave the mesh alone. Meshes of one or
// two arcs have rules of their own, tried first; when these do not settle it, the lightest arc
// goes if the mesh is small enough or the arc light enough.
TopoArc* chooseByStrokeWeight(NetPolygon* mesh, double area, const MeshRule& rule, StrokeCache& strokes)
{
    const double m = rule.meshLength;
    const auto& arcs = mesh->getTopoArcs();
    TopoArc* best = nullptr;
    double bestWeight = kNoWeight;
    TopoArc* first = nullptr;
    int firstType = 0;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArc* arc = arcs[i];
        if (arc == nullptr || rule.kept.count(arc->getLayerID()) != 0)
            continue;
        if (rule.region != nullptr && !inRegion(arc, *rule.region))
            continue;
        int type = 0;
        // Lower layer numbers count for more and so are cut later: with 5 as the greatest thinned
        // layer, a stroke on layer 5 counts once and one on layer 3 three times.
        const double weight = strokes.weight(arc, type) *
                              (rule.greatestThinned - arc->getLayerID() + 1);
        // A mesh bounded by a single arc loses it below this limit whatever its area; with a mesh
        // length of 100 the limit is 300.
        if (arcs.size() == 1 && weight < 3.0 * m)
            return arc;
        if (arcs.size() == 2) {
            // If the first arc was skipped above, first stays null and the second is judged by the
            // general rule.
            if (i == 0) {
                first = arc;
                firstType = type;
            } else if (first != nullptr && first->getLayerID() == arc->getLayerID()) {
                // Two arcs of one layer are settled by stroke type and length alone. The second
                // goes if its type number is smaller and it is at most 4 m long; otherwise the
                // first goes if it is short enough, else the mesh stays.
                if (firstType > type && lengthOf(arc) <= 4.0 * m)
                    return arc;
                return lengthOf(first) <= 4.0 * m ? first : nullptr;
            }
        }
        if (weight < bestWeight) {
            best = arc;
            bestWeight = weight;
        }
    }
    // With m = 100, the area must be at most 1000 or the layer-scaled weight below 100.
    if (best != nullptr && (area <= 0.1 * m * m || bestWeight < m))
        return best;
    return nullptr;
}

void closeMeshes(Topology& topology, const MeshRule& rule, double areaLimit, bool merge)
{
    MeshQueue queue;
    queue.fill(topology);
    // Lives for this one mesh phase, so the dangle and single arc steps run before and after it
    // need not report their deletions to it.
    StrokeCache strokes(kStrokeAngle);
    // One update per mesh: the topology's lists close up once, at the end.
    const Topology::ListEditScope scope(&topology);
    while (!queue.empty() && areaLimit > queue.lastArea()) {
        double area = 0.0;
        NetPolygon* mesh = queue.pop(area);
        TopoArc* arc = chooseByStrokeWeight(mesh, area, rule, strokes);
        // The callback passes closeMesh's update records to the cache; without it, later meshes
        // would be judged by strokes that have since lost or gained arcs.
        if (arc != nullptr)
            closeMesh(topology, queue, mesh, arc, merge,
                      [&strokes](const Algorithm::TopoUpdateInfo& info) { strokes.forget(info); });
    }
}

} // namespace

// The uncached walk, whose results StrokeCache must reproduce: a change to the order of its sums
// or sides needs the same change in build and replay. stroke, if given, is appended to and not
// cleared: first the arc, then the start side outward, then the end side. A null arc weighs 0 and
// stands alone.
double RoadNetworkSimplifier::cacStrokeWeight(TopoArc* arc, double angleTolerance, int& type,
                                              std::vector<TopoArc*>* stroke)
{
    type = kStrokeAlone;
    if (arc == nullptr)
        return 0.0;
    StrokeState state;
    state.layer = arc->getLayerID();
    state.angleTolerance = angleTolerance;
    state.weight = lengthOf(arc) * straightness(arc);
    state.members.insert(arc);
    state.order = stroke;
    if (stroke != nullptr)
        stroke->push_back(arc);
    double startArrive = 0.0;
    double endArrive = 0.0;
    const bool atStart = extend(state, arc, arc->getStartNode(), startArrive);
    const bool atEnd = extend(state, arc, arc->getEndNode(), endArrive);
    type = strokeType(atStart, atEnd, startArrive, endArrive);
    return state.weight;
}

// Checks all input before the first edit, so a call with unusable arguments returns with the
// topology untouched. Then it runs dangles, single arcs, meshes, and the first two again, either
// once with the common values or once per region. Regions work in turn on the same topology, so
// later ones see what earlier ones removed.
void RoadNetworkSimplifier::simplifyNew(Topology& topology, const AlgorithmVectorT<int>& layerFlags,
                                        const AlgorithmVectorT<double>& values, const AlgorithmVectorT<char>& switches,
                                        const AlgorithmVectorT<AlgorithmVectorT<int> >& regionFIDs,
                                        const AlgorithmVectorT<double>& regionValues,
                                        const AlgorithmVectorT<char>& regionSwitches, double areaLimit,
                                        bool mergePseudoNodes)
{
    AlgorithmVectorT<int> thinned;
    MeshRule rule;
    for (std::size_t layer = 0; layer < layerFlags.size(); ++layer) {
        if (layerFlags[layer] != 0)
            thinned.push_back(static_cast<int>(layer));
        else
            rule.kept.insert(static_cast<int>(layer));
    }
    const bool regions = !regionValues.empty();
    if (values.size() < 3 || switches.size() < 3)
        return;
    // Also protects the division by thinned.size() below.
    if ((switches[kMeshEntry] != 0 || regions) && thinned.empty())
        return;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && (arc->getLayerID() < 0 || static_cast<std::size_t>(arc->getLayerID()) >= layerFlags.size()))
            return;
    // regionFIDs holds one list per thinned layer for each region in turn: 12 lists with 3 thinned
    // layers make 4 regions.
    const std::size_t regionCount = regions ? regionFIDs.size() / thinned.size() : 0;
    if (regions && (regionCount == 0 || regionValues.size() < 3 * regionCount || regionSwitches.size() < 3 * regionCount))
        return;
    // Layers were added in ascending order, so the last is the greatest.
    rule.greatestThinned = thinned.empty() ? 0 : thinned[thinned.size() - 1];

    if (topology.getNetPolygonsSize() == 0)
        topology.buildTopoPolygon();
    const bool meshes = topology.getNetPolygonsSize() != 0;

    if (!regions) {
        const auto steps = [&]() {
            if (switches[kDangleEntry] != 0)
                TopoArcDelete::dangleArcDelete(&topology, values[kDangleEntry], thinned);
            if (switches[kSingleEntry] != 0)
                TopoArcDelete::singleArcDelete(&topology, values[kSingleEntry], thinned);
        };
        steps();
        if (switches[kMeshEntry] != 0 && meshes) {
            rule.meshLength = values[kMeshEntry];
            closeMeshes(topology, rule, areaLimit, mergePseudoNodes);
            steps();
        }
        return;
    }

    const std::size_t layers = thinned.size();
    for (std::size_t r = 0; r < regionCount; ++r) {
        AlgorithmVectorT<AlgorithmVectorT<int> > lists;
        RegionFeatures features;
        for (std::size_t k = 0; k < layers; ++k) {
            // Region 1 with 3 thinned layers finds its list for k = 2 at index 5.
            const AlgorithmVectorT<int>& list = regionFIDs[r * layers + k];
            lists.push_back(list);
            features[thinned[k]].insert(list.begin(), list.end());
        }
        // Three values and three switches per region, indexed by the same entries as the common
        // ones; region 2 uses 6 to 8.
        const double* value = &regionValues[3 * r];
        const char* on = &regionSwitches[3 * r];
        const auto steps = [&]() {
            AlgorithmVectorT<Algorithm::TopoArc*> unrecorded;
            if (on[kDangleEntry] != 0)
                TopoArcDelete::dangleArcDelete(unrecorded, &topology, value[kDangleEntry], thinned, lists, nullptr,
                                               true, 0.0, kRegionDangleAngle, kRegionDangleStyle, 0.0, false);
            if (on[kSingleEntry] != 0)
                TopoArcDelete::singleArcDelete(unrecorded, &topology, value[kSingleEntry], thinned, lists, nullptr,
                                               true, 0.0, false);
        };
        steps();
        if (on[kMeshEntry] != 0 && meshes) {
            rule.meshLength = value[kMeshEntry];
            rule.region = &features;
            closeMeshes(topology, rule, areaLimit, mergePseudoNodes);
            // features ends with this pass of the loop, so the rule must not keep pointing to it.
            rule.region = nullptr;
            steps();
        }
    }
}

} // namespace CartoKernel
} // namespace Vel
