/*
 * Keeps a point together with the arcs that meet it, in left, right and intersect lists, and can
 * fold one node's arcs into another. Arcs point back at their end nodes, so a merge has to change
 * both sides of the link. The node does not delete its arcs, and a copied node lists the same arcs
 * under a serial of its own.
 */
#include <Algorithm/noding/EventNode.h>

#include <Algorithm/noding/EventArc.h>

#include <iterator>

namespace Vel {
namespace Algorithm {

EventNode::EventNode() : m_serial(TopoSerial::next()) {}

EventNode::EventNode(const Geometries::Point& point) : m_point(point), m_serial(TopoSerial::next()) {}

EventNode::EventNode(const EventNode& other)
    : m_point(other.m_point), m_leftSpokes(other.m_leftSpokes), m_rightSpokes(other.m_rightSpokes),
      m_intersectSpokes(other.m_intersectSpokes), m_serial(TopoSerial::next())
{
}

EventNode& EventNode::operator=(const EventNode& other)
{
    if (this != &other) {
        m_point = other.m_point;
        m_leftSpokes = other.m_leftSpokes;
        m_rightSpokes = other.m_rightSpokes;
        m_intersectSpokes = other.m_intersectSpokes;
    }
    return *this;
}

EventNode::~EventNode() {}

EventNode* EventNode::create()
{
    return new EventNode();
}

EventNode* EventNode::create(const Geometries::Point& point)
{
    return new EventNode(point);
}

void EventNode::destroy(EventNode*& node)
{
    delete node;
    node = nullptr;
}

EventArc* EventNode::getLeftSpoke(std::uint64_t index) const
{
    return index < m_leftSpokes.size() ? m_leftSpokes[index] : nullptr;
}

EventArc* EventNode::getRightSpoke(std::uint64_t index) const
{
    return index < m_rightSpokes.size() ? m_rightSpokes[index] : nullptr;
}

EventArc* EventNode::getIntersectSpoke(std::uint64_t index) const
{
    if (index >= m_intersectSpokes.size())
        return nullptr;
    // The container is walked from its beginning, so the cost grows with the index.
    return *std::next(m_intersectSpokes.begin(), static_cast<std::ptrdiff_t>(index));
}

void EventNode::addIntersectSpoke(EventArc* arc)
{
    m_intersectSpokes.insert(arc);
}

bool EventNode::isContainIntersectArc(EventArc* arc) const
{
    return m_intersectSpokes.count(arc) != 0;
}

// False only when each list holds at most one arc and those arcs all lie on the given line. One
// left and one right spoke on it give false; two left spokes give true even if both are on it. A
// node without arcs gives false.
bool EventNode::connectDiffTopoArc(const Geometries::LineString* line) const
{
    if (m_leftSpokes.size() >= 2 || m_rightSpokes.size() >= 2 || m_intersectSpokes.size() >= 2)
        return true;
    if (!m_leftSpokes.empty() && m_leftSpokes.front()->getLineString() != line)
        return true;
    if (!m_rightSpokes.empty() && m_rightSpokes.front()->getLineString() != line)
        return true;
    if (!m_intersectSpokes.empty() && (*m_intersectSpokes.begin())->getLineString() != line)
        return true;
    return false;
}

void EventNode::addRelateArcsMaintainRelation(EventNode* other)
{
    if (other == nullptr || other == this)
        return;
    // An arc may start and end at the other node, so both ends are tested independently. An end at
    // a third node stays there.
    auto relink = [this, other](EventArc* arc) {
        if (arc->getStartEventNode() == other)
            arc->setStartEventNode(this);
        if (arc->getEndEventNode() == other)
            arc->setEndEventNode(this);
    };
    // The other node's lists are only read: it still names these arcs afterwards, though their
    // ends no longer point to it.
    for (EventArc* arc : other->m_leftSpokes) {
        m_leftSpokes.push_back(arc);
        relink(arc);
    }
    for (EventArc* arc : other->m_rightSpokes) {
        m_rightSpokes.push_back(arc);
        relink(arc);
    }
    for (EventArc* arc : other->m_intersectSpokes) {
        m_intersectSpokes.insert(arc);
        relink(arc);
    }
}

} // namespace Algorithm
} // namespace Vel
