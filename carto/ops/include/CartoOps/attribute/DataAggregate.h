#pragma once

// Appends the features of a source layer to a destination layer: each
// source feature with a geometry becomes a new destination feature holding
// a copy of its geometry, the value of source field j in destination field
// j for every pair of the two name lists, and the destination's defaults
// elsewhere. With a key pair only the source features whose key value the
// destination does not hold yet are appended.
//
// Names are UTF-8. An empty name keeps its slot so that the later names
// stay paired; a pair with an empty name, or a name missing from its
// layer's schema, copies nothing. A null source value leaves the
// destination's default. The stores are borrowed; exportResult stops at the
// first refused insert and leaves the reason in StoreCore::LastError.

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class DataAggregate {
public:
    DataAggregate() = default;
    DataAggregate(const DataAggregate&) = default;
    DataAggregate& operator=(const DataAggregate&) = default;
    ~DataAggregate() = default;

    static DataAggregate* create();
    static void destroy(DataAggregate*& aggregate);

    // A null store leaves the one set before.
    void setSrcDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store);
    void addSrcField(std::string name) { m_srcFields.push_back(std::move(name)); }
    void addDstField(std::string name) { m_dstFields.push_back(std::move(name)); }
    // The pair whose fields are the keys; -1 for none.
    void setPrimaryFieldIndex(int index) { m_primaryFieldIndex = index; }

    void exportResult();

private:
    bool selectNewKeys(std::vector<int>& fids) const;
    bool appendSelection(const std::vector<int>* fids) const;

    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    std::vector<std::string> m_srcFields;
    std::vector<std::string> m_dstFields;
    int m_primaryFieldIndex = -1;
};

} // namespace CartoKernel
} // namespace Vel
