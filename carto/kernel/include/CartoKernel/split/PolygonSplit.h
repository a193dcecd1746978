#pragma once

// Splits one net or island polygon of a caller's planar topology along
// skeleton lines that run between its split nodes, the nodes where the
// neighbouring arcs meet it.
//
// A polygon with one split node gets a main skeleton line, either from the
// polygon skeleton extractor or as a direction line from the split node to
// the far end of the polygon. Any other polygon gets the skeleton of a
// constrained triangulation of its boundary arcs, merged so that they run
// from split node to split node: same-arc triangles may be trimmed, the
// skeleton may be weighted by the neighbouring polygons, loose branches are
// pruned and two optional repairs follow (sharp angles, and arc ends that
// wander inside one triangle). calcSplitedPolygons cuts the polygon along
// the skeleton lines into pieces.
//
// The caller's topology is never changed: the boundary arcs are copied into
// a private topology. Results handed out by reference stay owned by the
// object until the next reset or its destruction.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class MultiLineString;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class NetPolygon;
class TopoArc;
class TopoNode;
class TopoPolygon;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class SkeletonLineRepairAngle;

class PolygonSplit {
public:
    typedef std::pair<int, int> EntityPair;
    typedef std::set<EntityPair> EntitySet;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Algorithm::AlgorithmVectorT<const Algorithm::TopoNode*> NodeList;
    typedef std::set<const Algorithm::TopoNode*, Algorithm::TopoSerialLess> NodeSet;
    // Arcs keyed in creation order.
    typedef std::map<Algorithm::TopoArc*, double, Algorithm::TopoSerialLess> ArcValueMap;
    typedef std::map<Algorithm::TopoArc*, Algorithm::TopoArc*, Algorithm::TopoSerialLess> ArcCopyMap;
    // A split node with the lines that already leave it; the first is the
    // reference line of the node's division. The lines are not owned.
    typedef std::pair<const Algorithm::TopoNode*, std::vector<Geometries::LineString*> > JunctionEntry;
    typedef std::vector<JunctionEntry> JunctionList;
    // Entity lists handed out next to geometries: one flat list of
    // (layer id, feature id) pairs per geometry, [-1, -1] for an unknown one.
    typedef Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> > EntityLists;

    // Node-count conditions: the number n of split nodes against the count k.
    static constexpr unsigned char kCountLess = 0;         // n < k
    static constexpr unsigned char kCountEqual = 1;        // n = k
    static constexpr unsigned char kCountGreater = 2;      // n > k (default)
    static constexpr unsigned char kCountLessOrEqual = 3;  // n <= k
    static constexpr unsigned char kCountGreaterOrEqual = 4; // n >= k

    // The one message left in messages() when the trimmed skeleton misses a
    // split node and the untrimmed skeleton is made instead; the library
    // prints nothing itself, the caller logs it.
    static constexpr const char* kRetryMessage = "isAllNeighborNodeRelateArc Not!!!";

    PolygonSplit();
    virtual ~PolygonSplit();
    PolygonSplit(const PolygonSplit&) = delete;
    PolygonSplit& operator=(const PolygonSplit&) = delete;

    static PolygonSplit* create();
    static void destroy(PolygonSplit*& split);

    // Empties the results and working state for the next source polygon;
    // keeps the source polygon, every option and tolerance, the split
    // entity and the split layer ids.
    virtual void reset();

    // ---- Configuration ------------------------------------------------------

