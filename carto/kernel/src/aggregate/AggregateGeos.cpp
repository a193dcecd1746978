/*
 * Grows, merges and shrinks a set of geometries, so that polygons with narrow gaps between them
 * can be joined into one. Inputs gather in m_sources and the steps leave their output in
 * m_results; a step reads the list that workingState() hands it, which lets one step continue from
 * the last. The bits of m_aggregateMode send expand() and merge() either through
 * PolygonSetOperator or through their _geos variants. Both lists hold raw pointers that this
 * object owns, so a pointer must never stand in both at once. Distances and point settings have to
 * be in place before the points are added, because points become polygons on entry.
 */
#include <CartoKernel/aggregate/AggregateGeos.h>

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../repair/OwnedGeometry.h"

#include <cmath>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::PolygonSetOperator;
using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryFactory;
using Geometries::MultiPolygon;
using Geometries::Point;
using Geometries::Polygon;

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
// The settings of the buffer normaliser (one setter each), kept until the
// normaliser is made.
constexpr std::size_t kNormalizerSettings = 9;

// The polygon standing for a buffered point: the square of side 2d for four
// vertices, else a regular polygon of n vertices from angle 0,
// counter-clockwise.
Polygon* pointCircle(double x, double y, double d, std::uint64_t n)
{
    // With x = 10, y = 20 and d = 5 the square runs (5,15), (15,15), (15,25), (5,25). For other n
    // the vertices lie on the circle of radius d, so the edges cut slightly inside it: with n = 8
    // their midpoints are about 0.924 d from the centre.
    Geometries::GeoVectorT<Point> points;
    if (n == AggregateGeos::kMinCircleVertices) {
        points.push_back(Point(x - d, y - d));
        points.push_back(Point(x + d, y - d));
        points.push_back(Point(x + d, y + d));
        points.push_back(Point(x - d, y + d));
    } else {
        for (std::uint64_t i = 0; i < n; ++i) {
            const double a = kTwoPi * static_cast<double>(i) / static_cast<double>(n);
            points.push_back(Point(x + d * std::cos(a), y + d * std::sin(a)));
        }
    }
    // The ring is closed by repeating its first point, so it holds n + 1 points.
    points.push_back(points[0]);
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(points)), true);
}

// Gathers, without copying, the polygons of the geometry, of its
// multipolygon members and of collections.
void collectPolygons(Geometry* geometry, Geometries::GeoVectorT<Polygon*>& out)
{
    // Null members are skipped here, which spares the recursive call its own check.
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon:
        out.push_back(static_cast<Polygon*>(geometry));
        break;
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        // A multipolygon is walked as a collection too, so nesting of any depth ends up as one
        // flat list. The pointers still belong to their parents and are valid only as long as
        // those live.
        auto* collection = static_cast<GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            collectPolygons(collection->getGeometry(i), out);
        break;
    }
    // Points, lines and other types add nothing, so they vanish from whatever is built on the
    // list.
    default:
        break;
    }
}

} // namespace

void AggregateGeos::NormalizeDeleter::operator()(GeometryUtilBufferNormalize* normalize) const
{
    GeometryUtilBufferNormalize::destroy(normalize);
}

AggregateGeos::AggregateGeos() = default;

AggregateGeos::~AggregateGeos()
{
    reset();
}

AggregateGeos* AggregateGeos::create()
{
    return new AggregateGeos();
}

void AggregateGeos::destroy(AggregateGeos*& aggregate)
{
    // Deleting null does nothing, and the caller's pointer is cleared, so a second call with the
    // same variable is harmless.
    delete aggregate;
    aggregate = nullptr;
}

void AggregateGeos::reset()
{
    // Only the geometries and their distances go; the normaliser and the other settings stay for
    // the next batch.
    releaseAll(m_sources);
    releaseAll(m_results);
    m_distances.clear();
}

// Applies a setting at once when the normaliser exists, else queues it for normalizer() to replay.
// Callers can therefore set values at any time, and the normaliser is not built unless a buffer is
// asked for.
void AggregateGeos::configure(std::function<void(GeometryUtilBufferNormalize&)> setting)
{
    if (m_normalizer) {
        setting(*m_normalizer);
        return;
    }
    if (m_pendingSettings.empty())
        m_pendingSettings.reserve(kNormalizerSettings);
    m_pendingSettings.push_back(std::move(setting));
}

