// The constrained run keeps its own record of how the input segments were
// cut and flips round its points with its own steps; the engine's record
// and insertion give the reference. Both must give the same
// output to the last bit: points and their numbering, added points and
// their attributes, triangles in order, neighbours and segment pieces.

#include "triangulate/TriangulationAdapter.h"

#include "triangulate/RecycledBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

// Far from the origin, as projected map coordinates are: crossings computed
// there are rounded off their segments' lines.
const double X0 = 2758000.25;
const double Y0 = 1223000.75;

struct Builder {
    TriangulationInput input;

    std::size_t point(double x, double y)
    {
        input.xy.push_back(X0 + x);
        input.xy.push_back(Y0 + y);
        input.attributes.push_back(input.attributes.size() % 7);
        return input.xy.size() / 2 - 1;
    }

    void segment(std::size_t a, std::size_t b)
    {
        input.segments.push_back(a);
        input.segments.push_back(b);
    }

    // A closed ring through the corners, each side cut into `pieces`.
    void ring(const std::vector<std::pair<double, double> >& corners, int pieces = 1)
    {
        const std::size_t first = input.xy.size() / 2;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const auto& p = corners[k];
            const auto& q = corners[(k + 1) % corners.size()];
            for (int i = 0; i < pieces; ++i) {
                const double t = double(i) / pieces;
                point(p.first + t * (q.first - p.first), p.second + t * (q.second - p.second));
            }
        }
        const std::size_t last = input.xy.size() / 2;
        for (std::size_t k = first; k < last; ++k)
            segment(k, k + 1 < last ? k + 1 : first);
    }

    void rectangle(double x, double y, double w, double h, int pieces = 1)
    {
        ring({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, pieces);
    }

    void hole(double x, double y)
    {
        input.holes.push_back(X0 + x);
        input.holes.push_back(Y0 + y);
    }
};

// Outlines as overlapping buildings make them: crossing, overlapping along a
// side, touching at a corner and along a side, a corner on another's side,
// the same ring twice, and near-parallel segments crossing at tiny angles.
TriangulationInput outlines()
{
    Builder b;
    b.rectangle(0, 0, 10, 8, 4);
    b.rectangle(6, 3, 9, 9, 3);        // crosses the first
    b.rectangle(10, -4, 5, 4, 2);      // touches the first at its corner (10, 0)
    b.rectangle(0, 8, 4, 5, 2);        // shares part of the first's top side
    b.rectangle(2, -3, 6, 3, 5);       // its top lies along the first's bottom
    b.ring({{20, 0}, {30, 0}, {30, 6}, {25, 0}, {20, 6}});
    b.rectangle(20, 10, 6, 6, 2);
    b.rectangle(20, 10, 6, 6, 2);      // the same outline again
    b.ring({{21, 10}, {23, 7}, {25, 10}}); // corners on the side of the one above
    // Near-parallel crossings: long thin slivers at angles of 1e-6 to 1e-12.
    for (int k = 0; k < 7; ++k) {
        const double y = 30 + 4 * k;
        const double tilt = std::pow(10.0, -6 - k);
        const std::size_t a = b.point(0, y);
        const std::size_t c = b.point(50, y);
        const std::size_t d = b.point(0, y - 25 * tilt);
        const std::size_t e = b.point(50, y + 25 * tilt);
        b.segment(a, c);
        b.segment(d, e);
        // A third through the same crossing, and a segment along the first.
        const std::size_t f = b.point(10, y - 1e-9);
        const std::size_t g = b.point(40, y + 1e-9);
        b.segment(f, g);
        b.segment(b.point(5, y), b.point(45, y));
    }
    b.hole(1, 1);
    b.hole(21, 11);
    return b.input;
}

