/*
 * Checks how TopologyStandardize finds the outer shells of a topology and sorts the faces inside
 * them into valid ones, second ones and nesting levels. Most tests build closed rings or shared
 * arcs, then run a helper that sets the options, finds the shells, maps islands to faces and
 * collects the answers as areas. That order matters, since the later queries use the shells and
 * the mapping. The remaining tests call the mapping queries and the static arc and entity helpers
 * directly.
 */
#include <Algorithm/topology/TopologyStandardize.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopologyUtil.h>

#include "topology/TopologyShapesTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;

namespace {

// The face of the topology whose outer ring has the area.
NetPolygon* faceOfArea(Topology& topology, double area)
{
    // The comparison is exact, which suits the whole-number coordinates used here. With equal
    // areas the first face wins, and null means that no face matched.
    for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i)
        if (topology.getNetPolygon(i)->getPolygon()->getAera() == area)
            return topology.getNetPolygon(i);
    return nullptr;
}

std::vector<double> areas(const AlgorithmVectorT<NetPolygon*>& faces)
{
    std::vector<double> out;
    for (const NetPolygon* f : faces)
        out.push_back(f->getPolygon()->getAera());
    return out;
}

// Closed rings as single arcs, one (layer id, id) each, then faces.
std::unique_ptr<Topology> ringTopology(const std::vector<std::pair<Coords, std::pair<int, int> > >& rings)
{
    std::unique_ptr<Topology> topology(new Topology());
    for (const auto& r : rings) {
        TopoArc* arc = new TopoArc(ringOf(r.first), true);
        arc->setLayerID(r.second.first);
        arc->setID(r.second.second);
        topology->addTopoArc(arc, false, -1, -1);
    }
    topology->buildTopoPolygon();
    return topology;
}

// What one run reports, with faces given by outline area. The levels are filled only for a run
// with hierarchy, one list per nesting depth from the outside in.
struct Result {
    bool answer;
    std::vector<double> valid;
    std::vector<double> second;
    std::vector<std::vector<double> > levels;
};

// Runs the whole sequence with a new TopologyStandardize, so options and mappings don't carry over
// between runs. Marks set on the faces themselves do stay with the topology.
Result standardize(Topology& topology, bool hierarchy, bool check = false,
                   const std::vector<std::pair<unsigned long long, int> >& kinds = {})
{
    TopologyStandardize s;
    s.setTopology(&topology);
    s.setIncludeHierarchy(hierarchy);
    s.setCheckValidHierarchy(check);
    // The pairs are split into two parallel lists, where equal positions belong together.
    AlgorithmVectorT<unsigned long long> ids;
    AlgorithmVectorT<int> kindList;
    for (const auto& k : kinds) {
        ids.push_back(k.first);
        kindList.push_back(k.second);
    }
    s.setLayerIDGeometryType(ids, kindList);
    s.findBoundaryIslands();
    s.mapIslandPolygonAndNetPolygon();
    AlgorithmVectorT<NetPolygon*> valid;
    AlgorithmVectorT<NetPolygon*> second;
    AlgorithmVectorT<unsigned long long> levels;
    Result r;
    r.answer = true;
    // The call stands before && so that it runs for each shell, even after an earlier one has
    // answered false. The answer is true only if every shell's is.
    for (IslandPolygon* shell : s.getBoundaryIslands())
        r.answer = s.getNetPolygonInBoundaryIsland(shell, valid, second, levels) && r.answer;
    // The areas are taken now because the same lists are cleared and reused below; valid and
    // second therefore hold the answers per shell, not those of the hierarchy query.
    r.valid = areas(valid);
    r.second = areas(second);
    if (hierarchy) {
        valid.clear();
        second.clear();
        // This call comes before the levels are read, as it works out the hierarchy that they
        // report.
        s.getValidNetPolygons(valid, second);
        for (std::uint64_t level = 0; level < s.getNetPolygonLayerCount(); ++level)
            r.levels.push_back(areas(s.getValidNetPolygons(level)));
        EXPECT_TRUE(s.getValidNetPolygons(s.getNetPolygonLayerCount()).empty());
    }
    return r;
}

