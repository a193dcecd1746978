#ifndef VEL_REFINEKERNEL_NETPOLYGONFILTER_H
#define VEL_REFINEKERNEL_NETPOLYGONFILTER_H

// Tells which source features (entities, pairs (id, layer id)) the polygons
// of a topology were made from. A net polygon has no feature ids of its own:
// its owner is the feature shared by every arc around it (for a polygon
// bounded by one shared arc, around its islands too), and a second owner is
// looked for beside the first. The filter keeps three views of the result:
// each polygon's owners (at most two, primary first), each entity's
// polygons, and each boundary arc's feature identity (link FIDs counted).
//
// Neither the polygons nor the topology are owned; they must stay alive and
// unchanged while the filter is used. Spatial operations are the codes of
// StoreCore::SpatialOperations, as for TopologyArcFilter.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoArc;
class TopoPolygon;
class NetPolygon;
} // namespace Algorithm

namespace RefineKernel {

class NetPolygonFilter {
public:
    // (layer id, id): ordered by layer id, then id.
    typedef std::pair<int, int> LayerIdPair;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoPolygon*> TopoPolygonVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> NetPolygonVector;
    typedef Algorithm::AlgorithmVectorT<int> IntVector;

    // Polygon owners recorded, entity and layer maps not built.
    NetPolygonFilter();
    // A copy holds the same polygons and results and builds its own spatial
    // index; the two can be used and destroyed independently.
    NetPolygonFilter(const NetPolygonFilter& other);
    NetPolygonFilter& operator=(const NetPolygonFilter& other);
    virtual ~NetPolygonFilter();

    static NetPolygonFilter* create();
    // Deletes through the virtual destructor and nulls the pointer.
    static void destroy(NetPolygonFilter*& filter);

    // Unbinds the topology and empties the polygon list, the spatial index and
    // every map; the flags stay.
    virtual void reset();

    // Build the entity map and the layer map (entity -> polygons).
    void setBuildEntityTopoPolygonInfo(bool value) { m_buildEntityTopoPolygonInfo = value; }
    // Build the polygon map (polygon -> owners).
    void setBuildTopoPolygonEntityInfo(bool value) { m_buildTopoPolygonEntityInfo = value; }

    // Binds the topology (not owned); a non-null one replaces the polygon
    // list by its net polygons, without filling the spatial index.
    void setTopology(Algorithm::Topology* topology);
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Appends the polygon and indexes its envelope; null is ignored.
    void addTopoPolygon(Algorithm::TopoPolygon* polygon);
    // Appends the polygons in order and indexes them; nulls are left out.
    void addTopoPolygon(const TopoPolygonVector& polygons);
    void addTopoPolygon(const NetPolygonVector& polygons);

    // Classifies the polygon list once; a second call does nothing until
    // reset.
    void buildEntityInfo();

    // The size of the entity map when it is built, else of the polygon map
    // when that is built, else of the arc map. Zero means "not built yet".
    std::uint64_t getEntityCount() const;
    // The entity at that position, ascending by (layer id, id): its id, layer
    // id, and polygons replacing the content of the output. Nothing happens
    // beyond the entity map's size.
    void getEntityInfo(std::uint64_t position, int& id, int& layerId, TopoPolygonVector& polygons) const;
    // Appends the polygons of entity (id, layer id).
    void searchEntityInfo(int id, int layerId, TopoPolygonVector& polygons) const;
    // Appends the polygons of every id of the layer's list, in list order.
    void searchEntityInfo(int layerId, TopoPolygonVector& polygons) const;
    // Clears out, then writes the polygon's owners as (id, layer id) pairs,
    // primary first; false when it has none recorded.
    bool searchEntityInfo(const Algorithm::TopoPolygon* polygon, IntVector& out) const;
    // Clears out, then writes as (id, layer id) pairs, ascending by (layer id,
    // id), every entity of any of the polygon's arcs; false only for a null
    // polygon or one without arcs.
    bool searchPossibleEntityInfo(const Algorithm::TopoPolygon* polygon, IntVector& out) const;
    // Clears out, then writes the arc's identity as (id, layer id) pairs,
    // ascending by (layer id, id); false when the arc is unknown or has none.
    bool searchTopoArcEntityInfo(const Algorithm::TopoArc* arc, IntVector& out) const;
    std::size_t getLayerCount() const { return m_layerIds.size(); }
    // Ascending; -1 beyond the count.
    int getLayerID(std::size_t position) const;
    IntVector getLayerEntityIDs(int layerId) const;

