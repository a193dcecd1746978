// The unique-value level object: defaults, copies, setters, the level pass
// and the linking of same-level arcs.

#include <HydroKernel/Level/RiverLevelUniqueValue.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RefineKernel::TopologyArcFilter;

namespace {

// An arc without a line string counts as length 0, so it can still be compared. The arc itself
// must not be null.
double uniqueValueArcLength(const TopoArc* arc)
{
    const Geometries::LineString* line = arc->getLineString();
    return line == nullptr ? 0.0 : line->getLength();
}

} // namespace

RiverLevelUniqueValue::RiverLevelUniqueValue()
    : m_topology(nullptr), m_arcFilter(TopologyArcFilter::create()), m_isNonLinearofMainRiverGradient(true),
      m_isLinkExport(false), m_modeStyle(0), m_minWidth(0.1)
{
}

// The filter pointer has to be null before copyFrom() runs, because copyFrom() destroys whatever
// the pointer holds before storing the new filter.
RiverLevelUniqueValue::RiverLevelUniqueValue(const RiverLevelUniqueValue& other) : m_arcFilter(nullptr)
{
    copyFrom(other);
}

RiverLevelUniqueValue& RiverLevelUniqueValue::operator=(const RiverLevelUniqueValue& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

RiverLevelUniqueValue::~RiverLevelUniqueValue()
{
    TopologyArcFilter::destroy(m_arcFilter);
}

// Member-wise, except the arc filter: each object holds its own.
void RiverLevelUniqueValue::copyFrom(const RiverLevelUniqueValue& other)
{
    // The new filter is made before the old one is destroyed, so an exception while making it
    // leaves this object with the filter it had.
    TopologyArcFilter* filter =
        other.m_arcFilter != nullptr ? new TopologyArcFilter(*other.m_arcFilter) : TopologyArcFilter::create();
    TopologyArcFilter::destroy(m_arcFilter);
    m_arcFilter = filter;
    m_topology = other.m_topology;
    m_srsArcs = other.m_srsArcs;
    m_resArcs = other.m_resArcs;
    m_fromWidths = other.m_fromWidths;
    m_toWidths = other.m_toWidths;
    m_uniqueValues = other.m_uniqueValues;
    m_uniqueLevels = other.m_uniqueLevels;
    m_isNonLinearofMainRiverGradient = other.m_isNonLinearofMainRiverGradient;
    m_mainRiverInfo = other.m_mainRiverInfo;
    m_brokenArcs = other.m_brokenArcs;
    m_isLinkExport = other.m_isLinkExport;
    m_modeStyle = other.m_modeStyle;
    m_minWidth = other.m_minWidth;
    m_resArcSet = other.m_resArcSet;
    m_walkedArcs = other.m_walkedArcs;
    m_mapNodeWidth = other.m_mapNodeWidth;
    m_mapArcWidth = other.m_mapArcWidth;
}

RiverLevelUniqueValue* RiverLevelUniqueValue::create()
{
    return new RiverLevelUniqueValue();
}

void RiverLevelUniqueValue::destroy(RiverLevelUniqueValue*& object)
{
    delete object;
    object = nullptr;
}

RiverLevelUniqueValue* RiverLevelUniqueValue::clone() const
{
    return new RiverLevelUniqueValue();
}

void RiverLevelUniqueValue::dispose()
{
    delete this;
}

// Keeps the topology pointer, the switches, the mode style and the minimum width. The arc width
// map is filled with emplace, which leaves existing entries alone, so without this call the widths
// of an earlier run win.
void RiverLevelUniqueValue::reset()
{
    m_srsArcs.clear();
    m_resArcs.clear();
    m_fromWidths.clear();
    m_toWidths.clear();
    m_uniqueValues.clear();
    m_uniqueLevels.clear();
    m_mainRiverInfo.clear();
    m_brokenArcs.clear();
    m_resArcSet.clear();
    m_walkedArcs.clear();
    m_mapNodeWidth.clear();
    m_mapArcWidth.clear();
    if (m_arcFilter != nullptr)
        m_arcFilter->reset();
}

// Appends two widths per arc, from width then to width: with empty outputs, the arc at index i has
// its widths at 2i and 2i + 1. Neither vector is cleared first.
void RiverLevelUniqueValue::getMapArcWidth(TopoArcVector& arcs, DoubleVector& widths) const
{
    for (const auto& entry : m_mapArcWidth) {
        arcs.push_back(entry.first);
        widths.push_back(entry.second.first);
        widths.push_back(entry.second.second);
    }
}

bool RiverLevelUniqueValue::uniqueValuesAscend() const
{
    // The negated comparison rejects equal limits and NaN as well as falling ones: 1, 2, 2 fails
    // at i = 2. A single limit passes.
    for (std::size_t i = 1; i < m_uniqueValues.size(); ++i)
        if (!(m_uniqueValues[i - 1] < m_uniqueValues[i]))
            return false;
    return true;
}

// Gives the named source arcs a level by width. The n limits cut the widths into n + 1 classes,
// hence the check for one more level than limits; input that fails the checks returns false before
// an arc is touched.
bool RiverLevelUniqueValue::process()
{
    // The lowest bit of the mode style selects the width pass, which needs result arcs but no
    // limits or levels.
    if (m_modeStyle & 1u)
        return process2();
    if (m_topology == nullptr || m_uniqueValues.empty() || m_uniqueLevels.empty() || m_srsArcs.empty() ||
        m_fromWidths.empty() || m_toWidths.empty() || m_fromWidths.size() != m_srsArcs.size() ||
        m_toWidths.size() != m_srsArcs.size() || m_uniqueLevels.size() != m_uniqueValues.size() + 1)
        return false;
    // Limits out of order would put the break points out of order along the
    // arc and insert them at wrong vertices.
    if (!uniqueValuesAscend())
        return false;
    // Breaking comes first because the width map is keyed by the arcs on the source list as
    // breakArc() leaves it.
    if (!breakArc() || !buildArcWidthMap())
        return false;

    if (m_arcFilter == nullptr)
        m_arcFilter = TopologyArcFilter::create();
    m_arcFilter->reset();
    m_arcFilter->addTopoArc(m_srsArcs);
    m_arcFilter->setIdentityWithNameID(true);
    m_arcFilter->buildEntityArcInfo();

    // The first arc of a name ID brings in its whole entity over the filter's layers; marking
    // those arcs handled keeps the entity from being levelled again.
    std::unordered_set<const TopoArc*> handled;
    for (TopoArc* arc : m_srsArcs) {
        if (arc == nullptr || handled.count(arc) != 0)
            continue;
        if (arc->getNameID() == -1)
            continue;
        TopoArcVector entity;
        for (std::size_t i = 0; i < m_arcFilter->getLayerCount(); ++i)
            m_arcFilter->searchTopoArcs(arc->getNameID(), m_arcFilter->getLayerID(i), entity);
        if (entity.empty())
            continue;
        handled.insert(entity.begin(), entity.end());
        // Classes are formed per connected group, so stretches of one entity that lie apart are
        // linked separately.
        for (const TopoArcVector& group : groupConnectedArcs(entity)) {
            const LevelClasses classes = assignUniqueLevel(group);
            if (!m_isLinkExport)
                continue;
            for (const TopoArcVector& levelClass : classes) {
                if (levelClass.empty())
                    continue;
                if (const TopoArc* represent = getLinkRepresentArc(levelClass))
                    linkArcIdentity(levelClass, represent);
            }
        }
    }
    return true;
}

bool RiverLevelUniqueValue::buildArcWidthMap()
{
    if (m_srsArcs.empty() || m_fromWidths.size() != m_srsArcs.size() || m_toWidths.size() != m_srsArcs.size())
        return false;
    // emplace keeps the first pair, so an arc listed twice has the widths of its first position.
    for (std::size_t i = 0; i < m_srsArcs.size(); ++i)
        if (m_srsArcs[i] != nullptr)
            m_mapArcWidth.emplace(m_srsArcs[i], std::make_pair(m_fromWidths[i], m_toWidths[i]));
    return true;
}

// A width equal to a limit belongs to the class below it.
std::uint64_t RiverLevelUniqueValue::levelOf(double width) const
{
    // Needs at least one limit and one more level than limits, which assignUniqueLevel() checks.
    // With limits 1 and 2 and levels 10, 20, 30, width 1 gives 10, widths 1.5 and 2 give 20, and
    // 2.5 gives 30. A NaN width ends with the last level.
    const std::size_t n = m_uniqueValues.size();
    if (m_uniqueValues[0] >= width)
        return m_uniqueLevels[0];
    if (n == 1 || width > m_uniqueValues[n - 1])
        return m_uniqueLevels[n];
    std::uint64_t level = m_uniqueLevels[n];
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (m_uniqueValues[i] < width && width <= m_uniqueValues[i + 1])
            level = m_uniqueLevels[i + 1];
    return level;
}

// Sets levels from the mean of an arc's two widths, then splits the group by the level carried. An
// arc without widths keeps its attribute and is classed by that.
RiverLevelUniqueValue::LevelClasses RiverLevelUniqueValue::assignUniqueLevel(const TopoArcVector& group)
{
    LevelClasses classes;
    if (m_uniqueValues.empty() || m_uniqueLevels.size() != m_uniqueValues.size() + 1)
        return classes;
    std::map<std::uint64_t, std::size_t> classOf;
    for (TopoArc* arc : group) {
        if (arc == nullptr)
            continue;
        const auto width = m_mapArcWidth.find(arc);
        if (width != m_mapArcWidth.end())
            arc->setAttribute(levelOf((width->second.first + width->second.second) * 0.5));
        classOf.emplace(arc->getAttribute(), 0);
    }
    // The map is sorted by level, so the classes come out in rising order: levels 30, 10, 30 put
    // the second arc in class 0 and the other two in class 1.
    std::size_t next = 0;
    for (auto& entry : classOf)
        entry.second = next++;
    classes.resize(classOf.size());
    for (TopoArc* arc : group)
        if (arc != nullptr)
            classes[classOf[arc->getAttribute()]].push_back(arc);
    return classes;
}

TopoArc* RiverLevelUniqueValue::getLinkRepresentArc(const TopoArcVector& arcs) const
{
    if (arcs.empty())
        return nullptr;
    if (arcs.size() == 1)
        return arcs[0];
    // The longest arc that is not a broken piece wins, with the longest of all as fallback: a
    // whole arc of length 3 beats a piece of length 5. Starting at -1 lets length 0 win, and on a
    // tie the earlier arc stays.
    TopoArc* longestWhole = nullptr;
    TopoArc* longest = nullptr;
    double wholeLength = -1.0;
    double anyLength = -1.0;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        const double length = uniqueValueArcLength(arc);
        if (length > anyLength) {
            anyLength = length;
            longest = arc;
        }
        const bool piece = !m_brokenArcs.empty() && m_brokenArcs.count(arc) != 0;
        if (!piece && length > wholeLength) {
            wholeLength = length;
            longestWhole = arc;
        }
    }
    return longestWhole != nullptr ? longestWhole : longest;
}

