#include <CartoOps/roadnet/RailSelect/RailSelect.h>

#include <CartoOps/roadnet/RailSelect/RailMeasures.h>

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

constexpr const char* kRailSelect = "railway selection";
constexpr double kRailMinArea = 1e-10;
// Spurs leaving a track at up to this angle (radians) are turnouts.
constexpr double kRailTurnoutAngle = 1.6;

typedef Algorithm::AlgorithmVectorT<TopoArc*> RailArcs;

bool railUsable(const TopoArc* arc)
{
    return arc != nullptr && arc->getLineString() != nullptr && arc->getPointsCount() >= 2;
}

double railLength(const TopoArc* arc)
{
    return arc->getLineString()->getLength();
}

bool railFree(const TopoNode* node)
{
    return node != nullptr && node->getArcSpokeSize() == 1;
}

bool railClosed(const TopoArc* arc)
{
    return arc->getStartNode() == arc->getEndNode();
}

bool railIsolated(const TopoArc* arc)
{
    return !railClosed(arc) && railFree(arc->getStartNode()) && railFree(arc->getEndNode());
}

bool railDangle(const TopoArc* arc)
{
    return !railClosed(arc) && (railFree(arc->getStartNode()) != railFree(arc->getEndNode()));
}

bool railLinked(const TopoArc* arc)
{
    return !railFree(arc->getStartNode()) && !railFree(arc->getEndNode());
}

const TopoNode* railFarNode(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// The shorter of two arcs: the first unless it is longer.
TopoArc* railShorter(TopoArc* a, TopoArc* b)
{
    return railLength(a) > railLength(b) ? b : a;
}

void railByDescendingLength(std::vector<TopoArc*>& arcs)
{
    std::stable_sort(arcs.begin(), arcs.end(),
                     [](const TopoArc* a, const TopoArc* b) { return railLength(a) > railLength(b); });
}

// The usable arcs in ascending feature id; ties keep the list order.
std::vector<TopoArc*> railArcsById(Topology* topology)
{
    std::vector<TopoArc*> arcs;
    for (TopoArc* arc : topology->getTopoArcs())
        if (railUsable(arc))
            arcs.push_back(arc);
    std::stable_sort(arcs.begin(), arcs.end(),
                     [](const TopoArc* a, const TopoArc* b) { return a->getID() < b->getID(); });
    return arcs;
}

typedef std::unordered_map<const TopoArc*, std::size_t> RailPositions;

// Each arc's place in the walk order.
RailPositions railPositions(const std::vector<TopoArc*>& order)
{
    RailPositions positions;
    for (std::size_t i = 0; i < order.size(); ++i)
        positions.emplace(order[i], i);
    return positions;
}

// Lowers the resume place to the earliest spoke at the node other than skip.
void railResumeAtSpokes(const TopoNode* node, const RailPositions& positions, const TopoArc* skip,
                        std::size_t& resume)
{
    if (node == nullptr)
        return;
    for (const TopoArc* spoke : node->getArcSpokes()) {
        const auto at = positions.find(spoke);
        if (spoke != skip && at != positions.end())
            resume = std::min(resume, at->second);
    }
}

std::vector<TopoArc*> railDistinctArcs(const RailArcs& arcs)
{
    std::vector<TopoArc*> distinct;
    for (TopoArc* arc : arcs)
        if (railUsable(arc) && std::find(distinct.begin(), distinct.end(), arc) == distinct.end())
            distinct.push_back(arc);
    return distinct;
}

// The stretch of the line between two length fractions; empty when the two
// points are equal or fewer than two points remain.
std::vector<Point> railPart(const LineString& line, double from, double to)
{
    std::vector<Point> part;
    const Point first = SpatialCalc::GeoSpatialCaculation::PointOnLine(&line, from);
    const Point last = SpatialCalc::GeoSpatialCaculation::PointOnLine(&line, to);
    if (first == last)
        return part;
    const double total = line.getLength();
    const double start = from * total;
    const double end = to * total;
    part.push_back(first);
    double along = 0.0;
    for (std::size_t i = 1; i + 1 < line.getPointsCount(); ++i) {
        along += Point::Distance(line.getPoint(i - 1), line.getPoint(i), true);
        if (along > start && along < end)
            part.push_back(line.getPoint(i));
    }
    part.push_back(last);
    if (part.size() < 2)
        part.clear();
    return part;
}

// The arcs whose lines meet the buffer of the arc's middle part (fractions
// 0.4 to 0.6). When the part's widened envelope meets fewer than two arcs
// no buffer is built and the list is the arc itself.
std::vector<TopoArc*> railArcsNearMiddle(Topology* topology, TopoArc* arc, double distance,
                                         GeometryUtilBufferNormalize& buffers)
{
    std::vector<TopoArc*> near;
    const std::vector<Point> part = railPart(*arc->getLineString(), 0.4, 0.6);
    if (part.empty())
        return near;
    Geometries::Envelope box;
    for (const Point& p : part)
        box.expandToInclude(p);
    box.expandBy(distance);
    std::vector<TopoArc*> found;
    topology->searchTopoArcs(box, found);
    if (found.size() < 2) {
        near.push_back(arc);
        return near;
    }
    Geometries::GeoVectorT<Point> points;
    for (const Point& p : part)
        points.push_back(p);
    std::unique_ptr<LineString, void (*)(LineString*)> middle(
        Geometries::GeometryFactory::createLineString(points),
        [](LineString* l) { Geometries::GeometryFactory::destoryGeometry(l); });
    std::unique_ptr<Geometries::Geometry, void (*)(Geometries::Geometry*)> buffer(
        buffers.getBuffer(middle.get(), distance),
        [](Geometries::Geometry* g) { Geometries::GeometryFactory::destoryGeometry(g); });
    if (!buffer)
        return near;
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(buffer.get());
    if (prepared == nullptr)
        return near;
    for (TopoArc* candidate : found)
        if (railUsable(candidate)
            && GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, candidate->getLineString()))
            near.push_back(candidate);
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    return near;
}

