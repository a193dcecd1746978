/*
 * Adds to a result layer those supplement features that the source layers do not already hold.
 * What counts as held is decided either by comparing the values of an identity field or by
 * geometry, and without source layers the supplements are copied outright. The geometric route
 * indexes the sources, probes them with one point per supplement part, and sends lines that are
 * met but differ in length through a topology overlay, so that only their uncovered pieces are
 * written. Layers are set before the run as borrowed pointers and read block by block. Each
 * failing step leaves its reason in LastError, and the callers above it add context.
 */
#include <OverlayOps/match/DataSupplement.h>

#include "MatchStoreSupport.h"

#include <OverlayOps/fusion/FusionValues.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/geometry/DataGeometryRtree.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <unordered_set>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;
using namespace MatchStoreSupport;

namespace {

constexpr const char* kSupplementSubject = "supplement";

// The delegate point of a single part: a polygon's interior point, else the
// first middle point; false when there is none.
bool supplementDelegatePoint(const Geometry* part, Point& point)
{
    if (part->getGeometryType() == Geometries::GeometryType_Polygon) {
        // The interior point is a new geometry owned here; its value is copied into point before
        // the owner releases it.
        OwnedGeometry interior(GeosBridge::GeometryAlgo::getInteriorPoint(part));
        const Point* asPoint = dynamic_cast<const Point*>(interior.get());
        if (asPoint == nullptr)
            return false;
        point = *asPoint;
        return true;
    }
    // Lines and other non-polygons may yield several middle points; one is enough, because the
    // part is only probed at a single place.
    GeoVectorT<Point> middles;
    Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(part, middles);
    if (middles.empty())
        return false;
    point = middles[0];
    return true;
}

// A new feature of the result schema with the source's values (matched by
// field name) and the geometry (taken over), FID -1.
Feature* supplementCopy(const Feature& source, Geometry* geometry, FeatureSchema* schema)
{
    Feature* copy = new Feature(-1, "", schema);
    copy->FillWithFeature(&source, false, false);
    copy->SetGeometry(geometry, true);
    // Set again after the fill, so that the copy goes in with -1 whatever the fill did to the id.
    copy->SetFID(-1);
    return copy;
}

// Takes over the features: they are destroyed and the list emptied whether or not the insertion
// worked, so a caller must not release them again. An empty list counts as success and does not
// touch the result layer.
bool supplementInsert(DataStore* result, StoreCoreVectorT<Feature*>& features)
{
    if (features.empty())
        return true;
    const bool inserted = result->InsertFeature(features);
    for (Feature* feature : features)
        Feature::DestroyFeature(feature);
    features.clear();
    result->ResetReading();
    // A reason the store left itself is kept; the general text is used only when there is none.
    if (!inserted)
        LastError::setIfNone(layerLabel("result layer", result), "the features could not be inserted");
    return inserted;
}

// The identity text of the feature's value under key; "" without one.
std::string supplementIdentity(const Feature& feature, int key)
{
    // Features without a value all get the same empty text, so they compare as equal to each
    // other.
    if (!feature.Attributemap().find(key))
        return std::string();
    // The text has to go back through freeString, so it is copied into a std::string first.
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(key));
    const std::string identity = text != nullptr ? text : "";
    StoreTools::DataStoreStream::freeString(text);
    return identity;
}

// The identity field's key in the layer's schema (its name in the layer's
// code page); -1 without it.
int supplementIdentityKey(DataStore* store, const std::string& name)
{
    const FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    if (schema == nullptr)
        return -1;
    // The name is held in UTF-8, while the schema's field names are in its own encoding; without
    // the conversion a non-ASCII name might not be found.
    const std::string local = stringFromUTF8(name.c_str(), schema->GetStringEncoding());
    return schema->GetFieldIndex(local.c_str());
}

} // namespace

// Mode 1 leaves the 0x2 bit clear, so a new operator takes the geometric route. With a buffer
// width of 0 the search box is not widened and any difference in length sends a line to the
// overlay.
DataSupplement::DataSupplement()
    : m_resultLayer(nullptr)
    , m_fuzzyTolerance(1e-9)
    , m_intersectionEpsilon(1e-11)
    , m_redundancyVertexTolerance(0.0)
    , m_bufferWidth(0.0)
    , m_processMode(1)
{
}

// Only the lists and pointers are dropped; the stores themselves stay with the caller.
DataSupplement::~DataSupplement() { reset(); }

// Returns null when the memory cannot be had, so the result has to be checked.
DataSupplement* DataSupplement::create() { return new (std::nothrow) DataSupplement(); }

