/*
 * Simplifies contour lines by cutting off small bends, and measures how strongly a line winds. A
 * removal pass compresses the line, splits it into a tree of index ranges, takes the leaves as
 * bends, selects those within the scaled limits and builds a line without their inner vertices.
 * Bends are pairs of vertex indices into the compressed line, so the tree, the size test and the
 * removal must all use that same line. Coastlines get one pass, common lines two, one for each
 * turning sense. The simplified lines are new objects owned by the caller, and the input line is
 * left as it was.
 */
#include <IsolineKernel/generalize/LineStringGeneralize.h>

#include <Algorithm/geom/Distance.h>
#include <Algorithm/geom/GeometryCompressor.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Line.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Vel {
namespace IsolineKernel {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

using LinePtr = std::unique_ptr<LineString, Geometries::GeometryDestroyer>;
using Node = DouglasBendTree::Node;

double distance(const Point& a, const Point& b)
{
    return std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
}

// (p[i-1] - p[i]) x (p[i+1] - p[i]); negative at a left turn.
double cross(const Point& prev, const Point& cur, const Point& next)
{
    return (prev.getX() - cur.getX()) * (next.getY() - cur.getY()) -
           (next.getX() - cur.getX()) * (prev.getY() - cur.getY());
}

Node* newNode(std::uint64_t start, std::uint64_t end, Node* parent)
{
    DouglasBendNodeInfo info;
    info.start = start;
    info.end = end;
    return new Node(info, parent);
}

} // namespace

// Splits the line at its farthest vertex turning in the wanted sense, as Douglas-Peucker does, but
// without a distance threshold: a range is split until no such vertex is left inside it, and then
// it is a bend. True selects right turns, false left turns. With vertices 0 to 4 and vertex 2 the
// one candidate, the root (0, 4) splits into the bends (0, 2) and (2, 4). A null line or one below
// two points gives a tree without a root; a single segment gives a root that is no bend.
std::unique_ptr<DouglasBendTree> LineStringGeneralize::buildBendTree(const LineString* line, bool sense)
{
    auto tree = std::make_unique<DouglasBendTree>();
    if (line == nullptr || line->getPointsCount() < 2)
        return tree;
    const std::uint64_t n = line->getPointsCount() - 1;
    tree->root = newNode(0, n, nullptr);
    if (n == 1)
        return tree;

    // Whether a vertex turns in the sense depends on its neighbours alone:
    // the split candidates of every range come from one ascending list.
    std::vector<std::uint64_t> candidates;
    for (std::uint64_t i = 1; i < n; ++i) {
        const double c = cross(line->getPoint(i - 1), line->getPoint(i), line->getPoint(i + 1));
        if (sense ? c > 0.0 : c < 0.0)
            candidates.push_back(i);
    }

    // An explicit stack replaces recursion, since a lopsided tree can become nearly as deep as the
    // line has vertices.
    std::vector<Node*> pending{tree->root};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        const std::uint64_t a = node->value.start;
        const std::uint64_t b = node->value.end;
        // The distance from the line through the range's ends up to its
        // constant norm, which ranks the candidates the same way.
        const Geometries::Line base(line->getPoint(a), line->getPoint(b));
        const double ca = base.getA(), cb = base.getB(), cc = base.getC();
        std::uint64_t split = DouglasBendNodeInfo::kUnset;
        // Starting below zero lets a candidate lying exactly on the base line still split the
        // range. On equal distances the lowest index wins, because the comparison is strict.
        double farthest = -1.0;
        // Both ends are excluded, so a split lies strictly inside its range and the ranges shrink
        // until the loop ends.
        for (auto it = std::upper_bound(candidates.begin(), candidates.end(), a);
             it != candidates.end() && *it < b; ++it) {
            const Point& p = line->getPoint(*it);
            const double d = std::fabs(ca * p.getX() + cb * p.getY() + cc);
            if (d > farthest) {
                farthest = d;
                split = *it;
            }
        }
        if (split == DouglasBendNodeInfo::kUnset) {
            node->value.isBend = true;
            continue;
        }
        node->value.split = split;
        // A side of one segment has no inner vertex and gets no node, so each leaf marked as a
        // bend spans at least two segments.
        if (split - a > 1) {
            node->left = newNode(a, split, node);
            pending.push_back(node->left);
        }
        if (b - split > 1) {
            node->right = newNode(split, b, node);
            pending.push_back(node->right);
        }
    }
    return tree;
}

