// The faces of a built topology read as nested polygons: shells, the faces
// that fill each island ring, and their validity by nesting level.

#include <Algorithm/topology/TopologyStandardize.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace Algorithm {

namespace {

// Flag bit that marks a face as not valid. cacInNetPolygonValid and cacRingNetPolygonValid set it,
// cacInBoundaryIslandValid may clear it, and cacNetPolygonHierarchy leaves flagged faces out of
// its lists.
const int kInvalidBit = 0;

// Faces of up to this many arcs are searched for an arc in their list.
const std::size_t kFewArcs = 32;

double areaOf(const TopoPolygon* polygon)
{
    return polygon == nullptr ? 0.0 : polygon->getAera();
}

// A face equals an island when it has area and the same set of arcs. The
// arcs are compared first: the area may need the face's polygon built.
bool faceEqualsIsland(const NetPolygon* face, const IslandPolygon* island)
{
    return face != nullptr && face->arcsIdentity(island) && areaOf(face) != 0.0;
}

bool isInvalid(const NetPolygon* polygon)
{
    return TopologyUtil::isTopoPolygonFlag(polygon, kInvalidBit);
}

// The level of each face of valid from start on. Levels grow in step with
// valid, so the last levels belong to the last faces.
std::unordered_map<const NetPolygon*, unsigned long long> levelsOf(const AlgorithmVectorT<NetPolygon*>& valid,
                                                                   const AlgorithmVectorT<unsigned long long>& levels,
                                                                   std::size_t start)
{
    std::unordered_map<const NetPolygon*, unsigned long long> result;
    // The two lists are aligned at their ends. With 5 faces and 3 levels the offset is 2, so
    // valid[2] goes with levels[0] and valid[4] with levels[2]; faces before the offset get no
    // entry.
    const std::size_t offset = valid.size() >= levels.size() ? valid.size() - levels.size() : 0;
    for (std::size_t i = std::max(start, offset); i < valid.size(); ++i) {
        const std::size_t k = i - offset;
        if (k < levels.size())
            result.emplace(valid[i], levels[k]);
    }
    return result;
}

} // namespace

TopologyStandardize::TopologyStandardize()
    : m_topology(nullptr), m_includeHierarchy(false), m_checkValidHierarchy(false)
{
}

TopologyStandardize::~TopologyStandardize() {}

TopologyStandardize* TopologyStandardize::create()
{
    return new TopologyStandardize();
}

void TopologyStandardize::destroy(TopologyStandardize*& standardizer)
{
    delete standardizer;
    standardizer = nullptr;
}

// Needed before reuse after the topology has changed: the islands and faces held here are plain
// pointers into it, and findBoundaryIslands and the island map skip whatever is already present.
// The two hierarchy settings are kept.
void TopologyStandardize::reset()
{
    m_topology = nullptr;
    m_boundaryIslands.clear();
    m_boundaryIslandMap.clear();
    m_islandMap.clear();
    m_noBoundaryMap.clear();
    m_levelLists.clear();
    m_layerKinds.clear();
}

void TopologyStandardize::setLayerIDGeometryType(const AlgorithmVectorT<unsigned long long>& layerIds,
                                                 const AlgorithmVectorT<int>& kinds)
{
    m_layerKinds.clear();
    // Lists of different length leave the map empty, and cacInBoundaryIslandValid then clears no
    // flag. If a layer id occurs twice, its first kind stays, since emplace does not overwrite.
    if (layerIds.empty() || layerIds.size() != kinds.size())
        return;
    for (std::size_t i = 0; i < layerIds.size(); ++i)
        m_layerKinds.emplace(layerIds[i], kinds[i]);
}

// ---- Shells and the island maps ---------------------------------------------

void TopologyStandardize::findBoundaryIslands()
{
    // Any island already found makes this return at once. The shells are kept in the topology's
    // list order, which mapIslandPolygonAndNetPolygon relies on.
    if (m_topology == nullptr || !m_boundaryIslands.empty())
        return;
    for (IslandPolygon* island : m_topology->getIslandPolygons())
        if (island != nullptr && areaOf(island) != 0.0 && island->getOuterPolygon() == nullptr)
            m_boundaryIslands.push_back(island);
}

