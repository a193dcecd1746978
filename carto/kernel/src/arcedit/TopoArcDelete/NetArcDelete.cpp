// Network arc deletion: small faces, smallest first, lose one side between
// their branch nodes. The work queue is a heap keyed by (area, creation
// serial) with a face-to-entry index, so taking the smallest face,
// inserting a merged face and dropping a destroyed one cost a logarithm
// each instead of a scan of the queue.

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "TopoArcDeleteDetail.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>

#include <Geometries/Envelope.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;

namespace ArcDeleteDetail {

namespace {

// The area of the face's polygon, read without building it: the run reads
// the area of every face and the polygon of none.
double faceArea(const NetPolygon* face)
{
    return face->getAeraUnbuilt();
}

// A number for each face, by creation serial (0 for none): a list indexed
// from the smallest serial of the first faces, so that a look-up reads one
// slot instead of a hash node. Serials far from that range (other
// topologies creating entities meanwhile) go to a map.
class SerialTable {
public:
    // Serials from lowest on, about count of them; the list grows as serials
    // are set.
    void reserveFrom(std::uint64_t lowest, std::size_t count)
    {
        m_base = lowest;
        m_limit = 64 * (static_cast<std::uint64_t>(count) + 1024);
    }
    void set(std::uint64_t serial, std::uint64_t value)
    {
        if (serial >= m_base && serial - m_base < m_limit) {
            const std::size_t at = static_cast<std::size_t>(serial - m_base);
            if (at >= m_dense.size())
                m_dense.resize(static_cast<std::size_t>(
                                   std::min<std::uint64_t>(m_limit, std::max<std::uint64_t>(at + 1, 2 * m_dense.size()))),
                               0);
            m_dense[at] = value;
        } else {
            m_sparse[serial] = value;
        }
    }
    void clear(std::uint64_t serial)
    {
        if (serial >= m_base && serial - m_base < m_dense.size())
            m_dense[static_cast<std::size_t>(serial - m_base)] = 0;
        else if (!m_sparse.empty())
            m_sparse.erase(serial);
    }
    // Asks for the slot of the serial, where the list holds it.
    __attribute__((always_inline)) inline void fetch(std::uint64_t serial) const
    {
        if (serial >= m_base && serial - m_base < m_dense.size())
            __builtin_prefetch(m_dense.data() + (serial - m_base));
    }
    std::uint64_t get(std::uint64_t serial) const
    {
        if (serial >= m_base && serial - m_base < m_dense.size())
            return m_dense[static_cast<std::size_t>(serial - m_base)];
        if (m_sparse.empty())
            return 0;
        const auto found = m_sparse.find(serial);
        return found == m_sparse.end() ? 0 : found->second;
    }

private:
    std::uint64_t m_base = 0;
    std::uint64_t m_limit = 0;
    std::vector<std::uint64_t> m_dense;
    std::unordered_map<std::uint64_t, std::uint64_t> m_sparse;
};

// A table sized for the serials of the faces given.
void reserveBySerial(SerialTable& table, const std::vector<std::pair<NetPolygon*, double> >& faces)
{
    if (faces.empty())
        return;
    std::uint64_t lowest = faces.front().first->getSerial();
    std::uint64_t highest = lowest;
    for (const auto& entry : faces) {
        lowest = std::min(lowest, entry.first->getSerial());
        highest = std::max(highest, entry.first->getSerial());
    }
    table.reserveFrom(lowest, static_cast<std::size_t>(highest - lowest + 1));
}

// Faces by ascending (area, creation serial); the smallest is taken first.
// The faces given at the start, and those of each retry pass, are sorted
// once and read front to back; the faces put meanwhile (merged faces) wait
// in a binary heap, and the smaller of the two fronts is taken. Removal is lazy: every put stamps
// the face with a new ticket, erasing a face drops its ticket, and entries
// whose ticket is no longer the face's are discarded when they reach a
// front. Tickets are never reused, so an entry of a destroyed face never
// matches a new face at the same address. Reading the sorted faces in order
// touches memory in order, where popping them from one heap of every face
// missed the cache at each level.
class FaceQueue {
public:
    void fill(const std::vector<std::pair<NetPolygon*, double> >& faces)
    {
        reserveBySerial(m_tickets, faces);
        m_sorted.reserve(faces.size());
        for (const auto& entry : faces)
            m_sorted.push_back(Entry{entry.second, entry.first->getSerial(), stamp(entry.first), entry.first});
        std::sort(m_sorted.begin(), m_sorted.end(), Earlier());
    }
    // Once empty(): the faces of a retry pass, given in creation order
    // (tickets are handed out in that order), are sorted and read like the
    // first faces. Popping them from the heap gave the same order (no two
    // live entries share area and serial) at a cache miss per level.
    void refill(const std::vector<std::tuple<std::uint64_t, NetPolygon*, double> >& faces)
    {
        m_sorted.clear();
        m_next = 0;
        m_sorted.reserve(faces.size());
        for (const auto& entry : faces)
            m_sorted.push_back(Entry{std::get<2>(entry), std::get<0>(entry), stamp(std::get<1>(entry)),
                                     std::get<1>(entry)});
        std::sort(m_sorted.begin(), m_sorted.end(), Earlier());
    }
    void put(NetPolygon* face, double area)
    {
        m_heap.push_back(Entry{area, face->getSerial(), stamp(face), face});
        std::push_heap(m_heap.begin(), m_heap.end(), Later());
    }
    void erase(NetPolygon* face) { m_tickets.clear(face->getSerial()); }
    bool empty()
    {
        while (m_next < m_sorted.size() && !isLive(m_sorted[m_next]))
            ++m_next;
        while (!m_heap.empty() && !isLive(m_heap.front()))
            popHeap();
        return m_next == m_sorted.size() && m_heap.empty();
    }
    // Only right after empty() returned false.
    double smallestArea() const { return front().area; }
    NetPolygon* take()
    {
        NetPolygon* face = nullptr;
        if (sortedFirst()) {
            face = m_sorted[m_next++].face;
        } else {
            face = m_heap.front().face;
            popHeap();
        }
        m_tickets.clear(face->getSerial());
        return face;
    }

