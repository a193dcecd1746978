// Thinning by topological similarity: each arc of a mesh is taken out and
// put back to measure how much the node and neighbour counts of the meshes
// around it change; the arc that changes them least goes. Island interiors
// lose every arc short enough instead.

#include <CartoKernel/network/RoadNetworkSimplifier.h>

#include "MeshQueue.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using namespace RoadNetworkDetail;
using Algorithm::IslandPolygon;
using Algorithm::TopoNode;
using Algorithm::TopoUpdateInfo;

namespace {

struct Signature {
    double nodes = 0.0;
    double sides = 0.0;
};

// sides: arcs of the polygon with a polygon on their other side. nodes:
// over the distinct end nodes of its arcs in the order the arcs list them,
// a running total of the spokes there that have polygons on both sides,
// neither of them this one; every node adds the total less 2 once the
// total reaches 2.
Signature signatureOf(const NetPolygon* polygon)
{
    Signature signature;
    std::unordered_set<const TopoNode*> seen;
    double total = 0.0;
    for (const TopoArc* arc : polygon->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        if (otherSide(arc, polygon) != nullptr)
            signature.sides += 1.0;
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr || !seen.insert(node).second)
                continue;
            for (const TopoArc* spoke : node->getArcSpokes()) {
                const NetPolygon* left = spoke == nullptr ? nullptr : spoke->getLeftPolygon();
                const NetPolygon* right = spoke == nullptr ? nullptr : spoke->getRightPolygon();
                if (left != nullptr && right != nullptr && left != polygon && right != polygon)
                    total += 1.0;
            }
            if (total >= 2.0)
                signature.nodes += total - 2.0;
        }
    }
    return signature;
}

double ratio(double x, double y)
{
    if (x == 0.0 && y == 0.0)
        return 0.0;
    return std::min(x, y) / std::max(x, y);
}

// The polygons on the sides of the spokes at the end nodes of every arc of
// the mesh and of the other polygon, in order of first appearance, without
// those two.
std::vector<const NetPolygon*> neighboursOf(const NetPolygon* mesh, const NetPolygon* other)
{
    std::vector<const NetPolygon*> out;
    std::unordered_set<const NetPolygon*> seen{mesh, other, nullptr};
    for (const NetPolygon* polygon : {mesh, other}) {
        if (polygon == nullptr)
            continue;
        for (const TopoArc* arc : polygon->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
                if (node == nullptr)
                    continue;
                for (const TopoArc* spoke : node->getArcSpokes()) {
                    if (spoke == nullptr)
                        continue;
                    for (const NetPolygon* side : {spoke->getLeftPolygon(), spoke->getRightPolygon()})
                        if (seen.insert(side).second)
                            out.push_back(side);
                }
            }
        }
    }
    return out;
}

bool lists(const Algorithm::AlgorithmVectorT<TopoArc*>& list, const TopoArc* arc)
{
    return std::find(list.begin(), list.end(), arc) != list.end();
}

