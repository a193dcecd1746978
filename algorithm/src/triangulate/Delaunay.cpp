#include <Algorithm/triangulate/Delaunay.h>

#include "triangulate/LargestTriangle.h"
#include "triangulate/LargestTriangleChoice.h"
#include "triangulate/RingTriangulation.h"
#include "triangulate/TriangleCornersArea.h"
#include "triangulate/TriangulationAdapter.h"
#include "index/LargeTableAllocator.h"

#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::Point;
using Geometries::PointZ;

struct Delaunay::DelaunayData {
    GeoVectorT<Point> holePoints;
    DelaunayTriangulation result;
    bool flatLists = false;
    // The engine's input and output, kept from run to run so that a run
    // reuses the lists of the one before.
    TriangulationInput input;
    TriangulationOutput output;
    // Why the last run failed (see getLastMessage).
    std::string lastMessage;
};

namespace {

// Above this many coordinates the engine's input and output are freed after
// a run.
const std::size_t kKeptInputValues = 1 << 16;

// The switch strings of the types 0 to 6.
const char* const TYPE_SWITCHES[] = {"nzQ", "pcnzQ", "pnzQ", "pDnzQ", "DnzQ", "pDcnzQ", "spcnzQ"};

bool selectSwitches(Delaunay::DelaunayType type, const char* text, TriangulationSwitches& switches)
{
    const int value = static_cast<int>(type);
    if (value >= 0 && value <= 6)
        return TriangulationSwitches::parse(TYPE_SWITCHES[value], switches);
    if (value == Delaunay::DelaunayType_Switches)
        return TriangulationSwitches::parse(text ? text : "nzQ", switches);
    return false;
}

template <class P>
bool allFinite(const GeoVectorT<P>& points)
{
    for (const P& p : points) {
        if (!std::isfinite(p.getX()) || !std::isfinite(p.getY()))
            return false;
    }
    return true;
}

// Keeps the first point of every group of coincident points and renames
// the constraint indices, from the merged position of every input index.
template <class P>
void applyMerge(const std::vector<std::size_t>& positions, GeoVectorT<P>& points, Delaunay::IndexLists& lines)
{
    const std::size_t count = points.size();
    // In place: a survivor never moves towards the end, and the list keeps
    // its room for the points a run adds after the survivors (a list made
    // anew would be new memory, and the added points would make it grow
    // into newer).
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (positions[i] == kept) {
            if (kept != i)
                points[kept] = points[i];
            ++kept;
        }
    }
    points.resize(kept);
    for (Delaunay::IndexList& line : lines) {
        for (unsigned long long& index : line) {
            if (index < count)
                index = positions[index];
        }
    }
}

// Reduces every group of exactly coincident points to its first member and
// renames the constraint indices to the survivors' new positions, for the
// runs that do not reach the engine (which merges as it inserts). Indices
// past the end of the list are left as they are.
template <class P>
void mergeCoincidentPoints(GeoVectorT<P>& points, Delaunay::IndexLists& lines)
{
    const std::size_t count = points.size();
    struct Key {
        double x;
        double y;
        std::size_t index;
    };
    std::vector<Key> keys(count);
    for (std::size_t i = 0; i < count; ++i)
        keys[i] = Key{points[i].getX(), points[i].getY(), i};
    // Stable: within a group the lowest index comes first and survives.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });

    std::vector<std::size_t> survivor(count);
    bool merged = false;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && keys[k].x == keys[k - 1].x && keys[k].y == keys[k - 1].y) {
            survivor[keys[k].index] = survivor[keys[k - 1].index];
            merged = true;
        } else {
            survivor[keys[k].index] = keys[k].index;
        }
    }
    if (!merged)
        return;
    std::vector<std::size_t> positions(count);
    std::size_t next = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (survivor[i] == i)
            positions[i] = next++;
    }
    for (std::size_t i = 0; i < count; ++i)
        positions[i] = positions[survivor[i]];
    applyMerge(positions, points, lines);
}

