/*
 * Gathers overlay and match-edge geometries, finds the source features they affect and writes the
 * result layers by copying the unaffected features and rebuilding geometry from the topology. The
 * link between the two halves is m_overlays, a list of feature ids per source layer, matched by
 * position: queryOverlays or addOverlaySels fills it and ouputResult reads it. The source layers
 * therefore have to be added before either of these is called. The overlay and match-edge
 * geometries belong to the builder and are destroyed with it, whereas layers, topology, arcs and
 * uncertain polygons are borrowed pointers that are merely forgotten.
 */
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/topology/TopologyNetPolygonBuilder.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/NetPolygon.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <string>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

// Takes the pointer by reference and leaves it null, so releasing the same field again, as reset
// followed by the destructor does, has no effect.
void destroyGeometry(Geometry*& geometry)
{
    if (geometry != nullptr)
        GeometryFactory::destoryGeometry(geometry);
    geometry = nullptr;
}

// The list has to own its geometries. Lists that only borrow pointers, such as the one mergedArea
// filters out, must not be passed here.
void destroyAll(TopologyPartBuilder::GeometryList& geometries)
{
    for (Geometry* geometry : geometries)
        if (geometry != nullptr)
            GeometryFactory::destoryGeometry(geometry);
    geometries.clear();
}

// Null stays null, so an area that has not been computed yet can be copied and list positions are
// kept.
Geometry* cloneOf(const Geometry* geometry)
{
    return geometry != nullptr ? geometry->clone() : nullptr;
}

// Copies of the geometries of the features the store's reading gives from
// its current position.
void keepGeometriesOfReading(DataStore* store, TopologyPartBuilder::GeometryList& out)
{
    if (store == nullptr)
        return;
    // Each feature read this way has to be destroyed by the reader of it, and its geometry goes
    // with it, which is why the geometry is cloned first. The store's reading position is moved on
    // by this loop.
    while (Feature* feature = store->GetNextFeature()) {
        if (const Geometry* geometry = feature->GetGeometry())
            out.push_back(geometry->clone());
        Feature::DestroyFeature(feature);
    }
}

// Copies of the geometries of exactly these features, read block by block.
void keepGeometriesOf(DataStore* store, const TopologyPartBuilder::IdList& fids,
                      TopologyPartBuilder::GeometryList& out)
{
    // An empty id list stands for no features, not for the whole layer.
    if (store == nullptr || fids.empty())
        return;
    StoreCore::StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(store);
    reader.setFilterSelection(fids);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> ids;
    while (reader.getNextBlock(ids, features)) {
        // Only clones leave the loop, so the kept geometries do not depend on how long the
        // features of a block live.
        for (Feature* feature : features)
            if (feature != nullptr && feature->GetGeometry() != nullptr)
                out.push_back(feature->GetGeometry()->clone());
    }
}

// With takeOver the list stores the pointer itself and the builder destroys it later, so the
// caller must not release it. Without it the caller keeps its geometry and the list gets a clone.
// Null is ignored in both cases.
void keepGeometry(Geometry* geometry, bool takeOver, TopologyPartBuilder::GeometryList& out)
{
    if (geometry != nullptr)
        out.push_back(takeOver ? geometry : geometry->clone());
}

// Replaces the list by copies of the lines and rings of its geometries.
void replaceByOutlines(TopologyPartBuilder::GeometryList& geometries)
{
    // The number of entries can change: a polygon with one hole gives two rings, and a geometry
    // without lines gives nothing.
    TopologyPartBuilder::GeometryList outlines;
    for (Geometry* geometry : geometries) {
        if (geometry == nullptr)
            continue;
        Geometries::GeoVectorT<Geometries::LineString*> lines;
        Algorithm::GeometryUtil::getLineString(geometry, lines);
        for (Geometries::LineString* line : lines)
            if (line != nullptr)
                outlines.push_back(line->clone());
    }
    // The originals go only after the lines have been cloned, so nothing in the new list refers to
    // them. The assignment then hands the new pointers over, and outlines must not be destroyed as
    // well.
    destroyAll(geometries);
    geometries = outlines;
}

