/*
 * Supplies the vertex arithmetic, measures and in-place edits that a right-angle simplification of
 * building outlines is built from. A ring stores its first vertex again as its last point, and the
 * index helpers, range edit and clean-ups here skip or restore that copy. The clean-ups take the
 * line pointer by reference: when too few points are left they destroy the line and null the
 * pointer, so callers test the pointer before going on. After an edit, the coordinates saved from
 * the last clean-up are compared with the current ones, so that only vertices near the change need
 * measuring again.
 */
#include "LineRoutines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {
namespace RectLine {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

Points pointList(std::initializer_list<Point> points)
{
    Points list;
    list.reserve(points.size());
    for (const Point& p : points)
        list.push_back(p);
    return list;
}

} // namespace

bool isClosedLine(const LineString* line)
{
    return line != nullptr
        && (line->getGeometryType() == Geometries::GeometryType_LinearRing || line->isClosed());
}

int prevVertexIndex(const LineString* line, bool closed, int i)
{
    return prevVertexIndex(static_cast<int>(line->getPointsCount()), closed, i);
}

int nextVertexIndex(const LineString* line, bool closed, int i)
{
    return nextVertexIndex(static_cast<int>(line->getPointsCount()), closed, i);
}

int prevVertexIndex(int count, bool closed, int i)
{
    if (i > 0)
        return i - 1;
    // Vertex 0 of a ring steps back to count - 2, since count - 1 is vertex 0 again: with 5 stored
    // points the answer is 3. An open line has nothing before its start, hence -1.
    return closed ? count - 2 : -1;
}

bool unitIndices(int count, bool closed, int i, int idx[4])
{
    idx[0] = idx[1] = idx[2] = idx[3] = -1;
    if (i < 0 || i >= count)
        return false;
    int i0, i2, i3;
    if (closed) {
        // A ring of 4 stored points, a triangle, is still accepted, and its unit then has the same
        // vertex at both ends: i = 0 gives 2, 0, 1, 2. The repeated last point is refused as a
        // start.
        if (count < 4 || i > count - 2)
            return false;
        i0 = i == 0 ? count - 2 : i - 1;
        // With 5 stored points and i = 3, the step to 4 lands on the repeated point and becomes 0,
        // and the one after is 1, so neither index can name the copy.
        i2 = i + 1 == count - 1 ? 0 : i + 1;
        i3 = i2 + 1 == count - 1 ? 0 : i2 + 1;
    } else {
        i0 = i - 1;
        i2 = i + 1;
        i3 = i + 2;
        if (i0 < 0 || i3 > count - 1)
            return false;
    }
    idx[0] = i0;
    idx[1] = i;
    idx[2] = i2;
    idx[3] = i3;
    return true;
}

int nextVertexIndex(int count, bool closed, int i)
{
    const int n = count;
    if (closed) {
        if (i == n - 2)
            return 0;
        if (i == n - 1)
            return 1;
        return i + 1;
    }
    return i >= n - 1 ? -1 : i + 1;
}

double vertexAngle(const Point& at, const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacAngle(at, a, b, GeometryAlgorithm::GeoALG_ZERO);
}

Point footOnLine(const Point& p, const Point& a, const Point& b)
{
    Point foot(1e60, 1e60);
    GeometryAlgorithm::cacPrjPoint2Line(a, b, p, foot, GeometryAlgorithm::GeoALG_ZERO);
    return foot;
}

int sideOf(const Point& a, const Point& b, const Point& c)
{
    return GeometryAlgorithm::cacLeftRightOn(a, b, c, GeometryAlgorithm::GeoALG_ZERO);
}

double cacPointsArea(const Points& points, std::size_t count)
{
    if (count > points.size())
        count = points.size();
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const Point& p = points[k];
        // The wrap closes the list itself, so it may come with or without its first point
        // repeated; a repeated point only adds a zero term. For (0,0), (2,0), (2,1), (0,1) the
        // terms are 0, 2, 2, 0 and the area is 2. An empty list never reaches the modulo.
        const Point& q = points[(k + 1) % count];
        sum += p.getX() * q.getY() - q.getX() * p.getY();
    }
    return 0.5 * std::fabs(sum);
}

double cacPointsArea(std::initializer_list<Point> points)
{
    const Points list = pointList(points);
    return cacPointsArea(list, list.size());
}

double cacPointsLength(const Points& points, bool includeLast)
{
    const std::size_t m = points.size();
    if (m < 2)
        return 0.0;
    double length = 0.0;
    const std::size_t end = includeLast ? m : m - 1;
    for (std::size_t k = 1; k < end; ++k)
        length += Point::Distance(points[k - 1], points[k], true);
    return length;
}

