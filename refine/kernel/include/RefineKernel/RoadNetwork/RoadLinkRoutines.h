#ifndef VEL_REFINEKERNEL_ROADLINKROUTINES_H
#define VEL_REFINEKERNEL_ROADLINKROUTINES_H

// Routines shared by the road stroke builders: the spokes of a node that
// belong to a set of arcs, the direction in which an arc leaves a node, the
// link-arc classification that sorts the candidates for continuing a
// stroke at a junction into four preference classes, the simplified lines
// a run forms its strokes on, and the grouping of linked name ids.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/Vector.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> RoadArcList;

// Clears out, then appends every spoke of the node (in spoke order) that is
// in the set; returns their count. A null node gives 0.
std::size_t getNodeArcsInSet(const Algorithm::TopoNode* node, const Algorithm::TopoSerialSet<Algorithm::TopoArc>& arcs,
                             RoadArcList& out);

// The vector from the node's point to the arc's vertex next to that node:
// vertex 1 at its start node, vertex count - 2 at its end node (a closed
// arc takes its start node's rule). The zero vector for a null argument, a
// node that is no end of the arc or an arc of fewer than two vertices.
Geometries::Vector cacArcDirection(const Algorithm::TopoNode* node, const Algorithm::TopoArc* arc);

// The arc's vertex next to the node: vertex count - 2 when the node is its
// end node (so a closed arc takes the one before its last), else vertex 1.
// The arc must have two vertices or more.
const Geometries::Point& vertexNextToNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);

// The link modes of the classification.
constexpr unsigned char kLinkModeAngle = 0;   // no classification: angles decide
constexpr unsigned char kLinkModeLast = 15;   // modes above it classify nothing

// Sorts each candidate into the first to fourth class by the rules of the
// link mode (1 to 15), comparing it with the current arc by feature
// identity (id and layer id), layer id, name id (-1 is no name) and one
// attribute bit of the current arc: bit floor(log2(maxAttributeID)) - 1
// (bit 0 for 1 to 3); no bit is tested when maxAttributeID is 0. Same-name
// candidates of a current arc that carries the bit are held back and
// folded into the classes afterwards: alone they fill an empty preferred
// class, otherwise they compete in the third class. A class that takes two
// or more candidates and all of them gives no preference: they all move to
// the third class. The outputs are appended to, never cleared; a mode of 0
// or above 15 and a null current arc classify nothing.
void classifyLinkArcs(const RoadArcList& candidates, const Algorithm::TopoArc* current, unsigned char mode,
                      std::uint64_t maxAttributeID, RoadArcList& first, RoadArcList& second, RoadArcList& third,
                      RoadArcList& fourth);

// Swaps arcs' lines for copies simplified with the tolerance and gives
// every arc its own line back when it goes out of scope, on every path out
// of a run. A tolerance of 0 or less simplifies nothing; an arc added twice
// keeps its first line.
class SimplifiedArcLines {
public:
    explicit SimplifiedArcLines(double tolerance) : m_tolerance(tolerance) {}
    ~SimplifiedArcLines();
    SimplifiedArcLines(const SimplifiedArcLines&) = delete;
    SimplifiedArcLines& operator=(const SimplifiedArcLines&) = delete;

    void add(Algorithm::TopoArc* arc);

private:
    double m_tolerance;
    std::vector<std::pair<Algorithm::TopoArc*, Geometries::LineString*> > m_kept;
    std::unordered_set<const Algorithm::TopoArc*> m_added;
};

// Groups of name ids that belong together: the connected components of
// the relation between the sets that share an id, each the union of its
// sets, in the order of each component's first set by ascending key. Only
// the sets' ids are grouped: a key that is not also in its own set is not
// added. groups is cleared first.
void mergeSharedIdGroups(const std::map<int, std::set<int> >& links, std::vector<std::set<int> >& groups);

} // namespace RefineKernel
} // namespace Vel

#endif
