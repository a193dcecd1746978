// Densifying lines, removing redundant (too close) vertices and reporting
// which vertices such a removal would take.

#include <Algorithm/geom/DensifySchedule.h>
#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Algorithm {

using namespace Geometries;

namespace {

// The marking rule of the removal pass: the successor of every close pair,
// except that for the last pair the predecessor is marked (unless it already
// is), so the last vertex always stays. Pairs are taken on the original
// sequence; marked indices are appended in ascending order.
template <class Out>
void markCloseVertices(const GeoVectorT<Point>& points, double limit, Out& marked)
{
    const std::size_t n = points.size();
    // Because pairs come from the original sequence, a run of close vertices collapses whole: x =
    // 0, 1, 2, 3, 4 with a limit of 1 marks 1, 2 and 3 and leaves only 0 and 4. Writing i + 1 < n
    // keeps an empty line out of the loop.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The distance is the squared one, so limit has to be a squared tolerance as well.
        if (Point::Distance(points[i], points[i + 1], false) > limit)
            continue;
        if (i + 1 == n - 1) {
            // The predecessor may have been marked as the successor of the pair before. For x = 0,
            // 1, 2 with a limit of 1, the first pair marks index 1 and the last pair would mark it
            // a second time; the sweep that removes the marks needs each index once.
            if (marked.empty() || marked.back() != i)
                marked.push_back(i);
        } else {
            marked.push_back(i + 1);
        }
    }
}

// Code of a degenerate line: 1 fewer than 2 vertices; 2 two vertices within
// the limit; 3 closed (A, B, A) with A and B within the limit; else 0.
char degeneracyCode(const LineString* line, double limit)
{
    const std::uint64_t n = line->getPointsCount();
    if (n < 2)
        return 1;
    // In a closed line of three vertices the third repeats the first, so the one distance between
    // A and B decides.
    const bool closedTriangle = n == 3 && line->isClosed();
    if ((n == 2 || closedTriangle) && Point::Distance(line->getPoint(0), line->getPoint(1), false) <= limit)
        return n == 2 ? 2 : 3;
    return 0;
}

void closeIfOpen(LineString* line)
{
    if (line->getPointsCount() > 0 && !line->isClosed()) {
        // A copy, because appending can move the stored points and a reference to the first one
        // would then dangle. An empty line stays empty.
        const Point first = line->getStart();
        line->appendPoint(first);
    }
}

// A clone of the ring, closed when open, cleaned in place; null when the
// cleaning destroyed it.
LinearRing* cleanedRing(const LinearRing* ring, double tol, bool handle, bool destroy, bool squared)
{
    LineString* copy = ring->clone();
    closeIfOpen(copy);
    // The plain LineString pointer variable selects the overload that works in place and can set
    // it to null. The cast below passes that null on unchanged.
    GeometryAlgorithm::removeRedundancyVertex(copy, tol, handle, destroy, squared);
    return static_cast<LinearRing*>(copy);
}

Polygon* cleanedPolygon(const Polygon* polygon, double tol, bool handle, bool destroy, bool squared)
{
    if (!polygon->getExteriorRing())
        return nullptr;
    // Losing the exterior ring loses the whole polygon, whereas a hole that is destroyed below is
    // merely left out of the result.
    LinearRing* exterior = cleanedRing(polygon->getExteriorRing(), tol, handle, destroy, squared);
    if (!exterior)
        return nullptr;
    Polygon* result = GeometryFactory::createPolygon(exterior, true);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        const LinearRing* hole = polygon->getInteriorRing(i);
        if (!hole)
            continue;
        if (LinearRing* cleaned = cleanedRing(hole, tol, handle, destroy, squared))
            result->addInteriorRing(cleaned, true);
    }
    return result;
}

// Checks one line (ringRules false) or ring (ringRules true).
char checkLine(const LineString* line, double tol, bool ringRules, AlgorithmVectorT<std::size_t>& out)
{
    // A missing line or a negative tolerance returns 0, the same code as a line with nothing to
    // remove.
    if (!line || tol < 0.0)
        return 0;
    const std::uint64_t n = line->getPointsCount();
    const double limit = tol * tol;
    // Rings: 2 for empty or open, 3 for fewer than four points. Lines: 2 for fewer than two
    // points, 3 for two points within the tolerance, 4 for a closed line of three points. Lines
    // with such a code are not scanned for close vertices.
    if (ringRules) {
        if (n == 0 || !line->isClosed())
            return 2;
        if (n < 4)
            return 3;
    } else {
        if (n < 2)
            return 2;
        if (n == 2 && Point::Distance(line->getPoint(0), line->getPoint(1), false) <= limit)
            return 3;
        if (n == 3 && line->isClosed())
            return 4;
    }
    // Only reports; the line stays as it is. The code below is read from out itself, so out has to
    // be empty on entry.
    markCloseVertices(line->getPoints(), limit, out);
    return out.empty() ? 0 : 1;
}

