// Line reshaping: splits with their piece counts, breaks at points, lengths
// and ratios, the topological join, concatenation, point sorting, clipping
// and shattering.

#include <CartoKernel/reshape/PolylinePlastic.h>

#include "reshape/JoinRoutes.h"
#include "reshape/ReshapeTestSupport.h"

#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::PolylinePlastic;
using Geometries::MultiLineString;
typedef PolylinePlastic::IntList IntList;

// The sum shows whether cutting kept the whole line: pieces that overlap, leave a gap or bend away
// from the line would change it.
double totalLength(const OwnedList& out)
{
    double sum = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
        sum += out.lineAt(i)->getLength();
    return sum;
}

TEST(PolylinePlasticSplit, OneLineByOneLineCountsThePiecesOfTheLine)
{
    Owned<LineString> straight = line({{0, 0}, {10, 0}});
    struct Case {
        const char* name;
        Owned<LineString> splitter;
        CartoKernel::PolyLineSplitType type;
        int count;
        std::size_t pieces;
    };
    // The returned count and the size of the list are separate results. For the same crossing,
    // type 2 counts the uncut line as 1 and lists it with the two halves of the splitter, 3 in
    // all. Type 3 counts the line's 2 pieces and lists 2 + 2 = 4.
    Case cases[] = {
        {"crossing once", line({{5, -5}, {5, 5}}), CartoKernel::PLST_PiecesOfFirst, 2, 2},
        {"missing", line({{0, 3}, {10, 3}}), CartoKernel::PLST_PiecesOfFirst, 1, 1},
        {"type 2: the line, then the splitter's pieces", line({{5, -5}, {5, 5}}),
         CartoKernel::PLST_LineAndSplitterPieces, 1, 3},
        {"type 3: all pieces, the line's counted", line({{5, -5}, {5, 5}}), CartoKernel::PLST_AllPieces, 2, 4},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedList out;
        // Starting from -1, a value no split can give, shows that the call itself writes the
        // count.
        int count = -1;
        PolylinePlastic::splitLineString(straight.get(), c.splitter.get(), out.list, count, c.type);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(out.size(), c.pieces);
    }
}

TEST(PolylinePlasticSplit, MissingLineOrUnknownTypeGivesNothing)
{
    Owned<LineString> splitter = line({{5, -5}, {5, 5}});
    OwnedList out;
    int count = -1;
    PolylinePlastic::splitLineString(nullptr, splitter.get(), out.list, count,
                                     CartoKernel::PLST_LineAndSplitterPieces);
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(count, 0);
    // The cast makes a value outside the named split types. The list is still empty from the call
    // before, so a size of 0 shows that this call added nothing either.
    PolylinePlastic::splitLineString(splitter.get(), splitter.get(), out.list, count,
                                     static_cast<CartoKernel::PolyLineSplitType>(4));
    EXPECT_EQ(out.size(), 0u);
}

TEST(PolylinePlasticSplit, ListCountsStayWithTheirMemberWhenOneMakesNoPiece)
{
    // Member 1 is a single point: it makes no arc and counts 0, and the
    // counts of members 0 and 2 stay in place.
    Owned<LineString> a = line({{0, 0}, {10, 0}});
    Owned<LineString> degenerate = line({{20, 20}});
    Owned<LineString> c = line({{0, 2}, {10, 2}});
    Owned<LineString> cutter = line({{5, -5}, {5, 5}});
    PolylinePlastic::GeometryList lines, splitters;
    lines.push_back(a.get());
    lines.push_back(degenerate.get());
    lines.push_back(c.get());
    splitters.push_back(cutter.get());
    OwnedList out;
    IntList counts;
    PolylinePlastic::splitLineString(lines, splitters, out.list, counts, CartoKernel::PLST_PiecesOfFirst);
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 2);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_NEAR(totalLength(out), 20, 1e-9);

    out.clear();
    PolylinePlastic::splitLineString(lines, splitters, out.list, counts, CartoKernel::PLST_AllPieces);
    // The splitters' counts follow those of the lines, one entry for each splitter: 2, 0, 2 and
    // then 3, which add up to the 7 pieces in the list. counts still held three entries from the
    // earlier call, so four here means that it is refilled and not appended to.
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[3], 3);  // the cutter crosses both lines
    EXPECT_EQ(out.size(), 7u);

    // With no splitters each line keeps its one piece and its count.
    PolylinePlastic::GeometryList none;
    out.clear();
    // False says only that nothing was cut. The output is filled all the same, so a caller must
    // not take false to mean that the lists are empty.
    EXPECT_FALSE(PolylinePlastic::breakLineString(lines, none, out.list, counts));
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[2], 1);
    out.clear();
    EXPECT_TRUE(PolylinePlastic::breakLineString(lines, splitters, out.list, counts));
}