// Builds the normaliser on first use and replays the queued settings in the order they were made,
// so the last value set for a property wins. The queue is emptied afterwards because configure()
// then talks to the normaliser directly.
GeometryUtilBufferNormalize& AggregateGeos::normalizer()
{
    if (!m_normalizer) {
        m_normalizer.reset(GeometryUtilBufferNormalize::create());
        for (const auto& setting : m_pendingSettings)
            setting(*m_normalizer);
        m_pendingSettings.clear();
    }
    return *m_normalizer;
}

void AggregateGeos::setQuadrantSegments(int value)
{
    // The value is captured by copy, as the lambda may run long after this call has returned.
    configure([value](GeometryUtilBufferNormalize& n) { n.setQuadrantSegments(value); });
}
void AggregateGeos::setEndCapStyle(int value)
{
    configure([value](GeometryUtilBufferNormalize& n) { n.setEndCapStyle(value); });
}
void AggregateGeos::setJoinStyle(int value)
{
    configure([value](GeometryUtilBufferNormalize& n) { n.setJoinStyle(value); });
}
void AggregateGeos::setMitreLimit(double value)
{
    configure([value](GeometryUtilBufferNormalize& n) { n.setMitreLimit(value); });
}
void AggregateGeos::setProcessPolygonSelftwine(bool value)
{
    configure([value](GeometryUtilBufferNormalize& n) { n.setProcessPolygonSelftwine(value); });
}
void AggregateGeos::setFuzzyTolerance(double value)
{
    configure([value](GeometryUtilBufferNormalize& n) { n.setFuzzyTolerance(value); });
}
void AggregateGeos::setIntersectionEpsilon(double value)
{
    configure([value](GeometryUtilBufferNormalize& n) { n.setIntersectionEpsilon(value); });
}
void AggregateGeos::setRedundancyVertexTolerance(double value)
{
    configure([value](GeometryUtilBufferNormalize& n) { n.setRedundancyVertexTolerance(value); });
}
void AggregateGeos::setHoleRate(double value)
{
    configure([value](GeometryUtilBufferNormalize& n) { n.setHoleRate(value); });
}

// Sets three tolerances together, each a hundred times finer for geographic data. It overwrites
// earlier values of these three, so an individual setter must be called after it to take effect.
void AggregateGeos::setGeographic(bool geographic)
{
    setFuzzyTolerance(geographic ? 1e-8 : 1e-6);
    setIntersectionEpsilon(geographic ? 1e-11 : 1e-9);
    setRedundancyVertexTolerance(geographic ? 1e-8 : 1e-6);
}

// Stores a geometry, or a polygon in its place for points when the distance is positive. With own
// set the object takes over the pointer; otherwise the caller keeps it and a clone is stored. Null
// is ignored and takes no index in m_sources.
void AggregateGeos::addGeometry(Geometry* geometry, bool own)
{
    if (geometry == nullptr)
        return;
    const auto type = geometry->getGeometryType();
    const bool pointLike = type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint;
    // The radius is the distance in force at this moment; changing m_deltaDistance later does not
    // resize circles already stored. With a zero or negative distance the points are stored as
    // they are.
    if (pointLike && m_deltaDistance > 0) {
        // Raising the count to the minimum keeps pointCircle() from making a ring with too few
        // corners.
        const std::uint64_t n = std::max(m_pointCircleBufferNum, kMinCircleVertices);
        if (type == Geometries::GeometryType_Point) {
            const auto* point = static_cast<const Point*>(geometry);
            m_sources.push_back(pointCircle(point->getX(), point->getY(), m_deltaDistance, n));
        } else {
            const auto* points = static_cast<const Geometries::MultiPoint*>(geometry);
            // All circles of a multipoint go into one multipolygon, so one input stays one entry
            // and the indices still match those of m_distances.
            MultiPolygon* circles = GeometryFactory::createMultiPolygon();
            for (std::uint64_t i = 0; i < points->getCount(); ++i) {
                const Point& p = points->getPoint(i);
                circles->addPolygon(pointCircle(p.getX(), p.getY(), m_deltaDistance, n), true);
            }
            m_sources.push_back(circles);
        }
        // The object was given the point: it is not kept, so it goes now.
        if (own)
            GeometryFactory::destoryGeometry(geometry);
        return;
    }
    m_sources.push_back(own ? geometry : geometry->clone());
}