// Also clears the caller's pointer, which makes a second call with the same variable harmless.
void DataSupplement::destroy(DataSupplement*& op)
{
    delete op;
    op = nullptr;
}

// Appends to the layers already set; call reset() first to start a new list. Null stores are
// dropped.
void DataSupplement::setSourceLayers(const StoreList& layers)
{
    for (DataStore* store : layers)
        addSourceLayer(store);
}

void DataSupplement::addSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_sourceLayers.push_back(store);
}

// Null stores are kept here, unlike in the source list, and are skipped when the layers are read.
// A layer's position in this list serves as its layer number in the overlay.
void DataSupplement::setSupplementLayers(const StoreList& layers)
{
    for (DataStore* store : layers)
        m_supplementLayers.push_back(store);
}

void DataSupplement::addSupplementLayer(DataStore* store) { m_supplementLayers.push_back(store); }

// Clears what belongs to one run. The tolerances, buffer width, process mode and identity field
// keep their values for the next one.
void DataSupplement::reset()
{
    m_sourceLayers.clear();
    m_supplementLayers.clear();
    m_sourceFilters.clear();
    m_supplementFilters.clear();
    m_resultLayer = nullptr;
}

// A stored selection is returned even when it is empty, and the callers then skip the layer; the
// store is queried only when it has no entry at all.
DataSupplement::FidList DataSupplement::supplementFids(DataStore* store) const
{
    if (const FidList* selection = m_supplementFilters.find(store))
        return *selection;
    return StoreTools::DataStoreFilter::attributeFilterQuery(store, "");
}

bool DataSupplement::process()
{
    bool done = false;
    // Only the 0x2 bit is tested: modes 2 and 3 compare identity values, mode 1 compares geometry.
    // An empty field name falls back to geometry even when the bit is set.
    if ((m_processMode & 0x2) != 0 && !m_identityField.empty()) {
        done = processWithIdentifyCode();
    } else {
        if (m_sourceLayers.empty() && m_supplementLayers.empty())
            return LastError::fail(kSupplementSubject, "no source or supplement layer is set");
        if (m_resultLayer == nullptr)
            return LastError::fail(kSupplementSubject, "no result layer is set");
        // A refused where text adds no ids for its store, so going on could index a source layer
        // whole instead of filtered.
        if (m_sourceFilters.refused())
            return LastError::fail(kSupplementSubject, m_sourceFilters.refusal());
        // With no source to compare against, every supplement feature is missing.
        done = m_sourceLayers.empty() ? copySupplements() : processGeometric();
    }
    if (!done)
        LastError::addContext(kSupplementSubject);
    return done;
}

// Works block by block: the visitor gathers copies and the block callback inserts and empties
// them, so no more than one block of copies is held. Blocks written before a failure stay in the
// result layer.
bool DataSupplement::copySupplements()
{
    FeatureSchema* schema = m_resultLayer->GetFeatureSchema();
    for (DataStore* store : m_supplementLayers) {
        if (store == nullptr)
            continue;
        const FidList fids = supplementFids(store);
        if (fids.empty())
            continue;
        StoreCoreVectorT<Feature*> copies;
        bool written = true;
        const bool read = readBlocks(store, &fids,
            [&](int, Feature& feature) {
                // The geometry can be dereferenced unchecked because readBlocks passes on only
                // features that have one; features without a geometry are therefore not copied.
                copies.push_back(supplementCopy(feature, feature.GetGeometry()->clone(), schema));
                return true;
            },
            [&] { return written = supplementInsert(m_resultLayer, copies); });
        // supplementInsert empties the list even when it fails, so this loop releases only copies
        // that were never handed to it.
        if (!read || !written) {
            for (Feature* copy : copies)
                Feature::DestroyFeature(copy);
            LastError::addContext("copying " + layerLabel("supplement layer", store));
            return false;
        }
    }
    return true;
}

