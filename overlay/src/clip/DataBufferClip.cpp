/*
 * Cuts the features of the origin stores by a clip area and writes the parts outside it to the
 * result stores and the parts inside it to the intersect stores. process() checks the lists and
 * builds the area from the clip stores, by a plain union at distance 0 or else from buffers that
 * are merged, repaired and united. The area is then split into small tiles in an R-tree, which
 * bufferClip() asks for what a feature meets before cutting it. With the single-polygon flag at
 * distance 0, clipEachPolygon() cuts by the separate clip features instead. The tree points into
 * the tiles, so the two are filled and emptied together.
 */
#include <OverlayOps/clip/DataBufferClip.h>

#include "ClipPieces.h"

#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeometryType;
using GeosBridge::GeometryAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

struct ClipGeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, ClipGeometryRelease> ClipOwned;

// Lines and areas take different end and join types, so clipBuildArea buffers them in separate
// passes.
constexpr int kClipLineEnds = Algorithm::PolygonSetOperator::OpenButt;
constexpr int kClipLineJoins = Algorithm::PolygonSetOperator::Square;
constexpr int kClipAreaEnds = Algorithm::PolygonSetOperator::ClosedPolygon;
constexpr int kClipAreaJoins = Algorithm::PolygonSetOperator::Miter;

// The parts given as one geometry without copies (released with
// clipReleaseView), or the lone part itself.
Geometry* clipView(const Geometries::GeoVectorT<Geometry*>& parts)
{
    // A lone part is handed back as it is, so the result may be borrowed; clipReleaseView needs
    // the same list to tell the two cases apart.
    if (parts.size() == 1)
        return parts[0];
    Geometries::MultiPolygon* view = GeometryFactory::createMultiPolygon();
    for (Geometry* part : parts)
        view->addGeometry(part, true);
    return view;
}

void clipReleaseView(Geometry* view, const Geometries::GeoVectorT<Geometry*>& parts)
{
    // Mirrors the test in clipView: a lone part was never wrapped and still belongs to its owner.
    if (parts.size() == 1)
        return;
    // The parts are detached first, as destroying a view that still held them would free tiles the
    // index goes on using.
    static_cast<Geometries::MultiPolygon*>(view)->clear(false);
    GeometryFactory::destoryGeometry(view);
}

// Clip-area parts with more vertices than this are cut into tiles: a GEOS
// overlay clips both operands' rings to the other's envelope, which costs
// the whole part's size for every feature a large connected buffer meets.
constexpr std::uint64_t kClipTileVertices = 256;
// Ends the recursion for polygons that stay above the vertex limit however often they are cut. On
// a square envelope 24 halvings alternate between the axes, 12 each, so a side shrinks by a factor
// of at least 4096.
constexpr int kClipTileDepth = 24;

std::uint64_t clipVertexCount(const Geometry* geometry)
{
    // Anything but a polygon with an exterior ring counts as 0 vertices, so clipTiles keeps it as
    // one tile and never tries to cut it.
    const Geometries::Polygon* polygon = dynamic_cast<const Geometries::Polygon*>(geometry);
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return 0;
    std::uint64_t count = polygon->getExteriorRing()->getPointsCount();
    for (std::uint64_t k = 0; k < polygon->getInteriorRingsCount(); ++k)
        count += polygon->getInteriorRing(k)->getPointsCount();
    return count;
}

Geometry* clipBoxPolygon(double x0, double y0, double x1, double y1)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    // Counter-clockwise for x0 < x1 and y0 < y1, with the first corner repeated at the end to
    // close the ring.
    points.push_back(Geometries::Point(x0, y0));
    points.push_back(Geometries::Point(x1, y0));
    points.push_back(Geometries::Point(x1, y1));
    points.push_back(Geometries::Point(x0, y1));
    points.push_back(Geometries::Point(x0, y0));
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points), true);
}

