/*
 * Checks how the static attribution searches work out which features a group of arcs, or the ring
 * of a face, stands for. An arc carries (layer id, feature id) keys from its own ids, its common
 * pairs and, for some searches, its link pairs; a search intersects, unites or counts these keys
 * over the arcs given. The first three tests set the keys by hand on loose arcs, and the last one
 * gets them by building a topology from nested polygons.
 */
#include <Algorithm/topology/TopologyEntityBuild.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>

#include "topology/TopologyShapesTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;

namespace {

typedef TopologyEntityBuild Build;

// Owns the arcs made for one test.
struct ArcSet {
    // These arcs are put in no topology, so they are destroyed here. Lists made from them borrow
    // the pointers and must not be used after the set has gone.
    ~ArcSet()
    {
        for (TopoArc* a : arcs)
            TopoArc::destroyArc(a);
    }
    // An arc with its own (layer id, id) and flattened common and link pairs.
    TopoArc* make(int layerId, int id, std::vector<int> common = {}, std::vector<int> link = {}, int nameId = -1)
    {
        // The count of arcs made so far gives the end point its y, so no two arcs of a set
        // coincide: the first ends at (1, 0), the second at (1, 1).
        TopoArc* arc = TopoArc::createArc(line({{0, 0}, {1, static_cast<double>(arcs.size())}}), true);
        arc->setLayerID(layerId);
        arc->setID(id);
        arc->setNameID(nameId);
        // Pairs are flattened with the layer first: {1, 3} is feature 3 of layer 1, although make
        // takes the layer and id of the arc itself as separate arguments.
        for (int v : common)
            arc->getCommonFIDs().push_back(v);
        for (int v : link)
            arc->getLinkFIDs().push_back(v);
        arcs.push_back(arc);
        return arc;
    }
    std::vector<TopoArc*> arcs;
};

AlgorithmVectorT<TopoArc*> list(std::initializer_list<TopoArc*> arcs)
{
    AlgorithmVectorT<TopoArc*> out;
    for (TopoArc* a : arcs)
        out.push_back(a);
    return out;
}

std::vector<int> ints(const AlgorithmVectorT<int>& v)
{
    return std::vector<int>(v.begin(), v.end());
}

} // namespace

