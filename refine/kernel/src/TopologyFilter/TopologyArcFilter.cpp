/*
 * Keeps a list of topology arcs and answers which arcs belong to an entity (an id within a layer)
 * and which stand in a spatial relation to a query geometry. Arcs enter through indexArc, which
 * gives them a place in a table keyed by serial; the entity lists, layer lists and common-arc list
 * are merged afterwards and write their slot numbers into that place. Removal follows those slots,
 * empties them instead of shifting the lists, and closes a list up once the holes outweigh it. The
 * spatial index stays empty until a search first needs it and is maintained arc by arc from then
 * on. Arcs must be on the arc list before entity information is merged, since slots are noted just
 * for arcs that have a place.
 */
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include "RelateObjects.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <tuple>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;

namespace {

// Interior of a in the interior of b, boundary of a on neither the boundary
// nor the exterior of b.
const char* const kInsidePattern = "TFF*FFTTT";

void addPairs(const Algorithm::AlgorithmVectorT<int>& list, TopologyArcFilter::ArcIdentity& pairs)
{
    // Pairs are stored flat, layer id first; an odd trailing element is noise.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        pairs.insert(TopologyArcFilter::LayerIdPair(list[i], list[i + 1]));
}

// Unlike a collection into an ArcIdentity, repeated pairs stay in the vector; the callers sort it
// and drop them afterwards.
void appendPairs(const Algorithm::AlgorithmVectorT<int>& list, std::vector<TopologyArcFilter::LayerIdPair>& pairs)
{
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        pairs.emplace_back(list[i], list[i + 1]);
}

std::uint64_t packPair(const TopologyArcFilter::LayerIdPair& pair)
{
    // Both halves pass through 32 unsigned bits, so a negative id is not sign-extended over the
    // layer half: layer 1 with id -1 packs to 0x00000001FFFFFFFF.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pair.first)) << 32)
           | static_cast<std::uint32_t>(pair.second);
}

bool listHoldsPair(const Algorithm::AlgorithmVectorT<int>& list, int layerId, int id)
{
    // Stepping by two keeps the comparison on pair boundaries: in {3, 7, 7, 9} the neighbours 7, 7
    // are not a pair, so layer 7 with id 7 is not found.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
        if (list[i] == layerId && list[i + 1] == id)
            return true;
    }
    return false;
}

bool arcHoldsPair(const TopoArc* arc, int layerId, int id, bool withLinks)
{
    // Gives the answer a lookup in getTopoArcInfo would give, but stops at the first match and
    // builds no collection, which matters when filterTopoArcs runs it over a long list.
    if (arc->getLayerID() == layerId && arc->getID() == id)
        return true;
    if (listHoldsPair(arc->getCommonFIDs(), layerId, id))
        return true;
    return withLinks && listHoldsPair(arc->getLinkFIDs(), layerId, id);
}

bool hasPreparedTest(int operation)
{
    // This list has to match the cases of the prepared spatialRelation overload. An operation
    // named here but missing there would fall into that overload's default and find nothing.
    switch (operation) {
    case RelateObjects::Contains:
    case RelateObjects::Crosses:
    case RelateObjects::Disjoint:
    case RelateObjects::Intersects:
    case RelateObjects::Overlaps:
    case RelateObjects::Touches:
    case RelateObjects::Within:
    case RelateObjects::CoveredBy:
        return true;
    default:
        return false;
    }
}