// The basic kind (1 points, 2 lines, 4 polygons) of a geometry.
Geometries::GeometryType basicKind(const Geometry* geometry)
{
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_MultiPoint:
        return Geometries::GeometryType_Point;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_MultiLineString:
        return Geometries::GeometryType_LineString;
    // Whatever is not listed above counts as polygonal, so a mixed collection is treated as
    // polygons too.
    default:
        return Geometries::GeometryType_Polygon;
    }
}

// One geometry gives a copy, several the union of their members of the kind.
Geometry* unionOf(const TopologyPartBuilder::GeometryList& geometries, Geometries::GeometryType kind)
{
    // The list must not be empty, and its first entry must not be null. A single geometry is
    // cloned whatever its kind, so the caller owns the result in every case and can release the
    // inputs independently of it.
    if (geometries.size() == 1)
        return geometries[0]->clone();
    Geometry* pure = Algorithm::GeometryUtil::getPureGeometry(geometries, kind);
    if (pure == nullptr)
        return nullptr;
    // The collected geometry is only an intermediate step and is released once the union is made.
    // A failed union reaches the caller as null.
    Geometry* merged = GeosBridge::GeometryAlgo::unaryUnion(pure);
    GeometryFactory::destoryGeometry(pure);
    return merged;
}

} // namespace

// Both buffer widths start at 0, so areas are formed without buffering. By default the unaffected
// features are copied and both the polygon and the arc builder run.
TopologyPartBuilder::TopologyPartBuilder()
    : m_overlayGeometry(nullptr)
    , m_matchEdgeGeometry(nullptr)
    , m_overlayMatchEdgeGeometry(nullptr)
    , m_matchEdgeBufferWidth(0)
    , m_bufferWidth(0)
    , m_areaRatio(0)
    , m_lengthRatio(0)
    , m_overlayStyle(1)
    , m_outlineOverlayGeometry(false)
    , m_topology(nullptr)
    , m_fuzzyTolerance(0)
    , m_intersectionEpsilon(0)
    , m_redundancyVertexTolerance(0)
    , m_unCertaintyAreaRatio(0.01)
    , m_processedArcsFlag(false)
    , m_restructEntity(true)
    , m_outputOnlyPolygonLayer(false)
    , m_outputFilterUnCertainty(false)
    , m_onlyArcBuilder(false)
    , m_noRestuctPolygonRebuild(false)
    , m_linkIdInArcIdentityInfo(true)
    , m_overlayAreaRatio(0.1)
    , m_unCertaintyLayerIdRule(8)
    , m_restuctSingleGeo(2)
    , m_unCertaintyUseDelegatePoint(true)
    , m_overlayMatchEdgeIntersect(false)
    , m_envelopeIntersectAreaRatio(0.6)
    , m_coorTransformResolution(1024)
    , m_sameFeatureSchema(true)
    , m_outputUnOverlay(true)
{
}

// Only the three owned pointers are set up front; all other members get their values in copyFrom.
// A member added to the class has to be added there too, or copies will not carry it.
TopologyPartBuilder::TopologyPartBuilder(const TopologyPartBuilder& other)
    : m_overlayGeometry(nullptr)
    , m_matchEdgeGeometry(nullptr)
    , m_overlayMatchEdgeGeometry(nullptr)
{
    copyFrom(other);
}

TopologyPartBuilder& TopologyPartBuilder::operator=(const TopologyPartBuilder& other)
{
    if (this != &other) {
        // copyFrom overwrites the owned pointers without releasing them, so the old geometries
        // have to go first. The self-assignment test matters for the same reason: otherwise the
        // geometries would be destroyed before they are cloned.
        releaseGeometries();
        copyFrom(other);
    }
    return *this;
}

TopologyPartBuilder::~TopologyPartBuilder()
{
    reset();
}

TopologyPartBuilder* TopologyPartBuilder::create()
{
    return new TopologyPartBuilder();
}

void TopologyPartBuilder::destroy(TopologyPartBuilder*& builder)
{
    delete builder;
    builder = nullptr;
}

