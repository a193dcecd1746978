// The canal repair on the Liechtenstein waterways: the outline of the
// Rhine riverbank cut across the river at three places, 4 m out of each
// bank, and linked at 5 m. Every cut is closed by one link on each bank,
// joining that bank's two cut ends, and no link meets another line except
// at its ends (judged with GEOS).

#include <RefineKernel/EntityRepair/CanalGeoRepair.h>

#include "EntityRepairTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "../ArcSnap/ArcSnapGeos.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RepairTest {
namespace CanalRepairRealDataTesting {
namespace {

const double kCanalCut = 4;

double canalRealLength(const Path& path)
{
    double length = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        length += std::hypot(path[i + 1].first - path[i].first, path[i + 1].second - path[i].second);
    return length;
}

// The vertices of the stretch of the path from arc length `from` to `to`,
// its ends interpolated.
Path canalRealStretch(const Path& path, double from, double to)
{
    Path out;
    double walked = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const XY& p = path[i];
        const XY& q = path[i + 1];
        const double d = std::hypot(q.first - p.first, q.second - p.second);
        const double next = walked + d;
        if (d > 0 && walked <= from && from < next)
            out.push_back(XY(p.first + (q.first - p.first) * (from - walked) / d,
                             p.second + (q.second - p.second) * (from - walked) / d));
        if (from < walked && walked < to && !out.empty() && out.back() != p)
            out.push_back(p);
        if (d > 0 && walked < to && to <= next) {
            out.push_back(XY(p.first + (q.first - p.first) * (to - walked) / d,
                             p.second + (q.second - p.second) * (to - walked) / d));
            break;
        }
        walked = next;
    }
    return out;
}

// The arc length along the closed path of the point nearest to `at` among
// the points more than `away` from arc length `s` along the ring.
double canalRealOpposite(const Path& ring, double s, double away, XY& at)
{
    const double length = canalRealLength(ring);
    const XY p = canalRealStretch(ring, s, s + 1e-6).front();
    double best = std::numeric_limits<double>::max();
    double bestS = 0;
    double walked = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const XY& a = ring[i];
        const XY& b = ring[i + 1];
        const double dx = b.first - a.first, dy = b.second - a.second;
        const double d = std::hypot(dx, dy);
        if (d > 0) {
            double t = ((p.first - a.first) * dx + (p.second - a.second) * dy) / (d * d);
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            const double along = walked + t * d;
            const double apart = std::fabs(along - s);
            const double cyclic = apart < length - apart ? apart : length - apart;
            const double dist = std::hypot(a.first + t * dx - p.first, a.second + t * dy - p.second);
            if (cyclic > away && dist < best) {
                best = dist;
                bestS = along;
                at = XY(a.first + t * dx, a.second + t * dy);
            }
        }
        walked += d;
    }
    return bestS;
}

struct CanalRealCut {
    XY a, b;
};

