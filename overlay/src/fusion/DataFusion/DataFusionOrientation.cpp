// dataOrientation and dataOrientation2: points turned along the nearest
// line, optionally moved onto it, the line's direction written as an angle.

#include "FusionStoreSteps.h"
#include "OrientationAngles.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::StoreCoreVectorT;
using namespace FusionSteps;

using Ids = StoreCoreVectorT<int>;
using Features = StoreCoreVectorT<Feature*>;

namespace {

// Geometries made by the factory or returned by the bridge go back through destoryGeometry; this
// deleter does so on every way out of a routine, which matters for the many early returns below.
struct GeometryDestroyer {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
using GeometryPtr = std::unique_ptr<Geometry, GeometryDestroyer>;

// The line features met by the points of one operation, each read once:
// neighbouring points share their candidate lines, and reading a line again
// for every point costs more than all the rest of the work. Attributes of
// the lines are not read; the ignore flags are restored when the cache goes.
class LineCache {
public:
    // The cache is built before orientPoints checks the stores, so a null store has to pass
    // through here quietly.
    explicit LineCache(DataStore* lines) : m_lines(lines)
    {
        FeatureSchema* schema = lines != nullptr ? lines->GetFeatureSchema() : nullptr;
        if (schema != nullptr) {
            // The clone is taken before the flag changes, as it is the record from which the
            // destructor restores the flags.
            m_flags.reset(schema->Clone());
            schema->SetAttributeIgnored(true);
        }
    }
    ~LineCache()
    {
        FeatureSchema* schema = m_lines != nullptr ? m_lines->GetFeatureSchema() : nullptr;
        if (schema != nullptr && m_flags != nullptr)
            schema->RestoreFieldIgnoreFlagWithClone(m_flags.get());
    }
    LineCache(const LineCache&) = delete;
    LineCache& operator=(const LineCache&) = delete;