// Every member; the owned geometries are cloned so that each object releases
// only its own.
void TopologyPartBuilder::copyFrom(const TopologyPartBuilder& other)
{
    // The layer lists are copied as pointers, so both builders read from and write to the same
    // layers.
    m_sourceLayers = other.m_sourceLayers;
    m_resultLayers = other.m_resultLayers;
    m_resultErrorLayers = other.m_resultErrorLayers;
    m_exportLayerIds = other.m_exportLayerIds;
    m_topoInOutLayerIds = other.m_topoInOutLayerIds;
    // This drops pointers without destroying them. The list must already be released or never
    // filled, which the assignment operator and the copy constructor ensure.
    m_overlayGeometries.clear();
    for (const Geometry* geometry : other.m_overlayGeometries)
        m_overlayGeometries.push_back(cloneOf(geometry));
    m_overlayGeometry = cloneOf(other.m_overlayGeometry);
    m_matchEdgeGeometries.clear();
    for (const Geometry* geometry : other.m_matchEdgeGeometries)
        m_matchEdgeGeometries.push_back(cloneOf(geometry));
    m_matchEdgeGeometry = cloneOf(other.m_matchEdgeGeometry);
    m_overlayMatchEdgeGeometry = cloneOf(other.m_overlayMatchEdgeGeometry);
    m_matchEdgeBufferWidth = other.m_matchEdgeBufferWidth;
    m_bufferWidth = other.m_bufferWidth;
    m_areaRatio = other.m_areaRatio;
    m_lengthRatio = other.m_lengthRatio;
    m_overlayStyle = other.m_overlayStyle;
    m_outlineOverlayGeometry = other.m_outlineOverlayGeometry;
    m_overlays = other.m_overlays;
    // The topology is shared, like the uncertain polygons and processed arcs below, and has to
    // outlive both builders.
    m_topology = other.m_topology;
    m_fuzzyTolerance = other.m_fuzzyTolerance;
    m_intersectionEpsilon = other.m_intersectionEpsilon;
    m_redundancyVertexTolerance = other.m_redundancyVertexTolerance;
    m_unCertaintyTopoPolygons = other.m_unCertaintyTopoPolygons;
    m_unCertaintyAreaRatio = other.m_unCertaintyAreaRatio;
    m_sourceLayerFilters = other.m_sourceLayerFilters;
    m_processedArcs = other.m_processedArcs;
    m_processedGeometries = other.m_processedGeometries;
    m_processedArcsFlag = other.m_processedArcsFlag;
    m_restructEntity = other.m_restructEntity;
    m_outputOnlyPolygonLayer = other.m_outputOnlyPolygonLayer;
    m_outputFilterUnCertainty = other.m_outputFilterUnCertainty;
    m_onlyArcBuilder = other.m_onlyArcBuilder;
    m_noRestuctPolygonRebuild = other.m_noRestuctPolygonRebuild;
    m_linkIdInArcIdentityInfo = other.m_linkIdInArcIdentityInfo;
    m_overlayAreaRatio = other.m_overlayAreaRatio;
    m_unCertaintyLayerIdRule = other.m_unCertaintyLayerIdRule;
    m_restuctSingleGeo = other.m_restuctSingleGeo;
    m_unCertaintyUseDelegatePoint = other.m_unCertaintyUseDelegatePoint;
    m_overlayMatchEdgeIntersect = other.m_overlayMatchEdgeIntersect;
    m_envelopeIntersectAreaRatio = other.m_envelopeIntersectAreaRatio;
    m_coorTransformResolution = other.m_coorTransformResolution;
    m_sameFeatureSchema = other.m_sameFeatureSchema;
    m_outputUnOverlay = other.m_outputUnOverlay;
}

// Covers exactly the members the builder owns. The processed geometries are missing on purpose of
// ownership: setProcessedArcs stores the caller's pointers without cloning them.
void TopologyPartBuilder::releaseGeometries()
{
    destroyAll(m_overlayGeometries);
    destroyGeometry(m_overlayGeometry);
    destroyAll(m_matchEdgeGeometries);
    destroyGeometry(m_matchEdgeGeometry);
    destroyGeometry(m_overlayMatchEdgeGeometry);
}

// Adds to the layers already held; reset empties the list. A layer's position here is its index in
// m_overlays and also decides which result layer its unaffected features go to.
void TopologyPartBuilder::setSourceLayers(const StoreList& layers)
{
    for (DataStore* layer : layers)
        m_sourceLayers.push_back(layer);
}

void TopologyPartBuilder::addSourceLayer(DataStore* layer)
{
    m_sourceLayers.push_back(layer);
}

