#pragma once

// The shared core of the vertex and segment indexes: one R-tree of item ids,
// the item entries (vertex index, line string) addressed by id, the line
// owners and the IDs of the owners. The two indexes differ only in what an
// item of a line string is.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace CartoKernel {

// The R-tree of the items. Each entry holds its item id in the low bits
// and, for a segment, in the top three bits how the segment lies in the
// entry's rectangle (the tag of LineItemIndexRecord), so that a search can
// test a candidate segment without reading its line.
class LineItemTree : public Algorithm::RTree<unsigned long long> {
public:
    // Calls visit(rect, value) for each entry whose rectangle meets the
    // window, in the order searchRect lists them.
    template <class Visit>
    void visitHits(const Algorithm::RTreeRect& window, Visit& visit) const
    {
        visitNode(m_rootNode, window, visit);
    }

private:
    template <class Visit>
    static void visitNode(const Node* node, const Algorithm::RTreeRect& window, Visit& visit)
    {
        for (int i = 0; i < node->m_count; ++i) {
            const Branch& branch = node->m_branch[i];
            if (!Algorithm::RTreeMeasure::overlap(window, branch.m_rect))
                continue;
            if (node->isInternal())
                visitNode(branch.m_child, window, visit);
            else
                visit(branch.m_rect, branch.m_data);
        }
    }
};

class LineItemIndexRecord {
public:
    typedef unsigned long long ItemId;
    typedef Algorithm::AlgorithmVectorT<ItemId> ItemList;
    enum class ItemKind { Vertex, Segment };

    explicit LineItemIndexRecord(ItemKind kind) : m_kind(kind) {}

    // Adds the vertices or segments of the line; nothing for null.
    void addLine(Geometries::LineString* line);
    // Adds the items of every line part of the geometry (lines, then the
    // rings of each polygon, exterior first) and records it as their owner.
    void addGeometry(Geometries::Geometry* geometry);
    void addGeometry(Geometries::Geometry* geometry, int featureId, int layerId);
    // Replaces the contents by the items of the geometries (nulls passed
    // over), packed into the tree at once: the entries, ids and owners are
    // those that the reset and addGeometry in list order leave; only the
    // tree's shape, and thus the order of hits, differs.
    void loadGeometries(const std::vector<Geometries::Geometry*>& geometries);
    // Empties the tree (one empty leaf), the entries, the owners and IDs.
    void resetPointSegmentIndex();

    bool search(const Geometries::Envelope& envelope, ItemList& out);
    // Ids of the hits that pass keep(id, rect, tag), in R-tree order: rect
    // is the item's rectangle, tag its segment tag.
    template <class Keep>
    bool search(const Geometries::Envelope& envelope, ItemList& out, Keep keep);

    // How a segment from a to b lies in its rectangle: bit 0 set when a is
    // on the rectangle's right side (b on its left), bit 1 when a is on its
    // top, bit 2 (ReadLine) when the rectangle does not give the two points
    // back exactly (a NaN, or zeros of both signs on one axis) and the
    // segment must be read from its line. Vertices have tag 0.
    enum : unsigned { FromRight = 1u, FromTop = 2u, ReadLine = 4u };
    static constexpr int kTagShift = 61;
    static constexpr ItemId kIdMask = (ItemId(1) << kTagShift) - 1;
    // The segment's start and end (x0, y0, x1, y1) as its rectangle and
    // its tag (without ReadLine) give them.
    static void segmentEnds(const Algorithm::RTreeRect& rect, unsigned tag, double ends[4])
    {
        const bool fromRight = (tag & FromRight) != 0;
        const bool fromTop = (tag & FromTop) != 0;
        ends[0] = fromRight ? rect.m_max[0] : rect.m_min[0];
        ends[1] = fromTop ? rect.m_max[1] : rect.m_min[1];
        ends[2] = fromRight ? rect.m_min[0] : rect.m_max[0];
        ends[3] = fromTop ? rect.m_min[1] : rect.m_max[1];
    }

    bool getSearchInfo(ItemId id, Geometries::LineString*& line, std::uint64_t& vertex) const;
    bool getSearchInfo(ItemId id, Geometries::Geometry*& owner) const;
    bool getSearchInfo(ItemId id, int& featureId, int& layerId) const;

    std::size_t size() const { return m_entries.size(); }
    const std::pair<std::uint64_t, Geometries::LineString*>& entry(ItemId id) const { return m_entries[id]; }

private:
    // The rectangle of the line's item i.
    Algorithm::RTreeRect itemRect(const Geometries::LineString* line, std::uint64_t i) const;
    // The tree value of the line's item i under the given id.
    ItemId treeValue(const Geometries::LineString* line, std::uint64_t i, const Algorithm::RTreeRect& rect,
                     ItemId id) const;
    std::uint64_t itemCount(const Geometries::LineString* line) const;

    ItemKind m_kind;
    LineItemTree m_tree;
    std::vector<std::pair<std::uint64_t, Geometries::LineString*> > m_entries;
    std::map<const Geometries::LineString*, Geometries::Geometry*> m_lineOwners;
    std::map<const Geometries::Geometry*, std::pair<int, int> > m_itemIds;
    std::vector<ItemId> m_hits;
};

} // namespace CartoKernel
} // namespace Vel

namespace Vel {
namespace CartoKernel {

template <class Keep>
bool LineItemIndexRecord::search(const Geometries::Envelope& envelope, ItemList& out, Keep keep)
{
    const Algorithm::RTreeRect window{{envelope.getMinX(), envelope.getMinY()},
                                      {envelope.getMaxX(), envelope.getMaxY()}};
    m_hits.clear();
    auto visit = [&](const Algorithm::RTreeRect& rect, ItemId value) {
        const ItemId id = value & kIdMask;
        if (keep(id, rect, static_cast<unsigned>(value >> kTagShift)))
            m_hits.push_back(id);
    };
    m_tree.visitHits(window, visit);
    out.resize(m_hits.size());
    std::copy(m_hits.begin(), m_hits.end(), out.data());
    return !out.empty();
}

} // namespace CartoKernel
} // namespace Vel
