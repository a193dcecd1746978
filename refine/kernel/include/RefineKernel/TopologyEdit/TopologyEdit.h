#ifndef VEL_REFINEKERNEL_TOPOLOGYEDIT_H
#define VEL_REFINEKERNEL_TOPOLOGYEDIT_H

// Editing façade over a built topology: inserts, removes and modifies
// nodes, arcs, net polygons and island polygons through the topology's
// incremental updates. Every edit returns one TopoUpdateInfo; the caller
// completes the edit by passing it to Topology::updateArcPostProcess, which
// deletes what the record lists as removed, before the next edit that could
// meet the removed entities.
//
// An edit made of two updates (the modify operations) returns one joined
// record: everything either update removed, and as new what both made less
// what the second removed again (and what it deleted outright).
//
// The as-is flag: true, the given objects are used (geometries are handed
// over); false, copies are used and the given objects stay with the caller.
// The other flag joins arcs at the pseudo nodes an update leaves.
//
// Node insertion cuts the topology's arcs at the points (PointCutTopoArc,
// split tolerance 1e-8, fuzzy processing on): the record lists the arcs cut
// as removed, their pieces as new, and the faces the cuts replaced. Every
// piece keeps the identifiers and feature ids of the arc it was cut from.
//
// With no topology set every edit returns an empty record and changes
// nothing; points and lines handed over are still released. The topology
// is not owned.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class LineString;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
class TopoPolygon;
class NetPolygon;
class IslandPolygon;
} // namespace Algorithm

namespace RefineKernel {

class TopologyEdit {
public:
    typedef Algorithm::TopoUpdateInfo TopoUpdateInfo;
    typedef Geometries::GeoVectorT<Geometries::Point*> PointPtrVector;
    typedef Geometries::GeoVectorT<Geometries::Point> PointVector;
    typedef Geometries::GeoVectorT<Geometries::LineString*> LineStringVector;
    typedef Geometries::GeoVectorT<Geometries::Polygon*> PolygonVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> TopoNodeVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> NetPolygonVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::IslandPolygon*> IslandPolygonVector;

    static constexpr double kSplitTolerance = 1e-8;
    // Ratio of new arcs to arcs held above which an insertion rebuilds all faces.
    static constexpr double kRebuildRatio = 0.2;

    TopologyEdit() = default;
    TopologyEdit(const TopologyEdit&) = default;
    TopologyEdit& operator=(const TopologyEdit&) = default;
    ~TopologyEdit() = default;

    static TopologyEdit* create();
    // Deletes the object and nulls the pointer; null is left alone.
    static void destroy(TopologyEdit*& edit);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    // ---- Nodes ------------------------------------------------------------------

    // Cuts the arcs at the points; null entries are skipped. With as-is the
    // points are taken over (and released), else copied.
    TopoUpdateInfo updateInsertNode(PointPtrVector& points, bool asIs, bool deletePsudoNode);
    TopoUpdateInfo updateInsertNode(const PointVector& points, bool deletePsudoNode);
    // A null point cuts nothing.
    TopoUpdateInfo updateInsertNode(Geometries::Point* point, bool asIs, bool deletePsudoNode);
    TopoUpdateInfo updateInsertNode(const Geometries::Point& point, bool deletePsudoNode);
    // At the nodes' points (up to the first null node); the nodes are not
    // changed, and a point on an existing node adds no second node there.
    TopoUpdateInfo updateInsertNode(TopoNodeVector& nodes, bool asIs, bool deletePsudoNode);
    TopoUpdateInfo updateInsertNode(Algorithm::TopoNode* node, bool asIs, bool deletePsudoNode);
    // Removes every arc incident to the nodes (null nodes are skipped).
    TopoUpdateInfo updateRemoveNode(TopoNodeVector& nodes, bool deletePsudoNode);
    TopoUpdateInfo updateRemoveNode(Algorithm::TopoNode* node, bool deletePsudoNode);
    // Removes the nodes (flag as the pseudo-node flag), then inserts nodes at
    // the points (flag as the as-is flag, pseudo nodes kept).
    TopoUpdateInfo updateModifyNode(TopoNodeVector& nodes, PointPtrVector& points, bool flag);
    TopoUpdateInfo updateModifyNode(Algorithm::TopoNode* node, Geometries::Point* point, bool flag);

    // ---- Arcs -------------------------------------------------------------------

