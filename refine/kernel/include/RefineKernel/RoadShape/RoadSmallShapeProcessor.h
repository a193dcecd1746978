#ifndef VEL_REFINEKERNEL_ROADSMALLSHAPEPROCESSOR_H
#define VEL_REFINEKERNEL_ROADSMALLSHAPEPROCESSOR_H

// Removes small road shapes from a road network held in a planar topology,
// in place, or classifies its roads against restricting roads.
//
// - process: the stroke-end pass, again and again until it removes
//   nothing, then the back-shape pass once. The stroke-end pass takes the
//   small faces (area up to smallNetPolygonArea) with two or more arcs at
//   which a named road ends and removes, per face, the ends that close it;
//   the back-shape pass removes short winding pieces of one road between two
//   junctions (no longer than backShapeLength, at least backShapeBendRatio
//   times the junctions' distance) on faces of area up to backShapeArea.
//   The roads a removal joins at new pseudo nodes take one name.
// - classifyStroke: writes into the attribute of every arc off the
//   restricting layers the class of its road (one name on one layer; an
//   unnamed arc alone): 1 when it meets two or more restricting roads, 2
//   exactly one, 4 none; with noRelateRistrictStrokeLength above 0 the
//   class-4 roads shorter than that (the whole name over every layer) are
//   removed.
// A threshold of exactly 0 (smallNetPolygonArea, shortStrokeLength) or of 0
// or less (backShapeArea, noRelateRistrictStrokeLength) switches its pass
// off. Every removal is one incremental update of the topology, with no
// joining at the pseudo nodes it leaves.
//
// Calling order: create; setTopology; addRistrictLayerID for each
// restricting layer (the layer IDs its arcs carry); the setters; process or
// classifyStroke; read the topology; reset before the object runs again
// (reset also forgets the restricting layers); destroy.
//
// The processor never owns the topology or its entities; it owns its arc
// index and its caches. A copy is deep: it gets its own arc index, a copy
// of the other's.

#include <RefineKernel/RoadShape/RoadFaceQueue.h>
#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
class TopoArc;
class NetPolygon;
} // namespace Algorithm

namespace RefineKernel {

class TopologyArcFilter;
class StrokeEndFamily;

class RoadSmallShapeProcessor {
public:
    // The stroke classes classifyStroke writes.
    static constexpr std::uint64_t kStrokeMeetsTwoOrMore = 1;
    static constexpr std::uint64_t kStrokeMeetsOne = 2;
    static constexpr std::uint64_t kStrokeMeetsNone = 4;
    // The decisions of dealStrokeEnd, by flag bit.
    static constexpr unsigned char kDecideAllEnds = 0x1;
    static constexpr unsigned char kDecideGroups = 0x2;
    static constexpr unsigned char kDecideTwoEnds = 0x4;

    RoadSmallShapeProcessor();
    RoadSmallShapeProcessor(const RoadSmallShapeProcessor& other);
    RoadSmallShapeProcessor& operator=(const RoadSmallShapeProcessor& other);
    ~RoadSmallShapeProcessor();

    static RoadSmallShapeProcessor* create();
    // Deletes the processor and nulls the pointer; null is ignored.
    static void destroy(RoadSmallShapeProcessor*& processor);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void addRistrictLayerID(int layerId) { m_restrictLayerIDs.insert(layerId); }

    // ---- Parameters (stored unchanged, never checked) -----------------------

