#pragma once

// The meshes waiting to be closed, ordered by area, and the deletions that
// keep them current; shared by the files of RoadNetworkSimplifier.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoUpdateInfo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class NetPolygon;
class TopoArc;
class Topology;
} // namespace Algorithm

namespace CartoKernel {
namespace RoadNetworkDetail {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;

double areaOf(const NetPolygon* polygon);
double lengthOf(const TopoArc* arc);
// The polygon on the arc's other side from the mesh.
NetPolygon* otherSide(const TopoArc* arc, const NetPolygon* mesh);

// Pairs of a mesh and its area; the next mesh is the one of least area.
// Among equal areas the rank decides, smallest first: the initial meshes
// rank in reverse list order (the later first), meshes inserted later rank
// after every mesh already waiting.
class MeshQueue {
public:
    // Every net polygon of the topology, in its list order.
    void fill(Topology& topology);
    void clear();
    bool empty() const { return m_order.empty(); }
    double lastArea() const { return m_order.begin()->first.first; }
    // Takes the next mesh out; its area goes to area.
    NetPolygon* pop(double& area);
    void insert(NetPolygon* polygon);
    void erase(const NetPolygon* polygon);
    bool contains(const NetPolygon* polygon) const { return m_keys.count(polygon) != 0; }
    // The replacement takes the old polygon's place; nothing when the old
    // one is not waiting.
    void replace(const NetPolygon* old, NetPolygon* replacement);
    // Drops every polygon the record lists as removed.
    void dropRemoved(const Algorithm::TopoUpdateInfo& info);
    std::size_t size() const { return m_order.size(); }
    std::vector<NetPolygon*> contents() const;

private:
    typedef std::pair<double, std::uint64_t> Key;
    std::map<Key, NetPolygon*> m_order;
    std::unordered_map<const NetPolygon*, Key> m_keys;
    std::uint64_t m_nextRank = 0;
};

// Removes the arc through updateRemoveArc, hands the record to visit before
// the removed entities are released and returns the number of arcs the
// record lists as removed (0 when the arc was not in the topology). The
// queue loses every polygon the update removed.
template <class Visit>
std::size_t deleteArc(Topology& topology, TopoArc* arc, bool mergePseudoNodes, MeshQueue& queue, Visit visit);

// Closes the mesh with the arc: the polygon on the arc's other side leaves
// the queue when it lists the arc, the arc is deleted and the merged polygon
// enters the queue. Returns the number of arcs removed. observe, when set,
// sees the update record before the removed entities are released.
std::size_t closeMesh(Topology& topology, MeshQueue& queue, NetPolygon* mesh, TopoArc* arc, bool mergePseudoNodes,
                      const std::function<void(const Algorithm::TopoUpdateInfo&)>& observe = {});

// Among the arcs, the first of the greatest layer ID and, of that layer
// ID, the first shortest; null for no arcs.
TopoArc* chooseByLayerAndLength(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs);

} // namespace RoadNetworkDetail
} // namespace CartoKernel
} // namespace Vel

#include <Algorithm/topology/Topology.h>

namespace Vel {
namespace CartoKernel {
namespace RoadNetworkDetail {

template <class Visit>
std::size_t deleteArc(Topology& topology, TopoArc* arc, bool mergePseudoNodes, MeshQueue& queue, Visit visit)
{
    Algorithm::TopoUpdateInfo info = topology.updateRemoveArc(arc, mergePseudoNodes);
    const std::size_t removed = info.removedArcs->size();
    queue.dropRemoved(info);
    visit(info);
    topology.updateArcPostProcess(info);
    return removed;
}

} // namespace RoadNetworkDetail
} // namespace CartoKernel
} // namespace Vel
