/*
 * Spatial filters that answer which features of a store overlap a query geometry enough. The
 * store's own intersects query gives candidate FIDs; the cheap cases return those as they are, the
 * others are read back, and each read candidate is tested against the query. The point filter
 * tests representative points, while the area and length filters weigh the shared area or length
 * against a Threshold and gather the hits in Accepted. The numbered public variants differ just in
 * the threshold form and in whether the largest hit or the measures are wanted. Store and query
 * are borrowed throughout.
 */
#include <OverlayOps/DataOverlayStatics.h>

#include <OverlayOps/DataStoreExtract.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using GeosBridge::GeometryPreparedAlgo;
using StoreCore::DataStore;
using StoreCore::StoreCoreVectorT;

namespace {

// None stands for a null geometry, a store without a schema and types outside the three families.
// Area filtering rejects it on either side.
enum class GeometryClass { None, Point, Line, Area };

// Single and multi types fold into one class, so a multipolygon layer takes the same path as a
// polygon layer.
GeometryClass classOf(int type)
{
    switch (type) {
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_MultiPoint:
        return GeometryClass::Point;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_MultiLineString:
        return GeometryClass::Line;
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
        return GeometryClass::Area;
    default:
        return GeometryClass::None;
    }
}

GeometryClass classOf(const Geometry* geometry)
{
    return geometry != nullptr ? classOf(geometry->getGeometryType()) : GeometryClass::None;
}

bool hasSchema(DataStore* store)
{
    return store != nullptr && store->GetFeatureSchema() != nullptr;
}

// Goes by the type the schema declares, not by the features themselves, so the choice of measure
// is made once for a whole layer.
GeometryClass classOf(DataStore* store)
{
    return hasSchema(store) ? classOf(store->GetFeatureSchema()->GetGeomType()) : GeometryClass::None;
}

// Point layers, point queries and two line classes are not measured: the
// candidates are the answer.
bool takesPlainCandidates(GeometryClass storeClass, GeometryClass queryClass)
{
    return storeClass == GeometryClass::Point || queryClass == GeometryClass::Point
        || (storeClass == GeometryClass::Line && queryClass == GeometryClass::Line);
}

// The broad first pass of the filters: a candidate may do no more than touch the query, which is
// why most class pairs are measured afterwards.
StoreCoreVectorT<int> candidatesOf(DataStore* store, const Geometry* geometry)
{
    return DataStoreExtract::spatialFilterQuery(store, geometry, StoreCore::SpatialOperations_Intersects, false);
}

// The acceptance rule of one filter: a share of the own measure (first
// forms: contained candidates always pass) or a minimum shared measure
// (second forms).
struct Threshold {
    // Picks the reading of value: a fraction of the candidate's own measure when true, an absolute
    // area or length when false.
    bool ratio;
    double value;

    static Threshold share(double ratio) { return {true, ratio}; }
    static Threshold minimum(double minimum) { return {false, minimum}; }

    // Both comparisons are strict. With a share of 0.5 and an own area of 10, a shared area of 5
    // fails and 5.1 passes; with a minimum of 0, a candidate that merely touches the query shares
    // 0 and fails. In the minimum form containment gives no free pass: a contained candidate of
    // area 3 fails a minimum of 4.
    bool accepts(bool contained, double own, double shared) const
    {
        if (ratio)
            return contained || shared > own * value;
        return shared > value;
    }
};

// What is measured of a candidate against the query.
enum class Measure {
    AreaInArea,     // the candidate's area inside an area query
    LengthInArea,   // the candidate's length (perimeter) inside an area query
    QueryLengthIn,  // the query line's length inside the candidate
};

// Owns the prepared form of the query for one filter call, so that the repeated predicates don't
// start from the raw geometry each time. Not copyable, since two copies would destroy the same
// handle.
class PreparedQuery {
public:
    explicit PreparedQuery(const Geometry* geometry) : m_prepared(GeometryPreparedAlgo::create(geometry)) {}
    ~PreparedQuery() { GeometryPreparedAlgo::destroy(m_prepared); }
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;

    // The query is the container here and the contained one in within; swapping the two would
    // reverse the meaning of the containment shortcut in measureCandidates.
    bool contains(const Geometry* geometry) const { return GeometryPreparedAlgo::preparedcontains(m_prepared, geometry); }
    bool within(const Geometry* geometry) const { return GeometryPreparedAlgo::preparedwithin(m_prepared, geometry); }

private:
    GeosBridge::PreparedGeometry* m_prepared;
};

// One set-operation object for the whole call: the query stays in one list,
// each candidate replaces the previous one in the other.
class SharedPart {
public:
    // The candidate side is derived as the opposite of the query side, so clearing it between
    // candidates never drops the query.
    SharedPart(const Geometry* query, int querySide)
        : m_operator(Algorithm::PolygonSetOperator::create())
        , m_candidateSide(querySide == Algorithm::PolygonSetOperator::Subject ? Algorithm::PolygonSetOperator::Clip
                                                                              : Algorithm::PolygonSetOperator::Subject)
    {
        m_operator->addGeometry(query, querySide, 0);
    }
    ~SharedPart() { Algorithm::PolygonSetOperator::destroy(m_operator); }
    SharedPart(const SharedPart&) = delete;
    SharedPart& operator=(const SharedPart&) = delete;

