#pragma once

// What the two polygon splitters share: the origin layers with their
// selections, the wide and thin layers one a position (a null entry keeps
// its position and writes nothing there), how many origin positions a run
// processes, and how a wide or thin part becomes features.
//
// A selection by FIDs appends (an empty list changes nothing); a selection
// by where text that matches nothing selects nothing, and a text a store
// refuses makes the run fail. Parts go into their layer by field name, one
// feature a single polygon, each with the source feature's values.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <functional>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

class PolygonSplitLayers {
public:
    // A null origin is ignored; wide and thin entries are kept, null included.
    void addOrigin(StoreCore::DataStore* store);
    void addWide(StoreCore::DataStore* store) { m_wides.push_back(store); }
    void addThin(StoreCore::DataStore* store) { m_thins.push_back(store); }
    void addOriginFilter(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    void addOriginFilter(StoreCore::DataStore* store, const char* where);
    void clear();

    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& origins() const { return m_origins; }
    // Null when the layer is read whole.
    const StoreCore::StoreCoreVectorT<int>* selectionOf(StoreCore::DataStore* store) const
    {
        return m_selections.find(store);
    }

    // The number of origin positions a run processes: the origin count
    // lowered to each non-empty output list's size. -1, with the reason in
    // LastError, without origins, without outputs, with wide and thin lists
    // of different non-zero sizes, or after a refused where text; the
    // reason names the subject given.
    int processCount(const char* subject = "polygon split") const;
    // The wide (thin) layer of a position; null when the list is empty or
    // the entry is null.
    StoreCore::DataStore* wideAt(std::size_t position) const;
    StoreCore::DataStore* thinAt(std::size_t position) const;

    // Reads the store through the FIDs (null: whole) block by block and
    // calls visit with each single polygon of each feature; a feature that
    // skip accepts (by FID) is passed over, and done runs after its last
    // polygon. False, with the store's position named, when reading or a
    // visit failed.
    using PolygonVisit = std::function<bool(int fid, const StoreCore::Feature& feature,
                                            const Geometries::Polygon& polygon)>;
    static bool forEachPolygon(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>* fids,
                               std::size_t position, const PolygonVisit& visit,
                               const std::function<bool(int fid)>& skip = nullptr,
                               const std::function<void(int fid)>& done = nullptr);

    // Every single polygon of part as a feature of layer with the source's
    // values; nothing for a null part or layer. False with the reason when
    // the layer refused them.
    static bool writeParts(const StoreCore::Feature& source, const Geometries::Geometry* part,
                           StoreCore::DataStore* layer);

private:
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_origins;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_wides;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_thins;
    OverlayOps::SelectionMap m_selections;
};

} // namespace RefineOps
} // namespace Vel
