/*
 * Repairs road junctions in a topology or, in another mode, joins roads across short arcs of
 * restricted layers. The junction run first classifies the nodes and records cases without moving
 * anything; the repairs then take crossings, staggered pairs and dangling pairs in that order,
 * skip nodes an earlier repair has handled, and end with a clean-up by the topology. The cases
 * point to nodes and arcs they don't own, so they depend on that topology staying as it was
 * classified. Classification adds to the case lists, which reset() empties. The restriction run
 * keeps no cases: it changes copies of the lines and hands them over in one update.
 */
#include <RefineKernel/RoadNetwork/RoadNetworkNormalize.h>

#include <RefineKernel/ArcHook/ArcHookJunctions.h>

#include "../ArcHook/ArcHookSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

const double kNormalizePi = Mathematics::MathT<double>::PI;
const double kNormalizeHalfPi = Mathematics::MathT<double>::PI_HALF;

// A side road must stay this much longer than the distance to count as a
// spur of a crossing.
const double kSpurLengthFactor = 20.0;
// The spur of a crossing partner in a staggered pair is at most this many
// distances long.
const double kPartnerSpurFactor = 4.0;
// Staggered partners are looked for this many distances round a T.
const double kStaggerSearchFactor = 3.0;


// An arc with neither node set also passes.
bool isNormalizeClosedArc(const TopoArc* arc) { return arc->getStartNode() == arc->getEndNode(); }