template <class P>
void fillPoints(const GeoVectorT<P>& points, TriangulationInput& input)
{
    input.xy.reserve(2 * points.size());
    LargeTableBlocks::adviseRoomHugePages(input.xy);
    // Sized once and written in place: a push of each value, which the
    // compiler leaves as a call, tests the room at every one of them.
    input.xy.resize(2 * points.size());
    double* const xy = input.xy.data();
    for (std::size_t i = 0; i < points.size(); ++i) {
        xy[2 * i] = points[i].getX();
        xy[2 * i + 1] = points[i].getY();
    }
}

// Each pair of consecutive indices that differ is one segment.
void collectSegments(const Delaunay::IndexLists& lines, std::vector<std::size_t>& segments)
{
    // Room for a segment between every two consecutive indices, made once.
    std::size_t most = segments.size();
    for (const Delaunay::IndexList& line : lines)
        most += line.size() > 1 ? 2 * (line.size() - 1) : 0;
    segments.reserve(most);
    LargeTableBlocks::adviseRoomHugePages(segments);
    for (const Delaunay::IndexList& line : lines) {
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (line[i - 1] != line[i]) {
                segments.push_back(static_cast<std::size_t>(line[i - 1]));
                segments.push_back(static_cast<std::size_t>(line[i]));
            }
        }
    }
}

void readOutput(TriangulationOutput& output, Delaunay::DelaunayTriangulation& r)
{
    const std::size_t added = output.addedXY.size() / 2;
    // Grown once, to exactly what the list takes.
    if (!r.pointZs.empty())
        r.pointZs.reserve(r.pointZs.size() + added);
    else
        r.points.reserve(r.points.size() + added);
    for (std::size_t i = 0; i < added; ++i) {
        const double x = output.addedXY[2 * i];
        const double y = output.addedXY[2 * i + 1];
        if (!r.pointZs.empty())
            r.pointZs.push_back(PointZ(x, y, output.addedAttributes[i]));
        else
            r.points.push_back(Point(x, y));
    }
    // The record was emptied at the start of the run; swapped, the output
    // keeps its emptied lists for the next run.
    static_assert(TriangulationOutput::FLAT_NONE == Delaunay::FLAT_NO_NEIGHBOR,
                  "the flat lists are swapped in with their mark for no neighbour");
    if (output.flatLists) {
        r.triangleCount = static_cast<long long>(output.flatTriangles.size() / 3);
        std::swap(r.flatTriangles, output.flatTriangles);
        std::swap(r.flatNeighbors, output.flatNeighbours);
        std::swap(r.flatEdgeMarks, output.flatEdgeMarks);
    } else {
        r.triangleCount = static_cast<long long>(output.triangles.size());
        std::swap(r.triangles, output.triangles);
        std::swap(r.neighbors, output.neighbours);
    }
    r.constrainLines.clear();
    if (!output.segments.empty()) {
        r.constrainLines.resize(1);
        Delaunay::IndexList& segments = r.constrainLines.back();
        segments.resize(output.segments.size());
        for (std::size_t k = 0; k < output.segments.size(); ++k)
            segments[k] = static_cast<unsigned long long>(output.segments[k]);
    }
}

} // namespace

// ---- The record -----------------------------------------------------------

Delaunay::DelaunayTriangulation::DelaunayTriangulation() : triangleCount(0) {}

Delaunay::DelaunayTriangulation::DelaunayTriangulation(const DelaunayTriangulation& other) = default;

Delaunay::DelaunayTriangulation::DelaunayTriangulation(DelaunayTriangulation&& other)
    : triangleCount(other.triangleCount),
      triangles(std::move(other.triangles)),
      neighbors(std::move(other.neighbors)),
      flatTriangles(std::move(other.flatTriangles)),
      flatNeighbors(std::move(other.flatNeighbors)),
      flatEdgeMarks(std::move(other.flatEdgeMarks)),
      constrainLines(std::move(other.constrainLines)),
      points(std::move(other.points)),
      pointZs(std::move(other.pointZs))
{
    other.triangleCount = 0;
}

