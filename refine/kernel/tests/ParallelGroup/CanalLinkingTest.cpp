// The parallel canal selection's stroke linking: overlaps along segments,
// linkable and covering candidates, main strokes, lines of strokes with and
// without replacements, and lines of the pieces of one stroke.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "CanalTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineSegment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using CanalTest::CanalBlock;
using CanalTest::CanalProbe;
using CanalTest::giveStrokes;
using Geometries::LineSegment;
typedef ParallelCanalSelect::StrokeIndexList Indices;

TEST(CanalLinkingTest, OverlapRatios)
{
    struct Case {
        const char* name;
        LineSegment a, b;
        double bOnA, aOnB;
    };
    const Case cases[] = {
        {"collinear, end to end", LineSegment(0, 0, 10, 0), LineSegment(10, 0, 20, 0), 0, 0},
        {"collinear, end to end, tilted", LineSegment(0, 0, 30, 40), LineSegment(30, 40, 60, 80), 0, 0},
        {"apart on one line", LineSegment(0, 0, 10, 0), LineSegment(30, 0, 20, 0), 0, 0},
        {"side by side, equal extent", LineSegment(0, 0, 100, 0), LineSegment(0, 5, 100, 5), 1, 1},
        {"a short one beside the middle of a long one", LineSegment(0, 0, 100, 0), LineSegment(40, 5, 60, 5), 1, 1},
        {"half over each other, one reversed", LineSegment(0, 0, 10, 0), LineSegment(15, 0, 5, 0), 0.5, 0.5},
        {"A 0 to 10, B 1 to 100", LineSegment(0, 0, 10, 0), LineSegment(1, 0, 100, 0), 0.9, 9.0 / 99},
        {"the same, tilted", LineSegment(0, 0, 6, 8), LineSegment(0.6, 0.8, 60, 80), 0.9, 9.0 / 99},
        // Without a length there is no course to continue or to cover.
        {"a point", LineSegment(5, 5, 5, 5), LineSegment(20, 0, 30, 0), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(CanalProbe::cacOverlapRatio(c.a, c.b), c.bOnA, 1e-9);
        EXPECT_NEAR(CanalProbe::cacOverlapRatio(c.b, c.a), c.aOnB, 1e-9);
        EXPECT_EQ(CanalProbe::segmentsLinkable(c.a, c.b, 0.7), c.bOnA < 0.7 && c.aOnB < 0.7);
    }
    // End to end links at any positive tolerance.
    EXPECT_TRUE(CanalProbe::segmentsLinkable(LineSegment(0, 0, 10, 0), LineSegment(10, 0, 20, 0), 1e-6));
}

TEST(CanalLinkingTest, LinkableAndCoveringCandidates)
{
    CanalProbe probe;
    giveStrokes(probe, {{LineSegment(0, 0, 10, 0), 10},
                        // Covers 0 past its end: ratios 0.9 and 9/99.
                        {LineSegment(1, 0, 100, 0), 99},
                        {LineSegment(20, 0, 30, 0), 10},
                        {LineSegment(0, 3, 10, 3), 10},
                        // Covers 0 past its start, less closely: 0.9 and 9/59.
                        {LineSegment(-50, 0, 9, 0), 59}});
    Indices out;
    EXPECT_TRUE(probe.cacPossibleLinkStroke(0, {1, 2, 3, 4}, out, 0.7));
    EXPECT_EQ(out, (Indices{2}));
    out.clear();
    EXPECT_FALSE(probe.cacPossibleLinkStroke(0, {1, 3}, out, 0.7));
    EXPECT_FALSE(probe.cacPossibleLinkStroke(9, {1, 2}, out, 0.7));

    std::uint64_t best = 77;
    bool found = false;
    EXPECT_TRUE(probe.cacPossibleLinkStroke2(0, {4, 1, 2, 3}, out, best, found, 0.7, 0.85, 0.5));
    EXPECT_EQ(out, (Indices{2}));
    EXPECT_TRUE(found);
    EXPECT_EQ(best, 1u);
    // Nothing covers: best and found stay.
    best = 77;
    found = false;
    out.clear();
    EXPECT_TRUE(probe.cacPossibleLinkStroke2(0, {2, 3}, out, best, found, 0.7, 0.85, 0.5));
    EXPECT_FALSE(found);
    EXPECT_EQ(best, 77u);
    EXPECT_FALSE(probe.cacPossibleLinkStroke2(0, {}, out, best, found, 0.7, 0.85, 0.5));
    // A stroke without a segment (one at the origin) is neither linked nor
    // covered by one reaching past it.
    probe.m_strokeStartEndSegments.push_back(LineSegment());
    probe.m_strokeLengths.push_back(40);
    out.clear();
    EXPECT_FALSE(probe.cacPossibleLinkStroke2(5, {0, 1, 2, 4}, out, best, found, 0.7, 0.85, 0.5));
    EXPECT_FALSE(found);

    std::uint64_t main = 77;
    EXPECT_TRUE(probe.cacMaxLinkStroke(0, {1, 2, 3}, main));
    EXPECT_EQ(main, 2u);
    EXPECT_FALSE(probe.cacMaxLinkStroke(0, {1, 3}, main));
}

// Straight strokes 0, 2 and 3; 1 and 4 bent; 2 and 3 equally long.
void giveMainStrokes(CanalProbe& probe)
{
    giveStrokes(probe, {{LineSegment(0, 0, 100, 0), 100},
                        {LineSegment(0, 0, 100, 0), 200},
                        {LineSegment(0, 0, 150, 0), 150},
                        {LineSegment(0, 0, 150, 0), 150},
                        {LineSegment(0, 0, 10, 0), 50}});
}

TEST(CanalLinkingTest, MainStroke)
{
    struct Case {
        const char* name;
        Indices candidates;
        bool longest, checkBend;
        std::uint64_t expected;
    };
    const Case byLength[] = {
        {"the longest", {0, 1, 2, 3}, true, false, 1},
        {"the longest straight one", {0, 1, 2, 3}, true, true, 2},
        {"equal lengths by index", {3, 2, 1, 0}, true, true, 2},
        {"the shortest", {0, 1, 2, 3}, false, false, 0},
        {"every one bent: the longest", {4, 1}, true, true, 1},
        {"one candidate", {4}, true, true, 4},
    };
    CanalProbe probe;
    giveMainStrokes(probe);
    for (const Case& c : byLength) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probe.cacMaxStroke(c.candidates, c.longest, c.checkBend), c.expected);
    }
    // Importances rule, lengths and bends aside; a stroke without one
    // counts 0, and the first of equal values wins.
    probe.m_strokeImportance = {{0, 0.9}, {1, 0.1}, {2, 0.9}};
    const Case byImportance[] = {
        {"the most important, first of equals", {1, 0, 2, 3}, true, true, 0},
        {"first of equals in list order", {2, 0}, true, false, 2},
        {"the least important", {0, 1, 2, 3}, false, true, 3},
    };
    for (const Case& c : byImportance) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probe.cacMaxStroke(c.candidates, c.longest, c.checkBend), c.expected);
    }
}

