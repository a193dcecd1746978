// Single and island arc deletion: everything to delete is collected first
// (ordered by creation serial, so runs repeat exactly) and removed from the
// topology in one incremental update.

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "TopoArcDeleteDetail.h"

#include <CartoKernel/index/PolygonIdentify.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;

namespace ArcDeleteDetail {

namespace {

bool usable(Topology* topology)
{
    if (topology == nullptr)
        return false;
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            return true;
    return false;
}

bool passesRestriction(const TopoArc* arc, const RestrictionContext& context)
{
    if (context.layers.empty())
        return true;
    const int matched = matchRestrictLayer(arc, context.layers);
    return matched != -1 && passFeatureWhitelist(arc, matched, context);
}

bool pointHit(PointIndex* index, const TopoNode* node)
{
    if (index == nullptr || node == nullptr)
        return false;
    const double* at = node->getPoint().getArray();
    return !index->searchRect(at, at).empty();
}

void deleteArcs(Topology* topology, const ArcSet& arcs, bool removePseudoNode, AlgorithmVectorT<TopoArc*>* record)
{
    if (arcs.empty())
        return;
    AlgorithmVectorT<TopoArc*> list;
    for (TopoArc* arc : arcs) {
        list.push_back(arc);
        if (record != nullptr) {
            TopoArc* copy = arc->clone();
            Algorithm::TopologyUtil::setTopoNull(copy);
            record->push_back(copy);
        }
    }
    topology->updateDeleteArc(list, removePseudoNode);
}

// --- Single arcs -------------------------------------------------------------

bool isIsolatedEnd(const TopoArc* arc)
{
    const std::size_t s = degree(arc->getStartNode());
    const std::size_t e = degree(arc->getEndNode());
    if (arc->getStartNode() == arc->getEndNode())
        return s == 1;
    return (s == 1 && e == 1) || (s == 1 && e == 2) || (s == 2 && e == 1);
}

void collectSingleArcs(const AlgorithmVectorT<TopoArc*>& arcs, ArcSet& out, double limit,
                       const RestrictionContext& context)
{
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
            continue;
        if (!passesRestriction(arc, context) || !isIsolatedEnd(arc))
            continue;
        if (cacRestrictedLengthOfDangleArc(arc, context.layers) < limit)
            out.insert(arc);
    }
}

// Candidates spared by a point of interest move from out to spared.
void collectDeletableSingleArcs(const AlgorithmVectorT<TopoArc*>& arcs, ArcSet& out, ArcSet& spared, double limit,
                                const RestrictionContext& context, PointIndex* index, double poiLength)
{
    collectSingleArcs(arcs, out, limit, context);
    if (out.empty() || index == nullptr)
        return;
    for (auto it = out.begin(); it != out.end();) {
        TopoArc* arc = *it;
        const bool hit = pointHit(index, arc->getStartNode()) || pointHit(index, arc->getEndNode());
        if (hit && (!(poiLength > 0.0) || cacRestrictedLengthOfDangleArc(arc, context.layers) > poiLength)) {
            spared.insert(arc);
            it = out.erase(it);
        } else {
            ++it;
        }
    }
}

// --- Islands -------------------------------------------------------------------

// Length limit L and area limit A: 1 length only, 2 area only, 3 both, 0 none.
int islandMode(double lengthLimit, double areaLimit)
{
    if (lengthLimit > 0.0 && areaLimit > 0.0)
        return 3;
    if (lengthLimit > 0.0 && areaLimit == 0.0)
        return 1;
    if (lengthLimit == 0.0 && areaLimit > 0.0)
        return 2;
    return 0;
}

struct IslandLimits {
    int mode = 0;
    double length = 0.0;
    double area = 0.0;
    bool attached = false;
};

double ringArea(const TopoArc* arc)
{
    if (arc->getLineString() == nullptr)
        return 0.0;
    Geometries::LinearRing* ring = Geometries::GeometryFactory::createLinearRing(arc->getLineString()->getPoints());
    const double area = ring->getAera();
    Geometries::GeometryFactory::destoryGeometry(ring);
    return area;
}

template <class Arcs> double loopArea(const Arcs& loop)
{
    NetPolygon* face = NetPolygon::createNetPolygon();
    for (TopoArc* arc : loop)
        face->addArc(arc);
    const Geometries::Polygon* polygon = face->getPolygon();
    const double area = polygon == nullptr ? 0.0 : polygon->getAera();
    NetPolygon::destroyNetPolygon(face);
    return area;
}

void measureLoop(const AlgorithmVectorT<TopoArc*>& loop, int mode, double& length, double& area)
{
    if ((mode & 1) != 0)
        length = sumArcLengths(loop);
    if ((mode & 2) != 0)
        area = loopArea(loop);
}

TopoNode* otherEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

bool findPseudoNodeLoop(TopoArc* arc, const IslandLimits& limits, AlgorithmVectorT<TopoArc*>& loop, double& length,
                        double& area)
{
    loop.clear();
    TopoArcDelete::getFalseDangleArc(arc, arc->getStartNode(), loop);
    if (loop.size() < 2)
        return false;
    TopoArc* last = loop.back();
    if (degree(last->getStartNode()) == 2 && degree(last->getEndNode()) == 2 &&
        (last->getStartNode() == arc->getEndNode() || last->getEndNode() == arc->getEndNode())) {
        measureLoop(loop, limits.mode, length, area);
        return true;
    }
    if (!limits.attached)
        return false;
    AlgorithmVectorT<TopoArc*> back;
    TopoArcDelete::getFalseDangleArc(arc, arc->getEndNode(), back);
    if (back.size() < 2)
        return false;
    TopoArc* last2 = back.back();
    for (TopoNode* meet : {last->getStartNode(), last->getEndNode()}) {
        if (meet != last2->getStartNode() && meet != last2->getEndNode())
            continue;
        if (degree(otherEnd(last, meet)) == 2 && degree(otherEnd(last2, meet)) == 2) {
            for (std::size_t i = 1; i < back.size(); ++i)
                loop.push_back(back[i]);
            measureLoop(loop, limits.mode, length, area);
            return true;
        }
    }
    return false;
}

bool findTwoArcLoop(TopoArc* arc, TopoNode* node, const IslandLimits& limits, AlgorithmVectorT<TopoArc*>& loop,
                    double& length, double& area)
{
    TopoArc* other = nullptr;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != arc)
            other = spoke;
    if (other == nullptr)
        return false;
    const TopoNode* far = otherEnd(arc, node);
    for (const TopoArc* spoke : far->getArcSpokes())
        if (spoke == other) {
            loop.clear();
            loop.push_back(arc);
            loop.push_back(other);
            measureLoop(loop, limits.mode, length, area);
            return true;
        }
    return false;
}

