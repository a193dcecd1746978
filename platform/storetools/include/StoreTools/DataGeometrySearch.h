#ifndef VEL_STORETOOLS_DATAGEOMETRYSEARCH_H
#define VEL_STORETOOLS_DATAGEOMETRYSEARCH_H

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace StoreTools {

// Searches over a numbered list of stores (numbered from 0 in the order they
// were added): the features standing in a relation to a geometry, and the
// groups of features related to one another. Hits are (store number, FID)
// pairs held flat in one int list. Stores stay the caller's; a null store
// keeps its number and is passed over.
class DataGeometrySearch {
public:
    typedef StoreCore::StoreCoreVectorT<int> PairList;
    typedef StoreCore::StoreCoreVectorT<PairList> GroupList;

    // Null when no memory can be had.
    static DataGeometrySearch* create();
    // Destroys the search and sets the pointer to null; null is left alone.
    static void destroy(DataGeometrySearch*& search);

    DataGeometrySearch() = default;

    void addDataStore(StoreCore::DataStore* store);
    size_t getDataStoreCount() const { return m_stores.size(); }

    // The relation searchOverlayGroup relates features by: the DE-9IM
    // pattern when it has nine characters, else the operation.
    void setOverlayMode(StoreCore::SpatialOperations operation, const char* pattern);

    // Appends the (store, FID) pairs of the features in relation op with the
    // geometry, store by store, FIDs ascending. geometryFirst: the geometry
    // is the relation's first operand (a point Within finds the features
    // that contain it); otherwise the feature is. True when a pair was
    // appended.
    bool search(const Geometries::Geometry* geometry, StoreCore::SpatialOperations op, PairList& out,
        bool geometryFirst);

    // The groups of features connected through the overlay relation (tested
    // on features whose envelopes meet), single features included; each
    // group ascending by store and FID, groups ordered by their first pair.
    // groups is replaced. True when a group holds two or more features.
    bool searchOverlayGroup(GroupList& groups);

private:
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_stores;
    StoreCore::SpatialOperations m_operation = StoreCore::SpatialOperations_Intersects;
    std::string m_pattern;
};

} // namespace StoreTools
} // namespace Vel

#endif
