#pragma once

// A data set completed from a second one: the supplement features the
// source layers lack are written into a result layer, and for lines the
// pieces of a supplement line that the matching source lines do not cover.
//
// Geometric rule (the default): a supplement part is missing when no
// source part meets the square of half side "buffer width" around its
// delegate point (a polygon's interior point, else the middle point); a
// line part whose first source hit differs in length by more than the
// buffer width is partly missing, and its pieces off every source line met
// near it are written. Identity rule (process-mode bit 0x2 with an identity
// field): a supplement feature is missing when no source feature has its
// identity text (compared byte for byte, each layer in its own code page).
//
// Written features carry the values of their supplement feature, matched
// to the result layer by field name, FID -1. Stores are the caller's.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataSupplement {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    DataSupplement();
    ~DataSupplement();
    DataSupplement(const DataSupplement&) = default;
    DataSupplement& operator=(const DataSupplement&) = default;

    // Null when no memory can be had.
    static DataSupplement* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataSupplement*& op);

    // Appends every store of the list (null entries of a supplement list
    // keep their positions; null sources are ignored).
    void setSourceLayers(const StoreList& layers);
    void addSourceLayer(StoreCore::DataStore* store);
    void setSupplementLayers(const StoreList& layers);
    void addSupplementLayer(StoreCore::DataStore* store);
    // Keyed append of the only FIDs to use of a source / supplement layer.
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids) { m_sourceFilters.add(store, fids); }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_sourceFilters.add(store, where); }
    void addSupplementFilterSelections(StoreCore::DataStore* store, const FidList& fids)
    {
        m_supplementFilters.add(store, fids);
    }
    void setResultLayer(StoreCore::DataStore* store) { m_resultLayer = store; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setBufferWidth(double value) { m_bufferWidth = value; }
    void setProcessMode(unsigned char value) { m_processMode = value; }
    // UTF-8; null counts as "".
    void setIdentityField(const char* name) { m_identityField = name != nullptr ? name : ""; }

    // False, with the reason in StoreCore::LastError, without layers or
    // result layer, after a refused where text, when the source index
    // cannot be made, or when a read or write failed.
    bool process();

    // Empties the layers and filters and clears the result layer; the
    // tolerances, width, mode and identity field stay.
    void reset();

private:
    bool copySupplements();
    bool processGeometric();
    bool processWithIdentifyCode();
    FidList supplementFids(StoreCore::DataStore* store) const;

    StoreList m_sourceLayers;
    SelectionMap m_sourceFilters;
    StoreList m_supplementLayers;
    SelectionMap m_supplementFilters;
    StoreCore::DataStore* m_resultLayer;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_redundancyVertexTolerance;
    double m_bufferWidth;
    unsigned char m_processMode;
    std::string m_identityField;
};

} // namespace OverlayOps
} // namespace Vel
