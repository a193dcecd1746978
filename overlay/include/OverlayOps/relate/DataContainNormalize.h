#pragma once

// Each input layer copied to an output layer with its features reordered:
// the features that lie within another feature of the layer (in intersect
// mode: that meet another) are written after all the others, grouped by
// the feature that holds them and largest first within a group, so that a
// holder is stored before what it holds. Point and multipoint layers are
// copied unchanged.
//
// The inter-layer check relates the features of all input line and polygon
// layers to each other at once and writes only the features that stand in
// the relation (point layers are copied whole).
//
// Every feature written carries all its values, and each once: a feature
// listed under several holders is written at its last place in the
// concatenation of the holders' lists (holders in ascending id order), so
// a holder still precedes what it holds. Equal measures keep ascending id
// order (the inter-layer check: ascending layer, then id).
//
// Output i takes input i; a single output takes every input. Stores are
// the caller's.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataContainNormalize {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    DataContainNormalize();
    ~DataContainNormalize();
    DataContainNormalize(const DataContainNormalize&) = default;
    DataContainNormalize& operator=(const DataContainNormalize&) = default;

    // Null when no memory can be had.
    static DataContainNormalize* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataContainNormalize*& op);

    // Null is ignored by both.
    void addDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    // Keyed append of the features to take from an input layer; the where
    // form asks the layer (a refused text makes process fail).
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids) { m_filterSelections.add(store, fids); }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_filterSelections.add(store, where); }

    // Distance by which a feature is enlarged before it is tested; 0 tests
    // the feature itself.
    void setBufferDistance(double value) { m_bufferDistance = value; }
    // Given to the buffer repair.
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // Within (true, the default) or intersects (false).
    void setContainMode(bool value) { m_containMode = value; }
    // Of the features related to one feature, only the largest moves.
    void setRemoveSmallGeometry(bool value) { m_removeSmallGeometry = value; }
    void setInterLayerCheck(bool value) { m_interLayerCheck = value; }
    double getBufferDistance() const { return m_bufferDistance; }
    bool getContainMode() const { return m_containMode; }

    // False, with the reason in StoreCore::LastError, without inputs or
    // outputs, with two or more outputs but fewer than inputs (nothing is
    // written then), after a refused where text, or when a copy or insert
    // failed. Each call appends to the outputs.
    bool process();

    // Empties the inputs, outputs and selections; the parameters stay.
    void reset();

private:
    // Per holder (by id) its related ids, in writing order.
    typedef std::map<int, std::vector<int> > RelatedLists;

    bool sortContainGeometry(StoreCore::DataStore* store, FidList& fids, StoreCore::DataStore* output);
    bool sortIntersectGeometry(StoreCore::DataStore* store, FidList& fids, StoreCore::DataStore* output);
    bool writeReordered(StoreCore::DataStore* store, const FidList& fids, const RelatedLists& related,
        StoreCore::DataStore* output);
    bool process_InterLayer();
    bool checkLayout() const;
    FidList layerFids(StoreCore::DataStore* store) const;
    StoreCore::DataStore* outputOf(size_t input) const;

    StoreList m_dataStores;
    StoreList m_outputDataStores;
    SelectionMap m_filterSelections;
    double m_bufferDistance;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_redundancyVertexTolerance;
    bool m_containMode;
    bool m_removeSmallGeometry;
    bool m_interLayerCheck;
};

} // namespace OverlayOps
} // namespace Vel
