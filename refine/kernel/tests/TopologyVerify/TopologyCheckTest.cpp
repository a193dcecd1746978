/*
 * Breaks one link at a time in small valid topologies and compares the verdict and the message of
 * TopologyCheck with the expected ones. A table row builds a topology, damages it and hands back
 * an undo function, which runs after the checks and before the topology is destroyed. The second
 * test leaves that table and gives update records to getInfoCheckResult, which must notice when
 * something recorded as removed is still in use.
 */
#include "VerifyTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoUpdateInfo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace Vel {
namespace RefineKernel {
namespace {

using namespace TestSupport;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;

// Takes the arc out of the topology's arc list for the scope, leaving every
// reference to it in place; puts it back so that the topology deletes it.
struct ArcOutOfList {
    ArcOutOfList(Topology& t, TopoArc* a) : topology(t), arc(a)
    {
        // The reference matters, since erasing from a copy would leave the topology intact. The
        // arc must be in the list, because erasing at end() is undefined.
        auto& arcs = topology.getTopoArcs();
        arcs.erase(std::find(arcs.begin(), arcs.end(), arc));
    }
    // The arc returns at the end of the list, not at its old position. That is enough here, as
    // nothing but destruction follows.
    ~ArcOutOfList() { topology.getTopoArcs().push_back(arc); }
    Topology& topology;
    TopoArc* arc;
};

// Exact comparison of doubles works because the test coordinates are small whole numbers. The
// first arc with that envelope wins, and the result is null when none has it; the callers use it
// without a check, so the numbers must fit the plan.
TopoArc* arcWithEnvelope(Topology& topology, double x0, double y0, double x1, double y1)
{
    for (TopoArc* arc : topology.getTopoArcs()) {
        const Geometries::Envelope e = arc->getEnvelope();
        if (e.getMinX() == x0 && e.getMinY() == y0 && e.getMaxX() == x1 && e.getMaxY() == y1)
            return arc;
    }
    return nullptr;
}

// One row of the table. At run time build comes first, then breakIt on its result, and text stays
// empty for rows that pass.
struct CheckCase {
    const char* name;
    // Builds the topology and breaks it; returns what must be undone before
    // the topology is destroyed (may be empty).
    std::function<std::function<void()>(Topology&)> breakIt;
    std::function<std::unique_ptr<Topology>()> build;
    bool passes;
    std::string text; // printed with the output-info flag
};

// The squares meet along x = 10, which gives three arcs: the shared edge and one outer arc for
// each square. The left outer arc runs round from one end of the shared edge to the other, so its
// envelope is (0, 0) to (10, 10).
std::unique_ptr<Topology> twoSquares()
{
    return buildTopology({box(0, 0, 10, 10), box(10, 0, 20, 10)});
}

TEST(TopologyCheckTest, FindsTheFirstInconsistency)
{
    const std::function<void()> nothing = [] {};
    const CheckCase cases[] = {
        {"empty topology", [&](Topology&) { return nothing; },
         [] { return std::unique_ptr<Topology>(new Topology()); }, true, ""},
        {"intact faces", [&](Topology&) { return nothing; }, twoSquares, true, ""},
        {"spoke 1 of the first node missing from the arc list",
         [&](Topology& t) {
             TopoNode* node = firstCreated(t.getTopoNodes());
             // Spoke positions count from 0 and the message prints the position unchanged, so
             // getSpoke(1) is reported as "1st". The helper lives on the heap because it must last
             // until the undo function deletes it, and that deletion puts the arc back.
             auto* out = new ArcOutOfList(t, node->getSpoke(1));
             return std::function<void()>([out] { delete out; });
         },
         twoSquares, false,
         "topoNode(10, 0)'s 1st spoke arc not in _TopoArcs:\n\tthis arc startNode is (10, 10), endNode is (10, 0)."},
        {"left polygon outside the topology, right polygon null",
         [&](Topology& t) {
             TopoArc* arc = arcWithEnvelope(t, 30, 5, 40, 5);
             // This polygon is never entered in the topology's list, which is exactly the fault to
             // be found. The topology will not delete it either, so the undo function has to.
             NetPolygon* stray = NetPolygon::createNetPolygon();
             arc->setLeftPolygon(stray);
             return std::function<void()>([arc, stray]() mutable {
                 // The arc lets go of the polygon before it is destroyed, so it never points to
                 // freed memory. Null was its earlier value, since the line from (30, 5) to (40,
                 // 5) lies outside the square.
                 arc->setLeftPolygon(nullptr);
                 NetPolygon::destroyNetPolygon(stray);
             });
         },
         [] { return buildTopology({box(0, 0, 10, 10), line({{30, 5}, {40, 5}})}); }, false,
         "topoArc rightpolygon-NULL, leftNetPolygon not in _NetPolygons.\nLOCATION: delegatePoint is (35, 5).\n"},
        {"dangling arc inside a face without side polygons",
         [&](Topology& t) {
             // The line lies inside the square, so both its sides should name that face. Null
             // sides are wrong just because of this position; the last row has a line outside the
             // square and passes.
             TopoArc* arc = arcWithEnvelope(t, 2, 2, 5, 5);
             NetPolygon* left = arc->getLeftPolygon();
             NetPolygon* right = arc->getRightPolygon();
             arc->setLeftPolygon(nullptr);
             arc->setRightPolygon(nullptr);
             return std::function<void()>([arc, left, right] {
                 arc->setLeftPolygon(left);
                 arc->setRightPolygon(right);
             });
         },
         [] { return buildTopology({box(0, 0, 10, 10), line({{2, 2}, {5, 5}})}); }, false,
         "topoArc without leftPolygon and right polygon is found in a netPolygon:\n"
         "LOCATION: delegatePoint is (4, 4).\n"},
        {"dangling arc outside every face",
         [&](Topology&) { return nothing; },
         [] { return buildTopology({box(0, 0, 10, 10), line({{20, 20}, {25, 25}})}); }, true, ""},
    };
    // The outer arc of the left square made to border the right square
    // instead: the left square's own arc list still names it.
    const auto sidesOfOuterArc = [](bool left, bool right) {
        // Builds the break function for one combination of sides. The flags are captured by value
        // because the outer call has returned long before the row runs.
        return [left, right](Topology& t) {
            TopoArc* arc = arcWithEnvelope(t, 0, 0, 10, 10);
            // An outer arc borders its square on one side and nothing on the other. Which side
            // that is depends on the arc's direction, so both are tried.
            NetPolygon* own = arc->getLeftPolygon() != nullptr ? arc->getLeftPolygon() : arc->getRightPolygon();
            // There are two faces, so whichever is not the arc's own is the other one.
            NetPolygon* other = t.getNetPolygon(0) == own ? t.getNetPolygon(1) : t.getNetPolygon(0);
            NetPolygon* oldLeft = arc->getLeftPolygon();
            NetPolygon* oldRight = arc->getRightPolygon();
            // Neither side names the arc's own square in any of the three combinations. With
            // (true, false), for example, the left side names the other square and the right side
            // is null.
            arc->setLeftPolygon(left ? other : nullptr);
            arc->setRightPolygon(right ? other : nullptr);
            return std::function<void()>([arc, oldLeft, oldRight] {
                arc->setLeftPolygon(oldLeft);
                arc->setRightPolygon(oldRight);
            });
        };
    };
    const CheckCase sideCases[] = {
        {"net polygon arc with only the other polygon on its left", sidesOfOuterArc(true, false), twoSquares, false,
         "arc of netPolygon rightPolygon-NULL, leftPolygon not NULL, leftPolygon is not current.i is 0.\n "},
        {"net polygon arc with only the other polygon on its right", sidesOfOuterArc(false, true), twoSquares, false,
         "arc of netPolygon leftNetPolygon-NULL, rightNetPolygon not NULL, right is not current.i is 0.\n "},
        {"net polygon arc with the other polygon on both sides", sidesOfOuterArc(true, true), twoSquares, false,
         "arc of netPolygon leftPolygon\xE3\x80\x81rightPolygon not NULL, leftPolygon\xE3\x80\x81rightPolygon is not "
         "current.i is 0.\n "},
    };
    // The pointers lead into the two tables above, which live to the end of the test.
    std::vector<const CheckCase*> all;
    for (const CheckCase& c : cases)
        all.push_back(&c);
    for (const CheckCase& c : sideCases)
        all.push_back(&c);
    for (const CheckCase* row : all) {
        const CheckCase& c = *row;
        SCOPED_TRACE(c.name);
        std::unique_ptr<Topology> topology = c.build();
        const std::function<void()> undo = c.breakIt(*topology);
        TopologyCheck check;
        check.setTopology(topology.get());
        // The first run leaves the output flag unset: the verdict must already be right, and the
        // diagnostics stay empty even for a broken topology.
        EXPECT_EQ(c.passes, check.getTopoCheckResult());
        EXPECT_EQ("", check.getDiagnostics());
        check.setOutPutInfoFlag(true);
        check.setDiagnosticStream(stdout);
        // Capturing starts right before the second run and the flush pushes buffered text into it
        // before it is read, so the string holds this run's output.
        testing::internal::CaptureStdout();
        const bool passes = check.getTopoCheckResult();
        std::fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.passes, passes);
        EXPECT_EQ(c.text, printed);
        EXPECT_EQ(c.text, check.getDiagnostics());
        // Undoing comes before the topology goes out of scope, which would otherwise destroy it in
        // its broken state. The checks in this loop are non-fatal so that a mismatch cannot skip
        // this step.
        undo();
    }
}

TEST(TopologyCheckTest, RemovalCheckFindsWhatTheRecordRemoved)
{
    // A record that names a live arc as removed.
    {
        std::unique_ptr<Topology> topology = twoSquares();
        Algorithm::TopoUpdateInfo info;
        // The topology is left untouched and just the record claims that the arc is gone, so the
        // check must find it still in place.
        info.removedArcs->push_back(topology->getTopoArc(0));
        TopologyCheck check;
        check.setTopology(topology.get());
        EXPECT_FALSE(check.getInfoCheckResult(info));
    }
    // A real removal, post-processed: the removed arc is gone everywhere.
    {
        std::unique_ptr<Topology> topology = twoSquares();
        // Order matters: the arc is removed, the post-processing works from the returned record,
        // and then the same record is checked. The fatal check in between makes sure the record
        // names an arc, since an empty one would prove nothing.
        Algorithm::TopoUpdateInfo info = topology->updateRemoveArc(arcWithEnvelope(*topology, 10, 0, 10, 10), false);
        ASSERT_FALSE(info.removedArcs->empty());
        topology->updateArcPostProcess(info);
        TopologyCheck check;
        check.setTopology(topology.get());
        EXPECT_TRUE(check.getInfoCheckResult(info));
        EXPECT_TRUE(check.getTopoCheckResult());
    }
    // Each side of the shared arc names a removed face while the other side
    // stays: both must be caught.
    for (const bool removeLeft : {true, false}) {
        SCOPED_TRACE(removeLeft ? "left face removed" : "right face removed");
        std::unique_ptr<Topology> topology = twoSquares();
        TopoArc* shared = arcWithEnvelope(*topology, 10, 0, 10, 10);
        // Both faces must exist, or one of the two rounds would record a null polygon as removed.
        ASSERT_NE(nullptr, shared->getLeftPolygon());
        ASSERT_NE(nullptr, shared->getRightPolygon());
        Algorithm::TopoUpdateInfo info;
        // Once more the record alone is altered. The shared arc still names this face on one side,
        // and because the loop covers both sides, a check that looked at just one of them would
        // fail a round.
        info.removedNetPolygons->push_back(removeLeft ? shared->getLeftPolygon() : shared->getRightPolygon());
        TopologyCheck check;
        check.setTopology(topology.get());
        EXPECT_FALSE(check.getInfoCheckResult(info));
        EXPECT_EQ("", check.getDiagnostics());
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
