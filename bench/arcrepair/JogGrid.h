#pragma once

// Road grids for the arc repair benchmarks: n x n crossings `spacing`
// apart, every row one line through all its crossings, every column one
// line broken at its jogs. A tenth of the inner crossings (drawn from the
// seed) are jogs: the column's piece above leaves the row `jog` further
// along it than the piece below meets it, so that a short arc runs between
// two T junctions on opposite sides of the row.

#include "../common/RoadTopology.h"

#include <Geometries/Point.h>

#include <random>
#include <vector>

namespace BenchJogGrid {

inline std::vector<BenchRoads::Path> jogGrid(int n, double spacing, double jog, unsigned seed)
{
    using Vel::Geometries::Point;
    std::vector<BenchRoads::Path> lines;
    std::mt19937 random(seed);
    std::bernoulli_distribution tenth(0.1);
    std::vector<std::vector<bool> > jogs(n, std::vector<bool>(n, false));
    for (int i = 1; i + 1 < n; ++i)
        for (int j = 1; j + 1 < n; ++j)
            jogs[i][j] = tenth(random);
    const double extent = (n - 1) * spacing;
    for (int j = 0; j < n; ++j)
        lines.push_back({Point(0, j * spacing), Point(extent, j * spacing)});
    for (int i = 0; i < n; ++i) {
        const double x = i * spacing;
        BenchRoads::Path piece{Point(x, 0)};
        for (int j = 1; j < n; ++j) {
            piece.emplace_back(x, j * spacing);
            if (jogs[i][j]) {
                lines.push_back(piece);
                piece = {Point(x + jog, j * spacing)};
            }
        }
        lines.push_back(piece);
    }
    return lines;
}

} // namespace BenchJogGrid
