#ifndef VEL_REFINEKERNEL_ROADBACKSHAPEFRAME_H
#define VEL_REFINEKERNEL_ROADBACKSHAPEFRAME_H

// The frame that the back-shape processor and the feature stroke selection
// share: their parameters and working data, setters and getters, reset,
// the back-arc and polygon tests, the road-end pass (one road end removed
// per small face; the processor runs it, the stroke selection only carries
// it), and the stroke-end family reading this frame's topology, arc index,
// length cache and link lengths. Each class adds its own process.
//
// The frame edits the topology it is given in place and never owns it, nor
// any of its arcs, nodes or faces; it owns its arc index. The working sets
// hold handles that are valid only while the topology keeps them: every
// pass empties or refills them before use. Copies are not made: a copy
// would share the owned arc index.

#include <RefineKernel/RoadShape/RoadFaceQueue.h>
#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Geometries {
class Polygon;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
class NetPolygon;
} // namespace Algorithm

namespace RefineKernel {

class TopologyArcFilter;
class StrokeEndFamily;

class RoadBackShapeFrame {
public:
    RoadBackShapeFrame(const RoadBackShapeFrame&) = delete;
    RoadBackShapeFrame& operator=(const RoadBackShapeFrame&) = delete;

    // ---- Parameters (stored unchanged, never checked) -----------------------

    void setLineTopology(Algorithm::Topology* topology) { m_lineTopology = topology; }
    Algorithm::Topology* getTopology() const { return m_lineTopology; }
    void setBackMode(std::uint8_t mode) { m_backMode = mode; }
    void setBackArcLength(double length) { m_backArcLength = length; }
    void setIArcLength(double length) { m_iArcLength = length; }
    void setFArcLength(double length) { m_fArcLength = length; }
    void setPolygonNarrowLength(double length) { m_polygonNarrowLength = length; }
    double getPolygonNarrowLength() const { return m_polygonNarrowLength; }
    void setPolygonAverageWidth(double width) { m_polygonAverageWidth = width; }
    double getPolygonAverageWidth() const { return m_polygonAverageWidth; }
    void setPolygonArea(double area) { m_polygonArea = area; }
    double getPolygonArea() const { return m_polygonArea; }
    void setPolygonLength(double length) { m_polygonLength = length; }
    double getPolygonLength() const { return m_polygonLength; }
    void setIsUnionPolygon(bool isUnion) { m_isUnionPolygon = isUnion; }
    bool getIsUnionPolygon() const { return m_isUnionPolygon; }
    // Stored and reported; nothing reads it.
    void setNarrowLengthReverse(bool reverse) { m_narrowLengthReverse = reverse; }
    bool getNarrowLengthReverse() const { return m_narrowLengthReverse; }
    // Both set the comparison of filterPolygon.
    void setPolygonMethod(int method) { m_polygonMethod = method; }
    void setFilterMethod(int method) { m_polygonMethod = method; }
    int getPolygonMethod() const { return m_polygonMethod; }
    void setPreserveTopology(bool preserve) { m_preserveTopology = preserve; }
    void setbqStyle(std::uint8_t style) { m_bqStyle = style; }
    void setNetPolygonStyle(std::uint8_t style) { m_netPolygonStyle = style; }
    void setIsProcessByStroke(bool byStroke) { m_isProcessByStroke = byStroke; }
    void setLinkArcLength(double length) { m_linkArcLength = length; }
    void setLinkArcLength2(double length) { m_linkArcLength2 = length; }
    void setLinkArcLength3(double length) { m_linkArcLength3 = length; }
    void setRingArcLength(double length) { m_ringArcLength = length; }
    void setEndStrokeCurvity(double curvity) { m_endStrokeCurvity = curvity; }
    void setEndStrokeLengthRatio(double ratio) { m_endStrokeLengthRatio = ratio; }
    void setEndStrokeControlType(std::uint64_t type) { m_endStrokeControlType = type; }
    void setAngleEpsilon(double epsilon) { m_angleEpsilon = epsilon; }
    // A layer whose arcs are never removed; kept once.
    void addRestrictLayerID(int layerId) { m_restrictLayerIDs.insert(layerId); }

    // Empties the working sets, the length cache and the restricting layers
    // and resets the arc index (its identity flags stay); the topology and
    // every parameter stay.
    void reset();

    // ---- Back arcs and polygons -----------------------------------------------

