// A long run of random edits on a topology of real layers: after every
// edit, completed through its own record, the topology is consistent and
// refers to nothing the record removed.

#include <RefineKernel/PointCut/PointCutTopoArc.h>
#include <RefineKernel/TopologyEdit/TopologyAggregate.h>
#include <RefineKernel/TopologyEdit/TopologyEdit.h>

#include "EditTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "RandomArcEdits.h"
#include "support/ShapeLayerReader.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <unistd.h>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using Geometries::Point;
using TestSupport::lineAcross;
using TestSupport::movedLine;
using TestSupport::pointOnArc;
using TestSupport::Random;

#if defined(__SANITIZE_ADDRESS__)
const int kEdits = 300;
// Each edit of the whole country's roads is checked against the whole
// topology: fewer of them under the sanitizers.
const int kRoadEdits = 100;
#else
const int kEdits = 1000;
const int kRoadEdits = 1000;
#endif

// A window over the middle of the country, so that a consistency check
// after every edit stays cheap.
const Geometries::Envelope kWindow(537000, 5210000, 545000, 5222000);

// The layers copied to a temporary folder first (opening a layer may write
// beside it), read within the window: each feature its own entity.
std::unique_ptr<Topology> buildWindow(const std::string& folder)
{
    std::unique_ptr<Topology> topology(new Topology());
    const struct {
        const char* name;
        int layerId;
        bool polygons;
    } layers[] = {{"roads", 1, false}, {"landuse", 2, true}, {"waterways", 3, false}};
    for (const auto& l : layers) {
        KernelTest::ShapeLayerReader layer(folder + "/" + l.name);
        if (!layer.isOpen())
            return nullptr;
        for (int i = 0; i < layer.count(); ++i) {
            if (l.polygons) {
                KernelTest::OwnedGeometry g = layer.polygon(i);
                if (g && kWindow.contain(g->getEnvelope()))
                    topology->addGeometry(g.get(), i, l.layerId, 0, -1);
            } else {
                for (const KernelTest::OwnedGeometry& g : layer.linesOf(i))
                    if (g && kWindow.contain(g->getEnvelope()))
                        topology->addGeometry(g.get(), i, l.layerId, 0, -1);
            }
        }
    }
    topology->dealNodeArcTopology(Algorithm::kStepsAll);
    return topology;
}

std::set<std::pair<int, int> > featuresOf(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs)
{
    std::set<std::pair<int, int> > features;
    for (TopoArc* arc : arcs)
        if (arc != nullptr)
            features.insert(std::make_pair(arc->getLayerID(), arc->getID()));
    return features;
}

bool haveSharedData()
{
    return std::filesystem::exists(KernelTest::sharedDataFolder("liechtenstein") + "/roads.shp");
}

// buildWindow over copies of the layers.
std::unique_ptr<Topology> windowTopology()
{
    const std::string source = KernelTest::sharedDataFolder("liechtenstein");
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vel-edit-real-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"roads", "landuse", "waterways"})
        for (const char* ext : {".shp", ".shx", ".dbf"})
            std::filesystem::copy_file(source + "/" + name + ext, folder / (std::string(name) + ext),
                                       std::filesystem::copy_options::overwrite_existing);
    std::unique_ptr<Topology> topology = buildWindow(folder.string());
    std::filesystem::remove_all(folder);
    return topology;
}

// Points cut in place give the topology and record that the general
// removal and insertion give: on, beside and at the vertices of random arcs,
// several on one arc.
TEST(EditRealDataTest, CutsInPlaceMatchTheGeneralUpdates)
{
    if (!haveSharedData())
        GTEST_SKIP() << "no shared data";
    TestSupport::TopologyShape shapes[2];
    std::vector<TestSupport::TopologyShape::Line> pieces[2];
    std::vector<TestSupport::TopologyShape::Line> cutArcs[2];
    std::size_t cut[2] = {};
    for (int inPlace = 0; inPlace < 2; ++inPlace) {
        SCOPED_TRACE(inPlace ? "in place" : "general updates");
        std::unique_ptr<Topology> topology = windowTopology();
        ASSERT_TRUE(topology);
        const Algorithm::AlgorithmVectorT<TopoArc*> before = topology->getTopoArcs();
        Random random(20261218);
        PointCutTopoArc cutter;
        cutter.setTopology(topology.get());
        cutter.setCutInPlace(inPlace == 1);
        const std::size_t arcs = topology->getTopoArcsSize();
        for (int i = 0; i < 150; ++i) {
            const TopoArc* arc = topology->getTopoArc(random.below(arcs));
            Point p = i % 5 == 4 ? arc->getPoint(arc->getPointsCount() / 2) : pointOnArc(arc, random, i % 2 ? 1e-9 : 0);
            cutter.addPoint(&p, false);
            if (i % 7 == 0) {
                // A second point on the same arc.
                p = pointOnArc(arc, random, 0.0);
                cutter.addPoint(&p, false);
            }
        }
        cutter.dealPtCut();
        TopoUpdateInfo info;
        cutter.getTopoUpdateInfo(info);
        cut[inPlace] = cutter.getCutCount();
        // Closed arcs (one node at both ends) take the general updates.
        if (inPlace) {
            EXPECT_GT(cutter.getCutsInPlace() * 10, cut[inPlace] * 9);
        }
        pieces[inPlace] = TestSupport::linesOf(*info.addedArcs);
        cutArcs[inPlace] = TestSupport::linesAmong(*info.removedArcs, before);
        EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
        shapes[inPlace] = TestSupport::shapeOf(*topology);
    }
    EXPECT_GT(cut[0], 150u);
    EXPECT_EQ(cut[0], cut[1]);
    EXPECT_TRUE(pieces[0] == pieces[1]);
    EXPECT_TRUE(cutArcs[0] == cutArcs[1]);
    EXPECT_TRUE(shapes[0] == shapes[1]);
}

