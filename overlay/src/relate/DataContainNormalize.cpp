/*
 * Rewrites layers so that features found by a spatial query on other features come after the rest.
 * A feature's geometry, or its buffer, serves as the query; the other features it finds are
 * ordered by length or area, and writeReordered then writes the ids in no such list first and the
 * listed ones last. Point layers are copied without a query. The check across layers instead pools
 * the non-point layers in one R-tree and writes just their related features. Layers and settings
 * must be set before process, which stops at the first failure and leaves in place what was
 * written.
 */
#include <OverlayOps/relate/DataContainNormalize.h>

#include <OverlayOps/geometry/DataGeometryRtree.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <tuple>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;
using StoreTools::DataStoreFilter;

namespace {

constexpr std::uint64_t kContainCopyBlock = 2048;
constexpr const char* kContainSubject = "containment normalisation";

// Names a layer for error texts. A null store and a missing or empty name all give "a layer", so
// the message still reads as a sentence.
std::string containLayer(const DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr && *name != '\0' ? std::string("layer ") + name : std::string("a layer");
}

int containSchemaType(DataStore* store)
{
    const FeatureSchema* schema = store->GetFeatureSchema();
    return schema != nullptr ? static_cast<int>(schema->GetGeomType()) : 0;
}

bool containIsPointType(int type)
{
    return type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint;
}

// The measure by the layer's geometry type: lengths of line layers, areas
// of polygon layers, 0 for every other type (multi-part types included).
double containMeasure(int layerType, const Geometry* geometry)
{
    if (geometry == nullptr)
        return 0.0;
    if (layerType == Geometries::GeometryType_LineString)
        return Algorithm::GeometryAlgorithm::cacGeometryLength(geometry);
    if (layerType == Geometries::GeometryType_Polygon)
        return Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
    // With 0 throughout, containSortLargestFirst falls back to ascending ids, so in a multipolygon
    // layer the lowest id takes the place of the largest feature.
    return 0.0;
}

// The query geometry of a feature: its buffer when the distance is above 0
// (null when the buffer failed), else the feature's own geometry.
class ContainQuery {
public:
    // The geometry is not copied: without a buffer, get() returns the caller's pointer, so the
    // feature or index it comes from must outlive the query.
    ContainQuery(CartoKernel::GeometryUtilBufferNormalize& normalizer, const Geometry* geometry, double distance)
        : m_geometry(geometry)
    {
        if (distance > 0) {
            m_buffer = normalizer.getBuffer(geometry, distance);
            // Replaced even when the buffer is null, so that the caller sees a null query and
            // skips the feature instead of searching with the unbuffered geometry.
            m_geometry = m_buffer;
        }
    }
    ~ContainQuery()
    {
        if (m_buffer != nullptr)
            GeometryFactory::destoryGeometry(m_buffer);
    }
    // The destructor destroys the buffer, so a copy of the object would destroy it a second time.
    ContainQuery(const ContainQuery&) = delete;
    ContainQuery& operator=(const ContainQuery&) = delete;
    const Geometry* get() const { return m_geometry; }

private:
    const Geometry* m_geometry;
    Geometry* m_buffer = nullptr;
};

// Owns the buffer tool for one run and sets its three tolerances before the first buffer is made.
// The deleter pairs create with the destroy of the same class.
struct ContainNormalizer {
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize, void (*)(CartoKernel::GeometryUtilBufferNormalize*)> object;

    ContainNormalizer(double fuzzy, double epsilon, double redundancy)
        : object(CartoKernel::GeometryUtilBufferNormalize::create(),
              [](CartoKernel::GeometryUtilBufferNormalize* p) { CartoKernel::GeometryUtilBufferNormalize::destroy(p); })
    {
        object->setFuzzyTolerance(fuzzy);
        object->setIntersectionEpsilon(epsilon);
        object->setRedundancyVertexTolerance(redundancy);
    }
};

// Ids ordered by measure, largest first; equal measures by ascending id.
void containSortLargestFirst(std::vector<std::pair<int, double> >& measured)
{
    // The pairs (4, 2.0), (9, 5.0), (2, 2.0) come out as 9, 2, 4. The tie rule makes the result
    // independent of the order in which the features were read.
    std::stable_sort(measured.begin(), measured.end(),
        [](const std::pair<int, double>& a, const std::pair<int, double>& b) {
            return a.second > b.second || (a.second == b.second && a.first < b.first);
        });
}

// Copies of the features with the output's schema, values matched by field
// name, inserted with one list insert.
bool containInsertCopies(DataStore* output, const std::vector<Feature*>& features)
{
    if (features.empty())
        return true;
    StoreCoreVectorT<Feature*> copies;
    for (Feature* feature : features) {
        Feature* copy = new Feature(-1, "", output->GetFeatureSchema());
        copy->FillWithFeature(feature, false, true);
        // Comes after the fill, so that no id taken over from the source feature can remain on the
        // copy.
        copy->SetFID(-1);
        copies.push_back(copy);
    }
    // The copies are destroyed after the insert whether it worked or not; the source features
    // remain the caller's to destroy.
    const bool inserted = output->InsertFeature(copies);
    for (Feature* copy : copies)
        Feature::DestroyFeature(copy);
    // Keeps a reason that is already recorded and adds this general one only when there is none.
    if (!inserted)
        LastError::setIfNone(containLayer(output), "the features could not be inserted");
    return inserted;
}

// An empty id list counts as success and does not reach moveData. On failure the context names
// both layers, since the reason alone may not tell which copy it was.
bool containCopy(DataStore* store, const StoreCoreVectorT<int>& fids, DataStore* output)
{
    if (fids.empty() || DataStoreFilter::moveData(store, fids, output, kContainCopyBlock))
        return true;
    LastError::setIfNone(containLayer(output), "the features could not be copied");
    LastError::addContext("copying " + containLayer(store) + " into " + containLayer(output));
    return false;
}

} // namespace

// By default a feature queries with its own geometry (distance 0), process runs layer by layer
// with the Within search, and related lists are kept in full length.
DataContainNormalize::DataContainNormalize()
    : m_bufferDistance(0.0)
    , m_fuzzyTolerance(1e-9)
    , m_intersectionEpsilon(1e-11)
    , m_redundancyVertexTolerance(1e-9)
    , m_containMode(true)
    , m_removeSmallGeometry(false)
    , m_interLayerCheck(false)
{
}

DataContainNormalize::~DataContainNormalize() { reset(); }

// Returns null when memory runs out, so the caller has to test the result.
DataContainNormalize* DataContainNormalize::create() { return new (std::nothrow) DataContainNormalize(); }

// Takes the pointer by reference and sets it to null, so the caller is not left with a dangling
// one. A null pointer may be passed.
void DataContainNormalize::destroy(DataContainNormalize*& op)
{
    delete op;
    op = nullptr;
}

// Inputs and outputs are paired by position, and a null store takes up no place: after adding A,
// null and B, layer B is input 1.
void DataContainNormalize::addDataStore(DataStore* store)
{
    if (store != nullptr)
        m_dataStores.push_back(store);
}

void DataContainNormalize::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_outputDataStores.push_back(store);
}

// Forgets the layers together with their selections but does not destroy the stores. Mode,
// tolerances and buffer distance are kept for the next run.
void DataContainNormalize::reset()
{
    m_dataStores.clear();
    m_outputDataStores.clear();
    m_filterSelections.clear();
}

// A selection held for the store takes precedence; the store is queried only when there is none.
DataContainNormalize::FidList DataContainNormalize::layerFids(DataStore* store) const
{
    if (const FidList* selection = m_filterSelections.find(store))
        return *selection;
    return DataStoreFilter::attributeFilterQuery(store, "");
}

// A single output serves every input; otherwise input n goes to output n. Null means there is no
// output at that position, and callers skip the layer.
DataStore* DataContainNormalize::outputOf(size_t input) const
{
    if (m_outputDataStores.size() == 1)
        return m_outputDataStores[0];
    return input < m_outputDataStores.size() ? m_outputDataStores[input] : nullptr;
}

bool DataContainNormalize::checkLayout() const
{
    if (m_dataStores.empty())
        return LastError::fail(kContainSubject, "no input layer is set");
    if (m_outputDataStores.empty())
        return LastError::fail(kContainSubject, "no output layer is set");
    // Three inputs pass with one output or with three and more; two outputs would leave the third
    // input without a partner.
    if (m_outputDataStores.size() > 1 && m_outputDataStores.size() < m_dataStores.size())
        return LastError::fail(kContainSubject,
            std::to_string(m_dataStores.size()) + " input layers but " + std::to_string(m_outputDataStores.size())
                + " output layers: give one output layer, or one for each input layer");
    if (m_filterSelections.refused())
        return LastError::fail(kContainSubject, m_filterSelections.refusal());
    return true;
}

