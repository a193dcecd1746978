// The shared parts of the arc hook's link passes.

#include "LinkFrame.h"

#include "../ArcHookSupport.h"

#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <cmath>
#include <utility>

#include <unordered_map>

namespace Vel {
namespace RefineKernel {
namespace ArcHookLinks {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

// A line through (0,0), (3,0) and (3,4) has length 7 and chord 5, so it gives about 0.71; a closed
// line gives 0 because its end points coincide.
double chordRatio(const LineString* line)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return 0.0;
    const double length = line->getLength();
    // The negated comparison turns away a NaN length as well as zero, either of which would spoil
    // the division below.
    if (!(length > 0.0))
        return 0.0;
    return Point::Distance(line->getPoint(0), line->getPoint(line->getPointsCount() - 1), true) / length;
}

std::vector<LinkGroup> buildLinkGroups(const LinkPairMap& pairs)
{
    // Every node numbered in creation order, then the sets joined through a
    // union of those numbers.
    std::map<TopoNode*, std::size_t, Algorithm::TopoSerialLess> numbers;
    for (const auto& entry : pairs)
        for (TopoNode* node : entry.second)
            numbers.emplace(node, 0);
    std::vector<TopoNode*> nodes;
    nodes.reserve(numbers.size());
    // The map iterates by serial, so the numbers rise in creation order; the choice of roots and
    // the order of the groups both rest on this.
    for (auto& entry : numbers) {
        entry.second = nodes.size();
        nodes.push_back(entry.first);
    }
    std::vector<std::size_t> parent(nodes.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = i;
    // While climbing, each visited entry is hung on its grandparent, which shortens the path for
    // later calls. Parents never carry a larger number than their children, so the climb ends.
    auto root = [&parent](std::size_t i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    };
    for (const auto& entry : pairs) {
        if (entry.second.empty())
            continue;
        const std::size_t first = root(numbers[*entry.second.begin()]);
        for (TopoNode* node : entry.second) {
            const std::size_t other = root(numbers[node]);
            // The smaller number as root, so that a group is named by its
            // first member.
            if (other < first)
                parent[first] = other;
            else if (other > first)
                parent[other] = first;
        }
    }
    std::vector<LinkGroup> groups;
    // The value nodes.size() marks a root without a group yet. It cannot be a real index, since
    // there are at most as many groups as nodes.
    std::vector<std::size_t> groupOfRoot(nodes.size(), nodes.size());
    // A root has the smallest number of its set, so this ascending scan opens the group at its
    // first member. Pairs {0, 2} and {1, 3} leave parents 0, 1, 0, 1 and give the groups {0, 2}
    // and {1, 3}.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::size_t r = root(i);
        if (groupOfRoot[r] == nodes.size()) {
            groupOfRoot[r] = groups.size();
            groups.emplace_back();
        }
        groups[groupOfRoot[r]].push_back(nodes[i]);
    }
    return groups;
}

// All three pointers must be non-null. The caller holds the raw result until the topology takes
// it; LinkArcs can keep it meanwhile and destroys what was not handed over.
TopoArc* makeLinkArc(const TopoArc* templateArc, const TopoNode* a, const TopoNode* b)
{
    TopoArc* link = templateArc->clone();
    Algorithm::TopologyUtil::setTopoNull(link);
    Geometries::GeoVectorT<Point> points;
    points.push_back(a->getPoint());
    points.push_back(b->getPoint());
    link->setLineString(Geometries::GeometryFactory::createLineString(std::move(points)), true);
    return link;
}

// The arms may come in either order. With both limits at 0.2, angles of 3.10 and 1.60 are swapped,
// lie about 0.04 from PI and 0.03 from PI_HALF, and so pass with the second arm as the right one.
// The two output arms are written only on success.
bool splitRightAngleStraight(const TopoNode* node, const Point& reference, TopoArc* first, TopoArc* second,
                             double rightLimit, double straightLimit, TopoArc*& right, TopoArc*& straight)
{
    TopoArc* arms[2] = {first, second};
    double angles[2];
    for (std::size_t i = 0; i < 2; ++i) {
        if (arms[i] == nullptr || arms[i]->getPointsCount() < 2)
            return false;
        angles[i] = Algorithm::GeometryAlgorithm::cacAngle(node->getPoint(), reference, innerVertexAt(arms[i], node),
                                                           Algorithm::GeometryAlgorithm::GeoALG_ZERO);
    }
    // Ascending, the first of equal angles first.
    if (angles[1] < angles[0]) {
        // Angles and arms are swapped together, so that index i still names one arm and its own
        // angle.
        std::swap(angles[0], angles[1]);
        std::swap(arms[0], arms[1]);
    }
    if (!(std::fabs(angles[0] - Mathematics::MathT<double>::PI_HALF) < rightLimit) ||
        !(std::fabs(angles[1] - Mathematics::MathT<double>::PI) < straightLimit))
        return false;
    right = arms[0];
    straight = arms[1];
    return true;
}

bool passesFarNodeTestTwoDangles(const TopoNode* p, const TopoNode* q, double squaredLimit)
{
    const TopoArc* arcP = dangleArcOf(p);
    const TopoArc* arcQ = dangleArcOf(q);
    if (arcP == nullptr || arcQ == nullptr)
        return true;
    const TopoNode* far = farNodeOf(arcP, p);
    // The limit is already squared: for a distance of 10 pass 100, and a shared far node 6 away
    // (36) fails the link. Only the distance to p counts, so exchanging p and q can change the
    // answer.
    return !(far != nullptr && far == farNodeOf(arcQ, q) && squaredDistance(far, p) < squaredLimit);
}

bool passesFarNodeTestDangleNode(const TopoNode* p, const TopoNode* q, double squaredLimit)
{
    const bool qDangles = q->getArcSpokeSize() == 1;
    const TopoNode* dangle = qDangles ? q : p;
    const TopoNode* other = qDangles ? p : q;
    if (dangle->getArcSpokeSize() == 0 || dangle->getSpoke(0) == nullptr)
        return true;
    const TopoNode* far = farNodeOf(dangle->getSpoke(0), dangle);
    // The distance is checked first because a far node at or beyond the limit passes whatever the
    // other node's arcs are.
    if (far == nullptr || !(squaredDistance(far, dangle) < squaredLimit))
        return true;
    for (const TopoArc* spoke : other->getArcSpokes())
        if (spoke != nullptr && farNodeOf(spoke, other) == far)
            return false;
    return true;
}

// ---- The crossing test -------------------------------------------------------------------

namespace {

// Lets the smart pointer below free the prepared geometry on every early return of the crossing
// test.
struct LinkPreparedRelease {
    void operator()(GeosBridge::PreparedGeometry* prepared) const
    {
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
};
typedef std::unique_ptr<GeosBridge::PreparedGeometry, LinkPreparedRelease> LinkPrepared;

// Share of the link cut off at each end before it is tested against the
// arcs at its own ends, which it meets there.
const double kLinkShrinkShare = 0.01;

} // namespace

// The topology is only borrowed and must outlive this object, while the scratch line is owned and
// released in the destructor.
LinkCrossingTest::LinkCrossingTest(Algorithm::Topology* topology)
    : m_topology(topology), m_scratch(Geometries::GeometryFactory::createLineString())
{
}

LinkCrossingTest::~LinkCrossingTest() { Geometries::GeometryFactory::destoryGeometry(m_scratch); }

bool LinkCrossingTest::passes(const TopoNode* p, const TopoNode* q)
{
    m_scratch->clear(true);
    m_scratch->appendPoint(p->getPoint());
    m_scratch->appendPoint(q->getPoint());
    // A link that cannot be judged is not made.
    LinkPrepared whole(GeosBridge::GeometryPreparedAlgo::create(m_scratch));
    if (!whole)
        return false;
    m_found.clear();
    // The box search only gathers candidates; an arc may share the box without meeting the
    // segment, so each is tested exactly below.
    m_topology->searchTopoArcs(ArcHookGeometry::segmentEnvelope(p->getPoint(), q->getPoint()), m_found);
    for (const TopoArc* arc : m_found) {
        // Arcs at p or q meet the full link at its ends and would always fail it here, so they
        // wait for the shortened link.
        if (ArcHookGeometry::isSpokeOf(arc, p) || ArcHookGeometry::isSpokeOf(arc, q))
            continue;
        if (GeosBridge::GeometryPreparedAlgo::preparedintersects(whole.get(), arc->getLineString()))
            return false;
    }
    // This edits the scratch line in place, so it must come after the last test against the whole
    // link and before the inner one is prepared. A link 50 long loses 0.5 at each end.
    CartoKernel::SkeletonLineRepairAngle::shrinkLineStringNode(
        m_scratch, CartoKernel::SkeletonLineRepairAngle::kStart | CartoKernel::SkeletonLineRepairAngle::kEnd,
        kLinkShrinkShare);
    LinkPrepared inner(GeosBridge::GeometryPreparedAlgo::create(m_scratch));
    if (!inner)
        return false;
    for (const TopoNode* end : {p, q})
        for (const TopoArc* spoke : end->getArcSpokes())
            if (spoke != nullptr &&
                GeosBridge::GeometryPreparedAlgo::preparedintersects(inner.get(), spoke->getLineString()))
                return false;
    return true;
}

// ---- Break nodes ---------------------------------------------------------------------------

BreakNodeIndex::BreakNodeIndex(const Algorithm::AlgorithmVectorT<TopoNode*>& breakNodes)
{
    for (const TopoNode* node : breakNodes)
        if (node != nullptr)
            m_points.emplace(node->getPoint().getX(), node->getPoint().getY());
}

// The match is exact on both coordinates, without tolerance: a point at x = 10.0000001 does not
// hit one stored at x = 10. Coordinates are stored, not nodes, so a node moved later is still
// found at its old point.
bool BreakNodeIndex::hits(const Point& p) const { return m_points.count(std::make_pair(p.getX(), p.getY())) != 0; }

} // namespace ArcHookLinks
} // namespace RefineKernel
} // namespace Vel
