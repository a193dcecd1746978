#pragma once

// Annexing of net polygons: one net polygon of a planar topology swallows
// neighbouring net polygons. The arcs between them are removed through the
// topology's incremental update, and the entity (source feature id and
// layer id) that the remaining arcs of the swallowed polygons carry is
// rewritten to the annexing polygon's entity, so that the merged polygon is
// still recognised as the annexing feature.
//
// The object only points into the caller's topology; after annex the
// polygons it names are gone, so reset it before the next annexation.

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {
class NetPolygon;
class TopoArc;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class PolygonAnnex {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> NetPolygonList;

    PolygonAnnex() = default;
    virtual ~PolygonAnnex() = default;

    static PolygonAnnex* create();
    static void destroy(PolygonAnnex*& annex);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setAnnexNetPolygon(Algorithm::NetPolygon* polygon) { m_annexPolygon = polygon; }
    // Null is ignored.
    void addAnnexedNetPolygon(Algorithm::NetPolygon* polygon);
    // False without topology, annex polygon or annexed polygons, and when
    // they share no arc (nothing changes then).
    bool annex();
    // Forgets the polygons; the topology stays.
    void reset();

    // Every arc of a's own arcs (islands not included) between a and b.
    static void getNetPolygonSharedArcs(Algorithm::NetPolygon* a, Algorithm::NetPolygon* b, ArcList& arcs);
    // The shared arcs of a with each listed polygon that is a neighbour of
    // a (see getNetPolygonSharedArcs with neighbours), in list order.
    static void getNetPolygonSharedArcs(Algorithm::NetPolygon* a, const NetPolygonList& polygons, ArcList& arcs);
    // The neighbours of a, each with the arcs a shares with it: only
    // neighbours with at least one shared arc whose shared-source list is
    // not empty are listed.
    static void getNetPolygonSharedArcs(Algorithm::NetPolygon* a, NetPolygonList& neighbours,
                                        Algorithm::AlgorithmVectorT<ArcList>& arcLists);
    // For each listed polygon, every own arc with both sides in the list (an
    // arc between two listed polygons is appended twice).
    static void getNetPolygonSharedArcs(const NetPolygonList& polygons, ArcList& arcs);
    // a's own arcs followed by the arcs of its islands.
    static void getNetPolygonArcs(Algorithm::NetPolygon* a, ArcList& arcs);
    // When the arc's own id and layer are the old pair they become the new
    // pair; every (layer, id) entry equal to (old layer, old id) of its
    // shared-source and linked-feature lists becomes (new layer, new id).
    static void replaceArcEntityInfo(Algorithm::TopoArc* arc, int oldId, int oldLayer, int newId, int newLayer);
    // Rewrites b's entity to a's on every arc of b (islands included) not
    // among the shared arcs; nothing when either entity is unknown.
    static void replaceNoSharedEntityInfo(Algorithm::NetPolygon* a, Algorithm::NetPolygon* b,
                                          const ArcList& sharedArcs);
    // The same with the new entity given; only b's must be known.
    static void replaceNoSharedEntityInfo(int newId, int newLayer, Algorithm::NetPolygon* b,
                                          const ArcList& sharedArcs);

private:
    bool annexSingle();
    bool annexMultiple();

    Algorithm::Topology* m_topology = nullptr;
    Algorithm::NetPolygon* m_annexPolygon = nullptr;
    NetPolygonList m_annexedPolygons;
};

} // namespace CartoKernel
} // namespace Vel
