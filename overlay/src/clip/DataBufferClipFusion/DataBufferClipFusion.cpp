/*
 * Buffers the origin features, cuts the fusion features with those buffers, and writes inside
 * parts to the intersect stores and outside parts to the result stores. process() checks the
 * setup, calls buildBuffer() and then runs bufferClip() per fusion store. The two steps share the
 * buffers, their spatial index, the origin clones and the snap tolerance held in Impl, so
 * buildBuffer() has to come first. Line ends left at a buffer's edge are led on to the origin line
 * by Impl::extendLine(), which finds that line through the (store index, FID) pair filed with the
 * buffer.
 */
#include <OverlayOps/clip/DataBufferClipFusion.h>

#include "../ClipPieces.h"

#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using Algorithm::GeometryUtil;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeometryType;
using Geometries::LineString;
using Geometries::Point;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// Lets unique_ptr hand geometries back through the factory's own release function instead of a
// plain delete.
struct FusionGeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, FusionGeometryRelease> FusionOwned;

struct FusionPreparedRelease {
    void operator()(PreparedGeometry* p) const { GeometryPreparedAlgo::destroy(p); }
};

struct FusionProcessorRelease {
    void operator()(CartoKernel::PolygonSelftwineProcessor* p) const { CartoKernel::PolygonSelftwineProcessor::destroy(p); }
};
struct FusionAggregateRelease {
    void operator()(CartoKernel::AggregateGeos* p) const { CartoKernel::AggregateGeos::destroy(p); }
};
struct FusionIndexRelease {
    void operator()(CartoKernel::GeometryRTree* p) const { CartoKernel::GeometryRTree::destroy(p); }
};
struct FusionNormalizeRelease {
    void operator()(CartoKernel::GeometryUtilBufferNormalize* p) const
    {
        CartoKernel::GeometryUtilBufferNormalize::destroy(p);
    }
};

// Snap distances in the units of the store's coordinates: the first for projected stores, the
// second for geographic ones, where a unit is a degree and the same number would span far more
// ground.
constexpr double kFusionProjectedSnap = 0.001;
constexpr double kFusionGeographicSnap = 1e-8;
// A piece with more of its length than this inside its enlarged buffer runs
// along the buffer.
constexpr double kFusionAlongShare = 0.6;

// The buffer nearest to the point within the squared bound (the first on
// ties), or null.
Geometry* fusionNearestBuffer(const Point& point, const Geometries::GeoVectorT<Geometry*>& buffers, double bound)
{
    Geometry* best = nullptr;
    double bestDistance = 0.0;
    for (Geometry* buffer : buffers) {
        Point nearest(0.0, 0.0);
        if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(point, buffer, nearest, false))
            continue;
        const double d = Point::Distance(point, nearest, false);
        // The bound is a squared distance: a snap tolerance of 0.001 arrives here as 0.000001. A
        // buffer exactly at the bound still counts.
        if (d > bound)
            continue;
        if (best == nullptr || d < bestDistance) {
            best = buffer;
            bestDistance = d;
        }
    }
    return best;
}

// Puts the point on the line as a vertex of the segment within the
// tolerance; a point on one of the segment's vertices adds none.
bool fusionInsertOutlineVertex(LineString* line, const Point& point, double tolerance)
{
    int segment = -1;
    if (!GeometryAlgorithm::hitOutline(line, point, tolerance, nullptr, &segment, nullptr, false, false, true,
                                       GeometryAlgorithm::GeoALG_ZERO)
        || segment < 0)
        return false;
    const double squared = tolerance * tolerance;
    // The hit segment runs from vertex `segment` to the one after it, so a new vertex belongs at
    // segment + 1. A hit on segment 2 puts the point between old vertices 2 and 3, and later
    // vertices move up by one index.
    const std::uint64_t at = static_cast<std::uint64_t>(segment);
    // Reusing a vertex already within tolerance avoids near-zero segments and keeps a later vertex
    // lookup from having two candidates for one point. The count check guards the read of the
    // segment's far vertex.
    if (Point::Equal2(line->getPoint(at), point, squared)
        || (at + 1 < line->getPointsCount() && Point::Equal2(line->getPoint(at + 1), point, squared)))
        return true;
    // The given point itself goes in, not its projection, so the line may bend by up to the
    // tolerance to pass through it.
    line->insert(at + 1, point);
    return true;
}

