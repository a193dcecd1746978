// The node-triangle split: junction and branch groups, the strokes that
// decide which branch groups join which junction group, and the assembly of
// the final groups.

#include <CartoKernel/split/PolygonBranchSplit.h>

#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include "../../narrow/PolygonNarrowExtract/UnionFind.h"
#include "BranchSplitDetail.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoPolygon;
using BranchSplitDetail::acrossEdge;
using BranchSplitDetail::cacTriangleOutline;
using Geometries::GeometryFactory;
using Geometries::LineString;

namespace {

typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> GeometryHolder;

// Lets a unique_ptr hand the index back through its own destroy function, whichever way the owning
// method is left.
struct IndexRelease {
    void operator()(GeometryRTree* index) const { GeometryRTree::destroy(index); }
};

// Reads the bit that buildTriangleTopology put into the type, not the flag, so the answer stays
// the same while the flag is switched off for a time.
bool hasInsideBit(const TriTopoPolygon* triangle)
{
    return (triangle->getType() & PolygonBranchSplit::kInsideValue) != 0;
}

// An id without an entry counts as length 0, so it falls behind known strokes when sorting from
// longest to shortest.
double strokeLengthOf(const std::map<int, double>& strokeLengths, int nameId)
{
    auto found = strokeLengths.find(nameId);
    return found == strokeLengths.end() ? 0 : found->second;
}

} // namespace

// Cuts the inside triangles into junction and branch groups, lets the strokes decide which branch
// groups join a junction group, and unites the final groups into polygons. It changes the flags
// and bits of the triangles on the way. False means that no grouping took place.
bool PolygonBranchSplit::splitWithNodeTri()
{
    const DelaunayTopology* topology = getDelaunayTopology();
    if (topology == nullptr || m_skeletonTopology == nullptr)
        return false;
    const TriangleList inside = topology->getFlagedTriTopoPolygons(true);
    if (inside.empty())
        return false;

    NodeList branchNodes;
    for (TopoNode* node : m_skeletonTopology->getTopoNodes())
        if (node->getArcSpokeSize() > 2)
            branchNodes.push_back(node);
    TriangleGroup junctions = makeGroup();
    cacNodeInThreeTriTopoPolygons(branchNodes, junctions);
    TriangleGroup added = makeGroup();
    // Grows the junctions by the three-neighbour triangles connected to them, so a fork made of
    // several such triangles is treated as one junction.
    cacNeighborThreeTriangles(junctions, added);

    // While the remaining triangles are grouped, junction triangles are not flagged as inside, so
    // flag-based neighbour lookups pass over them. The flag is set again right after the grouping,
    // because the boundary search tests for inside triangles.
    for (TriTopoPolygon* triangle : junctions)
        triangle->setFlag(false);
    // Sorted once by serial; both the remaining triangles and the later rest are filtered from it
    // and so keep that order.
    TriangleList sorted = inside;
    std::sort(sorted.begin(), sorted.end(), TriangleSerialLess{m_order.get()});
    TriangleList remaining;
    for (TriTopoPolygon* triangle : sorted)
        if (junctions.find(triangle) == junctions.end())
            remaining.push_back(triangle);
    TriangleGroupList branches;
    groupTriangles(remaining, branches);
    for (TriTopoPolygon* triangle : junctions) {
        // The bit is what sets a junction triangle apart from a branch triangle in
        // cacOneGroupBoudary, so it has to be in place before the boundaries are collected.
        TriTopoPolygon::setBitFlag(triangle, kJunctionBit);
        triangle->setFlag(true);
    }

    BoundaryMap boundary(TriangleSerialLess{m_order.get()});
    for (std::size_t i = 0; i < branches.size(); ++i) {
        TriangleGroup edge = makeGroup();
        cacOneGroupBoudary(branches[i], edge, kJunctionBit);
        // Branch groups have no triangle in common, so a boundary triangle leads to exactly one
        // group number.
        for (TriTopoPolygon* triangle : edge)
            boundary.emplace(triangle, i);
    }
    TriangleGroupList related;
    cacCrossNodeRelateTriangles(branches, boundary, junctions, related);

    // Related triangles are added to a copy, and the whole area is grouped afresh. Two junctions
    // linked by related triangles thereby come out as one junction group.
    TriangleGroup junctionArea = junctions;
    for (const TriangleGroup& set : related)
        junctionArea.insert(set.begin(), set.end());
    TriangleGroupList junctionGroups;
    groupTriangles(BranchSplitDetail::toList(junctionArea), junctionGroups);
    TriangleList rest;
    for (TriTopoPolygon* triangle : sorted)
        if (junctionArea.find(triangle) == junctionArea.end())
            rest.push_back(triangle);
    TriangleGroupList branchGroups;
    groupTriangles(rest, branchGroups);
    cacCrossTrisRelateTris(junctionGroups, branchGroups);

    // The list is reused for the output, and the stroke step appends to it. Branch groups left in
    // it would be turned into polygons a second time.
    branches.clear();
    cacCrossTrianglesWithStroke(junctionGroups, branchGroups, branches);
    cacGroupPolygons(branches, m_splitPolygons);
    return true;
}