NetPolygon* TopologyStandardize::findIslandPolygonEqualNetPolygon(Topology* topology, const IslandPolygon* island)
{
    if (topology == nullptr || island == nullptr)
        return nullptr;
    // A face with the island's arcs lists its first arc, so it lies on one
    // side of that arc: when exactly one side is such a face that the index
    // search below would find, it is the search's answer too. Otherwise
    // (neither side, or both) the search decides.
    const TopoArc* first = island->getArcsSize() > 0 ? island->getTopoArcs()[0] : nullptr;
    if (first != nullptr) {
        const Geometries::Envelope& box = island->getEnvelope();
        auto found = [&](const NetPolygon* face) {
            // The shortcut must accept only what the index search would return, so a face that is
            // not indexed is refused even when its arcs match.
            if (face == nullptr || !face->getIndexRect().indexed)
                return false;
            const TopoIndexRect& rect = face->getIndexRect();
            if (rect.min[0] > box.getMaxX() || box.getMinX() > rect.max[0] || rect.min[1] > box.getMaxY() ||
                box.getMinY() > rect.max[1])
                return false;
            return faceEqualsIsland(face, island);
        };
        NetPolygon* left = first->getLeftPolygon();
        NetPolygon* right = first->getRightPolygon();
        const bool onLeft = found(left);
        // An arc with the same face on both sides is tested once; otherwise one match would look
        // like two and force the search.
        const bool onRight = right != left && found(right);
        if (onLeft != onRight)
            return onLeft ? left : right;
    }
    for (NetPolygon* face : topology->searchNetPolygons(island->getEnvelope()))
        if (faceEqualsIsland(face, island))
            return face;
    return nullptr;
}

NetPolygon* TopologyStandardize::findIslandPolygonEqualNetPolygon(const IslandPolygon* island) const
{
    return findIslandPolygonEqualNetPolygon(m_topology, island);
}

IslandPolygon* TopologyStandardize::findNetPolygonEqualIslandPolygon(Topology* topology, const NetPolygon* polygon)
{
    if (topology == nullptr || polygon == nullptr)
        return nullptr;
    for (IslandPolygon* island : topology->searchIslandPolygons(polygon->getEnvelope()))
        if (island != nullptr && areaOf(island) != 0.0 && island->arcsIdentity(polygon))
            return island;
    return nullptr;
}

namespace {

// Enters the pair unless the key is there; a key past every key held (the
// islands come in creation order) goes in at the end without a search.
void enterLast(TopologyStandardize::IslandMap& map, IslandPolygon* island, NetPolygon* face)
{
    // The comparison is strict, so a key equal to the last one takes the plain emplace, which
    // keeps the existing entry.
    if (map.empty() || TopoSerialLess()(map.rbegin()->first, island))
        map.emplace_hint(map.end(), island, face);
    else
        map.emplace(island, face);
}

} // namespace

void TopologyStandardize::mapIslandPolygonAndNetPolygon()
{
    if (m_topology == nullptr)
        return;
    // The boundary islands, when already found, are the islands of the list
    // with area and no outer polygon, in list order: their area is known.
    const bool boundaryKnown = !m_boundaryIslands.empty();
    std::size_t nextBoundary = 0;
    for (IslandPolygon* island : m_topology->getIslandPolygons()) {
        if (island == nullptr)
            continue;
        // Both lists run in the same order, so one cursor is enough. With islands 1, 2, 3 and
        // shells 1, 3, the cursor matches 1, waits at 3 while island 2 has its area checked, then
        // matches 3.
        const bool boundary = boundaryKnown && nextBoundary < m_boundaryIslands.size() &&
                              m_boundaryIslands[nextBoundary] == island;
        if (boundary)
            ++nextBoundary;
        else if (areaOf(island) == 0.0)
            continue;
        // A key beyond the largest one held cannot be in the map, so the lookup is skipped; a key
        // already present keeps its face without a new search.
        const bool past = m_islandMap.empty() || TopoSerialLess()(m_islandMap.rbegin()->first, island);
        if (!past && m_islandMap.count(island) != 0)
            continue;
        // A null face is stored too. It records that no single face fills the ring, and
        // getIslandPolygonContainNetPolygons then collects the faces one by one.
        enterLast(m_islandMap, island, findIslandPolygonEqualNetPolygon(island));
    }
    if (m_islandMap.empty())
        return;
    findBoundaryIslands();
    for (IslandPolygon* island : m_boundaryIslands) {
        auto found = m_islandMap.find(island);
        if (found != m_islandMap.end())
            enterLast(m_boundaryIslandMap, island, found->second);
    }
}