bool passesLimits(const IslandLimits& limits, double length, double area)
{
    switch (limits.mode) {
    case 1:
        return length < limits.length;
    case 2:
        return area < limits.area;
    case 3:
        return length < limits.length && area < limits.area;
    default:
        return false;
    }
}

// Accepts the loop of the arc; loop receives its arcs whenever a loop was
// found (accepted or not), so that rejected loops can be remembered.
bool testIslandArc(TopoArc* arc, const IslandLimits& limits, AlgorithmVectorT<TopoArc*>& loop)
{
    const unsigned char type = TopoArcDelete::getTopoArcType(arc);
    double length = 0.0;
    double area = 0.0;
    loop.clear();
    if (type == 0 || (type == 3 && limits.attached)) {
        length = lengthOf(arc);
        if ((limits.mode & 2) != 0)
            area = ringArea(arc);
        loop.push_back(arc);
        return passesLimits(limits, length, area);
    }
    if (type == 0xFF)
        return false;
    TopoNode* start = arc->getStartNode();
    TopoNode* end = arc->getEndNode();
    if (degree(start) < 2 || degree(end) < 2)
        return false;
    bool found = false;
    if (degree(start) == 2 && degree(end) == 2)
        found = findPseudoNodeLoop(arc, limits, loop, length, area);
    if (!found && limits.attached) {
        if (degree(start) == 2)
            found = findTwoArcLoop(arc, start, limits, loop, length, area);
        if (!found && degree(end) == 2)
            found = findTwoArcLoop(arc, end, limits, loop, length, area);
    }
    if (!found) {
        loop.clear();
        return false;
    }
    return passesLimits(limits, length, area);
}

