#include <RefineKernel/EntityRepair/ContourGeoRepair.h>

#include <RefineKernel/TopologyEdit/TopologyEdit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

typedef Algorithm::AlgorithmVectorT<TopoNode*> ContourNodeList;

// The second pass reaches this many times the connect distance.
const double kContourSecondPassReach = 3;
// Directions of the second pass agree within 60 degrees.
const double kContourDirectionLimit = M_PI / 3;

// An end of a contour: a node of one spoke on an open arc. Pseudo nodes,
// junctions and nodes of rings are neither ends nor candidates.
bool isContourEnd(const TopoNode* node)
{
    if (node->getArcSpokeSize() != 1)
        return false;
    const TopoArc* arc = node->getSpoke(0);
    return arc->getStartNode() != arc->getEndNode();
}

const TopoArc* contourArc(const TopoNode* node)
{
    return node->getSpoke(0);
}

// The vertex of the node's arc next to the node.
const Point& contourDirectionPoint(const TopoNode* node)
{
    const TopoArc* arc = contourArc(node);
    return arc->getStartNode() == node ? arc->getPoint(1) : arc->getPoint(arc->getPointsCount() - 2);
}

// Both ends point into the gap, within 90 degrees.
bool contourEndsFace(const TopoNode* n, const TopoNode* m)
{
    const Point& pn = n->getPoint();
    const Point& pm = m->getPoint();
    const Point& qn = contourDirectionPoint(n);
    const Point& qm = contourDirectionPoint(m);
    const double sx = pm.getX() - pn.getX();
    const double sy = pm.getY() - pn.getY();
    const double towards = (pn.getX() - qn.getX()) * sx + (pn.getY() - qn.getY()) * sy;
    const double back = (pm.getX() - qm.getX()) * -sx + (pm.getY() - qm.getY()) * -sy;
    return towards >= 0 && back >= 0;
}

} // namespace

ContourGeoRepair* ContourGeoRepair::create()
{
    return new ContourGeoRepair();
}

void ContourGeoRepair::destroy(ContourGeoRepair*& repair)
{
    delete repair;
    repair = nullptr;
}

ContourGeoRepair::ContourGeoRepair() = default;
ContourGeoRepair::ContourGeoRepair(const ContourGeoRepair& other) = default;

ContourGeoRepair& ContourGeoRepair::operator=(const ContourGeoRepair& other)
{
    if (this != &other) {
        EntityGeoRepair::operator=(other);
        m_elevationInfos = other.m_elevationInfos;
        m_contourInterval = other.m_contourInterval;
    }
    return *this;
}

ContourGeoRepair::~ContourGeoRepair() = default;

void ContourGeoRepair::reset()
{
    m_elevationInfos.clear();
}

bool ContourGeoRepair::findElevation(const TopoArc* arc, double& elevation) const
{
    const int layer = arc->getLayerID();
    if (layer < 0 || static_cast<std::size_t>(layer) >= m_elevationInfos.size())
        return false;
    const ElevationMap& map = m_elevationInfos[static_cast<std::size_t>(layer)];
    const auto it = map.find(arc->getID());
    if (it == map.end())
        return false;
    elevation = it->second;
    return true;
}

