#pragma once

// Mission 161: road bridges selected by size without a topology. Every
// bridge feature is split into its single lines and polygons; a part whose
// measure (a polygon's area, a line's length) reaches both limits that are
// positive is written as a copy of its feature carrying that part, into the
// result layer paired with the feature's layer. Points and other kinds are
// never written. Features are written in (layer, FID, part) order.
//
// Stores are the caller's. Failures answer false with the reason in
// StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <map>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class RoadBridgeSelection {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    RoadBridgeSelection() = default;
    virtual ~RoadBridgeSelection() = default;
    RoadBridgeSelection(const RoadBridgeSelection&) = delete;
    RoadBridgeSelection& operator=(const RoadBridgeSelection&) = delete;

    static RoadBridgeSelection* create();
    static void destroy(RoadBridgeSelection*& op);

    // Null passed over.
    void addOriginDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    // The only features of the store to read; a null store or an empty
    // list changes nothing, so a store without ids is read whole.
    void addSelections(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    // The features matching the where text; one matching nothing registers
    // no selection.
    void addSelections(StoreCore::DataStore* store, const char* where);
    void setLimitLength(double value) { m_limitLength = value; }
    void setLimtArea(double value) { m_limitArea = value; }
    // Kept for the mission's parameter: a part is selected by its own
    // measure whatever the search square round it holds.
    void setBufferDis(double value) { m_bufferDistance = value; }
    double getBufferDis() const { return m_bufferDistance; }

    // False, writing nothing, without origin or result stores or with fewer
    // result stores than origin stores; false when an insert is refused;
    // true otherwise, also when nothing was selected.
    bool exportResultData();
    // The result list emptied.
    void reset() { m_resultStores.clear(); }

private:
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>> m_selections;
    StoreList m_originStores;
    StoreList m_resultStores;
    double m_limitLength = 0.0;
    double m_limitArea = 0.0;
    double m_bufferDistance = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
