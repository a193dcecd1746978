#pragma once

// Turns topology back into feature geometry: a polygon or multi-polygon
// rebuilt from the valid faces of a topology (or of a small topology cloned
// from the arcs of one source feature), or a line string or multi-line
// string chained from arcs end to end. The chaining is also offered as
// static functions over plain geometries and over any list of arcs.
//
// The class also carries the static searches that tell which source
// feature a face, an arc or a set of arcs stands for. A source feature is
// the entity key (layer id, feature id), ordered by layer id first; an arc
// stands for its own key and every key of its common and link FIDs.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/Polygon.h>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

class NetPolygon;
class TopoArc;
class TopoNode;
class TopoPolygon;
class Topology;
class TopologyStandardize;

class TopologyEntityBuild {
public:
    // (layer id, feature id), or (layer id, name id) for names.
    typedef std::pair<int, int> EntityKey;
    typedef std::set<EntityKey> EntityInfo;

    TopologyEntityBuild();
    // A copy takes the flags, the topology pointer and the origin arcs, and
    // makes its own standardizer and entities when it builds.
    TopologyEntityBuild(const TopologyEntityBuild& other);
    TopologyEntityBuild& operator=(const TopologyEntityBuild& other);
    virtual ~TopologyEntityBuild();

    static TopologyEntityBuild* create();
    static void destroy(TopologyEntityBuild*& builder);

    // Resets the standardizer, clears the topology and origin arcs and
    // releases the built entities; the flags stay.
    virtual void reset();

    void setTopology(Topology* topology) { m_topology = topology; }
    Topology* getTopology() const { return m_topology; }
    // A copy of the list; the arcs are not owned.
    void setOriginTopoArcs(const AlgorithmVectorT<TopoArc*>& arcs) { m_originArcs = arcs; }
    void setPolyEntity(bool value) { m_polyEntity = value; }
    bool getPolyEntity() const { return m_polyEntity; }
    void setIncludeHierarchy(bool value) { m_includeHierarchy = value; }
    bool getIncludeHierarchy() const { return m_includeHierarchy; }
    void setCheckValidHierarchy(bool value) { m_checkValidHierarchy = value; }
    bool getCheckValidHierarchy() const { return m_checkValidHierarchy; }
    void setOutHierarchy(bool value) { m_outHierarchy = value; }
    bool getOutHierarchy() const { return m_outHierarchy; }
    // Whether a polygon entity takes the faces' own polygons instead of
    // copies (off by default). Only for a topology that is destroyed after
    // the build and not read in between: its faces are left without their
    // cached polygons.
    void setTakeFacePolygons(bool value) { m_takeFacePolygons = value; }
    bool getTakeFacePolygons() const { return m_takeFacePolygons; }

    // Builds polygons from the faces (poly entity) or lines from the arcs of
    // the topology, or else of the origin arcs. What an earlier build left
    // is released first.
    void buildEntity();
    // Owned by the object.
    Geometries::Geometry* getEntity() const { return m_entity.get(); }
    // The polygons of one hierarchy level (owned); null beyond the levels.
    Geometries::Geometry* getHierarchyEntity(std::uint64_t index) const;
    std::uint64_t getHierarchyEntityCount() const { return m_hierarchyEntities.size(); }

    // ---- Statics over geometries and arc lists ------------------------------

    // A topology of the geometries built with the step flags; null for an
    // empty list. The caller owns it.
    static Topology* buildTopology(const Geometries::GeoVectorT<const Geometries::Geometry*>& geometries,
                                   double fuzzyTolerance, double intersectionEpsilon, std::uint16_t flags,
                                   std::uint8_t linkArcStyle);
    static Topology* buildTopology(const Geometries::GeoVectorT<Geometries::Geometry*>& geometries,
                                   double fuzzyTolerance, double intersectionEpsilon, std::uint16_t flags,
                                   std::uint8_t linkArcStyle);
    // Chains the lines into one geometry (the caller owns it; null for none).
    static void linkTopoArcs(const Geometries::GeoVectorT<const Geometries::Geometry*>& geometries, double tolerance,
                             Geometries::Geometry*& out);
    static void linkTopoArcs(const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, double tolerance,
                             Geometries::Geometry*& out);
    // Chains arcs of a topology end to end from their end nodes; heads gets
    // the arc that starts each line. With restrict only the given arcs are
    // walked.
    static void linkTopoArcs(const AlgorithmVectorT<TopoArc*>& arcs, Geometries::Geometry*& out,
                             AlgorithmVectorT<TopoArc*>& heads, bool restrict);
    static void linkTopoArcs(const AlgorithmVectorT<TopoArc*>& arcs, const AlgorithmVectorT<TopoNode*>& nodes,
                             Geometries::Geometry*& out, AlgorithmVectorT<TopoArc*>& heads, bool restrict);

    // ---- Source entities of arcs and faces ----------------------------------
    // Outputs are appended to; feature (or name) ids and layer ids go to
    // parallel lists. Entity searches write (-1, -1) when nothing is found.

