// The arc editing on real data: the Liechtenstein land use with the main
// skeleton lines of its polygons as auxiliary lines, and the Czech cadastral
// parcels with their 2 m openings.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/arcedit/TopoArcSemanticShift.h>
#include <CartoKernel/arcedit/TopoSharpAngleProcess.h>

#include "arcedit/ArcEditTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace ArcEditTest;
using namespace Vel::KernelTest;
using Vel::Algorithm::PolygonSkeletonExtractor;
using Vel::CartoKernel::TopoArcSemanticShift;
using Vel::CartoKernel::TopoSharpAngleProcess;
using Vel::Geometries::Geometry;

// Both folders are required even though each test reads only one of them. A skip raised in SetUp
// keeps the test body from running, so the bodies open their layers without looking for the folder
// again.
class ArcEditRealDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::is_directory(sharedDataFolder("liechtenstein")) ||
            !std::filesystem::is_directory(sharedDataFolder("cadastre-cz")))
            GTEST_SKIP() << "no shared data at " << VEL_SHARED_DATA_DIR;
    }
};

TEST_F(ArcEditRealDataTest, LandUseTakesOverItsSkeletonLines)
{
    ShapeLayerReader reader(sharedDataFolder("liechtenstein"), "landuse");
    ASSERT_TRUE(reader.isOpen());
    const std::vector<std::pair<int, OwnedPolygon> > polygons = reader.polygons();
    ASSERT_GT(polygons.size(), 100u);
    std::vector<OwnedLine> skeletons;
    // The extractor hands back a raw pointer that the OwnedLine takes over. Polygons without a
    // skeleton line are left out, so an index into skeletons is not an index into polygons.
    for (const auto& entry : polygons)
        if (Vel::Geometries::LineString* line = PolygonSkeletonExtractor::extractMainSkeletonLine(entry.second.get(), true))
            skeletons.emplace_back(line);
    ASSERT_GT(skeletons.size(), 100u);

    // One run on a fresh topology: the positions in the arc list of the
    // processed arcs.
    auto run = [&]() {
        TopologyPtr topology(Topology::createTopology());
        for (const auto& entry : polygons)
            topology->addGeometry(entry.second.get(), entry.first, 0, 0, -1);
        // Skeleton lines enter on layer -1 with their index as id, while the land use sits on
        // layer 0 under its feature ids. The negative layer is the only thing that tells the two
        // apart later: it has to match setSplitLayerID below, and the checks on getLayerID() < 0
        // rely on it.
        for (std::size_t i = 0; i < skeletons.size(); ++i)
            topology->addGeometry(skeletons[i].get(), static_cast<int>(i), -1, 0, -1);
        topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);

        TopoArcSemanticShift shift;
        shift.setTopology(topology.get());
        shift.setSplitLayerID(-1);
        shift.setComplementary(true);
        EXPECT_TRUE(shift.process());

        // Each run allocates its own arcs, so pointers cannot be compared between runs. Places in
        // the arc list can, provided the cleanup orders the arcs the same way both times.
        std::map<const TopoArc*, std::size_t> position;
        for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i)
            position[topology->getTopoArc(i)] = i;
        // The set collapses duplicates, so an arc listed twice in getDealArcs makes the two sizes
        // differ.
        const std::set<const TopoArc*> dealt(shift.getDealArcs().begin(), shift.getDealArcs().end());
        EXPECT_EQ(dealt.size(), shift.getDealArcs().size()) << "an arc processed twice";
        std::size_t taken = 0;
        for (TopoArc* arc : topology->getTopoArcs()) {
            if (arc->getLayerID() < 0) {
                // Only arcs that nothing around decided keep a negative
                // layer: those given the default entity.
                EXPECT_EQ(entity(arc), std::make_pair(-1, -1));
                EXPECT_EQ(dealt.count(arc), 1u);
            }
            if (dealt.count(arc) != 0 && arc->getLayerID() >= 0)
                ++taken;
            // The common ids are a flat list of pairs with the layer first. Stepping by two reads
            // just the layers: {0, 12, -1, 3} passes at i = 0 and fails at i = 2. The bound i + 1
            // < size also copes with an empty list.
            for (std::size_t i = 0; i + 1 < arc->getCommonFIDs().size(); i += 2)
                EXPECT_GE(arc->getCommonFIDs()[i], 0) << "an auxiliary common pair left";
        }
        // The comparison is strict on an integer half: with 101 processed arcs the half is 50 and
        // at least 51 must have taken an entity. It also fails when nothing was processed, since 0
        // > 0 is false.
        EXPECT_GT(taken, dealt.size() / 2) << "most skeleton arcs take a land-use entity";
        std::vector<std::size_t> result;
        for (TopoArc* arc : shift.getDealArcs())
            result.push_back(position[arc]);
        return result;
    };
    // The second run must give the same arcs in the same order, not merely the same set, because
    // the vectors are compared element by element.
    const std::vector<std::size_t> first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(run(), first);
}

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers the repair runs some fifteen times slower: every
// fourth parcel keeps the run to seconds.
constexpr std::size_t kParcelStride = 4;
#else
// The stride also divides the minimum number of openings below: a stride of 4 asks for more than
// 125 instead of 500.
constexpr std::size_t kParcelStride = 1;
#endif

