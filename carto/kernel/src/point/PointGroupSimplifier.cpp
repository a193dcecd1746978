#include <CartoKernel/point/PointGroupSimplifier.h>

#include "PointGroupPasses.h"
#include "PointPlace.h"

#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/PointGroupContour.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::Delaunay;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::MultiPolygon;
using Geometries::Point;
using Geometries::Polygon;
using PointPlace::Place;
using PointPlace::PlaceHash;
using PointPlace::placeOf;

namespace {

struct MultiPolygonDeleter {
    void operator()(MultiPolygon* polygons) const { GeometryFactory::destoryGeometry(polygons); }
};

// The exterior rings of the contour polygons, each as its vertices with the
// closing vertex (the constraint rings) and without it (the kept vertices),
// and the places of every vertex of every ring, holes included, which are
// never deleted.
struct Contour {
    std::vector<GeoVectorT<Point> > exteriorRings;
    GeoVectorT<Point> vertices;
    std::unordered_set<Place, PlaceHash> fixedPlaces;
};

void addRing(const LinearRing* ring, Contour& contour, bool exterior)
{
    if (ring == nullptr)
        return;
    const GeoVectorT<Point>& points = ring->getPoints();
    for (const Point& p : points)
        contour.fixedPlaces.insert(placeOf(p));
    if (!exterior || points.empty())
        return;
    contour.exteriorRings.push_back(points);
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        contour.vertices.push_back(points[i]);
}

Contour contourOf(const MultiPolygon* polygons)
{
    Contour contour;
    if (polygons == nullptr)
        return contour;
    for (std::uint64_t k = 0; k < polygons->getCount(); ++k) {
        const Polygon* polygon = polygons->getPolygon(k);
        if (polygon == nullptr)
            continue;
        addRing(polygon->getExteriorRing(), contour, true);
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
            addRing(polygon->getInteriorRing(h), contour, false);
    }
    return contour;
}

// Whether no triangle side can be longer than the contour length (the
// length reaches across the points' envelope): nothing is eroded then, so
// the contour is the outline of the points' triangulation, the convex hull
// with every point on it, and no point is left out.
bool reachesAcross(const GeoVectorT<Point>& points, double contourLength)
{
    double minX = points[0].getX();
    double maxX = minX;
    double minY = points[0].getY();
    double maxY = minY;
    for (const Point& p : points) {
        minX = std::min(minX, p.getX());
        maxX = std::max(maxX, p.getX());
        minY = std::min(minY, p.getY());
        maxY = std::max(maxY, p.getY());
    }
    return contourLength >= std::hypot(maxX - minX, maxY - minY);
}

// The lists of a deletion pass, kept from pass to pass so that later
// (smaller) passes reuse the memory of the first.
struct PassBuffers {
    std::vector<std::uint32_t> offset;
    std::vector<std::uint32_t> around;
    std::vector<std::uint32_t> fill;
    std::vector<double> weight;
    std::vector<char> outline;
    std::vector<std::pair<double, std::uint32_t> > candidates;
    std::vector<char> candidate;
    std::vector<char> deleted;
};

enum class PassOutcome { NoTriangle, NoneDeleted, Deleted };

// One deletion pass: triangulates the interior set, then deletes, lightest
// first, the points none of whose neighbours was deleted.
//
// Under a hull contour (contour null) the interior set is all points and the
// triangulation has no constraints. Its outline is the convex hull with
// every point on it, the contour: its nodes are never deleted and, as the
// hull of the set never changes, they stay the outline of every later pass.
// So the nodes off the outline are the candidates. The run merges coincident
// points into the first of them and keeps the survivors in input order.
//
// Otherwise the contour rings constrain the run; coincident points share one
// node, the first of them, and the contour vertices are never deleted.
PassOutcome deletionPass(GeoVectorT<Point>& interior, const Contour* contour, PassBuffers& buffers,
                         PointGroupPasses::PassRecord* passes)
{
    Delaunay delaunay;
    delaunay.setFlatLists(true);
    std::size_t interiorNodes = 0;
    if (contour == nullptr) {
        delaunay.addPoints(interior);
        delaunay.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
        if (delaunay.getDelaunayTriangulation()->triangleCount <= 0)
            return PassOutcome::NoTriangle;
        interiorNodes = delaunay.getDelaunayTriangulation()->points.size();
        if (passes != nullptr)
            passes->sizes.push_back(interiorNodes);
    } else {
        std::unordered_map<Place, unsigned long long, PlaceHash> nodeAt;
        nodeAt.reserve(interior.size() + contour->vertices.size());
        GeoVectorT<Point> nodes;
        nodes.reserve(interior.size() + contour->vertices.size());
        auto nodeOf = [&](const Point& p) {
            const auto inserted = nodeAt.emplace(placeOf(p), nodes.size());
            if (inserted.second)
                nodes.push_back(p);
            return inserted.first->second;
        };
        for (const Point& p : interior)
            nodeOf(p);
        interiorNodes = nodes.size();
        Delaunay::IndexLists rings;
        for (const GeoVectorT<Point>& ring : contour->exteriorRings) {
            Delaunay::IndexList line;
            for (const Point& p : ring)
                line.push_back(nodeOf(p));
            rings.push_back(line);
        }
        if (passes != nullptr)
            passes->sizes.push_back(nodes.size());
        delaunay.addPoints(nodes);
        delaunay.addConstrainLine(rings);
        delaunay.buildDelaunayTriangulation(Delaunay::DelaunayType_ConstrainedHull);
    }
    const Delaunay::DelaunayTriangulation& record = *delaunay.getDelaunayTriangulation();
    // Points the run adds (where constraint rings cross) come after the
    // input points and are never candidates.
    const std::size_t count = record.points.size();
    if (count < interiorNodes)
        return PassOutcome::NoneDeleted;

    // The triangles around each node and their summed area.
    const std::size_t triangles = record.triangleCount > 0
                                      ? std::min<std::size_t>(record.flatTriangles.size() / 3,
                                                              static_cast<std::size_t>(record.triangleCount))
                                      : 0;
    const std::uint32_t* corners = record.flatTriangles.data();
    std::vector<std::uint32_t>& offset = buffers.offset;
    offset.assign(count + 1, 0);
    for (std::size_t k = 0; k < 3 * triangles; ++k)
        ++offset[corners[k] + 1];
    for (std::size_t n = 0; n < count; ++n)
        offset[n + 1] += offset[n];
    std::vector<std::uint32_t>& around = buffers.around;
    around.resize(offset.back());
    std::vector<std::uint32_t>& fill = buffers.fill;
    fill.assign(offset.begin(), offset.end() - 1);
    std::vector<double>& weight = buffers.weight;
    weight.assign(count, 0.0);
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t* c = corners + 3 * t;
        const Point& a = record.points[c[0]];
        const Point& b = record.points[c[1]];
        const Point& d = record.points[c[2]];
        const double area = std::fabs((b.getX() - a.getX()) * (d.getY() - a.getY()) -
                                      (d.getX() - a.getX()) * (b.getY() - a.getY())) * 0.5;
        for (int i = 0; i < 3; ++i) {
            around[fill[c[i]]++] = static_cast<std::uint32_t>(t);
            weight[c[i]] += area;
        }
    }

