/*
 * Replaces a stretch of one topology arc with the operate line and then rebuilds the topology
 * around it. The source geometries, the operate line and the tolerances go in first; buildTopo
 * must then feed the sources to m_topology, because process looks up its nodes and arcs there.
 * process tells three cases apart by whether both, neither or one of the line's ends lies on a
 * node, picks one arc, and composes its new points in the arc's own direction. A case that cannot
 * be solved leaves only text in m_failure and returns before the arc is touched.
 */
#include <CartoKernel/arcedit/PartTopologyEdit.h>

#include <CartoKernel/line/LineSegmentsNearPoint.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Every cleaning step and the faces, without simple nodes.
constexpr std::uint16_t kBuildSteps = 511;

// Where an end of the operate line lies on an arc.
struct Hit {
    TopoArc* arc;
    Point foot;
    // Segment i runs from vertex i to vertex i + 1, so vertices 0 to segment lie before the foot
    // and those from segment + 1 on lie after it.
    std::uint64_t segment;
    double squaredDistance;
};
typedef std::vector<Hit> Hits;

// The result points into hits, so it is valid only while that vector lives unchanged.
const Hit* hitOn(const Hits& hits, const TopoArc* arc)
{
    for (const Hit& h : hits)
        if (h.arc == arc)
            return &h;
    return nullptr;
}

bool isSpoke(const TopoNode* node, const TopoArc* arc)
{
    const auto& spokes = node->getArcSpokes();
    return std::find(spokes.begin(), spokes.end(), arc) != spokes.end();
}

// The hits of P on the arcs near it: the fuzzy tolerance first, then the
// snapping distance.
Hits findHits(Topology& topology, const Point& p, double snap)
{
    const double fuzzy = topology.getFuzzyTolerance();
    Envelope box(p.getX(), p.getY(), p.getX(), p.getY());
    box.expandBy(fuzzy);
    // Meeting the box does not prove that the arc's line is within the distance, so each candidate
    // is still measured below.
    Algorithm::AlgorithmVectorT<TopoArc*> candidates = topology.searchTopoArcs(box);
    bool fromFuzzy = true;
    // A snapping distance of zero or less turns the wider attempt off.
    if (candidates.empty() && snap > 0) {
        Envelope wide(p.getX(), p.getY(), p.getX(), p.getY());
        wide.expandBy(snap);
        candidates = topology.searchTopoArcs(wide);
        fromFuzzy = false;
    }
    Hits hits;
    auto search = [&](double distance) {
        for (TopoArc* arc : candidates) {
            if (!arc || !arc->getLineString())
                continue;
            Hit h{arc, Point(), 0, 0};
            bool onSegment = false;
            if (findLineSegmentsNearPoint(p, arc->getLineString(), h.segment, h.squaredDistance, h.foot, onSegment,
                                          distance))
                hits.push_back(h);
        }
    };
    search(fromFuzzy ? fuzzy : snap);
    // The narrow box found arcs but none close enough, so the same candidates are measured again
    // with the larger distance.
    if (hits.empty() && fromFuzzy && snap > 0)
        search(snap);
    return hits;
}

// The search envelope has no size, so this function adds no tolerance of its own. Of several nodes
// found, the first one returned is taken.
TopoNode* nodeAt(Topology& topology, const Point& p)
{
    Algorithm::AlgorithmVectorT<TopoNode*> nodes =
        topology.searchTopoNodes(Envelope(p.getX(), p.getY(), p.getX(), p.getY()));
    return nodes.empty() ? nullptr : nodes.front();
}

