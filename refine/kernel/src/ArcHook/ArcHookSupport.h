#ifndef VEL_REFINEKERNEL_ARCHOOKSUPPORT_H
#define VEL_REFINEKERNEL_ARCHOOKSUPPORT_H

// What the arc hook and the end adjustment share: the vertices of an arc
// read from one of its ends, the working lines of a pass, and the segment
// tests of the extension rays.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace Vel {
namespace RefineKernel {

namespace ArcHookGeometry {

// The square of half side half round the point.
inline Geometries::Envelope squareAround(const Geometries::Point& p, double half)
{
    Geometries::Envelope envelope(p, p);
    envelope.expandBy(half);
    return envelope;
}

inline Geometries::Envelope segmentEnvelope(const Geometries::Point& a, const Geometries::Point& b)
{
    Geometries::Envelope envelope(a, a);
    envelope.expandToInclude(b);
    return envelope;
}

inline Algorithm::RTreeRect rectOf(const Geometries::Envelope& e)
{
    Algorithm::RTreeRect rect;
    rect.m_min[0] = e.getMinX();
    rect.m_min[1] = e.getMinY();
    rect.m_max[0] = e.getMaxX();
    rect.m_max[1] = e.getMaxY();
    return rect;
}

inline bool isSpokeOf(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getStartNode() == node || arc->getEndNode() == node;
}

inline bool isClosed(const Algorithm::TopoArc* arc) { return arc->getStartNode() == arc->getEndNode(); }

} // namespace ArcHookGeometry

// The vertices of an arc counted from the end at the node: at(0) is the
// end vertex, at(1) the one next to it. An end at the arc's end node counts
// from the last vertex; any other node from the first.
class ArcEndVertices {
public:
    ArcEndVertices(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
        : m_arc(arc), m_fromEnd(arc->getEndNode() == node), m_count(arc->getPointsCount())
    {
    }
    std::size_t count() const { return m_count; }
    bool fromEnd() const { return m_fromEnd; }
    const Geometries::Point& at(std::size_t i) const { return m_arc->getPoint(m_fromEnd ? m_count - 1 - i : i); }

private:
    const Algorithm::TopoArc* m_arc;
    bool m_fromEnd;
    std::size_t m_count;
};

// An arc's inner vertex at one of its nodes: its vertex next to the node.
inline const Geometries::Point& innerVertexAt(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return ArcEndVertices(arc, node).at(1);
}

// The new lines of the arcs one pass changes: a clone of an arc's line made
// the first time the arc is touched, which every later change of that arc
// in the pass edits. The lines are handed to the topology's update, which
// takes them; lines never handed over are released with the object.
class ArcWorkingLines {
public:
    ArcWorkingLines() = default;
    ~ArcWorkingLines()
    {
        for (Geometries::LineString* line : m_lines)
            Geometries::GeometryFactory::destoryGeometry(line);
    }
    ArcWorkingLines(const ArcWorkingLines&) = delete;
    ArcWorkingLines& operator=(const ArcWorkingLines&) = delete;

    // The working line of the arc, made on first use.
    Geometries::LineString* lineOf(Algorithm::TopoArc* arc)
    {
        const auto found = m_positions.find(arc);
        if (found != m_positions.end())
            return m_lines[found->second];
        m_positions.emplace(arc, m_arcs.size());
        m_arcs.push_back(arc);
        m_lines.push_back(arc->getLineString()->clone());
        return m_lines.back();
    }
    // The working line if the arc has one, else null.
    Geometries::LineString* find(const Algorithm::TopoArc* arc) const
    {
        const auto found = m_positions.find(arc);
        return found == m_positions.end() ? nullptr : m_lines[found->second];
    }
    bool empty() const { return m_arcs.empty(); }
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs() { return m_arcs; }
    const Geometries::GeoVectorT<Geometries::LineString*>& lines() const { return m_lines; }
    // The lines now belong to whoever took them.
    void handedOver()
    {
        m_lines.clear();
        m_arcs.clear();
        m_positions.clear();
    }

private:
    // Looked up by arc only, never walked: the lists keep the order.
    std::unordered_map<const Algorithm::TopoArc*, std::size_t> m_positions;
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> m_arcs;
    Geometries::GeoVectorT<Geometries::LineString*> m_lines;
};

namespace ArcHookSegments {

// A ray or link meets a segment where the intersection lies in the
// interior of either (mode 4: a near miss within the distance tolerance
// counts); it crosses it where the intersection lies in the interiors of
// both.
inline Geometries::LineSegment::IntersectionInfo meet(const Geometries::LineSegment& a,
                                                      const Geometries::LineSegment& b, double distanceTolerance,
                                                      double parameterTolerance)
{
    return Geometries::LineSegment::IntersectionWithInformation(a, b, distanceTolerance, parameterTolerance, 4);
}

inline bool isHit(const Geometries::LineSegment::IntersectionInfo& info)
{
    return info.first.first == Geometries::LineSegment::InsideSegment ||
        info.first.second == Geometries::LineSegment::InsideSegment;
}

inline bool isCrossing(const Geometries::LineSegment::IntersectionInfo& info)
{
    return info.first.first == Geometries::LineSegment::InsideSegment &&
        info.first.second == Geometries::LineSegment::InsideSegment;
}

// Where a ray meets a line: the point, the squared distance from the ray's
// start and the segment (line, first vertex) it lies on.
struct RayHit {
    Geometries::Point point;
    double squaredDistance = 0.0;
    const Geometries::LineString* line = nullptr;
    std::uint64_t segment = 0;
};

// The hit of the ray on the line nearest to the ray's start, or with
// farthest the one farthest from it; the first of equal distances wins.
inline bool rayHitOnLine(const Geometries::LineSegment& ray, const Geometries::LineString* line,
                         double distanceTolerance, double parameterTolerance, bool farthest, RayHit& hit)
{
    bool found = false;
    for (std::uint64_t k = 0; k + 1 < line->getPointsCount(); ++k) {
        const Geometries::LineSegment segment(line->getPoint(k), line->getPoint(k + 1));
        const Geometries::LineSegment::IntersectionInfo info =
            meet(ray, segment, distanceTolerance, parameterTolerance);
        if (!isHit(info))
            continue;
        const double d = Geometries::Point::Distance(ray.getStart(), info.second, false);
        if (!found || (farthest ? d > hit.squaredDistance : d < hit.squaredDistance)) {
            found = true;
            hit.point = info.second;
            hit.squaredDistance = d;
            hit.line = line;
            hit.segment = k;
        }
    }
    return found;
}

// Whether the link from a point to a hit crosses the segment; the segment
// the hit lies on is never crossed: the computed hit point lies on it only
// to rounding, so the link's end would read as interior to both.
inline bool linkCrosses(const Geometries::LineSegment& link, const RayHit& hit,
                        const Geometries::LineString* line, std::uint64_t segment, double distanceTolerance,
                        double parameterTolerance)
{
    if (line == hit.line && segment == hit.segment)
        return false;
    const Geometries::LineSegment other(line->getPoint(segment), line->getPoint(segment + 1));
    return isCrossing(meet(link, other, distanceTolerance, parameterTolerance));
}

} // namespace ArcHookSegments

} // namespace RefineKernel
} // namespace Vel

#endif
