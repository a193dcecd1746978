#ifndef VEL_REFINEKERNEL_CROSSROADREPAIR_H
#define VEL_REFINEKERNEL_CROSSROADREPAIR_H

// Repairs attachment polygons at wall junctions: an attachment polygon that
// holds one junction of wall lines, two or more of whose walls run into
// buildings, is cut back along a chord wherever a wall leaves it without
// reaching a building.
//
// The caller registers one overlap group (geometries with their IDs,
// neighbour lists, the wall, building and attachment layers), runs process,
// reads the results and clears. The attachment polygons are the caller's:
// the repair edits them in place and reports them.
//
// The geometry helpers of the repair, each usable alone:
//   cacRingCrossPoint  where a wall line leaves the attachment polygon;
//   cacSpokeBisectorPoint  a probe point between two spokes of a junction;
//   chainArcsToLine    the lines of connected arcs chained into one line;
//   cutPolygonAtCross  an attachment polygon cut back along the chord
//                      between two points of its ring, keeping the stretch
//                      without the cross point.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <RefineKernel/LinkBuilding/LinkInputModel.h>

#include <set>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Point;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class NetPolygon;
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class CrossRoadRepair {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;

    CrossRoadRepair();
    ~CrossRoadRepair();
    // Copies take the containers and parameters; each object builds its own
    // working topologies.
    CrossRoadRepair(const CrossRoadRepair& other);
    CrossRoadRepair& operator=(const CrossRoadRepair& other);

    static CrossRoadRepair* create();
    static void destroy(CrossRoadRepair*& repair);

    // A null geometry is ignored; a geometry registered again takes the new
    // IDs and keeps its place.
    void addGeometry(Geometries::Geometry* geometry, int featureId, int layerId);
    void addGeometrySpatialInfo(const Geometries::Geometry* geometry,
                                const LinkInputModel::GeometryList& neighbours);
    void addWallLayerID(int layerId) { m_input.addWallLayerID(layerId); }
    void addBuildingLayerID(int layerId) { m_input.addBuildingLayerID(layerId); }
    void addAttachmentLayerID(int layerId) { m_input.addAttachmentLayerID(layerId); }

    // Radians below a straight angle within which a neighbouring spoke
    // counts as running straight on.
    void setLinkAngleEpsilon(double value) { m_linkAngleEpsilon = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // Stored and copied; the repair does not depend on it.
    void setLinkMode(unsigned char mode) { m_linkMode = mode; }
    double getLinkAngleEpsilon() const { return m_linkAngleEpsilon; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    unsigned char getLinkMode() const { return m_linkMode; }
    const LinkInputModel& getInput() const { return m_input; }

    // Repairs every registered attachment polygon; false when nothing is
    // registered.
    bool process();

    // The attachment polygons that went into a repair (edited or not), in
    // processing order.
    std::size_t getResGeometryCount() const { return m_results.size(); }
    // False for an index out of range (outputs untouched).
    bool getResGeometry(std::size_t index, Geometries::Geometry*& geometry, int& featureId, int& layerId) const;

    // Forgets the input and results and drops both working topologies.
    void clear();
    void reset() { clear(); }

    // Fills the wall topology (link false: the walls, cleaned) or the link
    // topology (link true: walls, buildings and the geometry, with faces),
    // made when missing. False for a null geometry.
    bool buildTopo(Geometries::Geometry* geometry, int layerId, int featureId, const LinkGeometryList& walls,
                   const LinkGeometryList& buildings, bool link);
    Algorithm::Topology* getWallTopology() const { return m_wallTopology; }
    Algorithm::Topology* getLinkTopology() const { return m_linkTopology; }

    // The first face of the topology holding the probe point, and there the
    // point the repair cuts to: the far node of the first arc shared by a
    // building and an attachment, from an end of four spokes. Without one,
    // the face's wall arcs chained into wallLine (false when the face has
    // none or only wall arcs).
    static bool findFaceLinkTarget(const Geometries::Point& probe, Algorithm::Topology* topology,
                                   Algorithm::NetPolygon*& face, Geometries::Point& result,
                                   Geometries::LineString*& wallLine, const std::set<int>& wallLayers,
                                   const std::set<int>& buildingLayers, const std::set<int>& attachmentLayers);

    // Of the line's part inside the polygon (one line string, else false),
    // the end nearer the polygon's exterior ring (the last end on a tie).
    static bool cacRingCrossPoint(const Geometries::LineString* line, const Geometries::Polygon* polygon,
                                  Geometries::Point& point);
    // The point at the distance from the node towards the midpoint of the
    // two arcs' vertices next to the node.
    static Geometries::Point cacSpokeBisectorPoint(const Algorithm::TopoArc* a, const Algorithm::TopoNode* node,
                                                   const Algorithm::TopoArc* b, double distance);

    // Chains the arcs' lines into the line (made when null, emptied first):
    // one arc gives its vertices; more are walked depth-first from node to
    // node, each arc appended from the node it is reached at. False when
    // the arcs are not all connected (the partial line stays) or none given.
    static bool chainArcsToLine(Geometries::LineString*& line, const ArcList& arcs);

    // Cuts the polygon's exterior ring back to the stretch between the ring
    // points nearest p1 and p2 that does not hold the point nearest the
    // cross point, closed by the chord between them. The three points are
    // put into the ring (within tolerance of a segment; a point within
    // squaredTolerance of a vertex is that vertex). A ring that would have
    // fewer than four vertices is not taken: the polygon keeps its ring,
    // with the points put in.
    static void cutPolygonAtCross(Geometries::Polygon* polygon, const Geometries::Point& p1,
                                  const Geometries::Point& p2, const Geometries::Point& cross, double tolerance,
                                  double squaredTolerance);

private:
    // The registered neighbours of the geometry in the role's layers.
    bool filterTargetGeos(const Geometries::Geometry* geometry, LinkGeometryList& targets, int role) const
    {
        return m_input.filterTargetGeos(geometry, targets, role);
    }
    void repairAttachment(const LinkGeometryEntry& attachment);

    LinkInputModel m_input;
    LinkGeometryList m_results;
    Algorithm::Topology* m_wallTopology = nullptr;
    Algorithm::Topology* m_linkTopology = nullptr;
    double m_linkAngleEpsilon = 0.0;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-6;
    double m_redundancyVertexTolerance = 0.001;
    unsigned char m_linkMode = 1;
};

} // namespace RefineKernel
} // namespace Vel

#endif