TEST(CanalLinkingTest, StraightestStroke)
{
    CanalProbe probe;
    giveMainStrokes(probe);
    // Without bend values all rank 1 and the weight is the length.
    EXPECT_EQ(probe.cacMaxStrokeRefBend({0, 1, 2, 3}, {}), 1u);
    // A missing bend value counts 1, above 0.95.
    EXPECT_EQ(probe.cacMaxStrokeRefBend({0, 1, 2, 3}, {{0, 0.95}, {1, 0.5}, {2, 0.95}}), 3u);
    EXPECT_EQ(probe.cacMaxStrokeRefBend({0, 1, 2, 3}, {{0, 0.95}, {1, 0.5}, {2, 0.95}, {3, 0.95}}), 2u);
    EXPECT_EQ(probe.cacMaxStrokeRefBend({4}, {{4, 0.1}}), 4u);
    // With importances they are the weight.
    probe.m_strokeImportance = {{0, 0.9}, {1, 0.1}, {2, 0.9}};
    EXPECT_EQ(probe.cacMaxStrokeRefBend({1, 2, 0, 3}, {}), 0u);
}

// A band of strokes along y = 0: 0, 1 and 3 end to end; 2 across the end
// of 1 (0.8 of 1, 0.6 of 3 on it) and bent; 4 beside 0.
void giveBand(CanalProbe& probe)
{
    giveStrokes(probe, {{LineSegment(0, 0, 100, 0), 100},
                        {LineSegment(100, 0, 200, 0), 100},
                        {LineSegment(120, 2, 260, 2), 200},
                        {LineSegment(200, 0, 300, 0), 100},
                        {LineSegment(0, 3, 100, 3), 100}});
}