    double measure(const Geometry* candidate, bool area)
    {
        // Without this the previous candidates would stay in the list and their overlap would be
        // counted again for the next one.
        m_operator->clearPolygon(m_candidateSide);
        m_operator->addGeometry(candidate, m_candidateSide, 0);
        // The intersection is a new geometry owned here, so it is measured first and then
        // destroyed.
        Geometry* part = m_operator->execute(Algorithm::PolygonSetOperator::Intersection);
        const double value = measureOf(part, area);
        Geometries::GeometryFactory::destoryGeometry(part);
        return value;
    }

    static double measureOf(const Geometry* geometry, bool area)
    {
        // A null intersection counts as nothing shared.
        if (geometry == nullptr)
            return 0.0;
        return area ? Algorithm::GeometryAlgorithm::cacGeometryArea(geometry)
                    : Algorithm::GeometryAlgorithm::cacGeometryLength(geometry);
    }

private:
    Algorithm::PolygonSetOperator* m_operator;
    int m_candidateSide;
};

// Calls visit(fid, geometry) for every candidate that reads with a
// geometry, in reading order.
template <class Visit>
void forEachCandidate(DataStore* store, const StoreCoreVectorT<int>& candidates, Visit visit)
{
    StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(store);
    reader.setFilterSelection(candidates);
    reader.resetReading(false);
    // Refilled block by block along with features; index i in both lists means the same feature.
    StoreCoreVectorT<int> fids;
    while (reader.getNextBlock(fids, features)) {
        for (size_t i = 0; i < features.size(); ++i) {
            // Candidates without a geometry are dropped here, so a measured result can be shorter
            // than the candidate list.
            const StoreCore::Feature* feature = features[i];
            if (feature != nullptr && feature->GetGeometry() != nullptr)
                visit(fids[i], feature->GetGeometry());
        }
    }
}

// The accepted candidates, or with largestOnly the one of the largest shared
// measure (the first accepted among equals). The third forms take the shared
// measures too: appended in step with the FIDs, or with largestOnly the one
// largest in place of what the list held.
class Accepted {
public:
    // The order of the calls is kept: it fixes the order of the result and decides between equal
    // measures.
    void add(int fid, double shared) { m_pairs.emplace_back(fid, shared); }