// Walks the tree in preorder. The right child is pushed before the left one so that the left is
// popped first, which yields the bends in ascending order along the line.
std::vector<LineStringGeneralize::Bend> LineStringGeneralize::getBends(const DouglasBendTree& tree)
{
    std::vector<Bend> bends;
    std::vector<const Node*> pending;
    if (tree.root != nullptr)
        pending.push_back(tree.root);
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        if (node->value.isBend)
            bends.emplace_back(node->value.start, node->value.end);
        if (node->right != nullptr)
            pending.push_back(node->right);
        if (node->left != nullptr)
            pending.push_back(node->left);
    }
    return bends;
}

// Tests a bend against four limits, all of which must hold. For the vertices (0,0), (1,1), (2,0)
// the base is 2, the height 1, the area 1 and the path about 2.83, giving a ratio of about 1.41.
// Indices past the line's end, or a bend without an inner vertex, are refused.
bool LineStringGeneralize::isSmallBend(const LineString* line, const Bend& bend, const GeneralizePara& para,
                                       double scale)
{
    const std::uint64_t a = bend.first;
    const std::uint64_t b = bend.second;
    if (line == nullptr || b >= line->getPointsCount() || b <= a + 1)
        return false;
    const Point& pa = line->getPoint(a);
    const Point& pb = line->getPoint(b);
    const Geometries::Line base(pa, pb);
    const double baseLength = distance(pa, pb);
    double height = 0.0;
    double path = 0.0;
    double twiceArea = 0.0;
    for (std::uint64_t i = a; i <= b; ++i) {
        const Point& p = line->getPoint(i);
        // The last vertex pairs with the first, closing the bend along its base for the shoelace
        // sum. The closing edge counts for the area but not for the path.
        const Point& q = line->getPoint(i == b ? a : i + 1);
        twiceArea += p.getX() * q.getY() - q.getX() * p.getY();
        if (i < b)
            path += distance(p, q);
        if (i > a && i < b)
            height = std::max(height, Algorithm::Distance::Point2LineDistance(p, base));
    }
    const double area = std::fabs(twiceArea) / 2.0;
    // When the ends coincide the division gives infinity or not-a-number, so the bend fails a
    // finite ratio limit and is kept.
    const double ratio = path / baseLength;
    // A scale of 100 leaves the limits as given. At 200 the length, height and ratio limits
    // double, while the area limit grows fourfold.
    const double k = scale * 0.01;
    // A measure that is not a number never passes.
    return para.maxBaseLength * k >= baseLength && para.maxHeight * k >= height && para.maxArea * k * k >= area &&
           para.maxLengthRatio * k >= ratio;
}

// Drops the inner vertices of each bend, and also the vertex shared by two adjoining bends. Bend
// (2, 5) alone removes 3 and 4; together with (5, 8) it removes 3 to 7, leaving 2 joined to 8.
// Sorting comes first because only neighbours in the list are compared.
LineString* LineStringGeneralize::removeBends(const LineString* line, std::vector<Bend> bends)
{
    if (line == nullptr)
        return nullptr;
    std::sort(bends.begin(), bends.end());
    std::set<std::uint64_t> removed;
    const std::size_t count = bends.size();
    for (std::size_t k = 0; k < count; ++k) {
        const Bend& bend = bends[k];
        for (std::uint64_t i = bend.first + 1; i < bend.second; ++i)
            removed.insert(i);
        // The modulo wraps at both ends of the list. A lone bend is then its own neighbour, which
        // matches nothing because its end lies past its start.
        const Bend& previous = bends[(k + count - 1) % count];
        const Bend& next = bends[(k + 1) % count];
        if (previous.second == bend.first)
            removed.insert(bend.first);
        if (next.first == bend.second)
            removed.insert(bend.second);
    }
    Geometries::GeoVectorT<Point> kept;
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        if (removed.count(i) == 0)
            kept.push_back(line->getPoint(i));
    return GeometryFactory::createLineString(kept);
}

// Runs compression, bend search, selection and removal in that order. A null line gives null,
// while a failed compression gives an empty line. When no bend is selected the result is still the
// compressed line, not a copy of the input.
LineString* LineStringGeneralize::removalPass(const LineString* line, double tolerance, double scale, bool sense,
                                              const GeneralizePara& para)
{
    if (line == nullptr)
        return nullptr;
    LinePtr compressed(Algorithm::GeometryCompressor::compressLineString(line, tolerance));
    if (!compressed)
        return GeometryFactory::createLineString();
    const std::unique_ptr<DouglasBendTree> tree = buildBendTree(compressed.get(), sense);
    std::vector<Bend> selected;
    for (const Bend& bend : getBends(*tree))
        if (isSmallBend(compressed.get(), bend, para, scale))
            selected.push_back(bend);
    if (selected.empty())
        return compressed.release();
    return removeBends(compressed.get(), std::move(selected));
}

