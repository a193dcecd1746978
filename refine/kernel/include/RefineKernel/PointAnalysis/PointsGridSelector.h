#pragma once

// Points thinned evenly over space: a grid over the points' extent keeps a
// number of well-spread points in each cell, each the point nearest the
// mean of its sub-cell, topped up by random points spaced apart. A cell
// keeps all its points when it holds no more than that number and they
// cover most of it (its blank rate). With a min distance no two kept
// points of one cell crowd each other (boxes of half-size d around them
// overlap or touch).
//
// A cell's points are handled in index order and ties of distance go by
// index. Points on a shared cell border belong to both cells. select
// writes the derived column, row and per-cell counts back, so a later run
// uses them. reset does nothing: a second run keeps the points and adds to
// the selection. The selector owns the copies it makes: copies of the
// selector are not supported.

#include <RefineKernel/PointAnalysis/ScatteredPoint.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

class PointsGridSelector {
public:
    typedef Algorithm::RTree<unsigned long long, double, 2, double, 8, 4> PointTree;

    static PointsGridSelector* create();
    // Deletes the selector when the pointer is not null and nulls the pointer.
    static void destroy(PointsGridSelector*& selector);

    PointsGridSelector();
    ~PointsGridSelector();
    PointsGridSelector(const PointsGridSelector&) = delete;
    PointsGridSelector& operator=(const PointsGridSelector&) = delete;

    // Ignores null. keep true: the caller's point, which must outlive the
    // selector's use of it; false: a copy the selector owns.
    void addScatteredPoint(ScatteredPoint* point, bool keep);

    // Below 1, the columns and rows are derived from the grid size.
    void setGridWidthNum(int columns) { m_gridWidthNum = columns; }
    void setGridHeightNum(int rows) { m_gridHeightNum = rows; }
    int getGridWidthNum() const { return m_gridWidthNum; }
    int getGridHeightNum() const { return m_gridHeightNum; }
    void setGridSelNum(int count) { m_gridSelNum = count; }
    int getGridSelNum() const { return m_gridSelNum; }
    void setGridSize(double size) { m_gridSize = size; }
    // Above 0: the share of all points to keep, in place of the per-cell
    // count.
    void setSelRate(double rate) { m_selRate = rate; }
    void setMinDistance(double distance) { m_minDistance = distance; }
    void setHasBlankRate(double rate) { m_hasBlankRate = rate; }

    void reset() {}

    // False without points or with unusable grid parameters.
    bool select();

    std::uint64_t getSelectedCount() const { return m_selected.size(); }
    // The kept point at the position in ascending index order; null when
    // the position is not below the count.
    ScatteredPoint* getSelectedPoint(std::uint64_t position) const;
    Algorithm::AlgorithmVectorT<unsigned long long> getSelectedResult() const;

private:
    typedef std::vector<std::uint64_t> Positions;

    // The grid over the extent; false when the parameters are not usable.
    bool processGridParameter(const Geometries::Envelope& extent);

    bool hasBlankArea(const std::vector<unsigned long long>& cellPoints, const Geometries::Envelope& cell) const;
    void keepApart(const std::vector<unsigned long long>& cellPoints, const Positions& order,
                   std::vector<unsigned long long>& kept);
    Positions selectPointsInGrid(const std::vector<unsigned long long>& cellPoints, int count,
                                 const Geometries::Envelope& cell) const;
    // The position of the candidate nearest their mean; candidates empty
    // gives none.
    bool selectPointInGrid(const std::vector<unsigned long long>& cellPoints, const Positions& candidates,
                           std::uint64_t& chosen) const;
    void addUnSelectedPoints(const std::vector<unsigned long long>& cellPoints, Positions& chosen,
                             std::vector<char>& marked, double r, PointTree& spacing, std::size_t missing) const;

    std::vector<ScatteredPoint*> m_points;
    std::vector<char> m_owned;
    std::set<unsigned long long> m_selected;
    mutable std::vector<unsigned long long> m_selectedOrder;
    int m_gridWidthNum;
    int m_gridHeightNum;
    int m_gridSelNum;
    double m_gridSize;
    double m_selRate;
    double m_minDistance;
    double m_hasBlankRate;
    // The random fill's own draws, seeded alike at each select, so that the
    // same points give the same selection in every run and every call.
    static constexpr std::uint32_t kFillSeed = 5489u;
    mutable std::mt19937 m_fillDraws{kFillSeed};
    // Scratch of the per-cell crowding test.
    PointTree m_crowding;
    std::vector<unsigned long long> m_hits;
};

} // namespace RefineKernel
} // namespace Vel
