#pragma once

// Two layers of one geometry type matched one to one, and set results
// written into one or two output layers. With a buffer distance of 0 or
// less two features match when the second's envelope meets the first's
// and their representative points (the mean of their delegate points)
// coincide exactly; with a positive distance, when the envelope of the
// second's buffer meets the first's envelope and each feature lies inside
// the other's buffer.
//
// Result lists are flat: a pair or a tagged id takes two entries.
//   1  pairs (first id, id of its first matching second feature); output 0
//      takes the first-layer features of the pairs, output 1 the second's;
//   2  first ids without a match; output 0 takes them;
//   3  tag 0 and id for every first id, then tag 1 and id for every second
//      id; output 0 takes the first layer, output 1 the second;
//   4  as 3 for the ids of each layer without a counterpart.
// Mode 0 makes process fail. Stores are the caller's.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataMatch {
public:
    typedef int MatchMode;

    DataMatch();
    ~DataMatch();
    DataMatch(const DataMatch&) = default;
    DataMatch& operator=(const DataMatch&) = default;

    // Null when no memory can be had.
    static DataMatch* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataMatch*& match);

    void setFirstDataStore(StoreCore::DataStore* store) { m_firstStore = store; }
    void setSecondDataStore(StoreCore::DataStore* store) { m_secondStore = store; }
    // Output 0 takes first-layer features, output 1 second-layer ones; null
    // is ignored.
    void addOutputDataStore(StoreCore::DataStore* store)
    {
        if (store != nullptr)
            m_outputStores.push_back(store);
    }
    // The ids are appended to the layer's selection, which is then in force
    // (an empty list selects nothing).
    void setFirstDataStoreFilter(const StoreCore::StoreCoreVectorT<int>& fids) { m_firstFilter.appendAndFlag(fids); }
    void setSecondDataStoreFilter(const StoreCore::StoreCoreVectorT<int>& fids) { m_secondFilter.appendAndFlag(fids); }
    void setMatchMode(MatchMode mode) { m_matchMode = mode; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    MatchMode getMatchMode() const { return m_matchMode; }
    double getBufferDistance() const { return m_bufferDistance; }
    // The run's progress lines ("feature id is 7.", "no result 7.") go to
    // the sink, one call per line; without a sink they are dropped.
    void setMessageSink(const std::function<void(const std::string&)>& sink) { m_messages = sink; }

    // Appended to by every process, cleared by reset.
    StoreCore::StoreCoreVectorT<int>& getMatchResult() { return m_matchResult; }

    // False, result untouched, with the reason in StoreCore::LastError, when
    // a store is missing, the two geometry types differ or the mode is 0;
    // false too when a layer's reading broke off.
    bool process();
    // True, writing nothing, for an empty result. False, with the reason,
    // without output store, when an output's geometry type differs from
    // its source layer's, or when a copy fails. Each feature is written
    // once, in ascending id order.
    bool outPutMatchResult();

    // Empties the stores, outputs, result and selections; mode and
    // distance stay.
    void reset();

private:
    struct SecondIndex;

    bool match();
    bool buildGeometryTree(SecondIndex& index, bool withBuffer, bool withIds);
    bool searchWithBuffer();
    bool searchWithNoBuffer();
    bool search(bool withBuffer);
    void message(const char* text, int fid) const;
    void tagAll(StoreCore::DataStore* store, int tag, const std::vector<int>* except);

    StoreCore::DataStore* m_firstStore;
    StoreCore::DataStore* m_secondStore;
    std::vector<StoreCore::DataStore*> m_outputStores;
    MatchMode m_matchMode;
    double m_bufferDistance;
    StoreCore::StoreCoreVectorT<int> m_matchResult;
    RoleSelection m_firstFilter;
    RoleSelection m_secondFilter;
    std::function<void(const std::string&)> m_messages;
};

} // namespace OverlayOps
} // namespace Vel