bool DataContainNormalize::process()
{
    if (m_interLayerCheck)
        return process_InterLayer();
    if (!checkLayout())
        return false;
    for (size_t i = 0; i < m_dataStores.size(); ++i) {
        DataStore* store = m_dataStores[i];
        DataStore* output = outputOf(i);
        // Such a layer is skipped without an error. The sort methods use the schema without
        // testing it, so this check has to come first.
        if (output == nullptr || store->GetFeatureSchema() == nullptr)
            continue;
        FidList fids = layerFids(store);
        bool written = true;
        // Tested before the mode, so point layers are copied in contain mode and intersect mode
        // alike.
        if (containIsPointType(containSchemaType(store)))
            written = containCopy(store, fids, output);
        else if (m_containMode)
            written = sortContainGeometry(store, fids, output);
        else
            written = sortIntersectGeometry(store, fids, output);
        if (!written) {
            LastError::addContext(kContainSubject);
            return false;
        }
    }
    return true;
}

// Works in two steps. While reading, it notes for each feature the ids a Within search finds;
// after the read it fetches the found features, measures them and sorts them into related. Only
// ids are carried from the first step to the second, so no feature has to outlive its block.
bool DataContainNormalize::sortContainGeometry(DataStore* store, FidList& fids, DataStore* output)
{
    const int type = containSchemaType(store);
    ContainNormalizer normalizer(m_fuzzyTolerance, m_intersectionEpsilon, m_redundancyVertexTolerance);
    RelatedLists related;
    std::vector<std::pair<int, StoreCoreVectorT<int> > > within;
    {
        FeatureSchema* schema = store->GetFeatureSchema();
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> kept(
            schema->Clone(), [](FeatureSchema* s) { FeatureSchema::DestroyFeatureSchema(s); });
        // The queries need only geometries, so attributes are left out of this read. The clone
        // holds the field flags as they were; they must be back before writeReordered, or the
        // copied features would lack their values.
        schema->SetAttributeIgnored(true);
        const bool read = readBlocks(store, &fids, [&](int fid, Feature& feature) {
            ContainQuery query(*normalizer.object, feature.GetGeometry(), m_bufferDistance);
            if (query.get() == nullptr)
                return true;
            StoreCoreVectorT<int> found =
                DataStoreFilter::spatialFilterQuery(store, query.get(), StoreCore::SpatialOperations_Within, true);
            // The search is expected to find the feature itself as well, so a single id means that
            // nothing else is related to it.
            if (found.size() >= 2)
                within.emplace_back(fid, found);
            return true;
        });
        // Placed before the test of the read result, so that the schema gets its flags back after
        // a failed read too.
        schema->RestoreFieldIgnoreFlagWithClone(kept.get());
        if (!read) {
            LastError::addContext("reading " + containLayer(store));
            return false;
        }
    }
    for (auto& entry : within) {
        std::vector<int> others(entry.second.begin(), entry.second.end());
        auto own = std::find(others.begin(), others.end(), entry.first);
        if (own != others.end())
            others.erase(own);
        // A single other id needs no ordering, which saves fetching and measuring the feature.
        if (others.size() == 1) {
            related[entry.first] = others;
            continue;
        }
        StoreCoreVectorT<int> ask;
        for (int id : others)
            ask.push_back(id);
        StoreCoreVectorT<Feature*> features;
        store->GetFeature(ask, features);
        std::vector<std::pair<int, double> > measured;
        for (Feature* feature : features) {
            if (feature == nullptr)
                continue;
            // Only id and measure are kept, since the feature is destroyed in the same pass. One
            // without a geometry drops out of this list.
            if (feature->GetGeometry() != nullptr)
                measured.emplace_back(feature->FID(), containMeasure(type, feature->GetGeometry()));
            Feature::DestroyFeature(feature);
        }
        containSortLargestFirst(measured);
        std::vector<int>& list = related[entry.first];
        for (const auto& pair : measured) {
            list.push_back(pair.first);
            // Only the largest related feature stays in the list. The smaller ones are still
            // written: unless another list names them, writeReordered copies them with the rest.
            if (m_removeSmallGeometry)
                break;
        }
    }
    return writeReordered(store, fids, related, output);
}