void AggregateGeos::addDeltaDistance(double distance)
{
    m_distances.push_back(distance);
}

bool AggregateGeos::usePerGeometryDistances() const
{
    // The expand loops read m_distances[i] for each source without a bounds check, so they depend
    // on the equal counts tested here.
    return !m_distances.empty() && m_distances.size() == m_sources.size() && m_distances.size() == m_results.size();
}

// Tells the two lists apart by address, not content: inputs are normalised whenever m_normalize is
// set, while results of an earlier step are normalised again only with m_normalizeAll.
bool AggregateGeos::normalizeWorking(const GeometryList& working) const
{
    return m_normalize && (m_normalizeAll || &working != &m_results);
}

// Returns whether there is anything to offset. With a zero distance the inputs pass through
// unchanged as results, so that later steps and readers of m_results still find them.
bool AggregateGeos::prepareExpand()
{
    if (m_sources.empty() && m_results.empty())
        return false;
    if (m_deltaDistance == 0 && !usePerGeometryDistances()) {
        if (!m_sources.empty() && m_results.empty()) {
            m_results = m_sources;
            // The pointers have moved to m_results, so the list is only cleared; releasing it
            // would destroy geometries that are now results.
            m_sources.clear();
        }
        return false;
    }
    return true;
}

void AggregateGeos::finishExpand()
{
    // An offset that yields nothing leaves nothing, not the unbuffered
    // inputs, to later steps.
    if (m_results.empty())
        releaseAll(m_sources);
}

// Offsets by factor times the distance: with a distance of 5, factor 1 grows by 5 and factor -1
// shrinks by 5. Null parts are dropped, so the operator's output adds no null to m_results.
void AggregateGeos::expand(double factor)
{
    if ((m_aggregateMode & kModeGeos) != 0) {
        expand_geos(factor);
        return;
    }
    if (!prepareExpand())
        return;
    if (usePerGeometryDistances()) {
        for (std::size_t i = 0; i < m_sources.size(); ++i) {
            // Each source gets an operator of its own, since one offset call applies a single
            // distance to all it was given.
            PolygonSetOperator op;
            op.setNormalize(m_normalize);
            op.addGeometry(m_sources[i], PolygonSetOperator::Subject, 0);
            GeometryList parts = op.offsetGeometry(factor * m_distances[i], m_joinType, m_endType, m_srsUnion);
            for (Geometry* part : parts)
                if (part != nullptr)
                    m_results.push_back(part);
        }
        finishExpand();
        return;
    }
    GeometryList& working = workingState();
    PolygonSetOperator op;
    op.setNormalize(normalizeWorking(working));
    op.setKeepSimpleRings(!m_normalizeAll);
    for (Geometry* geometry : working)
        if (geometry != nullptr)
            op.addGeometry(geometry, PolygonSetOperator::Subject, 0);
    // When the input was the result list itself, the old entries go before the new parts are
    // appended, so the two generations do not mix.
    if (&working == &m_results)
        releaseAll(m_results);
    GeometryList parts = op.offsetGeometry(factor * m_deltaDistance, m_joinType, m_endType, m_srsUnion);
    for (Geometry* part : parts)
        if (part != nullptr)
            m_results.push_back(part);
    finishExpand();
}