Delaunay::DelaunayTriangulation& Delaunay::DelaunayTriangulation::operator=(const DelaunayTriangulation& other) =
    default;

Delaunay::DelaunayTriangulation::~DelaunayTriangulation() {}

// ---- Construction -----------------------------------------------------------

Delaunay::Delaunay() : m_data(std::make_unique<DelaunayData>()) {}

Delaunay::Delaunay(const GeoVectorT<Point>& points) : Delaunay()
{
    addPoints(points);
}

Delaunay::Delaunay(const GeoVectorT<Point>& points, const IndexLists& lines) : Delaunay()
{
    addPoints(points);
    addConstrainLine(lines);
}

Delaunay::Delaunay(const GeoVectorT<PointZ>& points) : Delaunay()
{
    addPoints(points);
}

Delaunay::Delaunay(const GeoVectorT<PointZ>& points, const IndexLists& lines) : Delaunay()
{
    addPoints(points);
    addConstrainLine(lines);
}

Delaunay::Delaunay(const Geometries::Polygon* polygon) : Delaunay()
{
    addPolygon(polygon, -1.0, true, false);
}

Delaunay::Delaunay(const Geometries::LinearRing* ring) : Delaunay()
{
    addLinearRing(ring, -1.0, true);
}

Delaunay::Delaunay(const Geometries::LineString* line) : Delaunay()
{
    addLineString(line, -1.0, true);
}

Delaunay::~Delaunay() = default;

Delaunay* Delaunay::create()
{
    return new Delaunay();
}

void Delaunay::destroy(Delaunay*& delaunay)
{
    delete delaunay;
    delaunay = nullptr;
}

// ---- Input ----------------------------------------------------------------

void Delaunay::addPoints(const GeoVectorT<Point>& points)
{
    GeoVectorT<Point>& list = m_data->result.points;
    list.reserve(list.size() + points.size());
    for (const Point& p : points)
        list.push_back(Point(p.getX(), p.getY()));
}

void Delaunay::addPoints(const GeoVectorT<PointZ>& points)
{
    GeoVectorT<PointZ>& list = m_data->result.pointZs;
    list.reserve(list.size() + points.size());
    for (const PointZ& p : points)
        list.push_back(p);
}

void Delaunay::addConstrainLine(const IndexLists& lines)
{
    for (const IndexList& line : lines)
        m_data->result.constrainLines.push_back(line);
}

// Appends each point to the list the value selects and its index to the
// index list. Indices continue the plain list when it holds points, else
// the attributed list.
template <class Iterator>
void Delaunay::collectPoints(Iterator first, Iterator last, double value, IndexList& indices)
{
    DelaunayTriangulation& r = m_data->result;
    unsigned long long next = r.points.empty() ? r.pointZs.size() : r.points.size();
    for (Iterator it = first; it != last; ++it) {
        if (value == -1.0)
            r.points.push_back(Point(it->getX(), it->getY()));
        else
            r.pointZs.push_back(PointZ(it->getX(), it->getY(), value));
        indices.push_back(next++);
    }
}

void Delaunay::addPoint(const Point& point, double value)
{
    IndexList indices;
    collectPoints(&point, &point + 1, value, indices);
}

void Delaunay::addMultiPoint(const Geometries::MultiPoint* points, double value)
{
    if (!points)
        return;
    for (std::uint64_t i = 0; i < points->getCount(); ++i) {
        if (points->getGeometry(i))
            addPoint(points->getPoint(i), value);
    }
}

void Delaunay::addLineString(const Geometries::LineString* line, double value, bool constrained)
{
    if (!line)
        return;
    IndexList indices;
    collectPoints(line->begin(), line->end(), value, indices);
    if (constrained)
        m_data->result.constrainLines.push_back(indices);
}