// The polygon cut in halves across its envelope's longer side until each
// tile is small; the tiles (polygons) are appended, owned.
void clipTiles(const Geometry* polygon, int depth, std::vector<ClipOwned>& tiles)
{
    // With evenly spread vertices, a polygon of 1000 is cut to about 500 per half and then about
    // 250, which gives four tiles after two levels.
    if (depth >= kClipTileDepth || clipVertexCount(polygon) <= kClipTileVertices) {
        // A clone, because the polygon belongs either to the clip area or to a piece that is freed
        // when the caller's loop pass ends.
        tiles.emplace_back(polygon->clone());
        return;
    }
    const Geometries::Envelope box = polygon->getEnvelope();
    // An envelope of x 0..100 and y 0..40 is wide, so the cut runs at x = 50. The pad is then 101,
    // and the cutters cover x -101..50 and 50..201, both over y -101..141.
    const bool wide = box.getMaxX() - box.getMinX() >= box.getMaxY() - box.getMinY();
    const double middle = wide ? (box.getMinX() + box.getMaxX()) / 2 : (box.getMinY() + box.getMaxY()) / 2;
    // Slightly larger than the envelope, so that the halves hold it whole.
    const double pad = std::max(box.getMaxX() - box.getMinX(), box.getMaxY() - box.getMinY()) + 1.0;
    for (int half = 0; half < 2; ++half) {
        ClipOwned cutter(wide ? clipBoxPolygon(half == 0 ? box.getMinX() - pad : middle, box.getMinY() - pad,
                                               half == 0 ? middle : box.getMaxX() + pad, box.getMaxY() + pad)
                              : clipBoxPolygon(box.getMinX() - pad, half == 0 ? box.getMinY() - pad : middle,
                                               box.getMaxX() + pad, half == 0 ? middle : box.getMaxY() + pad));
        // Both cutters share the middle line, so tiles of one polygon touch along the cut without
        // overlapping. A null intersection drops that half.
        ClipOwned piece(GeometryAlgo::intersection(polygon, cutter.get()));
        if (!piece)
            continue;
        Geometries::GeoVectorT<Geometry*> parts;
        // The cut may also leave lines or points where the polygon merely touches the cutter; just
        // the polygons with an area go on. The parts point into the piece, which must outlive the
        // recursion.
        Algorithm::GeometryUtil::getPureGeometry(piece.get(), Geometries::GeometryType_Polygon, parts);
        for (Geometry* part : parts) {
            if (Algorithm::GeometryAlgorithm::cacGeometryArea(part) > 0.0)
                clipTiles(part, depth + 1, tiles);
        }
    }
}

struct ClipProcessorRelease {
    void operator()(CartoKernel::PolygonSelftwineProcessor* p) const { CartoKernel::PolygonSelftwineProcessor::destroy(p); }
};
struct ClipAggregateRelease {
    void operator()(CartoKernel::AggregateGeos* p) const { CartoKernel::AggregateGeos::destroy(p); }
};
struct ClipIndexRelease {
    void operator()(CartoKernel::GeometryRTree* p) const { CartoKernel::GeometryRTree::destroy(p); }
};

} // namespace

// The stores are borrowed pointers, while the area, the tiles and the tree are owned here. The
// tree holds raw pointers to the tiles, and the tiles are copies, independent of the area they
// were cut from.
struct DataBufferClip::Impl {
    StoreList origins;
    StoreList clips;
    // Matched to the origins by position once either output list holds two or more stores;
    // otherwise its single store serves all origins.
    StoreList results;
    StoreList intersects;
    SelectionMap clipSelections;
    SelectionMap filterSelections;
    // Also the one place where the tolerances and the hole rate are kept: the public setters and
    // getters go straight to it.
    std::unique_ptr<CartoKernel::PolygonSelftwineProcessor, ClipProcessorRelease> processor;
    std::unique_ptr<CartoKernel::AggregateGeos, ClipAggregateRelease> aggregate;
    std::unique_ptr<CartoKernel::GeometryRTree, ClipIndexRelease> parts;
    ClipOwned clipArea;
    std::vector<ClipOwned> tiles;
    // Tells an error from a run that met nothing, since bufferClip returns false for both.
    bool failed = false;

