#pragma once

// One segment of an input line of the scan-line intersector, oriented left
// to right: its start node has the smaller x (or, on equal x, the smaller
// y). It refers to its line and nodes and owns none of them.

#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class EventNode;

class EventArc {
public:
    EventArc();
    EventArc(Geometries::LineString* line, EventNode* start, EventNode* end, std::uint64_t index, bool reverse);
    // Copies share the line and nodes; the copy takes a serial number of its own.
    EventArc(const EventArc& other);
    EventArc& operator=(const EventArc& other);
    ~EventArc();

    static EventArc* create();
    static EventArc* create(Geometries::LineString* line, EventNode* start, EventNode* end, std::uint64_t index,
                            bool reverse);
    static void destroy(EventArc*& arc);

    Geometries::LineString* getLineString() const { return m_line; }
    void setLineString(Geometries::LineString* line) { m_line = line; }
    // Segment j of the line joins its vertices j and j + 1.
    std::uint64_t getIndexOnArc() const { return m_index; }
    void setIndexOnArc(std::uint64_t index) { m_index = index; }
    EventNode* getStartEventNode() const { return m_start; }
    void setStartEventNode(EventNode* node) { m_start = node; }
    EventNode* getEndEventNode() const { return m_end; }
    void setEndEventNode(EventNode* node) { m_end = node; }
    const Geometries::Point& getStartPoint() const;
    const Geometries::Point& getEndPoint() const;
    // True when the line runs from the end node to the start node.
    bool getStartEndReverse() const { return m_reverse; }
    void setStartEndReverse(bool reverse) { m_reverse = reverse; }

    std::uint64_t getIntersectNodeCount() const { return m_intersectNodes.size(); }
    // Null when the index is out of range.
    EventNode* getIntersectNode(std::uint64_t index) const;

    void reset();

    std::uint64_t getSerial() const { return m_serial; }

private:
    Geometries::LineString* m_line;
    std::uint64_t m_index;
    bool m_reverse;
    EventNode* m_start;
    EventNode* m_end;
    std::vector<EventNode*> m_intersectNodes;
    std::uint64_t m_serial;
};

} // namespace Algorithm
} // namespace Vel