bool parseDecimal(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    // strtol reports overflow through errno alone and does not reset it on success, so a value
    // left by an earlier call would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The end check refuses trailing text such as "12x", and the range check matters where long is
    // wider than int. On refusal value keeps what the caller put there.
    if (errno != 0 || end != text.c_str() + text.size() || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// A list closes up once more than this share of its slots is empty: the
// removals between two closings pay for the pass.
constexpr std::size_t kClosedUpAtHolesOneIn = 2;

bool wantsClosingUp(std::size_t holes, std::size_t size)
{
    // Exactly half empty is still tolerated: of 10 slots, 5 holes give 10 > 10 and the list stays,
    // while 6 holes give 12 > 10 and it is closed up.
    return holes != 0 && holes * kClosedUpAtHolesOneIn > size;
}

// Appends the arcs of a list with empty slots.
void appendHeld(const Algorithm::AlgorithmVectorT<TopoArc*>& list, Algorithm::AlgorithmVectorT<TopoArc*>& out)
{
    for (TopoArc* arc : list)
        if (arc != nullptr)
            out.push_back(arc);
}

// These two overloads let closeUp treat plain slot numbers (commonSlots) and records with a slot
// member (listSlots) alike; for a plain std::size_t the non-template one is chosen.
std::size_t& slotValue(std::size_t& slot)
{
    return slot;
}

template <class Slot>
std::size_t& slotValue(Slot& slot)
{
    return slot.slot;
}

} // namespace

// ---- The places' table -----------------------------------------------------------

std::size_t TopologyArcFilter::ArcPlaceTable::home(std::uint64_t serial) const
{
    // Fibonacci hashing: serials come in runs, and the top bits of the
    // product spread a run over the table.
    return static_cast<std::size_t>((serial * 0x9E3779B97F4A7C15ull) >> m_shift);
}

// Returns the entry that holds the serial or, if there is none, the empty entry where it belongs.
// The table must have been sized before, with a power of two for the mask to wrap correctly, and
// must have an empty entry, or the loop would not end; reserve provides both.
std::size_t TopologyArcFilter::ArcPlaceTable::probe(std::uint64_t serial) const
{
    const std::size_t mask = m_entries.size() - 1;
    std::size_t at = home(serial);
    while (m_entries[at].place != kNoPlace && m_entries[at].serial != serial)
        at = (at + 1) & mask;
    return at;
}

TopologyArcFilter::ArcPlace* TopologyArcFilter::ArcPlaceTable::find(std::uint64_t serial)
{
    // Before the first reserve the table has no entries at all, and probe would index into an
    // empty vector. The returned pointer holds until the next obtain, erase or clear, which may
    // move the places.
    if (m_places.empty())
        return nullptr;
    const Entry& entry = m_entries[probe(serial)];
    return entry.place == kNoPlace ? nullptr : &m_places[entry.place];
}

TopologyArcFilter::ArcPlace& TopologyArcFilter::ArcPlaceTable::obtain(std::uint64_t serial)
{
    // Room is made before probing, because a rehash replaces the entries and the reference taken
    // on the next line would then point into released storage.
    reserve(m_places.size() + 1);
    Entry& entry = m_entries[probe(serial)];
    if (entry.place == kNoPlace) {
        entry.serial = serial;
        // The place number is taken before the push, so it names the element about to be appended;
        // m_places and m_serials must grow together to keep the same numbering.
        entry.place = m_places.size();
        m_places.emplace_back();
        m_serials.push_back(serial);
    }
    return m_places[entry.place];
}

void TopologyArcFilter::ArcPlaceTable::erase(std::uint64_t serial)
{
    if (m_places.empty())
        return;
    std::size_t hole = probe(serial);
    const std::size_t place = m_entries[hole].place;
    if (place == kNoPlace)
        return;
    // The last place fills the gap, so that the list stays dense.
    const std::size_t last = m_places.size() - 1;
    if (place != last) {
        m_places[place] = std::move(m_places[last]);
        m_serials[place] = m_serials[last];
        // The moved serial's entry still carries the old number and is found by probing. This has
        // to happen while the erased entry is still occupied, since an empty entry in the middle
        // would cut the run that leads to it.
        m_entries[probe(m_serials[place])].place = place;
    }
    m_places.pop_back();
    m_serials.pop_back();
    // Linear probing without markers: the entries after the hole that may
    // not stay past it (their home lies outside the run from the hole to
    // them) move back into it.
    const std::size_t mask = m_entries.size() - 1;
    std::size_t next = hole;
    for (;;) {
        next = (next + 1) & mask;
        if (m_entries[next].place == kNoPlace)
            break;
        const std::size_t wanted = home(m_entries[next].serial);
        // The second form covers a run that wraps round the table's end. With the hole at 3 and
        // the entry at 5, a home of 4 stays while 2 or 3 moves back. With 16 entries, the hole at
        // 14 and the entry at 1, homes 15, 0 and 1 stay while 13 or 14 moves.
        const bool stays = hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
        if (stays)
            continue;
        m_entries[hole] = m_entries[next];
        // The entry's old position becomes the new hole, and the scan goes on from there until it
        // meets an empty entry; the last hole is the one finally emptied.
        hole = next;
    }
    m_entries[hole].place = kNoPlace;
}

void TopologyArcFilter::ArcPlaceTable::clear()
{
    // A table once grown for many arcs and emptied again is cleared at the
    // cost of the places it holds, not of its room: every entry is found
    // before any is emptied, as an emptied one would cut the probe runs.
    if (4 * m_serials.size() >= m_entries.size()) {
        for (Entry& entry : m_entries)
            entry.place = kNoPlace;
    } else {
        std::vector<std::size_t> held;
        held.reserve(m_serials.size());
        for (std::uint64_t serial : m_serials)
            held.push_back(probe(serial));
        for (std::size_t at : held)
            m_entries[at].place = kNoPlace;
    }
    // The entries and the shift are left as they are, so a table filled again to a similar size
    // needs no rehash.
    m_places.clear();
    m_serials.clear();
}

void TopologyArcFilter::ArcPlaceTable::reserve(std::size_t count)
{
    // At most half the entries in use keeps the probe runs short.
    if (2 * count <= m_entries.size())
        return;
    // Starting at 16 and doubling keeps the size a power of two, as probe's mask needs. A ninth
    // place in a table of 16 gives 18 > 16, so the table grows to 32.
    std::size_t buckets = std::max<std::size_t>(16, m_entries.size());
    while (buckets < 2 * count)
        buckets *= 2;
    if (count > m_places.capacity()) {
        m_places.reserve(std::max(count, 2 * m_places.capacity()));
        m_serials.reserve(m_places.capacity());
    }
    rehash(buckets);
}

void TopologyArcFilter::ArcPlaceTable::rehash(std::size_t buckets)
{
    // Rebuilds the entries from m_serials alone; the places stay where they are and keep their
    // numbers.
    m_entries.assign(buckets, Entry{0, kNoPlace});
    m_shift = 64;
    // The shift ends at 64 less the binary logarithm of the size: 16 entries give 60, which leaves
    // the product's top four bits, 0 to 15. It must be set before the probes below, which depend
    // on it through home.
    for (std::size_t size = buckets; size > 1; size /= 2)
        --m_shift;
    for (std::size_t place = 0; place < m_serials.size(); ++place) {
        Entry& entry = m_entries[probe(m_serials[place])];
        entry.serial = m_serials[place];
        entry.place = place;
    }
}

// ---- Life cycle --------------------------------------------------------------

TopologyArcFilter::TopologyArcFilter()
    : m_identityWithNameID(false), m_linkIDInArcIdentityInfo(true), m_identityWithNameIDRefLayerID(false)
{
}

TopologyArcFilter::TopologyArcFilter(const TopologyArcFilter& other)
    : m_identityWithNameID(false), m_linkIDInArcIdentityInfo(true), m_identityWithNameIDRefLayerID(false)
{
    // The flags set above are overwritten here with those of the other filter.
    copyFrom(other);
}

TopologyArcFilter& TopologyArcFilter::operator=(const TopologyArcFilter& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

TopologyArcFilter::~TopologyArcFilter() {}

TopologyArcFilter* TopologyArcFilter::create() { return new TopologyArcFilter(); }

void TopologyArcFilter::destroy(TopologyArcFilter*& filter)
{
    // The caller's pointer is set to null after the deletion, so a second call with the same
    // variable does nothing.
    if (filter == nullptr)
        return;
    delete filter;
    filter = nullptr;
}

void TopologyArcFilter::reset()
{
    m_arcs.clear();
    m_arcHoles = 0;
    // With the places gone first, clearEntityInfo has no slot lists left to walk. The three
    // identity flags are not touched, so the filter keeps its settings across a reset.
    m_places.clear();
    rebuildArcIndex();
    clearEntityInfo();
}

// Fit only for a filter made with new, as create does; neither the object nor a pointer to it may
// be used after the call.
void TopologyArcFilter::dispose() { delete this; }

void TopologyArcFilter::copyFrom(const TopologyArcFilter& other)
{
    // Both getters close up the other filter's lists, so the copies taken below have no empty
    // slots and their hole counts can start at zero.
    other.getTopoArcs();
    other.getCommonArcs();
    m_arcs = other.m_arcs;
    m_arcHoles = 0;
    m_entityArcs = other.m_entityArcs;
    // The layers' slots name entities of this filter's map.
    m_layerIds.clear();
    for (const auto& layer : other.m_layerIds) {
        LayerIds& copy = m_layerIds[layer.first];
        // The layer's empty slots are copied along with their count, because the layerSlots of the
        // copied entities are positions in this list and would point at the wrong ids if it were
        // compacted here.
        copy.ids = layer.second.ids;
        copy.holes = layer.second.holes;
        for (EntityArcMap::iterator owner : layer.second.owners)
            copy.owners.push_back(owner == other.m_entityArcs.end() ? m_entityArcs.end()
                                                                      : m_entityArcs.find(owner->first));
    }
    m_commonArcs = other.m_commonArcs;
    m_commonHoles = 0;
    m_commonArcKeys = other.m_commonArcKeys;
    m_commonKeyCounts = other.m_commonKeyCounts;
    // The order list holds iterators into the map contents that were just replaced, so it is
    // dropped and built again on demand by getEntityInfo.
    m_entityOrder.clear();
    m_identityWithNameID = other.m_identityWithNameID;
    m_linkIDInArcIdentityInfo = other.m_linkIDInArcIdentityInfo;
    m_identityWithNameIDRefLayerID = other.m_identityWithNameIDRefLayerID;
    rebuildArcIndex();
    // Comes last because the places record slot numbers and entity iterators of the lists filled
    // above.
    rebuildPlaces();
}

void TopologyArcFilter::rebuildPlaces()
{
    // Derives the places entirely from the three kinds of list. The arc list goes first, since it
    // creates the places, and the entity and common slots are added just to places that exist.
    m_places.clear();
    for (std::size_t i = 0; i < m_arcs.size(); ++i) {
        TopoArc* arc = m_arcs[i];
        if (arc == nullptr)
            continue;
        // The rectangle is the arc's envelope as of now, not the one noted in the filter copied
        // from, so the spatial index has to be empty at this point; copyFrom sees to that.
        const RelateObjects::SearchRect rect(arc->getEnvelope());
        m_places.obtain(arc->getSerial())
            .listSlots.push_back(ArcSlot{i, {rect.min[0], rect.min[1]}, {rect.max[0], rect.max[1]}});
    }
    for (auto entity = m_entityArcs.begin(); entity != m_entityArcs.end(); ++entity)
        for (std::size_t i = 0; i < entity->second.arcs.size(); ++i)
            noteEntitySlot(entity->second.arcs[i], entity, i);
    for (std::size_t i = 0; i < m_commonArcs.size(); ++i) {
        TopoArc* arc = m_commonArcs[i];
        if (arc == nullptr)
            continue;
        if (ArcPlace* place = m_places.find(arc->getSerial()))
            place->commonSlots.push_back(i);
    }
}

void TopologyArcFilter::clearEntityInfo()
{
    m_entityOrder.clear();
    m_entityArcs.clear();
    m_layerIds.clear();
    m_commonArcs.clear();
    m_commonHoles = 0;
    m_commonArcKeys.clear();
    m_commonKeyCounts.clear();
    // The entity slots hold iterators into the map cleared above and must go with it. The list
    // slots stay, because the arc list and the spatial index are not affected.
    for (ArcPlace& place : m_places.places()) {
        place.entitySlots.clear();
        place.commonSlots.clear();
    }
}

// ---- Arcs and the spatial index ------------------------------------------------

void TopologyArcFilter::addTopoArc(TopoArc* arc)
{
    // Puts the arc on the list but in no entity; that takes buildEntityArcInfo, or updateInsertArc
    // in place of this call.
    if (arc != nullptr)
        indexArc(arc);
}

void TopologyArcFilter::addTopoArc(const TopoArcVector& arcs)
{
    // Room grows at least twofold: a caller adding a few arcs at a time (an
    // update record after each small edit) would otherwise have the lists
    // copied and the places rehashed on every call.
    const std::size_t arcsNeeded = m_arcs.size() + arcs.size();
    if (arcsNeeded > m_arcs.capacity())
        m_arcs.reserve(std::max(arcsNeeded, 2 * m_arcs.capacity()));
    m_places.reserve(m_places.size() + arcs.size());
    for (TopoArc* arc : arcs) {
        if (arc != nullptr)
            indexArc(arc);
    }
}

void TopologyArcFilter::indexArc(TopoArc* arc)
{
    m_arcs.push_back(arc);
    const RelateObjects::SearchRect rect(arc->getEnvelope());
    // An unfilled index is left alone, since fillArcIndex will load the whole list at the first
    // search; inserting here as well would enter the arc twice.
    if (m_arcIndexFilled)
        m_arcIndex.insertRect(rect.min, rect.max, arc);
    // The rectangle is stored with the slot because the arc's geometry may change later, while
    // removal from the index needs the one it was inserted under. An arc added twice gets two
    // slots in the same place.
    m_places.obtain(arc->getSerial())
        .listSlots.push_back(ArcSlot{m_arcs.size() - 1, {rect.min[0], rect.min[1]}, {rect.max[0], rect.max[1]}});
}

void TopologyArcFilter::rebuildArcIndex()
{
    // Just empties the index; the next spatial search fills it again from the arc list.
    m_arcIndex.removeAll();
    m_arcIndexFilled = false;
}

void TopologyArcFilter::fillArcIndex()
{
    if (m_arcIndexFilled)
        return;
    // From here on indexArc and removeArc keep the index in step with the list themselves.
    m_arcIndexFilled = true;
    // Packed at once, under the rectangle each slot noted, which the
    // removal looks for.
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<TopoArc*> ids;
    rects.reserve(m_arcs.size());
    ids.reserve(m_arcs.size());
    for (std::size_t i = 0; i < m_arcs.size(); ++i) {
        TopoArc* arc = m_arcs[i];
        if (arc == nullptr)
            continue;
        const ArcPlace* place = m_places.find(arc->getSerial());
        if (place == nullptr)
            continue;
        // An arc that is on the list more than once has several slots in its place, perhaps with
        // different rectangles, so the one belonging to this position is picked.
        for (const ArcSlot& slot : place->listSlots) {
            if (slot.slot == i) {
                rects.push_back(Algorithm::RTreeRect{{slot.min[0], slot.min[1]}, {slot.max[0], slot.max[1]}});
                ids.push_back(arc);
                break;
            }
        }
    }
    m_arcIndex.bulkLoad(rects, ids);
}

const TopologyArcFilter::TopoArcVector& TopologyArcFilter::getTopoArcs() const
{
    // Despite being const, this may compact the list and renumber slots in the places, so that
    // callers see no gaps left by removals. The reference shows the live list, which later
    // additions and removals change.
    closeUp(m_arcs, m_arcHoles, &ArcPlace::listSlots);
    return m_arcs;
}

const TopologyArcFilter::TopoArcVector& TopologyArcFilter::getCommonArcs() const
{
    closeUp(m_commonArcs, m_commonHoles, &ArcPlace::commonSlots);
    return m_commonArcs;
}

// Compacts in place and keeps the order: {a, null, b} becomes {a, b}, with moved told that b went
// from 2 to 1. Arcs without a place are shifted too but have no slot to correct.
template <class Moved>
void TopologyArcFilter::closeUpList(TopoArcVector& list, Moved moved) const
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        TopoArc* arc = list[i];
        if (arc == nullptr)
            continue;
        if (kept != i) {
            if (ArcPlace* place = m_places.find(arc->getSerial()))
                moved(*place, i, kept);
            list[kept] = arc;
        }
        ++kept;
    }
    list.resize(kept);
}