    // The face at the given place after the front of the sorted faces, or
    // null when there is none or it is gone (sortedAheadAddress: its address
    // whether live or not, not to be read). Faces put meanwhile may come
    // first: the answer is only a guess of what is taken next, for fetching
    // ahead.
    NetPolygon* sortedAhead(std::size_t place) const
    {
        if (m_next + place >= m_sorted.size())
            return nullptr;
        const Entry& entry = m_sorted[m_next + place];
        return isLive(entry) ? entry.face : nullptr;
    }
    const NetPolygon* sortedAheadAddress(std::size_t place) const
    {
        return m_next + place < m_sorted.size() ? m_sorted[m_next + place].face : nullptr;
    }
    __attribute__((always_inline)) inline void fetchTicketAhead(std::size_t place) const
    {
        if (m_next + place < m_sorted.size())
            m_tickets.fetch(m_sorted[m_next + place].serial);
    }

private:
    struct Entry {
        double area;
        std::uint64_t serial;
        std::uint64_t ticket;
        NetPolygon* face;
    };
    static bool before(const Entry& a, const Entry& b)
    {
        if (a.area != b.area)
            return a.area < b.area;
        return a.serial < b.serial;
    }
    struct Earlier {
        bool operator()(const Entry& a, const Entry& b) const { return before(a, b); }
    };
    // Heap order: the entry that comes later sinks.
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const { return before(b, a); }
    };
    std::uint64_t stamp(NetPolygon* face)
    {
        const std::uint64_t ticket = ++m_lastTicket;
        m_tickets.set(face->getSerial(), ticket);
        return ticket;
    }
    bool isLive(const Entry& e) const { return m_tickets.get(e.serial) == e.ticket; }
    // Both fronts live (right after empty()).
    bool sortedFirst() const
    {
        if (m_next == m_sorted.size())
            return false;
        return m_heap.empty() || before(m_sorted[m_next], m_heap.front());
    }
    const Entry& front() const { return sortedFirst() ? m_sorted[m_next] : m_heap.front(); }
    void popHeap()
    {
        std::pop_heap(m_heap.begin(), m_heap.end(), Later());
        m_heap.pop_back();
    }
    std::vector<Entry> m_sorted;
    std::size_t m_next = 0;
    std::vector<Entry> m_heap;
    SerialTable m_tickets;
    std::uint64_t m_lastTicket = 0;
};

// Faces for which no side could be chosen, with their areas; a retry pass
// puts them back in creation order. Listed as they come, each found again
// through its serial.
class SkippedFaces {
public:
    void reserveFor(const std::vector<std::pair<NetPolygon*, double> >& faces) { reserveBySerial(m_slots, faces); }
    void add(NetPolygon* face, double area)
    {
        const std::uint64_t serial = face->getSerial();
        const std::uint64_t slot = m_slots.get(serial);
        if (slot != 0) {
            m_faces[slot - 1].area = area;
            return;
        }
        m_faces.push_back(Skipped{serial, face, area});
        m_slots.set(serial, m_faces.size());
        ++m_live;
    }
    void erase(NetPolygon* face)
    {
        if (m_live == 0)
            return;
        const std::uint64_t serial = face->getSerial();
        const std::uint64_t slot = m_slots.get(serial);
        if (slot == 0)
            return;
        m_faces[slot - 1].face = nullptr;
        m_slots.clear(serial);
        --m_live;
    }
    std::size_t size() const { return m_live; }
    void clear()
    {
        for (const Skipped& entry : m_faces)
            if (entry.face != nullptr)
                m_slots.clear(entry.serial);
        m_faces.clear();
        m_live = 0;
    }
    // (serial, face, area) by creation serial.
    std::vector<std::tuple<std::uint64_t, NetPolygon*, double> > inCreationOrder() const
    {
        std::vector<std::tuple<std::uint64_t, NetPolygon*, double> > out;
        out.reserve(m_live);
        for (const Skipped& entry : m_faces)
            if (entry.face != nullptr)
                out.emplace_back(entry.serial, entry.face, entry.area);
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
        return out;
    }

private:
    struct Skipped {
        std::uint64_t serial;
        NetPolygon* face; // null once erased
        double area;
    };
    std::vector<Skipped> m_faces;
    SerialTable m_slots;
    std::size_t m_live = 0;
};

// Fetching ahead for the faces the queue gives next, in area order and so
// far apart in memory: what choosing a side reads is a chain of loads (the
// face, its arc list, the arcs, their nodes and lines, the nodes' spoke
// lists), each waiting for the one before. Each face taken moves every face
// of the next few one level down that chain, so that by the time a face is
// taken all of it is in the cache. A face is read only while it is live;
// nothing is read that the choice would not read. GCC takes a function
// made only of fetch hints for one without effects and drops the calls to it
// before it would be inlined: the helpers below are always inlined.
// A list's block: its length sits just before its entries.
template <class T>
__attribute__((always_inline)) inline void fetchList(const AlgorithmVectorT<T>& list)
{
    const char* entries = reinterpret_cast<const char*>(list.data());
    if (entries != nullptr) {
        __builtin_prefetch(entries - 16);
        __builtin_prefetch(entries);
    }
}

__attribute__((always_inline)) inline void fetchArcList(const NetPolygon* face)
{
    if (face != nullptr)
        fetchList(face->getTopoArcs());
}

__attribute__((always_inline)) inline void fetchArcs(const NetPolygon* face)
{
    if (face == nullptr)
        return;
    for (const TopoArc* arc : face->getTopoArcs())
        __builtin_prefetch(arc);
}

__attribute__((always_inline)) inline void fetchEnds(const NetPolygon* face)
{
    if (face == nullptr)
        return;
    for (const TopoArc* arc : face->getTopoArcs())
        if (arc != nullptr) {
            __builtin_prefetch(arc->getStartNode());
            __builtin_prefetch(arc->getEndNode());
            __builtin_prefetch(arc->getLineString());
        }
}

__attribute__((always_inline)) inline void fetchSpokeLists(const NetPolygon* face)
{
    if (face == nullptr)
        return;
    for (const TopoArc* arc : face->getTopoArcs())
        if (arc != nullptr)
            for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
                if (node != nullptr)
                    fetchList(node->getArcSpokes());
}

// The distinct branch nodes on the face's boundary, counted up to four (the
// rule only tells two and three from the rest). Read from the arcs' ends
// without building the face's node list, which cost a vector and a hash set
// for every face taken from the queue.
std::size_t countBranchNodes(const NetPolygon* face)
{
    const TopoNode* found[4] = {nullptr, nullptr, nullptr, nullptr};
    std::size_t count = 0;
    for (const TopoArc* arc : face->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr || degree(node) <= 2 || std::find(found, found + count, node) != found + count)
                continue;
            found[count++] = node;
            if (count == 4)
                return count;
        }
    }
    return count;
}