    void setSmallNetPolygonArea(double area) { m_smallNetPolygonArea = area; }
    // Stored and copied; no pass reads it.
    void setSmallArcLength(double length) { m_smallArcLength = length; }
    void setLinkArcLength(double length) { m_linkArcLength = length; }
    void setLinkArcLength2(double length) { m_linkArcLength2 = length; }
    void setShortStrokeLength(double length) { m_shortStrokeLength = length; }
    // Stored and copied; no pass reads it.
    void setLinkModeStyle(unsigned char style) { m_linkModeStyle = style; }
    void setNoRelateRistrictStrokeLength(double length) { m_noRelateRistrictStrokeLength = length; }
    void setBackShapeArea(double area) { m_backShapeArea = area; }
    void setBackShapeLength(double length) { m_backShapeLength = length; }
    void setBackShapeBendRatio(double ratio) { m_backShapeBendRatio = ratio; }
    // With true, process's back-shape pass fills the arc index and the
    // length cache afresh even after a last stroke-end round that removed
    // nothing (and so left the topology they were filled from); the output
    // is the same either way.
    void setBackShapeRefillsAlways(bool value) { m_backShapeRefillsAlways = value; }

    // Removes the small shapes; true whatever it removed, also without a
    // topology.
    bool process();
    // Writes the stroke classes and removes the short unrelated roads;
    // false without a topology. The arc index stays filled with the arcs
    // that are left.
    bool classifyStroke();
    // No pass adds to it: always empty.
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& getRemoveArcs() { return m_removeArcs; }
    // Empties the arc index, the length cache, the list above and the
    // restricting layers; the topology and every parameter stay.
    void reset();

protected:
    // ---- Passes (all but the first two run by no entry point) ----------------

    // Small faces with two or more stroke-end arcs, decided in three sweeps
    // (every boundary arc an end; groups of ends; two ends), the chosen
    // arcs removed at once with the name repair. True when it removed arcs.
    bool processStrokeEnd();
    // The faces, smallest first (new ones at their area's place), each
    // tested for a back shape that is removed at once. False when it cannot
    // run.
    bool processBackShape();
    // For each face not null, not skipped and with no arc in the removal
    // set, the decisions the flags select; true when one applied.
    bool dealStrokeEnd(const Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*>& polygons,
                       const std::vector<std::vector<Algorithm::TopoArc*> >& endArcs, const RoadPolygonSet& skip,
                       RoadArcSet& removal, unsigned char flags);
    // Finds the faces with one stroke-end arc and removes nothing; false.
    bool processOneStroke();
    // Removes every road (one name on one layer, restricting layers too) no
    // longer than shortStrokeLength, with the name repair; true when it did.
    bool processShortStroke();
    // Triangular small faces whose arcs carry one or two names lose one arc;
    // false when it cannot run.
    bool process2();

    // ---- Decisions ------------------------------------------------------------

    // A face whose every boundary arc is a stroke end (ends and arcs alike
    // in number): with as many names as arcs its longest end goes; with one
    // name every arc; else the longest arc of the name of most arcs (the
    // smaller name of equals). True when it applied.
    bool dealNetPolygonCanRemove1(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                                  const std::vector<Algorithm::TopoArc*>& ends, RoadArcSet& removal) const;
    // The ends grown into groups through pseudo nodes: the only group; when
    // the groups cover the face, the longest; else the longest of those
    // whose road goes on along the face. True when it added arcs.
    bool dealNetPolygonCanRemove2(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                                  const std::vector<Algorithm::TopoArc*>& ends, RoadArcSet& removal) const;
    // Of the groups of the ends, the one leaving least of its road (with one
    // name: the longest); true when the ends are not empty.
    bool dealTwoStrokeEndCanRemove(const std::vector<Algorithm::TopoArc*>& ends, RoadArcSet& removal) const;
    // Whether the face (of that area) carries a back shape: its only group
    // of stroke-end arcs, of one name, between exactly two junctions apart,
    // short and winding enough, whose removal leaves no dangle. The removal
    // set receives the groups' arcs (on true exactly the back shape).
    bool netPolygonHasBackShape(Algorithm::NetPolygon* polygon, double area, RoadArcSet& removal) const;

    // ---- Faces by name counts ---------------------------------------------------

