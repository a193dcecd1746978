/*
 * Closes gaps in the skeleton lines of a polygon by adding straight two-point arcs. process()
 * builds the topology and sorts its arcs into inside, outside and outline ones. Depending on the
 * bits of m_processMode it then links dangling ends that face each other, extends the remaining
 * ones to the outline, and extends outside arcs inward to the inside ones. New arcs are flagged
 * before they are inserted, and the flagged arcs are finally cloned into the result list.
 * Insertion changes the topology, so the arc lists are sorted again between the steps. The buffer
 * length limits the reach of the three steps.
 */
#include <RefineKernel/Skeleton/SkeletonLineExtendRepair.h>

#include "../SkeletonRepairFrame.h"

#include <RefineKernel/ArcRepair/ArcRepairRoutines.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace Vel {
namespace RefineKernel {

namespace {

// The rebuild ratio handed to the topology's insertion.
constexpr double kInsertRebuildRatio = 0.2;
// Fraction of the end segments a link or extension is shortened by before
// its tests, so that touching its own ends counts for nothing.
constexpr double kShrinkFraction = 0.01;
// The pass that stalls (as many links as the previous one) this many
// times in a row ends the linking.
constexpr int kStallLimit = 10;

double squaredDistance(const Geometries::Point& a, const Geometries::Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// Takes over X and Y only. The caller owns the line and must destroy it or hand it to an arc.
Geometries::LineString* twoPointLine(const Geometries::Point& p, const Geometries::Point& q)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    points.push_back(Geometries::Point(p.getX(), p.getY()));
    points.push_back(Geometries::Point(q.getX(), q.getY()));
    return Geometries::GeometryFactory::createLineString(points);
}

// The vertex of the arc next to the node (its other end for two vertices).
Geometries::Point vertexNextTo(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    // For a single point the end itself comes back. cacRayIntersection then sees a direction of
    // length zero and reports no hit.
    const std::size_t count = arc->getPointsCount();
    if (count < 2)
        return arc->getPoint(0);
    return arc->getStartNode() == node ? arc->getPoint(1) : arc->getPoint(count - 2);
}

// The common IDs are stored flat as pairs with the layer at the even positions. An arc of layer 1
// with the list {3, 17, 5, 2} yields {1, 3, 5}.
std::set<int> arcLayers(const Algorithm::TopoArc* arc)
{
    std::set<int> layers{arc->getLayerID()};
    const Algorithm::AlgorithmVectorT<int>& pairs = arc->getCommonFIDs();
    for (std::size_t i = 0; i < pairs.size(); i += 2)
        layers.insert(pairs[i]);
    return layers;
}

void destroyLines(Geometries::GeoVectorT<Geometries::LineString*>& lines)
{
    for (Geometries::LineString*& line : lines)
        Geometries::GeometryFactory::destoryGeometry(line);
    lines.clear();
}

// Candidate record of a dangling end: how many candidates it had and the
// squared distance to its choice.
struct LinkChoice {
    std::size_t candidates = 0;
    double squaredDistance = 0.0;
};

} // namespace

SkeletonLineExtendRepair::SkeletonLineExtendRepair() : m_frame(new SkeletonRepairFrame(false)) {}

// reset() frees the cloned restrict and result lines, which are held as plain pointers. It also
// uses the frame, so it has to run before the frame is deleted.
SkeletonLineExtendRepair::~SkeletonLineExtendRepair()
{
    reset();
    delete m_frame;
}

SkeletonLineExtendRepair* SkeletonLineExtendRepair::create()
{
    return new SkeletonLineExtendRepair();
}

void SkeletonLineExtendRepair::destroy(SkeletonLineExtendRepair*& repair)
{
    delete repair;
    repair = nullptr;
}

void SkeletonLineExtendRepair::setSourcePolygon(const Geometries::Polygon* polygon, int layerId, int fid)
{
    m_frame->setSourcePolygon(polygon, layerId, fid);
}

void SkeletonLineExtendRepair::addSkeletonLine(const Geometries::LineString* line, int layerId, int fid)
{
    m_frame->addSkeletonLine(line, layerId, fid);
}

// Stores a clone, so the caller keeps its own line. Line and IDs are appended together and a null
// line adds neither, which keeps the two lists parallel.
void SkeletonLineExtendRepair::addRistrictLine(const Geometries::LineString* line, int layerId, int fid)
{
    if (!line)
        return;
    m_ristrictLines.push_back(line->clone());
    m_ristrictLineIDs.emplace_back(layerId, fid);
}

void SkeletonLineExtendRepair::setFuzzyTolerance(double value)
{
    m_frame->topology->setFuzzyTolerance(value);
}

void SkeletonLineExtendRepair::setIntersectionEpsilon(double value)
{
    m_frame->topology->setIntersectionEpsilon(value);
}

void SkeletonLineExtendRepair::setRedundancyVertexTolerance(double value)
{
    m_frame->topology->setRedundancyVertexTolerance(value);
}

Algorithm::Topology* SkeletonLineExtendRepair::getTopology() const
{
    return m_frame->topology;
}

std::size_t SkeletonLineExtendRepair::getSrsLineCount() const
{
    return m_frame->srsLines.size();
}

// The line stays in the frame's possession; an index past the end yields null here and -1 in the
// two ID getters below.
const Geometries::LineString* SkeletonLineExtendRepair::getSrsLine(std::uint64_t index) const
{
    return index < m_frame->srsLines.size() ? m_frame->srsLines[index] : nullptr;
}

int SkeletonLineExtendRepair::getSrsLineLayerID(std::uint64_t index) const
{
    return index < m_frame->srsLineIDs.size() ? m_frame->srsLineIDs[index].first : -1;
}

int SkeletonLineExtendRepair::getSrsLineFID(std::uint64_t index) const
{
    return index < m_frame->srsLineIDs.size() ? m_frame->srsLineIDs[index].second : -1;
}

// The line belongs to this object and is valid until the next process(), reset() or destruction.
// An index past the end yields null.
const Geometries::LineString* SkeletonLineExtendRepair::getResLine(std::uint64_t index) const
{
    return index < m_resLines.size() ? m_resLines[index] : nullptr;
}

int SkeletonLineExtendRepair::getResLineLayerID(std::uint64_t index) const
{
    return index < m_resLineIDs.size() ? m_resLineIDs[index].first : -1;
}

// This number is the ID the arc has in the topology, as process() stores it, and not the feature
// ID passed in with a skeleton line.
int SkeletonLineExtendRepair::getResLineFID(std::uint64_t index) const
{
    return index < m_resLineIDs.size() ? m_resLineIDs[index].second : -1;
}

void SkeletonLineExtendRepair::reset()
{
    m_frame->reset();
    destroyLines(m_ristrictLines);
    m_ristrictLineIDs.clear();
    destroyLines(m_resLines);
    m_resLineIDs.clear();
}

// Hands over the distinct layers of the restrict lines with the lists to fill. It works on the
// topology as it is now, so it must run again once arcs have been inserted.
void SkeletonLineExtendRepair::sortArcs(TopoArcList& inArcs, TopoArcList& outArcs, TopoArcList& outlineArcs) const
{
    std::set<int> restrictLayers;
    for (const auto& ids : m_ristrictLineIDs)
        restrictLayers.insert(ids.first);
    m_frame->cacInOutPolygonArcs(inArcs, outArcs, outlineArcs, &restrictLayers);
}

bool SkeletonLineExtendRepair::process()
{
    // Results of an earlier run go first, so after a false return the result list is empty instead
    // of stale.
    destroyLines(m_resLines);
    m_resLineIDs.clear();
    if (!m_frame->buildTopology(&m_ristrictLines, &m_ristrictLineIDs))
        return false;
    TopoArcList inArcs;
    TopoArcList outArcs;
    TopoArcList outlineArcs;
    sortArcs(inArcs, outArcs, outlineArcs);
    // Outside arcs may be missing, as only the third step needs them and it returns at once
    // without any. Inside and outline arcs are required.
    if (inArcs.empty() || outlineArcs.empty())
        return false;
    // Each insertion may split arcs of the lists; they are sorted again
    // after every step that inserted, so no step reads a freed arc.
    if ((m_processMode & 0x1) && linkDangleArc(TopoArcSet(inArcs.begin(), inArcs.end())))
        sortArcs(inArcs, outArcs, outlineArcs);
    if ((m_processMode & 0x2) && extendDangleArc(TopoArcSet(inArcs.begin(), inArcs.end()), outlineArcs))
        sortArcs(inArcs, outArcs, outlineArcs);
    if (m_processMode & 0x4) {
        // Flagged arcs that the sorting did not put among the inside ones are added here, so that
        // an outside arc can also be extended onto a new link or extension. The set is updated
        // along with the list, which keeps out duplicates.
        TopoArcSet inSet(inArcs.begin(), inArcs.end());
        for (Algorithm::TopoArc* arc : m_frame->topology->getTopoArcs())
            if (arc && Algorithm::TopologyUtil::isTopoArcFlag(arc, kResultFlagBit) && !inSet.count(arc)) {
                inArcs.push_back(arc);
                inSet.insert(arc);
            }
        extendOutArc(TopoArcSet(outArcs.begin(), outArcs.end()), inSet, inArcs, outlineArcs);
    }
    // The lists are not sorted after the last step because they are no longer read; the results
    // come from the flags in the topology. The clones remain usable when the topology changes
    // later.
    for (Algorithm::TopoArc* arc : m_frame->topology->getTopoArcs()) {
        if (!arc || !Algorithm::TopologyUtil::isTopoArcFlag(arc, kResultFlagBit))
            continue;
        m_resLines.push_back(arc->getLineString()->clone());
        m_resLineIDs.emplace_back(arc->getLayerID(), arc->getID());
    }
    return true;
}

// A single spoke means that nothing else meets here. Loops are left out because they have no free
// end, and the point itself must lie in the polygon, so ends outside it are not repaired.
bool SkeletonLineExtendRepair::isDanglingInsideEnd(const Algorithm::TopoNode* node, const TopoArcSet& inSet) const
{
    if (!node || node->getArcSpokeSize() != 1)
        return false;
    Algorithm::TopoArc* spoke = node->getSpoke(0);
    if (spoke->getStartNode() == spoke->getEndNode() || !inSet.count(spoke))
        return false;
    return m_frame->polygonContainsPoint(node->getPoint().getX(), node->getPoint().getY());
}

// The flag has to be set before the insertion, since process() recognises results by it. The arcs
// are not destroyed here: from this call on the topology holds them, and the post-processing works
// on what the insertion reports.
void SkeletonLineExtendRepair::insertResultArcs(TopoArcList& arcs)
{
    for (Algorithm::TopoArc* arc : arcs)
        Algorithm::TopologyUtil::setTopoArcFlag(arc, kResultFlagBit);
    Algorithm::TopoUpdateInfo info = m_frame->topology->updateInsertArc(arcs, false, kInsertRebuildRatio);
    m_frame->topology->updateArcPostProcess(info);
}

// Works in passes. Each dangling end picks its nearest partner that lies roughly straight ahead,
// ends connected by such picks form a group, and a group gives at most one link per pass. After
// inserting the links the search starts afresh, because those ends are no longer dangling. The
// loop stops when a pass finds no link or the stall limit is reached. True means that the step
// ran, even if nothing was linked.
bool SkeletonLineExtendRepair::linkDangleArc(const TopoArcSet& inSet)
{
    if (m_bufferLength <= 0.0)
        return false;
    Algorithm::Topology& topology = *m_frame->topology;
    const double limit = m_bufferLength * m_bufferLength;
    const double pi = Mathematics::MathT<double>::PI;
    const double fuzzy = topology.getFuzzyTolerance();
    Geometries::LineString* workLine = Geometries::GeometryFactory::createLineString();
    std::size_t previousLinks = 0;
    int stalls = 0;
    bool first = true;
    for (;;) {
        typedef std::map<Algorithm::TopoNode*, LinkChoice, Algorithm::TopoSerialLess> ChoiceMap;
        typedef std::map<Algorithm::TopoNode*, Algorithm::TopoNode*, Algorithm::TopoSerialLess> ParentMap;
        ChoiceMap choices;
        ParentMap parent;
        auto root = [&parent](Algorithm::TopoNode* n) {
            // Each step points a node at its grandparent, which shortens later walks. The node
            // must already be in the map, since indexing a missing one would create a null parent;
            // join() enters both nodes first.
            while (parent[n] != n)
                n = parent[n] = parent[parent[n]];
            return n;
        };
        auto join = [&](Algorithm::TopoNode* a, Algorithm::TopoNode* b) {
            if (!parent.count(a))
                parent[a] = a;
            if (!parent.count(b))
                parent[b] = b;
            Algorithm::TopoNode* ra = root(a);
            Algorithm::TopoNode* rb = root(b);
            if (ra == rb)
                return;
            // The earlier node in creation order is the group's root.
            if (Algorithm::TopoSerialLess()(rb, ra))
                std::swap(ra, rb);
            parent[rb] = ra;
        };
        for (Algorithm::TopoNode* n : topology.getTopoNodes()) {
            if (!isDanglingInsideEnd(n, inSet))
                continue;
            Algorithm::TopoArc* s = n->getSpoke(0);
            Geometries::Envelope box(n->getPoint().getX() - m_bufferLength, n->getPoint().getY() - m_bufferLength,
                                     n->getPoint().getX() + m_bufferLength, n->getPoint().getY() + m_bufferLength);
            Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> found = topology.searchTopoNodes(box);
            // Creation order makes the outcome independent of the order in which the search
            // returns nodes. Together with the stable sort below, the earliest node wins between
            // equally near ones.
            std::sort(found.begin(), found.end(), Algorithm::TopoSerialLess());
            Geometries::Point rn;
            getEndDirectionPoint(s->getLineString(), s->getEndNode() == n, m_bufferLength, rn);
            std::vector<std::pair<double, Algorithm::TopoNode*>> candidates;
            for (Algorithm::TopoNode* m : found) {
                if (!m || m == n || m->getArcSpokeSize() != 1)
                    continue;
                Algorithm::TopoArc* s2 = m->getSpoke(0);
                if (s2 == s || s2->getStartNode() == s2->getEndNode() || !inSet.count(s2))
                    continue;
                if (!m_frame->polygonContainsPoint(m->getPoint().getX(), m->getPoint().getY()))
                    continue;
                const double d = squaredDistance(n->getPoint(), m->getPoint());
                // The box is only a rough filter. With a buffer length of 10, a node offset by (8,
                // 8) is inside the box, but its 128 exceeds the limit of 100. Arcs with different
                // name IDs are not linked either.
                if (d > limit || haveCommonNeighbourNode(n, m) || s->getNameID() != s2->getNameID())
                    continue;
                const double atN = Algorithm::GeometryAlgorithm::cacAngle(n->getPoint(), rn, m->getPoint(), 0.0);
                // A partner straight ahead forms an angle of pi with the point behind the end.
                // With an epsilon of 0.3, an angle of 2.9 is off by about 0.24 and passes, while
                // 2.8 is off by about 0.34 and fails. The same test from the partner's side below
                // makes sure that both ends point at each other.
                if (std::fabs(atN - pi) > m_linkAngleEpsilon)
                    continue;
                Geometries::Point rm;
                getEndDirectionPoint(s2->getLineString(), s2->getEndNode() == m, m_bufferLength, rm);
                const double atM = Algorithm::GeometryAlgorithm::cacAngle(m->getPoint(), rm, n->getPoint(), 0.0);
                if (std::fabs(atM - pi) > m_linkAngleEpsilon)
                    continue;
                candidates.emplace_back(d, m);
            }
            if (candidates.empty())
                continue;
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            choices[n] = LinkChoice{candidates.size(), candidates.front().first};
            // The pick need not be mutual. If A picks B and B picks C, the three end up in one
            // group, which is resolved further down.
            join(n, candidates.front().second);
        }

        std::map<Algorithm::TopoNode*, std::vector<Algorithm::TopoNode*>, Algorithm::TopoSerialLess> groups;
        for (auto& entry : parent)
            groups[root(entry.first)].push_back(entry.first);
        TopoArcList links;
        // A link that would be blocked is dropped for this pass without trying another partner.
        // Both nodes are dangling, so spoke 0 is their only arc.
        auto tryLink = [&](Algorithm::TopoNode* a, Algorithm::TopoNode* b) {
            if (!isNotNearCommonNeighbour(a, b, limit) || isNodeLinkLineBlocked(*workLine, a, b, topology))
                return;
            Algorithm::TopoArc* sa = a->getSpoke(0);
            Algorithm::TopoArc* sb = b->getSpoke(0);
            // The new arc takes its attributes from the arc with the longer line; for equal
            // lengths it is the second node's arc.
            const Algorithm::TopoArc* longer =
                sa->getLineString()->getLength() > sb->getLineString()->getLength() ? sa : sb;
            links.push_back(makeLinkArc(longer, a->getPoint(), b->getPoint()));
        };
        for (auto& entry : groups) {
            std::vector<Algorithm::TopoNode*>& members = entry.second;
            if (members.size() == 2) {
                tryLink(members[0], members[1]);
                continue;
            }
            std::vector<Algorithm::TopoNode*> recorded;
            // Ranking is limited to members with a record, because choices[a] in the comparison
            // would otherwise insert an empty one with distance 0 and put it in front.
            for (Algorithm::TopoNode* m : members)
                if (choices.count(m))
                    recorded.push_back(m);
            if (recorded.empty())
                continue;
            // Nearest choice first, and between equal distances the end with fewer alternatives.
            // Say A, B and C lie in a row with squared distances AB = 9 and BC = 4, where C sees
            // only B but B sees both. B and C tie at 4, C has fewer candidates and leads, and it
            // is linked to B; A waits for the next pass.
            std::stable_sort(recorded.begin(), recorded.end(), [&choices](Algorithm::TopoNode* a, Algorithm::TopoNode* b) {
                const LinkChoice& ca = choices[a];
                const LinkChoice& cb = choices[b];
                if (ca.squaredDistance != cb.squaredDistance)
                    return ca.squaredDistance < cb.squaredDistance;
                return ca.candidates < cb.candidates;
            });
            Algorithm::TopoNode* p = recorded.front();
            const double o = choices[p].squaredDistance;
            std::vector<Algorithm::TopoNode*> tied;
            for (Algorithm::TopoNode* q : members)
                if (q != p && std::fabs(squaredDistance(p->getPoint(), q->getPoint()) - o) < fuzzy * fuzzy)
                    tied.push_back(q);
            // The partner is found again by its distance from the leading end. If two members fit
            // equally well the choice is ambiguous, and the group gets no link in this pass.
            if (tied.size() == 1)
                tryLink(p, tied.front());
        }

        if (links.empty())
            break;
        if (!first && links.size() == previousLinks)
            ++stalls;
        first = false;
        previousLinks = links.size();
        if (stalls >= kStallLimit) {
            // The stalled pass's links are neither inserted nor kept.
            for (Algorithm::TopoArc*& arc : links)
                Algorithm::TopoArc::destroyArc(arc);
            break;
        }
        insertResultArcs(links);
    }
    Geometries::GeometryFactory::destoryGeometry(workLine);
    return true;
}

// Sends a ray from each dangling inside end along its last segment and adds an arc to the nearest
// outline hit within the buffer length. Where the outline has stretches shared with a restrict
// layer, the middle of such a stretch is preferred. Returns true only if something was inserted,
// which tells process() to sort again.
bool SkeletonLineExtendRepair::extendDangleArc(const TopoArcSet& inSet, const TopoArcList& outlineArcs)
{
    if (m_bufferLength <= 0.0)
        return false;
    Algorithm::Topology& topology = *m_frame->topology;
    std::vector<Algorithm::TopoNode*> ends;
    for (Algorithm::TopoNode* n : topology.getTopoNodes())
        if (isDanglingInsideEnd(n, inSet))
            ends.push_back(n);
    if (ends.empty())
        return false;
    // The lines are borrowed from the outline arcs. They must be the same objects that go into the
    // segment tree, since a hit is later matched to a stretch by address.
    Geometries::GeoVectorT<Geometries::LineString*> stretches;
    if (!m_ristrictLines.empty()) {
        std::set<int> restrictLayers;
        for (const auto& ids : m_ristrictLineIDs)
            restrictLayers.insert(ids.first);
        for (Algorithm::TopoArc* arc : outlineArcs)
            if (!arc->getCommonFIDs().empty() &&
                isSharedArcInLayerSet(arc, m_frame->sourcePolygonLayerID, restrictLayers, arc->getCommonFIDs()))
                stretches.push_back(arc->getLineString());
    }
    SegmentTree tree;
    SegmentList segments;
    buildSegmentTree(outlineArcs, tree, segments);

    const double halfPi = Mathematics::MathT<double>::PI_HALF;
    // The middle of the restrict stretch nearest to the point, when the end
    // reaches it straight through the polygon without turning back.
    auto stretchMiddle = [&](const Geometries::Point& from, const Geometries::Point& e, const Geometries::Point& r,
                             Geometries::Point& target) {
        Geometries::Point nearest;
        Geometries::LineString* line = nullptr;
        if (!CartoKernel::LineStringDistance::cacNearestPoint(from, stretches, nearest, line, false) || !line)
            return false;
        // The stretch is chosen by its distance from the first point, but the reach and the angle
        // are measured at the dangling end, from which the extension really starts.
        const Geometries::Point t = Algorithm::GeometryAlgorithm::cacPointOnLineString(line, 0.5, 0.0);
        if (squaredDistance(e, t) > m_bufferLength * m_bufferLength)
            return false;
        // The angle lies between the line behind the end and the target, so less than a right
        // angle means going back. For an end at (10, 0) coming from (8, 0), a target at (9, 3) is
        // refused and one at (12, 3) is allowed.
        if (Algorithm::GeometryAlgorithm::cacAngle(e, r, t, 0.0) < halfPi)
            return false;
        // A temporary segment serves the test. It is shortened at both ends because the target
        // lies on the outline, and touching the border there should not decide the containment.
        Geometries::LineString* segment = twoPointLine(e, t);
        CartoKernel::SkeletonLineRepairAngle::shrinkLineStringNode(
            segment, CartoKernel::SkeletonLineRepairAngle::kStart | CartoKernel::SkeletonLineRepairAngle::kEnd,
            kShrinkFraction);
        const bool inside = m_frame->polygonContains(segment);
        Geometries::GeometryFactory::destoryGeometry(segment);
        if (inside)
            target = t;
        return inside;
    };

    // Extensions are collected first and inserted after the loop, because the tree and the
    // stretches point at lines of arcs that an insertion may split.
    TopoArcList extensions;
    for (Algorithm::TopoNode* n : ends) {
        Algorithm::TopoArc* s = n->getSpoke(0);
        const Geometries::Point e = n->getPoint();
        const Geometries::Point r = vertexNextTo(s, n);
        Geometries::Point hit;
        const Geometries::LineString* hitLine = nullptr;
        const bool found = cacRayIntersection(e, r, hit, hitLine, tree, segments, m_bufferLength,
                                              topology.getFuzzyTolerance(), topology.getIntersectionEpsilon());
        bool extend = found;
        if (!stretches.empty()) {
            const bool onStretch =
                found && std::find(stretches.begin(), stretches.end(), hitLine) != stretches.end();
            Geometries::Point target;
            // A hit on ordinary outline is replaced by the middle of the stretch nearest to it, if
            // that can be reached; otherwise the hit stands. A hit already on a stretch is used
            // unchanged.
            if (found && !onStretch) {
                if (stretchMiddle(hit, e, r, target))
                    hit = target;
            } else if (!found) {
                // With no hit ahead, the stretch nearest to the end itself is the last chance. If
                // it fails too, the end stays dangling.
                extend = stretchMiddle(e, e, r, target);
                if (extend)
                    hit = target;
            }
        }
        if (!extend)
            continue;
        extensions.push_back(makeLinkArc(s, e, hit));
    }
    if (extensions.empty())
        return false;
    insertResultArcs(extensions);
    return true;
}

// Continues outside arcs that stop at the outline into the polygon until they meet an inside arc.
// Suitable nodes are gathered first, then a ray is cast from each against the inside arcs. Nodes
// already touched by inside arcs, or lying on outline shared with other layers, are passed over.
bool SkeletonLineExtendRepair::extendOutArc(const TopoArcSet& outSet, const TopoArcSet& inSet,
                                            const TopoArcList& inArcs, const TopoArcList& outlineArcs)
{
    if (outSet.empty() || m_bufferLength <= 0.0)
        return false;
    Algorithm::Topology& topology = *m_frame->topology;
    std::set<Algorithm::TopoNode*, Algorithm::TopoSerialLess> excluded;
    for (Algorithm::TopoArc* arc : inArcs) {
        excluded.insert(arc->getStartNode());
        excluded.insert(arc->getEndNode());
    }
    for (Algorithm::TopoArc* arc : outlineArcs) {
        if (arc->getCommonFIDs().empty())
            continue;
        const std::set<int> layers = arcLayers(arc);
        // With source layer 1, an outline arc carrying layers {1, 4} blocks both its nodes, and so
        // does one carrying {4} alone. An arc whose common IDs all name layer 1 leaves them
        // available.
        if (layers.size() > 1 || !layers.count(m_frame->sourcePolygonLayerID)) {
            excluded.insert(arc->getStartNode());
            excluded.insert(arc->getEndNode());
        }
    }
    const TopoArcSet outlineSet(outlineArcs.begin(), outlineArcs.end());
    std::vector<std::pair<Algorithm::TopoArc*, Algorithm::TopoNode*>> candidates;
    for (Algorithm::TopoArc* arc : outSet)
        for (Algorithm::TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (!node || excluded.count(node) || !isOutTouchNode(node, inSet, outSet, outlineSet))
                continue;
            candidates.emplace_back(arc, node);
            // Marking the node as used means that a node where several outside arcs meet is
            // extended once, from the first of them in set order.
            excluded.insert(node);
        }
    if (candidates.empty())
        return false;
    SegmentTree tree;
    SegmentList segments;
    buildSegmentTree(inArcs, tree, segments);
    TopoArcList extensions;
    for (const auto& candidate : candidates) {
        const Geometries::Point e = candidate.second->getPoint();
        const Geometries::Point r = vertexNextTo(candidate.first, candidate.second);
        Geometries::Point hit;
        const Geometries::LineString* hitLine = nullptr;
        if (cacRayIntersection(e, r, hit, hitLine, tree, segments, m_bufferLength, topology.getFuzzyTolerance(),
                               topology.getIntersectionEpsilon()))
            extensions.push_back(makeLinkArc(candidate.first, e, hit));
    }
    if (extensions.empty())
        return false;
    insertResultArcs(extensions);
    return true;
}

// Finds the point that tells from where the line runs into its end. Normally this is the
// neighbouring vertex, but a short last segment may be a mere hook, and then the vertex before it
// is used. A null or empty line leaves the output untouched, and a single point is returned as it
// is.
void SkeletonLineExtendRepair::getEndDirectionPoint(const Geometries::LineString* line, bool atEnd, double tolerance,
                                                    Geometries::Point& out)
{
    const std::size_t count = line ? line->getPointsCount() : 0;
    if (count < 2) {
        if (count == 1)
            out = line->getPoint(0);
        return;
    }
    const std::size_t endIndex = atEnd ? count - 1 : 0;
    const std::size_t refIndex = atEnd ? count - 2 : 1;
    out = line->getPoint(refIndex);
    if (count <= 2)
        return;
    const double endSquared = squaredDistance(line->getPoint(endIndex), out);
    if (endSquared >= tolerance * tolerance)
        return;
    const Geometries::Point& inner = line->getPoint(atEnd ? count - 3 : 2);
    // The factor 4 on squares means more than twice as long. For (0, 0), (10, 0), (10, 1) with
    // tolerance 5, the last segment has 1 < 25 and the one before it 100 > 4, so the direction is
    // taken from (0, 0) instead of (10, 0).
    if (squaredDistance(inner, out) > 4.0 * endSquared)
        out = inner;
}

// Refuses a pair whose arcs share their far node if that node is near, since the link would close
// a small loop. With a squared limit of 100, a shared node 6 away gives 36 and false, one 12 away
// gives 144 and true. The distance is measured from the first node only.
bool SkeletonLineExtendRepair::isNotNearCommonNeighbour(const Algorithm::TopoNode* a, const Algorithm::TopoNode* b,
                                                        double squaredLimit)
{
    if (!a || !b || a->getArcSpokeSize() == 0 || b->getArcSpokeSize() == 0)
        return true;
    const Algorithm::TopoArc* sa = a->getSpoke(0);
    const Algorithm::TopoArc* sb = b->getSpoke(0);
    const Algorithm::TopoNode* ca = sa->getStartNode() == a ? sa->getEndNode() : sa->getStartNode();
    const Algorithm::TopoNode* cb = sb->getStartNode() == b ? sb->getEndNode() : sb->getStartNode();
    return !(ca && ca == cb && squaredDistance(ca->getPoint(), a->getPoint()) < squaredLimit);
}

// Tests the link against the arcs that already end at its two nodes. The line passed in is itself
// shortened at both ends, as it would otherwise touch those arcs at the shared nodes. A caller
// that still needs the full line must rebuild it.
bool SkeletonLineExtendRepair::isLinkLineCrossSpokes(Geometries::LineString* line, const Algorithm::TopoNode* a,
                                                     const Algorithm::TopoNode* b)
{
    if (!line)
        return false;
    CartoKernel::SkeletonLineRepairAngle::shrinkLineStringNode(
        line, CartoKernel::SkeletonLineRepairAngle::kStart | CartoKernel::SkeletonLineRepairAngle::kEnd,
        kShrinkFraction);
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(line);
    if (!prepared)
        return false;
    bool crosses = false;
    // Taken after the shortening, so that the box matches the prepared geometry.
    const Geometries::Envelope box = line->getEnvelope();
    for (const Algorithm::TopoNode* node : {a, b}) {
        if (!node)
            continue;
        for (std::size_t s = 0; s < node->getArcSpokeSize() && !crosses; ++s)
            crosses = SkeletonRepairFrame::preparedMeetsLine(prepared, box, node->getSpoke(s)->getLineString());
    }
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    return crosses;
}

// Cloning carries over the attributes of the given arc, such as its layer. The copy's topology
// references are then cleared, so that it does not count as attached to the original's nodes, and
// its line is replaced. The caller has to insert the arc or destroy it.
Algorithm::TopoArc* SkeletonLineExtendRepair::makeLinkArc(const Algorithm::TopoArc* arc, const Geometries::Point& p,
                                                          const Geometries::Point& q)
{
    Algorithm::TopoArc* copy = arc->clone();
    Algorithm::TopologyUtil::setTopoNull(copy);
    copy->setLineString(twoPointLine(p, q), true);
    return copy;
}

// Enters each segment of the lines into the tree under its position in the list, which records the
// start vertex and the line. A line with three points adds (0, line) and (1, line). The lines are
// only referenced, so they must stay alive and unchanged while the tree is in use.
void SkeletonLineExtendRepair::buildSegmentTree(const TopoArcList& arcs, SegmentTree& tree, SegmentList& segments)
{
    for (const Algorithm::TopoArc* arc : arcs) {
        const Geometries::LineString* line = arc ? arc->getLineString() : nullptr;
        if (!line || line->getPointsCount() == 1)
            continue;
        for (std::size_t j = 0; j + 1 < line->getPointsCount(); ++j) {
            const Geometries::Point& a = line->getPoint(j);
            const Geometries::Point& b = line->getPoint(j + 1);
            const double lo[2] = {std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())};
            const double hi[2] = {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())};
            // The current list size is the number that the segment receives in the next statement,
            // so the two must stay in this order.
            tree.insertRect(lo, hi, segments.size());
            segments.emplace_back(j, line);
        }
    }
}

