#pragma once

// Skeleton points placed by the weights of the objects the triangle
// vertices come from. A vertex's label is its attribute plus 0.1 truncated
// toward zero; a side between two labels is divided from the vertex of the
// smaller label at sqrt(ws / (ws + wf)) (root ratio) or ws / (ws + wf)
// (linear ratio), ws and wf the weights of the smaller and larger label.
// A point whose weights are missing falls back to the plain midpoint or
// centre.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <map>

namespace Vel {
namespace Algorithm {

class TriTopoPolygon;

namespace TriTree {

typedef std::map<std::int64_t, double> WeightTable;

std::int64_t labelOfValue(double value);
// Label i -> weights[i], the first weight of a repeated label kept; empty
// unless both lists have one length and are not empty.
WeightTable buildWeightTable(const AlgorithmVectorT<double>& labels, const AlgorithmVectorT<double>& weights);

// The point on the side a and b share: the weighted division (root ratio)
// when both labels differ, are not negative and have weights; else the
// midpoint. out is unchanged when a or b is null.
void weightedSharedEdgePoint(const TriTopoPolygon* a, const TriTopoPolygon* b, Geometries::Point& out,
                             const WeightTable& table);
// The junction point of a triangle by the number of distinct labels of its
// vertices; getCenter2 when one label, or when a weight is missing.
void weightedTriangleCentre(const TriTopoPolygon* triangle, Geometries::Point& out, const WeightTable& table);
// The weighted division of the side between vertices i and j (labels li,
// lj, different and both weighted). False, out unchanged, otherwise.
bool weightedEdgePoint(const TriTopoPolygon* triangle, const WeightTable& table, Geometries::Point& out,
                       std::int64_t li, std::int64_t lj, int i, int j, bool rootRatio);
// weightedEdgePoint for (i1, j1) and (i2, j2); false when either fails.
bool weightedEdgePointPair(const TriTopoPolygon* triangle, const WeightTable& table, const std::int64_t labels[3],
                           int i1, int j1, int i2, int j2, Geometries::Point& out1, Geometries::Point& out2,
                           bool rootRatio);

} // namespace TriTree
} // namespace Algorithm
} // namespace Vel