TEST(PolylinePlasticBreak, AtOnePoint)
{
    Owned<LineString> l = line({{0, 0}, {5, 0}, {10, 0}});
    // firstCount and secondCount are the vertices of the two pieces, and they are read only when
    // cut is true. Breaking at (2, 0.1) gives 2 and 3 because the break point is added to both
    // sides. Breaking at the vertex (5, 0) gives 2 and 2 because that vertex serves as the break.
    struct Case {
        const char* name;
        Point at;
        bool cut;
        std::size_t firstCount, secondCount;
    };
    const Case cases[] = {
        {"inside a segment", Point(2, 0.1), true, 2, 3},
        {"at an interior vertex: not repeated", Point(5, 0), true, 2, 2},
        {"at the start: divides nothing", Point(0, 0), false, 0, 0},
        {"at the end: divides nothing", Point(10, 0), false, 0, 0},
        {"missing", Point(5, 3), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedList out;
        // The tolerance of 0.5 takes in the point 0.1 off the line and leaves out the one 3 away.
        // The points on the ends are within reach too, but a cut there would leave a piece without
        // length, so the answer is false.
        EXPECT_EQ(PolylinePlastic::breakLineString(l.get(), c.at, out.list, 0.5), c.cut);
        if (!c.cut) {
            EXPECT_EQ(out.size(), 0u);
            continue;
        }
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out.lineAt(0)->getPointsCount(), c.firstCount);
        EXPECT_EQ(out.lineAt(1)->getPointsCount(), c.secondCount);
        EXPECT_TRUE(out.lineAt(0)->getEnd() == out.lineAt(1)->getStart());
        // The total stays at 10 only if the break is placed on the line itself. Bending the line
        // through the given point (2, 0.1) would make it about 10.004 long, far outside this
        // tolerance.
        EXPECT_NEAR(totalLength(out), 10, 1e-12);
    }
}

TEST(PolylinePlasticBreak, AtSeveralPointsInOrderAlongTheLine)
{
    Owned<LineString> l = line({{0, 0}, {10, 0}});
    OwnedList out;
    int count = 0;
    // Two points on the one segment given out of order, an end point and a
    // repeated point: three pieces in order.
    Geometries::GeoVectorT<Point> at = points({{7, 0}, {3, 0}, {0, 0}, {7, 0}});
    // Of the four points only 3 and 7 divide the line: (0, 0) is its start, and the second (7, 0)
    // falls on a break already made. Two breaks give three pieces, which must follow the line and
    // not the order of the points.
    EXPECT_TRUE(PolylinePlastic::breakLineString(l.get(), at, out.list, count, 0.1));
    ASSERT_EQ(count, 3);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(near(out.lineAt(0)->getEnd(), 3, 0));
    EXPECT_TRUE(near(out.lineAt(1)->getEnd(), 7, 0));
    EXPECT_TRUE(near(out.lineAt(2)->getEnd(), 10, 0));
}

TEST(PolylinePlasticBreak, ByALineThatMissesIsFalseWithOneCopy)
{
    Owned<LineString> l = line({{0, 0}, {10, 0}});
    Owned<LineString> miss = line({{0, 5}, {10, 5}});
    Owned<LineString> cross = line({{5, -5}, {5, 5}});
    OwnedList out;
    IntList counts;
    // With a single line and a single splitter, a miss leaves counts empty although the copy is in
    // the list. The form that takes lists differs: there a miss still gives a count of 1 for the
    // line.
    EXPECT_FALSE(PolylinePlastic::breakLineString(l.get(), miss.get(), out.list, counts));
    EXPECT_EQ(out.size(), 1u);
    EXPECT_TRUE(counts.empty());
    out.clear();
    EXPECT_TRUE(PolylinePlastic::breakLineString(l.get(), cross.get(), out.list, counts));
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], 2);
}

