// Cutting one arc of the topology into pieces in place: a local operation
// for cuts at interior points, which change no face.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/index/RadixPasses.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoEntityPool.h>
#include <Algorithm/topology/TopoLoadSink.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/EnvelopeCorners.h>
#include <Geometries/LineString.h>

#include <Algorithm/topology/TopologyPointerSet.h>

#include "topology/EntityPrefetch.h"
#include "topology/Topology/IndexRects.h"
#include "topology/TopoSerialBatch.h"
#include "topology/TopologyListSlots.h"

#include <Algorithm/index/HugePages.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;

namespace {

void cornersToRect(const Geometries::EnvelopeCorners& corners, TopoIndexRect& rect)
{
    rect.min[0] = corners.minX;
    rect.min[1] = corners.minY;
    rect.max[0] = corners.maxX;
    rect.max[1] = corners.maxY;
}

// The first and last vertices of an arc that holds its line (not left to
// its nodes), read through the const line: a read leaves the line's change
// stamp alone.
const Geometries::Point& heldStart(const TopoArc* arc)
{
    return arc->getHeldLineString()->getPoint(0);
}

const Geometries::Point& heldEnd(const TopoArc* arc)
{
    const Geometries::LineString* line = arc->getHeldLineString();
    return line->getPoint(line->getPointsCount() - 1);
}

bool touches(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node || arc->getEndNode() == node;
}

// Whether the ring runs along the arc from its start node to its end node
// at an entry between prev and next (either may be the arc itself when the
// ring walks a dangle out and back): the neighbour that meets only one end
// of the arc tells.
bool runsForward(const TopoArc* arc, const TopoArc* prev, const TopoArc* next)
{
    const TopoNode* start = arc->getStartNode();
    const TopoNode* end = arc->getEndNode();
    if (prev != nullptr && prev != arc) {
        const bool atStart = touches(prev, start);
        if (atStart != touches(prev, end))
            return atStart;
    }
    if (next != nullptr && next != arc) {
        const bool atEnd = touches(next, end);
        if (atEnd != touches(next, start))
            return atEnd;
    }
    return true;
}

// The direction a ring runs each of its entries, told entry by entry from
// the first on, walking the ring from the node the first entry leaves by
// (the replaced arcs keep their end nodes): two entries that meet at both
// ends (a ring of two arcs between one pair of nodes) take opposite
// directions.
class RingDirections {
public:
    explicit RingDirections(const AlgorithmVectorT<TopoArc*>& ring) : m_arcs(ring.data()), m_count(ring.size()) {}

    // Whether entry i runs from its arc's start node to its end node; asked
    // for i = 0, 1, ... in turn.
    bool next(std::size_t i)
    {
        const TopoArc* arc = m_arcs[i];
        bool forward;
        if (i == 0 || arc == nullptr || m_at == nullptr) {
            forward = arc != nullptr && runsForward(arc, previous(i), following(i));
        } else {
            const bool fromStart = arc->getStartNode() == m_at;
            const bool fromEnd = arc->getEndNode() == m_at;
            forward = fromStart != fromEnd ? fromStart : runsForward(arc, previous(i), following(i));
        }
        m_at = arc == nullptr ? nullptr : forward ? arc->getEndNode() : arc->getStartNode();
        return forward;
    }

private:
    const TopoArc* previous(std::size_t i) const { return m_arcs[(i + m_count - 1) % m_count]; }
    const TopoArc* following(std::size_t i) const { return m_arcs[(i + 1) % m_count]; }

    TopoArc* const* m_arcs;
    std::size_t m_count;
    // The node the entry before left the ring at.
    const TopoNode* m_at = nullptr;
};

// Room for a ring's list of count arcs. A list that fits the room of a node
// or of an arc takes a slot of that size in the entity pool (the splits make
// their joints, and mostly their pieces, there: the pool keeps slots of both
// sizes): a batch rewrites a ring per face it cuts, and the general
// allocator's search for each new list, of sizes its free lists seldom hold,
// costs more than the rewriting itself. A freed list goes back to the slots
// of its size, which serve the nodes, arcs and lists made later, so repeated
// batches reuse the room. A longer list takes a block of its own, of exactly
// its size.
void reserveRing(TopoEntityPool& pool, AlgorithmVectorT<TopoArc*>& list, std::size_t count)
{
    using List = AlgorithmVectorT<TopoArc*>;
    constexpr std::size_t kNodeRoom = (sizeof(TopoNode) - List::blockBytes(0)) / sizeof(TopoArc*);
    constexpr std::size_t kArcRoom = (sizeof(TopoArc) - List::blockBytes(0)) / sizeof(TopoArc*);
    static_assert(List::blockBytes(kNodeRoom) == sizeof(TopoNode) && List::blockBytes(kArcRoom) == sizeof(TopoArc),
                  "a list of that room takes a slot of the entity's size");
    if (count <= kNodeRoom)
        list.takeLentBlock(pool.allocate(List::blockBytes(kNodeRoom)), kNodeRoom);
    else if (count <= kArcRoom)
        list.takeLentBlock(pool.allocate(List::blockBytes(kArcRoom)), kArcRoom);
    else
        list.reserve(count);
}

// Orders the entities (distinct, none null) by address: digit passes over
// the address bits above the alignment for a long list, the sort for a
// short one.
template <class T>
void sortByAddress(std::vector<T*>& entities)
{
    constexpr std::size_t kRadixMin = 1024;
    if (entities.size() < kRadixMin) {
        std::sort(entities.begin(), entities.end(), std::less<T*>());
        return;
    }
    std::vector<T*> spare(entities.size());
    // Passes whose digit every address shares are skipped.
    const auto address = [](const T* entity) { return reinterpret_cast<std::uintptr_t>(entity) >> 3; };
    T** sorted = radixPasses(entities.data(), spare.data(), entities.size(), {0u, 11u, 22u, 33u, 44u, 55u}, address);
    if (sorted != entities.data())
        entities.swap(spare);
}

} // namespace