    Impl()
        : processor(CartoKernel::PolygonSelftwineProcessor::create()), aggregate(CartoKernel::AggregateGeos::create()),
          parts(CartoKernel::GeometryRTree::create())
    {
        // A fuzzy tolerance of 0.0 means unset: before repairing buffers, clipBuildArea then takes
        // the tolerances from the last clip store read.
        processor->setFuzzyTolerance(0.0);
        processor->setIntersectionEpsilon(1e-10);
        processor->setRedundancyVertexTolerance(0.0);
        processor->setHoleRate(0.05);
    }

    void clearArea()
    {
        // The tree goes first, because its entries point at the tiles freed on the next line.
        parts->clear();
        tiles.clear();
        clipArea.reset();
        processor->reset();
    }
    // The clip area's parts, indexed for the per-feature cut.
    void indexArea()
    {
        parts->clear();
        tiles.clear();
        // Without an area the tree stays empty, so searches find nothing and features count as
        // untouched.
        if (!clipArea)
            return;
        Geometries::GeoVectorT<Geometry*> singles;
        // A multi geometry is split into its single parts before tiling, because clipVertexCount
        // would give 0 for it as a whole.
        Algorithm::GeometryUtil::getSingleGeometry(clipArea.get(), singles);
        for (Geometry* single : singles)
            clipTiles(single, 0, tiles);
        std::vector<CartoKernel::GeometryRTree::LoadItem> items;
        // The tree gets the address of the geometry rather than of its owner in the vector, and
        // the position of the tile as its number.
        for (const ClipOwned& tile : tiles)
            items.push_back({tile.get(), static_cast<int>(items.size()), 0});
        parts->bulkLoad(items);
    }
    // Always returns false, so that a caller can record the error and leave in one statement.
    bool fail(const std::string& step)
    {
        failed = true;
        LastError::setIfNone("buffer clip", step + " failed");
        LastError::addContext("buffer clip: " + step);
        return false;
    }
};

DataBufferClip::DataBufferClip() : m_impl(new Impl()) {}

DataBufferClip::~DataBufferClip()
{
    // Empties the tree while the tiles still exist. The members of Impl are destroyed in reverse
    // order, which would free the tiles before the tree.
    reset();
}

// The new Impl has to exist before the assignment, which writes the lists and tolerances through
// it.
DataBufferClip::DataBufferClip(const DataBufferClip& other)
    : m_impl(new Impl()), m_bufferDis(other.m_bufferDis), m_differenceLine(other.m_differenceLine),
      m_clipPolygonSingle(other.m_clipPolygonSingle), m_prepairedClipPolygon(other.m_prepairedClipPolygon)
{
    *this = other;
}

DataBufferClip& DataBufferClip::operator=(const DataBufferClip& other)
{
    if (this == &other)
        return *this;
    // The built area is dropped and the other's is not copied, so getClipArea() gives null after
    // an assignment until process() builds one. The store lists are copied as pointers, so both
    // objects then work on the same stores.
    clearGeometry();
    m_impl->origins = other.m_impl->origins;
    m_impl->clips = other.m_impl->clips;
    m_impl->results = other.m_impl->results;
    m_impl->intersects = other.m_impl->intersects;
    m_impl->clipSelections = other.m_impl->clipSelections;
    m_impl->filterSelections = other.m_impl->filterSelections;
    setFuzzyTolerance(other.getFuzzyTolerance());
    setIntersectionEpsilon(other.getIntersectionEpsilon());
    setRedundancyVertexTolerance(other.getRedundancyVertexTolerance());
    setHoleRate(other.getHoleRate());
    m_bufferDis = other.m_bufferDis;
    m_differenceLine = other.m_differenceLine;
    m_clipPolygonSingle = other.m_clipPolygonSingle;
    m_prepairedClipPolygon = other.m_prepairedClipPolygon;
    return *this;
}

DataBufferClip* DataBufferClip::create()
{
    return new (std::nothrow) DataBufferClip();
}