void Delaunay::addLinearRing(const Geometries::LinearRing* ring, double value, bool constrained)
{
    if (!ring || ring->isEmpty())
        return;
    // The closing copy of the first vertex is not added. A ring that was
    // never closed keeps its last vertex; its line still closes on the first.
    const std::uint64_t count = ring->getPointsCount();
    const bool closed = count >= 2 && ring->getStart() == ring->getEnd();
    IndexList indices;
    indices.reserve(count + 1);
    collectPoints(ring->begin(), closed ? ring->end() - 1 : ring->end(), value, indices);
    indices.push_back(indices.front());
    if (constrained) {
        IndexLists& lines = m_data->result.constrainLines;
        lines.resize(lines.size() + 1);
        lines.back() = std::move(indices);
    }
}

void Delaunay::addMultiLineString(const Geometries::MultiLineString* lines, double value, bool constrained)
{
    if (!lines)
        return;
    for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
        const Geometries::LineString* line = lines->getLineString(i);
        if (line)
            addLineString(line, value, constrained);
    }
}

void Delaunay::addPolygon(const Geometries::Polygon* polygon, double value, bool constrained, bool holes)
{
    if (!polygon)
        return;
    // A polygon that starts the input takes the room of its points at once
    // (later ones let the list grow as it does).
    DelaunayTriangulation& r = m_data->result;
    if (r.points.empty() && r.pointZs.empty()) {
        std::uint64_t count = polygon->getExteriorRing() ? polygon->getExteriorRing()->getPointsCount() : 0;
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            count += polygon->getInteriorRing(i) ? polygon->getInteriorRing(i)->getPointsCount() : 0;
        if (value == -1.0)
            r.points.reserve(count);
        else
            r.pointZs.reserve(count);
    }
    addLinearRing(polygon->getExteriorRing(), value, constrained);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        addLinearRing(polygon->getInteriorRing(i), value, constrained);
    if (!holes)
        return;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        Point holePoint;
        if (cacLinearRingHolePoint(polygon->getInteriorRing(i), holePoint))
            m_data->holePoints.push_back(holePoint);
    }
}

void Delaunay::addMultiPolygon(const Geometries::MultiPolygon* polygons, double value, bool constrained,
                               bool holes)
{
    if (!polygons)
        return;
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
        const Geometries::Polygon* polygon = polygons->getPolygon(i);
        if (polygon)
            addPolygon(polygon, value, constrained, holes);
    }
}

void Delaunay::addGeometry(const Geometries::Geometry* geometry, double value, bool constrained, bool holes)
{
    if (!geometry)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
        addPoint(*static_cast<const Point*>(geometry), value);
        break;
    case Geometries::GeometryType_LineString:
        addLineString(static_cast<const Geometries::LineString*>(geometry), value, constrained);
        break;
    case Geometries::GeometryType_LinearRing:
        addLinearRing(static_cast<const Geometries::LinearRing*>(geometry), value, constrained);
        break;
    case Geometries::GeometryType_Polygon:
        addPolygon(static_cast<const Geometries::Polygon*>(geometry), value, constrained, holes);
        break;
    case Geometries::GeometryType_MultiPoint:
        addMultiPoint(static_cast<const Geometries::MultiPoint*>(geometry), value);
        break;
    case Geometries::GeometryType_MultiLineString:
        addMultiLineString(static_cast<const Geometries::MultiLineString*>(geometry), value, constrained);
        break;
    case Geometries::GeometryType_MultiPolygon:
        addMultiPolygon(static_cast<const Geometries::MultiPolygon*>(geometry), value, constrained, holes);
        break;
    case Geometries::GeometryType_GeometryCollection: {
        const Geometries::GeometryCollection* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            addGeometry(collection->getGeometry(i), value, constrained, holes);
        break;
    }
    default:
        break;
    }
}