// Index of the line's vertex within tolerance of the point, or -1. The index holds until the next
// insertion into the line.
int fusionVertexOf(const LineString* line, const Point& point, double tolerance)
{
    Point hit(0.0, 0.0);
    int index = -1;
    if (!GeometryAlgorithm::hitNode(line, point, tolerance, &hit, &index, nullptr, false, false, true))
        return -1;
    return index;
}

} // namespace

struct DataBufferClipFusion::Impl {
    typedef std::pair<int, int> OriginKey; // origin store index, FID

    // Store pointers are borrowed: the lists are cleared without destroying the stores, so the
    // caller keeps them alive until processing is over. Positions matter, because origins are
    // keyed by index and fusion stores can be paired with results by index.
    StoreList origins;
    StoreList fusions;
    StoreList results;
    StoreList intersects;
    SelectionMap fusionSelections;
    SelectionMap filterSelections;
    // Clones of the origin features, kept after buffering because extendLine() needs the original
    // line and not its buffer.
    std::map<OriginKey, FusionOwned> originGeometries;
    // Owns the buffers that `items` and `bufferIndex` refer to by raw pointer. Being declared
    // before them, it is destroyed after them.
    std::vector<FusionOwned> bufferGeometries;
    std::unique_ptr<CartoKernel::AggregateGeos, FusionAggregateRelease> aggregate;
    std::unique_ptr<CartoKernel::GeometryRTree, FusionIndexRelease> bufferIndex;
    std::unique_ptr<CartoKernel::PolygonSelftwineProcessor, FusionProcessorRelease> processor;
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize, FusionNormalizeRelease> bufferNormalize;
    std::vector<CartoKernel::GeometryRTree::LoadItem> items;
    // Set by buildBuffer() from the kind of origin store; until then the projected value stands.
    double snapTolerance = kFusionProjectedSnap;
    // Tells an error apart from a plain false, which buildBuffer() also returns when there is
    // simply nothing to clip with.
    bool failed = false;

    Impl()
        : aggregate(CartoKernel::AggregateGeos::create()), bufferIndex(CartoKernel::GeometryRTree::create()),
          processor(CartoKernel::PolygonSelftwineProcessor::create())
    {
        // Zero doubles as "not set": buildBuffer() then takes the tolerances from the origin
        // store. A caller's non-zero value is left alone.
        processor->setFuzzyTolerance(0.0);
        processor->setIntersectionEpsilon(1e-10);
        processor->setRedundancyVertexTolerance(0.0);
        processor->setHoleRate(0.05);
    }

    void clearGeometry()
    {
        // The index and the load items go first, since they point at geometries that are freed
        // just below.
        bufferIndex->clear();
        items.clear();
        originGeometries.clear();
        bufferGeometries.clear();
        processor->reset();
    }
    // Takes the buffers over, filed under the origin feature.
    bool addBuffers(Geometries::GeoVectorT<Geometry*>& buffers, const OriginKey& key)
    {
        bool any = false;
        for (Geometry* buffer : buffers) {
            if (buffer == nullptr)
                continue;
            bufferGeometries.emplace_back(buffer);
            // The item takes the FID before the store index, the reverse of the key's order.
            // bufferClip() reads them back in this order as fid and layer, so swapping them here
            // would look up the wrong origin feature.
            items.push_back({buffer, key.second, key.first});
            any = true;
        }
        // The pointers now belong to bufferGeometries, so the caller's list must not go on holding
        // them.
        buffers.clear();
        return any;
    }
    // Marks the run as failed, records the step and returns false, so that a caller can write
    // `return impl.fail(...)`.
    bool fail(const std::string& step)
    {
        failed = true;
        LastError::setIfNone("buffer clip with fusion", step + " failed");
        LastError::addContext("buffer clip with fusion: " + step);
        return false;
    }

    bool extendLine(LineString* piece, bool atEnd, const Geometry* own, const OriginKey& key) const;
};

DataBufferClipFusion::DataBufferClipFusion() : m_impl(new Impl()) {}

DataBufferClipFusion::~DataBufferClipFusion()
{
    reset();
}

// Starts from a fresh Impl so that the assignment has a processor to write its tolerances into.
DataBufferClipFusion::DataBufferClipFusion(const DataBufferClipFusion& other) : m_impl(new Impl())
{
    *this = other;
}