template <class Slots>
void TopologyArcFilter::closeUp(TopoArcVector& list, std::size_t& holes, Slots ArcPlace::*slots) const
{
    if (holes == 0)
        return;
    // Positions are visited in rising order and move downwards, so a slot already renumbered is
    // smaller than any later from and is not taken for another one, even when an arc occurs twice
    // in the list.
    closeUpList(list, [slots](ArcPlace& place, std::size_t from, std::size_t to) {
        for (auto& slot : place.*slots)
            if (slotValue(slot) == from)
                slotValue(slot) = to;
    });
    holes = 0;
}

void TopologyArcFilter::closeUpEntity(EntityArcs& entity)
{
    // An arc can sit at the same position in several entities, so the slot number alone is not
    // enough; the address of the entity tells which of the arc's slots is meant.
    closeUpList(entity.arcs, [&entity](ArcPlace& place, std::size_t from, std::size_t to) {
        for (EntitySlot& slot : place.entitySlots)
            if (slot.slot == from && &slot.entity->second == &entity)
                slot.slot = to;
    });
    entity.holes = 0;
}

void TopologyArcFilter::closeUpLayer(LayerIds& layer)
{
    // Here the owner marks an empty slot, not the id, as any int may be a real id. The ids and
    // owners arrays move in step, and the owner's layerSlots follow so that dropFromLayer still
    // hits the right positions.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < layer.ids.size(); ++i) {
        const EntityArcMap::iterator owner = layer.owners[i];
        if (owner == m_entityArcs.end())
            continue;
        if (kept != i) {
            for (std::size_t& slot : owner->second.layerSlots)
                if (slot == i)
                    slot = kept;
            layer.ids[kept] = layer.ids[i];
            layer.owners[kept] = owner;
        }
        ++kept;
    }
    layer.ids.resize(kept);
    layer.owners.resize(kept);
    layer.holes = 0;
}

