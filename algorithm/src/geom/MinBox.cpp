/*
 * Finds the smallest-area rectangle, at any rotation, around a convex hull by turning a box about
 * it so that one side after another lies flush with a hull edge. Points and geometries are first
 * reduced to a hull that is destroyed after use, while ofHull works directly on the caller's ring.
 * generateMinBox starts from the axis-aligned box, then repeatedly picks the side that turns
 * least, turns the axes and lets updateBox keep the result if its area is smaller. This relies on
 * a counterclockwise ring whose last point repeats the first.
 */
#include <Algorithm/geom/MinBox.h>

#include <Algorithm/geom/GeoConvexHull.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Vector;

namespace {

// The values index both Supports::index and the candidates in pickWinner, and their order settles
// ties. SIDE_NONE is not a valid index, so it has to be tested before any lookup.
enum Side { SIDE_NONE = -1, SIDE_BOTTOM = 0, SIDE_RIGHT = 1, SIDE_TOP = 2, SIDE_LEFT = 3 };

// Support vertices of the current box: one index per side.
struct Supports {
    std::size_t index[4];
};

// Unit edge directions; a zero-length edge becomes NaN and never wins.
std::vector<Vector> edgeDirections(const GeoVectorT<Point>& p, std::size_t n)
{
    std::vector<Vector> edges(n);
    for (std::size_t i = 0; i < n; ++i) {
        edges[i] = p[(i + 1) % n] - p[i];
        edges[i].normalize();
    }
    return edges;
}

// The extreme vertices; among equal extremes the last index wins, and the
// first vertex takes over from the last one when it ties with it.
Supports findSupports(const GeoVectorT<Point>& p, std::size_t n, double extremes[4])
{
    Supports s = {{0, 0, 0, 0}};
    // The order xmin, xmax, ymin, ymax is what generateMinBox reads back for the first center and
    // extents.
    double& xmin = extremes[0];
    double& xmax = extremes[1];
    double& ymin = extremes[2];
    double& ymax = extremes[3];
    xmin = xmax = p[0].getX();
    ymin = ymax = p[0].getY();
    for (std::size_t i = 1; i < n; ++i) {
        const double x = p[i].getX();
        const double y = p[i].getY();
        if (x <= xmin) {
            s.index[SIDE_LEFT] = i;
            xmin = x;
        }
        if (x >= xmax) {
            s.index[SIDE_RIGHT] = i;
            xmax = x;
        }
        if (y <= ymin) {
            s.index[SIDE_BOTTOM] = i;
            ymin = y;
        }
        if (y >= ymax) {
            s.index[SIDE_TOP] = i;
            ymax = y;
        }
    }
    // The support must be the vertex whose outgoing edge leaves the side, and vertex 0 follows n -
    // 1 around the ring. For the square (0,0), (1,0), (1,1), (0,1) the loop gives left = 3, and
    // this step moves it to 0, whose edge runs along the bottom.
    if (s.index[SIDE_LEFT] == n - 1 && p[0].getX() <= xmin)
        s.index[SIDE_LEFT] = 0;
    if (s.index[SIDE_RIGHT] == n - 1 && p[0].getX() >= xmax)
        s.index[SIDE_RIGHT] = 0;
    if (s.index[SIDE_BOTTOM] == n - 1 && p[0].getY() <= ymin)
        s.index[SIDE_BOTTOM] = 0;
    if (s.index[SIDE_TOP] == n - 1 && p[0].getY() >= ymax)
        s.index[SIDE_TOP] = 0;
    return s;
}

// The side whose support edge turns least from the current axes: the
// largest positive candidate, ties to the earlier side in the order
// bottom, right, top, left.
Side pickWinner(const std::vector<Vector>& edges, const Supports& s, const Vector& u, const Vector& v)
{
    // On a counterclockwise ring the bottom edge runs along u, the right along v, the top against
    // u and the left against v, hence the two negations. All are unit vectors, so each value is
    // the cosine of the turn and the largest means the smallest angle.
    const double candidates[4] = {
        Vector::Dot(u, edges[s.index[SIDE_BOTTOM]]),
        Vector::Dot(v, edges[s.index[SIDE_RIGHT]]),
        -Vector::Dot(u, edges[s.index[SIDE_TOP]]),
        -Vector::Dot(v, edges[s.index[SIDE_LEFT]]),
    };
    Side winner = SIDE_NONE;
    // Starting at zero rules out edges a quarter turn or more away. If no side qualifies, as with
    // an axis-aligned square, SIDE_NONE ends the search.
    double best = 0.0;
    for (int side = SIDE_BOTTOM; side <= SIDE_LEFT; ++side) {
        if (candidates[side] > best) {
            best = candidates[side];
            winner = static_cast<Side>(side);
        }
    }
    return winner;
}

// Sets both axes from the winning edge, with the same signs as in pickWinner, so u keeps pointing
// from left to right and v from bottom to top.
void turnAxes(Side winner, const std::vector<Vector>& edges, const Supports& s, Vector& u, Vector& v)
{
    switch (winner) {
    case SIDE_BOTTOM:
        u = edges[s.index[SIDE_BOTTOM]];
        v = -u.Perp();
        break;
    case SIDE_RIGHT:
        v = edges[s.index[SIDE_RIGHT]];
        u = v.Perp();
        break;
    case SIDE_TOP:
        u = -edges[s.index[SIDE_TOP]];
        v = -u.Perp();
        break;
    case SIDE_LEFT:
        v = -edges[s.index[SIDE_LEFT]];
        u = v.Perp();
        break;
    case SIDE_NONE:
        break;
    }
}

} // namespace

