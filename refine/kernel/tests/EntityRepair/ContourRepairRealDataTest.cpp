// The contour repair on 20 m contours of an SRTM tile, 2 m cut out of the
// middle of every fifth line, repaired at 5 m.

#include <RefineKernel/EntityRepair/ContourGeoRepair.h>

#include "EntityRepairTestSupport.h"
#include "MiddleCut.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_SRTM_CONTOURS)
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <map>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RepairTest {
namespace ContourRepairRealDataTesting {
namespace {

// The sanitizer build runs every fourth line only (the commit's noding of
// long contour arcs is slow there).
#if defined(VEL_ARCHOOK_SANITIZED)
const std::size_t kContourSample = 4;
#else
// With 1 no line is skipped. The least number of cuts the test asks for is divided by this value,
// so both must change together.
const std::size_t kContourSample = 1;
#endif

// The line at index i has ID i + 1 in the topology, and `elevations` is keyed by that ID. Anything
// that adds or reorders lines must keep the two in step.
struct CutContours {
    std::vector<Path> lines;
    ContourGeoRepair::ElevationMap elevations;
    std::vector<MiddleCut> cuts;
};

// Returns no lines if the layer cannot be opened, which the test turns into a skip instead of a
// failure.
CutContours cutContours()
{
    CutContours contours;
    KernelTest::ShapeLayerReader reader(VEL_TEST_SRTM_CONTOURS);
    if (!reader.isOpen())
        return contours;
    // `read` counts every line met and drives the sampling; `index` counts only the lines kept and
    // drives the cutting.
    std::size_t index = 0;
    std::size_t read = 0;
    for (int i = 0; i < reader.count(); ++i) {
        const double elevation = reader.number(i, "ELEV");
        for (const KernelTest::OwnedGeometry& g : reader.linesOf(i)) {
            if (read++ % kContourSample != 0)
                continue;
            const Geometries::LineString& line = static_cast<const Geometries::LineString&>(*g);
            Path path;
            for (const Geometries::Point& p : line.getPoints())
                path.emplace_back(p.getX(), p.getY());
            MiddleCut cut;
            const bool closed = path.front() == path.back();
            if (index++ % 5 == 0 && !closed && cutMiddle(path, 2, 0, cut)) {
                contours.lines.push_back(cut.first);
                // The size after the push is the ID of the first half. If six lines were stored
                // before, the halves become 7 and 8: 7 is entered here, 8 by the shared statement
                // after the branches.
                contours.elevations[static_cast<int>(contours.lines.size())] = elevation;
                contours.lines.push_back(cut.second);
                contours.cuts.push_back(cut);
            } else {
                contours.lines.push_back(path);
            }
            contours.elevations[static_cast<int>(contours.lines.size())] = elevation;
        }
    }
    return contours;
}

// Builds a new topology on each call, so the test can repeat the repair from the same input.
std::unique_ptr<Algorithm::Topology> buildContours(const CutContours& contours)
{
    std::unique_ptr<Algorithm::Topology> topology(new Algorithm::Topology());
    topology->setFuzzyTolerance(0.01);
    int id = 0;
    for (const Path& path : contours.lines) {
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString(pointsOf(path));
        // IDs start at 1 and follow the order of `lines`, matching the keys of the elevation map;
        // the layer is 1.
        topology->addGeometry(line, ++id, 1, 0, -1);
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    topology->dealNodeArcTopology(kBuildSteps);
    return topology;
}

// Hands the links back as plain coordinates, since the repair object ends with this function and
// links of two different topologies have to be compared.
std::vector<Path> repairContours(Algorithm::Topology& topology, const CutContours& contours)
{
    ContourGeoRepair repair;
    repair.setTopology(&topology);
    repair.setConnectDisEpsilon(5);
    // The empty first table stands for layer 0, which puts the contours' elevations at index 1,
    // their layer.
    repair.setElevationInfos({{}, contours.elevations});
    repair.process();
    std::vector<Path> links;
    for (const Algorithm::TopoArc* arc : repair.getInsertArcs())
        links.push_back(pathOf(arc));
    return links;
}

std::size_t contourJunctions(Algorithm::Topology& topology)
{
    std::size_t count = 0;
    for (const Algorithm::TopoNode* node : topology.getTopoNodes())
        count += node->getArcSpokeSize() >= 3 ? 1 : 0;
    return count;
}

TEST(ContourRepairRealDataTest, EveryCutIsClosedWithinOneElevation)
{
    const CutContours contours = cutContours();
    if (contours.lines.empty())
        GTEST_SKIP() << "no SRTM contours";
    // Guards against passing with hardly anything cut: at least 16 cuts on the full data, 4 when
    // every fourth line is read.
    ASSERT_GE(contours.cuts.size(), 16u / kContourSample);
    RecordProperty("cuts", static_cast<int>(contours.cuts.size()));
    std::unique_ptr<Algorithm::Topology> topology = buildContours(contours);
    // Has to be counted before the repair, which changes this same topology.
    const std::size_t junctionsBefore = contourJunctions(*topology);
    const std::vector<Path> links = repairContours(*topology, contours);
    RecordProperty("links", static_cast<int>(links.size()));

    // Looks for exactly one link between the two ends of each cut. The total number of links is
    // only recorded, so links closing other gaps in the data are allowed.
    for (const MiddleCut& cut : contours.cuts) {
        std::size_t joining = 0;
        for (const Path& link : links)
            joining += samePath({cut.a, cut.b}, link) ? 1 : 0;
        EXPECT_EQ(joining, 1u) << "cut at (" << cut.a.first << ", " << cut.a.second << ")";
    }
    // Every link's sources carry the elevation of the link's own identity.
    for (const auto& entry : topology->getIntersectArcInfos()) {
        // The first part of the key is the line ID. at() throws on an ID without elevation, so an
        // unknown identity fails the test too.
        const double elevation = contours.elevations.at(entry.first.first);
        for (const auto& source : entry.second)
            EXPECT_EQ(contours.elevations.at(source.first), elevation);
    }
    // Contours never meet: a link across another line would leave a node
    // of three or more spokes.
    EXPECT_EQ(contourJunctions(*topology), junctionsBefore);
    EXPECT_TRUE(consistent(*topology));

    // A second run from a new build must give the same links in the same order, with coordinates
    // equal to the last bit of comparison, not within a tolerance.
    std::unique_ptr<Algorithm::Topology> again = buildContours(contours);
    EXPECT_EQ(repairContours(*again, contours), links);
}

} // namespace
} // namespace ContourRepairRealDataTesting
} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel

#endif
