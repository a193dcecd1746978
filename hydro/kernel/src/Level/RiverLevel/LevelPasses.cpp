// The level run: the standard length, the table and curve set-up, the level
// passes from the estuary nodes and the width-only walk.

#include <HydroKernel/Level/RiverLevel.h>

#include "../../Common/RiverArcs.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The unwalked arcs of the node in spoke order, longest line first (a
// stable sort: equal lengths keep their spoke order).
RiverLevel::TopoArcVector unwalkedArcsLongestFirst(TopoNode* node, const std::unordered_set<TopoArc*>& walked)
{
    // Each length is measured once and stored beside its arc, so the sort does not ask the lines
    // again at every comparison.
    std::vector<std::pair<double, TopoArc*> > measured;
    for (TopoArc* arc : node->getArcSpokes())
        if (arc != nullptr && walked.count(arc) == 0)
            measured.emplace_back(arc->getLineString()->getLength(), arc);
    if (measured.size() >= 2)
        std::stable_sort(measured.begin(), measured.end(),
                         [](const std::pair<double, TopoArc*>& a, const std::pair<double, TopoArc*>& b) {
                             return a.first > b.first;
                         });
    RiverLevel::TopoArcVector arcs;
    for (const std::pair<double, TopoArc*>& entry : measured)
        arcs.push_back(entry.second);
    return arcs;
}

// The arc's line starts on its start node's point and ends on its end
// node's.
bool levelArcEndsOnNodes(const TopoArc* arc)
{
    // The coordinates are compared exactly, without a tolerance. An arc with a missing node or
    // fewer than two points fails. The arc must have a line.
    const Geometries::LineString* line = arc->getLineString();
    const std::uint64_t count = line->getPointsCount();
    if (count < 2 || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
        return false;
    const Geometries::Point& first = line->getPoint(0);
    const Geometries::Point& last = line->getPoint(count - 1);
    const Geometries::Point& start = arc->getStartNode()->getPoint();
    const Geometries::Point& end = arc->getEndNode()->getPoint();
    return first.getX() == start.getX() && first.getY() == start.getY() && last.getX() == end.getX() &&
           last.getY() == end.getY();
}

} // namespace

// Settles the standard length first, then the width set-up, and then walks the rivers from the
// estuary nodes. The walks read tables filled here, so the order of the steps matters. Without a
// topology nothing happens.
void RiverLevel::processLevel()
{
    if (m_topology == nullptr)
        return;
    // Every arc and node may take an entry: the tables never grow by
    // rehashing during the walks.
    const std::size_t arcCount = m_topology->getTopoArcsSize();
    m_walkedArcs.reserve(arcCount);
    m_mapArcWidth.reserve(arcCount);
    m_mapArcLevel.reserve(arcCount);
    m_mapNodeWidth.reserve(m_topology->getTopoNodesSize());
    if ((m_nonLinearMode & 1) != 0)
        cacNonLinearCoefficient();
    if ((m_standardLengthType & 2) != 0 || (m_standardLengthType & 4) != 0) {
        std::vector<TopoArcVector> arcLists;
        std::vector<TopoNodeVector> nodeLists;
        std::vector<double> lengths;
        cacMainRiverLength(m_toNodes, arcLists, nodeLists, lengths);
        if (!lengths.empty()) {
            if ((m_standardLengthType & 2) != 0) {
                // The longest river can only raise the standard length that was set, never lower
                // it.
                const double longest = *std::max_element(lengths.begin(), lengths.end());
                if (longest > m_riverStandardLength)
                    m_riverStandardLength = longest;
            }
            if ((m_standardLengthType & 4) != 0) {
                double sum = 0.0;
                std::size_t count = 0;
                // Only rivers that reached at least two nodes enter the mean. Lengths 100, 200 and
                // 600, the last with a single node, give 150. The mean replaces the standard
                // length outright, also the one just set from the longest river when both bits are
                // on.
                for (std::size_t i = 0; i < lengths.size(); ++i)
                    if (nodeLists[i].size() >= 2) {
                        sum += lengths[i];
                        ++count;
                    }
                if (count > 0)
                    m_riverStandardLength = sum / static_cast<double>(count);
            }
        }
    }
    prepareRiverLengthToWidth();
    if (m_searchInPolygonByAngle)
        for (Algorithm::NetPolygon* polygon : m_topology->getNetPolygons())
            if (polygon != nullptr)
                for (TopoArc* arc : polygon->getTopoArcs())
                    if (arc != nullptr)
                        m_polygonArcs.insert(arc);

    // The counter and the clock start after the set-up, so the diagnostics cover the walks alone.
    searchStepCount = 0;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // The given widths must be in the table before the walks begin.
    setMapFromNodeWidth();
    if (m_processMode)
        process(m_toNodes);
    else
        process2();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[128];
    std::snprintf(line, sizeof line, "time: %f\n count: %d\n", seconds, searchStepCount);
    // Starts the diagnostics text anew; the selection below appends its own line to it.
    m_diagnostics = line;
    if (m_isSelect) {
        select();
        std::snprintf(line, sizeof line, "_Topology->getTopoArcsSize(): %d\n",
                      static_cast<int>(m_topology->getTopoArcsSize()));
        m_diagnostics += line;
    }
}

