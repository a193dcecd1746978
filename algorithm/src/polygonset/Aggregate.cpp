/*
 * Grows, shrinks and unites a set of geometries through PolygonSetOperator and can track which
 * source indices went into each result. The expand and merge methods read m_results if there are
 * any, else m_sources, and put their output in m_results, so calls chain; expandShrink relies on
 * this. Index lists run parallel to the geometry vectors. The keep-attribute variants rebuild
 * them, and use PolygonLocator to match inputs with results where shapes may have fused. The
 * aggregate owns the geometries in both vectors. Distance and vertex count must be set before
 * points are added, because addGeometry turns points into polygons at once.
 */
#include <Algorithm/polygonset/Aggregate.h>

#include <algorithm>
#include <cmath>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <Mathematics/Matrix3T.h>

#include "polygonset/PolygonLocator.h"

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryFactory;
using Geometries::GeometryType;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Handed to each operator by configure, so expanding and merging work at the same precision.
const int Precision = 9;

// Runs counterclockwise from the lower left corner and repeats that corner at the end to close the
// ring.
Polygon* rectangle(double minX, double minY, double maxX, double maxY)
{
    GeoVectorT<Point> ring;
    ring.push_back(Point(minX, minY));
    ring.push_back(Point(maxX, minY));
    ring.push_back(Point(maxX, maxY));
    ring.push_back(Point(minX, maxY));
    ring.push_back(Point(minX, minY));
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(ring)), true);
}

// The polygon that stands in for a point: the square of half-side d for 4
// vertices, else a regular n-gon of radius d starting east of the point.
Polygon* pointPolygon(const Point& p, double d, std::size_t n)
{
    // Four vertices need their own case: the loop below would put them east, north, west and
    // south, a diamond instead of the axis-parallel square. With d = 2 around (10, 10) the square
    // spans 8 to 12 on both axes.
    if (n <= 4)
        return rectangle(p.getX() - d, p.getY() - d, p.getX() + d, p.getY() + d);
    const double pi = 3.141592653589793238;
    GeoVectorT<Point> ring;
    ring.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        // With n = 8, step i = 2 gives theta = pi / 2, the vertex straight north of the point.
        const double theta = static_cast<double>(i) * 2.0 * pi / static_cast<double>(n);
        ring.push_back(Point(p.getX() + d * std::cos(theta), p.getY() + d * std::sin(theta)));
    }
    // Copying the first vertex closes the ring exactly; computing it again at a full turn could
    // differ by a rounding error.
    ring.push_back(Point(ring[0]));
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(ring)), true);
}

// Sorting comes first because std::unique drops only neighboring duplicates: {3, 1, 3} becomes {1,
// 3}. The argument is taken by value so that callers can move their list in.
GeoVectorT<int> sortedSet(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    GeoVectorT<int> out;
    for (int v : values)
        out.push_back(v);
    return out;
}

// Points that lie in the interior of whatever a grown or united geometry
// becomes: an interior point of every polygon; with lines counted (growing
// only), the first vertex of every line, and of polygons without area.
void representativePoints(const Geometry* geometry, bool linesCount, std::vector<Point>& points)
{
    if (!geometry)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon: {
        const Polygon* polygon = static_cast<const Polygon*>(geometry);
        double x = 0.0, y = 0.0;
        // interiorPoint fails on a polygon without area. When growing, such a polygon acts like a
        // line, and its first vertex ends up inside the grown shape.
        if (PolygonLocator::interiorPoint(*polygon, x, y))
            points.push_back(Point(x, y));
        else if (linesCount && polygon->getExteriorRing() && !polygon->getExteriorRing()->isEmpty())
            points.push_back(polygon->getExteriorRing()->getStart());
        break;
    }
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing: {
        const LineString* line = static_cast<const LineString*>(geometry);
        if (linesCount && !line->isEmpty())
            points.push_back(line->getStart());
        break;
    }
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        const GeometryCollection* members = static_cast<const GeometryCollection*>(geometry);
        // Each member adds its own points, since the parts of one input may end up in different
        // results.
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            representativePoints(members->getGeometry(i), linesCount, points);
        break;
    }
    // Types not listed above, points among them, yield nothing, so their sources reach no result
    // by this route.
    default:
        break;
    }
}

