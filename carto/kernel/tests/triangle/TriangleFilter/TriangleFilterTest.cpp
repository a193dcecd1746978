// The triangle filter's steps, groups and erased corner pieces on small
// gap triangulations and single triangles.

#include <CartoKernel/triangle/TriangleFilter.h>

#include <CartoKernel/neighbour/GeometryDistance.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include "TriangleFilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using CartoKernel::GeometryDistance;
using CartoKernel::TriangleFilter;
using CartoKernel::TriangleGenerate;
using CartoKernel::TriangleGroups;
using CartoKernel::TriangleList;
using Geometries::Point;
using RepairTest::GeometryPtr;
using RepairTest::wkt;
using TriangleFilterTest::attributeSize;
using TriangleFilterTest::Gap;
using TriangleFilterTest::Single;

// The squares have sides of 10 and stand 2 apart: kLeft ends at x = 10, kMiddle runs from 12 to 22
// and kRight starts at 24, while kAbove starts 2 above the top of kLeft. Many expected counts and
// limits below rest on that gap of 2, so moving one outline changes the results of several tests.
const char* const kLeft = "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))";
const char* const kMiddle = "POLYGON ((12 0, 12 10, 22 10, 22 0, 12 0))";
const char* const kLowMiddle = "POLYGON ((12 2, 12 8, 22 8, 22 2, 12 2))";
const char* const kRight = "POLYGON ((24 0, 24 10, 34 10, 34 0, 24 0))";
const char* const kAbove = "POLYGON ((0 12, 0 22, 10 22, 10 12, 0 12))";
// A square with a notch opening towards the middle square.
const char* const kNotched = "POLYGON ((0 0, 0 10, 10 10, 10 6, 4 6, 4 4, 10 4, 10 0, 0 0))";

// A triangle is classed by how many different attributes its nodes carry, and bit n - 1 of the
// argument keeps the triangles with n of them. So 1 keeps size 1, 2 keeps size 2, 4 keeps size 3,
// and 6 = 2 + 4 keeps sizes 2 and 3.
TEST(TriangleFilterTest, ClassStep)
{
    // The field kept spells out the sizes that bits should let through, so the expectation does
    // not repeat the bit arithmetic under test. The field threeListed says whether the layout has
    // triangles touching three objects at all; two squares alone cannot give one.
    struct Case {
        const char* name;
        std::vector<const char*> sources;
        unsigned char bits;
        std::set<int> kept;
        bool threeListed;
    };
    const std::vector<Case> cases = {
        {"two squares, bits 2", {kNotched, kMiddle}, 2, {2}, false},
        {"row, bits 2", {kNotched, kLowMiddle, kRight}, 2, {2}, true},
        {"row, bits 4", {kNotched, kLowMiddle, kRight}, 4, {3}, true},
        {"row, bits 1", {kNotched, kLowMiddle, kRight}, 1, {1}, true},
        {"corner, bits 6", {kNotched, kMiddle, kAbove}, 6, {2, 3}, true},
    };
    for (const Case& c : cases) {
        Gap gap(c.sources);
        // Sizes are counted on the starting triangles, before the step moves any of them, as there
        // is no other record to compare the result with.
        std::map<int, int> before;
        for (const TriTopoPolygon* t : gap.initial)
            before[attributeSize(t)] += 1;
        // The notch in the first outline supplies triangles whose corners lie on one object.
        // Without them the expectation that size 1 disappears would hold for an empty class and
        // prove nothing.
        ASSERT_GT(before[1], 0) << c.name;
        gap.filter.filterClassTriangle(c.bits);
        std::map<int, int> after;
        for (const TriTopoPolygon* t : gap.filter.getResultTriangles())
            after[attributeSize(t)] += 1;
        // Each size is checked both ways: a kept size must be complete and a dropped one must be
        // gone. For the row with bits 4 this means after[1] = 0, after[2] = 0 and after[3] =
        // before[3].
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(after[n], c.kept.count(n) ? before[n] : 0) << c.name << " size " << n;
        // The list of triangles touching three objects is filled whatever the bits say. With bits
        // 2 these triangles leave the results and are still listed here, so the size is compared
        // with before[3] in each case.
        const TriangleList three = gap.filter.getThreeAttriTriangles();
        EXPECT_EQ(three.size(), static_cast<std::size_t>(before[3])) << c.name;
        EXPECT_EQ(!three.empty(), c.threeListed) << c.name;
        for (const TriTopoPolygon* t : three)
            EXPECT_EQ(attributeSize(t), 3);
        EXPECT_TRUE(gap.accounted()) << c.name;
    }
}

// An isosceles triangle whose apex (the lone node) has the given angle.
std::vector<Point> apexTriangle(double degrees)
{
    // Half the apex angle in radians: degrees / 2 * pi / 180. The two legs have length 1, so for
    // 120 degrees the half angle is 60 degrees, the base runs from about -0.866 to 0.866 and the
    // apex stands at height 0.5. The apex is the third point, to match the attributes {0, 0, 1}
    // used below.
    const double half = degrees * M_PI / 360;
    return {Point(-std::sin(half), 0), Point(std::sin(half), 0), Point(0, std::cos(half))};
}

// The margin is added to a right angle: pi / 36 is 5 degrees, so the limit lies at 95 degrees and
// the limit itself counts as obtuse. The two rows 1e-7 degrees to either side hold the boundary in
// place, so a change from "at least" to "more than", or a tolerance in the comparison, shows up
// here.
TEST(TriangleFilterTest, AngleStepObtuseBoundary)
{
    struct Case {
        const char* name;
        std::vector<Point> points;
        double epsilon;
        bool obtuse;
    };
    // In the right triangle the lone node is (0 3), with an angle of atan(4 / 3), about 53
    // degrees; the right angle sits on the base at (0 0). A margin of -0.5 radians would lower a
    // limit of pi / 2 plus margin to about 61 degrees, still above 53, so the last three rows
    // expect no obtuse triangle.
    const std::vector<Case> cases = {
        {"94 degrees", apexTriangle(94), M_PI / 36, false},
        {"95 degrees", apexTriangle(95), M_PI / 36, true},
        {"a hair below 95 degrees", apexTriangle(95 - 1e-7), M_PI / 36, false},
        {"a hair above 95 degrees", apexTriangle(95 + 1e-7), M_PI / 36, true},
        {"175 degrees", apexTriangle(175), M_PI / 36, true},
        {"120 degrees", apexTriangle(120), M_PI / 36, true},
        {"60 degrees", apexTriangle(60), M_PI / 36, false},
        {"right, default", {Point(0, 0), Point(4, 0), Point(0, 3)}, M_PI / 36, false},
        {"right, negative margin", {Point(0, 0), Point(4, 0), Point(0, 3)}, -0.5, false},
        {"right, zero margin", {Point(0, 0), Point(4, 0), Point(0, 3)}, 0, false},
    };
    for (const Case& c : cases) {
        // Two nodes share attribute 0 and the third has 1, which makes the third point the lone
        // node of a triangle between two objects. A fresh fixture is built for each case because
        // the step moves the triangle out of the results.
        Single single(c.points, {0, 0, 1});
        ASSERT_EQ(single.topology.getTriTopoPolygonSize(), 1u) << c.name;
        single.filter.setObtuseAngleEpsilon(c.epsilon);
        single.filter.filterAngleTriangle();
        // A lone triangle has no neighbour: erased either way, but set
        // aside in the list of its kind.
        EXPECT_TRUE(single.filter.getResultTriangles().empty()) << c.name;
        // The two lists exclude each other: one holds the triangle and the other stays empty, so a
        // triangle put in both or in neither fails one of these two checks.
        EXPECT_EQ(single.filter.getObtuseTriangles().size(), c.obtuse ? 1u : 0u) << c.name;
        EXPECT_EQ(single.filter.getSpecialTwoAttriTriangles().size(), c.obtuse ? 0u : 1u) << c.name;
    }
}