// Copies the store lists, selections and settings but not the built buffers. The copy shares the
// same stores, and has to run buildBuffer() itself before it can clip; that also sets its snap
// tolerance.
DataBufferClipFusion& DataBufferClipFusion::operator=(const DataBufferClipFusion& other)
{
    // Without this, assigning an object to itself would throw away its built buffers.
    if (this == &other)
        return *this;
    clearGeometry();
    m_impl->origins = other.m_impl->origins;
    m_impl->fusions = other.m_impl->fusions;
    m_impl->results = other.m_impl->results;
    m_impl->intersects = other.m_impl->intersects;
    m_impl->fusionSelections = other.m_impl->fusionSelections;
    m_impl->filterSelections = other.m_impl->filterSelections;
    setFuzzyTolerance(other.getFuzzyTolerance());
    setIntersectionEpsilon(other.getIntersectionEpsilon());
    setRedundancyVertexTolerance(other.getRedundancyVertexTolerance());
    setHoleRate(other.getHoleRate());
    m_bufferDis = other.m_bufferDis;
    m_alongBufferDis = other.m_alongBufferDis;
    m_validLength = other.m_validLength;
    m_roughValidLength = other.m_roughValidLength;
    m_differenceLine = other.m_differenceLine;
    m_prepairedClipPolygon = other.m_prepairedClipPolygon;
    return *this;
}

DataBufferClipFusion* DataBufferClipFusion::create()
{
    return new (std::nothrow) DataBufferClipFusion();
}

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing.
void DataBufferClipFusion::destroy(DataBufferClipFusion*& op)
{
    delete op;
    op = nullptr;
}

void DataBufferClipFusion::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_impl->origins.push_back(store);
}

// Replaces the whole list. Unlike addOriginDataStore() it lets null entries in; buildBuffer()
// steps over them, and the other stores keep their index.
void DataBufferClipFusion::setOriginDataStores(const StoreList& stores)
{
    m_impl->origins = stores;
}

// Hands out the live list, so changes made through it take effect at the next buildBuffer().
DataBufferClipFusion::StoreList& DataBufferClipFusion::getOriginDataStores()
{
    return m_impl->origins;
}

DataStore* DataBufferClipFusion::getOriginDataStore(std::uint64_t index) const
{
    return index < m_impl->origins.size() ? m_impl->origins[index] : nullptr;
}

std::uint64_t DataBufferClipFusion::getOriginDataStoreCount() const
{
    return m_impl->origins.size();
}

void DataBufferClipFusion::addFusionDataStore(DataStore* store)
{
    if (store != nullptr)
        m_impl->fusions.push_back(store);
}

// With two or more result stores, the order of these calls decides which fusion store writes
// where. A null is dropped and holds no place, so the next store added takes that position.
void DataBufferClipFusion::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_impl->results.push_back(store);
}

void DataBufferClipFusion::addResultDataStoreIntersect(DataStore* store)
{
    if (store != nullptr)
        m_impl->intersects.push_back(store);
}

// Limits which origin features get a buffer; it has no say over which fusion features are clipped.
void DataBufferClipFusion::addFilterSelections(DataStore* store, const FidList& fids)
{
    m_impl->filterSelections.add(store, fids);
}
void DataBufferClipFusion::addFilterSelections(DataStore* store, const char* where)
{
    m_impl->filterSelections.add(store, where);
}
// Limits which fusion features are clipped. Once one fusion selection exists, a fusion store
// without its own entry is handed an empty list in process() instead of being read without a
// selection.
void DataBufferClipFusion::addFusionSelections(DataStore* store, const FidList& fids)
{
    m_impl->fusionSelections.add(store, fids);
}
void DataBufferClipFusion::addFusionSelections(DataStore* store, const char* where)
{
    m_impl->fusionSelections.add(store, where);
}

// The tolerances and the hole rate live in the processor, with no second copy here. A fuzzy
// tolerance of 0 asks buildBuffer() to take the store's tolerances.
void DataBufferClipFusion::setFuzzyTolerance(double value) { m_impl->processor->setFuzzyTolerance(value); }
double DataBufferClipFusion::getFuzzyTolerance() const { return m_impl->processor->getFuzzyTolerance(); }
void DataBufferClipFusion::setIntersectionEpsilon(double value) { m_impl->processor->setIntersectionEpsilon(value); }
double DataBufferClipFusion::getIntersectionEpsilon() const { return m_impl->processor->getIntersectionEpsilon(); }
void DataBufferClipFusion::setRedundancyVertexTolerance(double value)
{
    m_impl->processor->setRedundancyVertexTolerance(value);
}
double DataBufferClipFusion::getRedundancyVertexTolerance() const
{
    return m_impl->processor->getRedundancyVertexTolerance();
}
void DataBufferClipFusion::setHoleRate(double value) { m_impl->processor->setHoleRate(value); }
double DataBufferClipFusion::getHoleRate() const { return m_impl->processor->getHoleRate(); }
double DataBufferClipFusion::getSnapTolerance() const { return m_impl->snapTolerance; }
std::uint64_t DataBufferClipFusion::getBufferCount() const { return m_impl->bufferGeometries.size(); }