// Area enclosed by the operate line (S to E) and the arc's line run back from
// E to S.
double enclosedArea(const Geometries::GeoVectorT<Point>& operate, const LineString* arcLine, double tolerance)
{
    std::vector<Point> ring(operate.begin(), operate.end());
    const auto& v = arcLine->getPoints();
    // The arc must be walked from E to S, so it is taken forwards if it starts at E and backwards
    // otherwise. Its first point in that walk is skipped, as the operate line already ends there.
    if (Point::Equal(v.front(), operate.back(), tolerance))
        ring.insert(ring.end(), v.begin() + 1, v.end());
    else
        ring.insert(ring.end(), v.rbegin() + 1, v.rend());
    // Shoelace sum. Operate line (0,0) (2,0) with arc (0,0) (0,1) (2,1) (2,0) gives the ring (0,0)
    // (2,0) (2,1) (0,1) (0,0), a sum of 4 and an area of 2. Where the two lines cross, lobes of
    // opposite turn cancel out.
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % ring.size()];
        twice += a.getX() * b.getY() - b.getX() * a.getY();
    }
    return std::fabs(twice) / 2;
}

// Appends p unless it equals the last point within the tolerance.
void appendDistinct(Geometries::GeoVectorT<Point>& out, const Point& p, double tolerance)
{
    if (out.empty() || !Point::Equal(out.back(), p, tolerance))
        out.push_back(p);
}

// The arc that comes first in the topology's arc list among the few asked.
TopoArc* firstInArcList(Topology& topology, const std::vector<TopoArc*>& arcs)
{
    if (arcs.size() == 1)
        return arcs.front();
    // Going by the arc list makes the choice independent of the order in which the spatial search
    // returned the arcs.
    for (TopoArc* arc : topology.getTopoArcs())
        if (std::find(arcs.begin(), arcs.end(), arc) != arcs.end())
            return arc;
    return nullptr;
}

} // namespace

// Topologies and geometries come from factory functions, so the owning pointers hand them back to
// the matching destroy function instead of using delete.
void PartTopologyEdit::TopologyDeleter::operator()(Topology* topology) const
{
    Topology::destroyTopology(topology);
}

void PartTopologyEdit::GeometryDeleter::operator()(const Geometries::Geometry* geometry) const
{
    GeometryFactory::destoryGeometry(geometry);
}

PartTopologyEdit::PartTopologyEdit() : m_topology(Topology::createTopology()), m_snapDistance(0) {}

PartTopologyEdit::~PartTopologyEdit()
{
    reset();
}

// The topology has to exist before the assignment, which calls reset and the tolerance setters on
// it.
PartTopologyEdit::PartTopologyEdit(const PartTopologyEdit& other)
    : m_topology(Topology::createTopology()), m_snapDistance(0)
{
    *this = other;
}

// Copies the inputs and settings, not the built topology, so buildTopo has to run on the copy
// before process.
PartTopologyEdit& PartTopologyEdit::operator=(const PartTopologyEdit& other)
{
    // Without this check, reset would drop the very sources that are about to be copied.
    if (this == &other)
        return *this;
    reset();
    for (std::size_t i = 0; i < other.m_sources.size(); ++i)
        addSrsGeometry(other.m_sources[i].get(), other.m_sourceIds[i].first, other.m_sourceIds[i].second);
    // A null line is ignored by the setter, but reset has already removed the old one, so the copy
    // then has none either.
    setOperateLine(other.m_operateLine.get());
    setFuzzyTolerance(other.m_topology->getFuzzyTolerance());
    setIntersectionEpsilon(other.m_topology->getIntersectionEpsilon());
    setRedundancyVertexTolerance(other.m_topology->getRedundancyVertexTolerance());
    m_snapDistance = other.m_snapDistance;
    return *this;
}

PartTopologyEdit* PartTopologyEdit::create()
{
    return new PartTopologyEdit();
}

void PartTopologyEdit::destroy(PartTopologyEdit*& object)
{
    delete object;
    object = nullptr;
}

// Stores a clone, so the caller keeps its own geometry. A null is skipped for both vectors, which
// keeps m_sources[i] and m_sourceIds[i] describing the same feature.
void PartTopologyEdit::addSrsGeometry(const Geometries::Geometry* geometry, int layerId, int featureId)
{
    if (!geometry)
        return;
    m_sources.emplace_back(geometry->clone());
    m_sourceIds.emplace_back(layerId, featureId);
}

