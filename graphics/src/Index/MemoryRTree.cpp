/*
 * Keeps untyped payload pointers in a two-dimensional R-tree keyed by envelope. Each operation
 * first turns its envelope into a pair of corner arrays, x before y, which is the form the tree
 * takes.
 */
#include <GraphicsKit/Index/MemoryRTree.h>

#include <Algorithm/index/RTree.h>

namespace Vel {
namespace GraphicsKit {

// Defined here so that users of the class need not see the tree template.
struct MemoryRTree::Tree {
    Algorithm::RTree<void*, double, 2, double, 8, 4> rtree;
};

namespace {

void memoryRTreeCorners(const Geometries::Envelope& envelope, double min[2], double max[2])
{
    min[0] = envelope.getMinX();
    min[1] = envelope.getMinY();
    max[0] = envelope.getMaxX();
    max[1] = envelope.getMaxY();
}

} // namespace

MemoryRTree::MemoryRTree() : m_tree(new Tree()) {}

MemoryRTree::~MemoryRTree() = default;

MemoryRTree* MemoryRTree::create()
{
    return new MemoryRTree();
}

void MemoryRTree::destroy(MemoryRTree* index)
{
    delete index;
}

void MemoryRTree::insert(const Geometries::Envelope& envelope, void* payload)
{
    double min[2], max[2];
    memoryRTreeCorners(envelope, min, max);
    m_tree->rtree.insertRect(min, max, payload);
}

void MemoryRTree::remove(const Geometries::Envelope& envelope, void* payload)
{
    double min[2], max[2];
    memoryRTreeCorners(envelope, min, max);
    // The tree gets both the rectangle and the payload to find the entry, so pass the envelope
    // used at insertion.
    m_tree->rtree.removeRect(min, max, payload);
}

void MemoryRTree::clear()
{
    m_tree->rtree.removeAll();
}

bool MemoryRTree::search(const Geometries::Envelope& envelope, std::vector<void*>& found) const
{
    // Results of an earlier search are dropped, so one vector can be reused between calls.
    found.clear();
    double min[2], max[2];
    memoryRTreeCorners(envelope, min, max);
    m_tree->rtree.searchRect(min, max, found);
    return !found.empty();
}

} // namespace GraphicsKit
} // namespace Vel
