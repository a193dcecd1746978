#pragma once

// Scattered points selected for a smaller map scale by one of five styles,
// each tuned by one select rate:
//
// - spatial rate: in priority order, a point is selected unless a selected
//   point lies closer than rate / its prior (a point of prior 0 never is);
// - distribution coefficient: in priority order, a point is rejected when a
//   neighbour not rejected lies closer than rate;
// - gravity: in priority order, a point is selected when the sum of prior
//   over distance over the selected points stays below its prior x rate;
// - circle growth: points removed one by one, the most crowded first, until
//   more than the share 1 - rate is gone; the rest are selected;
// - convex hull: the hull layers peeled off, neighbouring layers merged
//   pairwise until the share rate of them is left, and the well-spaced
//   points of each layer kept up to a quota (the share rate of the points).
//
// Priority order is ascending prior, then ascending layer, then the point's
// position (the sort is stable). Every style but the convex hull sorts the
// points into that order first, and the selected indices refer to the
// sorted list. process adds to the selection; reset empties the points and
// the selection. The object owns its points: copies are not supported.

#include <RefineKernel/PointAnalysis/ScatteredPoint.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

enum ScatteredPointsSelectStyle {
    ScatteredPointsSelectStyle_None = 0,
    ScatteredPointsSelectStyle_Rand = 1,
    ScatteredPointsSelectStyle_SpatialRate = 2,
    ScatteredPointsSelectStyle_DistributionCoefficient = 3,
    ScatteredPointsSelectStyle_Gravity = 4,
    ScatteredPointsSelectStyle_CircleGrow = 5,
    ScatteredPointsSelectStyle_ConvexHull = 6,
    ScatteredPointsSelectStyle_BufferCollison = 7,
    ScatteredPointsSelectStyle_SpaceDistribution = 8
};

class ScatteredPointsSelect {
public:
    ScatteredPointsSelect();
    ~ScatteredPointsSelect();
    ScatteredPointsSelect(const ScatteredPointsSelect&) = delete;
    ScatteredPointsSelect& operator=(const ScatteredPointsSelect&) = delete;

    void addPoint(const Geometries::Point& point, double prior, int id, unsigned short layer);
    void setSelectRate(double rate) { m_selectRate = rate; }
    void setSelectStyle(ScatteredPointsSelectStyle style) { m_selectStyle = style; }

    // Runs the style; the styles without a method (0, 1, 7, 8) select
    // nothing.
    void process();

    std::uint64_t getSelectCount() const { return m_selected.size(); }
    // The selected point at the position in ascending index order; null
    // when the position is not below the count.
    ScatteredPoint* getSelectPoint(std::uint64_t position) const;

    // Deletes the points and empties the selection; the rate and the style
    // stay.
    void reset();

private:
    typedef std::vector<Geometries::Point> Layer;

    void sortByPriority();
    void select(std::uint64_t index);
    void selectWithSpatialRate();
    void selectWithDistributionCoefficient();
    void selectWithGravity();
    void selectWithCircleGrow();
    void selectWithConvexHull();

    // The initial growth parameter; false without two points at distinct
    // positions.
    bool setCircleGrowInitialParameter(double& x) const;
    // One growth step over the remaining positions: the most crowded one
    // is taken out and the next parameter returned in x; false when no
    // two remaining points lie at distinct positions.
    bool getCircleGrowProcess(std::vector<std::uint64_t>& remaining, double& x) const;

    std::vector<Layer> peelConvexHulls() const;
    std::vector<Layer> mergeLayers(std::vector<Layer> layers) const;
    Layer unionConvexHull(const Layer& outer, const Layer& inner) const;
    static bool getMinBox(const Layer& layer, Geometries::Point corners[4]);
    // The four chains of the layer split at the vertices nearest the four
    // points; false when two of those vertices coincide or their order is
    // not that of the layer.
    static bool splitEdges(const Layer& layer, const Geometries::Point corners[4], Layer chains[4]);
    static std::uint64_t getNearPoint(const Layer& layer, const Geometries::Point& point);
    static double getConvexHullLength(const Layer& layer);

    std::vector<ScatteredPoint*> m_points;
    double m_selectRate;
    ScatteredPointsSelectStyle m_selectStyle;
    std::set<std::uint64_t> m_selected;
    // The selection in ascending order, rebuilt on demand.
    mutable std::vector<std::uint64_t> m_selectedOrder;
    mutable bool m_selectedOrderStale;
};

} // namespace RefineKernel
} // namespace Vel
