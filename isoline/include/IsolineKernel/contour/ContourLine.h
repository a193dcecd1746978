#pragma once

// One contour of a contour layer: its line ID (the feature id it was read
// under), its elevation, a marker for the record's users and its geometry.
// The record never owns the line string: the contour group that made it
// does.

#include <Geometries/LineString.h>

namespace Vel {
namespace IsolineKernel {

class ContourLine {
public:
    ContourLine() = default;
    ContourLine(int lineID, double elevation, bool flag, Geometries::LineString* lineString)
        : m_lineID(lineID), m_elevation(elevation), m_flag(flag), m_lineString(lineString)
    {
    }
    ContourLine(const ContourLine&) = default;
    ContourLine& operator=(const ContourLine&) = default;
    ~ContourLine() = default;

    void setLineID(int lineID) { m_lineID = lineID; }
    int getLineID() const { return m_lineID; }
    void setElevation(double elevation) { m_elevation = elevation; }
    double getElevation() const { return m_elevation; }
    void setFlag(bool flag) { m_flag = flag; }
    bool getFlag() const { return m_flag; }
    void setLineString(Geometries::LineString* lineString) { m_lineString = lineString; }
    const Geometries::LineString* getLineString() const { return m_lineString; }
    Geometries::LineString* getLineString() { return m_lineString; }

    // A contour whose line string is not closed has both ends on the map
    // frame and is stored as an OpenContourLine.
    bool isOpen() const { return m_lineString != nullptr && !m_lineString->isClosed(); }

private:
    int m_lineID = -1;
    double m_elevation = -1.0;
    bool m_flag = false;
    Geometries::LineString* m_lineString = nullptr;
};

} // namespace IsolineKernel
} // namespace Vel
