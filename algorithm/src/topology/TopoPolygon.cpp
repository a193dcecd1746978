#include <Algorithm/topology/TopoPolygon.h>

#include <Algorithm/locate/Contain.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Atomic: faces of topologies on different threads make their polygons at
// the same time, and no two makings may share a number.
std::atomic<std::uint64_t> s_polygonMakings{0};

// What envelope.expandToInclude(arc.getEnvelope()) gives, bit for bit: an
// empty envelope of the arc adds nothing, any other has both corners
// included. Every face made or merged takes each of its arcs here.
void includeArc(Envelope& envelope, const TopoArc& arc)
{
    Geometries::EnvelopeCorners grown{envelope.getMinX(), envelope.getMinY(), envelope.getMaxX(), envelope.getMaxY()};
    grown.include(arc.getCorners());
    envelope.setMinX(grown.minX);
    envelope.setMinY(grown.minY);
    envelope.setMaxX(grown.maxX);
    envelope.setMaxY(grown.maxY);
}

// The ring of a face assembled from its arcs: each arc adds a run of its
// line's vertices at one end of the chain. The runs are noted first and the
// vertices copied once, into a list of the final size.
class PointChain {
public:
    // The whole line, in line order.
    void start(const LineString& line)
    {
        m_back.push_back(Run{&line, 0, line.getPointsCount(), false});
        m_size += line.getPointsCount();
    }

    // The vertices of an arc at one end of the chain, leaving out its first
    // or its last vertex (the one shared with the chain), in line order or
    // reversed.
    void place(const LineString& line, bool dropFirst, bool reversed, bool atFront)
    {
        const std::size_t n = line.getPointsCount();
        if (n < 2)
            return;
        const Run run{&line, dropFirst ? std::size_t(1) : std::size_t(0), dropFirst ? n : n - 1, reversed};
        (atFront ? m_front : m_back).push_back(run);
        m_size += run.to - run.from;
    }

    // The vertices from the front end to the back end: the run placed last
    // at the front comes first.
    GeoVectorT<Point> points() const
    {
        GeoVectorT<Point> points;
        pointsInto(points);
        return points;
    }

    // The same into a list that is emptied first and keeps its capacity.
    void pointsInto(GeoVectorT<Point>& points) const
    {
        points.clear();
        points.reserve(m_size);
        for (auto run = m_front.rbegin(); run != m_front.rend(); ++run)
            copy(*run, points);
        for (const Run& run : m_back)
            copy(run, points);
    }

private:
    struct Run {
        const LineString* line;
        std::size_t from, to; // to is exclusive
        bool reversed;
    };

    static void copy(const Run& run, GeoVectorT<Point>& points)
    {
        for (std::size_t k = run.from; k < run.to; ++k) {
            const Point& p = run.line->getPoint(run.reversed ? run.to - 1 - (k - run.from) : k);
            points.push_back(Point(p.getX(), p.getY()));
        }
    }

    std::vector<Run> m_front, m_back;
    std::size_t m_size = 0;

public:
    // Empty again, keeping the room of the run lists.
    void reset()
    {
        m_front.clear();
        m_back.clear();
        m_size = 0;
    }
};

} // namespace

TopoPolygon::TopoPolygon()
    : m_flag(0), m_serial(TopoSerial::next())
{
}

TopoPolygon::~TopoPolygon() = default;

TopoPolygon::TopoPolygonType TopoPolygon::getTopoPolygonType() const
{
    return TopoPolygonType_NetPolygon;
}

void TopoPolygon::destory(TopoPolygon*& polygon)
{
    delete polygon;
    polygon = nullptr;
}

TopoArc* TopoPolygon::getArc(std::size_t index) const
{
    return index < m_arcs.size() ? m_arcs[index] : nullptr;
}

TopoArc* TopoPolygon::getActiveArc(std::size_t index) const
{
    return getArc(index);
}

void TopoPolygon::addArc(TopoArc* arc)
{
    // Room for four arcs at the first: fewer growing allocations per face.
    if (m_arcs.capacity() == 0)
        m_arcs.reserve(4);
    m_arcs.push_back(arc);
    m_outlineWalk = false;
    if (arc != nullptr && arc->getPointsCount() > 0)
        includeArc(m_envelope, *arc);
    clearPolygon();
}

void TopoPolygon::removeArc(TopoArc* arc)
{
    // In place: joining arcs at pseudo nodes takes one arc out of each of
    // its two faces, and a new list for each cost two allocations.
    const auto end = std::remove(m_arcs.begin(), m_arcs.end(), arc);
    if (end != m_arcs.end()) {
        m_arcs.erase(end, m_arcs.end());
        m_outlineWalk = false;
    }
}

void TopoPolygon::clearArcs()
{
    m_arcs.clear();
    m_outlineWalk = false;
    m_envelope.reset();
}

void TopoPolygon::clearPolygon()
{
    clearPolygonWithIsland();
    m_polygon.reset();
    m_area = std::numeric_limits<double>::quiet_NaN();
}

void TopoPolygon::clearPolygonWithIsland()
{
    m_polygonWithIsland.reset();
}

