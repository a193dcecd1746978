/*
 * Runs a step over line layers one block polygon at a time, or over a single topology of all the
 * lines, and writes the resulting lines. runBlockLoop fetches the lines that intersect each
 * polygon, builds a topology from those alone, hands the arcs near the polygon to the step and
 * records them as covered; writePassThrough then writes what no block covered. runWholeTopology
 * builds once, shows the step each polygon's arcs and exports at the end. Arc layer ids are
 * matched with positions in m_lines, so that order ties sources, fetched features and outputs
 * together.
 */
#include <RefineOps/BlockGroup/BlockPolygonFrame.h>

#include "BlockLinePortions.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <IO/StringConvert.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSchemaModify.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::Topology;
using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The clones of one insert group, destroyed on every way out.
struct BlockFrameClones {
    // Keyed by the layer's position. insertFeatures empties each list it takes over, so the
    // destructor destroys only the clones that were not handed on.
    std::map<int, StoreCoreVectorT<Feature*>> byLayer;
    ~BlockFrameClones()
    {
        for (auto& group : byLayer)
            for (Feature* feature : group.second)
                Feature::DestroyFeature(feature);
    }
};

// Pieces left over between the arcs of different builds shorter than this
// are rounding, not line.
const double kBlockFrameNoise = 1e-7;

// Adds the seconds since start to total and restarts the clock.
void blockFrameLap(std::chrono::steady_clock::time_point& start, double& total)
{
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    total += std::chrono::duration<double>(now - start).count();
    start = now;
}

// The pointers lead into the given lists, so they hold only until one of those lists grows. Either
// list may be null, meaning nothing is recorded for the feature.
std::vector<const BlockLinePortions::Line*> blockFrameCovering(
    const std::vector<BlockLinePortions::Line>* first, const std::vector<BlockLinePortions::Line>* second)
{
    std::vector<const BlockLinePortions::Line*> covering;
    for (const std::vector<BlockLinePortions::Line>* list : {first, second})
        if (list != nullptr)
            for (const BlockLinePortions::Line& line : *list)
                covering.push_back(&line);
    return covering;
}

// Looks the key up without creating an entry, as operator[] would. The pointer stays valid while
// the entry remains in the map.
template <class Record>
const typename Record::mapped_type* blockFrameFind(const Record& record, const typename Record::key_type& key)
{
    const auto found = record.find(key);
    return found != record.end() ? &found->second : nullptr;
}

std::string blockFrameLayerName(DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

// Features queued for insertion before they are written: a shapefile
// writes its whole record index each time its reading is reset after an
// insert, so inserting block by block would cost a pass over the output per
// block.
const std::size_t kBlockFrameBatch = 4096;

} // namespace

// ---- Layers ---------------------------------------------------------------------

void BlockPolygonFrame::reset()
{
    if (DataSpatialCheck* check = getDataSpatialCheck()) {
        check->clearDataStores();
        check->clearTopology(false);
    }
    m_blocks.clear();
    m_noSelectOutputs.clear();
    m_identify.clear();
    m_names.clear();
    m_boundaries.clear();
    m_artificial.clear();
    m_nameFields.clear();
    m_subNameFields.clear();
    m_covered.clear();
    m_blockWritten.clear();
    m_wholeWritten.clear();
    m_diagnostics.clear();
    // Clones still queued from an unfinished run are destroyed unwritten, so a later flush cannot
    // put them into the stores.
    discardInserts();
}

void BlockPolygonFrame::addLineSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_lines.push_back(store);
}

void BlockPolygonFrame::addPolygonDataStore(DataStore* store)
{
    if (store != nullptr)
        m_blocks.push_back(store);
}

void BlockPolygonFrame::addIdentifyPolygonDataStore(DataStore* store)
{
    if (store != nullptr)
        m_identify.push_back(store);
}

// Only marks the store. It gets a position, and so an effect on a run, when the same pointer is
// also among the line layers; the order of the two calls does not matter.
void BlockPolygonFrame::addNameLayer(DataStore* store)
{
    if (store != nullptr)
        m_names.insert(store);
}