// Casts a ray from the end away from the direction point, which lies behind it, and returns the
// nearest intersection. With the end at (10, 0), direction (8, 0) and length 5, the ray runs to
// (15, 0). Without a hit, both output values stay as they were.
bool SkeletonLineExtendRepair::cacRayIntersection(const Geometries::Point& end, const Geometries::Point& direction,
                                                  Geometries::Point& hit, const Geometries::LineString*& hitLine,
                                                  SegmentTree& tree, const SegmentList& segments, double length,
                                                  double searchMargin, double tolerance)
{
    const double dx = end.getX() - direction.getX();
    const double dy = end.getY() - direction.getY();
    const double norm = std::sqrt(dx * dx + dy * dy);
    // Equal points give no direction, and the division below would fail.
    if (norm == 0.0)
        return false;
    const Geometries::Point far(end.getX() + dx / norm * length, end.getY() + dy / norm * length);
    const Geometries::LineSegment ray(end, far);
    // A horizontal or vertical ray has a box without height or width; the margin widens it so that
    // segments just touching it are found. It affects the search only, as the intersection has its
    // own tolerance.
    const double lo[2] = {std::min(end.getX(), far.getX()) - searchMargin,
                          std::min(end.getY(), far.getY()) - searchMargin};
    const double hi[2] = {std::max(end.getX(), far.getX()) + searchMargin,
                          std::max(end.getY(), far.getY()) + searchMargin};
    std::vector<std::size_t> found = tree.searchRect(lo, hi);
    // Segment numbers in ascending order: the first of equal hits is the
    // earliest segment.
    std::sort(found.begin(), found.end());
    bool any = false;
    double best = 0.0;
    for (std::size_t number : found) {
        const Geometries::LineString* line = segments[number].second;
        const std::size_t j = segments[number].first;
        const Geometries::LineSegment segment(line->getPoint(j), line->getPoint(j + 1));
        const Geometries::LineSegment::IntersectionResult meet =
            Geometries::LineSegment::Intersection(ray, segment, tolerance);
        if (!meet.first)
            continue;
        const double d = squaredDistance(end, meet.second);
        if (!any || d < best) {
            any = true;
            best = d;
            hit = meet.second;
            hitLine = line;
        }
    }
    return any;
}