// Appends as well, and the order counts: copyUnaffectedFeatures pairs source and result layers by
// position.
void TopologyPartBuilder::setResultLayers(const StoreList& layers)
{
    for (DataStore* layer : layers)
        m_resultLayers.push_back(layer);
}

void TopologyPartBuilder::addResultLayer(DataStore* layer)
{
    m_resultLayers.push_back(layer);
}

void TopologyPartBuilder::setResultErrorLayers(const StoreList& layers)
{
    for (DataStore* layer : layers)
        m_resultErrorLayers.push_back(layer);
}

void TopologyPartBuilder::addResultErrorLayer(DataStore* layer)
{
    m_resultErrorLayers.push_back(layer);
}

void TopologyPartBuilder::setExportLayerIDs(const Algorithm::AlgorithmVectorT<int>& layerIds)
{
    for (int id : layerIds)
        m_exportLayerIds.insert(id);
}

void TopologyPartBuilder::addTopoInOutLayerID(int in, int out)
{
    // A pair with -1 on either side is dropped without a report.
    if (in == -1 || out == -1)
        return;
    m_topoInOutLayerIds.emplace(in, out);
}

void TopologyPartBuilder::addOverlayDataStore(DataStore* store)
{
    keepGeometriesOfReading(store, m_overlayGeometries);
}

void TopologyPartBuilder::addOverlayDataStore(DataStore* store, const IdList& fids)
{
    keepGeometriesOf(store, fids, m_overlayGeometries);
}

void TopologyPartBuilder::addOverlayGeometry(Geometry* geometry, bool takeOver)
{
    keepGeometry(geometry, takeOver, m_overlayGeometries);
}

void TopologyPartBuilder::addMatchEdgeDataStore(DataStore* store)
{
    keepGeometriesOfReading(store, m_matchEdgeGeometries);
}

void TopologyPartBuilder::addMatchEdgeDataStore(DataStore* store, const IdList& fids)
{
    keepGeometriesOf(store, fids, m_matchEdgeGeometries);
}

void TopologyPartBuilder::addMatchEdgeGeometry(Geometry* geometry, bool takeOver)
{
    keepGeometry(geometry, takeOver, m_matchEdgeGeometries);
}

void TopologyPartBuilder::addOverlaySels(DataStore* store, const IdList& fids)
{
    // The first selection creates an empty list for each source layer known at that moment, so
    // that positions match. Layers without a selection of their own keep an empty list and are
    // later copied whole.
    if (m_overlays.empty())
        for (size_t i = 0; i < m_sourceLayers.size(); ++i)
            m_overlays.push_back(IdList());
    for (size_t i = 0; i < m_sourceLayers.size() && i < m_overlays.size(); ++i) {
        if (m_sourceLayers[i] == store) {
            // A second call for the same layer replaces its selection instead of extending it. If
            // the store is not among the source layers, no selection is recorded.
            m_overlays[i] = fids;
            return;
        }
    }
}

void TopologyPartBuilder::addSourceLayerFilter(DataStore* store, const IdList& fids)
{
    auto found = m_sourceLayerFilters.find(store);
    if (found == m_sourceLayerFilters.end()) {
        m_sourceLayerFilters.emplace(store, fids);
        return;
    }
    // Unlike overlay selections, filters accumulate and repeated ids stay: 1, 2 followed by 2, 3
    // gives 1, 2, 2, 3.
    for (int fid : fids)
        found->second.push_back(fid);
}

void TopologyPartBuilder::setProcessedArcs(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                                           const GeometryList& geometries, bool flag)
{
    for (Algorithm::TopoArc* arc : arcs)
        m_processedArcs.push_back(arc);
    for (Geometry* geometry : geometries)
        m_processedGeometries.push_back(geometry);
    // Arcs and geometries add up over several calls, but the flag of the last call applies to all
    // of them.
    m_processedArcsFlag = flag;
}

void TopologyPartBuilder::setUnCertaintyTopoPolygons(const Algorithm::AlgorithmVectorT<Algorithm::TopoPolygon*>& polygons)
{
    for (Algorithm::TopoPolygon* polygon : polygons)
        m_unCertaintyTopoPolygons.push_back(polygon);
}

void TopologyPartBuilder::setUnCertaintyNetPolygons(const Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*>& polygons)
{
    // Net polygons share the list of the topology polygons through their base type. The conversion
    // needs the full definition of NetPolygon, hence its include.
    for (Algorithm::NetPolygon* polygon : polygons)
        m_unCertaintyTopoPolygons.push_back(polygon);
}

