#ifndef VEL_REFINEKERNEL_TOPOLOGYCHECK_H
#define VEL_REFINEKERNEL_TOPOLOGYCHECK_H

// Read-only consistency check of a topology: every node, arc, island and net
// polygon that one entity refers to must belong to the same topology, and
// the adjacency must agree both ways. A second entry point checks that a
// topology no longer refers to what an update record reports as removed.
//
// The entities are visited in creation order and the first failure ends the
// check, so the failure reported is the one of the earliest-created entity.
// With the output-info flag the check describes that failure in its
// diagnostics (getDiagnostics; also written to the stream given to
// setDiagnosticStream, none by default). The topology is not owned and must
// stay alive and unchanged during a check.

#include <RefineKernel/TopologyVerify/DiagnosticText.h>
#include <RefineKernel/TopologyVerify/FlatPointerSet.h>

#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
class TopoNode;
class TopoArc;
class NetPolygon;
class IslandPolygon;
class TopoUpdateInfo;
} // namespace Algorithm

namespace RefineKernel {

class TopologyCheck {
public:
    TopologyCheck() = default;
    TopologyCheck(const TopologyCheck& other) = default;
    TopologyCheck& operator=(const TopologyCheck& other) = default;
    ~TopologyCheck() = default;

    static TopologyCheck* create();
    static void destroy(TopologyCheck*& check);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    void setOutPutInfoFlag(bool flag) { m_outputInfo = flag; }
    void reset() { m_topology = nullptr; }

    // Node, arc, island and net-polygon checks in that order; true when all
    // pass. False without a topology.
    bool getTopoCheckResult();
    // False when an arc of the topology, a spoke of one of its nodes or a
    // side polygon of one of its arcs is among the record's removed arcs or
    // net polygons. The record's pointers are compared, never followed, so
    // it may name entities already deleted. Describes nothing.
    bool getInfoCheckResult(Algorithm::TopoUpdateInfo& info);

    // The text of the last check; `stream` (not owned, may be null) also
    // receives it as it is written.
    void setDiagnosticStream(std::FILE* stream) { m_text.stream = stream; }
    const std::string& getDiagnostics() const { return m_text.text; }

private:
    template <class T>
    struct EntitySet {
        std::vector<T*> ordered; // by creation serial
        FlatPointerSet<T> members;
        bool contains(const T* entity) const { return members.contains(entity); }
    };

    void fillSets();
    bool isTopoNodeCheck();
    bool isTopoArcCheck();
    bool isIslandPolygonCheck();
    bool isNetPolygonCheck();
    void printLocation(const Algorithm::TopoArc* arc);
    Algorithm::NetPolygon* findNetPolygonHoldingArc(const Algorithm::TopoArc* arc) const;

    Algorithm::Topology* m_topology = nullptr;
    EntitySet<Algorithm::TopoNode> m_nodes;
    EntitySet<Algorithm::TopoArc> m_arcs;
    EntitySet<Algorithm::IslandPolygon> m_islands;
    EntitySet<Algorithm::NetPolygon> m_netPolygons;
    bool m_outputInfo = false;
    DiagnosticText m_text;
};

} // namespace RefineKernel
} // namespace Vel

#endif