// Takes the arc out without merging pseudo nodes, measures, and puts it
// back merging them. The mesh becomes the re-created polygon on its side
// and the waiting pair of the other polygon holds that one's successor;
// the polygons the removal replaced are released after that. Arcs the
// re-insertion absorbed go to lost. False when the arc did not come back
// as itself or the mesh has no successor.
bool measure(Topology& topology, MeshQueue& queue, NetPolygon*& mesh, TopoArc* arc, double& similarity,
             std::unordered_set<const TopoArc*>& lost)
{
    const bool meshOnLeft = arc->getLeftPolygon() == mesh;
    NetPolygon* other = otherSide(arc, mesh);
    const std::vector<const NetPolygon*> neighbours = neighboursOf(mesh, other);
    std::vector<Signature> before;
    for (const NetPolygon* polygon : neighbours)
        before.push_back(signatureOf(polygon));

    TopoUpdateInfo removal = topology.updateRemoveArc(arc, false);
    if (removal.removedArcs->empty()) {
        mesh = nullptr;
        return false;
    }
    double sum = 0.0;
    for (std::size_t k = 0; k < neighbours.size(); ++k) {
        const Signature after = signatureOf(neighbours[k]);
        sum += (ratio(before[k].nodes, after.nodes) + ratio(before[k].sides, after.sides)) * 0.5;
    }
    similarity = neighbours.empty() ? std::numeric_limits<double>::quiet_NaN()
                                    : sum / static_cast<double>(neighbours.size());

    TopoUpdateInfo insertion = topology.updateInsertArc(arc, true);
    const bool back = !lists(*insertion.removedArcs, arc);
    NetPolygon* meshAfter = nullptr;
    NetPolygon* otherAfter = nullptr;
    if (back) {
        meshAfter = meshOnLeft ? arc->getLeftPolygon() : arc->getRightPolygon();
        otherAfter = meshOnLeft ? arc->getRightPolygon() : arc->getLeftPolygon();
    }
    if (other != nullptr)
        queue.replace(other, otherAfter);
    queue.dropRemoved(removal);
    queue.dropRemoved(insertion);
    for (const TopoArc* gone : *insertion.removedArcs)
        lost.insert(gone);
    for (TopoArc*& gone : *removal.removedArcs) {
        // The arc belongs to the topology again (or to the insertion's
        // record, which releases it).
        if (gone == arc)
            gone = nullptr;
        else
            lost.insert(gone);
    }
    topology.updateArcPostProcess(insertion);
    topology.updateArcPostProcess(removal);
    mesh = meshAfter;
    return back && meshAfter != nullptr;
}

// True when an island polygon of the nets on the sides of the mesh's first
// arc (of every net when that arc lacks a side) has all its arcs among the
// mesh's arcs.
bool isIslandInterior(Topology& topology, const NetPolygon* mesh)
{
    const auto& arcs = mesh->getTopoArcs();
    if (arcs.empty() || arcs[0] == nullptr)
        return false;
    const std::unordered_set<const TopoArc*> own(arcs.begin(), arcs.end());
    std::vector<const IslandPolygon*> islands;
    for (const NetPolygon* side : {arcs[0]->getLeftPolygon(), arcs[0]->getRightPolygon()})
        if (side != nullptr)
            islands.insert(islands.end(), side->getIslandPolygons().begin(), side->getIslandPolygons().end());
    if (arcs[0]->getLeftPolygon() == nullptr || arcs[0]->getRightPolygon() == nullptr)
        islands.insert(islands.end(), topology.getIslandPolygons().begin(), topology.getIslandPolygons().end());
    for (const IslandPolygon* island : islands) {
        if (island == nullptr || island->getTopoArcs().empty())
            continue;
        bool inside = true;
        for (const TopoArc* arc : island->getTopoArcs())
            if (own.count(arc) == 0) {
                inside = false;
                break;
            }
        if (inside)
            return true;
    }
    return false;
}

void deleteIslandInterior(Topology& topology, MeshQueue& queue, const NetPolygon* mesh,
                          const std::set<int>& protectedLayers, double lengthLimit, bool merge)
{
    const std::vector<TopoArc*> arcs(mesh->getTopoArcs().begin(), mesh->getTopoArcs().end());
    std::unordered_set<const TopoArc*> gone;
    for (std::size_t i = arcs.size(); i-- > 0;) {
        TopoArc* arc = arcs[i];
        if (arc == nullptr || gone.count(arc) != 0)
            continue;
        if ((lengthLimit != 0.0 && lengthOf(arc) >= lengthLimit) || protectedLayers.count(arc->getLayerID()) != 0)
            continue;
        // The queue loses every polygon these deletions remove.
        deleteArc(topology, arc, merge, queue, [&gone](TopoUpdateInfo& info) {
            gone.insert(info.removedArcs->begin(), info.removedArcs->end());
        });
    }
}

struct Measured {
    TopoArc* arc;
    double similarity;
};

