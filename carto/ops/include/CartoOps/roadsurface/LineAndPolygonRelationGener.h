#pragma once

// Settings of a line-and-polygon relation: an area threshold and a buffer
// distance, beside three lists a caller may fill. Nothing in the library
// runs on them; the class is offered as it stands. Copies and assignments
// copy the lists (the pointers, not what they point to) and both numbers.

#include <vector>

namespace Vel {
namespace CartoKernel {

class LineAndPolygonRelationGener {
public:
    LineAndPolygonRelationGener() = default;
    LineAndPolygonRelationGener(const LineAndPolygonRelationGener&) = default;
    LineAndPolygonRelationGener& operator=(const LineAndPolygonRelationGener&) = default;

    void setAreaThreshold(double value) { m_areaThreshold = value; }
    double getAreaThreshold() const { return m_areaThreshold; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    double getBufferDistance() const { return m_bufferDistance; }

    // The three lists hold whatever the caller puts there; they are never
    // dereferenced here.
    std::vector<void*>& firstList() { return m_first; }
    std::vector<void*>& secondList() { return m_second; }
    std::vector<void*>& thirdList() { return m_third; }

private:
    std::vector<void*> m_first;
    std::vector<void*> m_second;
    std::vector<void*> m_third;
    double m_areaThreshold = 0.0;
    double m_bufferDistance = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