// Arcs of loops already measured and rejected are skipped: a ring of n arcs
// is walked once instead of n times.
void collectIslandArcs(const AlgorithmVectorT<TopoArc*>& arcs, ArcSet& set, const RestrictionContext& context,
                       const IslandLimits& limits)
{
    std::set<const TopoArc*> rejected;
    AlgorithmVectorT<TopoArc*> loop;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || set.count(arc) != 0 || rejected.count(arc) != 0)
            continue;
        if (!passesRestriction(arc, context))
            continue;
        if (testIslandArc(arc, limits, loop)) {
            set.insert(loop.begin(), loop.end());
        } else if (loop.size() > 1) {
            rejected.insert(loop.begin(), loop.end());
        }
    }
}

void filterIslandsByPOI(ArcSet& set, PointIndex* index, double poiLength)
{
    if (set.empty() || index == nullptr)
        return;
    for (auto it = set.begin(); it != set.end();) {
        const TopoArc* arc = *it;
        const bool keep = !pointHit(index, arc->getStartNode()) ||
                          (poiLength > 0.0 && poiLength > TopoArcDelete::cacLengthOfDangleArc(arc));
        it = keep ? std::next(it) : set.erase(it);
    }
}

void collectIslandArcsByGeometries(Topology* topology, ArcSet& set, const RestrictionContext& context,
                                   const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, int relation,
                                   const IslandLimits& limits)
{
    if (geometries.empty()) {
        collectIslandArcs(topology->getTopoArcs(), set, context, limits);
        return;
    }
    ArcSet found;
    AlgorithmVectorT<TopoArc*> loop;
    for (const Geometries::Geometry* geometry : geometries) {
        if (geometry == nullptr)
            continue;
        for (TopoArc* arc : topology->searchTopoArcs(geometry->getEnvelope())) {
            if (arc == nullptr || found.count(arc) != 0 || matchRestrictLayer(arc, context.layers) == -1)
                continue;
            if (!testIslandArc(arc, limits, loop))
                continue;
            bool related = false;
            if (loop.size() == 1) {
                related = PolygonIdentify::cacGeometryRelate(geometry, arc->getLineString(), relation);
            } else {
                NetPolygon* face = NetPolygon::createNetPolygon();
                for (TopoArc* a : loop)
                    face->addArc(a);
                if (const Geometries::Polygon* polygon = face->getPolygon()) {
                    Geometries::Geometry* copy = polygon->clone();
                    related = PolygonIdentify::cacGeometryRelate(geometry, copy, relation);
                    Geometries::GeometryFactory::destoryGeometry(copy);
                }
                NetPolygon::destroyNetPolygon(face);
            }
            if (related)
                found.insert(loop.begin(), loop.end());
        }
    }
    set.insert(found.begin(), found.end());
}

} // namespace

} // namespace ArcDeleteDetail

using namespace ArcDeleteDetail;

bool TopoArcDelete::singleArcDelete(Topology* topology, double lengthLimit, AlgorithmVectorT<int>& restrictLayers)
{
    if (!usable(topology) || !(lengthLimit > 0.0))
        return false;
    RestrictionContext context = buildRestrictionContext(restrictLayers, nullptr);
    ArcSet found;
    collectSingleArcs(topology->getTopoArcs(), found, lengthLimit, context);
    deleteArcs(topology, found, true, nullptr);
    return true;
}

bool TopoArcDelete::singleArcDelete(Topology* topology, double lengthLimit, AlgorithmVectorT<int>& restrictLayers,
                                    Geometries::GeoVectorT<Geometries::Geometry*>& restrictGeometries, int relation)
{
    if (!usable(topology) || !(lengthLimit > 0.0))
        return false;
    RestrictionContext context = buildRestrictionContext(restrictLayers, nullptr);
    ArcSet found;
    if (restrictGeometries.empty()) {
        collectSingleArcs(topology->getTopoArcs(), found, lengthLimit, context);
    } else {
        for (const Geometries::Geometry* geometry : restrictGeometries) {
            if (geometry == nullptr)
                continue;
            for (TopoArc* arc : topology->searchTopoArcs(geometry->getEnvelope())) {
                if (arc == nullptr || found.count(arc) != 0 || matchRestrictLayer(arc, context.layers) == -1)
                    continue;
                if (getTopoArcType(arc) == 1 && lengthOf(arc) < lengthLimit &&
                    PolygonIdentify::cacGeometryRelate(geometry, arc->getLineString(), relation))
                    found.insert(arc);
            }
        }
    }
    deleteArcs(topology, found, true, nullptr);
    return true;
}

