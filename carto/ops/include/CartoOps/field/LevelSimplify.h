#pragma once

// Mission 174: a numeric level field regrouped into fewer levels. The value
// range is cut at rising breaks (equal intervals of the field's maximum,
// or the caller's), and every source feature with a geometry is written to
// the destination layer with the number of the interval its value falls
// in plus the start level. Negative values, and values that read as no
// number, are written unchanged. Failures answer false with their reason
// in StoreCore::LastError before anything is written; the source layer is
// never changed.

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class LevelSimplify {
public:
    static LevelSimplify* create();
    // Null is fine; clears the pointer.
    static void destroy(LevelSimplify*& op);

    // Null ignored.
    void setSrcDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store);
    // Null ignored; UTF-8.
    void setFieldName(const char* name);
    // 0 ignored.
    void setStartLevel(double level);
    void setLevelGroup(std::vector<double> breaks);
    const std::vector<double>& getLevelGroup() const { return m_breaks; }

    // The largest level value of the field at that index over the source
    // features with a geometry, at least -1; -1 for a negative index or an
    // empty layer.
    double findMax(int fieldIndex);
    // Method 1: count equal intervals of the truncated maximum.
    bool simplifyLevelProcess(int method, int count);
    // Method 2: the given breaks.
    bool simplifyLevelProcess(int method, std::vector<double> breaks);
    bool classifyLevel();

private:
    int fieldIndex() const;
    // The truncated maximum in largest; false when it is below count.
    bool countFits(size_t count, long& largest);

    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    std::string m_field;
    double m_startLevel = 0;
    std::vector<double> m_breaks;
};

} // namespace CartoKernel
} // namespace Vel