// Null has two meanings here: the island is not in the map, or it is there with no equal face. The
// cast only serves the key type; the island is not changed.
NetPolygon* TopologyStandardize::getIslandPolygonEqualNetPolygon(const IslandPolygon* island) const
{
    if (island == nullptr || m_islandMap.empty())
        return nullptr;
    auto found = m_islandMap.find(const_cast<IslandPolygon*>(island));
    return found == m_islandMap.end() ? nullptr : found->second;
}

// ---- Faces in shells ----------------------------------------------------------

AlgorithmVectorT<NetPolygon*> TopologyStandardize::getIslandPolygonContainNetPolygons(IslandPolygon* island,
                                                                                     bool boundary)
{
    AlgorithmVectorT<NetPolygon*> result;
    if (island == nullptr || m_topology == nullptr)
        return result;
    // The map must have been filled by mapIslandPolygonAndNetPolygon; an island without an entry
    // gives an empty list.
    const IslandMap& map = boundary ? m_boundaryIslandMap : m_islandMap;
    if (boundary && island->getOuterPolygon() != nullptr)
        return result;
    auto entry = map.find(island);
    if (entry == map.end())
        return result;
    if (entry->second != nullptr) {
        result.push_back(entry->second);
        return result;
    }

    const Geometries::Envelope& shell = island->getEnvelope();
    std::vector<NetPolygon*> candidates;
    // Several faces may share the ring's interior. Envelope containment is a cheap first cut, and
    // the area, which may need the polygon built, is tested last.
    for (NetPolygon* face : m_topology->searchNetPolygons(shell))
        if (face != nullptr && face->getArcsSize() > 0 && shell.contain(face->getEnvelope()) && areaOf(face) != 0.0)
            candidates.push_back(face);
    if (candidates.empty())
        return result;
    // Fewest arcs first; candidates are then taken from the most arcs down.
    std::stable_sort(candidates.begin(), candidates.end(), [](const NetPolygon* a, const NetPolygon* b) {
        return a->getArcsSize() < b->getArcsSize();
    });
    std::unordered_map<const NetPolygon*, std::size_t> position;
    // Positions rank the faces by arc count: a higher position means at least as many arcs, which
    // is what the descending sort in sharing relies on.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        position.emplace(candidates[i], i);
    std::vector<bool> taken(candidates.size(), false);
    std::unordered_map<const NetPolygon*, std::unordered_set<const TopoArc*> > arcSets;
    auto lists = [&arcSets](const NetPolygon* face, const TopoArc* arc) {
        // A short list is read through faster than a set is made of it.
        const AlgorithmVectorT<TopoArc*>& arcs = face->getTopoArcs();
        if (arcs.size() <= kFewArcs)
            return std::find(arcs.begin(), arcs.end(), arc) != arcs.end();
        auto found = arcSets.find(face);
        if (found == arcSets.end())
            found = arcSets.emplace(face, std::unordered_set<const TopoArc*>(face->getTopoArcs().begin(),
                                                                             face->getTopoArcs().end()))
                        .first;
        return found->second.count(arc) != 0;
    };
    // The untaken candidates that share an arc of the list, most arcs
    // first. A face that lists an arc is on one of its sides, so the sides
    // of the arcs name every candidate there is to test.
    auto sharing = [&](const AlgorithmVectorT<TopoArc*>& arcs, const NetPolygon* self) {
        std::vector<std::size_t> found;
        for (const TopoArc* arc : arcs) {
            if (arc == nullptr)
                continue;
            for (const NetPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()}) {
                if (side == nullptr || side == self)
                    continue;
                // A side outside the candidates, or one already taken, is passed over. The arc
                // list is checked as well, because a face can be named as an arc's side without
                // listing that arc.
                auto at = position.find(side);
                if (at != position.end() && !taken[at->second] && lists(side, arc))
                    found.push_back(at->second);
            }
        }
        // A face that shares several arcs is found several times. Sorting brings the repeats
        // together for unique and puts the positions with the most arcs first.
        std::sort(found.begin(), found.end(), std::greater<std::size_t>());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    };

    const std::vector<std::size_t> seeds = sharing(island->getTopoArcs(), nullptr);
    if (seeds.empty())
        return result;
    std::vector<NetPolygon*> stack;
    // The walk starts from a single face on the ring, the one with the most arcs, and reaches the
    // others only through shared arcs. With faces 1 and 2 sharing an arc and 2 and 3 another,
    // starting at 1 yields 1, 2, 3.
    taken[seeds.front()] = true;
    result.push_back(candidates[seeds.front()]);
    stack.push_back(candidates[seeds.front()]);
    while (!stack.empty()) {
        NetPolygon* face = stack.back();
        stack.pop_back();
        for (std::size_t i : sharing(face->getTopoArcs(), face)) {
            // Marked when pushed, not when popped, so two neighbours cannot both add the same face
            // to the result.
            taken[i] = true;
            result.push_back(candidates[i]);
            stack.push_back(candidates[i]);
        }
    }
    return result;
}