// Runs in three stages: index the sources, sort the supplement parts into present, missing and
// partly missing, then overlay the partly missing lines with the source lines they met. Nothing is
// written until all supplement layers have been read.
bool DataSupplement::processGeometric()
{
    std::unique_ptr<DataGeometryRtree, void (*)(DataGeometryRtree*)> index(
        DataGeometryRtree::create(), [](DataGeometryRtree* p) { DataGeometryRtree::destroy(p); });
    if (!index)
        return LastError::fail(kSupplementSubject, "the source index cannot be made");
    index->setSourceLayers(m_sourceLayers);
    // A source layer without a selection gets no filter entry, which differs from one with an
    // empty selection.
    for (DataStore* store : m_sourceLayers)
        if (const FidList* selection = m_sourceFilters.find(store))
            index->addOriginDataStoreFilter(store, *selection);
    index->setMemeoryEntityInfo(false);
    index->setMultiGeoToSingle(true);
    index->buildGeometryRtree();
    CartoKernel::GeometryRTree* tree = index->getGeometryRtree();
    if (tree == nullptr)
        return LastError::fail(kSupplementSubject, "the source index cannot be made");

    FeatureSchema* schema = m_resultLayer->GetFeatureSchema();
    StoreCoreVectorT<Feature*> missing;
    // The part is a clone owned by the entry, since the feature it came from ends with its block.
    // Layer and fid travel into the topology, so that a piece can be traced back to its feature.
    struct PartlyMissing {
        Geometry* part;
        int layer;
        int fid;
    };
    std::vector<PartlyMissing> partly;
    // These pointers come from the index and are not released here, so the index has to stay alive
    // while they are used. The set beside them keeps a source met by several parts from entering
    // the overlay twice.
    std::vector<const Geometry*> sourcesMet;
    std::unordered_set<const Geometry*> sourcesSeen;
    // The entries hold raw pointers, so each way out after the reading starts has to go through
    // this.
    auto releasePartly = [&] {
        for (PartlyMissing& entry : partly)
            GeometryFactory::destoryGeometry(entry.part);
        partly.clear();
    };

    for (size_t layer = 0; layer < m_supplementLayers.size(); ++layer) {
        DataStore* store = m_supplementLayers[layer];
        if (store == nullptr)
            continue;
        const FidList fids = supplementFids(store);
        if (fids.empty())
            continue;
        const bool read = readBlocks(store, &fids, [&](int fid, Feature& feature) {
            GeoVectorT<const Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(feature.GetGeometry(), parts);
            // Parts are judged one by one: a feature of three parts with two missing yields two
            // result features with the same values, and the third part is left out.
            for (const Geometry* part : parts) {
                Point point;
                if (part == nullptr || !supplementDelegatePoint(part, point))
                    continue;
                Geometries::Envelope box(point, point);
                box.expandBy(m_bufferWidth);
                OwnedGeometry square(box.toPolygon());
                CartoKernel::GeometryRTree::GeometryList found;
                tree->search(square.get(), StoreCore::SpatialOperations_Intersects, found, false);
                // No source near the delegate point: the whole part is taken as missing, whatever
                // its type.
                if (found.empty()) {
                    missing.push_back(supplementCopy(feature, part->clone(), schema));
                    continue;
                }
                // A polygon or point that met any source counts as present; only lines can be
                // partly missing.
                if (part->getGeometryType() != Geometries::GeometryType_LineString)
                    continue;
                // Length is a cheap test that spares most matching lines the overlay. With a
                // buffer width of 5, a part of 120 against a source of 100 differs by 20 and goes
                // on; a part of 103 differs by 3 and counts as present.
                const double difference = Algorithm::GeometryAlgorithm::cacGeometryLength(part)
                    - Algorithm::GeometryAlgorithm::cacGeometryLength(found[0]);
                // Written as a negated comparison, so a difference that is not a number also
                // counts as present.
                if (!(std::fabs(difference) > m_bufferWidth))
                    continue;
                // Every source line met enters the overlay, so that a piece
                // covered by a second source line is not taken for missing.
                for (Geometry* source : found)
                    if (sourcesSeen.insert(source).second)
                        sourcesMet.push_back(source);
                partly.push_back({part->clone(), static_cast<int>(layer), fid});
            }
            return true;
        });
        if (!read) {
            for (Feature* feature : missing)
                Feature::DestroyFeature(feature);
            releasePartly();
            LastError::addContext("reading " + layerLabel("supplement layer", store));
            return false;
        }
    }
    // The wholly missing parts go in first; they stay in the result even if the overlay below
    // fails.
    if (!supplementInsert(m_resultLayer, missing)) {
        releasePartly();
        return false;
    }
    if (partly.empty())
        return true;

    std::unique_ptr<Algorithm::Topology, void (*)(Algorithm::Topology*)> topology(
        Algorithm::Topology::createTopology(), [](Algorithm::Topology* p) { Algorithm::Topology::destroyTopology(p); });
    topology->setFuzzyTolerance(m_fuzzyTolerance);
    topology->setIntersectionEpsilon(m_intersectionEpsilon);
    topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    topology->setLinkArcStyle(7);
    topology->setMemeoryLinkFIDs(true);
    for (const PartlyMissing& entry : partly)
        topology->addGeometry(entry.part, entry.fid, entry.layer, 0, -1);
    // Supplements use their list positions as layer numbers and all sources share the next one.
    // With three supplement layers these are 0, 1 and 2, and the sources get 3, so "less than
    // sourceLayer" means a supplement.
    const int sourceLayer = static_cast<int>(m_supplementLayers.size());
    for (size_t i = 0; i < sourcesMet.size(); ++i)
        topology->addGeometry(sourcesMet[i], static_cast<int>(i), sourceLayer, 0, -1);
    topology->dealNodeArcTopology(0x1F);

    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> kept;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const auto& common = arc->getCommonFIDs();
        // The arc lies on one line only, so it is uncovered if that line is a supplement.
        if (common.empty()) {
            if (arc->getLayerID() < sourceLayer)
                kept.push_back(arc);
            continue;
        }
        if (arc->getLayerID() == sourceLayer)
            continue;
        bool onSource = false;
        // The list is read in twos with the layer number first. With sourceLayer 2, the entries 0,
        // 15, 2, 4 contain a source and the arc is dropped; 1, 15 contain none and the arc is
        // kept, as it is shared by supplements only.
        for (size_t i = 0; i + 1 < common.size(); i += 2)
            onSource = onSource || common[i] == sourceLayer;
        if (!onSource)
            kept.push_back(arc);
    }
    bool written = true;
    if (!kept.empty()) {
        TopologyArcBuilder builder;
        // Has to be the same list, in the same order, that gave the arcs their layer numbers.
        builder.setSourceLayers(m_supplementLayers);
        builder.addResultLayer(m_resultLayer);
        builder.setProcessedArcs(kept, GeoVectorT<Geometry*>(), false);
        builder.setRestuctEntity(false);
        builder.setRestuctStyle(1);
        written = builder.restructGeometry();
        if (!written)
            LastError::addContext("writing the uncovered pieces of partly missing lines");
    }
    // The topology was given these raw pointers, so they are released only after the builder has
    // finished with its arcs.
    releasePartly();
    return written;
}

