/*
 * Runs scarp groups through symbolizeScarpLines and checks what they draw and who owns the
 * children. The result list is flat: the parallels come first, then the teeth child by child, and
 * the index arithmetic below rests on that order. The table test varies the type, the centre line
 * and the child count, while the other test follows children through adding, inserting, removal,
 * cloning, assignment and reset.
 */
#include <OrnamentKernel/FeatureLineSymbol/ScarpSymbolGeneration.h>

#include "support/OrnamentFixtures.h"

#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vel;
using namespace Vel::OrnamentKernel;
using Vel::Geometries::LineString;
using Vel::OrnamentTest::makeLine;
using Vel::OrnamentTest::OwnedLine;

namespace {

// A one-line scarp: teeth of length 1 every 2 on the right of its up line.
ScarpGeneration* toothChild()
{
    ScarpGeneration* child = ScarpGeneration::create();
    child->setFlag(1);
    child->setLongLineInterval(2);
    child->setLongLineSymbolLength(1);
    return child;
}

// The cast is unchecked: it holds because the parallels and teeth drawn here are line strings. The
// index is unchecked too, so the caller asserts the result count first.
const LineString* lineAt(ScarpSymbolGeneration& g, std::size_t i)
{
    return static_cast<const LineString*>(g.getScarpSymbolize()[i]);
}

// True when every vertex of the line has the given y.
bool runsAtY(const LineString* line, double y)
{
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        if (std::fabs(line->getPoint(i).getY() - y) > 1e-9)
            return false;
    // A line without vertices also ends up here and passes.
    return true;
}

} // namespace

