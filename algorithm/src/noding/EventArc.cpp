/*
 * Builds, copies and frees arcs that tie an index on a line string to a start node, an end node
 * and a list of intersect nodes. An arc deletes neither its line nor its nodes, so these must
 * outlive its use. Each constructor draws a new serial, so a copy shares the pointers but not the
 * serial.
 */
#include <Algorithm/noding/EventArc.h>

#include <Algorithm/noding/EventNode.h>

namespace Vel {
namespace Algorithm {

EventArc::EventArc()
    : m_line(nullptr), m_index(0), m_reverse(false), m_start(nullptr), m_end(nullptr), m_serial(TopoSerial::next())
{
}

EventArc::EventArc(Geometries::LineString* line, EventNode* start, EventNode* end, std::uint64_t index,
                   bool reverse)
    : m_line(line), m_index(index), m_reverse(reverse), m_start(start), m_end(end), m_serial(TopoSerial::next())
{
}

EventArc::EventArc(const EventArc& other)
    : m_line(other.m_line), m_index(other.m_index), m_reverse(other.m_reverse), m_start(other.m_start),
      m_end(other.m_end), m_intersectNodes(other.m_intersectNodes), m_serial(TopoSerial::next())
{
}

// Copies all but the serial: the target keeps the one it drew when it was built.
EventArc& EventArc::operator=(const EventArc& other)
{
    if (this != &other) {
        m_line = other.m_line;
        m_index = other.m_index;
        m_reverse = other.m_reverse;
        m_start = other.m_start;
        m_end = other.m_end;
        m_intersectNodes = other.m_intersectNodes;
    }
    return *this;
}

EventArc::~EventArc() {}

EventArc* EventArc::create()
{
    return new EventArc();
}

EventArc* EventArc::create(Geometries::LineString* line, EventNode* start, EventNode* end, std::uint64_t index,
                           bool reverse)
{
    return new EventArc(line, start, end, index, reverse);
}

void EventArc::destroy(EventArc*& arc)
{
    delete arc;
    arc = nullptr;
}

// Needs a start node: after the default constructor or reset() there is none to read.
const Geometries::Point& EventArc::getStartPoint() const
{
    return m_start->getPoint();
}

const Geometries::Point& EventArc::getEndPoint() const
{
    return m_end->getPoint();
}

EventNode* EventArc::getIntersectNode(std::uint64_t index) const
{
    return index < m_intersectNodes.size() ? m_intersectNodes[index] : nullptr;
}

// Keeps the serial, and leaves the nodes' own spoke lists as they are.
void EventArc::reset()
{
    m_line = nullptr;
    m_index = 0;
    m_reverse = false;
    m_start = nullptr;
    m_end = nullptr;
    m_intersectNodes.clear();
}

} // namespace Algorithm
} // namespace Vel
