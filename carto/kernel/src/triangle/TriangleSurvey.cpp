#include <CartoKernel/triangle/TriangleSurvey.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>

#include "../repair/OwnedGeometry.h"

#include "SkeletonGraph.h"
#include "TriangleGroupCopy.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayBinaryTree;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Skeleton vertices at edge midpoints are compared with the midpoints
// computed here within this distance.
constexpr double kMidpointTolerance = 1e-7;
// Groups of more triangles find the triangles at a line end through a grid
// of their envelopes rather than a scan.
constexpr std::size_t kLeafScanLimit = 64;
// A skeleton arc of three vertices (apex, one midpoint, junction or end).
constexpr std::uint64_t kShortArcPoints = 3;

// The skeleton mode of a new triangle topology, which the survey's lines
// have always been drawn with: a group of one triangle runs from the
// vertex opposite its shortest side.
constexpr unsigned char kSkeletonMode = 1;

// The thread's group copy. A measure uses it from its copy to its end and
// never starts another, so every survey of the thread shares it; its room,
// made for the largest group so far, is not made again for each group.
TriangleGroupCopy& threadGroupCopy()
{
    thread_local TriangleGroupCopy copy;
    return copy;
}

struct SkeletonTopologyRelease {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};

Point midpoint(const TriTopoNode* a, const TriTopoNode* b)
{
    return Point((a->getPoint().getX() + b->getPoint().getX()) / 2, (a->getPoint().getY() + b->getPoint().getY()) / 2);
}

double distance(const Point& a, const Point& b)
{
    return Point::Distance(a, b, true);
}

bool sharesEdge(const TriTopoPolygon* triangle, const TriTopoArc* edge)
{
    return triangle != nullptr && triangle->containNode(edge->getStartNode()) &&
           triangle->containNode(edge->getEndNode());
}

// Height of the triangle over the edge.
double heightOver(const TriTopoPolygon* triangle, const TriTopoArc* edge)
{
    const TriTopoNode* apex = triangle->getNodeNotOnArc(edge);
    if (apex == nullptr)
        return 0;
    return GeometryAlgorithm::cacPtDistToLine(edge->getStartNode()->getPoint(), edge->getEndNode()->getPoint(),
                                              apex->getPoint(), true, true, GeometryAlgorithm::GeoALG_ZERO);
}

typedef DelaunayBinaryTree::TriBinaryNode TreeNode;

// The tree neighbours of a node (parent, left, right, those present) in
// the first entries of out; returns their number.
int treeNeighbours(const TreeNode* node, const TriTopoPolygon* out[3])
{
    int count = 0;
    if (node->parent != nullptr)
        out[count++] = node->parent->value;
    if (node->left != nullptr)
        out[count++] = node->left->value;
    if (node->right != nullptr)
        out[count++] = node->right->value;
    return count;
}

// Height of a channel node's triangle over its free edge (shared with
// neither tree neighbour); false for a node that is not a channel node.
bool channelHeight(const TreeNode* node, double& height)
{
    const TriTopoPolygon* neighbours[3];
    if (treeNeighbours(node, neighbours) != 2)
        return false;
    const TriTopoPolygon* triangle = node->value;
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
        const TriTopoArc* edge = triangle->getArc(i);
        if (!sharesEdge(neighbours[0], edge) && !sharesEdge(neighbours[1], edge)) {
            height = heightOver(triangle, edge);
            return true;
        }
    }
    return false;
}

// Depth first from the root, a node before its children, the second
// child's subtree before the first child's.
std::vector<const TreeNode*> preorder(const TreeNode* root, std::size_t expected)
{
    std::vector<const TreeNode*> out;
    out.reserve(expected);
    std::vector<const TreeNode*> stack(1, root);
    while (!stack.empty()) {
        const TreeNode* node = stack.back();
        stack.pop_back();
        out.push_back(node);
        if (node->left != nullptr)
            stack.push_back(node->left);
        if (node->right != nullptr)
            stack.push_back(node->right);
    }
    return out;
}

} // namespace

