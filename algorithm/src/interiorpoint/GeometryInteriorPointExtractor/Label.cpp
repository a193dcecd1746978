// Label points with an orientation angle, and the delegate points of any
// geometry. A compact polygon gets its vertex mean and the direction of its
// minimum box; other polygons a balanced junction of their triangle tree or
// the middle of their main skeleton line.

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>

#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/geom/GrahamScanConvexHull.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Box.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <Geometries/Vector.h>

#include "interiorpoint/InteriorPointMeans.h"
#include "skeleton/TriTreeWalks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::MultiPoint;
using Geometries::Point;
using Geometries::Polygon;
using Geometries::Vector;
using InteriorPointMeans::addResultPoints;
using InteriorPointMeans::appendResultPoints;

namespace {

typedef DelaunayBinaryTree::TriBinaryNode TreeNode;

// The thresholds of the delegate points.
const double DELEGATE_BALANCE = 0.65;
const double DELEGATE_CONVEXITY = 0.85;
// Triangle-tree shaping of the polygon's triangulation.
const unsigned char TINY_FLAT_TYPE_BITS = 2;
const double TINY_FLAT_ANGLE_TOLERANCE = 0.0001;
const double TINY_FLAT_RATIO = 1.1;
// The angle of a label is a direction of a line, folded into (-pi, pi].
const double NO_ANGLE_REQUEST = -1.0;

double foldAngle(double angle)
{
    return angle > GeometryAlgorithm::GeoALG_PI ? angle - GeometryAlgorithm::GeoALG_PI : angle;
}

// The triangle areas of a tree in the order a subtree sum adds them
// (pre-order, right subtree first, nodes without a triangle left out). A
// subtree is then a run of the list, and the tree without a subtree the
// list without that run: summed from the front they give the very sums of
// DelaunayBinaryTree::getNodeBranchArea, without walking the tree again
// for every junction.
class TreeAreas {
public:
    explicit TreeAreas(const TreeNode* root)
    {
        std::vector<const TreeNode*> order;
        std::vector<const TreeNode*> stack;
        if (root != nullptr)
            stack.push_back(root);
        while (!stack.empty()) {
            const TreeNode* node = stack.back();
            stack.pop_back();
            order.push_back(node);
            if (node->left)
                stack.push_back(node->left);
            if (node->right)
                stack.push_back(node->right);
        }
        // In this order a node's right child follows it and its left child
        // follows the right subtree: the sizes come from the back.
        const std::size_t n = order.size();
        std::vector<std::size_t> nodes(n, 1);
        std::vector<std::size_t> areas(n, 0);
        for (std::size_t p = n; p-- > 0;) {
            const TreeNode* node = order[p];
            areas[p] = node->value ? 1 : 0;
            std::size_t next = p + 1;
            if (node->right) {
                nodes[p] += nodes[next];
                areas[p] += areas[next];
                next += nodes[next];
            }
            if (node->left) {
                nodes[p] += nodes[next];
                areas[p] += areas[next];
            }
        }
        m_spans.reserve(n);
        for (std::size_t p = 0; p < n; ++p) {
            m_spans.push_back(Span{order[p], m_areas.size(), m_areas.size() + areas[p]});
            if (order[p]->value)
                m_areas.push_back(order[p]->value->getArea());
        }
        m_prefix.reserve(m_areas.size() + 1);
        m_prefix.push_back(0.0);
        double magnitude = 0.0;
        for (double area : m_areas) {
            m_prefix.push_back(m_prefix.back() + area);
            magnitude += std::fabs(area);
        }
        // A running sum of k of these areas, in any order, is within k u A
        // of the true sum (u the unit roundoff, A the areas' magnitudes
        // summed); a branch area from prefixes takes three of them and two
        // more roundings, so it and the one summed in order differ by less
        // than 5 (k + 1) u A, and an imbalance by less than that over the
        // total. Three times that bound leaves room to spare.
        const double u = std::numeric_limits<double>::epsilon() / 2.0;
        m_slack = 16.0 * static_cast<double>(m_areas.size() + 1) * u * magnitude;
        std::sort(m_spans.begin(), m_spans.end(),
                  [](const Span& a, const Span& b) { return std::less<const TreeNode*>()(a.node, b.node); });
    }