void TopologyArcFilter::noteEntitySlot(TopoArc* arc, EntityArcMap::iterator entity, std::size_t slot)
{
    if (arc == nullptr)
        return;
    // Arcs not on the arc list (a bound topology's) have no place: the
    // updates work on the arc list alone.
    if (ArcPlace* place = m_places.find(arc->getSerial()))
        place->entitySlots.push_back(EntitySlot{entity, slot});
}

// ---- Identity and keys -----------------------------------------------------------

namespace {

// The order of the decimal texts of two different values, as
// std::to_string writes them, worked out without writing them: a sign
// sorts before every digit, and of two magnitudes of different lengths the
// longer's leading digits are compared with the shorter, which goes first
// when it is their prefix. A large filter's entity map compares keys
// millions of times.
int decimalTextOrder(int a, int b)
{
    const bool negativeA = a < 0;
    const bool negativeB = b < 0;
    if (negativeA != negativeB)
        return negativeA ? -1 : 1;
    // Magnitudes as unsigned, the most negative int's too.
    const std::uint32_t ua = negativeA ? 0u - static_cast<std::uint32_t>(a) : static_cast<std::uint32_t>(a);
    const std::uint32_t ub = negativeB ? 0u - static_cast<std::uint32_t>(b) : static_cast<std::uint32_t>(b);
    static const std::uint32_t kPowers[10] = {1u,      10u,      100u,      1000u,      10000u,
                                             100000u, 1000000u, 10000000u, 100000000u, 1000000000u};
    // The count stops at ten digits, which is the longest 32-bit value and also the end of the
    // table of powers.
    auto digits = [](std::uint32_t v) {
        int n = 1;
        while (n < 10 && v >= kPowers[n])
            ++n;
        return n;
    };
    const int da = digits(ua);
    const int db = digits(ub);
    // With equal lengths, text order and magnitude order agree. For two negatives this puts -5
    // before -7, as the texts sort, not the values.
    if (da == db)
        return ua < ub ? -1 : (ub < ua ? 1 : 0);
    if (da > db) {
        // For 10 against 1 the lead is 10 / 10 = 1, equal to the shorter value, so 10 goes second
        // as the longer text. For 10 against 9 the lead 1 is below 9 and 10 goes first.
        const std::uint32_t lead = ua / kPowers[da - db];
        return lead < ub ? -1 : 1;
    }
    const std::uint32_t lead = ub / kPowers[db - da];
    return ua < lead ? -1 : (lead < ua ? 1 : -1);
}

} // namespace

// The texts "<a>+<b>" and "<c>+<d>" compare as a against c, then b against
// d: where a is a prefix of c, the "+" after a sorts before the digit that
// c goes on with, as the shorter text sorts first.
bool TopologyArcFilter::EntityKeyTextLess::operator()(const EntityKey& a, const EntityKey& b) const
{
    if (a.id != b.id)
        return decimalTextOrder(a.id, b.id) < 0;
    if (a.layerId == b.layerId)
        return false;
    return decimalTextOrder(a.layerId, b.layerId) < 0;
}

std::string TopologyArcFilter::getArcIdentityInfo(int id, int layerId)
{
    // The id is written first, so id 12 in layer 3 gives "12+3", whereas a LayerIdPair has the
    // layer first.
    return std::to_string(id) + "+" + std::to_string(layerId);
}

void TopologyArcFilter::getArcIdentityInfo(const std::string& key, int& id, int& layerId)
{
    const std::size_t plus = key.find('+');
    // Exactly one plus sign is accepted, so "12+3+4" is refused. Both numbers are parsed before
    // either output is written, and a malformed key leaves id and layerId as they were.
    if (plus == std::string::npos || key.find('+', plus + 1) != std::string::npos)
        return;
    int parsedId = 0;
    int parsedLayer = 0;
    if (!parseDecimal(key.substr(0, plus), parsedId) || !parseDecimal(key.substr(plus + 1), parsedLayer))
        return;
    id = parsedId;
    layerId = parsedLayer;
}

