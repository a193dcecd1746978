// One section cut into narrow pieces (room for one row of symbols: line
// pieces) and wide pieces (a grid: face pieces). Every triangle is measured
// against the room one row needs; narrow and wide triangles form connected
// groups, and short groups are then swallowed by their neighbours so that
// the section ends up in few, long pieces.

#include "TriangleSections.h"

#include <RefineKernel/Skeleton/SkeletonLineExtract.h>

#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace Vel {
namespace RefineKernel {

using Algorithm::TriTopoPolygon;

namespace PolygonSymbolClip {

// The triangle measures of the skeleton extraction, projected width rule on.
constexpr unsigned char kWidthMode = 1;
// A short group absorbed by its only neighbour is shorter than this many
// times the neighbour's width (or than the length of two columns).
constexpr double kWidthFactor = 1.5;

struct ClipGroup {
    PolygonExtractSymbol::TriangleSet triangles;
    double length;
};

// The length-weighted mean width and the total skeleton length of a set.
void measureOf(const PolygonExtractSymbol::TriangleSet& triangles, double& width, double& length)
{
    const SkeletonLineExtract::TriangleSet plain(triangles.begin(), triangles.end());
    SkeletonLineExtract::cacTrianglesHeight(plain, width, length, kWidthMode);
}

// The groups and which group each triangle is in now.
class ClipGroups {
public:
    std::vector<ClipGroup> groups;

    std::size_t add(PolygonExtractSymbol::TriangleSet triangles)
    {
        double width = 0.0;
        double length = 0.0;
        measureOf(triangles, width, length);
        const std::size_t id = groups.size();
        for (const TriTopoPolygon* triangle : triangles)
            m_owner[triangle] = id;
        groups.push_back(ClipGroup{std::move(triangles), length});
        return id;
    }

    // The triangles of from move to into; lengths are the caller's.
    void absorb(std::size_t into, std::size_t from)
    {
        for (const TriTopoPolygon* triangle : groups[from].triangles)
            m_owner[triangle] = into;
        groups[into].triangles.insert(groups[from].triangles.begin(), groups[from].triangles.end());
        groups[from].triangles.clear();
    }

    // The groups of the list, in list order, that a flagged neighbour of a
    // triangle of the group lies in.
    std::vector<std::size_t> adjacentIn(std::size_t group, const std::vector<std::size_t>& list) const
    {
        std::set<std::size_t> touched;
        for (const TriTopoPolygon* triangle : groups[group].triangles)
            for (unsigned long long k = 0; k < triangle->getFlagedNeighborPolygonSize(true); ++k) {
                auto owner = m_owner.find(triangle->getFlagedNeighborPolygon(k, true));
                if (owner != m_owner.end() && owner->second != group)
                    touched.insert(owner->second);
            }
        std::vector<std::size_t> out;
        for (std::size_t id : list)
            if (touched.count(id))
                out.push_back(id);
        return out;
    }

    double widthOf(std::size_t group) const
    {
        double width = 0.0;
        double length = 0.0;
        measureOf(groups[group].triangles, width, length);
        return width;
    }

    void sortLongestFirst(std::vector<std::size_t>& list) const
    {
        std::stable_sort(list.begin(), list.end(),
                         [this](std::size_t a, std::size_t b) { return groups[a].length > groups[b].length; });
    }

    // The bridge pass: from the end of the list, a group touching at least
    // two groups of the other list that are at least as long joins them
    // into the first of them. The groups not taken are returned in the
    // order they were set aside.
    std::vector<std::size_t> bridge(std::vector<std::size_t>& list, std::vector<std::size_t>& others)
    {
        std::vector<std::size_t> aside;
        while (!list.empty()) {
            const std::size_t group = list.back();
            list.pop_back();
            std::vector<std::size_t> kept;
            const std::vector<std::size_t> around = adjacentIn(group, others);
            if (around.size() >= 2)
                for (std::size_t id : around)
                    if (groups[id].length >= groups[group].length)
                        kept.push_back(id);
            if (kept.size() < 2) {
                aside.push_back(group);
                continue;
            }
            const std::size_t into = kept.front();
            groups[into].length += groups[group].length;
            absorb(into, group);
            for (std::size_t k = 1; k < kept.size(); ++k) {
                groups[into].length += groups[kept[k]].length;
                absorb(into, kept[k]);
                others.erase(std::find(others.begin(), others.end(), kept[k]));
            }
        }
        return aside;
    }