    // Up, left and right of a junction of this tree, as getNodeBranchArea
    // lists them.
    void junctionAreas(const TreeNode* node, double areas[3]) const
    {
        const Span& own = spanOf(node);
        double up = 0.0;
        sum(0, own.first, up);
        sum(own.last, m_areas.size(), up);
        areas[0] = up;
        areas[1] = subtree(node->left);
        areas[2] = subtree(node->right);
    }

    // The same three areas from running sums: within slack() of those of
    // junctionAreas, in constant time.
    void roughJunctionAreas(const TreeNode* node, double areas[3]) const
    {
        const Span& own = spanOf(node);
        areas[0] = m_prefix[own.first] + (m_prefix.back() - m_prefix[own.last]);
        areas[1] = roughSubtree(node->left);
        areas[2] = roughSubtree(node->right);
    }
    double slack() const { return m_slack; }

private:
    struct Span {
        const TreeNode* node;
        std::size_t first; // where the subtree's run starts in m_areas
        std::size_t last;  // and where it ends
    };

    const Span& spanOf(const TreeNode* node) const
    {
        return *std::lower_bound(m_spans.begin(), m_spans.end(), node, [](const Span& a, const TreeNode* b) {
            return std::less<const TreeNode*>()(a.node, b);
        });
    }
    double subtree(const TreeNode* node) const
    {
        double total = 0.0;
        if (node != nullptr) {
            const Span& span = spanOf(node);
            sum(span.first, span.last, total);
        }
        return total;
    }
    double roughSubtree(const TreeNode* node) const
    {
        if (node == nullptr)
            return 0.0;
        const Span& span = spanOf(node);
        return m_prefix[span.last] - m_prefix[span.first];
    }
    void sum(std::size_t first, std::size_t last, double& total) const
    {
        for (std::size_t i = first; i < last; ++i)
            total += m_areas[i];
    }

    std::vector<double> m_areas;
    std::vector<double> m_prefix; // m_prefix[i]: the first i areas summed
    double m_slack = 0.0;
    std::vector<Span> m_spans;
};

// The convex hull of the exterior ring, closed, as GeoConvexHull::ConvexHull
// rings it for the ring's points; false where it makes no ring.
bool scanHull(const LinearRing* exterior, GeoVectorT<Point>& hull)
{
    GrahamScanConvexHull()(exterior->getPoints(), hull);
    if (hull.empty())
        return false;
    hull.push_back(hull[0]);
    return hull.size() > 3;
}

// The convex hull of a polygon's exterior ring, scanned once for the ratio
// of the areas and for the minimum box.
struct Hull {
    GeoVectorT<Point>& points;
    bool scanned = false;
    bool ring = false; // whether the scan makes a ring

    void scan(const LinearRing* exterior)
    {
        if (!scanned)
            ring = scanHull(exterior, points);
        scanned = true;
    }
};

// The area of GeoConvexHull::PolygonConvexHull(polygon), measured as that
// polygon measures it, without making the polygon; false where it makes
// none.
bool cacHullArea(const Polygon* polygon, Hull& hull, double& area)
{
    const LinearRing* exterior = polygon->getExteriorRing();
    if (exterior->getPointsCount() <= 3)
        return false;
    // A convex polygon is its own hull, holes included.
    if (polygon->isConvex()) {
        area = polygon->getAera();
        return true;
    }
    // A hole-free polygon's area is its ring's.
    hull.scan(exterior);
    if (!hull.ring)
        return false;
    area = std::fabs(LinearRing::signedArea(hull.points));
    return true;
}

// The direction of the long side of the minimum box of a polygon without
// holes, from the hull MinBox would scan for it.
double cacMinBoxAngle(const Polygon* polygon, Hull& hull)
{
    hull.scan(polygon->getExteriorRing());
    const OwnedGeometry<LinearRing> ring(hull.ring ? GeometryFactory::createLinearRing(hull.points) : nullptr);
    const Geometries::Box box = MinBox::ofHull(ring.get());
    const Vector& longAxis = box.extent[1] > box.extent[0] ? box.axis[1] : box.axis[0];
    return foldAngle(Vector::Angle(Vector(0.0, 0.0), longAxis));
}

// The relative standard deviation of the junction's three branch areas
// around an even split of the tree.
double cacImbalance(const double areas[3], double total)
{
    if (!(total > 0.0))
        return std::numeric_limits<double>::infinity();
    const double third = total / 3.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i)
        sum += (areas[i] - third) * (areas[i] - third);
    return std::sqrt(sum / 3.0) / total;
}