// Drops stores, selections and built geometry. The buffer distances, length limits and flags stay
// for the next run.
void DataBufferClipFusion::reset()
{
    m_impl->origins.clear();
    m_impl->fusions.clear();
    m_impl->results.clear();
    m_impl->intersects.clear();
    m_impl->fusionSelections.clear();
    m_impl->filterSelections.clear();
    clearGeometry();
}

// Forgets the origin side only. Fusion stores, result stores and buffers already built remain, so
// new origins can be added and the same targets used again.
void DataBufferClipFusion::clearDataStores()
{
    m_impl->origins.clear();
    m_impl->filterSelections.clear();
}

void DataBufferClipFusion::clearGeometry()
{
    m_impl->clearGeometry();
}

// Returns true when at least one fusion store was run through bufferClip(), even if no piece was
// written. False covers both an error and having no store to run.
bool DataBufferClipFusion::process()
{
    Impl& impl = *m_impl;
    impl.failed = false;
    if (impl.origins.empty())
        return LastError::fail("buffer clip with fusion", "no origin store");
    if (impl.results.empty() && impl.intersects.empty())
        return LastError::fail("buffer clip with fusion", "no result store");
    // With both lists in use, position i of each serves the same fusion store, so the lengths must
    // agree. One list may be left empty to skip that kind of output.
    if (!impl.results.empty() && !impl.intersects.empty() && impl.results.size() != impl.intersects.size())
        return LastError::fail("buffer clip with fusion", "result and intersect result lists differ in length");
    // Checked before any store is read, so a refused selection stops the run before output is
    // written.
    for (const SelectionMap* selections : {&impl.fusionSelections, &impl.filterSelections}) {
        if (selections->refused())
            return LastError::fail("buffer clip with fusion", selections->refusal());
    }
    // With no buffer every fusion feature meets none.
    buildBuffer();
    // The return value of buildBuffer() is not enough here: false may just mean no buffers, in
    // which case the fusion features go to the result unclipped. The flag singles out real errors.
    if (impl.failed)
        return false;

    // With two or more result stores, stores pair off by position and the shorter list sets the
    // count: 2 results and 3 fusion stores give 2 passes. With a single result store, 3 fusion
    // stores give 3 passes that all write to it.
    const size_t paired = std::max(impl.results.size(), impl.intersects.size());
    const size_t passes = paired >= 2 ? std::min(paired, impl.fusions.size()) : impl.fusions.size();
    static const FidList kFusionNone;
    bool any = false;
    for (size_t i = 0; i < passes; ++i) {
        DataStore* store = impl.fusions[i];
        if (store == nullptr)
            continue;
        const FidList* selection = nullptr;
        // Three cases: no entry for this store passes the shared empty list on, an entry that is
        // empty skips the store, and a filled entry is used as it is. With no fusion selections at
        // all the pointer stays null.
        if (!impl.fusionSelections.empty()) {
            selection = impl.fusionSelections.find(store);
            if (selection == nullptr)
                selection = &kFusionNone;
            else if (selection->empty())
                continue;
        }
        DataStore* result = impl.results.empty() ? nullptr : impl.results[paired >= 2 ? i : 0];
        DataStore* intersect = impl.intersects.empty() ? nullptr : impl.intersects[paired >= 2 ? i : 0];
        // bufferClip() stands on the left so that it runs for later stores too; with the operands
        // swapped, the first success would short-circuit the rest.
        any = bufferClip(store, selection, result, intersect) || any;
        if (impl.failed)
            return false;
    }
    return any;
}

