#pragma once

// Index of the vertices of the line strings and rings of caller-owned
// geometries: one item per vertex, its rectangle the vertex itself.
//
// Item ids count 0, 1, 2, ... in insertion order over all line strings and
// stay valid until clear. The index keeps pointers into the geometries: they
// must stay alive, their vertices unchanged, while indexed. One index serves
// one thread at a time.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class LineString;
class Point;
} // namespace Geometries

namespace CartoKernel {

class LineItemIndexRecord;

class GeometryPointRTree {
public:
    typedef unsigned long long ItemId;
    typedef Algorithm::AlgorithmVectorT<ItemId> ItemList;

    static GeometryPointRTree* create();
    static void destroy(GeometryPointRTree*& index);

    GeometryPointRTree(const GeometryPointRTree&) = delete;
    GeometryPointRTree& operator=(const GeometryPointRTree&) = delete;

    // Adds the items of one line; no owner is recorded. Null is ignored.
    void insertLineString(Geometries::LineString* line);
    // Adds the items of every line part of the geometry (its lines, then the
    // rings of each polygon, exterior first) and records it as their owner.
    void insert(Geometries::Geometry* geometry);
    // The same; the IDs are recorded unless the geometry has IDs already.
    void insert(Geometries::Geometry* geometry, int featureId, int layerId);
    // Replaces the contents by the items of the geometries (nulls passed
    // over), packed into the tree at once: far faster to build than one
    // insert at a time, and searches run faster on the fuller nodes. Ids
    // and owners are those that clear and insert in list order give; only
    // the order of hits, which follows the tree's shape, differs.
    void bulkLoad(const std::vector<Geometries::Geometry*>& geometries);
    // Empties the index; the next item gets id 0.
    void clear();

    // The items whose rectangles meet the envelope, in R-tree order.
    bool search(const Geometries::Envelope& envelope, ItemList& out);
    // The vertices with exactly the point's coordinates.
    bool search(const Geometries::Point& point, ItemList& out);

    // The item's line string and vertex index (for a segment, its first
    // vertex). Outputs are written only when true is returned.
    bool getSearchInfo(ItemId id, Geometries::LineString*& line, std::uint64_t& vertex) const;
    // The geometry the item's line was taken from; false for a line added
    // by insertLineString.
    bool getSearchInfo(ItemId id, Geometries::Geometry*& owner) const;
    // The IDs of that geometry; false when it has none.
    bool getSearchInfo(ItemId id, int& featureId, int& layerId) const;

protected:
    GeometryPointRTree();
    virtual ~GeometryPointRTree();

private:
    std::unique_ptr<LineItemIndexRecord> m_index;
};

} // namespace CartoKernel
} // namespace Vel