TEST(PolylinePlasticBreak, ByLengthAndPercentage)
{
    Owned<LineString> l = line({{0, 0}, {10, 0}});
    // A zero-length segment before the break is stepped over.
    Owned<LineString> repeated = line({{0, 0}, {0, 0}, {10, 0}});
    struct Case {
        const char* name;
        const LineString* line;
        double length;
        bool cut;
    };
    const Case cases[] = {
        {"full length", l.get(), 10, false},
        {"past the end", l.get(), 12, false},
        {"negative", l.get(), -1, false},
        {"zero: at the start, over a zero-length segment", repeated.get(), 0, false},
        {"half", l.get(), 5, true},
        {"half after a repeated vertex", repeated.get(), 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null before each call, since the function hands its result back through this pointer.
        // The owner can be made only after the call, once the pointer has its value.
        MultiLineString* pieces = nullptr;
        EXPECT_EQ(PolylinePlastic::breakLineStringByLength(c.line, c.length, pieces), c.cut);
        Owned<MultiLineString> owned(pieces);
        if (!c.cut)
            continue;
        ASSERT_EQ(pieces->getCount(), 2u);
        // Both cutting cases use a length of 5 on a line of total length 10, so one expected break
        // point serves them both.
        EXPECT_TRUE(near(pieces->getLineString(0)->getEnd(), 5, 0));
        EXPECT_TRUE(near(pieces->getLineString(1)->getStart(), 5, 0));
        // Finding a position inside a zero-length segment means dividing by its length, and 0/0
        // gives NaN. The line with the repeated vertex would show that here, in any coordinate of
        // either piece.
        for (std::uint64_t i = 0; i < 2; ++i)
            for (const Point& p : pieces->getLineString(i)->getPoints())
                EXPECT_TRUE(std::isfinite(p.getX()) && std::isfinite(p.getY()));
    }
    // The ratios 0 and 1 fall on the two ends, like the lengths 0 and 10 above, and here the
    // pointer must also be left null.
    for (double ratio : {0.0, 1.0}) {
        MultiLineString* pieces = nullptr;
        EXPECT_FALSE(PolylinePlastic::breakLineStringByPercentage(l.get(), ratio, pieces));
        EXPECT_EQ(pieces, nullptr);
    }
    MultiLineString* pieces = nullptr;
    // A quarter of the length 10 puts the break at 2.5.
    EXPECT_TRUE(PolylinePlastic::breakLineStringByPercentage(l.get(), 0.25, pieces));
    Owned<MultiLineString> owned(pieces);
    EXPECT_TRUE(near(pieces->getLineString(0)->getEnd(), 2.5, 0));
}

TEST(PolylinePlasticLink, TopologicalJoinOrientsLikeTheLongerAndPassesClosedLinesFirst)
{
    Owned<LineString> longer = line({{0, 0}, {10, 0}});
    Owned<LineString> against = line({{15, 0}, {10, 0}});
    Owned<LineString> closed = line({{20, 20}, {30, 20}, {30, 30}, {20, 20}});
    // Both input orders must give the same line from 0 to 15. The line of length 10 sets the
    // direction and the one of length 5, which runs against it, is turned, so the result does not
    // depend on which comes first in the list.
    for (bool longerFirst : {true, false}) {
        SCOPED_TRACE(longerFirst);
        PolylinePlastic::GeometryList lines;
        lines.push_back(longerFirst ? longer.get() : against.get());
        lines.push_back(longerFirst ? against.get() : longer.get());
        MultiLineString* joined = nullptr;
        PolylinePlastic::SourceLists sources;
        PolylinePlastic::IndexList firsts = PolylinePlastic::linkLineStringTopo(lines, 0, joined, &sources);
        Owned<MultiLineString> owned(joined);
        ASSERT_EQ(firsts.size(), 1u);
        ASSERT_EQ(joined->getCount(), 1u);
        ASSERT_EQ(sources.size(), 1u);
        // Both inputs went into the one joined line, so its source list names two.
        EXPECT_EQ(sources[0].size(), 2u);
        const LineString* result = joined->getLineString(0);
        // Two lines of two vertices give three and not four, because the shared vertex (10, 0) is
        // written once.
        EXPECT_EQ(result->getPointsCount(), 3u);
        EXPECT_TRUE(near(result->getStart(), 0, 0));
        EXPECT_TRUE(near(result->getEnd(), 15, 0));
    }
    PolylinePlastic::GeometryList lines;
    lines.push_back(longer.get());
    lines.push_back(closed.get());
    MultiLineString* joined = nullptr;
    // The list of sources is optional and is left out in this call.
    PolylinePlastic::IndexList firsts = PolylinePlastic::linkLineStringTopo(lines, 0, joined);
    Owned<MultiLineString> owned(joined);
    ASSERT_EQ(joined->getCount(), 2u);
    ASSERT_EQ(firsts.size(), 2u);
    // Entries of firsts are positions in the input list and follow the order of the output. The
    // closed line was second in the input, so the first entry is 1.
    EXPECT_EQ(firsts[0], 1u);
    EXPECT_EQ(joined->getLineString(0)->getPoints().size(), closed->getPoints().size());
    // The closed line must keep its starting vertex and its direction, so the vertices are
    // compared one by one and exactly.
    for (std::size_t i = 0; i < closed->getPointsCount(); ++i)
        EXPECT_TRUE(joined->getLineString(0)->getPoint(i) == closed->getPoint(i));
}

// The join finds the splits of the topology's intersection steps directly
// and replays its duplicate step without the topology (Direct), or runs
// all of its steps (Topology); either way gives the topology's join, line
// for line and vertex for vertex.
TEST(PolylinePlasticLink, TopologicalJoinIsTheSameWithOrWithoutTheTopology)
{
    using Route = CartoKernel::DirectJoin::Route;
    // The lines are owned here because the list given to the join holds plain pointers to them,
    // which must stay valid until both routes have run.
    struct Case {
        const char* name;
        std::vector<Owned<LineString> > lines;
        Route route;
    };
    // Each brace list of coordinates becomes one line, and the order in the list is the order of
    // the input. That order matters, since the join reports its sources by index.
    auto lines = [](std::initializer_list<Coords> list) {
        std::vector<Owned<LineString> > out;
        for (Coords coords : list)
            out.push_back(line(coords));
        return out;
    };
    // Only the last two cases are expected to need the whole topology. In one a vertex (5, 0) is
    // repeated, which makes a segment without length. In the other a line runs to x = 10 and comes
    // back over itself to 5. Overlaps between different lines are still handled directly, as is a
    // line that crosses or touches itself, so the limit lies in the shape of a single line's
    // neighbouring segments.
    Case cases[] = {
        {"chain end to end, digitised both ways",
         lines({{{0, 0}, {10, 0}}, {{20, 5}, {20, 0}, {10, 0}}, {{20, 5}, {30, 5}}}), Route::Direct},
        {"T-junction at an interior vertex", lines({{{0, 0}, {5, 0}, {10, 0}}, {{5, 0}, {5, 5}}}), Route::Direct},
        {"crossing at a shared interior vertex",
         lines({{{0, 0}, {5, 0}, {10, 0}}, {{5, -5}, {5, 0}, {5, 5}}, {{10, 0}, {10, 5}, {5, 5}}}), Route::Direct},
        {"three lines at one node and a ring of two", lines({{{0, 0}, {5, 0}}, {{5, 0}, {9, 3}}, {{5, 0}, {9, -3}},
                                                             {{20, 0}, {30, -2}, {30, 10}}, {{30, 10}, {20, 0}}}),
         Route::Direct},
        {"two lines between the same ends", lines({{{0, 0}, {5, 5}, {10, 0}}, {{0, 0}, {5, -5}, {10, 0}}}),
         Route::Direct},
        {"closed line beside open ones",
         lines({{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {{10, 0}, {20, 0}}, {{20, 0}, {20, 10}}}), Route::Direct},
        {"crossing in the middle", lines({{{0, 0}, {10, 0}}, {{5, -5}, {5, 5}}}), Route::Direct},
        {"T-junction inside a segment", lines({{{0, 0}, {10, 0}}, {{5, 0}, {5, 5}}}), Route::Direct},
        {"interior vertex touching inside a segment", lines({{{0, 0}, {10, 0}}, {{5, 5}, {5, 0}, {8, 5}}}),
         Route::Direct},
        {"line touching itself at a vertex", lines({{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {4, 0}, {8, 0}}}), Route::Direct},
        {"line ending on its own vertex, crossed and joined",
         lines({{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, -5}, {10, 0}}, {{-5, 5}, {20, 5}}, {{0, 0}, {-5, -5}}}),
         Route::Direct},
        {"line ending on its own segment", lines({{{0, 0}, {10, 0}, {10, 10}, {5, 0}}}), Route::Direct},
        {"same envelope, different lines", lines({{{0, 0}, {10, 10}}, {{0, 0}, {0, 10}, {10, 10}}}), Route::Direct},
        {"duplicate lines", lines({{{0, 0}, {5, 5}, {10, 0}}, {{10, 0}, {5, 5}, {0, 0}}, {{10, 0}, {15, 0}}}),
         Route::Direct},
        {"overlap along a segment", lines({{{0, 0}, {10, 0}}, {{10, 0}, {5, 0}, {5, 5}}}), Route::Direct},
        {"overlapping lines, one digitised against the other",
         lines({{{0, 0}, {10, 0}, {20, 0}}, {{15, 0}, {5, 0}}, {{20, 0}, {20, 5}}}), Route::Direct},
        // Long lines touched far from their ends: only the stretches around
        // the touching segments go through the arc-arc step, and the pieces
        // are joined again with the vertices between them.
        {"zigzag crossed twice far apart and once at its second segment",
         lines({{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}, {7, 1}, {8, 0}, {9, 1}, {10, 0}},
                {{1.5, -1}, {1.5, 2}},
                {{7.25, -1}, {7.75, 2}}}),
         Route::Direct},
        {"zigzag touched in two stretches that share a vertex",
         lines({{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}, {7, 1}, {8, 0}},
                {{2.5, -1}, {2.5, 2}},
                {{4.5, -1}, {4.5, 2}}}),
         Route::Direct},
        {"stretch ending where another crossed line has an interior vertex",
         lines({{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}},
                {{1.5, -1}, {1.5, 2}},
                {{2.5, 3}, {3, 1}, {3.5, 3}},
                {{2, 2.5}, {4, 2.5}}}),
         Route::Direct},
        {"T-junction and overlap in the middle of long lines",
         lines({{{0, 0}, {2, 0.5}, {4, 0}, {6, 0.5}, {8, 0}, {10, 0.5}, {12, 0}},
                {{5, 5}, {5, 3}, {5, 0.25}},
                {{20, 0}, {14, 0}, {12, 0}, {10, 0.5}, {9, 0.25}, {9, 4}}}),
         Route::Direct},
        {"long line crossing itself far from its ends, then joined",
         lines({{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}, {7, 0}, {7, 2}, {4.5, 2}, {4.5, -2}, {4.5, -3},
                 {8, -3}, {9, -3}, {10, -3}},
                {{10, -3}, {12, 0}}}),
         Route::Direct},
        {"long line ending on its own segment and crossed there",
         lines({{{-3, 0}, {-2, 1}, {-1, 0}, {0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}, {6, -2},
                 {3.5, -2}, {3.5, 0.5}},
                {{3.25, -1}, {3.25, 3}}}),
         Route::Direct},
        {"chain digitised against the walk", lines({{{10, 0}, {0, 0}}, {{20, 1}, {10, 0}}, {{30, 0}, {20, 1}}}),
         Route::Direct},
        {"zero-length segment", lines({{{0, 0}, {5, 0}, {5, 0}, {10, 0}}, {{10, 0}, {10, 5}}}), Route::Topology},
        {"segments folding back", lines({{{0, 0}, {10, 0}, {5, 0}}, {{5, 0}, {5, 5}}}), Route::Topology},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case, so that lines of earlier cases do not take part in the join.
        PolylinePlastic::GeometryList list;
        for (const auto& l : c.lines)
            list.push_back(l.get());
        // The route is checked as well as the result. A case that gives the right join but moves
        // to the other route fails here, which keeps the direct route from quietly losing the
        // cases it covers.
        EXPECT_EQ(expectRoutesAgree(list), c.route);
    }

    auto multiLine = [](std::initializer_list<Coords> parts) {
        // The parts are created on the spot and passed on with true, as nothing else here holds
        // them. The real-data tests pass false for lines that their own list goes on holding.
        Owned<MultiLineString> multi(GeometryFactory::createMultiLineString());
        for (Coords part : parts)
            multi->addLineString(GeometryFactory::createLineString(points(part)), true);
        return multi;
    };
    // Takes plain pointers, so the multi-lines and lines passed in must be owned by the test for
    // the length of the call.
    auto routeOf = [](std::initializer_list<Geometries::Geometry*> members) {
        PolylinePlastic::GeometryList list;
        for (Geometries::Geometry* member : members)
            list.push_back(member);
        return expectRoutesAgree(list);
    };

    // The parts of a multi-line share its index: two overlapping parts are
    // duplicates of one feature, and a crossing line is cut with them.
    Owned<MultiLineString> multi = multiLine({{{0, 0}, {10, 0}, {20, 0}}, {{15, 0}, {5, 0}}});
    Owned<LineString> crossing = line({{12, -5}, {12, 5}});
    Owned<LineString> onward = line({{20, 0}, {20, 5}});
    // The two parts overlap from x = 5 to 15 and the crossing line meets them at 12, inside that
    // stretch, so it has to cut both parts at the same place. The last line starts at (20, 0),
    // where the first part ends.
    EXPECT_EQ(routeOf({multi.get(), crossing.get(), onward.get()}), Route::Direct);

    // Two features of two parts each, one lying on the other: the parts
    // take over their duplicates, and the two left of one feature are then
    // joined at the node they share, after which the duplicate step runs
    // its passes again.
    Owned<MultiLineString> first = multiLine({{{0, 0}, {5, 1}, {10, 0}}, {{10, 0}, {15, -1}, {20, 0}}});
    Owned<MultiLineString> second = multiLine({{{20, 0}, {15, -1}, {10, 0}}, {{10, 0}, {5, 1}, {0, 0}}});
    Owned<LineString> branch = line({{20, 0}, {25, 5}});
    EXPECT_EQ(routeOf({first.get(), second.get(), branch.get()}), Route::Direct);
}