const TopoNode* normalizeOtherNode(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// The arc's other node is a free end.
bool isNormalizeDanglingArm(const TopoArc* arc, const TopoNode* node)
{
    // A node with a single spoke is a free end; an arc without a node at the far side doesn't
    // count as dangling.
    const TopoNode* other = normalizeOtherNode(arc, node);
    return other != nullptr && other->getArcSpokeSize() == 1;
}

// Looks at both ends, unlike isNormalizeDanglingArm(), which asks only about the end away from a
// given node.
bool hasNormalizeFreeEnd(const TopoArc* arc)
{
    return (arc->getStartNode() != nullptr && arc->getStartNode()->getArcSpokeSize() == 1) ||
           (arc->getEndNode() != nullptr && arc->getEndNode()->getArcSpokeSize() == 1);
}

double normalizeArcLength(const TopoArc* arc)
{
    double sum = 0.0;
    for (std::size_t i = 1; i < arc->getPointsCount(); ++i) {
        const Point& a = arc->getPoint(i - 1);
        const Point& b = arc->getPoint(i);
        sum += std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
    }
    return sum;
}

// The angle at the node between the arcs' vertices next to it.
double cacArcAngle(const TopoArc* a, const TopoNode* node, const TopoArc* b)
{
    // Both views count vertices from the node, whichever way the arc runs, so index 1 is the
    // neighbour on either arc.
    const ArcEndVertices va(a, node);
    const ArcEndVertices vb(b, node);
    return GeometryAlgorithm::cacAngle(node->getPoint(), va.at(1), vb.at(1), GeometryAlgorithm::GeoALG_ZERO);
}

// The same with each arc's second vertex from the node, where a short first
// segment no longer decides the direction.
double cacArcAngle2(const TopoArc* a, const TopoNode* node, const TopoArc* b)
{
    const ArcEndVertices va(a, node);
    const ArcEndVertices vb(b, node);
    // An arc of two vertices has no second one from the node and falls back to index 1.
    return GeometryAlgorithm::cacAngle(node->getPoint(), va.at(va.count() < 3 ? 1 : 2),
                                       vb.at(vb.count() < 3 ? 1 : 2), GeometryAlgorithm::GeoALG_ZERO);
}

// Arcs usable at a node: not null, two vertices at least.
bool hasNormalizeSpokes(const TopoNode* node)
{
    // One unusable spoke fails the whole node, since the angle tests that follow read the vertices
    // of all spokes without asking. A node without spokes passes.
    for (const TopoArc* spoke : node->getArcSpokes())
        if (spoke == nullptr || spoke->getPointsCount() < 2)
            return false;
    return true;
}

// The node's spokes counter-clockwise by leaving direction; equal
// directions in creation order.
std::vector<TopoArc*> normalizeSpokesByAngle(const TopoNode* node)
{
    std::vector<std::pair<double, TopoArc*> > keyed;
    for (TopoArc* spoke : node->getArcSpokes()) {
        // A direction that is no number (a spoke without length) sorts first.
        const double angle = Algorithm::TopologyUtil::getArcNodeAngle(spoke, node);
        // NaN compares false with everything, which would break the ordering std::sort relies on;
        // a fixed key keeps it valid.
        keyed.emplace_back(std::isnan(angle) ? -1.0 : angle, spoke);
    }
    std::sort(keyed.begin(), keyed.end(), [](const std::pair<double, TopoArc*>& a, const std::pair<double, TopoArc*>& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second->getSerial() < b.second->getSerial();
    });
    std::vector<TopoArc*> sorted;
    for (const auto& entry : keyed)
        sorted.push_back(entry.second);
    return sorted;
}

Algorithm::RTreeRect normalizeSquareRect(const Point& p, double half)
{
    return ArcHookGeometry::rectOf(ArcHookGeometry::squareAround(p, half));
}

// Half is half the side of a square, so a hit can be farther away than that: with 10, a node
// offset by 9 and 9 is found at a distance of about 12.7.
std::vector<TopoNode*> normalizeNodesNear(const Algorithm::RTree<TopoNode*>& tree, const Point& p, double half)
{
    const Algorithm::RTreeRect rect = normalizeSquareRect(p, half);
    std::vector<TopoNode*> hits;
    tree.searchRect(rect.m_min, rect.m_max, hits);
    return hits;
}

// Sets every vertex of the arc and both its nodes to the point.
void deleteTopoArc(TopoArc* arc, const Point& p)
{
    // The arc is shrunk to a point but stays in the topology. Other arcs at its two nodes keep
    // their end vertices, so a caller that shifts a shared node must follow up with moveNode().
    if (arc->getStartNode() != nullptr)
        arc->getStartNode()->setPoint(p);
    if (arc->getEndNode() != nullptr)
        arc->getEndNode()->setPoint(p);
    for (Point& vertex : arc->getLineString()->getPoints())
        vertex = Point(p.getX(), p.getY());
}

// Moves the node and the end vertex at it of every spoke but the excepted
// one to the point.
void moveNode(TopoNode* node, const Point& p, const TopoArc* except = nullptr)
{
    // Node and arc ends are stored separately and have to be moved together, or the lines would no
    // longer meet at the node.
    node->setPoint(p);
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke == except || spoke->getPointsCount() == 0)
            continue;
        if (spoke->getStartNode() == node)
            spoke->setStartPoint(p);
        // A separate test rather than an else, because a closed spoke has both its ends here.
        if (spoke->getEndNode() == node)
            spoke->setEndPoint(p);
    }
}

bool isSameNormalizePoint(const Point& a, const Point& b) { return a.getX() == b.getX() && a.getY() == b.getY(); }

// Moves the end of the working line that stands on the node's point.
void moveLineEndAtNode(Geometries::LineString* line, const TopoNode* node, const Point& p)
{
    // The end is recognised by exact coordinates against the node's point, so this works only
    // while the node itself has not been moved. If neither end matches, the line stays as it is.
    Geometries::GeoVectorT<Point>& points = line->getPoints();
    if (points.empty())
        return;
    if (isSameNormalizePoint(points.front(), node->getPoint()))
        points.front() = Point(p.getX(), p.getY());
    else if (isSameNormalizePoint(points.back(), node->getPoint()))
        points.back() = Point(p.getX(), p.getY());
}

