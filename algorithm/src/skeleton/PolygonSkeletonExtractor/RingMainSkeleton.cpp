#include "skeleton/PolygonSkeletonExtractor/RingMainSkeleton.h"

#include "locate/PreparedRing.h"
#include "skeleton/SkeletonLineJoin.h"
#include "triangulate/SortThree.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTriangleLists.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace RingSkeleton {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

constexpr std::uint32_t kNone = ~std::uint32_t(0);

// The triangles of the run as the topology build makes them, read lazily:
// a triangle's flag when the tree build first asks for it, its nodes, arcs
// and area when it joins the tree. Whatever the build would read otherwise
// than assumed here (a corner that names no point or repeats one, a
// neighbour that names no triangle or does not name this one back across
// the same edge) marks the run as declined.
class RingTriangles {
public:
    RingTriangles(const Delaunay::DelaunayTriangulation& record, const LinearRing* ring, double angleTolerance,
                  double flatRatio)
        : m_points(record.points),
          m_corners(record.flatTriangles.data()),
          m_neighbours(record.flatNeighbors.data()),
          m_prepared(ring),
          m_angleTolerance(angleTolerance),
          m_flatRatio(flatRatio)
    {
        const DelaunayTriangleLists input(record);
        m_count = static_cast<std::size_t>(input.count());
        // Flat lists, every triangle with its neighbours, plain points.
        if (!record.triangles.empty() || !record.pointZs.empty() || input.withNeighbours() != m_count ||
            record.flatTriangles.size() < 3 * m_count || record.flatNeighbors.size() < 3 * m_count ||
            m_count >= kNone)
            m_declined = true;
        else
            m_state.assign(m_count, 0);
    }

    bool declined() const { return m_declined; }
    std::size_t count() const { return m_count; }

    // The neighbour across edge e (corner e to corner e + 1), kNone for
    // none, count() for one that names no triangle; the run lists
    // neighbour i opposite corner i.
    std::uint32_t across(std::size_t t, int e) const
    {
        const unsigned long long n = Delaunay::widen(m_neighbours[3 * t + static_cast<std::size_t>((e + 2) % 3)]);
        if (n == Delaunay::NO_NEIGHBOR)
            return kNone;
        return static_cast<std::uint32_t>(n < m_count ? n : m_count);
    }
    std::size_t corner(std::size_t t, int k) const { return static_cast<std::size_t>(m_corners[3 * t + k]); }

    // The neighbours as the triangle lists them: in the run's order, the
    // missing ones left out.
    int neighbours(std::size_t t, std::uint32_t out[3])
    {
        int listed = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const unsigned long long n = Delaunay::widen(m_neighbours[3 * t + i]);
            if (n == Delaunay::NO_NEIGHBOR)
                continue;
            if (n >= m_count || n == t) {
                m_declined = true;
                continue;
            }
            out[listed++] = static_cast<std::uint32_t>(n);
        }
        return listed;
    }

    // Inside the ring by its centroid and no sliver.
    bool flag(std::size_t t)
    {
        if (m_state[t] == 0)
            m_state[t] = computeFlag(t) ? 2 : 1;
        return m_state[t] == 2;
    }

    unsigned flaggedNeighbours(std::size_t t)
    {
        std::uint32_t listed[3];
        const int n = neighbours(t, listed);
        unsigned flagged = 0;
        for (int i = 0; i < n; ++i)
            flagged += flag(listed[i]) ? 1 : 0;
        return flagged;
    }

    // The topology's node order of a triangle (the ends of arc 0 as the arc
    // runs, then the third corner), after checking that the arcs of its
    // edges are those it shares with the triangles across them.
    bool nodes(std::size_t t, std::size_t out[3])
    {
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t n = across(t, e);
            if (n == kNone)
                continue;
            if (n >= m_count || n == t) {
                m_declined = true;
                return false;
            }
            const std::size_t a = corner(t, e);
            const std::size_t b = corner(t, (e + 1) % 3);
            int f = 0;
            while (f < 3 && !(corner(n, f) == b && corner(n, (f + 1) % 3) == a && across(n, f) == t))
                ++f;
            if (f == 3) {
                m_declined = true;
                return false;
            }
        }
        // Arc 0 runs from corner 0 when this triangle made it, that is when
        // no triangle across it came first.
        const std::uint32_t first = across(t, 0);
        const bool forward = first == kNone || first > t;
        out[0] = corner(t, forward ? 0 : 1);
        out[1] = corner(t, forward ? 1 : 0);
        out[2] = corner(t, 2);
        return true;
    }

    // TriTopoPolygon::getArea over the node order.
    double area(const std::size_t node[3]) const
    {
        const Point& p0 = m_points[node[0]];
        const Point& p1 = m_points[node[1]];
        const Point& p2 = m_points[node[2]];
        const double cross =
            (p1.getX() - p0.getX()) * (p2.getY() - p0.getY()) - (p1.getY() - p0.getY()) * (p2.getX() - p0.getX());
        return cross > 0.0 ? cross * 0.5 : cross * -0.5;
    }

    const Point& point(std::size_t index) const { return m_points[index]; }

