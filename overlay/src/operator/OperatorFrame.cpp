/*
 * Gives the overlay operators their common steps: choosing features per store, reading them in
 * blocks, buffering and inserting results, and repairing result geometries. A selection found in
 * the map is handed to the block reader, where no entry means the whole store and an empty entry
 * means nothing. Results collect in the writer until flush() inserts them, and one failed
 * insertion stops the writer for good. The repair functions own the geometries in the list they
 * are given and replace its contents.
 */
#include <OverlayOps/operator/OperatorFrame.h>

#include "../extract/OverlayWriting.h"

#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/fusion/FusionValues.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

std::string storeName(DataStore* store)
{
    const char* name = store->GetLayerName();
    return name != nullptr && *name != '\0' ? std::string("layer ") + name : std::string("a layer");
}

// retainRepaired sets these types aside instead of passing them to the processor.
bool isLineType(int type)
{
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing
        || type == Geometries::GeometryType_MultiLineString;
}

// Steps 1 to 3 of the repair: the retained geometries, in list order; a
// geometry the processor repaired is released from the list. The list holds
// only the geometries not released.
Geometries::GeoVectorT<Geometry*> retainRepaired(CartoKernel::PolygonSelftwineProcessor& processor,
    Geometries::GeoVectorT<Geometry*>& geometries)
{
    // For a list of a sound polygon P, a line L and a polygon Q that isSelftwine() reports, this
    // returns P and the repaired clone of Q, and leaves L in the list.
    Geometries::GeoVectorT<Geometry*> retained;
    Geometries::GeoVectorT<Geometry*> kept;
    for (Geometry* geometry : geometries) {
        if (geometry == nullptr)
            continue;
        if (isLineType(geometry->getGeometryType())) {
            kept.push_back(geometry);
            continue;
        }
        processor.reset();
        processor.setSourcePolygon(geometry);
        if (processor.isSelftwine()) {
            processor.normalize();
            // The result is cloned because the processor is reset for the next geometry. Without a
            // result, the geometry is still released and drops out of both lists.
            const Geometry* repaired = processor.getResultGeometry();
            if (repaired != nullptr)
                retained.push_back(repaired->clone());
            GeometryFactory::destoryGeometry(geometry);
        } else {
            // The pointer itself moves to the returned list, so it must not be released through
            // the old one as well.
            retained.push_back(geometry);
        }
    }
    processor.reset();
    // The lines (and what the processor left alone) are the list's now.
    geometries.clear();
    for (Geometry* geometry : kept)
        geometries.push_back(geometry);
    return retained;
}

} // namespace

// ---- Selections -------------------------------------------------------------

void SelectionMap::add(DataStore* store, const StoreCoreVectorT<int>& fids)
{
    // An empty id list leaves the store without an entry, so it is still read whole; a where text
    // that matches nothing behaves differently.
    if (store == nullptr || fids.empty())
        return;
    // Ids are appended to those already there, and duplicates are not removed.
    StoreCoreVectorT<int>& entry = m_entries[store];
    for (int fid : fids)
        entry.push_back(fid);
}

void SelectionMap::add(DataStore* store, const char* where)
{
    if (store == nullptr)
        return;
    const std::string condition = where != nullptr ? where : "";
    const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
    std::string local = condition;
    // The condition arrives in another encoding than the schema may use. If it cannot be
    // converted, the store is not queried and the reason stays until clear(), even if later calls
    // succeed.
    if (schema != nullptr && !conditionInEncoding(condition, schema->GetStringEncoding(), local)) {
        m_refusal = storeName(store) + ": the where text \"" + condition + "\" cannot be held in its code page";
        return;
    }
    // A refusal leaves its reason; one that was held before is kept when the
    // store answers.
    const std::string held = LastError::text();
    // Cleared so that an error seen after the query can only come from the query.
    LastError::clear();
    StoreCoreVectorT<int> fids = StoreTools::DataStoreFilter::attributeFilterQuery(store, local.c_str());
    // An empty list alone could mean "no match" or "refused"; the error state tells the two apart.
    if (fids.empty() && LastError::has()) {
        m_refusal = storeName(store) + ": the where text \"" + condition + "\" was refused: " + LastError::text();
        return;
    }
    if (!held.empty())
        LastError::set(held);
    // A text that matches nothing selects nothing: the store gets an empty
    // entry rather than none, so it is not read whole.
    if (fids.empty()) {
        // Indexing creates the empty entry; if the store already has one, its ids stay.
        m_entries[store];
        return;
    }
    add(store, fids);
}