// Results that cover their inputs (a union, a grow): every input's sources
// go to the results that hold its representative points.
Aggregate::IndexLists setsOfCoveringResults(const Aggregate::GeometryVector& inputs,
    const Aggregate::IndexLists& inputSets, const Aggregate::GeometryVector& results, bool linesCount)
{
    PolygonLocator locator;
    // The id given to the locator is the position of the result, so a holder found below indexes
    // sets directly.
    for (std::size_t i = 0; i < results.size(); ++i)
        locator.addGeometry(results[i], static_cast<int>(i));
    locator.build();
    std::vector<std::vector<int>> sets(results.size());
    std::vector<Point> points;
    std::vector<int> holders;
    for (std::size_t i = 0; i < inputs.size() && i < inputSets.size(); ++i) {
        points.clear();
        representativePoints(inputs[i], linesCount, points);
        // One input can feed several results and one result can gather several inputs. If the
        // inputs with lists {1} and {2} fuse into one polygon, both points fall into it and its
        // set becomes {1, 2}.
        for (const Point& p : points) {
            locator.locate(p.getX(), p.getY(), holders);
            for (int holder : holders)
                sets[static_cast<std::size_t>(holder)].insert(sets[static_cast<std::size_t>(holder)].end(),
                    inputSets[i].begin(), inputSets[i].end());
        }
    }
    Aggregate::IndexLists out;
    // A result that no point hit still gets an empty list, which keeps list i paired with result
    // i.
    for (std::vector<int>& set : sets)
        out.push_back(sortedSet(std::move(set)));
    return out;
}

// Results inside their inputs (a shrink of all together): every result
// takes the sources of the inputs that hold its interior points.
Aggregate::IndexLists setsOfCoveredResults(const Aggregate::GeometryVector& inputs,
    const Aggregate::IndexLists& inputSets, const Aggregate::GeometryVector& results)
{
    // Here the inputs go into the locator and the results supply the points. The other way round
    // would fail, since the place around an input's interior point may have been shrunk away while
    // other pieces of that input remain.
    PolygonLocator locator;
    for (std::size_t i = 0; i < inputs.size() && i < inputSets.size(); ++i)
        locator.addGeometry(inputs[i], static_cast<int>(i));
    locator.build();
    Aggregate::IndexLists out;
    std::vector<Point> points;
    std::vector<int> holders;
    for (const Geometry* result : results) {
        std::vector<int> set;
        points.clear();
        representativePoints(result, false, points);
        for (const Point& p : points) {
            locator.locate(p.getX(), p.getY(), holders);
            for (int holder : holders)
                set.insert(set.end(), inputSets[static_cast<std::size_t>(holder)].begin(),
                    inputSets[static_cast<std::size_t>(holder)].end());
        }
        out.push_back(sortedSet(std::move(set)));
    }
    return out;
}

// Clearing the vector after the frees leaves no dangling pointers, so a second call does nothing.
void destroyAll(Aggregate::GeometryVector& geometries)
{
    for (Geometry* g : geometries)
        GeometryFactory::destoryGeometry(g);
    geometries.clear();
}

// The polygons of a union, taken out of their containers; everything else
// (lines of line input) is freed.
void takePolygons(Geometry* geometry, Aggregate::GeometryVector& polygons)
{
    if (!geometry)
        return;
    const GeometryType type = geometry->getGeometryType();
    if (type == Geometries::GeometryType_Polygon) {
        polygons.push_back(geometry);
        return;
    }
    if (type == Geometries::GeometryType_MultiPolygon || type == Geometries::GeometryType_GeometryCollection) {
        GeometryCollection* members = static_cast<GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            takePolygons(members->getGeometry(i), polygons);
        // The polygons now belong to the list, and nested containers were already freed by the
        // recursion. The container must therefore let go of its members without freeing them
        // before it is destroyed itself.
        members->clear(false);
    }
    GeometryFactory::destoryGeometry(geometry);
}

}  // namespace

Aggregate* Aggregate::create()
{
    return new Aggregate();
}

// Takes the pointer by reference and nulls it, so destroying the same variable twice does no harm.
void Aggregate::destroy(Aggregate*& aggregate)
{
    delete aggregate;
    aggregate = nullptr;
}

