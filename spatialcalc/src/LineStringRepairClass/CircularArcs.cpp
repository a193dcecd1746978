// Runs of arc-like vertices (gently turning, similar angles, similar edge
// lengths) replaced by a rectangle, three vertices or their chord, by how
// far the arc bulges from its chord.

#include <SpatialCalc/LineStringRepairClass.h>

#include "RepairSteps.h"

#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace SpatialCalc {

namespace {

using Repair::Point;
using Repair::PointVector;
typedef GeoSpatialCaculation G;

// Bulge over chord: between these a run becomes a rectangle; above the
// upper one it is thinned to three vertices; else it becomes its chord.
constexpr double kRectangleLow = 0.35;
constexpr double kRectangleHigh = 0.6;

double dist(const Point& a, const Point& b) { return G::PtDist(a, b, true); }

// Of the two points at distance h from p along the normals of a to b, the
// one nearer to m; the left one on a tie.
Point sideNearer(const Point& p, const Point& a, const Point& b, double h, const Point& m)
{
    Point left, right;
    G::PPLDN(p, a, b, left, h);
    G::PPLDN(p, a, b, right, -h);
    return G::PtDist(right, m, false) < G::PtDist(left, m, false) ? right : left;
}

// Replaces one run (vertex indexes in increasing order, at least three) in
// v. Only vertices strictly between the arc's end vertices are removed.
// Returns the first index whose vertex may have changed, or -1 when the
// line is unchanged.
int replaceArcRun(PointVector& v, const std::vector<int>& run, double ratio)
{
    const int n = static_cast<int>(v.size());
    const int q = static_cast<int>(run.size());
    const int m = q - 1;
    double sum = 0;
    for (int j = 0; j < m; ++j)
        sum += dist(v[run[j + 1]], v[run[j]]);
    const double lim = sum / m * ratio;
    const Point& p0 = v[run[0]];
    const Point& pm = v[run[m]];
    // An end edge much longer than the run's edges stays.
    int s = run[0];
    if (dist(v[run[1]], p0) > lim)
        s = run[1] + 1;
    else if (dist(v[run[0] - 1], p0) > lim)
        s = run[0] + 1;
    int e = run[m] + 1;
    if (dist(v[run[m - 1]], pm) > lim)
        e = run[m - 1];
    else if (dist(v[run[m] + 1], pm) > lim)
        e = run[m];

    const Point a = v[s - 1];
    const Point b = v[e];
    const int mid = s + (e - s) / 2;
    const Point mPoint = v[mid];
    const double chord = dist(a, b);
    Point foot = a;
    if (!(a == b))
        G::PointPrj2Line(mPoint, a, b, foot);
    const double h = dist(foot, mPoint);

    if (h > kRectangleLow * chord && h < kRectangleHigh * chord) {
        const Point c = sideNearer(b, a, b, h, mPoint);
        const Point d = sideNearer(a, a, b, h, mPoint);
        if (e > s)
            v.erase(v.begin() + s, v.begin() + e);
        v.insert(v.begin() + s, c);
        v.insert(v.begin() + s, d);
        return s;
    }
    // The offsets from s of the interior vertices s .. e - 1 that stay.
    std::vector<int> keep;
    if (h > kRectangleHigh * chord) {
        const int r = q / 4;
        keep = {r, 2 * r + 1, 3 * r + 2};
    } else if (q > n / 3) {
        keep = {q / 2};
    }
    int kept = 0;
    for (int offset : keep)
        kept += offset < e - s;
    if (e - s <= kept)
        return -1;
    int to = s;
    for (int k = s; k < e; ++k)
        for (int offset : keep)
            if (k - s == offset)
                v[to++] = v[k];
    v.erase(v.begin() + to, v.begin() + e);
    return s;
}

// The scan of one line. A replacement changes the line from one vertex on;
// the decisions at vertices whose angles and edges lie before it stand, so
// the scan resumes after the last of them at which the run was empty.
class ArcScan {
public:
    ArcScan(Repair::CopyOnWrite& points, double angleLimit, double ratio, double difference)
        : m_points(points), m_angleLimit(angleLimit), m_ratio(ratio), m_difference(difference)
    {
    }