// The siding to delete among the arcs near the dangle's middle part: an
// arc no longer than the limit, running straight through both its ends,
// that stays within the space of another near arc; of those the one with
// the most arcs near its own middle part, the first in id order on ties.
// Null for an arc that is no dangle or has no such siding beside it.
TopoArc* railSidingBeside(Topology* topology, TopoArc* dangle, double space, double limit, double angle,
                          GeometryUtilBufferNormalize& buffers)
{
    if (!railDangle(dangle))
        return nullptr;
    std::vector<TopoArc*> collected = railArcsNearMiddle(topology, dangle, space, buffers);
    if (collected.size() < 2)
        return nullptr;
    std::stable_sort(collected.begin(), collected.end(),
                     [](const TopoArc* a, const TopoArc* b) { return a->getID() < b->getID(); });
    TopoArc* best = nullptr;
    std::size_t bestCount = 0;
    for (TopoArc* c : collected) {
        if (railLength(c) > limit || RailMeasures::passThroughValue(*c, angle) != 0)
            continue;
        bool beside = false;
        for (TopoArc* d : collected)
            if (d != c && RailMeasures::withinDistance(*c->getLineString(), *d->getLineString(), space)) {
                beside = true;
                break;
            }
        if (!beside)
            continue;
        const std::size_t count = railArcsNearMiddle(topology, c, space, buffers).size();
        if (best == nullptr || count > bestCount) {
            best = c;
            bestCount = count;
        }
    }
    return best;
}

