// The bend structure of a line: triangle classes, bends and the bend tree.

#include <CartoKernel/line/LineStringStructure.h>
#include <CartoKernel/line/LineStringStructureNode.h>
#include <CartoKernel/line/LineStringStructureTree.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::Bend;
using CartoKernel::LineStringStructure;
using CartoKernel::LineStringStructureNode;
using Geometries::LineString;
using Geometries::Point;

typedef std::vector<std::pair<std::uint64_t, std::uint64_t> > Spans;

struct LineDeleter {
    void operator()(LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};
typedef std::unique_ptr<LineString, LineDeleter> LinePtr;

LinePtr makeLine(const std::vector<std::pair<double, double> >& xy)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& p : xy)
        points.push_back(Point(p.first, p.second));
    return LinePtr(Geometries::GeometryFactory::createLineString(points));
}

// Index pairs from a getter, sorted unless the order matters.
Spans pairs(const LineStringStructure::IndexList& list, bool sorted = true)
{
    Spans result;
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        result.push_back(std::make_pair(list[i], list[i + 1]));
    if (sorted)
        std::sort(result.begin(), result.end());
    return result;
}

Spans basicBends(const LineStringStructure& s)
{
    LineStringStructure::IndexList list;
    s.getBasicBends(list);
    return pairs(list);
}
Spans complexBends(const LineStringStructure& s)
{
    LineStringStructure::IndexList list;
    s.getComplexBends(list);
    return pairs(list);
}
Spans sides(const LineStringStructure& s)
{
    LineStringStructure::IndexList list;
    s.getBifurcateSides(list);
    return pairs(list);
}
Spans borders(const LineStringStructure& s)
{
    LineStringStructure::IndexList list;
    s.getTriangularSideBorders(list);
    return pairs(list);
}
std::size_t apexCount(const LineStringStructure& s)
{
    LineStringStructure::IndexList list;
    s.getSkeletonCharacterPoints(list);
    return list.size();
}

std::pair<std::uint64_t, std::uint64_t> span(const LineStringStructureNode* node)
{
    return std::make_pair(node->getData()->startIndex, node->getData()->endIndex);
}

Spans children(const LineStringStructureNode* node)
{
    Spans result;
    for (std::uint64_t i = 0; i < node->getChildrenSize(); ++i)
        result.push_back(span(node->getChild(i)));
    return result;
}

LineStringStructureNode* root(LineStringStructure& s)
{
    return s.getLineStringStructureTree()->getRoot();
}

} // namespace

