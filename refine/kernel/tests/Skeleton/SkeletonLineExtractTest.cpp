/*
 * Runs the extraction of skeleton lines, either from the flagged triangles of a polygon's
 * triangulation or from lines handed in directly, and checks the outcome. An extractor gets its
 * inputs through setters, process() builds arcs in the extractor's topology, and the result is one
 * geometry whose parts linesOf() lists. A run over a triangulation may change it, so tests that
 * need an untouched one build their own from the same polygon. Other tests cover what survives
 * reset(), a second run or a failing run, and the recording of removed arcs.
 */
#include <RefineKernel/Skeleton/SkeletonLineExtract.h>

#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using SkeletonTest::linesOf;
using SkeletonTest::makeLine;
using SkeletonTest::makePolygon;
using SkeletonTest::tShape;
using SkeletonTest::triangulate;

// Two copies would both free the one topology, so copying must stay unavailable.
static_assert(!std::is_copy_constructible<SkeletonLineExtract>::value, "owns its topology");
static_assert(!std::is_copy_assignable<SkeletonLineExtract>::value, "owns its topology");

// Takes a snapshot by value of each triangle's type and flag, in list order. Two equal snapshots
// therefore also mean the same number of triangles.
std::vector<std::pair<unsigned char, bool>> marksOf(const Algorithm::DelaunayTopology& triangulation)
{
    std::vector<std::pair<unsigned char, bool>> marks;
    for (const Algorithm::TriTopoPolygon* t : triangulation.getTriTopoPolygons())
        marks.emplace_back(t->getType(), t->getFlag());
    return marks;
}

// Opens the batch edits of the branch passes to the tests.
class ExtractWithEdits : public SkeletonLineExtract {
public:
    using SkeletonLineExtract::updateRemoveArc;
};

TEST(SkeletonLineExtract, DefaultModeWithoutGeneratorSkipsShortcutAndLongEdgeStep)
{
    auto polygon = tShape();
    auto generate = triangulate(polygon.get());
    SkeletonLineExtract extract;
    // The default is checked first because the rest of the test relies on it: no generator is set,
    // and the run must still succeed with the triangulation alone.
    ASSERT_EQ(extract.getModeStyle(), 3);
    extract.setDelaunayTopology(generate->getDelaunayTopology());
    EXPECT_TRUE(extract.process());
    const auto lines = linesOf(extract.getResultSkeletonLines());
    // Three branches meet at the junction.
    EXPECT_EQ(lines.size(), 3u);
    // Several arcs come back as a multi-line; a single arc comes back as a plain line, as the test
    // with given lines shows.
    EXPECT_EQ(extract.getResultSkeletonLines()->getGeometryType(), Geometries::GeometryType_MultiLineString);
}

TEST(SkeletonLineExtract, ModeStyleZeroLeavesTheTriangulationToTheMarks)
{
    auto polygon = tShape();
    auto withMode = triangulate(polygon.get());
    // The second triangulation is for the run with mode style 0, so that neither run sees what the
    // other did to its triangles.
    auto without = triangulate(polygon.get());
    const std::size_t built = without->getDelaunayTopology()->getTriTopoPolygonSize();

    SkeletonLineExtract extract;
    extract.setModeStyle(0);
    extract.setTriangleGenerate(without.get());
    extract.setDelaunayTopology(without->getDelaunayTopology());
    EXPECT_TRUE(extract.process());
    // A generator is set, yet with mode style 0 it must not be used to rebuild: the triangle count
    // stays as built.
    EXPECT_EQ(without->getDelaunayTopology()->getTriTopoPolygonSize(), built);
    // The run leaves its trace in the triangulation's mode, unlike a run over given lines, which
    // must not touch it.
    EXPECT_NE(without->getDelaunayTopology()->getTriangleSkeletonMode() & 0x08, 0);

    // With bit 0 the long-edge step may rebuild the same triangulation in
    // place; the run still gives its three branches.
    SkeletonLineExtract longEdges;
    longEdges.setModeStyle(1);
    longEdges.setTriangleGenerate(withMode.get());
    longEdges.setDelaunayTopology(withMode->getDelaunayTopology());
    EXPECT_TRUE(longEdges.process());
    EXPECT_EQ(linesOf(longEdges.getResultSkeletonLines()).size(), 3u);
}

