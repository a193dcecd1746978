/*
 * Pins down where added lines are cut into pieces, with expected coordinates and, when
 * VEL_TEST_HAVE_GEOS is defined, against GEOS noding of random lines. A scan is driven in one
 * order: lines are added, the self-intersect mode is set if wanted, then process runs, then
 * calcSplitLineStrings, and piecesOf reads the pieces back by the same pointer that was added. A
 * Lines object frees the inputs and is declared ahead of the scan that uses them, so the scan is
 * destroyed first. Results are compared as copied coordinates, not as the scan's own line strings.
 */
#include <Algorithm/noding/ScanIntersection.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;

namespace {

static_assert(!std::is_copy_constructible<ScanIntersection>::value, "the scan owns its nodes and pieces");
static_assert(!std::is_copy_assignable<ScanIntersection>::value, "the scan owns its nodes and pieces");

// One entry for each piece, in order along the line. Neighbouring pieces both hold the cut point:
// a line from (0, 0) to (2, 2) cut at (1, 1) gives {(0, 0), (1, 1)} and {(1, 1), (2, 2)}.
typedef std::vector<std::vector<XY> > PieceList;

// Owns the input lines of one scan.
struct Lines {
    ~Lines()
    {
        for (LineString* l : all)
            GeometryFactory::destoryGeometry(l);
    }
    // The returned pointer stays good while more lines are added, since the vector holds pointers
    // and not the lines themselves. It is also the key by which the pieces are asked for later.
    LineString* add(std::initializer_list<XY> xys)
    {
        all.push_back(line(xys));
        return all.back();
    }
    // Takes vertex lists held in a vector, such as the rows of the case table. A braced list
    // written in the call goes to the initializer_list overload instead.
    LineString* add(const std::vector<XY>& xys)
    {
        GeoVectorT<Point> pts;
        for (const XY& p : xys)
            pts.push_back(Point(p.first, p.second));
        all.push_back(GeometryFactory::createLineString(pts));
        return all.back();
    }
    // Kept in the order of adding, which the table test relies on to match a line with its
    // expected pieces by index.
    std::vector<LineString*> all;
};

// Copies the coordinates out, so the result can be kept and compared after the line string it came
// from is gone.
std::vector<XY> vertices(const LineString* l)
{
    std::vector<XY> out;
    for (std::uint64_t i = 0; i < l->getPointsCount(); ++i)
        out.push_back({l->getPoint(i).getX(), l->getPoint(i).getY()});
    return out;
}

// The pieces of the line, or the line itself when it was not cut.
PieceList piecesOf(ScanIntersection& scan, const LineString* l)
{
    GeoVectorT<LineString*> pieces;
    PieceList out;
    // A false return stands for a line without cuts. Giving back the line itself as a single piece
    // lets callers compare cut and uncut lines in the same way.
    if (!scan.getSplitLines(l, pieces)) {
        out.push_back(vertices(l));
        return out;
    }
    // The pieces belong to the scan, so they are copied and not freed here.
    for (LineString* piece : pieces)
        out.push_back(vertices(piece));
    return out;
}

// Entry i of expected holds the pieces of entry i of lines. A line that must stay whole is listed
// as one piece equal to itself.
struct CutCase {
    const char* name;
    std::vector<std::vector<XY> > lines;
    std::vector<PieceList> expected;
};

TEST(ScanIntersectionTest, CutsLinesWhereTheyMeet)
{
    // The 80/17 of the last case comes from y = x meeting the line from (1, 8) to (10, 0): x = 8 -
    // 8(x - 1)/9 gives 17x = 80, about 4.706. That line is at x = 4.375 when it comes down to y =
    // 5, well past the end of the short segment at x = 2, so the short one stays whole.
    const std::vector<CutCase> cases = {
        {"X",
         {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}},
         {{{{0, 0}, {1, 1}}, {{1, 1}, {2, 2}}}, {{{0, 2}, {1, 1}}, {{1, 1}, {2, 0}}}}},
        {"T: the ending line stays whole",
         {{{0, 0}, {4, 0}}, {{2, 3}, {2, 0}}},
         {{{{0, 0}, {2, 0}}, {{2, 0}, {4, 0}}}, {{{2, 3}, {2, 0}}}}},
        {"shared end vertex",
         {{{0, 0}, {1, 1}}, {{1, 1}, {2, 0}}},
         {{{{0, 0}, {1, 1}}}, {{{1, 1}, {2, 0}}}}},
        {"collinear overlap cut at the ends of the overlap",
         {{{0, 0}, {4, 0}}, {{2, 0}, {6, 0}}},
         {{{{0, 0}, {2, 0}}, {{2, 0}, {4, 0}}}, {{{2, 0}, {4, 0}}, {{4, 0}, {6, 0}}}}},
        {"crossing on an inner vertex of a polyline",
         {{{0, 0}, {1, 1}, {2, 0}}, {{1, 0}, {1, 2}}},
         {{{{0, 0}, {1, 1}}, {{1, 1}, {2, 0}}}, {{{1, 0}, {1, 1}}, {{1, 1}, {1, 2}}}}},
        {"zero-length segment in a crossing line",
         {{{0, 0}, {1, 1}, {1, 1}, {2, 2}}, {{0, 2}, {2, 0}}},
         {{{{0, 0}, {1, 1}}, {{1, 1}, {2, 2}}}, {{{0, 2}, {1, 1}}, {{1, 1}, {2, 0}}}}},
        // A crossing that a third segment hides from the first test of the
        // later segment: C starts with B between it and A, and B ends
        // before C reaches A.
        {"crossing behind a third segment",
         {{{0, 0}, {10, 10}}, {{0, 5}, {2, 5}}, {{1, 8}, {10, 0}}},
         {{{{0, 0}, {80.0 / 17, 80.0 / 17}}, {{80.0 / 17, 80.0 / 17}, {10, 10}}},
          {{{0, 5}, {2, 5}}},
          {{{1, 8}, {80.0 / 17, 80.0 / 17}}, {{80.0 / 17, 80.0 / 17}, {10, 0}}}}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines;
        ScanIntersection scan;
        for (const auto& l : c.lines)
            scan.addLineString(lines.add(l));
        scan.process(false);
        // True is expected for the shared end vertex as well, where both lines stay whole, so the
        // return value alone does not say that some line was cut.
        EXPECT_TRUE(scan.calcSplitLineStrings());
        for (std::size_t i = 0; i < lines.all.size(); ++i) {
            PieceList got = piecesOf(scan, lines.all[i]);
            // The sizes are asserted, not just expected, because the loops below index both lists
            // in step and would run past the end of the shorter one.
            ASSERT_EQ(got.size(), c.expected[i].size()) << "line " << i;
            for (std::size_t p = 0; p < got.size(); ++p) {
                ASSERT_EQ(got[p].size(), c.expected[i][p].size()) << "line " << i << " piece " << p;
                for (std::size_t v = 0; v < got[p].size(); ++v) {
                    // Crossings such as 80/17 have no exact double, hence a tolerance here where
                    // other tests compare exactly.
                    EXPECT_NEAR(got[p][v].first, c.expected[i][p][v].first, 1e-12);
                    EXPECT_NEAR(got[p][v].second, c.expected[i][p][v].second, 1e-12);
                }
            }
        }
    }
}

TEST(ScanIntersectionTest, SelfCrossingsOnlyInSelfIntersectMode)
{
    // An open line that crosses itself at (1, 1).
    const std::vector<XY> loop = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    for (bool mode : {false, true}) {
        Lines lines;
        ScanIntersection scan;
        LineString* l = lines.add(loop);
        scan.addLineString(l);
        scan.setSelfIntersectMode(mode);
        scan.process(false);
        // The crossing lies inside the first and the third segment and is not a vertex, so with
        // the mode off nothing is cut and false is expected.
        EXPECT_EQ(scan.calcSplitLineStrings(), mode);
        PieceList pieces = piecesOf(scan, l);
        if (mode) {
            // The line passes (1, 1) twice, so it is cut twice. The middle piece starts and ends
            // there, going round by (2, 2) and (2, 0).
            ASSERT_EQ(pieces.size(), 3u);
            EXPECT_EQ(pieces[0], (std::vector<XY>{{0, 0}, {1, 1}}));
            EXPECT_EQ(pieces[1], (std::vector<XY>{{1, 1}, {2, 2}, {2, 0}, {1, 1}}));
            EXPECT_EQ(pieces[2], (std::vector<XY>{{1, 1}, {0, 2}}));
        } else {
            ASSERT_EQ(pieces.size(), 1u);
        }
    }
}

TEST(ScanIntersectionTest, ConsecutiveSegmentsCountOnlyWhenFoldingBack)
{
    Lines lines;
    ScanIntersection zigzag;
    // Duplicate vertices must not make neighbours look non-consecutive.
    zigzag.addLineString(lines.add({{0, 0}, {1, 1}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}));
    zigzag.setSelfIntersectMode(true);
    zigzag.process(false);
    // Each inner vertex is shared by two neighbouring segments, yet such a meeting must not count
    // as a self-crossing even with the mode on.
    EXPECT_FALSE(zigzag.calcSplitLineStrings());

    ScanIntersection fold;
    // The second segment runs back over the first from x = 2 to x = 1. The overlap ends at 1 and
    // 2, so the first segment is cut at 1 and the line is cut at its turning point 2, which makes
    // three pieces.
    LineString* back = lines.add({{0, 0}, {2, 0}, {1, 0}});
    fold.addLineString(back);
    fold.setSelfIntersectMode(true);
    fold.process(false);
    EXPECT_TRUE(fold.calcSplitLineStrings());
    PieceList pieces = piecesOf(fold, back);
    EXPECT_EQ(pieces,
              (PieceList{{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{2, 0}, {1, 0}}}));
}

TEST(ScanIntersectionTest, VertexPassedTwiceIsCutWithoutSelfIntersectMode)
{
    Lines lines;
    ScanIntersection scan;
    // (1, 0) is both the second and the fifth vertex. Because the line has a vertex there on both
    // passes, the cut is made with the mode left unset, unlike a crossing in the middle of two
    // segments. The closed part between the passes becomes a piece of its own.
    LineString* l = lines.add({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {1, 0}, {2, 0}});
    scan.addLineString(l);
    scan.process(false);
    EXPECT_TRUE(scan.calcSplitLineStrings());
    EXPECT_EQ(piecesOf(scan, l),
              (PieceList{{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}, {0, 1}, {1, 0}}, {{1, 0}, {2, 0}}}));
}

