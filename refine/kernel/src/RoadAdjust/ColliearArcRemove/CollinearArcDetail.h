#ifndef VEL_REFINEKERNEL_ROADADJUST_COLLINEARARCDETAIL_H
#define VEL_REFINEKERNEL_ROADADJUST_COLLINEARARCDETAIL_H

// The small reads and choices of the collinear arc removal: how two arcs
// meet, which feature an arc belongs to, junction angles, and which arc of
// a pair inside one feature goes and which follows it.

#include <RefineKernel/RoadAdjust/ColliearArcRemove.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class MultiLineString;
class Point;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

// A restart tests again every feature pair the skip list had held. What
// lies inside the kept feature's buffer depends on the two features' arcs
// alone, so it is kept under the creation serials of the two lists, which
// differ once an arc has gone; only the dangle guard, which reads the arcs
// round the nodes, runs again.
struct ColliearArcRemove::InsideMemo {
    typedef std::vector<std::uint64_t> Serials;
    typedef std::map<std::pair<Serials, Serials>, ColliearArcRemove::ArcList> Found;
    Found found;

    static Serials serialsOf(const ColliearArcRemove::ArcList& arcs);
};

namespace CollinearArcDetail {

typedef ColliearArcRemove::ArcPair ArcPair;
typedef ColliearArcRemove::Feature Feature;
typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> ArcSet;

// How two arcs meet, tested in this order: 1 a starts where b starts, 2 a
// starts where b ends, 4 a ends where b starts, 8 a ends where b ends; 0
// when they share no node (or either is null).
int cacConnectType(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b);
// a's start node when it is one of b's nodes, else a's end node when it is,
// else null.
Algorithm::TopoNode* getConnectNode(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b);
// The arc's own feature.
Feature featureOf(const Algorithm::TopoArc* arc);
// Whether the arc belongs to the feature by its own pair or its common
// feature IDs.
bool isEntityArc(const Algorithm::TopoArc* arc, const Feature& feature);
// Whether the features of a and b form a pair of the skip list, either way.
bool isSkipPair(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b, const ColliearArcRemove::SkipList& skip);
// The node's arcs (each once, in spoke order) outside the set.
void getRemainArcs(const Algorithm::TopoNode* node, const ArcSet& excluded, std::vector<Algorithm::TopoArc*>& out);
// False when deleting the arc along with the set leaves exactly one arc at
// one of its end nodes, longer than the tolerance, and that node lies
// farther than the tolerance from the kept line.
bool isRemovableArc(const Algorithm::TopoArc* arc, const ArcSet& deleted, const Geometries::MultiLineString* kept,
                    double tolerance);
// The arc's vertex next to the node: the second at its start node, the
// last but one at its end node; false when the node ends it not.
bool getNeighbourPoint(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node, Geometries::Point& out);
// The angle at the node between a's and b's vertices next to it; 0 when
// the node does not end both.
double cacJunctionAngle(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b, const Algorithm::TopoNode* node);
// The arc of the longest line, the first of equals; null for none.
Algorithm::TopoArc* getLongestArc(const std::vector<Algorithm::TopoArc*>& arcs);
// The node's arcs of the feature other than a and b: null when none, the
// arc when one, else the longest.
Algorithm::TopoArc* getEntityContinueArc(const Algorithm::TopoNode* node, const Feature& feature,
                                         const Algorithm::TopoArc* a, const Algorithm::TopoArc* b);
// Of the candidates, the one of the greatest junction angle to the arc at
// the node (the first of equals); null for none.
Algorithm::TopoArc* getStraightestArc(const std::vector<Algorithm::TopoArc*>& candidates,
                                      const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);
// The node's arcs (each once, in spoke order) that still stand in a pair.
void getPairArcs(const Algorithm::TopoNode* node, const std::vector<ArcPair>& adjacent,
                 const std::vector<ArcPair>& others, std::vector<Algorithm::TopoArc*>& out);
// The arc of an adjacent pair to delete: of the two, the one that
// continues the feature's third arc at their node less straightly, or
// without one the shorter (a of equals).
Algorithm::TopoArc* selectAdjacentDeleteArc(const ArcPair& pair, const Feature& feature);
// The next arc of a deletion chain from the deleted arc of the current
// pair: among the arcs still paired at its far node, the one whose own far
// node has the most paired arcs, ties (and no look-ahead at all) broken by
// the straightest continuation; null when none is left.
Algorithm::TopoArc* getNextDeleteArc(const ArcPair& current, const Algorithm::TopoArc* deleted,
                                     const std::vector<ArcPair>& adjacent, const std::vector<ArcPair>& others);
// A multi-line of copies of the arcs' lines; the caller owns it.
Geometries::MultiLineString* createArcsMultiLine(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs);

} // namespace CollinearArcDetail
} // namespace RefineKernel
} // namespace Vel

#endif
