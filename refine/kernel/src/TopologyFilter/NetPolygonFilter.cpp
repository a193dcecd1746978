/*
 * Works out which features, each named by a layer id and an id, own the polygons of a topology,
 * and answers queries in both directions. Polygons are collected first; buildEntityInfo then gives
 * each arc its list of pairs and looks for up to two pairs shared by a polygon's arcs. Those
 * owners fill an entity map, per-layer id lists and a hash table keyed by polygon, which the const
 * queries read. Queries by entity, layer, polygon owner or arc therefore find nothing before the
 * build. The spatial search stands apart: it fills its index on demand and needs a topology, but
 * no build.
 */
#include <RefineKernel/TopologyFilter/NetPolygonFilter.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include "RelateObjects.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>

#include <algorithm>
#include <cstdint>

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoPolygon;
using Algorithm::Topology;
using Geometries::Geometry;

namespace {

// The order is (layer id, id), so sorting groups the pairs by layer. The integer lists handed to
// callers use the opposite order, id before layer id.
typedef NetPolygonFilter::LayerIdPair LayerIdPair;

// Slot of a pointer in a table of 2^k slots: the address mixed so that
// neighbouring allocations spread over the table.
std::size_t slotOf(const void* key, std::size_t mask)
{
    std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    // The mask keeps only low bits, which barely differ between aligned addresses, so the high
    // bits are folded down before and after the multiplication.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    // The mask must be the table size less one, with the size a power of two: for 16 slots it is
    // 15 and the result lies in 0 to 15.
    return static_cast<std::size_t>(h) & mask;
}

// The smallest power of two holding count entries at most half full.
std::size_t tableSize(std::size_t count)
{
    // A count of 8 gives 16 slots and a count of 9 gives 32. At least half the slots stay empty,
    // and the probing loops depend on that: they stop only at a match or at an empty slot.
    std::size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    return size;
}

// The binary search requires the identity to be sorted by (layer id, id).
template <typename Span>
bool holds(const Span& identity, const LayerIdPair& pair)
{
    return std::binary_search(identity.begin(), identity.end(), pair);
}

// The pair that every arc's identity holds, taken from the smallest identity
// in its order; skip (when given) is passed over. Null when no pair is held
// by all arcs. An arc without an identity counts as holding nothing.
// identities is scratch space, overwritten.
template <typename ArcList, typename IdentityLookup, typename Span>
const LayerIdPair* findSharedPair(const ArcList& arcs, IdentityLookup identityOf, const LayerIdPair* skip,
                                  std::vector<Span>& identities)
{
    identities.clear();
    for (const TopoArc* arc : arcs) {
        const Span identity = identityOf(arc);
        // Unknown identities are left out here but still count in arcs.size(), which is what makes
        // the comparison below fail for them.
        if (identity.known())
            identities.push_back(identity);
    }
    if (identities.empty())
        return nullptr;
    // A shared pair must occur in every identity, so trying the candidates of the shortest one
    // costs least. The sort is stable, so among equally short identities the one of the earlier
    // arc supplies the candidates.
    std::stable_sort(identities.begin(), identities.end(),
                     [](const Span& a, const Span& b) { return a.size() < b.size(); });

    for (const LayerIdPair& candidate : identities[0]) {
        if (skip != nullptr && candidate == *skip)
            continue;
        std::size_t count = 0;
        for (std::size_t j = 1; j < identities.size() && holds(identities[j], candidate); ++j)
            ++count;
        // The one added is the identity the candidate came from. With three arcs of which one is
        // unknown, two identities remain, count reaches at most 1, and 2 is not 3, so nothing is
        // shared. The returned pointer leads into the storage behind the identity, not into the
        // scratch list.
        if (count + 1 == arcs.size())
            return &candidate;
    }
    return nullptr;
}

// Appends without clearing: the pair (3, 7), layer 3 and id 7, is written as 7, 3.
template <typename Pairs>
void writePairs(const Pairs& pairs, NetPolygonFilter::IntVector& out)
{
    for (const LayerIdPair& pair : pairs) {
        out.push_back(pair.second);
        out.push_back(pair.first);
    }
}

} // namespace

// ---- Life cycle --------------------------------------------------------------

NetPolygonFilter::NetPolygonFilter()
    : m_topology(nullptr), m_buildEntityTopoPolygonInfo(false), m_buildTopoPolygonEntityInfo(true)
{
}