double cacPointsMeasure(const Points& points, std::uint64_t dealStyle, bool includeLast)
{
    if ((dealStyle & 0x1) != 0)
        return cacPointsLength(points, includeLast);
    // The four-point floor means that a triangle must be passed with its first point repeated to
    // have an area here, although cacPointsArea itself would measure three points.
    return points.size() >= 4 ? cacPointsArea(points, points.size()) : 0.0;
}

double cacPointsMeasure(std::initializer_list<Point> points, std::uint64_t dealStyle)
{
    // The last edge is left out of a length, so a list closed by its first point measures only the
    // path before the closing edge: a, b, c, a gives ab + bc.
    return cacPointsMeasure(pointList(points), dealStyle, false);
}

double ringMeasure(const LineString* line, bool closed, std::uint64_t dealStyle)
{
    if (!closed)
        return 0.0;
    return cacPointsMeasure(line->getPoints(), dealStyle, true);
}

double ringArea(const LineString* line, bool closed)
{
    return ringMeasure(line, closed, 0);
}

bool replaceVertexRange(int first, int last, const Point& point, LineString*& line)
{
    if (line == nullptr)
        return false;
    const Points& pts = static_cast<const LineString*>(line)->getPoints();
    const int n = static_cast<int>(pts.size());
    const bool wasClosed = isClosedLine(line);
    // Collected apart from the line, because pts refers to the line's own points and must stay
    // intact until the last one is read.
    Points result;
    if (first < last) {
        for (int k = 0; k <= first && k < n; ++k)
            result.push_back(pts[k]);
        if (!isNoPoint(point))
            result.push_back(point);
        for (int k = last < 0 ? 0 : last; k < n; ++k)
            result.push_back(pts[k]);
    } else {
        // Runs over the ring's end: with 6 stored points, first = 4 and last = 1, vertices 1 to 4
        // are kept, then the point, then vertex 1 again. Vertex 0 and its copy both drop out and
        // the ring starts at another vertex, so indices held by a caller no longer fit.
        for (int k = last < 0 ? 0 : last; k <= first && k < n; ++k)
            result.push_back(pts[k]);
        if (!isNoPoint(point))
            result.push_back(point);
        if (!result.empty())
            result.push_back(result.front());
    }
    line->getPoints() = std::move(result);
    if (wasClosed && !isClosedLine(line) && !line->isEmpty())
        line->insert(std::uint64_t{0}, Point(line->getEnd()));
    return true;
}

namespace {

// Removal order of removeSameLinePoints: smallest deflection first, the
// earlier vertex on a tie. Only the links around removed vertices and the
// deflections of asked vertices are held, so a removal near one edit costs
// nothing for the rest of the line.
struct SameLineWork {
    const Points& points;
    int count;
    bool cyclic;
    std::unordered_map<int, int> prevLink, nextLink;
    std::unordered_map<int, double> deflection;
    std::set<std::pair<double, int>> order;
    std::vector<int> removed;