// Appends the points that densify the segment p -> q (neither end included).
void densifySegment(const Point& p, const Point& q, double step, double minFactor, double maxFactor,
    GeoVectorT<Point>& out)
{
    Point made(0.0, 0.0);
    // The new points are appended in the order the rates arrive, each placed on p to q by its
    // rate. The callback overwrites the same scratch point every time.
    densifyRates(Point::Distance(p, q, false), step, minFactor, maxFactor, [&](double rate) {
        GeometryAlgorithm::cacPointOnLine(p, q, made, rate, true, GeometryAlgorithm::GeoALG_ZERO);
        out.push_back(made);
    });
}

Polygon* densifyPolygon(const Polygon* polygon, double step, double minFactor, double maxFactor)
{
    LineString* exterior = GeometryAlgorithm::densityLineString(polygon->getExteriorRing(), step, minFactor,
        maxFactor);
    // Without a densified exterior there is no polygon; a hole that yields nothing is just skipped
    // below.
    if (!exterior)
        return nullptr;
    // The cast relies on densityLineString building a LinearRing for every source whose type is
    // not LineString.
    Polygon* result = GeometryFactory::createPolygon(static_cast<LinearRing*>(exterior), true);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        LineString* hole = GeometryAlgorithm::densityLineString(polygon->getInteriorRing(i), step, minFactor,
            maxFactor);
        if (hole)
            result->addInteriorRing(static_cast<LinearRing*>(hole), true);
    }
    return result;
}

} // namespace

bool removeCloseVertices(LineString* line, double limit)
{
    if (!line || line->getPointsCount() < 2)
        return false;
    std::vector<std::size_t> marked;
    markCloseVertices(line->getPoints(), limit, marked);
    if (marked.empty())
        return false;

    // Compacting in one sweep gives the same line as erasing the marked
    // vertices from the back, without shifting the tail once per vertex.
    GeoVectorT<Point>& points = line->getPoints();
    // Vertices before the first mark are already in place. With five vertices and marks 1 and 2,
    // vertex 3 moves to slot 1 and vertex 4 to slot 2, and everything from slot 3 on is erased.
    std::size_t write = marked.front();
    std::size_t next = 0;
    for (std::size_t read = marked.front(); read < points.size(); ++read) {
        // One cursor over the marks is enough because they are ascending and free of repeats.
        if (next < marked.size() && marked[next] == read) {
            ++next;
            continue;
        }
        points[write++] = points[read];
    }
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(write), points.end());
    return false;
}

void GeometryAlgorithm::removeRedundancyVertex(LineString* line, bool squared, double tol)
{
    if (!line)
        return;
    // squared tells that tol is already a squared distance. This form does no degeneracy check, so
    // a short line may be left with a single vertex.
    removeCloseVertices(line, squared ? tol : tol * tol);
}

char GeometryAlgorithm::removeRedundancyVertex(LineString*& line, double tol, bool handleDegenerate,
    bool destroyDegenerate, bool squared)
{
    if (!line || tol < 0.0)
        return 0;
    const double limit = squared ? tol : tol * tol;
    char code = degeneracyCode(line, limit);
    // A line that is degenerate from the start is never cleaned. Without handling it is returned
    // untouched with its code; with handling it goes straight to the destroy step.
    if (code > 0 && !handleDegenerate)
        return code;
    if (code == 0) {
        removeCloseVertices(line, limit);
        // Checked again because the cleaning itself can produce a degenerate line: x = 0, 1, 2
        // with tol 2 loses its middle vertex, and the remaining two lie within the limit, giving
        // code 2.
        code = degeneracyCode(line, limit);
        if (!handleDegenerate || code == 0)
            return code;
    }
    // Reached only for a degenerate line with handling on. The caller's pointer is cleared through
    // the reference, so it does not dangle; when destroying is off, the line survives and only the
    // code tells.
    if (destroyDegenerate) {
        GeometryFactory::destoryGeometry(line);
        line = nullptr;
    }
    return code;
}