void BlockPolygonFrame::addBoundaryLayer(DataStore* store)
{
    if (store != nullptr)
        m_boundaries.insert(store);
}

void BlockPolygonFrame::addArtificialDataStore(DataStore* store)
{
    if (store != nullptr)
        m_artificial.insert(store);
}

// The positions come out ascending, which the binary searches in writePassThrough and
// runWholeTopology need. With line layers A, B, C, name layer C and boundary layer A, the answer
// is 0, 2.
std::vector<int> BlockPolygonFrame::nameBoundaryPositions() const
{
    std::vector<int> positions;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_names.count(m_lines[i]) != 0 || m_boundaries.count(m_lines[i]) != 0)
            positions.push_back(static_cast<int>(i));
    return positions;
}

std::vector<int> BlockPolygonFrame::artificialPositions() const
{
    std::vector<int> positions;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_artificial.count(m_lines[i]) != 0)
            positions.push_back(static_cast<int>(i));
    return positions;
}

// ---- The reader's settings --------------------------------------------------------

void BlockPolygonFrame::addNameFields(const char* name)
{
    // The name goes to the reader at once and is also held here, because both builds add the held
    // names again after clearing the reader's stores. Null and empty names are not held.
    if (DataSpatialCheck* check = getDataSpatialCheck())
        check->addNameFields(name);
    if (name != nullptr && *name != '\0')
        m_nameFields.emplace_back(name);
}

void BlockPolygonFrame::addSubNameField(const char* name)
{
    if (DataSpatialCheck* check = getDataSpatialCheck())
        check->addSubNameField(name);
    if (name != nullptr && *name != '\0')
        m_subNameFields.emplace_back(name);
}

// Each setter made from this forwards straight to the reader and does nothing when there is none.
// The frame keeps no copy of these values.
#define VEL_BLOCK_FRAME_READER_SETTER(name, type)                                                              \
    void BlockPolygonFrame::name(type value)                                                                   \
    {                                                                                                          \
        if (DataSpatialCheck* check = getDataSpatialCheck())                                                   \
            check->name(value);                                                                                \
    }
VEL_BLOCK_FRAME_READER_SETTER(setImportTopoConnectionString, const char*)
VEL_BLOCK_FRAME_READER_SETTER(setExportTopoConnectionString, const char*)
VEL_BLOCK_FRAME_READER_SETTER(setMemeoryLinkFIDs, bool)
VEL_BLOCK_FRAME_READER_SETTER(setTopoProcessType, int)
VEL_BLOCK_FRAME_READER_SETTER(setLinkArcStyle, unsigned char)
#undef VEL_BLOCK_FRAME_READER_SETTER

// ---- Builds -----------------------------------------------------------------------

void BlockPolygonFrame::applyTolerances()
{
    DataSpatialCheck* check = getDataSpatialCheck();
    check->setFuzzyTolerance(m_fuzzyTolerance);
    check->setIntersectionEpsilon(m_intersectionEpsilon);
    check->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    check->setDistinguishLayerIDOfNameID(false);
    check->setVoidNameIDNegativeOne(true);
    // Only a held type is applied; otherwise the one set through setTopoProcessType stays in
    // force.
    if (m_hasBuildProcessType)
        check->setTopoProcessType(m_buildProcessType);
}

bool BlockPolygonFrame::buildTopology()
{
    DataSpatialCheck* check = getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("topology build", "the operator has no topology reader");
    applyTolerances();
    // A stored topology that can be imported replaces the build altogether, so no line layer is
    // needed on this way. When the import fails, the build from the layers below takes over.
    if (*check->getImportTopoConnectionString() != '\0' && check->importTopology())
        return getTopology() != nullptr;
    check->clearDataStores();
    for (DataStore* line : m_lines)
        check->addOriginDataStore(line);
    for (const std::string& name : m_nameFields)
        check->addNameFields(name.c_str());
    for (const std::string& name : m_subNameFields)
        check->addSubNameField(name.c_str());
    if (m_lines.empty())
        return LastError::fail("topology build", "no line layer was given");
    // What could be read is built; a layer read only in part leaves its
    // reason for the caller.
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some line features could not be read");
    return getTopology() != nullptr;
}

