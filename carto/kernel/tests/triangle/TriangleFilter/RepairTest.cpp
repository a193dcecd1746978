// The repair steps of the triangle filter on triangulations laid out
// triangle by triangle: obtuse triangles between retained neighbours, a
// triangle enclosed by three neighbours and the erased pocket behind a
// restored triangle, interior triangles, and the thin one-attribute strips.

#include <CartoKernel/triangle/TriangleFilter.h>

#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include "TriangleFilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::CartoKernel;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;
using Geometries::Point;
using TriangleFilterTest::accountedFor;
using TriangleFilterTest::grid;
using TriangleFilterTest::listed;
using TriangleFilterTest::lower;
using TriangleFilterTest::Mesh;
using TriangleFilterTest::Single;
using TriangleFilterTest::upper;

typedef std::vector<std::size_t> Indices;
typedef std::set<TriTopoPolygon*> Triangles;

Triangles setOf(const TriangleList& list)
{
    return Triangles(list.begin(), list.end());
}

// The arc of the triangle between the two points.
TriTopoArc* arcBetween(const TriTopoPolygon* t, const Point& a, const Point& b)
{
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* arc = t->getArc(i);
        const Point& s = arc->getStartNode()->getPoint();
        const Point& e = arc->getEndNode()->getPoint();
        if ((s == a && e == b) || (s == b && e == a))
            return arc;
    }
    return nullptr;
}

int arcPosition(const TriTopoPolygon* t, const TriTopoArc* arc)
{
    for (int i = 0; i < 3; ++i) {
        if (t->getArc(static_cast<unsigned long long>(i)) == arc)
            return i;
    }
    return -1;
}

// Obtuse A (P Q R, lone node P, obtuse at P) and B (Q R S, one object
// only, obtuse at R) share the arc Q R. Across A's arcs at P lie X1 and X2,
// across Q S lies Y1, across R S Y2.
enum { kA, kB, kX1, kX2, kY1, kY2 };
const std::vector<Point> kObtusePoints = {Point(0, 1),  Point(-2, 0), Point(2, 0),  Point(3, -1),
                                          Point(-2, 2), Point(2, 2),  Point(0, -3), Point(4, 0.5)};

std::unique_ptr<Mesh> obtusePair()
{
    std::unique_ptr<Mesh> mesh(new Mesh(kObtusePoints, {1, 0, 0, 0, 0, 0, 0, 0},
                                        {{0, 1, 2}, {1, 2, 3}, {0, 1, 4}, {0, 2, 5}, {1, 3, 6}, {2, 3, 7}}));
    if (!mesh->complete())
        return mesh;
    // B lies against one object: its lone node is its node 2. Its arcs are
    // laid out again so that node 2 is Q, whose arcs lead to A and to Y1.
    const Point& q = kObtusePoints[1];
    const Point& r = kObtusePoints[2];
    const Point& s = kObtusePoints[3];
    TriTopoPolygon* b = (*mesh)[kB];
    TriTopoArc* rs = arcBetween(b, r, s);
    TriTopoArc* sq = arcBetween(b, s, q);
    TriTopoArc* qr = arcBetween(b, q, r);
    b->clearArcAndNodes();
    b->addArc(rs);
    b->addArc(sq);
    b->addArc(qr);
    b->setFlag(true);
    return mesh;
}

