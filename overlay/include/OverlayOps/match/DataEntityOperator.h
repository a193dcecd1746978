#pragma once

// Features of a first layer and of one or more second layers taken as sets
// whose elements are told apart by geometric matching, and one of three set
// results written into an output layer: the first-layer features that have
// a match in a second layer, those that have none, or the first layer with
// the unmatched features of the second layers.
//
// A part P of a first-layer feature and a second-layer feature G match when
// a representative point of a part of G lies in the square of half side d
// (the buffer distance) around P's representative point, and the tests of
// the match style pass (only the low byte is read):
//   0x02  the lengths differ by at most d;
//   0x04  the areas differ by at most d squared;
//   0x08  the envelopes are equal within d (each coordinate differs by
//         strictly less than d, so nothing matches at d 0);
//   0x10  the buffer of G by d holds P and the buffer of P by d holds G.
// Bit 0x01 is read by no test: the point search applies whatever the bits.
// The rough mode replaces the matching with a plain "within" query of each
// second layer.
//
// Stores are the caller's and stay alive until reset or destruction.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataEntityOperator {
public:
    // What the run keeps and writes:
    //   0  matched ids (first layer, and per second layer); writes the
    //      matched first-layer features.
    //   1  ids without a match (first layer, and per second layer); writes
    //      the unmatched first-layer features. Without second layers the
    //      first layer (its selection) is copied.
    //   2  as 1, but writes the whole first layer and the unmatched
    //      features of every second layer.
    //   3  without second layers the first layer is copied; with them
    //      nothing happens.
    // Any other value does nothing.
    typedef int EntityOperator;

    DataEntityOperator();
    ~DataEntityOperator();
    DataEntityOperator(const DataEntityOperator&) = default;
    DataEntityOperator& operator=(const DataEntityOperator&) = default;

    // Null when no memory can be had.
    static DataEntityOperator* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataEntityOperator*& op);

    // ---- Configuration ------------------------------------------------------------

    void setFirstDataStore(StoreCore::DataStore* store) { m_firstStore = store; }
    // Appended in call order; null is ignored.
    void addSecondDataStore(StoreCore::DataStore* store);
    void setOutputDataStore(StoreCore::DataStore* store) { m_outputStore = store; }
    // The ids are appended to the first layer's selection, which is then in
    // force (an empty list selects nothing).
    void setFirstDataStoreFilter(const StoreCore::StoreCoreVectorT<int>& fids);
    // The ids of the first store's features that satisfy the where text
    // (UTF-8) are appended, and the selection is in force. The first store
    // must be set before; a text the store refuses, or a call before the
    // first store is set, is recorded and makes process fail.
    void setFirstDataStoreFilter(const char* where);
    void setEntityOperator(EntityOperator value) { m_entityOperator = value; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setRoughPolygonOperator(bool value) { m_roughPolygonOperator = value; }
    void setMatchStyle(std::uint64_t value) { m_matchStyle = value; }
    EntityOperator getEntityOperator() const { return m_entityOperator; }
    double getBufferDistance() const { return m_bufferDistance; }
    bool getRoughPolygonOperator() const { return m_roughPolygonOperator; }
    std::uint64_t getMatchStyle() const { return m_matchStyle; }

    // ---- Results --------------------------------------------------------------------

    // First-layer ids of the result, as the run built them: a first-layer
    // id matched by several second-layer features (or, in rough mode,
    // qualified by several second layers) is listed once per match.
    StoreCore::StoreCoreVectorT<int>& getMatchResult_First() { return m_firstMatchResult; }
    // Per second layer, in the order of the second layers.
    const std::vector<StoreCore::StoreCoreVectorT<int> >& getMatchResult_Second() const { return m_secondMatchResults; }

    // ---- Running ---------------------------------------------------------------------

    // False, with the reason in StoreCore::LastError, without a first or an
    // output store, after a refused where text, or when a layer's reading
    // broke off. Without second layers, operators 1, 2 and 3 copy the first
    // layer (its selection) into the output; with them, operators 0, 1 and
    // 2 match.
    bool process();
    // Writes the result per the entity operator, each feature once (in
    // ascending id order). False, with the reason, when a copy fails.
    bool outPutMatchResult();

    // Empties the stores, the selection and the results; the entity
    // operator, buffer distance, rough flag and match style stay.
    void reset();

private:
    struct PartIndex;

    bool aggregateOperator();
    bool roughAggregateOperator();
    bool buildGeometryTree(PartIndex& index);
    bool cacMatchGeos(PartIndex& index, StoreCore::StoreCoreVectorT<int>& firstMatches,
        std::vector<StoreCore::StoreCoreVectorT<int> >& secondMatches);
    bool matchGeo(const PartIndex& index, const std::vector<std::uint64_t>& candidates,
        const Geometries::Geometry* geometry, std::uint64_t& matched) const;
    const StoreCore::StoreCoreVectorT<int>* firstSelection() const { return m_firstFilter.selection(); }

    StoreCore::DataStore* m_firstStore;
    StoreCore::DataStore* m_outputStore;
    std::vector<StoreCore::DataStore*> m_secondStores;
    EntityOperator m_entityOperator;
    double m_bufferDistance;
    StoreCore::StoreCoreVectorT<int> m_firstMatchResult;
    std::vector<StoreCore::StoreCoreVectorT<int> > m_secondMatchResults;
    RoleSelection m_firstFilter;
    bool m_roughPolygonOperator;
    std::uint64_t m_matchStyle;
    // Why the first layer's where selection could not be made; empty when
    // it could.
    std::string m_filterRefusal;
    // Whether process already copied the first layer (its selection) for a
    // run without second layers, so that operator 2's writing does not copy
    // it again.
    bool m_firstCopied;
};

} // namespace OverlayOps
} // namespace Vel
