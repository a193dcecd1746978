// The seam round trip on the Czech cadastral parcels: every parcel is cut by
// a 4 x 4 grid into one layer per cell, the pieces are built into one
// topology, and the seam split with the grid lines (buffered by 1 cm) as
// boundary zone and no roads joins them again: the faces are those of the
// uncut parcels, area for area.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/split/BoundarySplitSeam.h>

#include "split/GriddedParcels.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::Topology;
using CartoKernel::BoundarySplitSeam;

constexpr int kCells = 4;
constexpr double kSeamWidth = 0.01;
constexpr std::uint16_t kSteps = Algorithm::kStepsArcs | Algorithm::kStepFaces;

struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;

std::vector<double> faceAreas(Topology& topology)
{
    std::vector<double> areas;
    for (Algorithm::NetPolygon* face : topology.getNetPolygons()) {
        const double area = face->getPolygonWithIsland()->getAera();
        if (area > 0)
            areas.push_back(area);
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

TEST(BoundarySplitSeamRealData, GriddedParcelsJoinAgain)
{
    if (!std::filesystem::exists(KernelTest::sharedDataFolder("cadastre-cz") + "/parcely.shp"))
        GTEST_SKIP() << "no shared data";
    SplitTest::GriddedParcels grid = SplitTest::griddedParcels(kCells, kSeamWidth);
    ASSERT_FALSE(grid.parcels.empty());
    ASSERT_NE(nullptr, grid.zone);

    TopologyPtr whole(Topology::createTopology());
    for (std::size_t p = 0; p < grid.parcels.size(); ++p)
        SplitTest::addPolygons(*whole, grid.parcels[p].get(), static_cast<int>(p), 0);
    whole->dealNodeArcTopology(kSteps);
    const std::vector<double> expected = faceAreas(*whole);

    TopologyPtr cut(Topology::createTopology());
    for (const SplitTest::GridPiece& piece : grid.pieces)
        SplitTest::addPolygons(*cut, piece.geometry.get(), piece.id, piece.layer);
    cut->dealNodeArcTopology(kSteps);
    ASSERT_GT(cut->getNetPolygonsSize(), whole->getNetPolygonsSize());

    BoundarySplitSeam seam;
    seam.setTopology(cut.get());
    seam.setBoudaryBuffer(grid.zone.get());
    BoundarySplitSeam::ArcList pulled;
    seam.preProcess(pulled);
    EXPECT_TRUE(pulled.empty());
    seam.postProcess();

    const std::vector<double> found = faceAreas(*cut);
    ASSERT_EQ(expected.size(), found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(expected[i], found[i], 1e-9 * expected[i]) << i;
}

} // namespace

#endif
