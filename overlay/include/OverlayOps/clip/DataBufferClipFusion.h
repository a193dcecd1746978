#pragma once

// Lines of fusion layers cut by buffers drawn around the features of origin
// layers, with their outside pieces joined back onto the origin lines.
//
// Every origin feature gets a buffer of its own (lines: open butt ends and
// square joins; areas: mitred; at buffer distance 0 with area origins only,
// the normalised polygons themselves). A fusion feature is cut by the union
// of the buffers it meets: the inside part goes to the intersect store, the
// outside part, split into line pieces, to the result store. A piece end
// that stops at a buffer (within the snap tolerance) is extended along the
// fusion line's own course to where it crosses the origin line, or by one
// segment to the nearest point of the origin line when the course does not
// cross it. Pieces shorter than the rough valid length, and pieces lying in
// the union, are dropped; a fusion feature meeting no buffer is copied whole
// when it is at least that long.
//
// Snap tolerance: 0.001 on projected data, 1e-8 on geographic data (a
// thousandth of a degree is about 100 m), by the last origin store.
//
// Pairing: with two or more result stores the i-th fusion store writes to
// the i-th store of each list, and only that many fusion stores run; with
// one, every fusion store writes to it. A run with intersect stores only
// writes the inside parts.
//
// Failures: process returns false, with the reason in LastError, when the
// stores do not fit, a where selection was refused, a store could not be
// read, or an insert failed. Stores are the caller's.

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

class DataBufferClipFusion {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    DataBufferClipFusion();
    virtual ~DataBufferClipFusion();
    // Copies take the stores, selections and settings; the buffers of a run
    // stay with each object.
    DataBufferClipFusion(const DataBufferClipFusion& other);
    DataBufferClipFusion& operator=(const DataBufferClipFusion& other);

    static DataBufferClipFusion* create();
    static void destroy(DataBufferClipFusion*& op);

    // ---- Stores (null ignored) ----------------------------------------------
    void addOriginDataStore(StoreCore::DataStore* store);
    void setOriginDataStores(const StoreList& stores);
    StoreList& getOriginDataStores();
    // Null past the end.
    StoreCore::DataStore* getOriginDataStore(std::uint64_t index) const;
    std::uint64_t getOriginDataStoreCount() const;
    void addFusionDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    void addResultDataStoreIntersect(StoreCore::DataStore* store);
    // Origin features to buffer.
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids);
    void addFilterSelections(StoreCore::DataStore* store, const char* where);
    // Fusion features to cut. Once any fusion store has an entry, a fusion
    // store without one is read for nothing.
    void addFusionSelections(StoreCore::DataStore* store, const FidList& fids);
    void addFusionSelections(StoreCore::DataStore* store, const char* where);

    // ---- Settings -------------------------------------------------------------
    void setBufferDis(double value) { m_bufferDis = value; }
    double getBufferDis() const { return m_bufferDis; }
    // An end whose piece runs along its buffer (more than 60% of the piece
    // inside the buffer enlarged to this distance) is not extended; only
    // when greater than the buffer distance.
    void setAlongBufferDis(double value) { m_alongBufferDis = value; }
    void setValidLength(double value) { m_validLength = value; }
    double getValidLength() const { return m_validLength; }
    void setRoughValidLength(double value) { m_roughValidLength = value; }
    // Left at 0, the repair tolerances follow the origin data's coordinate
    // kind when the buffers are built.
    void setFuzzyTolerance(double value);
    double getFuzzyTolerance() const;
    void setIntersectionEpsilon(double value);
    double getIntersectionEpsilon() const;
    void setRedundancyVertexTolerance(double value);
    double getRedundancyVertexTolerance() const;
    void setHoleRate(double value);
    double getHoleRate() const;
    // Operand order of the inside part: the buffers first when set.
    void setDifferenceLine(bool value) { m_differenceLine = value; }
    // Cut with the polygon set operator instead of GEOS.
    void setPrepairedClipPolygon(bool value) { m_prepairedClipPolygon = value; }
    // The distance within which a piece end touches a buffer, by the origin
    // data of the last run (0.001 before any run).
    double getSnapTolerance() const;

    // ---- Running --------------------------------------------------------------
    // True when at least one fusion store was cut.
    bool process();
    // The buffers of the last run.
    std::uint64_t getBufferCount() const;
    // Forgets stores, selections and buffers; settings stay.
    void reset();
    // Forgets the origin stores and their selections.
    void clearDataStores();
    // Forgets the buffers and origin geometries.
    void clearGeometry();

    struct Impl;

private:
    bool buildBuffer();
    bool bufferClip(StoreCore::DataStore* store, const FidList* selection, StoreCore::DataStore* result,
                    StoreCore::DataStore* intersect);

    std::unique_ptr<Impl> m_impl;
    double m_bufferDis = 0.0;
    double m_alongBufferDis = 0.0;
    double m_validLength = 0.0;
    double m_roughValidLength = 0.0;
    bool m_differenceLine = true;
    bool m_prepairedClipPolygon = false;
};

} // namespace OverlayOps
} // namespace Vel