// Measures every arc of the mesh and returns the most similar one (the
// greatest shape ratio among exact ties); mesh follows the re-created
// polygons and is null when it was lost on the way.
TopoArc* mostSimilarArc(Topology& topology, MeshQueue& queue, NetPolygon*& mesh)
{
    const std::size_t total = mesh->getArcsSize();
    std::unordered_set<const TopoArc*> measured;
    std::vector<Measured> results;
    for (std::size_t count = 0; count < total; ++count) {
        TopoArc* next = nullptr;
        for (TopoArc* arc : mesh->getTopoArcs())
            if (arc != nullptr && measured.count(arc) == 0) {
                next = arc;
                break;
            }
        if (next == nullptr)
            break;
        measured.insert(next);
        double similarity = 0.0;
        std::unordered_set<const TopoArc*> lost;
        const bool ok = measure(topology, queue, mesh, next, similarity, lost);
        if (ok)
            results.push_back(Measured{next, similarity});
        for (const TopoArc* gone : lost)
            measured.erase(gone);
        results.erase(std::remove_if(results.begin(), results.end(),
                                     [&lost](const Measured& m) { return lost.count(m.arc) != 0; }),
                      results.end());
        if (!ok)
            return nullptr;
    }
    TopoArc* chosen = nullptr;
    double best = -std::numeric_limits<double>::infinity();
    for (const Measured& m : results)
        if (m.similarity > best) {
            best = m.similarity;
            chosen = m.arc;
        }
    if (chosen == nullptr)
        return nullptr;
    std::size_t ties = 0;
    for (const Measured& m : results)
        if (m.similarity == best)
            ++ties;
    if (ties < 2)
        return chosen;
    double bestShape = -1.0;
    for (const Measured& m : results)
        if (m.similarity == best) {
            const double shape = RoadNetworkSimplifier::cacShapeRatio(m.arc);
            if (shape > bestShape) {
                bestShape = shape;
                chosen = m.arc;
            }
        }
    return chosen;
}

} // namespace

double RoadNetworkSimplifier::cacShapeRatio(const TopoArc* arc)
{
    if (arc == nullptr || arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr)
        return 0.0;
    const Geometries::Envelope& a = arc->getLeftPolygon()->getEnvelope();
    const Geometries::Envelope& b = arc->getRightPolygon()->getEnvelope();
    Geometries::Envelope joint = a;
    joint.expandToInclude(b);
    if (a.getWidth() <= 0.0 || b.getWidth() <= 0.0 || joint.getWidth() <= 0.0 || joint.getHeight() <= 0.0)
        return 0.0;
    return (a.getHeight() / a.getWidth() + b.getHeight() / b.getWidth()) /
           (2.0 * joint.getHeight() / joint.getWidth());
}

void RoadNetworkSimplifier::simplifyByTopoSimilar(Topology& topology, const std::vector<int>& protectedLayers,
                                                  double areaLimit, double lengthLimit, bool mergePseudoNodes)
{
    if (topology.getNetPolygonsSize() == 0)
        topology.buildTopoPolygon();
    if (topology.getNetPolygonsSize() == 0)
        return;
    const std::set<int> guarded(protectedLayers.begin(), protectedLayers.end());
    MeshQueue queue;
    queue.fill(topology);
    while (!queue.empty() && areaLimit > queue.lastArea()) {
        double area = 0.0;
        NetPolygon* mesh = queue.pop(area);
        if (isIslandInterior(topology, mesh)) {
            deleteIslandInterior(topology, queue, mesh, guarded, lengthLimit, mergePseudoNodes);
            continue;
        }
        TopoArc* arc = mostSimilarArc(topology, queue, mesh);
        if (arc == nullptr || mesh == nullptr || lengthOf(arc) >= lengthLimit ||
            guarded.count(arc->getLayerID()) != 0)
            continue;
        closeMesh(topology, queue, mesh, arc, mergePseudoNodes);
    }
}

} // namespace CartoKernel
} // namespace Vel
