// Right-angle staircases (corners near the nominal right angle, alternating
// convex and concave, along edges of similar length) replaced by one
// straight edge between a corner near each end of the run.

#include <SpatialCalc/LineStringRepairClass.h>

#include "RepairSteps.h"

#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/LinearRing.h>

#include <vector>

namespace Vel {
namespace SpatialCalc {

namespace {

using Repair::Point;
using Repair::PointVector;
typedef GeoSpatialCaculation G;

// Five degrees, with PI taken as 3.14.
constexpr double kStepTolerance = 5 * 3.14 / 180;

double dist(const Point& a, const Point& b) { return G::PtDist(a, b, true); }

struct StepRun {
    std::vector<int> index;
    std::vector<int> convexity;

    std::size_t size() const { return index.size(); }
    bool empty() const { return index.empty(); }
    void clear()
    {
        index.clear();
        convexity.clear();
    }
    void add(int k, int c)
    {
        index.push_back(k);
        convexity.push_back(c);
    }
};

class StepScan {
public:
    StepScan(Repair::CopyOnWrite& points, bool ring, double limit, double ratioLimit)
        : m_points(points), m_ring(ring), m_lo(limit - kStepTolerance), m_hi(limit + kStepTolerance),
          m_ratio(ratioLimit)
    {
    }

    // Scans and removes runs until a scan removes none. A removal changes
    // the line from one vertex on; the decisions at vertices whose angles,
    // edges and convexity lie before it stand (unless the ring's orientation
    // turned), so the next scan resumes after the last of them at which the
    // run was empty.
    void run()
    {
        int from = 1;
        while (scanFrom(from)) {
            const bool turned = m_ring && Geometries::LinearRing::isCounterclockwise(m_points.read()) != m_counter;
            while (!m_emptyAfter.empty() && (turned || m_emptyAfter.back() > m_erasedFrom - 2))
                m_emptyAfter.pop_back();
            from = m_emptyAfter.empty() ? 1 : m_emptyAfter.back() + 1;
        }
    }

private:
    // One scan from vertex `from` with an empty run; true when it removed a
    // run (scan again).
    bool scanFrom(int from)
    {
        const PointVector& v = m_points.read();
        m_counter = m_ring && Geometries::LinearRing::isCounterclockwise(v);
        const Repair::VertexConvexity convexity(v, m_ring);
        const int count = static_cast<int>(v.size());
        StepRun run;
        // With four corners or more the run is replaced; else it is dropped.
        const auto flush = [&]() {
            if (run.size() >= 4 && removeStepRun(run, convexity))
                return true;
            run.clear();
            return false;
        };
        for (int k = from; k <= count - 2; ++k) {
            if (run.empty() && k > from)
                m_emptyAfter.push_back(k - 1);
            const double angle = G::LinesAngle(v[k], v[k - 1], v[k + 1]);
            if (angle <= ConstValue::ZERO)
                continue;
            if (!isStepAngle(angle)) {
                if (flush())
                    return true;
                continue;
            }
            const int c = convexity(k);
            if (k == 1) {
                run.add(1, c);
                continue;
            }
            if (c == 0) {
                if (flush())
                    return true;
                continue;
            }
            if (run.empty()) {
                run.add(k, c);
                continue;
            }
            const double r = Repair::lengthRatio(dist(v[k - 2], v[k - 1]), dist(v[k], v[k - 1]));
            const int lastC = run.convexity.back();
            if (r < m_ratio && c != lastC) {
                run.add(k, c);
                if (k == count - 2)
                    return run.size() >= 4 && removeStepRun(run, convexity);
                continue;
            }
            if (r > m_ratio || c == lastC) {
                if (run.size() >= 4) {
                    if (flush())
                        return true;
                } else {
                    run.clear();
                    run.add(k, c);
                }
            }
            // A ratio of exactly the limit with alternating convexity: the
            // run goes on without this corner.
        }
        return false;
    }

    bool isStepAngle(double angle) const { return angle > m_lo && angle < m_hi; }

    bool removeStepRun(const StepRun& run, const Repair::VertexConvexity& convexity)
    {
        const PointVector& v = m_points.read();
        const int n = static_cast<int>(v.size());
        const std::size_t m = run.size() - 1;
        const int s0 = run.index[0];
        const int last = run.index[m];
        const Point& p0 = v[s0];
        const Point& p1 = v[run.index[1]];
        const Point& pm = v[last];
        const Point& pm1 = v[run.index[m - 1]];
        const int a = s0 - 1;
        const int b = last + 1;

        int start = s0 + 1;
        if (Repair::lengthRatio(dist(v[a], p0), dist(p0, p1)) < m_ratio) {
            const bool corner = a >= 1 ? isStepAngle(G::LinesAngle(v[a], v[s0], v[a - 1]))
                                       : isStepAngle(G::LinesAngle(v[s0], v[0], v[s0 + 1]));
            if (corner && convexity(a) != convexity(s0))
                start = s0;
        }

        int end = last;
        if (Repair::lengthRatio(dist(v[b], pm), dist(pm, pm1)) < m_ratio) {
            if (b != n - 1 && isStepAngle(G::LinesAngle(v[b], v[last], v[b + 1]))
                && Repair::lengthRatio(dist(v[b], v[last]), dist(v[b], v[b + 1])) < m_ratio
                && convexity(last) != convexity(b))
                end = b;
        } else if (!(isStepAngle(G::LinesAngle(v[last], v[last - 1], v[b]))
                     && convexity(last - 1) != convexity(last))) {
            end = last - 1;
        }

        // Ends of equal convexity are joined directly; otherwise the start
        // corner stays and joins the end.
        int from = start;
        if (convexity(start - 1) != convexity(end))
            from = start + 1;
        if (end - from <= 2)
            return false;
        PointVector& w = m_points.write();
        w.erase(w.begin() + from, w.begin() + end);
        m_erasedFrom = from;
        return true;
    }

    Repair::CopyOnWrite& m_points;
    bool m_ring;
    double m_lo;
    double m_hi;
    double m_ratio;
    // The ring's orientation during the last scan.
    bool m_counter = false;
    // The vertices after which the run was empty, in scan order.
    std::vector<int> m_emptyAfter;
    int m_erasedFrom = 0;
};

} // namespace

bool LineStringRepairClass::DealRightAngleStep(LineString*& line) const
{
    if (line == nullptr || line->getPointsCount() < 6 || rightAngleLimit <= 0 || ratioRightAngle <= 0)
        return false;
    const Geometries::GeometryType type = line->getGeometryType();
    if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_LinearRing)
        return true;
    Repair::CopyOnWrite points(static_cast<const LineString*>(line)->getPoints());
    // Every removal erases three vertices or more, so this ends.
    StepScan(points, Repair::isRing(line), rightAngleLimit, ratioRightAngle).run();
    if (points.copied())
        Repair::writeBackKeepingShape(line, points.read());
    return true;
}

} // namespace SpatialCalc
} // namespace Vel