// A window holding every arc whose middle part's search window, widened by
// the space, meets the line: the line's envelope widened by the space and
// a hair for rounding in the index.
Geometries::Envelope railReachOf(const LineString& line, double space)
{
    Geometries::Envelope box = line.getEnvelope();
    const double size = std::max({std::fabs(box.getMinX()), std::fabs(box.getMaxX()), std::fabs(box.getMinY()),
                                  std::fabs(box.getMaxY()), 1.0});
    box.expandBy(space + 1e-6 * size);
    return box;
}

void railRemoveTogether(Topology* topology, RailArcs& arcs)
{
    TopoUpdateInfo info = topology->updateRemoveArc(arcs, true);
    topology->updateArcPostProcess(info);
}

} // namespace

RailSelect* RailSelect::create()
{
    return new (std::nothrow) RailSelect();
}

void RailSelect::destroy(RailSelect*& op)
{
    delete op;
    op = nullptr;
}

void RailSelect::addRailDataStore(DataStore* store)
{
    if (store != nullptr)
        m_railStores.push_back(store);
}

double RailSelect::angleToleranceRadians() const
{
    return m_mainLineAngleTolerance * 3.14159265 / 180.0;
}

bool RailSelect::outputResult(DataStore* result)
{
    if (result == nullptr)
        return LastError::fail(kRailSelect, "no result layer");
    return output(result);
}

bool RailSelect::output(DataStore* result)
{
    if (m_railStores.empty())
        return LastError::fail(kRailSelect, "no rail layer");
    std::unique_ptr<OverlayOps::DataSpatialCheck, void (*)(OverlayOps::DataSpatialCheck*)> check(
        OverlayOps::DataSpatialCheck::create(), [](OverlayOps::DataSpatialCheck* c) {
            OverlayOps::DataSpatialCheck::destroy(c);
        });
    if (!check)
        return LastError::fail(kRailSelect, "the topology builder could not be made");
    for (DataStore* store : m_railStores)
        check->addOriginDataStore(store);
    check->setMainIDNormalize(true);
    check->setMemeoryLinkFIDs(true);
    check->setFuzzyTolerance(m_fuzzyTolerance);
    check->setIntersectionEpsilon(m_intersectTolerance);
    check->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
    Topology* topology = check->getTopology();
    if (topology == nullptr)
        return LastError::fail(kRailSelect, LastError::has() ? LastError::text()
                                                             : std::string("the rail topology was not built"));
    m_text.clear();
    dealAloneBrokenLine(topology);
    dealLineOnNetPolygon(topology);
    dealMainLine(topology);
    dealTreeLine(topology);
    dealPolygonWith3Lines(topology);
    dealShortDangleLine(topology);

    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_railStores);
    StoreList results;
    results.push_back(result);
    builder.setResultLayers(results);
    builder.setTopology(topology);
    builder.setRestuctEntity(false);
    // Every rail layer into the one result.
    for (std::size_t i = 0; i < m_railStores.size(); ++i)
        builder.addTopoInOutLayerID(static_cast<int>(i), 0);
    if (!builder.restructGeometry())
        return LastError::fail(kRailSelect, LastError::has() ? LastError::text()
                                                             : std::string("the result layer was not written"));
    return true;
}

