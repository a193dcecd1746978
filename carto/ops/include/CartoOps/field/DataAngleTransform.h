#pragma once

// The angle-transform mission: an angle field of every feature (or of the
// selected features) of each layer rewritten in place: subtracted from the
// minuend, or reduced by the subtractor, or raised by the addend (the first
// constant that is not 0), wrapped once into one turn, and converted
// between degrees and radians. A missing field is added as String(64) and
// receives the values as texts. Selections belong to a layer's position in
// the source list, so a layer a field insertion replaces keeps its own; a
// condition that selects nothing leaves its layer unchanged. Empty values
// stay empty. process answers false, with the reason in
// StoreCore::LastError, without layers or when a layer failed; the others
// are still treated.

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class DataAngleTransform {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    static DataAngleTransform* create();
    // Null is fine; clears the pointer.
    static void destroy(DataAngleTransform*& op);

    // Null ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    StoreList& getSrsDataStores() { return m_sources; }
    // Empties the layer list; selections and parameters stay.
    void reset();
    // Nothing for a layer not in the list or an empty id list.
    void addSrsDataStoreSelection(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& ids);
    // The features meeting the attribute condition; when none does, the
    // layer is marked to be left unchanged.
    void addSrsDataStoreSelection(StoreCore::DataStore* store, const char* condition);

    // Null sets the empty name; UTF-8.
    void setAngleField(const char* name);
    void setMinuend(double value) { m_minuend = value; }
    void setSubtractor(double value) { m_subtractor = value; }
    void setAddend(double value) { m_addend = value; }
    // Bit 0 converts degrees to radians, else bit 1 radians to degrees.
    void setRadianAngleMode(unsigned char mode) { m_mode = mode; }
    // True when the values are degrees.
    void setAngleUnit(bool degrees) { m_degrees = degrees; }

    bool process();

private:
    bool transformLayer(size_t position);
    double transform(double value) const;
    int positionOf(const StoreCore::DataStore* store) const;

    StoreList m_sources;
    // By list position; an empty selection leaves the layer unchanged.
    std::map<size_t, StoreCore::StoreCoreVectorT<int>> m_selections;
    std::string m_field;
    double m_minuend = 0;
    double m_subtractor = 0;
    double m_addend = 0;
    unsigned char m_mode = 0;
    bool m_degrees = true;
};

} // namespace CartoKernel
} // namespace Vel
