/*
 * Turns the features of the origin stores into single pieces, links each piece to its neighbours
 * within the buffer distance, and writes the pieces that remain to the result stores. A run starts
 * with preProcess, goes through the merge passes, and ends with exportResult; clear has to come
 * before the next run. The piece records live in m_pieces under their serial, while m_byGeometry
 * and the spatial index refer to the same geometries by pointer, so a change to one of the three
 * must be carried into the others. Settings are read from the owner.
 */
#include "IterateMergeJob.h"
#include "IterateMergeTools.h"

#include "../BufferPieces.h"

#include <OverlayOps/fusion/FusionValues.h>
#include <OverlayOps/geometry/DataGeometryOutput.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <iterator>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;

namespace {

// Names are kept as UTF-8, while the schema has an encoding of its own, so a name outside ASCII
// would not be found without the conversion. No schema or an empty name gives -1, which the
// callers treat as no such field.
int mergeLocalFieldIndex(const FeatureSchema* schema, const std::string& name)
{
    if (schema == nullptr || name.empty())
        return -1;
    return schema->GetFieldIndex(stringFromUTF8(name.c_str(), schema->GetStringEncoding()).c_str());
}

// A missing field and an empty value both give empty text. Callers that must tell them apart check
// the key first, as preProcess does for the semantic values.
std::string mergeVariantText(const Feature& feature, int key)
{
    if (key < 0 || !feature.Attributemap().find(key))
        return "";
    // The text has to be given back with freeString, so it is copied into value before that.
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(key));
    std::string value = text != nullptr ? text : "";
    StoreTools::DataStoreStream::freeString(text);
    return value;
}

StoreCore::StoreCoreVectorT<int> mergeSortedIds(const StoreCore::StoreCoreVectorT<int>& ids)
{
    StoreCore::StoreCoreVectorT<int> sorted(ids);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The FIDs of a that b lacks, both sorted.
StoreCore::StoreCoreVectorT<int> mergeIdsWithout(const StoreCore::StoreCoreVectorT<int>& a,
                                            const StoreCore::StoreCoreVectorT<int>& b)
{
    // std::set_difference needs both sides sorted. The second list may name an id twice, as
    // happens when two districts meet the same feature: 4,1,7 without 7,7 gives 1,4.
    const StoreCore::StoreCoreVectorT<int> left = mergeSortedIds(a);
    const StoreCore::StoreCoreVectorT<int> right = mergeSortedIds(b);
    StoreCore::StoreCoreVectorT<int> out;
    std::set_difference(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(out));
    return out;
}

// The result is ascending whatever the order of the input: 9,3,5 and 5,9 give 5,9.
StoreCore::StoreCoreVectorT<int> mergeIdsInBoth(const StoreCore::StoreCoreVectorT<int>& a,
                                           const StoreCore::StoreCoreVectorT<int>& b)
{
    const StoreCore::StoreCoreVectorT<int> left = mergeSortedIds(a);
    const StoreCore::StoreCoreVectorT<int> right = mergeSortedIds(b);
    StoreCore::StoreCoreVectorT<int> out;
    std::set_intersection(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(out));
    return out;
}

} // namespace

// Only the reference is stored, so the owner may still be under construction here, but it must
// outlive the job.
IterateMergeJob::IterateMergeJob(DataIterateBufferMerge& owner) : m_owner(owner), m_tools(new Tools()) {}

IterateMergeJob::~IterateMergeJob()
{
    clear();
}

// A layer with an area of its own uses that one, and the others get the fallback. If only layer 2
// is registered, with 50, then layer 2 yields 50 and layer 1 the fallback.
double IterateMergeJob::layerThreshold(int layer, double fallback) const
{
    auto found = m_layerAreaEpsilons.find(layer);
    return found != m_layerAreaEpsilons.end() ? found->second : fallback;
}

// The job takes over the geometry, which clear destroys later. Serials keep rising across clear,
// so a number is not used again for a piece of a later district.
MergePiece* IterateMergeJob::addPiece(Geometry* geometry, int fid, int layer)
{
    std::unique_ptr<MergePiece> piece(new MergePiece());
    piece->geometry = geometry;
    piece->fid = fid;
    piece->layer = layer;
    piece->serial = m_nextSerial++;
    // Taken before the move below empties the unique pointer. The record itself stays where it is,
    // so the plain pointer remains valid as long as m_pieces holds it.
    MergePiece* raw = piece.get();
    m_byGeometry[geometry] = raw;
    m_pieces.emplace(raw->serial, std::move(piece));
    return raw;
}