TopologyArcFilter::ArcIdentity TopologyArcFilter::getTopoArcInfo(const TopoArc* arc, bool withLinks)
{
    ArcIdentity pairs;
    if (arc == nullptr)
        return pairs;
    pairs.insert(LayerIdPair(arc->getLayerID(), arc->getID()));
    addPairs(arc->getCommonFIDs(), pairs);
    if (withLinks)
        addPairs(arc->getLinkFIDs(), pairs);
    return pairs;
}

void TopologyArcFilter::appendTopoArcInfo(const TopoArc* arc, bool withLinks, std::vector<LayerIdPair>& pairs)
{
    if (arc == nullptr)
        return;
    // A position is remembered instead of an iterator, because the appends below may reallocate
    // the vector. Just the part from there on is sorted and freed of repeats; pairs the caller
    // already had stay untouched.
    const std::size_t first = pairs.size();
    pairs.emplace_back(arc->getLayerID(), arc->getID());
    appendPairs(arc->getCommonFIDs(), pairs);
    if (withLinks)
        appendPairs(arc->getLinkFIDs(), pairs);
    const auto begin = pairs.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(begin, pairs.end());
    pairs.erase(std::unique(begin, pairs.end()), pairs.end());
}

TopologyArcFilter::ArcIdentity TopologyArcFilter::getTopoArcNameIDInfo(const TopoArc* arc)
{
    ArcIdentity pairs;
    if (arc == nullptr)
        return pairs;
    // The counterpart of getTopoArcInfo for name ids: the arc's own name id in its layer, then the
    // shared ones. Links play no part here.
    pairs.insert(LayerIdPair(arc->getLayerID(), arc->getNameID()));
    addPairs(arc->getSharedNameIDs(), pairs);
    return pairs;
}

TopologyArcFilter::ArcIdentity TopologyArcFilter::entityPairsOf(const TopoArc* arc, bool dropLayers) const
{
    std::vector<LayerIdPair> pairs;
    entityPairsOf(arc, dropLayers, pairs);
    return ArcIdentity(pairs.begin(), pairs.end());
}

void TopologyArcFilter::entityPairsOf(const TopoArc* arc, bool dropLayers, std::vector<LayerIdPair>& pairs) const
{
    // The vector is emptied first, so a caller can pass the same one for arc after arc and save
    // the allocations, as mergeEntityArcInfo does.
    pairs.clear();
    if (arc == nullptr)
        return;
    if (!m_identityWithNameID) {
        pairs.emplace_back(arc->getLayerID(), arc->getID());
        appendPairs(arc->getCommonFIDs(), pairs);
        if (m_linkIDInArcIdentityInfo)
            appendPairs(arc->getLinkFIDs(), pairs);
    } else {
        // Layers are dropped when both the caller and the setting ask for it. Name id 50 in layers
        // 3 and 4 then becomes (0, 50) twice, which the sort and unique below reduce to a single
        // entity.
        const bool drop = dropLayers && m_identityWithNameIDRefLayerID;
        pairs.emplace_back(drop ? 0 : arc->getLayerID(), arc->getNameID());
        appendPairs(arc->getSharedNameIDs(), pairs);
        if (drop) {
            for (LayerIdPair& pair : pairs)
                pair.first = 0;
        }
    }
    // A pair left in twice would put the arc into the same entity's list twice during the merge.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

// ---- Building the entity index -----------------------------------------------------

void TopologyArcFilter::buildEntityArcInfo()
{
    // Builds once: a map that already has entities is left as it is, even if arcs or flags have
    // changed since. clearEntityInfo has to run before a rebuild can take effect.
    if (!m_entityArcs.empty() || m_arcs.empty())
        return;
    mergeEntityArcInfo(m_arcs, true);
}

void TopologyArcFilter::mergeEntityArcInfo(const TopoArcVector& arcs, bool dropLayers)
{
    // (layer id, id, position of the arc): sorting on all three keeps the
    // arcs of one entity in input order.
    std::vector<std::tuple<int, int, std::size_t> > triples;
    triples.reserve(arcs.size());
    std::vector<LayerIdPair> pairs;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (arcs[i] == nullptr)
            continue;
        entityPairsOf(arcs[i], dropLayers, pairs);
        for (const LayerIdPair& pair : pairs)
            triples.emplace_back(pair.first, pair.second, i);
    }
    // Sorting brings the arcs of an entity, and the entities of a layer, next to each other. If
    // arc 0 has (1,5) and (2,8) and arc 1 has (1,5), the result is (1,5,0), (1,5,1), (2,8,0): id 5
    // of layer 1 gets arcs 0 and 1, id 8 of layer 2 gets arc 0.
    std::sort(triples.begin(), triples.end());

    std::size_t run = 0;
    while (run < triples.size()) {
        const int layerId = std::get<0>(triples[run]);
        LayerIds& recorded = m_layerIds[layerId];
        while (run < triples.size() && std::get<0>(triples[run]) == layerId) {
            const int id = std::get<1>(triples[run]);
            // emplace returns the existing entity if the key is known, so later merges append to
            // its list instead of replacing it.
            const EntityArcMap::iterator entity =
                m_entityArcs.emplace(EntityKey{id, layerId}, EntityArcs()).first;
            EntityArcs& entry = entity->second;
            entry.layerId = layerId;
            while (run < triples.size() && std::get<0>(triples[run]) == layerId && std::get<1>(triples[run]) == id) {
                TopoArc* arc = arcs[std::get<2>(triples[run])];
                // The current size is the slot the arc is about to take, so this must come before
                // the push.
                noteEntitySlot(arc, entity, entry.arcs.size());
                entry.arcs.push_back(arc);
                ++run;
            }
            // Links the entity and its layer in both directions: the slot number lets
            // dropFromLayer find the id, and the owner iterator leads from the id to the arcs.
            entry.layerSlots.push_back(recorded.ids.size());
            recorded.ids.push_back(id);
            recorded.owners.push_back(entity);
        }
    }

    for (TopoArc* arc : arcs) {
        // Sharing is decided by the common ids alone; an arc that has just link ids does not enter
        // the common list.
        if (arc != nullptr && !arc->getCommonFIDs().empty())
            addCommonArc(arc);
    }
}