AlgorithmVectorT<TopoNode*> TopoPolygon::getTopoNodes() const
{
    AlgorithmVectorT<TopoNode*> nodes;
    std::unordered_set<const TopoNode*> seen;
    for (const TopoArc* arc : m_arcs) {
        if (arc == nullptr)
            continue;
        TopoNode* ends[2] = {arc->getStartNode(), arc->getEndNode()};
        for (TopoNode* node : ends)
            if (node != nullptr && seen.insert(node).second)
                nodes.push_back(node);
    }
    return nodes;
}

bool TopoPolygon::containArc(const TopoArc* arc) const
{
    return std::find(m_arcs.begin(), m_arcs.end(), arc) != m_arcs.end();
}

bool TopoPolygon::containPoint(const Point& point) const
{
    const Polygon* polygon = getPolygon();
    return polygon != nullptr && polygon->containPoint(point);
}

bool TopoPolygon::containPolygon(const TopoPolygon* other) const
{
    if (other == nullptr || !m_envelope.contain(other->m_envelope))
        return false;
    const Polygon* polygon = getPolygon();
    if (polygon == nullptr)
        return false;
    for (const TopoArc* arc : other->m_arcs) {
        if (arc == nullptr)
            continue;
        if (!Contain::contain(polygon, arc->getLineString()))
            return false;
    }
    return true;
}

template <class List>
bool TopoPolygon::containArcList(const List& arcs) const
{
    if (!m_envelope.contain(TopologyUtil::getArcsEnvelope(arcs)))
        return false;
    const Polygon* polygon = getPolygon();
    if (polygon == nullptr)
        return false;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        if (!Contain::contain(polygon, arc->getLineString()))
            return false;
    }
    return true;
}

bool TopoPolygon::containArcs(const AlgorithmVectorT<TopoArc*>& arcs) const
{
    return containArcList(arcs);
}

bool TopoPolygon::containArcs(const std::vector<TopoArc*>& arcs) const
{
    return containArcList(arcs);
}

bool TopoPolygon::arcsIdentity(const TopoPolygon* other) const
{
    if (other == nullptr || other->m_arcs.size() != m_arcs.size())
        return false;
    if (!m_envelope.contain(other->m_envelope) || !other->m_envelope.contain(m_envelope))
        return false;
    const std::size_t n = m_arcs.size();
    if (n == 1)
        return m_arcs[0] == other->m_arcs[0];
    // Small faces compare their sorted arcs on the stack.
    constexpr std::size_t kFew = 16;
    if (n <= kFew) {
        const TopoArc* mine[kFew];
        const TopoArc* theirs[kFew];
        std::copy(m_arcs.begin(), m_arcs.end(), mine);
        std::copy(other->m_arcs.begin(), other->m_arcs.end(), theirs);
        std::sort(mine, mine + n);
        std::sort(theirs, theirs + n);
        const std::size_t mineCount = static_cast<std::size_t>(std::unique(mine, mine + n) - mine);
        const std::size_t theirCount = static_cast<std::size_t>(std::unique(theirs, theirs + n) - theirs);
        return mineCount == theirCount && std::equal(mine, mine + mineCount, theirs);
    }
    std::vector<const TopoArc*> mine(m_arcs.begin(), m_arcs.end());
    std::vector<const TopoArc*> theirs(other->m_arcs.begin(), other->m_arcs.end());
    std::sort(mine.begin(), mine.end());
    mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    std::sort(theirs.begin(), theirs.end());
    theirs.erase(std::unique(theirs.begin(), theirs.end()), theirs.end());
    return mine == theirs;
}

namespace {

// The runs of the ring of a face listing the arcs in this order; false when
// the face has no ring (no arcs, or a first arc without a line).
template <class List>
bool chainRing(const List& arcs, PointChain& chain)
{
    if (arcs.empty() || arcs[0] == nullptr || arcs[0]->getLineString() == nullptr)
        return false;
    const LineString& firstLine = *arcs[0]->getLineString();
    chain.start(firstLine);

    if (arcs.size() == 2) {
        const TopoArc* second = arcs[1];
        if (second != nullptr && second->getLineString() != nullptr) {
            const bool continues = second->getStartNode() == arcs[0]->getEndNode();
            // Continuing: the second arc without its first vertex; otherwise
            // it runs the same way as the first and is walked backwards.
            chain.place(*second->getLineString(), continues, !continues, false);
        }
    } else if (firstLine.getPointsCount() > 0) {
        Point prevStart = firstLine.getPoint(0);
        Point prevEnd = firstLine.getPoint(firstLine.getPointsCount() - 1);
        bool forward = true;
        for (std::size_t k = 1; k < arcs.size(); ++k) {
            const TopoArc* arc = arcs[k];
            if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() == 0)
                continue;
            const LineString& line = *arc->getLineString();
            const Point& first = line.getPoint(0);
            const Point& last = line.getPoint(line.getPointsCount() - 1);
            if (first == prevStart) {
                chain.place(line, true, forward, forward);
                forward = !forward;
            } else if (last == prevStart) {
                chain.place(line, false, !forward, forward);
            } else if (first == prevEnd) {
                chain.place(line, true, !forward, !forward);
            } else if (last == prevEnd) {
                chain.place(line, false, forward, !forward);
                forward = !forward;
            }
            prevStart = first;
            prevEnd = last;
        }
    }
    return true;
}