struct Side {
    ArcSet arcs;
    int score = 0;
    double length = 0.0;
};

// Name keys of the connecting arcs; the unnamed key (name id -1) names no
// road and never makes a side continue one.
void collectNamedKeys(const TopoArc* arc, std::set<NameKey>& keys, bool withLayer)
{
    std::set<NameKey> all;
    collectNameKeys(arc, all, withLayer);
    for (const NameKey& key : all)
        if (key.second != -1)
            keys.insert(key);
}

// Drops the sides without a choice; leaves the chosen side alone (name rule)
// or nothing. Returns whether a choice was made.
bool chooseByNames(std::vector<Side>& sides, bool withLayer)
{
    ArcSet inSides;
    for (const Side& side : sides)
        inSides.insert(side.arcs.begin(), side.arcs.end());
    ArcSet connecting;
    for (const TopoArc* arc : inSides)
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && inSides.count(spoke) == 0)
                    connecting.insert(spoke);
    if (connecting.empty())
        return false;
    std::set<NameKey> continuing;
    for (const TopoArc* arc : connecting)
        collectNamedKeys(arc, continuing, withLayer);
    for (Side& side : sides) {
        std::set<NameKey> keys;
        std::map<NameKey, int> counts;
        for (const TopoArc* arc : side.arcs)
            countNameKeys(arc, keys, withLayer, counts);
        side.score = 0;
        for (const auto& entry : counts)
            if (continuing.count(entry.first) != 0)
                side.score += entry.second;
    }
    if (sides.size() == 2) {
        if (sides[0].score == sides[1].score)
            return false;
        const Side chosen = sides[0].score < sides[1].score ? sides[0] : sides[1];
        sides.assign(1, chosen);
        return true;
    }
    if (sides.size() != 3)
        return false;
    std::stable_sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) { return a.score > b.score; });
    if (sides[0].score == 0)
        return false;
    if (sides[2].score < sides[1].score) {
        const Side chosen = sides[2];
        sides.assign(1, chosen);
        return true;
    }
    if (sides[2].score == sides[1].score)
        sides.erase(sides.begin());
    return false;
}