// With these defaults points are stored as they are, and expand does nothing until a distance is
// set or added. A vertex number of 4 makes points into squares.
Aggregate::Aggregate()
    : m_deltaDistance(0.0)
    , m_srsUnion(false)
    , m_normalize(false)
    , m_keepAttribute(false)
    , m_joinType(PolygonSetOperator::Miter)
    , m_endType(PolygonSetOperator::ClosedPolygon)
    , m_fillType(PolygonSetOperator::NonZero)
    , m_pointCircleBufferNum(4)
{
}

Aggregate::~Aggregate()
{
    reset();
}

// Drops the geometries, their lists and the distances added one by one. The common distance and
// the join, end and fill types stay for the next use.
void Aggregate::reset()
{
    destroyAll(m_sources);
    destroyAll(m_results);
    m_sourceIndexLists.clear();
    m_resultIndexLists.clear();
    m_deltaDistances.clear();
}

// A null geometry takes no slot. That matters for addDeltaDistance, because distance i belongs to
// the i-th geometry actually stored.
void Aggregate::addGeometry(Geometry* geometry, bool takeOwnership, int index)
{
    if (!geometry)
        return;
    const GeometryType type = geometry->getGeometryType();
    const std::size_t vertices = std::max<std::size_t>(m_pointCircleBufferNum, 4);
    Geometry* stored = nullptr;
    if (type == Geometries::GeometryType_Point && m_deltaDistance > 0) {
        stored = pointPolygon(*static_cast<const Point*>(geometry), m_deltaDistance, vertices);
    } else if (type == Geometries::GeometryType_MultiPoint && m_deltaDistance > 0) {
        const Geometries::MultiPoint* points = static_cast<const Geometries::MultiPoint*>(geometry);
        Geometries::MultiPolygon* polygons = GeometryFactory::createMultiPolygon();
        for (std::uint64_t i = 0; i < points->getCount(); ++i)
            polygons->addPolygon(pointPolygon(points->getPoint(i), m_deltaDistance, vertices), true);
        stored = polygons;
    }
    if (stored) {
        // The polygon replaces the point, so an original handed over with ownership has no further
        // use and is freed here. Without ownership it stays with the caller.
        if (takeOwnership)
            GeometryFactory::destoryGeometry(geometry);
    } else {
        // Cloning what the caller keeps means that everything in m_sources can be freed by
        // destroyAll.
        stored = takeOwnership ? geometry : geometry->clone();
    }
    // Geometry and list are pushed together, as the keep-attribute methods read both vectors at
    // the same position.
    m_sources.push_back(stored);
    GeoVectorT<int> list;
    list.push_back(index);
    m_sourceIndexLists.push_back(list);
}

// Added distances count only when there is one for each source. With three sources and two
// distances, expandWith uses m_deltaDistance for all of them.
void Aggregate::addDeltaDistance(double delta)
{
    m_deltaDistances.push_back(delta);
}

void Aggregate::configure(PolygonSetOperator& op) const
{
    op.setPrecision(Precision);
    op.setNormalize(m_normalize);
    op.setPolyFillType(m_fillType);
}

void Aggregate::freeResults()
{
    destroyAll(m_results);
    m_resultIndexLists.clear();
}

// An empty m_results also means that nothing has run yet and makes the next call start from the
// sources. After a shrink that leaves nothing, dropping the sources keeps a later expand from
// bringing the original shapes back.
void Aggregate::dropSourcesWhenNoResult()
{
    if (m_results.empty())
        destroyAll(m_sources);
}

// With three sources and three distances the first expand goes geometry by geometry. If a merge
// then leaves two results, the counts differ and the next expand is uniform.
bool Aggregate::usePerGeometryDistances() const
{
    // One distance a source; once there are results, one a result as well
    // (result i takes distance i).
    return !m_deltaDistances.empty() && m_deltaDistances.size() == m_sources.size()
        && (m_results.empty() || m_results.size() == m_deltaDistances.size());
}

// ---- Expanding ----------------------------------------------------------------

void Aggregate::expand(double factor)
{
    expandWith(factor, false);
}

void Aggregate::expandKeepAttribute(double factor)
{
    expandWith(factor, true);
}

