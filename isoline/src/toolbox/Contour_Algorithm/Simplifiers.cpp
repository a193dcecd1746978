// The four line simplifiers of the contour steps.

#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/noding/LineStringsMerger.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <cmath>
#include <memory>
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
    // the interior ones in a heap ordered by (triangle area, position): among
    // equal areas the first in line order goes first, as in a scan for the
    // smallest. The heap is indexed, so a vertex whose area changes moves to
    // its new place and the heap never holds more than the line.
    const auto& p = line->getPoints();
    const std::size_t n = p.size();
    std::vector<std::size_t> previous(n), next(n);
    for (std::size_t k = 0; k < n; ++k) {
        previous[k] = k - 1;
        next[k] = k + 1;
    }
    auto triangle = [&](std::size_t k) { return Algorithm::TriTopoPolygon::getTriArea(p[previous[k]], p[k], p[next[k]]); };
    // Entries carry their area, so that comparisons stay within the heap.
    struct Entry {
        double area;
        std::size_t vertex;
    };
    std::vector<Entry> heap;
    std::vector<std::size_t> slot(n, 0);
    heap.reserve(n);
    for (std::size_t k = 1; k + 1 < n; ++k) {
        slot[k] = heap.size();
        heap.push_back({triangle(k), k});
    }
    auto before = [](const Entry& a, const Entry& b) {
        return a.area < b.area || (a.area == b.area && a.vertex < b.vertex);
    };
    auto place = [&](std::size_t at, const Entry& entry) {
        heap[at] = entry;
        slot[entry.vertex] = at;
    };
    auto siftUp = [&](std::size_t at) {
        const Entry entry = heap[at];
        while (at > 0 && before(entry, heap[(at - 1) / 2])) {
            place(at, heap[(at - 1) / 2]);
            at = (at - 1) / 2;
        }
        place(at, entry);
    };
    auto siftDown = [&](std::size_t at) {
        const Entry entry = heap[at];
        for (;;) {
            std::size_t child = 2 * at + 1;
            if (child >= heap.size())
                break;
            if (child + 1 < heap.size() && before(heap[child + 1], heap[child]))
                ++child;
            if (!before(heap[child], entry))
                break;
            place(at, heap[child]);
            at = child;
        }
        place(at, entry);
    };
    for (std::size_t at = heap.size() / 2; at-- > 0;)
        siftDown(at);

    std::size_t count = n;
    while (count >= 3 && !heap.empty()) {
        const Entry top = heap.front();
        if (!(top.area < areaThreshold))
            break;
        const Entry last = heap.back();
        heap.pop_back();
        if (!heap.empty() && last.vertex != top.vertex) {
            place(0, last);
            siftDown(0);
        }
        --count;
        const std::size_t k = top.vertex;
        const std::size_t left = previous[k], right = next[k];
        next[left] = right;
        previous[right] = left;
        for (std::size_t neighbour : {left, right}) {
            if (neighbour == 0 || neighbour + 1 == n)
                continue;
            const std::size_t at = slot[neighbour];
            heap[at].area = triangle(neighbour);
            siftUp(at);
            siftDown(slot[neighbour]);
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