// Rebuilds the buffers from scratch: clones the origin features, settles the tolerances, buffers
// each feature and loads the index. Returns whether any buffer exists; a read error also sets the
// failed flag.
bool DataBufferClipFusion::buildBuffer()
{
    Impl& impl = *m_impl;
    if (impl.origins.empty())
        return false;
    impl.clearGeometry();
    // Both lists borrow their geometries from originGeometries. Map nodes do not move as more are
    // added, so the pointers hold while reading goes on.
    std::vector<std::pair<Geometry*, Impl::OriginKey> > lines;
    std::vector<std::pair<Geometry*, Impl::OriginKey> > others;
    DataStore* last = nullptr;
    for (size_t i = 0; i < impl.origins.size(); ++i) {
        DataStore* store = impl.origins[i];
        if (store == nullptr)
            continue;
        last = store;
        const bool read = readBlocks(store, impl.filterSelections.find(store), [&](int fid, Feature& feature) {
            // The store's index is part of the key because different stores can use the same FID.
            const Impl::OriginKey key(static_cast<int>(i), fid);
            FusionOwned& slot = impl.originGeometries[key];
            slot.reset(feature.GetGeometry()->clone());
            (ClipPieces::isLine(slot.get()) ? lines : others).push_back({slot.get(), key});
            return true;
        });
        if (!read)
            return impl.fail("reading the origin stores");
    }
    // The last non-null origin store speaks for all of them, so origin stores are expected to
    // share one kind of coordinate system.
    impl.snapTolerance = last != nullptr && DataStoreSetup::isDataStoreGeographic(last) ? kFusionGeographicSnap
                                                                                        : kFusionProjectedSnap;
    if (last != nullptr && impl.processor->getFuzzyTolerance() == 0.0)
        RepairTolerances::ofStore(last).applyTo(*impl.processor);

    // At distance 0 an area is its own buffer, so the clones are just normalized and used
    // directly. A single line among the origins sends everything through the aggregate below
    // instead.
    if (m_bufferDis == 0.0 && lines.empty() && !others.empty()) {
        for (const auto& other : others) {
            Geometries::GeoVectorT<Geometry*> own;
            own.push_back(other.first->clone());
            normalizeResGeo(*impl.processor, own, true);
            impl.addBuffers(own, other.second);
        }
    } else {
        CartoKernel::AggregateGeos& aggregate = *impl.aggregate;
        // Lines and other geometries get separate passes because they need different end and join
        // types. Butt ends stop the buffer flush with the line's end, so it does not reach past
        // it.
        for (int pass = 0; pass < 2; ++pass) {
            const auto& list = pass == 0 ? lines : others;
            if (list.empty())
                continue;
            aggregate.reset();
            aggregate.setDeltaDistance(m_bufferDis);
            aggregate.setNormalize(true);
            aggregate.setPolyFillType(Algorithm::PolygonSetOperator::NonZero);
            aggregate.setEndType(pass == 0 ? Algorithm::PolygonSetOperator::OpenButt
                                           : Algorithm::PolygonSetOperator::ClosedPolygon);
            aggregate.setJoinType(pass == 0 ? Algorithm::PolygonSetOperator::Square
                                            : Algorithm::PolygonSetOperator::Miter);
            // Features are buffered one at a time, not merged together, so that each buffer can be
            // traced back to the one origin feature that its line ends are extended to.
            for (const auto& entry : list) {
                aggregate.addGeometry(entry.first->clone(), true);
                aggregate.expandBuffer();
                aggregate.merge();
                Geometries::GeoVectorT<Geometry*> buffers;
                for (Geometry* result : aggregate.getResult()) {
                    if (result == nullptr)
                        continue;
                    const GeometryType type = result->getGeometryType();
                    // Only areas can clip. They move on to `buffers`; anything else is destroyed
                    // here, since the result list is emptied below and would otherwise leak it.
                    if (type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon)
                        buffers.push_back(result);
                    else
                        GeometryFactory::destoryGeometry(result);
                }
                // By now the list's pointers have either moved to `buffers` or been destroyed, so
                // it is emptied before the aggregate is reset.
                aggregate.getResult().clear();
                aggregate.reset();
                normalizeResGeo(*impl.processor, buffers, true);
                impl.addBuffers(buffers, entry.second);
            }
        }
    }
    // Loaded once, after both passes, when the list of buffers is complete.
    impl.bufferIndex->bulkLoad(impl.items);
    return !impl.bufferGeometries.empty();
}

