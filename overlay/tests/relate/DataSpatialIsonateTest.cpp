// The isolation filter: isolation over all input layers and chains of
// neighbours, the feature and reference tests with their codes and union
// modes, and the writing of the selection.

#include "RelateTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/relate/DataSpatialIsonate.h>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataSpatialIsonate;

// Supplies one scene for most of the tests, built so that the buffer distance alone decides which
// features form a group.
class DataSpatialIsonateTest : public RelateLayerTest {
protected:
    // lone: 2 x 2 far from all; touch1 and touch2 share an edge; chain1-3 are
    // 1 apart in a row; tiny: a 1 x 1 square far away.
    DataStore* scene()
    {
        // The gaps carry the tests: 0 between the touching pair, 1 within the chain and at least 6
        // between the groups, so a distance of 1.2 joins the chain and nothing else. The 2 x 2
        // squares have area 4 and perimeter 8, tiny has 1 and 4. The order matters too, since a
        // later test selects touch1 by id 2.
        return layer("scene", {{"lone", relateRect(0, 0, 2, 2)},
                               {"touch1", relateRect(10, 0, 12, 2)},
                               {"touch2", relateRect(12, 0, 14, 2)},
                               {"chain1", relateRect(20, 0, 22, 2)},
                               {"chain2", relateRect(23, 0, 25, 2)},
                               {"chain3", relateRect(26, 0, 28, 2)},
                               {"tiny", relateRect(40, 0, 41, 1)}});
    }
};