// The factor scales the configured distance, and its sign picks the direction: with a distance of
// 2.5, a factor of -1 shrinks by 2.5.
void Aggregate::expandWith(double factor, bool keepAttribute)
{
    if (m_results.empty() && m_sources.empty())
        return;
    if (usePerGeometryDistances()) {
        expandEach(factor, keepAttribute);
    } else {
        // Returning here, before dropSourcesWhenNoResult, keeps the sources when there is no
        // distance to apply.
        if (m_deltaDistance == 0.0 && m_deltaDistances.empty())
            return;
        if (keepAttribute)
            expandUniformKeepAttribute(factor * m_deltaDistance);
        else
            expandUniform(factor * m_deltaDistance);
    }
    dropSourcesWhenNoResult();
}

// Sources are left in place and only earlier results are replaced. The index lists of those
// results go with them and no new ones are made.
void Aggregate::expandUniform(double distance)
{
    PolygonSetOperator op;
    configure(op);
    const bool fromResults = !m_results.empty();
    for (const Geometry* input : fromResults ? m_results : m_sources)
        op.addGeometry(input, PolygonSetOperator::Subject, 0);
    freeResults();
    m_results = op.offsetGeometry(distance, m_joinType, m_endType, m_srsUnion);
}

void Aggregate::expandUniformKeepAttribute(double distance)
{
    const bool fromResults = !m_results.empty();
    const GeometryVector& inputs = fromResults ? m_results : m_sources;
    const IndexLists& inputSets = fromResults ? m_resultIndexLists : m_sourceIndexLists;
    GeometryVector grown;
    IndexLists sets;
    PolygonSetOperator op;
    configure(op);
    IndexLists vertexLists;
    if (!m_srsUnion) {
        // Each input alone: its pieces carry exactly its sources.
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            // Without this, the previous input would be offset again and its pieces recorded under
            // the sources of this one.
            op.clear();
            op.addGeometry(inputs[i], PolygonSetOperator::Subject, inputSets[i]);
            for (Geometry* piece : op.offset(vertexLists, distance, m_joinType, m_endType, false)) {
                if (!piece)
                    continue;
                grown.push_back(piece);
                sets.push_back(inputSets[i]);
            }
        }
    } else {
        for (std::size_t i = 0; i < inputs.size(); ++i)
            op.addGeometry(inputs[i], PolygonSetOperator::Subject, inputSets[i]);
        for (Geometry* piece : op.offset(vertexLists, distance, m_joinType, m_endType, true)) {
            if (piece)
                grown.push_back(piece);
        }
        // Vertex Z would miss every input whose outline was swallowed; the
        // inputs' areas tell which pieces they went into.
        sets = distance > 0 ? setsOfCoveringResults(inputs, inputSets, grown, true)
                            : setsOfCoveredResults(inputs, inputSets, grown);
    }
    // inputs and inputSets are references to the members, so freeing has to wait until the sets
    // are worked out, and the assignments below until after the freeing.
    if (fromResults)
        freeResults();
    m_results = grown;
    m_resultIndexLists = sets;
}

// Needs one distance per input, which usePerGeometryDistances has checked. The operator is cleared
// for each input, so m_srsUnion can join only pieces of the same input here. If a shrink cuts one
// of two inputs in two, three results face two distances and the next expand is uniform.
void Aggregate::expandEach(double factor, bool keep)
{
    const bool fromResults = !m_results.empty();
    const GeometryVector& inputs = fromResults ? m_results : m_sources;
    const IndexLists& inputSets = fromResults ? m_resultIndexLists : m_sourceIndexLists;
    GeometryVector grown;
    IndexLists sets;
    PolygonSetOperator op;
    configure(op);
    IndexLists vertexLists;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        op.clear();
        const double distance = factor * m_deltaDistances[i];
        if (keep) {
            op.addGeometry(inputs[i], PolygonSetOperator::Subject, inputSets[i]);
            for (Geometry* piece : op.offset(vertexLists, distance, m_joinType, m_endType, m_srsUnion)) {
                if (!piece)
                    continue;
                grown.push_back(piece);
                sets.push_back(inputSets[i]);
            }
        } else {
            op.addGeometry(inputs[i], PolygonSetOperator::Subject, 0);
            for (Geometry* piece : op.offsetGeometry(distance, m_joinType, m_endType, m_srsUnion))
                grown.push_back(piece);
        }
    }
    if (fromResults)
        freeResults();
    m_results = grown;
    m_resultIndexLists = sets;
}

