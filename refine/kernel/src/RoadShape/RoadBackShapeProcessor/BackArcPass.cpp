// The back-arc pass: side chains, linking chains and short named roads.

#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include "../RoadShapeDetail.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;

namespace {

struct BackArcRecord {
    TopoArc* arc;
    double length;
    int layerId;
};

// Whether filterBackArc turns the arc down in the mode without a trace but
// the arc itself marked processed: no end of degree 2, so that it grows no
// chain and lies in none that another arc grows (a chain runs on only
// through nodes of degree 2), and neither test of the mode applies. Nothing
// else asks whether such an arc was processed.
bool turnedDownAtOnce(const TopoArc* arc, int mode)
{
    const std::size_t a = RoadShapeDetail::degree(arc->getStartNode());
    const std::size_t b = RoadShapeDetail::degree(arc->getEndNode());
    if (a == 2 || b == 2)
        return false;
    if ((mode & 3) != 0 && a == 3 && b == 3)
        return false;
    return !((mode & 4) != 0 && a > 1 && b > 1);
}

// Greatest layer first, then shortest arc; creation order among equals.
bool backArcRecordBefore(const BackArcRecord& a, const BackArcRecord& b)
{
    if (a.layerId != b.layerId)
        return a.layerId > b.layerId;
    if (a.length != b.length)
        return a.length < b.length;
    return a.arc->getSerial() < b.arc->getSerial();
}

} // namespace

bool RoadBackShapeProcessor::process(int mode)
{
    m_processedArcs.clear();
    m_backArcs.clear();
    if (m_lineTopology == nullptr)
        return false;
    const AlgorithmVectorT<TopoArc*>& arcs = m_lineTopology->getTopoArcs();
    std::vector<BackArcRecord> records;
    records.reserve(arcs.size());
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
            continue;
        // Arcs that filterBackArc turns down at once, before it grows
        // anything, and arcs of restricting layers are no record: taken in
        // topology order here, they spare the sorted walk a visit to far
        // memory each.
        if (arc->getNameID() == -1 || isRestrictLayer(arc->getLayerID()) ||
            (arc->getLeftPolygon() == nullptr && arc->getRightPolygon() == nullptr))
            continue;
        // On a street grid most arcs run between crossings of four: in modes
        // 1 and 2 they need neither a place in the sorted walk nor a visit.
        if (!m_backArcPassVisitsEveryArc && turnedDownAtOnce(arc, mode))
            continue;
        const Geometries::LineString* line = arc->getLineString();
        records.push_back({arc, line == nullptr ? 0.0 : line->getLength(), arc->getLayerID()});
    }
    std::size_t liveArcs = 0;
    for (const TopoArc* arc : arcs)
        liveArcs += arc != nullptr;
    if (liveArcs < 3)
        return false;
    if ((mode & kBackArcMode4) != 0)
        refillArcFilterUnlessCurrent();
    std::sort(records.begin(), records.end(), backArcRecordBefore);

    AlgorithmVectorT<TopoArc*> removal;
    // Looked up only: which arcs are listed, which faces were touched.
    std::unordered_set<const TopoArc*> removing;
    std::unordered_set<const NetPolygon*> touched;
    const auto isTouched = [&touched](NetPolygon* side) { return side != nullptr && touched.count(side) != 0; };
    const auto sidePasses = [this](const NetPolygon* side) {
        return side != nullptr && filterPolygon(side->getPolygon(), m_polygonMethod, m_isUnionPolygon,
                                                m_polygonArea, m_polygonNarrowLength, m_polygonAverageWidth,
                                                m_polygonLength);
    };
    for (const BackArcRecord& record : records) {
        m_backArcs.clear();
        m_backNodes.clear();
        if (m_processedArcs.count(record.arc) != 0)
            continue;
        if (!filterBackArc(record.arc, mode))
            continue;
        bool restricted = false;
        for (const TopoArc* arc : m_backArcs)
            restricted = restricted || isRestrictLayer(arc->getLayerID());
        if (restricted)
            continue;
        if (m_preserveTopology && !hasNoInteriorBranch(m_backArcs, m_backNodes))
            continue;

        // Side-polygon checks. At most one candidate is removed beside any
        // face in a pass: a face already touched keeps the arcs beside it
        // until the next sweep sees the merged face.
        RoadArcSet keep;
        if ((m_netPolygonStyle & 1) != 0) {
            for (TopoArc* arc : m_backArcs) {
                NetPolygon* left = arc->getLeftPolygon();
                NetPolygon* right = arc->getRightPolygon();
                if (isTouched(left) || isTouched(right) || !(sidePasses(left) || sidePasses(right)))
                    keep.insert(arc);
            }
        } else if ((m_netPolygonStyle & 2) != 0) {
            RoadPolygonSet sides;
            for (const TopoArc* arc : m_backArcs)
                for (NetPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()})
                    if (side != nullptr)
                        sides.insert(side);
            bool shares = false;
            for (const NetPolygon* side : sides)
                shares = shares || touched.count(side) != 0;
            if (shares || cacAverageNetPolygonArea(sides) > m_polygonArea)
                continue;
        }
        if (m_isProcessByStroke && !keep.empty())
            continue;
        for (TopoArc* arc : m_backArcs) {
            if (keep.count(arc) != 0 || !removing.insert(arc).second)
                continue;
            for (NetPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()})
                if (side != nullptr)
                    touched.insert(side);
            removal.push_back(arc);
        }
    }
    if (removal.empty())
        return false;
    RoadShapeDetail::removeArcsAtOnce(m_lineTopology, *m_arcFilter, removal);
    // The candidates named arcs and nodes the update has just deleted.
    m_processedArcs.clear();
    m_backArcs.clear();
    m_backNodes.clear();
    return true;
}

} // namespace RefineKernel
} // namespace Vel