TEST_F(DataSpatialIsonateTest, IsolationAndTheFeatureTest)
{
    // The cases show the codes: 1 is equal, 2 above, 3 at most. A threshold of 0 switches its test
    // off. In the case of area above 1, tiny with length 4 would otherwise pass by a length above
    // 0.
    struct Case {
        const char* name;
        double distance;
        double area;
        double length;
        unsigned char method;
        // True lets one passed test suffice, false asks for both. A test switched off or with an
        // unknown code therefore adds nothing to a union but does not block the other mode.
        bool unionMode;
        std::vector<std::string> selected;
    };
    const std::vector<Case> cases = {
        {"distance 0: touching features are not isolated", 0, 0.5, 0, 2, true,
         {"lone", "chain1", "chain2", "chain3", "tiny"}},
        {"a chain of neighbours is one group", 1.2, 0.5, 0, 2, true, {"lone", "tiny"}},
        {"thresholds 0 with union select nothing", 0, 0, 0, 2, true, {}},
        {"thresholds 0 without union pass every isolated feature", 1.2, 0, 0, 2, false, {"lone", "tiny"}},
        {"area above 1", 1.2, 1, 0, 2, true, {"lone"}},
        {"area exactly 1", 1.2, 1, 0, 1, true, {"tiny"}},
        {"area at most 0.5 or length at most 4: union", 1.2, 0.5, 4, 3, true, {"tiny"}},
        {"area and length both at most 4", 1.2, 4, 4, 3, false, {"tiny"}},
        {"an unknown code fails with union", 1.2, 1, 0, 9, true, {}},
        {"an unknown code passes without union", 1.2, 1, 0, 9, false, {"lone", "tiny"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Input and output are made anew for each case, as rows left from the case before would
        // show up in the comparison.
        DataStore* input = scene();
        DataStore* output = layer("output", {});
        DataSpatialIsonate op;
        op.addDataStore(input);
        op.addOutputDataStore(output);
        // At 0 the chain members stay apart and count as isolated, while touch1 and touch2 still
        // form a group through their common edge at x = 12.
        op.setBufferDistance(c.distance);
        op.setFilterArea(c.area);
        op.setFilterLength(c.length);
        op.setFilterMethod(c.method);
        op.setFilterUnion(c.unionMode);
        ASSERT_TRUE(op.process()) << LastError::text();
        // The comparison is ordered: the selection has to come out in the order of the input.
        EXPECT_EQ(tagsInOrder(output), c.selected);
    }
}

TEST_F(DataSpatialIsonateTest, InputLayersSeeEachOtherAndWriteToTheirOwnOutputs)
{
    // The squares a and c meet at x = 2 across the two layers, so neither is isolated, although
    // each stands alone within its own layer.
    DataStore* first = layer("first", {{"a", relateRect(0, 0, 2, 2)}, {"b", relateRect(10, 0, 12, 2)}});
    DataStore* second = layer("second", {{"c", relateRect(2, 0, 4, 2)}, {"d", relateRect(20, 0, 22, 2)}});
    DataStore* out1 = layer("out1", {});
    DataStore* out2 = layer("out2", {});
    DataSpatialIsonate op;
    op.addDataStore(first);
    op.addDataStore(second);
    op.addOutputDataStore(out1);
    op.addOutputDataStore(out2);
    // The remaining b and d have area 4 and pass a test for more than 1.
    op.setFilterArea(1);
    op.setFilterMethod(2);
    ASSERT_TRUE(op.process()) << LastError::text();
    EXPECT_EQ(tagsInOrder(out1), (std::vector<std::string>{"b"}));
    EXPECT_EQ(tagsInOrder(out2), (std::vector<std::string>{"d"}));
    // Layer positions count from 0 and feature ids from 1, so the pair 0, 2 is b. The outer
    // parentheses keep the commas of the list from splitting the macro argument.
    EXPECT_EQ(op.getIsolated(), (std::vector<std::pair<int, int> >{{0, 2}, {1, 2}}));
}

TEST_F(DataSpatialIsonateTest, TheReferenceTest)
{
    // lone overlaps the reference by 1, tiny by 0.25; the isolated chain
    // members and touching ones never count.
    DataStore* reference = layer("reference", {{"r1", relateRect(1, 1, 5, 5)}, {"r2", relateRect(40.5, 0.5, 45, 5)}});
    // The points lie inside lone and tiny, so an empty selection comes from the kind of layer and
    // not from its position.
    DataStore* points = layer("points", {{"p", "POINT (1 1)"}, {"q", "POINT (40.5 0.5)"}}, Geometries::GeometryType_Point);
    struct Case {
        const char* name;
        bool pointsOnly;
        double area;
        double length;
        unsigned char method;
        bool unionMode;
        std::vector<std::string> selected;
    };
    // Code 4 means at least: lone shares 1 and passes 0.5, tiny shares 0.25 and does not.
    // Thresholds of 0 follow the rule of the feature test, except that a feature without any
    // overlap measure fails even without union.
    const std::vector<Case> cases = {
        {"thresholds 0 with union select nothing", false, 0, 0, 4, true, {}},
        {"thresholds 0 without union: every feature with an overlap", false, 0, 0, 4, false, {"lone", "tiny"}},
        {"overlap at least 0.5", false, 0.5, 0, 4, true, {"lone"}},
        {"overlap below 0.5 or at least 0.9", false, 0.5, 0.9, 0, true, {"tiny"}},
        {"only point reference layers give no measure", true, 0, 0, 4, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* input = scene();
        DataStore* output = layer("output", {});
        DataSpatialIsonate op;
        op.addDataStore(input);
        op.addRefDataStore(c.pointsOnly ? points : reference);
        op.addOutputDataStore(output);
        op.setBufferDistance(1.2);
        // With no thresholds set, the feature test lets lone and tiny through in this mode, which
        // leaves the decision to the reference test.
        op.setFilterUnion(false);
        op.setRefFilterArea(c.area);
        op.setRefFilterLength(c.length);
        op.setRefFilterMethod(c.method);
        op.setRefFilterUnion(c.unionMode);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(tagsInOrder(output), c.selected);
    }
}

TEST_F(DataSpatialIsonateTest, SelectionsAndFailures)
{
    // Without the touching partner in the selection, touch1 is isolated.
    DataStore* input = scene();
    DataStore* output = layer("output", {});
    {
        DataSpatialIsonate op;
        op.addDataStore(input);
        op.addOutputDataStore(output);
        // Id 2 is touch1. The selection also limits which features count as neighbours, so touch2
        // no longer ties it to a group.
        op.addFilterSelections(input, idList({2}));
        op.setFilterUnion(false);
        ASSERT_TRUE(op.process());
        EXPECT_EQ(tagsInOrder(output), (std::vector<std::string>{"touch1"}));
    }
    struct Case {
        const char* name;
        bool input;
        bool output;
        // Null adds no selection at all, which is different from a selection the store refuses.
        const char* where;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"no input", false, true, nullptr, "no input"},
        {"no output", true, false, nullptr, "no output"},
        {"refused where text", true, true, "NO_SUCH = 1", "where text"},
    };
    // Shared by the failing cases: each has to stop before it writes, and the check after the loop
    // covers them together.
    DataStore* empty = layer("empty", {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSpatialIsonate op;
        if (c.input)
            op.addDataStore(input);
        if (c.output)
            op.addOutputDataStore(empty);
        if (c.where != nullptr)
            op.addFilterSelections(input, c.where);
        EXPECT_FALSE(op.process());
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << LastError::text();
    }
    EXPECT_TRUE(tagsInOrder(empty).empty());

    // The wrapper turns writes down with the text no room. The scene holds isolated features, so
    // the run gets as far as writing, and the failure must reach the return value of process.
    OperatorRunSupport::RefusingStore refusing(empty, 0);
    DataSpatialIsonate op;
    op.addDataStore(input);
    op.addOutputDataStore(&refusing);
    op.setFilterUnion(false);
    EXPECT_FALSE(op.process());
    EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();
}

} // namespace
} // namespace OverlayOpsTests