// The copy shares the polygons, arcs and topology with the source by pointer, while the lists,
// maps and tables are its own.
NetPolygonFilter::NetPolygonFilter(const NetPolygonFilter& other)
    : m_topology(nullptr), m_buildEntityTopoPolygonInfo(false), m_buildTopoPolygonEntityInfo(true)
{
    copyFrom(other);
}

NetPolygonFilter& NetPolygonFilter::operator=(const NetPolygonFilter& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

NetPolygonFilter::~NetPolygonFilter() {}

NetPolygonFilter* NetPolygonFilter::create() { return new NetPolygonFilter(); }

void NetPolygonFilter::destroy(NetPolygonFilter*& filter)
{
    if (filter == nullptr)
        return;
    delete filter;
    filter = nullptr;
}

// Returns the filter to the state before any polygon was added, which also lets buildEntityInfo
// run again. The two build switches keep their values.
void NetPolygonFilter::reset()
{
    m_topology = nullptr;
    m_polygons.clear();
    m_polygonIndex.removeAll();
    m_indexedPolygons.clear();
    m_polygonsInIndex = 0;
    m_entityOrder.clear();
    m_entityPolygons.clear();
    m_layerIds.clear();
    // Dropped rather than cleared: a reset filter holds no memory.
    std::vector<ArcSlot>().swap(m_arcSlots);
    std::vector<LayerIdPair>().swap(m_arcPairs);
    m_arcCount = 0;
    std::vector<OwnerSlot>().swap(m_ownerSlots);
    m_ownerCount = 0;
}

void NetPolygonFilter::copyFrom(const NetPolygonFilter& other)
{
    m_topology = other.m_topology;
    m_polygons = other.m_polygons;
    // The index is not copied but queued afresh. Going through indexPolygon reads each polygon's
    // envelope as it is at the time of the copy, so the polygons must still exist.
    m_polygonIndex.removeAll();
    m_polygonsInIndex = 0;
    m_indexedPolygons.clear();
    for (const IndexedPolygon& entry : other.m_indexedPolygons)
        indexPolygon(entry.polygon);
    m_entityPolygons = other.m_entityPolygons;
    // The order list holds iterators into the entity map. The source's iterators would point into
    // the source's map, so they are taken again from the copied one.
    m_entityOrder.clear();
    for (auto it = m_entityPolygons.begin(); it != m_entityPolygons.end(); ++it)
        m_entityOrder.push_back(it);
    m_layerIds = other.m_layerIds;
    // The tables hold pointers to the shared polygons and arcs and offsets
    // into their own pair list: a plain copy is a working copy.
    m_arcSlots = other.m_arcSlots;
    m_arcPairs = other.m_arcPairs;
    m_arcCount = other.m_arcCount;
    m_ownerSlots = other.m_ownerSlots;
    m_ownerCount = other.m_ownerCount;
    m_buildEntityTopoPolygonInfo = other.m_buildEntityTopoPolygonInfo;
    m_buildTopoPolygonEntityInfo = other.m_buildTopoPolygonEntityInfo;
}

// ---- Polygons ------------------------------------------------------------------

void NetPolygonFilter::setTopology(Topology* topology)
{
    m_topology = topology;
    if (topology == nullptr)
        return;
    // The topology's polygons replace the current list, whereas addTopoPolygon appends to it. A
    // null topology returned earlier, leaving the list as it was. Polygons taken here are not
    // queued for the spatial index.
    m_polygons.clear();
    for (NetPolygon* polygon : topology->getNetPolygons())
        m_polygons.push_back(polygon);
}

void NetPolygonFilter::addTopoPolygon(TopoPolygon* polygon)
{
    if (polygon == nullptr)
        return;
    m_polygons.push_back(polygon);
    indexPolygon(polygon);
}

// Null entries are skipped in both passes, so the polygon list and the index queue receive the
// same polygons in the same order.
void NetPolygonFilter::addTopoPolygon(const TopoPolygonVector& polygons)
{
    for (TopoPolygon* polygon : polygons) {
        if (polygon != nullptr)
            m_polygons.push_back(polygon);
    }
    for (TopoPolygon* polygon : polygons) {
        if (polygon != nullptr)
            indexPolygon(polygon);
    }
}

// A vector of derived pointers does not convert to a vector of base pointers, so the elements are
// converted one by one. Nulls pass through and are dropped by the overload called at the end.
void NetPolygonFilter::addTopoPolygon(const NetPolygonVector& polygons)
{
    TopoPolygonVector topoPolygons;
    topoPolygons.reserve(polygons.size());
    for (NetPolygon* polygon : polygons)
        topoPolygons.push_back(polygon);
    addTopoPolygon(topoPolygons);
}

void NetPolygonFilter::indexPolygon(TopoPolygon* polygon)
{
    // Only the spatial search reads the index: the polygons enter it when
    // a search first needs them, in the order they were added and with the
    // envelopes they had then, so that the tree is the one inserting them at
    // once would have made and a filter that is never searched spends
    // nothing on it.
    const RelateObjects::SearchRect rect(polygon->getEnvelope());
    m_indexedPolygons.push_back(IndexedPolygon{polygon, {rect.min[0], rect.min[1]}, {rect.max[0], rect.max[1]}});
}

void NetPolygonFilter::updatePolygonIndex()
{
    // The counter is a member and marks how far the queue has been consumed. With five polygons
    // queued and three in the tree, only entries 3 and 4 are inserted; a second call without
    // additions does nothing.
    for (; m_polygonsInIndex < m_indexedPolygons.size(); ++m_polygonsInIndex) {
        const IndexedPolygon& entry = m_indexedPolygons[m_polygonsInIndex];
        m_polygonIndex.insertRect(entry.min, entry.max, entry.polygon);
    }
}

// ---- Classification --------------------------------------------------------------

void NetPolygonFilter::buildEntityInfo()
{
    // A non-zero count means that results exist, so a repeated call does not append the same
    // polygons to the entity map again. Polygons added after a successful build are therefore not
    // classified until the filter is reset and filled anew.
    if (getEntityCount() != 0 || m_polygons.empty())
        return;
    // The arc table must come first, because finding a polygon's owners looks up the identities of
    // its arcs. With both switches off, it is the only thing built.
    buildArcMap();
    if (m_buildEntityTopoPolygonInfo || m_buildTopoPolygonEntityInfo)
        buildPolygonOwners();
    // The entity map is filled only when m_buildEntityTopoPolygonInfo is on, so without that
    // switch there are no layer lists either.
    if (!m_entityPolygons.empty())
        buildLayerMap();
}

void NetPolygonFilter::buildArcMap()
{
    // Each arc's identity is computed once however many polygons share it,
    // into one packed pair list; the table is sized for every arc up front
    // (an arc shared by two polygons is counted twice, which only lowers the
    // load).
    std::size_t arcs = 0;
    for (const TopoPolygon* polygon : m_polygons)
        arcs += polygon != nullptr ? polygon->getTopoArcs().size() : 0;
    m_arcSlots.assign(tableSize(arcs), ArcSlot{nullptr, 0, 0});
    m_arcPairs.clear();
    // This is a starting capacity, not a limit, as an arc may contribute several pairs. The slots
    // store offsets rather than pointers so that they survive a reallocation of the list.
    m_arcPairs.reserve(arcs);
    m_arcCount = 0;
    const std::size_t mask = m_arcSlots.size() - 1;
    for (const TopoPolygon* polygon : m_polygons) {
        if (polygon == nullptr)
            continue;
        for (const TopoArc* arc : polygon->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            std::size_t at = slotOf(arc, mask);
            // Linear probing: step to the next slot, wrapping at the end, until the arc or an
            // empty slot turns up. If the arc is found, a neighbouring polygon has already
            // supplied its identity.
            while (m_arcSlots[at].arc != nullptr && m_arcSlots[at].arc != arc)
                at = (at + 1) & mask;
            if (m_arcSlots[at].arc != nullptr)
                continue;
            const std::size_t first = m_arcPairs.size();
            TopologyArcFilter::appendTopoArcInfo(arc, true, m_arcPairs);
            // The identity is whatever the call appended. If the list grew from 10 to 12 pairs,
            // the slot holds offset 10 and count 2; if nothing was appended, the count is 0 and
            // the arc is still recorded.
            m_arcSlots[at] = ArcSlot{arc, static_cast<std::uint32_t>(first),
                                     static_cast<std::uint32_t>(m_arcPairs.size() - first)};
            ++m_arcCount;
        }
    }
}

// Finds up to two owners for each polygon and stores them by polygon, and also by entity if that
// switch is on. A polygon without an owner still gets a slot, with count 0, and is included in
// m_ownerCount.
void NetPolygonFilter::buildPolygonOwners()
{
    std::size_t polygons = 0;
    for (const TopoPolygon* polygon : m_polygons)
        polygons += polygon != nullptr ? 1 : 0;
    m_ownerSlots.assign(tableSize(polygons), OwnerSlot{nullptr, 0, {{-1, -1}, {-1, -1}}});
    m_ownerCount = 0;
    const std::size_t mask = m_ownerSlots.size() - 1;
    for (TopoPolygon* polygon : m_polygons) {
        if (polygon == nullptr)
            continue;
        OwnerSlot slot{polygon, 0, {{-1, -1}, {-1, -1}}};
        int id = -1;
        int layerId = -1;
        if (searchNetPolygonEntityInfo(polygon, id, layerId)) {
            if (m_buildEntityTopoPolygonInfo)
                addNetPolygonInfo(polygon, id, layerId);
            // Owners are stored as (id, layer id), the reverse of LayerIdPair, matching the order
            // in which searchEntityInfo writes them out.
            slot.owners[slot.count++] = std::make_pair(id, layerId);
            int otherId = -1;
            int otherLayerId = -1;
            // The second search needs the first result, because it passes over that pair and looks
            // for another one.
            if (searchNetPolygonEntityInfo1(polygon, id, layerId, otherId, otherLayerId)) {
                if (m_buildEntityTopoPolygonInfo)
                    addNetPolygonInfo(polygon, otherId, otherLayerId);
                slot.owners[slot.count++] = std::make_pair(otherId, otherLayerId);
            }
        }
        std::size_t at = slotOf(polygon, mask);
        while (m_ownerSlots[at].polygon != nullptr && m_ownerSlots[at].polygon != polygon)
            at = (at + 1) & mask;
        // A polygon listed twice keeps its last result, as a map assignment
        // would.
        if (m_ownerSlots[at].polygon == nullptr)
            ++m_ownerCount;
        m_ownerSlots[at] = slot;
    }
}

void NetPolygonFilter::buildLayerMap()
{
    // The entity map is ordered by (layer id, id): walking it gives each
    // layer its ids in order, once per polygon of the entity.
    m_entityOrder.clear();
    for (auto it = m_entityPolygons.begin(); it != m_entityPolygons.end(); ++it) {
        m_entityOrder.push_back(it);
        // An entity with layer 2, id 5 and three polygons adds 5, 5, 5 to the list of layer 2.
        // Since the ids arrive in order, repeats are always adjacent, and the search by layer
        // relies on that.
        IntVector& ids = m_layerIds[it->first.first];
        for (std::size_t i = 0; i < it->second.size(); ++i)
            ids.push_back(it->first.second);
    }
}

void NetPolygonFilter::addNetPolygonInfo(TopoPolygon* polygon, int id, int layerId)
{
    m_entityPolygons[LayerIdPair(layerId, id)].push_back(polygon);
}

// Returns a view into m_arcPairs, valid only until that list is rebuilt or released. A null arc,
// an arc outside the table or a table not yet built gives a default Identity.
NetPolygonFilter::Identity NetPolygonFilter::identityOf(const TopoArc* arc) const
{
    Identity identity;
    // An empty table must be caught before the mask is computed, since its size less one would
    // wrap around.
    if (arc == nullptr || m_arcSlots.empty())
        return identity;
    const std::size_t mask = m_arcSlots.size() - 1;
    for (std::size_t at = slotOf(arc, mask);; at = (at + 1) & mask) {
        const ArcSlot& slot = m_arcSlots[at];
        if (slot.arc == nullptr)
            return identity;
        if (slot.arc == arc) {
            identity.first = m_arcPairs.data() + slot.first;
            identity.last = identity.first + slot.count;
            return identity;
        }
    }
}

// Probes in the same way as identityOf. Null means that the polygon was not classified, while a
// slot with count 0 means that it was classified and no owner was found. The pointer leads into
// the table and does not outlast a rebuild.
const NetPolygonFilter::OwnerSlot* NetPolygonFilter::ownersOf(const TopoPolygon* polygon) const
{
    if (polygon == nullptr || m_ownerSlots.empty())
        return nullptr;
    const std::size_t mask = m_ownerSlots.size() - 1;
    for (std::size_t at = slotOf(polygon, mask);; at = (at + 1) & mask) {
        const OwnerSlot& slot = m_ownerSlots[at];
        if (slot.polygon == nullptr)
            return nullptr;
        if (slot.polygon == polygon)
            return &slot;
    }
}

// Finds the first owner: a pair held by all the polygon's arcs, or the first pair of a single arc
// that has no common FIDs. On failure both outputs are -1.
bool NetPolygonFilter::searchNetPolygonEntityInfo(const TopoPolygon* polygon, int& id, int& layerId) const
{
    id = -1;
    layerId = -1;
    if (polygon == nullptr || polygon->getArcsSize() == 0)
        return false;

    // Scratch lists reused from call to call: classifying a polygon
    // allocates nothing once they have grown.
    thread_local std::vector<const TopoArc*> working;
    thread_local std::vector<Identity> identities;
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = polygon->getTopoArcs();
    working.assign(arcs.begin(), arcs.end());
    if (working.size() == 1) {
        const TopoArc* arc = working[0];
        if (arc != nullptr && arc->getCommonFIDs().empty()) {
            const Identity identity = identityOf(arc);
            if (!identity.empty()) {
                layerId = identity.front().first;
                id = identity.front().second;
                return true;
            }
        } else if (arc != nullptr
                   && polygon->getTopoPolygonType() == TopoPolygon::TopoPolygonType_NetPolygon) {
            // A polygon bounded by one shared arc: its islands tell which of
            // the sharing features it belongs to.
            const NetPolygon* net = static_cast<const NetPolygon*>(polygon);
            // Suppose the outer arc holds (1, 4) and (1, 9) and a single island arc holds (1, 9).
            // The island arc has the shorter identity, its pair is also found in the outer arc,
            // and the result is layer 1, id 9. An island arc that is not in the arc table makes
            // the search find nothing.
            for (std::size_t i = 0; i < net->getIslandPolygonSize(); ++i) {
                const TopoPolygon* island = net->getIslandPolygon(i);
                if (island != nullptr)
                    working.insert(working.end(), island->getTopoArcs().begin(), island->getTopoArcs().end());
            }
        }
    }

    // A shared pair would have to be in the first arc's identity too, so an empty one settles the
    // matter without a search.
    if (identityOf(working[0]).empty())
        return false;
    const LayerIdPair* shared =
        findSharedPair(working, [this](const TopoArc* arc) { return identityOf(arc); }, nullptr, identities);
    if (shared == nullptr)
        return false;
    layerId = shared->first;
    id = shared->second;
    return true;
}

// Finds a second owner next to the given first one. If two arcs both hold (1, 4) and (2, 7) and
// the first owner is layer 1, id 4, the result is layer 2, id 7. Islands are not consulted here.
bool NetPolygonFilter::searchNetPolygonEntityInfo1(const TopoPolygon* polygon, int id, int layerId, int& otherId,
                                                   int& otherLayerId) const
{
    otherId = -1;
    otherLayerId = -1;
    if (polygon == nullptr || polygon->getArcsSize() == 0)
        return false;
    const LayerIdPair primary(layerId, id);
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = polygon->getTopoArcs();

    const Identity first = identityOf(arcs[0]);
    // The first owner must be among the first arc's pairs; otherwise there is nothing to look for
    // a second owner beside.
    if (!first.known() || !holds(first, primary))
        return false;
    // With a single arc, every pair it holds is shared by definition, so the first one other than
    // the primary is taken.
    if (arcs.size() == 1) {
        for (const LayerIdPair& pair : first) {
            if (pair != primary) {
                otherLayerId = pair.first;
                otherId = pair.second;
                return true;
            }
        }
        return false;
    }

    thread_local std::vector<Identity> identities;
    const LayerIdPair* shared =
        findSharedPair(arcs, [this](const TopoArc* arc) { return identityOf(arc); }, &primary, identities);
    if (shared == nullptr)
        return false;
    otherLayerId = shared->first;
    otherId = shared->second;
    return true;
}

// ---- Queries ----------------------------------------------------------------------

std::uint64_t NetPolygonFilter::getEntityCount() const
{
    // What is counted depends on the switches: entities with polygons, else classified polygons,
    // else distinct arcs. buildEntityInfo also uses this number to tell whether it has already
    // run.
    if (m_buildEntityTopoPolygonInfo)
        return m_entityPolygons.size();
    if (m_buildTopoPolygonEntityInfo)
        return m_ownerCount;
    return m_arcCount;
}

// Positions follow the entity map's order and are valid below the number of entities, which is the
// entity count only when the entity map is being built. A position out of range leaves the outputs
// untouched; otherwise polygons is replaced, not extended.
void NetPolygonFilter::getEntityInfo(std::uint64_t position, int& id, int& layerId,
                                     TopoPolygonVector& polygons) const
{
    if (position >= m_entityOrder.size())
        return;
    const EntityPolygonMap::const_iterator entity = m_entityOrder[static_cast<std::size_t>(position)];
    layerId = entity->first.first;
    id = entity->first.second;
    polygons = entity->second;
}

// Appends to polygons without clearing it, which lets the search by layer collect several entities
// through repeated calls.
void NetPolygonFilter::searchEntityInfo(int id, int layerId, TopoPolygonVector& polygons) const
{
    auto found = m_entityPolygons.find(LayerIdPair(layerId, id));
    if (found != m_entityPolygons.end())
        polygons.insert(polygons.end(), found->second.begin(), found->second.end());
}

void NetPolygonFilter::searchEntityInfo(int layerId, TopoPolygonVector& polygons) const
{
    auto found = m_layerIds.find(layerId);
    if (found == m_layerIds.end())
        return;
    // The layer list repeats an id once per polygon of its entity, in runs;
    // each entity's polygons are given once.
    const IntVector& ids = found->second;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // For the ids 5, 5, 5, 8 the search runs for the first 5 and for the 8 only.
        if (i == 0 || ids[i] != ids[i - 1])
            searchEntityInfo(ids[i], layerId, polygons);
    }
}