struct Topology::SplitRings {
    // The arcs replaced during the scope, each with its pieces in line
    // order and the envelope the pieces cover (a batch replaces up to every
    // arc of the topology: no allocation per arc). A replaced arc is out of
    // the list and the index until it is deleted, after the rings are
    // rewritten: meanwhile its list slot holds its place among the entries,
    // so that the arc, at hand wherever a ring lists it, leads to its entry
    // without a table.
    class ReplacedArcs {
    public:
        // An entry fills one cache line of its own: the rewriting reads
        // the entries in the order of the rings, not the order made, and
        // an entry that straddled two lines would cost two loads. The
        // pieces of a cut at one point (most of them) stand in it, those of
        // more cuts in the list of all pieces.
        static constexpr std::size_t kFew = 2;
        struct alignas(64) Entry {
            const TopoArc* arc;
            // What the pieces cover, as the corners of their envelope (a
            // third of an Envelope's size).
            Geometries::EnvelopeCorners covered;
            std::size_t count;
            union {
                // The pieces, when count <= kFew.
                TopoArc* few[kFew];
                // Where they start in the list, otherwise.
                std::size_t first;
            };
        };
        static_assert(sizeof(Entry) == 64, "an entry fills one cache line");

        bool empty() const { return m_entries.empty(); }

        void reserve(std::size_t arcs, std::size_t pieces)
        {
            // A batch fills these (fresh memory, tens of megabytes for a
            // hundred thousand cuts): huge pages, as for the batch's other
            // lists (see HugePages).
            m_entries.reserve(m_entries.size() + arcs);
            HugePages::adviseRoom(m_entries);
            // Only splits into more than kFew pieces list theirs: each such
            // split of an arc into p pieces takes p - kFew of the pieces
            // beyond kFew per arc, and p <= 3 (p - kFew) (every split makes
            // two pieces at least).
            const std::size_t beyond = pieces > kFew * arcs ? pieces - kFew * arcs : 0;
            m_pieces.reserve(m_pieces.size() + std::min(pieces, 3 * beyond));
            HugePages::adviseRoom(m_pieces);
        }

        // covered: the corners of the envelope of the pieces' envelopes.
        // The arc has just left the list.
        void add(TopoArc* arc, const AlgorithmVectorT<TopoArc*>& pieces, const Geometries::EnvelopeCorners& covered)
        {
            // Only an arc made no earlier than the first piece may be a piece.
            if (arc->getSerial() >= m_firstPieceSerial)
                m_piecesReplaced = true;
            for (TopoArc* piece : pieces)
                m_firstPieceSerial = std::min(m_firstPieceSerial, piece->getSerial());
            // The corners give the envelope back as it was (the empty one
            // too). An arc replaced again (handed back and cut a second
            // time) takes a new entry, which its slot then names: the last
            // pieces stand.
            arc->m_listSlot = m_entries.size();
            Entry& entry = m_entries.emplace_back();
            entry.arc = arc;
            entry.covered = covered;
            entry.count = pieces.size();
            if (pieces.size() <= kFew) {
                std::copy(pieces.begin(), pieces.end(), entry.few);
            } else {
                entry.first = m_pieces.size();
                m_pieces.insert(m_pieces.end(), pieces.begin(), pieces.end());
            }
        }

        // An arc in the index is none replaced (a replaced one left it);
        // any other arc is the one its slot's entry names, if any.
        const Entry* find(const TopoArc* arc) const
        {
            if (arc == nullptr || arc->m_indexRect.indexed)
                return nullptr;
            const std::size_t at = arc->m_listSlot;
            return at < m_entries.size() && m_entries[at].arc == arc ? &m_entries[at] : nullptr;
        }

        TopoArc* const* piecesOf(const Entry& entry) const
        {
            return entry.count <= kFew ? entry.few : m_pieces.data() + entry.first;
        }
        // The entry find reads for the arc, if any, unchecked (to fetch it
        // ahead).
        const Entry* entryAt(const TopoArc* arc) const
        {
            if (arc == nullptr || arc->m_indexRect.indexed)
                return nullptr;
            const std::size_t at = arc->m_listSlot;
            return at < m_entries.size() ? &m_entries[at] : nullptr;
        }
        TopoArc* piece(const Entry& entry, std::size_t index) const { return piecesOf(entry)[index]; }
        // Puts the entry's pieces out from to on in the direction a ring
        // runs the arc: forward from its start, or else from its end.
        // Returns where the pieces end.
        TopoArc** putAlong(const Entry& entry, bool forward, TopoArc** to) const
        {
            TopoArc* const* pieces = piecesOf(entry);
            if (forward)
                for (std::size_t k = 0; k < entry.count; ++k)
                    *to++ = pieces[k];
            else
                for (std::size_t k = entry.count; k-- > 0;)
                    *to++ = pieces[k];
            return to;
        }

