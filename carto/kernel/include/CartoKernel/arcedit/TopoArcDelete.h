#pragma once

// Arc classes, dangling chains and the deletion of short dangling chains in
// a built arc-node-polygon topology.
//
// Node terms: the degree of a node is its number of arc spokes; a free end
// has degree 1, a pseudo node degree 2, a junction degree 3 or more. A dangle
// is an open arc with exactly one free end; its dangling chain continues it
// through pseudo nodes up to the first node that is not a pseudo node.
//
// Arc type codes (getTopoArcType): 0xFF invalid (null arc or node), 0 island
// (closed arc alone on its node), 1 single arc (both ends free), 2 dangle,
// 3 attached loop (closed arc sharing its node), 4 network arc.
//
// Deletion removes one dangle at a time, shortest first, and updates the
// topology incrementally after each removal. Which dangle goes at a junction
// is decided among all dangles hanging there (main-branch continuation,
// three-way angle ties, names, points of interest, perpendicular stubs).
// Candidates of equal length and equal choices are ordered by the arcs'
// creation serial, so runs repeat exactly. The topology stays the caller's;
// nothing here prints.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class TopoArcDelete {
public:
    // Point-of-interest index: only whether a search finds anything is read.
    typedef Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> PointIndex;

    // Style bits of the restricted deletion and the junction choice.
    static constexpr std::uint64_t kStyleAngleProtection = 0x1;
    static constexpr std::uint64_t kStyleNameWithLayer = 0x2;
    static constexpr std::uint64_t kStyleNameOnly = 0x4;
    static constexpr std::uint64_t kStylePoiInnerNodes = 0x8;
    static constexpr std::uint64_t kStyleFreeStart = 0x10;
    static constexpr std::uint64_t kStyleFreeEnd = 0x20;

    TopoArcDelete() = delete;

    // --- Arc classes and dangling chains -------------------------------

    static unsigned char getTopoArcType(const Algorithm::TopoArc* arc);
    // The free end of the arc (start node first), or null.
    static const Algorithm::TopoNode* getDangleNode(const Algorithm::TopoArc* arc);
    // The end through which a dangling chain continues: the attached end of
    // a dangle, the pseudo-node end of an arc between a pseudo node and a
    // junction, else the start node; null for a null arc or node.
    static const Algorithm::TopoNode* getNoDangleNode(const Algorithm::TopoArc* arc);
    // Appends the arc and its continuation through pseudo nodes, leaving the
    // arc through the node. A ring of pseudo nodes is walked once; a closed
    // first arc gives itself alone.
    static void getFalseDangleArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node,
                                  Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& out);
    static void getFalseDangleArc(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                                  Algorithm::AlgorithmVectorT<const Algorithm::TopoArc*>& out);
    // The same walk, never passing the stop node; a closed arc met on the
    // way ends the walk after it.
    static void getDoubleSideFalseDangleArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node,
                                            Algorithm::TopoNode* stopNode,
                                            Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& out);
    // True when the arc continues through a pseudo node into a chain of
    // more than one arc.
    static bool isFalseDangleArc(const Algorithm::TopoArc* arc);
    // Length of the chain from the arc through the node (the arc's own
    // length when the node is no pseudo node).
    static double cacLengthOfDangleArc(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);
    // Length of the dangling chain the arc belongs to (both ways between
    // two pseudo nodes, the arc counted once); 0 for a null arc or node.
    static double cacLengthOfDangleArc(const Algorithm::TopoArc* arc);
    // The node where the chain from the arc through the node stops; the
    // chain is appended to out.
    static Algorithm::TopoNode* cacFalseLinkNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                                                 Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& out);
    // The last arc of that chain; the chain is appended to out.
    static Algorithm::TopoArc* cacFalseLinkArc(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                                               Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& out);
    // Appends, for every other spoke of the node whose chain ends in a
    // dangle, the arc that carries the free end.
    static void cacLinkDangleArcs(Algorithm::TopoNode* node, Algorithm::TopoArc* arc,
                                  Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& out);

    // --- Junction choice -------------------------------------------------

    // The first of the candidates (arcs[i], lengths[i]), in the given order
    // and while lengths[i] is not above the limit, whose junction gives a
    // dangle to delete; null and 0 when none does, the lists differ in size
    // or the limit is not above 0.
    static void selectMinDangleArc(Algorithm::TopoArc*& arc, double& length,
                                   Algorithm::AlgorithmVectorT<int>& restrictLayers,
                                   const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                                   const Algorithm::AlgorithmVectorT<double>& lengths, double lengthLimit,
                                   double angleEpsilon, std::uint64_t style, PointIndex* pointIndex,
                                   double poiLength);
    // The same for one candidate, whatever its length.
    static void selectMinDangleArc(Algorithm::TopoArc*& arc, double& length,
                                   Algorithm::AlgorithmVectorT<int>& restrictLayers, Algorithm::TopoArc* candidate,
                                   double lengthLimit, double angleEpsilon, std::uint64_t style,
                                   PointIndex* pointIndex, double poiLength);

    // --- Dangling-arc deletion ---------------------------------------------

    // Removes the free-end arcs of dangles of the restrict layers (all
    // layers when empty) whose chains are shorter than the limit, merging
    // pseudo nodes left behind. False for a null topology, one without arcs
    // or a limit not above 0 (nothing is changed); true otherwise.
    static bool dangleArcDelete(Algorithm::Topology* topology, double lengthLimit,
                                Algorithm::AlgorithmVectorT<int>& restrictLayers);

    // The same deletion with candidates limited to the dangles of the
    // restrict layers that stand in the relation to one of the geometries
    // (geometry first, arc line second; relations numbered as in
    // PolygonIdentify::cacGeometryRelate). With no geometries every dangle
    // of the restrict layers is a candidate, as in the overload above.
    static bool dangleArcDelete(Algorithm::Topology* topology, double lengthLimit,
                                Algorithm::AlgorithmVectorT<int>& restrictLayers,
                                Geometries::GeoVectorT<Geometries::Geometry*>& restrictGeometries, int relation);

    // Removes dangling chains shorter than the limit whose arcs all belong
    // to the restrict layers (and their feature lists, one per layer at the
    // same position; an empty list admits every feature), sparing points of
    // interest (unless poiLength is above the chain length), named roads
    // longer than strokeLength (when above 0), names and perpendicular stubs
    // by style. With recordRemoved, removedArcs receives a clone without
    // topology links of every arc the topology drops; the clones are the
    // caller's (release them with TopoArc::destroyArc).
    static bool dangleArcDelete(Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& removedArcs,
                                Algorithm::Topology* topology, double lengthLimit,
                                Algorithm::AlgorithmVectorT<int>& restrictLayers,
                                Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> >& restrictFeatures,
                                PointIndex* pointIndex, bool removePseudoNode, double poiLength,
                                double angleEpsilon, std::uint64_t style, double strokeLength,
                                bool recordRemoved);
};

} // namespace CartoKernel
} // namespace Vel