    // Scans and replaces until no complete run is left.
    void run()
    {
        Repair::ProgressGuard guard(v().size());
        int from = 1;
        for (;;) {
            if (!scanFrom(from))
                return;
            const std::size_t before = v().size();
            const int changedFrom = replaceArcRun(m_points.write(), m_run, m_ratio);
            if (changedFrom < 0 || !guard.goOn(before, v().size()))
                return;
            // Vertex k is decided from vertices k - 2 .. k + 1.
            while (!m_emptyAfter.empty() && m_emptyAfter.back() > changedFrom - 2)
                m_emptyAfter.pop_back();
            from = m_emptyAfter.empty() ? 1 : m_emptyAfter.back() + 1;
        }
    }

private:
    const PointVector& v() const { return m_points.read(); }
    double angleAt(int k) const { return G::LinesAngle(v()[k], v()[k - 1], v()[k + 1]); }

    // Scans from vertex `from` with an empty run; true when m_run is to be
    // replaced.
    bool scanFrom(int from)
    {
        const int count = static_cast<int>(v().size());
        m_run.clear();
        for (int k = from; k <= count - 2; ++k) {
            const int outcome = decide(k, count);
            if (outcome > 0)
                return true;
            if (outcome < 0)
                return false;
            if (m_run.empty())
                m_emptyAfter.push_back(k);
        }
        return false;
    }

    // 1: replace the run, -1: the pass ends, 0: next vertex.
    int decide(int k, int count)
    {
        const double angle = angleAt(k);
        // A repeated point neither breaks nor joins the run.
        if (angle <= ConstValue::ZERO)
            return 0;
        if (angle <= m_angleLimit)
            return broken();
        if (k == 1) {
            m_run.assign(1, 1);
            return 0;
        }
        const std::size_t before = m_run.size();
        const PointVector& p = v();
        const double seg = dist(p[k], p[k - 1]);
        const double mean = (dist(p[k - 2], p[k - 1]) + seg + dist(p[k], p[k + 1])) / 3.0;
        const double diff = std::fabs(angle - angleAt(k - 1));
        if (diff < m_difference && before > 0) {
            if (!(mean * m_ratio > seg))
                return broken();
            m_run.push_back(k);
        } else if (diff < m_difference) {
            m_run.push_back(k);
        } else if (diff > m_difference) {
            if (before == 0) {
                m_run.push_back(k);
                return 0;
            }
            return broken();
        }
        // Appended, or an angle difference of exactly the limit: the run
        // goes on. A run reaching the last inner vertex is complete; one arc
        // from end to end stays as it is.
        if (k == count - 2 && m_run.size() >= 3)
            return m_run.front() == 1 ? -1 : 1;
        return 0;
    }

    // A broken run of three or more vertices is replaced; a shorter one
    // is dropped.
    int broken()
    {
        if (m_run.size() >= 3)
            return 1;
        m_run.clear();
        return 0;
    }

    Repair::CopyOnWrite& m_points;
    double m_angleLimit;
    double m_ratio;
    double m_difference;
    std::vector<int> m_run;
    // The vertices after which the run was empty, in scan order.
    std::vector<int> m_emptyAfter;
};

} // namespace

bool LineStringRepairClass::DealCircularArcChazhi(LineString*& line) const
{
    if (line == nullptr || line->getPointsCount() < 3 || arcAngleLimit <= 0 || ratio <= 0 || difference <= 0)
        return false;
    const Geometries::GeometryType type = line->getGeometryType();
    if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_LinearRing)
        return true;
    const PointVector& original = static_cast<const LineString*>(line)->getPoints();
    Repair::CopyOnWrite points(original);
    ArcScan(points, arcAngleLimit, ratio, difference).run();
    if (points.copied() && !Repair::samePoints(points.read(), original))
        Repair::writeBackKeepingShape(line, points.read());
    return true;
}

} // namespace SpatialCalc
} // namespace Vel