void DataBufferClip::destroy(DataBufferClip*& op)
{
    // A null pointer is accepted, and the caller's pointer is null afterwards.
    delete op;
    op = nullptr;
}

void DataBufferClip::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_impl->origins.push_back(store);
}

void DataBufferClip::setOriginDataStores(const StoreList& stores)
{
    // Unlike addOriginDataStore, this takes the list as given, null entries included. They keep
    // their position for the pairing with the results, and process() skips them.
    m_impl->origins = stores;
}

DataBufferClip::StoreList& DataBufferClip::getOriginDataStores()
{
    return m_impl->origins;
}

DataStore* DataBufferClip::getOriginDataStore(std::uint64_t index) const
{
    // An index past the end gives null, as does a null entry in the list.
    return index < m_impl->origins.size() ? m_impl->origins[index] : nullptr;
}

std::uint64_t DataBufferClip::getOriginDataStoreCount() const
{
    return m_impl->origins.size();
}

void DataBufferClip::addClipDataStore(DataStore* store)
{
    if (store != nullptr)
        m_impl->clips.push_back(store);
}

void DataBufferClip::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_impl->results.push_back(store);
}

void DataBufferClip::addResultDataStoreIntersect(DataStore* store)
{
    if (store != nullptr)
        m_impl->intersects.push_back(store);
}

void DataBufferClip::addClipSelections(DataStore* store, const FidList& fids) { m_impl->clipSelections.add(store, fids); }
void DataBufferClip::addClipSelections(DataStore* store, const char* where) { m_impl->clipSelections.add(store, where); }
void DataBufferClip::addFilterSelections(DataStore* store, const FidList& fids)
{
    m_impl->filterSelections.add(store, fids);
}
void DataBufferClip::addFilterSelections(DataStore* store, const char* where)
{
    m_impl->filterSelections.add(store, where);
}

void DataBufferClip::setFuzzyTolerance(double value) { m_impl->processor->setFuzzyTolerance(value); }
double DataBufferClip::getFuzzyTolerance() const { return m_impl->processor->getFuzzyTolerance(); }
void DataBufferClip::setIntersectionEpsilon(double value) { m_impl->processor->setIntersectionEpsilon(value); }
double DataBufferClip::getIntersectionEpsilon() const { return m_impl->processor->getIntersectionEpsilon(); }
void DataBufferClip::setRedundancyVertexTolerance(double value) { m_impl->processor->setRedundancyVertexTolerance(value); }
double DataBufferClip::getRedundancyVertexTolerance() const
{
    return m_impl->processor->getRedundancyVertexTolerance();
}
void DataBufferClip::setHoleRate(double value) { m_impl->processor->setHoleRate(value); }
double DataBufferClip::getHoleRate() const { return m_impl->processor->getHoleRate(); }

const Geometry* DataBufferClip::getClipArea() const
{
    // Still owned here: the pointer is valid until the next process(), reset, clearGeometry() or
    // assignment to this object. Null when no area was built.
    return m_impl->clipArea.get();
}

void DataBufferClip::reset()
{
    m_impl->origins.clear();
    m_impl->clips.clear();
    m_impl->results.clear();
    m_impl->intersects.clear();
    m_impl->clipSelections.clear();
    m_impl->filterSelections.clear();
    clearGeometry();
}

void DataBufferClip::clearDataStores()
{
    // The clip stores, their selections, the output stores and the built area stay.
    m_impl->origins.clear();
    m_impl->filterSelections.clear();
}

void DataBufferClip::clearGeometry()
{
    m_impl->clearArea();
}

namespace {

// Reads the clip stores: lines and areas apart (clones), the last store read.
bool clipReadSources(const DataBufferClip::StoreList& clips, const SelectionMap& selections,
                     std::vector<Geometry*>& lines, std::vector<Geometry*>& areas, DataStore*& last)
{
    for (DataStore* store : clips) {
        if (store == nullptr)
            continue;
        // The caller derives the repair tolerances from this store, so the order of the clip
        // stores matters when they differ.
        last = store;
        const bool read = readBlocks(store, selections.find(store), [&](int, Feature& feature) {
            // Cloned because the geometries are used after the reading has ended. Whatever is not
            // a line goes to the areas, points included.
            Geometry* clone = feature.GetGeometry()->clone();
            (ClipPieces::isLine(clone) ? lines : areas).push_back(clone);
            return true;
        });
        // The clones read so far stay in the two lists, and the caller has to free them.
        if (!read)
            return false;
    }
    return true;
}

} // namespace