namespace {

// Corrects the length at the end of the skeleton line that lies in the leaf
// triangle: the line then runs to the middle of the end edge rather than to
// the apex. False when the leaf leaves the length as it is.
bool correctAtLeaf(const TriTopoPolygon* leaf, const LineString* line, double& length)
{
    const std::uint64_t count = line->getPointsCount();
    if (leaf == nullptr || leaf->getNodesSize() != 3)
        return false;
    const Point midpoints[3] = {midpoint(leaf->getNode(0), leaf->getNode(1)),
                                midpoint(leaf->getNode(1), leaf->getNode(2)),
                                midpoint(leaf->getNode(2), leaf->getNode(0))};
    bool atStart = false;
    for (unsigned long long i = 0; i < 3; ++i) {
        const Point& node = leaf->getNode(i)->getPoint();
        if (node == line->getStart()) {
            atStart = true;
            break;
        }
        if (node == line->getEnd())
            break;
    }
    const Point& leafEnd = atStart ? line->getStart() : line->getEnd();
    const Point& next = atStart ? line->getPoint(1) : line->getPoint(count - 2);
    int entry = -1;
    for (int i = 0; i < 3 && entry < 0; ++i) {
        if (Point::Equal(midpoints[i], next, kMidpointTolerance))
            entry = i;
    }
    // Without an entry midpoint the arc does not end in this triangle the
    // way a skeleton does: there is no direction to continue, and the end
    // is left as it is.
    if (entry < 0 || count < 3)
        return false;
    const Point& reference = atStart ? line->getPoint(count - 3) : line->getPoint(2);
    // The other two midpoints, in midpoint order.
    const Point& first = midpoints[entry == 0 ? 1 : 0];
    const Point& second = midpoints[entry == 2 ? 1 : 2];
    const Point& entryPoint = midpoints[entry];
    const double firstAngle = GeometryAlgorithm::cacAngle(entryPoint, reference, first, GeometryAlgorithm::GeoALG_ZERO);
    const double secondAngle =
        GeometryAlgorithm::cacAngle(entryPoint, reference, second, GeometryAlgorithm::GeoALG_ZERO);
    const Point& chosen = firstAngle > secondAngle ? first : second;
    length -= distance(leafEnd, next);
    length += distance(chosen, next);
    return true;
}

} // namespace

TriangleSurvey::TriangleSurvey() = default;

TriangleSurvey::~TriangleSurvey()
{
    reset();
}

void TriangleSurvey::reset()
{
    m_triangleGroup.clear();
    releaseAll(m_multiLines);
    m_triangleTree.removeAll();
    m_triangleTreeBuilt = false;
    m_envelopes.clear();
    m_envelopesBuilt = false;
    m_gridBuilt = false;
    m_cellStarts.clear();
    m_cellItems.clear();
    m_hits.clear();
}

void TriangleSurvey::setTriangleGroup(const TriTopoPolygonList& group)
{
    m_triangleGroup = group;
}

void TriangleSurvey::buildTriangleTree()
{
    for (const Boxed& entry : m_envelopes) {
        const double low[2] = {entry.box[0], entry.box[1]};
        const double high[2] = {entry.box[2], entry.box[3]};
        m_triangleTree.insertRect(low, high, entry.triangle);
    }
}

void TriangleSurvey::buildEnvelopes()
{
    m_envelopes.reserve(m_triangleGroup.size());
    for (TriTopoPolygon* triangle : m_triangleGroup) {
        Boxed entry{{}, triangle};
        triangle->getBounds(entry.box.data());
        m_envelopes.push_back(entry);
    }
}

// The triangle holds the point and has an edge midpoint at the next vertex.
bool TriangleSurvey::isLeafOf(const TriTopoPolygon* triangle, const Point& point, const Point& next) const
{
    if (!triangle->containPoint(point) || triangle->getNodesSize() != 3)
        return false;
    for (unsigned long long i = 0; i < 3; ++i) {
        if (Point::Equal(midpoint(triangle->getNode(i), triangle->getNode((i + 1) % 3)), next, kMidpointTolerance))
            return true;
    }
    return false;
}

namespace {

// The cell of a coordinate along one axis: monotonic in the coordinate, so
// that a point inside an envelope falls in a cell between those of the
// envelope's sides; outside the extent, the first or last cell.
std::size_t cellAlong(double value, double origin, double size, std::size_t count)
{
    const double at = size > 0 ? (value - origin) / size : 0;
    if (!(at > 0))
        return 0;
    if (at >= static_cast<double>(count - 1))
        return count - 1;
    return static_cast<std::size_t>(at);
}

} // namespace

