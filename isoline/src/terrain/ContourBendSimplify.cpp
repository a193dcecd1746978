// Removing the bends of a contour where minor terrain lines cross it.

#include <IsolineKernel/terrain/ContourBendSimplify.h>
#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include "SegmentMeetings.h"

#include <Algorithm/index/RTree.h>

#include <GeosBridge/GeometryAlgo.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <algorithm>
#include <cstdint>
#include <map>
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
    // The contour with every bend removed runs straight over each run of
    // removed vertices, from the kept vertex before the run to the one after
    // it: the bend's chord, or the chord of several bends that share
    // vertices. A bend is a crossing one when the chord of its run crosses
    // the rest of that contour. (The chord itself is part of the contour,
    // and a line never crosses a line it lies on: it is tested against the
    // rest, which meets it at its two ends unless the removal makes the
    // contour cross itself.)
    std::vector<std::size_t> crossing;
    const std::size_t n = points.size();
    const bool ring = isClosed(points);
    // Distinct vertices: a ring's closing point is its first one.
    const std::size_t m = ring ? n - 1 : n;
    if (m < 3)
        return crossing;
    std::vector<Triple> valid;
    for (const Triple& t : triples) {
        if (inRange(t, n))
            valid.push_back(t);
    }
    const IndexList deleted = collectDeleteIndices(valid, n);
    std::vector<char> gone(m, 0);
    for (Index i : deleted) {
        if (i < m)
            gone[i] = 1;
    }
    // A ring keeps its first point while its closing copy stays.
    if (ring && gone[0] != 0 && !std::binary_search(deleted.begin(), deleted.end(), static_cast<Index>(n - 1)))
        gone[0] = 0;
    if (static_cast<std::size_t>(std::count(gone.begin(), gone.end(), 0)) < 2)
        return crossing;
    // The segments of the contour with every bend removed, between
    // consecutive kept vertices (round the ring), indexed by envelope.
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < m; ++i) {
            if (gone[i] == 0)
                order.push_back(i);
        }
        for (std::size_t j = 0; j + 1 < order.size(); ++j)
            kept.emplace_back(order[j], order[j + 1]);
        if (ring)
            kept.emplace_back(order.back(), order.front());
    }
    const std::size_t firstKept = kept.front().first;
    const std::size_t lastKept = ring ? m : kept.back().second;
    Algorithm::RTree<std::uint32_t> index;
    {
        std::vector<Algorithm::RTreeRect> boxes;
        std::vector<std::uint32_t> ids;
        for (std::size_t j = 0; j < kept.size(); ++j) {
            const Geometries::Point& a = points[kept[j].first];
            const Geometries::Point& b = points[kept[j].second];
            boxes.push_back({{std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())},
                             {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())}});
            ids.push_back(static_cast<std::uint32_t>(j));
        }
        index.bulkLoadInOrder(boxes, ids);
    }
    std::vector<std::uint32_t> found;
    // The verdict of each run, by the kept vertex before it.
    std::map<std::size_t, bool> runs;
    auto runCrosses = [&](std::size_t removed) {
        std::size_t s = removed, e = removed;
        if (ring) {
            while (gone[s] != 0)
                s = (s + m - 1) % m;
            while (gone[e] != 0)
                e = (e + 1) % m;
        } else {
            while (s > 0 && gone[s] != 0)
                --s;
            while (e + 1 < m && gone[e] != 0)
                ++e;
            // A run at an end of an open contour leaves no chord.
            if (gone[s] != 0 || gone[e] != 0)
                return false;
        }
        auto known = runs.find(s);
        if (known != runs.end())
            return known->second;
        const Geometries::Point& p = points[s];
        const Geometries::Point& q = points[e];
        // The rest: one line from e round to s on a ring; on an open
        // contour the part up to s and the part from e, each on its own.
        segment_meetings::Meetings parts[2];
        const double lo[2] = {std::min(p.getX(), q.getX()), std::min(p.getY(), q.getY())};
        const double hi[2] = {std::max(p.getX(), q.getX()), std::max(p.getY(), q.getY())};
        found.clear();
        index.searchRect(lo, hi, found);
        for (std::uint32_t j : found) {
            const std::size_t u = kept[j].first, v = kept[j].second;
            if (u == s && v == e)
                continue;
            const int part = ring || v <= s ? 0 : 1;
            segment_meetings::classify(p, q, points[u], points[v], !ring && u == firstKept, !ring && v == lastKept,
                                       parts[part]);
        }
        bool crosses = false;
        if (parts[0].unclear || parts[1].unclear) {
            // A nearly degenerate meeting: GEOS decides over the rest.
            std::vector<Points> rest(1);
            if (ring) {
                for (std::size_t i = e;; i = (i + 1) % m) {
                    if (gone[i] == 0)
                        rest[0].push_back(points[i]);
                    if (i == s)
                        break;
                }
            } else {
                rest.emplace_back();
                for (std::size_t i = 0; i <= s; ++i) {
                    if (gone[i] == 0)
                        rest[0].push_back(points[i]);
                }
                for (std::size_t i = e; i < m; ++i) {
                    if (gone[i] == 0)
                        rest[1].push_back(points[i]);
                }
            }
            LinePtr chord = makeLine({p, q});
            for (const Points& part : rest) {
                if (part.size() < 2 || crosses)
                    continue;
                LinePtr line = makeLine(part);
                crosses = GeosBridge::GeometryAlgo::crosses(line.get(), chord.get());
            }
        } else {
            crosses = segment_meetings::decide(parts[0]) == 1 || segment_meetings::decide(parts[1]) == 1;
        }
        runs.emplace(s, crosses);
        return crosses;
    };
    for (std::size_t k = 0; k < valid.size(); ++k) {
        // Any removed vertex inside the bend names its run.
        for (Index i : collectDeleteIndices({valid[k]}, n)) {
            const std::size_t v = ring ? static_cast<std::size_t>(i) % m : static_cast<std::size_t>(i);
            if (gone[v] == 0)
                continue;
            if (runCrosses(v))
                crossing.push_back(k);
            break;
        }
    }
    // Positions refer to the caller's list.
    if (valid.size() != triples.size()) {
        std::vector<std::size_t> positions;
        for (std::size_t k = 0, v = 0; k < triples.size(); ++k) {
            if (!inRange(triples[k], n))
                continue;
            if (std::find(crossing.begin(), crossing.end(), v) != crossing.end())
                positions.push_back(k);
            ++v;
        }
        return positions;
    }
    return crossing;
}