    // Grows a candidate back shape from the arc (its pseudo-node chain, or
    // in mode 4 every arc of its names by the arc index) into backArcs, its
    // ends into backNodes and its arcs into processedArcs, and tests it:
    // modes 1 and 2 a chain between two three-way junctions, mode 4 a whole
    // short named road.
    bool filterBackArc(const Algorithm::TopoArc* arc, int mode);
    // Tests a polygon against the active thresholds (those above 0): area,
    // perimeter, narrowness (1/elongation against 1/narrowLength) and width.
    // Method 0 less, 1 equal, 2 greater, 3 at most, 4 at least; with isUnion
    // one holding criterion passes (none active: pass), otherwise every
    // active one must hold (an unknown method never fails). False for a
    // null polygon.
    bool filterPolygon(const Geometries::Polygon* polygon, int method, bool isUnion, double area,
                       double narrowLength, double averageWidth, double length);

protected:
    RoadBackShapeFrame();
    ~RoadBackShapeFrame();

    // filterPolygon for a polygon whose area (polygon->getAera()) the
    // caller has already taken: the pass over every face takes it once.
    bool filterPolygonOfArea(const Geometries::Polygon* polygon, double polygonArea, int method, bool isUnion,
                             double area, double narrowLength, double averageWidth, double length);

    // Empties the arc index, fills it with the topology's arcs and files
    // them by name ID and layer.
    void refillArcFilterByNameID();
    // What a pass that reads the arc index does first in place of a refill:
    // the refill, unless the caller keeps the index (m_keepArcIndex) and it
    // files every arc under its roads as a refill would (m_arcIndexCurrent).
    // An index that does so in another order is refilled at the pass's first
    // name repair instead, the only reader that the order of a road's arcs
    // tells anything (it sums their lengths in that order): the topology is
    // then still as the pass found it.
    void refillArcFilterUnlessCurrent();
    // Rebuilds the length cache from the topology's arcs.
    void rebuildArcLengths();

    // ---- The stroke-end family over this frame -------------------------------

    StrokeEndFamily strokeEndFamily() const;
    bool nodeIsStrokeEnd(Algorithm::TopoNode* node, Algorithm::TopoArc* arc) const;
    bool arcIsStrokeEnd(Algorithm::TopoArc* arc) const;
    bool hasStrokeEndArc(Algorithm::NetPolygon* polygon, std::vector<Algorithm::TopoArc*>& out) const;
    bool searchPossibleNetPolygon(Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*>& polygons,
                                  std::vector<std::vector<Algorithm::TopoArc*> >& endArcs) const;
    double cacArcLength(const Algorithm::TopoArc* arc) const;
    double cacArcsLength(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs) const;
    double cacArcsLength(const std::vector<Algorithm::TopoArc*>& arcs) const;
    double cacNameIDLength(int nameId) const;
    double cacArcsLength2(const std::vector<Algorithm::TopoArc*>& group, const RoadArcSet& removal) const;
    void cacStrokeEndRelatePsudoNodeArc(Algorithm::TopoArc* arc, const RoadArcSet& removal,
                                        std::vector<Algorithm::TopoArc*>& out) const;
    void classifyTopoArcs(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                          std::map<int, std::vector<Algorithm::TopoArc*> >& out) const;
    // The removal choices, the name repair and the removal applied to the
    // arc index, the topology and a face queue of the smallest area first.
    bool hasDangleRemoveArcs(const std::vector<Algorithm::TopoArc*>& arcs, const RoadArcSet& removal) const;
    void dealPossibleDangle(const std::vector<Algorithm::TopoArc*>& candidates, RoadArcSet& removal) const;
    void dealNoDangle(const std::map<int, std::vector<Algorithm::TopoArc*> >& byName, const RoadNameSet& skip,
                      const RoadNameSet& names, const std::vector<Algorithm::TopoArc*>& candidates,
                      RoadArcSet& removal) const;
    int selectNameID(const RoadNameSet& names) const;
    void changeNameIDAfterRemoveArc(const RoadArcSet& removal, Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& sources,
                                    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& clones, bool deferred);
    void updateTopology(const RoadArcSet& removal, RoadAreaQueue& queue);