// Each record is duplicated, but the nodes and arcs it points to are shared with the source. The
// target list is emptied first, so it must not be the source list.
template <class Case>
void copyNormalizeCases(const std::vector<std::unique_ptr<Case> >& from, std::vector<std::unique_ptr<Case> >& to)
{
    to.clear();
    for (const std::unique_ptr<Case>& item : from)
        to.emplace_back(new Case(*item));
}

} // namespace

RoadNetworkNormalize::RoadNetworkNormalize(const RoadNetworkNormalize& other)
{
    copyFrom(other);
}

RoadNetworkNormalize& RoadNetworkNormalize::operator=(const RoadNetworkNormalize& other)
{
    // Copying onto itself would clear the case lists before reading them.
    if (this != &other)
        copyFrom(other);
    return *this;
}

RoadNetworkNormalize::~RoadNetworkNormalize()
{
    reset();
}

void RoadNetworkNormalize::copyFrom(const RoadNetworkNormalize& other)
{
    // Both objects then work on the same topology.
    m_topology = other.m_topology;
    m_angleEpsilon = other.m_angleEpsilon;
    m_distanceEpsilon = other.m_distanceEpsilon;
    m_processMode = other.m_processMode;
    m_rebuildEntersOneByOne = other.m_rebuildEntersOneByOne;
    m_ristrictLineLayerIDs = other.m_ristrictLineLayerIDs;
    copyNormalizeCases(other.m_crossArmCases, m_crossArmCases);
    copyNormalizeCases(other.m_staggeredCases, m_staggeredCases);
    copyNormalizeCases(other.m_danglePairCases, m_danglePairCases);
}

RoadNetworkNormalize* RoadNetworkNormalize::create()
{
    return new RoadNetworkNormalize();
}

void RoadNetworkNormalize::destroy(RoadNetworkNormalize*& object)
{
    delete object;
    object = nullptr;
}

// Drops the cases and the restricted layers; topology, tolerances and mode stay. The layers must
// be set again before the next restriction run.
void RoadNetworkNormalize::reset()
{
    m_crossArmCases.clear();
    m_staggeredCases.clear();
    m_danglePairCases.clear();
    m_ristrictLineLayerIDs.clear();
}

void RoadNetworkNormalize::process()
{
    if (m_topology == nullptr)
        return;
    // When both mode bits are set, only the junction run takes place.
    if ((m_processMode & kModeJunctions) != 0) {
        classifyTopoNode();
        dealProcess();
    } else if ((m_processMode & kModeRestrictionLink) != 0) {
        linkArcOnRistrict();
    }
}

// Does the junction run whatever the mode bits say.
void RoadNetworkNormalize::process_old()
{
    if (m_topology == nullptr)
        return;
    classifyTopoNode();
    dealProcess();
}

// The coordinates were stored at classification, so they show where a case was found even after
// the repair moved its node. Cases the repair skipped are included. The points are new objects to
// which this class keeps no pointer.
void RoadNetworkNormalize::getPoint(Geometries::GeoVectorT<Geometries::Geometry*>& points) const
{
    for (const auto& item : m_crossArmCases)
        points.push_back(Geometries::GeometryFactory::createPoint(item->x, item->y));
    for (const auto& item : m_staggeredCases)
        points.push_back(Geometries::GeometryFactory::createPoint(item->x, item->y));
    for (const auto& item : m_danglePairCases)
        points.push_back(Geometries::GeometryFactory::createPoint(item->x, item->y));
}

// ---- Tests ------------------------------------------------------------------

