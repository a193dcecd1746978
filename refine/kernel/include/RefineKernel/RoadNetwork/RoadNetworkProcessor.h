#ifndef VEL_REFINEKERNEL_ROADNETWORKPROCESSOR_H
#define VEL_REFINEKERNEL_ROADNETWORKPROCESSOR_H

// Strokes over a road topology: chains of arcs that continue one another
// through the nodes as one road.
//
// The processor ranks the arcs of a line topology (main-road contact, spoke
// counts, lengths of runs through pseudo nodes, attributes and layers),
// seeds strokes from the most important arcs and grows each stroke node by
// node from both ends of its seed. Link mode 0 grows by angles and
// main-road nodes; link modes 1 to 15 grow by the link-arc classification
// of RoadLinkRoutines.h. Closed arcs are strokes of their own. With
// process(true) every arc takes the index of its stroke as name id.
//
// The topology is the caller's: the processor reads it, sets name ids and,
// while a run simplifies, swaps the arcs' lines for simplified copies and
// gives the originals back before process returns. Ties in every order are
// broken by the arcs' positions in the topology's arc list, so a run gives
// the same strokes every time.
//
// After the strokes, side roads that belong together take one name id
// (the smallest of their group): across a jog, the one spoke of another
// name at each end of an arc at most linkStrokeEpsilon long between two
// three-spoke nodes, on opposite sides of it and leaving in opposite
// directions; then across a gap, two three-spoke nodes at most
// linkStrokeDistanceEpsilon apart that no arc joins, whose one spoke of
// another name each points away from the other node. Both take
// tLinkAngleEpsilon (radians) as the deviation allowed from exactly
// opposite, and a node takes part in one link at most; 0 switches either
// step off. With process(true) the names linked are the stroke numbers,
// with process(false) the arcs' own name ids.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Point;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class RoadNetworkProcessor {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> Stroke;
    typedef std::vector<Stroke> StrokeList;

    // The ranking record of one candidate arc.
    struct ArcRank {
        Algorithm::TopoArc* arc = nullptr;
        long long layerID = 0;
        // Neither end node is a main-road node for this arc.
        bool noMainRoadNode = true;
        bool startMainRoadNode = false;
        bool endMainRoadNode = false;
        // Candidate arcs whose envelopes meet the main-road end node's point
        // widened by the near-by buffer (the arc itself included); 0 when
        // neither end is a main-road node.
        std::uint64_t nearArcCount = 0;
        std::uint64_t spokeSum = 0;
        // The length of the arc's run through pseudo nodes when an end node
        // has two spokes, else the arc's own length.
        double length = 0.0;
        // Seed weight of the second pass of link mode 0.
        double weight = 0.0;
        // Position of the arc in the topology's arc list: the last key of
        // every order.
        std::size_t order = 0;
    };

    RoadNetworkProcessor();
    // Copies take every parameter and container (strokes, used arcs, layer
    // link modes, main-road nodes); the topology pointer is shared.
    RoadNetworkProcessor(const RoadNetworkProcessor& other) = default;
    RoadNetworkProcessor& operator=(const RoadNetworkProcessor& other) = default;
    ~RoadNetworkProcessor();

    static RoadNetworkProcessor* create();
    // Deletes the processor and clears the pointer; null is fine.
    static void destroy(RoadNetworkProcessor*& processor);

    // Empties the strokes, the used arcs, the layer link modes and the
    // main-road nodes; sets the result counter and maxAttributeID to 0.
    // The topology and the other parameters stay.
    void reset();

    void setLineTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    // Largest deviation from straight (radians) of a continuation; default 0.3.
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    // Chord-straightness tolerance (radians) among candidates; 0 is off.
    void setBendAngleEpsilon(double value) { m_bendAngleEpsilon = value; }
    // Distance round a main-road node within which arcs are counted.
    void setNodeNearByBuffer(double value) { m_nodeNearByBuffer = value; }
    // Above 0: strokes are formed on lines simplified with this tolerance.
    void setSimplifyEpsilon(double value) { m_simplifyEpsilon = value; }
    // Jog and gap linking distances (see the note at the top); 0 is off.
    void setLinkStrokeEpsilon(double value) { m_linkStrokeEpsilon = value; }
    double getLinkStrokeEpsilon() const { return m_linkStrokeEpsilon; }
    void setLinkStrokeDistanceEpsilon(double value) { m_linkStrokeDistanceEpsilon = value; }
    double getLinkStrokeDistanceEpsilon() const { return m_linkStrokeDistanceEpsilon; }
    void setTLinkAngleEpsilon(double value) { m_tLinkAngleEpsilon = value; }
    // Link mode 0: every continuation candidate counts whatever its angle.
    void setResMaxAngleLink(bool value) { m_resMaxAngleLink = value; }
    // true: an arc's direction at a node is taken from its second vertex
    // away from the node when it has three or more vertices (and no
    // simplification runs); false: from the adjacent vertex.
    void setCacAngleByRoadOrRiver(bool value) { m_cacAngleByRoadOrRiver = value; }
    // 0: angle-driven growth with main-road nodes; 1 to 15: class-driven.
    void setLinkMode(unsigned char value) { m_linkMode = value; }
    // Class-driven growth: true keeps only near-straight candidates.
    void setIsLinkByAngleOrEntity(bool value) { m_isLinkByAngleOrEntity = value; }
    // true ranks by run length, false by main-road contact.
    void setIsLinkByLengthOrSpokeSize(bool value) { m_isLinkByLengthOrSpokeSize = value; }
    // Attribute bound of the link-arc classification.
    void setMaxAttributeID(std::uint64_t value) { m_maxAttributeID = value; }
    // A layer keeps the first mode given for it.
    void addLayerLinkMode(int layerId, unsigned char mode) { m_layerLinkModes.emplace(layerId, mode); }

    // Builds the strokes of the topology; with setNameIDs every arc takes
    // the index of its stroke as name id and arcs in several strokes keep
    // (layer id, stroke index) pairs in their shared name ids. Results add
    // to those of earlier runs until reset; an arc already in a stroke is
    // not taken again, and no stroke is ever empty (a topology of one arc
    // gives a stroke of that arc). False, changing nothing, without a
    // topology.
    bool process(bool setNameIDs);
    // Why the last process returned false; empty after a run.
    const std::string& getErrorMessage() const { return m_error; }

    // Appends a copy of every stroke.
    void getStrokeResult(StrokeList& strokes) const;
    // Append one new line geometry per non-empty stroke (owned by the
    // caller): a copy of the line for a one-arc stroke, the merged line of
    // the stroke otherwise. All strokes; the main-road strokes of link mode
    // 0; the strokes of several arcs and of one arc of its second pass.
    void getStrokeResult(Geometries::GeoVectorT<Geometries::Geometry*>& out);
    void getStrokeResult1(Geometries::GeoVectorT<Geometries::Geometry*>& out);
    void getStrokeResult2(Geometries::GeoVectorT<Geometries::Geometry*>& out);
    void getStrokeResult3(Geometries::GeoVectorT<Geometries::Geometry*>& out);

    const StrokeList& getStrokes() const { return m_strokes; }
    const StrokeList& getMainRoadStrokes() const { return m_mainRoadStrokes; }
    const StrokeList& getMultiArcStrokes() const { return m_multiArcStrokes; }
    const StrokeList& getSingleArcStrokes() const { return m_singleArcStrokes; }
    // The main-road nodes found by the ranking so far, in the order found.
    const std::vector<Algorithm::TopoNode*>& getMainRoadNodes() const { return m_mainRoadNodes; }
    // The ranking of the last run with a junction, in seed order.
    const std::vector<ArcRank>& getArcRanking() const { return m_ranking; }

    // The gap step: links the names of the stems of facing three-spoke
    // nodes at most distance apart (see the note at the top), passing over
    // the linked nodes and adding those it links. Nothing without a
    // topology or with a distance of 0 or less.
    void dealTNodeLink(double distance, Algorithm::TopoSerialSet<Algorithm::TopoNode>& linkedNodes);

    // Whether the node is a main-road node for the arc: four or more spokes,
    // the arc going on straight and the other spokes leaving it as the
    // spoke count asks.
    bool isMainRoadTopoNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node) const;