void TopologyStandardize::classifyContainNetPolygons(NetPolygon* polygon, AlgorithmVectorT<NetPolygon*>& valid,
                                                     AlgorithmVectorT<unsigned long long>& levels)
{
    if (polygon == nullptr)
        return;
    // A face is classified once, so a damaged topology whose island links
    // lead back to a face cannot loop.
    std::unordered_set<const NetPolygon*> seen;
    // Each entry carries its depth: the starting face has level 0, faces in its islands 1, faces
    // in their islands 2.
    std::vector<std::pair<NetPolygon*, unsigned long long> > stack;
    stack.push_back({polygon, 0});
    seen.insert(polygon);
    while (!stack.empty()) {
        // Copied before the pop, since the pop ends the element's life and the pushes below may
        // move the storage.
        const std::pair<NetPolygon*, unsigned long long> top = stack.back();
        stack.pop_back();
        // Both lists grow together, which levelsOf and cacNetPolygonHierarchy need in order to
        // match faces with levels from the end.
        valid.push_back(top.first);
        levels.push_back(top.second);
        for (IslandPolygon* island : top.first->getIslandPolygons()) {
            for (NetPolygon* inner : getIslandPolygonContainNetPolygons(island, false))
                if (seen.insert(inner).second)
                    stack.push_back({inner, top.second + 1});
        }
    }
}

// False as soon as an island is filled by one face that has islands itself. An island filled by
// several faces has no equal face and does not count. The island map must be filled first: on an
// empty map each lookup gives null and the answer is true.
bool TopologyStandardize::getNetPolygonLessTwoLevel(const NetPolygon* polygon) const
{
    if (polygon == nullptr)
        return true;
    for (const IslandPolygon* island : polygon->getIslandPolygons()) {
        const NetPolygon* inner = getIslandPolygonEqualNetPolygon(island);
        if (inner != nullptr && inner->getIslandPolygonSize() > 0)
            return false;
    }
    return true;
}

// Same rule as getNetPolygonLessTwoLevel, but each island is matched by a search of the given
// topology, so no map has to be built.
bool TopologyStandardize::findNetPolygonLessTwoLevel(Topology* topology, const NetPolygon* polygon)
{
    if (polygon == nullptr)
        return true;
    for (const IslandPolygon* island : polygon->getIslandPolygons()) {
        const NetPolygon* inner = findIslandPolygonEqualNetPolygon(topology, island);
        if (inner != nullptr && inner->getIslandPolygonSize() > 0)
            return false;
    }
    return true;
}