void selectTriangleSide(NetPolygon* face, const RestrictionContext& context, double limit, std::uint64_t style,
                        ArcSet& out)
{
    const AlgorithmVectorT<TopoArc*>& arcs = face->getTopoArcs();
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            return;
        const int matched = matchRestrictLayer(arc, context.layers);
        if (matched == -1 || (!context.layers.empty() && !passFeatureWhitelist(arc, matched, context)))
            return;
    }
    if (arcs.size() < 2)
        return;
    const std::size_t branches = countBranchNodes(face);
    if (branches != 2 && branches != 3)
        return;

    std::vector<Side> sides;
    ArcSet placed;
    ArcSet chained;
    for (TopoArc* arc : arcs) {
        if (degree(arc->getStartNode()) != 2 && degree(arc->getEndNode()) != 2) {
            if (placed.insert(arc).second) {
                sides.emplace_back();
                sides.back().arcs.insert(arc);
            }
        } else {
            chained.insert(arc);
        }
    }
    for (TopoArc* arc : chained) {
        if (placed.count(arc) != 0)
            continue;
        AlgorithmVectorT<TopoArc*> walk;
        TopoArcDelete::getFalseDangleArc(arc, arc->getStartNode(), walk);
        TopoArcDelete::getFalseDangleArc(arc, arc->getEndNode(), walk);
        sides.emplace_back();
        for (TopoArc* a : walk) {
            sides.back().arcs.insert(a);
            placed.insert(a);
        }
    }
    if (sides.size() < 2)
        return;

    bool named = false;
    const bool withLayer = (style & TopoArcDelete::kNetStyleNameWithLayer) != 0;
    if (withLayer || (style & TopoArcDelete::kNetStyleNameOnly) != 0)
        named = chooseByNames(sides, withLayer);
    for (Side& side : sides) {
        side.length = 0.0;
        for (const TopoArc* arc : side.arcs)
            side.length += lengthOf(arc);
    }
    if (named) {
        if (!(sides[0].length > limit))
            out.insert(sides[0].arcs.begin(), sides[0].arcs.end());
        return;
    }
    std::stable_sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) { return a.length > b.length; });
    for (const Side& side : sides)
        if (!(side.length > limit)) {
            out.insert(side.arcs.begin(), side.arcs.end());
            return;
        }
}

