#pragma once

// A stretch cut out of the middle of a line, leaving two lines whose ends
// face each other across the gap: the real-data test and the benchmark of
// the entity repair make their gaps with it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RepairTest {

typedef std::pair<double, double> XY;
typedef std::vector<XY> Path;

struct MiddleCut {
    Path first, second;
    // The cut ends: the end of first and the start of second.
    XY a, b;
    // Both cut ends on one segment of the line, more than margin from its
    // vertices.
    bool straight = false;
};

inline XY pointAlong(const XY& p, const XY& q, double t)
{
    return XY(p.first + (q.first - p.first) * t, p.second + (q.second - p.second) * t);
}

// False when the line is not longer than the cut.
inline bool cutMiddle(const Path& path, double cut, double margin, MiddleCut& out)
{
    double length = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        length += std::hypot(path[i + 1].first - path[i].first, path[i + 1].second - path[i].second);
    if (!(length > cut))
        return false;
    const double from = length / 2 - cut / 2;
    const double to = length / 2 + cut / 2;
    out = MiddleCut();
    std::size_t fromSegment = 0, toSegment = 0;
    double clearance = 0;
    double walked = 0;
    out.first.push_back(path.front());
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const double d = std::hypot(path[i + 1].first - path[i].first, path[i + 1].second - path[i].second);
        const double next = walked + d;
        if (walked <= from && from < next) {
            out.a = pointAlong(path[i], path[i + 1], (from - walked) / d);
            out.first.push_back(out.a);
            fromSegment = i;
            clearance = from - walked;
        } else if (next <= from) {
            out.first.push_back(path[i + 1]);
        }
        if (walked <= to && to < next) {
            out.b = pointAlong(path[i], path[i + 1], (to - walked) / d);
            out.second.push_back(out.b);
            toSegment = i;
            clearance = std::min(clearance, next - to);
        }
        if (to < next && !out.second.empty())
            out.second.push_back(path[i + 1]);
        walked = next;
    }
    out.straight = fromSegment == toSegment && clearance > margin;
    return out.first.size() >= 2 && out.second.size() >= 2;
}

} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel
