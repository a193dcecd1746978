// The searches, geometric checks and pair tests of the overpass cover
// object: candidate common arcs round a junction, their order, the ring of
// a pair and the tests that turn a pair into a crossing record.

#include <RefineKernel/RoadNetwork/OverpassCoverIdentify.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Envelope;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

// Pairs the two common arcs that run on either side of a junction and turns accepted pairs into
// crossing records. The searches collect arcs from an R-tree round a node or an arc, the sorts
// order them by the distance of their chord midpoints, and isTurnOver and buildLinearRing close
// two arcs into a ring. The pair tests then compare lengths and directions and hand the survivors
// to appendRecord. The turn-over flag has to be known before the ring is built, and the ring has
// to be filled before isSearchCommonArc. m_pairedArcs keeps an arc out of a second pair;
// m_blockedNodes carries ring failures over to secondSearchArc.
const double kPairZero = GeometryAlgorithm::GeoALG_ZERO;
// A node within this of a ring's edge is not inside it.
const double kPairInsideTolerance = 1e-7;
// The spoke count above which a junction inside or beside a ring spoils it.
const std::size_t kPairSpokeLimit = 4;
// A ring may exceed the area of the entity polygon that holds its junction
// by this much and still be a cover of that entity.
const double kPairAreaSlack = 0.5;
// An arc whose chord ends and midpoint lie this close to the nearest arc's
// chord line runs along it and is no candidate.
const double kPairAlongLine = 0.001;
// The T-cross pair's length bound is the cross pair's divided by this.
const double kPairTLengthFactor = 1.5;

// Halfway between the two end points, not halfway along the line: for a strongly bent arc this
// point can lie well off the arc itself.
Point coverChordMidpoint(const TopoArc* arc)
{
    const Point& s = arc->getStartPoint();
    const Point& e = arc->getEndPoint();
    return Point((s.getX() + e.getX()) * 0.5, (s.getY() + e.getY()) * 0.5);
}

// The vertex of a spoke next to the node it leaves.
const Point& coverVertexNextTo(const TopoArc* spoke, const TopoNode* node)
{
    const std::size_t count = spoke->getPointsCount();
    // Needs a spoke of at least two points; with one, the unsigned count - 2 would wrap round.
    return spoke->getStartNode() == node ? spoke->getPoint(1) : spoke->getPoint(count - 2);
}

// The longer length over the shorter; +inf when the shorter is 0, so that
// no bound passes.
double coverLengthRatio(const TopoArc* a, const TopoArc* b)
{
    const double la = a->getLineString()->getLength();
    const double lb = b->getLineString()->getLength();
    const double shorter = std::min(la, lb);
    if (!(shorter > 0.0))
        return HUGE_VAL;
    // At least 1 and independent of the argument order: lengths 30 and 20 give 1.5 either way.
    return std::max(la, lb) / shorter;
}

// The directions of a and of b as the pair sees them: b is taken from its
// end to its start when it runs against a.
void coverPairDirections(const TopoArc* a, const TopoArc* b, bool turnOver, double& da, double& db)
{
    // Both directions are those of the chords, so bends between the end points have no influence
    // on the comparison.
    da = GeometryAlgorithm::cacOrientationAngle(a->getStartPoint(), a->getEndPoint(), kPairZero);
    db = turnOver ? GeometryAlgorithm::cacOrientationAngle(b->getEndPoint(), b->getStartPoint(), kPairZero)
                  : GeometryAlgorithm::cacOrientationAngle(b->getStartPoint(), b->getEndPoint(), kPairZero);
}

// The arc's own (layer id, feature id) and its common-feature pairs.
std::set<std::pair<int, int> > coverOwnAndCommonKeys(const TopoArc* arc)
{
    std::set<std::pair<int, int> > keys;
    keys.insert(std::make_pair(arc->getLayerID(), arc->getID()));
    const auto& common = arc->getCommonFIDs();
    // The common list is flat, layer id then feature id: {3, 17, 4, 9} adds (3, 17) and (4, 9).
    // Testing i + 1 against the size keeps an empty list from wrapping round and leaves out an
    // unpaired last value.
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        keys.insert(std::make_pair(common[i], common[i + 1]));
    return keys;
}

