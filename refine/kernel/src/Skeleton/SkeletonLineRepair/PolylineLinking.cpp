#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "../SkeletonRepairFrame.h"
#include "TreePathLines.h"

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::LineString;
using Geometries::Point;

// A cut may end this much farther from the cut vertex than what stays.
constexpr double kLinkingReachFactor = 1.5;
// A triangle corner qualifies for a straight link only this many vertices
// away from either end of its arc.
constexpr std::uint64_t kLinkingEndMargin = 2;

// One vertex of an inside arc.
struct LinkingVertex {
    TopoArc* arc = nullptr;
    std::uint64_t index = 0;
};

// The vertices of the inside arcs, found by their exact point.
class LinkingVertexIndex {
public:
    explicit LinkingVertexIndex(const SkeletonLineRepair::TopoArcList& arcs)
    {
        for (TopoArc* arc : arcs) {
            const LineString* line = arc ? arc->getLineString() : nullptr;
            if (!line)
                continue;
            for (std::uint64_t v = 0; v < line->getPointsCount(); ++v) {
                const double at[2] = {line->getPoint(v).getX(), line->getPoint(v).getY()};
                m_tree.insertRect(at, at, static_cast<std::uint64_t>(m_records.size()));
                m_records.push_back(LinkingVertex{arc, v});
            }
        }
    }

    // In the order the vertices were indexed.
    std::vector<LinkingVertex> at(const Point& p) const
    {
        const double xy[2] = {p.getX(), p.getY()};
        std::vector<std::uint64_t> found;
        m_tree.searchRect(xy, xy, found);
        std::sort(found.begin(), found.end());
        std::vector<LinkingVertex> out;
        for (std::uint64_t id : found)
            out.push_back(m_records[id]);
        return out;
    }

private:
    Algorithm::RTree<std::uint64_t> m_tree;
    std::vector<LinkingVertex> m_records;
};

// The arc has a free end: an end where it is the only skeleton arc and no
// outline arc meets it either (every such end, when both qualify).
bool isDangleArc(const TopoArc* arc, int layerId)
{
    if (!arc)
        return false;
    const TopoNode* ends[2] = {arc->getStartNode(), arc->getEndNode()};
    bool any = false;
    for (const TopoNode* node : ends) {
        if (SkeletonRepairFrame::otherLayerSpokeCount(node, layerId) != 1)
            continue;
        any = true;
        if (node->getArcSpokeSize() != 1)
            return false;
    }
    return any;
}

// The position of the inside arc at the vertex, or -1. Vertices the
// triangulation made itself carry a negative attribute and lie on no arc:
// a link to one would end on nothing.
bool linkingInsidePosition(const TriTopoNode* node, std::uint64_t bound, std::uint64_t& position)
{
    if (!node)
        return false;
    const double a = node->getAttribute();
    if (!(a >= 0.0 && a < static_cast<double>(bound)))
        return false;
    position = static_cast<std::uint64_t>(a + 0.5);
    return position < bound;
}

// Both ends of the edge on inside arcs, and on two different ones.
bool linkingEdgeJoinsInsideArcs(const TriTopoArc* edge, std::uint64_t bound)
{
    if (!edge)
        return false;
    std::uint64_t a = 0, b = 0;
    return linkingInsidePosition(edge->getStartNode(), bound, a) &&
           linkingInsidePosition(edge->getEndNode(), bound, b) &&
           edge->getStartNode()->getAttribute() != edge->getEndNode()->getAttribute();
}

// The triangle when one of its edges runs from one inside arc to another.
TriTopoPolygon* getTriangleLinkingInArcs(TriTopoPolygon* triangle, std::uint64_t bound)
{
    if (!triangle)
        return nullptr;
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i)
        if (linkingEdgeJoinsInsideArcs(triangle->getArc(i), bound))
            return triangle;
    return nullptr;
}

bool linkingAllUnflagged(const SkeletonRepairFrame::TriangleList& group)
{
    for (const TriTopoPolygon* t : group)
        if (!t || t->getFlag())
            return false;
    return true;
}

// A single vertex record lying away from both ends of its arc.
bool linkingInnerVertex(const std::vector<LinkingVertex>& hits)
{
    if (hits.size() != 1)
        return false;
    const std::uint64_t count = hits.front().arc->getPointsCount();
    return count >= 2 * kLinkingEndMargin + 1 && hits.front().index >= kLinkingEndMargin &&
           hits.front().index + kLinkingEndMargin < count;
}