// process() comes here before making its own checks, so the layers and filters are checked in this
// method.
bool DataSupplement::processWithIdentifyCode()
{
    if (m_sourceLayers.empty() && m_supplementLayers.empty())
        return LastError::fail(kSupplementSubject, "no source or supplement layer is set");
    if (m_resultLayer == nullptr)
        return LastError::fail(kSupplementSubject, "no result layer is set");
    if (m_sourceFilters.refused())
        return LastError::fail(kSupplementSubject, m_sourceFilters.refusal());

    // Values from all source layers go into one set; a supplement feature is present if any source
    // layer has its value.
    std::set<std::string> codes;
    for (DataStore* store : m_sourceLayers) {
        const int key = supplementIdentityKey(store, m_identityField);
        // A null store, or a layer without the field, adds no values and is not an error.
        if (key < 0)
            continue;
        const bool read = readBlocks(store, m_sourceFilters.find(store), [&](int, Feature& feature) {
            codes.insert(supplementIdentity(feature, key));
            return true;
        });
        if (!read) {
            LastError::addContext("reading " + layerLabel("source layer", store));
            return false;
        }
    }
    for (DataStore* store : m_supplementLayers) {
        const int key = supplementIdentityKey(store, m_identityField);
        // Without the field nothing can be compared, so the layer adds nothing to the result.
        if (key < 0)
            continue;
        FidList missing;
        const bool read = readBlocks(store, m_supplementFilters.find(store), [&](int fid, Feature& feature) {
            // The set is not extended by supplements: with source values A1 and A2 and supplement
            // values A2, A3 and A3, both A3 features are copied.
            if (codes.count(supplementIdentity(feature, key)) == 0)
                missing.push_back(fid);
            return true;
        });
        if (!read) {
            LastError::addContext("reading " + layerLabel("supplement layer", store));
            return false;
        }
        // The ids are collected first and copied once the layer has been read to its end. Copies
        // from earlier layers stay when a later one fails.
        if (!missing.empty() && !StoreTools::DataStoreSetup::convertDataStore(store, missing, m_resultLayer, kCopyBlock)) {
            LastError::setIfNone(layerLabel("result layer", m_resultLayer), "the features could not be copied");
            LastError::addContext("copying the missing features of " + layerLabel("supplement layer", store));
            return false;
        }
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