// Whether the envelope, as a geometry, meets the line. An envelope of no
// width or no height (an axis-parallel segment, a point) is that segment
// or point: as a rectangle GEOS takes it for an empty area that meets
// nothing.
bool coverEnvelopeMeets(const Envelope& box, const Geometries::LineString* line)
{
    if (box.getWidth() > 0.0 && box.getHeight() > 0.0)
        return GeosBridge::GeometryAlgo::intersects(box, line);
    // With one extent zero, the line from min to max covers the whole box: a box from (0, 5) to
    // (10, 5) becomes exactly that segment.
    Geometries::GeoVectorT<Point> corners;
    corners.push_back(box.getMin());
    corners.push_back(box.getMax());
    Algorithm::OwnedGeometry<Geometries::LineString> diagonal(Geometries::GeometryFactory::createLineString(corners));
    return GeosBridge::GeometryAlgo::intersects(diagonal.get(), line);
}

// Compares node pointers, not coordinates: ends that merely lie at the same place on different
// nodes do not count as shared.
bool coverSharesEndNode(const TopoArc* a, const TopoArc* b)
{
    return a->getStartNode() == b->getStartNode() || a->getStartNode() == b->getEndNode() ||
           a->getEndNode() == b->getStartNode() || a->getEndNode() == b->getEndNode();
}

} // namespace

// ---- Helpers -------------------------------------------------------------------

bool OverpassCoverIdentify::directionsAgree(double d1, double d2, double tolerance)
{
    const double gap = std::fabs(d1 - d2);
    // The second term handles directions on either side of the zero angle: 0.05 and 6.25 have a
    // gap of 6.20, but 2 pi - 6.20 is about 0.083, which agrees under a tolerance of 0.1. Both
    // inputs must come from the same full turn, because a gap above 2 pi makes that term negative
    // and would pass. A gap equal to the tolerance does not agree.
    return tolerance > gap || tolerance > 2.0 * GeometryAlgorithm::GeoALG_PI - gap;
}

OverpassCoverIdentify::OwnedRing OverpassCoverIdentify::newRing()
{
    return OwnedRing(Geometries::GeometryFactory::createLinearRing());
}

// Marking both arcs as paired is what makes the later pair tests refuse them. The ring is released
// into the new record, so the caller's pointer is spent after this call. The serial is raised
// before use, which gives each record a number one above the last.
void OverpassCoverIdentify::appendRecord(TopoNode* node, TopoArc* a, TopoArc* b, bool turnOver, OwnedRing ring,
                                         bool singlePoint, bool rightPair)
{
    m_pairedArcs.insert(a);
    m_pairedArcs.insert(b);
    m_crossInformations.emplace_back(
        new CrossInformation(node, a, b, turnOver, ring.release(), singlePoint, rightPair, ++m_recordSerial));
}

// ---- Searches ----------------------------------------------------------------------

Envelope OverpassCoverIdentify::searchBox(const TopoNode* node) const
{
    Envelope box = node->getPoint().getEnvelope();
    box.expandBy(m_distanceEpsilon);
    return box;
}

// Takes the tree's hits for the node's box as they are, without an exact distance check, and
// appends them to whatever out already holds.
void OverpassCoverIdentify::searchCommonArc(const TopoNode* node, TopoArcRTree& tree, TopoArcVector& out) const
{
    const Envelope box = searchBox(node);
    std::vector<TopoArc*> found;
    tree.searchRect(box.getMin().getArray(), box.getMax().getArray(), found);
    for (TopoArc* arc : found)
        out.push_back(arc);
}

bool OverpassCoverIdentify::expandSearchCommonArc(const TopoNode* node, TopoArcRTree& tree, TopoArcVector& out,
                                                  TopoNodeRTree& nodeTree) const
{
    Envelope box = searchBox(node);
    std::vector<TopoNode*> near;
    nodeTree.searchRect(box.getMin().getArray(), box.getMax().getArray(), near);
    // The wider search is for a node that is alone in its box. The node itself has to be in
    // nodeTree: if the tree lacks it, near is empty and the answer is false. On false, out is left
    // untouched.
    if (near.size() != 1 || near.front() != node)
        return false;
    // The box already carries one epsilon, so the arcs are searched with three in all: with an
    // epsilon of 10, other nodes are looked for within 10 and arcs within 30. True is returned
    // even if no arc turns up.
    box.expandBy(2.0 * m_distanceEpsilon);
    std::vector<TopoArc*> found;
    tree.searchRect(box.getMin().getArray(), box.getMax().getArray(), found);
    for (TopoArc* arc : found)
        out.push_back(arc);
    return true;
}

