// Junction triangles at the skeleton's branch nodes, false junctions that
// open no skeleton branch, the thin/wide judgement of the branch groups with
// the placing of the junction groups, and thin dangle tips.

#include <CartoKernel/split/PolygonNarrowSplit.h>

#include <CartoKernel/narrow/PolygonNarrowExtract.h>
#include <CartoKernel/split/PolygonBranchSplit.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>

#include "../../narrow/PolygonNarrowExtract/InsideTriangles.h"
#include "../PolygonBranchSplit/BranchSplitDetail.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoPolygon;
using BranchSplitDetail::isThreeNeighbour;
using GeosBridge::GeometryPreparedAlgo;
using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using InsideTriangles::isInside;

namespace {

// Search distance around a branch node, in units of the width epsilon: with a width of 5, a node
// that no three-neighbour triangle holds is searched for one within 15.
constexpr double kNodeSearchRadius = 3;
// Number of sides on wide triangles that draws a lone junction triangle into the wide part: with
// two of its three neighbours wide it goes wide, with one it goes thin.
constexpr double kMergeWideNeighbours = 2;

} // namespace

// Gathers the lines of the skeleton arcs into one multi-line, once per run, and prepares it for
// repeated intersection tests. The lines still belong to the arcs, so clearRunState has to drop
// both objects before the topology is replaced, or they would point at released lines.
void PolygonNarrowSplit::ensureSkeletonGeometry()
{
    if (m_skeletonLines || m_skeletonTopology == nullptr)
        return;
    m_skeletonLines.reset(GeometryFactory::createMultiLineString());
    for (const TopoArc* arc : m_skeletonTopology->getTopoArcs())
        m_skeletonLines->addLineString(arc->getLineString(), true);
    m_preparedSkeleton.reset(GeometryPreparedAlgo::create(m_skeletonLines.get()));
}

// Fills m_crossTriangles from the inside triangles and the prepared skeleton.
// cacNodeInThreeTriTopoPolygons looks triangles up in that set, so this has to run before it.
// Without a triangulation, inside triangles or a skeleton the set stays as it was.
void PolygonNarrowSplit::cacCrossSkeletonTriangles()
{
    const DelaunayTopology* topology = getDelaunayTopology();
    if (topology == nullptr)
        return;
    const TriangleList inside = topology->getFlagedTriTopoPolygons(true);
    if (inside.empty())
        return;
    ensureSkeletonGeometry();
    if (!m_skeletonLines)
        return;
    BranchSplitDetail::collectCrossTriangles(inside, m_skeletonLines->getEnvelope(), m_preparedSkeleton.get(),
                                             m_crossTriangles);
}

// Finds the junction triangles for the given skeleton nodes and adds them to the set, which may
// already hold others. Nodes with fewer than three arcs are skipped, so passing more than the
// branch nodes does no harm.
void PolygonNarrowSplit::cacNodeInThreeTriTopoPolygons(const NodeList& nodes, TriangleGroup& junctions) const
{
    const DelaunayTopology* topology = getDelaunayTopology();
    if (topology == nullptr || nodes.empty())
        return;
    const double w = m_widthEpsilon;
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> scratch(GeometryFactory::createLineString());
    LineString& outline = *static_cast<LineString*>(scratch.get());
    for (const TopoNode* node : nodes) {
        if (node == nullptr || node->getArcSpokeSize() < 3)
            continue;
        const Point& point = node->getPoint();
        // The triangle holding the node is preferred. The search by distance is a fallback for a
        // node that lies slightly beside its junction, and a node for which both fail adds
        // nothing.
        TriTopoPolygon* junction = BranchSplitDetail::threeNeighbourHolding(topology, point);
        if (junction == nullptr)
            junction = BranchSplitDetail::threeNeighbourNear(topology, point, kNodeSearchRadius * w, m_crossTriangles,
                                                             m_preparedSkeleton.get());
        if (junction == nullptr)
            continue;
        // One node can belong to a cluster of junction triangles. Those within w of the found one
        // join it when they are inside, are known to be crossed and count three crossed inside
        // neighbours.
        Envelope reach = junction->getEnvelope();
        reach.expandBy(w);
        for (TriTopoPolygon* triangle : topology->getTriTopoPolygons(reach)) {
            if (!isInside(triangle) || m_crossTriangles.find(triangle) == m_crossTriangles.end())
                continue;
            if (BranchSplitDetail::crossedInsideNeighbours(m_preparedSkeleton.get(), triangle, outline) == 3)
                junctions.insert(triangle);
        }
        // The found triangle goes in even when it failed the crossing count above. If the loop has
        // added it already, the set ignores the repeat.
        junctions.insert(junction);
    }
}

