#include "InteriorPointMethods.h"

#include "DelaunayStoreFrame.h"

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

namespace Vel {
namespace OverlayOps {
namespace InteriorPointMethods {

using Algorithm::DelaunayBinaryTree;
using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;
using Geometries::Point;
using Geometries::Polygon;

namespace {

typedef DelaunayBinaryTree::TriBinaryNode InteriorNode;

// Tiny and flat triangles drop out of the tree: no point lands in a
// sliver along the outline.
const double kInteriorSliverAngle = 0.0001;
const double kInteriorSliverRatio = 1.1;
const unsigned char kInteriorSliverTypeBits = 2;
// The second-longest inner edge wins over the longest only when it is
// nearly as long and leads to a clearly larger triangle.
const double kInteriorEdgeLengthFactor = 1.2;
const double kInteriorFarAreaFactor = 1.2;
// A triangle that covers more than this share of the polygon is itself the
// best place: its centre, not an edge of it.
const double kInteriorDominantShare = 0.5;
// Method 2 asks a strict rectangle fill of the shape test.
const double kInteriorRectangleRatio = 0.9;

// Shape classes that get the outline's vertex mean: near-circular (1, 2),
// quadrangle (3), near-rectangle (4).
bool interiorRegularClass(char shape) { return shape >= 1 && shape <= 4; }

bool regularShapePoint(const Polygon* polygon, bool geographic, Method method, Point& point)
{
    if (polygon->getInteriorRingsCount() > 0 || polygon->getExteriorRing() == nullptr)
        return false;
    RefineKernel::RingShapeIdentify identify;
    identify.setLinearRing(polygon->getExteriorRing());
    identify.setGeographic(geographic);
    if (method == Method_BranchNodes)
        identify.setRectangleRatio(kInteriorRectangleRatio);
    if (!interiorRegularClass(identify.identify(RefineKernel::RingShapeIdentify::kNoSkeleton)))
        return false;
    RefineKernel::RingShapeIdentify::cacRingCenter(polygon->getExteriorRing(), point);
    return true;
}

Point arcMidpoint(const TriTopoArc* arc)
{
    const Point& a = arc->getStartNode()->getPoint();
    const Point& b = arc->getEndNode()->getPoint();
    return Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
}

Point triangleVertexMean(const TriTopoPolygon* triangle)
{
    double x = 0, y = 0;
    const unsigned long long count = triangle->getNodesSize();
    for (unsigned long long i = 0; i < count; ++i) {
        x += triangle->getNode(i)->getPoint().getX();
        y += triangle->getNode(i)->getPoint().getY();
    }
    return count > 0 ? Point(x / static_cast<double>(count), y / static_cast<double>(count)) : Point();
}

// The edge both triangles have; null for the same triangle (a tree repeats
// a junction triangle where a cycle closes) or none.
const TriTopoArc* sharedArc(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    if (a == nullptr || b == nullptr || a == b)
        return nullptr;
    for (unsigned long long i = 0; i < a->getArcsSize(); ++i) {
        if (b->containArc(a->getArc(i)))
            return a->getArc(i);
    }
    return nullptr;
}

// The polygon's triangulation and triangle tree, with what the rules ask of
// them: each triangle's position in the triangulation's list (the second
// key of every sort, so that runs repeat) and each node's subtree area.
class InteriorTriangulation {
public:
    // False when no triangle is left.
    bool build(const Polygon* polygon)
    {
        m_topology.addGeometry(polygon, -1, true, false);
        m_topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_SplitSegmentsHull, false, nullptr);
        m_topology.setTriangleFlagInGeometry(polygon, true, false);
        m_topology.setTinyFlatTriangleFlag(true, false, kInteriorSliverTypeBits, kInteriorSliverAngle,
                                           kInteriorSliverRatio);
        m_flagged = m_topology.getFlagedTriTopoPolygons(true);
        const DelaunayTopology::TriTopoPolygonList& all = m_topology.getTriTopoPolygons();
        for (std::size_t i = 0; i < all.size(); ++i)
            m_position[all[i]] = i;
        return !m_flagged.empty();
    }

    const DelaunayTopology::TriTopoPolygonList& flagged() const { return m_flagged; }

