// Net-polygon annexing: shared arcs, removal through the incremental
// update, and the rewriting of entity information.

#include <CartoKernel/aggregate/PolygonAnnex.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/PolygonCovertTopoArc.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/Point.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using CartoKernel::PolygonAnnex;
using RepairTest::wkt;

// The features go in under this one layer, and the helpers below match on layer and id together,
// so an equal id in another layer does not count as the same entity.
constexpr int kLayer = 5;

// A topology from createTopology has to go back through destroyTopology, not plain delete. Held in
// the unique_ptr, it is also released when a failed ASSERT leaves the test early.
struct TopologyDeleter {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Topology, TopologyDeleter> TopologyPtr;

struct Feature {
    int id;
    const char* wkt;
};

// Shared boundaries become single arcs carrying every owner.
TopologyPtr buildTopology(const std::vector<Feature>& features)
{
    Algorithm::PolygonCovertTopoArc converter;
    // The parsed geometry is a temporary that is gone when the statement ends, so the converter
    // may use the pointer only during the call. Splitting waits until the loop is over, because an
    // arc can carry both owners only if both features are already in.
    for (const Feature& feature : features)
        converter.addGeometry(wkt(feature.wkt).get(), feature.id, kLayer, 0, -1);
    converter.split();
    TopologyPtr topology(Topology::createTopology());
    // The loop takes each slot by reference so that it can be nulled before the topology receives
    // the arc. That way the converter's list and the topology never both hold the same arc, and
    // the clear afterwards drops only null slots.
    for (TopoArc*& arc : converter.getResult()) {
        TopoArc* taken = arc;
        arc = nullptr;
        topology->addTopoArc(taken, false, -1, -1);
    }
    converter.getResult().clear();
    topology->dealNodeArcTopology(0xFF);
    topology->buildTopoPolygon();
    return topology;
}

// Finds a face by its entity and returns null if none matches. The two locals start at -1 again
// for each face, so a face whose search sets nothing cannot match on values left by the one
// before. A face without a known entity has to be looked up with faceAt.
NetPolygon* faceOf(Topology& topology, int id)
{
    for (NetPolygon* face : topology.getNetPolygons()) {
        int faceId = -1;
        int layer = -1;
        Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(face, faceId, layer);
        if (faceId == id && layer == kLayer)
            return face;
    }
    return nullptr;
}

// Returns the first face holding the point, or null. Callers pass points well inside a face, such
// as (1.5, 0.5), since a point on a shared edge could leave the answer to the order of the faces.
NetPolygon* faceAt(Topology& topology, double x, double y)
{
    for (NetPolygon* face : topology.getNetPolygons())
        if (face->containPoint(Geometries::Point(x, y)))
            return face;
    return nullptr;
}

// Whether the arc carries the feature as its own id or in a list.
bool carries(const TopoArc* arc, int id)
{
    if (arc->getID() == id && arc->getLayerID() == kLayer)
        return true;
    // Both lists are flat runs of layer, id, layer, id, hence the step of two and the k + 1 bound,
    // which also ignores an odd last value. In {5, 1, 6, 2} a search for id 2 fails, because its
    // pair belongs to layer 6.
    for (const Algorithm::AlgorithmVectorT<int>* pairs : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t k = 0; k + 1 < pairs->size(); k += 2)
            if ((*pairs)[k] == kLayer && (*pairs)[k + 1] == id)
                return true;
    return false;
}

// Testing the end points alone is not enough: the run along A's three outer sides also starts and
// ends at x = 1. Asking for exactly two points leaves the straight shared edge. The exact
// comparison works because the coordinates are small whole numbers.
TopoArc* verticalArcAt(Topology& topology, double x)
{
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getStartPoint().getX() == x && arc->getEndPoint().getX() == x &&
            arc->getPointsCount() == 2)
            return arc;
    return nullptr;
}

// Unit squares: the first three stand in a row and share the edges x = 1 and x = 2, while the last
// meets the first only in the point (0 1).
const char* kA = "POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))";
const char* kB1 = "POLYGON ((1 0, 2 0, 2 1, 1 1, 1 0))";
const char* kB2 = "POLYGON ((2 0, 3 0, 3 1, 2 1, 2 0))";
const char* kCorner = "POLYGON ((-1 1, 0 1, 0 2, -1 2, -1 1))";

