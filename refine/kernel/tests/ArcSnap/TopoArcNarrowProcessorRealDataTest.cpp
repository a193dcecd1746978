// Narrow double arcs on the Liechtenstein roads: every tenth road copied as
// a second feature 0.2 m beside itself, collapsed at epsilon 0.3 m. Each
// copy that pairs with its road ends on one arc with it, no copy is left
// beside its road between the same two nodes, and the topology is
// consistent.

#include <RefineKernel/ArcSnap/TopoArcNarrowProcessor.h>

#include "ArcSnapTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "ArcSnapGeos.h"
#include "ShiftedLines.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {
namespace {

const double kRoadEpsilon = 0.3;
const double kCopyShift = 0.2;

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build takes the roads that start in the southern quarter.
const int kRoadShare = 4;
#else
const int kRoadShare = 1;
#endif

std::vector<int> roadFeatures(const Algorithm::TopoArc* arc)
{
    std::vector<int> ids = {arc->getID()};
    const auto& pairs = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        ids.push_back(pairs[i + 1]);
    return ids;
}

bool roadCarries(const Algorithm::TopoArc* arc, int id)
{
    const std::vector<int> ids = roadFeatures(arc);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A copy as an arc of its own: the arc carries the copy of a road (feature
// roads + r) without the road itself.
bool roadCopyAlone(const Algorithm::TopoArc* arc, int roads)
{
    for (int id : roadFeatures(arc))
        if (id >= roads && !roadCarries(arc, id - roads))
            return true;
    return false;
}

TEST(TopoArcNarrowProcessorRealData, LiechtensteinRoadsLoseTheirShiftedCopies)
{
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!reader.isOpen())
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    // Road i keeps id i; the copy of road i takes id roads + i.
    const int roads = reader.count();
    std::vector<std::pair<int, std::vector<Geometries::Point> > > lines;
    for (int i = 0; i < roads; ++i)
        for (const KernelTest::OwnedGeometry& g : reader.linesOf(i)) {
            const auto* line = static_cast<const Geometries::LineString*>(g.get());
            lines.emplace_back(i, std::vector<Geometries::Point>(line->getPoints().begin(), line->getPoints().end()));
        }
    double band = 1e300;
    if (kRoadShare > 1) {
        std::vector<double> starts;
        for (const auto& line : lines)
            starts.push_back(line.second.front().getY());
        std::nth_element(starts.begin(), starts.begin() + starts.size() / kRoadShare, starts.end());
        band = starts[starts.size() / kRoadShare];
    }
    TopologyPtr topology(Algorithm::Topology::createTopology());
    for (const auto& line : lines) {
        const int i = line.first;
        const std::vector<Geometries::Point>& points = line.second;
        if (points.front().getY() >= band)
            continue;
        std::vector<std::vector<Geometries::Point> > versions = {points};
        if (i % 10 == 0)
            versions.push_back(lineBeside(points, kCopyShift));
        for (std::size_t v = 0; v < versions.size(); ++v) {
            Geometries::GeoVectorT<Geometries::Point> vertices;
            for (const Geometries::Point& p : versions[v])
                vertices.push_back(p);
            topology->addLineString(Geometries::GeometryFactory::createLineString(vertices), true,
                                    v == 0 ? i : roads + i, 0, 0, -1);
        }
    }
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);

    TopoArcNarrowProcessor processor;
    processor.setTopology(topology.get());
    processor.setDistanceEpsilon(kRoadEpsilon);
    ASSERT_TRUE(processor.processDoubtablePos());
    // The roads whose copy pairs with them.
    std::set<int> paired;
    for (const TopoArcNarrowProcessor::ArcPair& pair : processor.getNarrowArcPairs()) {
        const int a = pair.first->getID();
        const int b = pair.second->getID();
        if (std::abs(a - b) == roads)
            paired.insert(std::min(a, b));
    }
    EXPECT_GT(paired.size(), 200u / kRoadShare);
    ASSERT_TRUE(processor.dealProcessUnits());
    EXPECT_TRUE(consistentTopology(*topology));

    // The arcs of each feature.
    std::map<int, std::vector<const Algorithm::TopoArc*> > arcsOf;
    for (const Algorithm::TopoArc* arc : topology->getTopoArcs())
        for (int id : roadFeatures(arc))
            arcsOf[id].push_back(arc);
    for (int road : paired) {
        bool together = false;
        for (const Algorithm::TopoArc* arc : arcsOf[road])
            if (roadCarries(arc, roads + road))
                together = true;
        EXPECT_TRUE(together) << "road " << road << " and its copy lie on no arc together";
    }

    // No copy left as an arc of its own beside another between the same
    // two nodes, within 3 m (Hausdorff distance) of it.
    const GeosContext geos;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<const Algorithm::TopoArc*> > between;
    for (const Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        std::uint64_t s = arc->getStartNode()->getSerial();
        std::uint64_t e = arc->getEndNode()->getSerial();
        between[std::make_pair(std::min(s, e), std::max(s, e))].push_back(arc);
    }
    std::size_t copiesBeside = 0;
    for (const auto& entry : between) {
        const auto& arcs = entry.second;
        for (std::size_t i = 0; i < arcs.size(); ++i)
            for (std::size_t j = i + 1; j < arcs.size(); ++j) {
                if (!roadCopyAlone(arcs[i], roads) && !roadCopyAlone(arcs[j], roads))
                    continue;
                GEOSGeometry* a = geos.line(arcs[i]->getLineString());
                GEOSGeometry* b = geos.line(arcs[j]->getLineString());
                double distance = 0.0;
                GEOSHausdorffDistance_r(geos.handle(), a, b, &distance);
                if (distance <= 10.0 * kRoadEpsilon) {
                    ++copiesBeside;
                    ADD_FAILURE() << "arcs of roads " << arcs[i]->getID() << " and " << arcs[j]->getID() << " ("
                                  << arcs[i]->getPointsCount() << " and " << arcs[j]->getPointsCount()
                                  << " vertices, " << arcs[i]->getLineString()->getLength() << " and "
                                  << arcs[j]->getLineString()->getLength() << " m) lie " << distance
                                  << " m apart between the same nodes, from (" << arcs[i]->getStartPoint().getX()
                                  << ", " << arcs[i]->getStartPoint().getY() << ")";
                }
                GEOSGeom_destroy_r(geos.handle(), a);
                GEOSGeom_destroy_r(geos.handle(), b);
            }
    }
    EXPECT_EQ(copiesBeside, 0u);
}

} // namespace
} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel

#endif