// Many randomly placed, slightly rotated and densified outlines crowded
// together, so that most of them cross or touch others.
TriangulationInput crowd(unsigned seed)
{
    Builder b;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(0.0, 60.0);
    std::uniform_real_distribution<double> size(3.0, 15.0);
    std::uniform_real_distribution<double> turn(-0.02, 0.02);
    std::uniform_int_distribution<int> pieces(1, 6);
    for (int k = 0; k < 60; ++k) {
        const double x = std::floor(place(random));
        const double y = std::floor(place(random));
        const double w = size(random);
        const double h = size(random);
        // One outline in three is rotated by a small angle about its corner;
        // the others keep axis-parallel sides on whole coordinates.
        const double angle = k % 3 == 0 ? turn(random) : 0.0;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        auto at = [&](double u, double v) { return std::make_pair(x + c * u - s * v, y + s * u + c * v); };
        b.ring({at(0, 0), at(w, 0), at(w, h), at(0, h)}, pieces(random));
    }
    return b.input;
}

// A ring of many points round a circle with a small square inside, crossed
// by a segment. The points near the middle are joined to much of the ring
// by chains of flips deeper than the engine's recursion goes before it
// carries on in a loop.
TriangulationInput wheel()
{
    Builder b;
    std::vector<std::pair<double, double> > corners;
    const int count = 4000;
    for (int k = 0; k < count; ++k) {
        const double a = 2.0 * M_PI * k / count;
        corners.push_back({50.0 * std::cos(a), 50.0 * std::sin(a)});
    }
    b.ring(corners);
    b.point(0.0, 0.0);
    b.point(0.5, 0.25);
    b.rectangle(-3, -3, 6, 6);
    b.segment(b.point(-5, 0.1), b.point(5, 0.2));
    return b.input;
}

// Densified outlines on a large grid, each overlapping its neighbours to
// the right and above: more segment pieces, and more cuts at crossings,
// than one block of the run's own record holds, so that chains run across
// blocks and are cut in later ones.
TriangulationInput overlappingGrid()
{
    Builder b;
    for (int row = 0; row < 70; ++row) {
        for (int column = 0; column < 70; ++column)
            b.rectangle(10.0 * column + 0.25 * (row % 4), 8.0 * row, 12.5, 9.5, 3);
    }
    return b.input;
}

std::vector<unsigned long long> flat(const TriangulationOutput::IndexLists& lists)
{
    std::vector<unsigned long long> out;
    for (const auto& list : lists)
        out.insert(out.end(), list.begin(), list.end());
    return out;
}

void expectSameOutput(const TriangulationOutput& ours, const TriangulationOutput& engine, const char* label)
{
    EXPECT_EQ(ours.pointCount, engine.pointCount) << label;
    EXPECT_EQ(ours.positions, engine.positions) << label;
    EXPECT_EQ(ours.addedXY, engine.addedXY) << label;
    EXPECT_EQ(ours.addedAttributes, engine.addedAttributes) << label;
    EXPECT_EQ(ours.segments, engine.segments) << label;
    EXPECT_EQ(flat(ours.triangles), flat(engine.triangles)) << label;
    EXPECT_EQ(flat(ours.neighbours), flat(engine.neighbours)) << label;
}

TEST(TriangulationAdapterTest, OwnSegmentRecordGivesTheEngineRecordsOutput)
{
    struct Case {
        const char* label;
        TriangulationInput input;
    };
    const Case cases[] = {{"outlines", outlines()}, {"crowd 1", crowd(1)}, {"crowd 2", crowd(2)},
                          {"crowd 3", crowd(3)}, {"wheel", wheel()}, {"overlapping grid", overlappingGrid()}};
    for (const Case& c : cases) {
        for (const char* text : {"pzQn", "pczQn"}) {
            TriangulationSwitches switches;
            ASSERT_TRUE(TriangulationSwitches::parse(text, switches));
            TriangulationOutput ours;
            TriangulationOutput engine;
            TriangulationAdapter adapter;
            ASSERT_TRUE(adapter.triangulate(c.input, switches, ours));
            adapter.setEngineRecord(true);
            ASSERT_TRUE(adapter.triangulate(c.input, switches, engine));
            // The fixtures do cut segments at crossings and at points on them.
            ASSERT_GT(engine.addedXY.size(), 0u) << c.label;
            ASSERT_GT(engine.segments.size(), c.input.segments.size()) << c.label;
            ASSERT_GT(engine.triangles.size(), 0u) << c.label;
            expectSameOutput(ours, engine, c.label);
        }
    }
}