// The clip area: the clip polygons united at distance 0, else the united
// and repaired buffers.
static bool clipBuildArea(DataBufferClip::Impl& impl, double distance, bool& readFailed)
{
    // Keeps two causes of a false return apart: a failed read, which sets this flag, and clip
    // stores that yield no area, which is no error.
    readFailed = false;
    if (impl.clips.empty())
        return false;
    // Done before the reading, so that a failed read cannot leave the area of an earlier run in
    // place.
    impl.clearArea();
    std::vector<Geometry*> lines;
    std::vector<Geometry*> areas;
    DataStore* last = nullptr;
    if (!clipReadSources(impl.clips, impl.clipSelections, lines, areas, last)) {
        for (Geometry* g : lines)
            GeometryFactory::destoryGeometry(g);
        for (Geometry* g : areas)
            GeometryFactory::destoryGeometry(g);
        readFailed = true;
        return false;
    }
    // A single clip line is enough to send the areas through the buffering below as well, even at
    // distance 0.
    if (distance == 0.0 && lines.empty() && !areas.empty()) {
        // The result is a union or, for one polygon, its clone, so the originals can be freed
        // right after.
        impl.clipArea.reset(ClipPieces::unitePolygons(areas));
        for (Geometry* g : areas)
            GeometryFactory::destoryGeometry(g);
        impl.indexArea();
        return impl.clipArea != nullptr;
    }
    Geometries::GeoVectorT<Geometry*> buffers;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Geometry*>& list = pass == 0 ? lines : areas;
        if (list.empty())
            continue;
        CartoKernel::AggregateGeos& aggregate = *impl.aggregate;
        aggregate.reset();
        aggregate.setDeltaDistance(distance);
        aggregate.setEndType(pass == 0 ? kClipLineEnds : kClipAreaEnds);
        aggregate.setJoinType(pass == 0 ? kClipLineJoins : kClipAreaJoins);
        aggregate.setPolyFillType(Algorithm::PolygonSetOperator::NonZero);
        aggregate.setNormalize(true);
        // The aggregate takes the geometries over, which is why the list is cleared afterwards
        // without destroying them.
        for (Geometry* g : list)
            aggregate.addGeometry(g, true);
        list.clear();
        aggregate.expandBuffer();
        aggregate.merge();
        for (Geometry* result : aggregate.getResult()) {
            if (result == nullptr)
                continue;
            // Results of other types are freed here, because nothing else would own them once the
            // list is cleared.
            const GeometryType type = result->getGeometryType();
            if (type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon)
                buffers.push_back(result);
            else
                GeometryFactory::destoryGeometry(result);
        }
        // The polygons now belong to the buffers, so the list is emptied before the reset can
        // reach them.
        aggregate.getResult().clear();
        aggregate.reset();
    }
    if (buffers.empty())
        return false;
    // A tolerance set by the caller wins; the store's own values are used just when it is 0.0.
    if (impl.processor->getFuzzyTolerance() == 0.0)
        RepairTolerances::ofStore(last).applyTo(*impl.processor);
    normalizeResGeo(*impl.processor, buffers, true);
    std::vector<Geometry*> repaired(buffers.begin(), buffers.end());
    // Takes no ownership of the repaired buffers, which are freed one by one below.
    impl.clipArea.reset(ClipPieces::unitePolygons(repaired));
    for (Geometry* g : repaired)
        GeometryFactory::destoryGeometry(g);
    impl.indexArea();
    return impl.clipArea != nullptr;
}