TEST(PolygonAnnexTest, NodeContactAnnexesNothing)
{
    TopologyPtr topology = buildTopology({{1, kA}, {4, kCorner}});
    ASSERT_EQ(topology->getNetPolygonsSize(), 2u);
    // Taken before the attempt, so that a refused annex can be shown to leave the arcs as they
    // were.
    const std::size_t arcs = topology->getTopoArcsSize();
    PolygonAnnex annex;
    annex.setTopology(topology.get());
    annex.setAnnexNetPolygon(faceOf(*topology, 1));
    annex.addAnnexedNetPolygon(faceOf(*topology, 4));
    EXPECT_FALSE(annex.annex());
    EXPECT_EQ(topology->getNetPolygonsSize(), 2u);
    EXPECT_EQ(topology->getTopoArcsSize(), arcs);

    PolygonAnnex empty;
    EXPECT_FALSE(empty.annex()) << "no topology";
    empty.setTopology(topology.get());
    empty.setAnnexNetPolygon(faceOf(*topology, 1));
    EXPECT_FALSE(empty.annex()) << "nothing to annex";
}

TEST(PolygonAnnexTest, MultipleAnnexMergesAChainIntoTheAnnexingEntity)
{
    // B2 touches only B1: the arcs A-B1 and B1-B2 both go.
    TopologyPtr topology = buildTopology({{1, kA}, {2, kB1}, {3, kB2}});
    ASSERT_EQ(topology->getNetPolygonsSize(), 3u);
    PolygonAnnex annex;
    annex.setTopology(topology.get());
    annex.setAnnexNetPolygon(faceOf(*topology, 1));
    annex.addAnnexedNetPolygon(faceOf(*topology, 2));
    annex.addAnnexedNetPolygon(faceOf(*topology, 3));
    ASSERT_TRUE(annex.annex());
    ASSERT_EQ(topology->getNetPolygonsSize(), 1u);
    EXPECT_EQ(faceOf(*topology, 1), topology->getNetPolygon(0));
    // Three unit squares give 3.0. A face that had swallowed only its direct neighbour would give
    // 2.0.
    EXPECT_NEAR(RepairTest::area(topology->getNetPolygon(0)->getPolygonWithIsland()), 3.0, 1e-9);
    for (const TopoArc* arc : topology->getTopoArcs()) {
        // The outer arcs of the absorbed squares survive in the merged outline, so their records
        // must have been rewritten as well.
        EXPECT_FALSE(carries(arc, 2));
        EXPECT_FALSE(carries(arc, 3));
    }
}

