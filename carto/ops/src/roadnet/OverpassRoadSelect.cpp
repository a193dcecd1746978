/*
 * Selects roads around overpasses on one shared topology built from overpass, main, auxiliary and
 * other line layers. Layers are added first, since a layer's position in that joint order is the
 * id by which the passes tell the kinds apart. dealSelect() runs the passes in turn, each working
 * on the arcs the one before it left; the topology is built on first need. The result layers are
 * written by output(), a separate call that pairs them with the inputs in the same order.
 */
#include <CartoOps/roadnet/OverpassRoadSelect.h>

#include <CartoOps/roadnet/LineSelectNormal.h>

#include <ArcCalc/TopoHelper.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using ArcCalc::TopoHelper;
using Geometries::Envelope;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// The shared build: self-intersections, arc intersections, redundant
// vertices, node fitting, duplicate arcs and pseudo nodes.
constexpr int kOverpassProcessType = 63;
constexpr unsigned char kOverpassLinkArcStyle = 3;

// The overpass passes ask this before they read an arc's ends or points; an arc that fails is
// passed over, neither counted nor removed by them.
bool overpassUsable(const TopoArc* arc)
{
    return arc != nullptr && arc->getLineString() != nullptr && arc->getPointsCount() >= 2;
}

bool overpassTakeOutputs(OverpassRoadSelect::StoreList& into, OverpassRoadSelect::StoreList& stores)
{
    // Emptied before the check, so an empty list drops the earlier result layers as well. Skipped
    // nulls close the gap, and output() pairs by the positions that remain.
    into.clear();
    if (stores.empty())
        return false;
    for (DataStore* store : stores)
        if (store != nullptr)
            into.push_back(store);
    return true;
}

// Two arcs touch when they share an end, whichever way each was drawn; a meeting in the middle of
// an arc does not count.
bool overpassArcsTouch(const TopoArc* a, const TopoArc* b)
{
    const Point& as = a->getStartPoint();
    const Point& ae = a->getEndPoint();
    const Point& bs = b->getStartPoint();
    const Point& be = b->getEndPoint();
    return as == bs || as == be || ae == bs || ae == be;
}

// Drops a point equal to the last one, so the shared end of two joined lines appears once.
void overpassAppendPoint(std::vector<Point>& line, const Point& p)
{
    if (line.empty() || !(line.back() == p))
        line.push_back(p);
}

// The run's lines linked end to end in order, each onto the growing line at
// their common end (reversed where it runs the other way).
std::vector<Point> overpassJoinRun(const std::vector<TopoArc*>& run)
{
    std::vector<Point> joined;
    for (TopoArc* arc : run) {
        const auto& points = arc->getLineString()->getPoints();
        std::vector<Point> next(points.begin(), points.end());
        if (joined.empty()) {
            for (const Point& p : next)
                overpassAppendPoint(joined, p);
            continue;
        }
        // With a growing line A-B, a next line C-B is turned to B-C and gives A-B-C; a next line
        // A-C is turned to C-A, which goes in front and gives C-A-B.
        if (next.back() == joined.back() || next.front() == joined.front())
            std::reverse(next.begin(), next.end());
        if (next.back() == joined.front()) {
            // Onto the start: the new line ends where the growing one begins.
            std::vector<Point> front;
            for (const Point& p : next)
                overpassAppendPoint(front, p);
            for (std::size_t i = 1; i < joined.size(); ++i)
                overpassAppendPoint(front, joined[i]);
            joined.swap(front);
        } else {
            for (const Point& p : next)
                overpassAppendPoint(joined, p);
        }
    }
    return joined;
}