void AggregateGeos::expand_geos(double factor)
{
    if (!prepareExpand())
        return;
    // The buffers are collected apart because working may be m_results: appending to it inside the
    // loop would change the list being walked. The old results are released only after the last
    // one has been buffered.
    GeometryList buffers;
    if (usePerGeometryDistances()) {
        for (std::size_t i = 0; i < m_sources.size(); ++i)
            if (Geometry* buffer = normalizer().getBuffer(m_sources[i], factor * m_distances[i]))
                m_results.push_back(buffer);
        finishExpand();
        return;
    }
    GeometryList& working = workingState();
    for (Geometry* geometry : working)
        if (geometry != nullptr)
            if (Geometry* buffer = normalizer().getBuffer(geometry, factor * m_deltaDistance))
                buffers.push_back(buffer);
    if (&working == &m_results)
        releaseAll(m_results);
    for (Geometry* buffer : buffers)
        m_results.push_back(buffer);
    finishExpand();
}

// Replaces the results by the polygons of a union and takes ownership of it. A multipolygon is
// split into its members, so m_results gets one entry per polygon. The argument must not be null
// nor be an entry of m_results, which is released first.
void AggregateGeos::takeUnion(Geometry* united)
{
    releaseAll(m_results);
    switch (united->getGeometryType()) {
    case Geometries::GeometryType_Polygon:
        m_results.push_back(united);
        return;
    case Geometries::GeometryType_MultiPolygon: {
        auto* multi = static_cast<MultiPolygon*>(united);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            if (Polygon* member = multi->getPolygon(i))
                m_results.push_back(member);
        // Detaches the members without destroying them; otherwise destroying the shell would also
        // destroy the polygons just stored.
        multi->clear(false);
        GeometryFactory::destoryGeometry(united);
        return;
    }
    // A union of any other type holds no plain polygon result, so it is destroyed and the results
    // stay empty.
    default:
        GeometryFactory::destoryGeometry(united);
        return;
    }
}

void AggregateGeos::merge()
{
    // Either bit leads to merge_geos(), whereas expand() looks at kModeGeos alone; kModeGeosMerge
    // thus changes the merge and leaves the offsetting with PolygonSetOperator.
    if ((m_aggregateMode & (kModeGeos | kModeGeosMerge)) != 0) {
        merge_geos();
        return;
    }
    if (m_sources.empty() && m_results.empty())
        return;
    GeometryList& working = workingState();
    PolygonSetOperator op;
    op.setPolyFillType(m_polyFillType);
    op.setNormalize(normalizeWorking(working));
    for (Geometry* geometry : working)
        if (geometry != nullptr)
            op.addGeometry(geometry, PolygonSetOperator::Subject, 0);
    Geometry* united = op.execute(PolygonSetOperator::Union);
    // Without a union the lists stay as they were.
    if (united == nullptr)
        return;
    takeUnion(united);
}

void AggregateGeos::merge_geos()
{
    if (m_sources.empty() && m_results.empty())
        return;
    // These are borrowed pointers into the working list, so that list must stay alive until the
    // union or the copies are made.
    Geometries::GeoVectorT<Polygon*> polygons;
    for (Geometry* geometry : workingState())
        collectPolygons(geometry, polygons);
    if (polygons.size() > 1) {
        OwnedGeometry<MultiPolygon> bundle(GeometryFactory::createMultiPolygon(polygons, true));
        Geometry* united = GeosBridge::GeometryAlgo::unaryUnion(bundle.get());
        // The bundle only lends its polygons to the union. They are detached before the early
        // return below, since the bundle is destroyed on every way out and must not take them
        // along.
        bundle->clear(false);
        if (united == nullptr)
            return;
        takeUnion(united);
        return;
    }
    // With one polygon there is nothing to unite, and with none the results end up empty. The
    // clone is made before the release because the polygon may itself belong to m_results.
    GeometryList copies;
    for (Polygon* polygon : polygons)
        copies.push_back(polygon->clone());
    releaseAll(m_results);
    m_results = copies;
}

// Closes gaps narrower than twice the distance. With a distance of 5, polygons 8 apart overlap
// after growing, merge, and stay joined after shrinking; at 12 apart a gap of 2 remains and
// shrinking restores the gap. The merge must come in between, or parts buffered one by one would
// shrink back separately.
void AggregateGeos::expandShrink()
{
    expand(1.0);
    merge();
    expand(-1.0);
}

} // namespace CartoKernel
} // namespace Vel