// The counterpart of the lone triangle above, which is erased for want of a neighbour. Here the
// long sides of the bridge triangles lie on the outlines of the squares, and the angle step must
// leave both in the results.
TEST(TriangleFilterTest, AngleStepRetainsTrianglesOnOutlines)
{
    Gap gap({kLeft, kMiddle});
    gap.filter.filterClassTriangle(2);
    const std::size_t bridge = gap.filter.getResultTriangles().size();
    // The gap between the squares is a rectangle 2 wide and 10 high, which one diagonal splits
    // into two triangles. The later comparison would also hold for an empty result, so the count
    // is pinned first.
    ASSERT_EQ(bridge, 2u);
    gap.filter.filterAngleTriangle();
    EXPECT_EQ(gap.filter.getResultTriangles().size(), bridge);
    EXPECT_TRUE(gap.accounted());
}

// Both steps read the limit given to setTriangleHeightEpsilon, and both keep a triangle that
// equals it: 2 passes and 1.999 does not. For the height step a limit of zero or less erases
// nothing, although the measured height of 2 is above it.
TEST(TriangleFilterTest, HeightSteps)
{
    // Gap 2 between parallel sides: every bridge triangle has height 2
    // and a short side 2 at its lone node.
    struct Case {
        const char* name;
        int step;  // 0 group height, 1 shorter side
        double epsilon;
        std::size_t kept;
    };
    // A bridge triangle has its base of 10 on one square and its lone node on the other, 2 away.
    // From that node one side is 2 long and the other is the diagonal, the root of 104, about
    // 10.2, so the side step compares 2 with the limit.
    const std::vector<Case> cases = {
        {"height, epsilon 0", 0, 0, 2},       {"height, negative", 0, -1, 2},
        {"height, equal", 0, 2, 2},           {"height, below", 0, 1.999, 0},
        {"side, equal", 1, 2, 2},             {"side, below", 1, 1.999, 0},
    };
    for (const Case& c : cases) {
        Gap gap({kLeft, kMiddle});
        gap.filter.filterClassTriangle(2);
        gap.filter.setTriangleHeightEpsilon(c.epsilon);
        if (c.step == 0)
            gap.filter.filterHeightTriangle();
        else
            gap.filter.filterMinSecondTriangle();
        EXPECT_EQ(gap.filter.getResultTriangles().size(), c.kept) << c.name;
        EXPECT_TRUE(gap.accounted()) << c.name;
    }
}

// Gaps 2 and 4 wide, each bridged by its own group: every group is judged
// by the mean height of its own triangles, whatever the other's.
TEST(TriangleFilterTest, HeightStepJudgesEachGroupByItsOwnMean)
{
    // The third square starts at 26, so the gap after kMiddle is 4 wide where the first is 2.
    const char* const kFarRight = "POLYGON ((26 0, 26 10, 36 10, 36 0, 26 0))";
    struct Case {
        double epsilon;
        std::size_t narrowKept;
        std::size_t wideKept;
    };
    // The limits step over each gap's height in turn. One mean taken over both gaps would be 3: a
    // limit of 2 would then erase the narrow pair as well, and a limit of 3.999 would keep the
    // wide pair, so the two middle rows tell the two ways of averaging apart.
    const std::vector<Case> cases = {{1.999, 0, 0}, {2, 2, 0}, {3.999, 2, 0}, {4, 2, 2}};
    for (const Case& c : cases) {
        Gap gap({kLeft, kMiddle, kFarRight});
        gap.filter.filterClassTriangle(2);
        // Two triangles per gap, so a count of 2 below means that a whole group has stayed.
        ASSERT_EQ(gap.filter.getResultTriangles().size(), 4u);
        gap.filter.setTriangleHeightEpsilon(c.epsilon);
        gap.filter.filterHeightTriangle();
        std::size_t narrow = 0;
        std::size_t wide = 0;
        for (const TriTopoPolygon* t : gap.filter.getResultTriangles()) {
            // The height is measured again on each survivor to tell which gap it bridges: 3 lies
            // halfway between the heights 2 and 4. The same value must also not exceed the limit,
            // since the triangles of a group here have equal heights.
            const double height = GeometryDistance::getTriangleHeight(t);
            EXPECT_LE(height, c.epsilon) << c.epsilon;
            (height < 3 ? narrow : wide) += 1;
        }
        EXPECT_EQ(narrow, c.narrowKept) << c.epsilon;
        EXPECT_EQ(wide, c.wideKept) << c.epsilon;
        EXPECT_TRUE(gap.accounted()) << c.epsilon;
    }
}

// A triangle without a lone node cannot be measured by the side step: it
// is erased, not dropped from both lists.
TEST(TriangleFilterTest, SideStepErasesThreeObjectTriangles)
{
    // The third square gives triangles with a corner on each of three objects. The limit of 1000
    // is far longer than any side in this layout, so length cannot be what erases them.
    Gap gap({kLeft, kMiddle, kAbove});
    gap.filter.setTriangleHeightEpsilon(1000);
    gap.filter.filterMinSecondTriangle();
    int three = 0;
    for (const TriTopoPolygon* t : gap.initial) {
        if (attributeSize(t) == 3) {
            ++three;
            // The erased set holds pointers to non-const triangles, hence the cast for the lookup.
            // The triangle itself is not changed.
            EXPECT_EQ(gap.filter.getErasedSet().count(const_cast<TriTopoPolygon*>(t)), 1u);
        }
    }
    EXPECT_GT(three, 0);
    EXPECT_TRUE(gap.accounted());
}

