/*
 * Keeps the children of a node ordered by the start index of their bends and can hand the whole
 * list over, leaving the node childless.
 */
#include <CartoKernel/line/LineStringStructureNode.h>

#include <CartoKernel/line/LineStringBend.h>

namespace Vel {
namespace CartoKernel {

LineStringStructureNode::LineStringStructureNode(Bend* data, LineStringStructureNode* parent)
    : m_data(data), m_parent(parent)
{
}

void LineStringStructureNode::addChildren(LineStringStructureNode* child)
{
    if (child == nullptr)
        return;
    // Equal starts go after those already present. The child's parent link is not set here.
    const std::uint64_t start = child->m_data != nullptr ? child->m_data->startIndex : 0;
    auto position = m_children.begin();
    while (position != m_children.end() && ((*position)->m_data == nullptr || (*position)->m_data->startIndex <= start))
        ++position;
    m_children.insert(position, child);
}

std::vector<LineStringStructureNode*> LineStringStructureNode::takeChildren()
{
    std::vector<LineStringStructureNode*> children;
    children.swap(m_children);
    return children;
}

} // namespace CartoKernel
} // namespace Vel
