// A chain of arcs replaced by a standard line cut at the chain's inner
// nodes: pieces, their attributes and the map from source arcs.

#include <RefineKernel/LineShape/LineStringProject.h>

#include "LineNetworkTestSupport.h"

#include <Algorithm/topology/TopoArc.h>

#include <gtest/gtest.h>

#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using LineShapeTest::XYList;

// Loose source arcs (no topology needed), destroyed with the holder.
struct ProjectSources {
    // The list serves twice: it is handed to setSrsArcs, and its pointers are later the keys for
    // getResArc. The holder therefore has to outlive the lookups made with them.
    LineStringProject::ArcList arcs;
    ~ProjectSources()
    {
        // The loop variable is a reference, so destroyArc works on the pointer stored in the list
        // and not on a copy of it.
        for (TopoArc*& arc : arcs)
            TopoArc::destroyArc(arc);
    }
    TopoArc* add(const XYList& xy, int layer, int id)
    {
        // release() gives up the smart pointer's ownership. Without it the line would be destroyed
        // at the end of this statement while the arc still refers to it.
        TopoArc* arc = TopoArc::createArc(LineShapeTest::lineOf(xy).release(), true);
        arc->setLayerID(layer);
        arc->setID(id);
        arcs.push_back(arc);
        // The returned pointer is for setting further attributes; the holder still destroys the
        // arc, so callers must not.
        return arc;
    }
};

struct ProjectCase {
    const char* name;
    std::vector<XYList> sources;  // in the order given to setSrsArcs
    XYList standard;
    std::vector<XYList> pieces;   // expected result arcs, in order
    // Sources whose inner node makes no cut share an index, so this list can name the same piece
    // several times.
    std::vector<int> pieceOfSource; // per source, the index of its piece
};

