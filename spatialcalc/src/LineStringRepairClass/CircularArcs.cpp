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
void replaceArcRun(PointVector& v, const std::vector<int>& run, double ratio)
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

    // The interior s .. e - 1, with the offsets from s that stay.
    std::vector<int> keep;
    if (h > kRectangleLow * chord && h < kRectangleHigh * chord) {
        const Point c = sideNearer(b, a, b, h, mPoint);
        const Point d = sideNearer(a, a, b, h, mPoint);
        if (e > s)
            v.erase(v.begin() + s, v.begin() + e);
        v.insert(v.begin() + s, c);
        v.insert(v.begin() + s, d);
        return;
    }
    if (h > kRectangleHigh * chord) {
        const int r = q / 4;
        keep = {r, 2 * r + 1, 3 * r + 2};
    } else if (q > n / 3) {
        keep = {q / 2};
    }
    if (e <= s)
        return;
    PointVector out;
    out.reserve(v.size());
    for (int k = 0; k < s; ++k)
        out.push_back(v[k]);
    for (int k = s; k < e; ++k)
        for (int offset : keep)
            if (k - s == offset)
                out.push_back(v[k]);
    for (int k = e; k < n; ++k)
        out.push_back(v[k]);
    v = std::move(out);
}

struct ArcScan {
    const PointVector& v;
    double angleLimit;
    double ratio;
    double difference;

    double angleAt(int k) const { return G::LinesAngle(v[k], v[k - 1], v[k + 1]); }
};

enum class ScanEnd { Replace, Done };

// One scan from vertex 1; Replace leaves the complete run in run.
ScanEnd scanForRun(const ArcScan& scan, std::vector<int>& run)
{
    const PointVector& v = scan.v;
    const int count = static_cast<int>(v.size());
    run.clear();
    // Whether a broken run of three or more vertices is to be replaced.
    const auto broken = [&run]() {
        if (run.size() >= 3)
            return true;
        run.clear();
        return false;
    };
    for (int k = 1; k <= count - 2; ++k) {
        const double angle = scan.angleAt(k);
        const double seg = dist(v[k], v[k - 1]);
        // A repeated point neither breaks nor joins the run.
        if (angle <= ConstValue::ZERO)
            continue;
        if (angle <= scan.angleLimit) {
            if (broken())
                return ScanEnd::Replace;
            continue;
        }
        if (k == 1) {
            run.assign(1, 1);
            continue;
        }
        const std::size_t before = run.size();
        const double mean = (dist(v[k - 2], v[k - 1]) + seg + dist(v[k], v[k + 1])) / 3.0;
        const double diff = std::fabs(angle - scan.angleAt(k - 1));
        if (diff < scan.difference && before > 0) {
            if (mean * scan.ratio > seg) {
                run.push_back(k);
            } else {
                if (broken())
                    return ScanEnd::Replace;
                continue;
            }
        } else if (diff < scan.difference) {
            run.push_back(k);
        } else if (diff > scan.difference) {
            if (before == 0) {
                run.push_back(k);
                continue;
            }
            if (broken())
                return ScanEnd::Replace;
            continue;
        }
        // Appended, or an angle difference of exactly the limit: the run
        // goes on. A run reaching the last inner vertex is complete.
        if (k == count - 2 && run.size() >= 3) {
            // One arc from end to end stays as it is.
            if (run.front() == 1)
                return ScanEnd::Done;
            return ScanEnd::Replace;
        }
    }
    return ScanEnd::Done;
}

} // namespace

bool LineStringRepairClass::DealCircularArcChazhi(LineString*& line) const
{
    if (line == nullptr || line->getPointsCount() < 3 || arcAngleLimit <= 0 || ratio <= 0 || difference <= 0)
        return false;
    const Geometries::GeometryType type = line->getGeometryType();
    if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_LinearRing)
        return true;
    PointVector v = line->getPoints();
    Repair::ProgressGuard guard(v.size());
    std::vector<int> run;
    bool changed = false;
    for (;;) {
        const ArcScan scan = {v, arcAngleLimit, ratio, difference};
        if (scanForRun(scan, run) == ScanEnd::Done)
            break;
        PointVector after = v;
        replaceArcRun(after, run, ratio);
        const bool goOn = guard.goOn(v, after);
        changed = changed || !Repair::samePoints(v, after);
        v = std::move(after);
        if (!goOn)
            break;
    }
    if (changed)
        Repair::writeBack(line, v);
    return true;
}

} // namespace SpatialCalc
} // namespace Vel