    void setSourcePolygon(const Algorithm::TopoPolygon* polygon) { m_sourcePolygon = polygon; }
    const Algorithm::TopoPolygon* getSourceTopoPolygon() const { return m_sourcePolygon; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setSourcePolygonTinyTriangleAreaScale(double value) { m_tinyTriangleAreaScale = value; }
    void setTrimSameArcTriangle(bool value) { m_trimSameArcTriangle = value; }
    bool getTrimSameArcTriangle() const { return m_trimSameArcTriangle; }
    // Messages of the polygons split since the last reset.
    const std::vector<std::string>& messages() const { return m_messages; }
    // Every node of the source polygon is a split-node candidate.
    void setSplitPsudoNode(bool value) { m_splitPsudoNode = value; }
    bool getSplitPsudoNode() const { return m_splitPsudoNode; }
    void setUpdateBoundaryEntityProperty(bool value) { m_updateBoundaryEntityProperty = value; }
    bool getUpdateBoundaryEntityProperty() const { return m_updateBoundaryEntityProperty; }
    // Stored for callers; no operation of this class reads it.
    void setDirectExtend(bool value) { m_directExtend = value; }
    bool getDirectExtend() const { return m_directExtend; }
    void setSplitEntityInfo(int layerId, int featureId)
    {
        m_splitEntityLayerID = layerId;
        m_splitEntityFeatureID = featureId;
    }
    void getSplitEntityInfo(int& layerId, int& featureId) const
    {
        layerId = m_splitEntityLayerID;
        featureId = m_splitEntityFeatureID;
    }
    void setCheckNodeOnSourcePolygon(bool value) { m_checkNodeOnSourcePolygon = value; }
    bool getCheckNodeOnSourcePolygon() const { return m_checkNodeOnSourcePolygon; }
    void setPolylineSplitPolygon(bool value) { m_polylineSplitPolygon = value; }
    bool getPolylineSplitPolygon() const { return m_polylineSplitPolygon; }
    void setDistinguishTrueSplitArc(bool value) { m_distinguishTrueSplitArc = value; }
    bool getDistinguishTrueSplitArc() const { return m_distinguishTrueSplitArc; }
    void setRepairSmallAngle(bool value) { m_smallAngleRepair = value; }
    bool getRepairSmallAngle() const { return m_smallAngleRepair; }
    void setOptimizeSplitArc(bool value) { m_optimizeSplitArc = value; }
    bool getOptimizeSplitArc() const { return m_optimizeSplitArc; }
    void setWeightSplitArc(bool value) { m_weightSplitArc = value; }
    bool getWeightSplitArc() const { return m_weightSplitArc; }
    void setBoudarySkeletonSplit(bool value) { m_boudarySkeletonSplit = value; }
    bool getBoudarySkeletonSplit() const { return m_boudarySkeletonSplit; }
    void setSplitNodeCount(std::uint64_t count) { m_splitNodeCount = count; }
    std::uint64_t getSplitNodeCount() const { return m_splitNodeCount; }
    void setSplitNodeCountCondition(unsigned char condition) { m_splitNodeCountCondition = condition; }
    unsigned char getSplitNodeCountCondition() const { return m_splitNodeCountCondition; }
    // A null polygon is ignored; a polygon already present keeps its first weight.
    void addNeighborPolygonWeight(const Algorithm::NetPolygon* polygon, double weight);
    // The weight given to the polygon, or -1 when it has none.
    double getNeighborPolygonWeight(const Algorithm::NetPolygon* polygon) const;
    // The id -1 is ignored.
    void addSplitLayerID(int layerId);
    const std::set<int>& getSplitLayerIDs() const { return m_splitLayerIDs; }
    void clearSplitLayerIDs() { m_splitLayerIDs.clear(); }

    // ---- Results --------------------------------------------------------------

    bool getNeedSplit() const { return m_needSplit; }
    bool getTrueSplitSkeletonEnable() const { return m_trueSplitSkeletonEnable; }
    const Algorithm::AlgorithmVectorT<std::uint64_t>& getTrueSplitSkeletonIndex() const
    {
        return m_trueSplitSkeletonIndex;
    }
    std::uint64_t getOriginBoudaryStartIndex() const { return m_originBoudaryStartIndex; }
    // The topology of the skeleton lines; null before the first skeleton.
    Algorithm::Topology* getTopology() const { return m_skeletonTopology; }
    const GeometryList& getSkeletonLines() const { return m_skeletonLines; }
    const GeometryList& getSplitedPolygons() const { return m_splitedPolygons; }

    // The skeleton lines with the entities each belongs to, appended to
    // ids. The entities are computed once between two resets; when there
    // are none (a polygon that needs no split), the skeleton lines are
    // dropped, an empty list is returned and ids are left alone.
    const GeometryList& getSkeletonLines(EntityLists& ids);
    // The pieces with the entities of the features each borders, appended
    // to ids; ids stay untouched when no entity could be computed.
    const GeometryList& getSplitedPolygons(EntityLists& ids);
    // The boundary lines kept apart from the skeleton lines, with their
    // entities appended to ids.
    const GeometryList& getCommonBoudaryLines(EntityLists& ids);

    // The node-count condition over the current split nodes.
    bool isSplitInNodeCountCondition() const;
    // Appends the split nodes, in creation order; the list is not cleared.
    void getSplitNodes(NodeList& out) const;

    // Computes the split nodes and the skeleton lines. Without a source
    // polygon nothing changes; a polygon not to be split ends with
    // getNeedSplit false.
    void calcSkeletonLines();
    // Cuts the source polygon along the skeleton lines (computed first when
    // there are none) and appends the pieces.
    void calcSplitedPolygons();
    // The skeleton of a triangular polygon (a ring of at most four points,
    // no islands, a net polygon): lines from its corners or arc ends to its
    // centroid, chosen by its neighbour polygons. False when the polygon
    // does not qualify.
    bool calcTriangleSkeletonLines();

protected:
    GeometryList& getCommonLineGeos() { return m_commonLineGeos; }
    std::vector<EntitySet>& getCommonLineMatchIDsVector() { return m_commonLineMatchIDs; }
    std::vector<EntitySet>& getLineMatchIDs() { return m_lineMatchIDs; }
    std::vector<EntitySet>& getPolygonMatchIDs() { return m_polygonMatchIDs; }

private:
    // Test access to the working state of one split.
    friend class PolygonSplitProbe;
    typedef Algorithm::RTree<const Algorithm::TopoNode*, double, 2, double, 8, 4> NodeTree;

    // Split nodes.
    void getNeighborNodes();
    bool passesSplitNodeFilter(const Algorithm::TopoNode* node) const;
    bool arcInSplitLayers(const Algorithm::TopoArc* arc) const;
    const Algorithm::TopoNode* findSplitNode(const Geometries::Point& point) const;
    // Makes the split nodes the ones findSplitNode and the tree answer for.
    void indexSplitNodes();
    // The tree of the indexed split nodes, filled at its first question.
    NodeTree& splitNodeTree() const;

    // Skeleton paths.
    char calcSingleArcPolygonSkeleton();
    void calcMultiArcPolygonSkeleton();
    Algorithm::Topology* buildDelaunayTopologyWithArcs(ArcValueMap& values, ArcCopyMap& copies);
    void collectArcWeights(const ArcValueMap& values, const ArcCopyMap& copies,
                           Algorithm::AlgorithmVectorT<double>& labels,
                           Algorithm::AlgorithmVectorT<double>& weights) const;
    void flagDelaunayTopology(Algorithm::Topology* boundary, const ArcValueMap& values);
    // Takes the collection's lines over, leaving their entries empty.
    void buildSketelonTopology(Geometries::MultiLineString* lines);
    void buildSketelonTopology(const GeometryList& lines);
    void prepareSkeletonTopology();
    const Geometries::LineString* findTwoPointArc() const;
    Geometries::LineString* calcSkeletonForCase1(const Geometries::LineString* straightArc) const;
    Geometries::LineString* calcSkeletonForCase2() const;
    Geometries::LineString* twoArcLine() const;
    bool isAllNeighborNodeRelateArc() const;
    void isAnyPointNotPolygonNode(Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& out) const;
    void removeNotPolygonNodeRelateArc();
    bool repairSmallAngle();
    bool repairArcInSameTriTopoPolygon();
    void calcTriangleSkeletonLines(
        const std::vector<std::pair<const Algorithm::NetPolygon*, std::vector<Algorithm::TopoArc*> > >& groups);

    // Joining split nodes to the skeleton.
    void joinSplitNodes();
    void getDiffPoint(NodeList& unreached, JunctionList& rays);
    void calcNewSkeleton(Algorithm::DelaunayTopology* triangulation, const NodeList& unreached, JunctionList& rays,
                         Geometries::MultiLineString* skeleton);
    double rayLength() const;

    // Entity sets of the lines and pieces.
    bool cacLineMatchIDsVector();
    bool cacLineMatchIDsVector2();
    bool cacPolygonMatchIDsVector2();
    bool cacPolygonMatchIDsVector() { return cacPolygonMatchIDsVector2(); }

    const Algorithm::TopoPolygon* m_sourcePolygon;
    Algorithm::Topology* m_skeletonTopology;
    Algorithm::Topology* m_splitTopology;
    Algorithm::DelaunayTopology* m_delaunayTopology;
    GeometryList m_splitedPolygons;
    GeometryList m_skeletonLines;
    std::vector<EntitySet> m_lineMatchIDs;
    std::vector<EntitySet> m_polygonMatchIDs;
    NodeSet m_splitNodes;
    // The split nodes by exact point (0.0 and -0.0 alike): a point question
    // needs no tree. A point that two of them share maps to null, and the
    // tree answers it in the order it always has.
    struct SplitPointHash {
        std::size_t operator()(const std::pair<double, double>& p) const;
    };
    std::unordered_map<std::pair<double, double>, const Algorithm::TopoNode*, SplitPointHash> m_splitNodeAt;
    // A NaN coordinate among the split nodes: the tree, which matches a NaN
    // against any value, answers every question.
    bool m_splitNodeNaN;
    // The indexed split nodes in the order they enter the tree; the first
    // m_splitNodeTreeFilled of them are in it. Searches write the tree's
    // result list.
    std::vector<const Algorithm::TopoNode*> m_splitNodeOrder;
    mutable std::size_t m_splitNodeTreeFilled;
    mutable NodeTree m_splitNodeRTree;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_redundancyVertexTolerance;
    double m_tinyTriangleAreaScale;
    bool m_splitPsudoNode;
    bool m_updateBoundaryEntityProperty;
    bool m_directExtend;
    bool m_trimSameArcTriangle;
    std::vector<std::string> m_messages;
    bool m_needSplit;
    bool m_checkNodeOnSourcePolygon;
    bool m_boudarySkeletonSplit;
    bool m_polylineSplitPolygon;
    bool m_distinguishTrueSplitArc;
    bool m_trueSplitSkeletonEnable;
    bool m_smallAngleRepair;
    bool m_optimizeSplitArc;
    bool m_weightSplitArc;
    int m_splitEntityLayerID;
    int m_splitEntityFeatureID;
    std::uint64_t m_originBoudaryStartIndex;
    std::vector<EntitySet> m_commonLineMatchIDs;
    GeometryList m_commonLineGeos;
    Algorithm::AlgorithmVectorT<std::uint64_t> m_trueSplitSkeletonIndex;
    std::set<int> m_splitLayerIDs;
    SkeletonLineRepairAngle* m_angleRepairer;
    std::uint64_t m_splitNodeCount;
    unsigned char m_splitNodeCountCondition;
    std::map<const Algorithm::NetPolygon*, double, Algorithm::TopoSerialLess> m_neighborPolygonWeights;
};

} // namespace CartoKernel
} // namespace Vel
