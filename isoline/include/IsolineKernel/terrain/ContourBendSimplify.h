#pragma once

// Removing the bends of a contour where minor terrain lines cross it. A bend
// is a triple (a, b, c) of characteristic vertex indices: b where a terrain
// line meets the contour, a and c the characteristic vertices before and
// after it (cyclically). Removing a bend deletes the vertices strictly
// between a and c (over the start of a closed contour when the bend wraps),
// so the contour runs straight from a to c. A bend whose chord would cross
// the rest of the contour with every bend removed (bends sharing vertices
// go as one run with one chord) is replaced instead by the point halfway
// between its apex and its chord's midpoint. Closed contours stay closed.
// A deletion that would remove every vertex changes nothing.

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace IsolineKernel {

class ContourBendSimplify {
public:
    using Index = std::uint64_t;
    using IndexList = std::vector<Index>;
    using Triple = std::array<Index, 3>;
    using Points = std::vector<Geometries::Point>;

    // Distance within which a terrain-line vertex matches a characteristic vertex.
    static constexpr double kMatchTolerance = 0.01;

    // The bend at the point: false when no characteristic vertex lies within
    // kMatchTolerance of it.
    static bool getIndexGroup(const Geometries::Point& point, const Geometries::LineString* contour, double tolerance,
                              Triple& triple);
    // The same with the contour's characteristic vertices given (computed
    // once per contour by the caller).
    static bool getIndexGroup(const Geometries::Point& point, const Geometries::LineString* contour,
                              const IndexList& keys, Triple& triple);
    // The characteristic vertices getIndexGroup matches against.
    static IndexList keyIndices(const Geometries::LineString* contour, double tolerance);
    // The vertices strictly inside each triple, for a contour of n stored
    // points; sorted, without duplicates. Degenerate triples give nothing.
    static IndexList collectDeleteIndices(const std::vector<Triple>& triples, Index n);
    // The points without the listed ones; closed again when the input was
    // closed. A list covering every point leaves the points unchanged.
    static Points generalizedContour(const Points& points, IndexList indices);
    // Positions (in triples) of the crossing bends: those whose chord (the
    // chord of all bends sharing vertices with it) crosses the rest of the
    // contour with every bend removed.
    static std::vector<std::size_t> getSelfIntersectIndex(const Points& points, const std::vector<Triple>& triples);
    // The contour with its bends removed and the crossing ones replaced by
    // their points; insertLines (may be null) receives the lines of
    // replaceBends (without crossing bends: the chords of the deletion runs).
    static Points dealSelfIntersectContour(const Points& points, const std::vector<Triple>& triples,
                                           std::vector<Points>* insertLines);
    // The contour with every bend removed and the bends at the listed
    // positions replaced by their points, closed again when the input was;
    // insertLines (may be null) receives one line per run of removed
    // vertices, from the kept vertex before it over the points of the
    // replaced bends in it to the kept vertex after it: (a, M, c) for a
    // replaced bend alone, the chord (a, c) for any other.
    static Points replaceBends(const Points& points, const std::vector<Triple>& triples,
                               const std::vector<std::size_t>& crossing, std::vector<Points>* insertLines);
    // The chords over the runs of consecutive (cyclically) deleted indices.
    static std::vector<Points> getContourInsert(const Points& points, const IndexList& deleted);
    // The runs of consecutive (cyclically, mod n) indices of a sorted
    // deletion list, in the order getContourInsert draws their chords.
    static std::vector<IndexList> deletionRuns(const IndexList& deleted, Index n);

    static bool isClosed(const Points& points) { return points.size() > 1 && points.front() == points.back(); }
};

} // namespace IsolineKernel
} // namespace Vel