    // False when the tree builder makes none.
    bool buildTree()
    {
        m_tree.setDelaunayTopology(&m_topology);
        m_tree.buildDelaunayBinaryTree(nullptr);
        const DelaunayBinaryTree::TriBinaryTree* tree = m_tree.getTriBinaryTree();
        if (tree == nullptr || tree->root == nullptr)
            return false;
        walk(tree->root);
        // Children come after their parents in the walk: read backwards it
        // sums every subtree once.
        for (auto it = m_walk.rbegin(); it != m_walk.rend(); ++it) {
            const InteriorNode* node = *it;
            double area = node->value != nullptr ? node->value->getArea() : 0;
            if (node->left != nullptr)
                area += m_subtreeArea[node->left];
            if (node->right != nullptr)
                area += m_subtreeArea[node->right];
            m_subtreeArea[node] = area;
        }
        m_treeArea = m_subtreeArea[tree->root];
        return true;
    }

    // The nodes in walk order: a node before its children, the right
    // subtree before the left.
    const std::vector<const InteriorNode*>& nodes() const { return m_walk; }

    // Branch 1 always (a node with a parent has a parent side), 2 and 3
    // where the child is.
    std::vector<BranchArea> branchAreas(const InteriorNode* node) const
    {
        std::vector<BranchArea> areas;
        areas.push_back({1, m_treeArea - m_subtreeArea.at(node)});
        if (node->left != nullptr)
            areas.push_back({2, m_subtreeArea.at(node->left)});
        if (node->right != nullptr)
            areas.push_back({3, m_subtreeArea.at(node->right)});
        return areas;
    }

    std::size_t position(const TriTopoPolygon* triangle) const
    {
        const auto found = m_position.find(triangle);
        return found != m_position.end() ? found->second : std::numeric_limits<std::size_t>::max();
    }

    // Larger area first, then the earlier triangle.
    bool largerTriangle(const TriTopoPolygon* a, const TriTopoPolygon* b) const
    {
        if (a->getArea() != b->getArea())
            return a->getArea() > b->getArea();
        return position(a) < position(b);
    }

private:
    void walk(const InteriorNode* root)
    {
        std::vector<const InteriorNode*> stack(1, root);
        while (!stack.empty()) {
            const InteriorNode* node = stack.back();
            stack.pop_back();
            if (node->left != nullptr)
                stack.push_back(node->left);
            if (node->right != nullptr)
                stack.push_back(node->right);
            m_walk.push_back(node);
        }
    }