// The junctions that can be the least imbalanced one. The exact branch
// areas of a junction are sums over nearly the whole tree, so measuring
// every junction exactly grows with the square of the triangles; running
// sums give each junction's imbalance to within a known margin at once,
// and only the junctions within twice that margin of the least are left
// for the exact measure. The first least imbalanced junction by exact
// measure is among them, so the choice is the one of measuring them all.
// Where the margin cannot be trusted (no positive total, a value that is
// not a number), and in a tree of a few junctions, every junction stays.
std::vector<bool> leastImbalancedContenders(const TreeAreas& treeAreas,
                                            const DelaunayBinaryTree::TriBinaryNodeList& branches, double total)
{
    constexpr std::size_t kFewJunctions = 16;
    std::vector<bool> contenders(branches.size(), true);
    const double margin = treeAreas.slack() / total;
    if (branches.size() <= kFewJunctions || !(total > 0.0) || !std::isfinite(total) || !std::isfinite(margin))
        return contenders;
    std::vector<double> rough(branches.size());
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < branches.size(); ++i) {
        double areas[3];
        treeAreas.roughJunctionAreas(branches[i], areas);
        rough[i] = cacImbalance(areas, total);
        if (!std::isfinite(rough[i]))
            return contenders;
        least = std::min(least, rough[i]);
    }
    // The margin bounds the error of the sums; the relative term covers
    // the roundings of the imbalance formula itself, far below it.
    constexpr double kFormulaSlack = 1e-9;
    const double reach = least + 2.0 * margin + kFormulaSlack * (1.0 + std::fabs(least));
    for (std::size_t i = 0; i < branches.size(); ++i)
        contenders[i] = rough[i] - kFormulaSlack * (1.0 + std::fabs(rough[i])) <= reach;
    return contenders;
}

// The direction through the junction along its two larger branches.
double cacBranchNodeAngle(const TreeNode* node, const double areas[3])
{
    const TreeNode* neighbours[3] = {node->parent, node->left, node->right};
    std::size_t smallest = 0;
    for (std::size_t i = 1; i < 3; ++i)
        if (areas[i] < areas[smallest])
            smallest = i;
    Point ends[2];
    std::size_t k = 0;
    for (std::size_t i = 0; i < 3 && k < 2; ++i) {
        if (i == smallest)
            continue;
        ends[k] = node->value->getCenter();
        if (neighbours[i] != nullptr)
            DelaunayBinaryTree::getCommonArcMidPoint(neighbours[i]->value, node->value, ends[k]);
        ++k;
    }
    return foldAngle(GeometryAlgorithm::cacOrientationAngle(ends[0], ends[1], GeometryAlgorithm::GeoALG_ZERO));
}

// The middle of the main skeleton line and the direction of the line there.
Point* skeletonPoint(DelaunayTopology& topology, double& angle)
{
    const OwnedGeometry<Geometries::LineString> line(
        PolygonSkeletonExtractor::extractMainSkeletonLine(&topology, false));
    if (line == nullptr)
        return nullptr;
    std::size_t before = 0;
    std::size_t after = 0;
    Point* point = GeometryFactory::createPoint(
        GeometryAlgorithm::cacPointOnLineString(line.get(), 0.5, before, after, GeometryAlgorithm::GeoALG_ZERO));
    if (angle >= 0.0 && before < line->getPointsCount() && after < line->getPointsCount())
        angle = foldAngle(GeometryAlgorithm::cacOrientationAngle(line->getPoint(before), line->getPoint(after),
                                                                 GeometryAlgorithm::GeoALG_ZERO));
    return point;
}

