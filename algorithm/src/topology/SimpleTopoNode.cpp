/*
 * Builds, copies and frees topology nodes on the heap; what create or clone returns is the
 * caller's to release, for which destroy also clears the pointer.
 */
#include <Algorithm/topology/SimpleTopoNode.h>

namespace Vel {
namespace Algorithm {

SimpleTopoNode::SimpleTopoNode()
    : TopoNode(), m_id(-1), m_layerId(-1), m_relateArc(nullptr), m_relatePolygon(nullptr)
{
}

// Only the low 32 bits of the attribute survive: 0x100000005 is stored as 5, 0xFFFFFFFF as -1.
SimpleTopoNode::SimpleTopoNode(const Geometries::Point& point, std::uint64_t attribute, int id,
                               int layerId)
    : TopoNode(point, static_cast<int>(static_cast<std::uint32_t>(attribute & 0xFFFFFFFFu))),
      m_id(id), m_layerId(layerId), m_relateArc(nullptr), m_relatePolygon(nullptr)
{
}

SimpleTopoNode::~SimpleTopoNode() {}

SimpleTopoNode* SimpleTopoNode::clone() const
{
    SimpleTopoNode* copy = new SimpleTopoNode(m_point, 0, m_id, m_layerId);
    // Copied directly, bypassing the constructor's narrowing.
    copy->m_attribute = m_attribute;
    // The clone refers to the same arc, not a duplicate.
    copy->m_relateArc = m_relateArc;
    copy->m_relatePolygon = m_relatePolygon;
    copy->m_arcSpokes = m_arcSpokes;
    return copy;
}

SimpleTopoNode* SimpleTopoNode::create(const Geometries::Point& point, std::uint64_t attribute, int id,
                                       int layerId)
{
    return new SimpleTopoNode(point, attribute, id, layerId);
}

void SimpleTopoNode::destroy(SimpleTopoNode*& node)
{
    // Null is harmless here.
    delete node;
    node = nullptr;
}

} // namespace Algorithm
} // namespace Vel
