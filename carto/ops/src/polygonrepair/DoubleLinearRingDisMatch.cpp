/*
 * Finds polygons that lie close to each other without meeting and writes, for an accepted pair,
 * either a two-point link line or a bridge polygon. For each part of a source polygon, run
 * collects nearby features from all origin layers, measures them against the part, and exports the
 * accepted records to the result layer paired with the source. The line path goes through
 * cacDistance and cacRingMode; the bridge path uses a recognizer held by the object. A map of
 * handled pairs, kept for the whole run, stops a pair from being worked twice or, in one-to-one
 * use, a matched neighbour from being taken again.
 */
#include <CartoOps/polygonrepair/DoubleLinearRingDisMatch.h>

#include "../polygonselect/SelectionRules.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoOps/polygonrepair/DoubleLinearRingDistance.h>
#include <CartoOps/polygonrepair/RingProximityMode.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataStoreExtract.h>
#include <RefineKernel/PolygonAnalysis/PolygonAdjoinRecognize.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kRingMatchOperation = "close polygon pair matching";
// Marks a point that was not found: cacDistance presets both points to it and treats a point still
// equal to it as missing.
constexpr double kRingMatchNone = 1e60;

using RingMatchKey = std::pair<int, int>;
using RingMatchGeometry = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;
using RingMatchFeature = std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)>;

// The smart pointer hands its deleter a plain pointer by value, so destroy works on this local
// copy.
void ringMatchDestroyBridge(RefineKernel::PolygonAdjoinRecognize* bridge)
{
    RefineKernel::PolygonAdjoinRecognize::destroy(bridge);
}

// One accepted pair of a source part: its points or bridge, its mode and
// the neighbour's key.
struct RingMatchRecord {
    Geometries::GeoVectorT<Geometries::Point> points;
    RingMatchGeometry bridge;
    // The same value that cacRingMode starts from, and the one a record keeps when only the
    // nearest link is wanted.
    int mode = 2;
    RingMatchKey neighbour;
    // Filled on the line path and used to choose the nearest record in one-to-one matching.
    double distance = 0.0;
};

// Parts that are not polygons or have no exterior ring are left out, so callers may use
// getExteriorRing without a null test.
std::vector<const Geometries::Polygon*> ringMatchParts(const Geometries::Geometry* geometry)
{
    Geometries::GeoVectorT<const Geometries::Geometry*> singles;
    Algorithm::GeometryUtil::getSingleGeometry(geometry, singles);
    std::vector<const Geometries::Polygon*> parts;
    for (const Geometries::Geometry* single : singles)
        if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(single))
            if (polygon->getExteriorRing() != nullptr)
                parts.push_back(polygon);
    return parts;
}

// The neighbours within the buffer that the part does not meet, ascending.
std::vector<int> ringMatchCandidates(StoreCore::DataStore* store, const Geometries::Polygon* part, double buffer)
{
    const StoreCore::StoreCoreVectorT<int> near = OverlayOps::DataStoreExtract::bufferDataStore(
        store, part, buffer, StoreCore::SpatialOperations_Intersects, false);
    const StoreCore::StoreCoreVectorT<int> touching = OverlayOps::DataStoreExtract::spatialFilterQuery(
        store, part, StoreCore::SpatialOperations_Intersects, true);
    std::vector<int> candidates;
    // What meets the part also lies within the buffer, so when the first list is no longer than
    // the second there is nothing left after the subtraction.
    if (near.size() == 0 || near.size() <= touching.size())
        return candidates;
    // set_difference needs both inputs sorted. With near 9, 4, 7 and touching 7 the result is 4,
    // 9, and this ascending order later decides ties between equal distances.
    std::vector<int> nearSorted(near.begin(), near.end());
    std::vector<int> touchingSorted(touching.begin(), touching.end());
    std::sort(nearSorted.begin(), nearSorted.end());
    std::sort(touchingSorted.begin(), touchingSorted.end());
    std::set_difference(nearSorted.begin(), nearSorted.end(), touchingSorted.begin(), touchingSorted.end(),
        std::back_inserter(candidates));
    return candidates;
}

} // namespace