    // The smallest key held by every arc.
    static bool searchArcsEntityInfo(const AlgorithmVectorT<TopoArc*>& arcs, int& featureId, int& layerId);
    // The smallest key other than (layerId, featureId) held by every arc;
    // false when the first arc does not hold that key.
    static bool searchArcsEntityInfo1(const AlgorithmVectorT<TopoArc*>& arcs, int featureId, int layerId,
                                      int& otherFeatureId, int& otherLayerId);
    static bool searchArcsEntityInfo2(const AlgorithmVectorT<TopoArc*>& arcs, int& featureId, int& layerId,
                                      int& secondFeatureId, int& secondLayerId);
    // Every key held by every arc, in key order.
    static bool searchArcsEntityInfos(const AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<int>& featureIds,
                                      AlgorithmVectorT<int>& layerIds);
    // Every key of any arc with the share of the arcs that hold it, largest
    // share first (equal shares in key order).
    static bool searchArcsEntityInfos(const AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<int>& featureIds,
                                      AlgorithmVectorT<int>& layerIds, AlgorithmVectorT<double>& shares);
    static bool findArcsEntityInfo(const AlgorithmVectorT<TopoArc*>& arcs, int featureId, int layerId);
    // The union of the keys of all arcs, in key order.
    static void searchArcsPossibleEntityInfo(const AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<int>& featureIds,
                                             AlgorithmVectorT<int>& layerIds);

    // A face bounded by a single arc that other features share also counts
    // the arcs of its islands.
    static bool searchNetPolygonEntityInfo(const NetPolygon* polygon, int& featureId, int& layerId);
    static bool searchNetPolygonEntityInfo1(const NetPolygon* polygon, int featureId, int layerId,
                                            int& otherFeatureId, int& otherLayerId);
    static bool searchNetPolygonEntityInfo2(const NetPolygon* polygon, int& featureId, int& layerId,
                                            int& secondFeatureId, int& secondLayerId);
    static bool findNetPolygonEntityInfo(const NetPolygon* polygon, int featureId, int layerId);
    static void searchPossibleTopoPolygonEntityInfo(const TopoPolygon* polygon, AlgorithmVectorT<int>& featureIds,
                                                    AlgorithmVectorT<int>& layerIds);

    static EntityInfo getTopoArcInfo(const TopoArc* arc);
    static EntityInfo getTopoArcNameIDInfo(const TopoArc* arc);
    static void searchArcEntityInfo(const TopoArc* arc, AlgorithmVectorT<int>& featureIds,
                                    AlgorithmVectorT<int>& layerIds);
    static void searchArcEntityNameInfo(const TopoArc* arc, AlgorithmVectorT<int>& nameIds,
                                        AlgorithmVectorT<int>& layerIds);
    // Whether the arc's own layer id or one in its common FIDs (and, with
    // withLink, its link FIDs) is greater than, less than or equal to layerId.
    static bool hasMoreLayerID(const TopoArc* arc, int layerId, bool withLink);
    static bool hasLessLayerID(const TopoArc* arc, int layerId, bool withLink);
    static bool hasTargetLayerID(const TopoArc* arc, int layerId, bool withLink);

private:
    template <class List>
    static Topology* buildTopologyOf(const List& geometries, double fuzzyTolerance, double intersectionEpsilon,
                                     std::uint16_t flags, std::uint8_t linkArcStyle);
    template <class List>
    static void linkGeometries(const List& geometries, double tolerance, Geometries::Geometry*& out);
    static bool commonEntity(const std::vector<const TopoArc*>& arcs, const EntityKey* skip, EntityKey& key);

    void releaseEntities();
    void prepareStandardizer();
    // takeFacePolygons: the faces' own polygons go into the entity (the
    // topology is destroyed after the build) instead of copies.
    void buildPolygonEntity(bool takeFacePolygons);
    void buildHierarchyEntities();
    // Clones of the faces' polygons with islands (or, with take, the faces'
    // own, taken from them), without faces of area 0 and holes of area 0.
    static std::vector<Geometries::Polygon*> polygonsOf(const AlgorithmVectorT<NetPolygon*>& faces,
                                                        bool take = false);
    // One polygon, a multi-polygon of several, or null for none.
    static Geometries::Geometry* collect(const std::vector<Geometries::Polygon*>& polygons);

    struct StandardizerRelease {
        void operator()(TopologyStandardize* standardizer) const;
    };

    std::unique_ptr<TopologyStandardize, StandardizerRelease> m_standardizer;
    Topology* m_topology;
    bool m_polyEntity;
    bool m_includeHierarchy;
    bool m_checkValidHierarchy;
    bool m_outHierarchy;
    bool m_takeFacePolygons = false;
    OwnedGeometry<Geometries::Geometry> m_entity;
    AlgorithmVectorT<TopoArc*> m_originArcs;
    std::vector<OwnedGeometry<Geometries::Geometry> > m_hierarchyEntities;
};

} // namespace Algorithm
} // namespace Vel