    StoreCoreVectorT<int> result(bool largestOnly, StoreCoreVectorT<double>* measures) const
    {
        StoreCoreVectorT<int> fids;
        if (largestOnly) {
            // Cleared even when nothing was accepted, so the caller is left with an empty list and
            // not with values from an earlier call.
            if (measures != nullptr)
                measures->clear();
            // max_element on an empty list returns end, which must not be dereferenced. For the
            // pairs (4, 2.0), (9, 5.0), (12, 5.0) it gives FID 9, the first of the equals.
            if (!m_pairs.empty()) {
                auto largest = std::max_element(m_pairs.begin(), m_pairs.end(),
                    [](const auto& a, const auto& b) { return a.second < b.second; });
                fids.push_back(largest->first);
                if (measures != nullptr)
                    measures->push_back(largest->second);
            }
            return fids;
        }
        // Earlier contents of measures are kept: if the list came in holding two values, the
        // measure of the first FID returned lands at index 2.
        for (const auto& pair : m_pairs) {
            fids.push_back(pair.first);
            if (measures != nullptr)
                measures->push_back(pair.second);
        }
        return fids;
    }

private:
    std::vector<std::pair<int, double>> m_pairs;
};

// Reads the candidates once and weighs each against the query. The prepared predicate runs first,
// because a containment already tells the shared measure and saves the costlier set operation.
StoreCoreVectorT<int> measureCandidates(DataStore* store, const Geometry* query,
    const StoreCoreVectorT<int>& candidates, Measure measure, Threshold threshold, bool largestOnly,
    StoreCoreVectorT<double>* measures)
{
    const bool area = measure == Measure::AreaInArea;
    // The query is the subject of an area-in-area or a query-line measure and
    // the clip of a length-in-area measure: Clipper clips by areas only.
    SharedPart shared(query, measure == Measure::LengthInArea ? Algorithm::PolygonSetOperator::Clip
                                                              : Algorithm::PolygonSetOperator::Subject);
    PreparedQuery prepared(query);
    // The query's length is the same for every candidate, so it is taken once, and only for the
    // measure that needs it.
    const double queryLength = measure == Measure::QueryLengthIn ? SharedPart::measureOf(query, false) : 0.0;
    Accepted accepted;
    forEachCandidate(store, candidates, [&](int fid, const Geometry* candidate) {
        bool contained = false;
        double own = 0.0;
        double part = 0.0;
        if (measure == Measure::QueryLengthIn) {
            own = queryLength;
            // The roles turn round for a query line: its own length is the reference, and the
            // shortcut applies when the line lies within the candidate. A line of length 12
            // crossing a polygon for 3 has a share of 0.25.
            contained = prepared.within(candidate);
        } else {
            own = SharedPart::measureOf(candidate, area);
            contained = prepared.contains(candidate);
        }
        // A contained geometry shares its whole measure, so own stands in for the intersection: a
        // candidate of area 40 inside the query counts as 40 without clipping.
        part = contained ? own : shared.measure(candidate, area);
        if (threshold.accepts(contained, own, part))
            accepted.add(fid, part);
    });
    return accepted.result(largestOnly, measures);
}

StoreCoreVectorT<int> areaFilter(DataStore* store, const Geometry* geometry, Threshold threshold, bool single,
    bool largestOnly, StoreCoreVectorT<double>* measures = nullptr)
{
    // The class test also covers a null geometry, a null store and a store without a schema, which
    // are all None.
    if (classOf(geometry) != GeometryClass::Area || classOf(store) != GeometryClass::Area)
        return {};
    StoreCoreVectorT<int> candidates = candidatesOf(store, geometry);
    // With single set, a lone candidate is returned unmeasured, whatever the threshold says: at a
    // share of 0.9 it passes even with a tenth of its area inside. On this path measures is left
    // as it was.
    if (candidates.empty() || (single && candidates.size() == 1))
        return candidates;
    return measureCandidates(store, geometry, candidates, Measure::AreaInArea, threshold, largestOnly, measures);
}

// Takes area and line layers against area and line queries, area against area included, where
// perimeters are compared. Class pairs that are not measured return their candidates, with
// threshold, largestOnly and measures unused.
StoreCoreVectorT<int> lengthFilter(DataStore* store, const Geometry* geometry, Threshold threshold, bool single,
    bool largestOnly, StoreCoreVectorT<double>* measures = nullptr)
{
    if (geometry == nullptr || !hasSchema(store))
        return {};
    const GeometryClass queryClass = classOf(geometry);
    StoreCoreVectorT<int> candidates = candidatesOf(store, geometry);
    if (takesPlainCandidates(classOf(store), queryClass) || candidates.empty()
        || (single && candidates.size() == 1))
        return candidates;
    // An area query can clip the candidates, so their length inside it is measured. Otherwise the
    // query is cut by the candidate, as with a line query on a polygon layer.
    const Measure measure = queryClass == GeometryClass::Area ? Measure::LengthInArea : Measure::QueryLengthIn;
    return measureCandidates(store, geometry, candidates, measure, threshold, largestOnly, measures);
}

// Chooses the filter by the two classes: area against area uses the area threshold, a mix of line
// and area the length threshold. The plain cases are answered first, without either threshold, and
// may return several FIDs even with largestOnly.
StoreCoreVectorT<int> dispatchFilter(DataStore* store, const Geometry* geometry, Threshold areaThreshold,
    Threshold lengthThreshold, bool single, bool largestOnly, StoreCoreVectorT<double>* measures = nullptr)
{
    if (store == nullptr || geometry == nullptr)
        return {};
    const GeometryClass storeClass = classOf(store);
    const GeometryClass queryClass = classOf(geometry);
    if (takesPlainCandidates(storeClass, queryClass))
        return candidatesOf(store, geometry);
    if (storeClass == GeometryClass::Area && queryClass == GeometryClass::Area)
        return areaFilter(store, geometry, areaThreshold, single, largestOnly, measures);
    return lengthFilter(store, geometry, lengthThreshold, single, largestOnly, measures);
}

// An area candidate by its interior point; any other by its middle points,
// all of which must lie inside (none at all passes).
bool pointsInside(const PreparedQuery& prepared, const Geometry* candidate)
{
    if (classOf(candidate) == GeometryClass::Area) {
        // The interior point is a new geometry that must be destroyed on both outcomes, hence the
        // stored result instead of an early return.
        Geometry* point = GeosBridge::GeometryAlgo::getInteriorPoint(candidate);
        const bool inside = point != nullptr && prepared.contains(point);
        Geometries::GeometryFactory::destoryGeometry(point);
        return inside;
    }
    Geometries::GeoVectorT<Geometries::Point> middles;
    Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(candidate, middles);
    for (const Geometries::Point& middle : middles) {
        // One middle point outside rejects the candidate, so a line that leaves the query can
        // still pass if its middle points are all inside.
        if (!prepared.contains(&middle))
            return false;
    }
    return true;
}

} // namespace