    SameLineWork(const Points& pts, int vertices, bool ring) : points(pts), count(vertices), cyclic(ring) {}
    int prev(int k) const
    {
        const auto at = prevLink.find(k);
        if (at != prevLink.end())
            return at->second;
        return cyclic ? (k + count - 1) % count : k - 1;
    }
    int next(int k) const
    {
        const auto at = nextLink.find(k);
        if (at != nextLink.end())
            return at->second;
        return cyclic ? (k + 1) % count : (k + 1 < count ? k + 1 : -1);
    }
    double deflectionAt(int k) const
    {
        // Zero on a straight run, half pi at a right angle. Both neighbours must exist, so the
        // ends of an open line must not be asked.
        return GeometryAlgorithm::GeoALG_PI - vertexAngle(points[k], points[prev(k)], points[next(k)]);
    }
    void enter(int k)
    {
        const double d = deflectionAt(k);
        // The value is kept beside the ordered set because the set is keyed by it: refresh can
        // find and erase the old entry only with the exact number it was entered with.
        deflection[k] = d;
        order.insert({d, k});
    }
    void refresh(int k)
    {
        const auto at = deflection.find(k);
        if (at != deflection.end())
            order.erase({at->second, k});
        enter(k);
    }
    void remove(int k, int p, int q)
    {
        // Only the neighbours are relinked; k's own entries may stay, since no surviving vertex
        // leads to it any more.
        nextLink[p] = q;
        prevLink[q] = p;
        removed.push_back(k);
    }
};

// The removal of removeSameLinePoints, asked first only of the vertices in
// seeds (all inner vertices when there are none): a vertex outside them
// that is never a removed vertex's neighbour is never asked.
void sameLineRemove(LineString*& line, double tolerance, const std::vector<int>* seeds)
{
    const std::uint64_t n = line->getPointsCount();
    if (n == 2)
        return;
    const bool closed = isClosedLine(line);
    const Points& pts = static_cast<const LineString*>(line)->getPoints();
    const int count = closed ? static_cast<int>(n) - 1 : static_cast<int>(n);
    std::vector<int> removed;
    if (count >= 1) {
        SameLineWork work(pts, count, closed);
        const int firstInner = closed ? 0 : 1;
        const int lastInner = closed ? count - 1 : count - 2;
        if (seeds == nullptr) {
            for (int k = firstInner; k <= lastInner; ++k)
                work.enter(k);
        } else {
            for (int k : *seeds)
                if (k >= firstInner && k <= lastInner)
                    work.enter(k);
        }
        int remaining = count;
        // A ring may be thinned below the three vertices it needs, and the size check further down
        // then destroys it; an open line stops at its two ends.
        const int floor = closed ? 1 : 2;
        while (remaining > floor && !work.order.empty()) {
            const std::pair<double, int> best = *work.order.begin();
            if (best.first > tolerance)
                break;
            const int k = best.second;
            work.order.erase(work.order.begin());
            const int p = work.prev(k);
            const int q = work.next(k);
            work.remove(k, p, q);
            --remaining;
            // Losing k changes the angle at its two neighbours alone. This also brings in vertices
            // that were not among the seeds, so a removal can spread along the line.
            if (p >= firstInner && p <= lastInner && p != q)
                work.refresh(p);
            if (q >= firstInner && q <= lastInner && q != p)
                work.refresh(q);
        }
        removed = std::move(work.removed);
    }
    const std::size_t least = closed ? 4 : 2;
    // A square ring has 4 vertices: with one removed, 3 and the closing point make 4 and it stays;
    // with two removed, 3 is below the minimum.
    const std::size_t left = count >= 1 ? static_cast<std::size_t>(count) - removed.size() + (closed ? 1 : 0) : 0;
    if (left < least) {
        GeometryFactory::destoryGeometry(line);
        line = nullptr;
        return;
    }
    // A ring's closing point is its first vertex again, also where the
    // first vertex went or the ends differed.
    std::sort(removed.begin(), removed.end());
    if (removed.size() <= 8) {
        for (auto k = removed.rbegin(); k != removed.rend(); ++k)
            line->erase(line->begin() + *k);
    } else {
        Points kept;
        kept.reserve(left);
        std::size_t r = 0;
        for (int k = 0; k < static_cast<int>(n); ++k) {
            if (r < removed.size() && removed[r] == k) {
                ++r;
                continue;
            }
            kept.push_back(pts[k]);
        }
        line->getPoints() = std::move(kept);
    }
    if (closed) {
        Points& out = line->getPoints();
        out[out.size() - 1] = out[0];
    }
}

} // namespace

bool removeSameLinePoints(LineString*& line, double tolerance)
{
    if (line == nullptr)
        return false;
    sameLineRemove(line, tolerance, nullptr);
    return true;
}

std::vector<int> renewRunIndices(const LineString* line, const Points& recorded)
{
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> tree;
    const Points& pts = line->getPoints();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        double at[2] = {pts[i].getX(), pts[i].getY()};
        tree.insertRect(at, at, i);
    }
    std::vector<int> run;
    std::vector<std::uint64_t> found;
    for (const Point& p : recorded) {
        double at[2] = {p.getX(), p.getY()};
        found.clear();
        tree.searchRect(at, at, found);
        // A ring's repeated point shares its position with vertex 0, and taking the lowest index
        // makes it 0. The run keeps the order of the recorded points, which need not be ascending.
        if (!found.empty())
            run.push_back(static_cast<int>(*std::min_element(found.begin(), found.end())));
    }
    return run;
}

struct MovedCorners::Tree {
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> index;
};

MovedCorners::MovedCorners() : m_tree(new Tree) {}

// Defined here because unique_ptr can delete a Tree only where that type is complete.
MovedCorners::~MovedCorners() = default;