// Builds from the listed features only, replacing the previous block's topology; arcs taken from
// that one must not be used after this call. The answer tells whether a topology exists, not
// whether each feature could be read.
bool BlockPolygonFrame::buildBlockTopology(const BlockFilterList& filters)
{
    DataSpatialCheck* check = getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("block topology", "the operator has no topology reader");
    check->clearDataStores();
    check->clearTopology(false);
    applyTolerances();
    // Every line layer is added, in the order of m_lines, even if the block has nothing from it.
    // The arcs' layer ids are later used as positions in that list and in the output stores.
    for (DataStore* line : m_lines)
        check->addOriginDataStore(line);
    // A layer the block does not name is read for no feature at all.
    std::set<DataStore*> listed;
    for (const auto& filter : filters) {
        check->addOriginDataStoreFilter(filter.first, filter.second);
        listed.insert(filter.first);
    }
    for (DataStore* line : m_lines)
        if (listed.count(line) == 0)
            check->addOriginDataStoreFilter(line, StoreCoreVectorT<int>());
    for (const std::string& name : m_nameFields)
        check->addNameFields(name.c_str());
    for (const std::string& name : m_subNameFields)
        check->addSubNameField(name.c_str());
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("block topology", "some line features could not be read");
    return getTopology() != nullptr;
}

// ---- Shared steps -------------------------------------------------------------------

void BlockPolygonFrame::collectArcsNearPolygon(const Geometries::Geometry* polygon, Topology* topology,
                                               ArcList& arcs, double distance)
{
    if (polygon == nullptr || topology == nullptr)
        return;
    const ArcList candidates = topology->searchTopoArcs(polygon->getEnvelope());
    if (candidates.empty())
        return;
    // The prepared form is made once because the same polygon is tested against many arcs. It is
    // made only when there are candidates and is released after the loop, which has no early way
    // out.
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(polygon);
    if (prepared == nullptr)
        return;
    for (TopoArc* arc : candidates) {
        const Geometries::LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
        if (line == nullptr || line->getPointsCount() < 2)
            continue;
        const Geometries::Point middle =
            Algorithm::GeometryAlgorithm::cacPointOnLineString(line, 0.5, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
        // A square around the middle stands in for a distance test. For an arc from (0,0) to
        // (10,0) and distance 0.01 it spans 4.99 to 5.01 in x and -0.01 to 0.01 in y, so a border
        // arc shifted slightly by snapping still meets its polygon.
        Geometries::Envelope box(middle.X(), middle.Y(), middle.X(), middle.Y());
        box.expandBy(distance);
        if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, box))
            arcs.push_back(arc);
    }
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
}

// With a fuzzy tolerance of 0.001 this is 0.0020001. The added noise keeps the tolerance above
// zero when the fuzzy tolerance is 0.
double BlockPolygonFrame::portionTolerance() const
{
    // Both pieces may have been snapped by the fuzzy tolerance, each its own
    // way.
    return 2.0 * m_fuzzyTolerance + kBlockFrameNoise;
}