TEST(CanalLinkingTest, Lines)
{
    struct Case {
        const char* name;
        // 0 main stroke first, 1 straightest first, 2 narrowed by the line.
        int form;
        Indices line;
        double x;
        Indices expected;
    };
    const Case cases[] = {
        {"from the longest", 0, {}, 0.7, {2, 0, 3}},
        {"from the longest, closer", 0, {}, 0.3, {2, 0}},
        {"from the straightest", 1, {}, 0.7, {0, 1, 3}},
        {"narrowed by a line", 2, {1}, 0.7, {1, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanalProbe probe;
        giveBand(probe);
        Indices candidates = {0, 1, 2, 3, 4};
        if (c.form == 2)
            candidates = {0, 2, 3, 4};
        Indices line = c.line;
        const bool linked = c.form == 0   ? probe.cacLinkStrokeVec(candidates, line, false, c.x)
                            : c.form == 1 ? probe.cacLinkStrokeVecBendPrior(candidates, line, false, c.x)
                                          : probe.cacLinkStrokeVec2(candidates, line, false, c.x);
        EXPECT_TRUE(linked);
        EXPECT_EQ(line, c.expected);
        if (c.form != 2) {
            // Only the first stroke leaves the candidates.
            Indices rest = {0, 1, 2, 3, 4};
            rest.erase(std::find(rest.begin(), rest.end(), c.expected.front()));
            EXPECT_EQ(candidates, rest);
        }
    }
    CanalProbe probe;
    giveBand(probe);
    Indices none;
    Indices line;
    EXPECT_FALSE(probe.cacLinkStrokeVec(none, line, false, 0.7));
    EXPECT_FALSE(probe.cacLinkStrokeVecBendPrior(none, line, false, 0.7));
    Indices one = {4};
    EXPECT_TRUE(probe.cacLinkStrokeVecBendPrior(one, line, false, 0.7));
    EXPECT_EQ(line, (Indices{4}));
}

TEST(CanalLinkingTest, EveryStrokeAddedLinksWithTheLaterOnes)
{
    // Sixty strokes in a band round y = 0, of lengths, offsets and slight
    // tilts from a fixed sequence.
    std::vector<std::pair<LineSegment, double> > strokes;
    unsigned state = 12345u;
    const auto next = [&state](double range) {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) % 10000u) / 10000.0 * range;
    };
    for (int i = 0; i < 60; ++i) {
        const double x = next(3000);
        const double length = 20 + next(300);
        const double y = next(20) - 10;
        const double rise = next(10) - 5;
        strokes.push_back({LineSegment(x, y, x + length, y + rise), length * (1 + next(0.3))});
    }
    for (double x : {0.7, 0.3}) {
        for (int form = 0; form < 4; ++form) {
            SCOPED_TRACE(form);
            CanalProbe probe;
            giveStrokes(probe, strokes);
            Indices candidates;
            for (std::uint64_t i = 1; i < strokes.size(); ++i)
                candidates.push_back(i);
            // The last two forms start from a line of stroke 0.
            Indices line;
            if (form >= 2)
                line.push_back(0);
            const std::size_t start = line.size();
            if (form == 0)
                probe.cacLinkStrokeVec(candidates, line, true, x);
            else if (form == 1)
                probe.cacLinkStrokeVecBendPrior(candidates, line, false, x);
            else if (form == 2)
                probe.cacLinkStrokeVec2(candidates, line, true, x);
            else
                probe.cacLinkStrokeVec3(candidates, line, true, x, true);
            EXPECT_GT(line.size(), start + 1);
            for (std::size_t i = start; i < line.size(); ++i)
                for (std::size_t k = i + 1; k < line.size(); ++k)
                    EXPECT_TRUE(probe.segmentsLinkable(probe.m_strokeStartEndSegments[line[i]],
                                                       probe.m_strokeStartEndSegments[line[k]], x))
                        << line[i] << " and " << line[k];
        }
    }
}

