/*
 * Replaces residential polygons that line up with related polygons by axis lines, and copies the
 * features not involved to the result layers. calcNeighborInfos lists, for a residential polygon,
 * the related polygons found along the axis of its minimum box, and process puts polygons that
 * share a related one into groups. exportChange2LineFeatures merges the shapes of a group and
 * writes the axis of what results, with the attributes of the group's largest polygon.
 * exportUnProcessFeatures then copies what the groups did not use, so both exports need the
 * finished group and member maps.
 */
#include <CartoOps/settlement/ResStyleConsistencyProcess.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

const char* const kResStyleOperation = "residential style consistency";
// How far the axis reaches beyond each end when it is tested against the
// related polygons.
const double kResStyleAxisExtension = 1000.0;

typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> ResStyleGeometryPtr;
typedef std::unique_ptr<LineString, Geometries::GeometryDestroyer> ResStyleLinePtr;

// For features fetched singly by FID, which the fetching code has to destroy. Features in a
// reader's block stay with the reader and do not belong in this pointer.
struct ResStyleFeatureDeleter {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
typedef std::unique_ptr<Feature, ResStyleFeatureDeleter> ResStyleFeaturePtr;

// The middle line of a rectangle along its long sides, through its
// representative point; null without one.
LineString* resStyleAxis(const Geometries::Polygon& rectangle)
{
    const Geometries::LinearRing* ring = rectangle.getExteriorRing();
    // Four corners are read below, so a shorter ring has to be turned away first.
    if (ring == nullptr || ring->getPointsCount() < 4)
        return nullptr;
    Geometries::GeoVectorT<Point> delegates;
    Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(&rectangle, delegates);
    if (delegates.size() == 0)
        return nullptr;
    const Point& middle = delegates[0];
    const Point& c0 = ring->getPoint(0);
    const Point& c1 = ring->getPoint(1);
    const Point& c2 = ring->getPoint(2);
    const Point& c3 = ring->getPoint(3);
    // Compares two adjacent sides by squared length; a square takes the second branch.
    const bool firstLonger = GeometryAlgorithm::cacPtDist(c0, c1, false) > GeometryAlgorithm::cacPtDist(c2, c1, false);
    Point q1;
    Point q2;
    if (firstLonger) {
        // Dropping the point onto the two short sides gives a line parallel to the long ones. In a
        // 40 by 10 box with c0-c1 as a long side, the feet lie on c1-c2 and c0-c3 and the axis is
        // 40 long.
        GeometryAlgorithm::cacPrjPoint2Line(c1, c2, middle, q1, GeometryAlgorithm::GeoALG_ZERO);
        GeometryAlgorithm::cacPrjPoint2Line(c0, c3, middle, q2, GeometryAlgorithm::GeoALG_ZERO);
    } else {
        GeometryAlgorithm::cacPrjPoint2Line(c1, c0, middle, q1, GeometryAlgorithm::GeoALG_ZERO);
        GeometryAlgorithm::cacPrjPoint2Line(c2, c3, middle, q2, GeometryAlgorithm::GeoALG_ZERO);
    }
    LineString* axis = Geometries::GeometryFactory::createLineString();
    axis->appendPoint(q1);
    axis->appendPoint(q2);
    return axis;
}

// The axis of the geometry's minimum box; null when the box or its axis
// is missing or has no length.
LineString* resStyleBoxAxis(const Geometries::Geometry* geometry)
{
    const Geometries::Box box = Algorithm::MinBox(geometry);
    if (!box.isValid())
        return nullptr;
    // The rectangle is freed on return, while the axis is a line of its own that the caller has to
    // free.
    std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> rectangle(box.toPolygon());
    if (rectangle == nullptr)
        return nullptr;
    ResStyleLinePtr axis(resStyleAxis(*rectangle));
    // A zero length has to stop here because calcNeighborInfos divides by it.
    if (axis == nullptr || !(axis->getLength() > 0.0))
        return nullptr;
    return axis.release();
}

std::string resStyleLayerName(const DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

std::vector<int> resStyleSorted(const StoreCore::StoreCoreVectorT<int>& fids)
{
    // std::unique drops adjacent equals, hence the sort before it: 5, 3, 5 becomes 3, 5.
    std::vector<int> sorted(fids.begin(), fids.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

// The FIDs of the layer's features meeting any of the geometries.
std::vector<int> resStyleMeeting(DataStore* store, const std::vector<const Geometries::Geometry*>& geometries)
{
    // A feature that meets several of the geometries is found once for each, so the hits are made
    // unique at the end. The ascending order is also what the set difference in
    // exportUnProcessFeatures needs.
    std::vector<int> found;
    for (const Geometries::Geometry* geometry : geometries) {
        const StoreCore::StoreCoreVectorT<int> hits = StoreTools::DataStoreFilter::spatialFilterQuery(
            store, geometry, StoreCore::SpatialOperations_Intersects, false);
        found.insert(found.end(), hits.begin(), hits.end());
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Copies the listed features of source into target, a block at a time.
bool resStyleCopy(DataStore* source, const std::vector<int>& fids, DataStore* target)
{
    // Limits how many features are held at once: 2500 FIDs go in blocks of 1024, 1024 and 452. An
    // empty list inserts nothing and counts as success.
    static const std::size_t kBlock = 1024;
    bool written = true;
    for (std::size_t start = 0; start < fids.size() && written; start += kBlock) {
        StoreCore::StoreCoreVectorT<int> block;
        for (std::size_t i = start; i < fids.size() && i < start + kBlock; ++i)
            block.push_back(fids[i]);
        StoreCore::StoreCoreVectorT<Feature*> features;
        source->GetFeature(block, features);
        StoreCore::StoreCoreVectorT<Feature*> present;
        for (Feature* feature : features)
            if (feature != nullptr) {
                // With -1 the target layer numbers the copy itself, so a source FID cannot clash
                // with one in use there, such as that of an axis line written earlier.
                feature->SetFID(-1);
                present.push_back(feature);
            }
        if (present.size() > 0 && !target->InsertFeature(present))
            written = StoreCore::LastError::fail(std::string(kResStyleOperation) + " result layer "
                    + resStyleLayerName(target),
                "refused " + std::to_string(present.size()) + " copies of " + resStyleLayerName(source));
        // Runs after a refused insert as well, so the block is freed before the loop condition
        // ends the copying.
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
    }
    target->ResetReading();
    return written;
}

} // namespace

ResStyleConsistencyProcess* ResStyleConsistencyProcess::create()
{
    // Gives null instead of throwing when memory runs out, so the caller has to check the result.
    return new (std::nothrow) ResStyleConsistencyProcess();
}

void ResStyleConsistencyProcess::destroy(ResStyleConsistencyProcess*& op)
{
    delete op;
    op = nullptr;
}

Geometries::Polygon* ResStyleConsistencyProcess::calcLineBuffer(const LineString* axis) const
{
    GeometryUtilBufferNormalize buffer;
    buffer.setQuadrantSegments(16);
    buffer.setEndCapStyle(3);
    buffer.setJoinStyle(1);
    buffer.setFuzzyTolerance(m_fuzzyTolerance);
    buffer.setIntersectionEpsilon(m_intersectionEpsilon);
    buffer.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    buffer.setProcessPolygonSelftwine(false);
    ResStyleGeometryPtr corridor(buffer.getBuffer(axis, m_neighborDistance));
    // A missing buffer or one that is not a single plain polygon gives null, and the smart pointer
    // frees the unwanted shape. Otherwise ownership passes to the caller.
    if (corridor == nullptr || corridor->getGeometryType() != Geometries::GeometryType_Polygon)
        return nullptr;
    return static_cast<Geometries::Polygon*>(corridor.release());
}

bool ResStyleConsistencyProcess::calcNeighborInfos(FidLists& infos)
{
    // A related polygon is looked at when it meets the corridor round the axis and is also crossed
    // by the extended axis. Residential polygons left without candidates get no entry in infos,
    // and so are later copied unchanged.
    StoreCore::StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(m_resPolygons);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    while (reader.getNextBlock(fids, features)) {
        StoreCore::Notes::add(std::string(kResStyleOperation) + " of layer " + resStyleLayerName(m_resPolygons)
            + ": selFeatures count is " + std::to_string(features.size()) + ".");
        for (Feature* feature : features) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            // A box without length along its axis takes no part.
            ResStyleLinePtr axis(resStyleBoxAxis(feature->GetGeometry()));
            if (axis == nullptr)
                continue;
            const Point start = axis->getStart();
            const Point end = axis->getEnd();
            const double length = axis->getLength();
            // Ratio that carries a point past the far end. For an axis 50 long it is 1050 / 50 =
            // 21, which puts the point 1050 from the one end and 1000 beyond the other; the second
            // call below does the same in the opposite direction.
            const double reach = (length + kResStyleAxisExtension) / length;
            ResStyleLinePtr extended(Geometries::GeometryFactory::createLineString());
            extended->appendPoint(GeometryAlgorithm::cacPointOnLine(start, end, reach));
            extended->appendPoint(GeometryAlgorithm::cacPointOnLine(end, start, reach));
            std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> corridor(calcLineBuffer(axis.get()));
            if (corridor == nullptr)
                continue;
            StoreCore::StoreCoreVectorT<int> near = StoreTools::DataStoreFilter::spatialFilterQuery(
                m_related, corridor.get(), StoreCore::SpatialOperations_Intersects, false);
            corridor.reset();
            StoreCore::StoreCoreVectorT<int> candidates;
            for (int relatedFid : near) {
                ResStyleFeaturePtr related(m_related->GetFeature(relatedFid));
                if (related == nullptr || related->GetGeometry() == nullptr
                    || !GeosBridge::GeometryAlgo::intersects(related->GetGeometry(), extended.get()))
                    continue;
                const StoreCore::StoreCoreVectorT<int> lineFids = StoreTools::DataStoreFilter::spatialFilterQuery(
                    m_resLines, related->GetGeometry(), StoreCore::SpatialOperations_Intersects, false);
                // With no residential line on it there is no direction to test, so the related
                // polygon counts at once.
                if (lineFids.size() == 0) {
                    candidates.push_back(relatedFid);
                    continue;
                }
                for (int lineFid : lineFids) {
                    ResStyleFeaturePtr line(m_resLines->GetFeature(lineFid));
                    // chord points into the geometry of line, so line has to live until the end of
                    // this round.
                    const auto* chord = line != nullptr ? dynamic_cast<const LineString*>(line->GetGeometry()) : nullptr;
                    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
                    if (chord == nullptr && line != nullptr && line->GetGeometry() != nullptr) {
                        // A multi-line runs along the axis by its first part's ends.
                        Algorithm::GeometryUtil::getSingleGeometry(line->GetGeometry(), parts);
                        chord = parts.size() > 0 ? dynamic_cast<const LineString*>(parts[0]) : nullptr;
                    }
                    if (chord == nullptr || chord->getPointsCount() < 2)
                        continue;
                    // The directions run between end points, so bends in the line do not matter. A
                    // line drawn against the axis gives nearly pi, which folds to nearly 0.
                    // m_lineCrossAngleEpsilon is therefore in radians.
                    double angle = GeometryAlgorithm::cacAngle(chord->getEnd(), chord->getStart(), end, start,
                        GeometryAlgorithm::GeoALG_ZERO);
                    if (angle > M_PI / 2.0)
                        angle = M_PI - angle;
                    if (angle > m_lineCrossAngleEpsilon)
                        continue;
                    // A line running along the axis brings in the related polygons it meets,
                    // including ones outside the corridor. The query takes the whole geometry, not
                    // just the part that gave the direction. The same FID can turn up many times;
                    // resStyleSorted removes the repeats.
                    const StoreCore::StoreCoreVectorT<int> crossed = StoreTools::DataStoreFilter::spatialFilterQuery(
                        m_related, line->GetGeometry(), StoreCore::SpatialOperations_Intersects, false);
                    for (int crossedFid : crossed)
                        candidates.push_back(crossedFid);
                }
            }
            if (candidates.size() == 0)
                continue;
            StoreCore::StoreCoreVectorT<int> ordered;
            for (int fid : resStyleSorted(candidates))
                ordered.push_back(fid);
            infos.emplace(feature->FID(), ordered);
        }
    }
    return true;
}

int ResStyleConsistencyProcess::calclargePolygonGeoAndMaxAreaFID(const std::set<int>& fids,
    Geometries::GeoVectorT<Geometries::Geometry*>& geometries)
{
    // Besides the returned FID, whose attributes will stand for the group, the method appends
    // clones of the geometries, and these become the caller's. An empty set gives -1 and appends
    // nothing.
    if (fids.empty())
        return -1;
    if (fids.size() == 1) {
        const int fid = *fids.begin();
        ResStyleFeaturePtr feature(m_resPolygons->GetFeature(fid));
        if (feature != nullptr && feature->GetGeometry() != nullptr)
            geometries.push_back(feature->GetGeometry()->clone());
        // A single FID is returned even when its geometry could not be read, in which case no
        // clone is appended.
        return fid;
    }
    int largest = -1;
    double largestArea = 0.0;
    for (int fid : fids) {
        ResStyleFeaturePtr feature(m_resPolygons->GetFeature(fid));
        if (feature == nullptr || feature->GetGeometry() == nullptr)
            continue;
        geometries.push_back(feature->GetGeometry()->clone());
        const double area = GeometryAlgorithm::cacGeometryArea(feature->GetGeometry());
        // Equal areas keep the lower FID.
        if (largest < 0 || area > largestArea) {
            largest = fid;
            largestArea = area;
        }
    }
    return largest;
}

bool ResStyleConsistencyProcess::exportChange2LineFeatures(const FidSets& members, const FidLists& groups)
{
    std::unique_ptr<AggregateGeos> aggregate(new AggregateGeos());
    aggregate->setAggregateMode(1);
    aggregate->setProcessPolygonSelftwine(false);
    aggregate->setFuzzyTolerance(0.001);
    aggregate->setIntersectionEpsilon(1e-6);
    aggregate->setRedundancyVertexTolerance(0.001);
    aggregate->setDeltaDistance(m_neighborDistance);
    aggregate->setEndType(0);
    aggregate->setJoinType(1);
    aggregate->setPolyFillType(1);
    aggregate->setNormalize(true);
    StoreCore::FeatureSchema* lineSchema = m_outLines->GetFeatureSchema();
    bool written = true;
    for (const auto& group : groups) {
        if (!written)
            break;
        const auto found = members.find(group.first);
        // process makes no members entry for a polygon that shares nothing; the group's key is
        // then its one residential polygon.
        const std::set<int> residential = found != members.end() ? found->second : std::set<int>{group.first};
        Geometries::GeoVectorT<Geometries::Geometry*> shapes;
        const int carrierFid = calclargePolygonGeoAndMaxAreaFID(residential, shapes);
        for (int relatedFid : group.second) {
            ResStyleFeaturePtr related(m_related->GetFeature(relatedFid));
            if (related != nullptr && related->GetGeometry() != nullptr)
                shapes.push_back(related->GetGeometry()->clone());
        }
        // One aggregator serves all the groups, so it has to be emptied here or the previous
        // group's shapes would be merged in again.
        aggregate->reset();
        for (Geometries::Geometry* shape : shapes)
            aggregate->addGeometry(shape, true);
        // These three steps depend on their order: growing the shapes lets those with a gap
        // between them touch, merging joins them, and shrinking takes the growth back.
        aggregate->expand(1.0);
        aggregate->merge();
        aggregate->shrinkBuffer();

        // The carrier's values go into the line layer's fields of the same
        // names, whatever their positions there.
        Feature carrier(-1, "", lineSchema);
        // Without a readable carrier the axis is still written, just without values taken from a
        // polygon.
        ResStyleFeaturePtr source(carrierFid >= 0 ? m_resPolygons->GetFeature(carrierFid) : nullptr);
        if (source != nullptr)
            carrier.FillWithFeature(source.get(), false, false);
        // A group whose shapes do not all join gives several results, and one axis line is written
        // for each that has an axis.
        for (Geometries::Geometry* merged : aggregate->getResult()) {
            LineString* axis = merged != nullptr ? resStyleBoxAxis(merged) : nullptr;
            if (axis == nullptr)
                continue;
            // The carrier is reused for all axes of the group: it takes over the new line, and the
            // id goes back to -1 so that the insert adds a new feature.
            carrier.SetGeometry(axis, true);
            carrier.SetFID(-1);
            if (m_outLines->InsertFeature(&carrier) < 0) {
                written = StoreCore::LastError::fail(std::string(kResStyleOperation) + " result layer "
                        + resStyleLayerName(m_outLines),
                    "refused the axis line of group " + std::to_string(group.first));
                break;
            }
        }
    }
    aggregate->reset();
    m_outPolygons->ResetReading();
    m_outLines->ResetReading();
    return written;
}

bool ResStyleConsistencyProcess::exportUnProcessFeatures(const FidSets& members, const FidLists& groups)
{
    std::set<int> processed;
    std::set<int> usedRelated;
    for (const auto& entry : members)
        processed.insert(entry.second.begin(), entry.second.end());
    for (const auto& group : groups) {
        // Adds the polygons that form a group alone, since members does not list them.
        processed.insert(group.first);
        usedRelated.insert(group.second.begin(), group.second.end());
    }
    std::vector<ResStyleGeometryPtr> owned;
    std::vector<const Geometries::Geometry*> usedShapes;
    for (int fid : usedRelated) {
        ResStyleFeaturePtr related(m_related->GetFeature(fid));
        if (related == nullptr || related->GetGeometry() == nullptr)
            continue;
        // The clone outlives the feature, which is destroyed at the end of this round. The raw
        // pointers in usedShapes stay valid when owned grows, because the smart pointers move but
        // the geometries do not.
        owned.emplace_back(related->GetGeometry()->clone());
        usedShapes.push_back(owned.back().get());
    }
    const auto staying = [](DataStore* store, const std::vector<int>& dropped) {
        std::vector<int> all = resStyleSorted(store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects));
        std::vector<int> rest;
        // Both ranges must be sorted the same way. resStyleSorted sees to the first; the second
        // comes from a std::set or from resStyleMeeting. With 1 to 5 in the layer and 2 and 4
        // dropped, 1, 3 and 5 stay.
        std::set_difference(all.begin(), all.end(), dropped.begin(), dropped.end(), std::back_inserter(rest));
        return rest;
    };
    const std::vector<int> polygons = staying(m_resPolygons, std::vector<int>(processed.begin(), processed.end()));
    // Lines and points are dropped by position: whatever meets a related polygon used by a group
    // is left out, and the rest is copied.
    const std::vector<int> lines = staying(m_resLines, resStyleMeeting(m_resLines, usedShapes));
    const std::vector<int> points = staying(m_resPoints, resStyleMeeting(m_resPoints, usedShapes));
    return resStyleCopy(m_resPolygons, polygons, m_outPolygons) && resStyleCopy(m_resLines, lines, m_outLines)
        && resStyleCopy(m_resPoints, points, m_outPoints);
}

bool ResStyleConsistencyProcess::process()
{
    if (m_resPolygons == nullptr || m_resLines == nullptr || m_resPoints == nullptr || m_related == nullptr
        || m_outPolygons == nullptr || m_outLines == nullptr || m_outPoints == nullptr)
        return StoreCore::LastError::fail(kResStyleOperation, "a residential, related or result layer is not set");
    // The carrier feature in exportChange2LineFeatures is built on this schema, so its absence is
    // caught before any layer is read.
    if (m_outLines->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kResStyleOperation,
            "result line layer " + resStyleLayerName(m_outLines) + " has no schema");

    FidLists infos;
    if (!calcNeighborInfos(infos))
        return false;

    // Residential polygons sharing a related polygon form one group under
    // the smallest of their FIDs.
    std::map<int, std::set<int>> users;
    // Turns the lists round, from the related polygons of a residential one to the residential
    // polygons of a related one.
    for (const auto& entry : infos)
        for (int related : entry.second)
            users[related].insert(entry.first);
    FidLists groups;
    FidSets members;
    for (const auto& entry : users) {
        if (entry.second.size() < 2)
            continue;
        // If polygon 1 lists related 7 and polygon 2 lists 7 and 9, then 7 has the users 1 and 2.
        // The key is 1, the group's related list becomes 7 and 9, and its members are 1 and 2.
        // Related 9 has one user and forms no group.
        const int key = *entry.second.begin();
        std::set<int> merged;
        for (int user : entry.second) {
            // at cannot throw here, because the users were taken from the keys of infos.
            const FidList& list = infos.at(user);
            merged.insert(list.begin(), list.end());
        }
        FidList ordered;
        for (int fid : merged)
            ordered.push_back(fid);
        groups.emplace(key, ordered);
        members.emplace(key, entry.second);
    }
    std::set<int> grouped;
    for (const auto& entry : members)
        grouped.insert(entry.second.begin(), entry.second.end());
    // Polygons that share no related polygon become groups of their own with their list as it is.
    // They get no members entry, which exportChange2LineFeatures reads as a group of one.
    for (const auto& entry : infos)
        if (grouped.count(entry.first) == 0)
            groups.emplace(entry.first, entry.second);

    // The copies are made after all axis lines went in; a failure there skips the second export.
    return exportChange2LineFeatures(members, groups) && exportUnProcessFeatures(members, groups);
}

} // namespace CartoKernel
} // namespace Vel