// Writes id and layer id for each owner, so two or four numbers. False covers both an unclassified
// polygon and one without an owner, and out is then empty.
bool NetPolygonFilter::searchEntityInfo(const TopoPolygon* polygon, IntVector& out) const
{
    out.clear();
    const OwnerSlot* slot = ownersOf(polygon);
    if (slot == nullptr || slot->count == 0)
        return false;
    for (int k = 0; k < slot->count; ++k) {
        out.push_back(slot->owners[k].first);
        out.push_back(slot->owners[k].second);
    }
    return true;
}

// Gathers the pairs held by at least one arc, where the owner search wants pairs held by all of
// them. True means only that the polygon has arcs: out can still be empty.
bool NetPolygonFilter::searchPossibleEntityInfo(const TopoPolygon* polygon, IntVector& out) const
{
    out.clear();
    if (polygon == nullptr || polygon->getArcsSize() == 0)
        return false;
    // Reused from call to call: gathering a polygon's pairs allocates
    // nothing once the list has grown.
    thread_local std::vector<LayerIdPair> all;
    all.clear();
    for (const TopoArc* arc : polygon->getTopoArcs()) {
        const Identity identity = identityOf(arc);
        all.insert(all.end(), identity.begin(), identity.end());
    }
    // Arcs of the same polygon often repeat a pair, and unique removes only adjacent repeats, so
    // the sort has to come first.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    writePairs(all, out);
    return true;
}

