// Point-group selection near the characteristic places of a road network.
// Every search goes through the two point indexes: the window search over
// the origin points and the presence test over the selected ones.

#include <CartoKernel/network/PointGroupNetSimplifier.h>

#include <CartoKernel/network/PointGroupSimplifyPara.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/PointID.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using Geometries::PointID;

namespace {

// Per restrict cluster layer, the FID set of its first cluster.
class ClusterFilter {
public:
    explicit ClusterFilter(const PointGroupSimplifyPara* record)
    {
        // Taken from the layer count and not from the sets, so a listed layer with no FIDs still
        // restricts.
        m_restricted = record->getRestrictLayerCount() > 0;
        for (int i = 0; i < record->getRestrictLayerCount(); ++i) {
            const int layer = record->getRestrictLayerID(i);
            // The first entry of a layer wins; later entries for the same layer are neither merged
            // nor allowed to replace it.
            if (m_fids.count(layer) != 0)
                continue;
            const auto& fids = record->getRestrictLayerFIDs(i);
            m_fids[layer] = std::set<int>(fids.begin(), fids.end());
        }
    }

    // An arc on an unlisted layer fails at once. Otherwise its own ID or one of its linked FIDs
    // has to be in the layer's set.
    bool passArc(const TopoArc* arc) const
    {
        if (!m_restricted)
            return true;
        const auto found = m_fids.find(arc->getLayerID());
        if (found == m_fids.end())
            return false;
        if (found->second.count(arc->getID()) != 0)
            return true;
        const auto& links = arc->getLinkFIDs();
        // The link list is read in pairs and the second value of each is compared: for {2, 17, 2,
        // 40} these are 17 and 40. A trailing unpaired value is ignored.
        for (std::size_t i = 0; i + 1 < links.size(); i += 2)
            if (found->second.count(links[i + 1]) != 0)
                return true;
        return false;
    }

