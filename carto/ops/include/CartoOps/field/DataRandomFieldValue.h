#pragma once

// Mission 149: a random whole number from the lower bound up to (not
// including) the upper bound written, in place, into a field of every
// feature of a layer, no two consecutive features sharing one. A missing
// field is added as String(64) and receives the numbers as text; an
// existing one keeps its type. The numbers come from a private generator
// seeded once with a fixed seed, so runs repeat. randValue answers false,
// with the reason in StoreCore::LastError, for a missing layer, a range
// holding fewer than two whole numbers, or a refused field or update.

#include <random>
#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class DataRandomFieldValue {
public:
    static DataRandomFieldValue* create();
    // Null is fine; clears the pointer.
    static void destroy(DataRandomFieldValue*& op);

    void setOriDataStore(StoreCore::DataStore* store) { m_store = store; }
    StoreCore::DataStore* getOriDataStore() const { return m_store; }
    // Null sets the empty name (values drawn, written nowhere); UTF-8.
    void setFieldName(const char* name);
    void setMaxRandomRange(double upper) { m_upper = upper; }
    void setMinRandomRange(double lower) { m_lower = lower; }

    bool randValue();

private:
    StoreCore::DataStore* m_store = nullptr;
    std::string m_field = "RanVal";
    double m_upper = 360.0;
    double m_lower = 0.0;
    std::mt19937 m_generator{kSeed};

    static constexpr std::mt19937::result_type kSeed = 20240101u;
};

} // namespace CartoKernel
} // namespace Vel
