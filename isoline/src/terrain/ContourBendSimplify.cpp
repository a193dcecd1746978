// Removing the bends of a contour where minor terrain lines cross it.

#include <IsolineKernel/terrain/ContourBendSimplify.h>
#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <GeosBridge/GeometryAlgo.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <algorithm>
#include <set>

namespace Vel {
namespace IsolineKernel {

namespace {

using LinePtr = std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer>;

LinePtr makeLine(const ContourBendSimplify::Points& points)
{
    Geometries::GeoVectorT<Geometries::Point> vertices;
    for (const Geometries::Point& p : points)
        vertices.push_back(p);
    return LinePtr(Geometries::GeometryFactory::createLineString(vertices));
}

void addInterior(const ContourBendSimplify::Triple& t, ContourBendSimplify::Index n,
                 std::set<ContourBendSimplify::Index>& out)
{
    const auto a = t[0], b = t[1], c = t[2];
    if (a < b && b < c) {
        for (auto i = a + 1; i < c; ++i)
            out.insert(i);
    } else if ((b < c && c < a) || (c < a && a < b)) {
        for (auto i = a + 1; i < n; ++i)
            out.insert(i);
        for (ContourBendSimplify::Index i = 0; i < c; ++i)
            out.insert(i);
    }
}

Geometries::Point replacement(const ContourBendSimplify::Points& points, const ContourBendSimplify::Triple& t)
{
    return Contour_Algorithm::getMiddlePoint(Contour_Algorithm::getMiddlePoint(points[t[0]], points[t[2]]),
                                             points[t[1]]);
}

bool inRange(const ContourBendSimplify::Triple& t, std::size_t n)
{
    return t[0] < n && t[1] < n && t[2] < n;
}

} // namespace

ContourBendSimplify::IndexList ContourBendSimplify::keyIndices(const Geometries::LineString* contour, double tolerance)
{
    if (contour == nullptr || contour->getPointsCount() < 2)
        return {};
    return contour->isClosed() ? Contour_Algorithm::getRingKeyIndices(contour, tolerance)
                               : Contour_Algorithm::getLineKeyIndices(contour, tolerance);
}

bool ContourBendSimplify::getIndexGroup(const Geometries::Point& point, const Geometries::LineString* contour,
                                        double tolerance, Triple& triple)
{
    return getIndexGroup(point, contour, keyIndices(contour, tolerance), triple);
}

bool ContourBendSimplify::getIndexGroup(const Geometries::Point& point, const Geometries::LineString* contour,
                                        const IndexList& keys, Triple& triple)
{
    if (contour == nullptr)
        return false;
    const std::size_t count = keys.size();
    const auto& pts = contour->getPoints();
    for (std::size_t k = 0; k < count; ++k) {
        if (keys[k] < pts.size() && Geometries::Point::Equal(pts[keys[k]], point, kMatchTolerance)) {
            triple = Triple{keys[(k + count - 1) % count], keys[k], keys[(k + 1) % count]};
            return true;
        }
    }
    return false;
}

ContourBendSimplify::IndexList ContourBendSimplify::collectDeleteIndices(const std::vector<Triple>& triples, Index n)
{
    std::set<Index> all;
    for (const Triple& t : triples)
        addInterior(t, n, all);
    return IndexList(all.begin(), all.end());
}

ContourBendSimplify::Points ContourBendSimplify::generalizedContour(const Points& points, IndexList indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    std::size_t inside = 0;
    for (Index i : indices)
        inside += i < points.size() ? 1 : 0;
    if (inside >= points.size())
        return points;
    Points result;
    result.reserve(points.size() - inside);
    std::size_t next = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (next < indices.size() && indices[next] < i)
            ++next;
        if (next < indices.size() && indices[next] == i)
            continue;
        result.push_back(points[i]);
    }
    if (isClosed(points) && !result.empty() && !isClosed(result))
        result.push_back(result.front());
    return result;
}

std::vector<std::size_t> ContourBendSimplify::getSelfIntersectIndex(const Points& points,
                                                                    const std::vector<Triple>& triples)
{
    std::vector<std::size_t> crossing;
    for (std::size_t k = 0; k < triples.size(); ++k) {
        const Triple& t = triples[k];
        if (!inRange(t, points.size()))
            continue;
        const Points without = generalizedContour(points, collectDeleteIndices({t}, points.size()));
        if (without.size() < 2)
            continue;
        LinePtr contour = makeLine(without);
        LinePtr chord = makeLine({points[t[0]], points[t[2]]});
        if (GeosBridge::GeometryAlgo::crosses(contour.get(), chord.get()))
            crossing.push_back(k);
    }
    return crossing;
}

std::vector<ContourBendSimplify::Points> ContourBendSimplify::getContourInsert(const Points& points,
                                                                              const IndexList& deleted)
{
    std::vector<Points> chords;
    const std::size_t k = deleted.size();
    const std::size_t n = points.size();
    if (k == 0 || n == 0 || k >= n)
        return chords;
    // The position after the run that starts at position p.
    auto runEnd = [&](std::size_t p) {
        std::size_t q = p;
        std::size_t steps = 0;
        while (steps < k && deleted[(q + 1) % k] == (deleted[q % k] + 1) % n) {
            ++q;
            ++steps;
        }
        return (q + 1) % k;
    };
    std::set<std::size_t> used;
    std::size_t start = runEnd(0);
    while (used.insert(start).second) {
        const std::size_t end = runEnd(start);
        const std::size_t last = (end + k - 1) % k;
        chords.push_back({points[(deleted[start] + n - 1) % n], points[(deleted[last] + 1) % n]});
        start = end;
    }
    return chords;
}

ContourBendSimplify::Points ContourBendSimplify::dealSelfIntersectContour(const Points& points,
                                                                          const std::vector<Triple>& input,
                                                                          std::vector<Points>* insertLines)
{
    std::vector<Triple> triples;
    for (const Triple& t : input) {
        if (inRange(t, points.size()))
            triples.push_back(t);
    }
    const IndexList deleted = collectDeleteIndices(triples, points.size());
    const std::vector<std::size_t> crossing = getSelfIntersectIndex(points, triples);
    if (crossing.empty()) {
        if (insertLines != nullptr && deleted.size() < points.size()) {
            for (Points& chord : getContourInsert(points, deleted))
                insertLines->push_back(std::move(chord));
        }
        return generalizedContour(points, deleted);
    }
    return replaceBends(points, triples, crossing, insertLines);
}

ContourBendSimplify::Points ContourBendSimplify::replaceBends(const Points& points, const std::vector<Triple>& input,
                                                              const std::vector<std::size_t>& crossing,
                                                              std::vector<Points>* insertLines)
{
    std::vector<Triple> triples;
    for (const Triple& t : input) {
        if (inRange(t, points.size()))
            triples.push_back(t);
    }
    const IndexList deleted = collectDeleteIndices(triples, points.size());
    if (deleted.size() >= points.size())
        return points;
    auto isCrossing = [&](std::size_t k) { return std::find(crossing.begin(), crossing.end(), k) != crossing.end(); };
    if (insertLines != nullptr) {
        for (std::size_t k = 0; k < triples.size(); ++k) {
            const Triple& t = triples[k];
            if (isCrossing(k))
                insertLines->push_back({points[t[0]], replacement(points, t), points[t[2]]});
            else
                insertLines->push_back({points[t[0]], points[t[2]]});
        }
    }
    const std::set<Index> deletedSet(deleted.begin(), deleted.end());
    Points result;
    for (Index i = 0; i < points.size(); ++i) {
        if (deletedSet.count(i) == 0) {
            result.push_back(points[i]);
            continue;
        }
        for (std::size_t k : crossing) {
            if (k < triples.size() && triples[k][0] + 1 == i)
                result.push_back(replacement(points, triples[k]));
        }
    }
    // A repaired ring is closed again, as a plain removal leaves it.
    if (isClosed(points) && !result.empty() && !isClosed(result))
        result.push_back(result.front());
    return result;
}

} // namespace IsolineKernel
} // namespace Vel