// A trial walk that only measures. It appends matching entries to the three lists for each main
// river of positive length and assigns no levels or widths.
void RiverLevel::cacMainRiverLength(TopoNodeVector& estuaries, std::vector<TopoArcVector>& arcLists,
                                    std::vector<TopoNodeVector>& nodeLists, std::vector<double>& lengths)
{
    for (TopoNode* node : estuaries) {
        if (node == nullptr)
            continue;
        for (TopoArc* arc : node->getArcSpokes()) {
            if (arc == nullptr || m_walkedArcs.count(arc) != 0)
                continue;
            TopoArcVector arcs;
            TopoNodeVector reached;
            TopoNodeVector branches;
            walkMainRiver(RiverArcs::farNode(arc, node), arc, arcs, reached, branches, 0, m_walkedArcs, nullptr);
            const double length = getMainRiverLength(arcs);
            if (length > 0.0) {
                lengths.push_back(length);
                arcLists.push_back(arcs);
                nodeLists.push_back(reached);
            }
        }
    }
    // The level run uses the same set of walked arcs and has to begin with it empty, or it would
    // pass over rivers met while measuring.
    m_walkedArcs.clear();
}

// Gives level 1 to the rivers starting at the given nodes, level 2 to those starting at their
// branch nodes, and so on. Each round puts at most one list on the stack, so a level is finished
// before the next one begins.
void RiverLevel::process(TopoNodeVector& nodes)
{
    std::vector<TopoNodeVector> stack;
    stack.push_back(nodes);
    int level = 0;
    if (m_searchType == 1)
        startStemBounds();
    while (!stack.empty()) {
        const TopoNodeVector list = std::move(stack.back());
        stack.pop_back();
        ++level;
        TopoNodeVector branches;
        for (TopoNode* node : list) {
            if (node == nullptr)
                continue;
            for (TopoArc* arc : unwalkedArcsLongestFirst(node, m_walkedArcs)) {
                // The list was drawn up before the loop, and an earlier river from this node may
                // have come back and taken one of its arcs.
                if (m_walkedArcs.count(arc) != 0)
                    continue;
                TopoArcVector arcs;
                TopoNodeVector reached;
                reached.push_back(node);
                walkMainRiver(RiverArcs::farNode(arc, node), arc, arcs, reached, branches, m_searchType, m_walkedArcs,
                              nullptr);
                insertMapNodeWidth(arcs, reached);
                for (TopoArc* walked : arcs) {
                    // The insert does not overwrite, so an arc keeps the first and lowest level it
                    // was given.
                    m_mapArcLevel.insert(std::make_pair(walked, level));
                    m_walkedArcs.insert(walked);
                    // The stem bounds keep their own set of walked arcs, which has to be told of
                    // each arc as it is taken.
                    if (m_stemBoundsOn)
                        stemArcWalked(walked);
                }
            }
        }
        if (!branches.empty())
            stack.push_back(branches);
    }
    // The bounds describe this run's walked arcs and would be stale in a later one.
    stopStemBounds();
}

// Prepares the state used for search type 1: no bounds yet, and a copy of the arcs walked so far.
// process() switches it on before the first walk and off after the last.
void RiverLevel::startStemBounds()
{
    // Swapping with an empty map also releases the memory, which clear() need not do.
    StemBoundsMap().swap(m_stemBounds);
    m_stemWalked = LocalArcSet(m_walkedArcs.begin(), m_walkedArcs.end());
    if (m_topology != nullptr)
        m_stemWalked.reserve(m_topology->getTopoArcsSize());
    // Holds only if every arc's line ends exactly on its nodes. The first arc that fails settles
    // it, and the others are no longer tested.
    m_stemEndsExact = m_topology != nullptr;
    if (m_topology != nullptr)
        for (TopoArc* arc : m_topology->getTopoArcs())
            if (arc != nullptr && m_stemEndsExact)
                m_stemEndsExact = levelArcEndsOnNodes(arc);
    m_stemBoundsOn = true;
}

void RiverLevel::stopStemBounds()
{
    StemBoundsMap().swap(m_stemBounds);
    LocalArcSet().swap(m_stemWalked);
    m_stemBoundsOn = false;
}

// Walks the same network for widths alone: no levels are recorded, and the branch nodes reported
// by the walk are not used. Instead the nodes along each river are put on the stack and searched
// for side arcs.
void RiverLevel::process2()
{
    TopoNodeVector stack(m_toNodes);
    while (!stack.empty()) {
        TopoNode* node = stack.back();
        stack.pop_back();
        if (node == nullptr)
            continue;
        for (TopoArc* arc : unwalkedArcsLongestFirst(node, m_walkedArcs)) {
            TopoArcVector arcs;
            TopoNodeVector reached;
            TopoNodeVector branches;
            // The start node is placed first, so that reached[0] is the node already being handled
            // and the loop below can leave it out.
            reached.push_back(node);
            walkMainRiver(RiverArcs::farNode(arc, node), arc, arcs, reached, branches, 0, m_walkedArcs, nullptr);
            insertMapNodeWidth(arcs, reached);
            m_walkedArcs.insert(arcs.begin(), arcs.end());
            // The node next to this one is taken next.
            if (reached.size() > 2)
                for (std::size_t i = reached.size() - 2; i >= 1; --i)
                    stack.push_back(reached[i]);
        }
    }
}

// The insert leaves a width already in the table as it is, and a node listed twice is entered
// once.
void RiverLevel::setMapFromNodeWidth()
{
    for (TopoNode* node : m_fromNodes)
        if (node != nullptr)
            m_mapNodeWidth.insert(std::make_pair(node, m_fromWidth));
}

} // namespace HydroKernel
} // namespace Vel