    // The features of ids in their order, those read before from the cache;
    // ids that give no feature are left out.
    void features(Ids& ids, Features& out)
    {
        // The pointers put in out are borrowed: the map owns the features, and they stay valid
        // until the cache goes, even when the map grows.
        out.clear();
        Ids missing;
        for (int id : ids)
            if (m_features.find(id) == m_features.end())
                missing.push_back(id);
        if (!missing.empty()) {
            Features read;
            m_lines->GetFeature(missing, read);
            for (Feature* feature : read) {
                FeaturePtr owned(feature);
                if (feature != nullptr)
                    m_features[feature->FID()] = std::move(owned);
            }
            // Ids without a feature are not asked for again.
            for (int id : missing)
                m_features.emplace(id, FeaturePtr());
        }
        // With ids 7, 3, 9 and only 3 cached, 7 and 9 are read and the result is still 7, 3, 9; if
        // 9 has no feature it is 7, 3.
        for (int id : ids) {
            Feature* feature = m_features[id].get();
            if (feature != nullptr)
                out.push_back(feature);
        }
    }

private:
    struct SchemaDestroyer {
        void operator()(FeatureSchema* schema) const { FeatureSchema::DestroyFeatureSchema(schema); }
    };
    // Not owned; it must outlive the cache, whose destructor still uses its schema.
    DataStore* m_lines;
    std::unique_ptr<FeatureSchema, SchemaDestroyer> m_flags;
    std::unordered_map<int, FeaturePtr> m_features;
};

// The square around p, distance from it on every side.
Geometry* squareAround(const Point& p, double distance)
{
    // The caller owns the polygon. Around (10, 20) with distance 5 it spans 5 to 15 in x and 15 to
    // 25 in y.
    return Geometries::Envelope(p.getX() - distance, p.getY() - distance, p.getX() + distance, p.getY() + distance)
        .toPolygon();
}

// Converts the angle from radians to degrees, so a quarter turn comes out as 90. Swapping the
// points gives the opposite direction.
double direction(const Point& from, const Point& to)
{
    return GeometryAlgorithm::cacOrientationAngle(from, to, GeometryAlgorithm::GeoALG_ZERO) * 180.0
        / GeometryAlgorithm::GeoALG_PI;
}

// Tells where on a geometry a hit fell: part and ring pick the line string, segment the vertex at
// which the hit segment starts. The ranking loops use a fresh one per candidate, so a failed test
// cannot spoil the best hit so far.
struct Hit {
    Point point{GeometryAlgorithm::GeoALG_ZERO, GeometryAlgorithm::GeoALG_ZERO};
    int part = 0;
    int ring = 0;
    int segment = 0;
};

// The fields of hit count only when this returns true; callers that go on after false must set
// what they need themselves.
bool hitLine(const Geometry* line, const Point& p, double distance, Hit& hit)
{
    return GeometryAlgorithm::hitOutline(line, p, distance, &hit.point, &hit.part, &hit.ring, &hit.segment, false,
                                         false, GeometryAlgorithm::GeoALG_ZERO);
}

// The point of the hit segment of part nearest to the probe: the hit point
// when it lies on the segment, else the segment's nearer end. A hit beyond
// a segment's end reports the foot on the segment's extension, which may be
// much nearer to the probe than the line is; ranking lines by it picks a
// farther line, and moving a point to it leaves the point off the line.
Point onHitSegment(const LineString* part, const Hit& hit)
{
    // Without a segment there is nothing to clamp to, so the hit point stands. This also covers
    // the null that hitPart gives when its cast fails.
    if (part == nullptr || part->getPointsCount() < 2)
        return hit.point;
    const int last = static_cast<int>(part->getPointsCount()) - 2;
    // Keeps s + 1 a valid index: with 5 points s ends between 0 and 3.
    const int s = std::min(std::max(hit.segment, 0), last);
    const Point& a = part->getPoint(s);
    const Point& b = part->getPoint(s + 1);
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length2 = dx * dx + dy * dy;
    if (!(length2 > 0))
        return a;
    // t is the hit's position along the segment, 0 at a and 1 at b. For a (0, 0) and b (10, 0), a
    // hit at (13, 0) gives 130 / 100 = 1.3 and so b, while (4, 0) gives 0.4 and is returned as it
    // is.
    const double t = ((hit.point.getX() - a.getX()) * dx + (hit.point.getY() - a.getY()) * dy) / length2;
    if (t < 0)
        return a;
    if (t > 1)
        return b;
    return hit.point;
}

const LineString* hitPart(Geometry* line, const Hit& hit)
{
    return dynamic_cast<const LineString*>(GeometryAlgorithm::getGeometryByIndex(line, hit.ring, hit.part));
}

// Keeps the reason of a refused orientation for getMessages and leaves it in
// StoreCore::LastError under the point layer's name; false.
bool refuseOrientation(DataStore* points, const std::string& reason)
{
    say(reason);
    const char* layer = points != nullptr ? points->GetLayerName() : nullptr;
    StoreCore::LastError::set(std::string("point orientation on layer ")
                                  + (layer != nullptr && *layer != '\0' ? layer : "(unnamed)"),
                              reason);
    return false;
}

// What one point's routine did to its feature.
enum class PointOutcome { Untouched, Queued };

// The set-up and reading both operations share; perPoint handles one point
// of a feature (with the angle field's key, -1 when none).
bool orientPoints(DataStore* lines, DataStore* points, const char* angleField, unsigned char catchPoint,
                  const std::function<PointOutcome(Feature*, const Point&, int, StoreCore::DataType)>& perPoint)
{
    // All refusals come before the index is switched off below, so a refused call leaves the point
    // layer as it was.
    fusionMessages().clear();
    if (lines == nullptr || points == nullptr)
        return refuseOrientation(points, "datastore input is null!");
    if (angleField == nullptr)
        return refuseOrientation(points, "angleField is null!");
    const FeatureSchema* schema = points->GetFeatureSchema();
    if (schema == nullptr)
        return refuseOrientation(points, "datastore input has no schema!");
    const Geometries::GeometryType declared = schema->GetGeomType();
    if (declared != Geometries::GeometryType_Point && declared != Geometries::GeometryType_MultiPoint)
        return refuseOrientation(points, "datastore input is not a point layer!");
    const int angleIndex = fieldIndex(schema, angleField);
    // A missing angle field is fatal only when catchPoint is 0. Otherwise the run goes on with
    // index -1, which tells perPoint to write no angle.
    if (angleIndex < 0 && catchPoint == 0)
        return refuseOrientation(points, std::string("angleField:") + angleField + " doesn't exist!");
    const StoreCore::DataType angleType = fieldType(schema, angleIndex);

    points->SetUpdateSpatialIndex(false);
    StoreTools::DataStoreRead reader;
    reader.setDataStore(points);
    reader.resetReading(false);
    Ids blockIds;
    Features block;
    while (reader.getNextBlock(blockIds, block)) {
        // A multipoint calls perPoint once per member, but its feature must go into the update
        // once; the id set sees to that.
        std::set<int> queued;
        Features updates;
        for (Feature* feature : block) {
            const Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            // Copies: moving the feature replaces its geometry.
            std::vector<Point> members;
            if (geometry->getGeometryType() == Geometries::GeometryType_Point) {
                members.push_back(*static_cast<const Point*>(geometry));
            } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPoint) {
                const auto* multi = static_cast<const Geometries::MultiPoint*>(geometry);
                for (std::uint64_t i = 0; i < multi->getCount(); ++i)
                    members.push_back(multi->getPoint(i));
            }
            for (const Point& p : members) {
                if (perPoint(feature, p, angleIndex, angleType) == PointOutcome::Queued
                    && queued.insert(feature->FID()).second)
                    updates.push_back(feature);
            }
        }
        if (!updates.empty())
            points->UpdateFeature(updates);
    }
    reader.reset();
    points->SetUpdateSpatialIndex(true);
    points->ResetReading();
    return true;
}

// Needs a valid angleIndex. The clockwise form mirrors the angle: 90 becomes 270, and 0 becomes
// 360, not 0.
void writeAngle(Feature* feature, int angleIndex, StoreCore::DataType angleType, double angle, bool clockwise)
{
    feature->ChangeAttribute(angleIndex,
                             StoreTools::DataStoreStream::getVariantValue(angleType, clockwise ? 360.0 - angle : angle));
}

} // namespace