    // Candidates: interior nodes of a triangle that are no contour vertex,
    // heaviest first (by node among equals); the sweep takes them from the
    // light end.
    const bool hull = contour == nullptr;
    std::vector<char>& outline = buffers.outline;
    if (hull) {
        outline.assign(count, 0);
        const std::uint32_t* neighbours = record.flatNeighbors.data();
        if (record.flatNeighbors.size() < 3 * triangles)
            return PassOutcome::NoneDeleted;
        for (std::size_t t = 0; t < triangles; ++t)
            for (std::size_t e = 0; e < 3; ++e)
                if (neighbours[3 * t + e] == Delaunay::FLAT_NO_NEIGHBOR) {
                    outline[corners[3 * t + (e + 1) % 3]] = 1;
                    outline[corners[3 * t + (e + 2) % 3]] = 1;
                }
    }
    std::vector<std::pair<double, std::uint32_t> >& candidates = buffers.candidates;
    candidates.clear();
    std::vector<char>& candidate = buffers.candidate;
    candidate.assign(count, 0);
    for (std::size_t n = 0; n < interiorNodes; ++n) {
        if (offset[n + 1] > offset[n] &&
            (hull ? !outline[n] : contour->fixedPlaces.count(placeOf(record.points[n])) == 0)) {
            candidates.emplace_back(weight[n], static_cast<std::uint32_t>(n));
            candidate[n] = 1;
        }
    }
    if (candidates.empty())
        return PassOutcome::NoneDeleted;
    std::sort(candidates.begin(), candidates.end(),
              [](const std::pair<double, std::uint32_t>& a, const std::pair<double, std::uint32_t>& b) {
                  return a.first > b.first || (a.first == b.first && a.second < b.second);
              });
    std::vector<char>& deleted = buffers.deleted;
    deleted.assign(count, 0);
    for (std::size_t k = candidates.size(); k-- > 0;) {
        const std::uint32_t n = candidates[k].second;
        if (!candidate[n])
            continue;
        deleted[n] = 1;
        candidate[n] = 0;
        for (std::uint32_t i = offset[n]; i < offset[n + 1]; ++i) {
            const std::uint32_t* c = corners + 3 * static_cast<std::size_t>(around[i]);
            candidate[c[0]] = 0;
            candidate[c[1]] = 0;
            candidate[c[2]] = 0;
        }
    }

