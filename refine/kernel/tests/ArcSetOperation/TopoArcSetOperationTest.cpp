/*
 * Runs TopoArcSetOperation::operate on lists drawn from four stored arcs and compares the results
 * as strings of letters. The fixture turns letters into arc lists and back, so a case can state
 * inputs and expected order as plain text. One test goes through a table of kinds with a separate
 * output list; the other passes one of the inputs as the output too.
 */
#include <RefineKernel/ArcSetOperation/TopoArcSetOperation.h>

#include "../TopologyFilter/FilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using TestSupport::ArcStore;
using TestSupport::Arcs;

// Arcs named by letter: a, b, c, d are created in that order, so their
// creation serials ascend in that order whatever their addresses are.
struct SetCase {
    const char* name;
    const char* first;
    const char* second;
    int kind;
    bool answer;
    const char* output;
};

class ArcSetOperationTest : public testing::Test {
protected:
    ArcSetOperationTest()
    {
        // Arc i is a vertical unit segment at x = i and stands for the letter 'a' + i. Both
        // conversions rely on this index order.
        for (int i = 0; i < 4; ++i)
            arcs.push_back(store.make(i, 0, {{double(i), 0}, {double(i), 1}}));
    }
    // The list in the letters' order as written (reversed where it shows
    // that the operation sorts).
    Arcs list(const char* letters) const
    {
        // Only a to d are valid, since the letter is used as an index without a check; an empty
        // string gives an empty list.
        Arcs out;
        for (const char* p = letters; *p != 0; ++p)
            out.push_back(arcs[static_cast<std::size_t>(*p - 'a')]);
        return out;
    }
    // The outer loop follows the list, so its order and any duplicates show in the string: arcs 3,
    // 1 read "db". An arc that is not one of the four adds no letter.
    std::string letters(const Arcs& list) const
    {
        std::string out;
        for (Algorithm::TopoArc* arc : list)
            for (std::size_t i = 0; i < arcs.size(); ++i)
                if (arcs[i] == arc)
                    out.push_back(static_cast<char>('a' + i));
        return out;
    }

    ArcStore store;
    std::vector<Algorithm::TopoArc*> arcs;
};

TEST_F(ArcSetOperationTest, KindsOverCreationOrder)
{
    // In the symmetric case abc and dcb share b and c, which leaves a and d. The includes kinds
    // answer through the return value and expect an empty output, as do the kinds 5 and -1, which
    // expect true.
    const SetCase cases[] = {
        {"union", "cab", "db", TopoArcSetOperation::kUnion, true, "abcd"},
        {"intersection", "dcb", "bd", TopoArcSetOperation::kIntersection, true, "bd"},
        {"difference", "cba", "b", TopoArcSetOperation::kDifference, true, "ac"},
        {"symmetric", "abc", "dcb", TopoArcSetOperation::kSymmetricDifference, true, "ad"},
        {"includes missing", "ab", "bd", TopoArcSetOperation::kIncludes, false, ""},
        {"includes held", "dcba", "db", TopoArcSetOperation::kIncludes, true, ""},
        {"unknown kind", "ab", "cd", 5, true, ""},
        {"negative kind", "ab", "cd", -1, true, ""},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are built anew for each case because operate reorders its inputs.
        Arcs first = list(c.first);
        Arcs second = list(c.second);
        Arcs output = list("abcd"); // stale content must go
        EXPECT_EQ(c.answer, TopoArcSetOperation::operate(first, second, output, c.kind));
        EXPECT_EQ(c.output, letters(output));
        // Both inputs are left sorted by creation.
        std::string sortedFirst = c.first;
        // Letters ascend with creation, so sorting the characters gives the expected arc order:
        // "cab" becomes "abc".
        std::sort(sortedFirst.begin(), sortedFirst.end());
        EXPECT_EQ(sortedFirst, letters(first));
    }
}

TEST_F(ArcSetOperationTest, OutputMayBeAnInput)
{
    Arcs first = list("cba");
    Arcs second = list("b");
    // The output is the first input here and the second one below, so clearing it before both
    // inputs are read would lose arcs.
    EXPECT_TRUE(TopoArcSetOperation::operate(first, second, first, TopoArcSetOperation::kDifference));
    EXPECT_EQ("ac", letters(first));

    Arcs left = list("ca");
    Arcs right = list("db");
    EXPECT_TRUE(TopoArcSetOperation::operate(left, right, right, TopoArcSetOperation::kUnion));
    EXPECT_EQ("abcd", letters(right));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