TEST(TriangleFilterRepairTest, ObtuseTrianglesInListOrder)
{
    struct Case {
        const char* name;
        Indices obtuse;
        Indices restored; // in the order appended
    };
    const std::vector<Case> cases = {
        {"A listed first", {kA, kB}, {kB, kA}},
        {"B listed first", {kB, kA}, {kA}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Mesh> mesh = obtusePair();
        ASSERT_TRUE(mesh->complete()) << c.name;
        TriangleFilter& filter = mesh->filter;
        filter.initialFilterTriangle();
        ASSERT_EQ(TriangleFilter::getDiffAttriNode((*mesh)[kB])->getPoint(), kObtusePoints[1]);
        mesh->setResults(c.obtuse);
        filter.filterAngleTriangle();
        ASSERT_EQ(listed(filter.getObtuseTriangles()), listed(mesh->list(c.obtuse))) << c.name;
        mesh->setResults({kX1, kX2, kY1});
        const std::vector<bool> flags = mesh->flags();
        filter.repairObtuseTriangle();
        Indices expected = {kX1, kX2, kY1};
        expected.insert(expected.end(), c.restored.begin(), c.restored.end());
        EXPECT_EQ(listed(filter.getResultTriangles()), listed(mesh->list(expected))) << c.name;
        for (std::size_t i : c.restored)
            EXPECT_EQ(filter.getErasedSet().count((*mesh)[i]), 0u) << c.name;
        EXPECT_EQ(filter.getObtuseTriangles().size(), c.obtuse.size() - c.restored.size()) << c.name;
        EXPECT_EQ(mesh->flags(), flags) << c.name;
    }
}

// T (a b c) carries three attributes; across each of its arcs lies a
// two-attribute neighbour.
enum { kT, kAcrossAB, kAcrossBC, kAcrossCA };

std::unique_ptr<Mesh> hub()
{
    const std::vector<Point> points = {Point(0, 0), Point(2, 0),     Point(1, 1.7),
                                       Point(1, -1.5), Point(2.5, 1.8), Point(-0.5, 1.8)};
    return std::unique_ptr<Mesh>(
        new Mesh(points, {0, 1, 2, 0, 1, 2}, {{0, 1, 2}, {0, 1, 3}, {1, 2, 4}, {2, 0, 5}}));
}

int arcOf(const Mesh& mesh, std::size_t triangle, std::size_t from, std::size_t to)
{
    return arcPosition(mesh[triangle], arcBetween(mesh[triangle], mesh.points[from], mesh.points[to]));
}

TEST(TriangleFilterRepairTest, EnclosureOfATriangle)
{
    std::unique_ptr<Mesh> mesh = hub();
    ASSERT_TRUE(mesh->complete());
    const int bc = arcOf(*mesh, kT, 1, 2);
    const int ab = arcOf(*mesh, kT, 0, 1);
    struct Case {
        const char* name;
        Indices erased; // flagged true: not retained
        Indices flatType;
        unsigned char mask;
        char result;
        int index;
    };
    const std::vector<Case> cases = {
        {"enclosed", {}, {}, 2, 0, -1},
        {"flat neighbour, mask 2", {}, {kAcrossBC}, 2, 0, bc},
        {"flat neighbour, mask 0", {}, {kAcrossBC}, 0, 0, -1},
        {"one retained side", {kAcrossBC, kAcrossCA}, {}, 2, 1, ab},
        {"no retained side", {kAcrossAB, kAcrossBC, kAcrossCA}, {}, 2, 1, -1},
    };
    for (const Case& c : cases) {
        for (std::size_t i : {kAcrossAB, kAcrossBC, kAcrossCA}) {
            (*mesh)[i]->setFlag(std::find(c.erased.begin(), c.erased.end(), i) != c.erased.end());
            (*mesh)[i]->setType(std::find(c.flatType.begin(), c.flatType.end(), i) != c.flatType.end() ? 2 : 0);
        }
        int index = -1;
        int missing = 7;
        EXPECT_EQ(TriangleFilter::isPolygonNeedFlagTrue((*mesh)[kT], false, &index, &missing, c.mask), c.result)
            << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(missing, -1) << c.name;
    }
    // A lone triangle lacks all three sides.
    Single lone({Point(0, 0), Point(1, 0), Point(0, 1)}, {0, 1, 2});
    int index = -1;
    int missing = -1;
    EXPECT_EQ(TriangleFilter::isPolygonNeedFlagTrue(lone.triangle(), false, &index, &missing, 2), 0);
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(TriangleFilter::isPolygonNeedFlagTrue(nullptr, false, &index, &missing, 2), 1);
}

std::vector<TriTopoPolygon*> inIdentityOrder(const Mesh& mesh, Triangles triangles)
{
    std::vector<TriTopoPolygon*> out;
    for (TriTopoPolygon* t : mesh.topology->getTriTopoPolygons()) {
        if (triangles.count(t) != 0)
            out.push_back(t);
    }
    return out;
}

TEST(TriangleFilterRepairTest, RestoredTrianglesAreListedOnceInIdentityOrder)
{
    // T, retained by the class step, is enclosed by retained neighbours:
    // the repair restores it once more.
    std::unique_ptr<Mesh> mesh = hub();
    ASSERT_TRUE(mesh->complete());
    mesh->filter.initialFilterTriangle();
    const Indices order = {kAcrossCA, kT, kAcrossBC, kAcrossAB};
    mesh->setResults(order);
    mesh->filter.filterClassTriangle(6);
    ASSERT_EQ(mesh->filter.getThreeAttriTriangles().size(), 1u);
    const std::vector<TriTopoPolygon*> before = listed(mesh->filter.getResultTriangles());
    ASSERT_NE(before, inIdentityOrder(*mesh, Triangles(before.begin(), before.end())));
    const std::vector<bool> flags = mesh->flags();
    mesh->filter.repairThreeAttriTriangle(2);
    EXPECT_EQ(listed(mesh->filter.getResultTriangles()), inIdentityOrder(*mesh, Triangles(before.begin(), before.end())));
    EXPECT_EQ(mesh->flags(), flags);

    // Nothing to repair: the order stays as it was.
    std::unique_ptr<Mesh> plain = hub();
    ASSERT_TRUE(plain->complete());
    plain->filter.initialFilterTriangle();
    plain->setResults({kAcrossCA, kAcrossBC, kAcrossAB});
    plain->filter.filterClassTriangle(2);
    const std::vector<TriTopoPolygon*> kept = listed(plain->filter.getResultTriangles());
    ASSERT_NE(kept, inIdentityOrder(*plain, Triangles(kept.begin(), kept.end())));
    plain->filter.repairThreeAttriTriangle(2);
    plain->filter.repairSpecialTwoAttriTriangle(2);
    EXPECT_EQ(listed(plain->filter.getResultTriangles()), kept);
}

// T touches the retained region through one side; across its two other
// sides lie erased neighbours closed off on their far sides.
TEST(TriangleFilterRepairTest, OneSidedTriangleAndFlatNeighbours)
{
    struct Case {
        const char* name;
        bool flat;
        unsigned char mask;
        Indices kept;
    };
    const std::vector<Case> cases = {
        {"no flat neighbour", false, 2, {kAcrossAB, kT, kAcrossBC, kAcrossCA}},
        {"flat neighbour, mask 2", true, 2, {kAcrossAB}},
        {"flat neighbour, mask 0", true, 0, {kAcrossAB, kT, kAcrossBC, kAcrossCA}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Mesh> mesh = hub();
        ASSERT_TRUE(mesh->complete()) << c.name;
        TriangleFilter& filter = mesh->filter;
        filter.initialFilterTriangle();
        mesh->setResults({kT, kAcrossBC, kAcrossCA});
        filter.filterClassTriangle(0);
        mesh->setResults({kAcrossAB});
        if (c.flat)
            (*mesh)[kAcrossBC]->setType(2);
        const std::vector<bool> flags = mesh->flags();
        filter.repairThreeAttriTriangle(c.mask);
        EXPECT_EQ(setOf(filter.getResultTriangles()), setOf(mesh->list(c.kept))) << c.name;
        EXPECT_TRUE(accountedFor(filter, mesh->triangles)) << c.name;
        EXPECT_EQ(mesh->flags(), flags) << c.name;
    }
}

// T (a b c, lone node a) was set aside by the angle step; across b c lies
// an erased one-attribute triangle with two more erased triangles behind
// it. The last of them lies against one object or, with h given another
// attribute, against two.
TEST(TriangleFilterRepairTest, ErasedPocketBehindARestoredTriangle)
{
    enum { kBase, kBehind, kPocket1, kPocket2, kLeftSide, kRightSide };
    for (bool twoObjects : {false, true}) {
        const std::vector<Point> points = {Point(0, 2),   Point(-1, 0),  Point(1, 0),  Point(0, -1),
                                           Point(2, -1.5), Point(0.5, -3), Point(-2, 2), Point(2, 2)};
        Mesh mesh(points, {1, 0, 0, 0, 0, twoObjects ? 2 : 0, 1, 1},
                  {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {0, 1, 6}, {2, 0, 7}});
        ASSERT_TRUE(mesh.complete());
        TriangleFilter& filter = mesh.filter;
        filter.initialFilterTriangle();
        mesh.setResults({kBehind, kPocket1, kPocket2});
        filter.filterClassTriangle(0);
        mesh.setResults({kBase});
        filter.filterAngleTriangle();
        ASSERT_EQ(filter.getSpecialTwoAttriTriangles().count(mesh[kBase]), 1u);
        mesh.setResults({kLeftSide, kRightSide});
        const std::vector<bool> flags = mesh.flags();
        filter.repairSpecialTwoAttriTriangle(2);
        const Indices kept = twoObjects ? Indices{kBase, kLeftSide, kRightSide}
                                        : Indices{kBase, kBehind, kPocket1, kPocket2, kLeftSide, kRightSide};
        EXPECT_EQ(setOf(filter.getResultTriangles()), setOf(mesh.list(kept))) << twoObjects;
        EXPECT_EQ(filter.getResultTriangles().size(), kept.size()) << twoObjects;
        EXPECT_TRUE(accountedFor(filter, mesh.triangles)) << twoObjects;
        EXPECT_EQ(mesh.flags(), flags);
    }
}

TEST(TriangleFilterRepairTest, InteriorTriangles)
{
    // A lone three-object triangle has no neighbour to wait for.
    Single lone({Point(0, 0), Point(1, 0), Point(0, 1)}, {0, 1, 2});
    lone.filter.filterClassTriangle(2);
    ASSERT_TRUE(lone.filter.getResultTriangles().empty());
    lone.filter.repairThirdTriangle();
    EXPECT_EQ(lone.filter.getResultTriangles().size(), 1u);
    EXPECT_TRUE(lone.filter.getErasedTriangles().empty());

    struct Case {
        const char* name;
        Indices erased;
        Indices kept;
    };
    const std::vector<Case> cases = {
        {"all neighbours retained", {kT}, {kT, kAcrossAB, kAcrossBC, kAcrossCA}},
        {"a neighbour erased", {kT, kAcrossBC}, {kAcrossAB, kAcrossCA}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Mesh> mesh = hub();
        ASSERT_TRUE(mesh->complete()) << c.name;
        TriangleFilter& filter = mesh->filter;
        filter.initialFilterTriangle();
        mesh->setResults(c.erased);
        filter.filterClassTriangle(0);
        Indices retained;
        for (std::size_t i : {kAcrossAB, kAcrossBC, kAcrossCA}) {
            if (std::find(c.erased.begin(), c.erased.end(), i) == c.erased.end())
                retained.push_back(i);
        }
        mesh->setResults(retained);
        const std::vector<bool> flags = mesh->flags();
        filter.repairThirdTriangle();
        EXPECT_EQ(setOf(filter.getResultTriangles()), setOf(mesh->list(c.kept))) << c.name;
        // A second run tests the same candidates: a restored one stays
        // listed once.
        filter.repairThirdTriangle();
        EXPECT_EQ(filter.getResultTriangles().size(), c.kept.size()) << c.name;
        EXPECT_TRUE(accountedFor(filter, mesh->triangles)) << c.name;
        EXPECT_EQ(mesh->flags(), flags) << c.name;
    }
}

TEST(TriangleFilterRepairTest, OneAttributeStripsNeedAnAverageLength)
{
    std::unique_ptr<Mesh> mesh = grid(3, 3);
    ASSERT_TRUE(mesh->complete());
    TriangleFilter& filter = mesh->filter;
    filter.initialFilterTriangle();
    ASSERT_FALSE(filter.getOneAttriTriangles().empty());
    filter.setSingleTriangleHeightEpsilon(5);
    filter.getConnerTriangles().push_back((*mesh)[0]);
    filter.getFilteredOneAttriTriangles().push_back((*mesh)[0]);
    const std::vector<TriTopoPolygon*> results = listed(filter.getResultTriangles());
    filter.repairOneAttriTriangle();
    EXPECT_TRUE(filter.getConnerTriangles().empty());
    EXPECT_TRUE(filter.getFilteredOneAttriTriangles().empty());
    EXPECT_EQ(listed(filter.getResultTriangles()), results);
}

// An L-shaped band of unit right triangles against one object, flagged
// among unflagged ones: along row 1 from square (0, 1), bending at square
// (1, 1), whose lower triangle is the one corner, and up column 1. Its
// triangles run along (horizontal) or across (vertical) the corner's
// boundary arcs, the bend's upper triangle has no boundary arc. At both
// ends a flagged two-object triangle goes on, so that the ends are no
// corners.
TEST(TriangleFilterRepairTest, OneAttributeGroupWithOneCorner)
{
    const std::size_t columns = 3;
    for (std::size_t size : {5u, 6u}) {
        const bool six = size == 6;
        // The far nodes of the two-object triangles at the ends.
        std::map<std::pair<int, int>, int> attributes = {{{0, 2}, 1}};
        attributes[six ? std::make_pair(1, 4) : std::make_pair(2, 4)] = 1;
        std::unique_ptr<Mesh> mesh = grid(columns, 4, attributes);
        ASSERT_TRUE(mesh->complete());
        Indices band = {lower(columns, 0, 1), upper(columns, 1, 1), lower(columns, 1, 1), lower(columns, 1, 2),
                        upper(columns, 1, 2)};
        Indices ends = {upper(columns, 0, 1)};
        if (six) {
            band.push_back(lower(columns, 1, 3));
            ends.push_back(upper(columns, 1, 3));
        } else {
            ends.push_back(lower(columns, 1, 3));
        }
        for (TriTopoPolygon* t : mesh->triangles)
            t->setFlag(false);
        for (std::size_t i : band)
            (*mesh)[i]->setFlag(true);
        for (std::size_t i : ends)
            (*mesh)[i]->setFlag(true);
        TriangleFilter& filter = mesh->filter;
        filter.initialFilterTriangle();
        ASSERT_EQ(setOf(mesh->list(band)),
                  Triangles(filter.getOneAttriTriangles().begin(), filter.getOneAttriTriangles().end()));
        filter.setAverageLengthEpsilon(10);
        filter.setSingleTriangleHeightEpsilon(5);
        const std::vector<bool> flags = mesh->flags();
        filter.repairOneAttriTriangle();
        EXPECT_EQ(listed(filter.getConnerTriangles()), listed(mesh->list({lower(columns, 1, 1)}))) << size;
        EXPECT_EQ(setOf(filter.getFilteredOneAttriTriangles()), six ? setOf(mesh->list(band)) : Triangles()) << size;
        EXPECT_EQ(mesh->flags(), flags);
    }
}

} // namespace

namespace {

// The filter's outcome with each triangle named by its position in the
// triangulation's list (those outside it left out), and the flags.
struct Outcome {
    std::vector<std::size_t> results, erased, special, three, obtuse, strips;
    std::vector<std::vector<std::size_t>> groups;
    std::vector<bool> flags;
};

template <class Range>
std::vector<std::size_t> positions(const std::map<const TriTopoPolygon*, std::size_t>& at, const Range& range)
{
    std::vector<std::size_t> out;
    for (const TriTopoPolygon* t : range) {
        const auto found = at.find(t);
        if (found != at.end())
            out.push_back(found->second);
    }
    return out;
}

Outcome bridgeSequence(TriangleFilterTest::Gap& gap, TriTopoPolygon* extra)
{
    std::map<const TriTopoPolygon*, std::size_t> at;
    const auto& listed = gap.topology()->getTriTopoPolygons();
    for (std::size_t i = 0; i < listed.size(); ++i)
        at.emplace(listed[i], i);
    TriangleFilter& filter = gap.filter;
    if (extra != nullptr)
        filter.getResultTriangles().push_back(extra);
    filter.setTriangleHeightEpsilon(3);
    filter.setAverageLengthEpsilon(10);
    filter.setSingleTriangleHeightEpsilon(3);
    Outcome out;
    filter.filterClassTriangle(2);
    filter.filterAngleTriangle();
    filter.repairObtuseTriangle();
    out.flags = gap.flags();
    filter.filterHeightTriangle();
    filter.repairThreeAttriTriangle(2);
    filter.repairSpecialTwoAttriTriangle(2);
    filter.filterCommonNodeGroupTriangles();
    const std::vector<bool> after = gap.flags();
    out.flags.insert(out.flags.end(), after.begin(), after.end());
    filter.flagDelaunayTopology(true);
    filter.repairOneAttriTriangle();
    out.results = positions(at, filter.getResultTriangles());
    out.erased = positions(at, filter.getErasedSet());
    out.special = positions(at, filter.getSpecialTwoAttriTriangles());
    out.three = positions(at, filter.getThreeAttriTriangles());
    out.obtuse = positions(at, filter.getObtuseTriangles());
    out.strips = positions(at, filter.getFilteredOneAttriTriangles());
    for (const TriangleList& group : filter.getResultTriangleGroups())
        out.groups.push_back(positions(at, group));
    return out;
}

} // namespace

// The repairs and the common-node step read the flags they would set from
// the filter's own marks when every triangle has a key; a triangle without
// key (here an empty one among the results, which the class step erases)
// makes them set and restore the flags instead. Both ways give the same
// outcome, groups and flags.
TEST(TriangleFilterRepairTest, FlagsReadByKeyOrBorrowedAgree)
{
    const char* const sources[] = {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))",
                                   "POLYGON ((12 0, 12 10, 22 10, 22 0, 12 0))",
                                   "POLYGON ((0 12, 0 22, 10 22, 10 12, 0 12))",
                                   "POLYGON ((24 1, 24 9, 34 11, 34 0, 24 1))"};
    const std::vector<const char*> layout(std::begin(sources), std::end(sources));
    TriangleFilterTest::Gap keyed(layout, -0.5, 4);
    TriangleFilterTest::Gap borrowed(layout, -0.5, 4);
    std::unique_ptr<TriTopoPolygon> extra(new TriTopoPolygon());
    const Outcome a = bridgeSequence(keyed, nullptr);
    const Outcome b = bridgeSequence(borrowed, extra.get());
    ASSERT_FALSE(a.results.empty());
    ASSERT_FALSE(a.obtuse.empty() && a.special.empty());
    EXPECT_EQ(borrowed.filter.getErasedSet().count(extra.get()), 1u);
    EXPECT_EQ(a.results, b.results);
    EXPECT_EQ(a.erased, b.erased);
    EXPECT_EQ(a.special, b.special);
    EXPECT_EQ(a.three, b.three);
    EXPECT_EQ(a.obtuse, b.obtuse);
    EXPECT_EQ(a.strips, b.strips);
    EXPECT_EQ(a.groups, b.groups);
    EXPECT_EQ(a.flags, b.flags);
}