TEST(ScanIntersectionTest, DegenerateInputMakesNothing)
{
    Lines lines;
    ScanIntersection scan;
    scan.addLineString(nullptr);
    scan.addLineString(lines.add({{1, 1}}));
    scan.addLineString(lines.add({{2, 2}, {2, 2}}));
    scan.process(false);
    // A null line, a line of one point and a line of zero length leave neither nodes nor arcs
    // behind, so index 0 is already out of range for the getters below and must give null.
    EXPECT_EQ(scan.getEventNodeCount(), 0u);
    EXPECT_EQ(scan.getEventArcCount(), 0u);
    EXPECT_FALSE(scan.calcSplitLineStrings());
    GeoVectorT<LineString*> pieces;
    EXPECT_FALSE(scan.getSplitLines(nullptr, pieces));
    EXPECT_EQ(scan.getEventNode(0), nullptr);
    EXPECT_EQ(scan.getIntersectNode(0), nullptr);

    // Nodes merge by exact position only: a last-bit difference keeps two.
    ScanIntersection near;
    near.addLineString(lines.add({{0, 0}, {1, 1}}));
    near.addLineString(lines.add({{std::nextafter(1.0, 2.0), 1}, {2, 0}}));
    near.process(false);
    // Two ends for each of two lines. Had (1, 1) merged with the point one last bit to its right,
    // there would be three nodes and a shared end.
    EXPECT_EQ(near.getEventNodeCount(), 4u);
    EXPECT_FALSE(near.calcSplitLineStrings());
}