        // False when no piece was replaced again: the pieces of an entry
        // then need no search of their own.
        bool piecesReplaced() const { return m_piecesReplaced; }

        // The first piece of an entry, read to have it in the cache.
        const TopoArc* firstPiece(const Entry& entry) const { return piecesOf(entry)[0]; }

        void clear()
        {
            m_entries.clear();
            m_pieces.clear();
            m_firstPieceSerial = kNoPiece;
            m_piecesReplaced = false;
        }

    private:
        std::vector<Entry> m_entries;
        std::vector<TopoArc*> m_pieces;
        // The lowest creation serial among the pieces, and whether an arc
        // at or above it was replaced (which may have been a piece).
        static constexpr std::uint64_t kNoPiece = ~std::uint64_t(0);
        std::uint64_t m_firstPieceSerial = kNoPiece;
        bool m_piecesReplaced = false;
    };

    int depth = 0;
    ReplacedArcs pieces;
    // The faces and islands that may list a replaced arc, each once, in
    // the order first noted. A face listed carries the list's number: the
    // face is at hand when a split notes it, and a table would not be (a
    // batch notes faces all over the topology). The number is renewed
    // whenever the list is emptied, so a mark left earlier never counts.
    std::vector<TopoPolygon*> rings;
    std::uint32_t ringsNumber = TopoSerialBatch<TopoPolygon>::nextNumber();
    // A SplitIndexScope is open: the indexes are rebuilt when it ends.
    bool deferIndex = false;
    bool indexStale = false;
    // The islands found round one cut arc; one list serves every split.
    std::vector<IslandPolygon*> islands;
    // Splits made within a caller's scope search no islands: the rings are
    // rewritten when that scope ends, and one search then covers them all,
    // over what their pieces cover (which holds each cut arc). It finds
    // every island the searches split by split would find; an island more
    // lists no cut arc, and its ring is left as it is.
    bool islandsDeferred = false;
    Geometries::EnvelopeCorners islandReach;
    // Under a deferred index: the cut arcs' end nodes, each once, whose
    // spokes are sorted when the index scope ends instead of after every
    // split that changed them (a node of a batch is changed by up to all of
    // its spokes' splits). Each split, in the order made, is kept to sort a
    // node split by split as before when its order depends on the order of
    // its list (spokes that tie): the arc took the first piece's place at
    // its start node and the last one's at its end node (a replaced arc
    // keeps its end nodes).
    struct SpokeChange {
        TopoArc* arc;
        TopoArc* first;
        TopoArc* last;
    };
    // The nodes' membership is marked on the nodes themselves, with a
    // number of the batches' (see TopoSerialBatch), renewed once they are
    // sorted: the node is at hand when a split changes it, and a table
    // would not be. Only the list in the order noted is kept (the sorts
    // never read the creation order), and the sorts order it in place.
    std::vector<TopoNode*> unsortedNodes;
    std::uint32_t unsortedNumber = TopoSerialBatch<TopoNode>::nextNumber();
    std::vector<SpokeChange> spokeChanges;

    // Room for count more splits, and twice as many nodes at most.
    void reserveDeferredSorts(std::size_t count)
    {
        unsortedNodes.reserve(unsortedNodes.size() + 2 * count);
        spokeChanges.reserve(spokeChanges.size() + count);
        HugePages::adviseRoom(spokeChanges);
    }
    void noteUnsorted(TopoNode* node)
    {
        if (node == nullptr || node->m_batch == unsortedNumber)
            return;
        node->m_batch = unsortedNumber;
        unsortedNodes.push_back(node);
    }
    // The arc, whose end nodes differ, was replaced by first to last.
    void deferSorts(TopoArc* arc, TopoArc* first, TopoArc* last)
    {
        noteUnsorted(arc->getStartNode());
        noteUnsorted(arc->getEndNode());
        spokeChanges.push_back(SpokeChange{arc, first, last});
    }
    // Sorts the nodes noted: once, unless the spokes tie; those take the
    // sorts split by split again, from the list as it was before the first
    // change (the sort that found the tie left the list as it was), each
    // change made again and followed by its sort.
    void sortDeferredNodes()
    {
        // Each node's sort reads only its own spokes and rewrites only its
        // own list, so the order of the sorts does not change the result.
        // They come in the order of the nodes in memory (not the order cut,
        // which runs all over the topology): nodes made together, their
        // spokes and lines, lie close to each other.
        sortByAddress(unsortedNodes);
        std::vector<TopoNode*> tiedNodes;
        TopologyUtil::sortArcSpokesByAngleIfDetermined(unsortedNodes.data(), unsortedNodes.size(), tiedNodes);
        if (!tiedNodes.empty()) {
            TopologyPointerSet<TopoNode> tied;
            for (TopoNode* node : tiedNodes)
                tied.insert(node);
            // Each split changed its start node, then its end node.
            const auto undo = [&tied](TopoNode* node, TopoArc* piece, TopoArc* arc) {
                if (tied.contains(node)) {
                    AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
                    std::replace(spokes.begin(), spokes.end(), piece, arc);
                }
            };
            for (std::size_t i = spokeChanges.size(); i-- > 0;) {
                const SpokeChange& change = spokeChanges[i];
                undo(change.arc->getEndNode(), change.last, change.arc);
                undo(change.arc->getStartNode(), change.first, change.arc);
            }
            const auto redo = [&tied](TopoNode* node, TopoArc* arc, TopoArc* piece) {
                if (tied.contains(node)) {
                    AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
                    std::replace(spokes.begin(), spokes.end(), arc, piece);
                    TopologyUtil::sortArcSpokesByAngle(node);
                }
            };
            for (const SpokeChange& change : spokeChanges) {
                redo(change.arc->getStartNode(), change.arc, change.first);
                redo(change.arc->getEndNode(), change.arc, change.last);
            }
        }
        // Their room goes too: the index packing that follows takes room
        // of its own, fresh memory unless freed memory is at hand.
        std::vector<TopoNode*>().swap(unsortedNodes);
        unsortedNumber = TopoSerialBatch<TopoNode>::nextNumber();
        std::vector<SpokeChange>().swap(spokeChanges);
    }

