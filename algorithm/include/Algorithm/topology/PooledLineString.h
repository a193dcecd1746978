#pragma once

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoEntityPool.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstddef>

namespace Vel {
namespace Algorithm {

// A line in a slot of an entity pool, its room for points lent by the pool
// too: a topology step that makes many short lines saves the general
// allocator's work for both. To whoever holds it, it is a line like any
// other, deleted like any (GeometryFactory::destoryGeometry), its points
// grown, moved or freed like any line's: each slot goes back to the pool,
// or, once the pool is gone, the last slot of a block frees the block. It
// is made and freed through the operators of the topology's entities.
class PooledLineString final : public Geometries::LineString, public TopoPooledEntity {
public:
    // An empty line with room for pointRoom points (at least one).
    static Geometries::LineString* create(TopoEntityPool& pool, std::size_t pointRoom)
    {
        using Points = Geometries::GeoVectorT<Geometries::Point>;
        using Policy = Geometries::GeoVectorPolicy;
        OwnedGeometry<Geometries::LineString> line(new (pool) PooledLineString());
        const std::size_t room = std::max<std::size_t>(pointRoom, 1);
        void* allocation = pool.allocate(Policy::kLentWordBytes + Points::blockBytes(room));
        line->getPoints().takeLentBlock(Policy::lentRoom(allocation, &TopoEntityPool::release), room);
        return line.release();
    }

private:
    PooledLineString() = default;
    ~PooledLineString() override = default;
};

// Slots keep objects aligned to 8 bytes.
static_assert(alignof(PooledLineString) <= 8, "a pool slot fits the alignment");

} // namespace Algorithm
} // namespace Vel