// The spoke entries of the node that are none of the arcs (zero for no
// node).
std::size_t spokesLeftAfter(const TopoNode* node, const AlgorithmVectorT<TopoArc*>& arcs)
{
    if (node == nullptr)
        return 0;
    std::size_t left = 0;
    for (const TopoArc* spoke : node->getArcSpokes())
        left += std::find(arcs.begin(), arcs.end(), spoke) == arcs.end();
    return left;
}

// Joins the arcs at the nodes that the removal of the arcs ending at these
// points left with two spokes. The topology's own join after a list
// removal walks every arc of the topology, which made each face opened here
// cost a pass over the whole network; the nodes are found again through the
// node index because the removal may have dropped some of them.
void joinPseudoNodesAt(Topology* topology, const std::vector<Geometries::Point>& ends, TopoUpdateInfo& info,
                       AlgorithmVectorT<TopoArc*>& invalid)
{
    ArcSet around;
    for (const Geometries::Point& end : ends) {
        Geometries::Envelope box;
        box.expandToInclude(end);
        for (const TopoNode* node : topology->searchTopoNodes(box))
            if (node != nullptr && node->getArcSpokeSize() == 2)
                for (TopoArc* spoke : node->getArcSpokes())
                    if (spoke != nullptr)
                        around.insert(spoke);
    }
    if (around.empty())
        return;
    AlgorithmVectorT<TopoArc*> arcs;
    for (TopoArc* arc : around)
        arcs.push_back(arc);
    topology->dealPsudoNode(arcs, invalid, info, false);
}

} // namespace

} // namespace ArcDeleteDetail

using namespace ArcDeleteDetail;