// The pass looks at left turns only. Reversing the line swaps left and right turns, so with
// reverse set the same pass treats the other side's bends, and the result runs in the reversed
// direction.
LineString* LineStringGeneralize::generalizeCoastline(const LineString* line, double /*d1*/, double d2,
                                                      const GeneralizePara& para, double d3, bool reverse)
{
    if (line == nullptr)
        return nullptr;
    if (!reverse)
        return removalPass(line, d3, d2, false, para);
    LinePtr reversed(line->clone());
    reversed->reverse();
    return removalPass(reversed.get(), d3, d2, false, para);
}

LineString* LineStringGeneralize::generalizeCommonline(const LineString* line, double d1, double d2,
                                                       const GeneralizePara& para, double d3)
{
    if (line == nullptr)
        return nullptr;
    const double r = d2 / d1;
    // The second pass searches for bends afresh in the line the first one produced. That
    // intermediate line is freed on return.
    LinePtr first(removalPass(line, d3, r, true, para));
    return removalPass(first.get(), r, d3, false, para);
}

double LineStringGeneralize::calLineStringLength(const LineString* line)
{
    return line == nullptr ? 0.0 : line->getLength();
}

// Sums the unsigned turning angles at the inner vertices, in radians, so left and right turns do
// not cancel out. Two right-angle corners give pi, whichever way they turn.
double LineStringGeneralize::calLineStringAngle(const LineString* line)
{
    if (line == nullptr || line->getPointsCount() < 3)
        return 0.0;
    double total = 0.0;
    for (std::uint64_t i = 1; i + 1 < line->getPointsCount(); ++i) {
        const Point& p = line->getPoint(i - 1);
        const Point& c = line->getPoint(i);
        const Point& n = line->getPoint(i + 1);
        const double ux = c.getX() - p.getX(), uy = c.getY() - p.getY();
        const double vx = n.getX() - c.getX(), vy = n.getY() - c.getY();
        const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
        // A repeated vertex has no direction and does not turn.
        if (lengths == 0.0)
            continue;
        // Rounding can push the cosine slightly past 1 or -1, where acos would give not-a-number
        // and spoil the whole sum.
        total += std::acos(std::max(-1.0, std::min(1.0, (ux * vx + uy * vy) / lengths)));
    }
    return total;
}

double LineStringGeneralize::calLineStringCurveQuotiety(const LineString* line, double /*unused*/)
{
    const double length = calLineStringLength(line);
    return length > 0.0 ? calLineStringAngle(line) / length : 0.0;
}

// Root mean square distance of the vertices from a smoothed base line. Neighbouring points are
// averaged until two remain: (0,0), (1,1), (2,0) become (0.5,0.5) and (1.5,0.5), so the base is y
// = 0.5. The work grows with the square of the vertex count.
double LineStringGeneralize::calLineStringCurveDiff(const LineString* line, double /*unused*/)
{
    if (line == nullptr || line->getPointsCount() < 2 || !(line->getLength() > 0.0))
        return 0.0;
    const std::uint64_t count = line->getPointsCount();
    std::vector<double> xs(count), ys(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        xs[i] = line->getPoint(i).getX();
        ys[i] = line->getPoint(i).getY();
    }
    while (xs.size() > 2) {
        // Ascending order allows averaging in place, as entry j + 1 is still unchanged when entry
        // j is written.
        for (std::size_t j = 0; j + 1 < xs.size(); ++j) {
            xs[j] = (xs[j] + xs[j + 1]) / 2.0;
            ys[j] = (ys[j] + ys[j + 1]) / 2.0;
        }
        xs.pop_back();
        ys.pop_back();
    }
    const Geometries::Line smooth(Point(xs[0], ys[0]), Point(xs[1], ys[1]));
    double sum = 0.0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const double d = Algorithm::Distance::Point2LineDistance(line->getPoint(i), smooth);
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(count));
}

double LineStringGeneralize::calLineStringComplexity(const LineString* line, double unused)
{
    return calLineStringAngle(line) * calLineStringCurveDiff(line, unused);
}

} // namespace IsolineKernel
} // namespace Vel