// Turns arcs back into features: each arc finds its source by layer and feature id, and a copy of
// that feature's attributes is made for each stretch not yet covered. Arcs without a fetched
// source or an output store are passed over and leave no record.
bool BlockPolygonFrame::insertArcFeaturesByLayer(const ArcList& arcs, const FetchedFeatures& fetched,
                                                 StoreList& stores, bool storeSchema)
{
    BlockFrameClones clones;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        const std::pair<int, int> key(arc->getLayerID(), arc->getID());
        const auto found = fetched.find(key);
        if (found == fetched.end() || found->second == nullptr)
            continue;
        if (key.first < 0 || static_cast<std::size_t>(key.first) >= stores.size()
            || stores[static_cast<std::size_t>(key.first)] == nullptr)
            continue;
        const BlockLinePortions::Line& line = arc->getLineString()->getPoints();
        // Two records are subtracted: what earlier blocks covered and what this block has already
        // written. If an earlier block returned 0 to 6 of a line and this arc runs from 4 to 10,
        // only 6 to 10 is written.
        const std::vector<BlockLinePortions::Line> stretches = BlockLinePortions::uncoveredStretches(
            line, blockFrameCovering(blockFrameFind(m_covered, key), blockFrameFind(m_blockWritten, key)),
            portionTolerance(), kBlockFrameNoise);
        for (const BlockLinePortions::Line& stretch : stretches) {
            Feature* clone = found->second->CloneWithoutGeometry();
            if (clone == nullptr)
                return LastError::fail("block lines", "a line feature cannot be copied");
            clone->SetGeometry(Geometries::GeometryFactory::createLineString(stretch), true);
            // One feature may give several stretches, so the copies must not go out under the id
            // of their source.
            clone->SetFID(-1);
            if (storeSchema)
                clone->SetFeatureSchema(stores[static_cast<std::size_t>(key.first)]->GetFeatureSchema());
            clones.byLayer[key.first].push_back(clone);
        }
        // The arc's whole line is recorded, not just the stretches written, so a further arc along
        // it in this block is cut against all of it. This comes after the stretches are computed,
        // since growing the list may move the lines that the covering pointers lead to.
        m_blockWritten[key].push_back(line);
    }
    // Inserting starts only after every arc has been turned into clones. If one layer fails, the
    // lists of the layers after it are still in clones and are destroyed with it.
    for (auto& group : clones.byLayer)
        if (!insertFeatures(stores[static_cast<std::size_t>(group.first)], group.second)) {
            LastError::addContext("block lines of layer " + std::to_string(group.first));
            return false;
        }
    return true;
}

// Takes over the features whatever the answer, and leaves the caller's list empty. A null store is
// no error: its features are destroyed and the answer is true.
bool BlockPolygonFrame::insertFeatures(DataStore* store, StoreCoreVectorT<Feature*>& features)
{
    if (store == nullptr || features.empty()) {
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
        features.clear();
        return true;
    }
    auto queue = std::find_if(m_pending.begin(), m_pending.end(),
                              [store](const PendingInserts& pending) { return pending.first == store; });
    if (queue == m_pending.end()) {
        m_pending.emplace_back(store, StoreCoreVectorT<Feature*>());
        queue = m_pending.end() - 1;
    }
    // Ownership moves here: once the pointers are queued, the caller's list must be emptied, or
    // its owner would destroy the same features again.
    queue->second.insert(queue->second.end(), features.begin(), features.end());
    m_pendingCount += features.size();
    features.clear();
    // The count runs over all stores together: with 4000 queued, a list of 100 brings it to 4100
    // and every queue is written. A false answer may therefore come from another layer than the
    // one given here.
    return m_pendingCount < kBlockFrameBatch || flushInserts();
}

// Writes the queues in the order in which their stores were first used. After the first refusal no
// further store is written, but every queued feature is still destroyed, so the queues are empty
// on both outcomes.
bool BlockPolygonFrame::flushInserts()
{
    bool ok = true;
    for (PendingInserts& pending : m_pending) {
        if (ok && !pending.second.empty()) {
            ok = pending.first->InsertFeature(pending.second);
            pending.first->ResetReading();
            // A reason already left by the store is kept; this text only fills in when there is
            // none.
            if (!ok)
                LastError::setIfNone("layer " + blockFrameLayerName(pending.first), "refused a written feature");
        }
        for (Feature* feature : pending.second)
            Feature::DestroyFeature(feature);
    }
    m_pending.clear();
    m_pendingCount = 0;
    return ok;
}

