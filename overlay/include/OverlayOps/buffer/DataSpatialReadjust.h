#pragma once

// Overlaps between the polygons of several layers removed by rank.
//
// An earlier origin store outranks a later one; within one store a larger
// piece outranks a smaller one, and of two equal pieces the one read first
// gives way (its rival counts as outranking it when it is cut; the rival is
// then cut by what is left of it, which no longer overlaps). Every piece
// gives up the area it shares with the pieces among its neighbours that
// outrank it (their union, widened by the buffer distance when that is
// positive, is cut away); pieces are taken in rank order, so a later piece
// is cut by the already readjusted shapes of those above it. The results
// are written to the result store of the piece's origin store as copies of
// the source features.
//
// A piece lying within another is set aside only when its container
// outranks it (it would lose all of its area anyway); a piece within a
// lower-ranked container is readjusted like any other, and the container
// loses the overlap. With pre-contain a contained piece is in addition
// written with its container's identity.
//
// Pieces are the single parts of the features: a three-part feature gives
// three features. A piece that its outranking neighbours cover entirely is
// not written. Stores are the caller's.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class SelectionMap;
struct ReadjustPiece;

class DataSpatialReadjust {
public:
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    DataSpatialReadjust();
    virtual ~DataSpatialReadjust();
    // Copies take the configuration; the geometries of a run stay with each
    // object.
    DataSpatialReadjust(const DataSpatialReadjust& other);
    DataSpatialReadjust& operator=(const DataSpatialReadjust& other);

    static DataSpatialReadjust* create();
    static void destroy(DataSpatialReadjust*& op);

    // Null is ignored.
    void addDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids);
    void addFilterSelections(StoreCore::DataStore* store, const char* where);

    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // Kept for the callers' settings; nothing reads it.
    void setRemoveSmallGeometry(bool value) { m_removeSmallGeometry = value; }
    void setPreContainGeometry(bool value) { m_preContainGeometry = value; }

    // Reads, readjusts and writes. False, with the reason in LastError,
    // without origin or result stores, after a refused where selection,
    // when a store could not be read or when writing failed. No piece read
    // is no failure: nothing is written.
    bool process();
    // Writes the isolated and readjusted geometries; false, with the
    // reason, when the output refused them.
    bool exportResult();
    // Forgets stores, selections and the geometries of the last run; the
    // settings stay.
    void reset();

    // What the last run is to write, in the order written: geometry (the
    // operator's), FID and layer.
    struct Written {
        const Geometries::Geometry* geometry;
        int fid;
        int layer;
    };
    std::vector<Written> written() const;

private:
    bool preProcess();
    bool buildSpatialInfo(double distance);
    bool readjust();
    Geometries::Geometry* difGeometry(ReadjustPiece* piece, bool& changed);
    void releaseRun();

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_originStores;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultStores;
    std::unique_ptr<SelectionMap> m_selections;
    double m_bufferDistance = 0.0;
    double m_fuzzyTolerance = 1e-9;
    double m_intersectionEpsilon = 1e-11;
    double m_redundancyVertexTolerance = 1e-9;
    bool m_removeSmallGeometry = false;
    bool m_preContainGeometry = false;

    struct Run;
    std::unique_ptr<Run> m_run;
};

} // namespace OverlayOps
} // namespace Vel