// A constrained run for a caller that wants its mesh's blocks (a topology's
// run) keeps the mesh's records in them and builds the mesh a run on the
// heap builds; the end of what wanted them frees the blocks nothing took.
// A run for any other caller leaves none.
TEST(TriangulationAdapterTest, RunLeavesItsMeshBlocksWhenWanted)
{
    Builder b;
    for (int row = 0; row < 60; ++row) {
        for (int column = 0; column < 60; ++column)
            b.rectangle(10.0 * column + 0.5 * (row % 3), 10.0 * row, 7.0 + (column % 4), 6.5, 3);
    }
    TriangulationSwitches switches;
    ASSERT_TRUE(TriangulationSwitches::parse("pzQn", switches));
    TriangulationAdapter adapter;
    releaseRecycledBlocks();
    TriangulationOutput nested;
    ASSERT_TRUE(adapter.triangulate(b.input, switches, nested));
    EXPECT_EQ(takeRecycledBlock(), nullptr);
    TriangulationOutput flat;
    flat.flatLists = true;
    {
        const RecycledBlocksWanted wanted;
        ASSERT_TRUE(adapter.triangulate(b.input, switches, flat));
        void* kept = takeRecycledBlock();
        ASSERT_NE(kept, nullptr);
        keepRecycledBlock(kept);
    }
    EXPECT_EQ(takeRecycledBlock(), nullptr);
    ASSERT_GT(nested.triangles.size(), 30000u);
    ASSERT_EQ(flat.flatTriangles.size(), 3 * nested.triangles.size());
    for (std::size_t t = 0; t < nested.triangles.size(); ++t) {
        for (std::size_t i = 0; i < 3; ++i) {
            ASSERT_EQ(flat.flatTriangles[3 * t + i], nested.triangles[t][i]) << t;
            const std::uint32_t n = flat.flatNeighbours[3 * t + i];
            ASSERT_EQ(n == TriangulationOutput::FLAT_NONE ? TriangulationOutput::NONE : n, nested.neighbours[t][i]) << t;
        }
    }
    EXPECT_EQ(flat.segments, nested.segments);
    EXPECT_EQ(flat.addedXY, nested.addedXY);
}

// Outlines that neither cross nor touch, nested and side by side: the
// engine's conforming runs take no crossing segments.
TriangulationInput apart()
{
    Builder b;
    b.rectangle(0, 0, 10, 8, 3);
    b.rectangle(2, 2, 3, 3);
    b.rectangle(20, 0, 6, 6, 2);
    b.ring({{30, 0}, {40, 0}, {40, 6}, {35, 1}, {30, 6}});
    b.hole(3, 3);
    return b.input;
}

// The marks beside the flat neighbour lists name, for every edge, the place
// the triangle holds among its neighbour's neighbours, and mark exactly the
// edges the run lists as mesh segments, for every run with segments.
TEST(TriangulationAdapterTest, FlatEdgeMarksNameTheNeighboursPlaceAndTheSegments)
{
    struct Case {
        TriangulationInput input;
        std::vector<const char*> switches;
    };
    const std::vector<const char*> crossing = {"pzQn", "pczQn", "spczQn"};
    const Case cases[] = {{outlines(), crossing},
                          {crowd(1), crossing},
                          {crowd(2), crossing},
                          {apart(), {"pzQn", "pczQn", "pDzQn", "pDczQn", "spczQn"}}};
    for (const Case& c : cases) {
        const TriangulationInput& input = c.input;
        for (const char* text : c.switches) {
            SCOPED_TRACE(text);
            TriangulationSwitches switches;
            ASSERT_TRUE(TriangulationSwitches::parse(text, switches));
            TriangulationOutput output;
            output.flatLists = true;
            TriangulationAdapter adapter;
            ASSERT_TRUE(adapter.triangulate(input, switches, output));
            const std::size_t count = output.flatTriangles.size() / 3;
            ASSERT_GT(count, 0u);
            ASSERT_EQ(output.flatEdgeMarks.size(), 3 * count);
            std::set<std::pair<unsigned long long, unsigned long long> > segments;
            for (std::size_t k = 0; k + 1 < output.segments.size(); k += 2) {
                segments.insert({output.segments[k], output.segments[k + 1]});
                segments.insert({output.segments[k + 1], output.segments[k]});
            }
            std::size_t marked = 0;
            for (std::size_t t = 0; t < count; ++t) {
                for (std::size_t i = 0; i < 3; ++i) {
                    const unsigned mark = output.flatEdgeMarks[3 * t + i];
                    const unsigned long long n = output.flatNeighbours[3 * t + i];
                    if (n == TriangulationOutput::FLAT_NONE) {
                        EXPECT_EQ(mark & 3u, 3u);
                    } else {
                        ASSERT_LT(mark & 3u, 3u);
                        EXPECT_EQ(output.flatNeighbours[3 * n + (mark & 3u)], t);
                    }
                    const unsigned long long a = output.flatTriangles[3 * t + (i + 1) % 3];
                    const unsigned long long b = output.flatTriangles[3 * t + (i + 2) % 3];
                    EXPECT_EQ((mark & 4u) != 0, segments.count({a, b}) != 0) << t << " " << i;
                    marked += (mark & 4u) != 0;
                }
            }
            EXPECT_GT(marked, 0u);
        }
    }
}