void Aggregate::expandBuffer()
{
    if (m_keepAttribute)
        expandKeepAttribute(1.0);
    else
        expand(1.0);
}

void Aggregate::shrinkBuffer()
{
    if (m_keepAttribute)
        expandKeepAttribute(-1.0);
    else
        expand(-1.0);
}

// ---- Merging ------------------------------------------------------------------

void Aggregate::merge()
{
    if (m_keepAttribute) {
        mergeKeepAttribute();
        return;
    }
    if (m_results.empty() && m_sources.empty())
        return;
    PolygonSetOperator op;
    configure(op);
    for (const Geometry* input : m_results.empty() ? m_sources : m_results)
        op.addGeometry(input, PolygonSetOperator::Subject, 0);
    Geometry* united = op.execute(PolygonSetOperator::Union);
    // When the operator gives no geometry, the earlier results stay as they were.
    if (!united)
        return;
    // Lines united with areas come back in a collection beside the
    // polygons; the polygons are the aggregate's result either way.
    GeometryVector polygons;
    takePolygons(united, polygons);
    freeResults();
    m_results = polygons;
}

void Aggregate::mergeKeepAttribute()
{
    if (m_results.empty() && m_sources.empty())
        return;
    const bool fromResults = !m_results.empty();
    const GeometryVector& inputs = fromResults ? m_results : m_sources;
    const IndexLists& inputSets = fromResults ? m_resultIndexLists : m_sourceIndexLists;
    PolygonSetOperator op;
    configure(op);
    for (std::size_t i = 0; i < inputs.size(); ++i)
        op.addGeometry(inputs[i], PolygonSetOperator::Subject, inputSets[i]);
    GeometryVector parts;
    IndexLists vertexLists;
    op.execute(PolygonSetOperator::Union, parts, vertexLists);
    GeometryVector polygons;
    // Tells a union that returned nothing, which leaves the earlier results alone, from one that
    // returned only lines, which replaces them with an empty set.
    bool anyPart = false;
    for (Geometry* part : parts) {
        if (!part)
            continue;
        anyPart = true;
        takePolygons(part, polygons);
    }
    if (!anyPart)
        return;
    // Lines do not count, because a union gives them no area that could hold their vertices. The
    // call must come before freeResults, as the inputs may be the old results.
    IndexLists sets = setsOfCoveringResults(inputs, inputSets, polygons, false);
    if (fromResults)
        freeResults();
    m_results = polygons;
    m_resultIndexLists = sets;
}

// Closes gaps narrower than twice the distance. Two squares 3 apart with a distance of 2 overlap
// once grown, fuse in the merge and stay joined after the shrink. The merge has to stand in the
// middle, or both would shrink back apart.
void Aggregate::expandShrink()
{
    expandBuffer();
    merge();
    shrinkBuffer();
}

// The lists are copied out, but the geometries come as a reference to the member: they stay owned
// by the aggregate and are gone after the next expand, merge or reset that replaces them.
Aggregate::GeometryVector& Aggregate::getResultKeepAttribute(IndexLists& lists)
{
    lists.clear();
    for (const GeoVectorT<int>& list : m_resultIndexLists)
        lists.push_back(list);
    return m_results;
}

// dx and dy are half extents: 2 and 1 give a rectangle 4 wide and 2 high, centered on the point.
// The caller receives a new polygon that no aggregate keeps.
Polygon* Aggregate::cacPointEnvelopePolygon(const Point& point, double dx, double dy, double angle)
{
    const double x = point.getX();
    const double y = point.getY();
    Polygon* polygon = rectangle(x - dx, y - dy, x + dx, y + dy);
    if (angle == 0.0)
        return polygon;
    using Matrix = Mathematics::Matrix3T<double>;
    // The rotation stands between two opposite translations so that the rectangle turns about the
    // point and not about the origin.
    const Matrix turn = Matrix::Translation(-x, -y) * Matrix::Rotation(angle) * Matrix::Translation(x, y);
    GeometryAlgorithm::transformGeometry(turn, polygon);
    return polygon;
}

}  // namespace Algorithm
}  // namespace Vel
