/*
 * Rebuilds polygons from the loose rings of a polygon record by testing which rings lie inside
 * which. ringFromPart cuts one part's vertices out of the record. ringsToPolygons then works
 * through a stack of tasks, calling groupRings to split a set of rings into nests and again to
 * find the direct holes of an exterior. Rings travel as positions in the caller's vector, and each
 * ends up in exactly one polygon, so no two polygons take over the same ring.
 */
#include "ShapeRings.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>

namespace Vel {
namespace StoreCore {

using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Strictly inside, with the tolerance the nesting test has always used.
constexpr double INSIDE_TOLERANCE = 1e-7;

struct RingRecord {
    int position;
    Envelope envelope;
    double area;
};

// Whether a vertex of inner, other than its closing repetition, lies
// strictly inside outer.
bool hasVertexInside(const LinearRing& outer, const LinearRing& inner)
{
    uint64_t count = inner.getPointsCount();
    if (count > 1 && inner.isClosed())
        --count;
    for (uint64_t i = 0; i < count; ++i) {
        // One vertex is enough, so a hole that touches its exterior at some vertices still counts
        // as inside; a ring with all its vertices on the boundary does not.
        if (outer.containPointOnlyIn(inner.getPoint(i), INSIDE_TOLERANCE))
            return true;
    }
    return false;
}

}  // namespace

LinearRing* ShapeRings::ringFromPart(const SHPObject& record, int part)
{
    const int start = record.panPartStart[part];
    // The last part has no successor and runs to the end of the vertices: with 10 vertices and
    // starts 0 and 5, part 0 is 0 to 4 and part 1 is 5 to 9.
    const int end = part + 1 < record.nParts ? record.panPartStart[part + 1] : record.nVertices;
    Geometries::GeoVectorT<Point> points;
    // Bounds that are reversed or reach outside the record leave points empty, and the ring is
    // then made without vertices.
    if (start >= 0 && end > start && end <= record.nVertices) {
        points.reserve(static_cast<size_t>(end - start));
        for (int i = start; i < end; ++i)
            points.push_back(Point(record.padfX[i], record.padfY[i]));
    }
    return GeometryFactory::createLinearRing(std::move(points));
}

std::vector<std::vector<int>> ShapeRings::groupRings(const std::vector<LinearRing*>& rings,
                                                     const std::vector<int>& positions)
{
    std::vector<std::vector<int>> groups;
    if (positions.size() == 1) {
        groups.push_back(positions);
        return groups;
    }
    std::vector<RingRecord> records;
    records.reserve(positions.size());
    for (int position : positions)
        records.push_back(RingRecord{position, rings[position]->getEnvelope(), rings[position]->getAera()});
    // Stable, so that rings of equal area keep their record order.
    std::stable_sort(records.begin(), records.end(),
                     [](const RingRecord& a, const RingRecord& b) { return a.area > b.area; });

    std::vector<bool> taken(records.size(), false);
    for (size_t first = 0; first < records.size(); ++first) {
        if (taken[first])
            continue;
        taken[first] = true;
        std::vector<int> group(1, records[first].position);
        const LinearRing& outer = *rings[records[first].position];
        // Rings after this one are no larger, so looking forward is enough. The envelope test
        // comes first to spare the costlier vertex test.
        for (size_t other = first + 1; other < records.size(); ++other) {
            if (taken[other] || !records[first].envelope.contain(records[other].envelope))
                continue;
            if (hasVertexInside(outer, *rings[records[other].position])) {
                // The ring may lie at any depth inside outer; marking it keeps it from joining or
                // opening a later group.
                taken[other] = true;
                group.push_back(records[other].position);
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<Polygon*> ShapeRings::ringsToPolygons(const std::vector<LinearRing*>& rings)
{
    std::vector<Polygon*> polygons;
    // An explicit stack in place of recursion, so that deeply nested rings
    // cannot exhaust the call stack; tasks are pushed in reverse so that
    // they run in the depth-first order of the output.
    struct Task {
        bool isGroup;
        std::vector<int> positions;
    };
    std::vector<Task> tasks;
    std::vector<int> all(rings.size());
    for (size_t i = 0; i < rings.size(); ++i)
        all[i] = static_cast<int>(i);
    if (!all.empty())
        tasks.push_back(Task{false, all});

    while (!tasks.empty()) {
        Task task = std::move(tasks.back());
        tasks.pop_back();
        if (!task.isGroup) {
            std::vector<std::vector<int>> groups = groupRings(rings, task.positions);
            for (auto it = groups.rbegin(); it != groups.rend(); ++it)
                tasks.push_back(Task{true, std::move(*it)});
            continue;
        }
        const std::vector<int>& group = task.positions;
        Polygon* polygon = GeometryFactory::createPolygon(rings[group[0]], true);
        polygons.push_back(polygon);
        if (group.size() == 2) {
            polygon->addInteriorRing(rings[group[1]], true);
        } else if (group.size() > 2) {
            // With A of area 100 holding B (25) and D (9), and C (4) inside B, the group is A, B,
            // D, C. Grouping the rest gives {B, C} and {D}: B and D become holes of A, and C goes
            // back on the stack to open a polygon of its own.
            const std::vector<int> rest(group.begin() + 1, group.end());
            std::vector<std::vector<int>> holes = groupRings(rings, rest);
            for (const std::vector<int>& hole : holes)
                polygon->addInteriorRing(rings[hole[0]], true);
            for (auto it = holes.rbegin(); it != holes.rend(); ++it) {
                if (it->size() > 1)
                    tasks.push_back(Task{false, std::vector<int>(it->begin() + 1, it->end())});
            }
        }
    }
    return polygons;
}

}  // namespace StoreCore
}  // namespace Vel