TEST(TriangleFilterTest, SingleHeightAndAverageLength)
{
    // A lone triangle's first boundary arc is arc 0; the sides 3, 4, 5 give
    // heights 3, 4 and 2.4 whose squares are exact, so the limit can equal
    // the height.
    const std::vector<Point> corners = {Point(0, 0), Point(4, 0), Point(0, 3)};
    // This fixture serves for measuring alone. The step under test runs on fresh ones, built from
    // the same corners in the same order, so that arc 0 is the same side in each.
    Single probe(corners, {0, 0, 1});
    const TriTopoPolygon* t = probe.triangle();
    const TriTopoArc* arc = t->getArc(0);
    const Point& apex = t->getNodeNotOnArc(arc)->getPoint();
    // The squared distance of the apex from the line through arc 0 is taken first and its root
    // after. The limit can equal the height exactly only if the root squares back to the same
    // double, which the assertion below makes sure of.
    const double h2 = Algorithm::GeometryAlgorithm::cacPtDistToLine(arc->getStartNode()->getPoint(),
                                                                    arc->getEndNode()->getPoint(), apex, true, false, 0);
    const double h = std::sqrt(h2);
    ASSERT_EQ(h * h, h2);
    // The single height step keeps a triangle strictly below its limit: at h it goes, and at the
    // next double above h it stays. This differs from the group height step, which keeps a
    // triangle equal to the limit. The 10.0 gives nextafter its direction and lies above each of
    // the possible heights.
    for (double epsilon : {h, std::nextafter(h, 10.0)}) {
        Single fresh(corners, {0, 0, 1});
        fresh.filter.setSingleTriangleHeightEpsilon(epsilon);
        fresh.filter.filterSingleTriangleHeight();
        EXPECT_EQ(fresh.filter.getResultTriangles().size(), epsilon > h ? 1u : 0u) << epsilon;
        // A lone triangle has no neighbour on either side: no corner.
        EXPECT_TRUE(fresh.filter.getConnerTriangles().empty());
    }
    // No limit is set before the average length step. It empties the results, and the erased list
    // must then hold as many triangles as the results did.
    Gap gap({kLeft, kMiddle});
    const std::size_t all = gap.filter.getResultTriangles().size();
    gap.filter.filterAverageLengthTriangle();
    EXPECT_TRUE(gap.filter.getResultTriangles().empty());
    EXPECT_EQ(gap.filter.getErasedTriangles().size(), all);
}

TEST(TriangleFilterTest, CommonNodeGroupsLeaveFlags)
{
    // The obstacle takes one of the two triangles between the left and the
    // middle square and leaves the other alone in its group.
    Gap gap({kLeft, kMiddle, kAbove, kRight});
    // The point lies below the middle of the diagonal across the gap, which passes through (11 5)
    // whichever way it runs. So it falls inside one of the two triangles and not on the side they
    // share.
    GeometryPtr obstacle = wkt("POINT (11 1)");
    gap.filter.addObstacleGeometry(obstacle.get());
    gap.filter.filterObstacleTriangle();
    gap.filter.filterClassTriangle(2);
    TriangleGroups before;
    // The groups are formed here by the static grouping, so that the test can confirm a group of
    // one exists before the step that has to remove it.
    TriangleFilter::classifyTriangles(gap.filter.getResultTriangles(), before);
    std::size_t singles = 0;
    for (const TriangleList& group : before)
        singles += group.size() == 1 ? 1 : 0;
    ASSERT_GT(singles, 0u);
    // The flags are saved just before the step and compared just after it, so a step that marks
    // triangles on its way has to put each flag back.
    const std::vector<bool> flags = gap.flags();
    gap.filter.filterCommonNodeGroupTriangles();
    EXPECT_EQ(gap.flags(), flags);
    // After the step the stored groups and the result list must describe the same triangles. A
    // group that is left has more than one triangle and no node common to them, and the group
    // sizes add up to the length of the list.
    const TriangleGroups& groups = gap.filter.getResultTriangleGroups();
    ASSERT_FALSE(groups.empty());
    std::size_t inGroups = 0;
    for (const TriangleList& group : groups) {
        EXPECT_GT(group.size(), 1u);
        EXPECT_FALSE(TriangleFilter::hasCommonNode(group));
        inGroups += group.size();
    }
    EXPECT_EQ(inGroups, gap.filter.getResultTriangles().size());
    EXPECT_TRUE(gap.accounted());
}

// A group goes when it is small and touches two objects. The two kept rows each break one of these
// conditions: denser outlines split the same gap into more triangles, and the corner layout brings
// in a third object.
TEST(TriangleFilterTest, IsolatedGroups)
{
    struct Case {
        const char* name;
        std::vector<const char*> sources;
        double densityScale;
        unsigned char bits;
        bool kept;
    };
    // Bits 6 in the last row matter: the triangles touching three objects have to survive the
    // class step, since they join the bridges around the corner into a group that touches all
    // three squares.
    const std::vector<Case> cases = {
        {"two triangles, isolated", {kLeft, kMiddle}, 0, 2, false},
        {"five or more triangles", {kLeft, kMiddle}, -0.25, 2, true},
        {"group touching three objects", {kLeft, kMiddle, kAbove}, 0, 6, true},
    };
    for (const Case& c : cases) {
        // A negative scale densifies the outlines with a step of 1.
        Gap gap(c.sources, c.densityScale, 4);
        gap.filter.filterClassTriangle(c.bits);
        const std::size_t count = gap.filter.getResultTriangles().size();
        gap.filter.filterIsolateTwoAttriTriangles();
        if (c.kept) {
            EXPECT_GE(count, 5u) << c.name;
            EXPECT_EQ(gap.filter.getResultTriangles().size(), count) << c.name;
        } else {
            EXPECT_TRUE(gap.filter.getResultTriangles().empty()) << c.name;
        }
        // Groups and their attribute sets are parallel lists matched by index, so removing a group
        // has to remove its attributes too.
        EXPECT_EQ(gap.filter.getResultTriangleGroups().size(), gap.filter.getTriangleGroupsAttributes().size());
        EXPECT_TRUE(gap.accounted()) << c.name;
    }
}

