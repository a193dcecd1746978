// Parallel strokes: which strokes of each group stay, by their share of
// the named road, protection and name ends.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include "StrokeGeometry.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <map>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// The ratio of a stroke whose named roads have no recorded length: after
// every other ratio, 0 included, and not 0 in the group rules.
const double kStrokeNoNameRatio = -1.0;

// True when no other spoke of the node carries the arc's name id.
bool isNameEndNode(const TopoNode* node, const TopoArc* arc)
{
    // The arc is skipped by pointer, so only other arcs can show that the name goes on. Id -1 is
    // compared like any other id.
    for (const TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && spoke != arc && spoke->getNameID() == arc->getNameID())
            return false;
    return true;
}

} // namespace

// Runs the whole selection: name lengths, group lookup, ratios, then two passes over the sorted
// strokes. Each step reads what the one before it filled, so the order is fixed.
bool PolylineStrokeGroup::select()
{
    if (!m_arcFilter)
        m_arcFilter.reset(TopologyArcFilter::create());
    // The filter is kept between calls and must drop the arcs of the last run before new ones are
    // added.
    m_arcFilter->reset();
    // Over the whole topology, so that a name's length counts the source
    // arcs of that name wherever the run's arcs end.
    if (m_topology != nullptr)
        m_arcFilter->addTopoArc(m_topology->getTopoArcs());
    else
        m_arcFilter->addTopoArc(m_srsTopoArcs);
    m_arcFilter->setIdentityWithNameID(true);
    m_arcFilter->setIdentityWithNameIDRefLayerID(true);
    m_arcFilter->buildEntityArcInfo();

    buildParallelStrokeToGroupInfo();
    sortParallelStrokes();
    std::set<int> keptNameIDs;
    std::set<std::uint64_t> doneGroups;
    // Mode 2 settles groups by rules A and C first; mode 1 then applies rule B to what is left.
    // The names kept in the first pass are thus known when rule B chooses between two ordinary
    // strokes.
    selectParallelStroke(keptNameIDs, doneGroups, 2);
    selectParallelStroke(keptNameIDs, doneGroups, 1);
    return true;
}

bool PolylineStrokeGroup::buildParallelStrokeToGroupInfo()
{
    if (m_parallelStrokeGroups.empty())
        return false;
    for (std::uint64_t g = 0; g < m_parallelStrokeGroups.size(); ++g)
        for (std::uint64_t s : m_parallelStrokeGroups[g])
            m_strokeToGroup.emplace(s, g);
    return true;
}

// Gives each stroke a ratio and sorts by it. Protected strokes, those with a boundary arc, get 0;
// strokes without a recorded name length get -1; the rest get their length as a share of their
// named roads.
void PolylineStrokeGroup::sortParallelStrokes()
{
    if (m_parallelStrokes.empty())
        return;
    for (std::uint64_t i = 0; i < m_parallelStrokes.size(); ++i) {
        const Stroke& stroke = m_parallelStrokes[i];
        const double length = cacArcsLength(stroke);
        double ratio = 0.0;
        const bool protectedStroke = std::any_of(stroke.begin(), stroke.end(), [this](TopoArc* arc) {
            return arc != nullptr && m_boundaryArcs.count(arc) != 0;
        });
        if (!protectedStroke) {
            // A set, so that a road whose name is on several arcs of the stroke adds its length
            // once.
            std::set<int> names;
            for (const TopoArc* arc : stroke)
                if (arc != nullptr && arc->getNameID() != -1)
                    names.insert(arc->getNameID());
            double total = 0.0;
            for (int name : names)
                total += cacNameIDLength(name);
            if (total == 0.0) {
                ratio = kStrokeNoNameRatio;
            } else {
                const double d = length / total;
                // Rounds to hundredths, so near shares tie and length decides: 0.366 and 0.374
                // both become 0.37.
                ratio = static_cast<double>(static_cast<std::int64_t>(d * 100 + 0.5)) / 100;
                // A share of 0.003 rounds to 0, which would mark the stroke as protected, so the
                // unrounded share is used.
                if (ratio == 0.0)
                    ratio = d;
            }
        }
        m_sortedParallelStrokes.push_back(StrokeRatioInfo{i, ratio, length});
        m_strokeRatios.emplace(i, ratio);
    }
    // Records equal in ratio and length fall by stroke index, so runs
    // repeat.
    std::sort(m_sortedParallelStrokes.begin(), m_sortedParallelStrokes.end(),
              [](const StrokeRatioInfo& a, const StrokeRatioInfo& b) {
                  // Large shares come first and, among equal ones, short strokes: 0.50 with length
                  // 100, then 0.37 with 40, then 0.37 with 80.
                  if (a.ratio != b.ratio)
                      return a.ratio > b.ratio;
                  if (a.length != b.length)
                      return a.length < b.length;
                  return a.stroke < b.stroke;
              });
}

