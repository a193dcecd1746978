#pragma once

// The line-direction mission: every line string of the main layer (lines,
// parts of multi-lines, polygon rings) is written to the output as its own
// feature, with its feature's attributes, reversed when the reference
// geometry nearest its first vertex lies on the chosen side of its first
// segment (left with the flag set, right with it clear). A line whose first
// vertex has no reference within the maximum distance, one with a single
// vertex, and one whose nearest reference lies on the line through its
// first segment keep their direction. Without reference layers every line
// string is reversed. The main layer is read from its first feature
// whatever the caller read before. No layer is owned.

#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class LineReverse {
public:
    LineReverse() = default;
    LineReverse(const LineReverse&) = default;
    LineReverse& operator=(const LineReverse&) = default;

    static LineReverse* create();
    // Null is fine; clears the pointer.
    static void destroy(LineReverse*& op);

    void setMainLine(StoreCore::DataStore* store) { m_mainLine = store; }
    // Null layers are ignored.
    void addRefLine(StoreCore::DataStore* store);
    void setOutputMainLine(StoreCore::DataStore* store);
    void setIsLeftReverse(bool value) { m_isLeftReverse = value; }
    bool getIsLeftReverse() const { return m_isLeftReverse; }
    void setMaxDistance(double value) { m_maxDistance = value; }
    double getMaxDistance() const { return m_maxDistance; }

    // False, with the reason in StoreCore::LastError, for a missing main or
    // output layer, a main layer without schema or a write the output
    // refused.
    bool reverseLine();

private:
    bool reverseLine(const Geometries::LineString* line, const StoreCore::Feature* feature);

    StoreCore::DataStore* m_mainLine = nullptr;
    std::vector<StoreCore::DataStore*> m_refLines;
    StoreCore::DataStore* m_outputMainLine = nullptr;
    bool m_isLeftReverse = true;
    double m_maxDistance = 20.0;
};

} // namespace CartoKernel
} // namespace Vel