// Isolated pairs of squares (their groups go) beside corners of three
// squares (theirs stay), side by side and parted by roads: the groups that
// stay keep their order and each keeps its own attributes.
TEST(TriangleFilterTest, IsolatedGroupsLeaveTheOthersInOrder)
{
    // The strings own the text that the raw pointers in sources refer to. The pointers are taken
    // in a separate loop once the list is complete, because growing it could move the strings and
    // leave earlier pointers invalid.
    std::vector<std::string> texts;
    auto square = [&texts](double x, double y) {
        char text[160];
        std::snprintf(text, sizeof text, "POLYGON ((%g %g, %g %g, %g %g, %g %g, %g %g))", x, y, x, y + 10, x + 10,
                      y + 10, x + 10, y, x, y);
        texts.push_back(text);
    };
    // Each k places a pair of squares 60 further right, and odd k adds a third square on top of
    // the first. For k = 1 the squares start at (60 0), (72 0) and (60 12). Groups that go and
    // groups that stay thus alternate along the row.
    for (int k = 0; k < 6; ++k) {
        const double x = 60.0 * k;
        square(x, 0);
        square(x + 12, 0);
        if (k % 2 == 1)
            square(x, 12);
    }
    std::vector<const char*> sources;
    for (const std::string& text : texts)
        sources.push_back(text.c_str());
    Gap gap(sources);
    std::vector<GeometryPtr> roads;
    // A pair ends at 60k + 22 and the next starts at 60k + 60, so each road runs halfway between
    // at 60k + 41; the first stands at x = 41 between 22 and 60. Reaching from -100 to 100 it cuts
    // each triangle that spans the space, and six separate groups remain.
    for (int k = 0; k < 5; ++k) {
        char text[80];
        std::snprintf(text, sizeof text, "LINESTRING (%d -100, %d 100)", 60 * k + 41, 60 * k + 41);
        roads.push_back(wkt(text));
        gap.filter.addObstacleGeometry(roads.back().get());
    }
    gap.filter.filterObstacleTriangle();
    gap.filter.filterClassTriangle(6);
    // Both lists are copied, not referenced, because the next step changes the filter's own ones.
    const TriangleGroups before = gap.filter.getResultTriangleGroups();
    const std::vector<std::set<std::uint64_t>> attributesBefore = gap.filter.getTriangleGroupsAttributes();
    ASSERT_EQ(before.size(), 6u);
    gap.filter.filterIsolateTwoAttriTriangles();

    const std::set<TriTopoPolygon*> results(gap.filter.getResultTriangles().begin(),
                                            gap.filter.getResultTriangles().end());
    std::vector<std::vector<TriTopoPolygon*>> expected;
    std::vector<std::set<std::uint64_t>> expectedAttributes;
    bool removedBeforeKept = false;
    bool removed = false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // A group stays or goes as a whole, so its first triangle decides for the rest. That a
        // kept group is complete and in its old order is checked further down against the saved
        // copy.
        const bool stays = results.count(before[i][0]) != 0;
        EXPECT_EQ(stays, attributesBefore[i].size() == 3) << "group " << i;
        if (stays) {
            expected.emplace_back(before[i].begin(), before[i].end());
            expectedAttributes.push_back(attributesBefore[i]);
            // Remembers whether some group was removed ahead of one that stays. If the removed
            // groups all stood at the end, the others would keep their index anyway, and a mistake
            // in closing the gaps would pass unnoticed.
            removedBeforeKept = removedBeforeKept || removed;
        }
        removed = removed || !stays;
    }
    ASSERT_TRUE(removedBeforeKept) << "the fixture should remove a group ahead of one that stays";
    const TriangleGroups& after = gap.filter.getResultTriangleGroups();
    ASSERT_EQ(after.size(), expected.size());
    EXPECT_EQ(gap.filter.getTriangleGroupsAttributes(), expectedAttributes);
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(std::vector<TriTopoPolygon*>(after[i].begin(), after[i].end()), expected[i]) << "group " << i;
    EXPECT_TRUE(gap.accounted());
}

// The height step changes the results but not the stored groups. After it the groups can still
// name triangles that have left the results, so a caller who needs current groups has to use a
// step that regroups.
TEST(TriangleFilterTest, GroupsStayUntilRegrouped)
{
    Gap gap({kLeft, kMiddle, kRight});
    gap.filter.filterClassTriangle(2);
    const TriangleGroups first = gap.filter.getResultTriangleGroups();
    ASSERT_EQ(first.size(), 2u);
    // Both gaps have height 2, so a limit of 1 erases everything, and the leftover groups cannot
    // be mistaken for newly made ones.
    gap.filter.setTriangleHeightEpsilon(1);
    gap.filter.filterHeightTriangle();
    ASSERT_TRUE(gap.filter.getResultTriangles().empty());
    const TriangleGroups& second = gap.filter.getResultTriangleGroups();
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(std::vector<TriTopoPolygon*>(second[i].begin(), second[i].end()),
                  std::vector<TriTopoPolygon*>(first[i].begin(), first[i].end()));

    // Every triangle of the triangulation lands in exactly one group.
    TriangleGroups all;
    // Grouping is tried on the full triangulation, including the triangles inside the squares. As
    // many triangles must be seen as exist, and each must be seen once, so none is lost and none
    // is shared by two groups.
    TriangleFilter::classifyTriangles(gap.topology()->getTriTopoPolygons(), all);
    std::map<const TriTopoPolygon*, int> seen;
    for (const TriangleList& group : all) {
        for (const TriTopoPolygon* t : group)
            seen[t] += 1;
    }
    EXPECT_EQ(seen.size(), gap.topology()->getTriTopoPolygonSize());
    for (const auto& entry : seen)
        EXPECT_EQ(entry.second, 1);
}

// The filter's keys are lent out only for the list they were made from: a
// list that differs in one place or in length gets none, and the keys lent
// are the positions of the triangles in the list.
TEST(TriangleFilterTest, KeysAreLentOnlyForTheirOwnList)
{
    Gap gap({kLeft, kMiddle, kAbove, kRight}, -0.5, 4);
    const TriangleList& listed = gap.topology()->getTriTopoPolygons();
    ASSERT_GT(listed.size(), 4u);
    const CartoKernel::TriangleOrder* order = gap.filter.orderOfList(listed);
    ASSERT_NE(order, nullptr);
    // The index is tested before it is lowered, so the unsigned counter runs from size - 1 down to
    // 0 and does not wrap inside the loop.
    for (std::size_t i = listed.size(); i-- > 0;)
        EXPECT_EQ(order->serial(listed[i]), i);

    // Three ways to be nearly the same list. The swap keeps length and content and changes the
    // order alone, the short one is a true prefix, and the long one repeats the first triangle at
    // its end, so comparing the length or the first entries would not be enough.
    TriangleList swapped = listed;
    std::swap(swapped[1], swapped[2]);
    TriangleList shorter = listed;
    shorter.pop_back();
    TriangleList longer = listed;
    longer.push_back(listed.front());
    const struct {
        const char* name;
        const TriangleList* list;
    } others[] = {{"two swapped", &swapped}, {"one short", &shorter}, {"one more", &longer}};
    for (const auto& other : others)
        EXPECT_EQ(gap.filter.orderOfList(*other.list), nullptr) << other.name;
}

// Grouping a set walks from its first remaining triangle through arcs 0, 1
// and 2 as collectGroupAroundTriangle does, also with a triangle of the set
// that no group can reach (unflagged) and with a null entry.
TEST(TriangleFilterTest, GroupingFollowsTheWalkAroundTriangles)
{
    // The denser outlines give enough triangles for long walks, which the check on the largest
    // group below relies on.
    Gap gap({kLeft, kMiddle, kAbove, kRight}, -0.5, 4);
    std::vector<TriTopoPolygon*> some;
    // Each fifth triangle is left out, which tears holes into the set and makes the walk end in
    // places where the triangulation goes on. Index 6 is not among those left out, so the triangle
    // that loses its flag next is still in the set.
    for (std::size_t i = 0; i < gap.initial.size(); ++i) {
        if (i % 5 != 0)
            some.push_back(gap.initial[i]);
    }
    gap.initial[6]->setFlag(false);
    for (bool withNull : {false, true}) {
        CartoKernel::TriangleOrder order;
        // The keys cover the whole triangulation, also the triangles left out of the set. The set
        // holds a pointer to this order for its comparisons, so the order is declared first and
        // outlives it.
        order.assign(gap.topology()->getTriTopoPolygons());
        CartoKernel::TriangleSet set(CartoKernel::TriangleSerialLess{&order});
        set.insert(some.begin(), some.end());
        if (withNull)
            set.insert(nullptr);
        // A copy, because both the reference walk and classifyTriangles use up the set they are
        // given.
        CartoKernel::TriangleSet walked = set;
        TriangleGroups expected;
        // The reference result, built step by step: take the triangle with the lowest key, remove
        // it so that the walk cannot meet it again, then let the walk collect what it reaches. A
        // null has the highest key, so it is taken when the real triangles are gone.
        while (!walked.empty()) {
            TriTopoPolygon* t = *walked.begin();
            walked.erase(walked.begin());
            TriangleList group;
            group.push_back(t);
            CartoKernel::collectGroupAroundTriangle(t, walked, group);
            expected.push_back(group);
        }
        TriangleGroups groups;
        TriangleFilter::classifyTriangles(set, groups);
        // This form of classifyTriangles empties the set passed to it; a caller who still needs
        // the set must copy it first.
        EXPECT_TRUE(set.empty());
        ASSERT_EQ(groups.size(), expected.size()) << withNull;
        ASSERT_GT(groups.size(), 1u);
        std::size_t largest = 0;
        for (const TriangleList& group : groups)
            largest = std::max(largest, group.size());
        // Very small groups would come out in the same order under many kinds of walk. A group of
        // more than five makes the order of arcs count.
        EXPECT_GT(largest, 5u);
        for (std::size_t i = 0; i < groups.size(); ++i)
            EXPECT_EQ(TriangleFilterTest::listed(groups[i]), TriangleFilterTest::listed(expected[i])) << withNull;
    }
}