// Null keeps the line set earlier; only reset removes it.
void PartTopologyEdit::setOperateLine(const LineString* line)
{
    if (line)
        m_operateLine.reset(static_cast<LineString*>(line->clone()));
}

void PartTopologyEdit::setFuzzyTolerance(double value)
{
    m_topology->setFuzzyTolerance(value);
}

void PartTopologyEdit::setIntersectionEpsilon(double value)
{
    m_topology->setIntersectionEpsilon(value);
}

void PartTopologyEdit::setRedundancyVertexTolerance(double value)
{
    m_topology->setRedundancyVertexTolerance(value);
}

void PartTopologyEdit::buildTopo()
{
    // The ID pair is stored layer first but passed feature first. Nothing is cleared here, so a
    // second call without reset adds the sources again.
    for (std::size_t i = 0; i < m_sources.size(); ++i)
        m_topology->addGeometry(m_sources[i].get(), m_sourceIds[i].second, m_sourceIds[i].first, 0, -1);
    m_topology->dealNodeArcTopology(kBuildSteps);
}

void PartTopologyEdit::fail(const char* message)
{
    // Kept for the caller's log; the library does not print.
    m_failure += message;
}

// An empty m_failure does not prove that the arc changed: a missing or one-point operate line, and
// two ends with equal feet, return silently.
void PartTopologyEdit::process()
{
    m_failure.clear();
    if (!m_operateLine || m_operateLine->getPointsCount() < 2)
        return;
    Topology& topology = *m_topology;
    const double tolerance = topology.getFuzzyTolerance();
    const Geometries::GeoVectorT<Point>& operate = m_operateLine->getPoints();
    const Point& s = operate.front();
    const Point& e = operate.back();
    TopoNode* ns = nodeAt(topology, s);
    TopoNode* ne = nodeAt(topology, e);

    TopoArc* arc = nullptr;
    Geometries::GeoVectorT<Point> next;
    // Appends the whole operate line in the asked direction. Only its first point is checked
    // against the end of next; the others are copied as they are.
    auto appendOperate = [&](bool reversed) {
        if (reversed) {
            appendDistinct(next, operate.back(), tolerance);
            next.insert(next.end(), operate.rbegin() + 1, operate.rend());
        } else {
            appendDistinct(next, operate.front(), tolerance);
            next.insert(next.end(), operate.begin() + 1, operate.end());
        }
    };

    if (ns && ne) {
        std::vector<TopoArc*> arcs;
        // An arc that starts and ends at the same node may be listed twice among the spokes, so
        // duplicates are filtered out.
        for (TopoArc* spoke : ns->getArcSpokes())
            if (spoke && spoke->getLineString() && isSpoke(ne, spoke) &&
                std::find(arcs.begin(), arcs.end(), spoke) == arcs.end())
                arcs.push_back(spoke);
        if (arcs.empty()) {
            fail("error!\n");
            return;
        }
        // The first arc with common FIDs wins whatever its area; only if there is none does the
        // smallest enclosed area decide, and a tie keeps the earlier arc.
        for (TopoArc* candidate : arcs)
            if (!candidate->getCommonFIDs().empty()) {
                arc = candidate;
                break;
            }
        if (!arc) {
            double smallest = std::numeric_limits<double>::infinity();
            for (TopoArc* candidate : arcs) {
                const double area = enclosedArea(operate, candidate->getLineString(), tolerance);
                if (area < smallest) {
                    smallest = area;
                    arc = candidate;
                }
            }
        }
        // The whole arc is replaced, so the new line must start where the arc starts; it is
        // reversed when S is not that point.
        appendOperate(!Point::Equal(s, arc->getStartPoint(), tolerance));
    } else if (!ns && !ne) {
        const Hits sHits = findHits(topology, s, m_snapDistance);
        if (sHits.empty()) {
            fail("sHitInfos empty!\n");
            return;
        }
        const Hits eHits = findHits(topology, e, m_snapDistance);
        if (eHits.empty()) {
            fail("eHitInfos empty!\n");
            return;
        }
        std::vector<TopoArc*> both;
        for (const Hit& h : sHits)
            if (hitOn(eHits, h.arc))
                both.push_back(h.arc);
        if (both.empty()) {
            fail("error--首尾点贴边不同!\n");
            return;
        }
        arc = firstInArcList(topology, both);
        const Hit* hs = hitOn(sHits, arc);
        const Hit* he = hitOn(eHits, arc);
        bool startFirst = hs->segment < he->segment;
        // On one segment the index cannot tell the order, so the distances from the segment's
        // first vertex do. Equal distances leave no stretch to replace.
        if (hs->segment == he->segment) {
            const Point& from = arc->getLineString()->getPoint(hs->segment);
            const double ds = Point::Distance(from, hs->foot, false);
            const double de = Point::Distance(from, he->foot, false);
            if (ds == de)
                return;
            startFirst = ds < de;
        }
        const Hit& first = startFirst ? *hs : *he;
        const Hit& second = startFirst ? *he : *hs;
        // With feet on segments 1 and 3 of an arc v0 to v5, the result is v0, v1, first foot,
        // operate line, second foot, v4, v5; v2 and v3 are replaced.
        const auto& v = arc->getLineString()->getPoints();
        next.insert(next.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(first.segment + 1));
        appendDistinct(next, first.foot, tolerance);
        appendOperate(!startFirst);
        appendDistinct(next, second.foot, tolerance);
        next.insert(next.end(), v.begin() + static_cast<std::ptrdiff_t>(second.segment + 1), v.end());
    } else {
        TopoNode* node = ns ? ns : ne;
        const Point& free = ns ? e : s;
        const Hits hits = findHits(topology, free, m_snapDistance);
        if (hits.empty()) {
            fail("sHitInfos empty!\n");
            fail("error!\n");
            return;
        }
        const Hit* chosen = nullptr;
        // Only arcs that meet the node qualify, since the operate line must replace the stretch
        // between the node and the foot. The closest of them is taken.
        for (const Hit& h : hits)
            if (isSpoke(node, h.arc) && (!chosen || h.squaredDistance < chosen->squaredDistance))
                chosen = &h;
        if (!chosen) {
            fail("empty!\n");
            fail("error!\n");
            return;
        }
        arc = chosen->arc;
        const auto& v = arc->getLineString()->getPoints();
        const Point& at = node->getPoint();
        // The side from the node to the foot is replaced. If the arc v0 to v4 starts at the node
        // and the foot is on segment 2, the result is operate line, foot, v3, v4. Otherwise the
        // kept vertices come first and the operate line is turned to end at the node.
        if (arc->getStartNode() == node) {
            appendOperate(Point::Equal(operate.back(), at, tolerance));
            appendDistinct(next, chosen->foot, tolerance);
            next.insert(next.end(), v.begin() + static_cast<std::ptrdiff_t>(chosen->segment + 1), v.end());
        } else {
            next.insert(next.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(chosen->segment + 1));
            appendDistinct(next, chosen->foot, tolerance);
            appendOperate(Point::Equal(operate.front(), at, tolerance));
        }
        if (next.size() < 2) {
            fail("error!\n");
            return;
        }
    }

    // The first change process makes to the topology. Nodes and faces still match the old line
    // until the two calls below have run.
    arc->setLineString(GeometryFactory::createLineString(std::move(next)), true);
    topology.normalize();
    topology.dealNodeArcTopology(kBuildSteps);
}

// Keeps m_snapDistance and m_failure, so a reused object still has its snapping distance and last
// message.
void PartTopologyEdit::reset()
{
    m_topology->clear(false);
    m_sources.clear();
    m_sourceIds.clear();
    m_operateLine.reset();
}

} // namespace CartoKernel
} // namespace Vel