// Appends the positions of the groups that hold an inside neighbour of the triangle, in ascending
// order. The result reports whether the list holds positions at the end, so entries passed in
// count as well.
bool PolygonNarrowSplit::cacNeighborTrianglesGroup(const TriTopoPolygon* triangle, const TriangleGroupList& groups,
                                                   PositionList& positions) const
{
    std::vector<const TriTopoPolygon*> neighbours;
    for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i)
        if (isInside(triangle->getNeighborPolygon(i)))
            neighbours.push_back(triangle->getNeighborPolygon(i));
    for (std::size_t k = 0; k < groups.size(); ++k)
        for (const TriTopoPolygon* neighbour : neighbours)
            if (groups[k].find(const_cast<TriTopoPolygon*>(neighbour)) != groups[k].end()) {
                positions.push_back(k);
                // Leaving the inner loop here lists a group once, even when two sides of the
                // triangle touch it.
                break;
            }
    return !positions.empty();
}

namespace {

// Positions of the groups holding an inside neighbour of the triangle,
// ascending, through a triangle-to-group map instead of a scan of the groups.
void neighbourGroups(const TriTopoPolygon* triangle,
                     const std::unordered_map<const TriTopoPolygon*, std::size_t>& groupOf,
                     PolygonNarrowSplit::PositionList& positions)
{
    // Callers may collect the positions of several triangles in one list. Only the part added by
    // this call is sorted and freed of repeats; the earlier entries stay as they are.
    const std::size_t first = positions.size();
    for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i) {
        const TriTopoPolygon* neighbour = triangle->getNeighborPolygon(i);
        if (!isInside(neighbour))
            continue;
        auto found = groupOf.find(neighbour);
        if (found != groupOf.end())
            positions.push_back(found->second);
    }
    std::sort(positions.begin() + static_cast<std::ptrdiff_t>(first), positions.end());
    positions.erase(std::unique(positions.begin() + static_cast<std::ptrdiff_t>(first), positions.end()),
                    positions.end());
}

// Inverts the group list into a map from triangle to group position. emplace keeps the first
// entry, so a triangle found in two groups would map to the earlier one.
void indexGroups(const PolygonNarrowSplit::TriangleGroupList& groups,
                 std::unordered_map<const TriTopoPolygon*, std::size_t>& groupOf)
{
    for (std::size_t k = 0; k < groups.size(); ++k)
        for (const TriTopoPolygon* triangle : groups[k])
            groupOf.emplace(triangle, k);
}

} // namespace