LineString* linkingSegment(const Point& a, const Point& b)
{
    Geometries::GeoVectorT<Point> two;
    two.push_back(a);
    two.push_back(b);
    return Geometries::GeometryFactory::createLineString(std::move(two));
}

struct LinkingNewLine {
    LineString* line = nullptr;
    const TopoArc* label = nullptr;
};

} // namespace

bool SkeletonLineRepair::modifyDangleArcPoint(TopoArc* arc, std::uint64_t vertexIndex, const Point& point)
{
    if (!arc)
        return false;
    const int layer = m_frame->sourcePolygonLayerID;
    const bool startFree = cacOtherLayerSpokeCount(arc->getStartNode(), layer) == 1;
    const bool endFree = cacOtherLayerSpokeCount(arc->getEndNode(), layer) == 1;
    if (startFree == endFree)
        return false;
    LineString* line = arc->getLineString();
    if (!line || line->getPointsCount() <= 2)
        return false;
    const std::uint64_t last = line->getPointsCount() - 1;
    if (vertexIndex == 0 || vertexIndex >= last)
        return false;

    const TopoNode* dangling = startFree ? arc->getStartNode() : arc->getEndNode();
    const Point& first = line->getPoint(0);
    const bool fromFirst =
        dangling && dangling->getPoint().getX() == first.getX() && dangling->getPoint().getY() == first.getY();
    double cut = 0.0;
    const std::uint64_t from = fromFirst ? 0 : vertexIndex;
    const std::uint64_t to = fromFirst ? vertexIndex : last;
    for (std::uint64_t v = from; v < to; ++v)
        cut += Point::Distance(line->getPoint(v), line->getPoint(v + 1), true);
    const double rest = line->getLength() - cut;
    if (Point::Distance(line->getPoint(vertexIndex), point, true) > kLinkingReachFactor * rest || cut > rest)
        return false;

    Geometries::GeoVectorT<Point>& points = line->getPoints();
    if (fromFirst) {
        points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(vertexIndex) + 1);
        points.insert(points.begin(), point);
    } else {
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(vertexIndex), points.end());
        points.push_back(point);
    }
    // The moved vertices no longer fit an envelope prepared before.
    if (static_cast<const LineString*>(line)->getPreparedEnvelope())
        line->getPreparedEnvelope()->reset();
    return true;
}