void TopologyPartBuilder::addUnCertaintyTopoPolygon(Algorithm::TopoPolygon* polygon)
{
    m_unCertaintyTopoPolygons.push_back(polygon);
}

// Prepares the builder for another run on the same layers: layers, layer id mappings and numeric
// settings stay. The source layer filters survive when the argument is false.
void TopologyPartBuilder::clear(bool clearSourceLayerFilters)
{
    releaseGeometries();
    m_overlays.clear();
    m_unCertaintyTopoPolygons.clear();
    if (clearSourceLayerFilters)
        m_sourceLayerFilters.clear();
    // Until a new topology is set, ouputResult hands a null one to the builders.
    m_topology = nullptr;
    m_processedArcs.clear();
    m_processedGeometries.clear();
}

// Goes further than clear by forgetting the layers and id mappings too, but tolerances, ratios and
// switches keep their values.
void TopologyPartBuilder::reset()
{
    m_sourceLayers.clear();
    m_resultLayers.clear();
    m_resultErrorLayers.clear();
    m_exportLayerIds.clear();
    m_topoInOutLayerIds.clear();
    clear(true);
}

// The area of a list of geometries: the union of their buffers at the
// distance when it is above 0 and some buffer could be made, else the union
// of the geometries themselves; null for an empty list.
Geometry* TopologyPartBuilder::mergedArea(const GeometryList& geometries, double distance) const
{
    // Borrowed pointers without the nulls, so that present[0] can be examined below; this list is
    // not released.
    GeometryList present;
    for (Geometry* geometry : geometries)
        if (geometry != nullptr)
            present.push_back(geometry);
    if (distance > 0) {
        CartoKernel::GeometryUtilBufferNormalize buffer;
        buffer.setFuzzyTolerance(m_fuzzyTolerance);
        buffer.setIntersectionEpsilon(m_intersectionEpsilon);
        buffer.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
        GeometryList buffers;
        // A geometry whose buffer cannot be made is left out. If that happens to all of them, the
        // code falls through to the union of the unbuffered geometries.
        for (Geometry* geometry : present)
            if (Geometry* made = buffer.getBuffer(geometry, distance))
                buffers.push_back(made);
        if (!buffers.empty()) {
            Geometry* merged = unionOf(buffers, Geometries::GeometryType_Polygon);
            // The buffers can be released because unionOf returns a separate geometry even for a
            // single one. If their union fails, null is returned and the unbuffered geometries are
            // not tried.
            destroyAll(buffers);
            return merged;
        }
    }
    if (present.empty())
        return nullptr;
    // The first geometry decides the kind for the whole list: with a line first and a polygon
    // second, the union is made of lines.
    return unionOf(present, basicKind(present[0]));
}

void TopologyPartBuilder::queryOverlays()
{
    if (m_sourceLayers.empty())
        return;
    // The lists are appended, so position i belongs to source layer i only if m_overlays starts
    // out empty, as clear leaves it.
    const auto appendEmptyLists = [this] {
        for (size_t i = 0; i < m_sourceLayers.size(); ++i)
            m_overlays.push_back(IdList());
    };
    // With nothing to query, no feature is affected. The empty lists still matter: ouputResult
    // skips the copy when m_overlays itself is empty, whereas an empty list per layer makes it
    // copy everything.
    if (m_overlayGeometries.empty() && m_matchEdgeGeometries.empty()) {
        appendEmptyLists();
        return;
    }
    // The stored geometries are replaced for good, so the query then works with the boundaries of
    // overlay polygons and not with their interiors.
    if (m_outlineOverlayGeometry)
        replaceByOutlines(m_overlayGeometries);
    // An area left from an earlier call is released before its pointer is overwritten.
    destroyGeometry(m_overlayGeometry);
    m_overlayGeometry = mergedArea(m_overlayGeometries, m_bufferWidth);
    const Geometry* query = m_overlayGeometry;
    if (!m_matchEdgeGeometries.empty()) {
        replaceByOutlines(m_matchEdgeGeometries);
        destroyGeometry(m_matchEdgeGeometry);
        destroyGeometry(m_overlayMatchEdgeGeometry);
        m_matchEdgeGeometry = mergedArea(m_matchEdgeGeometries, m_matchEdgeBufferWidth);
        if (m_matchEdgeGeometry != nullptr) {
            // The match-edge area takes precedence over the overlay area, which remains the query
            // only if no match-edge area could be made. With the intersect switch on, the query is
            // narrowed to the part both areas share.
            query = m_matchEdgeGeometry;
            if (m_overlayMatchEdgeIntersect && m_overlayGeometry != nullptr) {
                m_overlayMatchEdgeGeometry = GeosBridge::GeometryAlgo::intersection(m_matchEdgeGeometry, m_overlayGeometry);
                query = m_overlayMatchEdgeGeometry;
            }
        }
    }
    // Reached when no area could be formed or the intersection gave null; all features then count
    // as unaffected.
    if (query == nullptr) {
        appendEmptyLists();
        return;
    }
    DataOverlayStatics statics;
    statics.setOriginDataStores(m_sourceLayers);
    statics.setAssociationType(m_overlayStyle);
    statics.setAreaRatio(m_areaRatio);
    statics.setLengthRatio(m_lengthRatio);
    // The answer goes straight into m_overlays, in the order of the source layers passed above.
    statics.spatialFilterQuery(query, m_overlays);
}