namespace {

struct ClipPairing {
    size_t count;
    DataStore* result(const DataBufferClip::StoreList& list, size_t i, size_t pairedCount) const
    {
        if (list.empty())
            return nullptr;
        return pairedCount >= 2 ? list[i] : list[0];
    }
};

} // namespace

bool DataBufferClip::process()
{
    Impl& impl = *m_impl;
    impl.failed = false;
    if (impl.origins.empty())
        return LastError::fail("buffer clip", "no origin store");
    if (impl.results.empty() && impl.intersects.empty())
        return LastError::fail("buffer clip", "no result store");
    // With both lists in use, an origin's outside and inside pieces go to the same position in
    // each, so 2 results with 3 intersect stores are refused.
    if (!impl.results.empty() && !impl.intersects.empty() && impl.results.size() != impl.intersects.size())
        return LastError::fail("buffer clip", "result and intersect result lists differ in length");
    for (const SelectionMap* selections : {&impl.clipSelections, &impl.filterSelections}) {
        if (selections->refused())
            return LastError::fail("buffer clip", selections->refusal());
    }
    bool readFailed = false;
    // The return value is not needed: with no area and no read error the run goes on, and
    // bufferClip treats the features as untouched.
    clipBuildArea(impl, m_bufferDis, readFailed);
    if (readFailed)
        return impl.fail("reading the clip stores");
    // At any other distance the flag has a weaker effect: bufferClip still cuts by the united area
    // but leaves untouched features out of the result.
    if (m_clipPolygonSingle && m_bufferDis == 0.0)
        return clipEachPolygon();

    // Three origins with one result give paired = 1, and all three write to that store. Three
    // origins with two results give paired = 2, and the first two are processed, each into its own
    // store.
    const size_t paired = std::max(impl.results.size(), impl.intersects.size());
    const size_t origins = paired >= 2 ? std::min(paired, impl.origins.size()) : impl.origins.size();
    bool any = false;
    for (size_t i = 0; i < origins; ++i) {
        DataStore* store = impl.origins[i];
        if (store == nullptr)
            continue;
        const FidList* selection = impl.filterSelections.find(store);
        // A null selection means no restriction, whereas an empty one skips the store, so nothing
        // of it is copied to the result either.
        if (selection != nullptr && selection->empty())
            continue;
        DataStore* result = impl.results.empty() ? nullptr : impl.results[paired >= 2 ? i : 0];
        DataStore* intersect = impl.intersects.empty() ? nullptr : impl.intersects[paired >= 2 ? i : 0];
        // The call stands first, since with any in front the || would skip the remaining stores
        // after the first success.
        any = bufferClip(store, selection, result, intersect) || any;
        if (impl.failed)
            return false;
    }
    return any;
}