    void note(TopoPolygon* ring)
    {
        if (ring == nullptr || ring->m_ringsNoted == ringsNumber)
            return;
        ring->m_ringsNoted = ringsNumber;
        rings.push_back(ring);
    }
    // The arc was replaced by the pieces, which cover covered: the faces on
    // either side are noted, and with deferIslands the islands' search is
    // left to the rings' rewriting, over what the pieces cover. Apart from
    // the split, which is too long for the compiler to take these calls in.
    void noteSplit(TopoArc* arc, const AlgorithmVectorT<TopoArc*>& pieces,
                   const Geometries::EnvelopeCorners& covered, bool deferIslands)
    {
        this->pieces.add(arc, pieces, covered);
        note(arc->getLeftPolygon());
        note(arc->getRightPolygon());
        if (!deferIslands)
            return;
        islandReach.include(covered.minX, covered.minY);
        islandReach.include(covered.maxX, covered.maxY);
        islandsDeferred = true;
    }
    void clearRings()
    {
        if (rings.empty())
            return;
        rings.clear();
        ringsNumber = TopoSerialBatch<TopoPolygon>::nextNumber();
    }
};

Topology::SplitRingScope::SplitRingScope(Topology* topology) : m_topology(topology)
{
    if (m_topology == nullptr)
        return;
    if (m_topology->m_splitRings == nullptr)
        m_topology->m_splitRings = new SplitRings();
    ++m_topology->m_splitRings->depth;
}

Topology::SplitRingScope::~SplitRingScope()
{
    if (m_topology == nullptr || m_topology->m_splitRings == nullptr)
        return;
    if (--m_topology->m_splitRings->depth > 0)
        return;
    m_topology->flushSplitRings();
    delete m_topology->m_splitRings;
    m_topology->m_splitRings = nullptr;
}

Topology::SplitIndexScope::SplitIndexScope(Topology* topology)
    : m_topology(topology != nullptr && topology->m_splitRings != nullptr && !topology->m_splitRings->deferIndex
                     ? topology
                     : nullptr)
{
    if (m_topology != nullptr)
        m_topology->m_splitRings->deferIndex = true;
}

Topology::SplitIndexScope::~SplitIndexScope()
{
    if (m_topology == nullptr)
        return;
    SplitRings* noted = m_topology->m_splitRings;
    noted->deferIndex = false;
    noted->sortDeferredNodes();
    if (!noted->indexStale)
        return;
    noted->indexStale = false;
    // The arcs not cut stand in the index under the rectangles they hold,
    // and the pieces took theirs when listed: the packing reads no line
    // again. An index still pending (entered without rectangles) packs from
    // the envelopes.
    m_topology->packArcIndex(m_topology->m_arcIndexPending || m_topology->m_arcIndexSuspended
                                 ? PackRects::kAll
                                 : PackRects::kEntered);
    // Every node enters under its point; the tree is packed from the marked
    // nodes as a pending node index is (no list of leaf branches beside
    // the nodes: the same tree from the same rectangles in the same order),
    // the nodes listed and the centres of the curve taken as they are marked.
    std::vector<TopoNode*> indexed;
    indexed.reserve(m_topology->m_nodes.size());
    curve::CurveCentres centres(m_topology->m_nodes.size());
    curve::CurveCentres::Taker taker = centres.taker();
    // Each node's point and rectangle lie apart in its slot, over two or
    // three cache lines: all are fetched some nodes ahead.
    constexpr std::size_t kAhead = 16;
    TopoNode* const* const nodes = m_topology->m_nodes.data();
    const std::size_t slots = m_topology->m_nodes.size();
    for (std::size_t i = 0; i < slots; ++i) {
        if (i + kAhead < slots && nodes[i + kAhead] != nullptr) {
            const TopoNode* ahead = nodes[i + kAhead];
            __builtin_prefetch(&ahead->getPoint());
            prefetchIndexRect(ahead->m_indexRect);
        }
        TopoNode* node = nodes[i];
        if (node == nullptr)
            continue;
        TopoIndexRect& entered = node->m_indexRect;
        entered.min[0] = entered.max[0] = node->getPoint().getX();
        entered.min[1] = entered.max[1] = node->getPoint().getY();
        entered.indexed = true;
        indexed.push_back(node);
        addToCentres(entered, taker);
    }
    centres.taken(taker);
    m_topology->m_nodeIndexStale = false;
    m_topology->packNodeIndex(indexed, centres);
}