void TopologyArcFilter::addCommonArc(TopoArc* arc)
{
    if (ArcPlace* place = m_places.find(arc->getSerial()))
        place->commonSlots.push_back(m_commonArcs.size());
    m_commonArcs.push_back(arc);
    std::vector<LayerIdPair>& keys = m_commonArcKeys[arc];
    for (const LayerIdPair& pair : getTopoArcInfo(arc, m_linkIDInArcIdentityInfo)) {
        // Keys are kept sorted and without repeats, and the count rises once per arc and pair even
        // if the arc is added again. removeArc relies on this, as it lowers the count once for
        // each recorded key.
        auto at = std::lower_bound(keys.begin(), keys.end(), pair);
        if (at != keys.end() && *at == pair)
            continue;
        ++m_commonKeyCounts[packPair(pair)];
        keys.insert(at, pair);
    }
}

// ---- Entity queries ------------------------------------------------------------------

void TopologyArcFilter::getEntityInfo(std::uint64_t position, int& id, int& layerId, TopoArcVector& arcs) const
{
    // A position past the end leaves the outputs unchanged. Entities that have lost their arcs
    // remain in the map and still count, so their position yields an id and layer but adds no
    // arcs.
    if (position >= m_entityArcs.size())
        return;
    // Entities are only ever added (or all cleared), so an order list of the
    // map's size is current.
    if (m_entityOrder.size() != m_entityArcs.size()) {
        m_entityOrder.clear();
        m_entityOrder.reserve(m_entityArcs.size());
        for (auto it = m_entityArcs.begin(); it != m_entityArcs.end(); ++it)
            m_entityOrder.push_back(it);
    }
    const EntityArcMap::const_iterator entity = m_entityOrder[static_cast<std::size_t>(position)];
    id = entity->first.id;
    layerId = entity->first.layerId;
    appendHeld(entity->second.arcs, arcs);
}

int TopologyArcFilter::getLayerID(std::size_t position) const
{
    // Layers are counted in the order of m_layerIds. One whose ids have all been dropped keeps its
    // entry and its position.
    if (position >= m_layerIds.size())
        return -1;
    auto it = m_layerIds.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(position));
    return it->first;
}

TopologyArcFilter::IntVector TopologyArcFilter::getLayerArcIDs(int layerId) const
{
    IntVector ids;
    auto found = m_layerIds.find(layerId);
    if (found == m_layerIds.end())
        return ids;
    const LayerIds& layer = found->second;
    // The size less the holes is the number of ids that will be copied, so one allocation is
    // enough.
    ids.reserve(layer.ids.size() - layer.holes);
    for (std::size_t i = 0; i < layer.ids.size(); ++i)
        if (layer.owners[i] != m_entityArcs.end())
            ids.push_back(layer.ids[i]);
    return ids;
}

void TopologyArcFilter::searchTopoArcs(int id, int layerId, TopoArcVector& arcs) const
{
    auto found = m_entityArcs.find(EntityKey{id, layerId});
    if (found != m_entityArcs.end())
        appendHeld(found->second.arcs, arcs);
}

void TopologyArcFilter::searchTopoArcs(int layerId, TopoArcVector& arcs) const
{
    auto found = m_layerIds.find(layerId);
    if (found == m_layerIds.end())
        return;
    // Goes entity by entity without comparing arcs, so an arc that belongs to two entities of this
    // layer is appended for both.
    for (EntityArcMap::iterator owner : found->second.owners)
        if (owner != m_entityArcs.end())
            appendHeld(owner->second.arcs, arcs);
}

void TopologyArcFilter::getCommonArcInfos(const TopoArc* arc, IntVector& ids, IntVector& layerIds) const
{
    auto found = m_commonArcKeys.find(arc);
    if (arc == nullptr || found == m_commonArcKeys.end())
        return;
    // Reported in the order of the entity keys' text, as the entity map
    // enumerates them.
    std::vector<EntityKey> keyed;
    keyed.reserve(found->second.size());
    for (const LayerIdPair& pair : found->second)
        keyed.push_back(EntityKey{pair.second, pair.first});
    std::sort(keyed.begin(), keyed.end(), EntityKeyTextLess());
    for (const EntityKey& key : keyed) {
        ids.push_back(key.id);
        layerIds.push_back(key.layerId);
    }
}

bool TopologyArcFilter::isCommonArc(int id, int layerId) const
{
    // Entries are erased when their count falls to zero, so the mere presence of the pair means
    // that some common arc still carries it.
    return m_commonKeyCounts.count(packPair(LayerIdPair(layerId, id))) != 0;
}

// ---- Statics over arcs -------------------------------------------------------------

void TopologyArcFilter::filterTopoArcs(const TopoArcVector& arcs, int id, int layerId, TopoArcVector& out,
                                       bool withLinks)
{
    for (TopoArc* arc : arcs) {
        if (arc != nullptr && arcHoldsPair(arc, layerId, id, withLinks))
            out.push_back(arc);
    }
}

void TopologyArcFilter::filterTopoArcsWithNameID(const TopoArcVector& arcs, int nameId, int layerId,
                                                 TopoArcVector& out)
{
    for (TopoArc* arc : arcs) {
        // Compares the arc's own name id and layer; shared name ids are not consulted.
        if (arc != nullptr && arc->getNameID() == nameId && arc->getLayerID() == layerId)
            out.push_back(arc);
    }
}

void TopologyArcFilter::searchArcEntityInfo(const TopoArc* arc, IntVector& ids, IntVector& layerIds,
                                            bool withLinks)
{
    if (arc == nullptr)
        return;
    // Ids and layer ids are appended in step, so the same position in both lists describes one
    // pair, provided the caller passed lists of equal length.
    for (const LayerIdPair& pair : getTopoArcInfo(arc, withLinks)) {
        ids.push_back(pair.second);
        layerIds.push_back(pair.first);
    }
}

void TopologyArcFilter::searchArcEntityInfo(const TopoArcVector& arcs, IntVector& ids, IntVector& layerIds,
                                            bool withLinks)
{
    ArcIdentity pairs;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        const ArcIdentity own = getTopoArcInfo(arc, withLinks);
        pairs.insert(own.begin(), own.end());
    }
    for (const LayerIdPair& pair : pairs) {
        ids.push_back(pair.second);
        layerIds.push_back(pair.first);
    }
}

// ---- Spatial relations ------------------------------------------------------------------