    GeoVectorT<Point> kept;
    kept.reserve(interiorNodes);
    for (std::size_t n = 0; n < interiorNodes; ++n)
        if (!deleted[n])
            kept.push_back(record.points[n]);
    interior = std::move(kept);
    return PassOutcome::Deleted;
}

// Runs one pass and records its processor time; false when it deleted
// nothing.
bool timedPass(GeoVectorT<Point>& interior, const Contour* contour, PassBuffers& buffers,
               PointGroupPasses::PassRecord* passes)
{
    const std::clock_t start = std::clock();
    const PassOutcome outcome = deletionPass(interior, contour, buffers, passes);
    if (passes != nullptr && passes->seconds.size() < passes->sizes.size())
        passes->seconds.push_back(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    return outcome == PassOutcome::Deleted;
}

} // namespace

GeoVectorT<Point> PointGroupSimplifier::simplify(const GeoVectorT<Point>& points, double removeRatio,
                                                 double contourLength)
{
    return PointGroupPasses::simplify(points, removeRatio, contourLength, nullptr);
}

GeoVectorT<Point> PointGroupPasses::simplify(const GeoVectorT<Point>& points, double removeRatio,
                                             double contourLength, PassRecord* passes)
{
    if (removeRatio <= 0.0)
        return points;
    GeoVectorT<Point> result;
    if (!(removeRatio < 1.0) || points.empty())
        return result;
    const std::size_t target = static_cast<std::size_t>(static_cast<double>(points.size()) * (1.0 - removeRatio));
    if (target == 0)
        return result;

    PassBuffers buffers;
    // A hull contour needs no contour of its own: the first pass finds it as
    // the outline of its triangulation. Points that do not triangulate (all
    // on a line, fewer than three places) go to the general contour.
    if (reachesAcross(points, contourLength)) {
        GeoVectorT<Point> interior = points;
        const std::clock_t start = std::clock();
        const PassOutcome first = deletionPass(interior, nullptr, buffers, passes);
        if (first != PassOutcome::NoTriangle) {
            if (passes != nullptr)
                passes->seconds.push_back(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
            // The target is below the number of points, so the first pass
            // is always due. Every contour vertex is a point that stays.
            if (first == PassOutcome::Deleted)
                while (interior.size() > target && timedPass(interior, nullptr, buffers, passes)) {
                }
            return interior;
        }
    }

    GeoVectorT<Point> leftOut;
    std::unique_ptr<MultiPolygon, MultiPolygonDeleter> polygons(
        Algorithm::PointGroupContour::extractContour(points, contourLength, leftOut));
    const Contour contour = contourOf(polygons.get());
    GeoVectorT<Point> interior = PointPlace::withoutPoints(points, leftOut);
    while (interior.size() + leftOut.size() > target && timedPass(interior, &contour, buffers, passes)) {
    }

    result = interior;
    std::unordered_set<Place, PlaceHash> present;
    for (const Point& p : result)
        present.insert(placeOf(p));
    for (const Point& p : leftOut)
        if (present.insert(placeOf(p)).second)
            result.push_back(p);
    for (const Point& p : contour.vertices)
        if (present.insert(placeOf(p)).second)
            result.push_back(p);
    return result;
}

} // namespace CartoKernel
} // namespace Vel
