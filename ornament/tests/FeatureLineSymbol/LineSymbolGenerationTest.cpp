/*
 * Tests a group that runs several line symbols along one centre line. A run goes through
 * cacLineString, cacLocationPoint and symbolizeLines in that order: the line is passed to the
 * children, the points are found on it, and the children's results are gathered in the group. The
 * centre line is either given by the caller or built by the group from an up and a down line, and
 * this decides whether reset drops it. The group also owns its children and passes parameters set
 * on it to those present at that moment.
 */
#include <OrnamentKernel/FeatureLineSymbol/LineSymbolGeneration.h>

#include "support/OrnamentFixtures.h"

#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <vector>

using namespace Vel;
using namespace Vel::OrnamentKernel;
using Vel::Geometries::LineString;
using Vel::OrnamentTest::makeLine;
using Vel::OrnamentTest::OwnedLine;

namespace {

// A child placing a unit dash (0,0)-(1,0) every interval.
LineLocationSymbol* dashChild(const LineString* dash, double interval)
{
    // The child comes from create so that a group can take it over. Callers declare the dash
    // before the group, so it outlives the child that points to it.
    LineLocationSymbol* child = LineLocationSymbol::create();
    child->setSymbolGeometry(dash);
    child->setSymbolInterval(interval);
    child->setScaleTheta(1, 1);
    return child;
}

} // namespace

TEST(LineSymbolGeneration, ChildrenPlaceAtSharedOrOwnPoints)
{
    struct Case {
        const char* name;
        // When false, the second child also uses the points spaced by the first child's interval
        // of 2 and its own 5 has no effect. When true, each child finds its own points.
        bool recalculate;
        bool isMapScale;
        double mapScale, lineLength;
        std::vector<double> first, second; // x of each placed dash, child by child
        double dashLength;
    };
    // At scale 10000 the factor is 10, so intervals 2 and 5 become 20 and 50 and the unit dash
    // becomes 10 long. The children are never given a scale themselves, so these rows also show
    // that the group passes it on.
    const Case cases[] = {
        {"shared points", false, false, 0, 10, {0, 2, 4, 6, 8, 10}, {0, 2, 4, 6, 8, 10}, 1},
        {"own points", true, false, 0, 10, {0, 2, 4, 6, 8, 10}, {0, 5, 10}, 1},
        {"shared points, map scale", false, true, 10000, 100, {0, 20, 40, 60, 80, 100}, {0, 20, 40, 60, 80, 100}, 10},
        {"own points, map scale", true, true, 10000, 100, {0, 20, 40, 60, 80, 100}, {0, 50, 100}, 10},
    };
    OwnedLine dash = makeLine({{0, 0}, {1, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedLine centre = makeLine({{0, 0}, {c.lineLength, 0}});
        LineSymbolGeneration group;
        group.addChild(dashChild(dash.get(), 2), true);
        group.addChild(dashChild(dash.get(), 5), true);
        group.setIsRecalculateLocation(c.recalculate);
        group.setIsMapScale(c.isMapScale);
        group.setMapScale(c.mapScale);
        // With a centre line given, cacLineString builds nothing and hands this same object to the
        // children, as the pointer checks below show.
        group.setCentreLine(centre.get());
        group.cacLineString();
        EXPECT_EQ(group.getChild(0)->getCentreLine(), centre.get());
        EXPECT_EQ(group.getChild(1)->getCentreLine(), centre.get());
        group.cacLocationPoint();
        group.symbolizeLines();
        const auto& results = group.getScarpSymbolize();
        ASSERT_EQ(results.size(), c.first.size() + c.second.size());
        // Results come child by child, first those of child 0 and then those of child 1, so the
        // two expected lists are joined in that order.
        std::vector<double> xs = c.first;
        xs.insert(xs.end(), c.second.begin(), c.second.end());
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const auto* placed = static_cast<const LineString*>(results[i]);
            EXPECT_NEAR(placed->getStart().getX(), xs[i], 1e-9) << i;
            EXPECT_NEAR(placed->getEnd().getX() - placed->getStart().getX(), c.dashLength, 1e-9) << i;
        }
        group.reset();
        EXPECT_EQ(group.getCentreLine(), centre.get()); // given, not built: kept
    }
}

TEST(LineSymbolGeneration, BuildsCentreLineOnlyWithMapScale)
{
    OwnedLine dash = makeLine({{0, 0}, {1, 0}});
    OwnedLine up = makeLine({{0, 1}, {10, 1}});
    // Drawn against the direction of the up line. The centre line must still run halfway between
    // them at y = 0.
    OwnedLine down = makeLine({{10, -1}, {0, -1}});
    struct Case {
        double mapScale;
        std::uint64_t centreVertices; // 0: no centre line
        std::size_t placed;
    };
    // Map scale 1000 samples every ground unit.
    const Case cases[] = {{1000, 11, 6}, {0, 0, 0}};
    // At scale 1000 the step is one unit, so a line of 10 has 11 vertices, and an interval of 2
    // gives 10 / 2 + 1 = 6 dashes. Scale 0 gives no step, so there is no centre line and nothing
    // to place on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapScale);
        LineSymbolGeneration* group = LineSymbolGeneration::create();
        group->addChild(dashChild(dash.get(), 2), true);
        group->setUpLineString(up.get());
        group->setDownLineString(down.get());
        group->setMapScale(c.mapScale);
        group->cacLineString();
        const LineString* centre = group->getCentreLine();
        EXPECT_EQ(group->getChild(0)->getCentreLine(), centre);
        if (c.centreVertices == 0) {
            EXPECT_EQ(centre, nullptr);
        } else {
            ASSERT_NE(centre, nullptr);
            EXPECT_EQ(centre->getPointsCount(), c.centreVertices);
            EXPECT_EQ(centre->getEnd().getY(), 0.0);
        }
        group->cacLocationPoint();
        group->symbolizeLines();
        EXPECT_EQ(group->getScarpSymbolize().size(), c.placed);
        // Released once by reset, rebuilt by the next call, released again
        // by destruction.
        group->reset();
        EXPECT_EQ(group->getCentreLine(), nullptr);
        EXPECT_TRUE(group->getScarpSymbolize().empty());
        // The up and down lines survive the reset, so the centre line can be built again without
        // setting them anew.
        group->cacLineString();
        EXPECT_EQ(group->getCentreLine() != nullptr, c.centreVertices != 0);
        LineSymbolGeneration::destroy(group);
    }
}

