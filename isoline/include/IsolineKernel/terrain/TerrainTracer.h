#pragma once

// Terrain segments of one contour: each valley (or ridge) point of the
// contour is linked to the nearest valley (or ridge) point among all points
// of its neighbouring contours (the first in pool order on a tie: the
// earlier neighbour, then the earlier point). A segment that crosses a
// neighbour or the contour itself is dropped; the next nearest point is not
// tried. The points, the segment index and the prepared form of each
// contour are kept by contour id, so a contour listed as the neighbour of
// many is measured once per tracer, and a crossing test looks at the
// contour's segments near the traced one only.

#include <Algorithm/index/RTree.h>

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Vel {
namespace GeosBridge {
struct PreparedGeometry;
}
namespace IsolineKernel {

class TerrainTracer {
public:
    struct Segment {
        Geometries::Point from;
        Geometries::Point to;
        // The position of the reached contour in the neighbour list.
        int neighbour = -1;
    };

    TerrainTracer(double tolerance, bool valley) : m_tolerance(tolerance), m_valley(valley) {}
    ~TerrainTracer();
    TerrainTracer(const TerrainTracer&) = delete;
    TerrainTracer& operator=(const TerrainTracer&) = delete;

    // The segments of contour `id` against the neighbours (ids and lines in
    // the same order; the lines stay the caller's and must stay unchanged
    // while the tracer keeps their id).
    std::vector<Segment> trace(int id, const Geometries::LineString* contour, const std::vector<int>& neighbourIds,
                               const std::vector<const Geometries::LineString*>& neighbours);

    // Whether the segment p-q crosses the line (the GEOS crosses predicate
    // of the two lines): decided from the line's segments where every
    // meeting is clear-cut, by GEOS where one is nearly degenerate.
    static bool segmentCrosses(const Geometries::Point& p, const Geometries::Point& q,
                               const Geometries::LineString* line);

private:
    struct Entry {
        std::vector<Geometries::Point> points;
        GeosBridge::PreparedGeometry* prepared = nullptr;
        bool preparedMade = false;
        // The line's envelope (min x, min y, max x, max y) and its segments
        // by envelope, built at the first crossing test that reaches them.
        double box[4] = {0, 0, 0, 0};
        std::unique_ptr<Algorithm::RTree<std::uint32_t>> segments;
        std::vector<std::uint32_t> found;
    };
    Entry& entry(int id, const Geometries::LineString* line);
    bool crosses(Entry& entry, const Geometries::LineString* line, const Geometries::Point& p,
                 const Geometries::Point& q);

    double m_tolerance;
    bool m_valley;
    std::map<int, Entry> m_entries;
};

} // namespace IsolineKernel
} // namespace Vel
