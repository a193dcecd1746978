/*
 * Copies a building layer into a result layer and then simplifies the outlines there in up to four
 * passes: nearly collinear vertices, short segments, small holes and narrow spikes. A pass reads
 * the whole result layer, hands the outlines to a geometry step and writes back what changed, so a
 * later pass works on what the earlier ones left. The steps leave their input alone and return a
 * new geometry that the caller owns. A null answer means unchanged for the hole and gap steps and
 * a collapsed or unsupported geometry for thinning, while in the collinear pass it deletes the
 * building.
 */
#include <CartoOps/building/BuildingPreProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::MultiPolygon;
using Geometries::Point;
using Geometries::Polygon;

namespace {

struct PreFeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};

// The copy goes store to store in batches this size.
constexpr std::uint64_t kPreCopyBatch = 2048;
// The three-length ratio simplification.
constexpr int kPreCollinearMethod = 6;
// FIDs named in one note line.
constexpr std::size_t kPreNotedFids = 100;

std::string preLayerName(StoreCore::DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

// The list stops at kPreNotedFids entries and then gives the rest as a number: 103 FIDs become 100
// of them followed by " and 3 more".
std::string preFidList(const std::vector<int>& fids)
{
    std::string list;
    for (std::size_t i = 0; i < fids.size() && i < kPreNotedFids; ++i)
        list += (i == 0 ? "" : ", ") + std::to_string(fids[i]);
    if (fids.size() > kPreNotedFids)
        list += " and " + std::to_string(fids.size() - kPreNotedFids) + " more";
    return list;
}

// Keeps the first vertex and then each vertex farther than the tolerance from the last one kept,
// not from its direct neighbour, so that many tiny steps still add up. With tolerance 1 and
// vertices at x = 0, 0.6 and 1.2, the one at 0.6 goes and the one at 1.2 stays, being 1.2 from 0.
// The caller owns the returned ring; null means the ring collapsed.
LinearRing* thinRing(const LinearRing* ring, double tolerance)
{
    // The count includes the closing point that repeats the first, so fewer than 5 points is a
    // triangle at most, and it is cloned whatever its side lengths.
    const std::uint64_t count = ring->getPointsCount();
    if (count < 5)
        return ring->clone();
    // Distances are compared squared throughout, which is why the tolerance is squared once here.
    const double squared = tolerance * tolerance;
    GeoVectorT<Point> kept;
    kept.push_back(ring->getPoint(0));
    // The loop stops before the last point, since that is the closing repeat of vertex 0 and is
    // added again at the end.
    for (std::uint64_t i = 1; i + 1 < count; ++i) {
        const Point& point = ring->getPoint(i);
        if (Point::Distance(point, kept.back(), false) > squared)
            kept.push_back(point);
    }
    // The loop never compares the last kept vertex with the first, so the closing segment is
    // checked here. At most one vertex is removed this way. A distance of exactly the tolerance
    // stays, while the loop above drops it.
    if (kept.size() >= 2 && Point::Distance(kept.back(), kept.front(), false) < squared)
        kept.pop_back();
    // Fewer than three distinct vertices enclose nothing: no ring at all
    // rather than a degenerate one.
    if (kept.size() < 3)
        return nullptr;
    kept.push_back(kept.front());
    return GeometryFactory::createLinearRing(std::move(kept));
}

// The start and the end are kept unconditionally, so a line of two or more points never collapses
// and its last segment may stay shorter than the tolerance. With tolerance 1 and points at x = 0,
// 2 and 2.3, all three remain.
LineString* thinLine(const LineString* line, double tolerance)
{
    const std::uint64_t count = line->getPointsCount();
    if (count < 2)
        return nullptr;
    const double squared = tolerance * tolerance;
    GeoVectorT<Point> kept;
    kept.push_back(line->getPoint(0));
    for (std::uint64_t i = 1; i + 1 < count; ++i) {
        const Point& point = line->getPoint(i);
        if (Point::Distance(point, kept.back(), false) > squared)
            kept.push_back(point);
    }
    // The line keeps its end so that it still reaches what it reached.
    kept.push_back(line->getPoint(count - 1));
    return GeometryFactory::createLineString(std::move(kept));
}

// A collapsed exterior drops the whole polygon, whereas a collapsed hole is merely left out and
// the polygon stays.
Polygon* thinPolygon(const Polygon* polygon, double tolerance)
{
    if (polygon->getExteriorRing() == nullptr)
        return nullptr;
    LinearRing* exterior = thinRing(polygon->getExteriorRing(), tolerance);
    if (exterior == nullptr)
        return nullptr;
    // The true flag gives the ring to the polygon, so the exterior must not be freed separately
    // from here on.
    Polygon* result = GeometryFactory::createPolygon(exterior, true);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        LinearRing* hole = thinRing(polygon->getInteriorRing(i), tolerance);
        if (hole != nullptr)
            result->addInteriorRing(hole, true);
    }
    return result;
}