void OverpassCoverIdentify::searchTCommonArc(const TopoArc* arc, TopoArcRTree& tree, TopoArcVector& out) const
{
    const Envelope box = arc->getLineString()->getEnvelope();
    std::vector<TopoArc*> found;
    tree.searchRect(box.getMin().getArray(), box.getMax().getArray(), found);
    // Nothing here drops arc itself when the tree holds it; isTSearchCommonArc refuses a pair of
    // one arc with itself.
    for (TopoArc* hit : found)
        if (intersectTopoArc(arc, hit))
            out.push_back(hit);
}

// Not symmetric: the segments of a are tried one by one, but b counts only as its chord. If a
// crosses a bulge of b without reaching the chord between b's ends, the result is false, so
// swapping the arguments can change the answer.
bool OverpassCoverIdentify::intersectTopoArc(const TopoArc* a, const TopoArc* b)
{
    const std::size_t count = a->getPointsCount();
    if (count < 2 || b->getPointsCount() < 2)
        return false;
    // A cheap rejection before the segment loop. It uses b's full line, whereas the loop uses b's
    // chord, so passing here does not yet mean a crossing.
    if (!coverEnvelopeMeets(a->getLineString()->getEnvelope(), b->getLineString()))
        return false;
    Point crossing;
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (GeometryAlgorithm::cacIntersectPoint(a->getPoint(i), a->getPoint(i + 1), b->getStartPoint(),
                                                 b->getEndPoint(), crossing, kPairZero) == 1)
            return true;
    return false;
}

void OverpassCoverIdentify::secondSearchArc(const TopoNode* node, TopoArcRTree& tree, TopoArcVector& out) const
{
    // Nodes already identified, or blocked by isContainPointOnlyIn, get no second search and leave
    // out unchanged.
    if (m_identifiedNodes.count(node) != 0 || m_blockedNodes.count(node) != 0)
        return;
    const Envelope box = searchBox(node);
    std::vector<TopoArc*> found;
    tree.searchRect(box.getMin().getArray(), box.getMax().getArray(), found);
    // The box hits are narrowed to arcs whose chord passes through the node; the arc's inner
    // vertices are not looked at.
    for (TopoArc* arc : found)
        if (GeometryAlgorithm::checkPointOnLine(arc->getStartPoint(), arc->getEndPoint(), node->getPoint(),
                                                kPairZero))
            out.push_back(arc);
}

// ---- Node and arc geometry ---------------------------------------------------------

bool OverpassCoverIdentify::isNeedExpandSearch(const TopoNode* node, double angle)
{
    if (node->getArcSpokeSize() != 4)
        return false;
    double a[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const TopoArc* spoke = node->getSpoke(i);
        // Measured to the vertex next to the node, so that a bend further along the spoke does not
        // hide a straight crossing.
        a[i] = GeometryAlgorithm::cacOrientationAngle(node->getPoint(), coverVertexNextTo(spoke, node), kPairZero);
    }
    std::sort(a, a + 4);
    const double pi = GeometryAlgorithm::GeoALG_PI;
    // After sorting, entries 0 and 2 and entries 1 and 3 are opposite spokes, wherever the zero
    // direction falls. Angles 0.1, 1.6, 3.2 and 4.8 differ from pi by about 0.04 and 0.06: a plain
    // crossing under a limit of 0.1, but not under 0.05.
    return angle > std::fabs(a[2] - a[0] - pi) && angle > std::fabs(a[3] - a[1] - pi);
}

// Joins start to start and end to end; the joins cross when the arcs run in opposite directions.
// For a from (0, 0) to (10, 0) and b from (10, 2) to (0, 2) they cross at (5, 1), giving true.
// With b from (0, 2) to (10, 2) they are parallel, giving false.
bool OverpassCoverIdentify::isTurnOver(const TopoArc* a, const TopoArc* b)
{
    Point crossing;
    return GeometryAlgorithm::cacIntersectPoint(a->getStartPoint(), b->getStartPoint(), a->getEndPoint(),
                                                b->getEndPoint(), crossing, kPairZero) == 1;
}