// The triangulation of the polygon with the triangles whose centre lies in
// it flagged (thin slivers left out), and the tree over them.
void buildTriangleTree(const Polygon* polygon, DelaunayTopology& topology, DelaunayBinaryTree& tree)
{
    topology.addGeometry(polygon, -1.0, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, false);
    topology.setTriangleFlagInGeometry(polygon, true, false);
    // Only flags changed since the build: the lengths are read off its
    // points.
    topology.setTinyFlatTriangleFlag(true, false, TINY_FLAT_TYPE_BITS, TINY_FLAT_ANGLE_TOLERANCE, TINY_FLAT_RATIO,
                                     true);
    tree.setDelaunayTopology(&topology);
    tree.setStartTriTopoPolygonMode(DelaunayBinaryTree::StartMode_ListOrder);
    tree.buildDelaunayBinaryTree(nullptr);
}

// The point (and angle) of an elongated, branching or holed polygon.
Point* treePoint(const Polygon* polygon, double& angle, double balance, bool compactWithHoles)
{
    DelaunayTopology topology;
    DelaunayBinaryTree tree;
    buildTriangleTree(polygon, topology, tree);
    DelaunayBinaryTree::TriBinaryNodeList branches;
    tree.getBranchNodes(branches);
    if (branches.empty())
        return skeletonPoint(topology, angle);

    // Every junction has a parent and two children.
    const TreeAreas treeAreas(TriTree::getRootNode(branches.front()));
    const TreeNode* chosen = nullptr;
    double chosenAreas[3] = {0.0, 0.0, 0.0};
    if (compactWithHoles) {
        for (const TreeNode* node : branches)
            if (chosen == nullptr || node->value->getArea() > chosen->value->getArea())
                chosen = node;
        if (angle >= 0.0)
            treeAreas.junctionAreas(chosen, chosenAreas);
    } else {
        const double total = tree.getTotalArea();
        const std::vector<bool> contenders = leastImbalancedContenders(treeAreas, branches, total);
        double smallest = 0.0;
        for (std::size_t i = 0; i < branches.size(); ++i) {
            if (!contenders[i])
                continue;
            const TreeNode* node = branches[i];
            double areas[3];
            treeAreas.junctionAreas(node, areas);
            const double imbalance = cacImbalance(areas, total);
            if (chosen == nullptr || imbalance < smallest) {
                chosen = node;
                smallest = imbalance;
                std::copy(areas, areas + 3, chosenAreas);
            }
        }
        if (!(balance > smallest))
            return skeletonPoint(topology, angle);
    }
    if (angle >= 0.0)
        angle = cacBranchNodeAngle(chosen, chosenAreas);
    return GeometryFactory::createPoint(chosen->value->getCenter2());
}

} // namespace

Point* GeometryInteriorPointExtractor::extractGeometryInteriorPoint(const Polygon* polygon, double& angle,
                                                                    double balance, double convexity)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return nullptr;
    if (!(balance >= 0.0 && balance <= 1.0) || !(convexity > 0.0 && convexity <= 1.0))
        return nullptr;
    thread_local GeoVectorT<Point> hullPoints;
    Hull hull{hullPoints};
    double hullArea = 0.0;
    if (!cacHullArea(polygon, hull, hullArea) || !(hullArea > 0.0))
        return nullptr;
    const double ratio = polygon->getAera() / hullArea;
    const bool compact = ratio >= convexity;
    const bool holes = polygon->getInteriorRingsCount() > 0;
    if (compact && !holes) {
        // A compact but concave polygon (an L-shaped building) can have its
        // vertex mean outside; such a polygon takes the tree road instead.
        const Point mean = InteriorPointMeans::cacRingMeanPoint(polygon->getExteriorRing()->getPoints());
        if (polygon->containPoint(mean)) {
            if (angle >= 0.0)
                angle = cacMinBoxAngle(polygon, hull);
            return GeometryFactory::createPoint(mean);
        }
        return treePoint(polygon, angle, balance, false);
    }
    return treePoint(polygon, angle, balance, compact && holes);
}