std::size_t DoubleLinearRingDisMatch::SegmentHash::operator()(const Segment& s) const
{
    std::hash<double> h;
    std::size_t seed = h(s.x1);
    // Each step mixes in the shifted seed, so the order of the coordinates counts. A reversed
    // segment is therefore a different key, and exportLine has to look it up explicitly.
    for (double v : {s.y1, s.x2, s.y2})
        seed ^= h(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

// The deleter is a function pointer and must be supplied here, although the recognizer itself is
// made only when run first needs it.
DoubleLinearRingDisMatch::DoubleLinearRingDisMatch() : m_bridge(nullptr, &ringMatchDestroyBridge) {}

// Defined where DoubleLinearRingDistance is a complete type, which deleting the held distance
// helper requires.
DoubleLinearRingDisMatch::~DoubleLinearRingDisMatch() = default;

// Layer pointers, settings and the written segments are copied. The two helpers are not shared:
// the copy starts without them and creates its own on demand.
DoubleLinearRingDisMatch::DoubleLinearRingDisMatch(const DoubleLinearRingDisMatch& other)
    : m_origins(other.m_origins), m_results(other.m_results), m_flagField(other.m_flagField),
      m_bufferDis(other.m_bufferDis), m_rate(other.m_rate), m_geographic(other.m_geographic),
      m_oneForOnlyOneTime(other.m_oneForOnlyOneTime), m_onlyComputeNearest(other.m_onlyComputeNearest),
      m_writtenSegments(other.m_writtenSegments), m_processMode(other.m_processMode),
      m_bridge(nullptr, &ringMatchDestroyBridge)
{
}

// The target keeps any helpers it already has, which is harmless because run and cacDistance set
// them up again from the current settings before using them.
DoubleLinearRingDisMatch& DoubleLinearRingDisMatch::operator=(const DoubleLinearRingDisMatch& other)
{
    if (this != &other) {
        m_origins = other.m_origins;
        m_results = other.m_results;
        m_flagField = other.m_flagField;
        m_bufferDis = other.m_bufferDis;
        m_rate = other.m_rate;
        m_geographic = other.m_geographic;
        m_oneForOnlyOneTime = other.m_oneForOnlyOneTime;
        m_onlyComputeNearest = other.m_onlyComputeNearest;
        m_writtenSegments = other.m_writtenSegments;
        m_processMode = other.m_processMode;
    }
    return *this;
}

// Returns null instead of throwing when memory runs out.
DoubleLinearRingDisMatch* DoubleLinearRingDisMatch::create()
{
    return new (std::nothrow) DoubleLinearRingDisMatch();
}

void DoubleLinearRingDisMatch::destroy(DoubleLinearRingDisMatch*& match)
{
    delete match;
    match = nullptr;
}

void DoubleLinearRingDisMatch::addOriginDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_origins.push_back(store);
}

void DoubleLinearRingDisMatch::addResultDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

// Appends to points and returns true when the list then holds exactly two, so the caller must pass
// an empty list. The indexes count vertices of the densified lines, not of the rings passed in.
// Rings whose nearest points coincide give one point and therefore false.
bool DoubleLinearRingDisMatch::cacDistance(const Geometries::LineString* ringA, const Geometries::LineString* ringB,
    std::uint64_t& indexA, std::uint64_t& indexB, PointList& points)
{
    if (ringA == nullptr || ringB == nullptr)
        return false;
    // The distance search starts from pairs of vertices within the buffer. Long edges with few
    // vertices could face each other closely and still have no such pair, so vertices are added
    // first.
    RingMatchGeometry denseA(Algorithm::GeometryAlgorithm::densityLineString(ringA, m_bufferDis, 1.2, 2));
    RingMatchGeometry denseB(Algorithm::GeometryAlgorithm::densityLineString(ringB, m_bufferDis, 1.2, 2));
    // A ring that could not be densified is used as it is.
    const auto* lineA = denseA != nullptr ? static_cast<const Geometries::LineString*>(denseA.get()) : ringA;
    const auto* lineB = denseB != nullptr ? static_cast<const Geometries::LineString*>(denseB.get()) : ringB;
    if (m_ringDistance == nullptr)
        m_ringDistance.reset(new DoubleLinearRingDistance());
    m_ringDistance->reset();
    m_ringDistance->setLinearRingA(lineA);
    m_ringDistance->setLinearRingB(lineB);
    m_ringDistance->setBufferDis(m_bufferDis);
    // The helper leaves both points untouched when it finds nothing, so they must start at the
    // marker value.
    Geometries::Point a(kRingMatchNone, kRingMatchNone), b(kRingMatchNone, kRingMatchNone);
    m_ringDistance->process(a, b, indexA, indexB);
    // The helper outlives this call but the densified lines do not, so it must not keep pointers
    // to them.
    m_ringDistance->setLinearRingA(nullptr);
    m_ringDistance->setLinearRingB(nullptr);
    const Geometries::Point none(kRingMatchNone, kRingMatchNone);
    if (a != none)
        points.push_back(a);
    if (b != none && b != a)
        points.push_back(b);
    return points.size() == 2;
}

// The points must be the two that cacDistance found. False means the input was unusable; the
// verdict on the pair itself is in mode.
bool DoubleLinearRingDisMatch::cacRingMode(const Geometries::LineString* ringA, const Geometries::LineString* ringB,
    const PointList& points, int& mode) const
{
    if (ringA == nullptr || ringB == nullptr || points.size() != 2)
        return false;
    mode = 2;
    // When only the nearest link is wanted the proximity test is skipped and the mode stays 2.
    if (m_onlyComputeNearest)
        return true;
    // The link is only lent to the proximity test, so it has to live until process has returned.
    RingMatchGeometry link(Geometries::GeometryFactory::createLineString(points));
    RingProximityMode proximity;
    proximity.setLinearRingA(ringA);
    proximity.setLinearRingB(ringB);
    proximity.setLineString(static_cast<const Geometries::LineString*>(link.get()));
    proximity.setBufferDis(m_bufferDis);
    proximity.setRate(m_rate);
    proximity.setGeographic(m_geographic);
    proximity.process(mode);
    return true;
}

// Takes over the geometry: it is handed to the feature, which is destroyed on every path out of
// here. A negative fieldIndex means that no flag is stored.
bool DoubleLinearRingDisMatch::insertFlagged(
    StoreCore::DataStore* store, Geometries::Geometry* geometry, int mode, int fieldIndex)
{
    RingMatchFeature feature(StoreCore::Feature::CreateFeature(-1, ""), &StoreCore::Feature::DestroyFeature);
    feature->SetFeatureSchema(store->GetFeatureSchema());
    feature->SetGeometry(geometry, true);
    // The mode is written as text because run asks for the flag field as a string.
    if (fieldIndex >= 0)
        setSelectionAttribute(*feature, fieldIndex, StoreCore::Variant(std::to_string(mode).c_str()));
    if (store->InsertFeature(feature.get()) >= 0)
        return true;
    return StoreCore::LastError::fail(
        std::string(kRingMatchOperation) + " result layer " + selectionLayerName(store), "refused a feature");
}

// Points run from the source ring to the neighbour, so the same link found from the neighbour's
// side comes with its ends swapped. After (0,0) to (3,4) has been written, (3,4) to (0,0) counts
// as done and returns true without a second feature.
bool DoubleLinearRingDisMatch::exportLine(StoreCore::DataStore* store, const PointList& points, int mode, int fieldIndex)
{
    if (store == nullptr || points.size() != 2)
        return false;
    const Segment segment{points[0].getX(), points[0].getY(), points[1].getX(), points[1].getY()};
    if (m_writtenSegments.count(Segment{segment.x2, segment.y2, segment.x1, segment.y1}) != 0)
        return true;
    if (!insertFlagged(store, Geometries::GeometryFactory::createLineString(points), mode, fieldIndex))
        return false;
    // Remembered only after the insert succeeded, so a refused line does not suppress its
    // counterpart.
    m_writtenSegments.insert(segment);
    return true;
}

// Owns the geometry from the call on, which is why it is also freed when there is no layer to
// write to.
bool DoubleLinearRingDisMatch::exportPolygon(
    StoreCore::DataStore* store, Geometries::Geometry* geometry, int mode, int fieldIndex)
{
    if (store == nullptr || geometry == nullptr) {
        Geometries::GeometryFactory::destoryGeometry(geometry);
        return false;
    }
    return insertFlagged(store, geometry, mode, fieldIndex);
}

bool DoubleLinearRingDisMatch::process()
{
    // Bit 0 selects bridge polygons; without it link lines are written.
    if ((m_processMode & 1) != 0)
        return process2();
    return run(false);
}

bool DoubleLinearRingDisMatch::process2()
{
    return run(true);
}

// Stops with false at the first failed export or when the flag field cannot be provided. Source
// layers that are null, not polygonal or without a result layer are passed over.
bool DoubleLinearRingDisMatch::run(bool bridges)
{
    if (m_origins.empty() || m_results.empty())
        return StoreCore::LastError::fail(kRingMatchOperation, "needs origin and result layers");
    if (bridges) {
        if (m_bridge == nullptr)
            m_bridge.reset(RefineKernel::PolygonAdjoinRecognize::create());
        // The recognizer is reused between runs, so its limits are set again each time from the
        // current buffer; a buffer of 10 gives a density threshold of 2.5.
        m_bridge->setMaxBufferWidth(m_bufferDis);
        m_bridge->setDensityThreshold(0.25 * m_bufferDis);
        m_bridge->setProcessMode(1);
    }
    // Declared outside the layer loop so that pairs found from one layer are known when the next
    // one is visited. Normally an entry lists the partners already handled with that feature; in
    // one-to-one matching the mere presence of a key marks the feature as matched.
    std::map<RingMatchKey, std::set<RingMatchKey>> pairs;
    const PolygonSelectionMap everything;
    for (std::size_t i = 0; i < m_origins.size(); ++i) {
        StoreCore::DataStore* source = m_origins[i];
        if (source == nullptr)
            continue;
        // Set for each source because cacRingMode passes it on to the proximity test.
        m_geographic = StoreTools::DataStoreSetup::isDataStoreGeographic(source);
        // Surplus origins share the last result layer: three origins and two results give 0, 1, 1.
        const std::size_t r = std::min(i, m_results.size() - 1);
        const StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
        const Geometries::GeometryType type =
            schema != nullptr ? schema->GetGeomType() : Geometries::GeometryType_Unknow;
        if (m_results[r] == nullptr ||
            (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon))
            continue;
        // Stays -1 without a flag field name, which tells insertFlagged to store no mode. A
        // failure here returns before the spatial index has been switched off.
        int fieldIndex = -1;
        if (!m_flagField.empty()) {
            fieldIndex = ensureSelectionField(m_results[r], m_flagField, StoreCore::DataType_String, 32,
                kRingMatchOperation);
            if (fieldIndex < 0)
                return false;
        }
        StoreCore::DataStore* result = m_results[r];
        // Index updates are held back during the many inserts and switched on again after the
        // visit, also when the visit failed.
        result->SetUpdateSpatialIndex(false);
        const bool ok = visitSelectedFeatures(source, everything, [&](StoreCore::Feature& feature) {
            // The layer position is part of the key because FIDs repeat between layers.
            const RingMatchKey self(static_cast<int>(i), feature.FID());
            for (const Geometries::Polygon* part : ringMatchParts(feature.GetGeometry())) {
                const Geometries::LinearRing* ring = part->getExteriorRing();
                // Records are gathered over all neighbour layers before anything is written, since
                // the nearest one is known only at the end.
                std::vector<RingMatchRecord> records;
                for (std::size_t j = 0; j < m_origins.size(); ++j) {
                    StoreCore::DataStore* neighbours = m_origins[j];
                    if (neighbours == nullptr)
                        continue;
                    for (int k : ringMatchCandidates(neighbours, part, m_bufferDis)) {
                        const RingMatchKey other(static_cast<int>(j), k);
                        if (other == self)
                            continue;
                        const auto entry = pairs.find(other);
                        if (m_oneForOnlyOneTime) {
                            // In one-to-one matching a neighbour that already has an entry is
                            // taken.
                            if (entry != pairs.end())
                                continue;
                        } else if (entry == pairs.end()) {
                            // Say A is visited first and finds B: A's entry becomes {B}. When B
                            // later finds A, inserting B into A's entry fails, and the pair is
                            // skipped as already handled.
                            pairs[self].insert(other);
                        } else if (!entry->second.insert(self).second) {
                            // Handled from the other side.
                            continue;
                        }
                        // Keeps the neighbour alive while its rings are measured. Records must not
                        // point into it, so they hold copied points or a cloned bridge.
                        RingMatchFeature held(neighbours->GetFeature(k), &StoreCore::Feature::DestroyFeature);
                        if (held == nullptr)
                            continue;
                        for (const Geometries::Polygon* candidate : ringMatchParts(held->GetGeometry())) {
                            RingMatchRecord record;
                            record.neighbour = other;
                            if (bridges) {
                                m_bridge->setSrsPolygons(const_cast<Geometries::Polygon*>(part),
                                    const_cast<Geometries::Polygon*>(candidate), false);
                                m_bridge->process();
                                const double width = m_bridge->getWidth();
                                const double length = m_bridge->getLength();
                                // A bridge must be small against the buffer and not much wider
                                // than long. With a buffer of 10, width 12 and length 5 pass,
                                // while width 12 and length 4 fail because 12 is not below 3 * 4.
                                if (m_bridge->getBridgeGeo() != nullptr && width < 3.0 * length &&
                                    width < 1.5 * m_bufferDis && length < 2.0 * m_bufferDis) {
                                    // Cloned because the recognizer is reset below before it takes
                                    // the next candidate.
                                    record.bridge.reset(m_bridge->getBridgeGeo()->clone());
                                    records.push_back(std::move(record));
                                }
                                m_bridge->reset();
                                continue;
                            }
                            std::uint64_t indexA = 0, indexB = 0;
                            if (!cacDistance(ring, candidate->getExteriorRing(), indexA, indexB, record.points))
                                continue;
                            cacRingMode(ring, candidate->getExteriorRing(), record.points, record.mode);
                            // Mode 0 is the one result of the proximity test that makes a pair
                            // acceptable; with nearest-only matching the test was skipped and
                            // every measured pair counts.
                            if (m_onlyComputeNearest || record.mode == 0) {
                                record.distance = Geometries::Point::Distance(record.points[0], record.points[1], false);
                                records.push_back(std::move(record));
                            }
                        }
                    }
                }
                if (bridges) {
                    std::set<RingMatchKey> partners;
                    for (RingMatchRecord& record : records) {
                        // Ownership passes to exportPolygon, which also frees the bridge on
                        // failure, so the record must let go of it first.
                        if (!exportPolygon(result, record.bridge.release(), 2, fieldIndex))
                            return false;
                        partners.insert(record.neighbour);
                        // The key is what counts: from now on this neighbour is passed over when
                        // other features search.
                        if (m_oneForOnlyOneTime)
                            pairs[record.neighbour].insert(self);
                    }
                    // An entry that self received earlier as someone's neighbour is kept rather
                    // than replaced.
                    if (m_oneForOnlyOneTime && !partners.empty() && pairs.find(self) == pairs.end())
                        pairs[self] = partners;
                    continue;
                }
                if (m_oneForOnlyOneTime) {
                    if (records.empty())
                        continue;
                    // Equal distances keep the neighbour first in (layer, FID) order.
                    const auto nearest = std::min_element(records.begin(), records.end(),
                        [](const RingMatchRecord& a, const RingMatchRecord& b) { return a.distance < b.distance; });
                    if (!exportLine(result, nearest->points, nearest->mode, fieldIndex))
                        return false;
                    // insert leaves existing entries alone. That is enough, because one-to-one
                    // matching asks only whether a key is present, not what it holds.
                    pairs.insert({self, {nearest->neighbour}});
                    pairs.insert({nearest->neighbour, {self}});
                    continue;
                }
                for (const RingMatchRecord& record : records)
                    if (!exportLine(result, record.points, record.mode, fieldIndex))
                        return false;
            }
            return true;
        });
        // Runs before ok is tested so that a failed visit does not leave the layer with index
        // updates switched off.
        result->SetUpdateSpatialIndex(true);
        result->ResetReading();
        if (!ok)
            return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