bool TopologyArcFilter::spatialRelation(const Geometry* a, const Geometry* b, int operation)
{
    // A missing geometry fails each relation, Disjoint included, so false for Disjoint does not by
    // itself mean that the two meet.
    if (a == nullptr || b == nullptr)
        return false;
    switch (operation) {
    case RelateObjects::Contains:
        return GeometryAlgo::contains(a, b);
    case RelateObjects::Crosses:
        return GeometryAlgo::crosses(a, b);
    case RelateObjects::Disjoint:
        return GeometryAlgo::disjoint(a, b);
    case RelateObjects::Equals:
        return GeometryAlgo::equals(a, b);
    case RelateObjects::Intersects:
        return GeometryAlgo::intersects(a, b);
    case RelateObjects::Overlaps:
        return GeometryAlgo::overlaps(a, b);
    case RelateObjects::Touches:
        return GeometryAlgo::touches(a, b);
    case RelateObjects::Within:
        return GeometryAlgo::within(a, b);
    case RelateObjects::CoveredBy:
        return GeometryAlgo::coveredBy(a, b);
    case RelateObjects::Inside:
        // Just a result of 1 counts as a match; whatever else the call returns is treated as no
        // match.
        return GeometryAlgo::relatePattern(a, b, kInsidePattern) == 1;
    case RelateObjects::EnvelopeIntersects:
        // Compares bounding rectangles and leaves the shapes out, so it can hold for geometries
        // that do not touch.
        return a->getEnvelope().intersect(b->getEnvelope());
    default:
        return false;
    }
}

bool TopologyArcFilter::spatialRelation(const PreparedGeometry* a, const Geometry* b, int operation)
{
    if (a == nullptr || b == nullptr)
        return false;
    switch (operation) {
    case RelateObjects::Contains:
        return GeometryPreparedAlgo::preparedcontains(a, b);
    case RelateObjects::Crosses:
        return GeometryPreparedAlgo::preparedcrosses(a, b);
    case RelateObjects::Disjoint:
        return GeometryPreparedAlgo::prepareddisjoint(a, b);
    case RelateObjects::Intersects:
        return GeometryPreparedAlgo::preparedintersects(a, b);
    case RelateObjects::Overlaps:
        return GeometryPreparedAlgo::preparedoverlaps(a, b);
    case RelateObjects::Touches:
        return GeometryPreparedAlgo::preparedtouches(a, b);
    case RelateObjects::Within:
        return GeometryPreparedAlgo::preparedwithin(a, b);
    case RelateObjects::CoveredBy:
        return GeometryPreparedAlgo::preparedcoveredBy(a, b);
    // Equals, Inside and EnvelopeIntersects end up here, so callers have to ask hasPreparedTest
    // before they take this overload.
    default:
        return false;
    }
}

bool TopologyArcFilter::spatialRelation(const Geometry* a, const Geometry* b, const char* pattern)
{
    // An intersection matrix has nine cells, interior, boundary and exterior of one geometry
    // against those of the other, so a pattern of another length is refused before it reaches the
    // library.
    if (a == nullptr || b == nullptr || pattern == nullptr || std::strlen(pattern) != 9)
        return false;
    return GeometryAlgo::relatePattern(a, b, pattern) == 1;
}

// ---- Spatial searches ----------------------------------------------------------------------

void TopologyArcFilter::searchTopoArcsWithGeo(const Geometry* query, int operation, TopoArcVector& arcs,
                                              bool geometryFirst)
{
    arcs.clear();
    if (query == nullptr || heldArcCount() == 0)
        return;
    fillArcIndex();
    const RelateObjects::SearchRect rect(query->getEnvelope());
    // The index narrows the arcs down to those whose rectangles meet the query's; the exact
    // relation is then tested on these alone.
    const std::vector<TopoArc*> candidates = m_arcIndex.searchRect(rect.min, rect.max);

    const int tested = RelateObjects::testedOperation(operation);
    // Preparing pays off when the query is the first operand of many tests.
    // Operations without a prepared test (Equals, Inside, EnvelopeIntersects)
    // are tested unprepared instead of finding nothing.
    const bool prepare = geometryFirst ? hasPreparedTest(tested) : tested == RelateObjects::Intersects;
    PreparedGeometry* prepared = prepare ? GeometryPreparedAlgo::create(query) : nullptr;

    std::unordered_set<const TopoArc*> passed;
    for (TopoArc* arc : candidates) {
        if (arc == nullptr)
            continue;
        const Geometry* line = arc->getLineString();
        bool pass = false;
        // If no prepared geometry was made, the unprepared tests below keep the operand order the
        // caller asked for.
        if (prepared != nullptr)
            pass = spatialRelation(prepared, line, tested);
        else if (geometryFirst)
            pass = spatialRelation(query, line, tested);
        else
            pass = spatialRelation(line, query, tested);
        if (!pass)
            continue;
        if (operation == RelateObjects::Disjoint)
            passed.insert(arc);
        else
            arcs.push_back(arc);
    }
    // Released before the early return below, so both ways out of the method have freed it.
    GeometryPreparedAlgo::destroy(prepared);

    if (operation != RelateObjects::Disjoint)
        return;
    // Arcs far from the query were not candidates, so Disjoint has to go through the whole list.
    // With 5 arcs, 3 candidates and 2 of them intersecting, the other 3 are reported, in list
    // order.
    for (TopoArc* arc : m_arcs) {
        if (arc != nullptr && passed.count(arc) == 0)
            arcs.push_back(arc);
    }
}

void TopologyArcFilter::searchTopoArcsWithGeo(const Geometry* query, int operation, int id, int layerId,
                                              TopoArcVector& arcs, bool geometryFirst)
{
    // The spatial result goes into a list of its own, since it has to be filtered by entity before
    // it reaches the caller's.
    TopoArcVector found;
    TopologyArcFilter::searchTopoArcsWithGeo(query, operation, found, geometryFirst);
    arcs.clear();
    keepEntityArcs(found, id, layerId, arcs);
}

void TopologyArcFilter::keepEntityArcs(const TopoArcVector& found, int id, int layerId, TopoArcVector& arcs) const
{
    // Under name identity the id argument is compared as a name id; otherwise it is matched
    // against the arc's own, common and, if the flag is set, link ids.
    if (m_identityWithNameID)
        filterTopoArcsWithNameID(found, id, layerId, arcs);
    else
        filterTopoArcs(found, id, layerId, arcs, m_linkIDInArcIdentityInfo);
}

