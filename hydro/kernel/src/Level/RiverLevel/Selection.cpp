// Thinning each river system to a share of its arcs: whole dangling
// tributaries go, the short ones first and in proportion across the levels.

#include <HydroKernel/Level/RiverLevel.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/arcedit/TopoArcDelete.h>

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using CartoKernel::TopoArcDelete;

namespace {

struct SelectCandidate {
    int level;
    double score;
    RiverLevel::TopoArcVector group;
};

// Weights of the score: the length of the other-level arcs at the junction
// and the candidate's own dangling length.
constexpr double kJunctionWeight = 0.9 * 0.5;
constexpr double kDangleWeight = 0.1;

} // namespace

void RiverLevel::select()
{
    if (m_selectRate > 1.0)
        return;
    const TopoNodeVector estuaries = m_toNodes;
    for (TopoNode* estuary : estuaries) {
        if (estuary == nullptr)
            continue;
        TopoArcVector tree;
        cacRiverTree(estuary, tree, 3);
        if (tree.empty())
            continue;
        std::uint64_t target = static_cast<std::uint64_t>((1.0 - m_selectRate) * static_cast<double>(tree.size()));
        if (target < 1 || target > tree.size())
            continue;
        std::uint64_t removed = 0;
        if (selectRivLevel2(estuary, removed, target, -1.0))
            continue;
        while (removed < target) {
            target -= removed;
            removed = 0;
            if (selectRivLevel2(estuary, removed, target, -1.0))
                break;
        }
    }
}

bool RiverLevel::selectRivLevel2(TopoNode* estuary, std::uint64_t& removed, std::uint64_t& target,
                                 double lengthLimit)
{
    if (estuary == nullptr || removed > target || m_topology == nullptr)
        return true;
    TopoArcVector tree;
    cacRiverTree(estuary, tree, 3);
    if (tree.empty())
        return true;

    std::vector<SelectCandidate> candidates;
    for (TopoArc* arc : tree) {
        ArcLevelTable::const_iterator found = m_mapArcLevel.find(arc);
        if (found == m_mapArcLevel.end())
            continue;
        const int level = found->second;
        if (m_controlLevels.count(level) != 0)
            continue;
        TopoNode* source = arc->getStartNode();
        TopoNode* junction = arc->getEndNode();
        if (source == nullptr || junction == nullptr || source->getArcSpokeSize() != 1)
            continue;
        SelectCandidate candidate;
        candidate.level = level;
        if (junction->getArcSpokeSize() == 2) {
            TopoArcDelete::getFalseDangleArc(arc, junction, candidate.group);
            TopoNode* first = nullptr;
            for (TopoArc* member : candidate.group)
                for (TopoNode* end : {member->getStartNode(), member->getEndNode()})
                    if (end != nullptr && end != source && end->getArcSpokeSize() != 2 &&
                        (first == nullptr || Algorithm::TopoSerialLess()(end, first)))
                        first = end;
            if (first != nullptr)
                junction = first;
        } else {
            candidate.group.push_back(arc);
        }
        // An estuary's own outlet never goes: its river system hangs on it.
        bool atEstuary = false;
        for (TopoArc* member : candidate.group)
            atEstuary = atEstuary || m_toNodeSet.count(member->getStartNode()) != 0 ||
                        m_toNodeSet.count(member->getEndNode()) != 0;
        if (atEstuary)
            continue;
        int sameLevel = 0;
        int otherLevel = 0;
        double otherLength = 0.0;
        for (TopoArc* spoke : junction->getArcSpokes()) {
            if (spoke == nullptr ||
                std::find(candidate.group.begin(), candidate.group.end(), spoke) != candidate.group.end())
                continue;
            ArcLevelTable::const_iterator spokeLevel = m_mapArcLevel.find(spoke);
            if (spokeLevel == m_mapArcLevel.end())
                continue;
            if (spokeLevel->second == level) {
                ++sameLevel;
            } else {
                ++otherLevel;
                otherLength += TopoArcDelete::cacLengthOfDangleArc(spoke);
            }
        }
        if (sameLevel != 0 && otherLevel != 2)
            continue;
        const double dangle = TopoArcDelete::cacLengthOfDangleArc(arc);
        if (lengthLimit > 0.0 && dangle > lengthLimit)
            continue;
        candidate.score = otherLength * kJunctionWeight + dangle * kDangleWeight;
        candidates.push_back(candidate);
    }
    if (candidates.empty())
        return true;

    std::stable_sort(candidates.begin(), candidates.end(), [](const SelectCandidate& a, const SelectCandidate& b) {
        return a.level != b.level ? a.level < b.level : a.score < b.score;
    });
    std::map<int, std::uint64_t> perLevel;
    for (const SelectCandidate& candidate : candidates)
        ++perLevel[candidate.level];
    const std::uint64_t all = candidates.size();

    // An arc in the groups of two taken candidates is listed once.
    TopoArcVector removal;
    std::unordered_set<const TopoArc*> listed;
    std::size_t runStart = 0;
    while (runStart < candidates.size()) {
        const int level = candidates[runStart].level;
        const std::uint64_t count = perLevel[level];
        const std::uint64_t take = count * target / all + 1;
        for (std::uint64_t k = 0; k < take && k < count; ++k)
            for (TopoArc* member : candidates[runStart + k].group)
                if (listed.insert(member).second)
                    removal.push_back(member);
        runStart += count;
    }
    if (removal.empty())
        return true;
    if (m_recordRemoveArc)
        for (const TopoArc* arc : removal)
            m_removeArcs.push_back(arc->clone());
    removed += removal.size();
    removeSelectedArcs(removal);
    return false;
}

