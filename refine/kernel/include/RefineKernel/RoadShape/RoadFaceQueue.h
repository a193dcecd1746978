#ifndef VEL_REFINEKERNEL_ROADFACEQUEUE_H
#define VEL_REFINEKERNEL_ROADFACEQUEUE_H

// The faces a road pass still has to visit, in the order it visits them,
// kept current while the pass removes arcs: the faces a removal deletes
// leave the queue and the faces it makes enter it at their key's place.
//
// Two orders serve the road passes:
// - RoadAreaQueue (back shapes, small shapes): the smallest area first;
// - RoadMeshQueue (mesh thinning): the densest face first, then the
//   greatest minimum x, then the greatest minimum y of its envelope.
// Among equal keys the face that entered first is visited first, so a face
// made by a removal comes after the waiting faces of its key. The queue
// is an ordered index with a lookup from face to entry: a face is found,
// taken out or put in at its place in logarithmic time.
//
// The queue never owns its faces and never reads them: a face must leave
// it (erase) before its topology deletes it.

#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include <Algorithm/topology/TopoUpdateInfo.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class NetPolygon;
} // namespace Algorithm

namespace RefineKernel {

template <class Key, class VisitsBefore>
class RoadFaceQueueT {
public:
    typedef Key KeyType;
    typedef std::pair<Algorithm::NetPolygon*, Key> Entry;

    bool empty() const { return m_order.empty(); }
    std::size_t size() const { return m_order.size(); }
    void clear()
    {
        m_order.clear();
        m_where.clear();
        m_nextRank = 0;
    }
    bool contains(const Algorithm::NetPolygon* face) const { return m_where.count(face) != 0; }
    // Files the face under the key, after the waiting faces of an equal
    // key. False, changing nothing, for null or a face already waiting.
    bool push(Algorithm::NetPolygon* face, const Key& key)
    {
        if (face == nullptr || m_where.count(face) != 0)
            return false;
        const auto placed = m_order.emplace(Slot{key, m_nextRank++}, face);
        m_where.emplace(face, placed.first);
        return true;
    }
    // Takes the next face out, its key into key when given; null when the
    // queue is empty.
    Algorithm::NetPolygon* pop(Key* key = nullptr)
    {
        if (m_order.empty())
            return nullptr;
        const auto first = m_order.begin();
        Algorithm::NetPolygon* face = first->second;
        if (key != nullptr)
            *key = first->first.key;
        m_where.erase(face);
        m_order.erase(first);
        return face;
    }
    // False when the face was not waiting.
    bool erase(const Algorithm::NetPolygon* face)
    {
        const auto found = m_where.find(face);
        if (found == m_where.end())
            return false;
        m_order.erase(found->second);
        m_where.erase(found);
        return true;
    }
    // Follows an incremental update of the faces' topology: the faces it
    // removed leave the queue, the faces it made (null entries passed over
    // one by one) enter it under keyOf(face).
    template <class KeyOf>
    void followUpdate(const Algorithm::TopoUpdateInfo& info, KeyOf keyOf)
    {
        for (const Algorithm::NetPolygon* face : *info.removedNetPolygons)
            erase(face);
        for (Algorithm::NetPolygon* face : *info.addedNetPolygons)
            if (face != nullptr)
                push(face, keyOf(face));
    }
    // The waiting faces with their keys, the next one first.
    std::vector<Entry> entries() const
    {
        std::vector<Entry> out;
        out.reserve(m_order.size());
        for (const auto& slot : m_order)
            out.emplace_back(slot.second, slot.first.key);
        return out;
    }

private:
    struct Slot {
        Key key;
        std::uint64_t rank;
    };
    struct SlotBefore {
        bool operator()(const Slot& a, const Slot& b) const
        {
            const VisitsBefore before;
            if (before(a.key, b.key))
                return true;
            if (before(b.key, a.key))
                return false;
            return a.rank < b.rank;
        }
    };
    typedef std::map<Slot, Algorithm::NetPolygon*, SlotBefore> Order;

    Order m_order;
    // Looked up only, never walked.
    std::unordered_map<const Algorithm::NetPolygon*, typename Order::iterator> m_where;
    std::uint64_t m_nextRank = 0;
};

// The order of the area queue: the smallest area first.
typedef RoadFaceQueueT<double, std::less<double> > RoadAreaQueue;

// The sort key of a mesh: its density (the length of its arcs over its
// area, truncated toward zero to seven decimals) and the minimum corner of
// its envelope.
struct RoadMeshOrderKey {
    double density = 0.0;
    double minX = 0.0;
    double minY = 0.0;
};

// The visiting order of meshes: the greatest key first, by density, then
// minimum x, then minimum y.
struct RoadMeshVisitsBefore {
    bool operator()(const RoadMeshOrderKey& a, const RoadMeshOrderKey& b) const
    {
        if (a.density != b.density)
            return a.density > b.density;
        if (a.minX != b.minX)
            return a.minX > b.minX;
        return a.minY > b.minY;
    }
};

typedef RoadFaceQueueT<RoadMeshOrderKey, RoadMeshVisitsBefore> RoadMeshQueue;

// The density of a face whose arcs are length long in all and whose area
// is area: length / area truncated toward zero to seven decimals, the
// truncation taken in double (a sliver's quotient overflows any integer).
// A face of area 0 or less (or a NaN measure) has no density: it is the
// least dense of all, minus infinity, and is never thinned.
inline double roadMeshDensity(double length, double area)
{
    if (!(area > 0.0))
        return -HUGE_VAL;
    const double density = std::trunc(length / area * 10000000.0) / 10000000.0;
    return std::isnan(density) ? -HUGE_VAL : density;
}

// The key of the face: the density of its arcs' lengths (by the cache, an
// arc it does not hold counting 0; without a cache by their lines) over its
// area, and the minimum corner of its envelope. Null arcs of its list are
// passed over.
RoadMeshOrderKey cacRoadMeshOrderKey(const Algorithm::NetPolygon* face, const RoadArcLengths* cache);

} // namespace RefineKernel
} // namespace Vel

#endif