// A split run adds a limited number of vertices, by halving and at
// crossings; one that would add more stops and fails with nothing listed,
// and the same adapter runs again as before.
TEST(TriangulationAdapterTest, SplitRunFailsPastItsVertexLimit)
{
    // Two segments crossing at a point no halving reaches: each is halved
    // towards the crossing as deep as the halving goes.
    Builder b;
    b.rectangle(-5, -5, 20, 20);
    b.segment(b.point(0, 0), b.point(10, 3));
    b.segment(b.point(3, -4), b.point(4, 10));
    TriangulationSwitches switches;
    ASSERT_TRUE(TriangulationSwitches::parse("spczQn", switches));
    TriangulationAdapter adapter;
    TriangulationOutput first;
    ASSERT_TRUE(adapter.triangulate(b.input, switches, first));
    ASSERT_GT(first.addedXY.size() / 2, 20u);

    adapter.setSplitLimit(20);
    TriangulationOutput limited;
    EXPECT_FALSE(adapter.triangulate(b.input, switches, limited));
    EXPECT_EQ(limited.pointCount, 0u);
    EXPECT_TRUE(limited.addedXY.empty());
    EXPECT_TRUE(limited.triangles.empty());
    EXPECT_TRUE(limited.segments.empty());
    EXPECT_NE(adapter.getLastMessage().find("more than 20 vertices"), std::string::npos) << adapter.getLastMessage();

    adapter.setSplitLimit(0);
    TriangulationOutput again;
    ASSERT_TRUE(adapter.triangulate(b.input, switches, again));
    expectSameOutput(again, first, "after a failed run");
    EXPECT_EQ(adapter.getLastMessage(), "");
}

// The point of merged index m of a run.
std::pair<double, double> outputPoint(const TriangulationInput& input, const TriangulationOutput& output,
                                      std::size_t m)
{
    if (m >= output.pointCount)
        return {output.addedXY[2 * (m - output.pointCount)], output.addedXY[2 * (m - output.pointCount) + 1]};
    for (std::size_t i = 0; i < input.xy.size() / 2; ++i) {
        if ((output.positions.empty() ? i : output.positions[i]) == m)
            return {input.xy[2 * i], input.xy[2 * i + 1]};
    }
    ADD_FAILURE() << "no point " << m;
    return {0, 0};
}

