#pragma once

// Prepared rings of large faces, kept while one face build or one
// simple-node run asks many point-in-face questions of the same faces.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "locate/PreparedRing.h"

#include <memory>
#include <unordered_map>

namespace Vel {
namespace Algorithm {

class Topology::RingCache {
public:
    // Rings up to this many vertices are tested directly.
    static const std::uint64_t kDirectVertices = 64;

    // The prepared exterior ring of the face's plain polygon, or null when
    // the ring is small or there is none.
    PreparedRing* prepared(const TopoPolygon* face)
    {
        const Geometries::Polygon* shape = face->getPolygon();
        if (shape == nullptr || shape->getExteriorRing() == nullptr ||
            shape->getExteriorRing()->getPointsCount() <= kDirectVertices)
            return nullptr;
        Entry& entry = m_entries[face];
        if (entry.ring != shape->getExteriorRing()) {
            entry.ring = shape->getExteriorRing();
            entry.prepared = std::make_unique<PreparedRing>(entry.ring);
        }
        return entry.prepared.get();
    }

private:
    struct Entry {
        const Geometries::LinearRing* ring = nullptr;
        std::unique_ptr<PreparedRing> prepared;
    };
    std::unordered_map<const TopoPolygon*, Entry> m_entries;
};

// Installs a ring cache on the topology for the length of a scope, unless
// an outer scope already did.
class Topology::RingCacheScope {
public:
    explicit RingCacheScope(Topology& topology) : m_topology(topology)
    {
        if (m_topology.m_ringCache == nullptr) {
            m_owned = std::make_unique<RingCache>();
            m_topology.m_ringCache = m_owned.get();
        }
    }
    ~RingCacheScope()
    {
        if (m_owned != nullptr)
            m_topology.m_ringCache = nullptr;
    }
    RingCacheScope(const RingCacheScope&) = delete;
    RingCacheScope& operator=(const RingCacheScope&) = delete;

private:
    Topology& m_topology;
    std::unique_ptr<RingCache> m_owned;
};

} // namespace Algorithm
} // namespace Vel