    // Road ends on small faces: the faces filterPolygon accepts, smallest
    // first, each losing at most one piece of road, polygon by polygon, with
    // the name repair and the face queue kept current. A face of one road
    // loses the pseudo-node chain of its highest-ranked arc (not on a
    // restricting layer, at most ringArcLength long when that is set); a
    // face of several loses one road ending on it, chosen among the roads
    // that pass the tests endStrokeControlType switches on by a ranking
    // (greater layer, then straighter, shorter, fewer arcs meeting it; bit
    // 0x80 puts the share of the road on the face second). With
    // preserveTopology the removal never cuts off a side road and, by
    // stroke, keeps a road that goes on elsewhere as the control bits say.
    // True when it removed an arc.
    bool dealbqShape32();

    bool isRestrictLayer(int layerId) const { return m_restrictLayerIDs.count(layerId) != 0; }

    // Fields, in the order of the shared data layout.
    Algorithm::Topology* m_lineTopology = nullptr;
    std::unique_ptr<TopologyArcFilter> m_arcFilter;
    std::uint8_t m_backMode = 1;
    double m_backArcLength = 0.0;
    double m_iArcLength = 0.0;
    double m_fArcLength = 0.0;
    double m_polygonNarrowLength = 0.0;
    double m_polygonAverageWidth = 0.0;
    double m_polygonArea = 0.0;
    double m_polygonLength = 0.0;
    bool m_isUnionPolygon = true;
    bool m_narrowLengthReverse = true;
    int m_polygonMethod = -1;
    // Only asked whether it holds an arc, never walked: a hash set serves,
    // and a pass over a large network looks every arc up in it.
    std::unordered_set<const Algorithm::TopoArc*> m_processedArcs;
    RoadArcSet m_backArcs;
    RoadNodeSet m_backNodes;
    bool m_preserveTopology = true;
    std::uint8_t m_bqStyle = 1;
    std::uint8_t m_netPolygonStyle = 1;
    bool m_isProcessByStroke = false;
    double m_linkArcLength = 0.0;
    double m_linkArcLength2 = 0.0;
    double m_linkArcLength3 = 0.0;
    double m_ringArcLength = 0.0;
    double m_endStrokeCurvity = 0.5;
    double m_endStrokeLengthRatio = 0.0;
    std::uint64_t m_endStrokeControlType = 1;
    RoadArcLengths m_arcLengths;
    std::set<int> m_restrictLayerIDs;
    double m_angleEpsilon = 0.87;
    // Set by a caller that keeps the arc index across its passes (the
    // back-shape processor's sweeps) and knows every edit they make: a
    // removal that takes its arcs out of the index leaves it as a refill
    // would make it (each road's arcs in topology order, which the removal
    // keeps), while the name repair files renamed arcs at the end of their
    // new roads, the same roads as a refill's in another order. Off, every
    // pass refills.
    bool m_keepArcIndex = false;
    // Whether the index files every arc under the roads a refill would now,
    // and whether also in a refill's order (cleared by the name repair).
    bool m_arcIndexCurrent = false;
    bool m_arcIndexInRefillOrder = false;
    // The pass under way found the index out of a refill's order and
    // refills it at its first name repair.
    bool m_arcIndexRefillOwed = false;

private:
    // One face of the road-end pass: its boundary arcs, roads and road
    // lengths by name; and one road of it that may be removed.
    struct RoadEndFace;
    struct EndStrokeCandidate;
    // The roads the road-end pass has gathered, by name, until a removal
    // changes them.
    struct RoadEndCache;

    // The road-end pass on one face: what it removes, into out.
    void roadEndRemoval(Algorithm::NetPolygon* face, RoadEndCache& cache, RoadArcSet& out);
    // Drops the roads the removal is about to change from the cache: those
    // of its arcs and those along the chains of several names that its end
    // nodes will join, whose names the repair may change.
    void forgetChangedRoads(const RoadArcSet& removal, RoadEndCache& cache) const;
    void singleRoadEnd(const RoadEndFace& face, RoadArcSet& out) const;
    bool endStrokeCandidate(const RoadEndFace& face, int nameId, EndStrokeCandidate& out) const;
    void winnerRemoval(const RoadEndFace& face, const EndStrokeCandidate& winner, RoadArcSet& out) const;
    // Whether the control bits keep a winner whose road goes on elsewhere.
    bool goesOnVetoed(const EndStrokeCandidate& winner) const;

    // filterBackArc for modes 1 and 2 and for mode 4.
    bool isChainBackShape(Algorithm::TopoNode* a, Algorithm::TopoNode* b, int mode);
    bool isNamedRoadBackShape(Algorithm::TopoNode* a, Algorithm::TopoNode* b);
};

} // namespace RefineKernel
} // namespace Vel

#endif
