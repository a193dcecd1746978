// The cross-burr steps of the intersection pass: short stubs at crossings of
// four or more arcs, stubs running along another arc there, and the one stub
// of a T beside a short connector.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>
#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include "../SkeletonNodeSpokes.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <set>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

// Three dangles alone: the shortest goes alone when the best angle to the
// longest is below pi less three angle tolerances, or the second is more
// than five times as long.
constexpr double kCrossOpenAngleTolerances = 3.0;
constexpr double kCrossSecondDangleRatio = 5.0;

// The next vertex of the arc at the node, the start node first.
const Point& crossNextVertex(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getPoint(1) : arc->getPoint(arc->getPointsCount() - 2);
}

} // namespace

void moveNodePoint(TopoNode* node, const Point& point)
{
    if (!node)
        return;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (!spoke || spoke->getPointsCount() == 0)
            continue;
        if (spoke->getEndNode() == node) {
            spoke->setEndPoint(point);
            if (spoke->getStartNode() == node)
                spoke->setStartPoint(point);
        } else {
            spoke->setStartPoint(point);
        }
    }
    node->setPoint(point);
}

void SkeletonLinesOptimize::dealCrossBurr(NodeList& nodes)
{
    if (!m_topology)
        return;
    Algorithm::Topology::ListEditScope edits(m_topology);
    const double t = m_tShapeLength;
    for (TopoNode* node : nodes) {
        if (!node)
            continue;
        SkeletonArcLengthList dangles;
        std::vector<std::pair<TopoArc*, const TopoNode*>> others;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke)
                continue;
            if (spokeCount(spokeFarNode(spoke, node)) != 1)
                others.emplace_back(spoke, spokeFarNode(spoke, node));
            else if (spoke->getAttribute() == 0)
                dangles.emplace_back(spoke, burrDangleLength(spoke));
        }
        if (dangles.empty())
            continue;
        std::stable_sort(dangles.begin(), dangles.end(),
                         [](const SkeletonArcLength& a, const SkeletonArcLength& b) { return a.second < b.second; });
        const std::size_t k = dangles.size();
        if (!(dangles[0].second < t))
            continue;

        if (m_outlineBufferGeometry) {
            bool meets = false;
            for (const SkeletonArcLength& dangle : dangles) {
                if (dangle.second < t && dangleMeetsOutline(dangle.first)) {
                    meets = true;
                    break;
                }
            }
            if (meets && k == 1)
                continue;
            if (meets && k == 2) {
                const bool first = dangleMeetsOutline(dangles[0].first);
                const bool second = dangleMeetsOutline(dangles[1].first);
                if (first && !second && dangles[1].second < t)
                    deleteArc(dangles[1].first);
                else if (second && !first)
                    deleteArc(dangles[0].first);
                continue;
            }
        }

        ArcList removal;
        const std::size_t o = others.size();
        if (k == 1) {
            removal.push_back(dangles[0].first);
        } else if (k == 2) {
            if (o >= 1)
                removal.push_back(dangles[0].first);
            if (o >= 2 && dangles[1].second < t)
                removal.push_back(dangles[1].first);
        } else if (o >= 2) {
            for (const SkeletonArcLength& dangle : dangles) {
                if (dangle.second < t)
                    removal.push_back(dangle.first);
            }
        } else if (o == 1) {
            std::size_t keep = k;
            if (dangles[k - 1].second < t) {
                const Point& far = others[0].second ? others[0].second->getPoint() : node->getPoint();
                double best = -1.0;
                for (std::size_t i = 0; i < k; ++i) {
                    const double angle = angleAt(node->getPoint(), tipAt(dangles[i].first, node), far);
                    if (angle > best) {
                        best = angle;
                        keep = i;
                    }
                }
            }
            for (std::size_t i = 0; i < k; ++i) {
                if (i != keep && dangles[i].second < t)
                    removal.push_back(dangles[i].first);
            }
        } else if (dangles[1].second > t) {
            removal.push_back(dangles[0].first);
        } else {
            const Point& longest = tipAt(dangles[k - 1].first, node);
            std::size_t j = 0;
            double best = -1.0;
            for (std::size_t i = 0; i + 1 < k; ++i) {
                const double angle = angleAt(node->getPoint(), tipAt(dangles[i].first, node), longest);
                if (angle > best) {
                    best = angle;
                    j = i;
                }
            }
            if (k == 3 && (best < piValue() - kCrossOpenAngleTolerances * m_angleEpsilon ||
                           dangles[1].second > kCrossSecondDangleRatio * dangles[0].second)) {
                deleteArc(dangles[0].first);
                continue;
            }
            for (std::size_t i = 0; i + 1 < k; ++i) {
                if (i == j)
                    continue;
                if (!(dangles[i].second < t))
                    break;
                removal.push_back(dangles[i].first);
            }
        }

        // A node left with two arcs is merged; when they meet at less than a
        // right angle it first moves between their next vertices, so that
        // the merged line does not keep the corner.
        if (spokeCount(node) == removal.size() + 2) {
            std::vector<TopoArc*> kept;
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke && std::find(removal.begin(), removal.end(), spoke) == removal.end())
                    kept.push_back(spoke);
                if (kept.size() == 2)
                    break;
            }
            if (kept.size() == 2 && kept[0]->getPointsCount() >= 2 && kept[1]->getPointsCount() >= 2) {
                const Point a1 = crossNextVertex(kept[0], node);
                const Point a2 = crossNextVertex(kept[1], node);
                if (angleAt(node->getPoint(), a2, a1) < piValue() / 2)
                    moveNodePoint(node, cacMidPoint(a2, a1));
            }
        }
        deleteArcs(removal);
    }
    removeAlignedDangles();
}

void SkeletonLinesOptimize::removeAlignedDangles()
{
    std::set<TopoArc*, Algorithm::TopoSerialLess> marked;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (!node || spokeCount(node) <= 3)
            continue;
        std::vector<TopoArc*> dangles;
        std::vector<TopoArc*> rest;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke)
                continue;
            (spokeCount(spokeFarNode(spoke, node)) == 1 ? dangles : rest).push_back(spoke);
        }
        for (TopoArc* dangle : dangles) {
            for (const TopoArc* along : rest) {
                if (cacArcsAngleAtNode(dangle, node, along) < m_angleEpsilon &&
                    cacArcsAngleByEndNodes(dangle, node, along) < m_angleEpsilon) {
                    marked.insert(dangle);
                    break;
                }
            }
        }
    }
    if (marked.empty())
        return;
    ArcList removal;
    for (TopoArc* arc : marked)
        removal.push_back(arc);
    deleteArcs(removal);
}

void SkeletonLinesOptimize::dealCrossBurr2(NodeList& nodes)
{
    if (!m_topology)
        return;
    Algorithm::Topology::ListEditScope edits(m_topology);
    const double t = m_tShapeLength;
    for (TopoNode* node : nodes) {
        if (!node)
            continue;
        std::vector<TopoArc*> dangles;
        std::size_t connectors = 0;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke)
                continue;
            if (spokeCount(spokeFarNode(spoke, node)) == 1) {
                if (burrDangleLength(spoke) < t)
                    dangles.push_back(spoke);
            } else if (spoke->getPointsCount() == 2 && burrDangleLength(spoke) < m_crossLength) {
                ++connectors;
            }
        }
        if (dangles.size() == 1 && connectors == 1 && dangles[0]->getAttribute() == 0)
            deleteArc(dangles[0]);
    }
}

} // namespace RefineKernel
} // namespace Vel