    // More than half of the node's spokes pass.
    bool passNode(const TopoNode* node) const
    {
        if (!m_restricted)
            return true;
        std::size_t passing = 0;
        for (const TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr && passArc(spoke))
                ++passing;
        // Doubling avoids the rounding of an integer half: of 4 spokes 3 must pass, of 3 spokes 2.
        // A null spoke never counts as passing but still counts in the total.
        return 2 * passing > node->getArcSpokeSize();
    }

private:
    bool m_restricted = false;
    std::map<int, std::set<int> > m_fids;
};

enum class NodeKind { Intersection, Dangle, Pseudo };

// Compares by pointer. For an arc that starts and ends at the same node, the result is that node
// itself.
const TopoNode* otherEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// Classifies a node by its spokes alone. The kinds cannot overlap, because they require more than
// two, exactly one and exactly two spokes.
bool isKind(const TopoNode* node, NodeKind kind)
{
    const auto& spokes = node->getArcSpokes();
    switch (kind) {
    case NodeKind::Intersection:
        return spokes.size() > 2;
    case NodeKind::Dangle: {
        if (spokes.size() != 1 || spokes[0] == nullptr)
            return false;
        // The far end must be another free end or a real junction. A dead end whose arc leads to a
        // node with exactly two spokes is therefore not taken.
        const TopoNode* far = otherEnd(spokes[0], node);
        return far != nullptr && (far->getArcSpokeSize() == 1 || far->getArcSpokeSize() > 2);
    }
    case NodeKind::Pseudo:
        return spokes.size() == 2 && spokes[0] != nullptr && spokes[1] != nullptr &&
               spokes[0]->getLayerID() != spokes[1]->getLayerID();
    }
    return false;
}

// Keeps the topology's node order, which matters because earlier nodes select their points first.
std::vector<TopoNode*> nodesOfKind(Algorithm::Topology* topology, NodeKind kind)
{
    std::vector<TopoNode*> nodes;
    for (TopoNode* node : topology->getTopoNodes())
        if (node != nullptr && isKind(node, kind))
            nodes.push_back(node);
    return nodes;
}

// Distance of p from the line through a and b; from a when the two meet
// (the whole span of a closed line).
double chordDistance(const Point& p, const Point& a, const Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double chord = std::sqrt(dx * dx + dy * dy);
    if (chord == 0.0)
        return std::hypot(p.getX() - a.getX(), p.getY() - a.getY());
    // The cross product over the chord length: for a = (0,0), b = (4,0) and p = (2,3) this is 12 /
    // 4 = 3. It measures to the endless line, so a vertex past either end can still be close.
    return std::fabs(dx * (p.getY() - a.getY()) - dy * (p.getX() - a.getX())) / chord;
}

// The split vertices of the line at the threshold: the farthest vertex of a
// span from its chord (the first on ties) when it is at least the threshold
// away, then the vertices of its first half, then of its second half.
std::vector<std::size_t> splitVertices(const Geometries::LineString* line, double threshold)
{
    std::vector<std::size_t> out;
    const std::size_t count = line == nullptr ? 0 : line->getPointsCount();
    if (count < 3)
        return out;
    // An explicit stack replaces recursion, so a line with very many vertices cannot exhaust the
    // call stack. Each span on it has at least one inner vertex, which keeps best valid.
    std::vector<std::pair<std::size_t, std::size_t> > spans{{0, count - 1}};
    while (!spans.empty()) {
        const std::pair<std::size_t, std::size_t> span = spans.back();
        spans.pop_back();
        std::size_t best = span.first + 1;
        // Starting below zero lets a vertex lying on the chord become best. With a threshold of 0
        // every inner vertex is thus returned, in split order.
        double bestDistance = -1.0;
        for (std::size_t k = span.first + 1; k < span.second; ++k) {
            const double d = chordDistance(line->getPoint(k), line->getPoint(span.first), line->getPoint(span.second));
            if (d > bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        if (!(bestDistance >= threshold))
            continue;
        out.push_back(best);
        // The second half is pushed first so that the first half is popped first. If five points
        // split at 2 and then in both halves, the order is 2, 1, 3.
        if (span.second - best > 1)
            spans.emplace_back(best, span.second);
        if (best - span.first > 1)
            spans.emplace_back(span.first, best);
    }
    return out;
}

// Lets unique_ptr hand the buffer polygon back to the factory instead of calling delete on it.
struct GeometryRelease {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};

// The arc's buffer (one segment per quarter circle) with the end caps of an
// open line: a candidate passes when the buffer contains it and it lies in
// neither cap.
class ArcBuffer {
public:
    // A missing line, fewer than two points or a distance that is not positive leaves the object
    // invalid. Callers have to ask valid() before admits.
    ArcBuffer(const Geometries::LineString* line, double distance)
    {
        if (line == nullptr || line->getPointsCount() < 2 || !(distance > 0.0))
            return;
        m_polygon.reset(GeosBridge::GeometryAlgo::buffer(line, distance, 1));
        if (m_polygon == nullptr)
            return;
        m_prepared = GeosBridge::GeometryPreparedAlgo::create(m_polygon.get());
        if (line->isClosed())
            return;
        const std::size_t n = line->getPointsCount();
        addCap(line->getPoint(0), line->getPoint(1), distance);
        addCap(line->getPoint(n - 1), line->getPoint(n - 2), distance);
    }
    // The body runs before the members are destroyed, so the prepared form is released while the
    // polygon it was built from still exists.
    ~ArcBuffer() { GeosBridge::GeometryPreparedAlgo::destroy(m_prepared); }
    // m_prepared is an owning raw pointer; a copy would destroy it a second time.
    ArcBuffer(const ArcBuffer&) = delete;
    ArcBuffer& operator=(const ArcBuffer&) = delete;

    bool valid() const { return m_prepared != nullptr; }
    bool admits(const PointID* candidate) const
    {
        const Point at(candidate->getX(), candidate->getY());
        if (!GeosBridge::GeometryPreparedAlgo::preparedcontains(m_prepared, &at))
            return false;
        for (const Cap& cap : m_caps)
            if (Algorithm::TriTopoPolygon::pointInTriangle(cap.a, cap.b, cap.c, at))
                return false;
        return true;
    }

private:
    struct Cap {
        Point a, b, c;
    };
    // Takes the end point and its neighbour, so the same code serves both ends of the line and the
    // cap points outwards in each case.
    void addCap(const Point& end, const Point& next, double distance)
    {
        const double tol = Algorithm::GeometryAlgorithm::GeoALG_ZERO;
        const double segment = std::hypot(next.getX() - end.getX(), next.getY() - end.getY());
        // A repeated end vertex gives no direction and would divide by zero below, so that end
        // gets no cap.
        if (segment == 0.0)
            return;
        Cap cap;
        Algorithm::GeometryAlgorithm::cacPPLDN(end, end, next, cap.a, distance, tol);
        Algorithm::GeometryAlgorithm::cacPPLDN(end, end, next, cap.b, -distance, tol);
        // The ratio runs from next through end and on by the buffer distance: a segment of 10 and
        // a distance of 5 give 1.5. With one segment per quarter circle the rounded end is just
        // this triangle.
        cap.c = Algorithm::GeometryAlgorithm::cacPointOnLine(next, end, 1.0 + distance / segment);
        m_caps.push_back(cap);
    }

    std::unique_ptr<Geometries::Geometry, GeometryRelease> m_polygon;
    GeosBridge::PreparedGeometry* m_prepared = nullptr;
    std::vector<Cap> m_caps;
};

} // namespace

void PointGroupNetSimplifier::RecordRelease::operator()(PointGroupSimplifyPara* record) const
{
    PointGroupSimplifyPara::destroy(record);
}

PointGroupNetSimplifier::PointGroupNetSimplifier()
    : m_originIndex(new PointIndex()), m_resultIndex(new PointIndex())
{
}

PointGroupNetSimplifier::~PointGroupNetSimplifier()
{
    clear();
}

// With take set the simplifier owns the passed record and the caller must not release it;
// otherwise a clone is stored and the caller keeps the original.
void PointGroupNetSimplifier::addPointGroupSimplifyPara(PointGroupSimplifyPara* record, bool take)
{
    if (record == nullptr)
        return;
    m_records.emplace_back(take ? record : record->clone());
}

// Stores pointers, not copies, so the points must outlive their use here. The index keeps the
// coordinates of this moment, and moving a point afterwards would make searches miss it.
void PointGroupNetSimplifier::addPointGroup(Geometries::GeoVectorT<PointID*>& points)
{
    for (PointID* point : points) {
        if (point == nullptr)
            continue;
        m_origin.push_back(point);
        const double at[2] = {point->getX(), point->getY()};
        m_originIndex->insertRect(at, at, point);
    }
}

// List and index are emptied together so that neither refers to points the other has dropped.
// m_topology and m_sameLayerId stay as set.
void PointGroupNetSimplifier::clear()
{
    m_records.clear();
    m_origin.clear();
    m_result.clear();
    m_originIndex->removeAll();
    m_resultIndex->removeAll();
}

// The order sets priority: each stage runs over all records before the next begins, and a later
// stage does not add a point at a location already selected. Results build up over repeated calls
// until clear.
void PointGroupNetSimplifier::dealPointGroups()
{
    dealIntersection();
    dealDangle();
    dealBend();
    dealFlat();
    dealPsudoNode();
}

void PointGroupNetSimplifier::dealIntersection()
{
    for (const auto& record : m_records)
        dealIntersection(record.get());
}

void PointGroupNetSimplifier::dealDangle()
{
    for (const auto& record : m_records)
        dealDangle(record.get());
}

void PointGroupNetSimplifier::dealBend()
{
    for (const auto& record : m_records)
        dealBend(record.get());
}

void PointGroupNetSimplifier::dealFlat()
{
    for (const auto& record : m_records)
        dealFlat(record.get());
}

void PointGroupNetSimplifier::dealPsudoNode()
{
    for (const auto& record : m_records)
        dealPsudoNode(record.get());
}

// The window is a square, not a circle: with a buffer of 10, a point offset by (9, 9) is found
// although it lies about 12.7 away. A buffer of 0 finds exact matches, a negative one nothing.
std::vector<PointID*> PointGroupNetSimplifier::searchWindow(double x, double y, double buffer)
{
    if (buffer < 0.0)
        return {};
    const double low[2] = {x - buffer, y - buffer};
    const double high[2] = {x + buffer, y + buffer};
    return m_originIndex->searchRect(low, high);
}

// Sorts by distance alone when m_sameLayerId is set. Otherwise layers come first, so a far point
// of an earlier layer goes before a near one of a later layer.
void PointGroupNetSimplifier::orderCandidates(std::vector<PointID*>& candidates, double x, double y) const
{
    const PointID place(x, y, 0, 0);
    std::vector<std::pair<double, PointID*> > keyed;
    for (PointID* candidate : candidates)
        keyed.emplace_back(PointID::Distance(*candidate, place), candidate);
    const bool byLayer = !m_sameLayerId;
    // Distances are computed once, ahead of the sort. The stable sort keeps equally distant
    // candidates in search order, so ties do not depend on the sort algorithm.
    std::stable_sort(keyed.begin(), keyed.end(), [byLayer](const std::pair<double, PointID*>& a,
                                                           const std::pair<double, PointID*>& b) {
        if (byLayer && a.second->getLayerID() != b.second->getLayerID())
            return static_cast<signed char>(a.second->getLayerID()) < static_cast<signed char>(b.second->getLayerID());
        return a.first < b.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        candidates[i] = keyed[i].second;
}

// Tests the location, not the pointer: another point with the same coordinates counts as already
// selected.
bool PointGroupNetSimplifier::candidateInResults(const PointID* point)
{
    const double at[2] = {point->getX(), point->getY()};
    return !m_resultIndex->searchRect(at, at).empty();
}

// List and index must grow together, or candidateInResults would miss the point. Presence is not
// tested here; the callers do that first.
void PointGroupNetSimplifier::addResultPointID(PointID* point)
{
    if (point == nullptr)
        return;
    m_result.push_back(point);
    const double at[2] = {point->getX(), point->getY()};
    m_resultIndex->insertRect(at, at, point);
}

// A negative select takes every candidate in the window, 0 takes none, and a positive value takes
// that many from the front of the sorted order.
void PointGroupNetSimplifier::dealNodes(const PointGroupSimplifyPara* record, const std::vector<TopoNode*>& nodes,
                                        double buffer, int select)
{
    const ClusterFilter filter(record);
    for (const TopoNode* node : nodes) {
        if (!filter.passNode(node))
            continue;
        const Point& at = node->getPoint();
        std::vector<PointID*> candidates = searchWindow(at.getX(), at.getY(), buffer);
        if (candidates.empty() || select == 0)
            continue;
        // The cut comes before the presence test, so points already selected use up places: with a
        // select of 3 and one of the first three present, two are added. Without a cut no sorting
        // is needed.
        if (select > 0 && static_cast<std::size_t>(select) < candidates.size()) {
            orderCandidates(candidates, at.getX(), at.getY());
            candidates.resize(static_cast<std::size_t>(select));
        }
        for (PointID* candidate : candidates)
            if (!candidateInResults(candidate))
                addResultPointID(candidate);
    }
}

void PointGroupNetSimplifier::dealIntersection(const PointGroupSimplifyPara* record)
{
    if (m_topology == nullptr || !record->getIntersection())
        return;
    dealNodes(record, nodesOfKind(m_topology, NodeKind::Intersection), record->getIntersectionBuffer(),
              record->getIntersectionSelect());
}

void PointGroupNetSimplifier::dealDangle(const PointGroupSimplifyPara* record)
{
    if (m_topology == nullptr || !record->getDangle())
        return;
    dealNodes(record, nodesOfKind(m_topology, NodeKind::Dangle), record->getDangleBuffer(), record->getDangleSelect());
}

void PointGroupNetSimplifier::dealPsudoNode(const PointGroupSimplifyPara* record)
{
    if (m_topology == nullptr || !record->getPsudoNode())
        return;
    dealNodes(record, nodesOfKind(m_topology, NodeKind::Pseudo), record->getPsudoNodeBuffer(),
              record->getPsudoNodeSelect());
}

// Candidate lists per vertex, then the rotating pick: cycles over the lists
// take the first candidate of each. With fewer vertices offered than the
// select count a cycle runs to its end (the arc may give more points);
// otherwise the pick stops as soon as the count is reached.
void PointGroupNetSimplifier::dealArcVertices(const TopoArc* arc, const std::vector<std::size_t>& vertices,
                                              double buffer, int select, std::size_t offered)
{
    // A buffer of 0 passes this test but gives an invalid zone, so arcs need a positive buffer
    // where nodes accept 0.
    if (buffer < 0.0)
        return;
    const ArcBuffer zone(arc->getLineString(), buffer);
    if (!zone.valid())
        return;
    std::vector<std::vector<PointID*> > lists;
    for (std::size_t index : vertices) {
        const Point& at = arc->getPoint(index);
        std::vector<PointID*> kept;
        for (PointID* candidate : searchWindow(at.getX(), at.getY(), buffer))
            if (zone.admits(candidate))
                kept.push_back(candidate);
        if (kept.empty())
            continue;
        orderCandidates(kept, at.getX(), at.getY());
        // Puts the best candidate at the back, where pop_back removes it without moving the
        // others.
        std::reverse(kept.begin(), kept.end());
        lists.push_back(std::move(kept));
    }
    // The conversion relies on a positive select, which dealBend and dealFlat check before
    // calling.
    const std::size_t target = static_cast<std::size_t>(select);
    // With 2 vertices and a select of 5, full cycles can yield 2, 4 and then 6 points. With 3
    // vertices and a select of 3, the pick ends at exactly 3.
    const bool wholeCycles = offered < target;
    std::size_t taken = 0;
    while (true) {
        std::size_t cycle = 0;
        bool any = false;
        for (std::vector<PointID*>& list : lists) {
            if (list.empty())
                continue;
            PointID* candidate = list.back();
            list.pop_back();
            any = true;
            // A point already selected is used up without counting, so this vertex gives nothing
            // in this cycle. This also covers a candidate that stands in the lists of two
            // vertices.
            if (candidateInResults(candidate))
                continue;
            addResultPointID(candidate);
            ++cycle;
            ++taken;
            if (!wholeCycles && taken >= target)
                return;
        }
        // A cycle that adds nothing ends the pick even if some lists still hold candidates. It
        // also ends the loop once all lists are empty.
        if (wholeCycles && (cycle == 0 || taken >= target))
            return;
        // Here a cycle without additions does not end the pick; it goes on until the count is
        // reached or the lists run out.
        if (!wholeCycles) {
            bool left = false;
            for (const std::vector<PointID*>& list : lists)
                left = left || !list.empty();
            if (!any || !left)
                return;
        }
    }
}

// A select of 0 or less turns bends off, unlike in dealNodes, where a negative value means all
// candidates.
void PointGroupNetSimplifier::dealBend(const PointGroupSimplifyPara* record)
{
    if (m_topology == nullptr || !record->getBend() || record->getBendSelect() <= 0)
        return;
    const ClusterFilter filter(record);
    for (const TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || !filter.passArc(arc))
            continue;
        const std::vector<std::size_t> vertices = splitVertices(arc->getLineString(), record->getBendHeight());
        if (vertices.empty())
            continue;
        dealArcVertices(arc, vertices, record->getBendBuffer(), record->getBendSelect(), vertices.size());
    }
}

void PointGroupNetSimplifier::dealFlat(const PointGroupSimplifyPara* record)
{
    if (m_topology == nullptr || !record->getFlat() || record->getFlatSelect() <= 0)
        return;
    const ClusterFilter filter(record);
    const std::size_t select = static_cast<std::size_t>(record->getFlatSelect());
    for (const TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || !filter.passArc(arc))
            continue;
        // When the record also handles bends, an arc with a vertex at least the flat length away
        // from its chord is not flat and is left out. With bends off, no such test applies.
        if (record->getBend() && !splitVertices(arc->getLineString(), record->getFlatLength()).empty())
            continue;
        // A threshold of 0 yields every inner vertex, so even a perfectly straight arc offers
        // places. A line of two points has none and is skipped.
        std::vector<std::size_t> vertices = splitVertices(arc->getLineString(), 0.0);
        if (vertices.empty())
            continue;
        const std::size_t offered = vertices.size();
        // Limits the searches per arc: with a select of 2, 10 vertices are cut to the first 6 in
        // split order. At least select vertices remain, so the cut does not change how the pick
        // ends.
        if (vertices.size() > 3 * select)
            vertices.resize(3 * select);
        dealArcVertices(arc, vertices, record->getFlatBuffer(), record->getFlatSelect(), offered);
    }
}

} // namespace CartoKernel
} // namespace Vel