bool SkeletonLineRepair::linkPolylines()
{
    // 1. The arcs, sorted as the triangulation's positions name them.
    TopoArcList inArcs, outArcs, outlineArcs;
    sortArcs(inArcs, outArcs, outlineArcs);
    if (inArcs.empty())
        return false;
    const std::uint64_t n = inArcs.size();
    const int layer = m_frame->sourcePolygonLayerID;
    const LinkingVertexIndex vertices(inArcs);
    const Algorithm::AlgorithmVectorT<SkeletonRepairFrame::TriangleList>& groups = m_frame->triangleGroups;

    std::vector<LinkingNewLine> newLines;
    std::set<std::size_t> doneGroups;
    std::set<const TopoArc*> changedArcs;
    bool changed = false;
    auto noteIfDangle = [&](const TopoArc* arc) {
        if (isDangleArc(arc, layer))
            changedArcs.insert(arc);
    };

    // 2. A lone unflagged triangle bridging two arcs between their inner
    // vertices.
    for (std::size_t j = 0; j < groups.size(); ++j) {
        if (groups[j].size() != 1 || !groups[j].front() || groups[j].front()->getFlag())
            continue;
        const TriTopoPolygon* t = groups[j].front();
        for (unsigned long long i = 0; i < t->getArcsSize(); ++i) {
            const TriTopoArc* edge = t->getArc(i);
            if (!linkingEdgeJoinsInsideArcs(edge, n))
                continue;
            const std::vector<LinkingVertex> s = vertices.at(edge->getStartNode()->getPoint());
            const std::vector<LinkingVertex> e = vertices.at(edge->getEndNode()->getPoint());
            if (!linkingInnerVertex(s) || !linkingInnerVertex(e))
                continue;
            std::uint64_t k = 0;
            linkingInsidePosition(edge->getStartNode(), n, k);
            newLines.push_back({linkingSegment(s.front().arc->getLineString()->getPoint(s.front().index),
                                               e.front().arc->getLineString()->getPoint(e.front().index)),
                                inArcs[k]});
            doneGroups.insert(j);
            noteIfDangle(s.front().arc);
            noteIfDangle(e.front().arc);
            break;
        }
    }

    // 3. Groups of up to three unflagged triangles with a triangle whose
    // corners all lie on inside arcs: the edge it shares with the group.
    for (std::size_t j = 0; j < groups.size(); ++j) {
        const SkeletonRepairFrame::TriangleList& group = groups[j];
        if (group.empty() || group.size() > 3 || !linkingAllUnflagged(group))
            continue;
        const TriTopoPolygon* chosen = nullptr;
        for (const TriTopoPolygon* t : group) {
            std::uint64_t p[3] = {0, 0, 0};
            bool inside = t->getNodesSize() == 3;
            for (unsigned long long v = 0; v < 3 && inside; ++v)
                inside = linkingInsidePosition(t->getNode(v), n, p[v]);
            if (inside && t->getNode(0)->getAttribute() != t->getNode(1)->getAttribute() &&
                t->getNode(1)->getAttribute() != t->getNode(2)->getAttribute()) {
                chosen = t;
                break;
            }
        }
        if (!chosen)
            continue;
        const TriTopoPolygon* neighbour = nullptr;
        for (unsigned long long i = 0; i < chosen->getNeighborPolygonSize() && !neighbour; ++i) {
            const TriTopoPolygon* other = chosen->getNeighborPolygon(i);
            if (other && other != chosen && std::find(group.begin(), group.end(), other) != group.end())
                neighbour = other;
        }
        const TriTopoArc* edge = SkeletonTreePaths::getTrianglesCommonArc(chosen, neighbour);
        std::uint64_t k = 0;
        if (!edge || !linkingInsidePosition(edge->getStartNode(), n, k) || !edge->getEndNode())
            continue;
        newLines.push_back({linkingSegment(edge->getStartNode()->getPoint(), edge->getEndNode()->getPoint()),
                            inArcs[k]});
        doneGroups.insert(j);
        noteIfDangle(inArcs[k]);
    }

    // 4. The other groups: a dangling arc passing a corner of the group is
    // cut back and ended on the arc or junction at the opposite corner.
    auto cutBack = [&](const LinkingVertex& record, const Point& to) {
        if (changedArcs.count(record.arc) || !modifyDangleArcPoint(record.arc, record.index, to))
            return;
        changedArcs.insert(record.arc);
        changed = true;
    };
    for (std::size_t j = 0; j < groups.size(); ++j) {
        if (groups[j].empty() || doneGroups.count(j))
            continue;
        TriTopoPolygon* linking = nullptr;
        for (TriTopoPolygon* t : groups[j])
            if (t && !t->getFlag() && (linking = getTriangleLinkingInArcs(t, n)) != nullptr)
                break;
        if (!linking)
            continue;
        for (unsigned long long i = 0; i < linking->getArcsSize(); ++i) {
            const TriTopoArc* edge = linking->getArc(i);
            if (!linkingEdgeJoinsInsideArcs(edge, n))
                continue;
            const Point startPoint = edge->getStartNode()->getPoint();
            const Point endPoint = edge->getEndNode()->getPoint();
            const std::vector<LinkingVertex> s = vertices.at(startPoint);
            const std::vector<LinkingVertex> e = vertices.at(endPoint);
            if (s.size() == 1 && e.size() >= 3) {
                cutBack(s.front(), endPoint);
            } else if (e.size() == 1 && s.size() >= 3) {
                cutBack(e.front(), startPoint);
            } else if (s.size() == 1 && e.size() == 1) {
                const bool ds = isDangleArc(s.front().arc, layer);
                const bool de = isDangleArc(e.front().arc, layer);
                if (ds && !de)
                    cutBack(s.front(), endPoint);
                else if (de && !ds)
                    cutBack(e.front(), startPoint);
            }
        }
    }

    // 5. The new lines as arcs of the topology.
    Algorithm::Topology* topology = m_frame->topology;
    for (LinkingNewLine& made : newLines) {
        TopoArc* arc = TopoArc::createArc(made.line, false);
        Geometries::GeometryFactory::destoryGeometry(made.line);
        if (!arc)
            continue;
        arc->setLayerID(made.label ? made.label->getLayerID() : 0);
        arc->setID(made.label ? made.label->getID() : 0);
        arc->setNameID(1);
        topology->addTopoArc(arc, true, -1, -1);
    }

    // 6. Nodes and crossings made again.
    if (!newLines.empty() || changed) {
        topology->normalize();
        topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
