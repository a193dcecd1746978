// Doubtful positions of the Liechtenstein roads and waterways in one
// topology, snapped away at 0.5 m in plain and in speed mode, and the result
// judged with GEOS: no position is left, the topology is consistent, no two
// arcs cross in their interiors, every vertex stays within 5 epsilon of the
// input lines and the total length barely changes.

#include <RefineKernel/ArcSnap/TopoArcProcessor.h>

#include "ArcSnapTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "ArcSnapGeos.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build reads the southern eighth of the data: a band keeps
// whole neighbourhoods, where the near misses lie.
const std::size_t kShare = 8;
#else
const std::size_t kShare = 1;
#endif

const double kDataEpsilon = 0.5;

typedef std::vector<Geometries::Point> Path;

// The roads (layer 0) and waterways (layer 1); with kShare above 1 those
// that start in the southern band holding 1 / kShare of the lines.
std::vector<std::pair<Path, int> > readLines()
{
    std::vector<std::pair<Path, int> > lines;
    const char* layers[2] = {"roads", "waterways"};
    for (int layer = 0; layer < 2; ++layer) {
        KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), layers[layer]);
        if (!reader.isOpen())
            return {};
        for (int i = 0; i < reader.count(); ++i)
            for (const KernelTest::OwnedGeometry& g : reader.linesOf(i)) {
                const auto* line = static_cast<const Geometries::LineString*>(g.get());
                lines.emplace_back(Path(line->getPoints().begin(), line->getPoints().end()), layer);
            }
    }
    if (kShare > 1 && !lines.empty()) {
        std::vector<double> starts;
        for (const auto& line : lines)
            starts.push_back(line.first.front().getY());
        std::nth_element(starts.begin(), starts.begin() + starts.size() / kShare, starts.end());
        const double band = starts[starts.size() / kShare];
        std::vector<std::pair<Path, int> > kept;
        for (const auto& line : lines)
            if (line.first.front().getY() < band)
                kept.push_back(line);
        lines.swap(kept);
    }
    return lines;
}

TopologyPtr buildOf(const std::vector<std::pair<Path, int> >& lines)
{
    TopologyPtr topology(Algorithm::Topology::createTopology());
    int id = 0;
    for (const auto& line : lines) {
        Geometries::GeoVectorT<Geometries::Point> points;
        for (const Geometries::Point& p : line.first)
            points.push_back(p);
        topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, id++, line.second, 0,
                                -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    return topology;
}

double totalLength(Algorithm::Topology& topology)
{
    double length = 0.0;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        length += arc->getLineString()->getLength();
    return length;
}

// The pairs of arcs whose interiors meet (relate pattern T********).
std::size_t interiorCrossings(Algorithm::Topology& topology, const GeosContext& geos)
{
    const auto& arcs = topology.getTopoArcs();
    std::unordered_map<const Algorithm::TopoArc*, GEOSGeometry*> shapes;
    for (const Algorithm::TopoArc* arc : arcs)
        shapes[arc] = geos.line(arc->getLineString());
    std::size_t crossings = 0;
    for (Algorithm::TopoArc* arc : arcs) {
        for (Algorithm::TopoArc* other : topology.searchTopoArcs(arc->getEnvelope())) {
            if (other->getSerial() <= arc->getSerial())
                continue;
            if (GEOSRelatePattern_r(geos.handle(), shapes[arc], shapes[other], "T********") == 1)
                ++crossings;
        }
    }
    for (auto& entry : shapes)
        GEOSGeom_destroy_r(geos.handle(), entry.second);
    return crossings;
}

// The largest distance of an arc vertex from the input lines.
double farthestVertex(Algorithm::Topology& topology, const std::vector<std::pair<Path, int> >& input,
                      const GeosContext& geos)
{
    GEOSContextHandle_t h = geos.handle();
    std::vector<GEOSGeometry*> parts;
    for (const auto& line : input)
        parts.push_back(geos.line(line.first));
    GEOSGeometry* all =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, all);
    double farthest = 0.0;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, arc->getPoint(i).getX(), arc->getPoint(i).getY());
            double d = 0.0;
            if (GEOSPreparedDistance_r(h, prepared, point, &d) == 1)
                farthest = std::max(farthest, d);
            GEOSGeom_destroy_r(h, point);
        }
    }
    GEOSPreparedGeom_destroy_r(h, prepared);
    GEOSGeom_destroy_r(h, all);
    return farthest;
}

TEST(TopoArcProcessorRealData, LiechtensteinRoadsAndWaterwaysLeaveNoNearMiss)
{
    const std::vector<std::pair<Path, int> > input = readLines();
    if (input.empty())
        GTEST_SKIP() << "the Liechtenstein roads and waterways are not available";
    const GeosContext geos;
    for (bool speed : {false, true}) {
        SCOPED_TRACE(speed ? "speed mode" : "plain mode");
        TopologyPtr topology = buildOf(input);
        const double lengthBefore = totalLength(*topology);
        const std::size_t before = freshPositions(*topology, kDataEpsilon);
        // Real near misses, not a few.
        EXPECT_GT(before, 40u / kShare);
        ASSERT_TRUE(snapsClean(*topology, kDataEpsilon, speed));
        EXPECT_EQ(interiorCrossings(*topology, geos), 0u);
        EXPECT_LE(farthestVertex(*topology, input, geos), 5 * kDataEpsilon);
        const double lengthAfter = totalLength(*topology);
        EXPECT_LT(std::fabs(lengthAfter - lengthBefore), 0.001 * lengthBefore);
    }
}

} // namespace
} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel

#endif
