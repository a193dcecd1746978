/*
 * Removes arcs that are too short and prepares links for ends that stop short of other arcs.
 * process deletes the short arcs; searchNeighborNode gathers dangling ends into a group, and
 * processDangleArcExtend builds a link from one end straight ahead to the nearest arc it meets.
 * Arcs in m_insertArcs belong to the repair object, so commitInsertArcs hands clones to the
 * topology. The free functions build two-point arcs and give them the layer and ID of a source
 * arc. Without a topology, process and the commit do nothing.
 */
#include <RefineKernel/EntityRepair/EntityGeoRepair.h>

#include <RefineKernel/TopologyEdit/TopologyEdit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// The parameter tolerance of the crossings between an extension and the
// arcs it may reach.
const double kExtensionCrossingTolerance = 1e-10;

bool isClosedRepairArc(const TopoArc* arc)
{
    return arc->getStartNode() == arc->getEndNode();
}

bool isDangleOnOpenArc(const TopoNode* node)
{
    // The spoke count is tested first, so getSpoke(0) is read only on a node that has a spoke.
    return node->getArcSpokeSize() == 1 && !isClosedRepairArc(node->getSpoke(0));
}

} // namespace

EntityGeoRepair* EntityGeoRepair::create()
{
    return new EntityGeoRepair();
}

void EntityGeoRepair::destroy(EntityGeoRepair*& repair)
{
    delete repair;
    repair = nullptr;
}

EntityGeoRepair::EntityGeoRepair() = default;

// m_insertArcs is left out of the copy: each object destroys the arcs in its own list, and a
// pointer held by two lists would be destroyed twice. The topology itself is shared by pointer.
EntityGeoRepair::EntityGeoRepair(const EntityGeoRepair& other)
    : m_topology(other.m_topology), m_connectDisEpsilon(other.m_connectDisEpsilon),
      m_shortArcLengthEpsilon(other.m_shortArcLengthEpsilon), m_proMode(other.m_proMode)
{
}

EntityGeoRepair& EntityGeoRepair::operator=(const EntityGeoRepair& other)
{
    if (this != &other) {
        m_topology = other.m_topology;
        m_connectDisEpsilon = other.m_connectDisEpsilon;
        m_shortArcLengthEpsilon = other.m_shortArcLengthEpsilon;
        m_proMode = other.m_proMode;
    }
    return *this;
}

EntityGeoRepair::~EntityGeoRepair()
{
    // The qualified name runs this class's own reset; the members of a derived class are already
    // gone at this point.
    EntityGeoRepair::reset();
}

void EntityGeoRepair::reset()
{
    m_topology = nullptr;
    releaseInsertArcs();
}

void EntityGeoRepair::process()
{
    deleteShortArcs();
}

void EntityGeoRepair::releaseInsertArcs()
{
    for (TopoArc*& arc : m_insertArcs)
        TopoArc::destroyArc(arc);
    m_insertArcs.clear();
}

void EntityGeoRepair::commitInsertArcs()
{
    if (m_topology == nullptr || m_insertArcs.empty())
        return;
    TopoArcVector clones;
    // The originals stay in m_insertArcs until releaseInsertArcs destroys them, so the topology
    // must get arcs of its own.
    for (const TopoArc* arc : m_insertArcs)
        clones.push_back(arc->clone());
    Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(clones, true, TopologyEdit::kRebuildRatio);
    m_topology->updateArcPostProcess(info);
}

void EntityGeoRepair::deleteShortArcs()
{
    // Written as a negated comparison so that a NaN length is turned away along with zero and
    // negative ones.
    if (m_topology == nullptr || !(m_shortArcLengthEpsilon > 0))
        return;
    // Every removal takes at least one arc out, so the walk ends.
    for (;;) {
        // Each round looks for one short arc, leaves the loop over the arcs and only then removes
        // it, since the removal changes the collection being walked. The scan then starts again
        // from the first arc.
        TopoArc* shortArc = nullptr;
        for (TopoArc* arc : m_topology->getTopoArcs()) {
            const Geometries::LineString* line = arc->getLineString();
            if (line != nullptr && line->getLength() < m_shortArcLengthEpsilon) {
                shortArc = arc;
                break;
            }
        }
        if (shortArc == nullptr)
            return;
        Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(shortArc, true);
        m_topology->updateArcPostProcess(info);
    }
}