LineString* GeometryAlgorithm::removeRedundancyVertex(const LineString* line, double tol, bool handleDegenerate,
    bool destroyDegenerate, bool squared)
{
    if (!line)
        return nullptr;
    LineString* copy = line->clone();
    // Works on the clone and drops the code, so the caller learns of a destroyed line only by the
    // null result.
    removeRedundancyVertex(copy, tol, handleDegenerate, destroyDegenerate, squared);
    return copy;
}

Geometry* GeometryAlgorithm::removeRedundancyVertex(const Geometry* geometry, double tol, bool handleDegenerate,
    bool destroyDegenerate, bool squared)
{
    if (!geometry)
        return nullptr;
    // A negative tolerance means no cleaning, and the caller still gets an object of its own.
    if (tol < 0.0)
        return geometry->clone();

    switch (geometry->getGeometryType()) {
    case GeometryType_LineString:
    case GeometryType_LinearRing:
        return removeRedundancyVertex(static_cast<const LineString*>(geometry), tol, handleDegenerate,
            destroyDegenerate, squared);
    case GeometryType_Polygon:
        return cleanedPolygon(static_cast<const Polygon*>(geometry), tol, handleDegenerate, destroyDegenerate,
            squared);
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection: {
        const GeometryType type = geometry->getGeometryType();
        const GeometryCollection* source = static_cast<const GeometryCollection*>(geometry);
        GeometryCollection* result = nullptr;
        // The result is a container of the same kind as the source, so that its members stay of
        // the kind it takes.
        if (type == GeometryType_MultiLineString)
            result = GeometryFactory::createMultiLineString();
        else if (type == GeometryType_MultiPolygon)
            result = GeometryFactory::createMultiPolygon();
        else
            result = GeometryFactory::createGeometryCollection();
        for (std::uint64_t i = 0; i < source->getCount(); ++i) {
            const Geometry* member = source->getGeometry(i);
            if (!member)
                continue;
            // Multi-line members go straight to the line overload; the others come back through
            // this method, which handles nested collections by recursion.
            Geometry* cleaned = type == GeometryType_MultiLineString
                ? removeRedundancyVertex(static_cast<const LineString*>(member), tol, handleDegenerate,
                      destroyDegenerate, squared)
                : removeRedundancyVertex(member, tol, handleDegenerate, destroyDegenerate, squared);
            if (cleaned)
                result->addGeometry(cleaned, true);
        }
        // An empty container is never returned: null is the answer both when every member vanished
        // and when the source had none.
        if (result->getCount() == 0) {
            GeometryFactory::destoryGeometry(result);
            return nullptr;
        }
        return result;
    }
    default:
        return nullptr;
    }
}

char GeometryAlgorithm::checkVertex(const LineString* line, double tol, IndexVector& out)
{
    return checkLine(line, tol, false, out);
}

char GeometryAlgorithm::checkVertex(const LinearRing* ring, double tol, IndexVector& out)
{
    return checkLine(ring, tol, true, out);
}

void GeometryAlgorithm::checkVertex(const Geometry* geometry, double tol, IndexVector& codes,
    GeoVector<const LineString*>& lines, AlgorithmVectorT<IndexVector>& indices)
{
    if (!geometry || tol < 0.0)
        return;
    GeoVector<const Geometry*> parts;
    GeometryUtil::getPureGeometry(geometry, GeometryType_LineString, parts);
    for (const Geometry* part : parts)
        lines.push_back(static_cast<const LineString*>(part));
    // Marks where plain lines end and rings begin in the list. This holds only if lines was empty
    // on entry, as the final loop also starts at its first element.
    const std::size_t lineParts = parts.size();

    GeoVector<const Geometry*> polygons;
    GeometryUtil::getPureGeometry(geometry, GeometryType_Polygon, polygons);
    for (const Geometry* part : polygons) {
        const Polygon* polygon = static_cast<const Polygon*>(part);
        if (!polygon)
            continue;
        if (polygon->getExteriorRing())
            lines.push_back(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            lines.push_back(polygon->getInteriorRing(i));
    }

    // codes and indices each get one entry per element of lines, including those with nothing to
    // report, so the three lists can be read side by side by index.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        IndexVector found;
        codes.push_back(static_cast<std::size_t>(checkLine(lines[k], tol, k >= lineParts, found)));
        indices.push_back(found);
    }
}