TEST(SkeletonLineExtract, GivenLinesAreNodedAsTheyAreAndTheMarksStay)
{
    auto polygon = tShape();
    auto generate = triangulate(polygon.get());
    // Given lines take the place of the triangles even though a triangulation is set, so its marks
    // and mode are compared with their state before the runs. Both cases can share one
    // triangulation for the same reason.
    const auto before = marksOf(*generate->getDelaunayTopology());
    const unsigned char modeBefore = generate->getDelaunayTopology()->getTriangleSkeletonMode();

    const struct {
        std::vector<SkeletonTest::Corners> lines;
        std::size_t arcs;
        Geometries::GeometryType type;
    } cases[] = {
        {{{{0, 5}, {100, 5}}}, 1, Geometries::GeometryType_LineString},
        // Two crossing lines are cut at their crossing into four arcs.
        {{{{0, 5}, {100, 5}}, {{50, 0}, {50, 60}}}, 4, Geometries::GeometryType_MultiLineString},
    };
    for (const auto& c : cases) {
        SkeletonLineExtract extract;
        extract.setDelaunayTopology(generate->getDelaunayTopology());
        for (const auto& corners : c.lines)
            extract.addSourceSkeletonLine(makeLine(corners), true);
        // A null line is skipped: the arc counts below hold in spite of it.
        extract.addSourceSkeletonLine(nullptr, false);
        EXPECT_TRUE(extract.process());
        ASSERT_NE(extract.getResultSkeletonLines(), nullptr);
        EXPECT_EQ(extract.getResultSkeletonLines()->getGeometryType(), c.type);
        EXPECT_EQ(linesOf(extract.getResultSkeletonLines()).size(), c.arcs);
        EXPECT_EQ(marksOf(*generate->getDelaunayTopology()), before);
        EXPECT_EQ(generate->getDelaunayTopology()->getTriangleSkeletonMode(), modeBefore);
    }
}

TEST(SkeletonLineExtract, NothingToWalkGivesFalseAndNoResult)
{
    auto polygon = tShape();
    {
        SkeletonLineExtract extract;
        // With neither a triangulation nor given lines, the run has no input at all.
        EXPECT_FALSE(extract.process());
        EXPECT_EQ(extract.getResultSkeletonLines(), nullptr);
    }
    {
        auto generate = triangulate(polygon.get());
        // With the flags cleared and mode style 0, the triangulation is there but offers nothing
        // to follow. That must also give false and no result, not an empty geometry.
        for (Algorithm::TriTopoPolygon* t : generate->getDelaunayTopology()->getTriTopoPolygons())
            t->setFlag(false);
        SkeletonLineExtract extract;
        extract.setModeStyle(0);
        extract.setDelaunayTopology(generate->getDelaunayTopology());
        EXPECT_FALSE(extract.process());
        EXPECT_EQ(extract.getResultSkeletonLines(), nullptr);
    }
}

TEST(SkeletonLineExtract, ResetKeepsParametersAndTopologyObject)
{
    auto polygon = tShape();
    auto first = triangulate(polygon.get());
    // The run after the reset gets its own triangulation, as the first has already been through a
    // run.
    auto second = triangulate(polygon.get());
    SkeletonLineExtract extract;
    extract.setModeStyle(1);
    extract.setFuzzyTolerance(0.01);
    extract.setIntersectionEpsilon(1e-7);
    extract.setRedundancyVertexTolerance(0.02);
    extract.setTShapeLength(5);
    extract.setCrossLength(6);
    extract.setBendRatio(0.8);
    extract.setRecordRemoveArc(true);
    extract.addRistrictPoint(Geometries::Point(1, 1));
    extract.setDelaunayTopology(first->getDelaunayTopology());
    ASSERT_TRUE(extract.process());
    // The pointer is kept to show that the topology is emptied in place and not replaced, so that
    // a caller holding it can go on using it.
    Algorithm::Topology* topology = extract.getTopology();
    ASSERT_NE(topology, nullptr);

    // Inputs and results go: the result, the triangulation pointer, the source lines and the
    // restrict points. The parameters set above stay, and the topology keeps its fuzzy tolerance
    // while losing its arcs.
    extract.reset();
    EXPECT_EQ(extract.getResultSkeletonLines(), nullptr);
    EXPECT_EQ(extract.getDelaunayTopology(), nullptr);
    EXPECT_TRUE(extract.getSourceSkeletonLines().empty());
    EXPECT_TRUE(extract.getRistrictPoints().empty());
    EXPECT_EQ(extract.getTopology(), topology);
    EXPECT_EQ(topology->getTopoArcsSize(), 0u);
    EXPECT_EQ(topology->getFuzzyTolerance(), 0.01);
    EXPECT_EQ(extract.getModeStyle(), 1);
    EXPECT_EQ(extract.getFuzzyTolerance(), 0.01);
    EXPECT_EQ(extract.getIntersectionEpsilon(), 1e-7);
    EXPECT_EQ(extract.getRedundancyVertexTolerance(), 0.02);
    EXPECT_EQ(extract.getTShapeLength(), 5);
    EXPECT_EQ(extract.getCrossLength(), 6);
    EXPECT_EQ(extract.getBendRatio(), 0.8);
    EXPECT_TRUE(extract.getRecordRemoveArc());

    // The triangulation has to be set again after a reset; the parameters do not.
    extract.setDelaunayTopology(second->getDelaunayTopology());
    EXPECT_TRUE(extract.process());
    EXPECT_EQ(extract.getTopology(), topology);
}