// Three nested squares with areas 100, 36 and 4, so an area names its ring in the expectations.
const Coords kOuter = square(0, 0, 10);
const Coords kMiddle = square(2, 2, 6);
const Coords kInner = square(4, 4, 2);

} // namespace

TEST(TopologyStandardizeTest, OneSquareIsItsOwnShell)
{
    std::unique_ptr<Topology> topology = ringTopology({{kOuter, {0, 1}}});
    TopologyStandardize s;
    s.setTopology(topology.get());
    s.findBoundaryIslands();
    s.mapIslandPolygonAndNetPolygon();
    ASSERT_EQ(s.getBoundaryIslands().size(), 1u);
    IslandPolygon* shell = s.getBoundaryIslands()[0];
    // With a single ring, shell and face have the same boundary, so the lookup has to work both
    // ways: from the shell to the face, and from the face back to the shell.
    EXPECT_EQ(s.getIslandPolygonEqualNetPolygon(shell), topology->getNetPolygon(0));
    EXPECT_EQ(TopologyStandardize::findNetPolygonEqualIslandPolygon(topology.get(), topology->getNetPolygon(0)), shell);
    const Result r = standardize(*topology, false);
    EXPECT_EQ(r.valid, (std::vector<double>{100}));
    EXPECT_TRUE(r.second.empty());
}

TEST(TopologyStandardizeTest, HoleFilledByAFaceWithAndWithoutHierarchy)
{
    std::unique_ptr<Topology> topology = ringTopology({{kOuter, {0, 1}}, {kMiddle, {0, 2}}});
    // Without hierarchy the face in the hole is left out and only 100 is valid. With it, both
    // faces are valid, and 36 sits one level below 100.
    const Result flat = standardize(*topology, false);
    EXPECT_TRUE(flat.answer);
    EXPECT_EQ(flat.valid, (std::vector<double>{100}));
    const Result nested = standardize(*topology, true);
    EXPECT_EQ(nested.valid, (std::vector<double>{100, 36}));
    EXPECT_EQ(nested.levels, (std::vector<std::vector<double> >{{100}, {36}}));
}

TEST(TopologyStandardizeTest, HoleHoldingAFaceWithAHoleGoesToSecond)
{
    std::unique_ptr<Topology> topology =
        ringTopology({{kOuter, {0, 1}}, {kMiddle, {0, 2}}, {kInner, {0, 3}}});
    // The face filling the hole of the 100 face has a hole itself. Without hierarchy that is too
    // deep: the answer is false and the outer face lands in second instead of valid. With
    // hierarchy each face simply gets its own level.
    const Result flat = standardize(*topology, false);
    EXPECT_FALSE(flat.answer);
    EXPECT_TRUE(flat.valid.empty());
    EXPECT_EQ(flat.second, (std::vector<double>{100}));
    const Result nested = standardize(*topology, true);
    EXPECT_EQ(nested.levels, (std::vector<std::vector<double> >{{100}, {36}, {4}}));
}

TEST(TopologyStandardizeTest, ShellDividedIntoFacesIsFoundThroughSharedArcs)
{
    GeometryPtr a = own(polygon(square(0, 0, 1)));
    GeometryPtr b = own(polygon({{1, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 0}}));
    std::unique_ptr<Topology> topology = topologyOfPolygons({{a.get(), 1, 0, -1}, {b.get(), 2, 0, -1}});
    TopologyStandardize s;
    s.setTopology(topology.get());
    s.findBoundaryIslands();
    s.mapIslandPolygonAndNetPolygon();
    ASSERT_EQ(s.getBoundaryIslands().size(), 1u);
    // The shell is the 3 by 1 outline of both faces together. It equals neither of them, so the
    // lookup gives null and the faces must be found by the arcs they share with the shell.
    EXPECT_EQ(s.getIslandPolygonEqualNetPolygon(s.getBoundaryIslands()[0]), nullptr);
    AlgorithmVectorT<NetPolygon*> faces = s.getIslandPolygonContainNetPolygons(s.getBoundaryIslands()[0], true);
    std::vector<double> found = areas(faces);
    // Sorted because the order of the faces is not checked; the areas are 1 * 1 and 2 * 1.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<double>{1, 2}));
    EXPECT_EQ(standardize(*topology, false).valid.size(), 2u);
}

