// The offsetter must give, integer for integer, what Clipper's own
// ClipperOffset gives for every join and end type, while tagging vertices.

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "polygonset/PolygonOffsetter.h"

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using ClipperLib::PolyNode;
using Vel::Algorithm::PolygonOffsetter;

// Lists a contour before its children, so comparing two flattened trees checks the order of
// contours as well as their vertices. Nesting depth itself is not recorded.
void flatten(const PolyNode* node, Paths& out)
{
    out.push_back(node->Contour);
    for (const PolyNode* child : node->Childs)
        flatten(child, out);
}

// Takes the top nodes as a vector because the offsetter hands them out separately from the tree,
// while the reference supplies the children of its PolyTree. Both sides then go through the same
// walk.
Paths flattenNodes(const std::vector<PolyNode*>& nodes)
{
    Paths out;
    for (const PolyNode* node : nodes)
        flatten(node, out);
    return out;
}

// Draws from the caller's generator by reference, so each call moves the sequence on and changing
// the number of draws changes the later trials too. Lengths start at 1, which brings in single
// points as well as real outlines.
Path randomPath(std::mt19937& random, cInt extent, int maxVertices)
{
    std::uniform_int_distribution<int> count(1, maxVertices);
    std::uniform_int_distribution<cInt> coordinate(-extent, extent);
    std::uniform_int_distribution<int> repeat(0, 9);
    Path path;
    const int n = count(random);
    for (int i = 0; i < n; ++i) {
        // Now and then a repeated vertex or an axis-parallel step.
        if (!path.empty() && repeat(random) == 0)
            path.push_back(path.back());
        else if (!path.empty() && repeat(random) == 1)
            path.push_back(IntPoint(path.back().X, coordinate(random)));
        else
            path.push_back(IntPoint(coordinate(random), coordinate(random)));
    }
    // About half of the paths repeat their first vertex at the end, so input closed explicitly and
    // input left open are both compared. A path of one vertex then holds the same point twice.
    if (repeat(random) < 5)
        path.push_back(path.front());
    return path;
}

// Sizes for one run, all in integer coordinate units: vertices lie within plus or minus extent,
// and offsets within plus or minus maxDelta.
struct OffsetCase
{
    cInt extent;
    double maxDelta;
    double arcTolerance;
};

class PolygonOffsetterTest : public ::testing::TestWithParam<OffsetCase>
{
};

TEST_P(PolygonOffsetterTest, SameOutputAsClipperOffsetForEveryJoinAndEnd)
{
    const OffsetCase param = GetParam();
    // The seed is fixed, so a failing trial number can be run again. This holds for one standard
    // library, since the distributions are free to differ between implementations.
    std::mt19937 random(20240611u + static_cast<unsigned>(param.extent % 1000));
    std::uniform_real_distribution<double> deltaOf(-param.maxDelta, param.maxDelta);
    std::uniform_int_distribution<int> pathCount(1, 4);
    const ClipperLib::JoinType joins[] = { ClipperLib::jtSquare, ClipperLib::jtRound, ClipperLib::jtMiter };
    const ClipperLib::EndType ends[] = { ClipperLib::etClosedPolygon, ClipperLib::etClosedLine,
        ClipperLib::etOpenButt, ClipperLib::etOpenSquare, ClipperLib::etOpenRound };
    int compared = 0;
    for (int trial = 0; trial < 40; ++trial) {
        Paths input;
        const int paths = pathCount(random);
        for (int i = 0; i < paths; ++i)
            input.push_back(randomPath(random, param.extent, 12));
        // Drawn once per trial, before the join and end loops, so that all 15 combinations see the
        // same input and offset. Negative values shrink closed polygons.
        const double delta = deltaOf(random);
        for (ClipperLib::JoinType join : joins) {
            for (ClipperLib::EndType end : ends) {
                // Both sides get the same miter limit and arc tolerance, and both are built anew
                // for each combination because added paths would otherwise pile up.
                ClipperLib::ClipperOffset reference(2.0, param.arcTolerance);
                reference.AddPaths(input, join, end);
                ClipperLib::PolyTree expected;
                reference.Execute(expected, delta);

                PolygonOffsetter offsetter(2.0, param.arcTolerance);
                for (const Path& path : input)
                    offsetter.addPath(path, nullptr, join, end);
                ClipperLib::PolyTree tree;
                std::vector<PolyNode*> topNodes;
                ASSERT_TRUE(offsetter.execute(delta, tree, topNodes));
                ASSERT_EQ(flattenNodes(expected.Childs), flattenNodes(topNodes))
                    << "trial " << trial << " join " << join << " end " << end << " delta " << delta;
                ++compared;
            }
        }
    }
    // 40 trials x 3 joins x 5 ends is 600 comparisons; the count shows that none was left out.
    EXPECT_EQ(compared, 40 * 15);
}