bool RoadNetworkNormalize::isTCrossNode(const TopoNode* node) const
{
    if (node->getArcSpokeSize() != 3 || !hasNormalizeSpokes(node))
        return false;
    // Measured at the second vertex from the node, so a short kink at the junction doesn't hide
    // the T.
    double angles[3] = {cacArcAngle2(node->getSpoke(0), node, node->getSpoke(1)),
                        cacArcAngle2(node->getSpoke(0), node, node->getSpoke(2)),
                        cacArcAngle2(node->getSpoke(1), node, node->getSpoke(2))};
    std::sort(angles, angles + 3);
    const double e = m_angleEpsilon;
    // After sorting, a T has two angles near 90 degrees and one near 180. With a tolerance of 10
    // degrees, 85, 95 and 180 pass; a star of three 120 degree angles fails, since 120 is 30 away
    // from 90 and the limit is 20.
    return std::fabs(angles[0] - kNormalizeHalfPi) < 2.0 * e && std::fabs(angles[1] - kNormalizeHalfPi) < 2.0 * e &&
           std::fabs(angles[2] - kNormalizePi) < 1.3 * e;
}

// If the nodes share several arcs, the first in the list of the second node is given. On false the
// output is not written.
bool RoadNetworkNormalize::isCommonArc(const TopoNode* a, const TopoNode* b, TopoArc*& common)
{
    for (TopoArc* spoke : b->getArcSpokes()) {
        const auto& spokes = a->getArcSpokes();
        if (std::find(spokes.begin(), spokes.end(), spoke) != spokes.end()) {
            common = spoke;
            return true;
        }
    }
    return false;
}

// Finds the stem of a T seen along the shared arc. If that arc is half of the through road, its
// other half lies near 180 degrees and only the stem near 90, so the stem is returned. If the
// shared arc is itself the stem, both others are near 90 and the answer is null.
TopoArc* RoadNetworkNormalize::cacTCrossArc(const TopoNode* node, const TopoArc* common) const
{
    TopoArc* found = nullptr;
    int count = 0;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == common)
            continue;
        if (std::fabs(cacArcAngle2(spoke, node, common) - kNormalizeHalfPi) < 2.0 * m_angleEpsilon) {
            found = spoke;
            ++count;
        }
    }
    return count == 1 ? found : nullptr;
}

// The counterpart for a node of four arms: two must stand across the shared arc, one a short
// dangling spur and the other a road without free ends. The road is returned. The angle limit is a
// little wider here, 2.3 tolerances instead of 2.
TopoArc* RoadNetworkNormalize::cacTCrossArc2(const TopoNode* node, const TopoArc* common) const
{
    std::vector<TopoArc*> right;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != common && std::fabs(cacArcAngle2(spoke, node, common) - kNormalizeHalfPi) < 2.3 * m_angleEpsilon)
            right.push_back(spoke);
    if (right.size() != 2)
        return nullptr;
    TopoArc* shorter = right[0];
    TopoArc* longer = right[1];
    // Equal lengths keep the spoke order.
    if (normalizeArcLength(longer) < normalizeArcLength(shorter))
        std::swap(shorter, longer);
    // With a distance of 5 the spur may be up to 20 long.
    if (normalizeArcLength(shorter) > kPartnerSpurFactor * m_distanceEpsilon || !isNormalizeDanglingArm(shorter, node) ||
        hasNormalizeFreeEnd(longer))
        return nullptr;
    return longer;
}

// ---- Classification ---------------------------------------------------------

void RoadNetworkNormalize::classifyTopoNode()
{
    // Only free ends can pair with a free end, and only a node that shares
    // an arc with a T junction can be its partner: the index holds the free
    // ends, and the partners are looked for among the T junction's
    // neighbours inside the search square. The candidates are those a
    // search of every node would accept.
    NormalizeNodeTree freeEnds;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() != 1)
            continue;
        // A point goes in as a rectangle whose two corners coincide.
        const double xy[2] = {node->getPoint().getX(), node->getPoint().getY()};
        freeEnds.insertRect(xy, xy, node);
    }
    // Asked only whether a node is in it: no order is read.
    std::unordered_set<const TopoNode*> handled;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        // Must come before the classification, whose angle tests need two vertices on every spoke.
        if (node == nullptr || !hasNormalizeSpokes(node))
            continue;
        // The spoke count selects the test, so a node is the subject of one kind of case at most.
        // It can still be the partner in another: a node of four arms may stand in a crossing case
        // and in a staggered pair, which dealProcess() settles through its own set of handled
        // nodes.
        const std::size_t spokes = node->getArcSpokeSize();
        if (spokes == 4)
            classifyCrossNode(node);
        else if (spokes == 3 && handled.count(node) == 0 && isTCrossNode(node))
            classifyStaggeredPair(node, handled);
        else if (spokes == 1)
            classifyDanglePair(node, freeEnds);
    }
}

