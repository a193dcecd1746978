/*
 * Each benchmark iteration counts how often every end coordinate occurs, indexes those that occur
 * once, and then pairs them greedily through a tree query whose callback keeps the best candidate
 * in a shared query record. Counting, tree building, joining and cleanup all fall inside the timed
 * loop; only the GEOS context outlives an iteration.
 */
#pragma once

// The plain baseline of the end repairs: the dangling ends of a line set
// (end points no other line ends at) indexed in a GEOS STRtree, each joined
// to its nearest unused dangling end within the distance. The "links"
// counter gives the joins made.

#include "TiledRoads.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace BenchEndJoin {

using BenchRoads::Path;

struct End {
    double x, y;
};

struct NearestQuery {
    const std::vector<End>* ends;
    const std::vector<bool>* used;
    std::size_t self;
    std::size_t best;
    double bestDistance;
};

inline void visitCandidate(void* item, void* data)
{
    NearestQuery& query = *static_cast<NearestQuery*>(data);
    const std::size_t j = *static_cast<const std::size_t*>(item);
    if (j == query.self || (*query.used)[j])
        return;
    const End& p = (*query.ends)[query.self];
    const End& q = (*query.ends)[j];
    const double d = std::hypot(q.x - p.x, q.y - p.y);
    // Equal distances go to the lower index, so the result does not depend on the order in which
    // the tree visits items.
    if (d < query.bestDistance || (d == query.bestDistance && j < query.best)) {
        query.best = j;
        query.bestDistance = d;
    }
}

inline void quiet(const char*, ...) {}

inline void runGeosNearestEndJoin(benchmark::State& state, const std::vector<Path>& lines, double epsilon)
{
    if (lines.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, quiet);
    GEOSContext_setErrorHandler_r(h, quiet);
    std::size_t links = 0;
    for (auto _ : state) {
        // Keys match only on exactly equal coordinates. A closed line counts its point twice, so
        // it yields no dangling end. Every path needs at least one point.
        std::map<std::pair<double, double>, int> counts;
        for (const Path& path : lines) {
            ++counts[{path.front().getX(), path.front().getY()}];
            ++counts[{path.back().getX(), path.back().getY()}];
        }
        std::vector<End> ends;
        for (const auto& entry : counts)
            if (entry.second == 1)
                ends.push_back(End{entry.first.first, entry.first.second});
        // Sized up front because the tree keeps pointers to these elements; growing the vector
        // later would invalidate them.
        std::vector<std::size_t> ids(ends.size());
        std::vector<GEOSGeometry*> points;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            ids[i] = i;
            points.push_back(GEOSGeom_createPointFromXY_r(h, ends[i].x, ends[i].y));
            GEOSSTRtree_insert_r(h, tree, points.back(), &ids[i]);
        }
        std::vector<bool> used(ends.size(), false);
        std::vector<std::pair<std::size_t, std::size_t>> joined;
        // Ends come in map order, by x and then y, and earlier ones choose first: with ends at x =
        // 0, 3 and 4 and epsilon 5, 0 takes 3 and 4 stays unjoined.
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (used[i])
                continue;
            GEOSGeometry* window = GEOSGeom_createRectangle_r(h, ends[i].x - epsilon, ends[i].y - epsilon,
                                                              ends[i].x + epsilon, ends[i].y + epsilon);
            NearestQuery query{&ends, &used, i, 0, epsilon};
            // The end count means no match; being above every index, it also lets a candidate at
            // exactly epsilon win the tie. Window corners farther away fail the distance test.
            query.best = ends.size();
            GEOSSTRtree_query_r(h, tree, window, visitCandidate, &query);
            GEOSGeom_destroy_r(h, window);
            if (query.best == ends.size())
                continue;
            used[i] = used[query.best] = true;
            joined.emplace_back(i, query.best);
        }
        links = joined.size();
        // The tree refers to the points without owning them, so it goes first.
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* p : points)
            GEOSGeom_destroy_r(h, p);
    }
    GEOS_finish_r(h);
    state.counters["links"] = static_cast<double>(links);
}

} // namespace BenchEndJoin