// The level and width entries of arcs that leave the topology are erased,
// so that the getters list only arcs that remain; an arc that absorbs a
// neighbour at a former junction spans both pieces, its width pair is
// widened to theirs and its level is the lower of theirs. The node widths of nodes that go are erased too.
void RiverLevel::removeSelectedArcs(TopoArcVector& arcs)
{
    const std::unordered_set<const TopoArc*> listed(arcs.begin(), arcs.end());
    // The arcs that meet at a node the removal leaves with two of them: the
    // update merges them into one.
    std::unordered_map<TopoArc*, TopoArc*> parent;
    std::function<TopoArc*(TopoArc*)> root = [&](TopoArc* arc) {
        TopoArc*& up = parent[arc];
        if (up == nullptr || up == arc) {
            up = arc;
            return arc;
        }
        up = root(up);
        return up;
    };
    TopoNodeVector ends;
    for (TopoArc* arc : arcs)
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (end != nullptr && std::find(ends.begin(), ends.end(), end) == ends.end())
                ends.push_back(end);
    for (TopoNode* end : ends) {
        TopoArcVector left;
        for (TopoArc* spoke : end->getArcSpokes())
            if (spoke != nullptr && listed.count(spoke) == 0)
                left.push_back(spoke);
        if (left.size() == 2 && left[0] != left[1])
            parent[root(left[0])] = root(left[1]);
    }
    // The end nodes may go with their arcs: their widths leave the map
    // before, and those of the nodes that stay come back after.
    std::vector<std::pair<TopoNode*, double> > endWidths;
    for (TopoNode* end : ends) {
        NodeWidthTable::iterator width = m_mapNodeWidth.find(end);
        if (width == m_mapNodeWidth.end())
            continue;
        endWidths.push_back(*width);
        m_mapNodeWidth.erase(width);
    }

    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(arcs, true);

    std::unordered_set<const TopoArc*> gone(info.removedArcs->begin(), info.removedArcs->end());
    gone.insert(listed.begin(), listed.end());
    // Each merged group: the width pairs of its pieces, kept by the piece
    // that remains.
    std::unordered_map<TopoArc*, std::pair<double, double> > spans;
    for (const auto& link : parent) {
        TopoArc* piece = link.first;
        ArcWidthTable::const_iterator width = m_mapArcWidth.find(piece);
        if (width == m_mapArcWidth.end())
            continue;
        TopoArc* group = root(piece);
        std::pair<std::unordered_map<TopoArc*, std::pair<double, double> >::iterator, bool> span =
            spans.insert(std::make_pair(group, width->second));
        if (!span.second) {
            span.first->second.first = std::min(span.first->second.first, width->second.first);
            span.first->second.second = std::max(span.first->second.second, width->second.second);
        }
    }
    // The level of a merged group is that of its most important piece (the
    // lowest number): an arc that absorbs the rest of a main river at a
    // former junction is part of that river, and kept its tributary level
    // only to become a removal candidate later.
    std::unordered_map<TopoArc*, int> groupLevels;
    for (const auto& link : parent) {
        TopoArc* piece = link.first;
        ArcLevelTable::const_iterator level = m_mapArcLevel.find(piece);
        if (level == m_mapArcLevel.end())
            continue;
        std::pair<std::unordered_map<TopoArc*, int>::iterator, bool> entry =
            groupLevels.insert(std::make_pair(root(piece), level->second));
        if (!entry.second)
            entry.first->second = std::min(entry.first->second, level->second);
    }
    for (const auto& link : parent) {
        TopoArc* piece = link.first;
        if (gone.count(piece) != 0)
            continue;
        std::unordered_map<TopoArc*, std::pair<double, double> >::const_iterator span = spans.find(root(piece));
        if (span != spans.end())
            m_mapArcWidth[piece] = span->second;
        std::unordered_map<TopoArc*, int>::const_iterator level = groupLevels.find(root(piece));
        if (level != groupLevels.end())
            m_mapArcLevel[piece] = level->second;
    }
    for (const TopoArc* arc : gone) {
        TopoArc* key = const_cast<TopoArc*>(arc);
        m_mapArcLevel.erase(key);
        m_mapArcWidth.erase(key);
        m_walkedArcs.erase(key);
        m_polygonArcs.erase(key);
    }
    m_topology->updateArcPostProcess(info);

    const TopoNodeVector& nodes = m_topology->getTopoNodes();
    const std::unordered_set<const TopoNode*> live(nodes.begin(), nodes.end());
    for (const std::pair<TopoNode*, double>& width : endWidths)
        if (live.count(width.first) != 0)
            m_mapNodeWidth.insert(width);
    m_fromNodes.erase(std::remove_if(m_fromNodes.begin(), m_fromNodes.end(),
                                     [&live](const TopoNode* node) { return live.count(node) == 0; }),
                      m_fromNodes.end());
}

} // namespace HydroKernel
} // namespace Vel