// Looks for a neighbour that forms a staggered crossing with this T and records the first that
// fits, in spoke order. Both nodes are then marked, so the pair isn't recorded again from the
// partner's side.
void RoadNetworkNormalize::classifyStaggeredPair(TopoNode* node, std::unordered_set<const TopoNode*>& handled)
{
    const double half = kStaggerSearchFactor * m_distanceEpsilon;
    const Point& p = node->getPoint();
    std::vector<TopoNode*> partners;
    for (const TopoArc* spoke : node->getArcSpokes()) {
        TopoNode* other = const_cast<TopoNode*>(normalizeOtherNode(spoke, node));
        // Skips closed spokes, nodes outside the square and neighbours already listed through a
        // second arc.
        if (other == nullptr || other == node || std::fabs(other->getPoint().getX() - p.getX()) > half ||
            std::fabs(other->getPoint().getY() - p.getY()) > half ||
            std::find(partners.begin(), partners.end(), other) != partners.end())
            continue;
        partners.push_back(other);
    }
    for (TopoNode* partner : partners) {
        if (!hasNormalizeSpokes(partner))
            continue;
        TopoArc* common = nullptr;
        if (!isCommonArc(node, partner, common) || isNormalizeClosedArc(common))
            continue;
        // Null when the shared arc isn't part of the T's through road, which rules the partner out
        // below.
        TopoArc* stem = cacTCrossArc(node, common);
        TopoArc* partnerStem = nullptr;
        if (partner->getArcSpokeSize() == 3)
            partnerStem = cacTCrossArc(partner, common);
        else if (partner->getArcSpokeSize() == 4)
            partnerStem = cacTCrossArc2(partner, common);
        if (stem == nullptr || partnerStem == nullptr || !isSidesofCommonArc(node, stem, partner, partnerStem))
            continue;
        // The flag tells the repair that the partner has a spur opposite its stem that must be
        // collapsed as well.
        m_staggeredCases.emplace_back(new StaggeredPairCase{node, partner, stem, partnerStem, common,
                                                            partner->getArcSpokeSize() == 4 ? 1 : 0, p.getX(),
                                                            p.getY()});
        handled.insert(node);
        handled.insert(partner);
        return;
    }
}

void RoadNetworkNormalize::classifyDanglePair(TopoNode* node, const NormalizeNodeTree& freeEnds)
{
    // The search also returns the node itself, which the loop skips. No round distance limit
    // follows: the distance below only picks the nearest within the square.
    const std::vector<TopoNode*> hits = normalizeNodesNear(freeEnds, node->getPoint(), m_distanceEpsilon);
    TopoNode* nearest = nullptr;
    double best = 0.0;
    for (TopoNode* other : hits) {
        if (other == node || other->getSpoke(0) == nullptr)
            continue;
        const double dx = other->getPoint().getX() - node->getPoint().getX();
        const double dy = other->getPoint().getY() - node->getPoint().getY();
        const double squared = dx * dx + dy * dy;
        // Equal distances go to the node made first.
        if (nearest == nullptr || squared < best ||
            (squared == best && other->getSerial() < nearest->getSerial())) {
            nearest = other;
            best = squared;
        }
    }
    // Runs for each free end, so two ends nearest to each other give two cases. dealProcess() uses
    // the first and skips the second.
    if (nearest != nullptr)
        m_danglePairCases.emplace_back(new DanglePairCase{node, nearest, node->getSpoke(0), nearest->getSpoke(0),
                                                          node->getPoint().getX(), node->getPoint().getY()});
}

