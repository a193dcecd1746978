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
// Dangle deletion removes one dangle at a time, shortest first, and updates
// the topology incrementally after each removal; single and island deletion
// collect everything first and remove it in one update; network deletion
// opens small meshes, smallest face first. Which dangle goes at a junction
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

    // --- Single and island deletion ----------------------------------------

    // Removes isolated line arcs (end degrees (1, 1), (1, 2) or (2, 1)) of the
    // restrict layers (all when empty) whose chain is shorter than the limit,
    // in one update that merges pseudo nodes. Only the listed arcs go: of an
    // isolated line through pseudo nodes the two end arcs. False for a null
    // topology, one without arcs or a limit not above 0.
    static bool singleArcDelete(Algorithm::Topology* topology, double lengthLimit,
                                Algorithm::AlgorithmVectorT<int>& restrictLayers);
    // The same limited to single arcs (both ends free) that stand in the
    // relation to one of the geometries (geometry first).
    static bool singleArcDelete(Algorithm::Topology* topology, double lengthLimit,
                                Algorithm::AlgorithmVectorT<int>& restrictLayers,
                                Geometries::GeoVectorT<Geometries::Geometry*>& restrictGeometries, int relation);
    // Removes whole isolated lines shorter than the limit whose arcs match
    // the restrict layers and feature lists. A line with a point of interest
    // at an end stays unless poiLength is above 0 and not below the line's
    // length. With recordRemoved, removedArcs receives detached clones of the
    // deleted arcs (the caller's).
    static bool singleArcDelete(Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& removedArcs,
                                Algorithm::Topology* topology, double lengthLimit,
                                Algorithm::AlgorithmVectorT<int>& restrictLayers,
                                Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> >& restrictFeatures,
                                PointIndex* pointIndex, bool removePseudoNode, double poiLength, bool recordRemoved);

    // Removes islands: closed arcs alone on their node, rings through pseudo
    // nodes and, with attachedLoops, loops hanging at one node (closed arcs
    // at a junction, two-arc loops, pseudo-node loops back to a junction).
    // A loop goes when its length is below lengthLimit (limit above 0) and
    // its area below areaLimit (limit above 0); false when neither limit is
    // above 0 or one is negative, for a null topology or one without arcs.
    static bool islandArcDelete(Algorithm::Topology* topology, Algorithm::AlgorithmVectorT<int>& restrictLayers,
                                double lengthLimit, double areaLimit, bool attachedLoops);
    static bool islandArcDelete(Algorithm::Topology* topology, Algorithm::AlgorithmVectorT<int>& restrictLayers,
                                Geometries::GeoVectorT<Geometries::Geometry*>& restrictGeometries, int relation,
                                double lengthLimit, double areaLimit, bool attachedLoops);
    // With feature lists, points of interest (an island whose start node
    // meets one stays unless poiLength is above its length) and the record.
    // With restrict layers only arcs wholly of those layers go.
    static bool islandArcDelete(Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& removedArcs,
                                Algorithm::Topology* topology, Algorithm::AlgorithmVectorT<int>& restrictLayers,
                                Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> >& restrictFeatures,
                                double lengthLimit, double areaLimit, bool attachedLoops, PointIndex* pointIndex,
                                bool removePseudoNode, double poiLength, bool recordRemoved);

    // --- Network deletion ----------------------------------------------------

    // Style bits of netArcDelete: choose the side by continuing names, with
    // keys of (layer id, name id) or of the name id alone. Unnamed arcs
    // (name id -1) continue no name.
    static constexpr std::uint64_t kNetStyleNameWithLayer = 0x1;
    static constexpr std::uint64_t kNetStyleNameOnly = 0x2;

    // Opens small meshes: faces with an area below areaLimit, smallest first,
    // whose arcs all match the restrict layers and that have two or three
    // branch nodes lose one side (the one no continuing name runs through,
    // else the longest not longer than lengthLimit); the merged face
    // re-enters the queue. Faces with no side to delete are retried once the
    // queue is empty, until a retry pass changes nothing. angleEpsilon is
    // accepted and not used. Net polygons are built first when there are
    // none. False for a null topology, one without arcs or a limit not above
    // 0.
    static bool netArcDelete(Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& removedArcs,
                             Algorithm::Topology* topology, double lengthLimit,
                             Algorithm::AlgorithmVectorT<int>& restrictLayers,
                             Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> >& restrictFeatures,
                             double areaLimit, bool removePseudoNode, double angleEpsilon, std::uint64_t style,
                             bool recordRemoved);
};

} // namespace CartoKernel
} // namespace Vel