// For each point, finds the lines around it, chooses the nearest one hit, moves the point onto it
// if asked and writes the line's direction there. Reading, checking and updating are left to
// orientPoints, which tests lines for null before the lambda first uses it.
bool DataFusion::dataOrientation(DataStore* lines, DataStore*& points, const char* angleField, double distance,
                                 bool clockwise, unsigned char catchPoint, int offsetSize)
{
    LineCache cache(lines);
    auto perPoint = [&](Feature* feature, const Point& p, int angleIndex, StoreCore::DataType angleType) {
        // The lines whose envelopes meet the square; one that only comes
        // near is no hit below, as every hit lies within the square.
        GeometryPtr square(squareAround(p, distance));
        Ids ids = lines->CriteriaQuery(nullptr, square.get(), StoreCore::SpatialOperations_EnvelopeIntersects);
        if (ids.empty())
            return PointOutcome::Untouched;
        Features candidates;
        cache.features(ids, candidates);

        Hit hit;
        Feature* chosen = nullptr;
        if (candidates.size() == 1) {
            Feature* only = candidates[0];
            if (only != nullptr && only->GetGeometry() != nullptr && hitLine(only->GetGeometry(), p, distance, hit))
                chosen = only;
        } else {
            double best = 0;
            for (Feature* candidate : candidates) {
                Hit probe;
                if (candidate == nullptr || candidate->GetGeometry() == nullptr
                    || !hitLine(candidate->GetGeometry(), p, distance, probe))
                    continue;
                const double d = Point::Distance(p, onHitSegment(hitPart(candidate->GetGeometry(), probe), probe), false);
                // The null test makes the starting value of best irrelevant, and the strict
                // comparison keeps the earlier line on a tie.
                if (chosen == nullptr || d < best) {
                    chosen = candidate;
                    best = d;
                    hit = probe;
                }
            }
        }
        if (chosen == nullptr)
            return PointOutcome::Queued;
        const LineString* part = hitPart(chosen->GetGeometry(), hit);
        if (part == nullptr || part->getPointsCount() < 2)
            return PointOutcome::Queued;

        // Bit 0 of catchPoint asks for the move. The angle below is worked out from the line and
        // the hit alone, so moving the point first does not affect it.
        if ((catchPoint & 1) != 0)
            feature->SetGeometry(GeometryFactory::createPoint(onHitSegment(part, hit)), true);
        if (angleIndex >= 0) {
            const int n = static_cast<int>(part->getPointsCount());
            const int s = std::min(std::max(hit.segment, 0), n - 2);
            double angle = direction(part->getPoint(s), part->getPoint(s + 1));
            // From 1 up, offsetSize replaces the bare segment direction by what smoothed makes of
            // three others: segment start to hit, first to last vertex, and a window of vertices
            // around the segment.
            if (offsetSize >= 1) {
                const double hitDirection = direction(part->getPoint(s), hit.point);
                const double whole = direction(part->getPoint(0), part->getPoint(n - 1));
                // The window is cut off at the line's ends. With 10 points and offsetSize 3, s = 8
                // runs from vertex 5 to min(10, 11) - 1 = 9; with offsetSize 2, s = 4 runs from 2
                // to 5.
                const double local = direction(part->getPoint(std::max(s - offsetSize, 0)),
                                               part->getPoint(std::min(n, s + offsetSize) - 1));
                angle = OrientationAngles::smoothed(hitDirection, whole, local);
            }
            writeAngle(feature, angleIndex, angleType, angle, clockwise);
        }
        return PointOutcome::Queued;
    };
    return orientPoints(lines, points, angleField, catchPoint, perPoint);
}

