#include "skeleton/TriTreeTestSupport.h"

#include "skeleton/WeightedSkeletonPoints.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using namespace TreeTest;
using TriTree::WeightTable;

// Two triangles sharing the side (0, 0)-(0, 4); the labels of the four
// vertices are given.
struct TwoTriangles {
    explicit TwoTriangles(const std::vector<double>& attributes)
    {
        buildMesh(topology, {Point(0, 0), Point(4, 2), Point(0, 4), Point(-4, 2)},
                  {Corners{0, 1, 2}, Corners{0, 2, 3}}, attributes);
    }
    const TriTopoPolygon* a() const { return topology.getTriTopoPolygon(0); }
    const TriTopoPolygon* b() const { return topology.getTriTopoPolygon(1); }
    DelaunayTopology topology;
};

TEST(WeightedSkeletonPointsTest, LabelsTruncateTowardZero)
{
    EXPECT_EQ(TriTree::labelOfValue(3.0), 3);
    EXPECT_EQ(TriTree::labelOfValue(2.95), 3);
    EXPECT_EQ(TriTree::labelOfValue(-0.5), 0);
    EXPECT_EQ(TriTree::labelOfValue(-1.5), -1);
    EXPECT_EQ(TriTree::labelOfValue(NAN), -1);
    AlgorithmVectorT<double> labels;
    AlgorithmVectorT<double> weights;
    for (double v : {1.0, 2.0, 0.95})
        labels.push_back(v);
    for (double w : {5.0, 6.0, 7.0})
        weights.push_back(w);
    const WeightTable table = TriTree::buildWeightTable(labels, weights);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(1), 5.0);
    weights.pop_back();
    EXPECT_TRUE(TriTree::buildWeightTable(labels, weights).empty());
}

TEST(WeightedSkeletonPointsTest, SharedSidePointByWeights)
{
    // The side runs from the label-1 vertex (0, 0) to the label-2 vertex
    // (0, 4); the point lies t of the way up.
    struct Case {
        std::vector<double> attributes;
        WeightTable table;
        double t;
    };
    const Case cases[] = {
        {{1, 0, 2, 0}, {{1, 1.0}, {2, 1.0}}, std::sqrt(0.5)},
        {{1, 0, 2, 0}, {{1, 3.0}, {2, 1.0}}, std::sqrt(0.75)},
        {{2, 0, 1, 0}, {{1, 3.0}, {2, 1.0}}, 1.0 - std::sqrt(0.75)}, // from the smaller label
        {{1, 0, 2, 0}, {}, 0.5},                                      // no table
        {{1, 0, 1, 0}, {{1, 1.0}}, 0.5},                              // one label
        {{1, 0, -1, 0}, {{1, 1.0}, {-1, 1.0}}, 0.5},                  // negative label
        {{1, 0, 2, 0}, {{1, 1.0}}, 0.5},                              // missing weight
        {{1, 0, 2, 0}, {{1, 0.0}, {2, 0.0}}, 0.5},                    // no ratio
    };
    for (const Case& c : cases) {
        TwoTriangles mesh(c.attributes);
        Point out(-9, -9);
        TriTree::weightedSharedEdgePoint(mesh.a(), mesh.b(), out, c.table);
        EXPECT_NEAR(out.getX(), 0.0, 1e-15);
        EXPECT_NEAR(out.getY(), 4.0 * c.t, 1e-12);
        Point untouched(-9, -9);
        TriTree::weightedSharedEdgePoint(nullptr, mesh.b(), untouched, c.table);
        EXPECT_EQ(untouched, Point(-9, -9));
    }
}

TEST(WeightedSkeletonPointsTest, JunctionPointByNumberOfLabels)
{
    const WeightTable equal = {{1, 1.0}, {2, 1.0}, {3, 1.0}, {5, 1.0}, {7, 1.0}};
    const Point v0(0, 0), v1(6, 0), v2(0, 6);
    auto centreOf = [&](const std::vector<double>& attributes, const WeightTable& table) {
        DelaunayTopology topology;
        buildMesh(topology, {v0, v1, v2}, {Corners{0, 1, 2}}, attributes);
        Point out(-9, -9);
        TriTree::weightedTriangleCentre(topology.getTriTopoPolygon(0), out, table);
        return std::make_pair(out, topology.getTriTopoPolygon(0)->getCenter2());
    };
    // Three labels, equal weights: the cevians to the side midpoints meet
    // at the centroid.
    auto three = centreOf({1, 2, 3}, equal);
    EXPECT_NEAR(three.first.getX(), 2.0, 1e-12);
    EXPECT_NEAR(three.first.getY(), 2.0, 1e-12);
    // One label: getCenter2 whatever the weights.
    auto one = centreOf({5, 5, 5}, equal);
    EXPECT_EQ(one.first, one.second);
    // (5, 5, 7): halfway between the points at 0.7071 along V0 -> V2 and
    // V1 -> V2.
    auto two = centreOf({5, 5, 7}, equal);
    const double t = std::sqrt(0.5);
    EXPECT_NEAR(two.first.getX(), (0.0 + 6.0 * (1 - t)) / 2.0, 1e-12);
    EXPECT_NEAR(two.first.getY(), (6.0 * t + 6.0 * t) / 2.0, 1e-12);
    // A label without weight: getCenter2, never a point read from nothing.
    auto missing = centreOf({5, 5, 9}, equal);
    EXPECT_EQ(missing.first, missing.second);
    auto missingThree = centreOf({1, 2, 9}, equal);
    EXPECT_EQ(missingThree.first, missingThree.second);
    auto empty = centreOf({1, 2, 3}, WeightTable());
    EXPECT_EQ(empty.first, empty.second);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