TEST_F(ArcEditRealDataTest, CadastreParcelsAgainstTheirOpenings)
{
    ShapeLayerReader reader(sharedDataFolder("cadastre-cz"), "parcely");
    ASSERT_TRUE(reader.isOpen());
    const std::vector<std::pair<int, OwnedPolygon> > parcels = reader.polygons();
    ASSERT_GT(parcels.size(), 600u);

    TopologyPtr topology(Topology::createTopology());
    topology->setFuzzyTolerance(0.001);
    std::size_t opened = 0, taken = 0;
    for (std::size_t i = 0; i < parcels.size(); i += kParcelStride) {
        const auto& entry = parcels[i];
        ++taken;
        // A parcel and its opening share the feature id and differ only in the layer, 1 for the
        // parcel and 0 for the opening. setStandardLayerID(1) below therefore names the parcels as
        // the standard.
        topology->addGeometry(entry.second.get(), entry.first, 1, 0, -1);
        // Shrinking by 1 and growing by 1 again removes whatever is narrower than 2. A strip 1.5
        // wide loses 1 from either side, so nothing is left to grow back.
        std::unique_ptr<Geometry, GeometryRelease> shrunk(
            Vel::GeosBridge::GeometryAlgo::buffer(entry.second.get(), -1.0));
        // A parcel that yields no opening stays in the topology and in taken; only opened leaves
        // it out.
        if (shrunk == nullptr)
            continue;
        std::unique_ptr<Geometry, GeometryRelease> opening(Vel::GeosBridge::GeometryAlgo::buffer(shrunk.get(), 1.0));
        if (opening == nullptr || Vel::GeosBridge::GeometryAlgo::getArea(opening.get()) <= 0.0)
            continue;
        topology->addGeometry(opening.get(), entry.first, 0, 0, -1);
        ++opened;
    }
    ASSERT_GT(opened, 500u / kParcelStride);
    topology->dealNodeArcTopology(kStepsWithFaces);

    TopoSharpAngleProcess process;
    process.setTopology(topology.get());
    process.setStandardLayerID(1);
    process.setAngleEpsilon(0.3);
    process.setDistanceEpsilon(1.0);
    // The units are calculated here just to show that the data gives the process something to do,
    // so that the checks after it do not pass on an untouched topology.
    EXPECT_FALSE(process.calcProcessUnits().empty());
    process.process();
    expectLinked(*topology);

    // The process works on arcs, so the face step is run once more and the polygons checked below
    // are built from the arcs as they are now.
    topology->dealNodeArcTopology(Vel::Algorithm::kStepFaces);
    ASSERT_GT(topology->getNetPolygonsSize(), taken);
    std::size_t invalid = 0;
    for (Vel::Algorithm::NetPolygon* face : topology->getNetPolygons()) {
        // A face without a polygon counts as invalid, and so does any isValid result other than 1.
        const Geometry* polygon = face->getPolygonWithIsland();
        if (polygon == nullptr || Vel::GeosBridge::GeometryAlgo::isValid(polygon) != 1)
            ++invalid;
    }
    EXPECT_EQ(invalid, 0u);
}

} // namespace

#endif