// The joined lines' vertices are copies of the input's, spatial reference
// ids included, whichever way each arc is walked and however it was cut.
TEST(PolylinePlasticLink, DirectJoinKeepsTheVerticesSpatialReferenceIds)
{
    // The chain runs west to east: the first line is walked against its
    // digitising, the second is split at the vertex the third ends on, and
    // the fourth crosses the second inside a segment.
    Owned<LineString> reversed = line({{10, 0}, {5, 1}, {0, 0}});
    Owned<LineString> split = line({{10, 0}, {15, 1}, {20, 0}, {25, 1}});
    Owned<LineString> branch = line({{15, 1}, {15, 8}});
    Owned<LineString> crossing = line({{22, -5}, {22, 5}});
    // The ids must be set before the join runs, because the output holds copies. The middle vertex
    // of the reversed line is chosen since it is no node: it reaches the output only through the
    // walk along the arc.
    reversed->getPoint(1).setSRID(7);
    // This vertex lies at (15, 1), which is also where the branch begins with its id left alone.
    // The output must nevertheless show 8 wherever (15, 1) occurs.
    split->getPoint(1).setSRID(8);
    split->getPoint(3).setSRID(9);
    PolylinePlastic::GeometryList list;
    for (LineString* member : {reversed.get(), split.get(), branch.get(), crossing.get()})
        list.push_back(member);
    ASSERT_EQ(expectRoutesAgree(list), CartoKernel::DirectJoin::Route::Direct);

    Geometries::MultiLineString* joined = nullptr;
    // The helper above gives back only the route, so the join is run again to get at its vertices.
    PolylinePlastic::linkLineStringTopo(list, 0, joined);
    Owned<MultiLineString> owned(joined);
    // Each input vertex, found by its coordinates in the output, and the
    // reference id it must carry there.
    const struct {
        double x, y;
        int srid;
    } expected[] = {{5, 1, 7}, {15, 1, 8}, {25, 1, 9}, {0, 0, 0}, {20, 0, 0}, {15, 8, 0}, {22, -5, 0}};
    for (const auto& vertex : expected) {
        SCOPED_TRACE(testing::Message() << vertex.x << " " << vertex.y);
        // A vertex may occur several times, as joined lines that meet at a node each hold it, so
        // each occurrence is checked. The count guards against a vertex that is missing
        // altogether, for which the id check would never run.
        int found = 0;
        // Comparing coordinates exactly is right here, since input vertices are copied and not
        // computed anew.
        for (std::uint64_t i = 0; i < joined->getCount(); ++i)
            for (const Point& p : joined->getLineString(i)->getPoints())
                if (p.getX() == vertex.x && p.getY() == vertex.y) {
                    ++found;
                    EXPECT_EQ(p.getSRID(), vertex.srid);
                }
        EXPECT_GE(found, 1);
    }
}