Geometry* GeometryInteriorPointExtractor::extractGeometryInteriorPoint(const Geometry* geometry, double balance,
                                                                       double convexity)
{
    if (geometry == nullptr)
        return nullptr;
    double noAngle = NO_ANGLE_REQUEST;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing: {
        const OwnedGeometry<Polygon> temporary(
            GeometryFactory::createPolygon(static_cast<const LinearRing*>(geometry), false));
        return extractGeometryInteriorPoint(temporary.get(), noAngle, balance, convexity);
    }
    case Geometries::GeometryType_Polygon:
        return extractGeometryInteriorPoint(static_cast<const Polygon*>(geometry), noAngle, balance, convexity);
    case Geometries::GeometryType_MultiPolygon: {
        const Geometries::MultiPolygon* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        MultiPoint* result = GeometryFactory::createMultiPoint();
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
            double memberAngle = NO_ANGLE_REQUEST;
            addResultPoints(extractGeometryInteriorPoint(polygons->getPolygon(i), memberAngle, balance, convexity),
                            result);
        }
        return result;
    }
    case Geometries::GeometryType_GeometryCollection: {
        const Geometries::GeometryCollection* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        MultiPoint* result = GeometryFactory::createMultiPoint();
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            addResultPoints(extractGeometryInteriorPoint(members->getGeometry(i), balance, convexity), result);
        return result;
    }
    default:
        return nullptr;
    }
}

void GeometryInteriorPointExtractor::extractGeometryInteriorPoint(const Geometry* geometry, GeoVectorT<Point>& points,
                                                                  double balance, double convexity)
{
    appendResultPoints(extractGeometryInteriorPoint(geometry, balance, convexity), points);
}

void GeometryInteriorPointExtractor::extractGeometryInteriorPoint(const Geometry* geometry, GeoVectorT<Point>& points,
                                                                  AlgorithmVectorT<double>& angles, double balance,
                                                                  double convexity)
{
    if (geometry == nullptr)
        return;
    const auto addPolygon = [&](const Polygon* polygon) {
        double angle = 0.0;
        const OwnedGeometry<Point> point(extractGeometryInteriorPoint(polygon, angle, balance, convexity));
        if (point == nullptr)
            return;
        points.push_back(*point);
        angles.push_back(angle);
    };
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing: {
        const OwnedGeometry<Polygon> temporary(
            GeometryFactory::createPolygon(static_cast<const LinearRing*>(geometry), false));
        addPolygon(temporary.get());
        break;
    }
    case Geometries::GeometryType_Polygon:
        addPolygon(static_cast<const Polygon*>(geometry));
        break;
    case Geometries::GeometryType_MultiPolygon: {
        const Geometries::MultiPolygon* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            addPolygon(polygons->getPolygon(i));
        break;
    }
    case Geometries::GeometryType_GeometryCollection: {
        const Geometries::GeometryCollection* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            extractGeometryInteriorPoint(members->getGeometry(i), points, angles, balance, convexity);
        break;
    }
    default:
        break;
    }
}

void GeometryInteriorPointExtractor::extractGeometryDelegatePoint(const Geometry* geometry, GeoVectorT<Point>& points)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
        extractGeometryInteriorPoint(geometry, points, DELEGATE_BALANCE, DELEGATE_CONVEXITY);
        break;
    case Geometries::GeometryType_GeometryCollection: {
        const Geometries::GeometryCollection* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            extractGeometryDelegatePoint(members->getGeometry(i), points);
        break;
    }
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_MultiPoint:
    case Geometries::GeometryType_MultiLineString:
        extractMiddlePoint(geometry, points);
        break;
    default:
        break;
    }
}

Geometry* GeometryInteriorPointExtractor::extractGeometryDelegatePoint(const Geometry* geometry, bool average)
{
    if (geometry == nullptr)
        return nullptr;
    GeoVectorT<Point> points;
    extractGeometryDelegatePoint(geometry, points);
    if (average)
        return GeometryFactory::createPoint(InteriorPointMeans::cacMeanPoint(points));
    if (points.empty())
        return nullptr;
    if (points.size() == 1)
        return GeometryFactory::createPoint(points[0]);
    return GeometryFactory::createMultiPoint(points);
}

} // namespace Algorithm
} // namespace Vel
