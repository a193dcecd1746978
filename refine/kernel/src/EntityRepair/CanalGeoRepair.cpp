#include <RefineKernel/EntityRepair/CanalGeoRepair.h>

#include "PowerLineGeoRepair/DangleEnds.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

const double kCanalZero = GeometryAlgorithm::GeoALG_ZERO;

double canalDot(const Point& fromA, const Point& toA, const Point& fromB, const Point& toB)
{
    return (toA.getX() - fromA.getX()) * (toB.getX() - fromB.getX()) +
           (toA.getY() - fromA.getY()) * (toB.getY() - fromB.getY());
}

double canalSquaredDistance(const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacPtDist(a, b, false);
}

} // namespace

CanalGeoRepair* CanalGeoRepair::create()
{
    return new CanalGeoRepair();
}

void CanalGeoRepair::destroy(CanalGeoRepair*& repair)
{
    delete repair;
    repair = nullptr;
}

CanalGeoRepair::CanalGeoRepair() = default;
CanalGeoRepair::CanalGeoRepair(const CanalGeoRepair& other) = default;

CanalGeoRepair& CanalGeoRepair::operator=(const CanalGeoRepair& other)
{
    PowerLineGeoRepair::operator=(other);
    return *this;
}

CanalGeoRepair::~CanalGeoRepair() = default;

void CanalGeoRepair::reset() {}

void CanalGeoRepair::process()
{
    processDoubleLineConnnect();
}

void CanalGeoRepair::processDoubleLineConnnect()
{
    if (m_topology == nullptr)
        return;
    // Only this run's arcs go to the topology: an earlier run's were
    // committed already.
    releaseInsertArcs();
    TopoNodeSet visited;
    TopoNodeGroup group;
    Algorithm::AlgorithmVectorT<TopoNode*>& nodes = m_topology->getTopoNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        group.clear();
        if (searchNeighborNode(nodes[i], visited, group) != kGroupFound)
            continue;
        ArcIndexMap map;
        DanglePairVector pairs;
        buildDanglePairs(group, map, pairs);
        const std::size_t n = pairs.size();
        const std::size_t m = map.size();
        if (n == m) {
            processDoubleNoCommonArc(pairs, visited);
        } else if (n == 2 && m == 1) {
            // The two ends of one open arc: closed into a ring when the
            // second end lies ahead of the first.
            const Point& p0 = DangleEnds::endPoint(pairs[0]);
            const Point& q0 = DangleEnds::directionPoint(pairs[0]);
            const Point& p1 = DangleEnds::endPoint(pairs[1]);
            if (canalDot(q0, p0, p0, p1) > 0)
                DangleEnds::linkOwn({p0, p1}, pairs[0].second, m_insertArcs);
        } else if (n == 4 && m == 3) {
            const auto shared = findFirstSharedEntry(map);
            if (shared != map.end() && isUShapedArc(pairs[shared->second.front()].second, 0))
                processMode7(pairs, m_insertArcs);
        } else if ((n == 4 && m == 2) || (n == 6 && m == 4)) {
            ArcIndexMap rest = map;
            const auto first = findFirstSharedEntry(rest);
            if (first == rest.end())
                continue;
            const EndIndexList firstEnds = first->second;
            rest.erase(first);
            const auto second = findFirstSharedEntry(rest);
            if (second == rest.end())
                continue;
            const EndIndexList secondEnds = second->second;
            if (n == 4) {
                if (isUShapedArc(pairs[firstEnds.front()].second, 0) &&
                    isUShapedArc(pairs[secondEnds.front()].second, 0))
                    processMode7(pairs, m_insertArcs);
                continue;
            }
            // Two U ends and two lone ends: of each U the end nearer its
            // lone end stays (the first of the U's ends goes on a tie).
            std::vector<bool> onShared(n, false);
            for (std::size_t e : firstEnds)
                onShared[e] = true;
            for (std::size_t e : secondEnds)
                onShared[e] = true;
            std::vector<std::size_t> lone;
            for (std::size_t e = 0; e < n; ++e)
                if (!onShared[e])
                    lone.push_back(e);
            if (lone.size() != 2 || firstEnds.size() != 2 || secondEnds.size() != 2)
                continue;
            auto fartherOf = [&](std::size_t a, std::size_t b, std::size_t to) {
                const Point& p = DangleEnds::endPoint(pairs[to]);
                return canalSquaredDistance(DangleEnds::endPoint(pairs[b]), p) >
                               canalSquaredDistance(DangleEnds::endPoint(pairs[a]), p)
                           ? b
                           : a;
            };
            const std::size_t dropFirst = fartherOf(firstEnds[0], firstEnds[1], lone[0]);
            const std::size_t dropSecond = fartherOf(secondEnds[0], secondEnds[1], lone[1]);
            DanglePairVector four = pairs;
            four.erase(four.begin() + static_cast<std::ptrdiff_t>(std::max(dropFirst, dropSecond)));
            four.erase(four.begin() + static_cast<std::ptrdiff_t>(std::min(dropFirst, dropSecond)));
            processMode7(four, m_insertArcs);
        } else {
            std::vector<DanglePairVector> parts;
            splitGroupBySharedArcs(pairs, map, parts, true);
            for (const DanglePairVector& part : parts)
                processDoubleNoCommonArc(part, visited);
        }
    }
    commitInsertArcs();
}