void TriangleSurvey::collectHits(double x, double y)
{
    m_hits.clear();
    if (!m_envelopesBuilt) {
        buildEnvelopes();
        m_envelopesBuilt = true;
    }
    if (m_envelopes.size() <= kLeafScanLimit) {
        for (const Boxed& entry : m_envelopes) {
            const std::array<double, 4>& box = entry.box;
            if (box[0] > x || x > box[2] || box[1] > y || y > box[3])
                continue;
            m_hits.push_back(entry.triangle);
        }
        return;
    }
    if (!m_gridBuilt) {
        buildGrid();
        m_gridBuilt = true;
    }
    const std::size_t cell = cellAlong(y, m_gridOrigin[1], m_cellSize[1], m_rows) * m_columns +
                             cellAlong(x, m_gridOrigin[0], m_cellSize[0], m_columns);
    for (std::uint32_t k = m_cellStarts[cell]; k < m_cellStarts[cell + 1]; ++k) {
        const Boxed& entry = m_envelopes[m_cellItems[k]];
        const std::array<double, 4>& box = entry.box;
        if (box[0] > x || x > box[2] || box[1] > y || y > box[3])
            continue;
        m_hits.push_back(entry.triangle);
    }
}

void TriangleSurvey::buildGrid()
{
    // About one cell an envelope, the cells as near square as the extent
    // allows.
    double low[2] = {m_envelopes[0].box[0], m_envelopes[0].box[1]};
    double high[2] = {m_envelopes[0].box[2], m_envelopes[0].box[3]};
    for (const Boxed& entry : m_envelopes) {
        low[0] = std::min(low[0], entry.box[0]);
        low[1] = std::min(low[1], entry.box[1]);
        high[0] = std::max(high[0], entry.box[2]);
        high[1] = std::max(high[1], entry.box[3]);
    }
    const double width = high[0] - low[0];
    const double height = high[1] - low[1];
    const double count = static_cast<double>(m_envelopes.size());
    double columns = 1;
    if (width > 0 && height > 0)
        columns = std::sqrt(count * width / height);
    else if (width > 0)
        columns = count;
    if (!(columns >= 1))
        columns = 1;
    columns = std::min(columns, count);
    m_columns = static_cast<std::size_t>(columns);
    m_rows = std::max<std::size_t>(1, std::min(m_envelopes.size(), m_envelopes.size() / m_columns));
    m_gridOrigin[0] = low[0];
    m_gridOrigin[1] = low[1];
    const auto column = [this](double x) { return cellAlong(x, m_gridOrigin[0], m_cellSize[0], m_columns); };
    const auto row = [this](double y) { return cellAlong(y, m_gridOrigin[1], m_cellSize[1], m_rows); };
    // Long triangles (a fan) meet many cells each: the grid is made coarser
    // until the cells list at most four envelopes an envelope.
    while (true) {
        m_cellSize[0] = width / static_cast<double>(m_columns);
        m_cellSize[1] = height / static_cast<double>(m_rows);
        std::size_t listed = 0;
        for (const Boxed& entry : m_envelopes) {
            const std::size_t c0 = column(entry.box[0]);
            const std::size_t c1 = column(entry.box[2]);
            const std::size_t r0 = row(entry.box[1]);
            const std::size_t r1 = row(entry.box[3]);
            if (c0 <= c1 && r0 <= r1)
                listed += (c1 - c0 + 1) * (r1 - r0 + 1);
        }
        if (listed <= 4 * m_envelopes.size() || (m_columns == 1 && m_rows == 1))
            break;
        m_columns = std::max<std::size_t>(1, m_columns / 2);
        m_rows = std::max<std::size_t>(1, m_rows / 2);
    }

    // Counted, then listed, each envelope in every cell it meets, in
    // group order.
    const auto forCells = [&](const Boxed& entry, auto&& visit) {
        const std::size_t c0 = column(entry.box[0]);
        const std::size_t c1 = column(entry.box[2]);
        const std::size_t r1 = row(entry.box[3]);
        for (std::size_t r = row(entry.box[1]); r <= r1; ++r) {
            for (std::size_t c = c0; c <= c1; ++c)
                visit(r * m_columns + c);
        }
    };
    m_cellStarts.assign(m_columns * m_rows + 1, 0);
    for (const Boxed& entry : m_envelopes)
        forCells(entry, [this](std::size_t cell) { ++m_cellStarts[cell + 1]; });
    for (std::size_t cell = 0; cell + 1 < m_cellStarts.size(); ++cell)
        m_cellStarts[cell + 1] += m_cellStarts[cell];
    m_cellItems.resize(m_cellStarts.back());
    std::vector<std::uint32_t> filled(m_cellStarts.begin(), m_cellStarts.end() - 1);
    for (std::size_t i = 0; i < m_envelopes.size(); ++i) {
        forCells(m_envelopes[i],
                 [&](std::size_t cell) { m_cellItems[filled[cell]++] = static_cast<std::uint32_t>(i); });
    }
}