// Walks a forwards and comes back along b, then repeats a's start to close. With a from (0, 0) to
// (10, 0), b from (0, 2) to (10, 2) and no turn-over, the ring is (0, 0), (10, 0), (10, 2), (0,
// 2), (0, 0). A wrong flag would give a bow tie instead. Points are appended, so the ring must
// come in empty.
void OverpassCoverIdentify::buildLinearRing(const TopoArc* a, const TopoArc* b, bool turnOver, LinearRing* ring)
{
    for (const Point& p : a->getLineString()->getPoints())
        ring->appendPoint(p);
    const auto& other = b->getLineString()->getPoints();
    if (turnOver) {
        for (const Point& p : other)
            ring->appendPoint(p);
    } else {
        for (std::size_t i = other.size(); i > 0; --i)
            ring->appendPoint(other[i - 1]);
    }
    ring->appendPoint(a->getStartPoint());
}

// Besides answering, this fills the caller's ring, which the later ring checks and the record use.
// Each pair therefore needs a fresh ring from newRing.
bool OverpassCoverIdentify::isContainTopoNode(const TopoNode* node, const TopoArc* a, const TopoArc* b,
                                              bool turnOver, LinearRing* ring)
{
    buildLinearRing(a, b, turnOver, ring);
    return ring->containPointOnlyIn(node->getPoint(), kPairInsideTolerance);
}

// ---- Candidate ordering --------------------------------------------------------------

void OverpassCoverIdentify::sortEntries(SortEntryList& entries)
{
    // The first key is a group number, the second a distance within the group. The sort is stable,
    // so full ties keep the order in which the arcs came in.
    std::stable_sort(entries.begin(), entries.end(), [](const SortEntry& x, const SortEntry& y) {
        if (x.second.first != y.second.first)
            return x.second.first < y.second.first;
        return x.second.second < y.second.second;
    });
}

double OverpassCoverIdentify::chordMidpointDistance(const TopoNode* node, const TopoArc* arc)
{
    return GeometryAlgorithm::cacPtDist(node->getPoint(), coverChordMidpoint(arc), true);
}

void OverpassCoverIdentify::sortCommonArc(const TopoNode* node, const TopoArcVector& arcs, SortEntryList& out)
{
    // With the group fixed at 0, distance alone decides the order. Entries already in out are
    // sorted along with the new ones.
    for (TopoArc* arc : arcs)
        out.push_back(SortEntry(arc, std::make_pair(std::uint64_t(0), chordMidpointDistance(node, arc))));
    sortEntries(out);
}

bool OverpassCoverIdentify::specialSortCommonArc(const TopoNode* node, const TopoArcVector& arcs,
                                                 SortEntryList& out, double limit)
{
    if (arcs.size() < 2)
        return false;
    SortEntryList byDistance;
    for (TopoArc* arc : arcs)
        byDistance.push_back(SortEntry(arc, std::make_pair(std::uint64_t(0), chordMidpointDistance(node, arc))));
    sortEntries(byDistance);
    // Goes on only if exactly one arc is nearer than the limit: distances 3, 12 and 20 pass with a
    // limit of 8 but not with 15. A distance equal to the limit fails as well.
    if (!(limit > byDistance[0].second.second && limit < byDistance[1].second.second))
        return false;
    const TopoArc* nearest = byDistance[0].first;
    const Point& a0 = nearest->getStartPoint();
    const Point& a1 = nearest->getEndPoint();
    const int nodeSide = GeometryAlgorithm::cacLeftRightOn(a0, a1, node->getPoint(), kPairZero);
    const auto nearLine = [&](const Point& p) {
        return GeometryAlgorithm::cacPtDistToLine(a0, a1, p, true, true, kPairZero) < kPairAlongLine;
    };
    // Starts at 1 because the nearest arc is the reference the others are to be paired with, and
    // so is no candidate itself.
    for (std::size_t i = 1; i < byDistance.size(); ++i) {
        TopoArc* arc = byDistance[i].first;
        const Point mid = coverChordMidpoint(arc);
        // All three points must be near the line; an arc that only touches or crosses it stays a
        // candidate.
        if (nearLine(mid) && nearLine(arc->getStartPoint()) && nearLine(arc->getEndPoint()))
            continue;
        const int side = GeometryAlgorithm::cacLeftRightOn(a0, a1, mid, kPairZero);
        // Arcs on the node's side of the nearest chord go first, since the node can lie between
        // the two arcs only if the other one is on its side. An arc there at 20 comes before one
        // across the chord at 12.
        out.push_back(SortEntry(arc, std::make_pair(std::uint64_t(side != nodeSide ? 1 : 0),
                                                    byDistance[i].second.second)));
    }
    sortEntries(out);
    return true;
}

