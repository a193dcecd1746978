// Junction triangles at the skeleton's branch nodes, the triangles collected
// around cross nodes, and the absorption of small branch groups into the
// one junction group they touch.

#include <CartoKernel/split/PolygonBranchSplit.h>

#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include "BranchSplitDetail.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TopoNode;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;
using BranchSplitDetail::acrossEdge;
using BranchSplitDetail::cacTriangleOutline;
using BranchSplitDetail::isThreeNeighbour;
using GeosBridge::GeometryPreparedAlgo;
using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Frees the scratch geometry on every return path; the raw pointers and references taken from it
// below stay valid only while the holder lives.
typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> GeometryHolder;

// Radii around a node, in buffer distances.
constexpr double kNodeSearchRadius = 3;
// Also the edge length, in buffer distances, above which the cross node search runs once more with
// a larger box.
constexpr double kCrossSearchLimit = 2;

Envelope around(const Point& point, double distance)
{
    Envelope envelope(point, point);
    envelope.expandBy(distance);
    return envelope;
}

void searchTree(PolygonBranchSplit::JunctionTree& tree, const Envelope& box, std::vector<TriTopoPolygon*>& hits)
{
    // Callers pass the same vector to several searches, so the old hits must go first; each call
    // leaves only its own.
    hits.clear();
    const double low[2] = {box.getMinX(), box.getMinY()};
    const double high[2] = {box.getMaxX(), box.getMaxY()};
    tree.searchRect(low, high, hits);
}

bool hasInsideBit(const TriTopoPolygon* triangle)
{
    return (triangle->getType() & PolygonBranchSplit::kInsideValue) != 0;
}

} // namespace

// Each node with three or more arc spokes gets the triangle that holds it, or failing that the
// best one within three buffer distances. Crossed triangles close to that one may join it. A node
// with no such triangle adds nothing, and what junctions already holds is kept.
void PolygonBranchSplit::cacNodeInThreeTriTopoPolygons(const NodeList& nodes, TriangleGroup& junctions) const
{
    const DelaunayTopology* topology = getDelaunayTopology();
    if (topology == nullptr || nodes.empty())
        return;
    const double b = m_bufferDistance;
    // One line serves as both triangle outline and test segment. Each helper refills it before
    // use, so nothing may be expected to survive in it from one call to the next.
    GeometryHolder scratch(GeometryFactory::createLineString());
    LineString& line = *static_cast<LineString*>(scratch.get());
    for (const TopoNode* node : nodes) {
        if (node == nullptr || node->getArcSpokeSize() < 3)
            continue;
        const Point& point = node->getPoint();
        TriTopoPolygon* junction = BranchSplitDetail::threeNeighbourHolding(topology, point);
        if (junction == nullptr)
            junction = BranchSplitDetail::threeNeighbourNear(topology, point, kNodeSearchRadius * b, m_crossTriangles,
                                                             m_preparedSkeleton.get());
        if (junction == nullptr)
            continue;
        Envelope reach = junction->getEnvelope();
        reach.expandBy(b);
        // A single branch node can lie among several triangles crossed by the skeleton, so those
        // near the chosen one are tried too. They must be flagged and already be in
        // m_crossTriangles.
        for (TriTopoPolygon* triangle : topology->getTriTopoPolygons(reach)) {
            if (!triangle->getFlag() || m_crossTriangles.find(triangle) == m_crossTriangles.end())
                continue;
            // Three is the highest possible count, so the skeleton has to meet the neighbour
            // across every edge. The count is finished before the second test overwrites the
            // shared line.
            if (BranchSplitDetail::crossedInsideNeighbours(m_preparedSkeleton.get(), triangle, line) == 3 && !cacPseudoThreeTriTopoPolygon(node, triangle, line))
                junctions.insert(triangle);
        }
        // The chosen triangle needs no count of crossed neighbours; it only has to pass the
        // segment test against the source.
        if (!cacPseudoThreeTriTopoPolygon(node, junction, line))
            junctions.insert(junction);
    }
}