TEST(ScarpSymbolGeneration, LinesAndChildRunsBySpecialType)
{
    // Up line at y = 1, down line at y = -1, both from x = 0 to 12: the
    // built centre line is y = 0, and each child draws 7 teeth on a parallel.
    struct Case {
        const char* name;
        bool givenCentre;
        double offset;
        int type;
        int children;
        std::vector<double> parallels; // y of each drawn parallel, in order
        std::vector<double> toothBases; // y of the teeth's bases, child by child
    };
    // The parallels lie at the centre's y plus and minus the offset. In the first case -1 becomes
    // 1, giving y = 1 and y = -1 with one child on each: 2 lines + 2 * 7 teeth = 16 results. With
    // a given centre there is a single parallel, so under type 0 the second child has nothing to
    // run along: 1 + 7 = 8 results.
    const Case cases[] = {
        {"built centre, offset made positive", false, -1, 0, 2, {1, -1}, {1, -1}},
        {"given centre keeps the sign", true, -1, 2, 1, {-1}, {-1}},
        {"type 5 draws only the parallels", false, 1, 5, 2, {1, -1}, {}},
        {"type 0 with a given centre skips the second run", true, 1, 0, 2, {1}, {1}},
        {"type 0 with one child", false, 1, 0, 1, {1, -1}, {1}},
        {"type 4 needs the second parallel", true, 1, 4, 1, {1}, {}},
        {"type 4 on both parallels", false, 1, 4, 1, {1, -1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lines are declared before the group and so outlive it, because locals are destroyed
        // in reverse order. The group receives them through get(), which leaves ownership here,
        // while release() gives up the centre line.
        OwnedLine up = makeLine({{0, 1}, {12, 1}});
        OwnedLine down = makeLine({{0, -1}, {12, -1}});
        ScarpSymbolGeneration group;
        for (int i = 0; i < c.children; ++i)
            group.addChild(toothChild(), true);
        group.setUpLineString(up.get());
        if (c.givenCentre)
            group.setCentreLine(makeLine({{0, 0}, {12, 0}}).release());
        else
            group.setDownLineString(down.get());
        group.setLineOffset(c.offset);
        group.setScarpSymbolType(c.type);
        group.symbolizeScarpLines();
        // Read after the run, since it is the run with a built centre that turns a negative offset
        // positive.
        EXPECT_EQ(group.getLineOffset(), c.givenCentre ? c.offset : std::fabs(c.offset));
        // Length 12 at interval 2 makes 6 intervals and therefore 7 teeth, both ends included.
        // This must stop the test on a mismatch, or the loops below would index past the results.
        ASSERT_EQ(group.getScarpSymbolize().size(), c.parallels.size() + 7 * c.toothBases.size());
        for (std::size_t i = 0; i < c.parallels.size(); ++i)
            EXPECT_TRUE(runsAtY(lineAt(group, i), c.parallels[i])) << i;
        for (std::size_t k = 0; k < c.toothBases.size(); ++k)
            for (std::size_t j = 0; j < 7; ++j) {
                // With two parallels, the fourth tooth of the second child (k = 1, j = 3) is
                // result 2 + 7 + 3 = 12. It starts at (6, -1) and ends at y = -2.
                const LineString* tooth = lineAt(group, c.parallels.size() + 7 * k + j);
                EXPECT_NEAR(tooth->getStart().getX(), 2.0 * j, 1e-9);
                EXPECT_NEAR(tooth->getStart().getY(), c.toothBases[k], 1e-9);
                // Each parallel runs towards larger x, so its right side is down, also for the
                // lower one.
                EXPECT_NEAR(tooth->getEnd().getY(), c.toothBases[k] - 1, 1e-9);
            }
    }
}

TEST(ScarpSymbolGeneration, ChildrenArePassedParametersAndOwned)
{
    ScarpSymbolGeneration group;
    ScarpGeneration* a = toothChild();
    ScarpGeneration* b = toothChild();
    ScarpGeneration* c = toothChild();
    group.addChild(a, true);
    group.addChild(b, true);
    group.addChild(c, true);
    group.setLineOffset(2);
    // Set after the children were added: the group passes the flag on, replacing the 1 that
    // toothChild gave them.
    group.setFlag(2);
    for (std::uint64_t i = 0; i < 3; ++i)
        EXPECT_EQ(group.getChild(i)->getFlag(), 2);
    EXPECT_EQ(group.getLineOffset(), 2);

    ScarpGeneration* s = toothChild();
    // A refused insert must leave s alive and with the caller, because the same pointer is
    // inserted again just below.
    group.insertChild(3, s, true); // not below the count: nothing
    EXPECT_EQ(group.getChildCount(), 3u);
    group.insertChild(1, s, true);
    ASSERT_EQ(group.getChildCount(), 4u);
    EXPECT_EQ(group.getChild(0), a);
    EXPECT_EQ(group.getChild(1), s);
    EXPECT_EQ(group.getChild(2), b);
    EXPECT_EQ(group.getChild(3), c);
    EXPECT_EQ(group.getChild(4), nullptr);

    ScarpGeneration mine;
    mine.setLongLineInterval(5);
    // With false the group stores a copy. The object is on the stack, so the group must not take
    // the pointer itself, and removing by that pointer then finds nothing.
    group.addChild(&mine, false);
    ASSERT_EQ(group.getChildCount(), 5u);
    EXPECT_NE(group.getChild(4), &mine);
    EXPECT_EQ(group.getChild(4)->getLongLineInterval(), 5);
    EXPECT_FALSE(group.remove(&mine));
    EXPECT_TRUE(group.remove(s));
    // Taking out s shifted the copy from index 4 to 3. Once it is removed too, three children
    // remain and index 3 is past the end.
    EXPECT_TRUE(group.remove(3));
    EXPECT_FALSE(group.remove(3));
    EXPECT_EQ(group.getChildCount(), 3u);

    group.setScarpSymbolType(3);
    // The clone has its own children and keeps flag and offset, but not the special type, which
    // falls back from 3 to 0.
    ScarpSymbolGeneration* copy = group.clone();
    EXPECT_EQ(copy->getChildCount(), 3u);
    EXPECT_NE(copy->getChild(0), a);
    EXPECT_EQ(copy->getChild(0)->getFlag(), 2);
    EXPECT_EQ(copy->getLineOffset(), 2);
    EXPECT_EQ(copy->getScarpSymbolType(), 0);
    ScarpSymbolGeneration::destroy(copy);
    EXPECT_EQ(copy, nullptr);

    // Assignment after a run: the target holds its own children and
    // nothing of the source's lines.
    OwnedLine up = makeLine({{0, 1}, {12, 1}});
    OwnedLine down = makeLine({{0, -1}, {12, -1}});
    group.setUpLineString(up.get());
    group.setDownLineString(down.get());
    group.setScarpSymbolType(0);
    // Without a run the source would have no drawn results, and the check that assignment leaves
    // them behind would prove nothing.
    group.symbolizeScarpLines();
    ScarpSymbolGeneration assigned;
    assigned = group;
    EXPECT_EQ(assigned.getChildCount(), 3u);
    EXPECT_NE(assigned.getChild(0), group.getChild(0));
    EXPECT_TRUE(assigned.getScarpSymbolize().empty());
    EXPECT_EQ(assigned.getCentreLine(), nullptr);
    group.reset();
    EXPECT_EQ(group.getCentreLine(), nullptr);
    EXPECT_TRUE(group.getScarpSymbolize().empty());
}
