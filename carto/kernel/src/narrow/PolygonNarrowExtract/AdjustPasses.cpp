// The passes that move groups between the thin and the wide group lists of
// a narrow-part extraction run. Each takes a receiving list and a giving
// list, reads the thin marks as the run left them and changes only the two
// lists.

#include <CartoKernel/narrow/PolygonNarrowExtract.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include "../../triangle/ErasePositions.h"
#include "UnionFind.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;

namespace {

typedef PolygonNarrowExtract::TriangleGroup Group;
typedef PolygonNarrowExtract::TriangleGroupList GroupList;
typedef std::unordered_map<const TriTopoPolygon*, std::size_t> BoundaryIndex;

// A group whose mean width exceeds this share of w is wide enough.
constexpr double kWideMeanShare = 0.85;
// Stubs whose crossing arc is this much longer than their reach.
constexpr double kEndStubRatio = 1.2;

// Each boundary triangle of each group, to the group's position.
BoundaryIndex boundaryIndex(const PolygonNarrowExtract& extract, const GroupList& groups)
{
    // Only triangles with an edge across which the thin mark changes get an entry, so a group
    // without such an edge is never found through the index. The positions hold while the list
    // keeps its order: inserting into a group is fine, erasing or merging groups is not.
    BoundaryIndex index;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        Group boundary = extract.makeGroup();
        PolygonNarrowExtract::cacOneGroupBoudary(groups[k], boundary);
        for (const TriTopoPolygon* triangle : boundary)
            index.emplace(triangle, k);
    }
    return index;
}

const std::size_t* positionOf(const BoundaryIndex& index, const TriTopoPolygon* triangle)
{
    auto found = index.find(triangle);
    return found == index.end() ? nullptr : &found->second;
}

// Appends the groups at the positions, highest position first, and removes
// them from the giving list.
void appendFromHighest(GroupList& receiving, GroupList& giving, std::vector<std::size_t> positions)
{
    // Positions {4, 1, 2} are sorted to {1, 2, 4} and appended as 4, 2, 1. The copies come before
    // the erase, since the positions refer to the list as it was. Moved groups are not merged with
    // groups they touch in the receiving list; the run's regroup step does that.
    std::sort(positions.begin(), positions.end());
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        receiving.push_back(giving[*it]);
    erasePositions(giving, positions);
}

// Mean widths of the groups of a list, computed on first use.
class MeanWidths {
public:
    // Keeps a reference, so the list must outlive this object and its groups must not change while
    // it is used: a changed group would still answer with its old width. The passes using it
    // append only after their loop.
    explicit MeanWidths(const GroupList& groups) : m_groups(groups), m_values(groups.size()), m_done(groups.size())
    {
    }
    double operator()(std::size_t k)
    {
        // A width can be 0 or not a number, so a flag tells whether it was computed, rather than a
        // special value.
        if (!m_done[k]) {
            m_values[k] = PolygonNarrowExtract::cacGroupMeanWidth(m_groups[k]);
            m_done[k] = true;
        }
        return m_values[k];
    }

private:
    const GroupList& m_groups;
    std::vector<double> m_values;
    std::vector<bool> m_done;
};

} // namespace

