#ifndef VEL_REFINEKERNEL_WALLLINKBUILDING_H
#define VEL_REFINEKERNEL_WALLLINKBUILDING_H

// Closes the gaps between wall lines and the buildings and attachments they
// meet. Per overlap group the caller registers walls, buildings and
// attachments with their IDs and neighbour lists and sets an index over all
// inputs; process then makes two-point link lines, each tagged with its
// wall's feature and layer ID. The inputs are never changed.
//
// Process mode: 0x1 building, dangle and neighbour building links make
// lines (otherwise their ends are only marked used; attachment links are
// made either way); 0x2 process does nothing and answers false; 0x4 the
// topology pass instead of the direct pass (tested before 0x2); 0x8 in the
// topology pass, ends without an outline path go to the nearest building.
//
// Process type (direct pass): 0x1 attachment links (the two dangling wall
// ends at an attachment joined), 0x2 building links (to the nearest
// building next to the attachment), 0x4 dangle links (to the nearest
// building within the dangle search distance), 0x8 neighbour building
// links (to a building next to a neighbouring attachment).
//
// Filter link angle / length modes: 0x2 building, 0x4 dangle, 0x8
// neighbour building links; attachment links always apply both tests.
// Each test applies only when its epsilon is positive.
//
// An end from which a link was made or refused is used: it is never linked
// again until reset. A link at a wall's start ends there; a link at its
// end starts there. The link lines belong to the object until reset.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <RefineKernel/LinkBuilding/LinkInputModel.h>

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace CartoKernel {
class GeometryRTree;
} // namespace CartoKernel

namespace RefineKernel {

class WallLinkBuilding {
public:
    typedef Geometries::GeoVectorT<Geometries::Point> PointList;
    typedef Algorithm::AlgorithmVectorT<int> LayerList;
    typedef std::vector<Algorithm::TopoArc*> ArcList;
    // (feature ID, layer ID).
    typedef std::pair<int, int> FeaturePair;
    typedef std::vector<FeaturePair> FeaturePairList;
    // The arcs already used to start or end an outline path at a node.
    typedef std::map<Algorithm::TopoNode*, ArcList, Algorithm::TopoSerialLess> NodePathMap;
    // The arcs that become link lines, each with the pair of its wall.
    typedef std::map<Algorithm::TopoArc*, FeaturePair, Algorithm::TopoSerialLess> LinkArcMap;
    typedef Algorithm::TopoSerialSet<Algorithm::TopoNode> NodeSet;

    // The shortest attachment path grows every simple route at once; a
    // dense attachment mesh makes that exponential, so the search gives up
    // when this many routes are under growth.
    static constexpr std::size_t kMaxShortestPathRoutes = 4096;

    WallLinkBuilding() = default;
    ~WallLinkBuilding();
    // Not copied: the link lines and the used point index are its own.
    WallLinkBuilding(const WallLinkBuilding&) = delete;
    WallLinkBuilding& operator=(const WallLinkBuilding&) = delete;

    static WallLinkBuilding* create();
    static void destroy(WallLinkBuilding*& object);

    void addGeometry(Geometries::Geometry* geometry, int featureId, int layerId);
    void addGeometrySpatialInfo(const Geometries::Geometry* geometry,
                                const LinkInputModel::GeometryList& neighbours);
    void addWallLayerID(int layerId) { m_input.addWallLayerID(layerId); }
    void addBuildingLayerID(int layerId) { m_input.addBuildingLayerID(layerId); }
    void addAttachmentLayerID(int layerId) { m_input.addAttachmentLayerID(layerId); }
    const LinkInputModel& getInput() const { return m_input; }