// Grouping the results by the triangulation's keys gives the groups of
// classifyTriangles on the result list in every layout: in triangulation
// order with gaps (the keyed walk), reversed, with a triangle listed twice
// and with a null (the list keyed anew).
TEST(TriangleFilterTest, ResultGroupsMatchTheListGrouping)
{
    Gap gap({kLeft, kMiddle, kAbove, kRight}, -0.5, 4);
    gap.initial[6]->setFlag(false);
    TriangleList inOrder;
    for (std::size_t i = 0; i < gap.initial.size(); ++i) {
        if (i % 5 != 0)
            inOrder.push_back(gap.initial[i]);
    }
    TriangleList reversed;
    TriangleList withNull;
    for (std::size_t i = 0; i < inOrder.size(); ++i) {
        reversed.push_back(inOrder[inOrder.size() - 1 - i]);
        // The null goes in ahead of the third triangle, so that grouping has to carry on past it.
        if (i == 2)
            withNull.push_back(nullptr);
        withNull.push_back(inOrder[i]);
    }
    TriangleList repeated = inOrder;
    repeated.push_back(inOrder[3]);
    for (const TriangleList* layout : {&inOrder, &reversed, &repeated, &withNull}) {
        // The result list is replaced directly through the reference, without going through a
        // filter step, since no step would produce a reversed list, a repeat or a null.
        gap.filter.getResultTriangles() = *layout;
        TriangleGroups expected;
        TriangleFilter::classifyTriangles(*layout, expected);
        TriangleGroups groups;
        gap.filter.classifyResultsInListOrder(groups);
        ASSERT_GT(expected.size(), 1u);
        ASSERT_EQ(groups.size(), expected.size()) << layout - &inOrder;
        for (std::size_t i = 0; i < groups.size(); ++i)
            EXPECT_EQ(TriangleFilterTest::listed(groups[i]), TriangleFilterTest::listed(expected[i])) << i;
    }
    TriangleList all;
    for (TriTopoPolygon* t : gap.initial)
        all.push_back(t);
    // The layouts above leave a list with a null behind, so the results are set back to the full
    // set of starting triangles.
    gap.filter.getResultTriangles() = all;
}

// A triangle's key is its first position in the list assigned, whatever
// the list's layout: the triangulation's own list, the same reversed or
// shuffled, with nulls, with a triangle listed twice, with triangles from
// the heap; triangles outside the list and null come last.
TEST(TriangleFilterTest, KeysAreFirstPositionsInTheList)
{
    Gap gap({kLeft, kMiddle, kAbove, kRight}, -0.5, 4);
    const std::vector<TriTopoPolygon*> own(gap.topology()->getTriTopoPolygons().begin(),
                                           gap.topology()->getTriTopoPolygons().end());
    // The layouts below take fixed positions from the list, such as the first ten entries and the
    // last five, and need it to be long enough.
    ASSERT_GT(own.size(), 20u);
    std::vector<std::unique_ptr<TriTopoPolygon>> heap;
    for (int i = 0; i < 12; ++i)
        heap.emplace_back(new TriTopoPolygon());
    std::vector<TriTopoPolygon*> reversed(own.rbegin(), own.rend());
    std::vector<TriTopoPolygon*> shuffled;
    // Walking in strides of 7 around the list breaks up neighbouring positions. The expected keys
    // are later read from the finished list itself, so they do not depend on how the stride fits
    // the length.
    for (std::size_t i = 0; i < own.size(); ++i)
        shuffled.push_back(own[(i * 7) % own.size()]);
    std::vector<TriTopoPolygon*> withNulls = own;
    withNulls.insert(withNulls.begin() + 5, nullptr);
    // The second position counts the null already inserted, so the nulls end up at 5 and 9. They
    // take up positions like triangles do: own[5] gets key 6 and own[8] gets key 10.
    withNulls.insert(withNulls.begin() + 9, nullptr);
    std::vector<TriTopoPolygon*> twice = own;
    twice.push_back(own[3]);
    std::vector<TriTopoPolygon*> repeatedRun(own.begin(), own.begin() + 10);
    // Entries 4 to 7 come again as positions 10 to 13. Their keys must stay 4 to 7, although the
    // second run is as orderly as the first.
    repeatedRun.insert(repeatedRun.end(), own.begin() + 4, own.begin() + 8);
    // The last five triangles of the triangulation are left out here, which gives the check on
    // unlisted triangles something to find in its own pool.
    std::vector<TriTopoPolygon*> mixed(own.begin(), own.end() - 5);
    for (const auto& t : heap)
        mixed.push_back(t.get());
    // Blocks of triangles side by side, as a pool hands them out, each
    // listed but for its last few: one run a block, found through the
    // windows of the addresses, with the unlisted ends and the gaps between
    // the blocks naming no triangle.
    std::vector<std::vector<TriTopoPolygon>> blocks(3, std::vector<TriTopoPolygon>(40));
    std::vector<TriTopoPolygon*> inBlocks;
    for (auto& block : blocks) {
        // The condition stops at index 34, so 35 of the 40 triangles in a block are listed and 5
        // are not. Triangle i of block b gets key 35 * b + i; the first of the second block has
        // key 35.
        for (std::size_t i = 0; i + 5 < block.size(); ++i)
            inBlocks.push_back(&block[i]);
    }
    struct Case {
        const char* name;
        const std::vector<TriTopoPolygon*>* list;
    };
    const Case cases[] = {{"own", &own},         {"reversed", &reversed},       {"shuffled", &shuffled},
                          {"nulls", &withNulls}, {"twice", &twice},             {"repeated run", &repeatedRun},
                          {"mixed", &mixed},     {"blocks", &inBlocks}};
    const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
    for (const Case& c : cases) {
        TriangleList list;
        for (TriTopoPolygon* t : *c.list)
            list.push_back(t);
        CartoKernel::TriangleOrder order;
        order.assign(list);
        // The size counts positions, not different triangles: nulls and repeats are included, so
        // the repeated run has size 14 with ten triangles in it.
        EXPECT_EQ(order.size(), list.size()) << c.name;
        std::map<const TriTopoPolygon*, std::uint64_t> first;
        for (std::size_t i = 0; i < c.list->size(); ++i) {
            // emplace does not replace an existing entry, so a triangle listed twice keeps its
            // first position, which is the rule the keys have to follow.
            if ((*c.list)[i] != nullptr)
                first.emplace((*c.list)[i], i);
        }
        // Looked up out of list order, so that no lookup repeats the last.
        for (std::size_t k = 0; k < c.list->size(); ++k) {
            const TriTopoPolygon* t = (*c.list)[(k * 5) % c.list->size()];
            if (t != nullptr) {
                EXPECT_EQ(order.serial(t), first[t]) << c.name;
            }
        }
        for (const TriTopoPolygon* t : own) {
            if (first.count(t) == 0) {
                EXPECT_EQ(order.serial(t), last) << c.name;
            }
        }
        for (const auto& t : heap) {
            if (first.count(t.get()) == 0) {
                EXPECT_EQ(order.serial(t.get()), last) << c.name;
            }
        }
        // The whole of the blocks is asked for in each case. For the lists that hold none of them
        // they are foreign addresses, and for the blocks list the last five of each block lie
        // right behind listed neighbours.
        for (const auto& block : blocks) {
            for (const TriTopoPolygon& t : block) {
                if (first.count(&t) == 0) {
                    EXPECT_EQ(order.serial(&t), last) << c.name;
                }
            }
        }
        // An address inside a triangle of the list names no triangle.
        const TriTopoPolygon* inside = reinterpret_cast<const TriTopoPolygon*>(
            reinterpret_cast<const char*>(own[2]) + sizeof(void*));
        // Keys belong to exact addresses: one pointer's width past the start of own[2] still lies
        // within the span of the listed triangles, yet it must get the key for unknown triangles.
        EXPECT_EQ(order.serial(inside), last) << c.name;
        EXPECT_EQ(order.serial(nullptr), last) << c.name;
    }
}