TEST(CanalLinkingTest, ReplacementsOfLineStrokes)
{
    struct Case {
        const char* name;
        // The second stroke of the line.
        LineSegment second;
        bool bendPriority;
        Indices expected;
    };
    const Case cases[] = {
        // 2 covers 0 past its end and lies apart from 1: it takes 0's place.
        {"replaced", LineSegment(200, 0, 300, 0), false, {2, 1, 3}},
        {"replaced, straightest first", LineSegment(200, 0, 300, 0), true, {2, 1, 3}},
        // 2 would cover 1 whole as well.
        {"kept", LineSegment(50, 0, 80, 0), false, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanalProbe probe;
        giveStrokes(probe, {{LineSegment(0, 0, 10, 0), 10},
                            {c.second, c.second.getLength()},
                            {LineSegment(1, 1, 100, 1), 99},
                            {LineSegment(310, 0, 400, 0), 90}});
        Indices candidates = {2, 3};
        Indices line = {0, 1};
        EXPECT_TRUE(probe.cacLinkStrokeVec3(candidates, line, false, 0.7, c.bendPriority));
        EXPECT_EQ(line, c.expected);

        // The map form notes the replacement and leaves the line.
        candidates = {2, 3};
        line = {0, 1};
        std::map<std::uint64_t, std::uint64_t> replacements;
        EXPECT_TRUE(probe.cacLinkStrokeVec3(candidates, line, replacements, false, 0.7));
        EXPECT_EQ(line, (Indices{0, 1, 3}));
        if (c.expected.front() == 2)
            EXPECT_EQ(replacements, (std::map<std::uint64_t, std::uint64_t>{{0, 2}}));
        else
            EXPECT_TRUE(replacements.empty());
    }
    CanalProbe probe;
    Indices none;
    Indices line = {0};
    std::map<std::uint64_t, std::uint64_t> replacements;
    EXPECT_FALSE(probe.cacLinkStrokeVec3(none, line, false, 0.7, false));
    EXPECT_FALSE(probe.cacLinkStrokeVec3(none, line, replacements, false, 0.7));
}

TEST(CanalLinkingTest, ArcsOfReplacingStrokes)
{
    CanalBlock block;
    TopoArc* overShort = block.f.road({{1, 1}, {50, 1}}, 2);
    TopoArc* beyond = block.f.road({{50, 1}, {100, 1}}, 2);
    block.f.build();
    CanalProbe probe;
    giveStrokes(probe, {{LineSegment(0, 0, 10, 0), 10}, {LineSegment(1, 1, 100, 1), 99}});
    probe.m_strokes[1].push_back(overShort);
    probe.m_strokes[1].push_back(beyond);

    // The arc over the short stroke links with no stroke of the line.
    Indices linked;
    EXPECT_FALSE(probe.cacPossibleLinkStroke3(overShort, {0}, linked, 0.7));
    EXPECT_TRUE(probe.cacPossibleLinkStroke3(beyond, {0}, linked, 0.7));
    EXPECT_EQ(linked, (Indices{0}));

    Indices candidates = {1};
    Indices line = {0};
    ParallelArcSet arcs;
    EXPECT_FALSE(probe.cacLinkStrokeVec4(candidates, line, arcs, false, 0.7));
    EXPECT_EQ(line, (Indices{0}));
    EXPECT_EQ(CanalTest::ArcIdSet(arcs.begin(), arcs.end()), CanalTest::ArcIdSet{overShort});
}

TEST(CanalLinkingTest, LinesOfPieces)
{
    CanalBlock block;
    RoadShapeTest::RoadFixture& f = block.f;
    // Pieces along y = 0, one winding (longer than twice its chord), and
    // two beside them.
    TopoArc* first = f.road({{0, 0}, {100, 0}}, 1);
    TopoArc* winding = f.road({{100, 0}, {150, 100}, {200, 0}}, 1);
    TopoArc* third = f.road({{200, 0}, {350, 0}}, 1);
    TopoArc* stub = f.road({{40, 3}, {60, 3}}, 1);
    TopoArc* across = f.road({{50, 6}, {250, 6}}, 1);
    f.build();
    CanalProbe probe;
    CanalTest::cacheLengths(probe, f);
    ParallelCanalSelect::StrokeList pieces;
    std::vector<LineSegment> segments;
    for (TopoArc* arc : {first, winding, third, stub, across}) {
        pieces.push_back(CanalTest::listOf({arc}));
        segments.push_back(LineSegment(arc->getStartPoint(), arc->getEndPoint()));
    }

    // The winding piece is passed over for the longest straight one.
    EXPECT_EQ(probe.cacMaxStrokeArcs(pieces, segments, {0, 1, 2}, true), 2u);
    EXPECT_EQ(probe.cacMaxStrokeArcs(pieces, segments, {0, 1, 2}, false), 0u);
    EXPECT_EQ(probe.cacMaxStrokeArcs(pieces, segments, {1}, true), 1u);
    Indices linked;
    EXPECT_TRUE(probe.cacPossibleLinkStrokeArcs(segments, 3, {0, 1, 2, 4}, linked, 0.3));
    EXPECT_EQ(linked, (Indices{1, 2}));

    struct Case {
        const char* name;
        Indices candidates;
        Indices expected;
    };
    const Case cases[] = {
        // From the first candidate in order: 0, 1, 2 (474 long); from the
        // longest (4, 200): 4 alone.
        {"the line in list order is longer", {0, 1, 2, 4}, {0, 1, 2}},
        // From the stub: 3, 1, 2 (393); from the longest straight (2): 2,
        // 0, 1 (473).
        {"the line from the longest is longer", {3, 0, 1, 2}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Indices candidates = c.candidates;
        Indices out;
        EXPECT_TRUE(probe.cacLinkStrokeArcsVec(pieces, segments, candidates, out, 0.3));
        EXPECT_EQ(out, c.expected);
    }
    Indices none;
    Indices out;
    EXPECT_FALSE(probe.cacLinkStrokeArcsVec(pieces, segments, none, out, 0.3));
    EXPECT_FALSE(probe.cacLinkStrokeArcsVec(pieces, segments, none, out, 0, 0.3));
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
