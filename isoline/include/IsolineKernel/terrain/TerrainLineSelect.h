#pragma once

// The minor terrain lines of a network of connected terrain lines: short
// isolated lines (flag 0) and side branches ending on a junction (flag 1).
// Nodes are the lines' coinciding end points; the spokes of a node are the
// lines at it in line order. At the end node e of a line: a branch is a
// line at e whose start node has one spoke, a through line one whose start
// node has more; the trunk is the last through line in spoke order. Two
// rule sets: the plain one writes nothing at a junction of several through
// lines and needs the shortest branch and the trunk to be short together;
// the "different" one writes the short lines at such a junction and, at a
// trunk, every branch but the longest once a branch is long. Otherwise the
// branch that best continues the trunk by azimuth is kept and the others
// are written. Each line is written at most once.

#include <Geometries/LineString.h>

#include <utility>
#include <vector>

namespace Vel {
namespace IsolineKernel {

class TerrainLineSelect {
public:
    struct Line {
        int id = -1;
        const Geometries::LineString* line = nullptr; // not owned
    };
    // (line id, flag) in the order written.
    using Selection = std::vector<std::pair<int, int>>;

    static constexpr double kIsolatedLength = 700.0;
    static constexpr double kBranchAndTrunkLength = 700.0;
    static constexpr double kCrowdedBranchLength = 400.0;
    static constexpr double kShortestBranchLength = 600.0;
    static constexpr double kLongBranchLength = 600.0;
    static constexpr double kAzimuthFold = 180.0;

    static Selection select(const std::vector<Line>& lines);
    static Selection selectDifferent(const std::vector<Line>& lines);
};

} // namespace IsolineKernel
} // namespace Vel