    // Clears out, then appends the indexed polygons (those added with
    // addTopoPolygon) that stand in the relation to the query: the polygon
    // with its islands as holes when withIslands is set, its outer ring
    // otherwise. Needs a bound topology; empty without one.
    void searchNetPolygons(const Geometries::Geometry* query, int operation, TopoPolygonVector& polygons,
                           bool withIslands, bool geometryFirst);

private:
    typedef Algorithm::RTree<Algorithm::TopoPolygon*, double, 2, double, 8, 4> TopoPolygonRTree;
    typedef std::map<LayerIdPair, TopoPolygonVector> EntityPolygonMap;

    // An arc's identity: its pairs, sorted and each once, as a run of the
    // packed pair list. A null begin means the arc is not in the arc map.
    struct Identity {
        const LayerIdPair* first = nullptr;
        const LayerIdPair* last = nullptr;
        bool known() const { return first != nullptr; }
        std::size_t size() const { return static_cast<std::size_t>(last - first); }
        bool empty() const { return first == last; }
        const LayerIdPair* begin() const { return first; }
        const LayerIdPair* end() const { return last; }
        const LayerIdPair& front() const { return *first; }
    };
    // A slot of the arc map (open addressing, linear probing): the arc and
    // its run in m_arcPairs. A null arc marks an empty slot.
    struct ArcSlot {
        const Algorithm::TopoArc* arc;
        std::uint32_t first;
        std::uint32_t count;
    };
    // A slot of the polygon map: the polygon and its owners as (id, layer
    // id), primary first, at most two. A null polygon marks an empty slot.
    struct OwnerSlot {
        const Algorithm::TopoPolygon* polygon;
        int count;
        std::pair<int, int> owners[2];
    };

    void copyFrom(const NetPolygonFilter& other);
    void indexPolygon(Algorithm::TopoPolygon* polygon);
    // Puts the polygons added since the last search into the index.
    void updatePolygonIndex();
    void addNetPolygonInfo(Algorithm::TopoPolygon* polygon, int id, int layerId);
    bool searchNetPolygonEntityInfo(const Algorithm::TopoPolygon* polygon, int& id, int& layerId) const;
    bool searchNetPolygonEntityInfo1(const Algorithm::TopoPolygon* polygon, int id, int layerId, int& otherId,
                                     int& otherLayerId) const;
    void buildArcMap();
    void buildPolygonOwners();
    void buildLayerMap();
    Identity identityOf(const Algorithm::TopoArc* arc) const;
    // Null when the polygon has no slot.
    const OwnerSlot* ownersOf(const Algorithm::TopoPolygon* polygon) const;

    Algorithm::Topology* m_topology;
    TopoPolygonVector m_polygons;
    TopoPolygonRTree m_polygonIndex;
    // A polygon of the spatial index with its envelope when it was added.
    struct IndexedPolygon {
        Algorithm::TopoPolygon* polygon;
        double min[2];
        double max[2];
    };
    // The polygons of the spatial index, in the order they were added; the
    // first m_polygonsInIndex of them are in the tree.
    std::vector<IndexedPolygon> m_indexedPolygons;
    std::size_t m_polygonsInIndex = 0;
    EntityPolygonMap m_entityPolygons;
    std::map<int, IntVector> m_layerIds;
    // Arc and polygon maps: flat tables whose sizes are powers of two (or
    // zero), so that building, looking up and dropping them touches a few
    // arrays instead of a node and a list per arc or polygon.
    std::vector<ArcSlot> m_arcSlots;
    std::vector<LayerIdPair> m_arcPairs;
    std::size_t m_arcCount = 0;
    std::vector<OwnerSlot> m_ownerSlots;
    std::size_t m_ownerCount = 0;
    // Entity map positions for getEntityInfo, set by the build.
    std::vector<EntityPolygonMap::const_iterator> m_entityOrder;
    bool m_buildEntityTopoPolygonInfo;
    bool m_buildTopoPolygonEntityInfo;
};

} // namespace RefineKernel
} // namespace Vel

#endif