TEST(TopologyAttributionTest, CommonEntityOfArcs)
{
    ArcSet s;
    // As (layer, feature) keys, own holds (0, 7), shared holds (0, 7) and (1, 3), crossLayer holds
    // (2, 5) and (1, 9), and stranger holds (4, 4).
    TopoArc* own = s.make(0, 7);
    TopoArc* shared = s.make(0, 7, {1, 3});
    TopoArc* crossLayer = s.make(2, 5, {1, 9});
    TopoArc* stranger = s.make(4, 4);
    struct Case {
        const char* name;
        AlgorithmVectorT<TopoArc*> arcs;
        bool found;
        int featureId;
        int layerId;
    };
    // Keys are ordered by layer before feature, so crossLayer alone answers (1, 9) and not (2, 5),
    // though 9 is greater than 5.
    const std::vector<Case> cases = {
        {"one feature, one arc also shared", list({own, shared}), true, 7, 0},
        {"smallest key of a single arc", list({crossLayer}), true, 9, 1},
        {"nothing in common", list({own, stranger}), false, -1, -1},
        // The smallest set need not come first, and every arc, the first
        // included, must hold its keys.
        {"smallest set after a larger one", list({shared, crossLayer, own}), false, -1, -1},
        {"smallest set last, held by all", list({shared, shared, own}), true, 7, 0},
        {"first arc lacks the smallest set's key", list({crossLayer, own, shared}), false, -1, -1},
        {"empty list", list({}), false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start at 0, a value that no failing case expects, so the -1 found
        // afterwards must have been written by the search itself.
        int featureId = 0;
        int layerId = 0;
        EXPECT_EQ(Build::searchArcsEntityInfo(c.arcs, featureId, layerId), c.found);
        EXPECT_EQ(featureId, c.featureId);
        EXPECT_EQ(layerId, c.layerId);
    }

    // With (0, 7) left out the pair has nothing else in common; a single
    // shared arc has its other feature.
    int f = 0;
    int l = 0;
    EXPECT_FALSE(Build::searchArcsEntityInfo1(list({own, shared}), 7, 0, f, l));
    EXPECT_EQ(f, -1);
    EXPECT_TRUE(Build::searchArcsEntityInfo1(list({shared}), 7, 0, f, l));
    EXPECT_EQ(f, 3);
    EXPECT_EQ(l, 1);
    // The first arc must hold the key that is left out.
    EXPECT_FALSE(Build::searchArcsEntityInfo1(list({stranger, shared}), 7, 0, f, l));

    // When no key is found the second pair of outputs keeps its value, here 42, whereas the search
    // for a single key sets its outputs to -1.
    int f2 = 42;
    int l2 = 42;
    EXPECT_FALSE(Build::searchArcsEntityInfo2(list({own, stranger}), f, l, f2, l2));
    EXPECT_EQ(f2, 42);
    EXPECT_EQ(l2, 42);
    // An arc with two keys fills both pairs in key order, (0, 7) and then (1, 3).
    EXPECT_TRUE(Build::searchArcsEntityInfo2(list({shared}), f, l, f2, l2));
    EXPECT_EQ(std::make_pair(l, f), std::make_pair(0, 7));
    EXPECT_EQ(std::make_pair(l2, f2), std::make_pair(1, 3));

    // The key must be held by all the arcs: (1, 3) fails because own lacks it. An empty list
    // answers false, not true for want of a counterexample.
    EXPECT_TRUE(Build::findArcsEntityInfo(list({own, shared}), 7, 0));
    EXPECT_FALSE(Build::findArcsEntityInfo(list({own, shared}), 3, 1));
    EXPECT_FALSE(Build::findArcsEntityInfo(list({}), 7, 0));
}

TEST(TopologyAttributionTest, AllCommonEntitiesAndShares)
{
    ArcSet s;
    TopoArc* a = s.make(0, 1, {0, 2});
    TopoArc* b = s.make(0, 2, {}, {5, 6});
    AlgorithmVectorT<int> ids;
    AlgorithmVectorT<int> layers;
    AlgorithmVectorT<double> shares;
    // Arc A holds keys (0, 1) and (0, 2), arc B (0, 2) and (5, 6): (0, 2)
    // is held by both, the others by half.
    EXPECT_TRUE(Build::searchArcsEntityInfos(list({a, b}), ids, layers, shares));
    // The full share comes first, and the two halves follow in key order. A share is the number of
    // arcs holding the key over the number given, so (0, 1) has 1 / 2.
    EXPECT_EQ(ints(ids), (std::vector<int>{2, 1, 6}));
    EXPECT_EQ(ints(layers), (std::vector<int>{0, 0, 5}));
    EXPECT_EQ(std::vector<double>(shares.begin(), shares.end()), (std::vector<double>{1.0, 0.5, 0.5}));

    ids.clear();
    layers.clear();
    // Without the shares argument, just the keys held by both arcs come back, so (0, 1) and (5, 6)
    // drop out.
    EXPECT_TRUE(Build::searchArcsEntityInfos(list({a, b}), ids, layers));
    EXPECT_EQ(ints(ids), (std::vector<int>{2}));
    ids.clear();
    layers.clear();
    // The possible keys are the union over the arcs, in key order and with (0, 2) listed once.
    Build::searchArcsPossibleEntityInfo(list({a, b}), ids, layers);
    EXPECT_EQ(ints(ids), (std::vector<int>{1, 2, 6}));
    EXPECT_EQ(ints(layers), (std::vector<int>{0, 0, 5}));

    ids.clear();
    layers.clear();
    shares.clear();
    EXPECT_TRUE(Build::searchArcsEntityInfos(list({b}), ids, layers, shares));
    EXPECT_EQ(std::vector<double>(shares.begin(), shares.end()), (std::vector<double>{1.0, 1.0}));
}

TEST(TopologyAttributionTest, SingleArcsAndLayerTests)
{
    ArcSet s;
    TopoArc* arc = s.make(3, 8, {1, 4}, {7, 2}, 11);
    // Shared names are flattened like the common pairs, so these two pushes add name 20 for layer
    // 1. The arc's own name 11 goes with its own layer 3.
    arc->getSharedNameIDs().push_back(1);
    arc->getSharedNameIDs().push_back(20);
    AlgorithmVectorT<int> values;
    AlgorithmVectorT<int> layers;
    Build::searchArcEntityInfo(arc, values, layers);
    EXPECT_EQ(ints(values), (std::vector<int>{4, 8, 2}));
    EXPECT_EQ(ints(layers), (std::vector<int>{1, 3, 7}));
    values.clear();
    layers.clear();
    Build::searchArcEntityNameInfo(arc, values, layers);
    EXPECT_EQ(ints(values), (std::vector<int>{20, 11}));
    EXPECT_EQ(ints(layers), (std::vector<int>{1, 3}));
    // A null arc adds nothing and clears nothing: the two names of the call before are still
    // there.
    Build::searchArcEntityInfo(nullptr, values, layers);
    EXPECT_EQ(values.size(), 2u);

    // Layer 7 is held only in the link FIDs.
    EXPECT_FALSE(Build::hasTargetLayerID(arc, 7, false));
    EXPECT_TRUE(Build::hasTargetLayerID(arc, 7, true));
    EXPECT_TRUE(Build::hasTargetLayerID(arc, 1, false));
    // The comparison is strict, so the arc's own layer 3 is not more than 3; layer 7 from the link
    // pair counts once links are included.
    EXPECT_FALSE(Build::hasMoreLayerID(arc, 3, false));
    EXPECT_TRUE(Build::hasMoreLayerID(arc, 3, true));
    EXPECT_TRUE(Build::hasLessLayerID(arc, 2, false));
    EXPECT_FALSE(Build::hasLessLayerID(arc, 1, true));
    EXPECT_FALSE(Build::hasTargetLayerID(nullptr, 3, true));
}

TEST(TopologyAttributionTest, FacesOfSharedRingsAlsoAskTheirIslands)
{
    // Feature 1 (layer 0) has a hole that feature 2 (layer 5) fills; the
    // hole's ring is one arc owned by feature 1 and shared with feature 2.
    GeometryPtr outer = own(polygon(square(0, 0, 10), {square(4, 4, 2)}));
    GeometryPtr island = own(polygon(square(4, 4, 2)));
    GeometryPtr lake = own(polygon(square(4.5, 4.5, 1)));
    std::unique_ptr<Topology> topology =
        topologyOfPolygons({{outer.get(), 1, 0, -1}, {island.get(), 2, 5, -1}, {lake.get(), 3, 6, -1}});
    ASSERT_EQ(topology->getNetPolygonsSize(), 3u);
    const NetPolygon* filled = nullptr;
    const NetPolygon* plain = nullptr;
    for (std::size_t i = 0; i < topology->getNetPolygonsSize(); ++i) {
        const NetPolygon* face = topology->getNetPolygon(i);
        const double area = face->getPolygon()->getAera();
        // The area is that of the shell without its islands: 2 x 2 = 4, where cutting out the lake
        // would leave 3. The coordinates are exact in binary, so comparing with == works.
        if (area == 4.0)
            filled = face;
        if (area == 1.0)
            plain = face;
    }
    ASSERT_NE(filled, nullptr);
    ASSERT_NE(plain, nullptr);
    // The ring alone stands for (0, 1) and (5, 2); the lake's ring, an
    // island of the face owned by feature 3 alone, leaves nothing in common.
    int f = 0;
    int l = 0;
    EXPECT_FALSE(Build::searchNetPolygonEntityInfo(filled, f, l));
    EXPECT_EQ(f, -1);
    int f1 = 0;
    int l1 = 0;
    // Leaving out (0, 1) gives (5, 2), a key the lake's ring does not hold, so this answer comes
    // from the face's own ring.
    EXPECT_TRUE(Build::searchNetPolygonEntityInfo1(filled, 1, 0, f1, l1));
    EXPECT_EQ(std::make_pair(l1, f1), std::make_pair(5, 2));
    EXPECT_TRUE(Build::searchNetPolygonEntityInfo(plain, f, l));
    EXPECT_EQ(std::make_pair(l, f), std::make_pair(6, 3));
    EXPECT_TRUE(Build::findNetPolygonEntityInfo(plain, 3, 6));
    EXPECT_FALSE(Build::findNetPolygonEntityInfo(nullptr, 3, 6));
    EXPECT_FALSE(Build::searchNetPolygonEntityInfo(nullptr, f, l));
    AlgorithmVectorT<int> ids;
    AlgorithmVectorT<int> layers;
    // The lake's feature 3 is absent, as the possible keys are taken from the face's own ring and
    // not from its islands.
    Build::searchPossibleTopoPolygonEntityInfo(filled, ids, layers);
    EXPECT_EQ(ints(ids), (std::vector<int>{1, 2}));
}