unsigned long long Delaunay::countGeometryPoints(const Geometries::Geometry* geometry)
{
    if (!geometry)
        return 0;
    const auto ringPoints = [](const Geometries::LinearRing* ring) -> unsigned long long {
        if (!ring || ring->isEmpty())
            return 0;
        const std::uint64_t count = ring->getPointsCount();
        return count >= 2 && ring->getStart() == ring->getEnd() ? count - 1 : count;
    };
    const auto polygonPoints = [&ringPoints](const Geometries::Polygon* polygon) -> unsigned long long {
        if (!polygon)
            return 0;
        unsigned long long count = ringPoints(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            count += ringPoints(polygon->getInteriorRing(i));
        return count;
    };
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
        return 1;
    case Geometries::GeometryType_LineString:
        return static_cast<const Geometries::LineString*>(geometry)->getPointsCount();
    case Geometries::GeometryType_LinearRing:
        return ringPoints(static_cast<const Geometries::LinearRing*>(geometry));
    case Geometries::GeometryType_Polygon:
        return polygonPoints(static_cast<const Geometries::Polygon*>(geometry));
    case Geometries::GeometryType_MultiPoint: {
        const auto* points = static_cast<const Geometries::MultiPoint*>(geometry);
        unsigned long long count = 0;
        for (std::uint64_t i = 0; i < points->getCount(); ++i)
            count += points->getGeometry(i) ? 1 : 0;
        return count;
    }
    case Geometries::GeometryType_MultiLineString: {
        const auto* lines = static_cast<const Geometries::MultiLineString*>(geometry);
        unsigned long long count = 0;
        for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
            if (const Geometries::LineString* line = lines->getLineString(i))
                count += line->getPointsCount();
        }
        return count;
    }
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        unsigned long long count = 0;
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            count += countGeometryPoints(collection->getGeometry(i));
        return count;
    }
    default:
        return 0;
    }
}

void Delaunay::reservePoints(unsigned long long count, double value)
{
    DelaunayTriangulation& r = m_data->result;
    // The lists are then filled from end to end.
    if (value == -1.0) {
        r.points.reserve(r.points.size() + count);
        LargeTableBlocks::adviseRoomHugePages(r.points);
    } else {
        r.pointZs.reserve(r.pointZs.size() + count);
        LargeTableBlocks::adviseRoomHugePages(r.pointZs);
    }
}

// ---- Run --------------------------------------------------------------------