// A polygon without its small holes, or null when it keeps them all.
Polygon* polygonWithoutTinyHoles(const Polygon* polygon, double areaTolerance)
{
    const std::uint64_t holes = polygon->getInteriorRingsCount();
    if (holes == 0 || polygon->getExteriorRing() == nullptr)
        return nullptr;
    // The holes are judged first and cloned later, so a polygon that loses none costs no copy.
    std::vector<bool> tiny(holes, false);
    bool any = false;
    for (std::uint64_t i = 0; i < holes; ++i) {
        // The comparison is strict: with a tolerance of 4 a hole of area 4 stays and one of 3.9
        // goes.
        tiny[i] = polygon->getInteriorRing(i)->getAera() < areaTolerance;
        any = any || tiny[i];
    }
    if (!any)
        return nullptr;
    // The rings are cloned because the new polygon owns its parts while the input keeps its own.
    Polygon* result = GeometryFactory::createPolygon(polygon->getExteriorRing()->clone(), true);
    for (std::uint64_t i = 0; i < holes; ++i) {
        if (!tiny[i])
            result->addInteriorRing(polygon->getInteriorRing(i)->clone(), true);
    }
    return result;
}

// Sweeps until the ring no longer changes; null when the first sweep changes
// nothing. Each sweep that changes the ring removes a vertex, so the loop ends.
LinearRing* ringWithoutGaps(const LinearRing* ring, double lengthTolerance, double angleTolerance)
{
    // Stays null until a sweep changes something. That is how the caller learns that the ring is
    // unchanged, and it also keeps the input ring from ever being freed here.
    LinearRing* current = nullptr;
    while (true) {
        LinearRing* next = nullptr;
        if (!removeRingGapsOnce(current != nullptr ? current : ring, lengthTolerance, angleTolerance, next))
            return current;
        // The previous sweep's ring may go only now, because next was built by reading it.
        GeometryFactory::destoryGeometry(current);
        current = next;
    }
}

LinearRing* ringWithoutGapsOnce(const LinearRing* ring, double lengthTolerance, double angleTolerance)
{
    LinearRing* next = nullptr;
    return removeRingGapsOnce(ring, lengthTolerance, angleTolerance, next) ? next : nullptr;
}

Polygon* polygonWithoutGaps(const Polygon* polygon, double lengthTolerance, double angleTolerance)
{
    if (polygon->getExteriorRing() == nullptr)
        return nullptr;
    // The exterior is handled first because its outcome decides how thoroughly the holes are
    // swept.
    LinearRing* exterior = ringWithoutGaps(polygon->getExteriorRing(), lengthTolerance, angleTolerance);
    const bool exteriorChanged = exterior != nullptr;
    std::vector<LinearRing*> holes;
    bool holeChanged = false;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        const LinearRing* hole = polygon->getInteriorRing(i);
        // The holes of an outline that kept its exterior get a single sweep.
        LinearRing* changed = exteriorChanged ? ringWithoutGaps(hole, lengthTolerance, angleTolerance)
                                              : ringWithoutGapsOnce(hole, lengthTolerance, angleTolerance);
        holeChanged = holeChanged || changed != nullptr;
        // Unchanged holes are cloned too, so the list holds a ring for every hole in its original
        // order and all of them can be given to the new polygon.
        holes.push_back(changed != nullptr ? changed : hole->clone());
    }
    // Nothing is returned in this case, so the hole clones have no other owner and must be freed
    // here.
    if (!exteriorChanged && !holeChanged) {
        for (LinearRing* hole : holes)
            GeometryFactory::destoryGeometry(hole);
        return nullptr;
    }
    Polygon* result = GeometryFactory::createPolygon(
        exteriorChanged ? exterior : polygon->getExteriorRing()->clone(), true);
    for (LinearRing* hole : holes)
        result->addInteriorRing(hole, true);
    return result;
}

