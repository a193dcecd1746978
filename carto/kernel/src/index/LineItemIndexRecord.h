#pragma once

// The shared core of the vertex and segment indexes: one R-tree of item ids,
// the item entries (vertex index, line string) addressed by id, the line
// owners and the IDs of the owners. The two indexes differ only in what an
// item of a line string is.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>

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
    // Ids of the hits whose entries pass keep(id), in R-tree order.
    template <class Keep>
    bool search(const Geometries::Envelope& envelope, ItemList& out, Keep keep);

    bool getSearchInfo(ItemId id, Geometries::LineString*& line, std::uint64_t& vertex) const;
    bool getSearchInfo(ItemId id, Geometries::Geometry*& owner) const;
    bool getSearchInfo(ItemId id, int& featureId, int& layerId) const;

    std::size_t size() const { return m_entries.size(); }
    const std::pair<std::uint64_t, Geometries::LineString*>& entry(ItemId id) const { return m_entries[id]; }

private:
    // The rectangle of the line's item i.
    Algorithm::RTreeRect itemRect(const Geometries::LineString* line, std::uint64_t i) const;
    std::uint64_t itemCount(const Geometries::LineString* line) const;

    ItemKind m_kind;
    Algorithm::RTree<ItemId> m_tree;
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
    out.clear();
    const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
    const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
    m_hits.clear();
    m_tree.searchRect(lo, hi, m_hits);
    for (ItemId id : m_hits)
        if (keep(id))
            out.push_back(id);
    return !out.empty();
}

} // namespace CartoKernel
} // namespace Vel