TEST(CanalRepairRealDataTest, RiverbankCutsAreClosedBankToBankWithoutCrossings)
{
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!reader.isOpen())
        GTEST_SKIP() << "no Liechtenstein waterways";
    std::vector<Path> lines;
    Path ring;
    for (int i = 0; i < reader.count(); ++i)
        for (const KernelTest::OwnedGeometry& g : reader.linesOf(i)) {
            Path path;
            for (const Geometries::Point& p : static_cast<const Geometries::LineString*>(g.get())->getPoints())
                path.emplace_back(p.getX(), p.getY());
            // The first riverbank outline is cut; the other lines stay.
            if (ring.empty() && reader.text(i, "waterway") == "riverbank" && path.front() == path.back())
                ring = path;
            else
                lines.push_back(path);
        }
    ASSERT_FALSE(ring.empty()) << "no closed riverbank outline";

    // Three places along the outline, each cut on this bank and on the
    // opposite one (the nearest point more than 2 km away along the
    // outline): six gaps of 4 m.
    const double length = canalRealLength(ring);
    std::vector<std::pair<double, double> > gaps;
    for (double share : {0.1, 0.2, 0.3}) {
        const double s = share * length;
        XY across;
        const double o = canalRealOpposite(ring, s, 2000, across);
        const XY here = canalRealStretch(ring, s, s + 1e-6).front();
        EXPECT_LT(std::hypot(across.first - here.first, across.second - here.second), 500) << "share " << share;
        gaps.emplace_back(s - kCanalCut / 2, s + kCanalCut / 2);
        gaps.emplace_back(o - kCanalCut / 2, o + kCanalCut / 2);
    }
    std::set<std::pair<double, double> > ordered(gaps.begin(), gaps.end());
    gaps.assign(ordered.begin(), ordered.end());
    ASSERT_GT(gaps.front().first, 0);
    ASSERT_LT(gaps.back().second, length);
    std::vector<CanalRealCut> cuts;
    for (std::size_t g = 0; g < gaps.size(); ++g) {
        ASSERT_TRUE(g == 0 || gaps[g - 1].second < gaps[g].first);
        cuts.push_back({canalRealStretch(ring, gaps[g].first - 1e-6, gaps[g].first).back(),
                        canalRealStretch(ring, gaps[g].second, gaps[g].second + 1e-6).front()});
        if (g + 1 < gaps.size())
            lines.push_back(canalRealStretch(ring, gaps[g].second, gaps[g + 1].first));
    }
    Path wrap = canalRealStretch(ring, gaps.back().second, length);
    const Path head = canalRealStretch(ring, 0, gaps.front().first);
    wrap.insert(wrap.end(), head.begin() + 1, head.end());
    lines.push_back(wrap);

    Algorithm::Topology topology;
    buildRealPaths(topology, lines);
    for (const CanalRealCut& cut : cuts) {
        ASSERT_NE(nodeAt(topology, cut.a), nullptr);
        ASSERT_NE(nodeAt(topology, cut.b), nullptr);
    }

    CanalGeoRepair repair;
    repair.setTopology(&topology);
    repair.setConnectDisEpsilon(5);
    repair.setCollinearAngleEpsilon(10 * M_PI / 180);
    repair.setCollinearLineDisEpsilon(1);
    repair.process();
    RecordProperty("links", static_cast<int>(repair.getInsertArcs().size()));

    auto at = [](const XY& p, const XY& q) { return std::hypot(p.first - q.first, p.second - q.second) <= 1e-6; };
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        std::size_t closing = 0, touching = 0;
        for (const Algorithm::TopoArc* link : repair.getInsertArcs()) {
            const Path path = pathOf(link);
            const bool a = at(path.front(), cuts[c].a) || at(path.back(), cuts[c].a);
            const bool b = at(path.front(), cuts[c].b) || at(path.back(), cuts[c].b);
            closing += a && b ? 1 : 0;
            touching += a != b ? 1 : 0;
        }
        EXPECT_EQ(closing, 1u) << "cut " << c;
        EXPECT_EQ(touching, 0u) << "cut " << c;
    }

    // No link meets another input line or another link in its interior.
    const ArcSnapTest::GeosContext geos;
    GEOSContextHandle_t h = geos.handle();
    std::vector<GEOSGeometry*> inputs;
    for (const Path& path : lines) {
        const Geometries::GeoVectorT<Geometries::Point> points = pointsOf(path);
        inputs.push_back(geos.line(std::vector<Geometries::Point>(points.begin(), points.end())));
    }
    std::vector<GEOSGeometry*> links;
    for (const Algorithm::TopoArc* link : repair.getInsertArcs())
        links.push_back(geos.line(link->getLineString()));
    std::size_t crossings = 0;
    for (std::size_t l = 0; l < links.size(); ++l) {
        for (GEOSGeometry* input : inputs)
            crossings += GEOSRelatePattern_r(h, links[l], input, "T********") == 1 ? 1 : 0;
        for (std::size_t k = l + 1; k < links.size(); ++k)
            crossings += GEOSRelatePattern_r(h, links[l], links[k], "T********") == 1 ? 1 : 0;
    }
    EXPECT_EQ(crossings, 0u);
    for (GEOSGeometry* g : inputs)
        GEOSGeom_destroy_r(h, g);
    for (GEOSGeometry* g : links)
        GEOSGeom_destroy_r(h, g);
    EXPECT_TRUE(consistent(topology));
}

} // namespace
} // namespace CanalRepairRealDataTesting
} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel

#endif