// Searches an R-tree held by the index where sortContainGeometry queries the store, and asks for
// Intersects instead of Within. The tree is built from the layer, not from fids, so ids outside
// the selection can enter related; writeReordered filters them out.
bool DataContainNormalize::sortIntersectGeometry(DataStore* store, FidList& fids, DataStore* output)
{
    const int type = containSchemaType(store);
    ContainNormalizer normalizer(m_fuzzyTolerance, m_intersectionEpsilon, m_redundancyVertexTolerance);
    std::unique_ptr<DataGeometryRtree, void (*)(DataGeometryRtree*)> index(
        DataGeometryRtree::create(), [](DataGeometryRtree* p) { DataGeometryRtree::destroy(p); });
    index->addSourceLayer(store);
    index->setMemeoryEntityInfo(true);
    index->setMultiGeoToSingle(false);
    index->buildGeometryRtree();
    CartoKernel::GeometryRTree* tree = index->getGeometryRtree();
    RelatedLists related;
    // Without a tree related stays empty, and writeReordered falls back to a plain copy of the
    // layer.
    if (tree != nullptr) {
        CartoKernel::GeometryRTree::GeometryList inExtent;
        tree->search(store->GetExtent(false), inExtent);
        std::vector<std::pair<int, double> > holders;
        std::map<int, const Geometry*> geometryOf;
        for (Geometry* geometry : inExtent) {
            int fid = -1;
            int layer = -1;
            // The tree returns bare geometries. findGeometry leads from a geometry back to its
            // feature id, and one it cannot place is left out.
            if (!index->findGeometry(geometry, fid, layer))
                continue;
            holders.emplace_back(fid, containMeasure(type, geometry));
            geometryOf[fid] = geometry;
        }
        containSortLargestFirst(holders);
        // Keeps the measures by id, so that the loop below looks them up instead of computing a
        // length or area again for each query that meets the feature.
        std::map<int, double> measureOf(holders.begin(), holders.end());
        for (const auto& holder : holders) {
            ContainQuery query(*normalizer.object, geometryOf[holder.first], m_bufferDistance);
            if (query.get() == nullptr)
                continue;
            CartoKernel::GeometryRTree::GeometryList meeting;
            tree->search(query.get(), StoreCore::SpatialOperations_Intersects, meeting, false);
            if (meeting.size() < 2)
                continue;
            std::vector<int> others;
            for (Geometry* geometry : meeting) {
                int fid = -1;
                int layer = -1;
                if (index->findGeometry(geometry, fid, layer))
                    others.push_back(fid);
            }
            auto own = std::find(others.begin(), others.end(), holder.first);
            if (own != others.end())
                others.erase(own);
            if (others.size() == 1) {
                related[holder.first] = others;
                continue;
            }
            std::vector<std::pair<int, double> > measured;
            // The erase above takes out one entry of the holder; the test here drops any further
            // one. An id without a recorded measure counts as 0 and so sorts behind those with a
            // size.
            for (int fid : others)
                if (fid != holder.first)
                    measured.emplace_back(fid, measureOf.count(fid) ? measureOf[fid] : 0.0);
            containSortLargestFirst(measured);
            std::vector<int>& list = related[holder.first];
            for (const auto& pair : measured) {
                list.push_back(pair.first);
                if (m_removeSmallGeometry)
                    break;
            }
        }
    }
    return writeReordered(store, fids, related, output);
}