bool RailSelect::dealAloneBrokenLine(Topology* topology)
{
    if (topology == nullptr || (!(m_aloneLineTolerance > 0.0) && !(m_brokenLineTolerance > 0.0)))
        return false;
    // One arc leaves per deletion: without the scope each would move the rest
    // of the arc and node lists up.
    Topology::ListEditScope listEdits(topology);
    auto doomedNow = [this](TopoArc* arc) {
        if (!railUsable(arc))
            return false;
        const double length = railLength(arc);
        if (railIsolated(arc))
            return m_aloneLineTolerance > 0.0 && length <= m_aloneLineTolerance;
        if (!railDangle(arc) || !(m_brokenLineTolerance > 0.0) || length > m_brokenLineTolerance)
            return false;
        const TopoNode* attached = railFree(arc->getStartNode()) ? arc->getEndNode() : arc->getStartNode();
        if (attached->getArcSpokeSize() != 3)
            return false;
        for (TopoArc* other : attached->getArcSpokes())
            if (other != arc && railUsable(other)
                && RailMeasures::nearVertexAngle(*arc, *other, *attached) <= kRailTurnoutAngle)
                return true;
        return false;
    };
    // A deletion changes the spoke counts at the deleted arc's ends; the
    // pseudo-node join there reshapes the arc that takes its neighbour in,
    // and through it the tests at that neighbour's far end. A walk started
    // over finds nothing before the earliest arc at those nodes, so it
    // resumes there. Joins keep the surviving arc in its place in the list
    // and take the absorbed one out, so positions in the list as it stood
    // before the first deletion stay valid; arcs are known by position only,
    // and the absorbed ones are struck off while still allocated.
    const std::vector<TopoArc*> order(topology->getTopoArcs().begin(), topology->getTopoArcs().end());
    RailPositions positions = railPositions(order);
    std::vector<bool> gone(order.size(), false);
    std::size_t from = 0;
    while (from < order.size()) {
        std::size_t found = order.size();
        for (std::size_t i = from; i < order.size(); ++i)
            if (!gone[i] && doomedNow(order[i])) {
                found = i;
                break;
            }
        if (found == order.size())
            return true;
        TopoArc* doomed = order[found];
        std::size_t resume = found + 1;
        for (const TopoNode* node : {doomed->getStartNode(), doomed->getEndNode()}) {
            if (node == nullptr)
                continue;
            railResumeAtSpokes(node, positions, nullptr, resume);
            for (const TopoArc* spoke : node->getArcSpokes())
                if (spoke != doomed && spoke != nullptr)
                    railResumeAtSpokes(railFarNode(spoke, node), positions, nullptr, resume);
        }
        TopoUpdateInfo info = topology->updateRemoveArc(doomed, true);
        for (const TopoArc* removed : *info.removedArcs) {
            const auto at = positions.find(removed);
            if (at != positions.end()) {
                gone[at->second] = true;
                positions.erase(at);
            }
        }
        topology->updateArcPostProcess(info);
        from = std::min(resume, found + 1);
    }
    return true;
}