// The members of a multipolygon through a polygon step that answers null for
// an unchanged member; null when no member changed.
template <class Step> MultiPolygon* eachMember(const MultiPolygon* multi, Step step)
{
    // A null entry stands for an unchanged or missing member. The entries keep the indexes of the
    // multipolygon, which lets the second loop fetch the original and clone it; missing members
    // are dropped from a changed result.
    std::vector<Polygon*> members;
    bool changed = false;
    for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
        const Polygon* member = multi->getPolygon(i);
        Polygon* next = member != nullptr ? step(member) : nullptr;
        changed = changed || next != nullptr;
        members.push_back(next);
    }
    if (!changed) {
        return nullptr;
    }
    MultiPolygon* result = GeometryFactory::createMultiPolygon();
    for (std::uint64_t i = 0; i < members.size(); ++i) {
        const Polygon* member = multi->getPolygon(i);
        if (members[i] != nullptr)
            result->addPolygon(members[i], true);
        else if (member != nullptr)
            result->addPolygon(member->clone(), true);
    }
    return result;
}

} // namespace

// Always builds a new geometry, even when no vertex was close enough to drop, so null here never
// means unchanged. It means null input, a type outside the switch, or a geometry of which nothing
// was left. Members of a multi geometry that collapse are left out one by one.
Geometry* thinShortSegments(const Geometry* geometry, double lengthTolerance)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        return thinRing(static_cast<const LinearRing*>(geometry), lengthTolerance);
    case Geometries::GeometryType_Polygon:
        return thinPolygon(static_cast<const Polygon*>(geometry), lengthTolerance);
    case Geometries::GeometryType_MultiPolygon: {
        const MultiPolygon* multi = static_cast<const MultiPolygon*>(geometry);
        MultiPolygon* result = GeometryFactory::createMultiPolygon();
        for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
            Polygon* member = multi->getPolygon(i) != nullptr ? thinPolygon(multi->getPolygon(i), lengthTolerance)
                                                               : nullptr;
            if (member != nullptr)
                result->addPolygon(member, true);
        }
        // A building with no member left is no result, never an empty one.
        if (result->getCount() == 0) {
            GeometryFactory::destoryGeometry(result);
            return nullptr;
        }
        return result;
    }
    case Geometries::GeometryType_LineString:
        return thinLine(static_cast<const LineString*>(geometry), lengthTolerance);
    case Geometries::GeometryType_MultiLineString: {
        const MultiLineString* multi = static_cast<const MultiLineString*>(geometry);
        MultiLineString* result = GeometryFactory::createMultiLineString();
        for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
            const LineString* member = multi->getLineString(i);
            LineString* thinned = member != nullptr ? thinLine(member, lengthTolerance) : nullptr;
            if (thinned != nullptr)
                result->addLineString(thinned, true);
        }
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

// On true, out receives a new geometry owned by the caller. On false it is not touched, which
// covers a null input, other geometry types and polygons that have no hole below the tolerance.
bool removeTinyHoles(const Geometry* geometry, double areaTolerance, Geometry*& out)
{
    if (geometry == nullptr)
        return false;
    Geometry* result = nullptr;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        result = polygonWithoutTinyHoles(static_cast<const Polygon*>(geometry), areaTolerance);
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        result = eachMember(static_cast<const MultiPolygon*>(geometry),
            [areaTolerance](const Polygon* member) { return polygonWithoutTinyHoles(member, areaTolerance); });
    }
    if (result == nullptr)
        return false;
    out = result;
    return true;
}