// The first arc speaks for the whole stroke, even where joining brought several names together. An
// empty stroke or a null first arc gives -1.
int PolylineStrokeGroup::strokeNameID(std::uint64_t stroke) const
{
    const Stroke& arcs = m_parallelStrokes[stroke];
    return arcs.empty() || arcs.front() == nullptr ? -1 : arcs.front()->getNameID();
}

bool PolylineStrokeGroup::hasNameEnd(const Stroke& stroke) const
{
    ParallelNodeSet ends;
    std::vector<TopoArc*> endArcs;
    findChainEndArcs(stroke, ends, endArcs);
    // Counts along with the node set, which relies on endArcs holding the end arcs in the set's
    // iteration order. A stroke without chain ends gives false.
    std::size_t k = 0;
    for (const TopoNode* node : ends) {
        if (isNameEndNode(node, endArcs[k]))
            return true;
        ++k;
    }
    return false;
}

// Sorts the arcs of the split stroke by whether they run along the target's line, and records both
// lists if some do not. No record means that all arcs hit or that no line could be built.
void PolylineStrokeGroup::splitStrokeByHits(std::uint64_t target, std::uint64_t split)
{
    Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
    if (StrokeGeometry::buildStrokeLineString(line, m_parallelStrokes[target])) {
        std::vector<TopoArc*> hit;
        std::vector<TopoArc*> miss;
        const double tolerance = m_topology != nullptr ? m_topology->getFuzzyTolerance() : 0.0;
        StrokeGeometry::classifyHitArcs(line, m_parallelStrokes[split], hit, miss, m_parallelHitRatio, tolerance);
        if (!miss.empty())
            m_strokeHitInfos.emplace(split, StrokeHitInfo(hit, miss));
    }
    // Released on every path, the failed build included.
    Geometries::Geometry* owned = line;
    Geometries::GeometryFactory::destoryGeometry(owned);
}

namespace {

// One stroke of a rule B decision: its length, name, the name's length and
// whether the name ends at one of its chain ends.
struct StrokeNameFacts {
    std::uint64_t stroke;
    double length;
    int name;
    // This is the length of the whole named road, of which the stroke may be a small piece: a
    // stroke of 80 on a road of 1000, say.
    double nameLength;
    bool nameEnd;
};

// The two-stroke rule for the stroke pair (f, h); acts only when f is the
// shorter.
void chooseRemovedStroke(const StrokeNameFacts& f, const StrokeNameFacts& h, std::uint64_t& removed,
                         std::uint64_t& kept, bool& keepBoth)
{
    // The caller applies the rule twice with the roles swapped, and the strict comparison lets at
    // most one call act. Equal lengths leave the caller's defaults as they are, as do equal name
    // lengths further down.
    if (!(f.length < h.length))
        return;
    if (h.nameLength > f.nameLength) {
        removed = f.stroke;
        kept = h.stroke;
        // Normally the short stroke of the shorter road goes. The exception: f is 60 on a road of
        // 700 that goes on, h is 100 on a road of 900 that ends here. Then 700 > 600 and 100 <
        // 120, so h goes instead.
        if (!f.nameEnd && h.nameEnd && f.nameLength > 10 * f.length && h.length < 2 * f.length) {
            removed = h.stroke;
            kept = f.stroke;
        }
    } else if (f.nameLength > h.nameLength) {
        if (f.nameLength > 2 * h.nameLength) {
            // With f at 50 on a road of 1000 and h on a road of 400, the road of f is more than
            // twice as long. An h of 150 goes, but an h of 250 is over four times f, so both stay.
            if (h.length > 4 * f.length) {
                keepBoth = true;
            } else {
                removed = h.stroke;
                kept = f.stroke;
            }
        } else if (h.nameEnd && !f.nameEnd && h.length < 2 * f.length) {
            removed = h.stroke;
            kept = f.stroke;
        } else {
            removed = f.stroke;
            kept = h.stroke;
        }
    }
}

} // namespace