TEST(TriangleFilterTest, ObstacleStep)
{
    struct Case {
        const char* name;
        const char* obstacle;
        bool blocks;
    };
    // The small polygon surrounds (11 5), the middle of the gap, through which the diagonal
    // passes; none of its corners lies on a square. An obstacle has to block by its area too, not
    // just when it crosses the whole gap.
    const std::vector<Case> cases = {
        {"crossing the gap", "LINESTRING (11 -5, 11 15)", true},
        {"inside one gap triangle", "POINT (11 1)", true},
        {"small polygon inside the gap", "POLYGON ((10.9 4.9, 11.1 4.9, 11.1 5.1, 10.9 5.1, 10.9 4.9))", true},
        {"far away", "LINESTRING (50 50, 60 60)", false},
    };
    for (const Case& c : cases) {
        Gap gap({kLeft, kMiddle});
        gap.filter.filterClassTriangle(2);
        GeometryPtr obstacle = wkt(c.obstacle);
        gap.filter.addObstacleGeometry(obstacle.get());
        // A null obstacle is accepted and changes nothing: the expectations are the same as with
        // the real obstacle alone.
        gap.filter.addObstacleGeometry(nullptr);
        // The test function is asked before the step, while the bridge triangles are still in the
        // results, and its answer must agree with whether the step then removes something.
        bool any = false;
        for (const TriTopoPolygon* t : gap.filter.getResultTriangles())
            any = any || gap.filter.isIntersectWithObstacle(t);
        EXPECT_EQ(any, c.blocks) << c.name;
        const std::size_t before = gap.filter.getResultTriangles().size();
        gap.filter.filterObstacleTriangle();
        EXPECT_EQ(gap.filter.getResultTriangles().size() < before, c.blocks) << c.name;
        EXPECT_TRUE(gap.accounted()) << c.name;
    }
}