bool RailSelect::dealLineOnNetPolygon(Topology* topology)
{
    if (topology == nullptr || !(m_mainLineTolerance > 0.0) || topology->getNetPolygonsSize() == 0)
        return false;
    Topology::ListEditScope listEdits(topology);
    // Faces are taken smallest first. Among equal areas the one placed last
    // goes first: a face the update adds goes behind every face of its area
    // already waiting, and the initial faces keep their list order. Keys
    // (area, placement) in an ordered set give that order; a face the update
    // takes away is struck off through its key.
    using RailQueueKey = std::pair<double, std::uint64_t>;
    struct RailQueueOrder {
        bool operator()(const RailQueueKey& a, const RailQueueKey& b) const
        {
            return a.first != b.first ? a.first < b.first : a.second > b.second;
        }
    };
    std::map<RailQueueKey, NetPolygon*, RailQueueOrder> queue;
    std::unordered_map<const NetPolygon*, RailQueueKey> queued;
    std::uint64_t placement = 0;
    auto place = [&](NetPolygon* polygon, double area) {
        const RailQueueKey key(area, placement++);
        queue.emplace(key, polygon);
        queued[polygon] = key;
    };
    for (NetPolygon* polygon : topology->getNetPolygons()) {
        if (polygon == nullptr)
            continue;
        const double area = polygon->getAeraUnbuilt();
        if (area > kRailMinArea)
            place(polygon, area);
    }
    const std::size_t limit = 3 * queue.size();
    const double angle = angleToleranceRadians();
    auto drop = [&](const NetPolygon* polygon) {
        const auto at = queued.find(polygon);
        if (at == queued.end())
            return;
        queue.erase(at->second);
        queued.erase(at);
    };
    for (std::size_t iteration = 0; iteration < limit && !queue.empty(); ++iteration) {
        NetPolygon* polygon = queue.begin()->second;
        queue.erase(queue.begin());
        queued.erase(polygon);
        const std::vector<TopoArc*> arcs = railDistinctArcs(polygon->getTopoArcs());
        TopoArc* chosen = nullptr;
        if (arcs.size() == 2) {
            if (RailMeasures::meanMutualDistance(*arcs[0]->getLineString(), *arcs[1]->getLineString())
                < m_railGroupSpace)
                chosen = railShorter(arcs[0], arcs[1]);
        } else {
            std::vector<TopoArc*> short_;
            for (TopoArc* arc : arcs)
                if (railLength(arc) <= m_mainLineTolerance)
                    short_.push_back(arc);
            std::stable_sort(short_.begin(), short_.end(),
                             [](const TopoArc* a, const TopoArc* b) { return railLength(a) < railLength(b); });
            for (TopoArc* arc : short_)
                if (RailMeasures::passThroughValue(*arc, angle) == 0) {
                    chosen = arc;
                    break;
                }
        }
        if (chosen == nullptr)
            continue;
        NetPolygon* other = chosen->getLeftPolygon() == polygon ? chosen->getRightPolygon() : chosen->getLeftPolygon();
        if (other != nullptr) {
            const auto& otherArcs = other->getTopoArcs();
            if (std::find(otherArcs.begin(), otherArcs.end(), chosen) != otherArcs.end())
                drop(other);
        }
        TopoUpdateInfo info = topology->updateDeleteArc(chosen, false);
        // Faces the update took away are released with it.
        for (NetPolygon* removed : *info.removedNetPolygons)
            drop(removed);
        if (!info.addedNetPolygons->empty()) {
            NetPolygon* added = info.addedNetPolygons->front();
            place(added, added->getAeraUnbuilt());
        }
    }
    return true;
}

bool RailSelect::dealMainLine(Topology* topology)
{
    if (topology == nullptr || !(m_mainLineTolerance > 0.0))
        return false;
    const double angle = angleToleranceRadians();
    // Deleting without pseudo-node joins makes and releases no other arc, and
    // changes only the spokes at the deleted arc's ends: a walk started over
    // finds nothing before the earliest of those neighbours, so it resumes
    // there, in the same id order.
    const std::vector<TopoArc*> order = railArcsById(topology);
    const RailPositions positions = railPositions(order);
    std::vector<bool> deleted(order.size(), false);
    std::size_t from = 0;
    while (from < order.size()) {
        std::size_t found = order.size();
        for (std::size_t i = from; i < order.size(); ++i) {
            TopoArc* arc = order[i];
            if (!deleted[i] && railLinked(arc) && railLength(arc) <= m_mainLineTolerance
                && RailMeasures::passThroughValue(*arc, angle) == 0) {
                found = i;
                break;
            }
        }
        if (found == order.size())
            return true;
        TopoArc* doomed = order[found];
        std::size_t resume = found + 1;
        for (const TopoNode* node : {doomed->getStartNode(), doomed->getEndNode()})
            railResumeAtSpokes(node, positions, doomed, resume);
        deleted[found] = true;
        topology->updateDeleteArc(doomed, false);
        from = resume;
    }
    return true;
}