// Demotes junctions beside a side pocket that the skeleton never enters. The triangles left
// without the junctions fall into connected groups; if the skeleton crosses no triangle of a
// group, the junctions touching that group move from the junction set to the false set. For
// example, a junction between two crossed groups and one uncrossed group is demoted, because only
// two of its sides lead along the skeleton.
void PolygonNarrowSplit::cacFalseThreeTriangle(const TriangleList& all, TriangleGroup& junctions,
                                               TriangleGroup& falseSet)
{
    TriangleList others;
    cacDifTriangles(all, BranchSplitDetail::toList(junctions), others);
    TriangleGroupList groups;
    groupTriangles(others, groups);
    std::unordered_map<const TriTopoPolygon*, std::size_t> groupOf;
    indexGroups(groups, groupOf);
    std::vector<std::vector<TriTopoPolygon*> > adjacent(groups.size());
    for (TriTopoPolygon* junction : junctions) {
        PositionList positions;
        neighbourGroups(junction, groupOf, positions);
        for (std::size_t k : positions)
            adjacent[k].push_back(junction);
    }
    ensureSkeletonGeometry();
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> scratch(GeometryFactory::createLineString());
    LineString& outline = *static_cast<LineString*>(scratch.get());
    for (std::size_t k = 0; k < groups.size(); ++k) {
        // A group that touches no junction has nothing to demote, so its crossing tests are saved.
        if (groups[k].empty() || adjacent[k].empty())
            continue;
        bool touched = false;
        for (const TriTopoPolygon* triangle : groups[k])
            if (BranchSplitDetail::skeletonCrosses(m_preparedSkeleton.get(), triangle, outline)) {
                touched = true;
                break;
            }
        if (!touched)
            falseSet.insert(adjacent[k].begin(), adjacent[k].end());
    }
    // The junctions are erased after all groups are judged. A false junction then counts as an
    // ordinary branch triangle and can join the groups on its sides into one.
    for (TriTopoPolygon* triangle : falseSet)
        junctions.erase(triangle);
}

// Cuts the triangles at the junctions and judges each remaining branch group as thin or wide. The
// outputs run in parallel: neighbours[g] lists the branch groups around junctionGroups[g], and
// wideFlags[k] belongs to branchGroups[k]. The output lists are appended to, so callers have to
// clear them to keep these positions matched. Junction triangles go into neither thin nor wide
// here; cacMergeNodeInThreeTriTopoPolygons places them.
bool PolygonNarrowSplit::cacWideThinTriangle(const TriangleGroup& junctions, const TriangleList& triangles,
                                             TriangleList& thin, TriangleList& wide,
                                             TriangleGroupList& branchGroups, TriangleGroupList& junctionGroups,
                                             NeighbourLists& neighbours, WideFlags& wideFlags) const
{
    // Without junctions the whole list is one branch with one verdict. No junction group is made,
    // so the merge step has nothing to place, and false tells the caller so.
    if (junctions.empty()) {
        const bool isThin = passesThinTest(triangles);
        for (TriTopoPolygon* triangle : triangles)
            (isThin ? thin : wide).push_back(triangle);
        branchGroups.push_back(makeGroup());
        branchGroups.back().insert(triangles.begin(), triangles.end());
        wideFlags.push_back(!isThin);
        return false;
    }
    const TriangleList junctionList = BranchSplitDetail::toList(junctions);
    groupTriangles(junctionList, junctionGroups);
    TriangleList rest;
    cacDifTriangles(triangles, junctionList, rest);
    groupTriangles(rest, branchGroups);
    std::unordered_map<const TriTopoPolygon*, std::size_t> groupOf;
    indexGroups(branchGroups, groupOf);
    for (const TriangleGroup& group : junctionGroups) {
        PositionList positions;
        for (const TriTopoPolygon* triangle : group)
            neighbourGroups(triangle, groupOf, positions);
        // Two triangles of one junction group can touch the same branch. Repeats across triangles
        // have to go, or one wide branch would be counted as two in the merge step.
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        neighbours.push_back(positions);
    }
    for (const TriangleGroup& group : branchGroups) {
        const bool isWide = !passesThinTest(BranchSplitDetail::toList(group));
        wideFlags.push_back(isWide);
        for (TriTopoPolygon* triangle : group)
            (isWide ? wide : thin).push_back(triangle);
    }
    return true;
}

