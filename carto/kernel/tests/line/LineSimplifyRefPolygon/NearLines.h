#pragma once

// The neighbours of every line in a set: the other lines that come within
// a distance of it (a segment box grown by the distance meets one of their
// segment boxes). For contours these are the contours above and below and
// the ones of the same height nearby. Shared by the tests and benchmarks.

#include <Algorithm/index/RTree.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace NearLines {

inline std::vector<std::vector<std::size_t>> nearLines(const std::vector<const Vel::Geometries::LineString*>& lines,
                                                       double distance)
{
    Vel::Algorithm::RTree<std::size_t, double, 2, double, 8, 4> tree;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& v = lines[i]->getPoints();
        for (std::size_t k = 0; k + 1 < v.size(); ++k) {
            const double lo[2] = {std::min(v[k].getX(), v[k + 1].getX()), std::min(v[k].getY(), v[k + 1].getY())};
            const double hi[2] = {std::max(v[k].getX(), v[k + 1].getX()), std::max(v[k].getY(), v[k + 1].getY())};
            tree.insertRect(lo, hi, i);
        }
    }
    std::vector<std::vector<std::size_t>> out(lines.size());
    std::vector<char> seen(lines.size(), 0);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& v = lines[i]->getPoints();
        for (std::size_t k = 0; k + 1 < v.size(); ++k) {
            const double lo[2] = {std::min(v[k].getX(), v[k + 1].getX()) - distance,
                                  std::min(v[k].getY(), v[k + 1].getY()) - distance};
            const double hi[2] = {std::max(v[k].getX(), v[k + 1].getX()) + distance,
                                  std::max(v[k].getY(), v[k + 1].getY()) + distance};
            found.clear();
            tree.searchRect(lo, hi, found);
            for (std::size_t j : found)
                if (j != i && !seen[j]) {
                    seen[j] = 1;
                    out[i].push_back(j);
                }
        }
        std::sort(out[i].begin(), out[i].end());
        for (std::size_t j : out[i])
            seen[j] = 0;
    }
    return out;
}

} // namespace NearLines