void ContourGeoRepair::searchNodesByEnvelope(const TopoNode* node, const TopoNodeSet& visited, double distance,
                                             ContourNodeList& out)
{
    Geometries::Envelope envelope;
    envelope.expandToInclude(node->getPoint());
    envelope.expandBy(distance);
    out = m_topology->searchTopoNodes(envelope);
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (*it == node) {
            out.erase(it);
            break;
        }
    }
    for (std::size_t i = out.size(); i-- > 0;) {
        TopoNode* candidate = out[i];
        if (visited.count(candidate) != 0 || !isContourEnd(candidate))
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ContourGeoRepair::searchNodesByElevation(const TopoNode* node, ContourNodeList& candidates) const
{
    double elevation = 0;
    if (!findElevation(contourArc(node), elevation))
        return;
    for (std::size_t i = candidates.size(); i-- > 0;) {
        double other = 0;
        // Exact equality: contours of one elevation carry one value. A
        // partner without an entry stays, as an end without one takes any
        // partner: the pair is judged alike from either end, whichever the
        // walk reaches first.
        if (findElevation(contourArc(candidates[i]), other) && other != elevation)
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ContourGeoRepair::searchNodesByDirection(const Point& p, const Point& q, ContourNodeList& candidates,
                                              double maxAngle) const
{
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    for (std::size_t i = candidates.size(); i-- > 0;) {
        const Point& pm = candidates[i]->getPoint();
        const Point& qm = contourDirectionPoint(candidates[i]);
        const double pointsBack = GeometryAlgorithm::cacAngle(pm, qm, p, pm, zero);
        const double pointsAhead = GeometryAlgorithm::cacAngle(p, q, pm, p, zero);
        if (pointsBack > maxAngle || pointsAhead > maxAngle)
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ContourGeoRepair::linkNodes(TopoNode* from, TopoNode* to, TopoArcVector& links,
                                 std::vector<LinkedPair>& sources) const
{
    const TopoArc* a = contourArc(from);
    const TopoArc* b = contourArc(to);
    TopoArc* link = createSegmentArc(from->getPoint(), to->getPoint());
    copyLowerLayerIdentity(link, a, b);
    links.push_back(link);
    sources.push_back({a->getID(), a->getLayerID(), b->getID(), b->getLayerID()});
}

void ContourGeoRepair::commitPass(TopoArcVector& links, std::vector<LinkedPair>& sources)
{
    if (links.empty())
        return;
    for (std::size_t i = 0; i < links.size(); ++i) {
        TopoArc* link = links[i];
        m_insertArcs.push_back(link->clone());
        // Recorded before the insert, while the link still carries the
        // identity it took from one of its sources.
        m_topology->addIntersectArcInfo(link->getID(), link->getLayerID(), sources[i].id, sources[i].layerId);
        m_topology->addIntersectArcInfo(link->getID(), link->getLayerID(), sources[i].otherId,
                                        sources[i].otherLayerId);
    }
    Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(links, true, TopologyEdit::kRebuildRatio);
    m_topology->updateArcPostProcess(info);
    links.clear();
    sources.clear();
}

void ContourGeoRepair::process()
{
    if (m_topology == nullptr)
        return;
    // Only this run's arcs are kept: an earlier run's were committed already.
    releaseInsertArcs();
    TopoNodeSet visited;
    TopoArcVector links;
    std::vector<LinkedPair> sources;
    ContourNodeList candidates;

    // First pass: the nearest facing end within the connect distance.
    for (std::size_t i = 0; i < m_topology->getTopoNodesSize(); ++i) {
        TopoNode* node = m_topology->getTopoNode(i);
        if (node == nullptr || visited.count(node) != 0 || !isContourEnd(node))
            continue;
        searchNodesByEnvelope(node, visited, m_connectDisEpsilon, candidates);
        if (candidates.empty())
            continue;
        searchNodesByElevation(node, candidates);
        while (!candidates.empty()) {
            std::size_t nearest = 0;
            double best = GeometryAlgorithm::cacPtDist(node->getPoint(), candidates[0]->getPoint(), false);
            for (std::size_t c = 1; c < candidates.size(); ++c) {
                const double d = GeometryAlgorithm::cacPtDist(node->getPoint(), candidates[c]->getPoint(), false);
                if (d < best) {
                    best = d;
                    nearest = c;
                }
            }
            TopoNode* partner = candidates[nearest];
            if (contourEndsFace(node, partner)) {
                linkNodes(node, partner, links, sources);
                visited.insert(partner);
                visited.insert(node);
                break;
            }
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(nearest));
        }
    }
    commitPass(links, sources);
    visited.clear();

    // Second pass: exactly one end within three times the distance whose
    // direction agrees. The setting itself stays as set, so a further run
    // starts from the same distance.
    const double reach = m_connectDisEpsilon * kContourSecondPassReach;
    for (std::size_t i = 0; i < m_topology->getTopoNodesSize(); ++i) {
        TopoNode* node = m_topology->getTopoNode(i);
        if (node == nullptr || visited.count(node) != 0 || !isContourEnd(node))
            continue;
        searchNodesByEnvelope(node, visited, reach, candidates);
        if (candidates.empty())
            continue;
        searchNodesByElevation(node, candidates);
        if (candidates.empty())
            continue;
        searchNodesByDirection(node->getPoint(), contourDirectionPoint(node), candidates, kContourDirectionLimit);
        if (candidates.size() != 1)
            continue;
        visited.insert(node);
        visited.insert(candidates[0]);
        linkNodes(node, candidates[0], links, sources);
    }
    commitPass(links, sources);
}

} // namespace RefineKernel
} // namespace Vel
