#pragma once

// Whether lines meet a triangle's outline, decided by orientation signs
// where they are certain and left to the caller's exact (prepared) test
// where they are not.

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {
namespace NarrowSplitDetail {

using Algorithm::TopoArc;
using Algorithm::TriTopoPolygon;
using Geometries::LineString;
using Geometries::Point;

// The sign of the turn a -> b -> c when the rounding of the double
// computation cannot have flipped it (the static error bound of the
// classic filtered orientation test, rounded up); 0 when it is too close
// to call, exact zeros included.
inline int certainTurn(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double turn = left - right;
    const double bound = 3.3306690738754738e-16 * (std::fabs(left) + std::fabs(right));
    if (turn > bound)
        return 1;
    if (turn < -bound)
        return -1;
    return 0;
}

inline int certainTurn(const Point& a, const Point& b, const Point& c)
{
    return certainTurn(a.getX(), a.getY(), b.getX(), b.getY(), c.getX(), c.getY());
}

enum class Meeting { kNo, kYes, kUnsure };

// Whether the closed segments pq and ab meet, where the signs decide it.
inline Meeting segmentsMeet(double px, double py, double qx, double qy, double ax, double ay, double bx, double by)
{
    if (std::max(px, qx) < std::min(ax, bx) || std::max(ax, bx) < std::min(px, qx) ||
        std::max(py, qy) < std::min(ay, by) || std::max(ay, by) < std::min(py, qy))
        return Meeting::kNo;
    const int pqa = certainTurn(px, py, qx, qy, ax, ay);
    const int pqb = certainTurn(px, py, qx, qy, bx, by);
    const int abp = certainTurn(ax, ay, bx, by, px, py);
    const int abq = certainTurn(ax, ay, bx, by, qx, qy);
    if (pqa == 0 || pqb == 0 || abp == 0 || abq == 0)
        return Meeting::kUnsure;
    return pqa != pqb && abp != abq ? Meeting::kYes : Meeting::kNo;
}

inline Meeting segmentsMeet(const Point& p, const Point& q, const Point& a, const Point& b)
{
    return segmentsMeet(p.getX(), p.getY(), q.getX(), q.getY(), a.getX(), a.getY(), b.getX(), b.getY());
}

// The segments of some lines in an envelope index, to tell whether the lines
// meet a triangle's outline without a prepared geometry where the
// orientation signs are certain. Those answers are the exact ones, as the
// prepared test's; the rest (touching, collinear, near misses) goes to it.
class LineTriangleMeeting {
public:
    explicit LineTriangleMeeting(const std::vector<const TopoArc*>& arcs)
    {
        for (const TopoArc* arc : arcs)
            addLine(arc->getLineString());
        index();
    }
    explicit LineTriangleMeeting(const LineString* line)
    {
        addLine(line);
        index();
    }

    Meeting meets(const TriTopoPolygon* triangle)
    {
        if (m_unsure || triangle->getNodesSize() != 3)
            return Meeting::kUnsure;
        const Point* corners[3];
        double low[2] = {HUGE_VAL, HUGE_VAL};
        double high[2] = {-HUGE_VAL, -HUGE_VAL};
        for (unsigned long long i = 0; i < 3; ++i) {
            corners[i] = &triangle->getNode(i)->getPoint();
            low[0] = std::min(low[0], corners[i]->getX());
            low[1] = std::min(low[1], corners[i]->getY());
            high[0] = std::max(high[0], corners[i]->getX());
            high[1] = std::max(high[1], corners[i]->getY());
        }
        m_found.clear();
        if (m_indexed) {
            m_tree.searchRect(low, high, m_found);
        } else {
            for (std::uint32_t id = 0; id < m_rects.size(); ++id) {
                const Algorithm::RTreeRect& r = m_rects[id];
                if (r.m_min[0] <= high[0] && r.m_max[0] >= low[0] && r.m_min[1] <= high[1] && r.m_max[1] >= low[1])
                    m_found.push_back(id);
            }
        }
        Meeting result = Meeting::kNo;
        for (std::uint32_t id : m_found)
            for (int i = 0; i < 3; ++i) {
                const Meeting meeting =
                    segmentsMeet(m_ends[id].first, m_ends[id].second, *corners[i], *corners[(i + 1) % 3]);
                if (meeting == Meeting::kYes)
                    return Meeting::kYes;
                if (meeting == Meeting::kUnsure)
                    result = Meeting::kUnsure;
            }
        return result;
    }

private:
    // Few segments are scanned; more go to the tree.
    static constexpr std::size_t kScanLimit = 16;

    void addLine(const LineString* line)
    {
        // A line of one point has no segment to test.
        if (line == nullptr || line->getPointsCount() < 2) {
            m_unsure = true;
            return;
        }
        for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i) {
            const Point& p = line->getPoint(i);
            const Point& q = line->getPoint(i + 1);
            m_rects.push_back(Algorithm::RTreeRect{{std::min(p.getX(), q.getX()), std::min(p.getY(), q.getY())},
                                                   {std::max(p.getX(), q.getX()), std::max(p.getY(), q.getY())}});
            m_ends.emplace_back(Point(p.getX(), p.getY()), Point(q.getX(), q.getY()));
        }
    }

    void index()
    {
        if (m_rects.size() <= kScanLimit)
            return;
        std::vector<std::uint32_t> ids(m_rects.size());
        for (std::uint32_t i = 0; i < ids.size(); ++i)
            ids[i] = i;
        m_tree.bulkLoadInOrder(m_rects, ids);
        m_indexed = true;
    }

    std::vector<Algorithm::RTreeRect> m_rects;
    bool m_indexed = false;
    bool m_unsure = false;
    std::vector<std::pair<Point, Point> > m_ends;
    Algorithm::RTree<std::uint32_t, double, 2, double, 8, 4> m_tree;
    std::vector<std::uint32_t> m_found;
};

} // namespace NarrowSplitDetail
} // namespace CartoKernel
} // namespace Vel
