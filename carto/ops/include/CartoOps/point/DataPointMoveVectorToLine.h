#pragma once

// Move vectors from points to the lines near them: every point feature is
// copied into its result layer (point layer i into result i), and one whose
// nearest position on the lines of the line layers lies at most the move
// distance epsilon away gets the vector to it, dx and dy, in the X and Y
// move fields (added to the result as Double of width 64 when missing; an
// empty name writes that component nowhere). The position is read from the
// X and Y location fields of the point layer when both are found (Double
// values, or texts holding a decimal number; any other type gives no
// vector), else from the point geometry (the first point of a multi-point).
// The points themselves do not move. Names are UTF-8, looked up in each
// layer's code page.

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class DataPointMoveVectorToLine {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    DataPointMoveVectorToLine() = default;
    DataPointMoveVectorToLine(const DataPointMoveVectorToLine&) = delete;
    DataPointMoveVectorToLine& operator=(const DataPointMoveVectorToLine&) = delete;

    static DataPointMoveVectorToLine* create();
    // Null is fine; clears the pointer.
    static void destroy(DataPointMoveVectorToLine*& op);

    // Null layers are not added.
    void addPointDataStore(StoreCore::DataStore* store);
    void addLineDataStore(StoreCore::DataStore* store);
    void addResPointDataStore(StoreCore::DataStore* store);
    void setSrcPointDataStores(const StoreList& stores) { m_points = stores; }
    void setSrcLineDataStores(const StoreList& stores) { m_lines = stores; }
    void setResPointDataStores(const StoreList& stores) { m_results = stores; }
    StoreList& getResPointDataStores() { return m_results; }
    void setMoveDisEpsilon(double value) { m_moveDisEpsilon = value; }
    // A null name counts as empty.
    void setXMoveField(const char* name);
    void setYMoveField(const char* name);
    void setXLocationField(const char* name);
    void setYLocationField(const char* name);
    void reset();

    // False, with the reason in StoreCore::LastError, without point or line
    // layers, when the result layers are not as many as the point layers
    // (nothing is written then), or for a field or write a result refused.
    bool process();

private:
    bool processLayer(StoreCore::DataStore* points, StoreCore::DataStore*& result);

    StoreList m_points;
    StoreList m_lines;
    StoreList m_results;
    double m_moveDisEpsilon = 0.0;
    std::string m_xMoveField;
    std::string m_yMoveField;
    std::string m_xLocationField;
    std::string m_yLocationField;
};

} // namespace CartoKernel
} // namespace Vel