// The first selection wins: a store that already has an entry keeps it unchanged. Unlike add(),
// this also stores an empty list, which then selects nothing.
void SelectionMap::addFirst(DataStore* store, const StoreCoreVectorT<int>& fids)
{
    m_entries.emplace(store, fids);
}

// Null means no entry, which readers take as the whole store; a pointer to an empty list means no
// features. It points into the map, so it must not be used after clear().
const StoreCoreVectorT<int>* SelectionMap::find(DataStore* store) const
{
    auto found = m_entries.find(store);
    return found != m_entries.end() ? &found->second : nullptr;
}

// Also lifts a refusal, so the map can be filled anew.
void SelectionMap::clear()
{
    m_entries.clear();
    m_refusal.clear();
}

// Drops the earlier ids and the flag. Replacing with 1, 2 and then appending 3 gives 1, 2, 3 with
// the flag set; another replace unsets it.
void RoleSelection::replace(const StoreCoreVectorT<int>& fids)
{
    m_fids = fids;
    m_flagged = false;
}

void RoleSelection::appendAndFlag(const StoreCoreVectorT<int>& fids)
{
    for (int fid : fids)
        m_fids.push_back(fid);
    m_flagged = true;
}

void RoleSelection::clear()
{
    m_fids.clear();
    m_flagged = false;
}

// ---- Reading ----------------------------------------------------------------

bool readBlocks(DataStore* store, const StoreCoreVectorT<int>* selection,
    const std::function<bool(int fid, Feature& feature)>& visit, const std::function<bool()>& blockDone)
{
    if (store == nullptr)
        return LastError::fail("block reading", "no store given");
    // The block lists outlive the reader, which releases a block it still
    // holds when an early return destroys it.
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(store);
    // An empty selection still takes the filtered path; only a null one pages through the whole
    // store.
    if (selection != nullptr) {
        reader.setFilterSelectionView(*selection);
        reader.resetReading(false);
    } else {
        reader.resetReadingPaged();
    }
    while (reader.getNextBlock(fids, features)) {
        for (size_t i = 0; i < features.size(); ++i) {
            Feature* feature = features[i];
            // Visitors can rely on a feature with a geometry; others are passed over without a
            // report.
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            // Both lists run in parallel, so the same index gives a feature its id. The feature
            // lasts only as long as its block, so a visitor must clone what it keeps. Stopping
            // here adds no reason; the visitor has to leave its own.
            if (!visit(fids[i], *feature))
                return false;
        }
        // Runs after each block, even one whose features were all passed over, but not for a block
        // the visitor stopped in.
        if (blockDone && !blockDone())
            return false;
    }
    // The loop ends the same way at the end of the data and on a failed page; only this check
    // tells them apart.
    if (reader.pageFailed()) {
        LastError::addContext("reading", storeName(store));
        return false;
    }
    return true;
}

// ---- Writing ----------------------------------------------------------------

ResultWriter::ResultWriter(DataStore* store) : m_store(store) {}

// Features never flushed are discarded, not written, so flush() has to be called before the writer
// goes.
ResultWriter::~ResultWriter()
{
    for (Feature* feature : m_pending)
        Feature::DestroyFeature(feature);
}

// Takes over the geometry in every case, also when the feature is refused, so the caller must not
// release it. A null geometry means that the source's own is copied.
void ResultWriter::add(const Feature& source, Geometry* geometry)
{
    if (m_failed || m_store == nullptr) {
        GeometryFactory::destoryGeometry(geometry);
        return;
    }
    Feature* copy = geometry != nullptr ? source.CloneWithoutGeometry() : source.Clone();
    copy->SetFeatureSchema(m_store->GetFeatureSchema());
    copy->SetFID(-1);
    if (geometry != nullptr)
        copy->SetGeometry(geometry, true);
    m_pending.push_back(copy);
}