TriTopoPolygon* TriangleSurvey::getLeavePolygon(const Point* point, const Point* next, const LineString* line)
{
    // The triangles whose envelopes hold the point (touching counts) are the
    // R-tree's hits, found here by a scan of a small group's envelopes or a
    // grid of a large group's, though not in the R-tree's order. When
    // one triangle alone passes the leaf test, or none passes and no hit
    // would correct the line's length, the order does not matter; otherwise
    // the R-tree decides, as its first passing hit or its first hit.
    const double x = point->getX();
    const double y = point->getY();
    collectHits(x, y);
    if (m_hits.empty())
        return nullptr;
    std::size_t passCount = 0;
    TriTopoPolygon* passing = nullptr;
    if (next != nullptr) {
        for (TriTopoPolygon* triangle : m_hits) {
            if (isLeafOf(triangle, *point, *next)) {
                ++passCount;
                passing = triangle;
            }
        }
    }
    if (passCount == 1)
        return passing;
    if (passCount == 0) {
        bool hitCorrects = false;
        for (TriTopoPolygon* triangle : m_hits) {
            double scratch = 0;
            if (correctAtLeaf(triangle, line, scratch)) {
                hitCorrects = true;
                break;
            }
        }
        // No hit changes the length: any of them leaves it as it is.
        if (!hitCorrects)
            return m_hits.front();
    }
    return leafFromTree(x, y, point, next);
}

TriTopoPolygon* TriangleSurvey::leafFromTree(double x, double y, const Point* point, const Point* next)
{
    if (!m_triangleTreeBuilt) {
        if (!m_envelopesBuilt) {
            buildEnvelopes();
            m_envelopesBuilt = true;
        }
        buildTriangleTree();
        m_triangleTreeBuilt = true;
    }
    const double at[2] = {x, y};
    const std::vector<TriTopoPolygon*> hits = m_triangleTree.searchRect(at, at);
    if (hits.empty())
        return nullptr;
    // Several triangles meet at a skeleton end that is a node of the group;
    // the leaf triangle is the one whose edge midpoint the arc enters by.
    if (next != nullptr) {
        for (TriTopoPolygon* triangle : hits) {
            if (isLeafOf(triangle, *point, *next))
                return triangle;
        }
    }
    return hits.front();
}

void TriangleSurvey::modifyLength(const Point* point, const LineString* line, double& length)
{
    const std::uint64_t count = line->getPointsCount();
    if (count < 2)
        return;
    const bool pointIsStart = *point == line->getStart();
    const Point& pointNext = pointIsStart ? line->getPoint(1) : line->getPoint(count - 2);
    correctAtLeaf(getLeavePolygon(point, &pointNext, line), line, length);
}