void Delaunay::buildDelaunayTriangulation(DelaunayType type, const char* switches)
{
    DelaunayTriangulation& r = m_data->result;
    m_data->lastMessage.clear();
    if (r.points.empty() && r.pointZs.empty())
        return;
    // Triangles of an earlier run would name points that the duplicate
    // merge below may renumber or remove.
    r.triangles.clear();
    r.neighbors.clear();
    r.flatTriangles.clear();
    r.flatNeighbors.clear();
    r.flatEdgeMarks.clear();
    r.triangleCount = 0;
    // One run triangulates one list: indices into the plain list would be
    // read against the attributed one.
    if (!r.points.empty() && !r.pointZs.empty()) {
        m_data->lastMessage = "triangulation: points with and without attribute in one run";
        return;
    }
    const bool attributed = !r.pointZs.empty();
    if (attributed ? !allFinite(r.pointZs) : !allFinite(r.points)) {
        m_data->lastMessage = "triangulation: an input point has a coordinate that is not finite";
        return;
    }
    if (!allFinite(m_data->holePoints)) {
        m_data->lastMessage = "triangulation: a hole point has a coordinate that is not finite";
        return;
    }

    TriangulationSwitches chosen;
    const bool runs = selectSwitches(type, switches, chosen);
    const std::size_t count = attributed ? r.pointZs.size() : r.points.size();
    if (!runs || count < 3) {
        if (attributed)
            mergeCoincidentPoints(r.pointZs, r.constrainLines);
        else
            mergeCoincidentPoints(r.points, r.constrainLines);
        const std::size_t merged = attributed ? r.pointZs.size() : r.points.size();
        // Three points or more reach the generator; an unknown type gives
        // an empty result, whose segment list replaces the lines.
        if (merged >= 3)
            r.constrainLines.clear();
        return;
    }

    // The engine merges coincident points as it inserts them.
    TriangulationInput& input = m_data->input;
    input.xy.clear();
    input.attributes.clear();
    input.segments.clear();
    input.holes.clear();
    if (attributed) {
        fillPoints(r.pointZs, input);
        input.attributes.reserve(r.pointZs.size());
        LargeTableBlocks::adviseRoomHugePages(input.attributes);
        for (const PointZ& p : r.pointZs)
            input.attributes.push_back(p.getZ());
    } else {
        fillPoints(r.points, input);
    }
    collectSegments(r.constrainLines, input.segments);
    if (type == DelaunayType_Constrained || type == DelaunayType_Conforming) {
        for (const Point& p : m_data->holePoints) {
            input.holes.push_back(p.getX());
            input.holes.push_back(p.getY());
        }
    }
    TriangulationOutput& output = m_data->output;
    output.flatLists = m_data->flatLists;
    TriangulationAdapter adapter;
    if (!adapter.triangulate(input, chosen, output))
        m_data->lastMessage = adapter.getLastMessage();
    // A run of three points or more replaces the lines by its segments: only
    // a smaller run keeps them, renamed.
    Delaunay::IndexLists unused;
    Delaunay::IndexLists& renamed = output.pointCount >= 3 ? unused : r.constrainLines;
    if (!output.positions.empty()) {
        if (attributed)
            applyMerge(output.positions, r.pointZs, renamed);
        else
            applyMerge(output.positions, r.points, renamed);
    }
    if (output.pointCount >= 3)
        readOutput(output, r);
    // Only the lists of small runs are worth keeping.
    if (input.xy.size() > kKeptInputValues) {
        input = TriangulationInput();
        output = TriangulationOutput();
    }
}

void Delaunay::setFlatLists(bool flat)
{
    m_data->flatLists = flat;
}

const Delaunay::DelaunayTriangulation* Delaunay::getDelaunayTriangulation() const
{
    return &m_data->result;
}

const std::string& Delaunay::getLastMessage() const
{
    return m_data->lastMessage;
}

void Delaunay::releaseTriangles()
{
    DelaunayTriangulation& r = m_data->result;
    // Assigned empty lists, which hold no room, rather than cleared.
    r.triangles = IndexLists();
    r.neighbors = IndexLists();
    FlatIndexList().swap(r.flatTriangles);
    FlatIndexList().swap(r.flatNeighbors);
    std::vector<unsigned char>().swap(r.flatEdgeMarks);
    r.triangleCount = 0;
}

void Delaunay::releaseSegments()
{
    m_data->result.constrainLines = IndexLists();
}

void Delaunay::releasePoints()
{
    DelaunayTriangulation& r = m_data->result;
    // Assigned empty lists, which hold no room, rather than cleared.
    r.points = GeoVectorT<Point>();
    r.pointZs = GeoVectorT<PointZ>();
}

void Delaunay::clearData()
{
    DelaunayTriangulation& r = m_data->result;
    r.points.clear();
    r.pointZs.clear();
    r.constrainLines.clear();
    r.triangles.clear();
    r.neighbors.clear();
    r.flatTriangles.clear();
    r.flatNeighbors.clear();
    r.flatEdgeMarks.clear();
    r.triangleCount = 0;
    m_data->holePoints.clear();
}

// ---- Triangle measures and hole points --------------------------------------