std::vector<ContourBendSimplify::IndexList> ContourBendSimplify::deletionRuns(const IndexList& deleted, Index n)
{
    std::vector<IndexList> runs;
    const std::size_t k = deleted.size();
    if (k == 0 || n == 0 || k >= n)
        return runs;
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
        IndexList run;
        std::size_t p = start;
        do {
            run.push_back(deleted[p]);
            p = (p + 1) % k;
        } while (p != end);
        runs.push_back(std::move(run));
        start = end;
    }
    return runs;
}

std::vector<ContourBendSimplify::Points> ContourBendSimplify::getContourInsert(const Points& points,
                                                                              const IndexList& deleted)
{
    std::vector<Points> chords;
    const std::size_t n = points.size();
    for (const IndexList& run : deletionRuns(deleted, n))
        chords.push_back({points[(run.front() + n - 1) % n], points[(run.back() + 1) % n]});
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
    const std::size_t n = points.size();
    // The replacement points that take the place of vertex i.
    auto pointsAt = [&](Index i, Points& out) {
        for (std::size_t k : crossing) {
            if (k < triples.size() && triples[k][0] + 1 == i)
                out.push_back(replacement(points, triples[k]));
        }
    };
    if (insertLines != nullptr) {
        // One line per run of removed vertices, as the result runs over it:
        // a bend alone gives (a, M, c) or its chord; bends that share
        // vertices give one line over the points of their crossing ones.
        for (const IndexList& run : deletionRuns(deleted, n)) {
            Points line{points[(run.front() + n - 1) % n]};
            for (Index i : run)
                pointsAt(i, line);
            line.push_back(points[(run.back() + 1) % n]);
            insertLines->push_back(std::move(line));
        }
    }
    const std::set<Index> deletedSet(deleted.begin(), deleted.end());
    Points result;
    for (Index i = 0; i < n; ++i) {
        if (deletedSet.count(i) == 0) {
            result.push_back(points[i]);
            continue;
        }
        pointsAt(i, result);
    }
    // A repaired ring is closed again, as a plain removal leaves it.
    if (isClosed(points) && !result.empty() && !isClosed(result))
        result.push_back(result.front());
    return result;
}

} // namespace IsolineKernel
} // namespace Vel