// The counterpart of flushInserts for a failed run or a reset: the same release, with nothing
// written.
void BlockPolygonFrame::discardInserts()
{
    for (PendingInserts& pending : m_pending)
        for (Feature* feature : pending.second)
            Feature::DestroyFeature(feature);
    m_pending.clear();
    m_pendingCount = 0;
}

// Picks the identify layer for a block layer and finds or adds the flag field in it. The target's
// store stays null when there are no identify layers, and the field index depends on the field
// being found or added.
BlockPolygonFrame::IdentifyTarget BlockPolygonFrame::prepareIdentifyLayer(std::size_t blockLayer,
                                                                          const std::string& fieldNameUtf8)
{
    IdentifyTarget target;
    if (m_identify.empty())
        return target;
    // A single layer serves all block layers. With several they pair by position and the last
    // takes the rest: with three identify layers, block layer 1 uses layer 1 and block layer 4
    // uses layer 2.
    const std::size_t at = m_identify.size() == 1 ? 0 : std::min(blockLayer, m_identify.size() - 1);
    DataStore* store = m_identify[at];
    if (!fieldNameUtf8.empty() && store->GetFeatureSchema() != nullptr) {
        std::string name = fieldNameUtf8;
        // Field names are looked up in the schema's own encoding. If the name cannot be converted
        // it becomes empty, and the field is left out instead of being searched for under a wrong
        // name.
        if (store->GetFeatureSchema()->GetStringEncoding() != StoreCore::Encoding_UTF8) {
            char* local = IO::StringConvert::convertUTF8_To_Ascii(fieldNameUtf8.c_str());
            name = local != nullptr ? local : "";
            IO::StringConvert::freeString(local);
        }
        if (!name.empty()) {
            target.fieldIndex = store->GetFeatureSchema()->GetFieldIndex(name.c_str());
            if (target.fieldIndex < 0) {
                StoreCore::Field* field =
                    StoreCore::Field::CreateField(name.c_str(), name.c_str(), StoreCore::DataType_String, 64, 0, "");
                // A field that cannot be added leaves the copies unflagged.
                if (field != nullptr && StoreTools::DataStoreSchemaModify::dataInsertField(store, field)) {
                    target.fieldIndex = store->GetFeatureSchema()->GetFieldIndex(name.c_str());
                    target.fieldAdded = true;
                } else {
                    // The run goes on without the field, so the reason must not remain behind as
                    // if the run had failed.
                    LastError::clear();
                }
                StoreCore::Field::DestroyField(field);
            } else if (StoreCore::Field* field =
                           store->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(target.fieldIndex))) {
                target.fieldType = field->Datatype();
            }
        }
    }
    m_identify[at] = store;
    // Switched off while the block layer is processed; runBlockLoop switches it on again, after
    // success and after failure, once the queued inserts are flushed or discarded.
    store->SetUpdateSpatialIndex(false);
    target.store = store;
    return target;
}

// ---- Runs -------------------------------------------------------------------------

bool BlockPolygonFrame::runBlockLoop(BlockStep& step, bool useIdentify, const std::string& identifyFieldName)
{
    // The records of an earlier run must go first: lines covered then would be cut out of this
    // run's results.
    m_covered.clear();
    m_blockWritten.clear();
    m_wholeWritten.clear();
    m_diagnostics.clear();
    m_times = BlockLoopTimes();
    if (getDataSpatialCheck() == nullptr)
        return LastError::fail("block loop", "the operator has no topology reader");
    // Worked out once for the whole loop and handed to the step for each rebuilt block, so the
    // layers must not change while it runs.
    m_runNameBoundary = nameBoundaryPositions();
    m_runArtificial = artificialPositions();
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        IdentifyTarget identify;
        const bool withIdentify = useIdentify && !m_identify.empty();
        if (withIdentify)
            identify = prepareIdentifyLayer(b, identifyFieldName);
        // The queue is settled at the end of each block layer: written after success, destroyed
        // after failure. Batches that were flushed earlier stay in the stores even when the loop
        // fails.
        bool ok = readBlockLayer(b, step, withIdentify ? &identify : nullptr);
        if (ok)
            ok = flushInserts();
        else
            discardInserts();
        if (identify.store != nullptr) {
            identify.store->SetUpdateSpatialIndex(true);
            identify.store->ResetReading();
        }
        if (!ok) {
            LastError::addContext("block layer " + std::to_string(b));
            return false;
        }
    }
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // This has to follow the last block layer, because only then is the record of covered lines
    // complete. Run earlier, it would write lines that a later block still returns.
    const bool ok = writePassThrough();
    blockFrameLap(start, m_times.passThroughSeconds);
    return ok;
}