// Source layer i goes to result layer 0 when there is at most one, to i
// while there are enough result layers, and to the last one beyond.
bool TopologyPartBuilder::copyUnaffectedFeatures()
{
    const size_t sourceCount = m_sourceLayers.size();
    const size_t resultCount = m_resultLayers.size();
    bool complete = true;
    for (size_t i = 0; i < sourceCount; ++i) {
        size_t target = 0;
        if (resultCount >= 2)
            target = i < resultCount ? i : resultCount - 1;
        // Tells whether several source layers feed the same result layer. With 5 source and 3
        // result layers, sources 0 and 1 have results 0 and 1 to themselves, while 2, 3 and 4
        // share result 2. With a single result layer and more than one source, all of them share
        // it.
        const bool sharedResult = sourceCount > 1 && (resultCount < 2 || (sourceCount > resultCount && target == resultCount - 1));
        DataStore* source = m_sourceLayers[i];
        // Without result layers target 0 is out of range, so the result is null and the source
        // layer is skipped without counting as a failure.
        DataStore* result = target < resultCount ? m_resultLayers[target] : nullptr;
        if (source == nullptr || result == nullptr)
            continue;
        IdList all = source->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        if (all.empty())
            continue;
        IdList copied;
        // A missing or empty list means that nothing in this layer is affected, so the difference
        // is not needed.
        if (i >= m_overlays.size() || m_overlays[i].empty()) {
            copied = all;
        } else {
            // All ids minus the affected ones: 1, 2, 3, 4 with 2 and 4 affected leaves 1 and 3.
            // Working on a copy keeps m_overlays unchanged.
            IdList affected = m_overlays[i];
            StoreTools::AggregateType type = StoreTools::AggregateType_Difference;
            DataStoreExtract::aggregateOperate(all, affected, copied, type);
        }
        if (copied.empty())
            continue;
        StoreCore::StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(source);
        reader.setFilterSelection(copied);
        reader.resetReading(false);
        IdList ids;
        // The result layer's spatial index is brought up to date once, when
        // the copy is complete, instead of after every block.
        const bool indexed = result->GetUpdateSpatialIndex();
        result->SetUpdateSpatialIndex(false);
        while (reader.getNextBlock(ids, features)) {
            // A result layer fed by several source layers gives the copies
            // new ids: the ids of different layers would collide in it.
            if (sharedResult)
                for (Feature* feature : features)
                    if (feature != nullptr)
                        feature->SetFID(-1);
            // A block that cannot be inserted is recorded and makes the final answer false, but
            // the remaining blocks and layers are still copied.
            if (!features.empty() && !result->InsertFeature(features)) {
                StoreCore::LastError::addContext("part builder: copying the unaffected features of source layer "
                                                 + std::to_string(i) + " into result layer " + std::to_string(target));
                complete = false;
            }
        }
        // Puts back the setting found before the copy, which may have been off already.
        result->SetUpdateSpatialIndex(indexed);
        // Rewinds the result layer so that the next reading of it starts at the beginning.
        result->ResetReading();
    }
    return complete;
}

