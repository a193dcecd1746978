#pragma once

// Thinning of a group of flag-pole points to a share of them, spread evenly
// along the longer side of the group's extent.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace OrnamentKernel {

class FlagPoleExtraction {
public:
    typedef Geometries::GeoVectorT<Geometries::Point> PointList;
    typedef Algorithm::AlgorithmVectorT<std::uint64_t> PositionList;

    FlagPoleExtraction() = default;
    FlagPoleExtraction(const FlagPoleExtraction&) = default;
    FlagPoleExtraction& operator=(const FlagPoleExtraction&) = default;
    ~FlagPoleExtraction() = default;

    // Replaces the points with a copy of the given ones.
    void setFlagPolePoints(const PointList& points) { m_points = points; }
    // The share to keep: 1 keeps every point, 0.25 a quarter.
    void setSelectPercentage(double percentage) { m_percentage = percentage; }
    double getSelectPercentage() const { return m_percentage; }

    // Appends the chosen positions to the select result. False, selecting
    // nothing, for fewer than five points, a share outside [0, 1] or a
    // coordinate that is not finite (checked for a share above 0); true
    // otherwise (a share of 0 selects nothing). A share of 1 takes every
    // position in input order; a share p between takes round(n * p) points
    // at every 1/p-th place of the points sorted along the longer side of
    // their extent (a stable sort: equal keys keep input order), starting
    // about half a step in. The count includes earlier entries of the select
    // result, so a second selection follows reset.
    bool selectData();

    // Appends the select result, in the order chosen, to out (out is not
    // emptied first).
    void getSelectResult(PositionList& out) const;

    // Empties the points and the select result; the share stays.
    void reset();

private:
    PointList m_points;
    double m_percentage = 0;
    std::vector<std::uint64_t> m_selected;
};

} // namespace OrnamentKernel
} // namespace Vel
