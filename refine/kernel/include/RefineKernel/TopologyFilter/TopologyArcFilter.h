#ifndef VEL_REFINEKERNEL_TOPOLOGYARCFILTER_H
#define VEL_REFINEKERNEL_TOPOLOGYARCFILTER_H

// Index of topology arcs by the source features (entities) they come from.
//
// An entity is a source feature, the pair (id, layer id). An arc belongs to
// its own feature, to the features it shares its course with (common FIDs)
// and, when asked, to the features it was linked to (link FIDs); in name-id
// mode it belongs to its own name id and its shared name ids instead. The
// filter groups the arcs it is given into entities, lists the entity ids of
// every layer, keeps the arcs that several entities share, and searches the
// arcs by spatial relation to a query geometry.
//
// Entities are keyed by the pair (id, layer id) and enumerated in the byte
// order of their text "<id>+<layer id>" (10+1 comes before 2+1), compared
// without making the text. The filter never owns the
// arcs; they belong to the topology that made them, and an arc must be taken
// out (updateRemoveArc) before the topology deletes or changes it.
//
// Spatial operations are the codes of StoreCore::SpatialOperations: 0
// Contains, 1 Crosses, 2 Disjoint, 3 Equals, 4 Intersects, 5 Overlaps, 6
// Touches, 7 Within, 8 CoveredBy, 9 Inside, 10 EnvelopeIntersects. They are
// taken as plain ints so that callers may pass the enumerators directly.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge
namespace Algorithm {
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {

class TopologyArcFilter {
public:
    // (layer id, id): ordered by layer id, then id.
    typedef std::pair<int, int> LayerIdPair;
    typedef std::set<LayerIdPair> ArcIdentity;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<int> IntVector;

    // Entity ids from feature ids, link FIDs counted, layers kept.
    TopologyArcFilter();
    // A copy holds the same arcs and entity index and builds its own spatial
    // index; the two can be used and destroyed independently.
    TopologyArcFilter(const TopologyArcFilter& other);
    TopologyArcFilter& operator=(const TopologyArcFilter& other);
    virtual ~TopologyArcFilter();

    static TopologyArcFilter* create();
    // Deletes through the virtual destructor and nulls the pointer.
    static void destroy(TopologyArcFilter*& filter);

    // Empties the arc list, the spatial index, the entity and layer maps and
    // the common arcs; the identity flags stay.
    virtual void reset();
    // Deletes the filter itself.
    virtual void dispose();
    // Groups the added arcs into entities. Does nothing when the entity map
    // is already filled or there are no arcs: later changes go through the
    // update operations.
    virtual void buildEntityArcInfo();
    // Clears arcs, then appends the arcs whose line stands in the relation to
    // the query: query first when geometryFirst is set, the arc's line first
    // otherwise. Disjoint gives every arc whose line does not intersect the
    // query, arcs far from it included.
    virtual void searchTopoArcsWithGeo(const Geometries::Geometry* query, int operation, TopoArcVector& arcs,
                                       bool geometryFirst);
    // The same, keeping only the arcs of entity (id, layer id).
    virtual void searchTopoArcsWithGeo(const Geometries::Geometry* query, int operation, int id, int layerId,
                                       TopoArcVector& arcs, bool geometryFirst);
    // Clears arcs, then appends the arcs near the query (envelopes meet) whose
    // relation to it matches the nine-character DE-9IM pattern.
    virtual void searchTopoArcsWithPattern(const Geometries::Geometry* query, const char* pattern,
                                           TopoArcVector& arcs, bool geometryFirst);

    // ---- Identity settings (set them before the build) ----------------------

    void setIdentityWithNameID(bool value) { m_identityWithNameID = value; }
    bool getIdentityWithNameID() const { return m_identityWithNameID; }
    void setLinkIDInArcIdentityInfo(bool value) { m_linkIDInArcIdentityInfo = value; }
    bool getLinkIDInArcIdentityInfo() const { return m_linkIDInArcIdentityInfo; }
    // In name-id mode every layer id becomes 0: equal name ids of different
    // layers form one entity.
    void setIdentityWithNameIDRefLayerID(bool value) { m_identityWithNameIDRefLayerID = value; }
    bool getIdentityWithNameIDRefLayerID() const { return m_identityWithNameIDRefLayerID; }

    // ---- Arcs ----------------------------------------------------------------

    // Appends the arc and indexes its envelope; null is ignored.
    void addTopoArc(Algorithm::TopoArc* arc);
    // Appends the arcs in order and indexes their envelopes; nulls are left out.
    void addTopoArc(const TopoArcVector& arcs);
    const TopoArcVector& getTopoArcs() const;

    // ---- Entity queries --------------------------------------------------------

    std::uint64_t getEntityCount() const { return m_entityArcs.size(); }
    // The entity at that position in key order: its id and layer id, its arcs
    // appended to arcs. Nothing happens beyond the count.
    void getEntityInfo(std::uint64_t position, int& id, int& layerId, TopoArcVector& arcs) const;
    std::size_t getLayerCount() const { return m_layerIds.size(); }
    // The layer id at that position, ascending; -1 beyond the count.
    int getLayerID(std::size_t position) const;
    // The entity ids recorded for the layer; empty for an unknown layer. An id
    // appears once per build or insert batch that gave its entity arcs.
    IntVector getLayerArcIDs(int layerId) const;
    // Appends the arcs of entity (id, layer id); nothing when it is unknown.
    void searchTopoArcs(int id, int layerId, TopoArcVector& arcs) const;
    // Appends the arcs of every id of the layer's list, in list order.
    void searchTopoArcs(int layerId, TopoArcVector& arcs) const;
    // The arcs with a non-empty common-FID list.
    const TopoArcVector& getCommonArcs() const;
    // For a common arc, appends the id and layer id of each entity it belongs
    // to, in key order, to the two parallel lists; nothing for another arc.
    void getCommonArcInfos(const Algorithm::TopoArc* arc, IntVector& ids, IntVector& layerIds) const;
    // Whether entity (id, layer id) owns one of the common arcs.
    bool isCommonArc(int id, int layerId) const;

    // ---- Statics ---------------------------------------------------------------

    // The arc's own (layer id, id), its common FIDs and, with withLinks, its
    // link FIDs. An odd trailing list element is ignored; empty for null.
    static ArcIdentity getTopoArcInfo(const Algorithm::TopoArc* arc, bool withLinks);
    // The same pairs appended to the list, sorted and each once, after what
    // it holds (for callers that pack many arcs' identities into one list).
    static void appendTopoArcInfo(const Algorithm::TopoArc* arc, bool withLinks, std::vector<LayerIdPair>& pairs);
    // The arc's own (layer id, name id) and its shared name ids.
    static ArcIdentity getTopoArcNameIDInfo(const Algorithm::TopoArc* arc);
    // Appends, in input order, the non-null arcs whose feature identity holds
    // (layer id, id).
    static void filterTopoArcs(const TopoArcVector& arcs, int id, int layerId, TopoArcVector& out, bool withLinks);
    // Appends the non-null arcs whose own name id and layer id are the given
    // ones (shared names are not looked at).
    static void filterTopoArcsWithNameID(const TopoArcVector& arcs, int nameId, int layerId, TopoArcVector& out);
    // Appends the arc's feature identity, ascending by (layer id, id), as
    // parallel lists of ids and layer ids.
    static void searchArcEntityInfo(const Algorithm::TopoArc* arc, IntVector& ids, IntVector& layerIds,
                                    bool withLinks);
    // The same for the union of the identities of the arcs, each pair once.
    static void searchArcEntityInfo(const TopoArcVector& arcs, IntVector& ids, IntVector& layerIds, bool withLinks);
    // Whether a stands in the relation to b, by the GEOS predicates; false for
    // an unknown operation or a null geometry.
    static bool spatialRelation(const Geometries::Geometry* a, const Geometries::Geometry* b, int operation);
    // The same with a prepared first operand; Equals, Inside and
    // EnvelopeIntersects have no prepared test and give false.
    static bool spatialRelation(const GeosBridge::PreparedGeometry* a, const Geometries::Geometry* b, int operation);
    // Whether the DE-9IM matrix of a and b matches the pattern; false for a
    // null geometry or a pattern that is not exactly 9 characters long.
    static bool spatialRelation(const Geometries::Geometry* a, const Geometries::Geometry* b, const char* pattern);

    // ---- Incremental updates -----------------------------------------------------

    // Indexes new arcs and merges their entities into the maps; false for an
    // empty list.
    bool updateInsertArc(const TopoArcVector& arcs);
    // Takes the arcs out of the arc list, the spatial index and the entity,
    // layer and common structures (entities and layers stay, perhaps empty):
    // each arc's entries are looked up, so a removal costs what the arcs
    // removed hold, not what the filter holds. An entity's id leaves its
    // layer's list when its last arc goes. Arcs the filter does not hold
    // are passed over. False for an empty list or when no arc is left.
    bool updateRemoveArc(const TopoArcVector& arcs);
    // Removes the arcs, gives each the ids, attribute, flag and FID lists of
    // the source at the same position, and inserts them again. False when the
    // lists differ in size or the removal fails.
    bool updateUpdateArc(const TopoArcVector& arcs, const TopoArcVector& sources);

protected:
    // An entity's arcs, in the order they came; an arc that left leaves an
    // empty slot (null) until the list is closed up.
    struct EntityArcs {
        TopoArcVector arcs;
        std::size_t holes = 0;
        // The entity's layer, and the slots of its id in that layer's list.
        int layerId = 0;
        std::vector<std::size_t> layerSlots;
    };
    // An entity's key, and the byte order of its text "<id>+<layer id>":
    // the ids' decimal texts compare first, then the layer ids'.
    struct EntityKey {
        int id;
        int layerId;
    };
    struct EntityKeyTextLess {
        bool operator()(const EntityKey& a, const EntityKey& b) const;
    };
    typedef std::map<EntityKey, EntityArcs, EntityKeyTextLess> EntityArcMap;
    // A layer's entity ids in the order recorded, each slot with the entity
    // it names; a slot whose entity lost its last arc is empty (its owner
    // the entity map's end) until the list is closed up.
    struct LayerIds {
        IntVector ids;
        std::vector<EntityArcMap::iterator> owners;
        std::size_t holes = 0;
    };
    typedef std::map<int, LayerIds> LayerIdMap;

    // "<id>+<layer id>", the text form of an entity key.
    static std::string getArcIdentityInfo(int id, int layerId);
    // Splits a key at "+"; with exactly two decimal parts the outputs take
    // them, otherwise they are left alone.
    static void getArcIdentityInfo(const std::string& key, int& id, int& layerId);

    // The pairs that make the arc's entities under the current flags; the
    // layer-dropping flag applies only when dropLayers is set.
    ArcIdentity entityPairsOf(const Algorithm::TopoArc* arc, bool dropLayers) const;
    // The same pairs, ascending and distinct, into a reusable list.
    void entityPairsOf(const Algorithm::TopoArc* arc, bool dropLayers, std::vector<LayerIdPair>& pairs) const;
    // Merges the entities of the arcs into the entity map, the layer map and
    // the common structures.
    void mergeEntityArcInfo(const TopoArcVector& arcs, bool dropLayers);
    // Keeps the arcs of found that belong to entity (id, layer id) as the
    // entity form of the geometry search does.
    void keepEntityArcs(const TopoArcVector& found, int id, int layerId, TopoArcVector& arcs) const;
    bool entityMapEmpty() const { return m_entityArcs.empty(); }
    void clearEntityInfo();

private:
    // Where an arc held in the arc list stands in the filter's structures:
    // its slots in the arc list (with the rectangle it entered the index
    // under), in the entities' lists and in the common-arc list.
    struct ArcSlot {
        std::size_t slot;
        double min[2];
        double max[2];
    };
    struct EntitySlot {
        EntityArcMap::iterator entity;
        std::size_t slot;
    };
    // An arc's slots in one kind of list, in the order they were noted.
    // Nearly every arc stands once in a list: the first slot lives in the
    // place itself, and only an arc of several slots takes heap room (all
    // its slots then in the vector, the first copied there).
    template <class Slot>
    class PlaceSlots {
    public:
        Slot* begin() { return m_count <= 1 ? &m_first : m_more.data(); }
        Slot* end() { return begin() + m_count; }
        const Slot* begin() const { return m_count <= 1 ? &m_first : m_more.data(); }
        const Slot* end() const { return begin() + m_count; }
        std::size_t size() const { return m_count; }
        void push_back(const Slot& slot)
        {
            if (m_count == 0) {
                m_first = slot;
            } else {
                if (m_count == 1)
                    m_more.assign(1, m_first);
                m_more.push_back(slot);
            }
            ++m_count;
        }
        void clear()
        {
            m_count = 0;
            m_more.clear();
        }

    private:
        Slot m_first{};
        std::vector<Slot> m_more;
        std::size_t m_count = 0;
    };
    struct ArcPlace {
        PlaceSlots<ArcSlot> listSlots;
        PlaceSlots<EntitySlot> entitySlots;
        PlaceSlots<std::size_t> commonSlots;
    };
    // The places by the arcs' creation serials: an open-addressed table of
    // (serial, place number) over one dense list of places, so that a
    // filter of many arcs holds them in a few large blocks rather than a
    // heap block each. A place found stays where it is until the next
    // place is made or erased.
    class ArcPlaceTable {
    public:
        // Null when the serial has no place.
        ArcPlace* find(std::uint64_t serial);
        // The serial's place, made empty when it had none.
        ArcPlace& obtain(std::uint64_t serial);
        // Nothing when the serial has no place.
        void erase(std::uint64_t serial);
        void clear();
        // Room for count places without growing; grows at least twofold.
        void reserve(std::size_t count);
        std::size_t size() const { return m_places.size(); }
        std::vector<ArcPlace>& places() { return m_places; }

    private:
        struct Entry {
            std::uint64_t serial;
            std::size_t place;
        };
        static constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);
        std::size_t home(std::uint64_t serial) const;
        // The entry holding the serial, or the empty one where it would go.
        std::size_t probe(std::uint64_t serial) const;
        void rehash(std::size_t buckets);

        std::vector<Entry> m_entries;
        std::size_t m_shift = 64;
        std::vector<ArcPlace> m_places;
        std::vector<std::uint64_t> m_serials;
    };
    typedef ArcPlaceTable ArcPlaceMap;

    // Closes up a list with empty slots, keeping its order; moved (place,
    // old slot, new slot) notes each arc's new slot in its place.
    template <class Moved>
    void closeUpList(TopoArcVector& list, Moved moved) const;
    // closeUpList for a list whose slots the places keep in the member.
    template <class Slots>
    void closeUp(TopoArcVector& list, std::size_t& holes, Slots ArcPlace::*slots) const;
    void closeUpEntity(EntityArcs& entity);
    void closeUpLayer(LayerIds& layer);
    // Records the arc's slot in the entity's list, when the arc has a place.
    void noteEntitySlot(Algorithm::TopoArc* arc, EntityArcMap::iterator entity, std::size_t slot);
    void rebuildPlaces();
    std::size_t heldArcCount() const { return m_arcs.size() - m_arcHoles; }

    typedef Algorithm::RTree<Algorithm::TopoArc*, double, 2, double, 8, 4> TopoArcRTree;
    // For each common arc the pairs of its entities, ascending. Only looked
    // up, never walked.
    typedef std::unordered_map<const Algorithm::TopoArc*, std::vector<LayerIdPair> > CommonArcKeyMap;

    enum class RemoveResult { NothingGiven, Removed, Emptied };

    void copyFrom(const TopologyArcFilter& other);
    RemoveResult removeArcs(const TopoArcVector& arcs);
    // Takes one held arc out of every structure.
    void removeArc(Algorithm::TopoArc* arc, ArcPlace& place);
    // The entity lost its last arc: its id leaves its layer's list.
    void dropFromLayer(EntityArcs& entity);
    // Appends the arc to the list and enters it into the index, both noted
    // in its place: the removal finds the slot, and the entry under the
    // rectangle it went in under, whatever the arc's line has become since.
    void indexArc(Algorithm::TopoArc* arc);
    // Empties the spatial index; the next spatial search fills it again.
    void rebuildArcIndex();
    // The spatial index is filled on the first spatial search, from the list
    // in its order and under each slot's rectangle: most passes fill a filter
    // for its layer and entity lists alone and never search it by place.
    void fillArcIndex();
    void addCommonArc(Algorithm::TopoArc* arc);

    // The lists below that the const accessors hand out are closed up on
    // the way out (see closeUp): they and the places are mutable.
    mutable TopoArcVector m_arcs;
    mutable std::size_t m_arcHoles = 0;
    TopoArcRTree m_arcIndex;
    bool m_arcIndexFilled = false;
    EntityArcMap m_entityArcs;
    LayerIdMap m_layerIds;
    mutable TopoArcVector m_commonArcs;
    mutable std::size_t m_commonHoles = 0;
    mutable ArcPlaceMap m_places;
    CommonArcKeyMap m_commonArcKeys;
    // How many common arcs hold each key: isCommonArc without a scan.
    // Keyed by the pair packed into 64 bits, layer id high.
    std::unordered_map<std::uint64_t, std::size_t> m_commonKeyCounts;
    // Entity map positions for getEntityInfo, rebuilt when the map grew.
    mutable std::vector<EntityArcMap::const_iterator> m_entityOrder;
    bool m_identityWithNameID;
    bool m_linkIDInArcIdentityInfo;
    bool m_identityWithNameIDRefLayerID;
};

} // namespace RefineKernel
} // namespace Vel

#endif
