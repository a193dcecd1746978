#ifndef VEL_STORETOOLS_DATASTOREREAD_H
#define VEL_STORETOOLS_DATASTOREREAD_H

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace StoreTools {

// Reads the features of a store block by block, with their geometry and the
// fields not marked ignored: every feature, or exactly those of a selection.
// The store's own reading pass and filters are left as they are.
//
// The features of a block stay the reader's: it destroys those still in the
// list when it fills the list again, when no block is left, at reset and when
// destroyed. A caller that keeps or destroys a feature itself takes it out
// of the list first. The list given to getNextBlock must outlive the reader
// while it holds a block.
class DataStoreRead {
public:
    DataStoreRead();
    ~DataStoreRead();
    DataStoreRead(const DataStoreRead&) = delete;
    DataStoreRead& operator=(const DataStoreRead&) = delete;

    // Forgets the store and the selection, and releases a block still held.
    void reset();
    void setDataStore(StoreCore::DataStore* store);
    // Reads only these feature ids (none at all for an empty list).
    void setFilterSelection(const StoreCore::StoreCoreVectorT<int>& fids);
    // The same without a copy: the reader reads the caller's list, which
    // must stay as it is while the reader reads it.
    void setFilterSelectionView(const StoreCore::StoreCoreVectorT<int>& fids);
    // Starts from the first feature; with sortByFid the selection is read in
    // ascending id order, otherwise in the order given. Without a selection
    // every feature of the store is read, by ascending id.
    void resetReading(bool sortByFid);
    // Starts from the first feature as resetReading(true) does, except that
    // without a selection the store's ids are asked for a block at a time
    // (GetFeatureIdPage) instead of as one list: the memory of the pass does
    // not grow with the store. Features inserted during such a pass are read
    // when their ids come after the block being read.
    void resetReadingPaged();
    // Whether the store could not give a page of ids in the paged pass: the
    // pass then ended early, and the store's reason is in LastError.
    bool pageFailed() const { return m_pageFailed; }
    // The next block: its feature ids and features, in step. False when no
    // block is left (both lists are then empty). The reader frees the block
    // through the features list at the next block, reset or its own end, so
    // the list must live at least as long as the reader holds it: declare it
    // before the reader, never in a scope the reader outlives.
    bool getNextBlock(StoreCore::StoreCoreVectorT<int>& fids, StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);
    // How many ids the pass started by resetReading tries: an upper bound of
    // the features it gives (ids without a feature are passed over).
    size_t getIdCount() const { return m_idCount; }

    // Features per block.
    static const uint64_t kBlockSize = 1024;

private:
    void releaseBlock();
    void startPass(bool sortByFid, bool paged);
    // The next page of a paged pass into m_all; false when none is left.
    bool nextPage();

    StoreCore::DataStore* m_store;
    bool m_hasSelection;
    // The selection: a copy of its own, or the caller's list.
    std::vector<int> m_selection;
    const StoreCore::StoreCoreVectorT<int>* m_selectionView;
    // The ids of the pass: the selection itself when it is read in the
    // order given (or is already ascending), else a sorted copy, or every
    // feature of the store.
    std::vector<int> m_order;
    StoreCore::StoreCoreVectorT<int> m_all;
    const int* m_ids;
    size_t m_idCount;
    size_t m_position;
    bool m_started;
    // A paged pass over the whole store: the last id asked for, and whether
    // the store has no more.
    bool m_paged;
    int m_pageAfter;
    bool m_pagesDone;
    bool m_pageFailed;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*>* m_blockList;
};

} // namespace StoreTools
} // namespace Vel

#endif