bool TopoArcDelete::singleArcDelete(AlgorithmVectorT<TopoArc*>& removedArcs, Topology* topology, double lengthLimit,
                                    AlgorithmVectorT<int>& restrictLayers,
                                    AlgorithmVectorT<AlgorithmVectorT<int> >& restrictFeatures, PointIndex* pointIndex,
                                    bool removePseudoNode, double poiLength, bool recordRemoved)
{
    if (!usable(topology) || !(lengthLimit > 0.0))
        return false;
    const RestrictionContext context = buildRestrictionContext(restrictLayers, &restrictFeatures);
    ArcSet candidates;
    ArcSet spared;
    collectDeletableSingleArcs(topology->getTopoArcs(), candidates, spared, lengthLimit, context, pointIndex,
                               poiLength);
    ArcSet doomed;
    for (TopoArc* candidate : candidates) {
        TopoNode* far = degree(candidate->getStartNode()) == 1 ? candidate->getEndNode() : candidate->getStartNode();
        AlgorithmVectorT<TopoArc*> chain;
        getFalseDangleArc(candidate, far, chain);
        if (chain.empty())
            continue;
        TopoArc* last = chain.back();
        if (degree(last->getStartNode()) != 1 && degree(last->getEndNode()) != 1)
            continue;
        // A point of interest at the line's other end spares the whole line,
        // not only the arc that touches it.
        if (spared.count(last) != 0)
            continue;
        for (TopoArc* arc : chain) {
            if (matchRestrictLayer(arc, context.layers) == -1)
                break;
            doomed.insert(arc);
        }
    }
    deleteArcs(topology, doomed, removePseudoNode, recordRemoved ? &removedArcs : nullptr);
    return true;
}

bool TopoArcDelete::islandArcDelete(Topology* topology, AlgorithmVectorT<int>& restrictLayers, double lengthLimit,
                                    double areaLimit, bool attachedLoops)
{
    IslandLimits limits{islandMode(lengthLimit, areaLimit), lengthLimit, areaLimit, attachedLoops};
    if (!usable(topology) || limits.mode == 0)
        return false;
    const RestrictionContext context = buildRestrictionContext(restrictLayers, nullptr);
    ArcSet found;
    collectIslandArcs(topology->getTopoArcs(), found, context, limits);
    deleteArcs(topology, found, true, nullptr);
    return true;
}

bool TopoArcDelete::islandArcDelete(Topology* topology, AlgorithmVectorT<int>& restrictLayers,
                                    Geometries::GeoVectorT<Geometries::Geometry*>& restrictGeometries, int relation,
                                    double lengthLimit, double areaLimit, bool attachedLoops)
{
    IslandLimits limits{islandMode(lengthLimit, areaLimit), lengthLimit, areaLimit, attachedLoops};
    if (!usable(topology) || limits.mode == 0)
        return false;
    const RestrictionContext context = buildRestrictionContext(restrictLayers, nullptr);
    ArcSet found;
    collectIslandArcsByGeometries(topology, found, context, restrictGeometries, relation, limits);
    deleteArcs(topology, found, true, nullptr);
    return true;
}

bool TopoArcDelete::islandArcDelete(AlgorithmVectorT<TopoArc*>& removedArcs, Topology* topology,
                                    AlgorithmVectorT<int>& restrictLayers,
                                    AlgorithmVectorT<AlgorithmVectorT<int> >& restrictFeatures, double lengthLimit,
                                    double areaLimit, bool attachedLoops, PointIndex* pointIndex,
                                    bool removePseudoNode, double poiLength, bool recordRemoved)
{
    IslandLimits limits{islandMode(lengthLimit, areaLimit), lengthLimit, areaLimit, attachedLoops};
    if (!usable(topology) || limits.mode == 0)
        return false;
    const RestrictionContext context = buildRestrictionContext(restrictLayers, &restrictFeatures);
    ArcSet found;
    collectIslandArcs(topology->getTopoArcs(), found, context, limits);
    filterIslandsByPOI(found, pointIndex, poiLength);
    ArcSet doomed;
    for (TopoArc* arc : found)
        if (context.layers.empty() || isWhollyRestricted(arc, context.layers))
            doomed.insert(arc);
    deleteArcs(topology, doomed, removePseudoNode, recordRemoved ? &removedArcs : nullptr);
    return true;
}

} // namespace CartoKernel
} // namespace Vel