void CanalGeoRepair::processDoubleNoCommonArc(const DanglePairVector& pairs, TopoNodeSet& /*visited*/)
{
    const std::size_t n = pairs.size();
    if (n == 2) {
        EndPointVector points;
        const char code = calcLineRelation(pairs[0], pairs[1], points);
        const Point& p0 = points[0];
        const Point& q0 = points[1];
        const Point& p1 = points[2];
        const Point& q1 = points[3];
        if (code == 2) {
            DangleEnds::linkLower({p0, p1}, pairs[0].second, pairs[1].second, m_insertArcs);
        } else if (code == 5) {
            const double alpha = GeometryAlgorithm::cacAngle(p0, q0, p1, q1, kCanalZero);
            Point x;
            // Parallel lines have no crossing: no link through it.
            if (!(alpha > M_PI / 4) || !GeometryAlgorithm::cacPointOn2Line(p0, q0, p1, q1, x, kCanalZero))
                return;
            if (GeometryAlgorithm::cacPointLeftRightOnLine(p0, q0, x, kCanalZero) == 1 &&
                GeometryAlgorithm::cacPointLeftRightOnLine(p1, q1, x, kCanalZero) == 1) {
                DangleEnds::linkLower({p0, x, p1}, pairs[0].second, pairs[1].second, m_insertArcs);
            } else if (GeometryAlgorithm::cacPtDist(x, p0, true) <= m_collinearLineDisEpsilon ||
                       GeometryAlgorithm::cacPtDist(x, q0, true) <= m_collinearLineDisEpsilon) {
                DangleEnds::linkLower({p0, p1}, pairs[0].second, pairs[1].second, m_insertArcs);
            }
        }
        return;
    }
    if (n == 4) {
        processMode7(pairs, m_insertArcs);
        return;
    }
    // Greedy pairing in index order: of the later ends facing end i on its
    // line, the nearest to that line (the first on a tie).
    std::vector<bool> used(n, false);
    std::vector<std::pair<std::size_t, std::size_t>> chosen;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (used[i])
            continue;
        const Point& pi = DangleEnds::endPoint(pairs[i]);
        const Point& qi = DangleEnds::directionPoint(pairs[i]);
        std::size_t best = n;
        double bestDistance = 0;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (used[j] || pairs[j].second == pairs[i].second)
                continue;
            const Point& pj = DangleEnds::endPoint(pairs[j]);
            const Point& qj = DangleEnds::directionPoint(pairs[j]);
            const double alpha = GeometryAlgorithm::cacAngle(pi, qi, pj, qj, kCanalZero);
            if (!(M_PI - alpha < m_collinearAngleEpsilon) || alpha < m_collinearAngleEpsilon)
                continue;
            const double d = GeometryAlgorithm::cacPtDistToLine(pi, qi, pj, true, true, kCanalZero);
            if (!(d < m_collinearLineDisEpsilon))
                continue;
            if (!(canalDot(qi, pi, pi, pj) > 0) || !(canalDot(qj, pj, pj, pi) > 0))
                continue;
            if (best == n || d < bestDistance) {
                best = j;
                bestDistance = d;
            }
        }
        if (best != n) {
            used[i] = used[best] = true;
            chosen.emplace_back(i, best);
        }
    }
    for (const auto& pair : chosen)
        DangleEnds::linkLower({DangleEnds::endPoint(pairs[pair.first]), DangleEnds::endPoint(pairs[pair.second])},
                              pairs[pair.first].second, pairs[pair.second].second, m_insertArcs);
}

} // namespace RefineKernel
} // namespace Vel