bool TopologyStandardize::classifyContainNetPolygonsLessTwoLevel(const AlgorithmVectorT<NetPolygon*>& polygons,
                                                                AlgorithmVectorT<NetPolygon*>& valid,
                                                                AlgorithmVectorT<NetPolygon*>& second)
{
    if (polygons.empty())
        return true;
    for (NetPolygon* polygon : polygons) {
        if (polygon == nullptr)
            continue;
        if (getNetPolygonLessTwoLevel(polygon))
            valid.push_back(polygon);
        else
            second.push_back(polygon);
    }
    // Tests the whole list, so entries put in second by an earlier call also make the result
    // false.
    return second.empty();
}

bool TopologyStandardize::getNetPolygonInBoundaryIsland(IslandPolygon* island, AlgorithmVectorT<NetPolygon*>& valid,
                                                        AlgorithmVectorT<NetPolygon*>& second,
                                                        AlgorithmVectorT<unsigned long long>& levels)
{
    if (island == nullptr || m_boundaryIslandMap.empty() || m_boundaryIslandMap.count(island) == 0)
        return true;
    const AlgorithmVectorT<NetPolygon*> faces = getIslandPolygonContainNetPolygons(island, true);
    // In this mode the faces are split between valid and second, and levels stays as it was.
    if (!m_includeHierarchy)
        return classifyContainNetPolygonsLessTwoLevel(faces, valid, second);
    // Here the result tells only whether faces were found; all nested faces enter valid with their
    // levels and no flag is touched.
    if (!m_checkValidHierarchy) {
        for (NetPolygon* face : faces)
            classifyContainNetPolygons(face, valid, levels);
        return !faces.empty();
    }
    // Marks where this shell's faces begin, because valid may already hold those of earlier shells
    // and the level lookup must leave them out.
    const std::size_t start = valid.size();
    RingMap rings;
    AlgorithmVectorT<NetPolygon*> collected;
    for (NetPolygon* face : faces) {
        const std::size_t before = valid.size();
        classifyContainNetPolygons(face, valid, levels);
        for (std::size_t i = before; i < valid.size(); ++i) {
            cacInNetPolygonValid(valid[i], rings);
            collected.push_back(valid[i]);
        }
    }
    // Must run before cacRingNetPolygonValid: it clears the same flag that the ring step sets, so
    // the other order could make a rejected duplicate valid again.
    cacInBoundaryIslandValid(collected, m_layerKinds);
    cacRingNetPolygonValid(rings, valid, levels, start);
    return !faces.empty();
}

void TopologyStandardize::getNetPolygonInBoundaryIsland(IslandPolygon* island, AlgorithmVectorT<NetPolygon*>& valid,
                                                        AlgorithmVectorT<AlgorithmVectorT<NetPolygon*> >& levelLists)
{
    AlgorithmVectorT<NetPolygon*> second;
    AlgorithmVectorT<unsigned long long> levels;
    getNetPolygonInBoundaryIsland(island, valid, second, levels);
    // Without m_includeHierarchy the levels stay empty and no list is added; the faces put in
    // second are dropped with the local.
    cacNetPolygonHierarchy(valid, levels, levelLists);
}

void TopologyStandardize::getNetPolygonInBoundaryIsland(IslandPolygon* island,
                                                        AlgorithmVectorT<AlgorithmVectorT<NetPolygon*> >& levelLists)
{
    AlgorithmVectorT<NetPolygon*> valid;
    getNetPolygonInBoundaryIsland(island, valid, levelLists);
}

void TopologyStandardize::getValidNetPolygons(AlgorithmVectorT<NetPolygon*>& valid,
                                              AlgorithmVectorT<NetPolygon*>& second)
{
    AlgorithmVectorT<unsigned long long> levels;
    // Levels from every shell collect in one list, so the hierarchy is built once and its level 0
    // holds the outermost faces of all shells.
    for (IslandPolygon* island : m_boundaryIslands)
        if (island != nullptr)
            getNetPolygonInBoundaryIsland(island, valid, second, levels);
    if (m_includeHierarchy && !levels.empty())
        cacNetPolygonHierarchy(valid, levels, m_levelLists);
}