void PolygonNarrowExtract::adjustOneTriangleGroup(TriangleGroupList& receiving, TriangleGroupList& giving) const
{
    // A lone triangle joins a group it touches across the mark. With one crossing neighbour that
    // group takes it; with more the triangle acts as a bridge, goes to the first neighbour found
    // in the index and links all the groups it touches.
    std::vector<std::size_t> singles;
    for (std::size_t p = 0; p < giving.size(); ++p)
        if (giving[p].size() == 1)
            singles.push_back(p);
    if (singles.empty())
        return;
    const BoundaryIndex index = boundaryIndex(*this, receiving);

    std::vector<std::pair<std::size_t, std::size_t> > targets; // giving position, receiving position
    std::map<std::size_t, std::set<std::size_t> > links;
    bool metSeveral = false;
    for (std::size_t p : singles) {
        TriangleList neighbours;
        collectCrossNeighbours(*giving[p].begin(), neighbours);
        if (neighbours.size() == 1) {
            if (const std::size_t* k = positionOf(index, neighbours.front()))
                targets.emplace_back(p, *k);
        } else if (neighbours.size() >= 2) {
            metSeveral = true;
            std::set<std::size_t> found;
            const std::size_t* first = nullptr;
            for (const TriTopoPolygon* neighbour : neighbours)
                if (const std::size_t* k = positionOf(index, neighbour)) {
                    if (first == nullptr)
                        first = k;
                    found.insert(*k);
                }
            if (first != nullptr)
                targets.emplace_back(p, *first);
            // Each touched group is linked with the whole set. Groups {0, 2} give links[0] =
            // links[2] = {0, 2}; a single group k gives only links[k] = {k}, which asks for no
            // merge.
            for (std::size_t k : found)
                links[k].insert(found.begin(), found.end());
        }
    }

    std::vector<std::size_t> moved;
    // The targets hold positions in both lists, so the triangles are copied in before anything is
    // erased from the giving list.
    for (const auto& target : targets) {
        receiving[target.second].insert(*giving[target.first].begin());
        moved.push_back(target.first);
    }
    erasePositions(giving, moved);

    bool anyLink = false;
    for (const auto& entry : links)
        anyLink = anyLink || entry.second.size() >= 2;
    if (!metSeveral || !anyLink)
        return;
    // Groups linked through a moved triangle become one group, placed at
    // the smallest position of its set.
    UnionFind sets(receiving.size());
    for (const auto& entry : links)
        for (std::size_t k : entry.second)
            sets.unite(entry.first, k);
    TriangleGroupList merged;
    // receiving.size() marks a root without a slot. With four groups and a link between 0 and 2,
    // group 0 opens slot 0, group 1 slot 1, group 2 is added to slot 0 and group 3 opens slot 2,
    // so three groups remain.
    std::vector<std::size_t> slot(receiving.size(), receiving.size());
    for (std::size_t k = 0; k < receiving.size(); ++k) {
        const std::size_t root = sets.find(k);
        if (slot[root] == receiving.size()) {
            slot[root] = merged.size();
            merged.push_back(std::move(receiving[k]));
        } else {
            merged[slot[root]].insert(receiving[k].begin(), receiving[k].end());
        }
    }
    receiving = std::move(merged);
}

bool PolygonNarrowExtract::adjustLittleCountGroup(TriangleGroupList& receiving, TriangleGroupList& giving,
                                                  std::uint64_t count) const
{
    if (receiving.empty() || giving.empty())
        return false;
    // A little group qualifies only when it hangs on the other side by one triangle. The limit
    // itself still counts: with count 5 a group of five triangles is taken and one of six is not.
    std::vector<std::pair<std::size_t, TriTopoPolygon*> > little;
    for (std::size_t p = 0; p < giving.size(); ++p) {
        if (giving[p].empty() || giving[p].size() > count)
            continue;
        TriangleGroup boundary = makeGroup();
        cacOneGroupBoudary(giving[p], boundary);
        if (boundary.size() == 1)
            little.emplace_back(p, *boundary.begin());
    }
    if (little.empty())
        return false;
    const BoundaryIndex index = boundaryIndex(*this, receiving);
    std::vector<std::size_t> moved;
    for (const auto& entry : little) {
        TriangleList neighbours;
        collectCrossNeighbours(entry.second, neighbours);
        if (neighbours.size() != 1)
            continue;
        if (const std::size_t* k = positionOf(index, neighbours.front())) {
            // The group goes straight into its host, so receiving needs no regrouping and the
            // positions in the index stay valid for the later entries.
            receiving[*k].insert(giving[entry.first].begin(), giving[entry.first].end());
            moved.push_back(entry.first);
        }
    }
    erasePositions(giving, moved);
    return !moved.empty();
}

bool PolygonNarrowExtract::adjustConnerTriangles(TriangleGroupList& receiving, TriangleGroupList& giving,
                                                 bool wideGiving, double ratio) const
{
    if (receiving.empty() || giving.empty())
        return false;
    const BoundaryIndex index = boundaryIndex(*this, receiving);
    std::vector<std::size_t> moved;
    for (std::size_t p = 0; p < giving.size(); ++p) {
        const TriangleGroup& group = giving[p];
        TriangleGroup boundary = makeGroup();
        cacOneGroupBoudary(group, boundary);
        if (boundary.size() != 1)
            continue;
        TriangleList neighbours;
        collectCrossNeighbours(*boundary.begin(), neighbours);
        if (neighbours.size() != 1)
            continue;
        const std::size_t* k = positionOf(index, neighbours.front());
        if (k == nullptr)
            continue;
        TriangleGroup& host = receiving[*k];
        if (host.size() < group.size())
            continue;
        // The host is measured anew for each group, since groups joined earlier in this loop have
        // changed its mean width and size. The order of the giving list can thus affect the
        // result.
        const double a = cacGroupMeanWidth(host);
        const double b = cacGroupMeanWidth(group);
        // Always the wide group's width over the thin group's in the run.
        const double widthRatio = wideGiving ? b / a : a / b;
        // The negation lets a ratio that is not a number join. With ratio 2, widths 30 and 20 give
        // 1.5 and join, 50 and 20 give 2.5 and do not. A thin group refused here still joins when
        // its mean width exceeds 0.85 w or its skeleton is shorter than w.
        bool join = !(widthRatio > ratio);
        if (!join && !wideGiving)
            join = b > kWideMeanShare * m_widthEpsilon || cacSkeletonLineLength(group) < m_widthEpsilon;
        if (join) {
            host.insert(group.begin(), group.end());
            moved.push_back(p);
        }
    }
    erasePositions(giving, moved);
    return !moved.empty();
}