double overpassSegmentDistance(const Point& a, const Point& b, const Point& p)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double squared = dx * dx + dy * dy;
    double t = 0.0;
    // The nearest point is held to the segment: for a = (0, 0), b = (10, 0) and p = (13, 4), t is
    // 1.3, cut to 1, and the distance is 5. A segment of no length keeps t at 0, which measures to
    // a and avoids dividing by zero.
    if (squared > 0.0)
        t = std::clamp(((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / squared, 0.0, 1.0);
    return std::hypot(p.getX() - (a.getX() + t * dx), p.getY() - (a.getY() + t * dy));
}

// Whether some main-road segment crosses the joined line farther than the
// tolerance from both of its ends, measured along the line.
bool overpassCrossesInside(const std::vector<Point>& line, const std::vector<TopoArc*>& mains, double tolerance)
{
    if (line.size() < 2)
        return false;
    std::vector<double> along(line.size(), 0.0);
    for (std::size_t i = 1; i < line.size(); ++i)
        along[i] = along[i - 1] + Point::Distance(line[i - 1], line[i], true);
    const double total = along.back();
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const LineSegment segment(line[i], line[i + 1]);
        const Envelope segmentBox = segment.getEnvelope();
        for (const TopoArc* main : mains) {
            const auto& points = main->getLineString()->getPoints();
            for (std::size_t j = 0; j + 1 < points.size(); ++j) {
                const LineSegment other(points[j], points[j + 1]);
                if (!segmentBox.intersect(other.getEnvelope()))
                    continue;
                const LineSegment::IntersectionResult hit = LineSegment::Intersection(segment, other, 0.0);
                if (!hit.first)
                    continue;
                // The nearest segment of the line to the crossing decides
                // where along the line it lies.
                std::size_t nearest = i;
                double best = overpassSegmentDistance(line[i], line[i + 1], hit.second);
                for (std::size_t k = 0; k + 1 < line.size(); ++k) {
                    const double d = overpassSegmentDistance(line[k], line[k + 1], hit.second);
                    if (d < best) {
                        best = d;
                        nearest = k;
                    }
                }
                // With segments of 30 and 40, along is 0, 30, 70. A crossing 10 into the second
                // has fromStart 30 + 10 = 40 and fromEnd (70 - 70) + 30 = 30. The smaller, 30,
                // lies inside for a tolerance of 25 but not for one of 30, as the test is strict.
                const double fromStart = along[nearest] + Point::Distance(line[nearest], hit.second, true);
                const double fromEnd =
                    (total - along[nearest + 1]) + Point::Distance(hit.second, line[nearest + 1], true);
                if (std::min(fromStart, fromEnd) > tolerance)
                    return true;
            }
        }
    }
    return false;
}

} // namespace

void OverpassRoadSelect::TopologyRelease::operator()(Topology* topology) const
{
    Topology::destroyTopology(topology);
}

OverpassRoadSelect::OverpassRoadSelect() = default;

OverpassRoadSelect::~OverpassRoadSelect() = default;

OverpassRoadSelect* OverpassRoadSelect::create()
{
    return new (std::nothrow) OverpassRoadSelect();
}

void OverpassRoadSelect::destroy(OverpassRoadSelect*& op)
{
    delete op;
    op = nullptr;
}

// The order of the add calls sets the layer ids within a kind, and its result layers must follow
// it. A layer added after the topology is built would shift the id ranges of the kinds behind it,
// while the arcs keep their old ids.
void OverpassRoadSelect::addOverpassRoad(DataStore* store)
{
    if (store != nullptr)
        m_overpassRoads.push_back(store);
}

void OverpassRoadSelect::addMainRoad(DataStore* store)
{
    if (store != nullptr)
        m_mainRoads.push_back(store);
}

void OverpassRoadSelect::addAuxiliaryRoad(DataStore* store)
{
    if (store != nullptr)
        m_auxiliaryRoads.push_back(store);
}

void OverpassRoadSelect::addOtherRoad(DataStore* store)
{
    if (store != nullptr)
        m_otherRoads.push_back(store);
}

bool OverpassRoadSelect::setOutputOverpassRoads(StoreList& stores)
{
    return overpassTakeOutputs(m_outputOverpassRoads, stores);
}

bool OverpassRoadSelect::setOutputMainRoads(StoreList& stores)
{
    return overpassTakeOutputs(m_outputMainRoads, stores);
}

bool OverpassRoadSelect::setOutputAuxiliaryRoads(StoreList& stores)
{
    return overpassTakeOutputs(m_outputAuxiliaryRoads, stores);
}

bool OverpassRoadSelect::setOutputOtherRoads(StoreList& stores)
{
    return overpassTakeOutputs(m_outputOtherRoads, stores);
}