const AlgorithmVectorT<NetPolygon*>& TopologyStandardize::getValidNetPolygons(std::uint64_t level) const
{
    static const AlgorithmVectorT<NetPolygon*> empty;
    return level < m_levelLists.size() ? m_levelLists[level] : empty;
}

// ---- Hierarchy validity -------------------------------------------------------

void TopologyStandardize::cacNetPolygonHierarchy(const AlgorithmVectorT<NetPolygon*>& polygons,
                                                 const AlgorithmVectorT<unsigned long long>& levels,
                                                 AlgorithmVectorT<AlgorithmVectorT<NetPolygon*> >& levelLists) const
{
    if (levels.empty())
        return;
    std::vector<std::pair<unsigned long long, NetPolygon*> > pairs;
    const std::size_t offset = polygons.size() >= levels.size() ? polygons.size() - levels.size() : 0;
    for (std::size_t k = 0; k < levels.size() && offset + k < polygons.size(); ++k)
        pairs.push_back({levels[k], polygons[offset + k]});
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const std::pair<unsigned long long, NetPolygon*>& a,
                        const std::pair<unsigned long long, NetPolygon*>& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < pairs.size();) {
        AlgorithmVectorT<NetPolygon*> level;
        std::size_t j = i;
        for (; j < pairs.size() && pairs[j].first == pairs[i].first; ++j)
            if (!isInvalid(pairs[j].second))
                level.push_back(pairs[j].second);
        // Added even if all its faces were flagged, which keeps the position of a list equal to
        // its level when the output starts empty. Levels 0, 1, 2, 1 give three lists drawn from
        // one, two and one faces.
        levelLists.push_back(level);
        i = j;
    }
}

void TopologyStandardize::checkRingNetPolygonInfo(const std::pair<int, int>& key, NetPolygon* polygon, RingMap& rings)
{
    rings[key].push_back(polygon);
}

void TopologyStandardize::cacInNetPolygonValid(NetPolygon* polygon, RingMap& rings) const
{
    if (polygon == nullptr)
        return;
    // One arc with common feature ids is enough to send the face down the second path.
    bool shared = false;
    for (const TopoArc* arc : polygon->getTopoArcs())
        shared = shared || (arc != nullptr && !arc->getCommonFIDs().empty());
    // With no shared arc the owner can be read from the arcs themselves. If they disagree on id or
    // layer, no single feature owns the face, and it is flagged.
    if (!shared) {
        int featureId = -1;
        int layerId = -1;
        if (!searchNetPolygonEntityInfoNoCommonArc(polygon, featureId, layerId))
            TopologyUtil::setTopoPolygonFlag(polygon, kInvalidBit);
        else
            checkRingNetPolygonInfo({layerId, featureId}, polygon, rings);
        return;
    }
    int featureId = -1;
    int layerId = -1;
    // Shared arcs with no entity found leave the flag as it is and file the face under no key.
    if (!TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, featureId, layerId))
        return;
    checkRingNetPolygonInfo({layerId, featureId}, polygon, rings);
    // A face with a second owner is filed under both keys, so cacRingNetPolygonValid ranks it
    // among the faces of each.
    int secondId = -1;
    int secondLayer = -1;
    if (TopologyEntityBuild::searchNetPolygonEntityInfo1(polygon, featureId, layerId, secondId, secondLayer))
        checkRingNetPolygonInfo({secondLayer, secondId}, polygon, rings);
}

void TopologyStandardize::cacInNetPolygonValid(const AlgorithmVectorT<NetPolygon*>& polygons, RingMap& rings) const
{
    for (NetPolygon* polygon : polygons)
        cacInNetPolygonValid(polygon, rings);
}

void TopologyStandardize::cacInBoundaryIslandValid(const AlgorithmVectorT<NetPolygon*>& polygons,
                                                   const std::map<unsigned long long, int>& layerKinds)
{
    // Faces closed by lines are valid even when no single feature owns them.
    for (NetPolygon* polygon : polygons) {
        // Only flagged faces matter, and one arc on a layer of the matching kind is enough to
        // clear the flag; an empty map clears none.
        if (!isInvalid(polygon))
            continue;
        for (const TopoArc* arc : polygon->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            auto kind = layerKinds.find(static_cast<unsigned long long>(arc->getLayerID()));
            if (kind != layerKinds.end() && kind->second == 1) {
                TopologyUtil::clearTopoPolygonFlag(polygon, kInvalidBit);
                break;
            }
        }
    }
}

