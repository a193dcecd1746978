// Collinear lines grown through the pruned neighbour graph, lines that
// continue each other joined, lines sharing buildings grouped, and the
// groups whose in-group graph keeps a core of two-neighbour buildings
// turned into grids.

#include <RefineKernel/PolygonAnalysis/BuildingPatternRecognize.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace Vel {
namespace RefineKernel {

namespace {

// A gap differing from the mean gap of the line by more than this factor
// (either way) breaks the line.
const double kPatternGapShare = 0.6;

bool containsIndex(const BuildingPatternRecognize::IndexPath& path, std::uint64_t index)
{
    return std::find(path.begin(), path.end(), index) != path.end();
}

bool sharesIndex(const BuildingPatternRecognize::IndexPath& sorted, const std::set<std::uint64_t>& set)
{
    for (std::uint64_t index : sorted)
        if (set.count(index) != 0)
            return true;
    return false;
}

void appendLine(const BuildingPatternRecognize::IndexPath& line, Algorithm::AlgorithmVectorT<std::uint64_t>& out)
{
    for (std::uint64_t index : line)
        out.push_back(index);
}

} // namespace

bool BuildingPatternRecognize::getCollinearInfo(std::uint64_t line, Algorithm::AlgorithmVectorT<std::uint64_t>& out) const
{
    if (line >= m_collinearLines.size())
        return false;
    appendLine(m_collinearLines[line], out);
    return true;
}

bool BuildingPatternRecognize::getSrsCollinearInfo(std::uint64_t line,
                                                   Algorithm::AlgorithmVectorT<std::uint64_t>& out) const
{
    if (line >= m_srsCollinearLines.size())
        return false;
    appendLine(m_srsCollinearLines[line], out);
    return true;
}

bool BuildingPatternRecognize::getGridInfo(
    std::uint64_t grid, Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>>& out) const
{
    if (grid >= m_grids.size())
        return false;
    for (const IndexPath& line : m_grids[grid]) {
        Algorithm::AlgorithmVectorT<std::uint64_t> copy;
        appendLine(line, copy);
        out.push_back(copy);
    }
    return true;
}

bool BuildingPatternRecognize::getNextStartIndex(const std::vector<std::uint64_t>& neighborCount,
                                                 const std::vector<std::uint64_t>& usedCount,
                                                 std::uint64_t& index) const
{
    for (std::uint64_t i = 0; i < neighborCount.size(); ++i)
        if (usedCount[i] != neighborCount[i]) {
            index = i;
            return true;
        }
    return false;
}

double BuildingPatternRecognize::pairDistance(std::uint64_t a, std::uint64_t b, NeighborDistanceMap& distances)
{
    const auto key = std::make_pair(std::min(a, b), std::max(a, b));
    const auto found = distances.find(key);
    if (found != distances.end())
        return found->second;
    return cacVisualDistance(a, b);
}

double BuildingPatternRecognize::calcAverageVisualDis(const IndexPath& path, NeighborDistanceMap& distances)
{
    double sum = 0;
    for (std::size_t k = 1; k < path.size(); ++k)
        sum += pairDistance(path[k - 1], path[k], distances);
    return sum / static_cast<double>(path.size() - 1);
}

bool BuildingPatternRecognize::isCollinearLine(const IndexPath& path, std::uint64_t w, std::uint64_t u,
                                               NeighborDistanceMap& distances)
{
    if (path.size() < 2)
        return false;
    const double d = pairDistance(w, u, distances);
    const double mean = calcAverageVisualDis(path, distances);
    double q = d / mean;
    if (q > 1)
        q = 1 / q;
    if (q < kPatternGapShare)
        return false;
    if (cacLOrientDiff(w, u) > m_lOrientDiff)
        return false;
    if (angleDeviation(path[path.size() - 2], w, u) > m_lOrientDiff)
        return false;
    IndexPath longer = path;
    longer.push_back(u);
    return !(cacGOrientDiff(longer) > m_gOrientDiff);
}

void BuildingPatternRecognize::extractCollinearLines(NeighborDistanceMap& distances)
{
    const std::size_t count = m_neighborInfos.size();
    std::vector<std::uint64_t> usedCount(count, 0);
    std::vector<std::uint64_t> neighborCount(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        neighborCount[i] = m_neighborInfos[i].size();
    const auto exhausted = [&](std::uint64_t index) { return usedCount[index] == neighborCount[index]; };

    std::uint64_t start = 0;
    while (getNextStartIndex(neighborCount, usedCount, start)) {
        std::vector<IndexPath> stack{IndexPath{start}};
        while (!stack.empty()) {
            const IndexPath path = stack.back();
            stack.pop_back();
            const std::uint64_t w = path.back();
            std::vector<IndexPath> fresh;
            bool extended = false;
            for (std::uint64_t u : m_neighborInfos[w]) {
                if (containsIndex(path, u) || exhausted(u))
                    continue;
                IndexPath longer = path;
                longer.push_back(u);
                if (path.size() == 1) {
                    ++usedCount[u];
                    if (cacLOrientDiff(w, u) < m_lOrientDiff) {
                        fresh.push_back(longer);
                        extended = true;
                    }
                } else if (neighborCount[u] == 1) {
                    if (isCollinearLine(path, w, u, distances)) {
                        fresh.push_back(longer);
                        extended = true;
                    } else {
                        fresh.push_back(IndexPath{w, u});
                    }
                    ++usedCount[u];
                } else {
                    ++usedCount[u];
                    if (isCollinearLine(path, w, u, distances)) {
                        fresh.push_back(longer);
                        extended = true;
                    } else if (cacLOrientDiff(w, u) < m_lOrientDiff) {
                        fresh.push_back(IndexPath{w, u});
                    }
                }
            }
            usedCount[w] = neighborCount[w];
            if (!extended && path.size() >= 2)
                m_srsCollinearLines.push_back(path);

            if (fresh.size() >= 2) {
                // Two new paths that leave w on opposite sides in a line are
                // one line through w.
                std::vector<bool> paired(fresh.size(), false);
                std::vector<std::pair<std::size_t, std::size_t>> pairs;
                for (std::size_t a = 0; a + 1 < fresh.size(); ++a) {
                    if (paired[a])
                        continue;
                    for (std::size_t b = a + 1; b < fresh.size(); ++b) {
                        if (paired[b])
                            continue;
                        if (isStraight(fresh[a].back(), w, fresh[b].back())) {
                            pairs.emplace_back(a, b);
                            paired[a] = true;
                            paired[b] = true;
                        }
                    }
                }
                std::vector<IndexPath> joined;
                for (const auto& pair : pairs) {
                    // Each pair reverses its own copy: a path paired twice
                    // must not be reversed again by its second join.
                    IndexPath line(fresh[pair.first].rbegin(), fresh[pair.first].rend());
                    line.push_back(fresh[pair.second].back());
                    joined.push_back(line);
                }
                for (std::size_t k = 0; k < fresh.size(); ++k)
                    if (!paired[k] && fresh[k].size() > 1)
                        joined.push_back(fresh[k]);
                fresh.swap(joined);
            }
            for (IndexPath& next : fresh)
                stack.push_back(next);
        }
    }
    mergeCollinearLines(distances);
}

void BuildingPatternRecognize::mergeCollinearLines(NeighborDistanceMap& distances)
{
    IndexPaths& lines = m_srsCollinearLines;
    if (lines.size() < 2)
        return;
    // The scan takes the first line A, and for it the first other line B,
    // that continues it straight through a shared end, joins them, and scans
    // again from the first line. Only lines sharing an end can join, so each
    // A looks at the lines of its two ends, found through an index of the
    // ends; joined-away lines stay in place as dead entries until the end,
    // so positions keep the list order.
    std::vector<bool> alive(lines.size(), true);
    std::map<std::uint64_t, std::set<std::size_t>> byEnd;
    const auto indexEnds = [&](std::size_t line, bool add) {
        if (lines[line].empty())
            return;
        for (std::uint64_t end : {lines[line].front(), lines[line].back()}) {
            if (add) {
                byEnd[end].insert(line);
            } else {
                const auto found = byEnd.find(end);
                if (found != byEnd.end())
                    found->second.erase(line);
            }
        }
    };
    for (std::size_t k = 0; k < lines.size(); ++k)
        indexEnds(k, true);

    bool joinedAny = true;
    while (joinedAny) {
        joinedAny = false;
        for (std::size_t a = 0; a < lines.size() && !joinedAny; ++a) {
            if (!alive[a] || lines[a].size() < 2)
                continue;
            std::set<std::size_t> partners = byEnd[lines[a].front()];
            const std::set<std::size_t>& atBack = byEnd[lines[a].back()];
            partners.insert(atBack.begin(), atBack.end());
            for (std::size_t b : partners) {
                if (b == a || !alive[b] || lines[b].size() < 2)
                    continue;
                const IndexPath& first = lines[a];
                const IndexPath& second = lines[b];
                int shared = 0;
                if (second.front() == first.front())
                    shared = 1;
                else if (second.back() == first.back())
                    shared = 2;
                else if (second.back() == first.front())
                    shared = 3;
                else if (second.front() == first.back())
                    shared = 4;
                if (shared == 0)
                    continue;
                const bool atFirstOfA = shared == 1 || shared == 3;
                const bool atFirstOfB = shared == 1 || shared == 4;
                const std::uint64_t h = atFirstOfA ? first.front() : first.back();
                const std::uint64_t o = atFirstOfA ? first[1] : first[first.size() - 2];
                const std::uint64_t m = atFirstOfB ? second[1] : second[second.size() - 2];
                if (!isStraight(o, h, m))
                    continue;
                // The growing step broke the row where its gap changed: two
                // pieces of unlike spacing stay two lines.
                double q = calcAverageVisualDis(first, distances) / calcAverageVisualDis(second, distances);
                if (q > 1)
                    q = 1 / q;
                if (!(q >= kPatternGapShare))
                    continue;
                // B without h, in the order it joins A.
                IndexPath rest = atFirstOfB ? IndexPath(second.begin() + 1, second.end())
                                            : IndexPath(second.begin(), second.end() - 1);
                if (shared == 1 || shared == 2)
                    std::reverse(rest.begin(), rest.end());
                IndexPath line;
                if (atFirstOfA) {
                    line = rest;
                    line.insert(line.end(), first.begin(), first.end());
                } else {
                    line = first;
                    line.insert(line.end(), rest.begin(), rest.end());
                }
                indexEnds(a, false);
                indexEnds(b, false);
                lines[a].swap(line);
                alive[b] = false;
                indexEnds(a, true);
                joinedAny = true;
                break;
            }
        }
    }
    IndexPaths kept;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (alive[k])
            kept.push_back(std::move(lines[k]));
    lines.swap(kept);
}

bool BuildingPatternRecognize::mergegroup()
{
    IndexPaths& lines = m_srsCollinearLines;
    if (lines.empty())
        return false;
    if (lines.size() == 1) {
        m_collinearLines.push_back(lines.front());
        return false;
    }
    std::vector<bool> visited(lines.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (visited[i])
            continue;
        visited[i] = true;
        std::vector<std::uint64_t> group{i};
        std::set<std::uint64_t> polygons(lines[i].begin(), lines[i].end());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (visited[k])
                continue;
            std::sort(lines[k].begin(), lines[k].end());
            if (!sharesIndex(lines[k], polygons))
                continue;
            visited[k] = true;
            group.push_back(k);
            polygons.insert(lines[k].begin(), lines[k].end());
            k = static_cast<std::size_t>(-1); // scan again from the first line
        }
        if (group.size() >= 2)
            m_lineGroups.push_back(group);
    }
    return true;
}

bool BuildingPatternRecognize::cutBranch()
{
    if (m_lineGroups.empty()) {
        m_collinearLines = m_srsCollinearLines;
        return false;
    }
    std::set<std::uint64_t> inGrids;
    for (const std::vector<std::uint64_t>& group : m_lineGroups) {
        std::set<std::uint64_t> members;
        for (std::uint64_t line : group)
            members.insert(m_srsCollinearLines[line].begin(), m_srsCollinearLines[line].end());
        std::map<std::uint64_t, std::set<std::uint64_t>> inGroup;
        for (std::uint64_t p : members) {
            std::set<std::uint64_t>& near = inGroup[p];
            if (p < m_neighborInfos.size())
                for (std::uint64_t q : m_neighborInfos[p])
                    if (members.count(q) != 0)
                        near.insert(q);
        }
        // Peel the leaves off, lowest index first, until a core of buildings
        // with two in-group neighbours each is left or nothing is.
        for (;;) {
            auto leaf = inGroup.end();
            for (auto it = inGroup.begin(); it != inGroup.end(); ++it)
                if (it->second.size() < 2) {
                    leaf = it;
                    break;
                }
            if (leaf == inGroup.end())
                break;
            const std::uint64_t gone = leaf->first;
            inGroup.erase(leaf);
            for (auto& entry : inGroup)
                entry.second.erase(gone);
        }
        if (inGroup.empty())
            continue;
        std::set<std::uint64_t> core;
        for (const auto& entry : inGroup)
            core.insert(entry.first);
        IndexPaths grid;
        for (IndexPath& line : m_srsCollinearLines) {
            std::sort(line.begin(), line.end());
            IndexPath common;
            std::set_intersection(line.begin(), line.end(), core.begin(), core.end(), std::back_inserter(common));
            if (!common.empty())
                grid.push_back(common);
        }
        m_grids.push_back(grid);
        inGrids.insert(core.begin(), core.end());
    }
    for (const IndexPath& line : m_srsCollinearLines)
        if (!sharesIndex(line, inGrids))
            m_collinearLines.push_back(line);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
