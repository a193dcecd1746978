#pragma once

// A line cut into three pieces by removing two stretches of one length,
// centred at a third and two thirds of its length: the real-data test and
// the benchmark of the crack linking make their cracks with it.

#include <Geometries/Point.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ContourLinkTest {

typedef std::vector<Geometries::Point> CutPath;

inline double cutPathLength(const CutPath& path)
{
    double length = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        length += std::hypot(path[i + 1].getX() - path[i].getX(), path[i + 1].getY() - path[i].getY());
    return length;
}

// The part of the path between the lengths from and to along it.
inline CutPath cutPathBetween(const CutPath& path, double from, double to)
{
    CutPath out;
    double walked = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Geometries::Point& p = path[i];
        const Geometries::Point& q = path[i + 1];
        const double d = std::hypot(q.getX() - p.getX(), q.getY() - p.getY());
        const double next = walked + d;
        auto at = [&](double s) {
            const double t = d > 0 ? (s - walked) / d : 0;
            return Geometries::Point(p.getX() + (q.getX() - p.getX()) * t, p.getY() + (q.getY() - p.getY()) * t);
        };
        if (out.empty() && from < next)
            out.push_back(from <= walked ? p : at(from));
        if (!out.empty()) {
            if (to <= next) {
                out.push_back(at(to));
                break;
            }
            out.push_back(q);
        }
        walked = next;
    }
    return out;
}

// False when the line is not three times longer than the gaps. A closed
// line's first and last pieces meet at its closing vertex: they are one
// piece, and a ring comes out in two.
inline bool cutIntoThree(const CutPath& path, double gap, std::vector<CutPath>& pieces)
{
    const double length = cutPathLength(path);
    if (!(length > 3 * gap) || path.size() < 2)
        return false;
    const double a = length / 3;
    const double b = 2 * length / 3;
    pieces.clear();
    pieces.push_back(cutPathBetween(path, 0, a - gap / 2));
    pieces.push_back(cutPathBetween(path, a + gap / 2, b - gap / 2));
    pieces.push_back(cutPathBetween(path, b + gap / 2, length));
    for (const CutPath& piece : pieces)
        if (piece.size() < 2)
            return false;
    if (path.front() == path.back()) {
        CutPath& last = pieces.back();
        last.insert(last.end(), pieces.front().begin() + 1, pieces.front().end());
        pieces.erase(pieces.begin());
    }
    return true;
}

} // namespace ContourLinkTest
} // namespace RefineKernel
} // namespace Vel
