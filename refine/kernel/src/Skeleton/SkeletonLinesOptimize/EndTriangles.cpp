// The end-triangle pass: where skeleton lines end inside end triangles of
// the triangulation. Inside the polygon, lines are split at corners that two
// end triangles share and the ends at pseudo and dangling nodes are placed
// again; outside it, an end on a sharp apex goes to an outline edge's
// midpoint and an end in obtuse triangles is cut back to the first sharp one.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "../SkeletonNodeSpokes.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

// The restore factor of the end placement: an end segment shortened below
// 1/40 of its squared length gets its old end back.
constexpr double kEndRestoreFactor = 40.0;

using ReplacementMap = std::map<TopoArc*, Geometries::LineString*, Algorithm::TopoSerialLess>;

bool isEndTriangle(const TriTopoPolygon* t)
{
    return t && t->getFlag() && t->getFlagedNeighborPolygonSize(true) == 1;
}

bool splitArcsAtPoints(Algorithm::Topology* topology, const std::vector<Point>& points)
{
    if (points.empty() || topology->getTopoArcsSize() == 0)
        return false;
    Algorithm::RTree<std::size_t, double, 2, double, 8, 4> tree;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double at[2] = {points[i].getX(), points[i].getY()};
        tree.insertRect(at, at, i);
    }
    Algorithm::AlgorithmVectorT<TopoArc*> removed;
    Algorithm::AlgorithmVectorT<TopoArc*> pieces;
    std::vector<std::size_t> found;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (!arc || arc->getPointsCount() < 3)
            continue;
        const Geometries::Envelope box = arc->getEnvelope();
        const double lo[2] = {box.getMinX(), box.getMinY()};
        const double hi[2] = {box.getMaxX(), box.getMaxY()};
        found.clear();
        tree.searchRect(lo, hi, found);
        if (found.empty())
            continue;
        const std::size_t n = arc->getPointsCount();
        std::vector<std::size_t> cuts{0};
        for (std::size_t k = 1; k + 1 < n; ++k) {
            for (std::size_t i : found) {
                if (arc->getPoint(k) == points[i]) {
                    cuts.push_back(k);
                    break;
                }
            }
        }
        cuts.push_back(n - 1);
        if (cuts.size() <= 2)
            continue;
        for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
            Geometries::GeoVectorT<Point> vertices;
            for (std::size_t k = cuts[c]; k <= cuts[c + 1]; ++k)
                vertices.push_back(arc->getPoint(k));
            TopoArc* piece = TopoArc::createArc(Geometries::GeometryFactory::createLineString(vertices), true);
            piece->setProperty(arc, true, false);
            pieces.push_back(piece);
        }
        removed.push_back(arc);
    }
    if (removed.empty() || pieces.empty())
        return false;
    Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(removed, false);
    topology->updateArcPostProcess(info);
    for (TopoArc* piece : pieces)
        topology->addTopoArc(piece, true, -1, -1);
    return true;
}

// A node moved in place takes every spoke's end vertex at it along, in the
// arc and in its copy, and every spoke gets a copy: the node's index entry
// still lies at the old point, and replacing all its spokes takes the node
// out and makes it anew at the new point, so no second node is made there
// when the copies are installed.
void followNodeMove(TopoNode* node, ReplacementMap& replacements)
{
    const Point at = node->getPoint();
    auto setVertex = [&](Point& vertex) {
        vertex.setX(at.getX());
        vertex.setY(at.getY());
    };
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (!spoke || spoke->getPointsCount() < 2)
            continue;
        const bool atStart = spoke->getStartNode() == node;
        const bool atEnd = spoke->getEndNode() == node;
        if (atStart)
            spoke->setStartPoint(at);
        if (atEnd)
            spoke->setEndPoint(at);
        auto found = replacements.find(spoke);
        if (found == replacements.end())
            found = replacements.emplace(spoke, spoke->getLineString()->clone()).first;
        Geometries::LineString* copy = found->second;
        if (!copy || copy->getPointsCount() == 0)
            continue;
        if (atStart)
            setVertex(copy->getPoint(0));
        if (atEnd)
            setVertex(copy->getPoint(copy->getPointsCount() - 1));
    }
}

