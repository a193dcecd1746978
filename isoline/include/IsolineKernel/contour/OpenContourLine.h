#pragma once

// A contour whose two ends lie on the map frame. startNode and endNode are
// positions in the contour group's sorted list of frame crossings: walking
// counter-clockwise along the frame from the one to the other covers the
// stretch that the contour cuts off together with its descendants in the
// neighbour tree. They need not follow the line string's direction.

#include <IsolineKernel/contour/ContourLine.h>

#include <cstddef>

namespace Vel {
namespace IsolineKernel {

class OpenContourLine : public ContourLine {
public:
    OpenContourLine() = default;
    OpenContourLine(std::size_t startNode, std::size_t endNode, int lineID, double elevation, bool flag,
                    Geometries::LineString* lineString)
        : ContourLine(lineID, elevation, flag, lineString), m_startNode(startNode), m_endNode(endNode)
    {
    }
    OpenContourLine(const OpenContourLine&) = default;
    OpenContourLine& operator=(const OpenContourLine&) = default;
    ~OpenContourLine() = default;

    void setStartNode(std::size_t index) { m_startNode = index; }
    std::size_t getStartNode() const { return m_startNode; }
    void setEndNode(std::size_t index) { m_endNode = index; }
    std::size_t getEndNode() const { return m_endNode; }

private:
    std::size_t m_startNode = 0;
    std::size_t m_endNode = 0;
};

} // namespace IsolineKernel
} // namespace Vel