double TriangleSurvey::correctedLength(const Geometry* skeleton, double length)
{
    // The skeleton's lines joined at their shared ends, as a topology of the
    // lines would join them; when a line is one the topology would clean or
    // reshape, the topology itself is built and read.
    SkeletonGraph graph;
    std::unique_ptr<Algorithm::Topology, SkeletonTopologyRelease> topology;
    if (!graph.joinLines(skeleton)) {
        topology.reset(Algorithm::Topology::createTopology());
        topology->addGeometry(skeleton, -1, -1, 0, -1);
        graph.readTopology(*topology);
    }
    const std::vector<SkeletonGraph::Node>& nodes = graph.nodes();
    const std::vector<SkeletonGraph::Arc>& arcs = graph.arcs();
    bool junctionFound = false;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const SkeletonGraph::Node& node = nodes[n];
        if (node.spokeCount != 3)
            continue;
        junctionFound = true;
        const int at = static_cast<int>(n);
        const auto leafPoint = [&](int arc) { return nodes[static_cast<std::size_t>(graph.otherEnd(arc, at))].point; };
        const auto line = [&](int arc) { return arcs[static_cast<std::size_t>(arc)].line; };
        const auto isShort = [&](int arc) { return line(arc)->getPointsCount() == kShortArcPoints; };
        const auto arcLength = [&](int arc) { return GeometryAlgorithm::cacGeometryLength(line(arc)); };
        const auto correct = [&](int arc) { modifyLength(leafPoint(arc), line(arc), length); };
        const auto joinMidpoint = [&](int a, int b) {
            const Point& p = *leafPoint(a);
            const Point& q = *leafPoint(b);
            return distance(*node.point, Point((p.getX() + q.getX()) / 2, (p.getY() + q.getY()) / 2));
        };
        int leafArcs[3];
        int leafCount = 0;
        for (int spoke : node.spokes) {
            const int end = graph.otherEnd(spoke, at);
            if (end >= 0 && nodes[static_cast<std::size_t>(end)].spokeCount == 1)
                leafArcs[leafCount++] = spoke;
        }
        if (leafCount == 1) {
            if (isShort(leafArcs[0]))
                length -= arcLength(leafArcs[0]);
            else
                correct(leafArcs[0]);
        } else if (leafCount == 2) {
            const int a = leafArcs[0];
            const int b = leafArcs[1];
            if (isShort(a) && isShort(b)) {
                length -= arcLength(a) + arcLength(b);
                length += joinMidpoint(a, b);
            } else if (isShort(a) || isShort(b)) {
                const int shortArc = isShort(a) ? a : b;
                const int other = shortArc == a ? b : a;
                length -= arcLength(shortArc);
                if (line(other)->getPointsCount() > kShortArcPoints)
                    correct(other);
            } else {
                correct(a);
                correct(b);
            }
        } else if (leafCount == 3) {
            int shorts[3];
            int longs[3];
            int shortCount = 0;
            int longCount = 0;
            for (int arc : leafArcs) {
                if (isShort(arc))
                    shorts[shortCount++] = arc;
                else
                    longs[longCount++] = arc;
            }
            if (shortCount == 1) {
                length -= arcLength(shorts[0]);
                correct(longs[0]);
                correct(longs[1]);
            } else if (shortCount == 2) {
                correct(longs[0]);
                length -= arcLength(shorts[0]) + arcLength(shorts[1]);
                length += joinMidpoint(shorts[0], shorts[1]);
            } else if (shortCount == 3) {
                int shortest = shorts[0];
                for (int arc : shorts) {
                    if (arcLength(arc) < arcLength(shortest))
                        shortest = arc;
                }
                length -= arcLength(shortest);
            }
        }
    }
    if (!junctionFound) {
        for (const SkeletonGraph::Arc& arc : arcs) {
            if (arc.line->getPointsCount() <= kShortArcPoints)
                continue;
            modifyLength(&arc.line->getStart(), arc.line, length);
            modifyLength(&arc.line->getEnd(), arc.line, length);
        }
    }
    return length;
}

void TriangleSurvey::calcLengthAndWidth(double* length, double* width, bool precise)
{
    if ((length == nullptr && width == nullptr) || m_triangleGroup.empty())
        return;
    // The tree grows over the copy, whose triangles are all flagged: the
    // whole group is measured, whatever the flags and neighbours outside.
    TriangleGroupCopy& copy = threadGroupCopy();
    copy.copy(m_triangleGroup);
    const std::unique_ptr<DelaunayBinaryTree::TriBinaryTree> tree(
        DelaunayBinaryTree::buildTriBinaryTree(copy.triangles(), nullptr, 0));

    if (length != nullptr) {
        Geometry* skeleton = tree != nullptr ? DelaunayBinaryTree::extractSkeletonLines(tree.get(), kSkeletonMode)
                                             : nullptr;
        double total = GeometryAlgorithm::cacGeometryLength(skeleton);
        m_multiLines.push_back(skeleton);
        if (precise && skeleton != nullptr)
            total = correctedLength(skeleton, total);
        *length = total;
    }

    if (width == nullptr || tree == nullptr || tree->root == nullptr)
        return;
    // About a node a triangle.
    const std::vector<const TreeNode*> nodes = preorder(tree->root, m_triangleGroup.size());
    if (precise || m_triangleGroup.size() < kSampleMinTriangles) {
        std::size_t count = 0;
        for (const TreeNode* node : nodes) {
            double height = 0;
            if (channelHeight(node, height)) {
                *width += height;
                ++count;
            } else if (node->parent == nullptr && node->left == nullptr && node->right == nullptr &&
                       node->value->getArc(0) != nullptr) {
                *width += heightOver(node->value, node->value->getArc(0));
                ++count;
            }
        }
        if (count > 0)
            *width /= static_cast<double>(count);
        return;
    }
    std::vector<double> heights;
    for (const TreeNode* node : nodes) {
        double height = 0;
        if (channelHeight(node, height))
            heights.push_back(height);
    }
    const std::size_t n = heights.size();
    if (n == 0)
        return;
    const std::size_t first = n / 6;
    *width = (heights[first] + heights[first + n / 3] + heights[first + 2 * n / 3]) / 3;
}

} // namespace CartoKernel
} // namespace Vel