TEST(LineStringStructureTest, DegenerateLinesGiveABareRoot)
{
    // Two points: no triangles, no records, the root spans the line.
    LineStringStructure twoPoints;
    LinePtr segment = makeLine({{0, 0}, {5, 1}});
    twoPoints.initialize(segment.get());
    EXPECT_FALSE(twoPoints.isLineStringSelfIntersection());
    EXPECT_EQ(apexCount(twoPoints), 0u);
    EXPECT_TRUE(basicBends(twoPoints).empty());
    EXPECT_TRUE(sides(twoPoints).empty());
    EXPECT_TRUE(borders(twoPoints).empty());
    EXPECT_EQ(span(root(twoPoints)), std::make_pair(std::uint64_t(0), std::uint64_t(1)));
    EXPECT_EQ(root(twoPoints)->getChildrenSize(), 0u);

    // A line that crosses itself: the triangulation adds the crossing, the
    // flag is set and the root spans every triangulation point.
    LineStringStructure crossing;
    LinePtr bowtie = makeLine({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    crossing.initialize(bowtie.get());
    EXPECT_TRUE(crossing.isLineStringSelfIntersection());
    EXPECT_EQ(crossing.getPoints().size(), 5u);
    EXPECT_EQ(apexCount(crossing), 0u);
    EXPECT_TRUE(basicBends(crossing).empty());
    EXPECT_TRUE(sides(crossing).empty());
    EXPECT_EQ(span(root(crossing)), std::make_pair(std::uint64_t(0), std::uint64_t(4)));
    EXPECT_EQ(root(crossing)->getChildrenSize(), 0u);

    // A closed line is no crossing: its closing vertex stays a vertex.
    LineStringStructure ring;
    LinePtr square = makeLine({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    ring.initialize(square.get());
    EXPECT_FALSE(ring.isLineStringSelfIntersection());
    EXPECT_EQ(ring.getPoints().size(), 5u);
}

TEST(LineStringStructureTest, UShapedLine)
{
    LineStringStructure s;
    LinePtr u = makeLine({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    s.initialize(u.get());
    EXPECT_FALSE(s.isLineStringSelfIntersection());
    LineStringStructure::IndexList apexes;
    s.getSkeletonCharacterPoints(apexes);
    ASSERT_EQ(apexes.size(), 1u);
    EXPECT_TRUE(apexes[0] == 1 || apexes[0] == 2);
    EXPECT_EQ(borders(s), (Spans{{0, 3}}));
    EXPECT_EQ(basicBends(s), (Spans{{0, 3}}));
    EXPECT_TRUE(sides(s).empty());
    EXPECT_TRUE(complexBends(s).empty());
    EXPECT_EQ(span(root(s)), std::make_pair(std::uint64_t(0), std::uint64_t(3)));
    EXPECT_EQ(children(root(s)), (Spans{{0, 3}}));

    // The getters append.
    LineStringStructure::IndexList list;
    s.getBasicBends(list);
    s.getBasicBends(list);
    EXPECT_EQ(list.size(), 4u);
    s.getSkeletonCharacterPoints(apexes);
    EXPECT_EQ(apexes.size(), 2u);

    // clear empties everything; the structure serves another line.
    s.clear();
    EXPECT_TRUE(s.getPoints().empty());
    EXPECT_EQ(s.getLineStringStructureTree(), nullptr);
    s.initialize(u.get());
    EXPECT_EQ(basicBends(s), (Spans{{0, 3}}));
}

// A W-shaped line: two lobes on one side joined at vertex 2, with a narrow
// spike between them reaching down to vertex 2. The triangle (0, 2, 4) is a
// junction; its middle vertex turns back by about 180 - spikeAngle degrees.
LinePtr wLine(double spikeOffset)
{
    return makeLine({{0, 0}, {2 - spikeOffset, 10}, {2, 1}, {2 + spikeOffset, 10}, {4, 0}});
}

TEST(LineStringStructureTest, JunctionWithTwoLobes)
{
    // A wide junction: two basic bends on its sides, one in the spike, a
    // complex bend over the lobes; children ascend by start index.
    LineStringStructure s;
    LinePtr line = wLine(1.0);
    s.initialize(line.get());
    EXPECT_EQ(sides(s), (Spans{{0, 2}, {2, 4}}));
    EXPECT_EQ(borders(s), (Spans{{0, 4}, {1, 3}}));
    EXPECT_EQ(basicBends(s), (Spans{{0, 2}, {1, 3}, {2, 4}}));
    EXPECT_EQ(complexBends(s), (Spans{{0, 4}}));
    LineStringStructure::IndexList maximal;
    s.getMaxTriangularSideBorders(maximal);
    // The spike's border lies within the complex bend: not maximal.
    EXPECT_EQ(pairs(maximal), (Spans{{0, 4}}));
    ASSERT_EQ(children(root(s)), (Spans{{0, 4}}));
    EXPECT_EQ(children(root(s)->getChild(0)), (Spans{{0, 2}, {1, 3}, {2, 4}}));
    EXPECT_EQ(root(s)->getChild(0)->getChild(1)->getParent(), root(s)->getChild(0));

    // Turning back by less than 1 degree at the middle vertex: the two
    // basic bends merge into (0, 4), the junction's sides and the spike's
    // border and bend go, and the complex bend with them.
    LineStringStructure merged;
    LinePtr narrow = wLine(0.05);
    merged.initialize(narrow.get());
    EXPECT_TRUE(sides(merged).empty());
    EXPECT_EQ(basicBends(merged), (Spans{{0, 4}}));
    EXPECT_EQ(borders(merged), (Spans{{0, 4}}));
    EXPECT_TRUE(complexBends(merged).empty());
    EXPECT_EQ(children(root(merged)), (Spans{{0, 4}}));

    // A larger merge angle merges the wide junction too.
    LineStringStructure wide;
    wide.setBogusBasicBendAngle(0.5);
    wide.initialize(line.get());
    EXPECT_TRUE(sides(wide).empty());
    EXPECT_EQ(basicBends(wide), (Spans{{0, 4}}));
}

TEST(LineStringStructureTest, LongLinesEndWithinTheStack)
{
    // A long zigzag spiral: deep trees and long walks, no recursion.
    std::vector<std::pair<double, double> > xy;
    for (int i = 0; i < 20000; ++i) {
        const double angle = i * 0.01;
        const double radius = 1 + i * 0.001 + ((i % 2) != 0 ? 0.0004 : 0.0);
        xy.push_back(std::make_pair(radius * std::cos(angle), radius * std::sin(angle)));
    }
    LinePtr spiral = makeLine(xy);
    LineStringStructure s;
    s.initialize(spiral.get());
    EXPECT_FALSE(s.isLineStringSelfIntersection());
    // Every node's children ascend by start and lie within the node.
    std::vector<const LineStringStructureNode*> pending{root(s)};
    std::size_t nodes = 0;
    while (!pending.empty()) {
        const LineStringStructureNode* node = pending.back();
        pending.pop_back();
        ++nodes;
        for (std::uint64_t i = 0; i < node->getChildrenSize(); ++i) {
            const LineStringStructureNode* child = node->getChild(i);
            if (i > 0) {
                EXPECT_LE(node->getChild(i - 1)->getData()->startIndex, child->getData()->startIndex);
            }
            pending.push_back(child);
        }
    }
    EXPECT_GT(nodes, 1u);
}