// Lengthens one end of a piece along its own feature's line up to the next crossing with the
// origin line. Example: feature (0,0)-(10,0), origin crossing at x=5, piece (0,0)-(4,0). The
// course becomes 0, 4, 5, 10, the end is vertex 1, the crossing vertex 2, and (5,0) is appended.
// The piece must run in the feature's direction, since its end looks towards higher indexes and
// its start towards lower ones. Returns false when it cannot extend.
bool DataBufferClipFusion::Impl::extendLine(LineString* piece, bool atEnd, const Geometry* own,
                                            const OriginKey& key) const
{
    // Multi-part features are turned away here, because the walk below needs one continuous run of
    // vertices.
    if (piece == nullptr || own == nullptr || piece->getPointsCount() < 2
        || own->getGeometryType() != Geometries::GeometryType_LineString)
        return false;
    const auto found = originGeometries.find(key);
    if (found == originGeometries.end() || !found->second)
        return false;
    const Geometry* origin = found->second.get();
    const double t = snapTolerance;
    // A working copy takes the extra vertices, so the feature being clipped stays as it was read.
    std::unique_ptr<LineString, FusionGeometryRelease> course(static_cast<const LineString*>(own)->clone());
    const Point a = piece->getStart();
    const Point b = piece->getEnd();
    const Point e = atEnd ? b : a;
    auto nearestOnOrigin = [&](const Point& p, Point& nearest) {
        Geometry* mutableOrigin = const_cast<Geometry*>(origin);
        LineString* onLine = nullptr;
        return CartoKernel::LineStringDistance::cacNearestPoint(p, mutableOrigin, nearest, onLine, false);
    };
    // Fallback that joins the end to the nearest point of the origin by a straight segment, which
    // can leave the feature's own course.
    auto addNearest = [&](const Point& p) {
        Point nearest(0.0, 0.0);
        if (!nearestOnOrigin(p, nearest))
            return false;
        if (atEnd)
            piece->appendPoint(nearest);
        else
            piece->insert(static_cast<std::uint64_t>(0), nearest);
        return true;
    };
    if (!fusionInsertOutlineVertex(course.get(), e, t))
        return false;
    FusionOwned crossing(GeometryAlgo::intersection(course.get(), origin));
    if (!crossing)
        return addNearest(e);
    std::vector<Point> crossings;
    if (crossing->getGeometryType() == Geometries::GeometryType_Point) {
        crossings.push_back(*static_cast<const Point*>(crossing.get()));
    } else if (crossing->getGeometryType() == Geometries::GeometryType_MultiPoint) {
        const Geometries::MultiPoint* points = static_cast<const Geometries::MultiPoint*>(crossing.get());
        for (std::uint64_t k = 0; k < points->getCount(); ++k)
            crossings.push_back(*static_cast<const Point*>(points->getGeometry(k)));
    }
    // The intersection gave something other than points, such as a shared stretch of line, so
    // there is no definite crossing to walk to and the piece keeps its end.
    if (crossings.empty())
        return false;
    // Every vertex goes in before any index is looked up, since an insertion shifts the indexes
    // behind it.
    for (const Point& p : crossings) {
        if (!fusionInsertOutlineVertex(course.get(), p, t))
            return false;
    }
    // (vertex index on the course, is the piece's end), by index.
    std::vector<std::pair<int, bool> > records;
    for (const Point& p : crossings) {
        const int index = fusionVertexOf(course.get(), p, t);
        if (index < 0)
            return false;
        records.push_back({index, false});
    }
    const int eIndex = fusionVertexOf(course.get(), e, t);
    if (eIndex < 0)
        return false;
    records.push_back({eIndex, true});
    // The piece's end was pushed last, so the stable sort puts it after a crossing at the same
    // index. For a start that already lies on the origin, the record before it then has the same
    // index and the walk below adds nothing.
    std::stable_sort(records.begin(), records.end(),
                     [](const std::pair<int, bool>& x, const std::pair<int, bool>& y) { return x.first < y.first; });
    size_t k = 0;
    // Stops without a bounds check because exactly one record carries the flag.
    while (!records[k].second)
        ++k;
    if (atEnd) {
        if (k + 1 < records.size()) {
            // Begins one past the piece's end, which is already its last vertex, and includes the
            // crossing. Bends of the feature in between are carried over.
            for (int v = records[k].first + 1; v <= records[k + 1].first; ++v)
                piece->appendPoint(course->getPoint(static_cast<std::uint64_t>(v)));
            return true;
        }
        return addNearest(b);
    }
    if (k > 0) {
        // Walks backwards and inserts at the front, which leaves the added vertices in forward
        // order. With the start at index 4 and the crossing at 2, vertex 3 goes in first and then
        // 2, giving 2, 3, start.
        for (int v = records[k].first - 1; v >= records[k - 1].first && v >= 0; --v)
            piece->insert(static_cast<std::uint64_t>(0), course->getPoint(static_cast<std::uint64_t>(v)));
        return true;
    }
    return addNearest(a);
}