bool TopoArcDelete::netArcDelete(AlgorithmVectorT<TopoArc*>& removedArcs, Topology* topology, double lengthLimit,
                                 AlgorithmVectorT<int>& restrictLayers,
                                 AlgorithmVectorT<AlgorithmVectorT<int> >& restrictFeatures, double areaLimit,
                                 bool removePseudoNode, double /*angleEpsilon*/, std::uint64_t style,
                                 bool recordRemoved)
{
    if (topology == nullptr || !(lengthLimit > 0.0))
        return false;
    std::size_t arcCount = 0;
    for (const TopoArc* arc : topology->getTopoArcs())
        arcCount += arc != nullptr;
    if (arcCount == 0)
        return false;
    const RestrictionContext context = buildRestrictionContext(restrictLayers, &restrictFeatures);
    bool anyFace = false;
    for (const NetPolygon* face : topology->getNetPolygons())
        anyFace = anyFace || face != nullptr;
    if (!anyFace)
        topology->buildTopoPolygon();

    FaceQueue queue;
    SkippedFaces skipped;
    {
        std::vector<std::pair<NetPolygon*, double> > initial;
        initial.reserve(topology->getNetPolygonsSize());
        for (NetPolygon* face : topology->getNetPolygons())
            if (face != nullptr)
                initial.emplace_back(face, faceArea(face));
        queue.fill(initial);
        skipped.reserveFor(initial);
    }
    std::size_t retryMark = 0;
    // Every round either sets a face aside or deletes arcs, and a retry pass
    // follows only a change; the cap guards against a topology update that
    // hands back the faces it was given.
    std::size_t rounds = 0;
    const std::size_t roundCap = 16 * (arcCount + topology->getNetPolygonsSize()) + 64;
    // One update per face: the topology's lists close up once, at the end.
    const Topology::ListEditScope scope(topology);
    while (!queue.empty()) {
        if (++rounds > roundCap)
            return false;
        if (!(queue.smallestArea() < areaLimit))
            break;
        NetPolygon* face = queue.take();
        __builtin_prefetch(queue.sortedAheadAddress(4));
        queue.fetchTicketAhead(4);
        fetchArcList(queue.sortedAhead(3));
        fetchArcs(queue.sortedAhead(2));
        fetchEnds(queue.sortedAhead(1));
        fetchSpokeLists(queue.sortedAhead(0));
        // A merged face comes from the heap, not fetched ahead.
        fetchSpokeLists(face);
        const double area = faceArea(face);
        ArcSet chosen;
        selectTriangleSide(face, context, lengthLimit, style, chosen);
        AlgorithmVectorT<TopoArc*> doomed;
        for (TopoArc* arc : chosen) {
            doomed.push_back(arc);
            NetPolygon* other = arc->getLeftPolygon() == face ? arc->getRightPolygon() : arc->getLeftPolygon();
            if (other != nullptr && other->containArc(arc)) {
                queue.erase(other);
                skipped.erase(other);
            }
        }
        if (doomed.empty()) {
            skipped.add(face, area);
        } else {
            if (recordRemoved)
                for (const TopoArc* arc : doomed) {
                    TopoArc* copy = arc->clone();
                    Algorithm::TopologyUtil::setTopoNull(copy);
                    removedArcs.push_back(copy);
                }
            // The end points of the doomed arcs, and those of them whose
            // nodes keep exactly two spokes once the arcs go: the removal
            // changes the spokes of no other node, so only there can it
            // leave a pseudo node, and a node index search at every end
            // (two for each face opened) found nothing elsewhere.
            std::vector<Geometries::Point> ends;
            std::vector<Geometries::Point> pseudoEnds;
            bool closedArc = false;
            for (const TopoArc* arc : doomed) {
                closedArc = closedArc || arc->getStartNode() == arc->getEndNode();
                ends.push_back(arc->getStartPoint());
                ends.push_back(arc->getEndPoint());
                if (spokesLeftAfter(arc->getStartNode(), doomed) == 2)
                    pseudoEnds.push_back(ends[ends.size() - 2]);
                if (spokesLeftAfter(arc->getEndNode(), doomed) == 2)
                    pseudoEnds.push_back(ends.back());
            }
            // Simple nodes need the topology's own join, which rebuilds them.
            const bool localJoin = removePseudoNode && topology->getSimpleTopoNodesSize() == 0;
            TopoUpdateInfo info = topology->updateRemoveArc(doomed, removePseudoNode && !localJoin);
            AlgorithmVectorT<TopoArc*> invalid;
            // A closed arc leaves its node one spoke entry of its two, and
            // an arc the removal passed over keeps both: there every end is
            // looked at.
            if (localJoin)
                joinPseudoNodesAt(topology, closedArc || info.removedArcs->size() != doomed.size() ? ends : pseudoEnds,
                                  info, invalid);
            for (NetPolygon* gone : *info.removedNetPolygons)
                if (gone != nullptr) {
                    queue.erase(gone);
                    skipped.erase(gone);
                }
            if (!info.addedNetPolygons->empty() && (*info.addedNetPolygons)[0] != nullptr) {
                NetPolygon* merged = (*info.addedNetPolygons)[0];
                queue.put(merged, faceArea(merged));
            }
            topology->updateArcPostProcess(info);
            if (!invalid.empty())
                topology->updateDeleteArc(invalid, false);
        }
        if (queue.empty()) {
            if (skipped.size() == retryMark)
                break;
            queue.refill(skipped.inCreationOrder());
            retryMark = skipped.size();
            skipped.clear();
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