TEST(PolygonAnnexTest, SingleAnnexRewritesOnlyAKnownEntity)
{
    // The middle face between A and B2 is annexed to A. Bars above and below
    // close it; without a feature of its own no owner is common to its arcs,
    // its entity is unknown and its arc to B2 keeps its records.
    const char* top = "POLYGON ((0 1, 3 1, 3 2, 0 2, 0 1))";
    const char* bottom = "POLYGON ((0 -1, 3 -1, 3 0, 0 0, 0 -1))";
    struct Case {
        const char* name;
        std::vector<Feature> features;
        bool rewritten;
    };
    const Case cases[] = {
        {"known entity", {{1, kA}, {2, kB1}, {3, kB2}, {8, top}, {9, bottom}}, true},
        {"unknown entity", {{1, kA}, {3, kB2}, {8, top}, {9, bottom}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = buildTopology(c.features);
        ASSERT_EQ(topology->getNetPolygonsSize(), 5u);
        // Looked up by position, because in the second case no id leads to this face.
        NetPolygon* middle = faceAt(*topology, 1.5, 0.5);
        ASSERT_NE(middle, nullptr);
        PolygonAnnex annex;
        annex.setTopology(topology.get());
        annex.setAnnexNetPolygon(faceOf(*topology, 1));
        annex.addAnnexedNetPolygon(middle);
        ASSERT_TRUE(annex.annex());
        EXPECT_EQ(topology->getNetPolygonsSize(), 4u);
        NetPolygon* merged = faceAt(*topology, 0.5, 0.5);
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged, faceAt(*topology, 1.5, 0.5));
        EXPECT_NEAR(RepairTest::area(merged->getPolygonWithIsland()), 2.0, 1e-9);
        const TopoArc* towardB2 = verticalArcAt(*topology, 2);
        ASSERT_NE(towardB2, nullptr);
        // This arc separates the middle face from B2. With a known entity its record of 2 turns
        // into 1. With an unknown one there was no record to replace, so the arc carries 3 but not
        // 1.
        EXPECT_EQ(carries(towardB2, 1), c.rewritten);
        EXPECT_FALSE(carries(towardB2, 2));
        EXPECT_TRUE(carries(towardB2, 3));
    }
}

TEST(PolygonAnnexTest, ReplaceArcEntityInfoRewritesIdAndBothLists)
{
    struct Case {
        int ownId;
        int expectedId;
    };
    // The arc's own id follows the same rule as the lists: 9 is not the replaced id and stays, 2
    // becomes 1.
    for (const Case& c : {Case{9, 9}, Case{2, 1}}) {
        SCOPED_TRACE(c.ownId);
        std::unique_ptr<TopoArc> arc(new TopoArc(c.ownId, kLayer, 0, -1));
        // Three pairs, of which only (5, 2) may change: (6, 2) has the right id in another layer,
        // and (5, 3) has the right layer but another id.
        for (int v : {kLayer, 2, 6, 2, kLayer, 3})
            arc->getCommonFIDs().push_back(v);
        for (int v : {kLayer, 2})
            arc->getLinkFIDs().push_back(v);
        PolygonAnnex::replaceArcEntityInfo(arc.get(), 2, kLayer, 1, kLayer);
        EXPECT_EQ(arc->getID(), c.expectedId);
        EXPECT_EQ(std::vector<int>(arc->getCommonFIDs().begin(), arc->getCommonFIDs().end()),
                  (std::vector<int>{kLayer, 1, 6, 2, kLayer, 3}));
        EXPECT_EQ(std::vector<int>(arc->getLinkFIDs().begin(), arc->getLinkFIDs().end()),
                  (std::vector<int>{kLayer, 1}));
    }
    // A null arc must be accepted; the call passes simply by returning.
    PolygonAnnex::replaceArcEntityInfo(nullptr, 2, kLayer, 1, kLayer);
}

TEST(PolygonAnnexTest, SharedArcQueries)
{
    TopologyPtr topology = buildTopology({{1, kA}, {2, kB1}, {3, kB2}});
    NetPolygon* a = faceOf(*topology, 1);
    NetPolygon* b1 = faceOf(*topology, 2);
    NetPolygon* b2 = faceOf(*topology, 3);
    PolygonAnnex::ArcList arcs;
    // A ends at x = 1 and B2 begins at x = 2, so the pair has no arc in common and the list stays
    // empty.
    PolygonAnnex::getNetPolygonSharedArcs(a, b2, arcs);
    EXPECT_TRUE(arcs.empty());
    PolygonAnnex::getNetPolygonSharedArcs(a, b1, arcs);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0], verticalArcAt(*topology, 1));

    PolygonAnnex::NetPolygonList neighbours;
    Algorithm::AlgorithmVectorT<PolygonAnnex::ArcList> arcLists;
    // Asked for one face alone, the query finds its neighbours itself: A on the left and B2 on the
    // right, with one arc list for each. The outer sides of B1 add no entry.
    PolygonAnnex::getNetPolygonSharedArcs(b1, neighbours, arcLists);
    EXPECT_EQ(neighbours.size(), 2u);
    EXPECT_EQ(arcLists.size(), 2u);

    // Every arc between two listed faces, once from each side.
    arcs.clear();
    PolygonAnnex::NetPolygonList all;
    for (NetPolygon* face : {a, b1, b2})
        all.push_back(face);
    // Two shared arcs, each met from both of its faces, make four entries, so the result holds
    // duplicates.
    PolygonAnnex::getNetPolygonSharedArcs(all, arcs);
    EXPECT_EQ(arcs.size(), 4u);
}

} // namespace
