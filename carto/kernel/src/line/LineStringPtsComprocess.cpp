/*
 * Thins a line in place by dropping middle vertices that sit in very short steps or on a nearly
 * straight run, and returns the same line object it was given. The first and last vertices are
 * never candidates.
 */
#include <CartoKernel/line/LineStringPtsComprocess.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

LineStringPtsComprocess* LineStringPtsComprocess::create()
{
    return new LineStringPtsComprocess();
}

void LineStringPtsComprocess::destroy(LineStringPtsComprocess*& object)
{
    delete object;
    object = nullptr;
}

LineString* LineStringPtsComprocess::process()
{
    if (!m_line)
        return nullptr;
    const std::uint64_t n = m_line->getPointsCount();
    if (n < 3)
        return m_line;

    const auto& points = static_cast<const LineString*>(m_line)->getPoints();
    // Squared because cacPtDist is asked for squared distances here.
    const double lengthLimit = m_lengthEpsilon * m_lengthEpsilon;
    const double pi = Mathematics::MathT<double>::PI;

    // Marks are kept in a flag per vertex and applied in one compaction, so
    // thinning stays linear in the vertices.
    std::vector<bool> removed(n, false);
    bool any = false;
    std::uint64_t i = 0;
    while (i + 2 < n) {
        const Point& a = points[i];
        const Point& b = points[i + 1];
        const Point& c = points[i + 2];
        bool mark = GeometryAlgorithm::cacPtDist(a, b, false) < lengthLimit &&
                    GeometryAlgorithm::cacPtDist(b, c, false) < lengthLimit;
        // An angle at b close to pi means that a, b and c are nearly in line.
        if (!mark)
            mark = std::fabs(pi - GeometryAlgorithm::cacAngle(b, a, c, GeometryAlgorithm::GeoALG_ZERO)) <
                   m_angleEpsilon;
        if (mark) {
            removed[i + 1] = true;
            any = true;
            // The next triple starts at c, so two neighbouring vertices are not both dropped. Five
            // collinear points 0 to 4 keep 0, 2 and 4.
            i += 2;
        } else {
            ++i;
        }
    }
    if (!any)
        return m_line;

    auto& writable = m_line->getPoints();
    std::uint64_t out = 0;
    for (std::uint64_t k = 0; k < n; ++k) {
        // out cannot pass k, so no vertex is overwritten before it has been read.
        if (!removed[k])
            writable[out++] = writable[k];
    }
    writable.resize(out);
    return m_line;
}

} // namespace CartoKernel
} // namespace Vel