void Topology::flushSplitRings()
{
    SplitRings* noted = m_splitRings;
    if (noted == nullptr)
        return;
    if (noted->pieces.empty()) {
        noted->clearRings();
        return;
    }
    if (noted->islandsDeferred) {
        noted->islandsDeferred = false;
        std::vector<IslandPolygon*>& islands = noted->islands;
        islands.clear();
        const double min[2] = {noted->islandReach.minX, noted->islandReach.minY};
        const double max[2] = {noted->islandReach.maxX, noted->islandReach.maxY};
        noted->islandReach = Geometries::EnvelopeCorners();
        packHeldIslands();
        m_islandPolygonTree.searchRect(min, max, islands);
        for (IslandPolygon* island : islands)
            noted->note(island);
    }
    using ReplacedArcs = SplitRings::ReplacedArcs;
    ReplacedArcs& replaced = noted->pieces;
    AlgorithmVectorT<TopoArc*> rewritten;
    AlgorithmVectorT<TopoArc*> fresh;
    // Arcs still to be put out, with the direction the ring runs them.
    std::vector<std::pair<TopoArc*, bool> > stack;
    std::vector<char> forwardAt;
    std::vector<const ReplacedArcs::Entry*> found;
    // What follows a ring's new list: the shapes made from the old one go,
    // and the envelope grows only where a cut point rounded out of it (the
    // new arcs of the list, which arcsPut gives, are measured again only
    // then).
    const auto finish = [this](TopoPolygon* polygon, const Envelope& covered, const auto& arcsPut) {
        polygon->m_outlineWalk = false;
        polygon->clearPolygon();
        if (!polygon->getEnvelope().contain(covered))
            coverArcsInEnvelope(polygon, arcsPut());
        if (polygon->getTopoPolygonType() == TopoPolygon::TopoPolygonType_IslandPolygon) {
            NetPolygon* outer = static_cast<IslandPolygon*>(polygon)->getOuterPolygon();
            if (outer != nullptr)
                static_cast<TopoPolygon*>(outer)->clearPolygonWithIsland();
        }
    };
    // Each ring is rewritten on its own: the order does not change the
    // result. In the order of the faces in memory (not the order cut, which
    // runs all over the topology) the faces, their lists and their arcs
    // are read close to each other; the searches of a run of faces' arcs,
    // which land all over the table, are made first, one level at a time
    // over the run, so that their loads are served together.
    std::vector<TopoPolygon*>& rings = noted->rings;
    sortByAddress(rings);
    const bool piecesReplaced = replaced.piecesReplaced();
    constexpr std::size_t kWarmRun = 16;
    constexpr std::size_t kWarmArcs = 16 * kWarmRun;
    const ReplacedArcs::Entry* warmed[kWarmArcs];
    // Where each ring of the run starts among the searches made ahead, and
    // whether all of its arcs were searched there (the run's room may end
    // within a ring): the rewriting takes those results instead of
    // searching again.
    std::size_t warmedFirst[kWarmRun];
    bool warmedWhole[kWarmRun];
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (r % kWarmRun == 0) {
            // Fetched ahead for the runs to come, a level per run, while
            // this one is rewritten: the faces four runs on, their lists
            // three runs on, the arcs listed two runs on and the entries of
            // those the next run lists (each level's addresses are read from
            // the one fetched a run before). Plain loops: GCC drops a call
            // that only fetches (see EntityPrefetch).
            const auto run = [&rings, r](std::size_t runs) {
                return EntityPrefetch::runAhead(r, runs, kWarmRun, rings.size());
            };
            EntityPrefetch::RunAhead ahead = run(4);
            for (std::size_t k = ahead.from; k < ahead.to; ++k)
                EntityPrefetch::touch(&rings[k]->m_arcs);
            ahead = run(3);
            for (std::size_t k = ahead.from; k < ahead.to; ++k)
                EntityPrefetch::touch(rings[k]->m_arcs.data());
            ahead = run(2);
            for (std::size_t k = ahead.from; k < ahead.to; ++k)
                for (const TopoArc* arc : rings[k]->m_arcs) {
                    if (arc == nullptr)
                        continue;
                    EntityPrefetch::touch(&arc->m_indexRect.indexed);
                    EntityPrefetch::touch(&arc->m_endNode);
                }
            ahead = run(1);
            for (std::size_t k = ahead.from; k < ahead.to; ++k)
                for (const TopoArc* arc : rings[k]->m_arcs)
                    if (const ReplacedArcs::Entry* entry = replaced.entryAt(arc))
                        EntityPrefetch::touch(entry);
            // The values are thrown away: only the loads count.
            TopoLoadSink sink;
            std::size_t count = 0;
            for (std::size_t k = r; k < std::min(rings.size(), r + kWarmRun); ++k) {
                warmedFirst[k - r] = count;
                warmedWhole[k - r] = count + rings[k]->m_arcs.size() <= kWarmArcs;
                for (const TopoArc* arc : rings[k]->m_arcs) {
                    if (count == kWarmArcs)
                        break;
                    // Both end nodes, which the directions read: an arc's
                    // fields may straddle two cache lines.
                    if (arc != nullptr) {
                        sink.keep(reinterpret_cast<std::uintptr_t>(arc->getStartNode()));
                        sink.keep(reinterpret_cast<std::uintptr_t>(arc->getEndNode()));
                    }
                    warmed[count++] = replaced.find(arc);
                }
            }
            for (std::size_t k = 0; k < count; ++k)
                if (warmed[k] != nullptr)
                    sink.keep(reinterpret_cast<std::uintptr_t>(replaced.firstPiece(*warmed[k])));
        }
        TopoPolygon* polygon = rings[r];
        AlgorithmVectorT<TopoArc*>& ring = polygon->m_arcs;
        const std::size_t n = ring.size();
        // The replacement of each entry, or null: the searches made ahead,
        // or else searched now.
        const ReplacedArcs::Entry* const* entries = warmed + warmedFirst[r % kWarmRun];
        if (!warmedWhole[r % kWarmRun]) {
            found.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                found[i] = replaced.find(ring[i]);
            entries = found.data();
        }
        // What the pieces put into the ring cover: the pieces of every
        // replacement met (a piece replaced again is covered by its own
        // pieces, so this is the envelope of the pieces put in), grown as
        // Envelope::expandToInclude grows one.
        Geometries::EnvelopeCorners covered;
        // The pieces put in, as far as the entries found tell (a piece
        // replaced again adds more), and the entries they replace: the
        // lists grow once.
        std::size_t added = 0;
        std::size_t replacedEntries = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (entries[i] != nullptr) {
                added += entries[i]->count;
                ++replacedEntries;
                if (!piecesReplaced)
                    covered.include(entries[i]->covered);
            }
        }
        if (added == 0)
            continue;
        RingDirections directions(ring);
        if (!piecesReplaced) {
            // Each entry found gives way to the arcs it was split into, in
            // the direction the ring runs it.
            const std::size_t size = n - replacedEntries + added;
            if (size > ring.capacity()) {
                // The list outgrows its block: the new one is filled from
                // the front as the directions are told, and the old one
                // goes (no copy of the old entries into the new block first).
                AlgorithmVectorT<TopoArc*> grown;
                reserveRing(m_entityPool, grown, size);
                grown.resize(size);
                TopoArc** to = grown.data();
                for (std::size_t i = 0; i < n; ++i) {
                    const bool forward = directions.next(i);
                    const ReplacedArcs::Entry* entry = entries[i];
                    if (entry == nullptr) {
                        *to++ = ring[i];
                        continue;
                    }
                    to = replaced.putAlong(*entry, forward, to);
                }
                ring = std::move(grown);
            } else {
                // Within its room the list keeps its block and is filled
                // from the back: entry i moves to slot i or later, so every
                // entry is read before its slot is written.
                forwardAt.resize(n);
                for (std::size_t i = 0; i < n; ++i)
                    forwardAt[i] = directions.next(i);
                ring.resize(size);
                TopoArc** const arcs = ring.data();
                std::size_t to = size;
                for (std::size_t i = n; i-- > 0;) {
                    if (entries[i] == nullptr) {
                        arcs[--to] = arcs[i];
                        continue;
                    }
                    to -= entries[i]->count;
                    replaced.putAlong(*entries[i], forwardAt[i], arcs + to);
                }
            }
            finish(polygon, covered.envelope(), [&]() -> const AlgorithmVectorT<TopoArc*>& {
                // The new arcs of the list, in ring order: each entry found
                // stands as its pieces, every other one as itself.
                fresh.clear();
                std::size_t at = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    if (entries[i] == nullptr) {
                        ++at;
                        continue;
                    }
                    for (std::size_t k = 0; k < entries[i]->count; ++k)
                        fresh.push_back(ring[at++]);
                }
                return fresh;
            });
            continue;
        }
        // An arc split again after a split gives way to what it was split
        // into in turn: how many the ring takes is known once all are found.
        rewritten.clear();
        fresh.clear();
        rewritten.reserve(n + added);
        fresh.reserve(added);
        for (std::size_t i = 0; i < n; ++i) {
            TopoArc* arc = ring[i];
            const bool forward = directions.next(i);
            if (entries[i] == nullptr) {
                rewritten.push_back(arc);
                continue;
            }
            stack.push_back(std::make_pair(arc, forward));
            while (!stack.empty()) {
                const std::pair<TopoArc*, bool> top = stack.back();
                stack.pop_back();
                const ReplacedArcs::Entry* entry = top.first == arc ? entries[i] : replaced.find(top.first);
                if (entry == nullptr) {
                    rewritten.push_back(top.first);
                    fresh.push_back(top.first);
                    continue;
                }
                covered.include(entry->covered);
                // Pushed in reverse of the order they are to come out.
                if (top.second)
                    for (std::size_t k = entry->count; k-- > 0;)
                        stack.push_back(std::make_pair(replaced.piece(*entry, k), true));
                else
                    for (std::size_t k = 0; k < entry->count; ++k)
                        stack.push_back(std::make_pair(replaced.piece(*entry, k), false));
            }
        }
        std::swap(ring, rewritten);
        finish(polygon, covered.envelope(), [&fresh]() -> const AlgorithmVectorT<TopoArc*>& { return fresh; });
    }
    noted->pieces.clear();
    noted->clearRings();
}

