#pragma once

// The in-memory model of one contour layer cut at a rectangular map frame
// whose four sides are the layer's last four features: one record per
// contour, the elevation extremes, the frame crossings of the open contours
// sorted along the frame, the containment tree of the closed contours and
// the neighbour tree in which a contour's parent, siblings and children are
// the contours that bound a common band of terrain. It also closes contours
// into polygons along the frame.
//
// The group owns its records and their line strings (clones of the layer's
// geometries), the crossings, the neighbour tree and the polygons it caches;
// it is never copied. A line ID without a record gives null or an empty
// result, never an error. Results that are new polygons belong to the caller
// (GeometryFactory::destoryGeometry).

#include <IsolineKernel/contour/ContourLine.h>
#include <IsolineKernel/contour/IntersectNode.h>
#include <IsolineKernel/contour/MapFrame.h>
#include <IsolineKernel/contour/NeighborNode.h>
#include <IsolineKernel/contour/NeighborTree.h>
#include <IsolineKernel/contour/OpenContourLine.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace IsolineKernel {

class BandedRings;

class ContourGroup {
public:
    // A frame crossing with its label in splitContour's endpoint list: 1
    // where a contour's traversal begins, 2 where it ends.
    using Endpoint = std::pair<IntersectNode*, std::uint64_t>;

    // Neighbour query types of getNeighborContour.
    static constexpr char kLowerNeighbors = 0;
    static constexpr char kHigherNeighbors = 1;
    static constexpr char kEqualNeighbors = 2;
    static constexpr char kOtherNeighbors = 3;
    static constexpr char kAllNeighbors = 4;

    ContourGroup();
    ~ContourGroup();
    ContourGroup(const ContourGroup&) = delete;
    ContourGroup& operator=(const ContourGroup&) = delete;

    // Deletes a group made with new; null is ignored.
    static void Dispose(ContourGroup* group);

    // ---- Set-up and loading ------------------------------------------------
    void setDataStore(StoreCore::DataStore* store) { m_dataStore = store; }
    void setElevationFieldName(const char* name) { m_elevationFieldName = name != nullptr ? name : ""; }
    // 0.0 until set.
    void setContourInterval(double interval) { m_contourInterval = interval; }
    double getContourInterval() const { return m_contourInterval; }
    // Reads the layer: every feature the store lists (ascending ids) but the
    // last four, the frame sides, becomes a record under its feature id; a
    // feature without a line string gets none. False without a store, the
    // group then stays empty. Called once.
    bool initialize();

    // ---- Elevation extremes and lookups -----------------------------------
    double getMinElevation() const { return m_minElevation; }
    double getMaxElevation() const { return m_maxElevation; }
    Algorithm::AlgorithmVectorT<int> getMinElevationIDs() const { return m_minElevationIDs; }
    Algorithm::AlgorithmVectorT<int> getMaxElevationIDs() const { return m_maxElevationIDs; }
    // Null for an ID without a record. An open contour's record is an
    // OpenContourLine.
    const ContourLine* getContour(int lineID) const;
    ContourLine* getContour(int lineID);
    // The contour's tree node; null before the tree is built or for a
    // contour without one.
    NeighborNode* getContourNode(int lineID) const;
    // Line IDs of the records, ascending; of the closed contours in reading
    // order.
    std::vector<int> getContourIDs() const;
    // A ring holding the points of the record's line (an open contour's
    // too), made on the first request and kept until the group goes; null
    // for an ID without a record.
    Geometries::LinearRing* getContourRing(int lineID);
    const std::vector<int>& getClosedContourIDs() const { return m_closedContourIDs; }
    const MapFrame& getMapFrame() const { return m_mapFrame; }
    // The crossings, sorted by perimeter position (equal positions in
    // reading order: line ID, first vertex before last).
    std::vector<const IntersectNode*> getIntersectNodes() const;

    // ---- Frame measures ----------------------------------------------------
    // The frame edge nearest the point (distance to the edge's infinite
    // line; the lower index on a tie).
    std::size_t calcBorderIndex(const Geometries::Point& point) const;
    // The point's position along the frame, counter-clockwise from corner 0.
    double getDistanceToOriginalPoint(const Geometries::Point& point) const;
    double getDistanceToOriginalPoint(const Geometries::Point& point, std::size_t borderIndex) const;

    // ---- Neighbour tree ----------------------------------------------------
    // Builds the tree on first use; the group keeps it.
    NeighborTree* getNeighborTree();
    // Builds (or rebuilds) the tree: the closed contours nested by
    // containment hung into the tree of the open contours nested by the
    // frame stretches they cut off.
    void buildNeighborTree();
    // The line IDs among the contour's parent, siblings and children, in
    // that order, that the type admits: 0 those one interval below, 1 one
    // interval above (both within 1e-6 of the interval), 2 those of the same
    // elevation, 3 those of another elevation, 4 all, any other type none.
    // Empty for an ID without a record or tree node.
    Algorithm::AlgorithmVectorT<int> getNeighborContour(int lineID, char type);