TEST(PolylinePlasticLink, TwoLinesJoinWithoutRepeatingOrJumpingBack)
{
    Owned<LineString> a = line({{0, 0}, {10, 0}});
    struct Case {
        const char* name;
        Owned<LineString> b;
        Coords expected;
    };
    // The first line keeps its direction in all the cases, and the second is turned or put in
    // front as needed. Where they touch, the shared vertex is written once and 2 + 2 vertices give
    // 3. Where they are apart nothing is shared and all 4 remain, with a straight step from (10,
    // 0) to (12, 1).
    Case cases[] = {
        {"b starts on a's end", line({{10, 0}, {10, 5}}), {{0, 0}, {10, 0}, {10, 5}}},
        {"b ends on a's end", line({{10, 5}, {10, 0}}), {{0, 0}, {10, 0}, {10, 5}}},
        {"b starts on a's start: in front", line({{0, 0}, {0, 5}}), {{0, 5}, {0, 0}, {10, 0}}},
        {"b ends on a's start: in front", line({{0, 5}, {0, 0}}), {{0, 5}, {0, 0}, {10, 0}}},
        {"b apart: appended whole", line({{12, 1}, {14, 1}}), {{0, 0}, {10, 0}, {12, 1}, {14, 1}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<LineString> joined(PolylinePlastic::linkLineString(a.get(), c.b.get()));
        ASSERT_NE(joined, nullptr);
        Owned<LineString> expected = line(c.expected);
        // This has to be an assertion that stops the test, because the loop below indexes both
        // lines up to the expected count.
        ASSERT_EQ(joined->getPointsCount(), expected->getPointsCount());
        for (std::size_t i = 0; i < expected->getPointsCount(); ++i)
            EXPECT_TRUE(joined->getPoint(i) == expected->getPoint(i)) << i;
    }
    EXPECT_EQ(PolylinePlastic::linkLineString(nullptr, nullptr), nullptr);
}

TEST(PolylinePlasticEdit, ProlongShortenAndSequence)
{
    Owned<LineString> single = line({{1, 1}});
    // A line of one vertex has no direction to prolong, and the given point becomes its start.
    PolylinePlastic::prolongLineString(*single, Point(5, 5));
    EXPECT_TRUE(single->getStart() == Point(5, 5));

    Owned<LineString> l = line({{0, 0}, {10, 0}});
    PolylinePlastic::prolongLineString(*l, Point(11, 0));
    EXPECT_TRUE(l->getEnd() == Point(11, 0));
    // The steps build on each other. The point (-1, 0) lies nearer the start, so the vertex (0, 0)
    // is the one that goes, and the point itself is not added. That (10, 0) is then the start also
    // shows that prolonging to (11, 0) kept (10, 0) as a vertex instead of moving it.
    PolylinePlastic::shortenLineString(*l, Point(-1, 0));
    EXPECT_TRUE(l->getStart() == Point(10, 0));

    PolylinePlastic::GeometryList none;
    // An empty list has nothing to join and gives null, not an empty line.
    EXPECT_EQ(PolylinePlastic::linkLineStringSequence(none), nullptr);
}

TEST(PolylinePlasticPoints, SortedBySideOfTheFirstSegment)
{
    Owned<LineString> l = line({{0, 0}, {10, 0}});
    struct Case {
        const char* name;
        Coords pts;
        std::size_t groups;
    };
    // A side without points makes no group, so the number of groups is 1 or 2 here. For the
    // segment from (0, 0) to (10, 0) the cross product with (1, 1) is 10, which is left, and with
    // (2, -3) it is -30, which is right. A point with a product of 0 is not dropped but still
    // makes a group.
    const Case cases[] = {
        {"all left", {{1, 1}, {2, 3}}, 1},
        {"left and right", {{1, 1}, {2, -3}}, 2},
        {"on the line", {{5, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedList out;
        PolylinePlastic::lineStringSplitPoints(points(c.pts), l.get(), out.list);
        EXPECT_EQ(out.size(), c.groups);
    }
    // A line of one vertex has no side.
    OwnedList out;
    // The side is taken from the first segment, which needs two vertices.
    PolylinePlastic::lineStringSplitPoints(points({{1, 1}}), line({{0, 0}}).get(), out.list);
    EXPECT_EQ(out.size(), 0u);
}

TEST(PolylinePlasticClip, PieceUnderThePointGoes)
{
    Owned<LineString> l = line({{0, 0}, {10, 0}});
    Owned<LineString> clipper = line({{4, -1}, {4, 1}});
    OwnedList out;
    // The clipper cuts the line at x = 4 into pieces of 4 and 6. The point (2, 0) lies on the
    // first, so that one is dropped and only the length of 6 is left.
    EXPECT_TRUE(PolylinePlastic::clipLineString(l.get(), clipper.get(), Point(2, 0), 0.1, out.list));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out.lineAt(0)->getLength(), 6, 1e-12);
    OwnedList none;
    Owned<LineString> miss = line({{4, 5}, {4, 6}});
    // A clipper that does not reach the line gives false and an empty list. Breaking by a line
    // that misses is different, as it still hands back a copy.
    EXPECT_FALSE(PolylinePlastic::clipLineString(l.get(), miss.get(), Point(2, 0), 0.1, none.list));
    EXPECT_EQ(none.size(), 0u);
}

TEST(PolylinePlasticSmash, FiveVerticesGiveFourSegments)
{
    Owned<LineString> l = line({{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}});
    OwnedList out;
    // n vertices give n - 1 pieces, one for each segment and in the order of the line, so piece i
    // starts at vertex i.
    EXPECT_TRUE(PolylinePlastic::smashLineString(l.get(), out.list));
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out.lineAt(i)->getPointsCount(), 2u);
        EXPECT_TRUE(out.lineAt(i)->getStart() == l->getPoint(i));
    }
}

TEST(PolylinePlasticDispatch, OneAndTwoGeometryModes)
{
    Owned<LineString> l = line({{0, 0}, {10, 0}});
    Owned<LineString> cross = line({{5, -5}, {5, 5}});
    OwnedList out;
    // The last argument means nothing to a swap, but for the parallel mode below it is the
    // distance: 1 moves the start from (0, 0) to (0, 1).
    PolylinePlastic::polylinePlastic(l.get(), out.list, CartoKernel::PLPT_Swap, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out.lineAt(0)->getStart() == Point(10, 0));
    // Emptied between the modes so that each size check sees the pieces of one call only.
    out.clear();
    PolylinePlastic::polylinePlastic(l.get(), out.list, CartoKernel::PLPT_Parallel, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(near(out.lineAt(0)->getStart(), 0, 1));
    out.clear();
    IntList counts;
    // Splitting both gives the same numbers as PLST_AllPieces for this crossing: one count, the 2
    // pieces of the first line, and 4 pieces in the list.
    PolylinePlastic::polylinePlastic(l.get(), cross.get(), out.list, counts, CartoKernel::PLPT_SplitBoth, 0);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(out.size(), 4u);
}

} // namespace