// One sweep against spikes. A vertex whose angle to its two neighbours is under the tolerance is
// marked, and the following vertex too when those neighbours lie closer than the length tolerance.
// Take neighbours (5, 0) and (5.1, 0), a tip at (5.05, 3) and a length tolerance of 0.5: if the
// angle is under its tolerance, the tip and (5.1, 0) both go, since 0.1 < 0.5, and (5, 0) remains.
bool removeRingGapsOnce(const LinearRing* ring, double lengthTolerance, double angleTolerance, LinearRing*& out)
{
    // Five points are four distinct vertices plus the closing one, so triangles and quadrilaterals
    // are never reduced.
    if (ring == nullptr || ring->getPointsCount() <= 5)
        return false;
    // The index range leaves out the closing repeat; otherwise vertex 0 would get its own copy as
    // a neighbour and the angle would be meaningless.
    const std::uint64_t m = ring->getPointsCount() - 1;
    const double squaredLength = lengthTolerance * lengthTolerance;
    std::vector<bool> marked(m, false);
    bool any = false;
    for (std::uint64_t i = 0; i < m; ++i) {
        // Adding m before subtracting keeps the unsigned index from wrapping below zero: for i = 0
        // and m = 6 the result is 5.
        const Point& prev = ring->getPoint((i + m - 1) % m);
        const Point& next = ring->getPoint((i + 1) % m);
        const double angle = Algorithm::GeometryAlgorithm::cacAngle(ring->getPoint(i), prev, next,
            Algorithm::GeometryAlgorithm::GeoALG_ZERO);
        if (angle < angleTolerance) {
            marked[i] = true;
            any = true;
            if (Point::Distance(prev, next, false) < squaredLength)
                marked[(i + 1) % m] = true;
        }
    }
    if (!any)
        return false;
    // Vertices are dropped after the marking is complete, so every angle in a sweep is measured on
    // the ring as it came in. New spikes that the removal creates wait for the next sweep.
    GeoVectorT<Point> kept;
    for (std::uint64_t i = 0; i < m; ++i) {
        if (!marked[i])
            kept.push_back(ring->getPoint(i));
    }
    // Two vertices enclose no area, so the sweep counts as no change and the ring stays as it was.
    if (kept.size() <= 2)
        return false;
    // The ring is closed with its first kept vertex, which is not the original start when vertex 0
    // was marked.
    kept.push_back(kept.front());
    out = GeometryFactory::createLinearRing(std::move(kept));
    return true;
}

bool removeTinyGaps(const Geometry* geometry, double lengthTolerance, double /*areaTolerance*/,
    double angleTolerance, Geometry*& out)
{
    if (geometry == nullptr)
        return false;
    Geometry* result = nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        result = ringWithoutGaps(static_cast<const LinearRing*>(geometry), lengthTolerance, angleTolerance);
        break;
    case Geometries::GeometryType_Polygon:
        result = polygonWithoutGaps(static_cast<const Polygon*>(geometry), lengthTolerance, angleTolerance);
        break;
    case Geometries::GeometryType_MultiPolygon:
        result = eachMember(static_cast<const MultiPolygon*>(geometry),
            [lengthTolerance, angleTolerance](const Polygon* member) {
                return polygonWithoutGaps(member, lengthTolerance, angleTolerance);
            });
        break;
    default:
        break;
    }
    if (result == nullptr)
        return false;
    out = result;
    return true;
}

BuildingPreProcessor* BuildingPreProcessor::create()
{
    return new (std::nothrow) BuildingPreProcessor();
}

