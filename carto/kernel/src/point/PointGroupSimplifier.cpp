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
// never deleted. convexHull is set when the contour is the outline of the
// points' triangulation: its sides are then sides of every later
// triangulation of a subset that keeps the contour vertices, so the rings
// need not constrain the run.
struct Contour {
    std::vector<GeoVectorT<Point> > exteriorRings;
    GeoVectorT<Point> vertices;
    std::unordered_set<Place, PlaceHash> fixedPlaces;
    bool convexHull = false;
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

// The contour of points when no triangle side can be longer than the
// contour length (the length reaches across the points' envelope): nothing
// is eroded, so the contour is the outline of their triangulation, the
// convex hull with every point on it, and no point is left out. Null when
// the length is shorter or the points do not triangulate; the general
// contour extraction then answers.
MultiPolygon* hullContour(const GeoVectorT<Point>& points, double contourLength)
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
    if (!(contourLength >= std::hypot(maxX - minX, maxY - minY)))
        return nullptr;
    Delaunay delaunay(points);
    delaunay.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    const Delaunay::DelaunayTriangulation& record = *delaunay.getDelaunayTriangulation();
    const std::size_t triangles = std::min<std::size_t>(
        record.triangles.size(), record.triangleCount > 0 ? static_cast<std::size_t>(record.triangleCount) : 0);
    if (triangles == 0 || record.neighbors.size() < triangles)
        return nullptr;
    // Sides without a triangle across, counter-clockwise round the hull.
    std::unordered_map<unsigned long long, unsigned long long> next;
    for (std::size_t t = 0; t < triangles; ++t)
        for (std::size_t e = 0; e < 3; ++e)
            if (record.neighbors[t][(e + 2) % 3] == Delaunay::NO_NEIGHBOR)
                next[record.triangles[t][e]] = record.triangles[t][(e + 1) % 3];
    if (next.size() < 3)
        return nullptr;
    unsigned long long start = next.begin()->first;
    for (const auto& side : next)
        start = std::min(start, side.first);
    GeoVectorT<Point> ring;
    unsigned long long at = start;
    do {
        ring.push_back(record.points[at]);
        const auto found = next.find(at);
        if (found == next.end())
            return nullptr;
        at = found->second;
    } while (at != start && ring.size() <= next.size());
    if (at != start)
        return nullptr;
    ring.push_back(ring.front());
    MultiPolygon* contour = GeometryFactory::createMultiPolygon();
    contour->addPolygon(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true), true);
    return contour;
}

