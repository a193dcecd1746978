/*
 * Runs TopoEditTest on small line topologies and checks its return value, diagnostics, mode and
 * the index file it writes. The input is either a line layer handed over with addOriginalLayer or
 * a topology already built by DataSpatialCheck. The second way lets a test hold arcs that a
 * rebuild would not keep, and compare arc positions with the saved indices. Test type, cycle count
 * and ratios are set before testTopoEdit, and the results are read after it.
 */
#include "../simplify/SimplifyTestSupport.h"

#include <CartoOps/topology/TopoEditTest.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace CartoOpsTests {
namespace {

using CartoKernel::TopoEditTest;
using Geometries::GeometryFactory;

// The new line comes back as a raw pointer that nothing here frees; the callers pass it straight
// on to lineLayer or addFeature.
Geometries::LineString* editLine(const std::vector<std::pair<double, double>>& points)
{
    Geometries::LineString* line = GeometryFactory::createLineString();
    for (const auto& point : points)
        line->appendPoint(point.first, point.second);
    return line;
}

std::string editFileText(const std::string& path)
{
    // Binary mode keeps the line ends as they were written. A file that can't be opened gives an
    // empty string, so a missing index file shows up as a failed comparison.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class TopoEditTestTest : public SimplifyFolderTest {
protected:
    // A layer of the lines, code 1, 2, ... in order.
    StorePtr lineLayer(const std::string& name, const std::vector<Geometries::LineString*>& lines)
    {
        StorePtr store = layer(name, Geometries::GeometryType_LineString);
        for (size_t i = 0; i < lines.size(); ++i)
            addFeature(store.get(), {static_cast<double>(i + 1)}, lines[i]);
        return store;
    }
    // Two crossing lines and a separate bent one: four arcs at the
    // crossing and one more.
    StorePtr crossing(const std::string& name)
    {
        // The first two lines cross at (5 5) and are cut there into two arcs each. The third
        // touches neither and has four vertices, by which
        // ArcsLayerMatchedByMidpointOrInnerVertices finds its arc among the five.
        return lineLayer(name, {editLine({{0, 5}, {10, 5}}), editLine({{5, 0}, {5, 10}}),
                                   editLine({{20, 0}, {22, 3}, {25, 3}, {27, 0}})});
    }
};

TEST_F(TopoEditTestTest, CycleCountsAndSkippedCycles)
{
    StorePtr lines = crossing("crossing");
    struct Case {
        const char* name;
        int type;
        int cycles;
        double addRatio;
        std::string diagnostics;
    };
    // The diagnostics hold one line per cycle that ran, numbered from 0, so they show how many
    // cycles took place. Test 2 with an add ratio of 0 is asked for four cycles but reports just
    // \"0 \", and a frequency of 0 succeeds with no line at all.
    const std::vector<Case> cases{
        {"a cycle frequency of 0 answers at once", 1, 0, 0, ""},
        {"test 1 passes every cycle", 1, 3, 0, "0 \n1 \n2 \n"},
        {"test 2 with add ratio 0 runs its first cycle only", 2, 4, 0, "0 \n"},
        {"test 2 with half the arcs first", 2, 1, 0.5, "0 \n"},
        {"test 3 inserts half the arcs again into a copy, cycle after cycle", 3, 4, 0.5, "0 \n1 \n2 \n3 \n"},
        {"test 3 inserts every arc again", 3, 2, 1, "0 \n1 \n"},
        {"test 4 removes and inserts arcs", 4, 2, 0, "0 \n1 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditTest* test = TopoEditTest::create();
        test->addOriginalLayer(lines.get());
        test->setTopoEditTestType(static_cast<CartoKernel::TopoEditTestType>(c.type));
        test->setCycleFrequency(c.cycles);
        test->setAddRatio(c.addRatio);
        test->setRemoveRatio(0.5);
        test->setCurTopoIndexFalsePath(path("index.txt").c_str());
        // A fixed seed makes the random draws repeatable, so a failure can be reproduced.
        test->setSeed(7);
        EXPECT_TRUE(test->testTopoEdit()) << StoreCore::LastError::text();
        EXPECT_EQ(test->getDiagnostics(), c.diagnostics);
        EXPECT_EQ(test->getMode(), 0);
        // destroy takes the pointer by reference and sets it to null, which the next line checks.
        TopoEditTest::destroy(test);
        EXPECT_EQ(test, nullptr);
    }
    TopoEditTest unknown;
    unknown.addOriginalLayer(lines.get());
    // The frequency must not be 0 here or in the next block: a run without cycles returns true, as
    // the first case shows, and would hide the refusal of the unknown type or of the missing
    // input.
    unknown.setCycleFrequency(1);
    unknown.setTopoEditTestType(static_cast<CartoKernel::TopoEditTestType>(5));
    EXPECT_FALSE(unknown.testTopoEdit());
    TopoEditTest nothing;
    nothing.setCycleFrequency(1);
    nothing.setTopoEditTestType(CartoKernel::AddAllTopoArcOnce);
    EXPECT_FALSE(nothing.testTopoEdit());
}

TEST_F(TopoEditTestTest, FailingRandomCycleIsSavedAndReplayed)
{
    // An original topology with one arc more than a rebuild keeps: its
    // arcs meet end to end at a pseudo node, which the inserts join.
    StorePtr lines = lineLayer("pseudo", {editLine({{0, 0}, {5, 0}}), editLine({{5, 0}, {10, 1}})});
    OverlayOps::DataSpatialCheck* check = OverlayOps::DataSpatialCheck::create();
    check->addOriginDataStore(lines.get());
    // The lines meet at (5 0), where just these two arcs end. With process type 0 the build leaves
    // them as two arcs; the inserts of the test make one of them, and that difference is what the
    // cycle has to report.
    check->setTopoProcessType(0);
    ASSERT_TRUE(check->buildTopology(nullptr, false));
    ASSERT_EQ(check->getTopology()->getTopoArcsSize(), 2u);
    const std::string index = path("failed.txt");
    TopoEditTest test;
    test.addOriginalTopology(check->getTopology());
    test.setTopoEditTestType(CartoKernel::AddAllTopoArcOnce);
    test.setCycleFrequency(3);
    test.setCurTopoIndexFalsePath(index.c_str());
    EXPECT_FALSE(test.testTopoEdit());
    EXPECT_EQ(test.getMode(), 1);
    const std::string saved = editFileText(index);
    // The file lists the arc indices in the order they were inserted, one per line without a final
    // line break. No seed is set, so either order is accepted.
    EXPECT_TRUE(saved == "0\n1" || saved == "1\n0") << saved;
    // Three cycles were asked for, but the first one failed before its line was added.
    EXPECT_EQ(test.getDiagnostics(), "");
    OverlayOps::DataSpatialCheck::destroy(check);
}

TEST_F(TopoEditTestTest, ArcsLayerMatchedByMidpointOrInnerVertices)
{
    StorePtr lines = crossing("source");
    OverlayOps::DataSpatialCheck* check = OverlayOps::DataSpatialCheck::create();
    check->addOriginDataStore(lines.get());
    ASSERT_TRUE(check->buildTopology(nullptr, false));
    std::vector<Algorithm::TopoArc*> arcs;
    for (Algorithm::TopoArc* arc : check->getTopology()->getTopoArcs()) {
        if (arc != nullptr)
            arcs.push_back(arc);
    }
    ASSERT_EQ(arcs.size(), 5u);
    int bent = -1;
    int straight = -1;
    // Positions in arcs are later compared with the indices written to the file, so bent and
    // straight must be taken from this list in its own order.
    for (size_t i = 0; i < arcs.size(); ++i) {
        if (arcs[i]->getLineString()->getPointsCount() == 4)
            bent = static_cast<int>(i);
        else if (straight < 0)
            straight = static_cast<int>(i);
    }
    ASSERT_GE(bent, 0);
    ASSERT_GE(straight, 0);
    // Reversed copies of the bent arc and of a straight one, and a line that
    // matches no arc, in this order.
    StorePtr saved = lineLayer("saved", {Geometries::LineString::Reversation(arcs[bent]->getLineString()),
                                            editLine({{30, 0}, {31, 1}}),
                                            Geometries::LineString::Reversation(arcs[straight]->getLineString())});
    // Lets go of the store before the operator opens the layer itself, by folder and name.
    saved.reset();
    const std::string index = path("matched.txt");
    TopoEditTest test;
    test.addOriginalTopology(check->getTopology());
    test.setTopoEditTestType(CartoKernel::AddAndDeleteTopoArc);
    test.setMode(2);
    test.setCycleFrequency(1);
    test.setInsertArcsFile((m_folder + "\\").c_str(), "saved");
    test.setCurTopoIndexFalsePath(index.c_str());
    EXPECT_TRUE(test.testTopoEdit()) << StoreCore::LastError::text();
    // The indices follow the order of the saved features, bent before straight. Reversed direction
    // does not prevent a match, and the unmatched line between them leaves no entry.
    EXPECT_EQ(editFileText(index), std::to_string(bent) + "\n" + std::to_string(straight));
    OverlayOps::DataSpatialCheck::destroy(check);
}

TEST_F(TopoEditTestTest, MoreArcsThanFifteenBitDrawsFinish)
{
    // 33,000 short separate segments: the original draws could never pick
    // an index above 32,767.
    StorePtr store = layer("many", Geometries::GeometryType_LineString);
    // The segments stand 200 to a row, one unit long, with gaps of 1 along the row and 2 between
    // rows. Number 201 runs from (2 2) to (3 2), and the last, 32999, from (398 328) to (399 328),
    // so no two touch.
    const int count = 33000;
    for (int i = 0; i < count; ++i)
        addFeature(store.get(), {1},
            editLine({{(i % 200) * 2.0, (i / 200) * 2.0}, {(i % 200) * 2.0 + 1, (i / 200) * 2.0}}));
    // The segments touch nothing: the clean-up steps of the build have
    // nothing to do and are left out.
    OverlayOps::DataSpatialCheck* check = OverlayOps::DataSpatialCheck::create();
    check->addOriginDataStore(store.get());
    check->setTopoProcessType(0);
    ASSERT_TRUE(check->buildTopology(nullptr, false));
    // With one arc for each segment the indices reach 32999, past the 32767 that this test is
    // about.
    ASSERT_EQ(check->getTopology()->getTopoArcsSize(), static_cast<std::size_t>(count));
    TopoEditTest test;
    test.addOriginalTopology(check->getTopology());
    test.setTopoEditTestType(CartoKernel::AddRepeatedTopoArc);
    // A ratio of 0.001 means about 33 of the 33,000 arcs, which keeps the cycle short.
    test.setAddRatio(0.001);
    test.setCycleFrequency(1);
    EXPECT_TRUE(test.testTopoEdit()) << StoreCore::LastError::text();
    EXPECT_EQ(test.getDiagnostics(), "0 \n");
    OverlayOps::DataSpatialCheck::destroy(check);
}

} // namespace
} // namespace CartoOpsTests
