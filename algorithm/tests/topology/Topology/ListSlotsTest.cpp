// Long runs of single edits at random places of a grid, with and without a
// list edit scope: the lists the topology hands out afterwards (their
// order, the arcs' geometry, ends and sides, the nodes and the faces) and
// every edit's record are those recorded from the code before the lists
// stopped renumbering the entries a close-up moves.

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <unordered_map>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Envelope;
using Vel::Geometries::Point;

namespace {

// A grid of n x n unit cells, one arc per cell side, built with faces.
void listSlotsGrid(Topology& topology, int n)
{
    int id = 0;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i) {
            addLine(topology, {{double(i), double(j)}, {double(i + 1), double(j)}}, id++, 1);
            addLine(topology, {{double(j), double(i)}, {double(j), double(i + 1)}}, id++, 1);
        }
    topology.dealNodeArcTopology(kStepsAll);
}

struct ListSlotsDigest {
    std::uint64_t hash = 14695981039346656037ULL;
    void mix(std::uint64_t value)
    {
        hash ^= value;
        hash *= 1099511628211ULL;
    }
    void mix(double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        mix(bits);
    }
};

// The lists in their order: each arc by id, vertices, end nodes and side
// faces (by their places in the lists), each node by point and degree,
// each face by envelope, arc count and islands.
std::uint64_t listSlotsHash(Topology& topology, ListSlotsDigest digest)
{
    std::unordered_map<const void*, std::uint64_t> place;
    const auto& nodes = topology.getTopoNodes();
    const auto& faces = topology.getNetPolygons();
    const auto& arcs = topology.getTopoArcs();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        place[nodes[i]] = i;
    for (std::size_t i = 0; i < faces.size(); ++i)
        place[faces[i]] = i;
    const auto placeOf = [&place](const void* entity) -> std::uint64_t {
        const auto found = place.find(entity);
        return found == place.end() ? ~std::uint64_t(0) : found->second;
    };
    digest.mix(std::uint64_t(arcs.size()));
    for (const TopoArc* arc : arcs) {
        digest.mix(std::uint64_t(static_cast<std::int64_t>(arc->getID())));
        for (const Point& p : arc->getLineString()->getPoints()) {
            digest.mix(p.getX());
            digest.mix(p.getY());
        }
        digest.mix(placeOf(arc->getStartNode()));
        digest.mix(placeOf(arc->getEndNode()));
        digest.mix(placeOf(arc->getLeftPolygon()));
        digest.mix(placeOf(arc->getRightPolygon()));
    }
    digest.mix(std::uint64_t(nodes.size()));
    for (const TopoNode* node : nodes) {
        digest.mix(node->getPoint().getX());
        digest.mix(node->getPoint().getY());
        digest.mix(std::uint64_t(node->getArcSpokeSize()));
    }
    digest.mix(std::uint64_t(faces.size()));
    for (const NetPolygon* face : faces) {
        digest.mix(face->getEnvelope().getMinX());
        digest.mix(face->getEnvelope().getMinY());
        digest.mix(face->getEnvelope().getMaxX());
        digest.mix(face->getEnvelope().getMaxY());
        digest.mix(std::uint64_t(face->getArcsSize()));
        digest.mix(std::uint64_t(face->getIslandPolygonSize()));
    }
    digest.mix(std::uint64_t(topology.getIslandPolygonsSize()));
    return digest.hash;
}

enum ListSlotsScope { kNoScope, kOneScope, kScopeWithReads };

// Under the sanitizers the large grids run without a scope only: the run
// whose every edit closes up a long tail.
#if defined(__SANITIZE_ADDRESS__)
const bool kListSlotsLargeScoped = false;
#else
const bool kListSlotsLargeScoped = true;
#endif

// The seeds the runs left open and closed up at once are compared on: one
// under the sanitizers (gcc names them by a macro, clang by __has_feature),
// four seconds there.
#if defined(__SANITIZE_ADDRESS__)
#define LIST_SLOTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define LIST_SLOTS_SANITIZED 1
#endif
#endif
#ifdef LIST_SLOTS_SANITIZED
const unsigned kListSlotsComparedSeeds = 1;
#else
const unsigned kListSlotsComparedSeeds = 6;
#endif

bool listSlotsCaseRuns(int n, ListSlotsScope scoping)
{
    return kListSlotsLargeScoped || n < 20 || scoping == kNoScope;
}