// Constraint segments that lie on each other: collinear ones overlapping,
// one inside another, the same one both ways, a hair apart at an end or a
// hair off the other's line, and the two copies of a slanted wall densified
// at different steps from opposite ends, whose points interleave, each a
// hair off the other copy's line (far from the origin the coordinates are
// rounded). Split runs used to halve such pieces without end, adding
// vertices until memory ran out. Now the overlap is one chain of mesh
// segments, listed once, cut at the points of both, and hardly any vertex
// is added.
TEST(TriangulationAdapterTest, OverlappingSegmentsBecomeOneChain)
{
    typedef std::pair<double, double> XY;
    struct Case {
        const char* label;
        std::vector<std::vector<XY> > chains;
        double length;   // of the union of the chains
        std::size_t merged; // input points taken as one with another
    };
    const double c = std::cos(23 * M_PI / 180);
    const double s = std::sin(23 * M_PI / 180);
    const auto densified = [](XY p, XY q, double step) {
        std::vector<XY> chain;
        const double length = std::hypot(q.first - p.first, q.second - p.second);
        for (double t = 0; t < length - 1e-9; t += step)
            chain.push_back({p.first + t / length * (q.first - p.first), p.second + t / length * (q.second - p.second)});
        chain.push_back(q);
        return chain;
    };
    // The copies have points at 0, 12 and 20 along the wall both.
    const XY p{0, 0};
    const XY q{20 * c, 20 * s};
    const Case cases[] = {
        {"collinear, overlapping", {{{0, 0}, {10, 0}}, {{4, 0}, {14, 0}}}, 14, 0},
        {"collinear, one inside the other", {{{0, 0}, {10, 0}}, {{3, 0}, {7, 0}}}, 10, 0},
        {"the same segment both ways", {{{0, 0}, {10, 0}}, {{10, 0}, {0, 0}}}, 10, 2},
        {"an end a hair from the other's end", {{{0, 0}, {10, 0}}, {{10 + 2e-9, 1e-9}, {20, 0}}}, 20, 1},
        {"ends a hair off the other's line", {{{0, 0}, {20, 0}}, {{5, 1e-7}, {15, -1e-7}}}, 20, 0},
        {"slanted wall densified at 3 and 4 from opposite ends", {densified(p, q, 3), densified(q, p, 4)}, 20, 3},
    };
    for (const Case& k : cases) {
        Builder b;
        b.rectangle(-10, -10, 50, 30);
        std::size_t points = 4;
        for (const std::vector<XY>& chain : k.chains) {
            std::size_t previous = b.point(chain[0].first, chain[0].second);
            for (std::size_t i = 1; i < chain.size(); ++i) {
                const std::size_t next = b.point(chain[i].first, chain[i].second);
                b.segment(previous, next);
                previous = next;
            }
            points += chain.size();
        }
        for (const char* text : {"spczQn", "pDczQn"}) {
            SCOPED_TRACE(std::string(k.label) + ", " + text);
            TriangulationSwitches switches;
            ASSERT_TRUE(TriangulationSwitches::parse(text, switches));
            TriangulationOutput output;
            TriangulationAdapter adapter;
            ASSERT_TRUE(adapter.triangulate(b.input, switches, output));
            EXPECT_EQ(output.pointCount, points - k.merged);
            EXPECT_LE(output.addedXY.size() / 2, 4u);
            ASSERT_GT(output.triangles.size(), 0u);

            std::set<std::pair<unsigned long long, unsigned long long> > edges;
            for (const auto& corners : output.triangles) {
                for (int i = 0; i < 3; ++i)
                    edges.insert(std::minmax(corners[i], corners[(i + 1) % 3]));
            }
            std::set<std::pair<unsigned long long, unsigned long long> > listed;
            double length = 0;
            for (std::size_t n = 0; n + 1 < output.segments.size(); n += 2) {
                const unsigned long long from = output.segments[n];
                const unsigned long long to = output.segments[n + 1];
                const std::pair<unsigned long long, unsigned long long> e(std::min(from, to), std::max(from, to));
                EXPECT_EQ(edges.count(e), 1u) << n;
                EXPECT_TRUE(listed.insert(e).second) << "listed twice: " << n;
                const XY u = outputPoint(b.input, output, output.segments[n]);
                const XY v = outputPoint(b.input, output, output.segments[n + 1]);
                length += std::hypot(v.first - u.first, v.second - u.second);
            }
            EXPECT_NEAR(length, 160 + k.length, 1e-6);
        }
    }
}

} // namespace
} // namespace Algorithm
} // namespace Vel