namespace {

// The corner points of triangle t in the list the run used; false when the
// triangle or one of its corners does not exist.
bool triangleCorners(unsigned long long t, const Delaunay& delaunay, Point corners[3])
{
    const Delaunay::DelaunayTriangulation* r = delaunay.getDelaunayTriangulation();
    const bool flat = r->triangles.empty() && !r->flatTriangles.empty();
    if (flat ? t >= r->flatTriangles.size() / 3 : t >= r->triangles.size() || r->triangles[t].size() != 3)
        return false;
    const bool attributed = r->points.empty();
    const std::size_t count = attributed ? r->pointZs.size() : r->points.size();
    for (int i = 0; i < 3; ++i) {
        const unsigned long long index = flat ? r->flatTriangles[3 * t + i] : r->triangles[t][i];
        if (index >= count)
            return false;
        const Point& p = attributed ? static_cast<const Point&>(r->pointZs[index]) : r->points[index];
        corners[i] = Point(p.getX(), p.getY());
    }
    return true;
}

} // namespace

double cacDelaunayTriangleArea(unsigned long long t, const Delaunay& delaunay)
{
    Point corners[3];
    if (!triangleCorners(t, delaunay, corners))
        return 0.0;
    return cacTriangleCornersArea(corners);
}

Point* cacDelaunayTriangleCenter(unsigned long long t, const Delaunay& delaunay)
{
    Point corners[3];
    if (!triangleCorners(t, delaunay, corners))
        return nullptr;
    return new Point((corners[0].getX() + corners[1].getX() + corners[2].getX()) / 3.0,
                     (corners[0].getY() + corners[1].getY() + corners[2].getY()) / 3.0);
}

bool cacLinearRingHolePoint(const Geometries::LinearRing* ring, Point& point)
{
    if (!ring || ring->getPointsCount() < 4)
        return false;
    if (ring->getPointsCount() == 4) {
        const Point& a = ring->getPoint(0);
        const Point& b = ring->getPoint(1);
        const Point& c = ring->getPoint(2);
        point = Point((a.getX() + b.getX() + c.getX()) / 3.0, (a.getY() + b.getY() + c.getY()) / 3.0);
        return true;
    }
    return cacLargestTriangleCenter(ring, point);
}

// ---- The largest triangle's centroid ----------------------------------------

namespace {

// The ring's points as Delaunay::addLinearRing gives them: the closing copy
// of the first vertex is left out.
void appendRing(const Geometries::LinearRing* ring, TriangulationInput& input)
{
    if (!ring || ring->isEmpty())
        return;
    const std::uint64_t count = ring->getPointsCount();
    const bool closed = count >= 2 && ring->getStart() == ring->getEnd();
    const std::uint64_t kept = closed ? count - 1 : count;
    const std::size_t first = input.xy.size() / 2;
    // Sized once and written in place.
    input.xy.resize(input.xy.size() + 2 * static_cast<std::size_t>(kept));
    double* xy = input.xy.data() + 2 * first;
    for (std::uint64_t i = 0; i < kept; ++i) {
        const Point& p = ring->getPoint(i);
        xy[2 * i] = p.getX();
        xy[2 * i + 1] = p.getY();
    }
}

// The rings' closing segments as the run's segment collection gives them,
// every ring of two points or more closing on its first point. Only the
// engine reads them: written when a polygon goes to it.
void appendRingSegments(const std::vector<std::size_t>& ringEnds, TriangulationInput& input)
{
    std::size_t first = 0;
    for (const std::size_t end : ringEnds) {
        if (end > first + 1) {
            const std::size_t at = input.segments.size();
            input.segments.resize(at + 2 * (end - first));
            std::size_t* segment = input.segments.data() + at;
            for (std::size_t i = first; i + 1 < end; ++i) {
                *segment++ = i;
                *segment++ = i + 1;
            }
            segment[0] = end - 1;
            segment[1] = first;
        }
        first = end;
    }
}

// The triangles of a polygon come from its own triangulation where that
// vouches for them: the same triangles as the engine's, made several times
// quicker. ringEnds: where each ring's points end in the input.
bool ownCornersCenter(const TriangulationInput& input, const std::vector<std::size_t>& ringEnds, Point& center)
{
    if (input.holes.size() != 2 * (ringEnds.size() - 1))
        return false;
    thread_local std::vector<std::uint32_t> triangles;
    if (!triangulateSimpleRings(input.xy.data(), ringEnds.data(), ringEnds.size(), input.holes.data(), triangles))
        return false;
    const double* xy = input.xy.data();
    LargestTriangleChoice choice;
    for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
        const double* a = xy + 2 * triangles[k];
        const double* b = xy + 2 * triangles[k + 1];
        const double* c = xy + 2 * triangles[k + 2];
        choice.offer(a[0], a[1], b[0], b[1], c[0], c[1]);
    }
    if (!choice.any())
        return false;
    center = choice.center();
    return true;
}