TEST(SkeletonLineExtract, ASecondRunReplacesTheResultAndARunWithoutOneKeepsIt)
{
    SkeletonLineExtract extract;
    extract.addSourceSkeletonLine(makeLine({{0, 0}, {10, 0}}), true);
    // No reset lies between the two runs, so the source line is still there for the second one.
    ASSERT_TRUE(extract.process());
    // The earlier result is freed when the next one is made (the sanitizer
    // build sees a leak otherwise).
    ASSERT_TRUE(extract.process());
    const Geometries::Geometry* result = extract.getResultSkeletonLines();
    ASSERT_NE(result, nullptr);

    // The lines are freed before the list is cleared, since the list holds the pointers needed to
    // free them. Clearing it also keeps the extractor from meeting freed lines in the next run.
    for (Geometries::Geometry* line : extract.getSourceSkeletonLines())
        Geometries::GeometryFactory::destoryGeometry(line);
    extract.getSourceSkeletonLines().clear();
    // The arcs of the earlier runs have to go too, so that the next run finds neither lines nor
    // arcs.
    extract.getTopology()->clear(false);
    EXPECT_FALSE(extract.process());
    // A failing run leaves the earlier result in place, so a result that is not null does not
    // prove that the last run succeeded; the return value tells that.
    EXPECT_EQ(extract.getResultSkeletonLines(), result);
    EXPECT_EQ(linesOf(result).size(), 1u);
}

TEST(SkeletonLineExtract, RemovedArcsAreRecordedAsUnlinkedCopiesWhenAsked)
{
    for (const bool record : {false, true}) {
        SCOPED_TRACE(record);
        ExtractWithEdits extract;
        extract.setRecordRemoveArc(record);
        extract.addSourceSkeletonLine(makeLine({{0, 5}, {100, 5}}), true);
        extract.addSourceSkeletonLine(makeLine({{50, 0}, {50, 60}}), true);
        ASSERT_TRUE(extract.process());
        Algorithm::Topology* topology = extract.getTopology();
        // The lines cross at (50, 5), which cuts each in two and gives four arcs.
        ASSERT_EQ(topology->getTopoArcsSize(), 4u);
        SkeletonLineExtract::TopoArcSet removed;
        removed.insert(topology->getTopoArcs()[0]);
        removed.insert(topology->getTopoArcs()[1]);
        // Two of the four arcs are taken out, which leaves two whether or not the removal is
        // recorded.
        extract.updateRemoveArc(removed, false);
        EXPECT_EQ(topology->getTopoArcsSize(), 2u);
        ASSERT_EQ(extract.getRemoveArcs().size(), record ? 2u : 0u);
        // The recorded copies have no nodes or side polygons, so they do not lead back into the
        // topology they were taken from; only their line remains.
        for (const Algorithm::TopoArc* copy : extract.getRemoveArcs()) {
            EXPECT_EQ(copy->getStartNode(), nullptr);
            EXPECT_EQ(copy->getEndNode(), nullptr);
            EXPECT_EQ(copy->getLeftPolygon(), nullptr);
            EXPECT_EQ(copy->getRightPolygon(), nullptr);
            ASSERT_NE(copy->getLineString(), nullptr);
        }
        // Resetting also empties the list of recorded arcs, so it has to be read before.
        extract.reset();
        EXPECT_TRUE(extract.getRemoveArcs().empty());
    }
}

TEST(SkeletonLineExtract, PolygonWithAHoleTakesTheNormalRoad)
{
    // The hole leaves a band 20 wide on each side of the square. The test asks only for a
    // successful run with at least one arc and fixes no number of them.
    auto polygon = makePolygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{{20, 20}, {80, 20}, {80, 80}, {20, 80}}});
    auto generate = triangulate(polygon.get());
    SkeletonLineExtract extract;
    extract.setModeStyle(2);
    extract.setTriangleGenerate(generate.get());
    extract.setDelaunayTopology(generate->getDelaunayTopology());
    EXPECT_TRUE(extract.process());
    EXPECT_GT(extract.getTopology()->getTopoArcsSize(), 0u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