// A line crossing itself once, at (1, 1), and a line across it, added to
// the scan.
std::pair<LineString*, LineString*> addLoopAndCross(Lines& lines, ScanIntersection& scan)
{
    // The loop is added before the line across it. Both stay owned by the Lines object passed in,
    // which has to outlive the use of the scan.
    LineString* loop = lines.add({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    LineString* cross = lines.add({{-1, 0.5}, {3, 0.5}});
    scan.addLineString(loop);
    scan.addLineString(cross);
    return {loop, cross};
}

TEST(ScanIntersectionTest, PreSplitCutsSelfCrossingsAndCrossingsWithOthers)
{
    Lines lines;
    ScanIntersection scan;
    const auto added = addLoopAndCross(lines, scan);
    LineString* loop = added.first;
    LineString* cross = added.second;
    // The self-intersect mode is not set here; the pre-split argument alone must bring out the
    // loop's own crossing. The loop then has five cuts, two of them at (1, 1), and so six pieces.
    scan.process(true);
    EXPECT_TRUE(scan.calcSplitLineStrings());
    // The loop is cut at its own crossing (1, 1) and where the horizontal
    // line meets it, at (0.5, 0.5), (2, 0.5) and (1.5, 0.5).
    EXPECT_EQ(piecesOf(scan, loop), (PieceList{{{0, 0}, {0.5, 0.5}},
                                               {{0.5, 0.5}, {1, 1}},
                                               {{1, 1}, {2, 2}, {2, 0.5}},
                                               {{2, 0.5}, {2, 0}, {1.5, 0.5}},
                                               {{1.5, 0.5}, {1, 1}},
                                               {{1, 1}, {0, 2}}}));
    EXPECT_EQ(piecesOf(scan, cross), (PieceList{{{-1, 0.5}, {0.5, 0.5}},
                                                {{0.5, 0.5}, {1.5, 0.5}},
                                                {{1.5, 0.5}, {2, 0.5}},
                                                {{2, 0.5}, {3, 0.5}}}));
    // The scan can be used again after reset.
    scan.reset();
    scan.addLineString(lines.add({{0, 0}, {2, 2}}));
    scan.addLineString(lines.add({{0, 2}, {2, 0}}));
    scan.process(false);
    EXPECT_TRUE(scan.calcSplitLineStrings());
    // The only new node is the crossing at (1, 1). Cuts kept from the run before reset would raise
    // the count.
    EXPECT_EQ(scan.getNewNodeCount(), 1u);
}

// A second run over the same lines without reset, plain or pre-split,
// gives what the first gave: each segment is taken in once.
TEST(ScanIntersectionTest, ASecondRunWithoutResetGivesTheSameCuts)
{
    // The two modes cut the loop differently, so each is compared only with its own first run.
    for (bool preSplit : {false, true}) {
        SCOPED_TRACE(preSplit ? "pre-split" : "plain");
        Lines lines;
        ScanIntersection scan;
        const auto added = addLoopAndCross(lines, scan);
        LineString* loop = added.first;
        LineString* cross = added.second;
        scan.process(preSplit);
        ASSERT_TRUE(scan.calcSplitLineStrings());
        const std::uint64_t arcs = scan.getEventArcCount();
        const std::uint64_t nodes = scan.getEventNodeCount();
        const std::uint64_t cuts = scan.getNewNodeCount();
        // Taken as coordinates before the second run, so the comparison does not depend on what
        // that run does with the scan's earlier line strings.
        const PieceList loopPieces = piecesOf(scan, loop);
        const PieceList crossPieces = piecesOf(scan, cross);

        scan.process(preSplit);
        ASSERT_TRUE(scan.calcSplitLineStrings());
        EXPECT_EQ(arcs, scan.getEventArcCount());
        EXPECT_EQ(nodes, scan.getEventNodeCount());
        EXPECT_EQ(cuts, scan.getNewNodeCount());
        EXPECT_EQ(loopPieces, piecesOf(scan, loop));
        EXPECT_EQ(crossPieces, piecesOf(scan, cross));
    }
}

#ifdef VEL_TEST_HAVE_GEOS

// The end points of every piece, each piece written from its smaller end.
typedef std::vector<std::pair<XY, XY> > Ends;

// Puts both the ends within a piece and the pieces themselves in a fixed order, so two results
// compare equal whichever way a piece runs and in whatever order it was listed. A piece from (3,
// 1) to (1, 2) becomes (1, 2) to (3, 1).
Ends sortedEnds(Ends ends)
{
    for (auto& e : ends)
        if (e.second < e.first)
            std::swap(e.first, e.second);
    std::sort(ends.begin(), ends.end());
    return ends;
}

// GEOS takes over each coordinate sequence with its line, and the lines with the collection, so
// only the collection and the noded result are destroyed. The pieces and sequences read in the
// loop are borrowed from the noded result, so their end points are copied before it goes, and the
// context is finished last.
Ends geosNodedEnds(const std::vector<LineString*>& lines)
{
    GEOSContextHandle_t ctx = GEOS_init_r();
    std::vector<GEOSGeometry*> parts;
    for (const LineString* l : lines) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(l->getPointsCount()), 2);
        for (std::uint64_t i = 0; i < l->getPointsCount(); ++i)
            GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), l->getPoint(i).getX(), l->getPoint(i).getY());
        parts.push_back(GEOSGeom_createLineString_r(ctx, seq));
    }
    GEOSGeometry* multi = GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, parts.data(),
                                                      static_cast<unsigned>(parts.size()));
    GEOSGeometry* noded = GEOSNode_r(ctx, multi);
    Ends ends;
    for (int i = 0; i < GEOSGetNumGeometries_r(ctx, noded); ++i) {
        const GEOSGeometry* piece = GEOSGetGeometryN_r(ctx, noded, i);
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, piece);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(ctx, seq, &n);
        double x0, y0, x1, y1;
        GEOSCoordSeq_getXY_r(ctx, seq, 0, &x0, &y0);
        GEOSCoordSeq_getXY_r(ctx, seq, n - 1, &x1, &y1);
        ends.push_back({{x0, y0}, {x1, y1}});
    }
    GEOSGeom_destroy_r(ctx, noded);
    GEOSGeom_destroy_r(ctx, multi);
    GEOS_finish_r(ctx);
    return sortedEnds(ends);
}