// Records a crossing of two nearly straight lines in two situations: two neighbouring arms are
// short dangling spurs, or one line folds back just behind the node. Sorting the arms by angle is
// what makes arms 0 and 2, and arms 1 and 3, opposite each other.
void RoadNetworkNormalize::classifyCrossNode(TopoNode* node)
{
    const std::vector<TopoArc*> arms = normalizeSpokesByAngle(node);
    for (const TopoArc* arm : arms)
        if (isNormalizeClosedArc(arm))
            return;
    const double e = m_angleEpsilon;
    // Written as a negated test so that an angle that is no number also rejects the node.
    if (!(cacArcAngle(arms[0], node, arms[2]) > kNormalizePi - e && cacArcAngle(arms[1], node, arms[3]) > kNormalizePi - e))
        return;
    std::vector<std::size_t> dangling;
    for (std::size_t i = 0; i < 4; ++i)
        if (isNormalizeDanglingArm(arms[i], node))
            dangling.push_back(i);
    const double x = node->getPoint().getX();
    const double y = node->getPoint().getY();
    if (dangling.size() == 2) {
        const std::size_t i = dangling[0];
        const std::size_t j = dangling[1];
        // Dangling arms opposite each other form one side road that crosses here, so it is left
        // alone.
        if ((i + 2) % 4 == j)
            return;
        // With a distance of 5 both spurs must be shorter than 100 to be collapsed. With exactly
        // two dangling arms the function returns either way and does not test for folds.
        const double limit = kSpurLengthFactor * m_distanceEpsilon;
        if (normalizeArcLength(arms[i]) < limit && normalizeArcLength(arms[j]) < limit)
            m_crossArmCases.emplace_back(new CrossArmCase{node, arms[i], arms[j], 0, x, y});
        return;
    }
    // At the first vertex both lines passed as straight; at the second this pair has come back to
    // less than 90 degrees while the other is still straight. The folded arms are the ones
    // recorded for vertex removal.
    if (cacArcAngle2(arms[0], node, arms[2]) > kNormalizePi - e && cacArcAngle2(arms[1], node, arms[3]) < kNormalizeHalfPi)
        m_crossArmCases.emplace_back(new CrossArmCase{node, arms[1], arms[3], 1, x, y});
    else if (cacArcAngle2(arms[1], node, arms[3]) > kNormalizePi - e && cacArcAngle2(arms[0], node, arms[2]) < kNormalizeHalfPi)
        m_crossArmCases.emplace_back(new CrossArmCase{node, arms[0], arms[2], 1, x, y});
}

// ---- Repairs ----------------------------------------------------------------

void RoadNetworkNormalize::erasePoint(TopoArc* arc, const TopoNode* node) const
{
    const std::size_t count = arc->getPointsCount();
    // Removing a vertex from a line of two would leave a single point.
    if (count < 3)
        return;
    const ArcEndVertices vertices(arc, node);
    const Point& p = node->getPoint();
    const Point& hook = vertices.at(1);
    // Measured at the vertex next to the node. With the node at (0,0), that vertex at (1,0) and
    // the next at (-5,1), the angle is about 9 degrees; at a distance tolerance of 5 the vertex is
    // erased and the line runs directly from (0,0) to (-5,1).
    const double angle = GeometryAlgorithm::cacAngle(hook, p, vertices.at(2), GeometryAlgorithm::GeoALG_ZERO);
    const double distance = std::hypot(hook.getX() - p.getX(), hook.getY() - p.getY());
    if (!(angle < kNormalizeHalfPi && distance < m_distanceEpsilon))
        return;
    Geometries::LineString* line = arc->getLineString();
    // The same vertex as an index from the line's start: with six vertices it is 4 if the arc ends
    // at the node and 1 if it starts there.
    const std::size_t index = vertices.fromEnd() ? count - 2 : 1;
    line->erase(line->begin() + static_cast<std::ptrdiff_t>(index));
}