// Each polygon of a multi-part feature is a block of its own, while the diagnostic line is added
// once per feature. Features without geometry and parts that are not polygons are passed over; the
// first failing block ends the reading.
bool BlockPolygonFrame::readBlockLayer(std::size_t b, BlockStep& step, const IdentifyTarget* identify)
{
    // The block lists outlive the reader, which releases its last block.
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(m_blocks[b]);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features)) {
        for (std::size_t i = 0; i < features.size(); ++i) {
            const Feature* feature = features[i];
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            // The text takes at most 19 + 11 + 1 + 11 + 1 characters and the final zero, 44 bytes,
            // with both numbers at the full width of an int.
            char line[64];
            std::snprintf(line, sizeof line, "layerID, featureID:%d,%d\n", static_cast<int>(b), feature->FID());
            m_diagnostics.emplace_back(line);
            Geometries::GeoVectorT<const Geometries::Geometry*> parts;
            Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(feature->GetGeometry(), parts);
            for (const Geometries::Geometry* part : parts) {
                if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_Polygon)
                    continue;
                if (!runOneBlock(b, feature, static_cast<const Geometries::Polygon*>(part), step, identify))
                    return false;
            }
        }
    }
    return true;
}

bool BlockPolygonFrame::runOneBlock(std::size_t b, const Feature* feature, const Geometries::Polygon* part,
                                    BlockStep& step, const IdentifyTarget* identify)
{
    ++m_times.blocks;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    BlockFilterList filters;
    FetchedFeatures fetched;
    // The block's features are destroyed on every way out of the block.
    struct FetchedRelease {
        FetchedFeatures& features;
        ~FetchedRelease()
        {
            for (auto& entry : features)
                Feature::DestroyFeature(entry.second);
        }
    } release{fetched};
    // Each layer gets a filter entry, even with no ids, and the fetched features are keyed by
    // layer position and id, the same pair that insertArcFeaturesByLayer reads from an arc.
    for (std::size_t k = 0; k < m_lines.size(); ++k) {
        DataStore* line = m_lines[k];
        StoreCoreVectorT<int> ids =
            StoreTools::DataStoreFilter::spatialFilterQuery(line, part, StoreCore::SpatialOperations_Intersects, false);
        for (int id : ids)
            if (Feature* fetchedFeature = line->GetFeature(id))
                fetched.emplace(std::make_pair(static_cast<int>(k), id), fetchedFeature);
        filters.emplace_back(line, std::move(ids));
    }
    blockFrameLap(start, m_times.querySeconds);
    // No line meets the polygon, so nothing is built and the step is not called. The block counts
    // in blocks but not in rebuiltBlocks.
    if (fetched.empty())
        return true;
    ++m_times.rebuiltBlocks;
    buildBlockTopology(filters);
    Topology* topology = getTopology();
    // The step hears of the rebuild before the arcs are collected, so they are gathered from the
    // topology as this call leaves it. It may receive a null topology; no arcs are found then and
    // the block ends in blockWithoutArcs.
    step.blockRebuilt(topology, m_runNameBoundary, m_runArtificial);
    ArcList arcs;
    collectArcsNearPolygon(part, topology, arcs, m_fuzzyTolerance);
    blockFrameLap(start, m_times.buildSeconds);
    if (arcs.empty()) {
        step.blockWithoutArcs();
        return true;
    }
    // Taken before the step: a kernel that edits the topology in place may
    // delete the block's arcs.
    std::vector<std::pair<std::pair<int, int>, BlockLinePortions::Line>> blockLines;
    blockLines.reserve(arcs.size());
    // No null test for the arc is needed: collectArcsNearPolygon only passes on arcs whose line
    // has at least two points.
    for (TopoArc* arc : arcs)
        if (arc->getLineString() != nullptr)
            blockLines.emplace_back(std::make_pair(arc->getLayerID(), arc->getID()), arc->getLineString()->getPoints());
    // All that the step gets is borrowed: the arc list and the fetched features end with this
    // call, and the topology is replaced by the next block, so a step must copy what it wants to
    // keep.
    Block block;
    block.blockLayer = b;
    block.feature = feature;
    block.part = part;
    block.topology = topology;
    block.arcs = &arcs;
    block.fetched = &fetched;
    block.identify = identify;
    const bool ok = step.processBlock(block);
    blockFrameLap(start, m_times.stepSeconds);
    if (!ok) {
        LastError::addContext("block " + std::to_string(feature->FID()));
        return false;
    }
    // What the block's arcs cover is done, written or thinned away.
    m_blockWritten.clear();
    for (auto& line : blockLines)
        m_covered[line.first].push_back(std::move(line.second));
    return true;
}