// Places each junction group by the verdicts of the branch groups around it and appends its
// triangles to thin or wide. Two or more wide branches make it wide; most other cases make it
// thin, and a single triangle between one wide and one thin branch is decided by its sides.
void PolygonNarrowSplit::cacMergeNodeInThreeTriTopoPolygons(const TriangleGroupList& junctionGroups,
                                                            TriangleList& thin, TriangleList& wide,
                                                            const NeighbourLists& neighbours,
                                                            const WideFlags& wideFlags) const
{
    for (std::size_t g = 0; g < junctionGroups.size(); ++g) {
        const TriangleGroup& group = junctionGroups[g];
        std::size_t wideCount = 0;
        std::size_t thinCount = 0;
        if (g < neighbours.size())
            for (std::size_t position : neighbours[g]) {
                // A position beyond the flags has no verdict and counts for neither side.
                if (position >= wideFlags.size())
                    continue;
                if (wideFlags[position])
                    ++wideCount;
                else
                    ++thinCount;
            }
        if (wideCount >= 2) {
            for (TriTopoPolygon* triangle : group)
                wide.push_back(triangle);
            continue;
        }
        // Covers, for example, one wide branch with two thin ones, no wide branch at all, or a
        // junction group of several triangles with fewer than two wide branches.
        if (!(group.size() == 1 && wideCount == 1 && thinCount == 1)) {
            for (TriTopoPolygon* triangle : group)
                thin.push_back(triangle);
            continue;
        }
        // With one wide and one thin branch around a lone triangle, one of them may touch it on
        // two sides. Sides on wide, wide and thin give two wide neighbours, so the triangle goes
        // wide; wide, thin and thin give one, so it goes thin.
        TriTopoPolygon* triangle = *group.begin();
        std::size_t wideNeighbours = 0;
        for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i) {
            TriTopoPolygon* neighbour = triangle->getNeighborPolygon(i);
            if (isInside(neighbour) && std::find(wide.begin(), wide.end(), neighbour) != wide.end())
                ++wideNeighbours;
        }
        (wideNeighbours >= kMergeWideNeighbours ? wide : thin).push_back(triangle);
    }
}

// Reports the thin groups that form the tip of a dangling skeleton arc; it removes nothing itself,
// the caller does that. The result is true as soon as one dangle end triangle was found, even if
// no position was added.
bool PolygonNarrowSplit::removeThinDanglePolygon(const TriangleGroupList& thinGroups, PositionList& positions) const
{
    if (m_skeletonTopology == nullptr || getDelaunayTopology() == nullptr)
        return false;
    std::map<TriTopoPolygon*, TriangleGroup, TriangleSerialLess> crossedOf(TriangleSerialLess{m_order.get()});
    for (const TopoNode* node : m_skeletonTopology->getTopoNodes()) {
        if (node->getArcSpokeSize() != 1)
            continue;
        const TopoArc* arc = node->getSpoke(0);
        // An arc that starts and ends at the same node has no free tip.
        if (arc->getStartNode() == arc->getEndNode())
            continue;
        TriangleList crossed;
        TriTopoPolygon* end = cacArcCrossTriangles(arc, crossed, true);
        // When two dangles end in the same triangle, the first one keeps it and its crossed
        // triangles.
        if (end == nullptr || crossedOf.find(end) != crossedOf.end())
            continue;
        TriangleGroup set = makeGroup();
        set.insert(crossed.begin(), crossed.end());
        crossedOf.emplace(end, set);
    }
    if (crossedOf.empty())
        return false;
    for (std::size_t g = 0; g < thinGroups.size(); ++g) {
        const TriangleGroup& group = thinGroups[g];
        for (TriTopoPolygon* triangle : group) {
            auto found = crossedOf.find(triangle);
            if (found == crossedOf.end())
                continue;
            std::size_t shared = 0;
            for (TriTopoPolygon* member : group)
                if (found->second.find(member) != found->second.end())
                    ++shared;
            // The group has to contain the end triangle and share more than half of its members
            // with the dangle's crossed triangles. Three of five pass, since 6 is greater than 5;
            // two of four do not, since 4 is not greater than 4.
            if (2 * shared > group.size()) {
                positions.push_back(g);
                break;
            }
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