void TopologyArcFilter::searchTopoArcsWithPattern(const Geometry* query, const char* pattern, TopoArcVector& arcs,
                                                  bool geometryFirst)
{
    arcs.clear();
    if (query == nullptr || heldArcCount() == 0)
        return;
    fillArcIndex();
    const RelateObjects::SearchRect rect(query->getEnvelope());
    // Candidates come from the rectangle search here too, so an arc whose rectangle misses the
    // query's is not tested, whatever the pattern says.
    for (TopoArc* arc : m_arcIndex.searchRect(rect.min, rect.max)) {
        if (arc == nullptr)
            continue;
        const Geometry* line = arc->getLineString();
        const bool match =
            geometryFirst ? spatialRelation(query, line, pattern) : spatialRelation(line, query, pattern);
        if (match)
            arcs.push_back(arc);
    }
}

// ---- Incremental updates ------------------------------------------------------------------

bool TopologyArcFilter::updateInsertArc(const TopoArcVector& arcs)
{
    if (arcs.empty())
        return false;
    // The arcs get their places here, which the merge below needs: without a place, noteEntitySlot
    // and addCommonArc would record no slots and a later removal would leave the arcs in those
    // lists.
    addTopoArc(arcs);
    mergeEntityArcInfo(arcs, true);
    return true;
}

bool TopologyArcFilter::updateRemoveArc(const TopoArcVector& arcs)
{
    // False for an empty input and also when the filter holds no arcs afterwards. True says that
    // arcs remain, not that one of the given arcs was found.
    return removeArcs(arcs) == RemoveResult::Removed;
}

TopologyArcFilter::RemoveResult TopologyArcFilter::removeArcs(const TopoArcVector& arcs)
{
    if (arcs.empty())
        return RemoveResult::NothingGiven;
    // Only arcs the filter holds are taken out, each once: the pairs of a
    // stranger would take out ids that other arcs put there.
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        ArcPlace* place = m_places.find(arc->getSerial());
        if (place == nullptr)
            continue;
        removeArc(arc, *place);
        // Erased after removeArc, which still reads the slots through the reference. An arc given
        // twice finds no place the second time and is passed over.
        m_places.erase(arc->getSerial());
    }
    if (heldArcCount() == 0) {
        // Nothing is left to hand out.
        m_arcs.clear();
        m_arcHoles = 0;
        // Also discards the emptied entities and layers, which removeArc leaves in their maps.
        clearEntityInfo();
        return RemoveResult::Emptied;
    }
    // Checked once after the loop, so a removal of many arcs pays for one pass over the list at
    // most.
    if (wantsClosingUp(m_arcHoles, m_arcs.size()))
        closeUp(m_arcs, m_arcHoles, &ArcPlace::listSlots);
    if (wantsClosingUp(m_commonHoles, m_commonArcs.size()))
        closeUp(m_commonArcs, m_commonHoles, &ArcPlace::commonSlots);
    return RemoveResult::Removed;
}

void TopologyArcFilter::removeArc(TopoArc* arc, ArcPlace& place)
{
    for (const ArcSlot& slot : place.listSlots) {
        m_arcs[slot.slot] = nullptr;
        ++m_arcHoles;
        // Uses the rectangle noted at insertion, since the arc's present envelope may differ and
        // the index would then look in the wrong region.
        if (m_arcIndexFilled)
            m_arcIndex.removeRect(slot.min, slot.max, arc);
    }
    for (const EntitySlot& slot : place.entitySlots) {
        EntityArcs& entity = slot.entity->second;
        entity.arcs[slot.slot] = nullptr;
        ++entity.holes;
        // The list is cleared when its last held slot goes, so no later slot of this loop can
        // refer to it. The entity itself stays in the map, because m_entityOrder and the places
        // hold iterators to it.
        if (entity.holes == entity.arcs.size()) {
            entity.arcs.clear();
            entity.holes = 0;
            dropFromLayer(entity);
        }
    }
    // Closed up after the loop: a list closed up meanwhile would move the
    // slots still to be emptied.
    for (const EntitySlot& slot : place.entitySlots) {
        EntityArcs& entity = slot.entity->second;
        // An entity cleared above has zero holes and is passed over. Closing up renumbers slots of
        // other arcs; this arc's slots in the list are already null.
        if (wantsClosingUp(entity.holes, entity.arcs.size()))
            closeUpEntity(entity);
    }
    for (std::size_t slot : place.commonSlots) {
        m_commonArcs[slot] = nullptr;
        ++m_commonHoles;
    }
    auto keys = m_commonArcKeys.find(arc);
    if (keys != m_commonArcKeys.end()) {
        // The keys recorded by addCommonArc are used instead of reading the arc again, so the
        // counts balance even if its ids or the link flag have changed in the meantime.
        for (const LayerIdPair& pair : keys->second) {
            auto count = m_commonKeyCounts.find(packPair(pair));
            if (count != m_commonKeyCounts.end() && --count->second == 0)
                m_commonKeyCounts.erase(count);
        }
        m_commonArcKeys.erase(keys);
    }
}

void TopologyArcFilter::dropFromLayer(EntityArcs& entity)
{
    auto layer = m_layerIds.find(entity.layerId);
    if (layer == m_layerIds.end())
        return;
    LayerIds& ids = layer->second;
    // An entity gains one layer slot for each merge that met it, so there may be several to empty.
    for (std::size_t slot : entity.layerSlots) {
        ids.owners[slot] = m_entityArcs.end();
        ++ids.holes;
    }
    // With its slots forgotten, an entity that gains arcs again in a later merge is entered in the
    // layer afresh.
    entity.layerSlots.clear();
    if (wantsClosingUp(ids.holes, ids.ids.size()))
        closeUpLayer(ids);
}

bool TopologyArcFilter::updateUpdateArc(const TopoArcVector& arcs, const TopoArcVector& sources)
{
    // The lists are matched by position, so unequal lengths are refused before anything is
    // changed.
    if (arcs.size() != sources.size())
        return false;
    // Updating every arc of the filter empties it for a moment; the arcs are
    // inserted again all the same.
    if (removeArcs(arcs) == RemoveResult::NothingGiven)
        return false;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        // An arc without a source keeps its properties but is still taken out and inserted again.
        if (arcs[i] != nullptr && sources[i] != nullptr)
            arcs[i]->setProperty(sources[i], true, true);
    }
    // The entities are worked out from the arcs as they are now, so this must follow setProperty.
    // The whole list is inserted, including arcs the filter did not hold before, and updated arcs
    // move to the end of the arc list.
    return updateInsertArc(arcs);
}

} // namespace RefineKernel
} // namespace Vel