// Whether every spoke of the node but the arc reaches the point from its
// vertex next to the node (read in its copy when it has one) inside the
// flagged triangles.
bool otherSpokesReach(const TopoNode* node, const TopoArc* arc, const Point& point,
                      const ReplacementMap& replacements, const Algorithm::DelaunayTopology* triangulation)
{
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (!spoke || spoke == arc)
            continue;
        auto found = replacements.find(const_cast<TopoArc*>(spoke));
        const Geometries::LineString* line =
            found != replacements.end() && found->second ? found->second : spoke->getLineString();
        const std::size_t n = line ? line->getPointsCount() : 0;
        if (n < 2)
            return false;
        const auto reaches = [&](std::size_t next) {
            return isSegmentInFlagTriangles(triangulation, line->getPoint(next), point);
        };
        if (spoke->getStartNode() == node && !reaches(1))
            return false;
        if (spoke->getEndNode() == node && !reaches(n - 2))
            return false;
    }
    return true;
}

} // namespace

void SkeletonLinesOptimize::dealEnd()
{
    if (!m_delaunayTopology)
        return;
    if (m_delaunayTriangleInPolygon)
        processEndTriangleInPolygon(m_angleEpsilon / 1.5);
    else
        processEndTriangleOutPolygon(m_tipAngle);
}

void SkeletonLinesOptimize::cacEndNodes(EndNodeList& entries, std::uint64_t spokes)
{
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (!node || node->getArcSpokeSize() != spokes)
            continue;
        const char inOutline =
            m_preparedOutlineBuffer &&
                    GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedOutlineBuffer,
                                                                         node->getPoint().getEnvelope())
                ? 1
                : 0;
        double key = 0.0;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke)
                continue;
            if (spoke->getPointsCount() == 3 && spokeCount(spokeFarNode(spoke, node)) == 1) {
                const Point& at = spoke->getEndNode() == node ? spoke->getEndPoint() : spoke->getStartPoint();
                key = Algorithm::GeometryAlgorithm::cacPtDist(at, spoke->getPoint(1), false);
            }
            entries.push_back(EndNodeEntry(std::make_pair(node, spoke), std::make_pair(inOutline, key)));
        }
    }
    // Outline entries first, then ascending key; ties keep their order.
    std::stable_sort(entries.begin(), entries.end(), [](const EndNodeEntry& a, const EndNodeEntry& b) {
        if (a.second.first != b.second.first)
            return a.second.first > b.second.first;
        return a.second.second < b.second.second;
    });
}

void SkeletonLinesOptimize::processEndTriangleInPolygon(double angle)
{
    if (!m_delaunayTopology || !m_topology)
        return;
    beginEndTrianglePass();
    placeEndsInPolygon(angle);
    endEndTrianglePass();
}