void Topology::reserveSplitsInPlace(std::size_t arcs, std::size_t pieces)
{
    SplitRings* noted = m_splitRings;
    if (noted == nullptr)
        return;
    noted->pieces.reserve(arcs, pieces);
    if (noted->deferIndex)
        noted->reserveDeferredSorts(arcs);

    // Each split notes up to two faces; they are shared among the splits.
    // The list of them takes its room once.
    noted->rings.reserve(noted->rings.size() + arcs);
    HugePages::adviseRoom(noted->rings);
    m_arcs.reserve(m_arcs.size() + pieces);
    HugePages::adviseRoom(m_arcs);
    if (pieces > arcs)
        m_nodes.reserve(m_nodes.size() + pieces - arcs);
}

void Topology::loadSplitsAhead(const TopoArc* const* arcs, std::size_t n) const
{
    TopoLoadSink sink;
    for (std::size_t k = 0; k < n; ++k) {
        const TopoArc* arc = arcs[k];
        if (arc == nullptr)
            continue;
        const std::size_t slot = arc->m_listSlot;
        if (slot < m_arcs.size())
            sink.load(&m_arcs[slot]);
        if (m_splitRings != nullptr) {
            // The faces on either side, which the split marks as noted: the
            // faces' addresses spread all over the topology.
            if (const TopoPolygon* left = arc->getLeftPolygon())
                sink.load(&left->m_ringsNoted);
            if (const TopoPolygon* right = arc->getRightPolygon())
                sink.load(&right->m_ringsNoted);
        }
    }
}

