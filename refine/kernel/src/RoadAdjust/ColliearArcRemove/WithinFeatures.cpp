// Collinear arc removal, first phase: parts of one feature that run over
// each other.

#include <RefineKernel/RoadAdjust/ColliearArcRemove.h>

#include "CollinearArcDetail.h"

#include "../../RoadShape/RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Geometries::Geometry;
using namespace CollinearArcDetail;

namespace {

// Two arcs of one feature are alike in length, and the one lies in the
// other's buffer, for this share.
const double kWithinFeatureShare = 0.8;

// The shorter over the longer of the two lengths (1 for two empty lines).
double lengthRatio(double a, double b)
{
    const double longer = std::max(a, b);
    return longer > 0.0 ? std::min(a, b) / longer : 1.0;
}

} // namespace

bool ColliearArcRemove::deleteWithinFeatures()
{
    const std::uint64_t features = m_arcFilter->getEntityCount();
    ArcList doomed;
    Algorithm::TopoSerialSet<TopoArc> listed;
    std::vector<ArcPair> adjacent;
    std::vector<ArcPair> others;
    for (std::uint64_t position = 0; position < features; ++position) {
        if (position >= m_arcFilter->getEntityCount())
            continue;
        int featureId = 0;
        int layerId = 0;
        ArcList arcs;
        m_arcFilter->getEntityInfo(position, featureId, layerId, arcs);
        adjacent.clear();
        others.clear();
        calcPossibleArcPairs(layerId, featureId, arcs, adjacent, others);
        if (adjacent.empty() && others.empty())
            continue;
        ArcList chosen;
        selectDeleteArc(layerId, featureId, adjacent, others, chosen);
        // An arc of several features may be chosen for each.
        for (TopoArc* arc : chosen)
            if (listed.insert(arc).second)
                doomed.push_back(arc);
    }
    return deleteArcs(doomed, nullptr, nullptr) != 0;
}

bool ColliearArcRemove::isCollinearArc(const TopoArc* a, const TopoArc* b, const Geometry* buffer)
{
    return lengthRatio(RoadShapeDetail::lineLength(a), RoadShapeDetail::lineLength(b)) >= kWithinFeatureShare &&
           cacInsideRatio(buffer, b->getLineString()) >= kWithinFeatureShare;
}

bool ColliearArcRemove::calcPossibleArcPairs(int /*layerId*/, int /*featureId*/, const ArcList& arcs,
                                             std::vector<ArcPair>& adjacent, std::vector<ArcPair>& others)
{
    std::vector<TopoArc*> list;
    for (TopoArc* arc : arcs)
        if (arc != nullptr && arc->getLineString() != nullptr)
            list.push_back(arc);
    if (list.size() < 2)
        return false;
    // The arcs a buffer finds are taken in creation order.
    std::vector<TopoArc*> byCreation(list);
    std::sort(byCreation.begin(), byCreation.end(), Algorithm::TopoSerialLess());

    std::unordered_set<const TopoArc*> paired;
    for (std::size_t k = 0; k + 1 < list.size(); ++k) {
        TopoArc* a = list[k];
        if (paired.count(a) != 0)
            continue;
        // A pair needs an arc of like length within reach of the buffer:
        // without one the buffer is not built.
        const double lengthA = RoadShapeDetail::lineLength(a);
        const Geometries::Envelope reach = bufferReach(a);
        const bool partnerPossible = std::any_of(byCreation.begin(), byCreation.end(), [&](const TopoArc* b) {
            return b != a && paired.count(b) == 0 && lengthRatio(lengthA, RoadShapeDetail::lineLength(b)) >= kWithinFeatureShare &&
                   reach.intersect(b->getEnvelope());
        });
        if (!partnerPossible)
            continue;

        double distance = 0.0;
        const Algorithm::OwnedGeometry<Geometry> buffer(calcLineBuffer(a->getLineString(), &distance));
        if (!buffer)
            continue;
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(buffer.get());
        const Geometries::Envelope area = buffer->getEnvelope();
        std::vector<TopoArc*> found;
        for (TopoArc* b : byCreation)
            if (area.intersect(b->getEnvelope()) &&
                GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, b->getLineString()))
                found.push_back(b);
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        if (found.size() < 2)
            continue;
        for (TopoArc* b : found) {
            if (b == a || paired.count(b) != 0 || !isCollinearArc(a, b, buffer.get()))
                continue;
            (cacConnectType(a, b) != 0 ? adjacent : others).push_back(ArcPair(a, b));
            paired.insert(a);
            paired.insert(b);
        }
    }
    return true;
}

void ColliearArcRemove::selectDeleteArc(int layerId, int featureId, std::vector<ArcPair>& adjacent,
                                        std::vector<ArcPair>& others, ArcList& out) const
{
    const Feature feature(layerId, featureId);
    Algorithm::TopoSerialSet<TopoArc> chosen;
    const auto choose = [&](TopoArc* arc) {
        if (chosen.insert(arc).second)
            out.push_back(arc);
    };
    // Takes the first pair holding the arc off its list, adjacent pairs
    // first; false when none holds it.
    const auto takePairOf = [&](const TopoArc* arc, ArcPair& pair) {
        for (std::vector<ArcPair>* list : {&adjacent, &others})
            for (auto it = list->begin(); it != list->end(); ++it)
                if (it->first == arc || it->second == arc) {
                    pair = *it;
                    list->erase(it);
                    return true;
                }
        return false;
    };

    while (!adjacent.empty() || !others.empty()) {
        ArcPair current;
        TopoArc* deleted = nullptr;
        if (adjacent.empty()) {
            current = others.back();
            others.pop_back();
            deleted = RoadShapeDetail::lineLength(current.second) < RoadShapeDetail::lineLength(current.first) ? current.second : current.first;
        } else {
            current = adjacent.back();
            adjacent.pop_back();
            deleted = selectAdjacentDeleteArc(current, feature);
        }
        choose(deleted);
        // Every step takes a pair off the lists, so the chain ends.
        TopoArc* next = getNextDeleteArc(current, deleted, adjacent, others);
        while (next != nullptr) {
            choose(next);
            if (!takePairOf(next, current))
                break;
            next = getNextDeleteArc(current, next, adjacent, others);
        }
    }
}

} // namespace RefineKernel
} // namespace Vel