void RiverLevelUniqueValue::linkArcIdentity(const TopoArcVector& arcs, const TopoArc* represent) const
{
    if (represent == nullptr)
        return;
    const int layerId = represent->getLayerID();
    const int id = represent->getID();
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || arc == represent)
            continue;
        arc->setLayerID(layerId);
        arc->setID(id);
    }
}

// Splits the arcs into parts joined through shared nodes. Just the arcs passed in count: two arcs
// joined through a third that is not among them land in separate groups. Groups follow the order
// of their first arcs.
std::vector<RiverLevelUniqueValue::TopoArcVector>
RiverLevelUniqueValue::groupConnectedArcs(const TopoArcVector& arcs) const
{
    // Source-list positions order the arcs; arcs not on the list come after,
    // in the order given.
    std::unordered_map<const TopoArc*, std::size_t> position;
    for (std::size_t i = 0; i < m_srsArcs.size(); ++i)
        position.emplace(m_srsArcs[i], i);
    std::vector<TopoArc*> ordered;
    // rank serves twice: first as the member set that drops duplicates, then, after the sort, as
    // the place of an arc in the order.
    std::unordered_map<const TopoArc*, std::size_t> rank;
    for (TopoArc* arc : arcs)
        if (arc != nullptr && rank.emplace(arc, 0).second)
            ordered.push_back(arc);
    auto key = [&](const TopoArc* arc) {
        const auto found = position.find(arc);
        return found == position.end() ? m_srsArcs.size() : found->second;
    };
    // Unlisted arcs share one key, the list size, so the sort has to be stable to keep them in the
    // order given.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const TopoArc* a, const TopoArc* b) { return key(a) < key(b); });
    for (std::size_t i = 0; i < ordered.size(); ++i)
        rank[ordered[i]] = i;

    std::vector<TopoArcVector> groups;
    std::unordered_set<const TopoArc*> grouped;
    for (TopoArc* seed : ordered) {
        if (grouped.count(seed) != 0)
            continue;
        TopoArcVector group;
        std::vector<TopoArc*> stack{seed};
        grouped.insert(seed);
        while (!stack.empty()) {
            TopoArc* arc = stack.back();
            stack.pop_back();
            group.push_back(arc);
            for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
                if (node == nullptr)
                    continue;
                // An arc is marked when pushed, not when popped, so it enters the stack once even
                // if both its nodes lead to it.
                for (TopoArc* spoke : node->getArcSpokes())
                    if (spoke != nullptr && rank.count(spoke) != 0 && grouped.insert(spoke).second)
                        stack.push_back(spoke);
            }
        }
        // The stack yields arcs in an order that depends on the spoke lists; sorting by rank
        // removes that dependence.
        std::sort(group.begin(), group.end(),
                  [&](const TopoArc* a, const TopoArc* b) { return rank[a] < rank[b]; });
        groups.push_back(group);
    }
    return groups;
}

} // namespace HydroKernel
} // namespace Vel