bool DataBufferClip::bufferClip(DataStore* store, const FidList* selection, DataStore* result, DataStore* intersect)
{
    Impl& impl = *m_impl;
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return false;
    const GeometryType schemaType = store->GetFeatureSchema()->GetGeomType();
    const Geometry* clip = impl.clipArea.get();
    std::unique_ptr<Algorithm::PolygonSetOperator> setOperator;
    // The whole area is loaded once as the clip operand; per feature just the subject is
    // exchanged. The tree still decides which features are cut at all.
    if (m_prepairedClipPolygon && clip != nullptr) {
        setOperator.reset(new Algorithm::PolygonSetOperator());
        setOperator->addGeometry(clip, Algorithm::PolygonSetOperator::Clip, 0);
    }
    std::set<int> selected;
    if (selection != nullptr)
        selected.insert(selection->begin(), selection->end());

    ResultWriter outside(result);
    ResultWriter inside(intersect);
    size_t hits = 0;
    Geometries::GeoVectorT<Geometry*> meeting;
    // Read without the selection on purpose of the callback below: features outside it must still
    // arrive, to be copied whole to the result. clipEachPolygon passes its selection here and so
    // never sees them.
    const bool read = readBlocks(store, nullptr,
        [&](int fid, Feature& feature) {
            Geometry* geometry = feature.GetGeometry();
            meeting.clear();
            const bool chosen = selection == nullptr || selected.count(fid) != 0;
            // Features that are not chosen skip the search and end up in the untouched branch,
            // like those that meet no tile.
            if (chosen && clip != nullptr)
                impl.parts->search(geometry, StoreCore::SpatialOperations_Intersects, meeting, false);
            if (meeting.empty()) {
                // Untouched: copied whole unless the mode writes only what
                // the clip area meets.
                if (!m_clipPolygonSingle && result != nullptr)
                    outside.add(feature);
                return true;
            }
            ++hits;
            // Tiles of one part touch along their cuts: united first, so
            // that the cut sees a valid area.
            ClipOwned joined(meeting.size() > 1 ? ClipPieces::unitePolygons(meeting)
                                                : nullptr);
            Geometries::GeoVectorT<Geometry*> lone;
            if (joined)
                lone.push_back(joined.get());
            // If the union gives null, the tiles are used as they are and clipView wraps them.
            const Geometries::GeoVectorT<Geometry*>& used = joined ? lone : meeting;
            Geometry* local = clipView(used);
            // Each stays null when its store is missing or the cut gives nothing; restrictToKind
            // passes null through, so nothing is written for it.
            Geometry* in = nullptr;
            Geometry* out = nullptr;
            if (setOperator) {
                // Removes the previous feature while keeping the clip operand loaded before the
                // reading.
                setOperator->clearPolygon(Algorithm::PolygonSetOperator::Subject);
                setOperator->addGeometry(geometry, Algorithm::PolygonSetOperator::Subject, 0);
                if (intersect != nullptr)
                    in = setOperator->execute(Algorithm::PolygonSetOperator::Intersection);
                if (result != nullptr)
                    out = setOperator->execute(Algorithm::PolygonSetOperator::Difference);
            } else if (m_differenceLine) {
                in = GeometryAlgo::intersection(local, geometry);
                // The outside is the feature less its own inside piece, not less the area, so the
                // inside is computed even when no intersect store wants it. Without an inside
                // piece the feature is kept whole.
                if (result != nullptr)
                    out = in != nullptr ? GeometryAlgo::difference(geometry, in) : geometry->clone();
                if (intersect == nullptr) {
                    // Needed just for the difference; left in place it would be handed to a writer
                    // that has no store.
                    GeometryFactory::destoryGeometry(in);
                    in = nullptr;
                }
            } else {
                if (intersect != nullptr)
                    in = GeometryAlgo::intersection(geometry, local);
                if (result != nullptr)
                    out = GeometryAlgo::difference(geometry, local);
            }
            // The cuts are done, so the view can go; it must be released with the same list it was
            // made from.
            clipReleaseView(local, used);
            if (Geometry* piece = ClipPieces::restrictToKind(in, schemaType))
                inside.add(feature, piece);
            if (Geometry* piece = ClipPieces::restrictToKind(out, schemaType))
                outside.add(feature, piece);
            return true;
        },
        [&] {
            // Both flushes are run before the results are combined, so a failure of the first does
            // not leave the second's pieces unwritten.
            const bool wroteOut = result == nullptr || outside.flush();
            const bool wroteIn = intersect == nullptr || inside.flush();
            return wroteOut && wroteIn;
        });
    // Checked before the read result, so that a failed flush is reported as a writing error and
    // not as a reading one.
    if (outside.failed() || inside.failed())
        return impl.fail("writing the pieces");
    if (!read)
        return impl.fail("reading an origin store");
    if (result != nullptr)
        result->ResetReading();
    if (intersect != nullptr)
        intersect->ResetReading();
    // In single mode a store with no feature meeting the area counts as no result; in the other
    // mode finishing the store is enough.
    return !(m_clipPolygonSingle && hits == 0);
}