bool largestCornersCenter(const TriangulationInput& input, Point& center)
{
    // Fewer points never reach the engine.
    if (input.xy.size() < 6)
        return false;
    TriangulationSwitches switches;
    if (!selectSwitches(Delaunay::DelaunayType_Constrained, nullptr, switches))
        return false;
    // Kept from call to call: a run empties it first and refills its lists
    // (freed after a large run, as the Delaunay object does).
    thread_local TriangulationOutput output;
    if (output.cornerXY.size() > kKeptInputValues)
        output = TriangulationOutput();
    output.cornersOnly = true;
    TriangulationAdapter adapter;
    if (!adapter.triangulate(input, switches, output) || output.pointCount < 3 || output.cornerXY.empty())
        return false;
    const std::vector<double>& xy = output.cornerXY;
    LargestTriangleChoice choice;
    for (std::size_t k = 0; k + 5 < xy.size(); k += 6)
        choice.offer(xy[k], xy[k + 1], xy[k + 2], xy[k + 3], xy[k + 4], xy[k + 5]);
    center = choice.center();
    if (xy.size() > kKeptInputValues)
        output = TriangulationOutput();
    return true;
}

// Starts the kept input of a run anew, freeing it when the last run was
// large.
void resetInput(TriangulationInput& input)
{
    if (input.xy.size() > kKeptInputValues) {
        input = TriangulationInput();
        return;
    }
    input.xy.clear();
    input.attributes.clear();
    input.segments.clear();
    input.holes.clear();
}

} // namespace

bool cacLargestTriangleCenter(const Geometries::Polygon* polygon, bool holes, Point& center)
{
    if (!polygon)
        return false;
    // Kept from call to call (the hole points below use their own).
    thread_local TriangulationInput input;
    thread_local std::vector<std::size_t> ringEnds;
    resetInput(input);
    ringEnds.clear();
    appendRing(polygon->getExteriorRing(), input);
    ringEnds.push_back(input.xy.size() / 2);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        appendRing(polygon->getInteriorRing(i), input);
        ringEnds.push_back(input.xy.size() / 2);
    }
    if (holes) {
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
            Point holePoint;
            if (cacLinearRingHolePoint(polygon->getInteriorRing(i), holePoint)) {
                input.holes.push_back(holePoint.getX());
                input.holes.push_back(holePoint.getY());
            }
        }
    }
    // Without the hole points the holes stay meshed: the engine's alone.
    if ((holes || ringEnds.size() == 1) && ownCornersCenter(input, ringEnds, center))
        return true;
    appendRingSegments(ringEnds, input);
    return largestCornersCenter(input, center);
}

bool cacLargestTriangleCenter(const Geometries::LinearRing* ring, Point& center)
{
    thread_local TriangulationInput input;
    thread_local std::vector<std::size_t> ringEnds;
    resetInput(input);
    appendRing(ring, input);
    ringEnds.assign(1, input.xy.size() / 2);
    if (ownCornersCenter(input, ringEnds, center))
        return true;
    appendRingSegments(ringEnds, input);
    return largestCornersCenter(input, center);
}

} // namespace Algorithm
} // namespace Vel