    // The small faces of at most greatest arcs (0: any) whose arcs carry
    // fewer names than arcs (an unnamed arc's -1 counting as one name), with
    // their names at the same positions; false when it cannot run.
    bool searchNetPolygonOfNameLessArc(Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*>& polygons,
                                       std::vector<RoadNameSet>& names, std::uint64_t greatest) const;
    // The same for faces whose arcs carry as many names as arcs.
    bool searchNetPolygonOfNameEqualArc(Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*>& polygons,
                                        std::vector<RoadNameSet>& names, std::uint64_t greatest) const;
    // A triangle of one name loses its shortest arc; of two names its odd
    // arc when the pair's road goes on beyond both far nodes, else the
    // pair's longer arc. True when it added an arc.
    bool processNameLessArcCount3(Algorithm::NetPolygon* polygon, const RoadNameSet& names,
                                  RoadArcSet& removal) const;
    // Whether the road of two arcs of one name that share a node goes on
    // beyond both far nodes. False for arcs sharing no node.
    bool isExtendArcCount3(Algorithm::TopoArc* a, Algorithm::TopoArc* b) const;
    // Whether the face is a triangle of three names none of whose arcs is
    // in the removal set; adds nothing.
    bool processNameEqualArcCount3(Algorithm::NetPolygon* polygon, const RoadNameSet& names,
                                   const RoadArcSet& removal) const;
    // Does nothing; true.
    bool removeStrokeNoDangle(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                              RoadArcSet& removal) const;

    // ---- Pass set-up and the stroke-end family ------------------------------------

    void rebuildArcLengths();
    // Empties the arc index and files the topology's arcs by name and layer.
    void refillArcFilterByNameID();
    StrokeEndFamily strokeEndFamily() const;
    bool isRestrictLayer(int layerId) const { return m_restrictLayerIDs.count(layerId) != 0; }

    // Fields, in the order of the class's data layout.
    Algorithm::Topology* m_topology = nullptr;
    std::unique_ptr<TopologyArcFilter> m_arcFilter;
    double m_smallNetPolygonArea = 0.0;
    double m_smallArcLength = 0.0;
    double m_linkArcLength = 0.0;
    double m_linkArcLength2 = 0.0;
    double m_shortStrokeLength = 0.0;
    RoadArcLengths m_arcLengths;
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> m_removeArcs;
    std::set<int> m_restrictLayerIDs;
    unsigned char m_linkModeStyle = 0;
    double m_noRelateRistrictStrokeLength = 0.0;
    double m_backShapeArea = 0.0;
    double m_backShapeLength = 0.0;
    double m_backShapeBendRatio = 0.0;
    bool m_backShapeRefillsAlways = false;

private:
    // Removes the set's arcs from the topology, taking them out of the arc
    // index first so that it never hands out a deleted arc (nothing for an
    // empty set).
    void removeFromTopology(const RoadArcSet& removal);
    // processStrokeEnd; when the round removes nothing and keepUnchanged is
    // set, the arc index stays filled as the round filled it and setUpStands
    // says so.
    bool strokeEndRound(bool keepUnchanged, bool& setUpStands);
    // processBackShape; with setUpStands it takes the arc index and the
    // length cache as they are, emptying the index when it cannot run.
    bool backShapePass(bool setUpStands);
    // The start of the stroke-end passes: the caches filled and the small
    // faces of two or more stroke-end arcs (single: exactly one) found;
    // false, doing nothing, without a topology or at area 0.
    bool searchStrokeEndFaces(bool single, Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*>& candidates,
                              std::vector<std::vector<Algorithm::TopoArc*> >& ends);
    // The end of the passes that keep names continuous: the name repair
    // around the removal set in place, the removal, and the arc index
    // emptied.
    void removeWithNameRepair(const RoadArcSet& removal);
    // classifyStroke's class of the arcs: by the restricting roads met at
    // their nodes.
    std::uint64_t strokeClass(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs) const;
};

} // namespace RefineKernel
} // namespace Vel

#endif
