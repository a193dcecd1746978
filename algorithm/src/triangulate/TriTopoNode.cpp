#include <Algorithm/triangulate/TriTopoNode.h>

#include "TriTopoSlotPool.h"

namespace Vel {
namespace Algorithm {

void* TriTopoNode::operator new(std::size_t size)
{
    static_assert(alignof(TriTopoNode) <= alignof(void*), "the storage header keeps objects word aligned");
    static_assert(sizeof(TriTopoNode) + sizeof(void*) == 128, "a pooled node's slot takes two cache lines");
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
    clearArcSpokes();
    m_attribute = -1.0;
    m_id = -1;
}

void TriTopoNode::moveLocalSpokes() const
{
    // A full local list moves because it grows: room for as many again.
    if (m_localSpokeCount != 0)
        m_arcSpokes.reserve(m_localSpokeCount == kLocalSpokes ? 2 * kLocalSpokes : m_localSpokeCount);
    for (unsigned char i = 0; i < m_localSpokeCount; ++i)
        m_arcSpokes.push_back(m_localSpokes[i]);
    m_localSpokeCount = 0;
    m_spokesInList = true;
}

void TriTopoNode::addSpokeToList(TriTopoArc* arc)
{
    moveSpokesToList();
    m_arcSpokes.push_back(arc);
}

} // namespace Algorithm
} // namespace Vel