// Carries out the recorded cases. A node is repaired once: later cases that name it are skipped,
// because the place and angles they were recorded with may no longer hold.
void RoadNetworkNormalize::dealProcess()
{
    // Asked only whether a node is in it: no order is read.
    std::unordered_set<const TopoNode*> handled;
    handled.reserve(m_crossArmCases.size() + 2 * (m_staggeredCases.size() + m_danglePairCases.size()));
    for (const auto& item : m_crossArmCases) {
        if (handled.count(item->node) != 0)
            continue;
        if (item->eraseHook != 0) {
            erasePoint(item->firstArm, item->node);
            erasePoint(item->secondArm, item->node);
        } else {
            // The spurs collapse onto the crossing, which itself stays in place.
            const Point p = item->node->getPoint();
            deleteTopoArc(item->firstArm, p);
            deleteTopoArc(item->secondArm, p);
        }
        // Marked even when erasePoint() found no vertex to remove.
        handled.insert(item->node);
    }
    for (const auto& item : m_staggeredCases) {
        if (handled.count(item->node) != 0 || handled.count(item->partner) != 0)
            continue;
        const Point& a = item->common->getStartPoint();
        const Point& b = item->common->getEndPoint();
        // The halfway point between the ends of the shared arc, computed before that arc is
        // overwritten: (0,0) and (4,2) give (2,1).
        const Point p((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
        if (item->partnerIsCross != 0) {
            // Has to run before the shared arc collapses and the partner moves, since the order of
            // the arms depends on their directions at the partner.
            const std::vector<TopoArc*> arms = normalizeSpokesByAngle(item->partner);
            const auto stem = std::find(arms.begin(), arms.end(), item->partnerStem);
            // Two places on in the circular order is the arm opposite the stem: from index 3 it is
            // index 1.
            if (stem != arms.end() && arms.size() == 4)
                deleteTopoArc(arms[(static_cast<std::size_t>(stem - arms.begin()) + 2) % 4], p);
        }
        deleteTopoArc(item->common, p);
        // The shared arc already lies on the point; this brings along the ends of the other spokes
        // at both nodes.
        moveNode(item->node, p, item->common);
        moveNode(item->partner, p, item->common);
        handled.insert(item->node);
        handled.insert(item->partner);
    }
    for (const auto& item : m_danglePairCases) {
        if (handled.count(item->node) != 0 || handled.count(item->partner) != 0)
            continue;
        // The partner keeps its place and only this free end moves onto it.
        const Point p = item->partner->getPoint();
        moveNode(item->node, p);
        handled.insert(item->node);
        handled.insert(item->partner);
    }
    // The clean-up's intersection step rebuilds the arc index from the arcs
    // it holds, so entering them one at a time first is wasted work.
    if (m_rebuildEntersOneByOne)
        m_topology->normalize();
    else
        m_topology->normalizeAsBuildInput();
    // The repairs themselves only move points and erase vertices, so the collapsed arcs and the
    // nodes that now share a point are left to the topology's own steps.
    m_topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
}

// ---- Restriction linking ----------------------------------------------------

int RoadNetworkNormalize::findArcLayerInSet(const TopoArc* arc) const
{
    // An empty layer set answers 0, not -1, so every arc counts as restricted.
    // findSingleFreeSpoke() then finds no free road, and linking does nothing.
    if (m_ristrictLineLayerIDs.empty())
        return 0;
    // The arc's own layer comes first, then the layer ids in its common pairs, then those in its
    // link pairs; the first match is returned.
    if (m_ristrictLineLayerIDs.count(arc->getLayerID()) != 0)
        return arc->getLayerID();
    for (const Algorithm::AlgorithmVectorT<int>* list : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t i = 0; i + 1 < list->size(); i += 2)
            if (m_ristrictLineLayerIDs.count((*list)[i]) != 0)
                return (*list)[i];
    return -1;
}

// Picks the road that meets a restricted line at a node of three spokes: the other two must be on
// restricted layers. Two free spokes leave the choice open and give null, as does a closed road or
// one with fewer than two vertices.
TopoArc* RoadNetworkNormalize::findSingleFreeSpoke(const TopoNode* node) const
{
    if (node->getArcSpokeSize() != 3)
        return nullptr;
    TopoArc* free = nullptr;
    int count = 0;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke != nullptr && findArcLayerInSet(spoke) == -1) {
            free = spoke;
            ++count;
        }
    }
    return count == 1 && !isNormalizeClosedArc(free) && free->getPointsCount() >= 2 ? free : nullptr;
}

