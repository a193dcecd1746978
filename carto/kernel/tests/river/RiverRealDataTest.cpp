// The river system of Liechtenstein: the river, stream, canal, drain and
// ditch lines noded into a topology, their arcs oriented from the northern
// end of the Rhine, written as river trees and rebuilt from what was written.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include "river/RiverTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>

namespace {

using namespace RiverTest;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;
using Vel::KernelTest::OwnedGeometry;
using Vel::KernelTest::ShapeLayerReader;
using Vel::KernelTest::sharedDataFolder;

// A river and its branches as text, branches of a side sorted, so that
// trees compare whatever order their branch lists were built in.
std::string treeText(const River* river)
{
    // A river with reaches 4 and 7 and no branches reads "(4 7 [][][])"; a left branch with reach
    // 9 makes it "(4 7 [(9 [][][])][][])". Reach order within a river is kept, so a difference
    // there still shows.
    std::string text = "(";
    for (const Reach* reach : river->reaches)
        text += std::to_string(reach->arc->getID()) + " ";
    const std::vector<River*>* sides[3] = {&river->relation.leftBranches, &river->relation.rightBranches,
                                           &river->relation.parallelBranches};
    for (const std::vector<River*>* side : sides) {
        std::vector<std::string> branches;
        for (const River* branch : *side)
            branches.push_back(treeText(branch));
        std::sort(branches.begin(), branches.end());
        // Brackets are written for an empty side too, otherwise a left branch would read the same
        // as a right one.
        text += "[";
        for (const std::string& branch : branches)
            text += branch;
        text += "]";
    }
    return text + ")";
}

// SetUp() builds one noded topology with the names and the outlet; addArcs() then feeds it
// unchanged to as many simplifiers as a test needs.
class RiverRealData : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::is_directory(sharedDataFolder("liechtenstein")))
            GTEST_SKIP() << "no shared data at " << VEL_SHARED_DATA_DIR;
        ShapeLayerReader layer(sharedDataFolder("liechtenstein"), "waterways");
        ASSERT_TRUE(layer.isOpen());
        const std::set<std::string> kinds = {"river", "stream", "canal", "drain", "ditch"};
        m_topology.reset(Topology::createTopology());
        // Lower than any real coordinate, so the first end of a matching Rhine line is taken; the
        // strict comparison below keeps the earlier of two equally northern ends.
        double north = -1e300;
        for (int i = 0; i < layer.count(); ++i) {
            if (kinds.count(layer.text(i, "waterway")) == 0)
                continue;
            // Names are indexed by layer record. Records skipped by kind leave empty strings, so
            // the index stays equal to the id given to addGeometry().
            m_names.resize(i + 1);
            m_names[i] = layer.text(i, "name");
            for (const OwnedGeometry& line : layer.linesOf(i)) {
                m_topology->addGeometry(line.get(), i, 0, 0, -1);
                const Vel::Geometries::LineString* l = static_cast<const Vel::Geometries::LineString*>(line.get());
                if (m_names[i] == "Rhein" && layer.text(i, "waterway") == "river")
                    for (const Point& end : {l->getStart(), l->getEnd()})
                        if (end.getY() > north) {
                            north = end.getY();
                            m_outlet = end;
                        }
            }
        }
        // Without a matching Rhine line north is still -1e300 and m_outlet was not set, so the
        // test stops here.
        ASSERT_GT(north, 0.0);
        m_topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);
        ASSERT_GT(m_topology->getTopoArcsSize(), 50u);
    }

    // The arcs as disorder reaches, numbered by their place in the topology.
    void addArcs(RiverSystemSimplifier& rivers) const
    {
        for (std::size_t i = 0; i < m_topology->getTopoArcsSize(); ++i) {
            const TopoArc* arc = m_topology->getTopoArc(i);
            // The arc's own id looks up the name of its source record, while the reach gets the
            // arc's place i as its id, because several arcs can come from one record.
            rivers.addDisorderReach(arc->getLineString(), false, m_names[arc->getID()].c_str(), static_cast<int>(i), 0);
        }
        Vel::Geometries::GeoVectorT<Point> outlets;
        outlets.push_back(m_outlet);
        rivers.orderReaches(outlets, 1.0);
    }

    struct TopologyRelease {
        void operator()(Topology* t) const { Topology::destroyTopology(t); }
    };
    std::unique_ptr<Topology, TopologyRelease> m_topology;
    // Indexed by layer record, not by an arc's place in the topology.
    std::vector<std::string> m_names;
    Point m_outlet;
};

TEST_F(RiverRealData, EveryReachLiesInOneRiverAndTheTreesReadBack)
{
    RiverSystemSimplifier first;
    addArcs(first);
    first.structureOut();
    RiverSystemSimplifier second;
    addArcs(second);
    // The second run starts from the same arcs and must give the same rows in the same order.
    second.structureOut();
    const std::vector<Row> rows = writtenRows(first);
    EXPECT_EQ(writtenRows(second), rows);

    // Each reach written once, under one river.
    std::set<int> written;
    for (const Row& row : rows)
        EXPECT_TRUE(written.insert(std::get<0>(row)).second) << "reach " << std::get<0>(row) << " twice";
    // With no id written twice, equal counts mean that no reach was left out.
    EXPECT_EQ(written.size(), first.getReaches().size());

    // Where the network above a reach is a tree, its depth degree counts the sources there.
    std::size_t treeReaches = 0;
    // Walks upstream from each reach with a stack, counting the reaches that have nothing above
    // them. Two sources joining into a reach give 1 + 1 + 0 = 2.
    for (const Reach* reach : first.getReaches()) {
        std::unordered_set<const Reach*> above;
        std::vector<const Reach*> stack(1, reach);
        bool tree = true;
        int sources = 0;
        while (!stack.empty() && tree) {
            const Reach* at = stack.back();
            stack.pop_back();
            // A reach met twice means a braid or a cycle, and a start brother means a split;
            // either ends the walk, which also keeps it from circling forever.
            tree = above.insert(at).second && at->startBrothers.empty();
            sources += at->upReaches.empty() ? 1 : 0;
            stack.insert(stack.end(), at->upReaches.begin(), at->upReaches.end());
        }
        if (!tree)
            continue;
        ++treeReaches;
        EXPECT_EQ(reach->depthDegree, sources) << "reach " << reach->arc->getID();
    }
    // Guards against a check that passes because nearly every reach was skipped: of 101 reaches at
    // least 51 must be compared.
    EXPECT_GT(treeReaches, first.getReaches().size() / 2);

    RiverSystemSimplifier rebuilt;
    for (std::size_t i = 0; i < first.getStructuredReachCount(); ++i) {
        const RiverSystemSimplifier::StructuredReach record = first.getStructuredReach(i);
        // Passing false has the line copied, so first keeps its own lines and can still be
        // compared below.
        rebuilt.addStructuredReach(record.line, record.properties, false);
    }
    rebuilt.structureIn();
    // The loop indexes both lists with the same i, so a difference in size has to stop the test.
    // Rivers are compared by position, which requires the rebuilt main rivers to come back in
    // their written order.
    ASSERT_EQ(rebuilt.getRivers().size(), first.getRivers().size());
    for (std::size_t i = 0; i < first.getRivers().size(); ++i)
        EXPECT_EQ(treeText(rebuilt.getRivers()[i]), treeText(first.getRivers()[i])) << "river " << i;
}

} // namespace

#endif