void OverpassRoadSelect::setTopology(Topology* topology)
{
    // Resetting to the pointer already held would destroy the topology and keep using it. Null
    // drops the held one, so the next pass builds anew. A topology handed in must number its
    // layers in the order buildTopology() uses.
    if (topology != m_topology.get())
        m_topology.reset(topology);
}

void OverpassRoadSelect::buildTopology(bool buildPolygons)
{
    StoreList stores;
    // The layer id tests and output() rely on this order of kinds; changing it here alone would
    // make them take one kind for another.
    for (const StoreList* kind : {&m_overpassRoads, &m_mainRoads, &m_auxiliaryRoads, &m_otherRoads})
        for (DataStore* store : *kind)
            stores.push_back(store);
    m_topology.reset(LineSelectNormal::buildTopology(stores, m_fuzzyTolerance, m_intersectTolerance,
                                                     m_redundancyVertexTolerance, buildPolygons,
                                                     kOverpassLinkArcStyle, false, false, kOverpassProcessType));
}

// Lets each pass also be run by itself. A topology already there is used as it stands, with the
// changes earlier passes made to it.
void OverpassRoadSelect::ensureTopology()
{
    if (!m_topology)
        buildTopology(true);
}

bool OverpassRoadSelect::isOverpassLayer(int layerId) const
{
    return layerId >= 0 && layerId < static_cast<int>(m_overpassRoads.size());
}

// With two overpass, three main and one auxiliary layer, ids 0 and 1 are overpass, 2 to 4 main and
// 5 auxiliary; ids from 6 on belong to the other roads.
bool OverpassRoadSelect::isMainLayer(int layerId) const
{
    const int first = static_cast<int>(m_overpassRoads.size());
    return layerId >= first && layerId < first + static_cast<int>(m_mainRoads.size());
}

bool OverpassRoadSelect::isAuxiliaryLayer(int layerId) const
{
    const int first = static_cast<int>(m_overpassRoads.size() + m_mainRoads.size());
    return layerId >= first && layerId < first + static_cast<int>(m_auxiliaryRoads.size());
}

bool OverpassRoadSelect::overpassPassesApply() const
{
    return !m_outputOverpassRoads.empty() && !m_outputMainRoads.empty() && !m_overpassRoads.empty()
        && !m_mainRoads.empty();
}

// The passes' results are not looked at: one that does not apply, such as the auxiliary pass
// without auxiliary layers, does not stop those after it. The general pass comes twice because
// removing short overpasses can leave new arcs for it to clear. Crossings with main roads are
// judged before parallel arcs are removed.
bool OverpassRoadSelect::dealSelect()
{
    dealGeneralLine(m_deletePseudoNode);
    dealOverpassExtendLine();
    dealGeneralLine(m_deletePseudoNode);
    dealIntersectLine();
    dealAuxiliaryLine();
    dealParallelLine();
    return true;
}

bool OverpassRoadSelect::dealGeneralLine(bool mergePseudoNodes)
{
    ensureTopology();
    Topology* topology = m_topology.get();
    if (topology == nullptr)
        return true;
    // A tolerance of 0 or less switches its removal off. The removals share the topology, so each
    // works on what the earlier ones left.
    if (m_islandPureArcTolerance > 0.0)
        TopoHelper::RemoveTopoArc_IslandPure(topology, m_islandPureArcTolerance);
    if (m_islandLinkArcTolerance > 0.0)
        TopoHelper::RemoveTopoArc_IslandLink(topology, m_islandLinkArcTolerance, mergePseudoNodes);
    if (m_aloneArcTolerance > 0.0)
        TopoHelper::RemoveTopoArc_Alone(topology, m_aloneArcTolerance);
    if (m_brokenArcTolerance > 0.0)
        TopoHelper::RemoveTopoArc_Broken(topology, m_brokenArcTolerance, mergePseudoNodes);
    return true;
}