bool PolygonNarrowExtract::adjustPartSmallNeckTriangles(TriangleGroupList& receiving, TriangleGroupList& giving,
                                                        double ratio) const
{
    if (receiving.empty() || giving.empty())
        return false;
    const double w = m_widthEpsilon;
    const BoundaryIndex index = boundaryIndex(*this, receiving);
    MeanWidths hostWidth(receiving);
    std::vector<std::size_t> moved;
    for (std::size_t p = 0; p < giving.size(); ++p) {
        const TriangleGroup& group = giving[p];
        TriangleGroup boundary = makeGroup();
        cacOneGroupBoudary(group, boundary);
        if (boundary.size() < 2)
            continue;
        // Any one of three tests moves the neck: it is nearly as wide as w, a neighbouring host is
        // not much wider, or its skeleton is shorter than w. When u is not a number the first two
        // fail and the skeleton decides.
        const double u = cacGroupMeanWidth(group);
        bool move = u > kWideMeanShare * w;
        for (auto it = boundary.begin(); !move && it != boundary.end(); ++it) {
            TriangleList neighbours;
            collectCrossNeighbours(*it, neighbours);
            for (const TriTopoPolygon* neighbour : neighbours) {
                const std::size_t* k = positionOf(index, neighbour);
                if (k == nullptr)
                    continue;
                // One fitting host is enough. With ratio 1.5, a host width of 11 over 8 gives
                // 1.375 and passes if the host has at least as many triangles; 13 over 8 gives
                // 1.625 and fails.
                if (hostWidth(*k) / u < ratio && (receiving[*k].size() >= group.size() || u / w > 1)) {
                    move = true;
                    break;
                }
            }
        }
        if (!move)
            move = cacSkeletonLineLength(group) < w;
        if (move)
            moved.push_back(p);
    }
    appendFromHighest(receiving, giving, moved);
    return !moved.empty();
}

bool PolygonNarrowExtract::adjustPartShortNeckTriangles(TriangleGroupList& receiving, TriangleGroupList& giving) const
{
    if (!(m_thinToWidthLength > 0) || receiving.empty() || giving.empty())
        return false;
    std::vector<std::size_t> moved;
    for (std::size_t p = 0; p < giving.size(); ++p) {
        TriangleGroup boundary = makeGroup();
        cacOneGroupBoudary(giving[p], boundary);
        // Dead ends with one boundary triangle are not necks and stay. The count is tested first,
        // which spares them the costly skeleton; a length equal to the limit stays too.
        if (boundary.size() >= 2 && cacSkeletonLineLength(giving[p]) < m_thinToWidthLength)
            moved.push_back(p);
    }
    appendFromHighest(receiving, giving, moved);
    return !moved.empty();
}