// Completes the output with the lines outside the blocks. A feature already written is skipped,
// one that no block touched is copied whole, and one that was partly covered gives a feature for
// each remaining stretch.
bool BlockPolygonFrame::writePassThrough()
{
    // The separate outputs are used only if there are some and the flag does not send these lines
    // to the normal outputs. Either list pairs with the line layers by position, and layers beyond
    // its end are not written.
    StoreList& targets = m_noSelectOutputs.empty() || m_passThroughToOutputs ? m_outputs : m_noSelectOutputs;
    const std::vector<int> skipped = nameBoundaryPositions();
    for (std::size_t k = 0; k < m_lines.size() && k < targets.size(); ++k) {
        if (targets[k] == nullptr || std::binary_search(skipped.begin(), skipped.end(), static_cast<int>(k)))
            continue;
        // The block lists outlive the reader, which releases its last block.
        StoreCoreVectorT<int> fids;
        StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(m_lines[k]);
        reader.resetReading(false);
        while (reader.getNextBlock(fids, features)) {
            BlockFrameClones clones;
            StoreCoreVectorT<Feature*>& group = clones.byLayer[static_cast<int>(k)];
            for (std::size_t i = 0; i < features.size(); ++i) {
                if (features[i] == nullptr || isFeatureWritten(static_cast<int>(k), fids[i]))
                    continue;
                const auto covered = m_covered.find(std::make_pair(static_cast<int>(k), fids[i]));
                // No arc of this feature was in a block, so the copy keeps its geometry as it is,
                // multi-part or empty. Features cut below come out as single lines.
                if (covered == m_covered.end()) {
                    Feature* clone = features[i]->Clone();
                    clone->SetFID(-1);
                    group.push_back(clone);
                    continue;
                }
                if (features[i]->GetGeometry() == nullptr)
                    continue;
                Geometries::GeoVectorT<const Geometries::Geometry*> parts;
                Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(features[i]->GetGeometry(), parts);
                for (const Geometries::Geometry* part : parts) {
                    if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_LineString)
                        continue;
                    // Each part is compared with all covered lines of the feature. A part that
                    // none of them overlaps comes back whole, and one that is fully covered gives
                    // nothing.
                    const std::vector<BlockLinePortions::Line> stretches = BlockLinePortions::uncoveredStretches(
                        static_cast<const Geometries::LineString*>(part)->getPoints(),
                        blockFrameCovering(&covered->second, nullptr), portionTolerance(), kBlockFrameNoise);
                    for (const BlockLinePortions::Line& stretch : stretches) {
                        Feature* clone = features[i]->CloneWithoutGeometry();
                        clone->SetGeometry(Geometries::GeometryFactory::createLineString(stretch), true);
                        clone->SetFID(-1);
                        group.push_back(clone);
                    }
                }
            }
            // Handed over after each read block, which empties the group, so the number of clones
            // held stays bounded by the batch and one read block.
            if (!insertFeatures(targets[k], group)) {
                LastError::addContext("lines in no block");
                return false;
            }
        }
    }
    // The last batch is usually not full and has not been written by insertFeatures, so success is
    // known only after this.
    if (!flushInserts()) {
        LastError::addContext("lines in no block");
        return false;
    }
    return true;
}