// The obstacle test gives the prepared GEOS answer of whether the obstacle
// meets the closed triangle, for every triangle of a gap triangulation at
// map coordinates: lines crossing, inside a triangle, ending on an edge,
// along an edge, through a corner, passing a hair away, of zero length,
// multi-lines, points and areas, alone and all together (also when
// obstacles are added after a query), and a crowd of random lines.
TEST(TriangleFilterTest, ObstacleTestAgreesWithPreparedGeos)
{
    // Both offsets end in binary fractions, so they are held exactly. At this size neighbouring
    // doubles lie about 4.7e-10 apart in x and 2.3e-10 in y, which makes rounding in the tests
    // matter.
    const double x0 = 2756000.5;
    const double y0 = 1227000.25;
    const auto square = [&](double x, double y) {
        char text[256];
        // Seventeen significant digits bring a double back unchanged from text, so the outlines
        // and the obstacles computed from the same offsets meet exactly where they should.
        std::snprintf(text, sizeof text, "POLYGON ((%.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g))",
                      x0 + x, y0 + y, x0 + x, y0 + y + 10, x0 + x + 10, y0 + y + 10, x0 + x + 10, y0 + y, x0 + x,
                      y0 + y);
        return std::string(text);
    };
    const std::vector<std::string> squares = {square(0, 0), square(12, 0), square(0, 12), square(24, 0),
                                              square(13, 13)};
    Gap gap({squares[0].c_str(), squares[1].c_str(), squares[2].c_str(), squares[3].c_str(), squares[4].c_str()}, -1,
            2);
    typedef std::vector<std::pair<double, double>> Path;
    const auto line = [&](const Path& path) {
        Geometries::GeoVectorT<Point> points;
        for (const auto& [x, y] : path)
            points.push_back(Point(x0 + x, y0 + y));
        return Geometries::GeometryFactory::createLineString(points);
    };
    const auto multi = [&](const std::vector<Path>& paths) {
        Geometries::MultiLineString* lines = Geometries::GeometryFactory::createMultiLineString();
        for (const Path& path : paths)
            lines->addLineString(line(path), true);
        return GeometryPtr(lines);
    };
    std::vector<GeometryPtr> obstacles;
    // Coordinates are relative to x0 and y0. The offset of 1e-9 is chosen close to the rounding
    // step: added to x0 it comes to two steps of a double and added to y0 to four, so these lines
    // remain truly beside the edges and are not rounded onto them.
    const std::vector<Path> paths = {
        {{11, -5}, {11, 15}},                  // crosses the gap
        {{10.9, 4.9}, {11.1, 5.1}},            // short, in the gap
        {{11, 5}, {10, 5}},                    // ends on the outline of a source
        {{10, -5}, {10, 25}},                  // along edges
        {{9, 11}, {11, 9}},                    // through a corner
        {{10, 10}, {11, 11}, {11.5, 10.5}},    // from a corner
        {{10 + 1e-9, -5}, {10 + 1e-9, 15}},    // a hair beside edges
        {{-5, -1e-9}, {40, -1e-9}},            // a hair below the hull
        {{-5, 0}, {40, 0}},                    // on the hull
        {{11, 1}, {11, 1}},                    // of zero length
        {{5, 5}, {6, 6}, {5, 6}},              // inside a source
        {{22.5, 11}, {23, 12}, {22.6, 12.4}},  // a bend in the open
        {{-3, -3}, {40, 30}, {-3, 29}},        // long sides across the whole
    };
    for (const Path& path : paths)
        obstacles.emplace_back(line(path));
    // The first pair has one part far away and one in the gap, so a test that stops at the first
    // part misses it. The second pair lies wholly outside the squares and should block nothing.
    obstacles.push_back(multi({{{50, 50}, {60, 60}}, {{11, 3}, {11.2, 3.1}}}));
    obstacles.push_back(multi({{{50, 50}, {60, 60}}, {{70, 70}, {71, 71}}}));
    obstacles.push_back(wkt("POINT (" + std::to_string(x0 + 11) + " " + std::to_string(y0 + 11) + ")"));
    obstacles.push_back(wkt("POLYGON ((" + std::to_string(x0 + 10.9) + " " + std::to_string(y0 + 4.9) + ", " +
                            std::to_string(x0 + 11.1) + " " + std::to_string(y0 + 4.9) + ", " +
                            std::to_string(x0 + 11.1) + " " + std::to_string(y0 + 5.1) + ", " +
                            std::to_string(x0 + 10.9) + " " + std::to_string(y0 + 4.9) + "))"));
    // Random lines of two to four vertices, some with repeated vertices.
    std::uint64_t seed = 88172645463325252ULL;
    // A xorshift generator with a fixed seed, so each run draws the same lines. The upper 53 bits
    // are divided by 2^53, which gives a value from 0 up to but not including 1, then stretched to
    // the range from low to high. The seed must not be zero, as zero would stay zero.
    const auto next = [&seed](double low, double high) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return low + (high - low) * static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    // Marks where the hand-made obstacles end: 17 of them, followed by the 300 random lines. The
    // checks below use it to pick out either part.
    const std::size_t fixed = obstacles.size();
    for (int i = 0; i < 300; ++i) {
        Path path = {{next(-2, 36), next(-2, 25)}};
        // The cast cuts 0 to 3 down to 0, 1 or 2, so one to three vertices follow the first.
        const int more = 1 + static_cast<int>(next(0, 3));
        for (int k = 0; k < more; ++k) {
            // In each seventh line the second step has length zero, if there is one, which repeats
            // the vertex before it and gives a segment without direction.
            const double step = k == 1 && i % 7 == 0 ? 0 : next(0.05, 3);
            const double angle = next(0, 2 * M_PI);
            path.emplace_back(path.back().first + step * std::cos(angle), path.back().second + step * std::sin(angle));
        }
        obstacles.emplace_back(line(path));
    }

    const auto& triangles = gap.topology()->getTriTopoPolygons();
    ASSERT_GT(triangles.size(), 100u);
    // What the prepared test of each triangle says of each obstacle.
    std::vector<std::vector<char>> meets(triangles.size(), std::vector<char>(obstacles.size(), 0));
    std::size_t hits = 0;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        // The polygon is declared ahead of the prepared geometry and lives until the end of the
        // round, so it is still there when the prepared form made from it is destroyed.
        GeometryPtr area(triangles[t]->toPolygon());
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(area.get());
        ASSERT_NE(prepared, nullptr);
        for (std::size_t o = 0; o < obstacles.size(); ++o) {
            meets[t][o] = GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, obstacles[o].get()) ? 1 : 0;
            hits += meets[t][o];
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    ASSERT_GT(hits, 0u);
    // Tells whether triangle t meets some obstacle in the half-open range from up to to, read from
    // the table of reference answers.
    const auto expected = [&](std::size_t t, std::size_t from, std::size_t to) {
        return std::any_of(meets[t].begin() + static_cast<std::ptrdiff_t>(from),
                           meets[t].begin() + static_cast<std::ptrdiff_t>(to), [](char m) { return m != 0; });
    };
    // Each hand-made obstacle gets a filter of its own, so a wrong answer names the obstacle and
    // cannot be hidden by another one that meets the same triangle.
    for (std::size_t o = 0; o < fixed; ++o) {
        TriangleFilter filter;
        filter.setDelaunayTopology(gap.topology());
        filter.addObstacleGeometry(obstacles[o].get());
        for (std::size_t t = 0; t < triangles.size(); ++t)
            EXPECT_EQ(filter.isIntersectWithObstacle(triangles[t]), meets[t][o] != 0) << "obstacle " << o << ", triangle " << t;
    }
    TriangleFilter filter;
    filter.setDelaunayTopology(gap.topology());
    // With 317 obstacles the first half is 158: the 17 hand-made ones and 141 random lines.
    const std::size_t half = obstacles.size() / 2;
    for (std::size_t o = 0; o < half; ++o)
        filter.addObstacleGeometry(obstacles[o].get());
    for (std::size_t t = 0; t < triangles.size(); ++t)
        EXPECT_EQ(filter.isIntersectWithObstacle(triangles[t]), expected(t, 0, half)) << "triangle " << t;
    // These are added after the filter has already answered queries. Whatever it prepared for the
    // first round must take in the newcomers, or triangles met by the second half alone would be
    // reported as free.
    for (std::size_t o = half; o < obstacles.size(); ++o)
        filter.addObstacleGeometry(obstacles[o].get());
    for (std::size_t t = 0; t < triangles.size(); ++t)
        EXPECT_EQ(filter.isIntersectWithObstacle(triangles[t]), expected(t, 0, obstacles.size())) << "triangle " << t;
    // The random lines alone: only segments to test.
    TriangleFilter crowd;
    crowd.setDelaunayTopology(gap.topology());
    for (std::size_t o = fixed; o < obstacles.size(); ++o)
        crowd.addObstacleGeometry(obstacles[o].get());
    for (std::size_t t = 0; t < triangles.size(); ++t)
        EXPECT_EQ(crowd.isIntersectWithObstacle(triangles[t]), expected(t, fixed, obstacles.size())) << "triangle " << t;
}

