#pragma once

// Mission 118: clusters of nearby points replaced by one point each. Every
// point gets a square of half-side the buffer distance; points whose
// squares meet, directly or through others, form one cluster, and each
// cluster writes one point carrying the attributes of one member and, when
// a merge-info field is named, the member FIDs as text ("3,7,12", or
// "3,7,12;7" naming the chosen member with a select method other than 0).
//
// Stores are the caller's. exportResultPoint fails with the reason in
// StoreCore::LastError and prints nothing.

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PointAggregation {
public:
    PointAggregation() = default;
    PointAggregation(const PointAggregation&) = default;
    PointAggregation& operator=(const PointAggregation&) = default;

    static PointAggregation* create();
    // Null is fine; clears the pointer.
    static void destroy(PointAggregation*& op);

    // Null stores are ignored.
    void setSourceDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store);
    // The destination as a new merge-info field left it.
    StoreCore::DataStore* getDstDataStore() const { return m_destination; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    double getBufferDistance() const { return m_bufferDistance; }
    // Null reads as empty (no merge information).
    void setMergeInfoField(const char* name) { m_mergeInfoField = name != nullptr ? name : ""; }
    std::string getMergeInfoField() const { return m_mergeInfoField; }
    // 0: the first member's attributes at a point inside the merged squares;
    // otherwise the member nearest to that point gives both.
    void setSelectMethod(int method) { m_selectMethod = method; }
    int getSelectMethod() const { return m_selectMethod; }

    // Reads the source from its current position and writes one point per
    // cluster. False without a source, a destination or its schema, or when
    // the destination refuses the field or a point.
    bool exportResultPoint();

private:
    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    double m_bufferDistance = 0.0;
    std::string m_mergeInfoField;
    int m_selectMethod = 0;
};

} // namespace CartoKernel
} // namespace Vel