template <class List>
bool assembleRingOf(const List& arcs, GeoVectorT<Point>& points)
{
    // One chain per thread, so that assembling many rings allocates nothing.
    thread_local PointChain chain;
    chain.reset();
    if (!chainRing(arcs, chain)) {
        points.clear();
        return false;
    }
    chain.pointsInto(points);
    return true;
}

} // namespace

bool TopoPolygon::assembleRing(const AlgorithmVectorT<TopoArc*>& arcs, GeoVectorT<Point>& points)
{
    return assembleRingOf(arcs, points);
}

bool TopoPolygon::assembleRing(const std::vector<TopoArc*>& arcs, GeoVectorT<Point>& points)
{
    return assembleRingOf(arcs, points);
}

Polygon* TopoPolygon::getPolygon() const
{
    if (m_arcs.empty() || m_arcs[0] == nullptr || m_arcs[0]->getLineString() == nullptr)
        return nullptr;
    if (m_polygon != nullptr)
        return m_polygon.get();
    // One chain per thread, as for assembleRing: its run lists keep their
    // room from face to face instead of growing anew for each.
    thread_local PointChain chain;
    chain.reset();
    chainRing(m_arcs, chain);
    LinearRing* ring = GeometryFactory::createLinearRing(chain.points());
    m_polygon.reset(GeometryFactory::createPolygon(ring, true));
    m_polygonMaking = ++s_polygonMakings;
    return m_polygon.get();
}

double TopoPolygon::getAera() const
{
    if (m_polygon == nullptr && m_arcs.size() == 1) {
        const TopoArc* arc = m_arcs[0];
        if (arc == nullptr || arc->getLineString() == nullptr)
            return 0.0;
        return std::fabs(LinearRing::signedArea(arc->getLineString()->getPoints()));
    }
    const Polygon* polygon = getPolygon();
    return polygon == nullptr ? 0.0 : polygon->getAera();
}

double TopoPolygon::getAeraUnbuilt() const
{
    if (m_polygon != nullptr)
        return m_polygon->getAera();
    if (!std::isnan(m_area))
        return m_area;
    if (m_arcs.size() == 1)
        return getAera();
    // One scratch list per thread: reading many faces allocates nothing.
    thread_local GeoVectorT<Point> scratch;
    if (!assembleRingOf(m_arcs, scratch))
        return 0.0;
    // The polygon's area: its ring's, without holes.
    m_area = std::fabs(LinearRing::signedArea(scratch));
    return m_area;
}

Polygon* TopoPolygon::getPolygonWithIsland() const
{
    if (m_polygonWithIsland != nullptr)
        return m_polygonWithIsland.get();
    Polygon* plain = getPolygon();
    if (plain == nullptr)
        return nullptr;
    if (getTopoPolygonType() == TopoPolygonType_IslandPolygon)
        return plain;
    // A face whose islands add no hole (most faces have no island) is its
    // plain polygon: a copy of it would hold the same ring, built and freed
    // for every face read.
    const NetPolygon* face = static_cast<const NetPolygon*>(this);
    if (!face->islandsAddHoles())
        return plain;
    m_polygonWithIsland.reset(face->buildPolygonWithIsland());
    return m_polygonWithIsland.get();
}

bool TopoPolygon::replaceArcByOhterArcs(TopoArc* arc, const AlgorithmVectorT<TopoArc*>& arcs,
                                        bool keepIfPresent)
{
    auto found = std::find(m_arcs.begin(), m_arcs.end(), arc);
    if (found == m_arcs.end())
        return false;
    std::size_t position = static_cast<std::size_t>(found - m_arcs.begin());
    m_outlineWalk = false;

    if (keepIfPresent && arcs.size() == 1 && containArc(arcs[0])) {
        m_arcs.erase(m_arcs.begin() + position);
        return true;
    }

    m_arcs.erase(m_arcs.begin() + position);
    if (m_arcs.size() >= 2 && arc != nullptr) {
        // The replacing arcs run with the removed arc: when the face runs
        // against it, turn the face round and insert at the mirrored place.
        const TopoArc* neighbour = position > 0 ? m_arcs[position - 1] : m_arcs[0];
        const TopoNode* joint = position > 0 ? arc->getEndNode() : arc->getStartNode();
        if (neighbour != nullptr && joint != nullptr &&
            (neighbour->getStartNode() == joint || neighbour->getEndNode() == joint)) {
            std::reverse(m_arcs.begin(), m_arcs.end());
            position = m_arcs.size() - position;
        }
    }
    m_arcs.insert(m_arcs.begin() + position, arcs.cbegin(), arcs.cend());
    clearPolygon();
    return true;
}

bool TopoPolygon::replaceArcByOhterArcs(TopoArc* arc, TopoArc* replacement)
{
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(replacement);
    return replaceArcByOhterArcs(arc, arcs, true);
}

} // namespace Algorithm
} // namespace Vel
