/*
 * Gives a triangle side its storage, its ends and its cached length. Objects come from
 * TriTopoSlotPool through the class's own new and delete, which create, clone and destroy go
 * through. Setting either end measures the length again, so it becomes valid once both ends are
 * present, in whichever order they are set.
 */
#include <Algorithm/triangulate/TriTopoArc.h>

#include "TriTopoSlotPool.h"

#include <Algorithm/triangulate/TriTopoNode.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Algorithm {

void* TriTopoArc::operator new(std::size_t size)
{
    static_assert(alignof(TriTopoArc) <= alignof(void*), "the storage header keeps objects word aligned");
    return TriTopoSlotPool::allocateHeap(size);
}

void TriTopoArc::operator delete(void* object) noexcept
{
    TriTopoSlotPool::release(object);
}

TriTopoArc* TriTopoArc::create()
{
    return new TriTopoArc();
}

void TriTopoArc::destroy(TriTopoArc*& arc)
{
    delete arc;
    arc = nullptr;
}

TriTopoArc* TriTopoArc::clone() const
{
    TriTopoArc* arc = new TriTopoArc(*this);
    // Zeroed first because updateLength writes nothing while an end is missing; such a copy then
    // has length 0.
    arc->m_arcLength = 0.0;
    arc->updateLength();
    return arc;
}

void TriTopoArc::reset()
{
    // The nodes and polygons are only let go of here, not deleted.
    m_startNode = nullptr;
    m_endNode = nullptr;
    m_leftPolygon = nullptr;
    m_rightPolygon = nullptr;
    m_attribute = 0.0;
    m_arcLength = 0.0;
    m_id = -1;
    m_type = 0;
}

void TriTopoArc::setStartNode(TriTopoNode* node)
{
    m_startNode = node;
    updateLength();
}

void TriTopoArc::setEndNode(TriTopoNode* node)
{
    m_endNode = node;
    updateLength();
}

void TriTopoArc::updateLength()
{
    if (m_startNode && m_endNode)
        m_arcLength = Geometries::Point::Distance(m_startNode->getPoint(), m_endNode->getPoint(), true);
}

Geometries::Envelope TriTopoArc::getEnvelope() const
{
    // With one end set the envelope is that single point; with none it stays as constructed.
    Geometries::Envelope envelope;
    if (m_startNode)
        envelope.expandToInclude(m_startNode->getPoint());
    if (m_endNode)
        envelope.expandToInclude(m_endNode->getPoint());
    return envelope;
}

} // namespace Algorithm
} // namespace Vel
