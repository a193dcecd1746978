// The mesh queue of the road network simplifier and the shared deletion
// steps.

#include "MeshQueue.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace CartoKernel {
namespace RoadNetworkDetail {

// Keeps the waiting meshes in two maps that must agree: one ordered by area and rank, from which
// the next mesh is popped, and one that finds a mesh's key from its pointer. Whatever adds or
// drops a mesh changes both. closeMesh works on this queue while it deletes an arc, taking out
// polygons that vanish and entering the merged one. The queue holds bare pointers, so removed
// polygons must leave it before the topology releases them.
double areaOf(const NetPolygon* polygon)
{
    const Geometries::Polygon* face = polygon == nullptr ? nullptr : polygon->getPolygon();
    return face == nullptr ? 0.0 : face->getAera();
}

double lengthOf(const TopoArc* arc)
{
    return arc == nullptr || arc->getLineString() == nullptr ? 0.0 : arc->getLineString()->getLength();
}

// An arc with the mesh on both sides gives the mesh itself; one that does not touch the mesh gives
// its left polygon.
NetPolygon* otherSide(const TopoArc* arc, const NetPolygon* mesh)
{
    return arc->getLeftPolygon() == mesh ? arc->getRightPolygon() : arc->getLeftPolygon();
}

void MeshQueue::fill(Topology& topology)
{
    clear();
    const std::size_t count = topology.getNetPolygonsSize();
    for (std::size_t i = 0; i < count; ++i) {
        NetPolygon* polygon = topology.getNetPolygon(i);
        if (polygon == nullptr || m_keys.count(polygon) != 0)
            continue;
        // With three polygons the ranks are 2, 1 and 0, so of equal areas the last listed is
        // popped first. The area is not measured again while the mesh waits.
        const Key key(areaOf(polygon), count - 1 - i);
        m_order.emplace(key, polygon);
        m_keys.emplace(polygon, key);
    }
    m_nextRank = count;
}

void MeshQueue::clear()
{
    m_order.clear();
    m_keys.clear();
    m_nextRank = 0;
}

// The queue must not be empty: the first entry is read without a check.
NetPolygon* MeshQueue::pop(double& area)
{
    const auto first = m_order.begin();
    area = first->first.first;
    NetPolygon* polygon = first->second;
    m_keys.erase(polygon);
    m_order.erase(first);
    return polygon;
}

void MeshQueue::insert(NetPolygon* polygon)
{
    if (polygon == nullptr || m_keys.count(polygon) != 0)
        return;
    const Key key(areaOf(polygon), m_nextRank++);
    m_order.emplace(key, polygon);
    m_keys.emplace(polygon, key);
}

void MeshQueue::erase(const NetPolygon* polygon)
{
    const auto found = m_keys.find(polygon);
    if (found == m_keys.end())
        return;
    // The key lives in the m_keys entry, so m_order has to be erased first.
    m_order.erase(found->second);
    m_keys.erase(found);
}

void MeshQueue::replace(const NetPolygon* old, NetPolygon* replacement)
{
    const auto found = m_keys.find(old);
    if (found == m_keys.end() || old == replacement)
        return;
    // Copied because erasing the entry destroys it. The replacement inherits the old area and
    // rank, even if its own area differs.
    const Key key = found->second;
    m_keys.erase(found);
    if (replacement == nullptr || m_keys.count(replacement) != 0) {
        m_order.erase(key);
        return;
    }
    m_order[key] = replacement;
    m_keys.emplace(replacement, key);
}

void MeshQueue::dropRemoved(const Algorithm::TopoUpdateInfo& info)
{
    for (const NetPolygon* polygon : *info.removedNetPolygons)
        erase(polygon);
}

std::vector<NetPolygon*> MeshQueue::contents() const
{
    std::vector<NetPolygon*> out;
    for (const auto& entry : m_order)
        out.push_back(entry.second);
    return out;
}

std::size_t closeMesh(Topology& topology, MeshQueue& queue, NetPolygon* mesh, TopoArc* arc, bool mergePseudoNodes,
                      const std::function<void(const Algorithm::TopoUpdateInfo&)>& observe)
{
    NetPolygon* other = otherSide(arc, mesh);
    if (other != nullptr && other->containArc(arc))
        queue.erase(other);
    return deleteArc(topology, arc, mergePseudoNodes, queue, [&queue, &observe](Algorithm::TopoUpdateInfo& info) {
        if (observe)
            observe(info);
        const auto& made = *info.addedNetPolygons;
        if (made.empty() || made[0] == nullptr)
            return;
        // A polygon listed as both added and removed is released after this callback, so queueing
        // it would leave a dead pointer.
        for (const NetPolygon* removed : *info.removedNetPolygons)
            if (removed == made[0])
                return;
        queue.insert(made[0]);
    });
}

TopoArc* chooseByLayerAndLength(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs)
{
    TopoArc* best = nullptr;
    double bestLength = 0.0;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        const double length = lengthOf(arc);
        // For layer and length pairs (3, 10), (5, 80), (5, 30), (5, 30) the third wins: layer
        // outranks length, and the strict comparisons keep the earlier of equals.
        if (best == nullptr || arc->getLayerID() > best->getLayerID() ||
            (arc->getLayerID() == best->getLayerID() && length < bestLength)) {
            best = arc;
            bestLength = length;
        }
    }
    return best;
}

} // namespace RoadNetworkDetail
} // namespace CartoKernel
} // namespace Vel