TEST(TriangleFilterTest, ErasedCornerPiece)
{
    // The lone node P (1 2) over the base (0 0)-(4 0), with a neighbour
    // across each of its two arcs.
    const std::vector<Point> points = {Point(0, 0), Point(4, 0), Point(1, 2), Point(-2, 3), Point(5, 3)};
    const std::vector<int> attributes = {0, 0, 1, 2, 2};
    // The triangulation does not promise an order of its triangles, so the centre is found by its
    // three corners.
    auto findCentre = [](DelaunayTopology& topology) -> TriTopoPolygon* {
        for (TriTopoPolygon* t : topology.getTriTopoPolygons()) {
            if (t->containPoint(Point(0, 0)) && t->containPoint(Point(4, 0)) && t->containPoint(Point(1, 2)))
                return t;
        }
        return nullptr;
    };
    // The neighbour across the arc from P to the base node.
    auto neighbourAt = [](DelaunayTopology& topology, const TriTopoPolygon* centre, const Point& p) {
        for (TriTopoPolygon* t : topology.getTriTopoPolygons()) {
            if (t != centre && t->containPoint(p) && t->containPoint(Point(1, 2)))
                return t;
        }
        return static_cast<TriTopoPolygon*>(nullptr);
    };
    // The piece is cut on the side of the neighbour without a flag. With the left neighbour
    // flagged and the right one not, it runs from P to (4 0); the other way round, to (0 0). There
    // is no piece when both or neither are flagged, or when the centre has no lone node standing
    // off the base.
    struct Case {
        const char* name;
        bool leftFlag;   // neighbour across P-(0 0)
        bool rightFlag;  // neighbour across P-(4 0)
        int change;      // 0 none, 1 one object, 2 three objects, 3 lone node on the base line
        bool piece;
        Point open;
    };
    const std::vector<Case> cases = {
        {"open on the right", true, false, 0, true, Point(4, 0)},
        {"open on the left", false, true, 0, true, Point(0, 0)},
        {"both neighbours flagged", true, true, 0, false, Point()},
        {"neither flagged", false, false, 0, false, Point()},
        {"one object", true, false, 1, false, Point()},
        {"three objects", true, false, 2, false, Point()},
        {"lone node on the base line", true, false, 3, false, Point()},
    };
    for (const Case& c : cases) {
        Single single(points, attributes);
        TriTopoPolygon* centre = findCentre(single.topology);
        ASSERT_NE(centre, nullptr);
        neighbourAt(single.topology, centre, Point(0, 0))->setFlag(c.leftFlag);
        neighbourAt(single.topology, centre, Point(4, 0))->setFlag(c.rightFlag);
        TriTopoNode* lone = single.topology.getTriTopoNode(Point(1, 2));
        // With the lone node's attribute changed to 0 the three corners belong to one object. The
        // next change gives the corners 0, 5 and 1, three objects, and the last one moves the lone
        // node to (2 0), which flattens the triangle.
        if (c.change == 1)
            lone->setAttribute(0);
        if (c.change == 2)
            single.topology.getTriTopoNode(Point(4, 0))->setAttribute(5);
        if (c.change == 3)
            lone->setPoint(Point(2, 0));
        // The number of attributes is kept in the triangle, so it has to be worked out again after
        // the nodes have changed and before the piece is asked for.
        centre->cacNodeAttributeSize();
        GeometryPtr piece(TriangleFilter::calcErasedPolygon(centre));
        ASSERT_EQ(piece != nullptr, c.piece) << c.name;
        if (!piece)
            continue;
        const auto* ring = static_cast<const Geometries::Polygon*>(piece.get())->getExteriorRing();
        // Three corners and the closing point: P, the open base node and the foot of the height
        // from P. The foot lies at (1 0), so the piece on the right has area 3 and the one on the
        // left area 1. The foot is a computed point and gets a tolerance, while the first two must
        // be exact copies.
        ASSERT_EQ(ring->getPointsCount(), 4u);
        EXPECT_EQ(ring->getPoint(0).getX(), 1);
        EXPECT_EQ(ring->getPoint(0).getY(), 2);
        EXPECT_EQ(ring->getPoint(1).getX(), c.open.getX()) << c.name;
        EXPECT_EQ(ring->getPoint(1).getY(), c.open.getY()) << c.name;
        EXPECT_NEAR(ring->getPoint(2).getX(), 1, 1e-12);
        EXPECT_NEAR(ring->getPoint(2).getY(), 0, 1e-12);
    }
}

// Node attributes that name no source leave the group alone.
TEST(TriangleFilterTest, IsolatedGroupWithForeignAttributes)
{
    // With two sources the attributes 0 and 1 name them by position. The values tried are past the
    // end, negative, too large for an integer type and not a number; each must be rejected before
    // it is used as an index.
    for (double foreign : {7.0, -3.0, 1e30, std::numeric_limits<double>::quiet_NaN()}) {
        GeometryPtr left = wkt(kLeft);
        GeometryPtr middle = wkt(kMiddle);
        DelaunayTopology topology;
        topology.addGeometry(left.get(), 0, true, false);
        topology.addGeometry(middle.get(), foreign, true, false);
        topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
        // The triangles inside the squares lose their flag, which leaves those in the gap as the
        // ones to work on.
        topology.setTriangleFlagInGeometry(left.get(), false, false);
        topology.setTriangleFlagInGeometry(middle.get(), false, false);
        Geometries::GeoVectorT<Geometries::Geometry*> sources;
        sources.push_back(left.get());
        sources.push_back(middle.get());
        TriangleFilter filter;
        filter.setDelaunayTopology(&topology);
        filter.setSourceGeometries(sources);
        filter.initialFilterTriangle();
        filter.filterClassTriangle(2);
        const std::size_t count = filter.getResultTriangles().size();
        ASSERT_GT(count, 0u) << foreign;
        filter.filterIsolateTwoAttriTriangles();
        // The same pair of bridge triangles is removed in IsolatedGroups, where both attributes
        // name a source. Here the count has to stay the same.
        EXPECT_EQ(filter.getResultTriangles().size(), count) << foreign;
    }
}

TEST(TriangleFilterTest, BridgeSequenceAccountsForEveryTriangle)
{
    Gap gap({kLeft, kMiddle, kAbove, kRight}, 0.5);
    // The road runs through the middle of the gap between 22 and 24, so the bridges from the
    // middle to the right square go in the obstacle step. The height limit of 3 lets the other
    // gaps of 2 pass.
    GeometryPtr road = wkt("LINESTRING (23 -5, 23 15)");
    gap.filter.addObstacleGeometry(road.get());
    gap.filter.setTriangleHeightEpsilon(3);
    gap.filter.filterObstacleTriangle();
    // The balance is checked after each step and not just at the end, so a triangle that is lost
    // or listed twice points to the step that did it.
    EXPECT_TRUE(gap.accounted());
    gap.filter.filterClassTriangle(2);
    EXPECT_TRUE(gap.accounted());
    gap.filter.filterAngleTriangle();
    EXPECT_TRUE(gap.accounted());
    gap.filter.filterHeightTriangle();
    EXPECT_TRUE(gap.accounted());
    gap.filter.filterCommonNodeGroupTriangles();
    EXPECT_TRUE(gap.accounted());
    EXPECT_FALSE(gap.filter.getResultTriangles().empty());
    gap.filter.filterIsolateTwoAttriTriangles();
    EXPECT_TRUE(gap.accounted());
    // Writes the outcome back to the triangulation: what is still in the results is flagged and
    // what was erased is not.
    gap.filter.flagDelaunayTopology(true);
    for (const TriTopoPolygon* t : gap.filter.getResultTriangles())
        EXPECT_TRUE(t->getFlag());
    for (const TriTopoPolygon* t : gap.filter.getErasedSet())
        EXPECT_FALSE(t->getFlag());
}

// A filter that was given no triangulation must go through the steps without touching one, and its
// lists stay empty.
TEST(TriangleFilterTest, NoTriangulationNoEffect)
{
    TriangleFilter filter;
    filter.initialFilterTriangle();
    filter.filterClassTriangle(2);
    filter.filterAngleTriangle();
    filter.filterCommonNodeGroupTriangles();
    filter.filterIsolateTwoAttriTriangles();
    EXPECT_TRUE(filter.getResultTriangles().empty());
    EXPECT_TRUE(filter.getErasedTriangles().empty());
    EXPECT_TRUE(filter.getResultTriangleGroups().empty());
}

} // namespace
