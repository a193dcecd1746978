#ifndef VEL_REFINEKERNEL_TOPOLOGYIDENTIFY_H
#define VEL_REFINEKERNEL_TOPOLOGYIDENTIFY_H

// Compares a base topology with an update topology, pairing their entities
// by geometry, never by identifier.
//
// getTopoIdentifyResult decides whether both describe the same planar
// structure: every base node, arc, island and net polygon must have a
// partner in the update, the adjacency of the partners must agree, and the
// four entity counts must be equal. The pairs found are kept in four match
// maps, keyed in creation order of the base entities; a second comparison
// without reset adds to them. Arcs pair one to one; a node, island or net
// polygon of the update may be the partner of several base entities.
//
// The calcDiff and calcCom operations list what differs and what is shared,
// with matching rules of their own (exact envelopes and node positions,
// collinearity within the base topology's fuzzy tolerance); they leave the
// match maps alone and append to the caller's lists. calcDiff modes:
// 0 the base elements without counterpart, 1 the update elements without
// counterpart, 2 the base elements without counterpart then the update
// elements claimed by no base element, anything else nothing.
//
// Diagnostics: with the output-info flag the comparison describes each
// failure; the spoke-order lines of the comparison and the indexes of
// unmatched elements of the difference operations are written whatever the
// flag. They are kept (getDiagnostics, the text of the last call) and also
// written to the stream given to setDiagnosticStream (none by default).
//
// Neither topology is owned or modified; both must stay alive and unchanged
// from the first call until reset or destruction.

#include <RefineKernel/TopologyVerify/DiagnosticText.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
class TopoNode;
class TopoArc;
class TopoPolygon;
class NetPolygon;
class IslandPolygon;
} // namespace Algorithm

namespace RefineKernel {

class TopologyIdentify {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> TopoNodeVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> NetPolygonVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::IslandPolygon*> IslandPolygonVector;
    template <class T>
    using MatchMap = std::map<T*, T*, Algorithm::TopoSerialLess>;

    TopologyIdentify() = default;
    TopologyIdentify(const TopologyIdentify& other) = default;
    TopologyIdentify& operator=(const TopologyIdentify& other) = default;
    ~TopologyIdentify() = default;

    static TopologyIdentify* create();
    static void destroy(TopologyIdentify*& identify);

    void setOriginalTopology(Algorithm::Topology* topology) { m_base = topology; }
    void setUpdateTopology(Algorithm::Topology* topology) { m_update = topology; }
    void setOutPutInfoFlag(bool flag) { m_outputInfo = flag; }
    // Forgets both topologies and every pair; the flag and stream stay.
    void reset();

    // False also without both topologies.
    bool getTopoIdentifyResult();

    const MatchMap<Algorithm::TopoNode>& getNodeMatches() const { return m_nodeMatches; }
    const MatchMap<Algorithm::TopoArc>& getArcMatches() const { return m_arcMatches; }
    const MatchMap<Algorithm::IslandPolygon>& getIslandMatches() const { return m_islandMatches; }
    const MatchMap<Algorithm::NetPolygon>& getNetPolygonMatches() const { return m_netPolygonMatches; }

    void calcDiffTopoNode(TopoNodeVector& nodes, char mode);
    void calcDiffTopoArc(TopoArcVector& arcs, char mode);
    void calcDiffTopoNetPolygon(NetPolygonVector& polygons, char mode);
    void calcDiffTopoIslandPolygon(IslandPolygonVector& islands, char mode);

    // The base elements that have a counterpart; with two lists, the
    // counterparts go to the second at the same positions. Pairs come in
    // creation order of the base elements.
    void calcComTopoNode(TopoNodeVector& nodes);
    void calcComTopoNode(TopoNodeVector& nodes, TopoNodeVector& counterparts);
    void calcComTopoArc(TopoArcVector& arcs);
    void calcComTopoArc(TopoArcVector& arcs, TopoArcVector& counterparts);
    void calcComTopoNetPolygon(NetPolygonVector& polygons);
    void calcComTopoNetPolygon(NetPolygonVector& polygons, NetPolygonVector& counterparts);
    void calcComTopoIslandPolygon(IslandPolygonVector& islands);
    void calcComTopoIslandPolygon(IslandPolygonVector& islands, IslandPolygonVector& counterparts);

    void setDiagnosticStream(std::FILE* stream) { m_text.stream = stream; }
    const std::string& getDiagnostics() const { return m_text.text; }

private:
    bool isTopoNodeIdentify();
    bool isTopoArcIdentify();
    bool isArcSpokesMatch();
    bool isTopoIslandPolygonIdentify();
    bool isTopoPolygonIdentify();
    bool isLeftAndRightPolygonMatch();
    bool isOutPolygonMatch();
    bool isAllTopoArcMatch(const TopoArcVector& first, const TopoArcVector& second) const;
    bool isAllIslandPolygonMatch(const Algorithm::NetPolygon* first, const Algorithm::NetPolygon* second) const;
    void printInteriorPoint(const Algorithm::TopoPolygon* polygon);

    // The counterparts of the base elements by the rules of the difference
    // operations (null where none), in base list order.
    std::vector<Algorithm::TopoNode*> pairNodes();
    std::vector<Algorithm::TopoArc*> pairArcs();
    std::vector<Algorithm::NetPolygon*> pairNetPolygons();
    std::vector<Algorithm::IslandPolygon*> pairIslands();

    Algorithm::Topology* m_base = nullptr;
    Algorithm::Topology* m_update = nullptr;
    bool m_outputInfo = false;
    MatchMap<Algorithm::TopoNode> m_nodeMatches;
    MatchMap<Algorithm::TopoArc> m_arcMatches;
    MatchMap<Algorithm::IslandPolygon> m_islandMatches;
    MatchMap<Algorithm::NetPolygon> m_netPolygonMatches;
    // Update arc -> the base arc it is the partner of.
    std::unordered_map<const Algorithm::TopoArc*, const Algorithm::TopoArc*> m_arcClaims;
    DiagnosticText m_text;
};

} // namespace RefineKernel
} // namespace Vel

#endif