// Loads the pieces for one run: those in the district, those left over by the districts when
// remaining is set, or all that the selections allow. A return of false means no pieces when
// failed is false, and a read error when it is true. The pieces are added to those already
// present, so the job must be clear.
bool IterateMergeJob::preProcess(const Geometry* district, bool remaining, bool& failed)
{
    failed = false;
    DataIterateBufferMerge& op = m_owner;
    if (op.m_originStores.empty())
        return false;
    const bool semantic = (op.m_processMode & DataIterateBufferMerge::kSemanticMatch) != 0;
    // Priorities need both the bit 8 in the mode and at least one field name: mode 12 has the bit,
    // mode 4 does not.
    const bool priorities = (op.m_mergePriorMode & 8) != 0 && !op.m_semanticsFieldNames.empty();
    std::vector<std::pair<MergePiece*, std::string> > keys;
    StoreCore::Encoding contentsEncoding = StoreCore::Encoding_UTF8;

    for (size_t i = 0; i < op.m_originStores.size(); ++i) {
        DataStore* store = op.m_originStores[i];
        if (store == nullptr)
            continue;
        const FeatureSchema* schema = store->GetFeatureSchema();
        if (schema != nullptr)
            contentsEncoding = schema->GetStringEncoding();
        const int needMergeKey = semantic ? mergeLocalFieldIndex(schema, op.m_needMergeFieldName) : -1;
        const int mergeKey = semantic ? mergeLocalFieldIndex(schema, op.m_mergeFieldName) : -1;
        std::vector<int> semanticsKeys;
        if (priorities) {
            for (const std::string& name : op.m_semanticsFieldNames)
                semanticsKeys.push_back(mergeLocalFieldIndex(schema, name));
        }
        const bool needMergeStore = op.m_needMergeStores.count(store) != 0;

        const StoreCore::StoreCoreVectorT<int>* selection = op.m_selections.find(store);
        StoreCore::StoreCoreVectorT<int> chosen;
        if (remaining) {
            auto met = op.m_districtFids.find(store);
            if (met == op.m_districtFids.end())
                continue;
            // Starts from the selection if there is one, so features outside it do not come back
            // as left over.
            const StoreCore::StoreCoreVectorT<int> all =
                selection != nullptr ? *selection : StoreTools::DataStoreFilter::attributeFilterQuery(store, "");
            chosen = mergeIdsWithout(all, met->second);
            if (chosen.empty())
                continue;
            // Points to chosen, which is declared in the loop body for this reason: it has to live
            // until readBufferPieces is done with this store.
            selection = &chosen;
        } else if (district != nullptr) {
            chosen = StoreTools::DataStoreFilter::spatialFilterQuery(store, district,
                                                                     StoreCore::SpatialOperations_Intersects, false);
            if (selection != nullptr)
                chosen = mergeIdsInBoth(chosen, *selection);
            if (chosen.empty())
                continue;
            // Notes what this district covers, so that the remaining run can leave these ids out.
            // A feature met by two districts is noted twice, which does not disturb the difference
            // taken later.
            DataIterateBufferMerge::FidList& met = op.m_districtFids[store];
            met.insert(met.end(), chosen.begin(), chosen.end());
            selection = &chosen;
        }

        const int layer = static_cast<int>(i);
        const bool read = readBufferPieces(store, selection, true,
            [&](int fid, Feature& feature, std::vector<Geometry*>& parts) {
                std::string key;
                if (priorities) {
                    // The values are joined in the order of the field names with a backslash
                    // between them, so 01 and x become 01\x. A configured content must have
                    // exactly this form to match.
                    for (size_t k = 0; k < semanticsKeys.size(); ++k) {
                        if (k > 0)
                            key += '\\';
                        key += mergeVariantText(feature, semanticsKeys[k]);
                    }
                }
                // A feature with several parts becomes several pieces that share fid, layer and
                // key and differ in their serial.
                for (Geometry* part : parts) {
                    MergePiece* piece = addPiece(part, fid, layer);
                    // A piece gets a value for one side only, depending on its store. The flag is
                    // set even for empty text, so an empty value can be told from a store without
                    // the field.
                    if (semantic && needMergeStore && needMergeKey >= 0) {
                        piece->hasNeedMergeValue = true;
                        piece->needMergeValue = mergeVariantText(feature, needMergeKey);
                    } else if (semantic && !needMergeStore && mergeKey >= 0) {
                        piece->hasMergeValue = true;
                        piece->mergeValue = mergeVariantText(feature, mergeKey);
                    }
                    if (priorities)
                        keys.emplace_back(piece, key);
                }
            });
        // The pieces read so far stay in the job and are freed by the next clear.
        if (!read) {
            StoreCore::LastError::addContext("iterative merge: reading origin store", std::to_string(i));
            failed = true;
            return false;
        }
    }
    if (m_pieces.empty())
        return false;

    // The index is filled in one go once all stores are read, and before buildSpatialInfo, which
    // searches it; otherwise neighbours from later stores would be missed.
    std::vector<CartoKernel::GeometryRTree::LoadItem> items;
    items.reserve(m_pieces.size());
    for (auto& entry : m_pieces)
        items.push_back({entry.second->geometry, entry.second->fid, entry.second->layer});
    m_tools->index().bulkLoad(items);
    buildSpatialInfo(op.m_bufferDistance);

    // Pieces know their layer number, not their store, so the settings made per store are turned
    // into settings per layer here.
    for (size_t i = 0; i < op.m_originStores.size(); ++i) {
        DataStore* store = op.m_originStores[i];
        if (store != nullptr && op.m_needMergeStores.count(store) != 0)
            m_needMergeLayers.insert(static_cast<int>(i));
        auto area = op.m_needMergeAreas.find(store);
        if (store != nullptr && area != op.m_needMergeAreas.end())
            m_layerAreaEpsilons.emplace(static_cast<int>(i), area->second);
    }

    if (!keys.empty()) {
        std::map<std::string, std::uint64_t> positions;
        // emplace keeps the first position of a repeated content: A, B, A gives A the priority 0
        // and B the priority 1.
        for (size_t k = 0; k < op.m_semanticsFieldContents.size(); ++k)
            positions.emplace(stringFromUTF8(op.m_semanticsFieldContents[k].c_str(), contentsEncoding), k);
        for (auto& noted : keys) {
            auto found = positions.find(noted.second);
            // A key that is not in the list leaves the piece without a priority, which is
            // different from priority 0.
            if (found != positions.end()) {
                noted.first->hasPriority = true;
                noted.first->priority = found->second;
            }
        }
    }
    return true;
}