    // The absorption pass: each group of the list touching exactly one
    // group of the other list, taken from the end of the list, goes into
    // that group when it is not longer and short against the limit or the
    // neighbour's width. The neighbour's length stays. True when any went.
    bool absorbShort(std::vector<std::size_t>& list, const std::vector<std::size_t>& others, double limit)
    {
        std::vector<std::pair<std::size_t, std::size_t> > candidates;
        for (std::size_t id : list) {
            const std::vector<std::size_t> around = adjacentIn(id, others);
            if (around.size() == 1)
                candidates.emplace_back(id, around.front());
        }
        std::set<std::size_t> marked;
        for (std::size_t i = candidates.size(); i-- > 0;) {
            const std::size_t group = candidates[i].first;
            const std::size_t into = candidates[i].second;
            const double length = groups[group].length;
            if (length <= groups[into].length && (length < limit || length < kWidthFactor * widthOf(into))) {
                absorb(into, group);
                marked.insert(group);
            }
        }
        list.erase(std::remove_if(list.begin(), list.end(), [&marked](std::size_t id) { return marked.count(id) != 0; }),
                   list.end());
        return !marked.empty();
    }

private:
    std::unordered_map<const TriTopoPolygon*, std::size_t> m_owner;
};

} // namespace PolygonSymbolClip

using namespace PolygonSymbolClip;

bool PolygonExtractSymbol::processSectionClip(const TriangleSet& section, TriangleSetList& pieces,
                                              std::vector<bool>& linePieces)
{
    if (section.empty())
        return false;
    const double row = m_separationY + m_symbolSize;
    if (section.size() == 1) {
        double width = 0.0;
        double length = 0.0;
        measureOf(section, width, length);
        pieces.push_back(section);
        linePieces.push_back(row > width);
        return true;
    }

    const SkeletonLineExtract::TriangleSet plain(section.begin(), section.end());
    TriangleList narrow;
    TriangleList wide;
    for (TriTopoPolygon* triangle : section) {
        double width = 0.0;
        double length = 0.0;
        const unsigned long long k = triangle->getFlagedNeighborPolygonSize(true);
        if (k >= 1 && k <= 3)
            SkeletonLineExtract::cacTriPolygonHeight(plain, triangle, width, length, kWidthMode);
        (row > width ? narrow : wide).push_back(triangle);
    }
    const TriangleLess less{this};
    TriangleSetList narrowSets;
    TriangleSetList wideSets;
    groupTriangles(narrow, narrowSets, less);
    groupTriangles(wide, wideSets, less);
    ClipGroups all;
    std::vector<std::size_t> narrowList;
    std::vector<std::size_t> wideList;
    for (TriangleSet& set : narrowSets)
        narrowList.push_back(all.add(std::move(set)));
    for (TriangleSet& set : wideSets)
        wideList.push_back(all.add(std::move(set)));
    if (narrowList.empty() && wideList.empty())
        return false;
    all.sortLongestFirst(narrowList);
    all.sortLongestFirst(wideList);

    // A narrow neck between two wider parts at least as long belongs to
    // them, and a wide patch between two narrow strips to those.
    narrowList = all.bridge(narrowList, wideList);
    all.sortLongestFirst(narrowList);
    wideList = all.bridge(wideList, narrowList);

    // Short groups hanging off a single neighbour of the other kind; every
    // round that goes on absorbs a group, which bounds the rounds.
    const double limit = 2.0 * m_separationX + m_symbolSize;
    for (std::size_t round = 0, rounds = all.groups.size(); round < rounds; ++round) {
        if (narrowList.empty() || wideList.empty())
            break;
        const bool wideTaken = all.absorbShort(wideList, narrowList, limit);
        const bool narrowTaken = all.absorbShort(narrowList, wideList, limit);
        if (!wideTaken && !narrowTaken)
            break;
    }

    for (std::size_t id : narrowList) {
        pieces.push_back(std::move(all.groups[id].triangles));
        linePieces.push_back(true);
    }
    for (std::size_t id : wideList) {
        pieces.push_back(std::move(all.groups[id].triangles));
        linePieces.push_back(false);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
