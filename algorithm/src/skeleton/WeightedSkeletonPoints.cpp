#include "skeleton/WeightedSkeletonPoints.h"

#include "skeleton/TriTreeWalks.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineSegment.h>

#include <cmath>
#include <limits>

namespace Vel {
namespace Algorithm {
namespace TriTree {

using Geometries::Point;

namespace {

std::int64_t labelOfNode(const TriTopoNode* node)
{
    return labelOfValue(node->getAttribute());
}

// The weighted division of the side (pa, pb) of labels la != lb: from the
// point of the smaller label toward the other. False when a weight is
// missing or the ratio is not a number in [0, 1].
bool divideSide(const Point& pa, std::int64_t la, const Point& pb, std::int64_t lb, const WeightTable& table,
                bool rootRatio, Point& out)
{
    if (la == lb)
        return false;
    const bool aFirst = la < lb;
    const auto smaller = table.find(aFirst ? la : lb);
    const auto larger = table.find(aFirst ? lb : la);
    if (smaller == table.end() || larger == table.end())
        return false;
    const double ws = smaller->second;
    const double wf = larger->second;
    const double ratio = ws / (ws + wf);
    const double t = rootRatio ? std::sqrt(ratio) : ratio;
    if (!(t >= 0.0 && t <= 1.0))
        return false;
    out = GeometryAlgorithm::cacPointOnLine(aFirst ? pa : pb, aFirst ? pb : pa, t);
    return true;
}

Point midPoint(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
}

} // namespace

std::int64_t labelOfValue(double value)
{
    const double shifted = value + 0.1;
    // Values no label can hold are no label: negative labels are never
    // weighted on shared sides.
    if (!(shifted > -9.2e18 && shifted < 9.2e18))
        return -1;
    return static_cast<std::int64_t>(shifted);
}

WeightTable buildWeightTable(const AlgorithmVectorT<double>& labels, const AlgorithmVectorT<double>& weights)
{
    WeightTable table;
    if (labels.empty() || labels.size() != weights.size())
        return table;
    for (std::size_t i = 0; i < labels.size(); ++i)
        table.emplace(labelOfValue(labels[i]), weights[i]);
    return table;
}

void weightedSharedEdgePoint(const TriTopoPolygon* a, const TriTopoPolygon* b, Point& out, const WeightTable& table)
{
    if (!a || !b || a->getNodesSize() != 3)
        return;
    const TriTopoNode* va;
    const TriTopoNode* vb;
    if (!b->containNode(a->getNode(0))) {
        va = a->getNode(1);
        vb = a->getNode(2);
    } else if (b->containNode(a->getNode(1))) {
        va = a->getNode(1);
        vb = a->getNode(0);
    } else {
        va = a->getNode(0);
        vb = a->getNode(2);
    }
    const std::int64_t la = labelOfNode(va);
    const std::int64_t lb = labelOfNode(vb);
    if (!table.empty() && la >= 0 && lb >= 0 &&
        divideSide(va->getPoint(), la, vb->getPoint(), lb, table, true, out))
        return;
    out = midPoint(va->getPoint(), vb->getPoint());
}

bool weightedEdgePoint(const TriTopoPolygon* triangle, const WeightTable& table, Point& out, std::int64_t li,
                       std::int64_t lj, int i, int j, bool rootRatio)
{
    if (!triangle || i < 0 || j < 0 || i > 2 || j > 2 || triangle->getNodesSize() != 3)
        return false;
    return divideSide(triangle->getNode(i)->getPoint(), li, triangle->getNode(j)->getPoint(), lj, table, rootRatio,
                      out);
}

bool weightedEdgePointPair(const TriTopoPolygon* triangle, const WeightTable& table, const std::int64_t labels[3],
                           int i1, int j1, int i2, int j2, Point& out1, Point& out2, bool rootRatio)
{
    if (i1 < 0 || j1 < 0 || i2 < 0 || j2 < 0 || i1 > 2 || j1 > 2 || i2 > 2 || j2 > 2)
        return false;
    return weightedEdgePoint(triangle, table, out1, labels[i1], labels[j1], i1, j1, rootRatio) &&
           weightedEdgePoint(triangle, table, out2, labels[i2], labels[j2], i2, j2, rootRatio);
}

void weightedTriangleCentre(const TriTopoPolygon* triangle, Point& out, const WeightTable& table)
{
    if (!isCompleteTriangle(triangle))
        return;
    const std::int64_t labels[3] = {labelOfNode(triangle->getNode(0)), labelOfNode(triangle->getNode(1)),
                                    labelOfNode(triangle->getNode(2))};
    const Point& v1 = triangle->getNode(1)->getPoint();
    const Point& v2 = triangle->getNode(2)->getPoint();
    const bool same01 = labels[0] == labels[1];
    const bool same12 = labels[1] == labels[2];
    const bool same02 = labels[0] == labels[2];

    if (same01 && same12) {
        out = triangle->getCenter2();
        return;
    }
    if (!same01 && !same12 && !same02) {
        // Cevians from V2 and V1 to the weighted points of the opposite sides.
        Point o1;
        Point o2;
        if (weightedEdgePoint(triangle, table, o1, labels[0], labels[1], 0, 1, false) &&
            weightedEdgePoint(triangle, table, o2, labels[0], labels[2], 0, 2, false)) {
            const Geometries::LineSegment::IntersectionResult meet = Geometries::LineSegment::Intersection(
                Geometries::LineSegment(v2, o1), Geometries::LineSegment(v1, o2), GeometryAlgorithm::GeoALG_ZERO);
            if (meet.first) {
                out = Point(meet.second.getX(), meet.second.getY());
                return;
            }
        }
        out = triangle->getCenter2();
        return;
    }
    // Two labels: the two sides whose ends differ, divided by the root
    // ratio; the point halfway between the two results.
    int i1 = 0, j1 = 2, i2 = 1, j2 = 2; // L0 = L1 != L2
    if (same12) {
        i1 = 1, j1 = 0, i2 = 0, j2 = 2;
    } else if (same02) {
        i1 = 0, j1 = 1, i2 = 1, j2 = 2;
    }
    Point first;
    Point second;
    if (!weightedEdgePointPair(triangle, table, labels, i1, j1, i2, j2, first, second, true)) {
        out = triangle->getCenter2();
        return;
    }
    GeometryAlgorithm::cacPointOnLine(first, second, out, 0.5, true, GeometryAlgorithm::GeoALG_ZERO);
}

} // namespace TriTree
} // namespace Algorithm
} // namespace Vel
