#include <Algorithm/triangulate/TriTopoNode.h>

namespace Vel {
namespace Algorithm {

TriTopoNode::TriTopoNode() : m_point(), m_id(-1), m_attribute(-1.0) {}

TriTopoNode::TriTopoNode(const Geometries::Point& point)
    : m_point(point.getX(), point.getY()), m_id(-1), m_attribute(-1.0)
{
}

TriTopoNode::~TriTopoNode() {}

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