bool Topology::splitArcInPlace(TopoArc* arc, const AlgorithmVectorT<TopoArc*>& pieces, TopoUpdateInfo& info)
{
    if (!splitArcInPlace(arc, pieces))
        return false;
    info.removedArcs->push_back(arc);
    info.addedArcs->insert(info.addedArcs->end(), pieces.cbegin(), pieces.cend());
    return true;
}

bool Topology::splitArcInPlace(TopoArc* arc, const AlgorithmVectorT<TopoArc*>& pieces)
{
    // The arc is read without making a line of it: one whose line went to
    // a piece answers from its nodes.
    const TopoArc* const cut = arc;
    if (arc == nullptr || !arc->m_indexRect.indexed || (arc->getHeldLineString() == nullptr && !arc->m_lineAtNodes) ||
        pieces.size() < 2)
        return false;
    TopoNode* start = arc->getStartNode();
    TopoNode* end = arc->getEndNode();
    if (start == nullptr || end == nullptr || start == end)
        return false;
    // The list does not change below: its length and elements are read
    // once, not again after every store.
    const std::size_t count = pieces.size();
    TopoArc* const* const piece = pieces.data();
    // Each piece holds its line from here on (one left to its nodes makes
    // it now), and the split changes none of their vertices. The pieces
    // mostly meet: the tests say so, as the compiler takes a test of equal
    // numbers as mostly failing and would lay out the steps below as seldom
    // run.
    for (std::size_t i = 0; i < count; ++i) {
        if (piece[i] == nullptr || piece[i] == arc || piece[i]->m_indexRect.indexed ||
            piece[i]->getLineString() == nullptr || piece[i]->getPointsCount() < 2)
            return false;
        if (__builtin_expect(i > 0 && !(heldEnd(piece[i - 1]) == heldStart(piece[i])), 0))
            return false;
    }
    if (__builtin_expect(!(heldStart(piece[0]) == cut->getStartPoint()) ||
                             !(heldEnd(piece[count - 1]) == cut->getEndPoint()),
                         0))
        return false;

    // Within a SplitIndexScope the lists change now and the indexes when
    // it ends.
    const bool deferIndex = m_splitRings != nullptr && m_splitRings->deferIndex;
    // The arc leaves the index and the list; it stays allocated for the
    // caller's post-processing.
    if (deferIndex) {
        // Arc moves still waiting for the packing are made first: the index
        // the scope leaves out of date is the packed one.
        if (!m_deferredArcMoves.empty())
            ensureArcIndex();
        arc->m_indexRect.indexed = false;
        m_splitRings->indexStale = true;
    } else {
        removeFromArcTree(arc);
    }
    takeOutOfList(m_arcs, m_arcHoles, arc);

    // A node at each joint, made last to first and the pieces listed last
    // to first, as an insertion of the pieces would make and list them.
    // The joints of a split into few pieces stay on the stack.
    TopoNode* jointsOnStack[8];
    std::unique_ptr<TopoNode*[]> jointsOnHeap;
    const std::size_t jointCount = count - 1;
    if (jointCount > sizeof jointsOnStack / sizeof jointsOnStack[0])
        jointsOnHeap.reset(new TopoNode*[jointCount]);
    TopoNode** const joints = jointsOnHeap != nullptr ? jointsOnHeap.get() : jointsOnStack;
    for (std::size_t i = jointCount; i-- > 0;) {
        joints[i] = new (m_entityPool) TopoNode(heldEnd(piece[i]), -1);
        if (deferIndex)
            appendToList(m_nodes, joints[i]);
        else
            addTopoNodeDirectly(joints[i]);
    }
    // A joint's point is a copy of the end of the piece before it, which
    // equals the start of the piece after it (as checked above, which also
    // leaves out coordinates that are not numbers), so no vertex moves onto
    // it and the pieces only take the node: what setStartNode/setEndNode do
    // when the vertex is at the node already, the line held (made when
    // checked). The arc's own nodes do the same when the end vertex is at
    // the node; any other end takes the call.
    NetPolygon* const left = arc->getLeftPolygon();
    NetPolygon* const right = arc->getRightPolygon();
    const SearchFlag searchFlag = arc->getSearchFlag();
    for (std::size_t i = 0; i < count; ++i) {
        TopoArc* const each = piece[i];
        if (i > 0)
            each->m_startNode = joints[i - 1];
        else if (heldStart(each) == start->getPoint())
            each->m_startNode = start;
        else
            each->setStartNode(start);
        if (i < jointCount)
            each->m_endNode = joints[i];
        else if (heldEnd(each) == end->getPoint())
            each->m_endNode = end;
        else
            each->setEndNode(end);
        each->setLeftPolygon(left);
        each->setRightPolygon(right);
        each->setSearchFlag(searchFlag);
        if (i == jointCount)
            continue;
        // Room for the joint's two spokes only (a node's first spoke takes
        // room for four), in a slot of the entity pool: a batch makes a
        // joint per cut, and the slots save the general allocator's work
        // for each. The two fill the room (addArcSpoke would grow none of
        // it).
        constexpr std::size_t kJointSpokes = 2;
        AlgorithmVectorT<TopoArc*>& spokes = joints[i]->getArcSpokes();
        spokes.takeLentBlock(m_entityPool.allocate(AlgorithmVectorT<TopoArc*>::blockBytes(kJointSpokes)),
                             kJointSpokes);
        spokes.push_back(each);
        spokes.push_back(piece[i + 1]);
        // The joint lists the piece that ends there, then the one that
        // starts there (neither closed: the joints are new and apart).
        if (m_topoBuilded)
            TopologyUtil::sortJointSpokes(joints[i], each->getHeldLineString(), piece[i + 1]->getHeldLineString());
    }
    // The end pieces leave the arc's nodes in the same direction as the arc.
    std::replace(start->getArcSpokes().begin(), start->getArcSpokes().end(), arc, piece[0]);
    std::replace(end->getArcSpokes().begin(), end->getArcSpokes().end(), arc, piece[count - 1]);
    // What the pieces cover, for the rings' rewriting, as plain corners
    // (no Envelope made per split): under a deferred index from the corners
    // taken for the pieces' rectangles (each reads the piece's vertices
    // once), otherwise below.
    Geometries::EnvelopeCorners covered;
    if (deferIndex) {
        for (std::size_t i = count; i-- > 0;) {
            // The rectangle the piece is entered under when the scope ends,
            // taken while its line is at hand: its envelope's corners.
            TopoArc* const each = piece[i];
            const Geometries::EnvelopeCorners own = each->getCorners();
            appendToList(m_arcs, each);
            cornersToRect(own, each->m_indexRect);
            each->m_indexRect.indexed = true;
            // EnvelopeCorners::include(own) without its test for an empty
            // envelope: every piece ends at a joint, whose coordinates are
            // numbers (checked above), so no piece's envelope is empty.
            // Its corners are then numbers with min <= max (equal ones the
            // same value bit for bit: a vertex sets both), so only the least
            // of them can lower a minimum and the largest raise a maximum:
            // the two corners' includes come to these four tests.
            if (covered.minX > own.minX)
                covered.minX = own.minX;
            if (covered.minY > own.minY)
                covered.minY = own.minY;
            if (own.maxX > covered.maxX)
                covered.maxX = own.maxX;
            if (own.maxY > covered.maxY)
                covered.maxY = own.maxY;
        }
    } else {
        for (std::size_t i = count; i-- > 0;)
            addTopoArcDirectly(piece[i]);
    }

    if (m_topoBuilded) {
        if (deferIndex) {
            m_splitRings->deferSorts(arc, piece[0], piece[count - 1]);
        } else {
            TopologyUtil::sortArcSpokesByAngle(start);
            TopologyUtil::sortArcSpokesByAngle(end);
        }
        // The faces on either side and the island outlines that list the
        // arc list the pieces instead; their shapes stay. The rings are
        // rewritten when the outermost scope ends: here, unless a caller
        // keeps one open over a run of cuts (this split then needs no
        // scope of its own).
        const bool callerRings = m_splitRings != nullptr && m_splitRings->depth > 0;
        std::optional<SplitRingScope> rings;
        if (!callerRings)
            rings.emplace(this);
        if (!deferIndex) {
            Envelope all;
            for (std::size_t i = 0; i < count; ++i)
                all.expandToInclude(piece[i]->getEnvelope());
            covered = Geometries::EnvelopeCorners{all.getMinX(), all.getMinY(), all.getMaxX(), all.getMaxY()};
        }
        // A caller's scope is open: the islands are searched when the rings
        // are rewritten.
        m_splitRings->noteSplit(arc, pieces, covered, !m_islandPolygons.empty() && callerRings);
        if (!m_islandPolygons.empty() && !callerRings) {
            // searchIslandPolygons, into the one list.
            std::vector<IslandPolygon*>& islands = m_splitRings->islands;
            islands.clear();
            // The arc's envelope, as plain corners.
            const Geometries::EnvelopeCorners e = arc->getCorners();
            const double min[2] = {e.minX, e.minY};
            const double max[2] = {e.maxX, e.maxY};
            packHeldIslands();
            m_islandPolygonTree.searchRect(min, max, islands);
            for (IslandPolygon* island : islands)
                m_splitRings->note(island);
        }
    }
    return true;
}

} // namespace Algorithm
} // namespace Vel
