#pragma once

// Features of origin layers cut by a clip area into inside and outside
// pieces.
//
// The clip area is the union of the buffers of the features of the clip
// layers (line buffers with open butt ends and square joins, area buffers
// with mitred joins), or of the clip polygons themselves at buffer distance
// 0. Inside pieces go to the intersect result store, outside pieces and the
// features the clip area does not touch to the result store, each as a copy
// of its source feature (FID -1, the pieces restricted to the store's
// geometry kind, one list insert per block).
//
// A feature is cut by the parts of the clip area that meet it (the parts
// kept in an index), which gives the pieces of a cut by the whole area.
//
// Pairing: with two or more result stores the i-th origin store writes to
// the i-th store of each list, and only that many origin stores run; with
// one, every origin store writes to it. An origin store without a paired
// result store copies no untouched features.
//
// Clip-polygon-single mode: origin features meeting no clip area are
// written nowhere; at buffer distance 0 each clip feature cuts on its own:
// a feature met by several clip features gives one inside piece for each,
// and its outside (the feature less the union of the clip features meeting
// it, split into parts, parts shorter than the redundancy tolerance
// dropped) once.
//
// Failures: process returns false, with the reason in LastError, when the
// stores do not fit, a where selection was refused, a store could not be
// read, or an insert or untouched copy failed. Stores are the caller's.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataBufferClip {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    DataBufferClip();
    virtual ~DataBufferClip();
    // Copies take the stores, selections and settings; the clip area of a
    // run stays with each object.
    DataBufferClip(const DataBufferClip& other);
    DataBufferClip& operator=(const DataBufferClip& other);

    static DataBufferClip* create();
    static void destroy(DataBufferClip*& op);

    // ---- Stores (null ignored) ----------------------------------------------
    void addOriginDataStore(StoreCore::DataStore* store);
    void setOriginDataStores(const StoreList& stores);
    StoreList& getOriginDataStores();
    // Null past the end.
    StoreCore::DataStore* getOriginDataStore(std::uint64_t index) const;
    std::uint64_t getOriginDataStoreCount() const;
    void addClipDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    void addResultDataStoreIntersect(StoreCore::DataStore* store);
    void addClipSelections(StoreCore::DataStore* store, const FidList& fids);
    void addClipSelections(StoreCore::DataStore* store, const char* where);
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids);
    void addFilterSelections(StoreCore::DataStore* store, const char* where);

    // ---- Settings -------------------------------------------------------------
    void setBufferDis(double value) { m_bufferDis = value; }
    double getBufferDis() const { return m_bufferDis; }
    // Left at 0, the repair tolerances follow the clip data's coordinate
    // kind when the buffers are repaired.
    void setFuzzyTolerance(double value);
    double getFuzzyTolerance() const;
    void setIntersectionEpsilon(double value);
    double getIntersectionEpsilon() const;
    void setRedundancyVertexTolerance(double value);
    double getRedundancyVertexTolerance() const;
    void setHoleRate(double value);
    double getHoleRate() const;
    // Outside pieces are the feature less its inside piece.
    void setDifferenceLine(bool value) { m_differenceLine = value; }
    void setClipPolygonSingle(bool value) { m_clipPolygonSingle = value; }
    // Cut with the polygon set operator instead of GEOS.
    void setPrepairedClipPolygon(bool value) { m_prepairedClipPolygon = value; }

    // ---- Running --------------------------------------------------------------
    bool process();
    // The clip area of the last run (the operator's), or null.
    const Geometries::Geometry* getClipArea() const;
    // Forgets stores, selections and the clip area; settings stay.
    void reset();
    // Forgets the origin stores and their selections.
    void clearDataStores();
    // Forgets the clip area.
    void clearGeometry();

    struct Impl;

private:
    bool bufferClip(StoreCore::DataStore* store, const FidList* selection, StoreCore::DataStore* result,
                    StoreCore::DataStore* intersect);
    bool clipEachPolygon();

    std::unique_ptr<Impl> m_impl;
    double m_bufferDis = 0.0;
    bool m_differenceLine = false;
    bool m_clipPolygonSingle = false;
    bool m_prepairedClipPolygon = false;
};

} // namespace OverlayOps
} // namespace Vel