// Stroke length is the sum over the arcs with the same name id: two arcs of id 7 with lengths 3
// and 4 give 7 an entry of 7. Only arcLengths is cleared here, so the other two maps should come
// in empty.
void PolygonBranchSplit::cacNameIDInfo(std::map<const TopoArc*, double>& arcLengths, ArcsByNameID& arcsByName,
                                       std::map<int, double>& strokeLengths) const
{
    arcLengths.clear();
    if (m_skeletonTopology == nullptr)
        return;
    for (TopoArc* arc : m_skeletonTopology->getTopoArcs()) {
        arcLengths[arc] = arc->getLineString()->getLength();
        arcsByName[arc->getNameID()].push_back(arc);
    }
    for (const auto& entry : arcsByName) {
        double length = 0;
        for (const TopoArc* arc : entry.second)
            length += arcLengths[arc];
        strokeLengths[entry.first] = length;
    }
}

// Decides for each junction group which neighbouring branch groups continue through it, then
// merges whatever shares a group. A junction group normally takes two branch groups, the ones on
// the passing stroke, plus neighbouring groups of a single triangle; the others stay apart. Groups
// that nobody picks are output on their own.
bool PolygonBranchSplit::cacCrossTrianglesWithStroke(const TriangleGroupList& junctionGroups,
                                                     const TriangleGroupList& branchGroups,
                                                     TriangleGroupList& out) const
{
    // Numbers below nA are junction groups, nA + j branch group j; the
    // branch groups are read in place rather than copied behind them.
    const std::size_t nA = junctionGroups.size();
    // With two junction groups and three branch groups the numbers run from 0 to 4, and number 3
    // is branch group 1.
    const std::size_t total = nA + branchGroups.size();
    auto combined = [&](std::size_t k) -> const TriangleGroup& {
        return k < nA ? junctionGroups[k] : branchGroups[k - nA];
    };

    BoundaryMap boundary(TriangleSerialLess{m_order.get()});
    std::vector<TriangleGroup> boundaries;
    cacCombinedBoundaries(junctionGroups, branchGroups, kJunctionBit, boundaries, boundary);
    // Branch groups of one triangle are too small to stand as a part, so a neighbouring junction
    // group with a named branch takes them in.
    std::set<std::size_t> singles;
    for (std::size_t k = nA; k < total; ++k)
        if (combined(k).size() == 1)
            singles.insert(k);

    std::map<const TopoArc*, double> arcLengths;
    ArcsByNameID arcsByName;
    std::map<int, double> strokeLengths;
    cacNameIDInfo(arcLengths, arcsByName, strokeLengths);
    std::unique_ptr<GeometryRTree, IndexRelease> index(GeometryRTree::create());
    std::unordered_map<const Geometries::Geometry*, TopoArc*> arcOfLine;
    if (m_skeletonTopology != nullptr)
        for (TopoArc* arc : m_skeletonTopology->getTopoArcs()) {
            index->insert(arc->getLineString());
            // The index returns plain geometries; this map leads from a line back to its arc and
            // so to the name id.
            arcOfLine.emplace(arc->getLineString(), arc);
        }
    GeometryHolder scratch(GeometryFactory::createLineString());
    LineString& outline = *static_cast<LineString*>(scratch.get());

    std::set<std::size_t> absorbed;
    std::set<std::size_t> used;
    std::map<std::size_t, std::set<std::size_t> > assignment;
    // For a junction group, names maps each neighbouring branch group to the stroke that enters
    // it, and adjacentSingles holds the one-triangle neighbours not yet taken by an earlier
    // junction group.
    for (std::size_t k = 0; k < nA; ++k) {
        std::map<std::size_t, int> names;
        std::set<std::size_t> adjacentSingles;
        for (TriTopoPolygon* triangle : boundaries[k]) {
            if (!hasInsideBit(triangle))
                continue;
            for (unsigned long long i = 0; i < 3; ++i) {
                TriTopoPolygon* other = acrossEdge(triangle, i);
                if (other == nullptr || junctionGroups[k].find(other) != junctionGroups[k].end())
                    continue;
                auto found = boundary.find(other);
                if (found == boundary.end())
                    continue;
                const std::size_t g = found->second;
                // Singles are noted before the skeleton search, so one that the skeleton does not
                // touch can still be taken in.
                if (singles.count(g) != 0 && absorbed.count(g) == 0)
                    adjacentSingles.insert(g);
                cacTriangleOutline(other, outline);
                GeometryRTree::GeometryList hits;
                if (!index->search(&outline, StoreCore::SpatialOperations_Intersects, hits, true))
                    continue;
                ArcList arcs;
                StrokeRecords records;
                for (Geometries::Geometry* line : hits) {
                    TopoArc* arc = arcOfLine[line];
                    arcs.push_back(arc);
                    records.emplace_back(arc->getNameID(), strokeLengthOf(strokeLengths, arc->getNameID()));
                }
                int nameId = 0;
                // emplace keeps the first name found for a group. If several triangles touch the
                // same branch group, later ones do not change its stroke.
                if (cacHitNameID(arcs, records, strokeLengths, nameId))
                    names.emplace(g, nameId);
            }
        }
        // No stroke leads out of this junction group, so it picks nothing and takes no singles. It
        // is output alone unless another group picks it.
        if (names.empty())
            continue;
        std::set<std::size_t> chosen;
        // With three branches, two on the same stroke belong together whatever their length. If
        // groups 4, 5 and 6 carry the ids 10, 12 and 10, then 4 and 6 are chosen and 5 stays
        // apart.
        if (names.size() == 3) {
            auto first = names.begin();
            auto second = std::next(first);
            auto third = std::next(second);
            if (first->second == second->second)
                chosen = {first->first, second->first};
            else if (first->second == third->second)
                chosen = {first->first, third->first};
            else if (second->second == third->second)
                chosen = {second->first, third->first};
        }
        if (chosen.empty()) {
            std::vector<std::pair<std::size_t, int> > entries(names.begin(), names.end());
            // Otherwise the two groups on the longest strokes win: lengths 8, 20 and 15 for groups
            // 4, 5 and 6 choose 5 and 6. The entries start in order of group number and the sort
            // is stable, so a tie goes to the lower number.
            std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& c) {
                return strokeLengthOf(strokeLengths, a.second) > strokeLengthOf(strokeLengths, c.second);
            });
            chosen.insert(entries[0].first);
            if (entries.size() >= 2)
                chosen.insert(entries[1].first);
        }
        chosen.insert(k);
        chosen.insert(adjacentSingles.begin(), adjacentSingles.end());
        // Marks the singles as taken, so a later junction group next to the same triangle does not
        // pick it as a single again.
        absorbed.insert(adjacentSingles.begin(), adjacentSingles.end());
        used.insert(chosen.begin(), chosen.end());
        assignment[k] = std::move(chosen);
    }
    // What no choice included becomes an entry of its own. Without this step those groups, and
    // their area, would be missing from the result.
    for (std::size_t k = 0; k < total; ++k)
        if (used.count(k) == 0)
            assignment[k] = {k};

    // Entries sharing a group number form one output group; components in
    // the order of their first entry.
    UnionFind components(total);
    // If group 0 chose {0, 4, 6} and group 1 chose {1, 6}, the shared 6 ties both together, and
    // the output is one group made of 0, 1, 4 and 6.
    for (const auto& entry : assignment)
        for (std::size_t number : entry.second)
            components.unite(entry.first, number);
    std::vector<std::size_t> outOfRoot(total, total);
    std::vector<std::vector<std::size_t> > members;
    for (const auto& entry : assignment) {
        const std::size_t root = components.find(entry.first);
        if (outOfRoot[root] == total) {
            outOfRoot[root] = members.size();
            members.emplace_back();
        }
    }
    // A second pass over all numbers is needed because a chosen branch group, such as 4 above, has
    // no entry of its own in the assignment. Walking upwards also puts junction groups first
    // within a component.
    for (std::size_t k = 0; k < total; ++k) {
        const std::size_t root = components.find(k);
        if (outOfRoot[root] != total)
            members[outOfRoot[root]].push_back(k);
    }
    for (const std::vector<std::size_t>& numbers : members) {
        // A group on its own is copied whole, without comparisons.
        if (numbers.size() == 1) {
            out.push_back(combined(numbers.front()));
            continue;
        }
        out.push_back(makeGroup());
        for (std::size_t k : numbers)
            out.back().insert(combined(k).begin(), combined(k).end());
    }
    return true;
}

