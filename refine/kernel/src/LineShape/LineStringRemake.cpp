/*
 * Projects both ends of each stored out line onto the nearest suitable topology arc and builds a
 * new line between the two feet. The topology, a positive buffer distance and the out lines must
 * be in place before process runs, or it returns with nothing done. Results gather in m_resLines.
 * With m_changeTopo set, the arc is also replaced by what lies outside the two feet, so later out
 * lines search an already altered topology and the order of adding matters.
 */
#include <RefineKernel/LineShape/LineStringRemake.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <RefineKernel/LineShape/NearestPointOnLine.h>

#include <cmath>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Where an out line's end comes nearest to an arc.
struct RemakeFoot {
    // Index of the arc vertex that starts the segment holding the foot.
    std::uint64_t segment = 0;
    double squared = 0;
    Point point;
    bool interior = false;
};

bool footOn(const Point& p, const LineString* line, RemakeFoot& foot)
{
    return cacNearestPointOnLine(p, line, foot.segment, foot.squared, foot.point, foot.interior, -1.0);
}

// Drops a point exactly equal to the one before it, so a list left with fewer than two points
// means the stretch has no length.
void appendRemadePoint(GeoVectorT<Point>& points, const Point& p)
{
    if (points.empty() || points.back().getX() != p.getX() || points.back().getY() != p.getY())
        points.push_back(p);
}

double squaredGap(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

} // namespace

LineStringRemake* LineStringRemake::create()
{
    return new LineStringRemake();
}

void LineStringRemake::destroy(LineStringRemake*& object)
{
    delete object;
    object = nullptr;
}

// Destroys the lines of both lists but only lets go of the topology; mode, distance and the change
// flag keep their values.
void LineStringRemake::reset()
{
    m_topology = nullptr;
    for (LineString* line : m_resLines)
        Geometries::GeometryFactory::destoryGeometry(line);
    m_resLines.clear();
    for (LineString* line : m_outLines)
        Geometries::GeometryFactory::destoryGeometry(line);
    m_outLines.clear();
}

// Stores a clone, which reset later destroys; the caller's line is not kept. Null is ignored.
void LineStringRemake::addOutLine(const LineString* line)
{
    if (line != nullptr)
        m_outLines.push_back(line->clone());
}

void LineStringRemake::process()
{
    // The negated comparison also turns away a NaN distance.
    if (m_topology == nullptr || m_outLines.empty() || !(m_bufferDistance > 0))
        return;
    for (const LineString* line : m_outLines)
        processOneOutLine(line);
}

bool LineStringRemake::processOneOutLine(const LineString* line)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    Geometries::Envelope box = line->getEnvelope();
    box.expandBy(m_bufferDistance);
    // The box search is only a coarse filter; the buffer test below decides which arcs really come
    // within reach.
    const Algorithm::AlgorithmVectorT<TopoArc*> candidates = m_topology->searchTopoArcs(box);
    if (candidates.empty())
        return false;

    const Point& first = line->getPoint(0);
    const Point& last = line->getPoint(line->getPointsCount() - 1);
    TopoArc* target = nullptr;
    RemakeFoot foot1;
    RemakeFoot foot2;
    {
        Geometries::Geometry* buffer = GeosBridge::GeometryAlgo::buffer(line, m_bufferDistance);
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(buffer);
        Geometries::GeometryFactory::destoryGeometry(buffer);
        if (prepared == nullptr)
            return false;
        double best = 0;
        for (TopoArc* arc : candidates) {
            const LineString* arcLine = arc != nullptr ? arc->getLineString() : nullptr;
            if (arcLine == nullptr || !GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, arcLine))
                continue;
            RemakeFoot a;
            RemakeFoot b;
            if (!footOn(first, arcLine, a) || !footOn(last, arcLine, b))
                continue;
            // Distances are summed, not their squares: squared gaps 9 and 16 give 7, while 1 and
            // 25 give 6 and win. On a tie the earlier candidate stays.
            const double sum = std::sqrt(a.squared) + std::sqrt(b.squared);
            if (target == nullptr || sum < best) {
                target = arc;
                best = sum;
                foot1 = a;
                foot2 = b;
            }
        }
        // Reached on every path out of the loop, which skips arcs with continue and never returns
        // early.
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    if (target == nullptr)
        return false;
    // A closed arc has no stretch between two ends to stand for; it stays.
    if (target->getStartNode() == target->getEndNode())
        return false;
    if (m_processMode != kFollowArc && m_processMode != kStraightSegment)
        return false;

    const LineString* arcLine = target->getLineString();
    RemakeFoot from = foot1;
    RemakeFoot to = foot2;
    // Puts the feet in the arc's vertex order; on a shared segment the one nearer its start vertex
    // comes first. foot1 and foot2 keep the out line's order, which the straight mode uses.
    if (to.segment < from.segment ||
        (to.segment == from.segment &&
         squaredGap(arcLine->getPoint(static_cast<std::size_t>(from.segment)), from.point) >
             squaredGap(arcLine->getPoint(static_cast<std::size_t>(from.segment)), to.point)))
        std::swap(from, to);

    GeoVectorT<Point> remade;
    if (m_processMode == kFollowArc) {
        appendRemadePoint(remade, from.point);
        // With feet on segments 2 and 5 this adds vertices 3, 4 and 5; on a shared segment it adds
        // none.
        for (std::uint64_t v = from.segment + 1; v <= to.segment; ++v)
            appendRemadePoint(remade, arcLine->getPoint(static_cast<std::size_t>(v)));
        appendRemadePoint(remade, to.point);
    } else {
        appendRemadePoint(remade, foot1.point);
        appendRemadePoint(remade, foot2.point);
    }
    // Both ends on one point of the arc: no line, and the arc stays whole.
    if (remade.size() < 2)
        return false;
    m_resLines.push_back(Geometries::GeometryFactory::createLineString(remade));
    if (!m_changeTopo)
        return true;

    // Head and tail in the arc's order in both modes, so that they never
    // overlap; an empty one is not inserted.
    GeoVectorT<Point> head;
    // For an arc of 8 vertices with feet on segments 2 and 5, the head is vertices 0 to 2 plus a
    // foot, and the tail is a foot plus 6 and 7.
    for (std::uint64_t v = 0; v <= from.segment; ++v)
        appendRemadePoint(head, arcLine->getPoint(static_cast<std::size_t>(v)));
    appendRemadePoint(head, from.point);
    GeoVectorT<Point> tail;
    appendRemadePoint(tail, to.point);
    for (std::size_t v = static_cast<std::size_t>(to.segment) + 1; v < arcLine->getPointsCount(); ++v)
        appendRemadePoint(tail, arcLine->getPoint(v));
    Algorithm::AlgorithmVectorT<TopoArc*> pieces;
    for (const GeoVectorT<Point>* points : {&head, &tail})
        if (points->size() >= 2) {
            TopoArc* piece = TopoArc::createArc(Geometries::GeometryFactory::createLineString(*points), true);
            piece->setProperty(target, false, false);
            pieces.push_back(piece);
        }
    // The pieces have already copied their points and taken their properties from target, so
    // nothing reads it after this. The remade line itself is not inserted, and when the feet are
    // the arc's two end points no piece replaces it.
    m_topology->updateDeleteArc(target, false);
    if (!pieces.empty()) {
        Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(pieces, true, 0.2);
        m_topology->updateArcPostProcess(info);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