bool TopologyPartBuilder::buildPolygons()
{
    TopologyNetPolygonBuilder builder;
    builder.setSourceLayers(m_sourceLayers);
    builder.setResultLayers(m_resultLayers);
    builder.setTopology(m_topology);
    // The polygon builder writes polygon layers only, whatever was set here.
    builder.setOutputOnlyPolygonLayer(true);
    builder.setUnCertaintyAreaRatio(m_unCertaintyAreaRatio);
    builder.setUnCertaintyTopoPolygons(m_unCertaintyTopoPolygons);
    // Filters are keyed by the layer pointer, not by position, so each one is passed on with its
    // store.
    for (const auto& filter : m_sourceLayerFilters)
        builder.addSourceLayerFilter(filter.first, filter.second);
    builder.setOutputFilterUnCertainty(m_outputFilterUnCertainty);
    builder.setUnCertaintyLayerIDRule(m_unCertaintyLayerIdRule);
    builder.setUnCertaintyUseDelagatePoint(m_unCertaintyUseDelegatePoint);
    builder.setUnCertaintyUseEnvelopeIntersectAreaRatio(m_envelopeIntersectAreaRatio);
    builder.setCoorTransformResolution(m_coorTransformResolution);
    builder.setSameFeatureSchema(m_sameFeatureSchema);
    // The builders take the export ids as a vector, so the stored set is unpacked here and again
    // in buildLines.
    Algorithm::AlgorithmVectorT<int> exportIds;
    for (int id : m_exportLayerIds)
        exportIds.push_back(id);
    builder.setExportLayerIDs(exportIds);
    for (const auto& pair : m_topoInOutLayerIds)
        builder.addTopoInOutLayerID(pair.first, pair.second);
    return builder.restructGeometry();
}

bool TopologyPartBuilder::buildLines()
{
    TopologyArcBuilder builder;
    builder.setSourceLayers(m_sourceLayers);
    builder.setResultLayers(m_resultLayers);
    // The error layers go to the arc builder alone; buildPolygons does not pass them on.
    builder.setResultErrorLayers(m_resultErrorLayers);
    builder.setTopology(m_topology);
    // Arcs processed beforehand are handed over together with their geometries and flag, and only
    // if there are any. Geometries set without arcs are therefore not passed on.
    if (!m_processedArcs.empty())
        builder.setProcessedArcs(m_processedArcs, m_processedGeometries, m_processedArcsFlag);
    Algorithm::AlgorithmVectorT<int> exportIds;
    for (int id : m_exportLayerIds)
        exportIds.push_back(id);
    builder.setExportLayerIDs(exportIds);
    for (const auto& pair : m_topoInOutLayerIds)
        builder.addTopoInOutLayerID(pair.first, pair.second);
    builder.setRestuctEntity(m_restructEntity);
    // Style 3 is used when the arc builder works alone, style 1 when the polygon builder has run
    // before it.
    builder.setRestuctStyle(m_onlyArcBuilder ? 3 : 1);
    builder.setNoRestuctPolygonRebuild(m_noRestuctPolygonRebuild);
    builder.setLinkIDInArcIdentityInfo(m_linkIdInArcIdentityInfo);
    builder.setRestuctSingleGeo(m_restuctSingleGeo);
    builder.setOverlayAreaRatio(m_overlayAreaRatio);
    builder.setSameFeatureSchema(m_sameFeatureSchema);
    return builder.restructGeometry();
}

bool TopologyPartBuilder::ouputResult()
{
    // Stays true when the copy is skipped, so that skipping it does not turn the result into a
    // failure.
    bool copied = true;
    if (!m_overlays.empty() && m_outputUnOverlay)
        copied = copyUnaffectedFeatures();
    // A layer set without polygons (or without lines) makes one builder
    // report false: the run succeeds when either wrote its part. With the
    // arc builder alone, its answer is the result.
    const bool polygons = m_onlyArcBuilder ? false : buildPolygons();
    // Kept as a statement of its own: calling it inside the || below would skip the lines whenever
    // the polygons succeeded.
    const bool lines = buildLines();
    const bool built = m_onlyArcBuilder ? lines : (polygons || lines);
    // A failed copy does not stop the builders, but it makes the whole run report false even if
    // their output was written.
    return built && copied;
}

} // namespace OverlayOps
} // namespace Vel