// `edits` deletions, insertions and modifications at random places of a
// grid of n x n cells; the arc list is reversed through its accessor half
// way (a caller's reordering that leaves every slot wrong).
std::uint64_t listSlotsRun(int n, int edits, ListSlotsScope scoping)
{
    Topology topology;
    listSlotsGrid(topology, n);
    ListSlotsDigest record;
    std::mt19937 random(7);
    std::unique_ptr<Topology::ListEditScope> scope;
    if (scoping != kNoScope)
        scope.reset(new Topology::ListEditScope(&topology));
    for (int k = 0; k < edits; ++k) {
        if (k == edits / 2) {
            AlgorithmVectorT<TopoArc*>& list = topology.getTopoArcs();
            std::reverse(list.begin(), list.end());
        }
        if (scoping == kScopeWithReads && k % 37 == 0)
            record.mix(std::uint64_t(topology.getTopoArcs().size()));
        const double x = 0.5 + static_cast<double>(random() % static_cast<unsigned>(n - 1));
        const double y = 0.5 + static_cast<double>(random() % static_cast<unsigned>(n - 1));
        const int kind = static_cast<int>(random() % 3);
        // The cell's sides and whatever earlier edits put inside it.
        AlgorithmVectorT<TopoArc*> near = topology.searchTopoArcs(Envelope(x - 0.5, y - 0.5, x + 0.5, y + 0.5));
        near.erase(std::remove(near.begin(), near.end(), nullptr), near.end());
        std::sort(near.begin(), near.end(),
                  [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
        TopoUpdateInfo info;
        if (kind == 1 || near.empty()) {
            // A dead end from the cell's corner, or its whole diagonal.
            TopoArc* made = TopoArc::createArc(k % 2 ? line({{x - 0.5, y - 0.5}, {x - 0.1, y - 0.2}})
                                                     : line({{x - 0.5, y - 0.5}, {x + 0.5, y + 0.5}}),
                                               true);
            made->setID(100000 + k);
            info = topology.updateInsertArc(made, k % 3 == 0);
        } else {
            TopoArc* arc = near[random() % near.size()];
            if (kind == 0) {
                info = topology.updateRemoveArc(arc, k % 4 == 0);
            } else {
                const Point a = arc->getStartPoint();
                const Point b = arc->getEndPoint();
                const double bend = k % 2 ? 0.05 : -0.05;
                info = topology.updateModifyArc(
                    arc, line({{a.getX(), a.getY()}, {(a.getX() + b.getX()) / 2 + bend, (a.getY() + b.getY()) / 2 + bend},
                               {b.getX(), b.getY()}}),
                    true, k % 5 == 0);
            }
        }
        record.mix(std::uint64_t(info.removedArcs->size()));
        record.mix(std::uint64_t(info.addedArcs->size()));
        record.mix(std::uint64_t(info.changedArcs->size()));
        record.mix(std::uint64_t(info.removedNetPolygons->size()));
        record.mix(std::uint64_t(info.addedNetPolygons->size()));
        topology.updateArcPostProcess(info);
    }
    scope.reset();
    return listSlotsHash(topology, record);
}

// Arcs of the top rows leave (the build lists the arcs from the top down:
// slots early in every list), then copies of arcs of the bottom rows come
// in: each copy meets its twin, whose slot the removals before it left
// behind.
std::uint64_t listSlotsTwinRun(int n, ListSlotsScope scoping)
{
    Topology topology;
    listSlotsGrid(topology, n);
    ListSlotsDigest record;
    std::unique_ptr<Topology::ListEditScope> scope;
    if (scoping != kNoScope)
        scope.reset(new Topology::ListEditScope(&topology));
    AlgorithmVectorT<TopoArc*> early = topology.searchTopoArcs(Envelope(0.2, n - 2.5, n - 0.2, n - 0.5));
    std::sort(early.begin(), early.end(),
              [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
    for (TopoArc* arc : early) {
        TopoUpdateInfo info = topology.updateRemoveArc(arc, false);
        record.mix(std::uint64_t(info.removedNetPolygons->size()));
        topology.updateArcPostProcess(info);
    }
    if (scoping == kScopeWithReads)
        record.mix(std::uint64_t(topology.getTopoArcs().size()));
    AlgorithmVectorT<TopoArc*> late = topology.searchTopoArcs(Envelope(0.2, 0.5, n - 0.2, 2.5));
    std::sort(late.begin(), late.end(),
              [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
    for (const TopoArc* arc : late) {
        const Point a = arc->getStartPoint();
        const Point b = arc->getEndPoint();
        TopoArc* copy = TopoArc::createArc(line({{a.getX(), a.getY()}, {b.getX(), b.getY()}}), true);
        copy->setID(arc->getID() + 500000);
        TopoUpdateInfo info = topology.updateInsertArc(copy, false);
        record.mix(std::uint64_t(info.removedArcs->size()));
        record.mix(std::uint64_t(info.addedArcs->size()));
        topology.updateArcPostProcess(info);
    }
    scope.reset();
    return listSlotsHash(topology, record);
}

// The reads a run of edits without a scope is interleaved with.
enum ListSlotsReads {
    // Sizes and entries by position (getTopoArc(i) and its peers).
    kReadsByPosition,
    // Searches of the indexes round the cell just edited.
    kReadsBySearch,
    // A walk by position over the first arcs that removes some as it goes,
    // staying at a position whose arc left.
    kReadsRemovingByPosition,
    // The whole lists through their accessors, now and then.
    kReadsOfWholeLists,
    // The arc and face lists handed out before the first edit, read again
    // after each one without asking for them again.
    kReadsThroughHeldLists,
};

void mixSearched(ListSlotsDigest& record, AlgorithmVectorT<TopoArc*> arcs)
{
    arcs.erase(std::remove(arcs.begin(), arcs.end(), nullptr), arcs.end());
    std::sort(arcs.begin(), arcs.end(), [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
    record.mix(std::uint64_t(arcs.size()));
    for (const TopoArc* arc : arcs)
        record.mix(std::uint64_t(static_cast<std::int64_t>(arc->getID())));
}

void mixByPosition(Topology& topology, ListSlotsDigest& record, std::mt19937& random)
{
    const std::size_t arcs = topology.getTopoArcsSize();
    const std::size_t nodes = topology.getTopoNodesSize();
    const std::size_t faces = topology.getNetPolygonsSize();
    const std::size_t islands = topology.getIslandPolygonsSize();
    record.mix(std::uint64_t(arcs));
    record.mix(std::uint64_t(nodes));
    record.mix(std::uint64_t(faces));
    record.mix(std::uint64_t(islands));
    for (int probe = 0; probe < 3; ++probe) {
        if (arcs > 0) {
            const std::size_t at = random() % arcs;
            record.mix(std::uint64_t(static_cast<std::int64_t>(topology.getTopoArc(at)->getID())));
        }
        if (nodes > 0) {
            const std::size_t at = random() % nodes;
            record.mix(topology.getTopoNode(at)->getPoint().getX());
            record.mix(topology.getTopoNode(at)->getPoint().getY());
        }
        if (faces > 0) {
            const std::size_t at = random() % faces;
            record.mix(topology.getNetPolygon(at)->getEnvelope().getMinX());
            record.mix(std::uint64_t(topology.getNetPolygon(at)->getArcsSize()));
        }
        if (islands > 0) {
            const std::size_t at = random() % islands;
            record.mix(std::uint64_t(topology.getIslandPolygon(at)->getArcsSize()));
        }
    }
    // The last entries, where the appended ones stand.
    if (arcs > 0)
        record.mix(std::uint64_t(static_cast<std::int64_t>(topology.getTopoArc(arcs - 1)->getID())));
    if (nodes > 0)
        record.mix(topology.getTopoNode(nodes - 1)->getPoint().getX());
}

// `edits` removals, deletions, insertions and modifications at random
// places of a grid of n x n cells, all without a scope, each followed by
// reads of one kind.
std::uint64_t listSlotsReadRun(int n, int edits, ListSlotsReads reads, unsigned seed = 11, bool atOnce = false)
{
    Topology topology;
    topology.setSingleEditsCloseUpAtOnce(atOnce);
    listSlotsGrid(topology, n);
    ListSlotsDigest record;
    std::mt19937 random(seed);
    // Asked for only by the run that holds them: the other runs have never
    // had a list handed out when they edit.
    const bool holds = reads == kReadsThroughHeldLists;
    const AlgorithmVectorT<TopoArc*>* heldArcs = holds ? &topology.getTopoArcs() : nullptr;
    const AlgorithmVectorT<NetPolygon*>* heldFaces = holds ? &topology.getNetPolygons() : nullptr;
    for (int k = 0; k < edits; ++k) {
        const double x = 0.5 + static_cast<double>(random() % static_cast<unsigned>(n - 1));
        const double y = 0.5 + static_cast<double>(random() % static_cast<unsigned>(n - 1));
        const int kind = static_cast<int>(random() % 4);
        const Envelope cell(x - 0.5, y - 0.5, x + 0.5, y + 0.5);
        AlgorithmVectorT<TopoArc*> near = topology.searchTopoArcs(cell);
        near.erase(std::remove(near.begin(), near.end(), nullptr), near.end());
        std::sort(near.begin(), near.end(),
                  [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
        TopoUpdateInfo info;
        if (kind == 1 || near.empty()) {
            TopoArc* made = TopoArc::createArc(k % 2 ? line({{x - 0.5, y - 0.5}, {x - 0.1, y - 0.2}})
                                                     : line({{x - 0.5, y - 0.5}, {x + 0.5, y + 0.5}}),
                                               true);
            made->setID(100000 + k);
            info = topology.updateInsertArc(made, k % 3 == 0);
        } else {
            TopoArc* arc = near[random() % near.size()];
            if (kind == 0) {
                info = topology.updateRemoveArc(arc, k % 4 == 0);
            } else if (kind == 3) {
                info = topology.updateDeleteArc(arc, k % 4 == 1);
            } else {
                const Point a = arc->getStartPoint();
                const Point b = arc->getEndPoint();
                const double bend = k % 2 ? 0.05 : -0.05;
                info = topology.updateModifyArc(
                    arc, line({{a.getX(), a.getY()}, {(a.getX() + b.getX()) / 2 + bend, (a.getY() + b.getY()) / 2 + bend},
                               {b.getX(), b.getY()}}),
                    true, k % 5 == 0);
            }
        }
        record.mix(std::uint64_t(info.removedArcs->size()));
        record.mix(std::uint64_t(info.addedArcs->size()));
        record.mix(std::uint64_t(info.changedArcs->size()));
        record.mix(std::uint64_t(info.removedNetPolygons->size()));
        record.mix(std::uint64_t(info.addedNetPolygons->size()));
        topology.updateArcPostProcess(info);
        if (reads == kReadsByPosition) {
            mixByPosition(topology, record, random);
        } else if (reads == kReadsBySearch) {
            mixSearched(record, topology.searchTopoArcs(cell));
            record.mix(std::uint64_t(topology.searchTopoNodes(cell).size()));
            record.mix(std::uint64_t(topology.searchNetPolygons(cell).size()));
        } else if (reads == kReadsRemovingByPosition && k % 25 == 24) {
            for (std::size_t i = 0; i < topology.getTopoArcsSize() && i < 40;) {
                TopoArc* arc = topology.getTopoArc(i);
                record.mix(std::uint64_t(static_cast<std::int64_t>(arc->getID())));
                if (arc->getID() % 5 == 0) {
                    TopoUpdateInfo removed = topology.updateRemoveArc(arc, false);
                    topology.updateArcPostProcess(removed);
                } else {
                    ++i;
                }
            }
        } else if (reads == kReadsOfWholeLists && k % 97 == 96) {
            record.mix(listSlotsHash(topology, ListSlotsDigest()));
        } else if (reads == kReadsThroughHeldLists) {
            record.mix(std::uint64_t(heldArcs->size()));
            record.mix(std::uint64_t(heldFaces->size()));
            const std::size_t at = random() % heldArcs->size();
            record.mix(std::uint64_t(static_cast<std::int64_t>((*heldArcs)[at]->getID())));
            if (!heldFaces->empty()) {
                const std::size_t face = random() % heldFaces->size();
                record.mix(std::uint64_t((*heldFaces)[face]->getArcsSize()));
            }
        }
    }
    return listSlotsHash(topology, record);
}

} // namespace

// Grids whose lists are short (every moved tail renumbered) and long (the
// tails behind early slots left with their old slots), one table.
TEST(TopologyListSlots, RandomSingleEditsKeepTheListsRecorded)
{
    struct Case {
        int n;
        int edits;
        ListSlotsScope scoping;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {8, 120, kNoScope, 0x70cb6ab8ff665e31ULL},
        {8, 120, kOneScope, 0x70cb6ab8ff665e31ULL},
        {8, 120, kScopeWithReads, 0xcfdf25b4654ab62cULL},
        {60, 600, kNoScope, 0xa7c76f473cc075beULL},
        {60, 600, kOneScope, 0xa7c76f473cc075beULL},
        {60, 600, kScopeWithReads, 0x28d5b62054d95f32ULL},
    };
    for (const Case& c : cases) {
        if (!listSlotsCaseRuns(c.n, c.scoping))
            continue;
        const std::uint64_t hash = listSlotsRun(c.n, c.edits, c.scoping);
        EXPECT_EQ(hash, c.expected) << "grid " << c.n << ", scope " << c.scoping << ": 0x" << std::hex << hash;
    }
}

// Copies of arcs whose slots early removals left behind meet their twins,
// on a grid short enough for every tail to be renumbered and on one whose
// long tails keep their old slots.
TEST(TopologyListSlots, CopiesMeetTheirTwinsBehindEarlyRemovals)
{
    struct Case {
        int n;
        ListSlotsScope scoping;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {10, kNoScope, 0xdf66215b6e4a3c83ULL},
        {10, kOneScope, 0xdf66215b6e4a3c83ULL},
        {10, kScopeWithReads, 0x94dd65a205ec2b64ULL},
        {70, kNoScope, 0x55a3e46a4ad493ebULL},
        {70, kOneScope, 0x55a3e46a4ad493ebULL},
        {70, kScopeWithReads, 0x39155b115646adf4ULL},
    };
    for (const Case& c : cases) {
        if (!listSlotsCaseRuns(c.n, c.scoping))
            continue;
        const std::uint64_t hash = listSlotsTwinRun(c.n, c.scoping);
        EXPECT_EQ(hash, c.expected) << "grid " << c.n << ", scope " << c.scoping << ": 0x" << std::hex << hash;
    }
}

// Runs of single edits without a scope, read between the edits by
// position, by search, by a walk that removes as it goes and through the
// whole lists: every read sees the lists the edits left, closed up.
TEST(TopologyListSlots, SingleEditsWithoutAScopeReadBetween)
{
    struct Case {
        int n;
        int edits;
        ListSlotsReads reads;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {8, 150, kReadsByPosition, 0x6ab975f94661e34aULL},
        {8, 150, kReadsBySearch, 0x1e30c8f2a8db5ab8ULL},
        {8, 150, kReadsRemovingByPosition, 0xcecd017e9dbf0c9fULL},
        {8, 150, kReadsOfWholeLists, 0x1c03f28801143ff4ULL},
        {60, 500, kReadsByPosition, 0x5d5880f85623e8ccULL},
        {60, 500, kReadsBySearch, 0x389b993baef530dfULL},
        {60, 500, kReadsRemovingByPosition, 0xe73be2f77aae4805ULL},
        {60, 500, kReadsOfWholeLists, 0xe158ce0f9adc8c2cULL},
        {8, 150, kReadsThroughHeldLists, 0x4e9b5b198401945bULL},
        {60, 500, kReadsThroughHeldLists, 0xfc5ceccd923c9901ULL},
    };
    for (const Case& c : cases) {
        const std::uint64_t hash = listSlotsReadRun(c.n, c.edits, c.reads);
        EXPECT_EQ(hash, c.expected) << "grid " << c.n << ", reads " << c.reads << ": 0x" << std::hex << hash;
    }
}

// The same runs on other seeds, their lists left with empty slots between
// the edits and closed up at every edit, on a grid whose tails are all
// renumbered and on one whose long tails keep their slots.
TEST(TopologyListSlots, SingleEditsWithoutAScopeAsWhenClosedUpAtOnce)
{
    const ListSlotsReads kinds[] = {kReadsByPosition, kReadsBySearch, kReadsRemovingByPosition, kReadsOfWholeLists,
                                    kReadsThroughHeldLists};
    for (unsigned seed = 1; seed <= kListSlotsComparedSeeds; ++seed)
        for (const ListSlotsReads reads : kinds)
            for (const int n : {6, 50}) {
                const int edits = n < 20 ? 120 : 300;
                EXPECT_EQ(listSlotsReadRun(n, edits, reads, seed, false), listSlotsReadRun(n, edits, reads, seed, true))
                    << "grid " << n << ", reads " << reads << ", seed " << seed;
            }
}