// With nothing pending this succeeds without touching the store. After a failure it keeps
// returning false, and add() discards what it is given.
bool ResultWriter::flush()
{
    if (m_store == nullptr)
        return LastError::fail("writing results", "no result store given");
    if (m_failed)
        return false;
    if (m_pending.empty())
        return true;
    bool inserted = false;
    {
        // The inner scope ends the pause right after the insertion, before the outcome is handled.
        OverlayWriting::IndexPause pause(m_store);
        // Makes sure that a reason found below comes from this insertion and not from an earlier
        // step.
        LastError::clear();
        inserted = m_store->InsertFeature(m_pending);
    }
    const size_t count = m_pending.size();
    // The pending features are released whether or not they went in; a failed batch cannot be
    // tried again.
    for (Feature* feature : m_pending)
        Feature::DestroyFeature(feature);
    m_pending.clear();
    if (!inserted) {
        m_failed = true;
        if (LastError::has())
            LastError::addContext("writing results into", storeName(m_store));
        else
            LastError::set(storeName(m_store), "the results were not written");
        return false;
    }
    // Only successful batches count: 100 and then 40 features give 140, and a failed third batch
    // adds nothing.
    m_written += count;
    return true;
}

// ---- Repair -----------------------------------------------------------------

void normalizeResGeo(CartoKernel::PolygonSelftwineProcessor& processor, Geometries::GeoVectorT<Geometry*>& geometries,
    bool redundancy)
{
    if (geometries.empty())
        return;
    Geometries::GeoVectorT<Geometry*> retained = retainRepaired(processor, geometries);
    // Nothing but lines were left, so they are the result. In a mixed list, such as one polygon
    // and two lines, only the polygon stays.
    if (retained.empty()) {
        retained = geometries;
    } else {
        // An area or point result loses its lines.
        for (Geometry* line : geometries)
            GeometryFactory::destoryGeometry(line);
    }
    geometries.clear();
    if (!redundancy) {
        geometries = retained;
        return;
    }
    const double tolerance = processor.getRedundancyVertexTolerance();
    for (Geometry* geometry : retained) {
        // The cleaned geometry is a separate one, so the original is released either way; when
        // none comes back, the geometry drops out of the result.
        Geometry* cleaned = Algorithm::GeometryAlgorithm::removeRedundancyVertex(geometry, tolerance, true, true, false);
        if (cleaned != nullptr)
            geometries.push_back(cleaned);
        GeometryFactory::destoryGeometry(geometry);
    }
}

// Treats lines as normalizeResGeo does but leaves redundant vertices in place. If nothing is
// retained, the list stays as retainRepaired left it, holding just the lines.
void normalizeResGeoRetained(CartoKernel::PolygonSelftwineProcessor& processor,
    Geometries::GeoVectorT<Geometry*>& geometries)
{
    if (geometries.empty())
        return;
    Geometries::GeoVectorT<Geometry*> retained = retainRepaired(processor, geometries);
    if (retained.empty())
        return;
    for (Geometry* line : geometries)
        GeometryFactory::destoryGeometry(line);
    geometries = retained;
}

// A null store gets the projected tolerances.
RepairTolerances RepairTolerances::ofStore(DataStore* store)
{
    return store != nullptr && DataStoreSetup::isDataStoreGeographic(store) ? geographic() : projected();
}

// Call this before repairing: normalizeResGeo reads the redundancy tolerance back from the
// processor.
void RepairTolerances::applyTo(CartoKernel::PolygonSelftwineProcessor& processor) const
{
    processor.setFuzzyTolerance(fuzzy);
    processor.setRedundancyVertexTolerance(redundancyVertex);
    processor.setIntersectionEpsilon(intersectionEpsilon);
}

} // namespace OverlayOps
} // namespace Vel
