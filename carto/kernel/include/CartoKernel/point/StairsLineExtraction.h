#pragma once

// Thins the step lines of a stairs polygon. Each step line crosses the
// polygon from one long side to the other; a share of them is kept, spread
// evenly along the stairs, and the indices of the kept lines (positions in
// the line list) are returned.
//
// Calling order: setSelectPercentage and setBufferLength, setStairsLines and
// setStairsPolygon, selectStairsLines, getSelectResult. The crossings and
// the result only grow, so an object serves one selection.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries

namespace CartoKernel {

class StairsLineExtraction {
public:
    StairsLineExtraction();

    // Neither the polygon nor the lines are owned.
    void setStairsPolygon(const Geometries::Polygon* polygon) { m_stairsPolygon = polygon; }
    void setStairsLines(const Geometries::GeoVectorT<Geometries::Geometry*>& lines) { m_stairsLines = lines; }
    // The share of lines to keep, from 0 to 1.
    void setSelectPercentage(double share) { m_selectPercentage = share; }
    // How far the polygon is shrunk for the second attempt when a line
    // does not cross its outline twice.
    void setBufferLength(double length) { m_bufferLength = length; }

    // Appends the kept indices. False without polygon or lines, for a share
    // outside 0 to 1, when no line crosses the outline twice (also after
    // shrinking) and when the crossings show no turn of the stairs.
    bool selectStairsLines();
    // Appends the kept indices to out.
    void getSelectResult(Algorithm::AlgorithmVectorT<unsigned long long>& out) const;
    // Forgets the polygon and the lines.
    void reset();

private:
    typedef std::pair<std::size_t, double> Crossing;

    bool collectCrossings(const Geometries::Polygon* polygon);
    void selectOneFlight(std::size_t turn);
    void selectFlights(const std::vector<std::size_t>& turns);
    void thin(const std::vector<std::size_t>& ordered);

    std::vector<Crossing> m_crossings;
    const Geometries::Polygon* m_stairsPolygon;
    Geometries::GeoVectorT<Geometries::Geometry*> m_stairsLines;
    double m_selectPercentage;
    double m_bufferLength;
    std::vector<std::size_t> m_selectResult;
};

} // namespace CartoKernel
} // namespace Vel
