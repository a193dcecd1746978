// Removal passes that thin a road topology in place.

#include <ArcCalc/TopoHelper.h>

#include "StrokeLine.h"

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculationComplex.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>

namespace Vel {
namespace ArcCalc {

namespace {

typedef SpatialCalc::GeoSpatialCaculationComplex Complex;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;

typedef Algorithm::OwnedGeometry<Geometries::LineString> OwnedLine;

double lengthOf(const TopoArc* arc)
{
    return arc->getLineString()->getLength();
}

bool inMask(TopoHelper::TopoArcType type, int mask)
{
    const int bits = mask & (TopoHelper::IslandPure | TopoHelper::IslandLink | TopoHelper::Alone | TopoHelper::Broken);
    return (bits & type) != 0;
}

bool listed(const Algorithm::AlgorithmVectorT<int>& layerIDs, int layer)
{
    for (int id : layerIDs)
        if (id == layer)
            return true;
    return false;
}

double netArea(const NetPolygon* polygon)
{
    const Geometries::Polygon* shape = polygon->getPolygon();
    return shape != nullptr ? shape->getAera() : 0;
}

// Scans the arcs in list order and deletes the arc that pick names for each
// scanned arc with a line (null: none), until a scan deletes nothing. With
// restart, every deletion starts the scan again from the front; else the
// scan goes on behind the scanned arc. Returns the count of deletions.
template <class Pick>
int deletePicked(Algorithm::Topology& topology, bool restart, bool psudoNode, Pick pick)
{
    int count = 0;
    bool deleted = true;
    while (deleted && topology.getTopoArcsSize() > 0) {
        deleted = false;
        auto& arcs = topology.getTopoArcs();
        std::size_t i = 0;
        while (i < arcs.size()) {
            TopoArc* arc = arcs[i];
            TopoArc* victim = arc != nullptr && arc->getLineString() != nullptr ? pick(arc) : nullptr;
            if (victim == nullptr) {
                ++i;
                continue;
            }
            topology.updateDeleteArc(victim, psudoNode);
            ++count;
            deleted = true;
            if (restart)
                break;
            // The list closed up over a deleted arc: the same position may
            // now hold the next one.
            if (i < arcs.size() && arcs[i] == arc)
                ++i;
        }
    }
    return count;
}

} // namespace

int TopoHelper::RemoveTopoArc(Topology* topology, int mask, double maxLength, bool psudoNode)
{
    if (topology == nullptr || maxLength <= 0)
        return 0;
    // A deletion that may change a neighbour's class ends the pass at once.
    const bool restart = (mask & (IslandLink | Broken)) != 0;
    return deletePicked(*topology, restart, psudoNode, [mask, maxLength](TopoArc* arc) {
        return inMask(GetTopoArcType(arc), mask) && lengthOf(arc) <= maxLength ? arc : nullptr;
    });
}

int TopoHelper::RemoveTopoArc_IslandPure(Topology* topology, double maxLength)
{
    return RemoveTopoArc(topology, IslandPure, maxLength, true);
}

int TopoHelper::RemoveTopoArc_IslandLink(Topology* topology, double maxLength, bool psudoNode)
{
    return RemoveTopoArc(topology, IslandLink, maxLength, psudoNode);
}

int TopoHelper::RemoveTopoArc_Alone(Topology* topology, double maxLength)
{
    return RemoveTopoArc(topology, Alone, maxLength, true);
}

int TopoHelper::RemoveTopoArc_Broken(Topology* topology, double maxLength, bool psudoNode)
{
    return RemoveTopoArc(topology, Broken, maxLength, psudoNode);
}

int TopoHelper::RemoveTopoArc_Main_ByExtention(Topology* topology, double maxLength, double angleTolerance,
                                               bool psudoNode)
{
    if (topology == nullptr || maxLength <= 0)
        return 0;
    return deletePicked(*topology, true, psudoNode, [maxLength, angleTolerance](TopoArc* arc) {
        return GetTopoArcType(arc) == Main && lengthOf(arc) <= maxLength &&
                       GetExtentionType(arc, angleTolerance) == AtNone
                   ? arc
                   : nullptr;
    });
}

int TopoHelper::RemoveTopoArc_Main_ByNetPolygonArea(Topology* topology, double maxArea, double angleTolerance,
                                                    bool onlyWithoutExtention, bool psudoNode)
{
    if (topology == nullptr || maxArea <= 0)
        return 0;
    int count = 0;
    for (;;) {
        TopoArc* found = nullptr;
        for (NetPolygon* polygon : topology->getNetPolygons()) {
            if (polygon == nullptr || polygon->getPolygon() == nullptr || polygon->getTopoArcs().empty())
                continue;
            const double area = netArea(polygon);
            if (area == 0 || area > maxArea)
                continue;
            double smallest = SpatialCalc::ConstValue::MAXVALUE;
            for (TopoArc* arc : polygon->getTopoArcs()) {
                if (arc->getLineString() == nullptr)
                    continue;
                if (onlyWithoutExtention && GetExtentionType(arc, angleTolerance) != AtNone)
                    continue;
                const NetPolygon* neighbour =
                    arc->getLeftPolygon() == polygon ? arc->getRightPolygon() : arc->getLeftPolygon();
                if (neighbour == nullptr || neighbour->getPolygon() == nullptr)
                    continue;
                const double neighbourArea = netArea(neighbour);
                if (neighbourArea != 0 && neighbourArea < smallest) {
                    smallest = neighbourArea;
                    found = arc;
                }
            }
            if (found != nullptr)
                break;
        }
        if (found == nullptr)
            return count;
        topology->updateDeleteArc(found, psudoNode);
        ++count;
    }
}

int TopoHelper::RemoveTreeArc(Topology* topology, double maxDistance, double maxLength, bool psudoNode)
{
    if (maxLength <= 0 || maxDistance <= 0 || topology == nullptr)
        return 0;
    return deletePicked(*topology, false, psudoNode, [maxDistance, maxLength](TopoArc* a) -> TopoArc* {
        if (GetTopoArcType(a) != Broken)
            return nullptr;
        const ArcVector neighbours = GetNeighborTopoTreeArcs(a);
        TopoArc* b = neighbours.empty() ? nullptr : neighbours[0];
        if (b == nullptr || b->getLineString() == nullptr || lengthOf(b) > maxLength ||
            Complex::LineAverageDistance(a->getLineString(), b->getLineString()) > maxDistance)
            return nullptr;
        return lengthOf(a) <= lengthOf(b) ? a : b;
    });
}

void TopoHelper::RemoveParallelLine(Topology* topology, double angleTolerance, double minShare, double distance,
                                    const Algorithm::AlgorithmVectorT<int>& layerIDs)
{
    if (topology == nullptr || topology->getTopoNodesSize() == 0)
        return;
    // Arcs already scanned as part of a stroke, by creation serial: removed
    // arcs are freed and their addresses reused, serials never are.
    std::unordered_set<std::uint64_t> processed;
    bool rescan = true;
    while (rescan) {
        rescan = false;
        auto& arcs = topology->getTopoArcs();
        for (std::size_t i = 0; i < arcs.size() && !rescan; ++i) {
            TopoArc* a = arcs[i];
            if (a == nullptr || a->getLineString() == nullptr || a->getLineString()->getPointsCount() < 2 ||
                processed.count(a->getSerial()) != 0 || !listed(layerIDs, a->getLayerID()))
                continue;
            const ArcVector strokeA = GetBestExtendTopoArcs(a, angleTolerance);
            for (const TopoArc* member : strokeA)
                processed.insert(member->getSerial());
            OwnedLine lineA(joinStroke(strokeA));
            if (!lineA)
                continue;
            std::unordered_set<const TopoArc*> inStrokeA(strokeA.begin(), strokeA.end());
            const Geometries::Point& start = a->getStartPoint();
            const Geometries::Envelope window(start.getX() - distance, start.getY() - distance,
                                              start.getX() + distance, start.getY() + distance);
            ArcVector strokeB;
            OwnedLine lineB;
            for (TopoArc* b : topology->searchTopoArcs(window)) {
                if (b->getLineString() == nullptr || !listed(layerIDs, b->getLayerID()) || inStrokeA.count(b) != 0)
                    continue;
                ArcVector stroke = GetBestExtendTopoArcs(b, angleTolerance);
                OwnedLine line(joinStroke(stroke));
                if (!line)
                    continue;
                if (Complex::LineNearPartPercent(lineA.get(), line.get(), distance) >= minShare ||
                    Complex::LineNearPartPercent(line.get(), lineA.get(), distance) >= minShare) {
                    strokeB = stroke;
                    lineB = std::move(line);
                    break;
                }
            }
            if (!lineB)
                continue;
            const bool removeB = lineB->getLength() < lineA->getLength();
            const ArcVector& removed = removeB ? strokeB : strokeA;
            const ArcVector& kept = removeB ? strokeA : strokeB;
            ArcVector set;
            for (TopoArc* arc : removed) {
                bool shared = false;
                for (const TopoArc* k : kept)
                    shared = shared || (k->getID() == arc->getID() && k->getLayerID() == arc->getLayerID());
                if (!shared)
                    set.push_back(arc);
            }
            if (set.empty())
                continue;
            Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(set, true);
            topology->updateArcPostProcess(info);
            rescan = true;
        }
    }
}

} // namespace ArcCalc
} // namespace Vel