bool PolygonNarrowExtract::adjustSmallEndThinGroup(TriangleGroupList& receiving, TriangleGroupList& giving) const
{
    if (receiving.empty() || giving.empty())
        return false;
    const double w = m_widthEpsilon;
    std::vector<std::pair<TriTopoPolygon*, std::size_t> > ends;
    for (std::size_t p = 0; p < giving.size(); ++p) {
        TriangleGroup boundary = makeGroup();
        cacOneGroupBoudary(giving[p], boundary);
        if (boundary.size() == 1)
            ends.emplace_back(*boundary.begin(), p);
    }
    if (ends.empty())
        return false;
    const TriangleSerialLess less{m_order.get()};
    std::stable_sort(ends.begin(), ends.end(), [&less](const auto& a, const auto& b) { return less(a.first, b.first); });

    std::vector<std::size_t> moved;
    for (const auto& entry : ends) {
        ArcList arcs;
        collectCrossArcs(entry.first, arcs);
        if (arcs.empty())
            continue;
        // The stub is measured at its first crossing edge: s is the length of that edge, d the
        // greatest distance from its middle to the tip of an end triangle, so d is how far the
        // stub reaches.
        const Point& start = arcs.front()->getStartNode()->getPoint();
        const Point& end = arcs.front()->getEndNode()->getPoint();
        const Point middle = GeometryAlgorithm::cacPointOnLine(start, end, 0.5);
        const double s = GeometryAlgorithm::cacPtDist(start, end, true);
        NodeList nodes;
        collectGroupEndNodes(giving[entry.second], nodes);
        double d = 0;
        for (const TriTopoNode* node : nodes)
            d = std::max(d, GeometryAlgorithm::cacPtDist(middle, node->getPoint(), true));
        // With w = 10, s = 8 and d = 7.5 move by the first test although 8 / 7.5 is only about
        // 1.07; s = 30 and d = 20 move by the ratio 1.5; s = 12 and d = 11 stay. Without end nodes
        // d is 0, and an s above 0 gives an infinite ratio and moves the stub.
        if ((s < w && d < w && d < s) || s / d > kEndStubRatio)
            moved.push_back(entry.second);
    }
    appendFromHighest(receiving, giving, moved);
    return !moved.empty();
}

// ---- Passes of the run itself -------------------------------------------------

bool PolygonNarrowExtract::adjustSmallWideTriangles(TriangleGroupList& thin, TriangleGroupList& wide,
                                                    double ratio) const
{
    if (thin.empty() || wide.empty())
        return false;
    const BoundaryIndex index = boundaryIndex(*this, thin);
    MeanWidths thinWidth(thin);
    std::vector<std::size_t> moved;
    for (std::size_t j = 0; j < wide.size(); ++j) {
        TriangleGroup boundary = makeGroup();
        cacOneGroupBoudary(wide[j], boundary);
        if (boundary.size() < 2)
            continue;
        const double width = cacGroupMeanWidth(wide[j]);
        // All thin neighbours must agree here, unlike in the neck pass for thin groups, where one
        // is enough: one with fewer triangles, or one much narrower, keeps the group wide. With
        // ratio 2, 24 over 10 gives 2.4 and blocks, 18 over 10 gives 1.8 and does not.
        bool candidate = true;
        for (auto it = boundary.begin(); candidate && it != boundary.end(); ++it) {
            TriangleList neighbours;
            collectCrossNeighbours(*it, neighbours);
            for (const TriTopoPolygon* neighbour : neighbours) {
                const std::size_t* k = positionOf(index, neighbour);
                if (k == nullptr)
                    continue;
                // A width that is not a number never keeps the group wide.
                if (thin[*k].size() < wide[j].size() || width / thinWidth(*k) > ratio) {
                    candidate = false;
                    break;
                }
            }
        }
        if (candidate)
            moved.push_back(j);
    }
    appendFromHighest(thin, wide, moved);
    return !moved.empty();
}

void PolygonNarrowExtract::adjustShortWidePolygons(TriangleGroupList& thin, TriangleGroupList& wide) const
{
    // Either limit alone switches the step on. With no thin group nothing is moved, so a polygon
    // that is wide throughout is not filtered away.
    if ((!(m_filterWidthLength > 0) && !(m_filterWidthArea > 0)) || thin.empty() || wide.empty())
        return;
    flagSmallWideTriangles(thin, wide);
    std::vector<std::size_t> moved;
    for (std::size_t j = 0; j < wide.size(); ++j) {
        double area = 0;
        for (const TriTopoPolygon* triangle : wide[j])
            area += triangle->getArea();
        // Area is tested first, and the skeleton is extracted only if area has not decided. With
        // an area limit of 50, a group of area 40 turns thin whatever its length.
        if ((m_filterWidthArea > 0 && area < m_filterWidthArea)
            || (m_filterWidthLength > 0 && m_filterWidthLength > cacMainSkeletonLineLength(wide[j]))) {
            thin.push_back(wide[j]);
            moved.push_back(j);
        }
    }
    erasePositions(wide, moved);
    TriangleList small;
    TriangleList rest;
    // The moved groups were appended as separate entries; regrouping fuses them with the thin
    // groups they share an edge with, so that each connected part is later united as a whole.
    updateGroup(small, rest, thin, wide);
}

} // namespace CartoKernel
} // namespace Vel
