// Thinning by stroke weight: dangles and isolated arcs of the thinned
// layers go first, then each small mesh loses the arc whose stroke (the
// arcs of its layer it continues into without turning much) weighs least,
// and the dangles and isolated arcs left behind go again; optionally region
// by region with each region's own lengths and features.

#include <CartoKernel/network/RoadNetworkSimplifier.h>

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "MeshQueue.h"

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

constexpr double kStrokeAngle = 0.6;
// A turn this small continues the stroke without looking further.
constexpr double kStraightOn = 0.05;
constexpr double kFullTurn = 6.2831852;
constexpr double kHalfTurn = 3.1415926;
constexpr double kThroughTolerance = 0.5;
constexpr double kNoWeight = 999999999999.0;
// Full-form deletion settings of the region steps.
constexpr double kRegionDangleAngle = 0.6;
constexpr std::uint64_t kRegionDangleStyle = 1;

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
    if (arc->getStartNode() == node) {
        for (std::size_t i = 1; i < n; ++i)
            if (!(arc->getPoint(i) == at)) {
                out = arc->getPoint(i);
                return true;
            }
        return false;
    }
    for (std::size_t i = n - 1; i-- > 0;)
        if (!(arc->getPoint(i) == at)) {
            out = arc->getPoint(i);
            return true;
        }
    return false;
}

struct StrokeState {
    int layer = 0;
    double angleTolerance = 0.0;
    double weight = 0.0;
    std::unordered_set<const TopoArc*> members;
    std::vector<TopoArc*>* order = nullptr;
};

// Grows the stroke from the arc through the node; true when it took at
// least one arc. lastArrive receives the arriving direction at the last
// node reached.
bool extend(StrokeState& state, TopoArc* arc, TopoNode* node, double& lastArrive)
{
    bool extended = false;
    TopoArc* current = arc;
    while (node != nullptr) {
        Point inner;
        if (!innerPointAt(current, node, inner))
            break;
        const double arrive = GeometryAlgorithm::cacOrientationAngle(inner, node->getPoint(),
                                                                     GeometryAlgorithm::GeoALG_ZERO);
        lastArrive = arrive;
        TopoArc* taken = nullptr;
        double least = 0.0;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr || state.members.count(spoke) != 0 || spoke->getLayerID() != state.layer)
                continue;
            Point next;
            if (!innerPointAt(spoke, node, next))
                continue;
            const double leave =
                GeometryAlgorithm::cacOrientationAngle(node->getPoint(), next, GeometryAlgorithm::GeoALG_ZERO);
            const double deviation = std::fabs(leave - arrive);
            if (deviation > state.angleTolerance && deviation < kFullTurn - state.angleTolerance)
                continue;
            if (deviation <= kStraightOn) {
                taken = spoke;
                break;
            }
            if (taken == nullptr || deviation < least) {
                taken = spoke;
                least = deviation;
            }
        }
        if (taken == nullptr)
            break;
        state.members.insert(taken);
        if (state.order != nullptr)
            state.order->push_back(taken);
        state.weight += lengthOf(taken) * straightness(taken);
        extended = true;
        node = taken->getStartNode() == node ? taken->getEndNode() : taken->getStartNode();
        current = taken;
    }
    return extended;
}

// Per thinned layer, the features of one region.
typedef std::map<int, std::unordered_set<int> > RegionFeatures;

bool inRegion(const TopoArc* arc, const RegionFeatures& features)
{
    const auto found = features.find(arc->getLayerID());
    if (found == features.end())
        return false;
    if (found->second.count(arc->getID()) != 0)
        return true;
    const AlgorithmVectorT<int>& links = arc->getLinkFIDs();
    for (std::size_t i = 1; i < links.size(); i += 2)
        if (found->second.count(links[i]) != 0)
            return true;
    return false;
}

struct MeshRule {
    std::set<int> kept;
    int greatestThinned = 0;
    double meshLength = 0.0;
    const RegionFeatures* region = nullptr;
};

TopoArc* chooseByStrokeWeight(NetPolygon* mesh, double area, const MeshRule& rule)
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
        const double weight = RoadNetworkSimplifier::cacStrokeWeight(arc, kStrokeAngle, type) *
                              (rule.greatestThinned - arc->getLayerID() + 1);
        if (arcs.size() == 1 && weight < 3.0 * m)
            return arc;
        if (arcs.size() == 2) {
            if (i == 0) {
                first = arc;
                firstType = type;
            } else if (first != nullptr && first->getLayerID() == arc->getLayerID()) {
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
    if (best != nullptr && (area <= 0.1 * m * m || bestWeight < m))
        return best;
    return nullptr;
}

void closeMeshes(Topology& topology, const MeshRule& rule, double areaLimit, bool merge)
{
    MeshQueue queue;
    queue.fill(topology);
    // One update per mesh: the topology's lists close up once, at the end.
    const Topology::ListEditScope scope(&topology);
    while (!queue.empty() && areaLimit > queue.lastArea()) {
        double area = 0.0;
        NetPolygon* mesh = queue.pop(area);
        TopoArc* arc = chooseByStrokeWeight(mesh, area, rule);
        if (arc != nullptr)
            closeMesh(topology, queue, mesh, arc, merge);
    }
}

} // namespace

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
    if (atStart && atEnd)
        type = std::fabs(startArrive - endArrive - kHalfTurn) <= kThroughTolerance ? kStrokeThrough : kStrokeBent;
    else if (atStart || atEnd)
        type = kStrokeOneSide;
    return state.weight;
}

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
    if ((switches[kMeshEntry] != 0 || regions) && thinned.empty())
        return;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && (arc->getLayerID() < 0 || static_cast<std::size_t>(arc->getLayerID()) >= layerFlags.size()))
            return;
    const std::size_t regionCount = regions ? regionFIDs.size() / thinned.size() : 0;
    if (regions && (regionCount == 0 || regionValues.size() < 3 * regionCount || regionSwitches.size() < 3 * regionCount))
        return;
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
            const AlgorithmVectorT<int>& list = regionFIDs[r * layers + k];
            lists.push_back(list);
            features[thinned[k]].insert(list.begin(), list.end());
        }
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
            rule.region = nullptr;
            steps();
        }
    }
}

} // namespace CartoKernel
} // namespace Vel