// One deletion pass: triangulates the interior set with the contour rings
// as constraints (a plain triangulation of the points for a hull contour,
// whose rings are sides of it anyway: the same triangles, without the
// constraint bookkeeping), then deletes, lightest first, the points none of whose
// neighbours was deleted. False when no point could be deleted.
bool deletionPass(GeoVectorT<Point>& interior, const Contour& contour, PointGroupPasses::PassRecord* passes)
{
    // Coincident points share one node: the first of them.
    Delaunay delaunay;
    std::size_t interiorNodes = 0;
    if (contour.convexHull) {
        // The run merges coincident points into the first of them and keeps
        // the survivors in input order, which numbers the nodes as the map
        // below does. The contour vertices are interior points that are never
        // deleted, so they are nodes already and need no rings.
        delaunay.addPoints(interior);
        delaunay.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
        interiorNodes = delaunay.getDelaunayTriangulation()->points.size();
        if (passes != nullptr)
            passes->sizes.push_back(interiorNodes);
    } else {
        std::unordered_map<Place, unsigned long long, PlaceHash> nodeAt;
        nodeAt.reserve(interior.size() + contour.vertices.size());
        GeoVectorT<Point> nodes;
        nodes.reserve(interior.size() + contour.vertices.size());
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
        for (const GeoVectorT<Point>& ring : contour.exteriorRings) {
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
        return false;

    // The triangles around each node and their summed area.
    std::vector<std::uint32_t> offset(count + 1, 0);
    const std::size_t triangles = std::min<std::size_t>(
        record.triangles.size(), record.triangleCount > 0 ? static_cast<std::size_t>(record.triangleCount) : 0);
    for (std::size_t t = 0; t < triangles; ++t)
        for (unsigned long long corner : record.triangles[t])
            ++offset[corner + 1];
    for (std::size_t n = 0; n < count; ++n)
        offset[n + 1] += offset[n];
    std::vector<std::uint32_t> around(offset.back());
    std::vector<std::uint32_t> fill(offset.begin(), offset.end() - 1);
    std::vector<double> weight(count, 0.0);
    for (std::size_t t = 0; t < triangles; ++t) {
        const Delaunay::IndexList& c = record.triangles[t];
        const Point& a = record.points[c[0]];
        const Point& b = record.points[c[1]];
        const Point& d = record.points[c[2]];
        const double area = std::fabs((b.getX() - a.getX()) * (d.getY() - a.getY()) -
                                      (d.getX() - a.getX()) * (b.getY() - a.getY())) * 0.5;
        for (unsigned long long corner : c) {
            around[fill[corner]++] = static_cast<std::uint32_t>(t);
            weight[corner] += area;
        }
    }

    // Candidates: interior nodes of a triangle that are no contour vertex,
    // heaviest first; the sweep takes them from the light end.
    // Under a hull contour every contour vertex lies on the outline of the
    // triangulation (the points keep the hull), so only nodes on a side
    // without a triangle across are looked up.
    const bool onOutlineOnly = contour.convexHull && record.neighbors.size() >= triangles;
    std::vector<char> outline(count, onOutlineOnly ? 0 : 1);
    if (onOutlineOnly) {
        for (std::size_t t = 0; t < triangles; ++t)
            for (std::size_t e = 0; e < 3; ++e)
                if (record.neighbors[t][e] == Delaunay::NO_NEIGHBOR) {
                    outline[record.triangles[t][(e + 1) % 3]] = 1;
                    outline[record.triangles[t][(e + 2) % 3]] = 1;
                }
    }
    std::vector<std::uint32_t> candidates;
    candidates.reserve(interiorNodes);
    std::vector<char> candidate(count, 0);
    for (std::size_t n = 0; n < interiorNodes; ++n) {
        if (offset[n + 1] > offset[n] &&
            (!outline[n] || contour.fixedPlaces.count(placeOf(record.points[n])) == 0)) {
            candidates.push_back(static_cast<std::uint32_t>(n));
            candidate[n] = 1;
        }
    }
    if (candidates.empty())
        return false;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return weight[a] > weight[b]; });
    std::vector<char> deleted(count, 0);
    for (std::size_t k = candidates.size(); k-- > 0;) {
        const std::uint32_t n = candidates[k];
        if (!candidate[n])
            continue;
        deleted[n] = 1;
        candidate[n] = 0;
        for (std::uint32_t i = offset[n]; i < offset[n + 1]; ++i)
            for (unsigned long long corner : record.triangles[around[i]])
                candidate[corner] = 0;
    }

    GeoVectorT<Point> kept;
    kept.reserve(interiorNodes);
    for (std::size_t n = 0; n < interiorNodes; ++n)
        if (!deleted[n])
            kept.push_back(record.points[n]);
    interior = std::move(kept);
    return true;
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

    GeoVectorT<Point> leftOut;
    std::unique_ptr<MultiPolygon, MultiPolygonDeleter> polygons(hullContour(points, contourLength));
    const bool convexHull = polygons != nullptr;
    if (!polygons)
        polygons.reset(Algorithm::PointGroupContour::extractContour(points, contourLength, leftOut));
    Contour contour = contourOf(polygons.get());
    contour.convexHull = convexHull;
    GeoVectorT<Point> interior = PointPlace::withoutPoints(points, leftOut);

    const std::size_t target = static_cast<std::size_t>(static_cast<double>(points.size()) * (1.0 - removeRatio));
    if (target == 0)
        return result;
    while (interior.size() + leftOut.size() > target) {
        const std::clock_t start = std::clock();
        const bool deleted = deletionPass(interior, contour, passes);
        if (passes != nullptr && passes->seconds.size() < passes->sizes.size())
            passes->seconds.push_back(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
        if (!deleted)
            break;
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