// Single-arc edits through the topology's own updates and the point cutter,
// pseudo nodes joined or not at random: every record names exactly the arcs
// and faces its edit took out and made, and the topology stays consistent.
TEST(EditRealDataTest, RandomSingleArcEditsOnTheRoadsAreRecordedInFull)
{
    if (!haveSharedData())
        GTEST_SKIP() << "no shared data";
    std::unique_ptr<Topology> topology = TestSupport::roadsTopology();
    ASSERT_TRUE(topology);
    ASSERT_GT(topology->getTopoArcsSize(), 2000u);
    ASSERT_GT(topology->getNetPolygonsSize(), 100u);
    Random random(20261219);
    int counts[4] = {};
    for (int step = 0; step < kRoadEdits; ++step) {
        const std::size_t arcs = topology->getTopoArcsSize();
        ASSERT_GT(arcs, 0u);
        TopoArc* arc = topology->getTopoArc(random.below(arcs));
        const int kind = static_cast<int>(random.below(4));
        const bool join = random.below(2) == 0;
        ++counts[kind];
        SCOPED_TRACE("edit " + std::to_string(step) + " kind " + std::to_string(kind));
        const TestSupport::HeldEntities before = TestSupport::heldEntities(*topology);
        TopoUpdateInfo info;
        switch (kind) {
        case 0:
            info = topology->updateInsertArc(TopoArc::createArc(lineAcross(arc, random, 20.0), true), join);
            break;
        case 1:
            info = topology->updateModifyArc(arc, movedLine(arc, random), true, join);
            break;
        case 2:
            info = topology->updateRemoveArc(arc, join);
            break;
        default: {
            PointCutTopoArc cutter;
            cutter.setTopology(topology.get());
            cutter.setDeletePsudoNode(join);
            const Point p = pointOnArc(arc, random, random.below(2) == 0 ? 1e-9 : 0.0);
            cutter.addPoint(const_cast<Point*>(&p), false);
            cutter.dealPtCut();
            cutter.getTopoUpdateInfo(info);
            break;
        }
        }
        ASSERT_TRUE(TestSupport::completeAccountedEdit(*topology, info, before));
    }
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_GT(counts[kind], 0) << "kind " << kind;
}

TEST(EditRealDataTest, RandomEditsKeepTheTopologyConsistent)
{
    if (!haveSharedData())
        GTEST_SKIP() << "no shared data";
    std::unique_ptr<Topology> topology = windowTopology();
    ASSERT_TRUE(topology);
    ASSERT_GT(topology->getTopoArcsSize(), 500u);
    ASSERT_GT(topology->getNetPolygonsSize(), 20u);

    TopologyEdit edit;
    edit.setTopology(topology.get());
    TopologyAggregate aggregate;
    aggregate.setTopology(topology.get());
    Random random(20261217);
    int counts[7] = {};
    for (int step = 0; step < kEdits; ++step) {
        const std::size_t arcs = topology->getTopoArcsSize();
        const std::size_t faces = topology->getNetPolygonsSize();
        ASSERT_GT(arcs, 0u);
        TopoArc* arc = topology->getTopoArc(random.below(arcs));
        const int kind = static_cast<int>(random.below(7));
        ++counts[kind];
        SCOPED_TRACE("edit " + std::to_string(step) + " kind " + std::to_string(kind));
        const TestSupport::HeldEntities before = TestSupport::heldEntities(*topology);
        TopoUpdateInfo info;
        switch (kind) {
        case 0: // on an arc
        case 1: // 1e-9 beside an arc
        case 2: { // anywhere in the window
            const Point p = kind == 2 ? Point(kWindow.getMinX() + random.unit() * kWindow.getWidth(),
                                              kWindow.getMinY() + random.unit() * kWindow.getHeight())
                                      : pointOnArc(arc, random, kind == 1 ? 1e-9 : 0.0);
            info = edit.updateInsertNode(p, random.below(2) == 0);
            // Every piece stands for a feature of an arc that was cut.
            const auto cut = featuresOf(*info.removedArcs);
            for (const auto& feature : featuresOf(*info.addedArcs))
                EXPECT_EQ(1u, cut.count(feature)) << "layer " << feature.first << " id " << feature.second;
            break;
        }
        case 3:
            info = edit.updateRemoveArc(arc, random.below(2) == 0);
            break;
        case 4:
            info = edit.updateModifyArc(arc, movedLine(arc, random), true, false);
            break;
        case 5:
            if (faces == 0)
                continue;
            info = edit.updateInsertNetPolygon(topology->getNetPolygon(random.below(faces)), false);
            break;
        default: {
            // A face and the face across one of its arcs.
            if (faces == 0)
                continue;
            NetPolygon* face = topology->getNetPolygon(random.below(faces));
            if (face->getArcsSize() == 0)
                continue;
            TopoArc* side = face->getArc(random.below(face->getArcsSize()));
            NetPolygon* other = side->getLeftPolygon() == face ? side->getRightPolygon() : side->getLeftPolygon();
            if (other == nullptr || other == face)
                continue;
            TopologyAggregate::NetPolygonVector pair;
            pair.push_back(face);
            pair.push_back(other);
            info = aggregate.mergeNetPolygons(pair);
            break;
        }
        }
        EXPECT_TRUE(TestSupport::completeAccountedEdit(*topology, info, before));
    }
    for (int kind = 0; kind < 7; ++kind)
        EXPECT_GT(counts[kind], 0) << "kind " << kind;
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