// Picks the stroke a branch triangle stands for. When exactly two arcs touch it and they meet at a
// branch node, the stroke running through that node is taken; in other cases the records alone
// decide.
bool PolygonBranchSplit::cacHitNameID(const ArcList& arcs, const StrokeRecords& records,
                                      const std::map<int, double>& strokeLengths, int& nameId)
{
    if (arcs.size() == 2) {
        const TopoNode* common = cacCommonNode(arcs[0], arcs[1]);
        if (common != nullptr && common->getArcSpokeSize() > 2) {
            ArcsByNameID byName;
            cacArcsByNameID(common->getArcSpokes(), byName);
            // Three arcs with two names must divide into two and one. With the ids 5, 5 and 8 the
            // answer is 5, whatever the length of 8.
            if (common->getArcSpokeSize() == 3 && byName.size() == 2) {
                // The stroke passing straight through the node.
                for (const auto& entry : byName)
                    if (entry.second.size() == 2) {
                        nameId = entry.first;
                        return true;
                    }
            } else {
                // At other nodes, strokes with at least two arcs pass through, and the longest
                // wins: for the ids 5, 5, 8, 8 with stroke lengths 40 and 60 the answer is 8. If
                // no id repeats, the choice falls to cacStrokeNameID.
                StrokeRecords through;
                for (const auto& entry : byName)
                    if (entry.second.size() >= 2)
                        through.emplace_back(entry.first, strokeLengthOf(strokeLengths, entry.first));
                std::stable_sort(through.begin(), through.end(),
                                 [](const auto& a, const auto& c) { return a.second > c.second; });
                if (!through.empty()) {
                    nameId = through.front().first;
                    return true;
                }
            }
        }
    }
    return cacStrokeNameID(records, nameId);
}

