#ifndef VEL_ALGORITHM_SRC_ENTITYPREFETCH_H
#define VEL_ALGORITHM_SRC_ENTITYPREFETCH_H

// Fetching ahead for passes over a whole list of arcs or nodes. Once the
// lists are sorted (by layer and id, by envelope) their order no longer
// follows the order in which the entities, their lines and their vertex
// blocks were allocated, and each step of such a pass waits for up to three
// dependent loads from memory: the arc, its line, its vertices. The helpers
// ask for them a few entries ahead, one level at a time, so that each level
// is in the cache when the next one reads its pointer. They change nothing
// and read nothing that the pass would not read itself.

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoLoadSink.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstddef>

namespace Vel {
namespace Algorithm {
namespace EntityPrefetch {

// Entries between the levels: far enough for a load from memory to arrive
// while the pass works through them, near enough to stay in the cache.
const std::size_t kStride = 4;

// A topology of fewer arcs than this keeps its arcs, lines, vertices, nodes
// and spoke lists (a few megabytes at most) in the cache from one pass to
// the next: its whole-list passes fetch nothing ahead, as the fetches
// (several dependent loads per entry) would cost more than the misses they
// hide.
const std::size_t kFetchAheadArcsAtLeast = std::size_t(1) << 14;

// Whether the whole-list passes of a topology of this many arcs (its arc
// list's length) fetch ahead.
inline bool fetchesAhead(std::size_t topologyArcs) { return topologyArcs >= kFetchAheadArcsAtLeast; }

// GCC takes a function that does nothing but fetch hints for one without
// effects and drops calls to it before it would be inlined, so the hints
// would never reach the pass: every helper here that only fetches is
// always inlined.
#define VEL_ENTITY_PREFETCH __attribute__((always_inline)) inline

VEL_ENTITY_PREFETCH void touch(const void* address)
{
    if (address != nullptr)
        __builtin_prefetch(address, 0, 3);
}

// One level each: the arc, its line, its vertices (and feature list).
VEL_ENTITY_PREFETCH void arcObject(const TopoArc* arc) { touch(arc); }
VEL_ENTITY_PREFETCH void arcLine(const TopoArc* arc)
{
    if (arc != nullptr)
        touch(arc->getHeldLineString());
}
VEL_ENTITY_PREFETCH void arcVertices(const TopoArc* arc, bool lists)
{
    if (arc == nullptr)
        return;
    if (const Geometries::LineString* line = arc->getHeldLineString())
        touch(line->getPoints().data());
    if (lists)
        touch(arc->getCommonFIDs().data());
}

// Ahead of entry i of a pass that reads each arc's line and vertices (and,
// with lists, its feature list).
template <class List>
VEL_ENTITY_PREFETCH void arcsAhead(const List& arcs, std::size_t i, bool lists = false)
{
    const std::size_t n = arcs.size();
    if (i + 3 * kStride < n)
        arcObject(arcs[i + 3 * kStride]);
    if (i + 2 * kStride < n)
        arcLine(arcs[i + 2 * kStride]);
    if (i + kStride < n)
        arcVertices(arcs[i + kStride], lists);
}

// The entries [from, to) of the run that lies runs runs of length entries
// on from the run starting at entry at, among n entries (empty past their
// end): what a pass that fetches a level per run ahead, one run farther
// for each level less deep, asks for of that level.
struct RunAhead {
    std::size_t from;
    std::size_t to;
};
inline RunAhead runAhead(std::size_t at, std::size_t runs, std::size_t length, std::size_t n)
{
    const std::size_t from = std::min(n, at + runs * length);
    return RunAhead{from, std::min(n, from + length)};
}

// Loads for a run of entries: first the arcs' lines, then the lines'
// vertex blocks, each level over the whole run, so that the loads of one
// level are served together (fetch hints like arcsAhead are often dropped
// when every entry misses the cache). The values are thrown away.
const std::size_t kLoadRun = 32;

template <class List>
inline void loadArcLines(const List& arcs, std::size_t first)
{
    const std::size_t n = std::min(arcs.size(), first + kLoadRun) - std::min(arcs.size(), first);
    const Geometries::LineString* lines[kLoadRun];
    for (std::size_t k = 0; k < n; ++k)
        lines[k] = arcs[first + k] != nullptr ? arcs[first + k]->getHeldLineString() : nullptr;
    const Geometries::Point* vertices[kLoadRun];
    for (std::size_t k = 0; k < n; ++k)
        vertices[k] = lines[k] != nullptr && lines[k]->getPointsCount() > 0 ? &lines[k]->getPoint(0) : nullptr;
    TopoLoadSink sink;
    for (std::size_t k = 0; k < n; ++k)
        if (vertices[k] != nullptr)
            sink.load(vertices[k]);
}

// Loads for walks round the rings of a run of arcs (the first kLoadRun of
// them): their end nodes, the nodes' spoke lists, then, as loadArcLines,
// the arcs' lines and vertex blocks. A walk steps from node to spoke list
// to arc, each load waiting on the one before; loaded a level at a time
// beforehand, the loads of a level are served together. The arcs
// themselves are taken to be at hand.
template <class List>
inline void loadRingWalks(const List& arcs)
{
    const std::size_t n = std::min(arcs.size(), kLoadRun);
    const TopoNode* nodes[2 * kLoadRun];
    for (std::size_t k = 0; k < n; ++k) {
        const TopoArc* arc = arcs[k];
        nodes[2 * k] = arc != nullptr ? arc->getStartNode() : nullptr;
        nodes[2 * k + 1] = arc != nullptr ? arc->getEndNode() : nullptr;
    }
    TopoArc* const* spokes[2 * kLoadRun];
    for (std::size_t k = 0; k < 2 * n; ++k)
        spokes[k] = nodes[k] != nullptr && nodes[k]->getArcSpokeSize() != 0 ? nodes[k]->getArcSpokes().data() : nullptr;
    {
        TopoLoadSink sink;
        for (std::size_t k = 0; k < 2 * n; ++k)
            if (spokes[k] != nullptr)
                sink.load(spokes[k]);
    }
    loadArcLines(arcs, 0);
}

// The same for a pass from the last entry to the first.
template <class List>
VEL_ENTITY_PREFETCH void arcsBehind(const List& arcs, std::size_t i)
{
    if (i >= 3 * kStride)
        arcObject(arcs[i - 3 * kStride]);
    if (i >= 2 * kStride)
        arcLine(arcs[i - 2 * kStride]);
    if (i >= kStride)
        arcVertices(arcs[i - kStride], false);
}

// Ahead of entry i of a pass that compares each arc with the spokes of its
// start node: the arc, its start node, the node's spoke list and the spokes
// (whose end nodes the comparison reads first).
template <class List>
VEL_ENTITY_PREFETCH void startSpokesAhead(const List& arcs, std::size_t i)
{
    const std::size_t n = arcs.size();
    if (i + 4 * kStride < n)
        arcObject(arcs[i + 4 * kStride]);
    if (i + 3 * kStride < n) {
        if (const TopoArc* arc = arcs[i + 3 * kStride])
            touch(arc->getStartNode());
    }
    if (i + 2 * kStride < n) {
        if (const TopoArc* arc = arcs[i + 2 * kStride]) {
            if (const TopoNode* node = arc->getStartNode())
                touch(node->getArcSpokes().data());
        }
    }
    if (i + kStride < n) {
        if (const TopoArc* arc = arcs[i + kStride]) {
            if (const TopoNode* node = arc->getStartNode())
                for (const TopoArc* spoke : node->getArcSpokes())
                    arcObject(spoke);
        }
    }
}

// Ahead of entry i of a pass that reads each arc and the spoke lists of
// both its end nodes: the arc, its nodes, their spoke lists.
template <class List>
VEL_ENTITY_PREFETCH void endSpokeListsAhead(const List& arcs, std::size_t i)
{
    const std::size_t n = arcs.size();
    if (i + 3 * kStride < n)
        arcObject(arcs[i + 3 * kStride]);
    if (i + 2 * kStride < n) {
        if (const TopoArc* arc = arcs[i + 2 * kStride]) {
            touch(arc->getStartNode());
            touch(arc->getEndNode());
        }
    }
    if (i + kStride < n) {
        if (const TopoArc* arc = arcs[i + kStride]) {
            for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
                if (node != nullptr)
                    touch(node->getArcSpokes().data());
        }
    }
}

// Ahead of entry i of a pass that frees each node's spoke list.
template <class List>
VEL_ENTITY_PREFETCH void spokeListsAhead(const List& nodes, std::size_t i)
{
    const std::size_t n = nodes.size();
    if (i + 2 * kStride < n)
        touch(nodes[i + 2 * kStride]);
    if (i + kStride < n) {
        if (const TopoNode* node = nodes[i + kStride])
            touch(node->getArcSpokes().data());
    }
}

// How deep a pass over nodes reads: their spoke lists, the spokes too, or
// the spokes' lines as well.
enum NodeDepth { kSpokeLists = 2, kSpokes = 3, kSpokeLines = 4 };

// Ahead of entry i of a pass over nodes that reads as deep as depth.
template <class List>
VEL_ENTITY_PREFETCH void nodesAhead(const List& nodes, std::size_t i, NodeDepth depth = kSpokeLists)
{
    const std::size_t n = nodes.size();
    const std::size_t levels = static_cast<std::size_t>(depth);
    if (i + levels * kStride < n)
        touch(nodes[i + levels * kStride]);
    if (i + (levels - 1) * kStride < n) {
        if (const TopoNode* node = nodes[i + (levels - 1) * kStride])
            touch(node->getArcSpokes().data());
    }
    if (levels >= 3 && i + (levels - 2) * kStride < n) {
        if (const TopoNode* node = nodes[i + (levels - 2) * kStride])
            for (const TopoArc* arc : node->getArcSpokes())
                arcObject(arc);
    }
    if (levels >= 4 && i + kStride < n) {
        if (const TopoNode* node = nodes[i + kStride])
            for (const TopoArc* arc : node->getArcSpokes())
                arcLine(arc);
    }
}

// Behind entry i of a pass from the last node to the first that joins the
// two arcs of each node with two spokes: the nodes, their spoke lists, the
// two arcs, their lines and feature lists, and the lines' vertices, one
// level each. Nodes with another number of spokes are passed over by such
// a pass, and so here.
template <class List>
VEL_ENTITY_PREFETCH void joinedNodesBehind(const List& nodes, std::size_t i)
{
    auto twoSpoked = [&](std::size_t back) -> const TopoNode* {
        if (i < back)
            return nullptr;
        const TopoNode* node = nodes[i - back];
        return node != nullptr && node->getArcSpokeSize() == 2 ? node : nullptr;
    };
    if (i >= 5 * kStride)
        touch(nodes[i - 5 * kStride]);
    if (i >= 4 * kStride) {
        if (const TopoNode* node = nodes[i - 4 * kStride])
            touch(node->getArcSpokes().data());
    }
    if (const TopoNode* node = twoSpoked(3 * kStride)) {
        arcObject(node->getSpoke(0));
        arcObject(node->getSpoke(1));
    }
    if (const TopoNode* node = twoSpoked(2 * kStride)) {
        for (std::size_t k = 0; k < 2; ++k) {
            if (const TopoArc* arc = node->getSpoke(k)) {
                arcLine(arc);
                touch(arc->getCommonFIDs().data());
            }
        }
    }
    if (const TopoNode* node = twoSpoked(kStride)) {
        for (std::size_t k = 0; k < 2; ++k) {
            if (const TopoArc* arc = node->getSpoke(k)) {
                if (const Geometries::LineString* line = arc->getHeldLineString())
                    touch(line->getPoints().data());
            }
        }
    }
}

} // namespace EntityPrefetch
} // namespace Algorithm
} // namespace Vel

#undef VEL_ENTITY_PREFETCH

#endif