private:
    bool computeFlag(std::size_t t)
    {
        std::size_t c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = corner(t, k);
            if (c[k] >= m_points.size()) {
                m_declined = true;
                return false;
            }
        }
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) {
            m_declined = true;
            return false;
        }
        const Point& p0 = m_points[c[0]];
        const Point& p1 = m_points[c[1]];
        const Point& p2 = m_points[c[2]];
        // TriTopoPolygon::getCenter (the first two nodes, in either order,
        // are summed first).
        const Point centre((p2.getX() + (p1.getX() + p0.getX())) / 3.0, (p2.getY() + (p1.getY() + p0.getY())) / 3.0);
        if (!m_prepared.containPoint(centre))
            return false;
        return !isSliver(c);
    }

    // DelaunayTopology::setTinyFlatTriangleFlag with a ratio other than 0:
    // the longest side nearly spans the other two and the largest angle is
    // nearly straight. Arc e is edge e; its length and the angle formula
    // read the same whichever way an arc runs.
    bool isSliver(const std::size_t c[3]) const
    {
        double length[3];
        for (int e = 0; e < 3; ++e) {
            const Point& a = m_points[c[e]];
            const Point& b = m_points[c[(e + 1) % 3]];
            const double dx = a.getX() - b.getX();
            const double dy = a.getY() - b.getY();
            length[e] = std::sqrt(dy * dy + dx * dx);
        }
        double s[3] = {length[0], length[1], length[2]};
        sortThreeLengths(s);
        if (!(s[2] * m_flatRatio > s[1] + s[0]) || clearlyBent(c, s))
            return false;
        int longest = 0;
        for (int e = 1; e < 3; ++e) {
            if (length[e] > length[longest])
                longest = e;
        }
        const double angle = GeometryAlgorithm::cacAngle(m_points[c[(longest + 2) % 3]], m_points[c[longest]],
                                                         m_points[c[(longest + 1) % 3]], GeometryAlgorithm::GeoALG_ZERO);
        return m_angleTolerance > std::fabs(GeometryAlgorithm::GeoALG_PI - angle);
    }

    // The topology's shortcut: the sorted side lengths alone show the
    // largest angle far from a straight one.
    bool clearlyBent(const std::size_t c[3], const double* sorted) const
    {
        if (!(m_angleTolerance < 0.01) || !(sorted[2] < (sorted[0] + sorted[1]) * (1.0 - 1e-4)))
            return false;
        double scale = 0.0;
        for (int i = 0; i < 3; ++i) {
            const Point& p = m_points[c[i]];
            scale = std::max(scale, std::fabs(p.getX()) + std::fabs(p.getY()));
        }
        return sorted[0] > 1e-9 * scale && sorted[0] > 1e3 * GeometryAlgorithm::GeoALG_ZERO && std::isfinite(scale);
    }

    const Geometries::GeoVectorT<Point>& m_points;
    const std::uint32_t* m_corners;
    const std::uint32_t* m_neighbours;
    PreparedRing m_prepared;
    double m_angleTolerance;
    double m_flatRatio;
    std::size_t m_count = 0;
    bool m_declined = false;
    // 0 not yet known, 1 not flagged, 2 flagged.
    std::vector<unsigned char> m_state;
};

// The tree of DelaunayBinaryTree grown from an end triangle, one node a
// triangle (no triangle is met twice where the flagged triangles form no
// cycle), trimmed as trimAllBranchNodes trims it and read off as
// TriTree::extractTreeSkeletonLines reads it.
class ChainTree {
public:
    explicit ChainTree(RingTriangles& triangles) : m_triangles(triangles), m_nodeOf(triangles.count(), kNone)
    {
        m_nodes.reserve(triangles.count());
    }

