// Removal passes that thin a road topology in place.

#include <ArcCalc/TopoHelper.h>

#include "StrokeLine.h"

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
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
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// Adds the arcs at the node to the affected set.
void collectSpokes(const Algorithm::TopoNode* node, std::vector<TopoArc*>& affected)
{
    if (node == nullptr)
        return;
    for (TopoArc* spoke : node->getArcSpokes())
        affected.push_back(spoke);
}

// The arcs of a topology in list order, as a snapshot that deletions thin
// out: positions stay put, so a scan needs no pass over the live list.
class ArcOrder {
public:
    void take(Algorithm::Topology& topology)
    {
        const auto& arcs = topology.getTopoArcs();
        m_order.assign(arcs.begin(), arcs.end());
        m_rank.clear();
        m_rank.reserve(m_order.size());
        for (std::size_t r = 0; r < m_order.size(); ++r)
            m_rank[m_order[r]] = r;
    }
    std::size_t size() const { return m_order.size(); }
    TopoArc* at(std::size_t r) const { return m_order[r]; }
    // Forgets arcs that left the topology (before they are deleted).
    template <class List>
    void drop(const List& removed)
    {
        for (const TopoArc* arc : removed) {
            const auto it = m_rank.find(arc);
            if (it != m_rank.end()) {
                m_order[it->second] = nullptr;
                m_rank.erase(it);
            }
        }
    }
    // The position of a listed arc, else size().
    std::size_t rankOf(const TopoArc* arc) const
    {
        const auto it = m_rank.find(arc);
        return it != m_rank.end() ? it->second : m_order.size();
    }
    // The first arc still listed at or after position r, or null.
    TopoArc* firstFrom(std::size_t r) const
    {
        for (; r < m_order.size(); ++r)
            if (m_order[r] != nullptr)
                return m_order[r];
        return nullptr;
    }

private:
    std::vector<TopoArc*> m_order;
    std::unordered_map<const TopoArc*, std::size_t> m_rank;
};

// Deletes, one at a time, the first arc in list order that pick accepts,
// until none is accepted: the same as scanning from the front again after
// every deletion. pick must look only at the arc and the spokes at its two
// nodes, so a deletion can change its answer only for the arcs at the
// deleted arc's nodes and at the nodes of an arc that absorbed a neighbour;
// the scan resumes at the earliest of those and never re-reads the front of
// the list. Returns the count of deletions.
template <class Pick>
int deleteFirstPicked(Algorithm::Topology& topology, bool psudoNode, Pick pick)
{
    int count = 0;
    ArcOrder order;
    order.take(topology);
    // One deletion at a time: the lists keep empty slots until the pass ends.
    const Algorithm::Topology::ListEditScope scope(&topology);
    std::vector<TopoArc*> affected;
    std::size_t j = 0;
    while (j < order.size()) {
        TopoArc* arc = order.at(j);
        if (arc == nullptr || arc->getLineString() == nullptr || pick(arc) == nullptr) {
            ++j;
            continue;
        }
        affected.clear();
        collectSpokes(arc->getStartNode(), affected);
        collectSpokes(arc->getEndNode(), affected);
        // The removed arcs are read off the record before it is handed back
        // for their deletion (which nulls its entries).
        Algorithm::TopoUpdateInfo info = topology.updateRemoveArc(arc, psudoNode);
        ++count;
        const bool added = !info.addedArcs->empty();
        order.drop(*info.removedArcs);
        for (TopoArc* changed : *info.changedArcs) {
            affected.push_back(changed);
            collectSpokes(changed->getStartNode(), affected);
            collectSpokes(changed->getEndNode(), affected);
        }
        topology.updateArcPostProcess(info);
        if (added) {
            // New arcs have no place in the snapshot: start over.
            order.take(topology);
            j = 0;
            continue;
        }
        for (const TopoArc* a : affected)
            j = std::min(j, order.rankOf(a));
    }
    return count;
}

