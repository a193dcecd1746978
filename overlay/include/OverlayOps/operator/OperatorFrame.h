#pragma once

// What every overlay operator stands on: selections of the stores it is
// handed (by FID list or by where text), block reading of a store under its
// selection, results written as copies of their source features, the repair
// pass of result geometries and the repair tolerances by coordinate kind.
//
// Stores are the caller's: nothing here opens, closes or deletes one. Maps
// keyed by store pointers are only looked up; walks follow the operators'
// store lists.

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <map>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace CartoKernel {
class PolygonSelftwineProcessor;
}

namespace OverlayOps {

// Per-store FID lists. A store without entry takes part whole; a store with
// an entry takes part with the features of its list only, so an empty entry
// reads nothing.
class SelectionMap {
public:
    // Keyed append: a null store or an empty list changes nothing; otherwise
    // the list is appended to the store's entry (made when missing), in the
    // given order, duplicates kept.
    void add(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    // Where form: the FIDs of the store's features that satisfy the where
    // text (UTF-8), asked in the store's code page through its read-only
    // condition path, then keyed append; a text that matches nothing gives
    // the store an empty entry (it is read as selecting nothing, never as
    // the whole layer). A text the store refuses, or that its code page
    // cannot hold, is recorded (refused) and adds nothing.
    void add(StoreCore::DataStore* store, const char* where);
    // First list wins: the first call for a store makes its entry, even
    // with an empty list; later calls for it change nothing.
    void addFirst(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);

    // The store's list; null when the store has no entry.
    const StoreCore::StoreCoreVectorT<int>* find(StoreCore::DataStore* store) const;
    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    // Forgets every entry and a recorded refusal.
    void clear();

    // Whether a where text was refused since the last clear; a run must then
    // fail without writing, since the store would be read whole.
    bool refused() const { return !m_refusal.empty(); }
    // Which store and text, and why.
    const std::string& refusal() const { return m_refusal; }

private:
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int> > m_entries;
    std::string m_refusal;
};

// The FID list of one role (a tool, target or first store).
class RoleSelection {
public:
    // The list becomes a copy of fids; an empty list clears the selection.
    void replace(const StoreCore::StoreCoreVectorT<int>& fids);
    // Appends and marks the selection in force, even for an empty list, so
    // that an empty list then selects nothing.
    void appendAndFlag(const StoreCore::StoreCoreVectorT<int>& fids);
    // Null when the role takes part whole.
    const StoreCore::StoreCoreVectorT<int>* selection() const { return m_flagged || !m_fids.empty() ? &m_fids : nullptr; }
    const StoreCore::StoreCoreVectorT<int>& fids() const { return m_fids; }
    bool flagged() const { return m_flagged; }
    void clear();

private:
    StoreCore::StoreCoreVectorT<int> m_fids;
    bool m_flagged = false;
};

// Reads the store block by block, under the selection when one is given
// (an empty selection reads no feature), and calls visit with each feature
// that has a geometry, with its FID. The features stay the reader's: visit
// clones what it keeps, and blockDone (when given) runs after each block,
// while its features are still alive. False, with the reason in LastError,
// when the store is null or its pass broke off; a false from visit or
// blockDone ends the reading and is returned.
bool readBlocks(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>* selection,
    const std::function<bool(int fid, StoreCore::Feature& feature)>& visit,
    const std::function<bool()>& blockDone = nullptr);

// Results as copies of their source features: each copy is a clone with the
// result store's schema, FID -1 and the result geometry. The copies of one
// block go in with one list insert while the store's index upkeep is paused
// (on again and ResetReading after it). After a refused insert nothing more
// is written: the writer has failed, with the reason in LastError.
class ResultWriter {
public:
    explicit ResultWriter(StoreCore::DataStore* store);
    ~ResultWriter();
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    // Adds a copy of the source with the geometry (taken over; null keeps
    // the source's own geometry, cloned).
    void add(const StoreCore::Feature& source, Geometries::Geometry* geometry);
    // Adds a copy of the source unchanged but for schema and FID.
    void add(const StoreCore::Feature& source) { add(source, nullptr); }
    // Inserts the collected copies; false when the store refused them (or
    // an earlier block).
    bool flush();
    bool failed() const { return m_failed; }
    size_t written() const { return m_written; }

private:
    StoreCore::DataStore* m_store;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> m_pending;
    size_t m_written = 0;
    bool m_failed = false;
};

// The repair pass of result geometries, in place: lines pass over; every
// other geometry that crosses itself is repaired by the processor (the
// input released); when nothing was retained the list stays whole. With
// redundancy each retained geometry loses its redundant vertices at the
// processor's tolerance, and collapsed rings, lines and points leave the
// list.
void normalizeResGeo(CartoKernel::PolygonSelftwineProcessor& processor,
    Geometries::GeoVectorT<Geometries::Geometry*>& geometries, bool redundancy);
// The set operators' form: the same repair without a redundancy pass, and
// the list is replaced by the retained geometries only when at least one was
// retained.
void normalizeResGeoRetained(CartoKernel::PolygonSelftwineProcessor& processor,
    Geometries::GeoVectorT<Geometries::Geometry*>& geometries);

// Repair tolerances: of geographic and projected data for a buffer operator
// left at a fuzzy tolerance of 0, and those an operator with tolerances of
// its own starts at.
struct RepairTolerances {
    double fuzzy;
    double redundancyVertex;
    double intersectionEpsilon;

    static RepairTolerances geographic() { return {1e-8, 1e-8, 1e-10}; }
    static RepairTolerances projected() { return {0.001, 0.001, 1e-5}; }
    static RepairTolerances operatorDefaults() { return {1e-9, 1e-9, 1e-11}; }
    // By the store's coordinate kind (DataStoreSetup::isDataStoreGeographic).
    static RepairTolerances ofStore(StoreCore::DataStore* store);
    // Into the processor's settings.
    void applyTo(CartoKernel::PolygonSelftwineProcessor& processor) const;
};

} // namespace OverlayOps
} // namespace Vel