// Runs without self-intersect mode, while GEOS also nodes a line against itself. The two agree
// only for inputs that do not cross themselves, which is why the random lines are single segments
// or run strictly left to right.
Ends scanEnds(const std::vector<LineString*>& lines)
{
    ScanIntersection scan;
    for (LineString* l : lines)
        scan.addLineString(l);
    scan.process(false);
    scan.calcSplitLineStrings();
    Ends ends;
    for (LineString* l : lines)
        for (const auto& piece : piecesOf(scan, l))
            ends.push_back({piece.front(), piece.back()});
    return sortedEnds(ends);
}

// Returns void because a failing ASSERT leaves the function with a plain return. It ends only this
// helper, not the calling test. The tolerance allows for the two sides computing crossings with
// different rounding.
void expectSameEnds(const Ends& ours, const Ends& theirs)
{
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_NEAR(ours[i].first.first, theirs[i].first.first, 1e-9);
        EXPECT_NEAR(ours[i].first.second, theirs[i].first.second, 1e-9);
        EXPECT_NEAR(ours[i].second.first, theirs[i].second.first, 1e-9);
        EXPECT_NEAR(ours[i].second.second, theirs[i].second.second, 1e-9);
    }
}

TEST(ScanIntersectionTest, CutPointsMatchGeosNodingOfRandomLines)
{
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0);
    {
        SCOPED_TRACE("segments");
        Lines lines;
        for (int i = 0; i < 120; ++i)
            lines.add({{coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)}});
        const Ends ours = scanEnds(lines.all);
        // A crossing inside two segments adds one piece to each, so k crossings give 120 + 2k
        // pieces. Passing 1500 takes more than 690 crossings among the 7140 pairs, which keeps the
        // comparison from passing on nearly uncut input.
        EXPECT_GT(ours.size(), 1500u);
        expectSameEnds(ours, geosNodedEnds(lines.all));
    }
    {
        // Polylines that run left to right never cross themselves.
        SCOPED_TRACE("x-monotone polylines");
        Lines lines;
        std::uniform_real_distribution<double> step(0.5, 12.0);
        for (int i = 0; i < 30; ++i) {
            std::vector<XY> xys;
            double x = coordinate(random) * 0.3;
            // x starts below 30 and grows by at least 0.5 a vertex, so no segment is vertical or
            // turns back. A line ends after 12 vertices or once x passes 100.
            for (int v = 0; v < 12 && x <= 100.0; ++v, x += step(random))
                xys.push_back({x, coordinate(random)});
            if (xys.size() >= 2)
                lines.add(xys);
        }
        expectSameEnds(scanEnds(lines.all), geosNodedEnds(lines.all));
    }
}

#endif

} // namespace