bool DataBufferClip::clipEachPolygon()
{
    Impl& impl = *m_impl;
    // Every clip feature on its own, indexed in reading order.
    std::vector<ClipOwned> owned;
    std::vector<CartoKernel::GeometryRTree::LoadItem> items;
    for (DataStore* store : impl.clips) {
        if (store == nullptr)
            continue;
        const bool read = readBlocks(store, impl.clipSelections.find(store), [&](int fid, Feature& feature) {
            // The vector may move its owners as it grows, but the geometries stay where they are,
            // so the pointers in the items remain valid.
            owned.emplace_back(feature.GetGeometry()->clone());
            items.push_back({owned.back().get(), fid, static_cast<int>(items.size())});
            return true;
        });
        if (!read)
            return impl.fail("reading the clip stores");
    }
    std::unique_ptr<CartoKernel::GeometryRTree, ClipIndexRelease> index(CartoKernel::GeometryRTree::create());
    index->bulkLoad(items);
    // Outside parts shorter than this are dropped below; at 0.0 none are.
    const double shortest = impl.processor->getRedundancyVertexTolerance();

    const size_t paired = std::max(impl.results.size(), impl.intersects.size());
    const size_t origins = paired >= 2 ? std::min(paired, impl.origins.size()) : impl.origins.size();
    bool any = false;
    for (size_t i = 0; i < origins; ++i) {
        DataStore* store = impl.origins[i];
        if (store == nullptr || store->GetFeatureSchema() == nullptr)
            continue;
        const FidList* selection = impl.filterSelections.find(store);
        if (selection != nullptr && selection->empty())
            continue;
        DataStore* result = impl.results.empty() ? nullptr : impl.results[paired >= 2 ? i : 0];
        DataStore* intersect = impl.intersects.empty() ? nullptr : impl.intersects[paired >= 2 ? i : 0];
        const GeometryType schemaType = store->GetFeatureSchema()->GetGeomType();
        ResultWriter outside(result);
        ResultWriter inside(intersect);
        Geometries::GeoVectorT<Geometry*> meeting;
        const bool read = readBlocks(store, selection,
            [&](int, Feature& feature) {
                Geometry* geometry = feature.GetGeometry();
                meeting.clear();
                index->search(geometry, StoreCore::SpatialOperations_Intersects, meeting, false);
                // A feature that meets no clip feature is written to neither store, unlike in
                // bufferClip without the single flag.
                if (meeting.empty())
                    return true;
                any = true;
                // One inside piece per clip feature: where two of them overlap, the shared ground
                // is written twice.
                for (Geometry* clip : meeting) {
                    if (intersect == nullptr)
                        break;
                    if (Geometry* piece = ClipPieces::restrictToKind(GeometryAlgo::intersection(geometry, clip), schemaType))
                        inside.add(feature, piece);
                }
                if (result == nullptr)
                    return true;
                // The outside once: the feature less every clip feature
                // meeting it, part by part.
                std::vector<Geometry*> clips(meeting.begin(), meeting.end());
                ClipOwned united(ClipPieces::unitePolygons(clips));
                // Without a union the feature is kept whole, so the parts below are those of the
                // feature itself.
                ClipOwned rest(united ? GeometryAlgo::difference(geometry, united.get()) : geometry->clone());
                Geometries::GeoVectorT<Geometry*> parts;
                if (rest)
                    Algorithm::GeometryUtil::getSingleGeometry(rest.get(), parts);
                // Each part becomes a feature of its own: a line crossed once in its middle by a
                // clip polygon gives two.
                for (Geometry* part : parts) {
                    if (part == nullptr || Algorithm::GeometryAlgorithm::cacGeometryLength(part) < shortest)
                        continue;
                    // Cloned because restrictToKind takes its argument over, while the part still
                    // belongs to the remainder.
                    if (Geometry* piece = ClipPieces::restrictToKind(part->clone(), schemaType))
                        outside.add(feature, piece);
                }
                return true;
            },
            [&] {
                const bool wroteOut = result == nullptr || outside.flush();
                const bool wroteIn = intersect == nullptr || inside.flush();
                return wroteOut && wroteIn;
            });
        if (outside.failed() || inside.failed())
            return impl.fail("writing the pieces");
        if (!read)
            return impl.fail("reading an origin store");
    }
    return any;
}

} // namespace OverlayOps
} // namespace Vel