void SkeletonLinesOptimize::placeEndsInPolygon(double angle)
{
    // The corners where two end triangles touch: for each corner its end
    // triangles, then only the pairs meeting there are tested.
    std::vector<TriTopoPolygon*> ends;
    for (TriTopoPolygon* t : m_delaunayTopology->getFlagedTriTopoPolygons(true)) {
        if (isEndTriangle(t))
            ends.push_back(t);
    }
    std::map<const TriTopoNode*, std::vector<TriTopoPolygon*>> atCorner;
    std::vector<const TriTopoNode*> cornerOrder;
    for (TriTopoPolygon* t : ends) {
        for (unsigned long long i = 0; i < t->getNodesSize(); ++i) {
            auto& list = atCorner[t->getNode(i)];
            if (list.empty())
                cornerOrder.push_back(t->getNode(i));
            list.push_back(t);
        }
    }
    std::vector<Point> points;
    for (const TriTopoNode* corner : cornerOrder) {
        const std::vector<TriTopoPolygon*>& list = atCorner[corner];
        bool shared = false;
        for (std::size_t i = 0; i < list.size() && !shared; ++i) {
            for (std::size_t j = i + 1; j < list.size() && !shared; ++j) {
                TriTopoNode* node = nullptr;
                shared = getSingleSharedNode(list[i], list[j], node) && node == corner;
            }
        }
        if (shared)
            points.push_back(corner->getPoint());
    }
    splitArcsAtPoints(m_topology, points);

    EndNodeList entries;
    cacEndNodes(entries, 2);
    ReplacementMap replacements;
    for (const EndNodeEntry& entry : entries) {
        TopoArc* arc = entry.first.second;
        auto found = replacements.find(arc);
        Geometries::LineString* line = found != replacements.end() ? found->second : nullptr;
        TopoNode* node = entry.first.first;
        const Point before = node ? node->getPoint() : Point();
        modifyEnd2(node, arc, angle, kEndRestoreFactor, line);
        if (line)
            replacements.emplace(arc, line);
        // An end placed into the copy alone leaves the node and its other
        // spoke behind. The node goes to the placed end, so that both spokes
        // stay joined there and the centre line does not break, when the
        // other spokes reach it inside the flagged triangles; else the end
        // goes back to the node.
        if (node && line && line->getPointsCount() > 0 && node->getPoint() == before) {
            Point& placed = arc->getEndNode() == node ? line->getPoint(line->getPointsCount() - 1) : line->getPoint(0);
            if (!(placed == before)) {
                if (otherSpokesReach(node, arc, placed, replacements, m_delaunayTopology)) {
                    node->setPoint(placed);
                } else {
                    placed.setX(before.getX());
                    placed.setY(before.getY());
                }
            }
        }
        if (node && !(node->getPoint() == before))
            followNodeMove(node, replacements);
    }
    Algorithm::AlgorithmVectorT<TopoArc*> removal;
    Algorithm::AlgorithmVectorT<TopoArc*> clones;
    for (auto& replacement : replacements) {
        TopoArc* clone = replacement.first->clone();
        clone->setLineString(replacement.second, true);
        removal.push_back(replacement.first);
        clones.push_back(clone);
    }
    if (!removal.empty() && !clones.empty()) {
        Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(removal, false);
        m_topology->updateArcPostProcess(info);
        for (TopoArc* clone : clones)
            m_topology->addTopoArc(clone, true, -1, -1);
    }

    entries.clear();
    cacEndNodes(entries, 1);
    for (const EndNodeEntry& entry : entries)
        modifyEnd(entry.first.first, entry.first.second, angle, kEndRestoreFactor);
}

void SkeletonLinesOptimize::processEndTriangleOutPolygon(double angle)
{
    if (!m_delaunayTopology || !m_topology)
        return;
    const std::size_t count = m_topology->getTopoNodesSize();
    for (std::size_t index = 0; index < count; ++index) {
        TopoNode* node = m_topology->getTopoNode(index);
        if (!node || node->getArcSpokeSize() != 1 || !node->getArcSpokes()[0])
            continue;
        const Point p = node->getPoint();
        TriTopoPolygon* first = nullptr;
        for (TriTopoPolygon* t : m_delaunayTopology->getTriTopoPolygons(p.getEnvelope())) {
            if (t && t->getFlag()) {
                first = t;
                break;
            }
        }
        if (!first)
            continue;
        Geometries::LineString* line = node->getArcSpokes()[0]->getLineString();
        if (!line || line->getPointsCount() < 2)
            continue;
        if (angle > first->getMaxAngle())
            placeSharpApexEnd(node, first, line);
        else
            cutBackObtuseEnd(node, first, line, angle);
    }
}