// Chooses by repetition first and by length second. False is returned for an empty list only, and
// nameId is then left untouched.
bool PolygonBranchSplit::cacStrokeNameID(const StrokeRecords& records, int& nameId)
{
    if (records.empty())
        return false;
    if (records.size() == 1) {
        nameId = records.front().first;
        return true;
    }
    // Records whose name id comes back later in the list, at its first
    // occurrence: a stroke entering and leaving the triangle.
    const std::pair<int, double>* shortest = nullptr;
    for (std::size_t i = 0; i < records.size(); ++i) {
        bool earlier = false;
        for (std::size_t j = 0; j < i && !earlier; ++j)
            earlier = records[j].first == records[i].first;
        if (earlier)
            continue;
        bool later = false;
        for (std::size_t j = i + 1; j < records.size() && !later; ++j)
            later = records[j].first == records[i].first;
        // Among repeated ids the shortest stroke wins: the ids 5, 8, 5, 8 with lengths 40 and 20
        // give 8. The strict comparison lets the earlier one stand on a tie.
        if (later && (shortest == nullptr || records[i].second < shortest->second))
            shortest = &records[i];
    }
    if (shortest != nullptr) {
        nameId = shortest->first;
        return true;
    }
    // No id repeats, so the longest stroke is taken instead, the first one listed on a tie. It
    // sorts a copy because the records are read-only here.
    StrokeRecords sorted = records;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& c) { return a.second > c.second; });
    nameId = sorted.front().first;
    return true;
}

// Nodes are compared by identity, not by position. If the arcs share both ends, the start node of
// the first arc is returned; null means that they do not meet.
TopoNode* PolygonBranchSplit::cacCommonNode(const TopoArc* a, const TopoArc* b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    auto touches = [b](const TopoNode* node) { return node == b->getStartNode() || node == b->getEndNode(); };
    if (touches(a->getStartNode()))
        return a->getStartNode();
    if (touches(a->getEndNode()))
        return a->getEndNode();
    return nullptr;
}

void PolygonBranchSplit::cacArcsByNameID(const ArcList& arcs, ArcsByNameID& byName)
{
    for (TopoArc* arc : arcs)
        byName[arc->getNameID()].push_back(arc);
}

} // namespace CartoKernel
} // namespace Vel
