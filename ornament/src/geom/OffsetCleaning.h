#pragma once

// The working records of the offset lines and their cleaning passes.

#include <vector>

namespace Vel {
namespace OrnamentKernel {

struct OffsetRecord {
    double x = 0.0;
    double y = 0.0;
};

using OffsetRecords = std::vector<OffsetRecord>;

// Counter-clockwise 1, clockwise -1, undetermined 0, judged at the vertex of
// largest x (largest y among equal x).
int ringOrientation(const OffsetRecords& points);

// Removes the self-intersection loops of the line, then short-cuts, pass
// after pass, the stretches that come back within t of themselves until a
// pass changes nothing (at most as many passes as the line has points; the
// last pass's line is kept when the cap is hit). With indexed set the later
// segments a segment can meet or come near are found through a grid of the
// segments; without it every later segment is tested. Both give the same
// line. Lines of fewer than 4 points pass unchanged.
OffsetRecords cleanOffsetLine(const OffsetRecords& line, double t, bool indexed);

} // namespace OrnamentKernel
} // namespace Vel