// One matching layer is enough, be it the arc's own or one from its common IDs. Unlike
// isSharedArcInLayerSet, it does not ask for a second layer.
bool SkeletonLineExtendRepair::isRistrictLayerArc(const Algorithm::TopoArc* arc, const std::set<int>& layers)
{
    for (int layer : arcLayers(arc))
        if (layers.count(layer))
            return true;
    return false;
}

// The arc must lie on at least two layers, one of them the given layer, and one must be in the
// set. For layer 1 and the set {7}, an arc on {1, 7} qualifies; {7, 9} lacks layer 1, and an arc
// whose pairs repeat layer 1 counts as one layer.
bool SkeletonLineExtendRepair::isSharedArcInLayerSet(const Algorithm::TopoArc* arc, int layerId,
                                                     const std::set<int>& layers,
                                                     const Algorithm::AlgorithmVectorT<int>& commonFIDs)
{
    std::set<int> own{arc->getLayerID()};
    for (std::size_t i = 0; i < commonFIDs.size(); i += 2)
        own.insert(commonFIDs[i]);
    if (own.size() < 2 || !own.count(layerId))
        return false;
    for (int layer : own)
        if (layers.count(layer))
            return true;
    return false;
}

// extendOutArc passes the inside, outside and outline arcs in this order. The node qualifies where
// the outline simply runs through, which gives exactly two outline spokes, at least one outside
// arc arrives, and no inside arc continues it yet. A junction of three outline arcs is refused.
bool SkeletonLineExtendRepair::isOutTouchNode(const Algorithm::TopoNode* node, const TopoArcSet& first,
                                              const TopoArcSet& second, const TopoArcSet& third)
{
    std::size_t inThird = 0;
    std::size_t inSecond = 0;
    for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s) {
        Algorithm::TopoArc* arc = node->getSpoke(s);
        if (first.count(arc))
            return false;
        inThird += third.count(arc);
        inSecond += second.count(arc);
    }
    return inThird == 2 && inSecond >= 1;
}

} // namespace RefineKernel
} // namespace Vel