// Without a skeleton the centre nearest to the point wins. With one, the number of flagged
// neighbours the skeleton meets counts first and distance only breaks ties: three met at distance
// 5 beats two met at distance 1.
TriTopoPolygon* PolygonBranchSplit::cacBestThreeTriTopoPolygon(const TriangleList& triangles, const Point& point,
                                                               const GeosBridge::PreparedGeometry* skeleton)
{
    if (triangles.empty())
        return nullptr;
    // A lone candidate is returned untested, even if the skeleton meets none of its neighbours.
    if (triangles.size() == 1)
        return triangles.front();
    if (skeleton == nullptr) {
        TriTopoPolygon* best = nullptr;
        double nearest = 0;
        for (TriTopoPolygon* triangle : triangles) {
            const double distance = Point::Distance(triangle->getCenter(), point, false);
            // The strict comparison keeps the earlier triangle of the list when two are equally
            // near.
            if (best == nullptr || distance < nearest) {
                best = triangle;
                nearest = distance;
            }
        }
        return best;
    }
    struct Record {
        double distance;
        std::size_t crossed;
        // Index into triangles, so that the winner can be found again after sorting.
        std::size_t position;
    };
    GeometryHolder scratch(GeometryFactory::createLineString());
    LineString& outline = *static_cast<LineString*>(scratch.get());
    std::vector<Record> records;
    records.reserve(triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const TriTopoPolygon* triangle = triangles[i];
        std::size_t crossed = 0;
        for (unsigned long long k = 0; k < 3; ++k) {
            const TriTopoPolygon* neighbour = triangle->getFlagedNeighborPolygon(k, true);
            if (neighbour == nullptr)
                continue;
            cacTriangleOutline(neighbour, outline);
            if (GeometryPreparedAlgo::preparedintersects(skeleton, &outline))
                ++crossed;
        }
        records.push_back(Record{Point::Distance(triangle->getCenter(), point, false), crossed, i});
    }
    // Stable, so candidates equal in both count and distance keep their list order and the choice
    // is repeatable.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& c) {
        if (a.crossed != c.crossed)
            return a.crossed > c.crossed;
        return a.distance < c.distance;
    });
    return triangles[records.front().position];
}

// True when the straight segment from the node to the triangle's centre is not contained in the
// source, meaning the two are not joined directly through it. The caller's segment is overwritten.
bool PolygonBranchSplit::cacPseudoThreeTriTopoPolygon(const TopoNode* node, const TriTopoPolygon* triangle,
                                                      LineString& segment) const
{
    // With no prepared source the test cannot be made, and false lets the triangle be kept.
    if (!m_preparedSource || node == nullptr || triangle == nullptr)
        return false;
    segment.clear(true);
    segment.appendPoint(node->getPoint());
    segment.appendPoint(triangle->getCenter());
    return !GeometryPreparedAlgo::preparedcontains(m_preparedSource.get(), &segment);
}

// Builds one triangle group per cross node, a node with more than three arc spokes: nearby
// junction triangles plus the branch groups they all relate to. True means that cross nodes were
// found, even if no group was appended.
bool PolygonBranchSplit::cacCrossNodeRelateTriangles(const TriangleGroupList& branches, const BoundaryMap& boundary,
                                                     const TriangleGroup& junctions, TriangleGroupList& related) const
{
    if (junctions.empty() || m_skeletonTopology == nullptr)
        return false;
    std::vector<const TopoNode*> crossNodes;
    for (const TopoNode* node : m_skeletonTopology->getTopoNodes())
        if (node->getArcSpokeSize() > 3)
            crossNodes.push_back(node);
    if (crossNodes.empty())
        return false;
    // Holds the bounding boxes of the junction triangles, so a hit means that the boxes meet, not
    // necessarily the triangles themselves.
    JunctionTree tree;
    for (TriTopoPolygon* triangle : junctions) {
        const Envelope envelope = triangle->getEnvelope();
        const double low[2] = {envelope.getMinX(), envelope.getMinY()};
        const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
        tree.insertRect(low, high, triangle);
    }
    // Shared by all nodes of the loop, so a junction triangle is gathered for one node at most,
    // and earlier nodes choose first.
    TriangleGroup claimed = makeGroup();
    // The map's comparator, not the order of the loop, decides the order in which groups reach
    // related.
    std::map<const TopoNode*, TriangleGroup, Algorithm::TopoSerialLess> byNode;
    for (const TopoNode* node : crossNodes) {
        TriangleGroup near = makeGroup();
        if (!cacCrossNodeRelateTriangles(node, tree, claimed, near))
            continue;
        RelationMap relations(TriangleSerialLess{m_order.get()});
        cacThreeTrisRelateTris(near, branches, boundary, relations);
        if (!relations.empty()) {
            // Keeps only the branch groups related to every triangle in relations: {2, 5}, {5} and
            // {5, 7} leave {5}. Triangles without any related group have no entry and do not
            // narrow the result.
            std::set<std::size_t> common = relations.begin()->second;
            for (auto it = std::next(relations.begin()); it != relations.end() && !common.empty(); ++it) {
                std::set<std::size_t> both;
                std::set_intersection(common.begin(), common.end(), it->second.begin(), it->second.end(),
                                      std::inserter(both, both.begin()));
                common.swap(both);
            }
            // The triangles disagree on the branch group, so this node gives no group, yet its
            // triangles stay claimed.
            if (common.empty())
                continue;
            TriangleGroup taken = near;
            for (std::size_t g : common)
                taken.insert(branches[g].begin(), branches[g].end());
            byNode.emplace(node, std::move(taken));
        } else {
            // No branch group relates to these triangles, so only those that cluster with another
            // are kept. If all stand alone, the node's group is empty but is still appended.
            const TriangleList members = BranchSplitDetail::toList(near);
            TriangleGroupList clusters;
            groupTriangles(members, clusters);
            TriangleGroup taken = makeGroup();
            for (const TriangleGroup& cluster : clusters)
                if (cluster.size() > 1)
                    taken.insert(cluster.begin(), cluster.end());
            byNode.emplace(node, std::move(taken));
        }
    }
    for (auto& entry : byNode)
        related.push_back(std::move(entry.second));
    return true;
}