bool RailSelect::dealTreeLine(Topology* topology)
{
    if (topology == nullptr || !(m_treeLineTolerance > 0.0) || !(m_railGroupSpace > 0.0))
        return false;
    GeometryUtilBufferNormalize buffers;
    // Run alone on a caller's topology there may be no rail layer to ask.
    buffers.setGeographic(!m_railStores.empty()
                          && OverlayOps::DataStoreSetup::isDataStoreGeographic(m_railStores.front()));
    const double angle = angleToleranceRadians();
    const double space = m_railGroupSpace;
    const double limit = m_treeLineTolerance;
    // Deleting without pseudo-node joins makes, reshapes and releases no
    // other arc, and changes only the spokes at the deleted arc's ends: the
    // id order of the first walk holds, arcs can become dangles only there,
    // and only those spokes change their pass-through value. A dangle that
    // had no siding can gain one only by becoming a dangle or through a
    // near arc whose value changed (its near list losing the deleted arc
    // adds none), so the walk started over finds nothing before the
    // earliest of the dangles near those spokes. The dangles walked past
    // are kept as a set to look at again, the rest of the order as a
    // frontier, and each dangle's buffers are built again only when it is
    // looked at again.
    const std::vector<TopoArc*> order = railArcsById(topology);
    const RailPositions positions = railPositions(order);
    std::vector<bool> deleted(order.size(), false);
    std::set<std::size_t> again;
    std::size_t frontier = 0;
    std::vector<TopoArc*> near;
    for (;;) {
        TopoArc* doomed = nullptr;
        std::size_t at = frontier;
        while (doomed == nullptr && !again.empty()) {
            at = *again.begin();
            again.erase(again.begin());
            if (!deleted[at])
                doomed = railSidingBeside(topology, order[at], space, limit, angle, buffers);
        }
        while (doomed == nullptr && frontier < order.size()) {
            at = frontier;
            if (!deleted[at])
                doomed = railSidingBeside(topology, order[at], space, limit, angle, buffers);
            if (doomed == nullptr)
                ++frontier;
        }
        if (doomed == nullptr)
            return true;
        // The dangle may have another siding beside it.
        if (at < frontier)
            again.insert(at);
        for (const TopoNode* node : {doomed->getStartNode(), doomed->getEndNode()}) {
            if (node == nullptr)
                continue;
            for (const TopoArc* spoke : node->getArcSpokes()) {
                if (spoke == doomed || !railUsable(spoke))
                    continue;
                near.clear();
                topology->searchTopoArcs(railReachOf(*spoke->getLineString(), space), near);
                for (const TopoArc* arc : near) {
                    const auto found = positions.find(arc);
                    if (found != positions.end() && found->second < frontier && !deleted[found->second])
                        again.insert(found->second);
                }
            }
        }
        const auto gone = positions.find(doomed);
        if (gone != positions.end())
            deleted[gone->second] = true;
        topology->updateDeleteArc(doomed, false);
    }
}

void RailSelect::dealPolygonWith3Lines(Topology* topology)
{
    if (topology == nullptr)
        return;
    // Each sweep removes at least one arc or ends the pass.
    while (topology->getNetPolygonsSize() > 0) {
        RailArcs collected;
        int index = 0;
        for (NetPolygon* polygon : topology->getNetPolygons()) {
            if (polygon == nullptr)
                continue;
            const int position = index++;
            if (!(polygon->getAeraUnbuilt() > kRailMinArea))
                continue;
            std::vector<TopoArc*> arcs = railDistinctArcs(polygon->getTopoArcs());
            if (arcs.size() != 3)
                continue;
            m_text.print("第%d个netPolygon\n", position);
            railByDescendingLength(arcs);
            const double longest = railLength(arcs[0]);
            const double second = railLength(arcs[1]);
            if (RailMeasures::meanMutualDistance(*arcs[0]->getLineString(), *arcs[1]->getLineString())
                    < m_railWaySpace
                && (longest - second) / longest < 0.1
                && std::find(collected.begin(), collected.end(), arcs[1]) == collected.end())
                collected.push_back(arcs[1]);
        }
        if (collected.empty())
            return;
        railRemoveTogether(topology, collected);
    }
}

