#include <Algorithm/triangulate/TriTopoNode.h>

#include "TriTopoSlotPool.h"

namespace Vel {
namespace Algorithm {

TriTopoNode::TriTopoNode() : m_point(), m_id(-1), m_attribute(-1.0) {}

TriTopoNode::TriTopoNode(const Geometries::Point& point)
    : m_point(point.getX(), point.getY()), m_id(-1), m_attribute(-1.0)
{
}

TriTopoNode::~TriTopoNode() {}

void* TriTopoNode::operator new(std::size_t size)
{
    static_assert(alignof(TriTopoNode) <= alignof(void*), "the storage header keeps objects word aligned");
    return TriTopoSlotPool::allocateHeap(size);
}

void TriTopoNode::operator delete(void* object) noexcept
{
    TriTopoSlotPool::release(object);
}

TriTopoNode* TriTopoNode::create()
{
    return new TriTopoNode();
}

void TriTopoNode::destroy(TriTopoNode*& node)
{
    delete node;
    node = nullptr;
}

TriTopoNode* TriTopoNode::clone() const
{
    return new TriTopoNode(*this);
}

void TriTopoNode::reset()
{
    m_arcSpokes.clear();
    m_attribute = -1.0;
    m_id = -1;
}

} // namespace Algorithm
} // namespace Vel