    // ---- Polygons along the frame -----------------------------------------
    // The region on the left of the contour, traversed forward or, with
    // reverse, backward; a closed contour gives its own ring either way.
    // Null for a null record or ID without a record.
    Geometries::Polygon* getContourPolygon(const ContourLine* record, bool reverse) const;
    Geometries::Polygon* getContourPolygon(int lineID, bool reverse) const;
    Geometries::Polygon* getOriginalContourPolygon(const ContourLine* record) const;
    Geometries::Polygon* getOriginalContourPolygon(int lineID) const;
    // The cap that an open contour cuts off against the frame, on the side
    // of its frame stretch. Null for a closed or null record.
    Geometries::Polygon* getContourNodePolygon(const OpenContourLine* record) const;
    // The region bounded by the open contours and the frame stretches
    // between them; it marks each contour's startNode crossing (flag true)
    // and its endNode crossing (false). Null for an empty list, an ID
    // without an open record, a repeated ID, or contours whose crossings do
    // not lie in neighbouring pairs along the frame.
    Geometries::Polygon* getOpenContourPolygon(const Algorithm::AlgorithmVectorT<int>& lineIDs);
    // True when each open contour's two ends are next to each other along
    // the frame, no contour's ends falling between another's; true for no
    // node, false for a node without an open record.
    bool isCovered(const std::vector<const NeighborNode*>& nodes) const;
    // The first unused position labelled 1 becomes start, the position of
    // the other crossing of its contour end (unchanged when absent); both
    // join used, lineID receives the contour's ID. False, nothing changed,
    // when there is none.
    bool findStartEndIndices(const std::vector<Endpoint>& endpoints, std::set<int>& used, int& start, int& end,
                             int* lineID) const;
    // Closed contours go to closedIDs (last input first); the open ones are
    // split into chains that each close one region with the frame stretches
    // between them. IDs without a record are skipped.
    void splitContour(const std::vector<int>& lineIDs, const std::vector<int>& reverseFlags,
                      std::vector<int>& closedIDs, std::vector<std::vector<int>>& chains) const;

private:
    using LinePtr = std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer>;
    using PolygonPtr = std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer>;
    using NodeList = std::vector<NeighborNode*>;

    // Reading.
    void addRecord(int lineID, double elevation, const Geometries::LineString& line);
    void initializeElevation(int lineID, double elevation);
    void initializeIntersectNodes(int lineID, double elevation, const Geometries::LineString& line);

    // Trees.
    std::unique_ptr<NeighborTree> buildClosedContainTree();
    std::unique_ptr<NeighborTree> buildUnclosedNeighborTree();
    NodeList getInnerContourLines();
    NeighborNode* searcheOuterContourLine(NeighborNode* node);
    NodeList expand(const NodeList& nodes);
    NodeList unite(const NodeList& nodes);
    bool breakOrNot() const;
    void resetIntersectNodesFlag();
    std::size_t flaggedCount() const;
    NeighborNode* newNode(ContourLine* record);
    // Whether the polygon holds the closed line, which does not cross it.
    bool containsRing(const Geometries::Polygon& polygon, const Geometries::LineString& line);
    NeighborNode* searchLocation(const Geometries::LineString& ring, NeighborNode* start);
    const Geometries::Polygon* cachedPolygon(const ContourLine* record);
    const Geometries::Envelope& cachedEnvelope(const ContourLine* record);
    OpenContourLine* openRecord(int lineID) const;

    // Polygons.
    const IntersectNode& startCrossing(const OpenContourLine& record) const;
    const IntersectNode& endCrossing(const OpenContourLine& record) const;
    bool startsAtStartNode(const OpenContourLine& record) const;
    Geometries::GeoVectorT<Geometries::Point> cornerPoints(const std::vector<std::size_t>& corners) const;
    std::vector<std::size_t> getInsertConnerPointsClockwise(const OpenContourLine& record, bool reverse) const;
    std::vector<std::size_t> getInsertConnerPointsCounterClockwise(const OpenContourLine& record,
                                                                   bool reverse) const;

    std::string m_elevationFieldName;
    std::vector<std::unique_ptr<IntersectNode>> m_intersectNodes;
    MapFrame m_mapFrame;
    Geometries::GeoVectorT<Geometries::Point> m_corners;
    std::vector<double> m_frameLengths;
    double m_minElevation = 0.0;
    double m_maxElevation = 0.0;
    std::unique_ptr<NeighborTree> m_neighborTree;
    StoreCore::DataStore* m_dataStore = nullptr;
    std::vector<int> m_closedContourIDs;
    Algorithm::AlgorithmVectorT<int> m_minElevationIDs;
    Algorithm::AlgorithmVectorT<int> m_maxElevationIDs;
    std::map<int, ContourLine*> m_contours;
    std::vector<std::unique_ptr<ContourLine>> m_closedRecords;
    std::vector<std::unique_ptr<OpenContourLine>> m_openRecords;
    std::vector<LinePtr> m_lineStrings;
    // Keyed by line ID, so that every walk over them is in a stable order.
    std::map<int, NeighborNode*> m_contourNodes;
    double m_contourInterval = 0.0;
    std::map<int, PolygonPtr> m_polygonCache;
    // Their envelopes, which a polygon recomputes on every request.
    std::map<int, Geometries::Envelope> m_envelopeCache;
    // Nodes made by the tree build that is running, in creation order.
    std::vector<NeighborNode*> m_builtNodes;
    // Point tests against the cached polygons over their edges filed by
    // horizontal bands: a cap of a contour across the map has thousands of
    // vertices and is asked once for every closed contour that passes it.
    std::unique_ptr<BandedRings> m_bandedRings;
    // The rings getContourRing made, by line ID.
    std::map<int, std::unique_ptr<Geometries::LinearRing, Geometries::GeometryDestroyer>> m_contourRings;
};

} // namespace IsolineKernel
} // namespace Vel