void TopologyStandardize::cacRingNetPolygonValid(const RingMap& rings, const AlgorithmVectorT<NetPolygon*>& valid,
                                                 const AlgorithmVectorT<unsigned long long>& levels,
                                                 std::size_t startSize)
{
    if (rings.empty())
        return;
    const std::unordered_map<const NetPolygon*, unsigned long long> level = levelsOf(valid, levels, startSize);
    auto levelOf = [&level](const NetPolygon* p) {
        auto found = level.find(p);
        return found == level.end() ? 0ULL : found->second;
    };
    // Of the faces one source feature yields in a shell, only one at the
    // outermost level stays valid.
    for (const auto& entry : rings) {
        if (entry.second.size() < 2)
            continue;
        std::vector<NetPolygon*> faces(entry.second);
        // Deepest first, so the last entry is at the lowest level. Faces at levels 0, 2, 1 become
        // 2, 1, 0: the first two are flagged and the one at 0 remains. Of two faces both at level
        // 0, the one filed later remains.
        std::stable_sort(faces.begin(), faces.end(),
                         [&levelOf](const NetPolygon* a, const NetPolygon* b) { return levelOf(a) > levelOf(b); });
        // A flag is only ever set here, so a face filed under two keys is flagged if it loses
        // under either one.
        for (std::size_t i = 0; i + 1 < faces.size(); ++i)
            TopologyUtil::setTopoPolygonFlag(faces[i], kInvalidBit);
    }
}

// ---- Arc sharing ----------------------------------------------------------------

bool TopologyStandardize::hasCommonArcBetweenTopoPolygon(const TopoPolygon* polygon, const TopoPolygon* other)
{
    if (polygon == nullptr || other == nullptr)
        return false;
    // Arcs are compared by address, so only the very same arc object counts as shared. The set
    // turns the test into one pass over each list instead of comparing all pairs.
    const std::unordered_set<const TopoArc*> arcs(polygon->getTopoArcs().begin(), polygon->getTopoArcs().end());
    for (const TopoArc* arc : other->getTopoArcs())
        if (arcs.count(arc) != 0)
            return true;
    return false;
}

bool TopologyStandardize::hasCommonArcBetweenTopoPolygon(const ArcSet& arcs, const TopoPolygon* polygon)
{
    if (arcs.empty() || polygon == nullptr)
        return false;
    for (TopoArc* arc : polygon->getTopoArcs())
        if (arcs.count(arc) != 0)
            return true;
    return false;
}

bool TopologyStandardize::hasCommonArcBetweenTopoPolygon(const ArcSet& arcs, const ArcSet& other)
{
    if (arcs.empty() || other.empty())
        return false;
    // Walks the smaller set and looks up in the larger: 3 arcs against 500 take at most 3 lookups.
    const ArcSet& small = arcs.size() <= other.size() ? arcs : other;
    const ArcSet& large = arcs.size() <= other.size() ? other : arcs;
    for (TopoArc* arc : small)
        if (large.count(arc) != 0)
            return true;
    return false;
}

bool TopologyStandardize::searchNetPolygonEntityInfoNoCommonArc(const NetPolygon* polygon, int& featureId,
                                                               int& layerId)
{
    // Set first, so each failing return leaves both at -1.
    featureId = -1;
    layerId = -1;
    if (polygon == nullptr || polygon->getArcsSize() == 0)
        return false;
    const TopoArc* first = polygon->getArc(0);
    if (first == nullptr)
        return false;
    // The owner is the pair of id and layer: equal ids on different layers do not match, and a
    // single null arc makes the face unowned.
    for (const TopoArc* arc : polygon->getTopoArcs())
        if (arc == nullptr || arc->getID() != first->getID() || arc->getLayerID() != first->getLayerID())
            return false;
    featureId = first->getID();
    layerId = first->getLayerID();
    return true;
}

} // namespace Algorithm
} // namespace Vel
