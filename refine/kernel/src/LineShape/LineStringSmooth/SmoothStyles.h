#pragma once

// The smoothing styles of LineStringSmooth over one working point list.
// Each reads the points of the source line (closed: first point equal to
// the last) and writes the new points; false when the style makes nothing
// or fails, including when its output would pass the vertex cap.

#include <Geometries/Point.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace smooth {

struct XY {
    double x;
    double y;
};
typedef std::vector<XY> Points;

inline XY lerp(const XY& p, const XY& q, double t) { return XY{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)}; }
inline bool same(const XY& a, const XY& b) { return a.x == b.x && a.y == b.y; }
inline double dist(const XY& a, const XY& b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }
inline Geometries::Point point(const XY& p) { return Geometries::Point(p.x, p.y); }
inline XY xy(const Geometries::Point& p) { return XY{p.getX(), p.getY()}; }

// The lists a run works in: the source points, the result and one more
// for styles that alternate between two.
struct Workspace {
    Points in;
    Points out;
    Points spare;
};

// Vertices a style may make in all (LineStringSmooth::kMaxVertices).
constexpr std::size_t kVertexCap = 10000000;

// Styles 1 and 2: rate passes of disjoint-triple cuts.
bool erasedCape(const Points& in, bool closed, double rate, Points& out);
bool tangentErasedCape(const Points& in, bool closed, double rate, Points& out);
// Styles 9 and 10, rate and tension already clamped.
bool erasedCapeTension(const Points& in, bool closed, double rate, double tension, Points& out, Points& spare);
bool adaptiveErasedCapeTension(const Points& in, bool closed, double rate, double tension, Points& out);

// Styles 3 to 7.
bool circleTangent(const Points& in, Points& out);
bool fivePoint(const Points& in, bool closed, double rate, Points& out);
bool threePoint(const Points& in, bool closed, double rate, Points& out);
bool positiveAxialParabola(const Points& in, bool closed, double rate, Points& out);
bool skewAxialParabola(const Points& in, bool closed, double rate, Points& out);

// The points a curve style inserts into one segment (j = 1, 2 ... while
// j < rate); kVertexCap + 1 when the rate is not finite.
std::size_t insertsPerSegment(double rate);

} // namespace smooth
} // namespace RefineKernel
} // namespace Vel
