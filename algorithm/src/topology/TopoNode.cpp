#include <Algorithm/topology/TopoNode.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoEntityPool.h>
#include <Algorithm/topology/TopoLoadSink.h>
#include <Algorithm/topology/TopoSerial.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Vel {
namespace Algorithm {

TopoNode::TopoNode() : m_point(0.0, 0.0), m_attribute(-1), m_serial(TopoSerial::next()) {}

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
    // The spokes after it move down a place in turn, the last first, and
    // the last place is dropped: a node has a few spokes (two at every
    // joint of a split), and the list's erase (as a plain loop of copies
    // would be compiled) hands even one or two to a call of memmove.
    TopoArc** spokes = m_arcSpokes.data();
    const std::size_t n = m_arcSpokes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (spokes[i] == arc) {
            TopoArc* carried = spokes[n - 1];
            for (std::size_t j = n - 1; j > i; --j)
                std::swap(carried, spokes[j - 1]);
            m_arcSpokes.pop_back();
            return;
        }
    }
}

void TopoLoadSink::loadSpokeEnds(const TopoNode* const* nodes, std::size_t n)
{
    // The nodes' spoke lists, then the spokes, each with the node it was
    // found at.
    n = std::min(n, kSpokeEndsNodesMost);
    const TopoArc* const* lists[kSpokeEndsNodesMost];
    std::size_t counts[kSpokeEndsNodesMost];
    for (std::size_t k = 0; k < n; ++k) {
        counts[k] = nodes[k] != nullptr ? nodes[k]->getArcSpokeSize() : 0;
        lists[k] = counts[k] != 0 ? nodes[k]->getArcSpokes().data() : nullptr;
    }
    const TopoArc* spokes[kSpokeEndsMost];
    const TopoNode* at[kSpokeEndsMost];
    std::size_t count = 0;
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t i = 0; i < counts[k] && count < kSpokeEndsMost; ++i) {
            at[count] = nodes[k];
            spokes[count++] = lists[k][i];
        }
    // Their lines and the ends they leave the node at.
    const Geometries::LineString* lines[kSpokeEndsMost];
    bool fromStart[kSpokeEndsMost];
    bool fromEnd[kSpokeEndsMost];
    for (std::size_t i = 0; i < count; ++i) {
        const TopoArc* spoke = spokes[i];
        lines[i] = spoke == nullptr ? nullptr : spoke->getLineString();
        fromStart[i] = spoke != nullptr && spoke->getStartNode() == at[i];
        fromEnd[i] = spoke != nullptr && spoke->getEndNode() == at[i];
    }
    // The vertices next to the node.
    const Geometries::Point* vertices[kSpokeEndsMost];
    std::size_t vertexCounts[kSpokeEndsMost];
    for (std::size_t i = 0; i < count; ++i) {
        vertexCounts[i] = lines[i] != nullptr ? lines[i]->getPointsCount() : 0;
        vertices[i] = vertexCounts[i] != 0 ? &lines[i]->getPoint(0) : nullptr;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (vertices[i] == nullptr)
            continue;
        const std::size_t last = vertexCounts[i] - 1;
        const std::size_t second = std::min<std::size_t>(1, last);
        if (fromStart[i] || !fromEnd[i]) {
            load(vertices[i]);
            load(vertices[i] + second);
        }
        if (fromEnd[i] || !fromStart[i]) {
            load(vertices[i] + last);
            load(vertices[i] + (last - second));
        }
    }
}

} // namespace Algorithm
} // namespace Vel