// Collects the unclaimed junction triangles around one node and claims them. The box is doubled
// only if the first search hits nothing at all; hits that are all claimed do not widen it.
bool PolygonBranchSplit::cacCrossNodeRelateTriangles(const TopoNode* node, JunctionTree& tree,
                                                     TriangleGroup& claimed, TriangleGroup& triangles) const
{
    const double b = m_bufferDistance;
    const Point& point = node->getPoint();
    std::vector<TriTopoPolygon*> hits;
    searchTree(tree, around(point, b), hits);
    if (hits.empty())
        searchTree(tree, around(point, 2 * b), hits);
    if (hits.empty())
        return false;
    for (TriTopoPolygon* triangle : hits)
        if (claimed.find(triangle) == claimed.end())
            triangles.insert(triangle);
    if (triangles.empty())
        return false;
    const double limit = kCrossSearchLimit * b;
    // Starting at the limit means only longer edges matter. With a buffer distance of 5 the limit
    // is 10: a longest edge of 16 causes another search at distance 8, one of 9 causes none.
    double longest = limit;
    for (const TriTopoPolygon* triangle : triangles)
        for (unsigned long long i = 0; i < 3; ++i)
            if (triangle->getArc(i) != nullptr)
                longest = std::max(longest, triangle->getArc(i)->getArcLength());
    if (longest > limit) {
        searchTree(tree, around(point, longest / 2), hits);
        for (TriTopoPolygon* triangle : hits)
            if (claimed.find(triangle) == claimed.end())
                triangles.insert(triangle);
    }
    claimed.insert(triangles.begin(), triangles.end());
    return true;
}

// Relates each inside triangle to the branch groups whose boundary lies across one of its edges,
// provided the whole set's area is at least the group's. A set of area 40 relates to a
// neighbouring group of 30 but not to one of 50.
bool PolygonBranchSplit::cacThreeTrisRelateTris(const TriangleGroup& triangles, const TriangleGroupList& branches,
                                                const BoundaryMap& boundary, RelationMap& relations) const
{
    const double area = cacTrianglesArea(triangles);
    // Caches group areas, since several edges can lead to the same group.
    std::map<std::size_t, double> groupArea;
    for (TriTopoPolygon* triangle : triangles) {
        if (!hasInsideBit(triangle))
            continue;
        for (unsigned long long i = 0; i < 3; ++i) {
            TriTopoPolygon* other = acrossEdge(triangle, i);
            if (other == nullptr)
                continue;
            auto found = boundary.find(other);
            if (found == boundary.end() || found->second >= branches.size())
                continue;
            const std::size_t g = found->second;
            auto known = groupArea.find(g);
            if (known == groupArea.end())
                known = groupArea.emplace(g, cacTrianglesArea(branches[g])).first;
            // The entry is created only here, so no triangle in relations ever has an empty set.
            if (area >= known->second)
                relations[triangle].insert(g);
        }
    }
    return true;
}