TEST(TopologyStandardizeTest, CheckedHierarchyKeepsOneFacePerFeature)
{
    // Feature (0, 1) owns the outer ring and the innermost one; (0, 2) the
    // middle ring. Of feature 1's faces, only the outermost stays valid.
    std::unique_ptr<Topology> topology =
        ringTopology({{kOuter, {0, 1}}, {kMiddle, {0, 2}}, {kInner, {0, 1}}});
    const Result r = standardize(*topology, true, true);
    // The third level still exists but is empty: a rejected face leaves its level in place, so the
    // level count keeps showing the depth of nesting.
    EXPECT_EQ(r.levels, (std::vector<std::vector<double> >{{100}, {36}, {}}));
    // The rejected face is marked with flag 0 on the face itself, while the kept face of the same
    // feature is not.
    EXPECT_TRUE(TopologyUtil::isTopoPolygonFlag(faceOfArea(*topology, 4), 0));
    EXPECT_FALSE(TopologyUtil::isTopoPolygonFlag(faceOfArea(*topology, 100), 0));
}

TEST(TopologyStandardizeTest, FacesClosedByLineLayersStayValid)
{
    // One face between two lines of layer 3 that no single feature owns.
    struct Case {
        // Pairs of layer id and geometry kind, as passed to setLayerIDGeometryType.
        std::vector<std::pair<unsigned long long, int> > kinds;
        bool valid;
    };
    // The lines have ids 1 and 2, so neither feature closes the face alone. It stays valid only
    // when layer 3 is registered with kind 1; kind 2 or no entry at all leaves the level empty.
    // Each case builds a new topology, so no face carries marks from the case before.
    for (const Case& c : std::vector<Case>{{{{3, 1}}, true}, {{{3, 2}}, false}, {{}, false}}) {
        Topology topology;
        addLine(topology, {{0, 0}, {1, 0}, {1, 1}}, 1, 3);
        addLine(topology, {{1, 1}, {0, 1}, {0, 0}}, 2, 3);
        topology.buildTopoPolygon();
        const Result r = standardize(topology, true, true, c.kinds);
        EXPECT_EQ(r.levels, (std::vector<std::vector<double> >{c.valid ? std::vector<double>{1} : std::vector<double>{}}));
    }
    // Kinds given in lists of different lengths are all dropped.
    TopologyStandardize s;
    // One id against two kinds. Had the first pair (3, 1) been kept, the face would be valid as in
    // the first case above, so the empty level shows that nothing was taken over.
    AlgorithmVectorT<unsigned long long> ids;
    ids.push_back(3);
    AlgorithmVectorT<int> kinds;
    kinds.push_back(1);
    kinds.push_back(1);
    s.setLayerIDGeometryType(ids, kinds);
    Topology topology;
    addLine(topology, {{0, 0}, {1, 0}, {1, 1}}, 1, 3);
    addLine(topology, {{1, 1}, {0, 1}, {0, 0}}, 2, 3);
    topology.buildTopoPolygon();
    s.setTopology(&topology);
    s.setIncludeHierarchy(true);
    s.setCheckValidHierarchy(true);
    s.findBoundaryIslands();
    s.mapIslandPolygonAndNetPolygon();
    AlgorithmVectorT<NetPolygon*> valid;
    AlgorithmVectorT<NetPolygon*> second;
    s.getValidNetPolygons(valid, second);
    ASSERT_EQ(s.getNetPolygonLayerCount(), 1u);
    EXPECT_TRUE(s.getValidNetPolygons(0).empty());
}

