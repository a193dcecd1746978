// The second mode of the polyline conflict solver: a source arc running
// nearly parallel to a restrict arc inside its buffer (or ending freely in
// it) moves all its conflicting vertices by one common vector, so it keeps
// its shape; at an end node where another line leaves nearly perpendicular
// to the restrict line, the vector runs along that line.

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

constexpr double kChordPi = 3.14159265358979323846;
constexpr double kChordHalfPi = kChordPi * 0.5;
// Vertices farther than this share of the conflict distance from the
// restrict line are left where they are.
constexpr double kChordReach = 0.9;
// A fuzzy tolerance of zero still has to find the segment under a point
// that GEOS computed on the line.
constexpr double kChordHitFloor = 1e-9;

// The copies of every arc taken before any index is built or any vertex
// moves; released on every path out of the pass.
struct ChordArcCopies {
    std::unordered_map<const TopoArc*, TopoArc*> copies;

    ChordArcCopies() = default;
    ChordArcCopies(const ChordArcCopies&) = delete;
    ChordArcCopies& operator=(const ChordArcCopies&) = delete;
    ~ChordArcCopies()
    {
        for (auto& entry : copies)
            TopoArc::destroyArc(entry.second);
    }
};

// One candidate of the common vector: kind 1 from a node's slide direction,
// kind 2 from a vertex; the vector runs from q to p.
struct ChordRecord {
    int kind;
    double distance;
    Point p;
    Point q;
};

bool chordContains(const Geometries::Geometry* polygon, const GeosBridge::PreparedGeometry* prepared, const Point& p)
{
    const int quick = GeosBridge::GeometryPreparedAlgo::polygonContainsPoint(polygon, p);
    if (quick >= 0)
        return quick == 1;
    Point query(p.getX(), p.getY());
    return GeosBridge::GeometryPreparedAlgo::preparedcontains(prepared, &query);
}

std::size_t chordSpokes(const TopoNode* node)
{
    return node != nullptr ? node->getArcSpokeSize() : 0;
}

} // namespace

void PolylineConflictSolver::unNaturalProcess()
{
    clearWorkingSets();
    deriveDistances(false);
    if (m_topology == nullptr || m_restrictLayer == nullptr)
        return;
    cacRestrictBufferMap();
    ChordArcCopies copies;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        TopoArc* copy = arc->clone();
        Algorithm::TopologyUtil::setTopoNull(copy);
        copies.copies[arc] = copy;
    }
    buildSrsArcTree();
    buildRestrictSegmentTree();
    parallelChordPass(copies.copies);
}

void PolylineConflictSolver::parallelChordPass(const ArcCopies& copies)
{
    for (TopoArc* restrictArc : m_restrictArcs) {
        const auto found = copies.find(restrictArc);
        if (found == copies.end() || found->second->getLineString() == nullptr || found->second->getPointsCount() < 2)
            continue;
        const TopoArc* restrictCopy = found->second;
        Geometries::Geometry* buffer =
            GeosBridge::GeometryAlgo::buffer(restrictCopy->getLineString(), getRestrictArcDistance(restrictArc));
        if (buffer == nullptr)
            continue;
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(buffer);
        if (prepared != nullptr) {
            const Geometries::Envelope box = buffer->getEnvelope();
            for (TopoArc* source : searchSourceArcs(box.getMinX(), box.getMinY(), box.getMaxX(), box.getMaxY())) {
                const auto sourceCopy = copies.find(source);
                parallelChordMove(source, restrictArc, restrictCopy,
                                  sourceCopy != copies.end() ? sourceCopy->second : nullptr, buffer, prepared);
            }
            GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        }
        Geometries::GeometryFactory::destoryGeometry(buffer);
    }
}