// Builds one topology for all blocks instead of one per block. Missing line layers or outputs are
// not an error: the answer is true and the step is never called.
bool BlockPolygonFrame::runWholeTopology(WholeTopologyStep& step, bool buildNetPolygons)
{
    if (m_lines.empty() || m_outputs.empty())
        return true;
    // Without a topology nothing more happens.
    if (!buildTopology())
        return true;
    Topology* topology = getTopology();
    if (buildNetPolygons)
        topology->buildTopoPolygon();
    const std::vector<int> excluded = nameBoundaryPositions();
    step.prepare(excluded);
    ArcList gathered;
    // An arc on the border between two polygons is yielded for both. Only its first appearance is
    // gathered, so the builder gets it once and in the order of the blocks.
    std::set<const TopoArc*> seen;
    for (DataStore* blocks : m_blocks) {
        // The block lists outlive the reader, which releases its last block.
        StoreCoreVectorT<int> fids;
        StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(blocks);
        reader.resetReading(false);
        while (reader.getNextBlock(fids, features)) {
            for (const Feature* feature : features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                Geometries::GeoVectorT<const Geometries::Geometry*> parts;
                Algorithm::GeometryAlgorithm::geometryMulti2SingleAryConst(feature->GetGeometry(), parts);
                for (const Geometries::Geometry* part : parts) {
                    if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_Polygon)
                        continue;
                    ArcList arcs;
                    collectArcsNearPolygon(part, topology, arcs, m_fuzzyTolerance);
                    ArcList yielded;
                    // A refusal ends the run before anything is exported below.
                    if (!step.processBlock(topology, static_cast<const Geometries::Polygon*>(part), arcs, yielded))
                        return false;
                    for (TopoArc* arc : yielded)
                        if (arc != nullptr && seen.insert(arc).second)
                            gathered.push_back(arc);
                }
            }
        }
    }
    DataSpatialCheck* check = getDataSpatialCheck();
    // Written after the last block, so the stored topology includes what the steps changed in it.
    // An empty connection string means no export.
    if (*check->getExportTopoConnectionString() != '\0' && !check->exportTopology(true, false))
        return LastError::fail("topology export", LastError::has() ? LastError::take()
                                                                    : std::string("cannot be written"));
    // A step that writes the topology itself replaces the builder, and its answer is the answer of
    // the run.
    if (step.writesTopology())
        return step.writeTopology(topology);
    // The builder is told which layers to write, the complement of the name and boundary
    // positions: with four line layers and 1 excluded, the list is 0, 2, 3.
    Algorithm::AlgorithmVectorT<int> exported;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (!std::binary_search(excluded.begin(), excluded.end(), static_cast<int>(i)))
            exported.push_back(static_cast<int>(i));
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_lines);
    builder.setResultLayers(m_outputs);
    builder.setTopology(topology);
    builder.setProcessedArcs(gathered, Geometries::GeoVectorT<Geometries::Geometry*>(), false);
    builder.setExportLayerIDs(exported);
    builder.setIdentityWithNameID(false);
    builder.setRestuctEntity(false);
    builder.setArcEntityStyle(1);
    if (!builder.restructGeometry())
        return LastError::fail("result layers", LastError::has() ? LastError::take()
                                                                  : std::string("the lines cannot be written"));
    return true;
}

} // namespace RefineOps
} // namespace Vel