void PolygonBranchSplit::cacCombinedBoundaries(const TriangleGroupList& junctionGroups,
                                               const TriangleGroupList& branchGroups, int bit,
                                               std::vector<TriangleGroup>& boundaries, BoundaryMap& boundaryMap) const
{
    // The branch groups are read in place rather than copied behind the
    // junction groups.
    const std::size_t nA = junctionGroups.size();
    // Junction groups take the numbers 0 to nA - 1 and branch groups follow: with two junction
    // groups, branch group 1 is number 3.
    const std::size_t total = nA + branchGroups.size();
    boundaries.clear();
    boundaries.reserve(total);
    for (std::size_t k = 0; k < total; ++k) {
        boundaries.push_back(makeGroup());
        cacOneGroupBoudary(k < nA ? junctionGroups[k] : branchGroups[k - nA], boundaries.back(), bit);
        // emplace keeps an existing entry, so a triangle on two boundaries belongs to the lower
        // number, which puts junction groups before branch groups. The map is not cleared here,
        // unlike boundaries.
        for (TriTopoPolygon* triangle : boundaries.back())
            boundaryMap.emplace(triangle, k);
    }
}

void PolygonBranchSplit::cacCrossTrisRelateTris(TriangleGroupList& junctionGroups,
                                                TriangleGroupList& branchGroups) const
{
    // The bit has to be set on all junction triangles before the boundaries are computed, because
    // that step is given the same bit.
    for (const TriangleGroup& group : junctionGroups)
        for (TriTopoPolygon* triangle : group)
            TriTopoPolygon::setBitFlag(triangle, kJunctionGroupBit);
    const std::size_t nA = junctionGroups.size();
    const std::size_t total = nA + branchGroups.size();
    auto combined = [&](std::size_t k) -> const TriangleGroup& {
        return k < nA ? junctionGroups[k] : branchGroups[k - nA];
    };
    BoundaryMap boundaryMap(TriangleSerialLess{m_order.get()});
    std::vector<TriangleGroup> boundaries;
    cacCombinedBoundaries(junctionGroups, branchGroups, kJunctionGroupBit, boundaries, boundaryMap);
    // Links are stored in both directions but only between a junction group and a branch group, so
    // the size of a branch group's set is the number of junction groups it touches.
    std::vector<std::set<std::size_t> > links(total);
    for (std::size_t k = 0; k < nA; ++k)
        for (TriTopoPolygon* triangle : boundaries[k]) {
            if (!hasInsideBit(triangle))
                continue;
            for (unsigned long long i = 0; i < 3; ++i) {
                TriTopoPolygon* other = acrossEdge(triangle, i);
                if (other == nullptr || junctionGroups[k].find(other) != junctionGroups[k].end())
                    continue;
                auto found = boundaryMap.find(other);
                if (found == boundaryMap.end() || found->second < nA)
                    continue;
                links[k].insert(found->second);
                links[found->second].insert(k);
            }
        }
    std::vector<std::vector<std::size_t> > recorded(nA);
    bool any = false;
    for (std::size_t k = 0; k < nA; ++k) {
        if (links[k].empty())
            continue;
        std::vector<std::size_t> candidates;
        // A branch group touching two or more junction groups is left alone. This also ensures
        // that no branch group is recorded twice.
        for (std::size_t linked : links[k])
            if (links[linked].size() == 1)
                candidates.push_back(linked);
        const double area = cacTrianglesArea(junctionGroups[k]);
        // Walks backwards so that erasing does not shift the entries still to be checked. Against
        // a junction area of 40, groups of 30 and 40 stay and one of 50 goes; each is compared
        // alone, not as a sum.
        for (std::size_t i = candidates.size(); i-- > 0;)
            if (cacTrianglesArea(combined(candidates[i])) / area > 1.0)
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
        if (!candidates.empty()) {
            recorded[k] = candidates;
            any = true;
        }
    }
    if (!any)
        return;
    std::vector<std::size_t> erased;
    for (std::size_t k = 0; k < nA; ++k)
        for (std::size_t number : recorded[k]) {
            // The numbers index the original branch list, so nothing may be removed from it until
            // every recorded group has been merged.
            junctionGroups[k].insert(branchGroups[number - nA].begin(), branchGroups[number - nA].end());
            erased.push_back(number - nA);
        }
    // One compaction pass keeps the others in order.
    std::vector<bool> gone(branchGroups.size(), false);
    for (std::size_t j : erased)
        gone[j] = true;
    std::size_t kept = 0;
    for (std::size_t j = 0; j < branchGroups.size(); ++j)
        if (!gone[j]) {
            // Avoids moving a group onto itself while nothing before it has been dropped. With B
            // gone from A, B, C, D, the list becomes A, C, D and kept ends at 3.
            if (kept != j)
                branchGroups[kept] = std::move(branchGroups[j]);
            ++kept;
        }
    branchGroups.erase(branchGroups.begin() + static_cast<std::ptrdiff_t>(kept), branchGroups.end());
}

} // namespace CartoKernel
} // namespace Vel