void RailSelect::dealShortDangleLine(Topology* topology)
{
    if (topology == nullptr)
        return;
    const double space = m_railWaySpace;
    auto mean = [](const TopoArc* a, const TopoArc* b) {
        return RailMeasures::meanMutualDistance(*a->getLineString(), *b->getLineString());
    };
    for (;;) {
        RailArcs collected;
        int index = 0;
        for (TopoNode* node : topology->getTopoNodes()) {
            if (node == nullptr)
                continue;
            m_text.print("第%d个节点\n", index++);
            m_text.print("--X = %f\n", node->getPoint().getX());
            m_text.print("--Y = %f\n", node->getPoint().getY());
            if (node->getArcSpokeSize() != 3)
                continue;
            std::vector<TopoArc*> dangles;
            std::vector<TopoArc*> linked;
            bool skip = false;
            for (TopoArc* arc : node->getArcSpokes()) {
                if (!railUsable(arc) || railClosed(arc)) {
                    skip = true;
                    break;
                }
                (railFree(railFarNode(arc, node)) ? dangles : linked).push_back(arc);
            }
            if (skip)
                continue;
            TopoArc* pick = nullptr;
            if (linked.size() == 3) {
                TopoArc* pairA = nullptr;
                TopoArc* pairB = nullptr;
                for (int i = 0; i < 3 && pairA == nullptr; ++i)
                    for (int j = i + 1; j < 3; ++j)
                        if (railFarNode(linked[i], node) == railFarNode(linked[j], node)) {
                            pairA = linked[i];
                            pairB = linked[j];
                            break;
                        }
                if (pairA != nullptr) {
                    if (space > 1.3 * RailMeasures::midpointDistance(*pairA->getLineString(), *pairB->getLineString()))
                        pick = railShorter(pairA, pairB);
                } else {
                    std::vector<TopoArc*> ordered = linked;
                    railByDescendingLength(ordered);
                    const double l0 = railLength(ordered[0]);
                    if ((l0 - railLength(ordered[1])) / l0 < 0.1 && space > 1.3 * mean(ordered[0], ordered[1]))
                        pick = railShorter(ordered[0], ordered[1]);
                }
            } else if (dangles.size() == 1) {
                TopoArc* s = dangles[0];
                if (railFarNode(linked[0], node) == railFarNode(linked[1], node)) {
                    if (space > 1.5 * mean(linked[0], linked[1]))
                        pick = railShorter(linked[0], linked[1]);
                } else {
                    std::vector<TopoArc*> ordered = {s, linked[0], linked[1]};
                    railByDescendingLength(ordered);
                    if (ordered[2] != s) {
                        TopoArc* against = ordered[0] == s ? ordered[1] : ordered[0];
                        if (space > 1.3 * mean(s, against))
                            pick = s;
                    }
                }
            } else if (dangles.size() == 2) {
                TopoArc* a = dangles[0];
                TopoArc* b = dangles[1];
                if (RailMeasures::farEndAngle(*a, *b, *node) < 0.2) {
                    const double la = railLength(a);
                    const double lb = railLength(b);
                    if (la > lb) {
                        if ((la - lb) / la < 0.2)
                            pick = b;
                    } else if ((lb - la) / la < 0.2) {
                        pick = a;
                    }
                }
            } else {
                std::vector<TopoArc*> ordered = dangles;
                railByDescendingLength(ordered);
                TopoArc* p = ordered[0];
                TopoArc* q = ordered[1];
                TopoArc* r = ordered[2];
                if (RailMeasures::farEndAngle(*q, *r, *node) < 0.1 || space > 1.3 * mean(q, r))
                    pick = RailMeasures::nearVertexAngle(*p, *q, *node) > RailMeasures::nearVertexAngle(*p, *r, *node)
                             ? r
                             : q;
            }
            if (pick != nullptr && std::find(collected.begin(), collected.end(), pick) == collected.end())
                collected.push_back(pick);
        }
        if (collected.empty())
            return;
        railRemoveTogether(topology, collected);
    }
}

} // namespace CartoKernel
} // namespace Vel
