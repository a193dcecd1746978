/*
 * Turns short coordinate lists into library geometries and reads a finished DelaunayTriangulation
 * back to verify it. The geometry builders go through points() and the factory, and their results
 * come out in an Owned pointer that gives them back to the factory. The checks work in the XY
 * plane and fetch coordinates through recordPoint, which picks the point list the run filled. Run
 * expectConsistentRecord before totalArea, which indexes corners without a range check.
 * addTriangleDirectly stands apart and fills a DelaunayTopology by hand.
 */
#pragma once

// Builders and checks shared by the triangulation tests. Nothing here
// depends on how the triangles of a run are numbered.

#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace TriTest {

using Geometries::GeoVectorT;
using Geometries::GeometryFactory;
using Geometries::Point;
using Geometries::PointZ;

typedef std::pair<double, double> XY;
typedef std::vector<XY> Coords;

// Deleter for Owned, so that a geometry goes back through the factory instead of a plain delete;
// unique_ptr does not call it for null.
struct Release {
    void operator()(const Geometries::Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
template <class T>
using Owned = std::unique_ptr<T, Release>;

inline GeoVectorT<Point> points(const Coords& xys)
{
    // Keeps order and duplicates and closes nothing, so a list meant for a ring carries its
    // closing pair itself, as square() returns it.
    GeoVectorT<Point> out;
    for (const XY& p : xys)
        out.push_back(Point(p.first, p.second));
    return out;
}

// The closed counter-clockwise square (x, y) - (x + side, y + side).
inline Coords square(double x, double y, double side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

inline Owned<Geometries::LineString> line(const Coords& xys)
{
    return Owned<Geometries::LineString>(GeometryFactory::createLineString(points(xys)));
}

inline Owned<Geometries::LinearRing> ring(const Coords& xys)
{
    return Owned<Geometries::LinearRing>(GeometryFactory::createLinearRing(points(xys)));
}

inline Owned<Geometries::Polygon> polygon(const Coords& exterior, std::initializer_list<Coords> holes = {})
{
    // The rings are handed on as raw pointers and not released here; only the finished polygon
    // gets an Owned wrapper.
    Geometries::Polygon* p = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points(exterior)), true);
    for (const Coords& hole : holes)
        p->addInteriorRing(GeometryFactory::createLinearRing(points(hole)), true);
    return Owned<Geometries::Polygon>(p);
}

inline Delaunay::IndexList indices(std::initializer_list<unsigned long long> values)
{
    Delaunay::IndexList out;
    for (unsigned long long v : values)
        out.push_back(v);
    return out;
}

// The point of index i in the list the run used.
inline Point recordPoint(const Delaunay::DelaunayTriangulation& r, unsigned long long i)
{
    // A run with Z values leaves points empty and is read from pointZs with Z dropped. The index
    // is not checked, so callers compare it with recordPointCount first.
    if (!r.points.empty())
        return Point(r.points[i].getX(), r.points[i].getY());
    return Point(r.pointZs[i].getX(), r.pointZs[i].getY());
}

inline std::size_t recordPointCount(const Delaunay::DelaunayTriangulation& r)
{
    return r.points.empty() ? r.pointZs.size() : r.points.size();
}

// Half the cross product of ab and ac: positive for counter-clockwise corners, negative for
// clockwise, 0 when collinear. (0,0), (4,0), (0,3) gives (4*3 - 0*0) / 2 = 6; swapping the last
// two gives -6.
inline double signedArea(const Point& a, const Point& b, const Point& c)
{
    return ((b.getX() - a.getX()) * (c.getY() - a.getY()) - (b.getY() - a.getY()) * (c.getX() - a.getX())) / 2.0;
}

// Checks the record's shape: counter-clockwise corners that exist,
// neighbours that are mutual and lie opposite the corner of their position.
inline void expectConsistentRecord(const Delaunay::DelaunayTriangulation& r)
{
    // A failed ASSERT leaves only this function, so the calling test runs on unless it checks
    // HasFatalFailure.
    const unsigned long long count = static_cast<unsigned long long>(r.triangleCount);
    ASSERT_EQ(r.triangles.size(), count);
    ASSERT_EQ(r.neighbors.size(), count);
    const std::size_t pointCount = recordPointCount(r);
    for (unsigned long long t = 0; t < count; ++t) {
        ASSERT_EQ(r.triangles[t].size(), 3u);
        ASSERT_EQ(r.neighbors[t].size(), 3u);
        for (int i = 0; i < 3; ++i)
            ASSERT_LT(r.triangles[t][i], pointCount);
        // Strictly greater, so a triangle of zero area fails too. The corner range check above has
        // to come first, because recordPoint indexes directly.
        EXPECT_GT(signedArea(recordPoint(r, r.triangles[t][0]), recordPoint(r, r.triangles[t][1]),
                             recordPoint(r, r.triangles[t][2])),
                  0.0);
        for (int i = 0; i < 3; ++i) {
            const unsigned long long n = r.neighbors[t][i];
            // Tested before the range check, since this marker is not a triangle index.
            if (n == Delaunay::NO_NEIGHBOR)
                continue;
            ASSERT_LT(n, count);
            // The neighbour shares the two corners other than corner i.
            const std::set<unsigned long long> theirs(r.triangles[n].begin(), r.triangles[n].end());
            // With corners 0, 1, 2 and i = 0, a neighbour 2, 1, 3 passes: it lacks 0 and has 1 and
            // 2.
            EXPECT_EQ(theirs.count(r.triangles[t][i]), 0u);
            EXPECT_EQ(theirs.count(r.triangles[t][(i + 1) % 3]), 1u);
            EXPECT_EQ(theirs.count(r.triangles[t][(i + 2) % 3]), 1u);
            // Accepts t at any position of the neighbour's list; the position itself is checked
            // when the loop reaches n.
            const auto back = std::find(r.neighbors[n].begin(), r.neighbors[n].end(), t);
            EXPECT_NE(back, r.neighbors[n].end());
        }
    }
}

inline double totalArea(const Delaunay::DelaunayTriangulation& r)
{
    // Signed areas are summed, so a clockwise triangle would subtract; no triangles give 0.
    double sum = 0.0;
    for (unsigned long long t = 0; t < r.triangles.size(); ++t)
        sum += signedArea(recordPoint(r, r.triangles[t][0]), recordPoint(r, r.triangles[t][1]),
                          recordPoint(r, r.triangles[t][2]));
    return sum;
}

// The mesh segments of a run as unordered index pairs.
inline std::set<std::pair<unsigned long long, unsigned long long> > segmentSet(
    const Delaunay::DelaunayTriangulation& r)
{
    std::set<std::pair<unsigned long long, unsigned long long> > out;
    if (r.constrainLines.empty())
        return out;
    const Delaunay::IndexList& list = r.constrainLines[0];
    // The list is flat, two indices per segment. Writing i + 1 < size avoids unsigned wrap-around
    // on an empty list and ignores an odd last index. 4, 1, 1, 4, 2, 3 yields (1,4) and (2,3), so
    // repeats collapse.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        out.insert(std::make_pair(std::min(list[i], list[i + 1]), std::max(list[i], list[i + 1])));
    return out;
}

// A triangle of three new nodes and arcs added to the topology directly,
// as a reader of stored triangles adds them; the topology owns them.
inline TriTopoPolygon* addTriangleDirectly(DelaunayTopology& topology, const Point& a, const Point& b,
                                           const Point& c)
{
    // Corners are never looked up among existing nodes, so two triangles added with a common
    // corner get separate nodes there.
    TriTopoNode* corners[3] = {new TriTopoNode(a), new TriTopoNode(b), new TriTopoNode(c)};
    TriTopoPolygon* added = new TriTopoPolygon();
    for (int i = 0; i < 3; ++i) {
        topology.addTriTopoNodeDirectly(corners[i]);
        TriTopoArc* arc = new TriTopoArc();
        arc->setStartNode(corners[i]);
        // The modulo closes the loop: the third arc runs from corner 2 to corner 0. With
        // counter-clockwise corners the triangle lies to the left of its arcs, which is why only
        // the left polygon is set.
        arc->setEndNode(corners[(i + 1) % 3]);
        arc->setLeftPolygon(added);
        topology.addTriTopoArcDirectly(arc);
        added->addArc(arc);
    }
    topology.addTriTopoPolygonDirectly(added);
    return added;
}

} // namespace TriTest
} // namespace Algorithm
} // namespace Vel
