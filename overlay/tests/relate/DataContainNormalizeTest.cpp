// The containment normalisation: holders before what they hold, largest
// first, each feature once; the intersect mode, buffers, point layers, the
// inter-layer check, selections and failures.

#include "RelateTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/relate/DataContainNormalize.h>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataContainNormalize;

// TEST_F takes the suite name from the fixture class, so this empty class gives these tests their
// own suite.
class DataContainNormalizeTest : public RelateLayerTest {};

TEST_F(DataContainNormalizeTest, HoldersComeFirstAndTheHeldLargestFirst)
{
    // Area 100, larger than the other shapes in the table, so it comes first wherever it holds
    // something.
    const std::string big = relateRect(0, 0, 10, 10);
    struct Case {
        const char* name;
        RelateRows rows;
        // False selects the intersect mode, where meeting is enough and neither feature has to
        // hold the other.
        bool containMode;
        // With this set, just the largest held feature moves behind its holder; smaller held ones
        // keep their input place.
        bool removeSmall;
        double distance;
        // Tags in the order of the output layer, so a wrong order fails as well as a missing or
        // doubled feature.
        std::vector<std::string> written;
    };
    // In the second case B (area 16) and C (area 1) leave their places and follow the unrelated X,
    // largest first: A, X, B, C. With removeSmall C stays where it was and B alone goes to the
    // end: A, C, X, B. In the near-held pair B reaches x = 10.5, half a unit past A, so it counts
    // as held once a buffer of 1 carries A to 11. The two nested cases give the same order from
    // opposite inputs, areas 100, 16 and 1.
    const std::vector<Case> cases = {
        {"nothing held: copied in order",
         {{"a", relateRect(0, 0, 1, 1)}, {"b", relateRect(5, 0, 6, 1)}, {"c", relateRect(10, 0, 11, 1)}}, true, false,
         0, {"a", "b", "c"}},
        {"A holds B and C",
         {{"A", big}, {"C", relateRect(6, 6, 7, 7)}, {"X", relateRect(20, 0, 21, 1)}, {"B", relateRect(1, 1, 5, 5)}},
         true, false, 0, {"A", "X", "B", "C"}},
        {"A holds B and C, only the largest moves",
         {{"A", big}, {"C", relateRect(6, 6, 7, 7)}, {"X", relateRect(20, 0, 21, 1)}, {"B", relateRect(1, 1, 5, 5)}},
         true, true, 0, {"A", "C", "X", "B"}},
        {"one held feature, either flag",
         {{"B", relateRect(1, 1, 2, 2)}, {"A", big}, {"X", relateRect(20, 0, 21, 1)}}, true, true, 0,
         {"A", "X", "B"}},
        {"near-held without buffer", {{"B", relateRect(9.5, 1, 10.5, 2)}, {"A", big}}, true, false, 0, {"B", "A"}},
        {"near-held with buffer 1", {{"B", relateRect(9.5, 1, 10.5, 2)}, {"A", big}}, true, false, 1, {"A", "B"}},
        {"nested, smallest first",
         {{"a", relateRect(2, 2, 3, 3)}, {"b", relateRect(1, 1, 5, 5)}, {"c", big}}, true, false, 0,
         {"c", "b", "a"}},
        {"nested, largest first",
         {{"c", big}, {"b", relateRect(1, 1, 5, 5)}, {"a", relateRect(2, 2, 3, 3)}}, true, false, 0,
         {"c", "b", "a"}},
        {"intersect mode: two meeting features each once",
         {{"P", relateRect(0, 0, 2, 2)}, {"Q", relateRect(1, 1, 3, 3)}, {"R", relateRect(10, 0, 11, 1)}}, false,
         false, 0, {"R", "Q", "P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* input = layer("input", c.rows);
        DataStore* output = layer("output", {});
        // A new operator per case keeps stores and settings of the previous case out of this one.
        DataContainNormalize op;
        op.addDataStore(input);
        op.addOutputDataStore(output);
        op.setContainMode(c.containMode);
        op.setRemoveSmallGeometry(c.removeSmall);
        op.setBufferDistance(c.distance);
        // A failed ASSERT leaves the whole test, so later cases do not run; the trace above names
        // the case that stopped it.
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(tagsInOrder(output), c.written);
    }
}

// The points are chosen to tempt a reordering: p2 and p1 coincide, and (1 1) occurs in p3, m1 and
// m2. The order must still be that of the input.
TEST_F(DataContainNormalizeTest, PointLayersAreCopiedUnchangedInEveryMode)
{
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        DataStore* points = layer("points", {{"p2", "POINT (5 5)"}, {"p1", "POINT (5 5)"}, {"p3", "POINT (1 1)"}},
                                  Geometries::GeometryType_Point);
        DataStore* multi = layer("multi", {{"m1", "MULTIPOINT ((1 1), (2 2))"}, {"m2", "MULTIPOINT ((1 1))"}},
                                 Geometries::GeometryType_MultiPoint);
        DataStore* out1 = layer("out1", {}, Geometries::GeometryType_Point);
        DataStore* out2 = layer("out2", {}, Geometries::GeometryType_MultiPoint);
        DataContainNormalize op;
        op.addDataStore(points);
        op.addDataStore(multi);
        op.addOutputDataStore(out1);
        op.addOutputDataStore(out2);
        // Mode 0 is containment, mode 1 the intersect mode, and mode 2 containment with the
        // inter-layer check.
        op.setContainMode(mode != 1);
        op.setInterLayerCheck(mode == 2);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(tagsInOrder(out1), (std::vector<std::string>{"p2", "p1", "p3"}));
        EXPECT_EQ(tagsInOrder(out2), (std::vector<std::string>{"m1", "m2"}));
    }
}

// A of the first layer holds B (area 1) and C (area 4) of the second. The output paired with the
// second layer gets C before B, by size, while the holder A and the unrelated X and Y are left
// out.
TEST_F(DataContainNormalizeTest, InterLayerCheckWritesOnlyRelatedFeatures)
{
    DataStore* first = layer("first", {{"A", relateRect(0, 0, 10, 10)}, {"X", relateRect(50, 0, 51, 1)}});
    DataStore* second = layer("second", {{"Y", relateRect(60, 0, 61, 1)}, {"B", relateRect(1, 1, 2, 2)},
                                         {"C", relateRect(3, 3, 5, 5)}});
    DataStore* out1 = layer("out1", {});
    DataStore* out2 = layer("out2", {});
    DataContainNormalize op;
    op.addDataStore(first);
    op.addDataStore(second);
    op.addOutputDataStore(out1);
    op.addOutputDataStore(out2);
    op.setInterLayerCheck(true);
    ASSERT_TRUE(op.process()) << LastError::text();
    EXPECT_TRUE(tagsInOrder(out1).empty());
    EXPECT_EQ(tagsInOrder(out2), (std::vector<std::string>{"C", "B"}));

    // Only the largest held feature, and a single pair records only the
    // related feature.
    DataStore* single1 = layer("single1", {});
    DataStore* single2 = layer("single2", {});
    DataContainNormalize largest(op);
    // Stores are added again after the reset, but setInterLayerCheck() is not called again. The
    // expected rows are still those of the check, so that setting has to come through both the
    // copy and reset().
    largest.reset();
    largest.addDataStore(first);
    largest.addDataStore(second);
    largest.addOutputDataStore(single1);
    largest.addOutputDataStore(single2);
    largest.setRemoveSmallGeometry(true);
    ASSERT_TRUE(largest.process());
    EXPECT_TRUE(tagsInOrder(single1).empty());
    EXPECT_EQ(tagsInOrder(single2), (std::vector<std::string>{"C"}));
}

// Several inputs may share a single output. The squares start at x = 0, 10 and 20 and are one unit
// wide, so none is related to another and the order is that in which the layers were added.
TEST_F(DataContainNormalizeTest, OneOutputTakesEveryInputInTurn)
{
    DataStore* output = layer("output", {});
    DataContainNormalize op;
    for (int i = 0; i < 3; ++i) {
        op.addDataStore(layer("in" + std::to_string(i), {{i == 0 ? "t0" : i == 1 ? "t1" : "t2",
                                                           relateRect(i * 10.0, 0, i * 10.0 + 1, 1)}}));
    }
    op.addOutputDataStore(output);
    ASSERT_TRUE(op.process());
    EXPECT_EQ(tagsInOrder(output), (std::vector<std::string>{"t0", "t1", "t2"}));
}

TEST_F(DataContainNormalizeTest, FeaturesOutsideTheSelectionStayOut)
{
    // B lies within A but is not selected: it is not written behind A.
    DataStore* input = layer("input", {{"A", relateRect(0, 0, 10, 10)}, {"B", relateRect(1, 1, 2, 2)},
                                       {"C", relateRect(20, 0, 21, 1)}});
    DataStore* output = layer("output", {});
    DataContainNormalize op;
    op.addDataStore(input);
    op.addOutputDataStore(output);
    // Ids follow the row order from 1, so 1 and 3 stand for A and C.
    op.addFilterSelections(input, idList({1, 3}));
    ASSERT_TRUE(op.process());
    EXPECT_EQ(tagsInOrder(output), (std::vector<std::string>{"A", "C"}));
}

TEST_F(DataContainNormalizeTest, RefusedRunsWriteNothing)
{
    DataStore* input = layer("input", {{"A", relateRect(0, 0, 10, 10)}, {"B", relateRect(1, 1, 2, 2)}});
    DataStore* output = layer("output", {});
    DataStore* other = layer("other", {});
    struct Case {
        const char* name;
        // How often the same input store is added; the check concerns the count, so one layer is
        // enough.
        int inputs;
        int outputs;
        // A where text for the input, or null to add no selection at all.
        const char* where;
        // Part of the expected error text, which tells the intended refusal from some other
        // failure.
        const char* reason;
    };
    // Three inputs go with one shared output, as the test above shows, but two outputs fit neither
    // that nor one output per input. NO_SUCH is not a field of the layer, so its where text cannot
    // be evaluated.
    const std::vector<Case> cases = {
        {"no input", 0, 1, nullptr, "no input"},
        {"no output", 1, 0, nullptr, "no output"},
        {"two outputs for three inputs", 3, 2, nullptr, "output layers"},
        {"refused where text", 1, 1, "NO_SUCH = 1", "where text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataContainNormalize op;
        for (int i = 0; i < c.inputs; ++i)
            op.addDataStore(input);
        for (int i = 0; i < c.outputs; ++i)
            op.addOutputDataStore(i == 0 ? output : other);
        if (c.where != nullptr)
            op.addFilterSelections(input, c.where);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << LastError::text();
        EXPECT_TRUE(tagsInOrder(output).empty());
    }
    // The held feature's insert is refused.
    OperatorRunSupport::RefusingStore refusing(output, 1);
    DataContainNormalize op;
    op.addDataStore(input);
    op.addOutputDataStore(&refusing);
    // The holder A comes before B, so a row may already be written when B is refused. For that
    // reason failure and its text are checked here, but not an empty output.
    EXPECT_FALSE(op.process());
    EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
}

} // namespace
} // namespace OverlayOpsTests