// Takes the angle from the stretch of line that a symbol of symbolLength would cover, centred on
// the snapped point, instead of from one segment.
bool DataFusion::dataOrientation2(DataStore* lines, DataStore*& points, const char* angleField, double distance,
                                  bool clockwise, unsigned char catchPoint, double symbolLength, int offsetSize)
{
    // Without a length there is no stretch to cut, so the segment-based operation takes over. This
    // returns before a LineCache is made here, so just one cache works on the store.
    if (symbolLength <= 0)
        return dataOrientation(lines, points, angleField, distance, clockwise, catchPoint, offsetSize);

    LineCache cache(lines);
    auto perPoint = [&](Feature* feature, const Point& p, int angleIndex, StoreCore::DataType angleType) {
        lines->ResetReading();
        lines->SetAttributeFilter(nullptr);
        lines->SetSpatialFilterRect(p.getX() - distance, p.getY() - distance, p.getX() + distance,
                                    p.getY() + distance, StoreCore::SpatialOperations_Intersects);
        Ids ids = lines->GetSelection();
        // Removed at once, so the rectangle of this point is not left on the store for the reads
        // that follow.
        lines->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
        if (ids.empty())
            return PointOutcome::Untouched;
        Features candidates;
        cache.features(ids, candidates);

        const Geometry* line = nullptr;
        // Taken without a hit test, as the snapping below finds the nearest point by itself.
        if (candidates.size() == 1) {
            line = candidates[0] != nullptr ? candidates[0]->GetGeometry() : nullptr;
        } else {
            const Geometry* last = nullptr;
            double best = 0;
            for (Feature* candidate : candidates) {
                Geometry* geometry = candidate != nullptr ? candidate->GetGeometry() : nullptr;
                if (geometry == nullptr)
                    continue;
                // Remembered as a fallback: if no candidate is hit, the last one with a geometry
                // is used.
                last = geometry;
                Hit probe;
                if (!hitLine(geometry, p, distance, probe))
                    continue;
                const double d = Point::Distance(p, onHitSegment(hitPart(geometry, probe), probe), true);
                if (line == nullptr || d < best) {
                    line = geometry;
                    best = d;
                }
            }
            if (line == nullptr)
                line = last;
        }
        if (line == nullptr)
            return PointOutcome::Untouched;

        // The snapped point: the nearest point of the line other than p, or
        // p itself when it lies on the line.
        Point q;
        {
            GeometryPtr probe(GeometryFactory::createPoint(p));
            GeometryPtr nearest(GeosBridge::GeometryAlgo::nearestPoints(probe.get(), line));
            if (nearest == nullptr)
                return PointOutcome::Untouched;
            // A single point equal to p ends the work on it here, with neither move nor angle.
            if (nearest->getGeometryType() == Geometries::GeometryType_Point) {
                const Point& r = *static_cast<const Point*>(nearest.get());
                if (Point::Equal(r, p, 0))
                    return PointOutcome::Untouched;
                q = r;
            } else if (nearest->getGeometryType() == Geometries::GeometryType_MultiPoint) {
                const auto* multi = static_cast<const Geometries::MultiPoint*>(nearest.get());
                bool found = false;
                double best = 0;
                for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
                    const Point& r = multi->getPoint(i);
                    // The result can hold p itself next to the point on the line, so exact matches
                    // are skipped.
                    if (Point::Equal(r, p, 0))
                        continue;
                    const double d = Point::Distance(p, r, false);
                    if (!found || d < best) {
                        found = true;
                        best = d;
                        q = r;
                    }
                }
                // Every point returned equals p, so p lies on the line and still goes on to get
                // its angle.
                if (!found)
                    q = p;
            } else {
                return PointOutcome::Untouched;
            }
        }

        if ((catchPoint & 1) != 0)
            feature->SetGeometry(GeometryFactory::createPoint(q), true);
        if (angleIndex < 0)
            return PointOutcome::Queued;

        // Half the length on each side makes the square symbolLength wide: 12 around (100, 50)
        // spans 94 to 106 in x and 44 to 56 in y.
        GeometryPtr window(squareAround(q, symbolLength * 0.5));
        GeometryPtr stretch(GeosBridge::GeometryAlgo::intersection(window.get(), line));
        // The line may leave the square and come back, giving several pieces; the one nearest to p
        // is kept. The stretch must live as long as these pointers into it are used.
        Geometries::GeoVectorT<const LineString*> pieces;
        if (stretch != nullptr)
            Algorithm::GeometryUtil::getLineString(stretch.get(), pieces);
        const LineString* piece = nullptr;
        double best = 0;
        for (const LineString* candidate : pieces) {
            Hit probe;
            if (candidate == nullptr || candidate->getPointsCount() < 2 || !hitLine(candidate, p, distance, probe))
                continue;
            const double d = Point::Distance(p, onHitSegment(candidate, probe), false);
            if (piece == nullptr || d < best) {
                piece = candidate;
                best = d;
            }
        }
        if (piece == nullptr)
            return PointOutcome::Untouched;
        const Point& start = piece->getPoint(0);
        const Point& end = piece->getPoint(piece->getPointsCount() - 1);
        Hit atStart;
        Hit atEnd;
        // A piece need not run the way the line does, so both of its ends are looked up on the
        // whole line. An end that is not hit counts as segment 0.
        if (!hitLine(line, start, distance, atStart))
            atStart.segment = 0;
        if (!hitLine(line, end, distance, atEnd))
            atEnd.segment = 0;
        // The end on the lower segment is taken as the start: a piece starting on segment 7 and
        // ending on 4 gives the direction from end to start. On the same segment the piece's own
        // order stands.
        const double angle = atStart.segment <= atEnd.segment ? direction(start, end) : direction(end, start);
        writeAngle(feature, angleIndex, angleType, angle, clockwise);
        return PointOutcome::Queued;
    };
    return orientPoints(lines, points, angleField, catchPoint, perPoint);
}

} // namespace OverlayOps
} // namespace Vel