// The last case works close to hiRange, about 4.6e18. Even a miter reaching twice the largest
// offset stays near 4.2e18, so execute must still succeed there.
INSTANTIATE_TEST_SUITE_P(Ranges, PolygonOffsetterTest,
    ::testing::Values(OffsetCase { 1000, 300.0, 0.25 }, OffsetCase { 1000000000, 3.0e4, 0.25 },
        OffsetCase { 1000000000, 3.0e8, 3.0e8 * 3.4e-4 }, OffsetCase { 4000000000000000000LL, 1.0e17, 1.0e14 }));

TEST(PolygonOffsetterZTest, VerticesCarryTheZOfTheirSource)
{
    // A square with Z 1..4 grown with miter joins: every outline corner is
    // a miter built from the normal of the edge leaving its vertex.
    const Path square { IntPoint(0, 0), IntPoint(100, 0), IntPoint(100, 100), IntPoint(0, 100) };
    // One value per vertex, in the same order as the path.
    const std::vector<int64_t> z { 1, 2, 3, 4 };
    PolygonOffsetter offsetter(2.0, 0.25);
    offsetter.addPath(square, &z, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::PolyTree tree;
    std::vector<PolyNode*> topNodes;
    ASSERT_TRUE(offsetter.execute(10.0, tree, topNodes));
    ASSERT_EQ(offsetter.outlines().size(), 1u);
    const Path& outline = offsetter.outlines()[0];
    const std::vector<int64_t>& tags = offsetter.outlineZ()[0];
    ASSERT_EQ(outline.size(), 4u);
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const IntPoint& corner = outline[i];
        const IntPoint& source = square[i];
        // Vertex i of the outline belongs to vertex i of the square, for example (0, 0) moves to
        // (-10, -10). That order is what lets the tags be compared index by index.
        EXPECT_EQ(std::llabs(corner.X - source.X), 10);
        EXPECT_EQ(std::llabs(corner.Y - source.Y), 10);
        EXPECT_EQ(tags[i], z[i]);
    }

    // Round joins tag every arc vertex with the vertex it turns around.
    PolygonOffsetter rounded(2.0, 0.25);
    rounded.addPath(square, &z, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ASSERT_TRUE(rounded.execute(10.0, tree, topNodes));
    const Path& arcOutline = rounded.outlines()[0];
    for (std::size_t i = 0; i < arcOutline.size(); ++i) {
        const IntPoint& p = arcOutline[i];
        // Arc vertices stay within 10 of their corner, so splitting the plane at 50 finds the
        // source. For example (-10, 100) has a small X and a large Y, which selects vertex 3 and Z
        // 4.
        const std::size_t nearest = p.X < 50 ? (p.Y < 50 ? 0 : 3) : (p.Y < 50 ? 1 : 2);
        EXPECT_EQ(rounded.outlineZ()[0][i], z[nearest]) << p.X << "," << p.Y;
    }
}

TEST(PolygonOffsetterZTest, RefusesOutlinesBeyondClipperRange)
{
    // The input itself is in range, being 5 short of the limit; only growing it by 100 crosses the
    // limit. The refusal must come back as false with no top nodes, not as an exception.
    const Path far { IntPoint(ClipperLib::hiRange - 5, 0), IntPoint(ClipperLib::hiRange - 5, 10),
        IntPoint(ClipperLib::hiRange - 15, 10) };
    PolygonOffsetter offsetter(2.0, 0.25);
    offsetter.addPath(far, nullptr, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::PolyTree tree;
    std::vector<PolyNode*> topNodes;
    EXPECT_FALSE(offsetter.execute(100.0, tree, topNodes));
    EXPECT_TRUE(topNodes.empty());
}

}  // namespace