bool GeometryAlgorithm::densityLineString(const LineString* line, double step, double minFactor, double maxFactor,
    GeoVector<Point>& points)
{
    // Cleared before the checks, so a failed call leaves an empty list and no earlier points.
    points.clear();
    if (!line || line->getPointsCount() < 2)
        return false;
    // Without a usable step the line supplies its own. Should that be zero as well, the source
    // vertices are copied and nothing is inserted.
    if (step <= 0.0)
        step = cacMinLengthInLineString(line, 2);

    const GeoVector<Point>& source = line->getPoints();
    // Room for exactly the points the line gets, counted up front: the
    // list is neither copied as it grows nor left with room it never fills
    // (the densified sources of a merge stay for all of it, and a bound of
    // length / step + 1 a segment gave them a quarter more than they held).
    // Far too many (a tiny step) are left to grow as they come.
    double room = static_cast<double>(source.size());
    if (step != 0.0) {
        for (std::size_t k = 0; k + 1 < source.size(); ++k)
            room += densifyCount(Point::Distance(source[k], source[k + 1], false), step, minFactor, maxFactor);
    }
    points.reserve(room < 16777216.0 ? static_cast<std::size_t>(room) : source.size());
    // Each segment contributes its start and its inner points, and the last vertex follows after
    // the loop, so a vertex shared by two segments is written once. Three source points with 4 and
    // 2 insertions give 3 + 4 + 2 = 9.
    for (std::size_t k = 0; k + 1 < source.size(); ++k) {
        points.push_back(source[k]);
        if (step != 0.0)
            densifySegment(source[k], source[k + 1], step, minFactor, maxFactor, points);
    }
    points.push_back(source.back());
    return true;
}

LineString* GeometryAlgorithm::densityLineString(const LineString* line, double step, double minFactor,
    double maxFactor)
{
    GeoVector<Point> points;
    if (!densityLineString(line, step, minFactor, maxFactor, points))
        return nullptr;

    // Everything not typed as a LineString is rebuilt as a ring, which callers rely on when they
    // cast the result.
    if (line->getGeometryType() == GeometryType_LineString)
        return GeometryFactory::createLineString(std::move(points));
    return GeometryFactory::createLinearRing(std::move(points));
}

Geometry* GeometryAlgorithm::densityGeometry(const Geometry* geometry, double step, double minFactor,
    double maxFactor, char mode)
{
    if (!geometry)
        return nullptr;
    const GeometryType type = geometry->getGeometryType();
    // The cast makes the test independent of whether char is signed. With mode 127 a step of zero
    // or less passes through, and each line then measures its own step; with other modes one step
    // is measured over the whole geometry and shared by its parts.
    if (static_cast<signed char>(mode) < 127 && step <= 0.0) {
        const bool measured = type == GeometryType_LineString || type == GeometryType_LinearRing
            || type == GeometryType_Polygon || type == GeometryType_MultiLineString
            || type == GeometryType_MultiPolygon || type == GeometryType_GeometryCollection;
        step = measured ? cacMinLengthInGeometry(geometry, 2) : 0.0;
    }

    switch (type) {
    case GeometryType_LineString:
    case GeometryType_LinearRing:
        return densityLineString(static_cast<const LineString*>(geometry), step, minFactor, maxFactor);
    case GeometryType_Polygon:
        return densifyPolygon(static_cast<const Polygon*>(geometry), step, minFactor, maxFactor);
    case GeometryType_MultiLineString: {
        const MultiLineString* source = static_cast<const MultiLineString*>(geometry);
        MultiLineString* result = GeometryFactory::createMultiLineString();
        for (std::uint64_t i = 0; i < source->getCount(); ++i) {
            // Members that cannot be densified are dropped, so the result may hold fewer than the
            // source. Unlike the vertex removal, an empty container is returned as it is.
            if (LineString* dense = densityLineString(source->getLineString(i), step, minFactor, maxFactor))
                result->addLineString(dense, true);
        }
        return result;
    }
    case GeometryType_MultiPolygon: {
        const MultiPolygon* source = static_cast<const MultiPolygon*>(geometry);
        MultiPolygon* result = GeometryFactory::createMultiPolygon();
        for (std::uint64_t i = 0; i < source->getCount(); ++i) {
            const Polygon* polygon = source->getPolygon(i);
            if (!polygon)
                continue;
            if (Polygon* dense = densifyPolygon(polygon, step, minFactor, maxFactor))
                result->addPolygon(dense, true);
        }
        return result;
    }
    default:
        // Kinds without a case here, points and general collections among them, give null.
        return nullptr;
    }
}

} // namespace Algorithm
} // namespace Vel
