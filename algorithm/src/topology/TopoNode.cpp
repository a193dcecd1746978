#include <Algorithm/topology/TopoNode.h>

#include <Algorithm/topology/TopoEntityPool.h>
#include <Algorithm/topology/TopoSerial.h>

namespace Vel {
namespace Algorithm {

TopoNode::TopoNode() : m_point(0.0, 0.0), m_attribute(-1), m_serial(TopoSerial::next()) {}

TopoNode::TopoNode(const Geometries::Point& point, int attribute)
    : m_point(point.getX(), point.getY()), m_attribute(attribute), m_serial(TopoSerial::next())
{
}

TopoNode::TopoNode(TopoNode& from, Relocation)
    : m_point(from.m_point), m_attribute(from.m_attribute), m_batch(from.m_batch),
      m_arcSpokes(std::move(from.m_arcSpokes)), m_serial(from.m_serial), m_indexRect(from.m_indexRect),
      m_listSlot(from.m_listSlot)
{
}

TopoNode::~TopoNode() {}

TopoNode* TopoNode::clone() const
{
    TopoNode* copy = new TopoNode(m_point, m_attribute);
    copy->m_arcSpokes = m_arcSpokes;
    return copy;
}

// Slots keep objects aligned to 8 bytes.
static_assert(alignof(TopoNode) <= 8, "a pool slot fits the alignment");
static_assert(sizeof(TopoNode) <= 112, "a node fits a 120-byte slot of the entity pool");

void* TopoNode::operator new(std::size_t size)
{
    return TopoEntityPool::allocateUnpooled(size);
}

void* TopoNode::operator new(std::size_t size, TopoEntityPool& pool)
{
    return pool.allocate(size);
}

void TopoNode::operator delete(void* node) noexcept
{
    TopoEntityPool::release(node);
}

void TopoNode::operator delete(void* node, TopoEntityPool&) noexcept
{
    TopoEntityPool::release(node);
}

TopoNode* TopoNode::createTopoNode(const Geometries::Point& point, int attribute)
{
    return new TopoNode(point, attribute);
}

void TopoNode::destroyTopoNode(TopoNode*& node)
{
    delete node;
    node = nullptr;
}

void TopoNode::setPoint(const Geometries::Point& point)
{
    m_point.setX(point.getX());
    m_point.setY(point.getY());
}

void TopoNode::removeArcSpoke(TopoArc* arc)
{
    for (auto it = m_arcSpokes.begin(); it != m_arcSpokes.end(); ++it) {
        if (*it == arc) {
            m_arcSpokes.erase(it);
            return;
        }
    }
}

} // namespace Algorithm
} // namespace Vel
