#pragma once

// Clip polygons laid over origin layers. Where no clip polygon lies an
// origin feature is written unchanged; where clip polygons lie over it, it
// is written with their area cut out (clip mode) or left out (drop mode),
// and the clip features are appended to the first result layer when it has
// their geometry kind. The one-by-one mode cuts each origin feature by the
// clip polygons touching it and appends no clip feature.
//
// Each feature is cut by the union of the clip polygons that meet it (its
// envelope searched in an index of the clip polygons), which gives the same
// pieces as the whole clip area would. A filter selection on an origin layer
// limits which features may be cut or dropped (the others are copied
// unchanged; in one-by-one mode only they are read and written); a clip
// selection limits which clip features form the clip area.
//
// Result layers pair with origin layers by position: one result layer takes
// every origin layer, otherwise origin i writes into result i. More than one
// result layer but fewer than origin layers is refused.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataOverlayClip {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    DataOverlayClip();
    ~DataOverlayClip();
    DataOverlayClip(const DataOverlayClip& other) = default;
    DataOverlayClip& operator=(const DataOverlayClip& other) = default;

    // Null when no memory can be had.
    static DataOverlayClip* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataOverlayClip*& op);

    // Null is ignored by the three adders.
    void addOriginDataStore(StoreCore::DataStore* store);
    void setOriginDataStores(const StoreList& stores) { m_originDataStores = stores; }
    StoreList& getOriginDataStores() { return m_originDataStores; }
    // Null past the end.
    StoreCore::DataStore* getOriginDataStore(std::uint64_t index) const;
    std::uint64_t getOriginDataStoreCount() const { return m_originDataStores.size(); }
    void addClipDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);

    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids) { m_filterSelections.add(store, fids); }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_filterSelections.add(store, where); }
    void addClipSelections(StoreCore::DataStore* store, const FidList& fids) { m_clipSelections.add(store, fids); }
    void addClipSelections(StoreCore::DataStore* store, const char* where) { m_clipSelections.add(store, where); }

    void setClip(bool value) { m_clip = value; }
    void setOneByOneClip(bool value) { m_oneByOne = value; }
    // Kept for the callers' configuration; no run reads it.
    void setMoveClipDataToResult(bool value) { m_moveClipDataToResult = value; }

    // Runs the overlay (the one-by-one mode when clip and one by one are
    // both set). False, with the reason in StoreCore::LastError, without
    // origin, result or clip layers, with a pairing of layers it cannot
    // make, after a refused where text, or when a layer could not be read,
    // copied or written; true once it ran, whatever it wrote.
    bool process();
    // The one-by-one mode directly; fails as process does.
    bool processClip();

    // Empties the store lists and both selections; the flags stay.
    void reset();
    // Empties the origin layers and their filter selections.
    void clearDataStores();

private:
    // The clip polygons of a run, indexed.
    struct ClipParts;

    // Fills the index with the polygon parts of the clip layers (with
    // polygonLayersOnly, of the polygon layers only); false when a layer
    // could not be read.
    bool loadClipParts(ClipParts& parts, bool polygonLayersOnly) const;
    // The clip polygons meeting the geometry united into one new geometry;
    // null when none meets it.
    static Geometries::Geometry* cacClipGeo(ClipParts& parts, const Geometries::Geometry* geometry);
    // The result layer of origin i; null when there is none.
    StoreCore::DataStore* resultOf(size_t origin) const;
    // False, with the reason, for a pairing that is not made or a refused
    // where text.
    bool checkRun() const;

    StoreList m_originDataStores;
    StoreList m_clipDataStores;
    StoreList m_resultDataStores;
    SelectionMap m_clipSelections;
    SelectionMap m_filterSelections;
    bool m_clip;
    bool m_moveClipDataToResult;
    bool m_oneByOne;
};

} // namespace OverlayOps
} // namespace Vel
