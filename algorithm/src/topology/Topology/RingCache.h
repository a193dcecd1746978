#pragma once

// Prepared rings and sorted vertices of large faces, kept while one face
// build or one simple-node run asks many point-in-face questions of the
// same faces.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "locate/PreparedRing.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace Algorithm {

// The vertices of a ring, for exact membership tests: sorted once into one
// buffer instead of a hash set with a node per vertex. Equality is that of
// the coordinates (+0.0 and -0.0 alike); a coordinate that is not a number
// equals nothing.
class RingVertexSet {
public:
    explicit RingVertexSet(const Geometries::LinearRing* ring)
    {
        const std::size_t n = ring->getPointsCount();
        m_keys.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Geometries::Point& p = ring->getPoint(i);
            if (!std::isnan(p.getX()) && !std::isnan(p.getY()))
                m_keys.push_back(Key{p.getX(), p.getY()});
        }
        std::sort(m_keys.begin(), m_keys.end());
    }
    bool contains(const Geometries::Point& p) const
    {
        if (std::isnan(p.getX()) || std::isnan(p.getY()))
            return false;
        return std::binary_search(m_keys.begin(), m_keys.end(), Key{p.getX(), p.getY()});
    }

private:
    struct Key {
        double x;
        double y;
        bool operator<(const Key& o) const { return x < o.x || (x == o.x && y < o.y); }
    };
    std::vector<Key> m_keys;
};

class Topology::RingCache {
public:
    // Rings up to this many vertices are tested directly.
    static const std::uint64_t kDirectVertices = 64;

    // A cache for a face build lets go of the polygons it made (dropAbove).
    // One for the put-back of arcs does not: the put-back deletes faces
    // while the cache is installed, so it must never reach a face through
    // an address it kept. Its entries are trusted only for the making of
    // the face's polygon they were prepared from, and it bounds what it
    // holds by preparing afresh once it has prepared kPutBackVertices.
    explicit RingCache(bool letsGoOfShapes = true) : m_letsGoOfShapes(letsGoOfShapes) {}
    static const std::uint64_t kPutBackVertices = std::uint64_t(1) << 21;

    // The prepared exterior ring of the face's plain polygon, or null when
    // the ring is small or there is none.
    PreparedRing* prepared(const TopoPolygon* face) { return kept(m_prepared, face); }

    // The sorted vertices of the same ring, or null when the ring is small
    // (sorted afresh at each use) or there is none.
    const RingVertexSet* vertices(const TopoPolygon* face) { return kept(m_vertexSets, face); }

    // The face's plain polygon. One that the face did not hold yet is
    // remembered as made here, so that dropAbove can let it go again.
    const Geometries::Polygon* shape(const TopoPolygon* face)
    {
        const bool held = face->m_polygon != nullptr;
        const Geometries::Polygon* made = face->getPolygon();
        if (m_letsGoOfShapes && !held && made != nullptr && made->getExteriorRing() != nullptr)
            m_madeShapes.push_back(MadeShape{face, made->getExteriorRing()->getEnvelope().getMinY()});
        return made;
    }

    // The face's plain polygon, through the cache when there is one.
    static const Geometries::Polygon* shapeThrough(RingCache* cache, const TopoPolygon* face)
    {
        return cache != nullptr ? cache->shape(face) : face->getPolygon();
    }

    // Lets go of what was made for the faces that lie wholly above y: the
    // prepared rings and vertex sets, and the polygons made for faces that
    // had none (a polygon is rebuilt the same from the arcs when asked
    // again). A face build sweeps down the plane and asks of a face only
    // while the piece it traces lies inside the face's envelope, so such a
    // face is seldom asked again: the cache then holds a band of faces,
    // whose memory the next faces reuse while it is in the cache, instead
    // of every face asked of since the build began. Due once the cache has
    // doubled since the last drop.
    bool dropDue() const { return keptCount() >= 2 * m_keptAtLastDrop + kDropAtLeast; }
    void dropAbove(double y)
    {
        dropAbove(m_prepared, y);
        dropAbove(m_vertexSets, y);
        std::size_t kept = 0;
        for (const MadeShape& made : m_madeShapes) {
            if (made.bottom > y)
                release(made.face);
            else
                m_madeShapes[kept++] = made;
        }
        m_madeShapes.resize(kept);
        m_keptAtLastDrop = keptCount();
    }

private:
    // What is made from a face's exterior ring, kept while the ring is the
    // same, with the least y of the ring.
    template <class T>
    struct Entry {
        const Geometries::LinearRing* ring = nullptr;
        std::uint64_t making = 0;
        std::unique_ptr<T> made;
        double bottom = 0.0;
    };

    // Entries below this many are kept whatever the sweep.
    static const std::size_t kDropAtLeast = 256;

    template <class T>
    struct Entries : std::unordered_map<const TopoPolygon*, Entry<T> > {
        // Vertices prepared since the entries were last cleared.
        std::uint64_t prepared = 0;
    };

    template <class T>
    static void dropAbove(Entries<T>& entries, double y)
    {
        for (auto at = entries.begin(); at != entries.end();)
            at = at->second.bottom > y ? entries.erase(at) : std::next(at);
    }

    template <class T>
    T* kept(Entries<T>& entries, const TopoPolygon* face)
    {
        const Geometries::Polygon* shape = this->shape(face);
        if (shape == nullptr || shape->getExteriorRing() == nullptr ||
            shape->getExteriorRing()->getPointsCount() <= kDirectVertices)
            return nullptr;
        const Geometries::LinearRing* ring = shape->getExteriorRing();
        auto at = entries.find(face);
        if (at != entries.end() && at->second.ring == ring && at->second.making == face->m_polygonMaking)
            return at->second.made.get();
        if (!m_letsGoOfShapes && entries.prepared > kPutBackVertices) {
            entries.clear();
            entries.prepared = 0;
        }
        entries.prepared += ring->getPointsCount();
        Entry<T>& entry = entries[face];
        entry.ring = ring;
        entry.making = face->m_polygonMaking;
        entry.made = std::make_unique<T>(entry.ring);
        entry.bottom = entry.ring->getEnvelope().getMinY();
        return entry.made.get();
    }

    // A polygon made for a face that had none, with the least y of its ring.
    struct MadeShape {
        const TopoPolygon* face;
        double bottom;
    };

    std::size_t keptCount() const { return m_prepared.size() + m_vertexSets.size() + m_madeShapes.size(); }

    // Drops the face's polygon, and whatever was made from its ring, unless
    // its polygon with holes was made from it since.
    void release(const TopoPolygon* face)
    {
        if (face->m_polygonWithIsland != nullptr)
            return;
        m_prepared.erase(face);
        m_vertexSets.erase(face);
        face->m_polygon.reset();
    }

    Entries<PreparedRing> m_prepared;
    Entries<RingVertexSet> m_vertexSets;
    std::vector<MadeShape> m_madeShapes;
    std::size_t m_keptAtLastDrop = 0;
    bool m_letsGoOfShapes;
};

// Installs a ring cache on the topology for the length of a scope, unless
// an outer scope already did.
class Topology::RingCacheScope {
public:
    explicit RingCacheScope(Topology& topology, bool letsGoOfShapes = true) : m_topology(topology)
    {
        if (m_topology.m_ringCache == nullptr) {
            m_owned = std::make_unique<RingCache>(letsGoOfShapes);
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