// Finds restricted arcs no longer than the distance with one free road at each end, and pulls both
// roads to the midpoint of the arc so that they meet. Returns true only if lines were handed to
// the topology.
bool RoadNetworkNormalize::linkArcOnRistrict()
{
    if (m_topology == nullptr)
        return false;
    // Working copies by arc, in creation order, so that the update takes
    // them in the same order every run.
    std::map<TopoArc*, Algorithm::OwnedGeometry<Geometries::LineString>, Algorithm::TopoSerialLess> copies;
    // Clones a line at first use and returns the same copy afterwards. A road with a short
    // restricted arc at each end is changed twice, and the second change must build on the first.
    auto copyOf = [&copies](TopoArc* arc) -> Geometries::LineString* {
        Algorithm::OwnedGeometry<Geometries::LineString>& slot = copies[arc];
        if (!slot)
            slot.reset(arc->getLineString()->clone());
        return slot.get();
    };
    const double d = m_distanceEpsilon;
    const double e = m_angleEpsilon;
    // The topology isn't touched in this loop, so node points and lines read here are the original
    // ones, whatever the copies already hold.
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr ||
            arc->getPointsCount() < 2 || findArcLayerInSet(arc) == -1 || isNormalizeClosedArc(arc) || normalizeArcLength(arc) > d)
            continue;
        TopoArc* a = findSingleFreeSpoke(arc->getStartNode());
        TopoArc* b = findSingleFreeSpoke(arc->getEndNode());
        // One road at both ends would close on itself at the midpoint.
        if (a == nullptr || b == nullptr || a == b)
            continue;
        const Point p = GeometryAlgorithm::cacPointOnLineString(arc->getLineString(), 0.5, GeometryAlgorithm::GeoALG_ZERO);
        // A tolerance of zero or less turns the straightness test off. Otherwise the roads must
        // run on nearly straight through the midpoint: with 30 degrees, 160 passes and 140 does
        // not.
        if (e > 0.0) {
            const ArcEndVertices va(a, arc->getStartNode());
            const ArcEndVertices vb(b, arc->getEndNode());
            const double angle = GeometryAlgorithm::cacAngle(p, va.at(1), vb.at(1), GeometryAlgorithm::GeoALG_ZERO);
            if (!(std::fabs(angle - kNormalizePi) <= e))
                continue;
        }
        // Each road is moved at the end where it touches the short arc; its other end stays.
        moveLineEndAtNode(copyOf(a), arc->getStartNode(), p);
        moveLineEndAtNode(copyOf(b), arc->getEndNode(), p);
    }
    if (copies.empty())
        return false;
    Algorithm::AlgorithmVectorT<TopoArc*> arcs;
    Geometries::GeoVectorT<Geometries::LineString*> lines;
    // Arcs and lines are filled in step, so entry i of one belongs to entry i of the other. After
    // release() the map no longer frees the lines.
    for (auto& entry : copies) {
        arcs.push_back(entry.first);
        lines.push_back(entry.second.release());
    }
    Algorithm::TopoUpdateInfo info = m_topology->updateModifyArc(arcs, lines, true, false, 0.2);
    m_topology->updateArcPostProcess(info);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