// Scans the arcs in list order and deletes the arc that pick names for each
// scanned arc with a line (null: none), going on behind the scanned arc,
// until a scan deletes nothing. Returns the count of deletions.
template <class Pick>
int deletePicked(Algorithm::Topology& topology, bool psudoNode, Pick pick)
{
    int count = 0;
    bool deleted = true;
    ArcOrder order;
    while (deleted && topology.getTopoArcsSize() > 0) {
        deleted = false;
        order.take(topology);
        const Algorithm::Topology::ListEditScope scope(&topology);
        std::size_t j = 0;
        while (j < order.size()) {
            TopoArc* arc = order.at(j);
            TopoArc* victim = arc != nullptr && arc->getLineString() != nullptr ? pick(arc) : nullptr;
            if (victim == nullptr) {
                ++j;
                continue;
            }
            Algorithm::TopoUpdateInfo info = topology.updateRemoveArc(victim, psudoNode);
            ++count;
            deleted = true;
            order.drop(*info.removedArcs);
            const bool added = !info.addedArcs->empty();
            topology.updateArcPostProcess(info);
            ++j;
            if (added) {
                // The list grew: go on from the same arc in the list as it
                // is now, the new arcs included.
                TopoArc* next = order.firstFrom(j);
                order.take(topology);
                j = next != nullptr ? order.rankOf(next) : order.size();
            }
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
    auto pick = [mask, maxLength](TopoArc* arc) {
        return inMask(GetTopoArcType(arc), mask) && lengthOf(arc) <= maxLength ? arc : nullptr;
    };
    if ((mask & (IslandLink | Broken)) != 0)
        return deleteFirstPicked(*topology, psudoNode, pick);
    return deletePicked(*topology, psudoNode, pick);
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
    return deleteFirstPicked(*topology, psudoNode, [maxLength, angleTolerance](TopoArc* arc) {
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
    // The arc to delete for a face: the face's arc towards its smallest
    // neighbour, among the arcs that qualify; null when none does.
    auto pick = [&](const NetPolygon* polygon) -> TopoArc* {
        if (polygon == nullptr || polygon->getPolygon() == nullptr || polygon->getTopoArcs().empty())
            return nullptr;
        const double area = netArea(polygon);
        if (area == 0 || area > maxArea)
            return nullptr;
        TopoArc* found = nullptr;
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
        return found;
    };

    // Deletes the arc of the first face in list order that has one, until
    // no face has: the same as scanning from the front after every deletion.
    // A face's answer depends on its area, its arcs, their classes (the
    // spokes at their nodes) and the faces beside them. A deletion merges
    // the two faces beside the arc into a new face at the end of the list,
    // and changes spokes only at the arc's nodes and at the nodes of arcs
    // it joined; a face beside a merged one only loses a neighbour to a
    // larger one, which cannot give it an arc it had not. So the scan
    // resumes at the deleted arc's face or at the first face beside an arc
    // at those nodes, whichever is earlier. When islands are broken up the
    // faces that take them in are not known: the scan starts over.
    const Algorithm::Topology::ListEditScope scope(topology);
    // Each face gets a stamp when first seen: the faces present in list
    // order, later ones as they join the end of the list. The list keeps
    // its order as faces leave, so a face's place in it is the count of
    // listed faces with smaller stamps, kept in a Fenwick tree.
    std::vector<int> tree(topology->getNetPolygons().size() + 2 * topology->getTopoArcsSize() + 16, 0);
    auto add = [&tree](std::size_t stamp, int delta) {
        for (std::size_t i = stamp + 1; i <= tree.size(); i += i & (~i + 1))
            tree[i - 1] += delta;
    };
    auto placeOf = [&tree](std::size_t stamp) {
        std::size_t place = 0;
        for (std::size_t i = stamp; i > 0; i -= i & (~i + 1))
            place += static_cast<std::size_t>(tree[i - 1]);
        return place;
    };
    std::unordered_map<const NetPolygon*, std::size_t> stampOf;
    std::size_t nextStamp = 0;
    auto stampTail = [&](std::size_t first) {
        const auto& faces = topology->getNetPolygons();
        for (std::size_t f = first; f < faces.size(); ++f) {
            if (nextStamp == tree.size()) {
                // More faces than foreseen: a larger tree, same stamps.
                tree.assign(2 * tree.size(), 0);
                for (const auto& entry : stampOf)
                    add(entry.second, 1);
            }
            stampOf[faces[f]] = nextStamp;
            add(nextStamp++, 1);
        }
    };
    stampTail(0);
    std::vector<const NetPolygon*> beside;
    auto besideSpokes = [&beside](const Algorithm::TopoNode* node) {
        if (node == nullptr)
            return;
        for (const TopoArc* spoke : node->getArcSpokes()) {
            beside.push_back(spoke->getLeftPolygon());
            beside.push_back(spoke->getRightPolygon());
        }
    };
    auto besideArc = [&](const TopoArc* arc) {
        beside.push_back(arc->getLeftPolygon());
        beside.push_back(arc->getRightPolygon());
        besideSpokes(arc->getStartNode());
        besideSpokes(arc->getEndNode());
    };

    int count = 0;
    std::size_t from = 0;
    for (;;) {
        TopoArc* found = nullptr;
        std::size_t at = 0;
        {
            const auto& faces = topology->getNetPolygons();
            for (std::size_t f = from; f < faces.size() && found == nullptr; ++f) {
                found = pick(faces[f]);
                at = f;
            }
        }
        if (found == nullptr)
            return count;
        const NetPolygon* left = found->getLeftPolygon();
        const NetPolygon* right = found->getRightPolygon();
        const bool merges = left != nullptr && right != nullptr && left != right && left->containArc(found) &&
                            right->containArc(found);
        std::size_t resume = stampOf.at(topology->getNetPolygons()[at]);
        beside.clear();
        besideArc(found);
        const std::size_t listed = topology->getNetPolygonsSize();
        Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(found, psudoNode);
        ++count;
        for (const TopoArc* arc : *info.changedArcs)
            besideArc(arc);
        for (const TopoArc* arc : *info.addedArcs)
            besideArc(arc);
        std::size_t gone = 0;
        for (const NetPolygon* face : *info.removedNetPolygons) {
            const auto it = face != nullptr ? stampOf.find(face) : stampOf.end();
            if (it == stampOf.end())
                continue;
            add(it->second, -1);
            stampOf.erase(it);
            ++gone;
        }
        const bool restart = !merges || !info.addedIslandPolygons->empty();
        topology->updateArcPostProcess(info);
        // The faces made by the update are the tail of the list.
        stampTail(listed - gone);
        if (restart) {
            from = 0;
            continue;
        }
        for (const NetPolygon* face : beside) {
            const auto it = face != nullptr ? stampOf.find(face) : stampOf.end();
            if (it != stampOf.end())
                resume = std::min(resume, it->second);
        }
        from = placeOf(resume);
    }
}

int TopoHelper::RemoveTreeArc(Topology* topology, double maxDistance, double maxLength, bool psudoNode)
{
    if (maxLength <= 0 || maxDistance <= 0 || topology == nullptr)
        return 0;
    return deletePicked(*topology, psudoNode, [maxDistance, maxLength](TopoArc* a) -> TopoArc* {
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
    // Each arc's stroke and its joined line, by serial: the topology does
    // not change within a scan, so a stroke found once serves every later
    // candidate it meets; a deletion ends the scan and the cache with it.
    struct Stroke {
        ArcVector arcs;
        OwnedLine line;
    };
    std::unordered_map<std::uint64_t, Stroke> strokes;
    auto strokeOf = [&strokes, angleTolerance](TopoArc* arc) -> Stroke& {
        auto found = strokes.find(arc->getSerial());
        if (found != strokes.end())
            return found->second;
        Stroke& made = strokes[arc->getSerial()];
        made.arcs = GetBestExtendTopoArcs(arc, angleTolerance);
        made.line.reset(joinStroke(made.arcs));
        return made;
    };
    bool rescan = true;
    while (rescan) {
        rescan = false;
        strokes.clear();
        auto& arcs = topology->getTopoArcs();
        for (std::size_t i = 0; i < arcs.size() && !rescan; ++i) {
            TopoArc* a = arcs[i];
            if (a == nullptr || a->getLineString() == nullptr || a->getLineString()->getPointsCount() < 2 ||
                processed.count(a->getSerial()) != 0 || !listed(layerIDs, a->getLayerID()))
                continue;
            const Stroke& found = strokeOf(a);
            const ArcVector strokeA = found.arcs;
            for (const TopoArc* member : strokeA)
                processed.insert(member->getSerial());
            const Geometries::LineString* lineA = found.line.get();
            if (lineA == nullptr)
                continue;
            std::unordered_set<const TopoArc*> inStrokeA(strokeA.begin(), strokeA.end());
            const Geometries::Point& start = a->getStartPoint();
            const Geometries::Envelope window(start.getX() - distance, start.getY() - distance,
                                              start.getX() + distance, start.getY() + distance);
            ArcVector strokeB;
            const Geometries::LineString* lineB = nullptr;
            for (TopoArc* b : topology->searchTopoArcs(window)) {
                if (b->getLineString() == nullptr || !listed(layerIDs, b->getLayerID()) || inStrokeA.count(b) != 0)
                    continue;
                const Stroke& stroke = strokeOf(b);
                const Geometries::LineString* line = stroke.line.get();
                if (line == nullptr)
                    continue;
                if (Complex::LineNearPartPercent(lineA, line, distance) >= minShare ||
                    Complex::LineNearPartPercent(line, lineA, distance) >= minShare) {
                    strokeB = stroke.arcs;
                    lineB = line;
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