TEST(LineSymbolGeneration, ChildrenAreOwnedAndPassedParameters)
{
    // Lives on the stack, so the group must never delete it. It is added with false below, which
    // makes the group keep a copy of its own.
    LineLocationSymbol outside;
    outside.setSymbolInterval(3);
    {
        LineSymbolGeneration group;
        LineLocationSymbol* a = LineLocationSymbol::create();
        LineLocationSymbol* b = LineLocationSymbol::create();
        group.addChild(a, true);
        group.addChild(b, true);
        LineLocationSymbol* x = LineLocationSymbol::create();
        group.insertChild(2, x, true); // not below the count: nothing
        EXPECT_EQ(group.getChildCount(), 2u);
        // The rejected insert above did not take x over, so the same pointer can be handed in
        // again.
        group.insertChild(0, x, true);
        ASSERT_EQ(group.getChildCount(), 3u);
        EXPECT_EQ(group.getChild(0), x);
        EXPECT_EQ(group.getChild(1), a);
        EXPECT_EQ(group.getChild(2), b);
        // An index past the last child gives null.
        EXPECT_EQ(group.getChild(3), nullptr);

        // Reaches the three children present now. The one added next keeps its own 3, and adding
        // it does not change the group's 7.
        group.setSymbolInterval(7);
        group.addChild(&outside, false);
        ASSERT_EQ(group.getChildCount(), 4u);
        EXPECT_NE(group.getChild(3), &outside);
        EXPECT_EQ(group.getSymbolInterval(), 7);
        for (std::uint64_t i = 0; i < 3; ++i)
            EXPECT_EQ(group.getChild(i)->getSymbolInterval(), 7);
        EXPECT_EQ(group.getChild(3)->getSymbolInterval(), 3);

        group.setIsRecalculateLocation(true);
        // A clone copies the children too, so both groups can be destroyed independently.
        // Assignment below follows the same rule.
        LineSymbolGeneration* copy = group.clone();
        EXPECT_EQ(copy->getChildCount(), 4u);
        EXPECT_NE(copy->getChild(0), x);
        EXPECT_EQ(copy->getChild(0)->getSymbolInterval(), 7);
        EXPECT_TRUE(copy->getIsRecalculateLocation());
        EXPECT_EQ(copy->getFeatureLineSymbolType(), FeatureLineSymbolType_LineGroup);
        // The qualified call picks the base class version, which answers Unknown.
        EXPECT_EQ(copy->FeatureLineSymbol::getFeatureLineSymbolType(), FeatureLineSymbolType_Unknown);
        LineSymbolGeneration assigned;
        assigned = *copy;
        EXPECT_EQ(assigned.getChildCount(), 4u);
        EXPECT_NE(assigned.getChild(0), copy->getChild(0));
        LineSymbolGeneration::destroy(copy);

        // Children are found by address, and the group holds a copy of outside, not outside
        // itself.
        EXPECT_FALSE(group.remove(&outside));
        EXPECT_TRUE(group.remove(a));
        // Removing a left three children, so index 3 is already past the end.
        EXPECT_FALSE(group.remove(3));
        // The type is spelled out because a plain 0 could also be a null pointer, which makes the
        // choice between the two overloads of remove ambiguous. It removes x and leaves b in
        // front.
        EXPECT_TRUE(group.remove(std::uint64_t{0}));
        EXPECT_EQ(group.getChild(0), b);
    }
    // Read after the group is gone, to show that its destruction and its interval of 7 did not
    // touch this object.
    EXPECT_EQ(outside.getSymbolInterval(), 3);
}