// Walks the strokes by falling ratio and settles the group of each one once. The bits of mode
// choose the rules that may act; a group that fits none of them is left open for a later pass.
bool PolylineStrokeGroup::selectParallelStroke(std::set<int>& keptNameIDs, std::set<std::uint64_t>& doneGroups,
                                               std::uint8_t mode)
{
    for (const StrokeRatioInfo& record : m_sortedParallelStrokes) {
        // Ratios fall along the list, so from the first 0 on there are only 0 and -1 left, and the
        // pass can end.
        if (record.ratio == 0.0)
            return true;
        const auto owner = m_strokeToGroup.find(record.stroke);
        if (owner == m_strokeToGroup.end())
            continue;
        const std::uint64_t g = owner->second;
        if (doneGroups.count(g) != 0)
            continue;
        const std::vector<std::uint64_t>& group = m_parallelStrokeGroups[g];
        std::vector<std::pair<std::uint64_t, double> > nonZero;
        std::set<std::uint64_t> protectedMembers;
        for (std::uint64_t s : group) {
            const auto ratio = m_strokeRatios.find(s);
            if (ratio == m_strokeRatios.end())
                continue;
            // The test is for exactly 0, so strokes with ratio -1 count as ordinary and not as
            // protected.
            if (ratio->second != 0.0)
                nonZero.emplace_back(s, ratio->second);
            else
                protectedMembers.insert(s);
        }

        if ((mode & 2) != 0 && !protectedMembers.empty() && nonZero.size() == 1) {
            // Rule A: one ordinary stroke beside protected ones goes.
            const std::uint64_t main = nonZero.front().first;
            const std::vector<std::uint64_t> protectedList(protectedMembers.begin(), protectedMembers.end());
            for (std::uint64_t s : protectedList)
                keptNameIDs.insert(strokeNameID(s));
            std::uint64_t target = protectedList.front();
            // A stroke of a single arc cannot be divided, so only one of two or more arcs is split
            // by hits.
            bool split = m_parallelStrokes[main].size() >= 2;
            if (protectedList.size() >= 2 && split) {
                // With several protected strokes the target has to be found first: the one whose
                // line lies nearest to the first chain end of the ordinary stroke. If none is
                // found, no split is recorded, but the stroke still goes.
                split = false;
                Geometries::GeoVectorT<Geometries::LineString*> lines;
                // The nearest search answers with a line, and lineStroke leads from that line back
                // to its stroke.
                std::map<const Geometries::LineString*, std::uint64_t> lineStroke;
                for (std::uint64_t s : protectedList)
                    for (TopoArc* arc : m_parallelStrokes[s])
                        if (arc != nullptr && arc->getLineString() != nullptr) {
                            lines.push_back(arc->getLineString());
                            lineStroke.emplace(arc->getLineString(), s);
                        }
                ParallelNodeSet ends;
                std::vector<TopoArc*> endArcs;
                findChainEndArcs(m_parallelStrokes[main], ends, endArcs);
                Geometries::Point nearest;
                Geometries::LineString* nearestLine = nullptr;
                if (!ends.empty() && !lines.empty() &&
                    CartoKernel::LineStringDistance::cacNearestPoint((*ends.begin())->getPoint(), lines, nearest,
                                                                     nearestLine, false)) {
                    const auto mapped = lineStroke.find(nearestLine);
                    if (mapped != lineStroke.end()) {
                        target = mapped->second;
                        split = true;
                    }
                }
            }
            if (split)
                splitStrokeByHits(target, main);
            // Both lists get one entry for each decision, so equal positions in them speak of the
            // same group.
            m_removedStrokes.push_back({main});
            m_selectedStrokes.push_back(protectedList);
        } else if ((mode & 1) != 0 && protectedMembers.empty() && nonZero.size() == 2) {
            // Rule B: of two ordinary strokes one goes, or both stay.
            std::pair<std::uint64_t, double> e0 = nonZero[0];
            std::pair<std::uint64_t, double> e1 = nonZero[1];
            // e0 takes the larger ratio; on a tie the group order stands.
            if (e1.second > e0.second)
                std::swap(e0, e1);
            auto facts = [this](std::uint64_t s) {
                const int name = strokeNameID(s);
                return StrokeNameFacts{s, cacArcsLength(m_parallelStrokes[s]), name, cacNameIDLength(name),
                                       hasNameEnd(m_parallelStrokes[s])};
            };
            const StrokeNameFacts s0 = facts(e0.first);
            const StrokeNameFacts s1 = facts(e1.first);
            // The default drops the stroke that makes up more of its own road: with shares 0.8 and
            // 0.1 the first goes and the piece of the long road stays.
            std::uint64_t removed = s0.stroke;
            std::uint64_t kept = s1.stroke;
            bool keepBoth = false;
            // Each stroke is under a tenth of its road, for example 100 out of 1200. If neither
            // name ends here either, both roads run on past the group and both strokes stay.
            const bool shortPieces = s0.nameLength > 10 * s0.length && s1.nameLength > 10 * s1.length;
            if (shortPieces && !s0.nameEnd && !s1.nameEnd) {
                keepBoth = true;
            } else {
                const bool in0 = keptNameIDs.count(s0.name) != 0;
                const bool in1 = keptNameIDs.count(s1.name) != 0;
                // The name of s1 was kept by an earlier group, so the default of keeping s1 stands
                // unless s0 has a much longer road or is over four times as long. With s0 at 100
                // and s1 at 150, s1 still goes if its name ends here and that of s0 does not.
                if (in1 && !in0) {
                    if (s0.nameLength > 2 * s1.nameLength) {
                        if (!s0.nameEnd)
                            keepBoth = true;
                    } else if (s0.length > 4 * s1.length) {
                        keepBoth = true;
                    } else if (!s0.nameEnd && s1.nameEnd && s1.length < 2 * s0.length && s1.length != s0.length) {
                        removed = s1.stroke;
                        kept = s0.stroke;
                    }
                } else if (in0 && !in1) {
                    // The mirrored case must first turn the default round, since here s0 carries
                    // the name already kept.
                    removed = s1.stroke;
                    kept = s0.stroke;
                    if (s1.nameLength > 2 * s0.nameLength) {
                        if (!s1.nameEnd)
                            keepBoth = true;
                    } else if (s1.length > 4 * s0.length) {
                        keepBoth = true;
                    } else if (s0.nameEnd && !s1.nameEnd && s0.length < 2 * s1.length && s0.length != s1.length) {
                        removed = s0.stroke;
                        kept = s1.stroke;
                    }
                } else {
                    // Names kept on both sides or on neither give no preference, so lengths and
                    // name ends decide.
                    chooseRemovedStroke(s0, s1, removed, kept, keepBoth);
                    chooseRemovedStroke(s1, s0, removed, kept, keepBoth);
                }
                // A small piece of a long road that goes on at both ends
                // stays.
                if (shortPieces && !keepBoth &&
                    ((removed == s0.stroke && !s0.nameEnd) || (removed == s1.stroke && !s1.nameEnd)))
                    keepBoth = true;
            }
            // Later groups in this pass read these names, so the order of the sorted strokes
            // influences their outcome.
            keptNameIDs.insert(strokeNameID(kept));
            if (keepBoth) {
                keptNameIDs.insert(strokeNameID(removed));
                // The empty entry keeps the removed and selected lists in step when nothing goes.
                m_removedStrokes.push_back({});
                m_selectedStrokes.push_back({removed, kept});
            } else {
                m_removedStrokes.push_back({removed});
                m_selectedStrokes.push_back({kept});
                if (m_parallelStrokes[removed].size() >= 2)
                    splitStrokeByHits(kept, removed);
            }
        } else if ((mode & 2) != 0 && m_twoParallelGroupSet.count(g) != 0) {
            // Rule C: the long stroke of a two-parallel group stays.
            const std::uint64_t first = group.front();
            // The group's first stroke is the measure for the others, so the rule acts only if it
            // is protected itself or no member is.
            if (protectedMembers.empty() || protectedMembers.count(first) != 0) {
                const double firstNameLength = cacNameIDLength(strokeNameID(first));
                std::vector<std::uint64_t> keptList{first};
                std::vector<std::uint64_t> removedList;
                for (std::size_t j = 1; j < group.size(); ++j) {
                    const std::uint64_t m = group[j];
                    if (protectedMembers.count(m) != 0) {
                        keptList.push_back(m);
                        keptNameIDs.insert(strokeNameID(m));
                    } else if (cacNameIDLength(strokeNameID(m)) > 2 * firstNameLength &&
                               !hasNameEnd(m_parallelStrokes[m])) {
                        keptList.push_back(m);
                    } else {
                        removedList.push_back(m);
                    }
                }
                m_removedStrokes.push_back(removedList);
                m_selectedStrokes.push_back(keptList);
                keptNameIDs.insert(strokeNameID(first));
            }
        } else {
            // Skips the insert below, so the group can still be settled in the other mode.
            continue;
        }
        doneGroups.insert(g);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
