/*
 * Finds the vertices of lines at which the turning angle lies near a given angle or beyond a given
 * limit. The public overloads reject negative arguments, wrap the condition in a small function
 * object and pass it to one of two templates: one walks a single line, the other extracts the
 * lines of a geometry and walks each in turn. Results are vertex indexes within their own line.
 */
#include <CartoKernel/reshape/GeometryCheck.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/LineString.h>

#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Walks the vertices of one line in the order of the statistics (interior
// vertices, then the closing vertex of a closed line) and appends those
// whose turning angle satisfies the condition.
template <class Condition>
void collectVertices(const LineString* line, const Condition& qualifies, GeometryCheck::IndexList& indexes)
{
    // An angle needs a vertex with two neighbours, so shorter lines give nothing.
    if (line == nullptr || line->getPointsCount() < 3)
        return;
    const std::uint64_t n = line->getPointsCount();
    // For a closed line of 5 points this visits 1, 2 and 3.
    for (std::uint64_t i = 1; i + 1 < n; ++i) {
        const double turn = GeometryAlgorithm::cacAngle(line->getPoint(i), line->getPoint(i - 1),
                                                        line->getPoint(i + 1), GeometryAlgorithm::GeoALG_ZERO);
        if (qualifies(turn))
            indexes.push_back(i);
    }
    // The first and last points of a closed line coincide, so its corner is measured once, with
    // the neighbours n - 2 and 1. For 5 points these are 3 and 1, and the vertex is reported as 0,
    // never as 4. Index 0 therefore comes last and the list is not ascending.
    if (line->isClosed()) {
        const double turn = GeometryAlgorithm::cacAngle(line->getPoint(0), line->getPoint(n - 2), line->getPoint(1),
                                                        GeometryAlgorithm::GeoALG_ZERO);
        if (qualifies(turn))
            indexes.push_back(0);
    }
}

template <class Condition>
void collectGeometry(const Geometry* geometry, const Condition& qualifies, GeometryCheck::LineList& lines,
                     GeometryCheck::IndexLists& indexes)
{
    if (geometry == nullptr)
        return;
    Algorithm::GeometryUtil::getLineString(geometry, lines);
    // Every entry gets its list, those present on entry included, so that
    // the i-th index list belongs to the i-th line.
    for (const LineString* line : lines) {
        // A line without a qualifying vertex still gets an empty list. The pairing by position
        // holds only if the index lists are empty on entry.
        GeometryCheck::IndexList found;
        collectVertices(line, qualifies, found);
        indexes.push_back(found);
    }
}

// The comparison is strict: angle 2 with tolerance 0.5 accepts a turn of 2.4 but not 2.5, and
// tolerance 0 accepts nothing.
struct NearAngle {
    double angle;
    double tolerance;
    bool operator()(double turn) const { return std::fabs(turn - angle) < tolerance; }
};

// Strict on both sides, so a turn equal to the limit is reported neither above nor below it.
struct BeyondLimit {
    double limit;
    bool above;
    bool operator()(double turn) const { return above ? turn > limit : turn < limit; }
};

} // namespace

void GeometryCheck::statisticsGeometryVertex(const LineString* line, double angle, double tolerance,
                                             IndexList& indexes)
{
    // Rejected arguments leave the output as it was; it is not emptied.
    if (angle < 0 || tolerance < 0)
        return;
    collectVertices(line, NearAngle{angle, tolerance}, indexes);
}

void GeometryCheck::statisticsGeometryVertex(const Geometry* geometry, double angle, double tolerance,
                                             LineList& lines, IndexLists& indexes)
{
    if (angle < 0 || tolerance < 0)
        return;
    collectGeometry(geometry, NearAngle{angle, tolerance}, lines, indexes);
}

// The type of the third argument selects the test: a double is a tolerance around an angle, a bool
// picks the side of a limit.
void GeometryCheck::statisticsGeometryVertex(const LineString* line, double limit, bool above, IndexList& indexes)
{
    if (limit < 0)
        return;
    collectVertices(line, BeyondLimit{limit, above}, indexes);
}

void GeometryCheck::statisticsGeometryVertex(const Geometry* geometry, double limit, bool above, LineList& lines,
                                             IndexLists& indexes)
{
    if (limit < 0)
        return;
    collectGeometry(geometry, BeyondLimit{limit, above}, lines, indexes);
}

} // namespace CartoKernel
} // namespace Vel
