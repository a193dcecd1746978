// The four line simplifiers of the contour steps.

#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/noding/LineStringsMerger.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <cmath>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

namespace Vel {
namespace IsolineKernel {

using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

namespace {

using LinePtr = std::unique_ptr<LineString, Geometries::GeometryDestroyer>;

LineString* copyOf(const LineString* line) { return line != nullptr ? line->clone() : GeometryFactory::createLineString(); }

bool tooShort(const LineString* line) { return line == nullptr || line->getPointsCount() < 3; }

LineString* endPoints(const LineString* line)
{
    GeoVectorT<Point> points;
    points.push_back(line->getStart());
    points.push_back(line->getEnd());
    return GeometryFactory::createLineString(points);
}

} // namespace

LineString* Contour_Algorithm::simplifyLineUsingOpenShawAlgorithm(const LineString* line, double sourceScale,
                                                                 double targetScale, double visibleSize)
{
    const double radius = (1.0 - sourceScale / targetScale) * (targetScale * visibleSize);
    return simplifyLineUsingOpenShawAlgorithm(line, radius);
}

LineString* Contour_Algorithm::simplifyLineUsingOpenShawAlgorithm(const LineString* line, double radius)
{
    if (tooShort(line))
        return copyOf(line);
    if (!(radius > 0.0))
        return endPoints(line);
    const auto& p = line->getPoints();
    const std::uint64_t n = p.size();
    GeoVectorT<Point> output;
    output.push_back(p[0]);
    Point centre = p[0];
    std::uint64_t i = 0;
    // Every pass moves the centre by the radius along the line or moves on
    // to a later vertex; the cap only guards against a centre that rounding
    // keeps in place.
    const double steps = line->getLength() / radius;
    const double cap = static_cast<double>(n) * 2.0 + (std::isfinite(steps) ? steps * 2.0 : 0.0) + 16.0;
    for (double pass = 0.0; pass < cap; pass += 1.0) {
        while (i + 1 < n && Point::Distance(centre, p[i], true) < radius)
            ++i;
        if (i + 1 >= n)
            break;
        GeoVectorT<Point> crossings;
        Algorithm::GeometryAlgorithm::cacLineSegmentToCircle(centre, radius, p[i - 1], p[i], crossings,
                                                             Algorithm::GeometryAlgorithm::GeoALG_ZERO);
        if (crossings.empty())
            break;
        const Point old = centre;
        if (crossings.size() == 1) {
            centre = crossings[0];
        } else if (crossings.size() == 2) {
            const double d0 = Point::Distance(crossings[0], p[i - 1], true);
            const double d1 = Point::Distance(crossings[1], p[i - 1], true);
            centre = d1 > d0 ? crossings[1] : crossings[0];
        }
        output.push_back(getMiddlePoint(old, centre));
    }
    output.push_back(p[n - 1]);
    return GeometryFactory::createLineString(output);
}

LineString* Contour_Algorithm::simplifyLineUsingCircleAlgorithm(const LineString* line, double radius)
{
    // A negative radius would never move past the first vertex.
    if (tooShort(line) || radius < 0.0)
        return copyOf(line);
    const auto& p = line->getPoints();
    const std::uint64_t n = p.size();
    if (radius == 0.0)
        radius = line->getLength() / static_cast<double>(n - 1) * 0.5;
    GeoVectorT<Point> output;
    output.push_back(p[0]);
    std::uint64_t i = 0;
    for (;;) {
        const Point centre = p[i];
        const std::uint64_t before = i;
        while (i + 1 < n && Point::Distance(centre, p[i], true) < radius)
            ++i;
        if (i + 1 >= n)
            break;
        // A zero radius on a line of equal vertices keeps its place: stop.
        if (i == before)
            break;
        output.push_back(p[i]);
    }
    output.push_back(p[n - 1]);
    return GeometryFactory::createLineString(output);
}

LineString* Contour_Algorithm::simplifyLineUsingGradualAlgorithm(const LineString* line, double areaThreshold)
{
    if (tooShort(line))
        return copyOf(line);
    // The vertices stay in a linked list by their original positions, and
    // the triangle areas of the interior ones in a heap ordered by (area,
    // position): among equal areas the first in line order goes first, as
    // in a scan for the smallest. Entries of vertices whose area changed are
    // recognised by a stale area and skipped.
    const auto& p = line->getPoints();
    const std::size_t n = p.size();
    std::vector<std::size_t> previous(n), next(n);
    std::vector<double> area(n, 0.0);
    std::vector<char> removed(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        previous[k] = k - 1;
        next[k] = k + 1;
    }
    using Entry = std::pair<double, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    auto triangle = [&](std::size_t k) { return Algorithm::TriTopoPolygon::getTriArea(p[previous[k]], p[k], p[next[k]]); };
    for (std::size_t k = 1; k + 1 < n; ++k) {
        area[k] = triangle(k);
        heap.emplace(area[k], k);
    }
    std::size_t count = n;
    while (count >= 3 && !heap.empty()) {
        const Entry top = heap.top();
        heap.pop();
        const std::size_t k = top.second;
        if (removed[k] || top.first != area[k])
            continue;
        if (!(top.first < areaThreshold))
            break;
        removed[k] = 1;
        --count;
        const std::size_t before = previous[k], after = next[k];
        next[before] = after;
        previous[after] = before;
        for (std::size_t neighbour : {before, after}) {
            if (neighbour == 0 || neighbour + 1 == n)
                continue;
            area[neighbour] = triangle(neighbour);
            heap.emplace(area[neighbour], neighbour);
        }
    }
    GeoVectorT<Point> output;
    for (std::size_t k = 0; k < n; k = next[k])
        output.push_back(p[k]);
    return GeometryFactory::createLineString(output);
}

LineString* Contour_Algorithm::simplifyLineUsingImprovedAlgorithm(const LineString* line, LineSimplifier simplifier,
                                                                 double tolerance)
{
    if (tooShort(line) || simplifier == nullptr)
        return copyOf(line);
    const IndexList breaks = getMonotoneBreakIndices(line);
    const auto& p = line->getPoints();
    LinePtr result(GeometryFactory::createLineString());
    for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
        GeoVectorT<Point> piecePoints;
        for (std::uint64_t k = breaks[b]; k <= breaks[b + 1]; ++k)
            piecePoints.push_back(p[k]);
        const LinePtr piece(GeometryFactory::createLineString(piecePoints));
        LinePtr simplified(simplifier(piece.get(), tolerance));
        if (simplified == nullptr || simplified->isEmpty())
            continue;
        if (result->isEmpty()) {
            result = std::move(simplified);
            continue;
        }
        // Consecutive pieces share their break vertex, which every
        // simplifier keeps: appending the rest is the join.
        if (simplified->getStart() == result->getEnd()) {
            auto& target = result->getPoints();
            const auto& source = simplified->getPoints();
            target.insert(target.end(), source.begin() + 1, source.end());
            continue;
        }
        GeoVectorT<LineString*> pair;
        pair.push_back(result.get());
        pair.push_back(simplified.get());
        LineString* merged = Algorithm::LineStringsMerger::mergeLineStrings(pair, 0.0);
        if (merged != nullptr)
            result.reset(merged);
        else
            result->getPoints().insert(result->getPoints().end(), simplified->getPoints().begin(),
                                       simplified->getPoints().end());
    }
    return result.release();
}

} // namespace IsolineKernel
} // namespace Vel