    // False when a triangle would be met twice (a cycle: closure leaves)
    // or the triangles decline.
    bool grow(std::size_t start)
    {
        m_root = add(start, kNone);
        if (m_root == kNone)
            return false;
        std::vector<std::uint32_t> stack;
        stack.push_back(m_root);
        while (!stack.empty()) {
            const std::uint32_t node = stack.back();
            stack.pop_back();
            const std::size_t triangle = m_nodes[node].triangle;
            const std::uint32_t parent = m_nodes[node].parent;
            const std::size_t parentTriangle = parent == kNone ? ~std::size_t(0) : m_nodes[parent].triangle;
            std::uint32_t listed[3];
            const int count = m_triangles.neighbours(triangle, listed);
            std::uint32_t candidates[3];
            int found = 0;
            // The tree build also asks a candidate for a flagged neighbour of
            // its own: this triangle is one, as the check of its arcs made
            // sure that every neighbour lists it back.
            for (int i = 0; i < count; ++i) {
                const std::uint32_t n = listed[i];
                if (!m_triangles.flag(n) || n == parentTriangle)
                    continue;
                candidates[found++] = n;
            }
            // Three candidates make no children, as in the tree build.
            if (found != 1 && found != 2)
                continue;
            std::uint32_t children[2] = {kNone, kNone};
            for (int k = 0; k < found; ++k) {
                if (m_nodeOf[candidates[k]] != kNone)
                    return false;
                children[k] = add(candidates[k], node);
                if (children[k] == kNone)
                    return false;
            }
            m_nodes[node].left = children[0];
            m_nodes[node].right = children[1];
            stack.push_back(children[0]);
            if (found == 2)
                stack.push_back(children[1]);
        }
        return !m_triangles.declined();
    }

    void trim()
    {
        // Subtree areas as the trimming sums them: the node's own area plus
        // the sum of its children's. Children come after their parents.
        for (std::size_t k = m_nodes.size(); k-- > 0;) {
            Node& node = m_nodes[k];
            double sum = node.area;
            sum += of(node.left) + of(node.right);
            node.sum = sum;
        }
        double total = of(m_root);
        bool onRightSpine = false;
        std::uint32_t from = m_nodes[m_root].left;
        for (std::uint32_t branch = firstBranch(from, onRightSpine); branch != kNone;
             branch = firstBranch(from, onRightSpine)) {
            Node& node = m_nodes[branch];
            const double left = of(node.left);
            const double right = of(node.right);
            const double up = total - of(branch);
            std::uint32_t cut = kNone;
            if (left <= right && left <= up) {
                cut = node.left;
            } else if (right <= left && right <= up) {
                cut = node.right;
            } else if (node.parent != kNone) {
                // Everything above goes: the branch becomes the root.
                total = of(branch);
                node.parent = kNone;
                m_root = branch;
            }
            if (cut != kNone) {
                total -= of(cut);
                node.sum -= of(cut);
                if (node.left == cut)
                    node.left = node.right;
                node.right = kNone;
            }
            if (branch == m_root) {
                onRightSpine = false;
                from = m_nodes[m_root].left;
            } else {
                from = branch;
            }
        }
    }

    // The lines of the trimmed tree in the order the tree walk adds them;
    // false where the walk would read the tree otherwise: a root without
    // children (a one-triangle tree), a node below the root left with two
    // children, a node sharing no arc with its parent.
    bool lines(std::vector<LineString*>& out) const
    {
        const Node& root = m_nodes[m_root];
        if (root.left == kNone)
            return false;
        if (root.right == kNone) {
            const int side = commonEdge(m_root, root.left);
            if (side < 0)
                return false;
            Geometries::GeoVectorT<Point> points;
            points.push_back(m_triangles.point(apex(m_root, root.left, side)));
            points.push_back(sharedMidPoint(root.left, m_root));
            if (!chainTo(root.left, points))
                return false;
            out.push_back(GeometryFactory::createLineString(std::move(points)));
            return true;
        }
        if (commonEdge(m_root, root.left) < 0 || commonEdge(m_root, root.right) < 0)
            return false;
        const Point start = sharedMidPoint(root.left, m_root);
        Geometries::GeoVectorT<Point> toRight;
        toRight.push_back(start);
        toRight.push_back(sharedMidPoint(root.right, m_root));
        Geometries::GeoVectorT<Point> toLeft;
        toLeft.push_back(start);
        if (!chainTo(root.right, toRight) || !chainTo(root.left, toLeft))
            return false;
        // The walk finishes the right arm first.
        out.push_back(GeometryFactory::createLineString(std::move(toRight)));
        out.push_back(GeometryFactory::createLineString(std::move(toLeft)));
        return true;
    }