// Clips one fusion store. A null result or intersect store turns off that output. Returns true
// once the store has been read through, even if nothing was written; false means no usable store
// or schema, or an error that set the failed flag.
bool DataBufferClipFusion::bufferClip(DataStore* store, const FidList* selection, DataStore* result,
                                      DataStore* intersect)
{
    Impl& impl = *m_impl;
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return false;
    const GeometryType schemaType = store->GetFeatureSchema()->GetGeomType();
    // Squared to match the distances compared in fusionNearestBuffer().
    const double bound = impl.snapTolerance * impl.snapTolerance;
    ResultWriter outside(result);
    ResultWriter inside(intersect);
    // Buffers met by the current feature. It is refilled per feature and read by writeOutside, so
    // that piece ends are matched against these buffers alone.
    Geometries::GeoVectorT<Geometry*> met;

    // The outside part split into line pieces, their touching ends extended
    // onto the origin lines.
    auto writeOutside = [&](Feature& feature, Geometry* rest, const PreparedGeometry* united) {
        // Takes over the outside geometry. The pieces below are used as parts of it, which is why
        // clones are written at the end.
        FusionOwned owned(rest);
        Geometries::GeoVectorT<Geometry*> members;
        GeometryUtil::getSingleGeometry(owned.get(), members);
        struct Touch {
            LineString* piece;
            bool atEnd;
            Geometry* buffer;
        };
        std::vector<LineString*> kept;
        std::vector<Touch> touches;
        for (Geometry* member : members) {
            if (member == nullptr || member->getGeometryType() != Geometries::GeometryType_LineString)
                continue;
            FusionOwned delegate(
                Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(member, false));
            // A piece whose representative point lies inside the united buffers is a leftover of
            // the cut and not a true outside part, so it is dropped.
            if (!delegate || GeometryPreparedAlgo::preparedcontains(united, delegate.get()))
                continue;
            // Length is judged before extension, so a short scrap cannot qualify through the part
            // that would be added to it.
            if (GeometryAlgorithm::cacGeometryLength(member) < m_roughValidLength)
                continue;
            LineString* piece = static_cast<LineString*>(member);
            kept.push_back(piece);
            // Both ends are tested, so a piece between two buffers can be extended twice. An end
            // near no buffer is the feature's own end and stays put.
            for (bool atEnd : {false, true}) {
                if (Geometry* buffer = fusionNearestBuffer(atEnd ? piece->getEnd() : piece->getStart(), met, bound))
                    touches.push_back({piece, atEnd, buffer});
            }
        }
        for (const Touch& touch : touches) {
            // Pieces that mostly run beside the buffer are not pulled onto the origin line. With a
            // buffer distance of 5 and an along distance of 8, the buffer grows by the missing 3.
            // A piece of length 10 with 7 inside exceeds the limit of 6 and is left as it is; with
            // 5 inside it is extended.
            if (m_alongBufferDis > m_bufferDis) {
                // Created on the first touch that needs it and then reused; by then buildBuffer()
                // has settled the processor's tolerances copied here.
                if (!impl.bufferNormalize) {
                    impl.bufferNormalize.reset(CartoKernel::GeometryUtilBufferNormalize::create());
                    impl.bufferNormalize->setFuzzyTolerance(impl.processor->getFuzzyTolerance());
                    impl.bufferNormalize->setIntersectionEpsilon(impl.processor->getIntersectionEpsilon());
                    impl.bufferNormalize->setRedundancyVertexTolerance(impl.processor->getRedundancyVertexTolerance());
                }
                FusionOwned enlarged(impl.bufferNormalize->getBuffer(touch.buffer, m_alongBufferDis - m_bufferDis));
                if (enlarged) {
                    Algorithm::PolygonSetOperator along;
                    along.addGeometry(touch.piece, Algorithm::PolygonSetOperator::Subject, 0);
                    along.addGeometry(enlarged.get(), Algorithm::PolygonSetOperator::Clip, 0);
                    FusionOwned share(along.execute(Algorithm::PolygonSetOperator::Intersection));
                    if (share && GeometryAlgorithm::cacGeometryLength(share.get())
                                     > kFusionAlongShare * GeometryAlgorithm::cacGeometryLength(touch.piece))
                        continue;
                }
            }
            int fid = -1;
            int layer = -1;
            // Goes from the buffer back to its origin feature, giving the FID and store index that
            // form the key.
            if (!impl.bufferIndex->search(touch.buffer, fid, layer))
                continue;
            // The result is ignored on purpose of the flow: a piece that could not be extended is
            // still written below with its old end.
            impl.extendLine(touch.piece, touch.atEnd, feature.GetGeometry(), Impl::OriginKey(layer, fid));
        }
        for (LineString* piece : kept)
            outside.add(feature, piece->clone());
    };

    const bool read = readBlocks(store, selection,
        [&](int, Feature& feature) {
            Geometry* geometry = feature.GetGeometry();
            met.clear();
            if (!impl.bufferGeometries.empty())
                impl.bufferIndex->search(geometry, StoreCore::SpatialOperations_Intersects, met, false);
            // A feature that meets no buffer is outside as a whole and is written uncut, subject
            // to the same minimum length as the cut pieces.
            if (met.empty()) {
                if (result != nullptr && GeometryAlgorithm::cacGeometryLength(geometry) >= m_roughValidLength)
                    outside.add(feature);
                return true;
            }
            // United first, because overlapping buffers used one by one would yield the shared
            // inside part more than once.
            FusionOwned united(ClipPieces::unitePolygons(met));
            if (!united)
                return true;
            // Declared after `united` so that it is destroyed before the geometry it was prepared
            // from.
            std::unique_ptr<PreparedGeometry, FusionPreparedRelease> prepared(
                GeometryPreparedAlgo::create(united.get()));
            Geometry* in = nullptr;
            Geometry* out = nullptr;
            // Two engines for the same cut: the polygon set operator takes the buffers as clip and
            // the feature as subject, the other branch goes through GEOS. Either way an output
            // without a store is not computed.
            if (m_prepairedClipPolygon) {
                Algorithm::PolygonSetOperator setOperator;
                setOperator.addGeometry(united.get(), Algorithm::PolygonSetOperator::Clip, 0);
                setOperator.addGeometry(geometry, Algorithm::PolygonSetOperator::Subject, 0);
                if (intersect != nullptr)
                    in = setOperator.execute(Algorithm::PolygonSetOperator::Intersection);
                if (result != nullptr)
                    out = setOperator.execute(Algorithm::PolygonSetOperator::Difference);
            } else {
                if (intersect != nullptr)
                    in = m_differenceLine ? GeometryAlgo::intersection(united.get(), geometry)
                                          : GeometryAlgo::intersection(geometry, united.get());
                if (result != nullptr)
                    out = GeometryAlgo::difference(geometry, united.get());
            }
            // A cut can yield another kind of geometry than the store holds, for instance a single
            // point where a line just touches a buffer, so both results pass through
            // restrictToKind with the schema's type.
            if (Geometry* piece = ClipPieces::restrictToKind(in, schemaType))
                inside.add(feature, piece);
            if (Geometry* rest = ClipPieces::restrictToKind(out, schemaType)) {
                // The prepared buffers are needed to sort out leftovers, so without them the
                // outside part is written whole, with neither splitting nor extension.
                if (prepared)
                    writeOutside(feature, rest, prepared.get());
                else
                    outside.add(feature, rest);
            }
            return true;
        },
        [&] {
            // Both flushes run before the results are combined, so a failure of one does not keep
            // the other's pieces from being written.
            const bool wroteIn = intersect == nullptr || inside.flush();
            const bool wroteOut = result == nullptr || outside.flush();
            return wroteOut && wroteIn;
        });
    // Asked before `read`, because a failed flush also reports false to readBlocks and would
    // otherwise be recorded as a reading error.
    if (outside.failed() || inside.failed())
        return impl.fail("writing the pieces");
    if (!read)
        return impl.fail("reading a fusion store");
    if (result != nullptr)
        result->ResetReading();
    if (intersect != nullptr)
        intersect->ResetReading();
    return true;
}

} // namespace OverlayOps
} // namespace Vel
