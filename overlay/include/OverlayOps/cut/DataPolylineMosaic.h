#pragma once

// Polygons of origin layers cut along the lines (or polygon outlines) of
// mosaic layers that meet them. Each piece is written as a copy of the
// feature whose identity it takes: the reference polygon it lies in when
// reference layers are given (matched by their delegate points), else its
// own source feature. A polygon that nothing cuts is written unchanged
// (FID -1), and so is one whose cut gives no piece.
//
// Layer ids of the identities: reference store j is j, origin store j is
// (number of reference stores) + j. Result stores: the first one for every
// origin store when there are fewer than two; otherwise result store j, or
// the last one past the end. Pieces credited to a reference feature are
// written by the output writer to the result store paired with that
// reference layer (or the only one).
//
// Stores are the caller's. Points, lines and features without geometry in
// the origin layers are dropped. process answers false, with the reason in
// StoreCore::LastError, without origin, mosaic or result stores, after a
// refused where selection, or when a read or a write failed.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <memory>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace CartoKernel {
class PolylineSplitPolygon;
}

namespace OverlayOps {

class DataGeometryMatch;
class DataGeometryOutput;

class DataPolylineMosaic {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    DataPolylineMosaic();
    ~DataPolylineMosaic();
    // Owns its splitter, matcher and writer: not copied.
    DataPolylineMosaic(const DataPolylineMosaic&) = delete;
    DataPolylineMosaic& operator=(const DataPolylineMosaic&) = delete;

    // Null when no memory can be had.
    static DataPolylineMosaic* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataPolylineMosaic*& mosaic);

    // Each appends, a null store too (it keeps its place and is skipped).
    void addOriginDataStore(StoreCore::DataStore* store) { m_originStores.push_back(store); }
    void addMosaicDataStore(StoreCore::DataStore* store) { m_mosaicStores.push_back(store); }
    void addRefEntityDataStore(StoreCore::DataStore* store) { m_referenceStores.push_back(store); }
    void addResultDataStore(StoreCore::DataStore* store) { m_resultStores.push_back(store); }
    // Keyed append of the FIDs to read from an origin store (SelectionMap).
    void addFilterSelections(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids)
    {
        m_filterSelections.add(store, fids);
    }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_filterSelections.add(store, where); }

    // The splitter's tolerances (defaults 0, 1e-10, 0); they survive reset.
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    bool process();
    // Empties the store lists and selections, resets the splitter, the
    // matcher and the writer.
    void reset();

private:
    // Cuts and writes one feature; false when a write failed.
    bool polylineMosaic(int layerId, const StoreCore::Feature& feature, StoreCore::DataStore* result,
                        ResultWriter& writer);

    StoreList m_originStores;
    StoreList m_mosaicStores;
    StoreList m_referenceStores;
    StoreList m_resultStores;
    SelectionMap m_filterSelections;
    std::unique_ptr<CartoKernel::PolylineSplitPolygon, void (*)(CartoKernel::PolylineSplitPolygon*)> m_splitter;
    std::unique_ptr<DataGeometryMatch, void (*)(DataGeometryMatch*)> m_matcher;
    std::unique_ptr<DataGeometryOutput, void (*)(DataGeometryOutput*)> m_output;
};

} // namespace OverlayOps
} // namespace Vel