    DelaunayTopology m_topology;
    DelaunayBinaryTree m_tree;
    DelaunayTopology::TriTopoPolygonList m_flagged;
    std::unordered_map<const TriTopoPolygon*, std::size_t> m_position;
    std::vector<const InteriorNode*> m_walk;
    std::unordered_map<const InteriorNode*, double> m_subtreeArea;
    double m_treeArea = 0;
};

const TriTopoPolygon* farSide(const TriTopoArc* arc, const TriTopoPolygon* triangle)
{
    return arc->getLeftPolygon() == triangle ? arc->getRightPolygon() : arc->getLeftPolygon();
}

// The midpoint of the triangle's longest inner edge (both sides flagged),
// or of the second longest when it is nearly as long and leads to a clearly
// larger triangle. A triangle without flagged neighbours (flagged triangles
// that do not hang together) gets its vertex mean, so that the polygon
// still gets a point.
Point innerEdgePoint(const TriTopoPolygon* triangle)
{
    std::vector<const TriTopoArc*> arcs;
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i)
        arcs.push_back(triangle->getArc(i));
    std::stable_sort(arcs.begin(), arcs.end(), [](const TriTopoArc* a, const TriTopoArc* b) {
        return a->getArcLength() > b->getArcLength();
    });
    std::vector<const TriTopoArc*> inner;
    for (const TriTopoArc* arc : arcs) {
        const TriTopoPolygon* left = arc->getLeftPolygon();
        const TriTopoPolygon* right = arc->getRightPolygon();
        if (left != nullptr && right != nullptr && left->getFlag() && right->getFlag())
            inner.push_back(arc);
    }
    if (inner.empty())
        return triangleVertexMean(triangle);
    const TriTopoArc* taken = inner[0];
    if (inner.size() >= 2) {
        const TriTopoArc* second = inner[1];
        if (taken->getArcLength() < kInteriorEdgeLengthFactor * second->getArcLength()
            && farSide(second, triangle)->getArea() > kInteriorFarAreaFactor * farSide(taken, triangle)->getArea())
            taken = second;
    }
    return arcMidpoint(taken);
}

Point largestTriangleInnerEdgePoint(const InteriorTriangulation& mesh)
{
    const TriTopoPolygon* largest = mesh.flagged()[0];
    for (const TriTopoPolygon* triangle : mesh.flagged()) {
        if (mesh.largerTriangle(triangle, largest))
            largest = triangle;
    }
    return innerEdgePoint(largest);
}

// The midpoint of the edge towards the branch of most area (parent side
// before left, left before right on equal areas).
Point heaviestBranchEdgePoint(const InteriorTriangulation& mesh, const InteriorNode* node)
{
    const std::vector<BranchArea> areas = mesh.branchAreas(node);
    BranchArea heaviest = areas[0];
    for (const BranchArea& entry : areas) {
        if (entry.area > heaviest.area)
            heaviest = entry;
    }
    const InteriorNode* towards =
        heaviest.branch == 1 ? node->parent : heaviest.branch == 2 ? node->left : node->right;
    const TriTopoArc* arc = sharedArc(node->value, towards->value);
    return arc != nullptr ? arcMidpoint(arc) : node->value->getCenter();
}

Point branchNodesPoint(const InteriorTriangulation& mesh)
{
    std::vector<const InteriorNode*> branches;
    for (const InteriorNode* node : mesh.nodes()) {
        if (node->parent != nullptr && node->left != nullptr && node->right != nullptr)
            branches.push_back(node);
    }
    if (branches.empty())
        return largestTriangleInnerEdgePoint(mesh);
    if (branches.size() == 1)
        return heaviestBranchEdgePoint(mesh, branches[0]);
    std::stable_sort(branches.begin(), branches.end(), [&mesh](const InteriorNode* a, const InteriorNode* b) {
        return mesh.largerTriangle(a->value, b->value);
    });
    if (const TriTopoArc* arc = sharedArc(branches[0]->value, branches[1]->value))
        return arcMidpoint(arc);
    return heaviestBranchEdgePoint(mesh, branches[0]);
}

Point innerNodesPoint(const InteriorTriangulation& mesh, double polygonArea)
{
    const InteriorNode* chosen = nullptr;
    int chosenBranch = 0;
    double best = std::numeric_limits<double>::infinity();
    for (const InteriorNode* node : mesh.nodes()) {
        if (node->parent == nullptr || (node->left == nullptr && node->right == nullptr))
            continue;
        std::vector<BranchArea> areas = mesh.branchAreas(node);
        double ratio = balanceRatio(areas);
        // A branch without area makes the node as unbalanced as can be.
        if (std::isnan(ratio))
            ratio = std::numeric_limits<double>::infinity();
        const bool better = chosen == nullptr || ratio < best
            || (ratio == best && mesh.position(node->value) < mesh.position(chosen->value));
        if (better) {
            chosen = node;
            best = ratio;
            chosenBranch = areas.back().branch;
        }
    }
    if (chosen == nullptr)
        return largestTriangleInnerEdgePoint(mesh);
    const InteriorNode* neighbour =
        chosenBranch == 1 ? chosen->parent : chosenBranch == 2 ? chosen->left : chosen->right;
    const TriTopoArc* arc = sharedArc(chosen->value, neighbour->value);
    if (arc != nullptr && polygonArea > 0 && chosen->value->getArea() / polygonArea <= kInteriorDominantShare)
        return arcMidpoint(arc);
    return chosen->value->getCenter();
}

bool treePoint(const Polygon* polygon, Method method, Point& point)
{
    InteriorTriangulation mesh;
    if (!mesh.build(polygon))
        return false;
    if (mesh.flagged().size() == 1) {
        point = triangleVertexMean(mesh.flagged()[0]);
        return true;
    }
    if (!mesh.buildTree())
        return false;
    point = method == Method_BranchNodes ? branchNodesPoint(mesh) : innerNodesPoint(mesh, polygon->getAera());
    return true;
}

} // namespace

double balanceRatio(std::vector<BranchArea>& areas)
{
    std::stable_sort(areas.begin(), areas.end(),
                     [](const BranchArea& a, const BranchArea& b) { return a.area < b.area; });
    if (areas.size() == 2)
        return areas[1].area / areas[0].area;
    if (areas.size() == 3) {
        const double d = areas[1].area / areas[0].area;
        const double w = areas[2].area / areas[1].area;
        return d > 2 ? w : (w + d) / 2;
    }
    return std::numeric_limits<double>::infinity();
}

bool polygonPoint(const Polygon* polygon, bool geographic, Method method, Point& point)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return false;
    if (regularShapePoint(polygon, geographic, method, point))
        return true;
    if (method == Method_Extractor) {
        DelaunayStoreFrame::GeometryPtr found(
            Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(polygon));
        if (found == nullptr)
            return false;
        point = *static_cast<const Point*>(found.get());
        return true;
    }
    return treePoint(polygon, method, point);
}

} // namespace InteriorPointMethods
} // namespace OverlayOps
} // namespace Vel
