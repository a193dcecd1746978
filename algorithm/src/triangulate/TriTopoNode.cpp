#include <Algorithm/triangulate/TriTopoNode.h>

#include "TriTopoSlotPool.h"

#include <new>
#include <utility>

namespace Vel {
namespace Algorithm {

void* TriTopoNode::operator new(std::size_t size)
{
    static_assert(alignof(TriTopoNode) <= alignof(void*), "the storage header keeps objects word aligned");
    static_assert(sizeof(TriTopoNode) + sizeof(void*) == 112,
                  "a pooled node's slot holds no list beside the local spokes");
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
    // The list is filled first and then moved into the room of the local
    // spokes, so that a failed allocation leaves them as they were.
    AlgorithmVectorT<TriTopoArc*> list;
    if (m_localSpokeCount != 0)
        list.reserve(m_localSpokeCount == kLocalSpokes ? 2 * kLocalSpokes : m_localSpokeCount);
    for (unsigned char i = 0; i < m_localSpokeCount; ++i)
        list.push_back(m_spokes.local[i]);
    ::new (&m_spokes.list) AlgorithmVectorT<TriTopoArc*>(std::move(list));
    m_localSpokeCount = 0;
    m_spokesInList = true;
}

void TriTopoNode::addSpokeToList(TriTopoArc* arc)
{
    moveSpokesToList();
    m_spokes.list.push_back(arc);
}

} // namespace Algorithm
} // namespace Vel
