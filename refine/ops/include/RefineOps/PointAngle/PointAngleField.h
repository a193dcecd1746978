#pragma once

// How point angles reach their field: a direction (radians, counter-
// clockwise from +x) turned into the written value (clockwise, degrees or
// radians, kept in its angle area, the add angle added, brought into range
// once), and the angle field of an output prepared once (made as a String
// 64 wide when missing) and filled with the shortest number text in the
// field's own type.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

struct PointAngleSettings {
    bool degrees = true;
    // Radians; a direction outside [start, end] is turned by pi when the
    // range is usable (start 0 or more, start < end < 2 pi).
    double areaStart = -1.0;
    double areaEnd = -1.0;
    // Radians, added to the written value.
    double addAngle = 0.0;
    // Clockwise from +x (2 pi minus the direction), or the direction itself.
    bool clockwise = true;
};

// The value written for the direction: in [0, 360] (degrees) or [0, 2 pi];
// a direction of exactly 0 gives the full turn when clockwise.
double pointAngleValue(double direction, const PointAngleSettings& settings);

class PointAngleField {
public:
    // The field's index in output (-1 for no name), made when missing;
    // output and the entries of roleList follow a replaced layer object.
    // False with the reason in LastError when it can neither be found nor
    // made.
    bool prepare(StoreCore::DataStore*& output, const char* utf8Name,
                 StoreCore::StoreCoreVectorT<StoreCore::DataStore*>* roleList);
    int index() const { return m_index; }
    // Stores the value's text in the feature (added or changed); nothing
    // without a field.
    void write(StoreCore::Feature& feature, double value) const;

private:
    int m_index = -1;
    StoreCore::DataType m_type = StoreCore::DataType_String;
};

} // namespace RefineOps
} // namespace Vel