// Fills the neighbours and the area of each piece. The index must already hold the pieces, since
// the neighbours come from a search in it.
bool IterateMergeJob::buildSpatialInfo(double distance)
{
    if (m_pieces.empty())
        return false;
    CartoKernel::GeometryUtilBufferNormalize& buffer = m_tools->buffer();
    buffer.setFuzzyTolerance(m_owner.m_fuzzyTolerance);
    buffer.setIntersectionEpsilon(m_owner.m_intersectionEpsilon);
    buffer.setRedundancyVertexTolerance(m_owner.m_redundancyVertexTolerance);
    BufferGeometryList found;
    for (auto& entry : m_pieces) {
        MergePiece* piece = entry.second.get();
        searchBufferNeighbours(m_tools->index(), buffer, piece->geometry, distance, found);
        piece->neighbours.clear();
        for (Geometry* geometry : found) {
            // The search returns geometries, but the links are kept between piece records. A
            // geometry without a record is left out.
            auto known = m_byGeometry.find(geometry);
            if (known != m_byGeometry.end())
                piece->neighbours.push_back(known->second);
        }
        // This is the area of the piece itself, not of the buffer used for the search.
        piece->area = Algorithm::GeometryAlgorithm::cacGeometryArea(piece->geometry);
    }
    return true;
}

// Writes the pieces as they stand and leaves them in the job, so they can still be listed
// afterwards. An empty job is a success and leaves the result stores untouched, while missing
// stores give false.
bool IterateMergeJob::exportResult()
{
    DataIterateBufferMerge& op = m_owner;
    if (op.m_originStores.empty() || op.m_resultStores.empty())
        return false;
    if (m_pieces.empty())
        return true;
    DataGeometryOutput output;
    // Must be the same list that preProcess numbered the layers from, because each piece names its
    // source by fid and layer.
    output.setSourceLayers(op.m_originStores);
    output.setResultLayers(op.m_resultStores);
    output.setUniqueGeometryInfo(false);
    for (auto& entry : m_pieces)
        output.addGeometry(entry.second->geometry, entry.second->fid, entry.second->layer);
    if (!output.outPutGeometry()) {
        StoreCore::LastError::setIfNone("iterative merge", "writing the merged pieces failed");
        StoreCore::LastError::addContext("iterative merge: writing the result stores");
        return false;
    }
    return true;
}

// Can be called at any time, also twice in a row. Candidates, pending entries and the tools go
// first, so nothing still refers to a geometry when the geometries are destroyed.
void IterateMergeJob::clear()
{
    m_candidates.clear();
    m_pending.clear();
    m_passesStarted = false;
    if (m_tools)
        m_tools->clear();
    // Dropping the records does not free the geometries, so this loop has to run before m_pieces
    // is emptied.
    for (auto& entry : m_pieces)
        Geometries::GeometryFactory::destoryGeometry(entry.second->geometry);
    m_pieces.clear();
    m_byGeometry.clear();
    m_needMergeLayers.clear();
    m_layerAreaEpsilons.clear();
}

// A piece without a priority shows -1, which cannot be mistaken for a real one, as those count up
// from 0.
std::vector<DataIterateBufferMerge::PieceView> IterateMergeJob::pieces() const
{
    std::vector<DataIterateBufferMerge::PieceView> views;
    for (const auto& entry : m_pieces)
        views.push_back({entry.second->fid, entry.second->layer, entry.second->geometry,
                         entry.second->hasPriority ? static_cast<long long>(entry.second->priority) : -1});
    return views;
}

} // namespace OverlayOps
} // namespace Vel
