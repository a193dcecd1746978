#pragma once

// Mission 216: from every vertex of every feature a two-point line of the
// line length drawn in the direction of the feature's angle attribute,
// written with the feature's attributes to the output layer (output i for
// source i, the last output for the sources beyond the list). Angles are
// clockwise from +x by default; mode bit 1 reads them as azimuths,
// clockwise from +y. An angle still outside one turn after one wrap, or a
// text that reads as no number, writes nothing for its feature. process
// answers false, with the reason in StoreCore::LastError, for missing
// settings, when no layer had the angle field, or when an output refused a
// line.

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class DataDirectionLine {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    static DataDirectionLine* create();
    // Null is fine; clears the pointer.
    static void destroy(DataDirectionLine*& op);

    // Null ignored.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    // Empties both layer lists.
    void reset();

    // Null reads as empty; UTF-8.
    void setAngleField(const char* name);
    void setAngleDegreeMeasure(bool degrees) { m_degrees = degrees; }
    void setClockwiseAngle(bool clockwise) { m_clockwise = clockwise; }
    // In the unit of the angle field.
    void setAddAngle(double angle) { m_addAngle = angle; }
    // The line length, in data units.
    void setDistanceEpsilon(double length) { m_length = length; }
    void setMode(unsigned char mode) { m_mode = mode; }

    bool process();

private:
    bool drawLayer(StoreCore::DataStore* source, StoreCore::DataStore* output, int key);

    StoreList m_sources;
    StoreList m_outputs;
    std::string m_field;
    bool m_degrees = true;
    bool m_clockwise = true;
    double m_addAngle = 0;
    double m_length = 0;
    unsigned char m_mode = 0;
};

} // namespace CartoKernel
} // namespace Vel