char EntityGeoRepair::searchNeighborNode(TopoNode* node, TopoNodeSet& visited, TopoNodeGroup& group)
{
    // A node already taken into an earlier group gives the same answer as a node that is no
    // dangle, so a caller can offer the nodes one after another without building a group twice.
    if (node->getArcSpokeSize() != 1 || visited.count(node) != 0)
        return kNotADangle;
    if (isClosedRepairArc(node->getSpoke(0)))
        return kClosedArc;
    visited.insert(node);
    group.push_back(node);
    if (m_topology == nullptr)
        return kGroupFound;
    const double e = m_connectDisEpsilon;
    // The group grows from member to member, not only around the first node. With e = 4, ends at x
    // = 0, 3 and 6 form one group, although the outer two are 6 apart.
    std::vector<TopoNode*> stack{node};
    while (!stack.empty()) {
        TopoNode* current = stack.back();
        stack.pop_back();
        const Point& c = current->getPoint();
        Geometries::Envelope window(c, c);
        // The window is a square and reaches farther than e at its corners, hence the distance
        // test below on squared values. With e = 2, an offset of (1.5, 1.5) is inside the window,
        // but 4.5 is not below 4 and the candidate is dropped.
        window.expandBy(e);
        Algorithm::AlgorithmVectorT<TopoNode*> candidates = m_topology->searchTopoNodes(window);
        bool selfSkipped = false;
        for (TopoNode* candidate : candidates) {
            if (candidate == current && !selfSkipped) {
                selfSkipped = true;
                continue;
            }
            // A candidate at exactly e is left out.
            if (!isDangleOnOpenArc(candidate) || visited.count(candidate) != 0 ||
                !(Point::Distance(candidate->getPoint(), c, false) < e * e))
                continue;
            group.push_back(candidate);
            // Marked when pushed, not when popped, so an end within reach of two members enters
            // the group once.
            visited.insert(candidate);
            stack.push_back(candidate);
        }
    }
    return kGroupFound;
}

void EntityGeoRepair::processDangleArcExtend(TopoNode* node, TopoArcVector& out)
{
    if (m_topology == nullptr || node == nullptr || node->getArcSpokeSize() == 0)
        return;
    const double e = m_connectDisEpsilon;
    if (!(e > 0))
        return;
    TopoArc* dangling = node->getSpoke(0);
    Geometries::LineSegment shortLine(node->getPoint(), node->getPoint());
    Algorithm::TopologyUtil::getNodeRelateArcShortLine(node, dangling, shortLine);
    const Point s = node->getPoint();
    const Point& n = shortLine.getEnd();
    const double length = Point::Distance(s, n, true);
    // Guards the division below: an end that coincides with its neighbouring point has no
    // direction.
    if (!(length > 0))
        return;
    const double ux = (s.getX() - n.getX()) / length;
    const double uy = (s.getY() - n.getY()) / length;
    // The extension runs from e beyond the end back to n. With s = (10, 0), n = (8, 0) and e = 5,
    // the unit vector is (1, 0) and far is (15, 0).
    const Point far(s.getX() + e * ux, s.getY() + e * uy);
    const Geometries::LineSegment extension(far, n);

    Algorithm::AlgorithmVectorT<TopoArc*> candidates = m_topology->searchTopoArcs(extension.getEnvelope());
    Geometries::Point nodePoint(s);
    // Of the crossings ahead of the end (not on the dangling arc's own last
    // segment) the one nearest the end is reached: a link through a nearer
    // arc to a farther one would cross it. Ties keep the first arc in index
    // order, then the earlier segment.
    bool found = false;
    double best = 0;
    Point target;
    bool selfSkipped = false;
    for (TopoArc* arc : candidates) {
        if (arc == dangling && !selfSkipped) {
            selfSkipped = true;
            continue;
        }
        const Geometries::LineString* line = arc->getLineString();
        if (line == nullptr || GeosBridge::GeometryAlgo::distance(&nodePoint, line) > e)
            continue;
        for (std::size_t i = 0; i + 1 < line->getPointsCount(); ++i) {
            const Geometries::LineSegment segment(line->getPoint(i), line->getPoint(i + 1));
            const Geometries::LineSegment::IntersectionResult hit =
                Geometries::LineSegment::Intersection(extension, segment, kExtensionCrossingTolerance);
            if (!hit.first)
                continue;
            // The signed distance from the end along its direction. With the end at (10, 0)
            // heading along x, a crossing at x = 12 gives 2, while one at x = 9 gives -1 and is
            // skipped.
            const double ahead = (hit.second.getX() - s.getX()) * ux + (hit.second.getY() - s.getY()) * uy;
            if (!(ahead > Algorithm::GeometryAlgorithm::GeoALG_ZERO))
                continue;
            if (!found || ahead < best) {
                found = true;
                best = ahead;
                target = hit.second;
            }
        }
    }
    if (!found || Point::Distance(s, target, true) > e)
        return;
    TopoArc* link = createSegmentArc(s, target);
    if (link == nullptr)
        return;
    // The link continues the dangling arc, so it takes that arc's layer and ID, not those of the
    // arc it reaches.
    copyArcIdentity(link, dangling);
    out.push_back(link);
}

void copyArcIdentity(TopoArc* target, const TopoArc* source)
{
    target->setLayerID(source->getLayerID());
    target->setID(source->getID());
}

void copyLowerLayerIdentity(TopoArc* target, const TopoArc* a, const TopoArc* b)
{
    // Layer and ID are taken together from one arc. Layers 3 and 5 give the identity of the arc on
    // layer 3; on equal layers b is used.
    copyArcIdentity(target, a->getLayerID() < b->getLayerID() ? a : b);
}

// The points are not compared here. Callers that may pass equal points have to check first, as
// makeLinkArc does.
TopoArc* createSegmentArc(const Point& p1, const Point& p2)
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(p1);
    points.push_back(p2);
    return TopoArc::createArc(Geometries::GeometryFactory::createLineString(points), true);
}

} // namespace RefineKernel
} // namespace Vel