void SkeletonLinesOptimize::placeSharpApexEnd(TopoNode* node, const TriTopoPolygon* t, Geometries::LineString* line)
{
    if (!isEndTriangle(t))
        return;
    const Point p = node->getPoint();
    const TriTopoPolygon* neighbour = t->getFlagedNeighborPolygon(0, true);
    const TriTopoNode* c = t->searchTopoNode(p);
    const TriTopoArc* e = c ? t->getArcNotOnNode(c) : nullptr;
    if (!c || !e || !neighbour)
        return;
    const TriTopoNode* a = neighbour->getNodeNotOnArc(e);
    if (!a)
        return;
    const TriTopoArc* s = nullptr;
    for (const TriTopoArc* spoke : a->getArcSpokes()) {
        if (spoke && neighbour->containArc(spoke) && spoke->getLeftPolygon() && spoke->getRightPolygon() &&
            spoke->getLeftPolygon()->getFlag() && spoke->getRightPolygon()->getFlag()) {
            s = spoke;
            break;
        }
    }
    if (!s)
        return;
    const Point d = cacMidPoint(e->getStartNode()->getPoint(), e->getEndNode()->getPoint());
    const Point f = cacMidPoint(s->getStartNode()->getPoint(), s->getEndNode()->getPoint());
    const Point g = cacMidPoint(p, e->getStartNode()->getPoint());
    const Point h = cacMidPoint(p, e->getEndNode()->getPoint());
    const Point q = angleAt(d, f, h) > angleAt(d, f, g) ? h : g;
    const std::size_t last = line->getPointsCount() - 1;
    const std::size_t at = line->getPoint(0) == p ? 0 : line->getPoint(last) == p ? last : last + 1;
    if (at > last)
        return;
    // A midpoint whose end segment would leave the flagged triangles (a
    // concave outline between the line and the apex) leaves the end where
    // it is.
    if (!isSegmentInFlagTriangles(m_delaunayTopology, q, line->getPoint(at == 0 ? 1 : last - 1)))
        return;
    line->getPoint(at) = q;
    node->setPoint(q);
}

void SkeletonLinesOptimize::cutBackObtuseEnd(TopoNode* node, TriTopoPolygon* t, Geometries::LineString* line,
                                             double angle)
{
    const Point p = node->getPoint();
    std::set<const TriTopoPolygon*> visited;
    TriTopoPolygon* current = t;
    while (current) {
        const unsigned long long k = current->getFlagedNeighborPolygonSize(true);
        TriTopoPolygon* next = nullptr;
        if (k == 2) {
            TriTopoPolygon* n0 = current->getFlagedNeighborPolygon(0, true);
            TriTopoPolygon* n1 = current->getFlagedNeighborPolygon(1, true);
            next = visited.count(n0) == 0 ? n0 : n1;
            if (visited.count(n0) && visited.count(n1))
                return;
        } else if (k == 1) {
            next = current->getFlagedNeighborPolygon(0, true);
            // Two obtuse triangles alone would be walked back and forth.
            if (visited.count(next))
                return;
        } else {
            return;
        }
        if (next && angle > next->getMaxAngle()) {
            if (k == 1 && !current->searchTopoNode(p))
                return;
            if (k == 2) {
                bool sharesEdge = false;
                for (unsigned long long i = 0; i < current->getArcsSize() && !sharesEdge; ++i)
                    sharesEdge = next->containArc(current->getArc(i));
                if (!sharesEdge)
                    return;
            }
            const std::size_t cut = visited.size() + 1;
            // The line keeps its two end vertices: a cut of the whole line
            // leaves the end where it is.
            if (line->getPointsCount() < cut + 2)
                return;
            Geometries::GeoVectorT<Point>& points = line->getPoints();
            if (points[0] == p) {
                for (std::size_t i = 0; i < cut; ++i)
                    points.erase(points.begin());
                node->setPoint(points[0]);
            } else if (points[points.size() - 1] == p) {
                for (std::size_t i = 0; i < cut; ++i)
                    points.pop_back();
                node->setPoint(points[points.size() - 1]);
            }
            return;
        }
        visited.insert(current);
        current = next;
    }
}

} // namespace RefineKernel
} // namespace Vel