void BuildingPreProcessor::destroy(BuildingPreProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

// Clears the two layer pointers without destroying the layers; the filter switches and tolerances
// keep their values.
void BuildingPreProcessor::reset()
{
    m_building = nullptr;
    m_result = nullptr;
}

namespace {

// One pass over the result layer: each outline through the step, which gives
// a new geometry or null for "unchanged". With deleteOnNull a null answer
// deletes the feature instead; the deleted FIDs come back.
template <class Step>
std::vector<int> preProcessPass(StoreCore::DataStore* store, const char* passName, bool deleteOnNull, Step step)
{
    std::vector<int> deletions;
    // Spatial index updates stay off for all writes of the pass, the deletions included, and are
    // turned on again below. The loop has no early return that would skip that.
    store->SetUpdateSpatialIndex(false);
    while (true) {
        // Reading starts wherever the store's cursor stands, so the cursor must be at the start
        // before a pass; the reset at the end prepares it for the next one.
        std::unique_ptr<StoreCore::Feature, PreFeatureDeleter> feature(store->GetNextFeature());
        if (feature == nullptr)
            break;
        if (feature->GetGeometry() == nullptr)
            continue;
        Geometry* next = step(feature->GetGeometry());
        if (next == nullptr) {
            if (deleteOnNull)
                deletions.push_back(feature->FID());
            continue;
        }
        // The feature takes over the geometry that the step allocated, so it is freed with the
        // feature even if the update is refused.
        feature->SetGeometry(next, true);
        if (!store->UpdateFeature(feature.get())) {
            StoreCore::LastError::setIfNone("building pre-processing of layer " + preLayerName(store),
                std::string(passName) + " pass: refused the update of FID " + std::to_string(feature->FID()));
        }
    }
    // Deleted after the reading so that the pass never reads past a removed
    // record.
    for (int fid : deletions) {
        if (!store->DeleteFeature(fid)) {
            StoreCore::LastError::setIfNone("building pre-processing of layer " + preLayerName(store),
                std::string(passName) + " pass: refused the deletion of FID " + std::to_string(fid));
        }
    }
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return deletions;
}

} // namespace

void BuildingPreProcessor::exportResultPolygon()
{
    if (m_building == nullptr || m_result == nullptr)
        return;
    // Without a complete copy no pass runs, and the reason names the source layer unless an
    // earlier reason is already held.
    if (!OverlayOps::DataStoreExtract::moveSpatialData(m_building, m_result, kPreCopyBatch)) {
        StoreCore::LastError::setIfNone("building pre-processing of layer " + preLayerName(m_building),
            "the copy into " + preLayerName(m_result) + " failed");
        return;
    }
    m_result->ResetReading();
    if (m_collinearPointFilter) {
        // The angle, in radians, becomes a length ratio of at least 1 for small tolerances: 0
        // gives 1, and 0.1 gives about 1.005.
        const double ratio = 1.0 / std::cos(m_collinearAngleTolerance);
        // This is the one pass that deletes on a null answer, so its deleted FIDs are reported in
        // a note.
        const std::vector<int> deleted = preProcessPass(m_result, "collinear", true, [ratio](const Geometry* g) {
            return LineStringSimplifier::simplifyGeometryGeneral(g, ratio, kPreCollinearMethod, true, false, false,
                1e-9, 1e-10);
        });
        if (!deleted.empty()) {
            StoreCore::Notes::add("building pre-processing of layer " + preLayerName(m_result) + ": "
                + std::to_string(deleted.size())
                + " buildings deleted, the collinear vertex removal kept no outline: FID " + preFidList(deleted));
        }
    }
    if (m_lengthFilter) {
        const double tolerance = m_lengthTolerance;
        // With false for deletion, a building whose outline would thin away to nothing keeps the
        // geometry it had before this pass.
        preProcessPass(m_result, "length", false,
            [tolerance](const Geometry* g) { return thinShortSegments(g, tolerance); });
    }
    if (m_tinyHoleFilter) {
        const double tolerance = m_areaTolerance;
        preProcessPass(m_result, "hole", false, [tolerance](const Geometry* g) {
            Geometry* out = nullptr;
            // Turns the flag and out parameter into the null for "unchanged" that the pass
            // expects, so untouched buildings are not written again.
            return removeTinyHoles(g, tolerance, out) ? out : nullptr;
        });
    }
    if (m_tinyGapFilter) {
        // This is the same length tolerance as in the thinning pass, so changing it affects both
        // filters.
        const double length = m_lengthTolerance;
        const double area = m_areaTolerance;
        const double angle = m_angleTolerance;
        preProcessPass(m_result, "gap", false, [length, area, angle](const Geometry* g) {
            Geometry* out = nullptr;
            return removeTinyGaps(g, length, area, angle, out) ? out : nullptr;
        });
    }
}

} // namespace CartoKernel
} // namespace Vel
