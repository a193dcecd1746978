// The small-shape processor's stroke-end passes and their per-face
// decisions: which arcs of a small face at road ends go.

#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>

#include "../StrokeEndFamily.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>

#include <cstddef>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;

namespace {

typedef std::vector<TopoArc*> SmallShapeArcs;

bool faceTouchesRemoval(const NetPolygon* face, const RoadArcSet& removal)
{
    // The face itself must not be null; dealStrokeEnd tests that before calling.
    for (TopoArc* arc : face->getTopoArcs())
        if (arc != nullptr && removal.count(arc) != 0)
            return true;
    return false;
}

std::size_t liveArcCount(const AlgorithmVectorT<TopoArc*>& arcs)
{
    std::size_t count = 0;
    // Null entries are left out so that the count can be compared with the number of end arcs and
    // of names.
    for (const TopoArc* arc : arcs)
        count += arc != nullptr;
    return count;
}

} // namespace

bool RoadSmallShapeProcessor::searchStrokeEndFaces(bool single, AlgorithmVectorT<NetPolygon*>& candidates,
                                                   std::vector<SmallShapeArcs>& ends)
{
    if (m_topology == nullptr || m_smallNetPolygonArea == 0.0)
        return false;
    // Lengths and index are rebuilt before the family is used, because the family holds pointers
    // to both and would otherwise work on what an earlier pass left. The ends found run parallel
    // to the candidates.
    rebuildArcLengths();
    refillArcFilterByNameID();
    strokeEndFamily().searchPossibleNetPolygon(candidates, ends, single);
    return true;
}

bool RoadSmallShapeProcessor::processStrokeEnd()
{
    bool setUpStands = false;
    // With keepUnchanged false the round always finishes through removeWithNameRepair once the
    // search has run, so the index is left empty and the flag can be dropped.
    return strokeEndRound(false, setUpStands);
}

bool RoadSmallShapeProcessor::strokeEndRound(bool keepUnchanged, bool& setUpStands)
{
    // Cleared before any return, so a round that fails early never lets the back-shape pass skip
    // its own refill.
    setUpStands = false;
    AlgorithmVectorT<NetPolygon*> candidates;
    std::vector<SmallShapeArcs> ends;
    if (!searchStrokeEndFaces(false, candidates, ends))
        return false;

    // Three sweeps, each decision over every candidate: a face an earlier
    // choice touched waits for the next repetition, on the changed network.
    RoadArcSet removal;
    const RoadPolygonSet none;
    // One flag per call is what makes the sweeps. All flags in one call would run the three
    // decisions on the first face before the second was looked at, and a group choice there could
    // block an all-ends choice on a neighbour.
    for (unsigned char decision : {kDecideAllEnds, kDecideGroups, kDecideTwoEnds})
        dealStrokeEnd(candidates, ends, none, removal, decision);
    // The decisions only read: with nothing to remove, neither a name nor
    // an arc changed since the index and the lengths were filled.
    if (removal.empty() && keepUnchanged) {
        setUpStands = true;
        return false;
    }
    removeWithNameRepair(removal);
    // The repair takes the set as const, so it still tells whether this round chose anything;
    // process() repeats as long as it did.
    return !removal.empty();
}

bool RoadSmallShapeProcessor::dealStrokeEnd(const AlgorithmVectorT<NetPolygon*>& polygons,
                                            const std::vector<SmallShapeArcs>& endArcs, const RoadPolygonSet& skip,
                                            RoadArcSet& removal, unsigned char flags)
{
    const SmallShapeArcs noEnds;
    bool applied = false;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        NetPolygon* face = polygons[i];
        // The null test has to come first, as faceTouchesRemoval dereferences the face. The
        // removal set grows during the loop, so the order of the faces decides which of two
        // neighbours gets its choice.
        if (face == nullptr || skip.count(face) != 0 || faceTouchesRemoval(face, removal))
            continue;
        const AlgorithmVectorT<TopoArc*>& arcs = face->getTopoArcs();
        const SmallShapeArcs& ends = i < endArcs.size() ? endArcs[i] : noEnds;
        if ((flags & kDecideAllEnds) != 0 && dealNetPolygonCanRemove1(arcs, ends, removal))
            applied = true;
        if ((flags & kDecideGroups) != 0 && dealNetPolygonCanRemove2(arcs, ends, removal))
            applied = true;
        if ((flags & kDecideTwoEnds) != 0 && dealTwoStrokeEndCanRemove(ends, removal))
            applied = true;
    }
    // Tells that some decision accepted a face, not that an arc was chosen:
    // dealNetPolygonCanRemove1 returns true even when it finds no arc. That is why strokeEndRound
    // looks at the removal set instead.
    return applied;
}

bool RoadSmallShapeProcessor::processOneStroke()
{
    AlgorithmVectorT<NetPolygon*> candidates;
    std::vector<SmallShapeArcs> ends;
    if (!searchStrokeEndFaces(true, candidates, ends))
        return false;
    // The faces are found and nothing is decided for them.
    m_arcFilter->reset();
    return false;
}