bool OverpassRoadSelect::dealOverpassExtendLine()
{
    ensureTopology();
    Topology* topology = m_topology.get();
    if (topology == nullptr || !overpassPassesApply())
        return false;
    // A removal shortens or re-routes the chains of arcs already passed, so
    // the walk starts over after each; a walk removes at least one arc or
    // ends the pass, which bounds it by the arcs held.
    for (;;) {
        bool removed = false;
        std::vector<TopoArc*> arcs(topology->getTopoArcs().begin(), topology->getTopoArcs().end());
        for (TopoArc* arc : arcs) {
            if (!overpassUsable(arc) || !isOverpassLayer(arc->getLayerID()))
                continue;
            const TopoHelper::ArcVector chain = TopoHelper::GetBestExtendTopoArcs(arc, m_angleLimit);
            Algorithm::AlgorithmVectorT<TopoArc*> overpass;
            double length = 0.0;
            for (TopoArc* member : chain)
                if (overpassUsable(member) && isOverpassLayer(member->getLayerID())) {
                    overpass.push_back(member);
                    // Other kinds add no length: a chain of overpass 30, main 500 and overpass 45
                    // counts as 75.
                    length += member->getLineString()->getLength();
                }
            // With a tolerance of 100 those 75 are removed together, while a chain of exactly 100
            // stays.
            if (overpass.empty() || !(length < m_overpassLineTolerance))
                continue;
            // From here on the pointers copied into arcs may be stale, so the walk is left as soon
            // as the removal's info has been post-processed.
            TopoUpdateInfo info = topology->updateRemoveArc(overpass, true);
            topology->updateArcPostProcess(info);
            removed = true;
            break;
        }
        if (!removed)
            return true;
    }
}

bool OverpassRoadSelect::dealIntersectLine()
{
    ensureTopology();
    Topology* topology = m_topology.get();
    if (topology == nullptr || !overpassPassesApply())
        return false;
    // Judging and deleting are kept apart: no arc is removed while the runs are examined, so the
    // pointers gathered here stay comparable throughout.
    std::unordered_set<TopoArc*> kept;
    std::set<std::vector<TopoArc*> > seenRuns;
    const std::vector<TopoArc*> arcs(topology->getTopoArcs().begin(), topology->getTopoArcs().end());
    for (TopoArc* arc : arcs) {
        if (!overpassUsable(arc) || !isOverpassLayer(arc->getLayerID()))
            continue;
        std::vector<TopoArc*> overpass;
        for (TopoArc* member : TopoHelper::GetBestExtendTopoArcs(arc, m_angleLimit))
            if (overpassUsable(member) && isOverpassLayer(member->getLayerID()))
                overpass.push_back(member);
        std::vector<std::vector<TopoArc*> > runs;
        // Filtering out the other kinds can put two overpass arcs side by side that do not meet,
        // and a new run starts there. In a chain O1, O2, M, O3 with M a main arc, O1 and O2 form
        // one run and O3 another.
        for (TopoArc* member : overpass) {
            if (runs.empty() || !overpassArcsTouch(runs.back().back(), member))
                runs.emplace_back();
            runs.back().push_back(member);
        }
        for (std::vector<TopoArc*>& run : runs) {
            // Every arc of a chain meets the same runs: each is judged once.
            if (!seenRuns.insert(run).second)
                continue;
            const std::vector<Point> joined = overpassJoinRun(run);
            Envelope box;
            for (const Point& p : joined)
                box.expandToInclude(p);
            std::vector<TopoArc*> found;
            topology->searchTopoArcs(box, found);
            if (found.empty())
                continue;
            std::vector<TopoArc*> mains;
            for (TopoArc* candidate : found)
                if (overpassUsable(candidate) && isMainLayer(candidate->getLayerID()))
                    mains.push_back(candidate);
            // With a tolerance of 25, a main road crossing 30 from the nearer end rules the run
            // out, one 20 from it does not. One kept run is enough to save an arc that also lies
            // in a rejected run.
            if (!overpassCrossesInside(joined, mains, m_intersectMainLineTolerance))
                kept.insert(run.begin(), run.end());
        }
    }
    // Every other overpass arc goes in one deletion: the kept set is only
    // compared against the arcs the topology holds now, never read.
    Algorithm::AlgorithmVectorT<TopoArc*> doomed;
    for (TopoArc* arc : topology->getTopoArcs())
        if (overpassUsable(arc) && isOverpassLayer(arc->getLayerID()) && kept.count(arc) == 0)
            doomed.push_back(arc);
    if (!doomed.empty())
        topology->updateDeleteArc(doomed, true);
    return true;
}

