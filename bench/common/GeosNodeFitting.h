#pragma once

// The node fitting's plain peer: the node points in a GEOS STRtree, the
// square window of the fitting distance round every node, and the clusters
// taken largest first (ties by node order), each node fitted once. The
// tree is built inside the timed part, as the pass reads the node index
// the topology keeps. The "clusters" counter gives the clusters made.

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace BenchNodeFitting {

struct NodePoint {
    double x, y;
};

inline std::size_t geosFitClusters(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& points,
                                   const std::vector<NodePoint>& nodes, double distance)
{
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    std::vector<std::size_t> ids(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        ids[i] = i;
        GEOSSTRtree_insert_r(h, tree, points[i], &ids[i]);
    }
    auto window = [&](const NodePoint& p, std::vector<std::size_t>& found) {
        found.clear();
        GEOSGeometry* box =
            GEOSGeom_createRectangle_r(h, p.x - distance, p.y - distance, p.x + distance, p.y + distance);
        GEOSSTRtree_query_r(
            h, tree, box,
            [](void* item, void* data) {
                static_cast<std::vector<std::size_t>*>(data)->push_back(*static_cast<std::size_t*>(item));
            },
            &found);
        GEOSGeom_destroy_r(h, box);
    };
    std::vector<std::size_t> found;
    std::vector<std::pair<std::size_t, std::size_t> > counts;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        window(nodes[i], found);
        counts.emplace_back(found.size(), i);
    }
    std::sort(counts.begin(), counts.end(),
              [](const std::pair<std::size_t, std::size_t>& a, const std::pair<std::size_t, std::size_t>& b) {
                  return a.first != b.first ? a.first > b.first : a.second < b.second;
              });
    std::vector<bool> fitted(nodes.size(), false);
    std::size_t clusters = 0;
    for (const auto& count : counts) {
        window(nodes[count.second], found);
        std::size_t members = 0;
        for (std::size_t id : found)
            members += !fitted[id];
        if (members < 2)
            continue;
        for (std::size_t id : found)
            fitted[id] = true;
        ++clusters;
    }
    GEOSSTRtree_destroy_r(h, tree);
    return clusters;
}

inline void ignoreGeosMessage(const char*, ...) {}

// The peer's timed run over the nodes, in a GEOS context of its own that
// keeps its notices and errors to itself.
inline void runGeosFitting(benchmark::State& state, const std::vector<NodePoint>& nodes, double distance)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, ignoreGeosMessage);
    GEOSContext_setErrorHandler_r(h, ignoreGeosMessage);
    std::vector<GEOSGeometry*> points;
    for (const NodePoint& p : nodes)
        points.push_back(GEOSGeom_createPointFromXY_r(h, p.x, p.y));
    std::size_t clusters = 0;
    for (auto _ : state)
        clusters = geosFitClusters(h, points, nodes, distance);
    for (GEOSGeometry* p : points)
        GEOSGeom_destroy_r(h, p);
    GEOS_finish_r(h);
    state.counters["nodes"] = static_cast<double>(nodes.size());
    state.counters["clusters"] = static_cast<double>(clusters);
}

} // namespace BenchNodeFitting