bool RoadSmallShapeProcessor::processShortStroke()
{
    if (m_topology == nullptr || m_shortStrokeLength == 0.0)
        return false;
    rebuildArcLengths();
    refillArcFilterByNameID();
    const StrokeEndFamily family = strokeEndFamily();
    RoadArcSet removal;
    AlgorithmVectorT<TopoArc*> stroke;
    // The count stays good for the whole loop because arcs are only gathered in it; the index and
    // the topology change afterwards.
    const std::uint64_t entities = m_arcFilter->getEntityCount();
    for (std::uint64_t i = 0; i < entities; ++i) {
        int name = -1;
        int layer = -1;
        stroke.clear();
        m_arcFilter->getEntityInfo(i, name, layer, stroke);
        // A road exactly at the bound goes as well: with a bound of 50, a length of 50 is removed
        // and 50.1 stays. The whole entity is taken or none of it.
        if (stroke.empty() || family.cacArcsLength(stroke) > m_shortStrokeLength)
            continue;
        for (TopoArc* arc : stroke)
            if (arc != nullptr)
                removal.insert(arc);
    }
    removeWithNameRepair(removal);
    return !removal.empty();
}

bool RoadSmallShapeProcessor::dealNetPolygonCanRemove1(const AlgorithmVectorT<TopoArc*>& arcs,
                                                       const SmallShapeArcs& ends, RoadArcSet& removal) const
{
    const std::size_t count = liveArcCount(arcs);
    // Applies only when the end arcs are as many as the live arcs: a face of four live arcs needs
    // four ends, and with three it is left to the other decisions.
    if (ends.size() != count)
        return false;
    const StrokeEndFamily family = strokeEndFamily();
    StrokeEndFamily::ArcsByName byName;
    family.classifyTopoArcs(arcs, byName);
    TopoArc* chosen = nullptr;
    // A face with one live arc comes here too, since one name is not fewer than one arc; the
    // one-road branch below therefore sees at least two arcs.
    if (byName.size() >= count) {
        // Every arc its own road: the longest end goes.
        chosen = family.cacMaxLengthArc(ends, true);
    } else if (byName.size() == 1) {
        // The whole outline is one road.
        for (TopoArc* arc : arcs)
            if (arc != nullptr)
                removal.insert(arc);
        return true;
    } else {
        // The longest arc of the name of most arcs; the map's ascending
        // names settle equal counts.
        const SmallShapeArcs* most = nullptr;
        // With names 3, 5, 5, 8 the two arcs of name 5 win, and the longer of them is chosen.
        for (const auto& named : byName)
            if (most == nullptr || named.second.size() > most->size())
                most = &named.second;
        chosen = family.cacMaxLengthArc(*most, true);
    }
    if (chosen != nullptr)
        removal.insert(chosen);
    return true;
}

bool RoadSmallShapeProcessor::dealNetPolygonCanRemove2(const AlgorithmVectorT<TopoArc*>& arcs,
                                                       const SmallShapeArcs& ends, RoadArcSet& removal) const
{
    if (ends.empty())
        return false;
    const StrokeEndFamily family = strokeEndFamily();
    std::vector<SmallShapeArcs> groups;
    RoadArcSet grouped;
    family.cacStrokeEndRelatePsudoNodeArc(ends, removal, groups, grouped);
    const auto take = [&removal](const SmallShapeArcs& group) { removal.insert(group.begin(), group.end()); };
    // A single group is taken at once, without comparing it with the outline or asking whether its
    // road goes on.
    if (groups.size() == 1) {
        take(groups.front());
        return true;
    }
    std::unordered_set<const TopoArc*> outline;
    for (const TopoArc* arc : arcs)
        if (arc != nullptr)
            outline.insert(arc);
    std::vector<std::uint64_t> positions;
    // Only the sizes are compared. Both sides are sets, so an arc listed twice by the face counts
    // once.
    if (grouped.size() == outline.size()) {
        // The groups make the whole outline: the longest of them goes.
        for (std::uint64_t i = 0; i < groups.size(); ++i)
            positions.push_back(i);
    } else {
        // The groups whose road goes on along the face beyond them.
        StrokeEndFamily::ArcsByName byName;
        family.classifyTopoArcs(arcs, byName);
        for (std::uint64_t i = 0; i < groups.size(); ++i) {
            if (groups[i].empty())
                continue;
            // The first arc's name stands for the whole group. If the face has three arcs of that
            // name and the group holds two, 2 < 3 keeps it as a candidate; a group holding all
            // three fails, since nothing of its road is left along the face.
            const auto named = byName.find(groups[i].front()->getNameID());
            if (named != byName.end() && groups[i].size() < named->second.size())
                positions.push_back(i);
        }
    }
    std::uint64_t chosen = 0;
    // No group may have qualified, leaving positions empty. The lookup below relies on a false
    // return in that case, as there would be no entry to read.
    if (!family.cacMaxLengthArc(groups, positions, chosen))
        return false;
    // The result is an index into positions, not into groups: with positions 1 and 3, a result of
    // 1 means groups[3].
    take(groups[positions[chosen]]);
    return true;
}

bool RoadSmallShapeProcessor::dealTwoStrokeEndCanRemove(const SmallShapeArcs& ends, RoadArcSet& removal) const
{
    // Works from the ends alone, without the face's arc list that the other two decisions need.
    return strokeEndFamily().dealTwoStrokeEndCanRemove(ends, removal);
}

} // namespace RefineKernel
} // namespace Vel