bool OverpassRoadSelect::dealAuxiliaryLine()
{
    ensureTopology();
    Topology* topology = m_topology.get();
    if (topology == nullptr || m_auxiliaryRoads.empty())
        return false;
    // The auxiliary arcs go in one deletion, taken from the arcs the
    // topology holds: arcs that a deletion's pseudo-node joins release are
    // never read again.
    Algorithm::AlgorithmVectorT<TopoArc*> doomed;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && isAuxiliaryLayer(arc->getLayerID()))
            doomed.push_back(arc);
    if (!doomed.empty())
        topology->updateDeleteArc(doomed, true);
    const Algorithm::AlgorithmVectorT<int> noLayers;
    // Extension and fitting come after the deletion so that they work on the ends it leaves; they
    // run even when there was nothing to delete.
    TopoHelper::LongArcExtend(topology, m_lineExtendTolerance, noLayers);
    TopoHelper::TopoArcNodeFitting(topology, m_nodeFittingTolerance);
    return true;
}

bool OverpassRoadSelect::dealParallelLine()
{
    ensureTopology();
    Topology* topology = m_topology.get();
    if (topology == nullptr || m_mainRoads.empty())
        return false;
    Algorithm::AlgorithmVectorT<int> mainLayers;
    const int first = static_cast<int>(m_overpassRoads.size());
    // Main layer ids start behind the overpass layers: two overpass and three main layers give 2,
    // 3 and 4, the range isMainLayer() accepts.
    for (int i = 0; i < static_cast<int>(m_mainRoads.size()); ++i)
        mainLayers.push_back(first + i);
    TopoHelper::RemoveParallelLine(topology, m_angleLimit, m_parallelPercentTolerance, m_parallelDistanceTolerance,
                                   mainLayers);
    const Algorithm::AlgorithmVectorT<int> noLayers;
    // Done again because removing parallel arcs can change the ends the auxiliary pass worked on;
    // without auxiliary layers that pass returns early and this is the first time.
    TopoHelper::LongArcExtend(topology, m_lineExtendTolerance, noLayers);
    TopoHelper::TopoArcNodeFitting(topology, m_nodeFittingTolerance);
    return true;
}

bool OverpassRoadSelect::output()
{
    // Does not build one on demand: a fresh topology would export the roads with no selection
    // applied.
    if (!m_topology)
        return LastError::fail("overpass road export", "no topology has been built");
    // The three arrays share one order of kinds, the same as in buildTopology(); a kind moved in
    // one must move in all.
    const StoreList* inputs[] = {&m_overpassRoads, &m_mainRoads, &m_auxiliaryRoads, &m_otherRoads};
    const StoreList* outputs[] = {&m_outputOverpassRoads, &m_outputMainRoads, &m_outputAuxiliaryRoads,
                                  &m_outputOtherRoads};
    const char* kinds[] = {"overpass", "main", "auxiliary", "other"};
    // Checked before anything is written: a kind short of result layers
    // would lose its last inputs without a word.
    for (int k = 0; k < 4; ++k)
        if (outputs[k]->size() < inputs[k]->size())
            return LastError::fail("overpass road export",
                                   std::string("fewer ") + kinds[k] + " road result layers than input layers");
    StoreList sources;
    StoreList results;
    // Runs over the inputs, so surplus result layers of a kind are left out and cannot shift the
    // pairs. With two overpass layers and one main layer, the main pair lands at position 2, its
    // layer id.
    for (int k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < inputs[k]->size(); ++i) {
            sources.push_back((*inputs[k])[i]);
            results.push_back((*outputs[k])[i]);
        }
    if (sources.empty())
        return LastError::fail("overpass road export", "no result layer");
    // The builder pairs by position, which is also each source's layer id.
    return LineSelectNormal::outputTargetResult(m_topology.get(), results, sources);
}

} // namespace CartoKernel
} // namespace Vel