private:
    struct Candidate {
        double deviation;
        Algorithm::TopoArc* nextArc;
        Algorithm::TopoNode* nextNode;
    };
    typedef std::vector<Candidate> TrendList;

    void buildArcOrder();
    std::size_t orderOf(const Algorithm::TopoArc* arc) const;
    bool isUsed(const Algorithm::TopoArc* arc) const { return m_usedArcs.count(arc) != 0; }
    void markUsed(Algorithm::TopoArc* arc) { m_usedArcs.insert(arc); }
    unsigned char linkModeOf(const Algorithm::TopoArc* arc) const;

    // Closed arcs become strokes; fills the remaining candidates and counts
    // chain ends; true when a node has more than two spokes.
    bool cacIslandArc(Stroke& candidates, int& chainEnds);
    void growStroke(Algorithm::TopoArc* seed, Stroke& stroke);
    void seedStrokes(const std::vector<ArcRank>& ranked, std::size_t count, bool sortBySize);
    void setNameIDTopology();
    void linkAcrossJogs(Algorithm::TopoSerialSet<Algorithm::TopoNode>& linkedNodes);
    void cacStrokeResult(const StrokeList& strokes, Geometries::GeoVectorT<Geometries::Geometry*>& out);

    // Ranking.
    void sortArc(const Stroke& candidates, std::vector<ArcRank>& ranked);
    double runLength(Algorithm::TopoArc* arc, std::unordered_map<const Algorithm::TopoArc*, double>& runs) const;
    void addMainRoadNode(Algorithm::TopoNode* node);

    // Growth.
    void cacMainRoadStroke(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, Stroke& stroke);
    bool nextByClass(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, unsigned char mode,
                     Algorithm::TopoArc*& nextArc);
    bool nextByAngle(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, Algorithm::TopoArc*& nextArc,
                     Algorithm::TopoNode*& nextNode);
    bool cacTrendArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, TrendList& trend, double x) const;
    void cacTrendArcInfo(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, std::size_t n, double x,
                         TrendList& trend) const;
    void cacTrendArcInfoOfNode(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, std::size_t n, double x,
                               TrendList& trend) const;
    void sortTrend(TrendList& trend) const;
    bool isContinueTcross(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node, double x) const;
    bool isNormalizeCrossRoad(const Algorithm::TopoNode* node) const;
    Algorithm::TopoArc* cacTrendMainArc(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node) const;
    std::size_t getBestAngleArc(const Stroke& list, const Algorithm::TopoArc* arc,
                                const Algorithm::TopoNode* node) const;
    void cacPossibleArcs(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node, Stroke& list) const;
    double cacAngle2(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                     const Algorithm::TopoArc* other) const;
    double cacAngleOfNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                          const Algorithm::TopoArc* other) const;
    const Geometries::Point& directionVertex(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node) const;

    Algorithm::Topology* m_topology = nullptr;
    StrokeList m_strokes;
    StrokeList m_mainRoadStrokes;
    StrokeList m_multiArcStrokes;
    StrokeList m_singleArcStrokes;
    std::unordered_set<const Algorithm::TopoArc*> m_usedArcs;
    std::map<int, unsigned char> m_layerLinkModes;
    // The main-road nodes found while ranking, in the order found. Growth
    // asks whether a node is one of them; a node found by its own point in
    // a spatial index of them is exactly a member, so a set serves.
    std::vector<Algorithm::TopoNode*> m_mainRoadNodes;
    std::unordered_set<const Algorithm::TopoNode*> m_mainRoadNodeSet;
    int m_strokeResultCounter = 0;
    double m_angleEpsilon = 0.3;
    double m_bendAngleEpsilon = 0.0;
    double m_nodeNearByBuffer = 0.0;
    double m_simplifyEpsilon = 0.0;
    double m_linkStrokeEpsilon = 0.0;
    double m_linkStrokeDistanceEpsilon = 0.0;
    double m_tLinkAngleEpsilon = 0.0;
    bool m_resMaxAngleLink = false;
    bool m_cacAngleByRoadOrRiver = true;
    unsigned char m_linkMode = 1;
    bool m_isLinkByAngleOrEntity = true;
    bool m_isLinkByLengthOrSpokeSize = false;
    std::uint64_t m_maxAttributeID = 0;

    // Working state of one run.
    std::vector<ArcRank> m_ranking;
    std::unordered_map<const Algorithm::TopoArc*, std::size_t> m_arcOrder;
    std::string m_error;
};

} // namespace RefineKernel
} // namespace Vel

#endif