// In the first row the chain order is source 2, 0, 1. Its inner nodes (10, 1) and (20, 1) project
// to x = 10 and x = 20, and the vertex (15, 0) of the standard line stays inside the middle piece,
// so the map is {1, 2, 0}. In the second row (10, 1) cuts at x = 10, but (8, 3) projects to x = 8,
// behind that cut, and makes none: sources 0 and 1 both map to piece 0.
const ProjectCase kProjectCases[] = {
    {"three arcs, inner nodes in order, given out of order",
     {{{10, 1}, {20, 1}}, {{20, 1}, {30, 1}}, {{0, 1}, {10, 1}}},
     {{0, 0}, {15, 0}, {30, 0}},
     {{{0, 0}, {10, 0}}, {{10, 0}, {15, 0}, {20, 0}}, {{20, 0}, {30, 0}}},
     {1, 2, 0}},
    {"inner node behind the previous cut joins the earlier piece",
     {{{0, 1}, {10, 1}}, {{10, 1}, {8, 3}}, {{8, 3}, {30, 1}}},
     {{0, 0}, {30, 0}},
     {{{0, 0}, {10, 0}}, {{10, 0}, {30, 0}}},
     {0, 0, 1}},
    {"two arcs give head and tail",
     {{{0, 1}, {12, 1}}, {{12, 1}, {30, 1}}},
     {{0, 0}, {30, 0}},
     {{{0, 0}, {12, 0}}, {{12, 0}, {30, 0}}},
     {0, 1}},
    {"a cut on a vertex of the standard line is not repeated",
     {{{0, 1}, {10, 1}}, {{10, 1}, {30, 1}}},
     {{0, 0}, {10, 0}, {30, 0}},
     {{{0, 0}, {10, 0}}, {{10, 0}, {30, 0}}},
     {0, 1}},
    {"one arc gives one arc over the whole standard line",
     {{{0, 1}, {30, 1}}},
     {{0, 0}, {10, 0}, {30, 0}},
     {{{0, 0}, {10, 0}, {30, 0}}},
     {0}},
    {"a chain whose inner node projects onto the start gives one arc",
     {{{-5, 1}, {0, 1}}, {{0, 1}, {30, 1}}},
     {{0, 0}, {30, 0}},
     {{{0, 0}, {30, 0}}},
     {0, 0}},
    {"a closed chain gives one arc standing for all",
     {{{0, 0}, {10, 0}, {10, 10}}, {{10, 10}, {0, 10}, {0, 0}}},
     {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
     {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
     {0, 0}},
};

TEST(LineStringProject, PiecesByTable)
{
    for (const ProjectCase& c : kProjectCases) {
        SCOPED_TRACE(c.name);
        ProjectSources sources;
        for (std::size_t i = 0; i < c.sources.size(); ++i)
            sources.add(c.sources[i], 1, static_cast<int>(i));
        // The project gets raw pointers. Sources and standard line are declared before it, so they
        // are destroyed after it.
        const LineShapeTest::LinePtr standard = LineShapeTest::lineOf(c.standard);
        LineStringProject project;
        project.setSrsArcs(sources.arcs);
        project.setStandardLine(standard.get());
        project.process();
        const LineStringProject::ArcList& result = project.getResArcs();
        // A fatal check, because the loops below index the pieces and the results by the expected
        // count.
        ASSERT_EQ(result.size(), c.pieces.size());
        double total = 0;
        for (std::size_t k = 0; k < result.size(); ++k) {
            EXPECT_EQ(LineShapeTest::coordinatesOf(result[k]->getLineString()), c.pieces[k]) << "piece " << k;
            // Sources without a name give pieces without one.
            EXPECT_EQ(result[k]->getNameID(), -1);
            total += LineNetworkTest::lengthOfLine(result[k]->getLineString());
        }
        // The pieces together must be as long as the standard line, which shows up a gap or an
        // overlap: 10 + 10 + 10 = 30 in the first row.
        EXPECT_NEAR(total, LineNetworkTest::lengthOfLine(standard.get()), 1e-9);
        // This compares pointers: the map must return the very arc held in the result list, not an
        // equal copy.
        for (std::size_t i = 0; i < c.sources.size(); ++i)
            EXPECT_EQ(project.getResArc(sources.arcs[i]), result[static_cast<std::size_t>(c.pieceOfSource[i])])
                << "source " << i;
        EXPECT_EQ(project.getResArc(nullptr), nullptr);
    }
}

TEST(LineStringProject, PieceTakesTheSmallestPairEveryPairOfItsArcsAndTheirName)
{
    // The second arc's inner node (8, 3) projects behind the first cut, so
    // the head stands for both.
    ProjectSources sources;
    sources.add({{0, 1}, {10, 1}}, 3, 7)->setNameID(12);
    sources.add({{10, 1}, {8, 3}}, 2, 9)->setNameID(12);
    TopoArc* last = sources.add({{8, 3}, {30, 1}}, 4, 1);
    last->setNameID(12);
    // Common FIDs form a flat list of layer and ID pairs, so these two calls add the one pair (5,
    // 6).
    last->getCommonFIDs().push_back(5);
    last->getCommonFIDs().push_back(6);
    const LineShapeTest::LinePtr standard = LineShapeTest::lineOf({{0, 0}, {30, 0}});
    LineStringProject project;
    project.setSrsArcs(sources.arcs);
    project.setStandardLine(standard.get());
    project.process();
    ASSERT_EQ(project.getResArcs().size(), 2u);
    const TopoArc* head = project.getResArcs()[0];
    // Pairs are compared by layer first: (2, 9) comes before (3, 7) although 7 is the smaller ID.
    // Layer and ID are taken from the same source, not minimised separately.
    EXPECT_EQ(head->getLayerID(), 2);
    EXPECT_EQ(head->getID(), 9);
    // The pairs of both sources are there, smallest first: (2, 9), then (3, 7).
    EXPECT_EQ(std::vector<int>(head->getCommonFIDs().begin(), head->getCommonFIDs().end()),
              (std::vector<int>{2, 9, 3, 7}));
    const TopoArc* tail = project.getResArcs()[1];
    EXPECT_EQ(tail->getLayerID(), 4);
    EXPECT_EQ(tail->getID(), 1);
    // The tail has one source, so its own pair (4, 1) leads and the pair that source already
    // carried follows.
    EXPECT_EQ(std::vector<int>(tail->getCommonFIDs().begin(), tail->getCommonFIDs().end()),
              (std::vector<int>{4, 1, 5, 6}));
    // Both pieces carry the name of the line they replace.
    EXPECT_EQ(head->getNameID(), 12);
    EXPECT_EQ(tail->getNameID(), 12);
}

TEST(LineStringProject, NothingWithoutInputAndResetDestroysResults)
{
    ProjectSources sources;
    sources.add({{0, 1}, {10, 1}}, 1, 1);
    sources.add({{10, 1}, {20, 1}}, 1, 2);
    const LineShapeTest::LinePtr standard = LineShapeTest::lineOf({{0, 0}, {20, 0}});
    LineStringProject* project = LineStringProject::create();
    project->setSrsArcs(sources.arcs);
    project->process(); // no standard line
    EXPECT_TRUE(project->getResArcs().empty());
    project->setStandardLine(standard.get());
    // An empty list replaces the earlier arcs while the standard line stays set, so this run lacks
    // just the arcs.
    project->setSrsArcs(LineStringProject::ArcList());
    project->process(); // no source arcs
    EXPECT_TRUE(project->getResArcs().empty());
    project->setSrsArcs(sources.arcs);
    project->process();
    // The standard line was not set again, so two pieces here also show that the runs without
    // results left it in place.
    EXPECT_EQ(project->getResArcs().size(), 2u);
    project->reset();
    EXPECT_TRUE(project->getResArcs().empty());
    // The source arc is still alive, but reset() has emptied the map along with the results.
    EXPECT_EQ(project->getResArc(sources.arcs[0]), nullptr);
    LineStringProject::destroy(project);
    // destroy() also clears the caller's pointer.
    EXPECT_EQ(project, nullptr);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