bool OverpassCoverIdentify::specialNoSortCommonArc(const TopoNode* node, TopoArcRTree& arcTree) const
{
    const Envelope box = searchBox(node);
    std::vector<TopoArc*> found;
    arcTree.searchRect(box.getMin().getArray(), box.getMax().getArray(), found);
    if (found.empty())
        return false;
    GeosBridge::PreparedGeometry* point = GeosBridge::GeometryPreparedAlgo::create(&node->getPoint());
    if (point == nullptr)
        return false;
    bool on = false;
    for (const TopoArc* arc : found) {
        const Geometries::LineString* line = arc->getLineString();
        // Both predicates are needed: a point at the end of an open line touches it but is not
        // within it, while a point along the line is within it but does not touch it.
        if (GeosBridge::GeometryPreparedAlgo::preparedtouches(point, line) ||
            GeosBridge::GeometryPreparedAlgo::preparedwithin(point, line)) {
            on = true;
            // Leaves the loop rather than the method, so that the prepared point is still
            // destroyed below.
            break;
        }
    }
    GeosBridge::GeometryPreparedAlgo::destroy(point);
    return on;
}

// ---- Ring checks ---------------------------------------------------------------------

bool OverpassCoverIdentify::isContainPointOnlyIn(TopoNode* node, const LinearRing* ring, TopoNodeRTree& nodeTree)
{
    // True means the ring is spoiled, the opposite sense of isSinglePointInLinearRing. The search
    // covers the ring's whole box, so a junction of five spokes in a corner of the box spoils the
    // ring from outside, whereas one of four spokes has to be inside. The loop runs to the end so
    // that every offending node gets blocked, and node along with them.
    const Envelope box = ring->getEnvelope();
    std::vector<TopoNode*> found;
    nodeTree.searchRect(box.getMin().getArray(), box.getMax().getArray(), found);
    bool spoiled = false;
    for (TopoNode* other : found) {
        if (other == node)
            continue;
        if (other->getArcSpokeSize() > kPairSpokeLimit) {
            m_blockedNodes.insert(other);
            spoiled = true;
        }
        if (ring->containPointOnlyIn(other->getPoint(), kPairInsideTolerance)) {
            m_blockedNodes.insert(other);
            spoiled = true;
        }
    }
    if (spoiled)
        m_blockedNodes.insert(node);
    return spoiled;
}

// Applies the same two conditions as isContainPointOnlyIn but blocks no node, so it can stop at
// the first offender. A box without other nodes gives true.
bool OverpassCoverIdentify::isSinglePointInLinearRing(const TopoNode* node, const LinearRing* ring,
                                                      TopoNodeRTree& nodeTree) const
{
    const Envelope box = ring->getEnvelope();
    std::vector<TopoNode*> found;
    nodeTree.searchRect(box.getMin().getArray(), box.getMax().getArray(), found);
    for (const TopoNode* other : found) {
        if (other == node)
            continue;
        if (other->getArcSpokeSize() > kPairSpokeLimit ||
            ring->containPointOnlyIn(other->getPoint(), kPairInsideTolerance))
            return false;
    }
    return true;
}

bool OverpassCoverIdentify::isRightPair(const TopoNode* node, const TopoArc* a, const TopoArc* b,
                                        const LinearRing* ring) const
{
    if (GeometryAlgorithm::isLineStringSelfIntersect(ring, 0.0, 1e-10, 4, kPairZero))
        return false;
    const std::set<LayerIdPair> keysA = coverOwnAndCommonKeys(a);
    const std::set<LayerIdPair> keysB = coverOwnAndCommonKeys(b);
    // The first key the arcs share, in ascending order of layer and feature, settles the answer;
    // further shared keys are not tried. A missing or null polygon for that key rejects the pair.
    for (const LayerIdPair& key : keysA) {
        if (keysB.count(key) == 0)
            continue;
        const auto found = m_entityPolygons.find(key);
        if (found == m_entityPolygons.end() || !found->second)
            return false;
        // The area limit works one way: for a polygon of 120, a ring of 120.4 passes and one of
        // 120.6 fails, while a much smaller ring passes.
        const Geometries::Geometry* polygon = found->second.get();
        // An entity of several faces comes back as a multipolygon: the area
        // is that of all its parts.
        return GeosBridge::GeometryAlgo::contains(polygon, &node->getPoint()) &&
               ring->getAera() - GeometryAlgorithm::cacGeometryArea(polygon) <= kPairAreaSlack;
    }
    return false;
}