MinBox::MinBox(const GeoVectorT<Point>& points)
{
    initial(points);
}

MinBox::MinBox(const Geometries::Geometry* geometry)
{
    initial(geometry);
}

MinBox MinBox::ofHull(LinearRing* hull)
{
    // The ring stays the caller's, but generateMinBox may reverse its points in place.
    MinBox box;
    if (hull != nullptr)
        box.generateMinBox(hull);
    return box;
}

MinBox::operator Geometries::Box() const
{
    return m_box;
}

void MinBox::initial(const GeoVectorT<Point>& points)
{
    LinearRing* hull = GeoConvexHull::ConvexHull(points);
    if (hull != nullptr)
        generateMinBox(hull);
    GeometryFactory::destoryGeometry(hull);
}

void MinBox::initial(const Geometries::Geometry* geometry)
{
    LinearRing* hull = GeoConvexHull::ConvexHull(geometry);
    if (hull != nullptr)
        generateMinBox(hull);
    GeometryFactory::destoryGeometry(hull);
}

void MinBox::generateMinBox(LinearRing* ring)
{
    if (ring == nullptr || ring->getPointsCount() < 2)
        return;
    // A hull of points on one line (a straight line string gives one) spans
    // no area: there is no box.
    {
        const GeoVectorT<Point>& q = ring->getPoints();
        double twiceArea = 0.0;
        for (std::size_t i = 0; i + 1 < q.size(); ++i)
            twiceArea += q[i].getX() * q[i + 1].getY() - q[i + 1].getX() * q[i].getY();
        if (twiceArea == 0.0)
            return;
    }
    if (!ring->isCounterclockwise())
        ring->reverse();
    const GeoVectorT<Point>& p = ring->getPoints();
    // Leaves out the closing point, so indices wrap at n.
    const std::size_t n = p.size() - 1;
    const std::vector<Vector> edges = edgeDirections(p, n);
    std::vector<bool> visited(n, false);

    double extremes[4];
    Supports s = findSupports(p, n, extremes);
    m_box.center = Point((extremes[0] + extremes[1]) / 2.0, (extremes[2] + extremes[3]) / 2.0);
    m_box.axis[0] = Vector(1.0, 0.0);
    m_box.axis[1] = Vector(0.0, 1.0);
    m_box.extent[0] = (extremes[1] - extremes[0]) / 2.0;
    m_box.extent[1] = (extremes[3] - extremes[2]) / 2.0;
    // Extents are half lengths, so their product is a quarter of the area.
    double minAreaDiv4 = m_box.extent[0] * m_box.extent[1];
    Vector u(1.0, 0.0);
    Vector v(0.0, 1.0);

    // Every pass marks a new edge, so at most n + 1 passes run.
    for (;;) {
        const Side winner = pickWinner(edges, s, u, v);
        if (winner == SIDE_NONE || visited[s.index[winner]])
            break;
        turnAxes(winner, edges, s, u, v);
        updateBox(p[s.index[SIDE_LEFT]], p[s.index[SIDE_RIGHT]], p[s.index[SIDE_BOTTOM]], p[s.index[SIDE_TOP]], u,
                  v, minAreaDiv4);
        // The marks belong to edges, not sides: an edge that wins again, on whichever side, ends
        // the loop. The support then moves to the far end of its edge, ready for the next turn.
        visited[s.index[winner]] = true;
        if (++s.index[winner] == n)
            s.index[winner] = 0;
    }
}

void MinBox::updateBox(const Point& left, const Point& right, const Point& bottom, const Point& top,
                       const Vector& u, const Vector& v, double& minAreaDiv4)
{
    const double extent0 = 0.5 * Vector::Dot(u, right - left);
    const double extent1 = 0.5 * Vector::Dot(v, top - bottom);
    const double areaDiv4 = extent0 * extent1;
    // Equal areas keep the earlier box, and a NaN area is rejected too.
    if (!(areaDiv4 < minAreaDiv4))
        return;
    minAreaDiv4 = areaDiv4;
    m_box.axis[0] = u;
    m_box.axis[1] = v;
    m_box.extent[0] = extent0;
    m_box.extent[1] = extent1;
    const Vector along = u * extent0;
    // From the left support, half the width along u reaches the middle line, and this term
    // corrects the height. For the diamond (0,-1), (1,0), (0,1), (-1,0) turned 45 degrees, both
    // extents are about 0.707 and left lies 1.414 above bottom, so the step is -0.707 along v and
    // the center comes out at (0,0).
    const Vector across = v * (extent1 - Vector::Dot(v, left - bottom));
    m_box.center = left + along + across;
}

} // namespace Algorithm
} // namespace Vel