bool MovedCorners::admit(const Point& moving, const Point& placed, bool firstCorner)
{
    double at[2] = {moving.getX(), moving.getY()};
    std::vector<std::uint64_t> found;
    m_tree->index.searchRect(at, at, found);
    if (found.empty()) {
        double to[2] = {placed.getX(), placed.getY()};
        // The id is the position the flag is about to take in m_bits, so the insert has to come
        // before the push_back.
        m_tree->index.insertRect(to, to, static_cast<std::uint64_t>(m_bits.size()));
        m_bits.push_back(firstCorner);
        return true;
    }
    // Several records at one position: the earliest decides.
    const std::uint64_t first = *std::min_element(found.begin(), found.end());
    // After a first-corner flip to B, a second-corner flip of the corner at B is refused and its
    // flag stays. Another first-corner flip passes and turns the flag, so the one after that must
    // be of the other kind.
    if (m_bits[first] != firstCorner)
        return false;
    m_bits[first] = !m_bits[first];
    return true;
}

bool keepsShape(const Points& points, bool closed)
{
    if (!closed)
        return points.size() >= 2;
    std::vector<Point> distinct;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        if (std::find(distinct.begin(), distinct.end(), points[i]) == distinct.end())
            distinct.push_back(points[i]);
        if (distinct.size() >= 3)
            return true;
    }
    return false;
}

bool removeRedundancy(LineString*& line, double tolerance)
{
    if (line == nullptr)
        return false;
    GeometryAlgorithm::removeRedundancyVertex(line, tolerance, true, true, false);
    return line != nullptr;
}

bool cleanLine(LineString*& line, double redundancyTolerance, double sameLineAngle)
{
    if (!removeRedundancy(line, redundancyTolerance))
        return false;
    removeSameLinePoints(line, sameLineAngle);
    return line != nullptr;
}

void takeCoords(const Points& points, Coords& out)
{
    out.resize(points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        out[k] = {points[k].getX(), points[k].getY()};
}

namespace {

bool sameXY(const Point& p, const XY& q) { return p.getX() == q.x && p.getY() == q.y; }

} // namespace

bool sameCoords(const Points& points, const Coords& coords)
{
    if (points.size() != coords.size())
        return false;
    for (std::size_t k = 0; k < points.size(); ++k)
        if (!sameXY(points[k], coords[k]))
            return false;
    return true;
}

void commonEnds(const Points& now, const Coords& before, int& head, int& tail)
{
    const int n = static_cast<int>(now.size()), m = static_cast<int>(before.size());
    const int most = std::min(n, m);
    head = 0;
    while (head < most && sameXY(now[head], before[head]))
        ++head;
    tail = 0;
    // The bound keeps head and tail apart. From A B C D to A B X C D they are 2 and 2, leaving X;
    // two equal lists give a full head and a tail of 0.
    while (tail < most - head && sameXY(now[n - 1 - tail], before[m - 1 - tail]))
        ++tail;
}

bool cleanLineAfterEdit(LineString*& line, double redundancyTolerance, double sameLineAngle, const Coords* clean)
{
    if (clean == nullptr)
        return cleanLine(line, redundancyTolerance, sameLineAngle);
    if (!removeRedundancy(line, redundancyTolerance))
        return false;
    const Points& pts = static_cast<const LineString*>(line)->getPoints();
    const int n = static_cast<int>(pts.size());
    const int m = static_cast<int>(clean->size());
    const bool closed = isClosedLine(line);
    // Below this many points the removal may stop at its floor of points
    // and leave near-collinear vertices behind: the clean line then does not
    // tell which vertices need no asking.
    constexpr int kSmallCleanLine = 10;
    if (n < kSmallCleanLine || m < kSmallCleanLine || closed != (clean->front().x == clean->back().x && clean->front().y == clean->back().y)) {
        removeSameLinePoints(line, sameLineAngle);
        return line != nullptr;
    }
    int head = 0, tail = 0;
    commonEnds(pts, *clean, head, tail);
    if (head == n && n == m)
        return true;
    // The changed vertices and their neighbours; across a ring's start
    // every vertex is asked.
    const int low = head - 1, high = n - tail;
    if (closed && (low < 1 || high > n - 3)) {
        removeSameLinePoints(line, sameLineAngle);
        return line != nullptr;
    }
    std::vector<int> seeds;
    for (int k = std::max(low, 0); k <= std::min(high, n - 1); ++k)
        seeds.push_back(k);
    sameLineRemove(line, sameLineAngle, &seeds);
    return line != nullptr;
}

// Ten points allow 56 scans. The pass name is kept as a pointer, so its text must outlive this
// object.
ScanBound::ScanBound(const char* pass, std::uint64_t points) : m_pass(pass), m_left(4 * points + 16) {}

bool ScanBound::next()
{
    if (m_left == 0) {
        StoreCore::LastError::set("right-angle simplification",
            std::string(m_pass) + " did not settle within its bound of scans; the line is left as it stands");
        return false;
    }
    --m_left;
    return true;
}

} // namespace RectLine
} // namespace CartoKernel
} // namespace Vel
