#pragma once

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

// Very-important-point decimation of height points: the points are
// triangulated, and one after another every point that lies within
// ExtremalDeltaHeight of the mean plane of its surrounding triangles is
// removed from the surface; the points that stay are the important ones.
//
// Every state lives in the object: decimations in two objects may run on
// two threads at once.
class VIPContourPoint {
public:
    static VIPContourPoint* create();
    static void destroy(VIPContourPoint*& vip);

    VIPContourPoint() = default;
    VIPContourPoint(const VIPContourPoint&) = delete;
    VIPContourPoint& operator=(const VIPContourPoint&) = delete;

    // Empties the input, the result and the point index.
    void reset();
    // Half side of the square that stands for a point; points whose squares
    // meet count as one.
    void setRedundancyVertexEpsilon(double epsilon) { m_epsilon = epsilon; }
    // The least distance from the mean plane that makes a point important.
    void setExtremalDeltaHeight(double delta) { m_deltaHeight = delta; }

    // Appends the points that meet no earlier one (lists of unequal length
    // add nothing).
    void addPoints(const Geometries::GeoVectorT<Geometries::Point>& points, const Geometries::GeoVectorT<double>& heights);
    void addPoints(const Geometries::GeoVectorT<Geometries::Point>& points, const Geometries::GeoVectorT<double>& heights,
        const std::vector<std::uint64_t>& ids);

    // Decimates; false without input points.
    bool process();

    void getFeaturePoints(Geometries::GeoVectorT<Geometries::Point>& points, Geometries::GeoVectorT<double>& heights) const;
    void getFeaturePoints(Geometries::GeoVectorT<Geometries::Point>& points, Geometries::GeoVectorT<double>& heights,
        std::vector<std::uint64_t>& ids) const;

    // Whether the point lies farther than ExtremalDeltaHeight from the
    // area-weighted mean plane of the triangles (corners three at a time);
    // triangles with a corner that is no input point do not count.
    bool isVIP(const Geometries::Point& point, const std::vector<Geometries::Point>& corners) const;
    // The unit normal, centroid (x, y, height) and area of the triangle of
    // three input points; false when a corner is no input point or the
    // triangle has no area.
    bool TriNormal(const Geometries::Point& p1, const Geometries::Point& p2, const Geometries::Point& p3,
        double normal[3], double centroid[3], double& area) const;

private:
    // The index of the first point whose square meets the position's.
    bool lookup(const Geometries::Point& point, std::size_t& index) const;
    std::pair<long long, long long> cellOf(double x, double y) const;

    Geometries::GeoVectorT<Geometries::Point> m_points;
    Geometries::GeoVectorT<double> m_heights;
    std::vector<std::uint64_t> m_ids;
    bool m_haveIds = false;
    // Input points by grid cell of side 2 epsilon.
    struct CellHash {
        std::size_t operator()(const std::pair<long long, long long>& cell) const
        {
            // A full mix of both numbers: cells of neighbouring points
            // differ in their low bits only.
            std::uint64_t h = static_cast<std::uint64_t>(cell.first) * 0x9E3779B97F4A7C15ULL
                ^ (static_cast<std::uint64_t>(cell.second) + 0x632BE59BD9B4E019ULL);
            h ^= h >> 30;
            h *= 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 27;
            h *= 0x94D049BB133111EBULL;
            h ^= h >> 31;
            return static_cast<std::size_t>(h);
        }
    };
    std::unordered_map<std::pair<long long, long long>, std::vector<std::size_t>, CellHash> m_cells;
    double m_cellSide = 0.0;
    Geometries::GeoVectorT<Geometries::Point> m_resultPoints;
    Geometries::GeoVectorT<double> m_resultHeights;
    std::vector<std::uint64_t> m_resultIds;
    double m_epsilon = 0.0;
    double m_deltaHeight = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