TEST(TopologyStandardizeTest, IslandsOfNoAreaAreNeverShells)
{
    // A closed arc that runs out and back along one line encloses nothing.
    std::unique_ptr<Topology> topology = ringTopology({{{{20, 0}, {22, 0}, {24, 0}, {20, 0}}, {0, 1}}});
    // The builder does produce an island for this arc, so it is the shell search that has to leave
    // it out. The assertion also guards the access to island 0 below.
    ASSERT_EQ(topology->getIslandPolygonsSize(), 1u);
    TopologyStandardize s;
    s.setTopology(topology.get());
    s.findBoundaryIslands();
    s.mapIslandPolygonAndNetPolygon();
    EXPECT_TRUE(s.getBoundaryIslands().empty());
    EXPECT_EQ(s.getIslandPolygonEqualNetPolygon(topology->getIslandPolygon(0)), nullptr);
}

TEST(TopologyStandardizeTest, ArcSharingAndOwnEntities)
{
    // Both rings carry layer 4 and id 9, so the entity lookup below can't tell them apart by
    // feature, only by arcs.
    std::unique_ptr<Topology> topology = ringTopology({{kOuter, {4, 9}}, {kMiddle, {4, 9}}});
    NetPolygon* outer = faceOfArea(*topology, 100);
    NetPolygon* middle = faceOfArea(*topology, 36);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(middle, nullptr);
    // The island in the outer face is made of the middle ring's arc. It therefore shares an arc
    // with the middle face but none with the outer face, whose own arcs are just its outline.
    IslandPolygon* hole = outer->getIslandPolygon(0);
    EXPECT_TRUE(TopologyStandardize::hasCommonArcBetweenTopoPolygon(middle, hole));
    EXPECT_FALSE(TopologyStandardize::hasCommonArcBetweenTopoPolygon(outer, hole));
    EXPECT_FALSE(TopologyStandardize::hasCommonArcBetweenTopoPolygon(outer, nullptr));
    // The same question asked with arc sets: an empty set shares nothing, and a set shares its
    // arcs with itself.
    TopologyStandardize::ArcSet holeArcs(hole->getTopoArcs().begin(), hole->getTopoArcs().end());
    EXPECT_TRUE(TopologyStandardize::hasCommonArcBetweenTopoPolygon(holeArcs, middle));
    EXPECT_FALSE(TopologyStandardize::hasCommonArcBetweenTopoPolygon(TopologyStandardize::ArcSet(), middle));
    TopologyStandardize::ArcSet outerArcs(outer->getTopoArcs().begin(), outer->getTopoArcs().end());
    EXPECT_FALSE(TopologyStandardize::hasCommonArcBetweenTopoPolygon(holeArcs, outerArcs));
    EXPECT_TRUE(TopologyStandardize::hasCommonArcBetweenTopoPolygon(holeArcs, holeArcs));

    int id = 0;
    int layer = 0;
    EXPECT_TRUE(TopologyStandardize::searchNetPolygonEntityInfoNoCommonArc(middle, id, layer));
    // The pair is compared as layer first, then id, matching the order in which the rings were
    // given.
    EXPECT_EQ(std::make_pair(layer, id), std::make_pair(4, 9));
    EXPECT_FALSE(TopologyStandardize::searchNetPolygonEntityInfoNoCommonArc(nullptr, id, layer));
    // A failed lookup overwrites the id with -1, so the 9 from the call before doesn't linger.
    EXPECT_EQ(id, -1);
    // The outer face has one hole, filled by a face without holes, so the nesting is shallow
    // enough for the answer to be true.
    EXPECT_TRUE(TopologyStandardize::findNetPolygonLessTwoLevel(topology.get(), outer));
}