    // The two ends of the line lines() draws, as ring points (the apexes of
    // the end triangles), where the joined line is sure to run between
    // them: false where lines() would decline, and where two arms end at
    // the same point (the join then closes a loop and picks its own ends).
    // The arms of a trimmed chain run through different triangles and meet
    // only at the side the root shares with its left child, so joining them
    // end to end leaves these ends.
    bool ends(std::size_t& first, std::size_t& last) const
    {
        const Node& root = m_nodes[m_root];
        if (root.left == kNone)
            return false;
        if (root.right == kNone) {
            const int side = commonEdge(m_root, root.left);
            if (side < 0)
                return false;
            first = apex(m_root, root.left, side);
            return chainEnd(root.left, last);
        }
        if (commonEdge(m_root, root.left) < 0 || commonEdge(m_root, root.right) < 0)
            return false;
        if (!chainEnd(root.right, first) || !chainEnd(root.left, last))
            return false;
        return !(m_triangles.point(first) == m_triangles.point(last));
    }

private:
    struct Node {
        std::size_t triangle;
        std::size_t corner[3];
        std::uint32_t parent;
        std::uint32_t left;
        std::uint32_t right;
        double area;
        double sum;
    };

    std::uint32_t add(std::size_t triangle, std::uint32_t parent)
    {
        Node node;
        node.triangle = triangle;
        if (!m_triangles.nodes(triangle, node.corner))
            return kNone;
        node.parent = parent;
        node.left = kNone;
        node.right = kNone;
        node.area = m_triangles.area(node.corner);
        node.sum = 0.0;
        const std::uint32_t index = static_cast<std::uint32_t>(m_nodes.size());
        m_nodes.push_back(node);
        m_nodeOf[triangle] = index;
        return index;
    }

    double of(std::uint32_t node) const { return node == kNone ? 0.0 : m_nodes[node].sum; }

    // DelaunayBinaryTree::findFirstBranchNode: the first node with a parent
    // and a right child down the left spine from from, then down the one
    // from the root's right child.
    std::uint32_t firstBranch(std::uint32_t from, bool& onRightSpine) const
    {
        while (true) {
            for (std::uint32_t node = from; node != kNone; node = m_nodes[node].left) {
                if (m_nodes[node].parent != kNone && m_nodes[node].right != kNone)
                    return node;
            }
            if (onRightSpine)
                return kNone;
            onRightSpine = true;
            from = m_nodes[m_root].right;
        }
    }

    // TriTree::findCommonArc(a, b): the first arc of b that is one of a's,
    // as the edge of b it lies on; the checked arcs of both are shared
    // exactly with the triangles across them. -1 when none.
    int commonEdge(std::uint32_t a, std::uint32_t b) const
    {
        const std::size_t ta = m_nodes[a].triangle;
        const std::size_t tb = m_nodes[b].triangle;
        for (int e = 0; e < 3; ++e) {
            if (m_triangles.across(tb, e) == ta)
                return e;
        }
        return -1;
    }

    // TriTopoPolygon::getNodeNotOnArc of node for the arc on edge e of b.
    std::size_t apex(std::uint32_t of, std::uint32_t b, int e) const
    {
        const std::size_t tb = m_nodes[b].triangle;
        const std::size_t s = m_triangles.corner(tb, e);
        const std::size_t t = m_triangles.corner(tb, (e + 1) % 3);
        const Node& node = m_nodes[of];
        for (int i = 0; i < 3; ++i) {
            if (node.corner[i] != s && node.corner[i] != t)
                return node.corner[i];
        }
        return node.corner[2];
    }