bool DataContainNormalize::writeReordered(DataStore* store, const FidList& fids, const RelatedLists& related,
    DataStore* output)
{
    if (related.empty())
        return containCopy(store, fids, output);

    // The concatenation, without ids outside the layer's selection and with
    // each id at its last place.
    const std::set<int> selected(fids.begin(), fids.end());
    // With ids 1 to 6 selected and the lists 3, 2 and 3, 5, the concatenation is 3, 2, 3, 5. Read
    // from the back it gives 5, 3, 2, and reversed 2, 3, 5. The rest is 1, 4, 6 and is written
    // before them.
    std::vector<int> concatenated;
    for (const auto& entry : related)
        for (int fid : entry.second)
            if (selected.count(fid) != 0)
                concatenated.push_back(fid);
    std::vector<int> moved;
    std::set<int> seen;
    for (auto it = concatenated.rbegin(); it != concatenated.rend(); ++it)
        if (seen.insert(*it).second)
            moved.push_back(*it);
    std::reverse(moved.begin(), moved.end());

    // seen now holds exactly the moved ids, so an id goes either to rest or to moved and is not
    // written twice. Copying the rest first is what places the moved features at the end.
    StoreCoreVectorT<int> rest;
    for (int fid : fids)
        if (seen.count(fid) == 0)
            rest.push_back(fid);
    if (!containCopy(store, rest, output))
        return false;
    if (moved.empty())
        return true;

    StoreCoreVectorT<int> ask;
    for (int fid : moved)
        ask.push_back(fid);
    StoreCoreVectorT<Feature*> fetched;
    store->GetFeature(ask, fetched);
    // The lookup by FID restores the order of moved, whatever order the fetch returned the
    // features in.
    std::map<int, Feature*> byFid;
    for (Feature* feature : fetched)
        if (feature != nullptr)
            byFid[feature->FID()] = feature;
    std::vector<Feature*> ordered;
    for (int fid : moved) {
        auto found = byFid.find(fid);
        if (found != byFid.end())
            ordered.push_back(found->second);
    }
    bool written = true;
    // One missing feature fails the whole group before any of it is inserted. The rest is already
    // in the output at this point.
    if (ordered.size() != moved.size()) {
        written = LastError::fail(containLayer(store), "a related feature could not be read back");
    } else {
        // Index updates are paused for the list insert and switched on again whether or not it
        // succeeded.
        output->SetUpdateSpatialIndex(false);
        written = containInsertCopies(output, ordered);
        output->SetUpdateSpatialIndex(true);
        output->ResetReading();
    }
    // byFid and ordered share these pointers, so the features are destroyed only after the insert,
    // and through fetched alone.
    for (Feature* feature : fetched)
        if (feature != nullptr)
            Feature::DestroyFeature(feature);
    return written;
}