bool NetPolygonFilter::searchTopoArcEntityInfo(const TopoArc* arc, IntVector& out) const
{
    out.clear();
    const Identity identity = identityOf(arc);
    if (identity.empty())
        return false;
    writePairs(identity, out);
    return true;
}

int NetPolygonFilter::getLayerID(std::size_t position) const
{
    if (position >= m_layerIds.size())
        return -1;
    auto it = m_layerIds.begin();
    // Steps through the map from its beginning, so a call costs time in proportion to the
    // position.
    std::advance(it, static_cast<std::ptrdiff_t>(position));
    return it->first;
}

// Returns a copy in which an id appears once per polygon of its entity, so its length is not the
// number of entities. An unknown layer gives an empty list.
NetPolygonFilter::IntVector NetPolygonFilter::getLayerEntityIDs(int layerId) const
{
    auto found = m_layerIds.find(layerId);
    return found == m_layerIds.end() ? IntVector() : found->second;
}

// The result is cleared before the checks, so a null query or a missing topology gives an empty
// list rather than the previous one.
void NetPolygonFilter::searchNetPolygons(const Geometry* query, int operation, TopoPolygonVector& polygons,
                                         bool withIslands, bool geometryFirst)
{
    polygons.clear();
    if (query == nullptr || m_topology == nullptr)
        return;
    // Polygons queued since the last search must enter the tree before it is asked. This changes
    // members, which is why the method is not const.
    updatePolygonIndex();
    const RelateObjects::SearchRect rect(query->getEnvelope());
    // The index narrows the candidates by envelope, and relate then applies the requested
    // operation. The callback chooses which form of a polygon is compared, with its islands or
    // without.
    RelateObjects::relate(m_polygonIndex.searchRect(rect.min, rect.max), m_polygons, query, operation,
                          geometryFirst, polygons, [withIslands](const TopoPolygon* polygon) -> const Geometry* {
                              return withIslands ? polygon->getPolygonWithIsland() : polygon->getPolygon();
                          });
}

} // namespace RefineKernel
} // namespace Vel