    // DelaunayBinaryTree::getCommonArcMidPoint(a, b): the nodes of a that b
    // holds, found by identity.
    Point sharedMidPoint(std::uint32_t a, std::uint32_t b) const
    {
        const Node& na = m_nodes[a];
        const Node& nb = m_nodes[b];
        const auto holds = [&nb](std::size_t index) {
            return nb.corner[0] == index || nb.corner[1] == index || nb.corner[2] == index;
        };
        std::size_t first;
        std::size_t second;
        if (!holds(na.corner[0])) {
            first = na.corner[1];
            second = na.corner[2];
        } else if (holds(na.corner[1])) {
            first = na.corner[0];
            second = na.corner[1];
        } else {
            first = na.corner[0];
            second = na.corner[2];
        }
        const Point& p = m_triangles.point(first);
        const Point& q = m_triangles.point(second);
        return Point((p.getX() + q.getX()) * 0.5, (p.getY() + q.getY()) * 0.5);
    }

    // From node down its single children to the end triangle: the
    // shared-side midpoints appended to points (when given), and the apex
    // of the end triangle as end.
    bool walkChain(std::uint32_t node, Geometries::GeoVectorT<Point>* points, std::size_t& end) const
    {
        while (m_nodes[node].left != kNone) {
            const std::uint32_t child = m_nodes[node].left;
            if (m_nodes[node].right != kNone || commonEdge(node, child) < 0)
                return false;
            if (points != nullptr)
                points->push_back(sharedMidPoint(child, node));
            node = child;
        }
        const int side = commonEdge(m_nodes[node].parent, node);
        if (side < 0)
            return false;
        end = apex(node, node, side);
        return true;
    }

    // The midpoints, then the end triangle's apex.
    bool chainTo(std::uint32_t node, Geometries::GeoVectorT<Point>& points) const
    {
        std::size_t end = 0;
        if (!walkChain(node, &points, end))
            return false;
        points.push_back(m_triangles.point(end));
        return true;
    }

    bool chainEnd(std::uint32_t node, std::size_t& end) const { return walkChain(node, nullptr, end); }

    RingTriangles& m_triangles;
    // The tree's nodes in the order they were made: parents before children.
    std::vector<Node> m_nodes;
    std::vector<std::uint32_t> m_nodeOf;
    std::uint32_t m_root = kNone;
};

} // namespace

namespace {

// The trimmed tree of the run, grown from the first end triangle in list
// order; false where the run declines.
bool trimmedTree(RingTriangles& triangles, ChainTree& tree)
{
    // A lone triangle is a tree of one node, drawn otherwise.
    if (triangles.declined() || triangles.count() < 2)
        return false;
    std::size_t start = ~std::size_t(0);
    for (std::size_t t = 0; t < triangles.count() && start == ~std::size_t(0); ++t) {
        if (triangles.flag(t) && triangles.flaggedNeighbours(t) == 1)
            start = t;
    }
    if (start == ~std::size_t(0) || triangles.declined())
        return false;
    if (!tree.grow(start))
        return false;
    tree.trim();
    return true;
}

} // namespace

bool mainSkeletonLine(const Delaunay& delaunay, const LinearRing* ring, double angleTolerance, double flatRatio,
                      LineString*& line)
{
    line = nullptr;
    if (ring == nullptr || flatRatio == 0.0)
        return false;
    const Delaunay::DelaunayTriangulation& record = *delaunay.getDelaunayTriangulation();
    RingTriangles triangles(record, ring, angleTolerance, flatRatio);
    ChainTree tree(triangles);
    if (!trimmedTree(triangles, tree))
        return false;
    std::vector<LineString*> lines;
    if (!tree.lines(lines))
        return false;
    if (lines.size() == 1) {
        line = lines[0];
        return true;
    }
    OwnedGeometry<MultiLineString> pieces(GeometryFactory::createMultiLineString());
    for (LineString* piece : lines)
        pieces->addLineString(piece, true);
    line = joinSkeletonLines(*pieces);
    return true;
}

bool mainSkeletonEnds(const Delaunay& delaunay, const LinearRing* ring, double angleTolerance, double flatRatio,
                      Point& first, Point& last)
{
    if (ring == nullptr || flatRatio == 0.0)
        return false;
    const Delaunay::DelaunayTriangulation& record = *delaunay.getDelaunayTriangulation();
    RingTriangles triangles(record, ring, angleTolerance, flatRatio);
    ChainTree tree(triangles);
    std::size_t a = 0;
    std::size_t b = 0;
    if (!trimmedTree(triangles, tree) || !tree.ends(a, b))
        return false;
    first = triangles.point(a);
    last = triangles.point(b);
    return true;
}

} // namespace RingSkeleton
} // namespace Algorithm
} // namespace Vel