    void setProcessMode(unsigned char value) { m_processMode = value; }
    void setProcessType(unsigned char value) { m_processType = value; }
    void setFilterLinkAngleMode(unsigned char value) { m_filterAngleMode = value; }
    void setFilterLinkLengthMode(unsigned char value) { m_filterLengthMode = value; }
    // Radians; 0 switches the angle tests off.
    void setLinkAngleEpsilon(double value) { m_linkAngleEpsilon = value; }
    // 0 switches the length tests off.
    void setLinkLengthEpsilon(double value) { m_linkLengthEpsilon = value; }
    // Half side of the box searched for buildings around a dangling end.
    void setDangleSearchDis(double value) { m_dangleSearchDis = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // The index over every input geometry with its IDs; not owned.
    void setGeometryRTree(CartoKernel::GeometryRTree* index) { m_geometryIndex = index; }

    unsigned char getProcessMode() const { return m_processMode; }
    unsigned char getProcessType() const { return m_processType; }
    double getLinkLengthEpsilon() const { return m_linkLengthEpsilon; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }

    // Runs the pass the process mode selects; see the mode bits above.
    bool process();

    std::size_t getResLinkLineCount() const { return m_results.size(); }
    // False for an index out of range (outputs untouched). The line stays
    // the object's.
    bool getResLinkLine(std::size_t index, Geometries::LineString*& line, int& featureId, int& layerId) const;

    // Forgets the input, destroys the link lines and empties the used end
    // points; the parameters and the index pointer stay.
    void reset();

    // Whether a used end point has exactly the point's coordinates.
    bool isUsedEndPoint(const Geometries::Point& point);
    void registerUsedEndPoint(const Geometries::Point& point);
    const PointList& getUsedEndPoints() const { return m_usedEnds; }

    // The end of the wall's line parts (first then last vertex of each part,
    // in order) nearest the attachment, the first on ties, with the vertex
    // next to it. False for a null attachment or a wall without line parts.
    static bool findNearestWallEnd(const Geometries::Geometry* wall, const Geometries::Geometry* attachment,
                                   Geometries::Point& end, Geometries::Point& adjacent);

    // ---- Steps of the topology pass (public so they can be tested) ----------
    // They read the role layers, the tolerances and the link angle epsilon
    // and work on a topology of the registered geometries whose arcs carry
    // the feature and layer IDs of their sources.

    // The vertex standing for the line's direction at its first (fromStart)
    // or last vertex: the next vertex of the line simplified by a 5 degree
    // angle, or the one after it when the first simplified segment is short
    // beside the second (squared length ratio above ratio).
    static void cacDirectionPoint(const Geometries::LineString* line, bool fromStart, double ratio,
                                  double fuzzyTolerance, double intersectionEpsilon, Geometries::Point& point);
    // Exactly one face beside the arc.
    static bool isOneSidedArc(const Algorithm::TopoArc* arc);
    // The candidate continuing the wall most nearly straight at the node
    // (the first on ties); 0 without a turn computation for fewer than two
    // candidates. The turns (radians, 0 straight on) follow the candidates.
    std::size_t selectProperStartPath(const Algorithm::TopoNode* node, const Geometries::LineString* wallLine,
                                      bool atStart, const ArcList& candidates, double ratio,
                                      std::vector<double>& turns) const;
    // One walk along attachment outlines from the arc leaving the node: 1 at
    // a building, a dead end or an arc walked already, 2 at a wall. The
    // arcs walked are appended to path; endNode is where the walk stopped.
    int searchPathToBuilding(Algorithm::TopoArc* start, Algorithm::TopoNode* startNode, ArcList& path,
                             Algorithm::TopoNode*& endNode) const;
    // The outline path from a wall end to a building. False when no outline
    // arc meets the node; true otherwise, also when no path was kept.
    bool searchPath(Algorithm::TopoNode* node, const Geometries::LineString* wallLine, bool atStart, double ratio,
                    ArcList& path) const;
    // The spokes of the node with the feature's arc ID and layer ID.
    static bool connectTargetLayers(const Algorithm::TopoNode* node, const FeaturePair& pair, ArcList& arcs);
    // The outline paths from a wall end to other walls; nodePaths records
    // the arcs used at the ends of the paths.
    bool searchPath2(Algorithm::TopoNode* node, const FeaturePair& pair, bool atStart, NodePathMap& nodePaths,
                     ArcList& path) const;
    // Of two outline arcs, the one not on the side of the wall where the
    // building at the wall arc's far end lies; null when undecided.
    Algorithm::TopoArc* selectOpenTwoPath(Algorithm::TopoNode* node, Algorithm::TopoArc* wallArc,
                                          Algorithm::TopoArc* a, Algorithm::TopoArc* b, bool atStart) const;
    // An interior point of the building face at the wall arc's far node.
    bool calcLinkBuildCenterPoint(Algorithm::TopoNode* node, Algorithm::TopoArc* wallArc,
                                  Geometries::Point& point) const;
    // The shortest route through attachment arcs from the node to a
    // building (or else a wall). False when no attachment arc meets the
    // node or the route cap ended the search.
    bool searchPath3(Algorithm::TopoNode* node, ArcList& path) const;
    // Grows the routes from the candidates; 1, or 0 when the route cap
    // ended the search (path untouched).
    int searchPathToBuilding3(const ArcList& candidates, Algorithm::TopoNode* start, ArcList& path) const;
    // The node taken for a wall end: null when none lies within the fuzzy
    // tolerance, it is used, has fewer than two spokes, carries a building
    // arc or an arc a wall shares with another feature, or no attachment arc.
    Algorithm::TopoNode* calcExtendTopoNode(const Geometries::Point& point, Algorithm::Topology& topology,
                                            const NodeSet& usedNodes) const;
    // Thins the link arcs attachment by attachment.
    void processSpecialAttachArcs(Algorithm::Topology& topology, const FeaturePairList& attachments,
                                  LinkArcMap& linkArcs) const;
    // The most routes under growth any shortest-path search met since reset.
    std::size_t getLargestRouteCount() const { return m_largestRouteCount; }

private:
    struct Result {
        Geometries::LineString* line = nullptr;
        int featureId = 0;
        int layerId = 0;
    };

    // The direct pass.
    void process1();
    // The topology pass: false, with no link, when a role has no layer, the
    // geometries with neighbour lists lack a wall, a building or an
    // attachment, or a wall has no line part.
    bool process2();

    bool linkToAttachment(const Geometries::Geometry* attachment, const PointList& ends, const PointList& adjacent,
                          const LinkGeometryList& walls, unsigned char flags);
    bool linkToBuilding(const LinkGeometryEntry& wall, const Geometries::Geometry* attachment,
                        const Geometries::Point& end, const Geometries::Point& adjacent);
    bool linkToBuilding2(const LinkGeometryEntry& wall, const Geometries::Geometry* attachment,
                         const Geometries::Point& end, const Geometries::Point& adjacent, unsigned char flags);
    bool processDangleNode(const LinkGeometryEntry& wall, const Geometries::LineString* line,
                           const Geometries::Point& end, const Geometries::Point& adjacent,
                           const LayerList& allRoles, const LayerList& buildingLayers);
    bool creatLinkLine(const Geometries::Point& end, const Geometries::Point& adjacent,
                       const LinkGeometryEntry& wall, const LinkGeometryList& targets, bool reverse,
                       unsigned char flags);
    bool findNearestLinkPoint(const Geometries::Point& end, const LinkGeometryList& targets, double tolerance,
                              Geometries::Point& link) const;
    bool filterAngleLength(const Geometries::Point& end, const Geometries::Point& adjacent,
                           const Geometries::Point& link, unsigned char flags, bool registerEnd);
    // Whether a geometry of the layers other than the wall touches the end
    // within the fuzzy tolerance; found tells whether the search met any.
    bool endTouches(const Geometries::Point& end, const Geometries::Geometry* wall, const LayerList& layers,
                    bool& found) const;
    // The registered buildings of the geometry's neighbour list, each once,
    // in first-seen order, appended.
    void neighbourBuildings(const Geometries::Geometry* geometry, LinkGeometryList& buildings) const;
    void addLinkLine(const Geometries::Point& from, const Geometries::Point& to, const LinkGeometryEntry& wall);
    // Appends a link record owning the line.
    void addResult(Geometries::LineString* line, const FeaturePair& pair);

    LinkInputModel m_input;
    std::vector<Result> m_results;
    unsigned char m_processMode = 1;
    unsigned char m_processType = 3;
    unsigned char m_filterAngleMode = 5;
    unsigned char m_filterLengthMode = 5;
    double m_linkAngleEpsilon = 0.0;
    double m_linkLengthEpsilon = 0.0;
    PointList m_usedEnds;
    // Each used end as a point rectangle keyed by its place in the list.
    Algorithm::RTree<unsigned long long, double, 2, double, 8, 4> m_usedIndex;
    CartoKernel::GeometryRTree* m_geometryIndex = nullptr;
    double m_dangleSearchDis = 0.0;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-6;
    double m_redundancyVertexTolerance = 0.001;
    mutable std::size_t m_largestRouteCount = 0;
};

} // namespace RefineKernel
} // namespace Vel

#endif