    // An arc of each line (null lines and lines of fewer than two points are
    // skipped; handed-over ones are released).
    TopoUpdateInfo updateInsertArc(LineStringVector& lines, bool asIs, bool deletePsudoNode);
    // The arcs themselves with as-is, else copies of the non-null arcs with
    // no node or face links; the caller's arcs stay untouched.
    TopoUpdateInfo updateInsertArc(TopoArcVector& arcs, bool asIs, bool deletePsudoNode);
    TopoUpdateInfo updateInsertArc(Geometries::LineString* line, bool asIs, bool deletePsudoNode);
    TopoUpdateInfo updateInsertArc(Algorithm::TopoArc* arc, bool asIs, bool deletePsudoNode);
    TopoUpdateInfo updateRemoveArc(TopoArcVector& arcs, bool deletePsudoNode);
    TopoUpdateInfo updateRemoveArc(Algorithm::TopoArc* arc, bool deletePsudoNode);
    // Removes the topology's arcs, then inserts the lines (as-is applies to
    // the lines only).
    TopoUpdateInfo updateModifyArc(TopoArcVector& arcs, LineStringVector& lines, bool asIs, bool deletePsudoNode);
    TopoUpdateInfo updateModifyArc(Algorithm::TopoArc* arc, Geometries::LineString* line, bool asIs,
                                   bool deletePsudoNode);

    // ---- Net polygons -----------------------------------------------------------

    // The rings of every non-null polygon (copies) as arcs, in one update.
    TopoUpdateInfo updateInsertNetPolygon(PolygonVector& polygons, bool deletePsudoNode);
    TopoUpdateInfo updateInsertNetPolygon(Geometries::Polygon* polygon, bool deletePsudoNode);
    // Copies of the boundary arcs of every non-null face, with their
    // properties and without sides, in one update.
    TopoUpdateInfo updateInsertNetPolygon(NetPolygonVector& polygons, bool deletePsudoNode);
    TopoUpdateInfo updateInsertNetPolygon(Algorithm::NetPolygon* polygon, bool deletePsudoNode);
    // Removes the boundary arcs of every non-null face.
    TopoUpdateInfo updateRemoveNetPolygon(NetPolygonVector& polygons, bool deletePsudoNode);
    TopoUpdateInfo updateRemoveNetPolygon(Algorithm::NetPolygon* polygon, bool deletePsudoNode);
    // Removes the faces, then inserts copies of the polygons.
    TopoUpdateInfo updateModifyNetPolygon(NetPolygonVector& polygons, PolygonVector& geometries,
                                          bool deletePsudoNode);
    TopoUpdateInfo updateModifyNetPolygon(Algorithm::NetPolygon* polygon, Geometries::Polygon* geometry,
                                          bool deletePsudoNode);

    // ---- Island polygons (as the net-polygon forms) -----------------------------

    TopoUpdateInfo updateInsertIslandPolygon(PolygonVector& polygons, bool deletePsudoNode);
    TopoUpdateInfo updateInsertIslandPolygon(Geometries::Polygon* polygon, bool deletePsudoNode);
    TopoUpdateInfo updateInsertIslandPolygon(IslandPolygonVector& islands, bool deletePsudoNode);
    TopoUpdateInfo updateInsertIslandPolygon(Algorithm::IslandPolygon* island, bool deletePsudoNode);
    TopoUpdateInfo updateRemoveIslandPolygon(IslandPolygonVector& islands, bool deletePsudoNode);
    TopoUpdateInfo updateRemoveIslandPolygon(Algorithm::IslandPolygon* island, bool deletePsudoNode);
    TopoUpdateInfo updateModifyIslandPolygon(IslandPolygonVector& islands, PolygonVector& geometries,
                                             bool deletePsudoNode);
    TopoUpdateInfo updateModifyIslandPolygon(Algorithm::IslandPolygon* island, Geometries::Polygon* geometry,
                                             bool deletePsudoNode);

private:
    template <class Fill>
    TopoUpdateInfo cutAtPoints(bool deletePsudoNode, Fill fill);
    TopoUpdateInfo insertPolygonRings(const PolygonVector& polygons, bool deletePsudoNode);
    TopoUpdateInfo insertFaceArcs(const Algorithm::AlgorithmVectorT<Algorithm::TopoPolygon*>& faces,
                                  bool deletePsudoNode);
    TopoUpdateInfo removeFaceArcs(const Algorithm::AlgorithmVectorT<Algorithm::TopoPolygon*>& faces,
                                  bool deletePsudoNode);
    // Removes the faces' arcs, then inserts the rings of the polygons, as
    // one joined record.
    TopoUpdateInfo replaceFaces(const Algorithm::AlgorithmVectorT<Algorithm::TopoPolygon*>& faces,
                                const PolygonVector& geometries, bool deletePsudoNode);

    Algorithm::Topology* m_topology = nullptr;
};

} // namespace RefineKernel
} // namespace Vel

#endif