void PolylineConflictSolver::parallelChordMove(TopoArc* arc, const TopoArc* restrictArc, const TopoArc* restrictCopy,
                                               const TopoArc* sourceCopy, const Geometries::Geometry* buffer,
                                               const GeosBridge::PreparedGeometry* prepared)
{
    if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() < 2
        || restrictArc->getLineString() == nullptr)
        return;
    if (!GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, arc->getLineString()))
        return;
    const std::size_t last = arc->getPointsCount() - 1;
    std::size_t inside = 0;
    bool firstInside = false;
    bool lastInside = false;
    for (std::size_t i = 0; i <= last; ++i) {
        if (!chordContains(buffer, prepared, arc->getPoint(i)))
            continue;
        ++inside;
        firstInside = firstInside || i == 0;
        lastInside = lastInside || i == last;
    }
    if (inside == 0)
        return;

    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    const TopoArc* chordOf = sourceCopy != nullptr && sourceCopy->getPointsCount() >= 2 ? sourceCopy : arc;
    double angle = GeometryAlgorithm::cacAngle(restrictCopy->getPoint(restrictCopy->getPointsCount() - 1),
                                               restrictCopy->getPoint(0),
                                               chordOf->getPoint(chordOf->getPointsCount() - 1), chordOf->getPoint(0),
                                               zero);
    // A free end inside the buffer is moved whatever the arc's direction.
    if ((chordSpokes(arc->getStartNode()) == 1 && firstInside) || (chordSpokes(arc->getEndNode()) == 1 && lastInside))
        angle = 0.0;
    if (angle > m_angleTolerance && angle < kChordPi - m_angleTolerance)
        return;

    const double x = m_conflictDistance;
    const TopoNode* restrictStart = restrictArc->getStartNode();
    const TopoNode* restrictEnd = restrictArc->getEndNode();
    std::vector<ChordRecord> records;
    std::vector<std::size_t> moving;
    for (std::size_t l = 0; l <= last; ++l) {
        TopoNode* node = l == 0 ? arc->getStartNode() : (l == last ? arc->getEndNode() : nullptr);
        // An end on the restrict arc's own node stays on it.
        if ((l == 0 || l == last) && node != nullptr && (node == restrictStart || node == restrictEnd))
            continue;
        const Point vertex = arc->getPoint(l);
        Point nearest;
        if (!nearestOtherPoint(vertex, restrictArc->getLineString(), nearest))
            continue;
        const double d = std::sqrt(Point::Distance(vertex, nearest, false));
        if (d > kChordReach * x)
            continue;
        Point a;
        Point b;
        if ((l == 0 || l == last) && cacArcOfVector(arc, node, m_angleTolerance, restrictCopy, a, b))
            records.push_back(ChordRecord{1, d, b, a});
        else
            records.push_back(ChordRecord{2, d, vertex, nearest});
        moving.push_back(l);
    }
    if (records.empty())
        return;
    std::stable_sort(records.begin(), records.end(), [](const ChordRecord& a, const ChordRecord& b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.distance < b.distance;
    });
    const ChordRecord& first = records.front();
    const double length = x - first.distance;
    // A closed arc's last vertex went along with its first.
    const bool closed = arc->getStartNode() != nullptr && arc->getStartNode() == arc->getEndNode();
    bool movedFirst = false;
    // The neighbouring source lines guard every move too: a common vector
    // must not carry the arc, or the other spokes of a node it moves,
    // across another road.
    SegmentIndex localIndex;
    SegmentList localSegments;
    getSpokeAndSearchArcs(arc, localIndex, localSegments);
    for (std::size_t l : moving) {
        if (closed && l == last && movedFirst)
            continue;
        const Point current = arc->getPoint(l);
        const Point target = offsetPointAlong(first.q, first.p, current, length);
        if (!isCrossRestrictArc(arc, l, current, m_restrictSegmentIndex, m_restrictSegments)
            && isCrossRestrictArc(arc, l, target, m_restrictSegmentIndex, m_restrictSegments))
            continue;
        if (isCrossRestrictArc(arc, l, target, localIndex, localSegments)
            || ((l == 0 || l == last) && isEndMoveCrossingSpokes(arc, l, target)))
            continue;
        movePoint2(arc, l, target);
        movedFirst = movedFirst || l == 0;
    }
    finishArc(arc);
}

bool PolylineConflictSolver::cacArcOfVector(const TopoArc* arc, const TopoNode* node, double tolerance,
                                            const TopoArc* restrictCopy, Point& a, Point& b) const
{
    if (node == nullptr || restrictCopy == nullptr || restrictCopy->getPointsCount() < 2
        || node->getArcSpokeSize() <= 2)
        return false;
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    const Geometries::LineString* line = restrictCopy->getLineString();
    const Point chordStart = restrictCopy->getPoint(0);
    const Point chordEnd = restrictCopy->getPoint(restrictCopy->getPointsCount() - 1);
    const Point nodePoint = node->getPoint();
    // The restrict segment under the node's nearest point on the copy: it
    // depends on the node alone, so it is found once for every spoke.
    bool onSegment = false;
    int segment = -1;
    Point onLine;
    if (nearestPointOnLine(nodePoint, line, onLine)) {
        const double fuzzy = m_topology != nullptr ? m_topology->getFuzzyTolerance() : 0.0;
        Point hit;
        double distance = 0.0;
        onSegment = GeometryAlgorithm::hitOutline(line, onLine, std::max(fuzzy, kChordHitFloor), &hit, &segment,
                                                  &distance, false, true, true, zero)
            && segment >= 0 && static_cast<std::size_t>(segment) + 1 < restrictCopy->getPointsCount();
    }
    bool kept = false;
    double bestKey = 0.0;
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke == arc || spoke->getPointsCount() < 2)
            continue;
        const std::size_t next =
            spoke->getEndNode() == node && spoke->getStartNode() != node ? spoke->getPointsCount() - 2 : 1;
        const Point vertex = spoke->getPoint(next);
        const double w = GeometryAlgorithm::cacAngle(chordEnd, chordStart, vertex, nodePoint, zero);
        const double key = std::fabs(w - kChordHalfPi);
        if (!(key < 2.0 * tolerance) || !onSegment)
            continue;
        const Point& s0 = restrictCopy->getPoint(static_cast<std::size_t>(segment));
        const Point& s1 = restrictCopy->getPoint(static_cast<std::size_t>(segment) + 1);
        const int vertexSide = GeometryAlgorithm::cacLeftRightOn(s0, s1, vertex, zero);
        const int nodeSide = GeometryAlgorithm::cacLeftRightOn(s0, s1, nodePoint, zero);
        Point from = vertex;
        Point to = nodePoint;
        if (vertexSide == nodeSide
            && !(GeometryAlgorithm::cacPtDistToLine(s0, s1, vertex, true, true, zero)
                 < GeometryAlgorithm::cacPtDistToLine(s0, s1, nodePoint, true, true, zero))) {
            from = nodePoint;
            to = vertex;
        }
        if (!kept || key < bestKey) {
            kept = true;
            bestKey = key;
            a = from;
            b = to;
        }
    }
    return kept;
}

} // namespace RefineOps
} // namespace Vel