// Needs no threshold and no set operation, and the classes of store and query are not checked
// beforehand. The result follows the reading order.
StoreCoreVectorT<int> DataOverlayStatics::spatialIntersectPointFilter(DataStore* store, const Geometry* geometry)
{
    if (store == nullptr || geometry == nullptr)
        return {};
    StoreCoreVectorT<int> candidates = candidatesOf(store, geometry);
    if (candidates.empty())
        return candidates;
    PreparedQuery prepared(geometry);
    StoreCoreVectorT<int> accepted;
    forEachCandidate(store, candidates, [&](int fid, const Geometry* candidate) {
        if (pointsInside(prepared, candidate))
            accepted.push_back(fid);
    });
    return accepted;
}

// Share form: ratio is the part of the candidate's own area that must be exceeded, unless the
// query contains the candidate.
StoreCoreVectorT<int> DataOverlayStatics::spatialIntersectAreaFilter(DataStore* store, const Geometry* geometry,
    double ratio, bool single)
{
    return areaFilter(store, geometry, Threshold::share(ratio), single, false);
}

// The ratio refers to the candidate's length for an area query, but to the query's length for a
// line query on an area layer.
StoreCoreVectorT<int> DataOverlayStatics::spatialIntersectLengthFilter(DataStore* store, const Geometry* geometry,
    double ratio, bool single)
{
    return lengthFilter(store, geometry, Threshold::share(ratio), single, false);
}

StoreCoreVectorT<int> DataOverlayStatics::spatialIntersectFilter(DataStore* store, const Geometry* geometry,
    double areaRatio, double lengthRatio, bool single)
{
    return dispatchFilter(store, geometry, Threshold::share(areaRatio), Threshold::share(lengthRatio), single, false);
}

// Minimum form: the limit is an absolute area, applied to contained candidates too. largestOnly
// picks among those above the limit, so the result can still be empty.
StoreCoreVectorT<int> DataOverlayStatics::spatialIntersectAreaFilter2(DataStore* store, const Geometry* geometry,
    double minimum, bool single, bool largestOnly)
{
    return areaFilter(store, geometry, Threshold::minimum(minimum), single, largestOnly);
}

StoreCoreVectorT<int> DataOverlayStatics::spatialIntersectLengthFilter2(DataStore* store, const Geometry* geometry,
    double minimum, bool single, bool largestOnly)
{
    return lengthFilter(store, geometry, Threshold::minimum(minimum), single, largestOnly);
}

StoreCoreVectorT<int> DataOverlayStatics::spatialIntersectFilter2(DataStore* store, const Geometry* geometry,
    double minimumArea, double minimumLength, bool single, bool largestOnly)
{
    return dispatchFilter(store, geometry, Threshold::minimum(minimumArea), Threshold::minimum(minimumLength), single,
        largestOnly);
}

// Same selection as the second form, also handing out the shared areas. They are written only when
// candidates are really measured, so the list is untouched when the early returns of areaFilter
// apply.
StoreCoreVectorT<int> DataOverlayStatics::spatialIntersectAreaFilter3(DataStore* store, const Geometry* geometry,
    StoreCoreVectorT<double>& measures, double minimum, bool single, bool largestOnly)
{
    return areaFilter(store, geometry, Threshold::minimum(minimum), single, largestOnly, &measures);
}

StoreCoreVectorT<int> DataOverlayStatics::spatialIntersectLengthFilter3(DataStore* store, const Geometry* geometry,
    StoreCoreVectorT<double>& measures, double minimum, bool single, bool largestOnly)
{
    return lengthFilter(store, geometry, Threshold::minimum(minimum), single, largestOnly, &measures);
}

// The measures are areas for two area classes and lengths for a mix of line and area; for point
// classes or two line classes none are written.
StoreCoreVectorT<int> DataOverlayStatics::spatialIntersectFilter3(DataStore* store, const Geometry* geometry,
    StoreCoreVectorT<double>& measures, double minimumArea, double minimumLength, bool single, bool largestOnly)
{
    return dispatchFilter(store, geometry, Threshold::minimum(minimumArea), Threshold::minimum(minimumLength), single,
        largestOnly, &measures);
}

} // namespace OverlayOps
} // namespace Vel