// Runs in three steps: point layers are copied at once, the other layers are searched together in
// one index, and the related features are written in one pass at the end. Because that pass goes
// by size across layers, the inserts can switch between outputs from one record to the next.
bool DataContainNormalize::process_InterLayer()
{
    if (!checkLayout())
        return false;
    // Layer numbers in the index count only the checked layers. With a point layer as input 0 and
    // polygon layers as inputs 1 and 2, checked is 1, 2, and index layer 0 is input 1.
    std::vector<size_t> checked; // input index of each checked layer
    for (size_t i = 0; i < m_dataStores.size(); ++i) {
        DataStore* store = m_dataStores[i];
        DataStore* output = outputOf(i);
        if (output == nullptr || store->GetFeatureSchema() == nullptr)
            continue;
        if (containIsPointType(containSchemaType(store))) {
            if (!containCopy(store, layerFids(store), output)) {
                LastError::addContext(kContainSubject);
                return false;
            }
            continue;
        }
        checked.push_back(i);
    }
    if (checked.empty())
        return true;

    // The first checked layer's type picks the measure for all of them, so a length is not
    // compared with an area.
    const int type = containSchemaType(m_dataStores[checked[0]]);
    ContainNormalizer normalizer(m_fuzzyTolerance, m_intersectionEpsilon, m_redundancyVertexTolerance);
    std::unique_ptr<DataGeometryRtree, void (*)(DataGeometryRtree*)> index(
        DataGeometryRtree::create(), [](DataGeometryRtree* p) { DataGeometryRtree::destroy(p); });
    Geometries::Envelope extent;
    bool haveExtent = false;
    for (size_t i : checked) {
        DataStore* store = m_dataStores[i];
        index->addSourceLayer(store);
        const Geometries::Envelope layerExtent = store->GetExtent(false);
        // An extent shrunk to one point counts only if the layer has features. An empty layer
        // reporting 0, 0, 0, 0 would otherwise stretch the joint extent to the origin.
        const bool single = layerExtent.getMinX() == layerExtent.getMaxX() && layerExtent.getMinY() == layerExtent.getMaxY();
        if (layerExtent.isValid() && (!single || store->GetFeatureCount(true) != 0)) {
            if (!haveExtent)
                extent = layerExtent;
            else
                extent.expandToInclude(layerExtent);
            haveExtent = true;
        }
    }
    index->setMemeoryEntityInfo(true);
    index->setMultiGeoToSingle(false);
    // The features are recorded in the index because the writing step takes them from there by id
    // and layer instead of reading the stores again.
    index->setRecordFeature(true);
    index->buildGeometryRtree();
    CartoKernel::GeometryRTree* tree = index->getGeometryRtree();

    // (layer, fid) records of the related features, in writing order.
    std::vector<std::pair<int, int> > records;
    if (tree != nullptr && haveExtent) {
        CartoKernel::GeometryRTree::GeometryList inExtent;
        tree->search(extent, inExtent);
        // FIDs are unique only within a layer, so layer and fid together name a feature, here and
        // in the records.
        struct Holder {
            int layer;
            int fid;
            double measure;
            const Geometry* geometry;
        };
        std::vector<Holder> holders;
        std::map<std::pair<int, int>, double> measureOf;
        for (Geometry* geometry : inExtent) {
            int fid = -1;
            int layer = -1;
            if (!index->findGeometry(geometry, fid, layer))
                continue;
            holders.push_back({layer, fid, containMeasure(type, geometry), geometry});
            measureOf[{layer, fid}] = holders.back().measure;
        }
        // The negated measure turns the ascending tuple order into largest first; ties go by
        // layer, then FID. Layer 0 FID 5 with 2.0, layer 1 FID 3 with 7.0 and layer 0 FID 2 with
        // 2.0 come out as 1/3, 0/2, 0/5.
        auto largestFirst = [](const Holder& a, const Holder& b) {
            return std::make_tuple(-a.measure, a.layer, a.fid) < std::make_tuple(-b.measure, b.layer, b.fid);
        };
        std::stable_sort(holders.begin(), holders.end(), largestFirst);
        // Records are appended in the order of the holders, so the sort above shapes the output:
        // what belongs to the largest holder is recorded first.
        for (const Holder& holder : holders) {
            ContainQuery query(*normalizer.object, holder.geometry, m_bufferDistance);
            if (query.get() == nullptr)
                continue;
            CartoKernel::GeometryRTree::GeometryList found;
            tree->search(query.get(),
                m_containMode ? StoreCore::SpatialOperations_Within : StoreCore::SpatialOperations_Intersects, found,
                false);
            if (found.size() < 2)
                continue;
            std::vector<Holder> others;
            bool ownSkipped = false;
            for (Geometry* geometry : found) {
                int fid = -1;
                int layer = -1;
                if (!index->findGeometry(geometry, fid, layer))
                    continue;
                // Both numbers have to match, since the same FID in another layer is a different
                // feature and may well be related.
                if (!ownSkipped && fid == holder.fid && layer == holder.layer) {
                    ownSkipped = true;
                    continue;
                }
                if (fid == holder.fid && layer == holder.layer)
                    continue;
                others.push_back({layer, fid, measureOf[{layer, fid}], geometry});
            }
            std::stable_sort(others.begin(), others.end(), largestFirst);
            for (const Holder& other : others) {
                records.emplace_back(other.layer, other.fid);
                // Keeps one record for this holder, the largest of the others.
                if (m_removeSmallGeometry)
                    break;
            }
        }
    }

    // Each related feature once, at its last place.
    std::vector<std::pair<int, int> > unique;
    std::set<std::pair<int, int> > seen;
    // Records A, B, A become B, A: the walk from the back meets the last A first and skips the
    // earlier one.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (seen.insert(*it).second)
            unique.push_back(*it);
    std::reverse(unique.begin(), unique.end());

    // Paused on all outputs at once, because consecutive records may belong to different ones.
    for (DataStore* output : m_outputDataStores)
        output->SetUpdateSpatialIndex(false);
    bool written = true;
    for (const auto& record : unique) {
        // The index takes the FID first and the layer second, the reverse of the record.
        Feature* recorded = index->search(record.second, record.first);
        if (recorded == nullptr)
            continue;
        // Translates the index's layer number back to the input number, by which the outputs are
        // paired.
        const size_t input = checked[static_cast<size_t>(record.first)];
        DataStore* output = m_outputDataStores.size() == 1 ? m_outputDataStores[0]
            : input < m_outputDataStores.size()           ? m_outputDataStores[input]
                                                          : m_outputDataStores[m_outputDataStores.size() - 1];
        // A fresh feature for each record, built on the output's schema. The recorded feature
        // stays with the index and is not destroyed here.
        Feature copy(-1, "", output->GetFeatureSchema());
        copy.FillWithFeature(recorded, false, true);
        copy.SetFID(-1);
        if (output->InsertFeature(&copy) < 0) {
            LastError::setIfNone(containLayer(output), "a related feature could not be inserted");
            written = false;
            // Leaves the loop instead of returning, so that the code below turns the index updates
            // on again for every output before the failure is reported.
            break;
        }
    }
    for (DataStore* output : m_outputDataStores) {
        output->SetUpdateSpatialIndex(true);
        output->ResetReading();
    }
    if (!written)
        LastError::addContext(kContainSubject);
    return written;
}

} // namespace OverlayOps
} // namespace Vel