// ---- Pair tests ------------------------------------------------------------------------

bool OverpassCoverIdentify::isSearchCommonArc(TopoNode* node, TopoArc* a, TopoArc* b, bool turnOver, bool contain,
                                              OwnedRing& ring, TopoNodeRTree& nodeTree, bool special)
{
    // contain and the filled ring are prepared by the caller, as isContainTopoNode does. The ring
    // is moved away only when a record is made, so after false the caller still owns it.
    if (!contain)
        return false;
    const double ratio = coverLengthRatio(a, b);
    double da = 0.0;
    double db = 0.0;
    coverPairDirections(a, b, turnOver, da, db);
    if (!(m_lengthEpsilon > ratio))
        return false;
    if (!directionsAgree(da, db, m_angleEpsilon))
        return false;
    if (m_pairedArcs.count(a) != 0 || m_pairedArcs.count(b) != 0)
        return false;
    bool singlePoint = false;
    bool rightPair = false;
    if (!special) {
        // This result is only stored in the record and does not decide the pair; isRightPair does.
        // In special mode neither check runs and both flags stay false.
        singlePoint = isSinglePointInLinearRing(node, ring.get(), nodeTree);
        if (!isRightPair(node, a, b, ring.get()))
            return false;
        rightPair = true;
    }
    appendRecord(node, a, b, turnOver, std::move(ring), singlePoint, rightPair);
    return true;
}

// Unlike the cross pair, this one is not tested for enclosing the node, which is merely stored in
// the record.
bool OverpassCoverIdentify::isTSearchCommonArc(TopoNode* node, TopoArc* a, TopoArc* b,
                                               CrossInformationRTree& crossInformationTree)
{
    if (a == b || coverSharesEndNode(a, b))
        return false;
    const double ratio = coverLengthRatio(a, b);
    const bool turnOver = isTurnOver(a, b);
    double da = 0.0;
    double db = 0.0;
    coverPairDirections(a, b, turnOver, da, db);
    // With m_lengthEpsilon at 3 the bound is 2: lengths 30 and 16 (1.875) pass, 30 and 15 are
    // refused, though the cross pair would take both.
    if (!(m_lengthEpsilon / kPairTLengthFactor > ratio))
        return false;
    if (!directionsAgree(da, db, m_angleEpsilon))
        return false;
    const double pi = GeometryAlgorithm::GeoALG_PI;
    const double e1 = GeometryAlgorithm::cacAngle(a->getStartPoint(), a->getEndPoint(), b->getEndPoint(), kPairZero);
    const double e2 =
        GeometryAlgorithm::cacAngle(a->getStartPoint(), a->getEndPoint(), b->getStartPoint(), kPairZero);
    // b on the line of a's chord: each end straight ahead or straight back.
    const auto onChordLine = [&](double e) { return e < m_angleEpsilon || pi - e < m_angleEpsilon; };
    // Refuses arcs that follow each other on one line instead of running side by side. Both ends
    // must be on the line; a single one is not enough.
    if (onChordLine(e1) && onChordLine(e2))
        return false;
    if (m_pairedArcs.count(a) != 0 || m_pairedArcs.count(b) != 0)
        return false;
    std::vector<CrossInformation*> near;
    for (const TopoArc* arc : {a, b}) {
        const Envelope box = arc->getEnvelope();
        crossInformationTree.searchRect(box.getMin().getArray(), box.getMax().getArray(), near);
    }
    // An existing ring that contains both ends of a, or both ends of b, rules the pair out; one
    // end alone does not. appendRecord does not add to this tree, so records made since it was
    // filled are caught through m_pairedArcs instead.
    for (const CrossInformation* record : near)
        for (const TopoArc* arc : {a, b})
            if (record->ring->containNode(arc->getStartPoint()) && record->ring->containNode(arc->getEndPoint()))
                return false;
    // Built only after every test has passed, as none of them needs the ring. Both flags are
    // recorded as false because neither property was checked.
    OwnedRing ring = newRing();
    buildLinearRing(a, b, turnOver, ring.get());
    appendRecord(node, a, b, turnOver, std::move(ring), false, false);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
