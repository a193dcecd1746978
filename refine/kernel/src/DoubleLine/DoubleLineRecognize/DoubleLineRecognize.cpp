// The frame of the double-line recognition: life cycle, the length and
// hit measures, and the pairing of parallel arcs.

#include <RefineKernel/DoubleLine/DoubleLineRecognize.h>

#include "DoubleLineGeometry.h"

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/arcedit/ConnectedGroups.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Square corners and butt ends: the buffer of an arc stops at its ends, so
// an arc only pairs with what runs beside it, not with what goes on from
// it.
const int kPairSquareJoin = 0;
const int kPairButtEnds = 2;
// An arc whose chord is shorter than this share of its length is bent and
// never pairs.
const double kPairStraightness = 0.95;

// Positions along a chord (cacPointLeftRightOnLine).
const int kFootBefore = 1;
const int kFootBeyond = 2;
const int kFootWithin = 3;

// Projects p onto the line through a and b and classifies the foot, not p itself. For a chord from
// (0,0) to (10,0), the point (4,3) has its foot at (4,0), within; (12,3) has it at (12,0), beyond.
int chordFootPosition(const Point& a, const Point& b, const Point& p, Point& foot)
{
    GeometryAlgorithm::cacPrjPoint2Line(a, b, p, foot, GeometryAlgorithm::GeoALG_ZERO);
    return GeometryAlgorithm::cacPointLeftRightOnLine(a, b, foot, GeometryAlgorithm::GeoALG_ZERO);
}

// Needs a line with at least one point; callers check the point count first.
const Point& pairLineStart(const LineString* line)
{
    return line->getPoint(0);
}

const Point& pairLineEnd(const LineString* line)
{
    return line->getPoint(line->getPointsCount() - 1);
}

} // namespace

// ---- Life cycle -------------------------------------------------------------------------

DoubleLineRecognize::DoubleLineRecognize()
    : m_polygonSetOperator(Algorithm::PolygonSetOperator::create()),
      m_lineStringDistance(CartoKernel::LineStringDistance::create()), m_arcFilter(new TopologyArcFilter())
{
}

DoubleLineRecognize::~DoubleLineRecognize()
{
    // Must come first: reset works on the three helpers that are released below.
    reset();
    Algorithm::PolygonSetOperator::destroy(m_polygonSetOperator);
    CartoKernel::LineStringDistance::destroy(m_lineStringDistance);
    delete m_arcFilter;
}

DoubleLineRecognize* DoubleLineRecognize::create()
{
    return new DoubleLineRecognize();
}

// Takes the pointer by reference and sets it to null, so a second call with the same variable does
// nothing.
void DoubleLineRecognize::destroy(DoubleLineRecognize*& object)
{
    delete object;
    object = nullptr;
}

void DoubleLineRecognize::addFilterLayerID(int layerId)
{
    // -1 means no layer and is not stored.
    if (layerId != -1)
        m_filterLayerIDs.insert(layerId);
}

// Returns the object to its state before a topology was set, layer filters and names included. The
// topology is let go, not deleted, and the epsilons keep their values.
void DoubleLineRecognize::reset()
{
    m_topology = nullptr;
    m_polygonSetOperator->clear();
    dropArcRecords();
    m_groupSpans.clear();
    m_examinedNameIDs.clear();
    m_selectedNameIDs.clear();
    m_selectedNameFirst.clear();
    m_selectNameLengths.clear();
    m_restrictLayerIDs.clear();
    m_filterLayerIDs.clear();
    m_resTopoArcs.clear();
    m_linkTopoArcs.clear();
}

// Fills the shared distance measure with the lines of the topology on first use and then hands out
// the same one until m_linesIndexed is cleared. Without a topology it is returned as it stands.
CartoKernel::LineStringDistance* DoubleLineRecognize::lineDistance()
{
    if (!m_linesIndexed && m_topology != nullptr) {
        m_lineStringDistance->reset();
        for (TopoArc* arc : m_topology->getTopoArcs())
            if (arc != nullptr)
                m_lineStringDistance->addLine(arc->getLineString());
        m_linesIndexed = true;
    }
    return m_lineStringDistance;
}

// Drops what is keyed by or points to arcs. These records must not outlive the arcs, as a lookup
// by an old pointer could then hit a different arc.
void DoubleLineRecognize::dropArcRecords()
{
    m_lineStringDistance->reset();
    m_linesIndexed = false;
    m_arcFilter->reset();
    m_searchedArcs.clear();
    m_resTopoArcGroup.clear();
    m_resTopoArcAdded.clear();
    m_arcLengths.clear();
    m_extendArcSet.clear();
}

// ---- Measures ---------------------------------------------------------------------------

double DoubleLineRecognize::arcLength(const TopoArc* arc) const
{
    // Prefers the length recorded by recognize and measures the line when there is none, unlike
    // cacArcLength, which answers 0 for an unrecorded arc.
    const auto at = m_arcLengths.find(arc);
    if (at != m_arcLengths.end())
        return at->second;
    const LineString* line = arc->getLineString();
    return line == nullptr ? 0.0 : line->getLength();
}

// Chord over length: 1 for a straight arc, 0 for a closed one. A chord of 95 on a length of 100
// gives 0.95, which still pairs; 90 gives 0.9, which does not. Missing, one-point and zero-length
// lines give 0.
double DoubleLineRecognize::straightness(const TopoArc* arc) const
{
    const LineString* line = arc->getLineString();
    if (line == nullptr || line->getPointsCount() < 2)
        return 0.0;
    const double length = arcLength(arc);
    if (!(length > 0.0))
        return 0.0;
    return GeometryAlgorithm::cacPtDist(pairLineStart(line), pairLineEnd(line), true) / length;
}

bool DoubleLineRecognize::isParallel(double a, double b) const
{
    return calcAngleDiff(a, b) <= m_angleEpsilon;
}

// Directions running against each other are about pi apart and do not count here. recognize asks
// this after isParallel and passes the answer on with the pair.
bool DoubleLineRecognize::isSameWay(double a, double b) const
{
    return directionGap(a, b) <= m_angleEpsilon;
}

// Reads the record alone, so an arc that was not in the topology at the last recognize, or that
// had no line, counts 0.
double DoubleLineRecognize::cacArcLength(const TopoArc* arc) const
{
    const auto at = m_arcLengths.find(arc);
    return at == m_arcLengths.end() ? 0.0 : at->second;
}

// An arc listed twice is counted twice.
double DoubleLineRecognize::cacArcsLength(const ArcList& arcs) const
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += cacArcLength(arc);
    return sum;
}

// Gathers the arcs of the name over the layers known to the arc filter. Both the filter and the
// recorded lengths are filled by recognize, so this is of use only afterwards.
double DoubleLineRecognize::cacNameIDLength(int nameId) const
{
    ArcList arcs;
    for (std::size_t i = 0; i < m_arcFilter->getLayerCount(); ++i)
        m_arcFilter->searchTopoArcs(nameId, m_arcFilter->getLayerID(i), arcs);
    return cacArcsLength(arcs);
}

void DoubleLineRecognize::cacNameIDLength(const ArcSet& arcs, std::map<int, double>& lengths) const
{
    // Summed apart first, because insert leaves a name already in lengths untouched: with 7 at 50
    // beforehand, a new sum of 80 for name 7 is not taken over.
    std::map<int, double> sums;
    for (const TopoArc* arc : arcs)
        sums[arc->getNameID()] += cacArcLength(arc);
    for (const auto& sum : sums)
        lengths.insert(sum);
}

// The list order decides: the answer comes from the first arc whose chord holds the foot of the
// point, and later arcs are not measured. The distance is to the chord, not to the bends of the
// line. On false, foot and distance are unchanged.
bool DoubleLineRecognize::cacPointMinDisToLines(const Point& point, const ArcList& arcs, Point& foot,
                                                double& distance)
{
    for (const TopoArc* arc : arcs) {
        const LineString* line = arc == nullptr ? nullptr : arc->getLineString();
        if (line == nullptr || line->getPointsCount() < 2)
            continue;
        Point at;
        if (chordFootPosition(pairLineStart(line), pairLineEnd(line), point, at) != kFootWithin)
            continue;
        foot = at;
        distance = GeometryAlgorithm::cacPtDist(point, at, true);
        return true;
    }
    return false;
}

// Tries all node pairs, so the work grows with the square of the node count. The two points are
// appended to whatever the line already holds, so it should come in empty.
bool DoubleLineRecognize::setUpLongestLine(const ArcList& arcs, LineString* line)
{
    if (line == nullptr)
        return false;
    const Algorithm::AlgorithmVectorT<TopoNode*> nodes = Algorithm::TopologyUtil::getNodesFromArcs(arcs);
    if (nodes.size() < 2)
        return false;
    std::size_t bestI = 0;
    std::size_t bestJ = 1;
    double best = -1.0;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            const double d = GeometryAlgorithm::cacPtDist(nodes[i]->getPoint(), nodes[j]->getPoint(), false);
            // Strict, so the first of several equally distant pairs is kept.
            if (d > best) {
                best = d;
                bestI = i;
                bestJ = j;
            }
        }
    line->appendPoint(nodes[bestI]->getPoint());
    line->appendPoint(nodes[bestJ]->getPoint());
    return true;
}

// ---- Hit measures -----------------------------------------------------------------------

void DoubleLineRecognize::samePointHit(const Point& pA, const Point& pB, const LineString* a, const LineString* b,
                                       double& out)
{
    // The lines share one end; pA and pB are their other ends. For a from (0,0) to (10,0) and b
    // from (0,0) to (6,1) the foot of pB falls at 6, within a, so b runs back along a and its
    // length is given. With b ending at (-6,1) neither foot is within, and the result is 0.
    Point foot;
    if (chordFootPosition(pairLineStart(a), pairLineEnd(a), pB, foot) == kFootWithin)
        out = b->getLength();
    else if (chordFootPosition(pairLineStart(b), pairLineEnd(b), pA, foot) == kFootWithin)
        out = a->getLength();
    else
        out = 0.0;
}

void DoubleLineRecognize::pointHitDis(const LineString* a, const LineString* b, double& out)
{
    // out is left alone here, so callers set it beforehand.
    if (a == nullptr || b == nullptr || a->getPointsCount() < 2 || b->getPointsCount() < 2)
        return;
    const Point& a0 = pairLineStart(a);
    const Point& a1 = pairLineEnd(a);
    Point f1;
    Point f2;
    // The feet of b's two ends on a's chord decide. For a from 0 to 100 and b from 80 to 150, one
    // foot is within at 80 and the other beyond, giving 100 - 80 = 20. Swapping b's ends gives the
    // same. Both feet before, or both beyond, give 0.
    const int c1 = chordFootPosition(a0, a1, pairLineStart(b), f1);
    const int c2 = chordFootPosition(a0, a1, pairLineEnd(b), f2);
    if (c1 == kFootWithin && c2 == kFootWithin)
        out = a->getLength();
    else if (c1 == kFootWithin && c2 == kFootBefore)
        out = GeometryAlgorithm::cacPtDist(a0, f1, true);
    else if (c1 == kFootWithin && c2 == kFootBeyond)
        out = GeometryAlgorithm::cacPtDist(f1, a1, true);
    else if (c2 == kFootWithin && c1 == kFootBefore)
        out = GeometryAlgorithm::cacPtDist(a0, f2, true);
    else if (c2 == kFootWithin && c1 == kFootBeyond)
        out = GeometryAlgorithm::cacPtDist(f2, a1, true);
    else if ((c1 == kFootBefore && c2 == kFootBeyond) || (c1 == kFootBeyond && c2 == kFootBefore))
        out = a->getLength();
    else
        out = 0.0;
}

// Gives the covered share of a in ra and of b in rb. Lines with a common end point are settled
// first as all or nothing; the others by the projected overlap.
void DoubleLineRecognize::pointHitRatio(const LineString* a, const LineString* b, double& ra, double& rb)
{
    ra = 0.0;
    rb = 0.0;
    if (a == nullptr || b == nullptr || a->getPointsCount() < 2 || b->getPointsCount() < 2)
        return;
    const Point& a0 = pairLineStart(a);
    const Point& a1 = pairLineEnd(a);
    const Point& b0 = pairLineStart(b);
    const Point& b1 = pairLineEnd(b);
    // -1 means that no end points coincide. Where both pairs of ends coincide, the later test
    // overwrites the earlier one.
    double h = -1.0;
    if (a0 == b0)
        samePointHit(a1, b1, a, b, h);
    if (a0 == b1)
        samePointHit(a1, b0, a, b, h);
    if (a1 == b0)
        samePointHit(a0, b1, a, b, h);
    if (a1 == b1)
        samePointHit(a0, b0, a, b, h);
    // A common end, but the lines lead away from each other: both ratios stay 0, so a continuation
    // is not taken for a parallel.
    if (h == 0.0)
        return;
    if (h != -1.0) {
        ra = 1.0;
        rb = 1.0;
        return;
    }
    const double la = a->getLength();
    const double lb = b->getLength();
    double da = 0.0;
    double db = 0.0;
    pointHitDis(a, b, da);
    pointHitDis(b, a, db);
    // For a from 0 to 100 and b from 80 to 150 both overlaps are 20: ra is 0.2 and rb is 20 / 70,
    // about 0.29. The zero tests avoid a division by 0.
    ra = la > 0.0 ? da / la : 0.0;
    rb = lb > 0.0 ? db / lb : 0.0;
}

// ---- Pairing ----------------------------------------------------------------------------

bool DoubleLineRecognize::recognize()
{
    if (m_topology == nullptr || m_topology->getTopoArcsSize() == 0)
        return false;
    // The split answers false when it has nothing to split (or is not asked
    // to): the arcs are then recognised as they are.
    {
        Algorithm::AlgorithmVectorT<TopoNode*> splitNodes;
        CartoKernel::SkeletonLineRepairAngle::splitArc(m_topology, m_simplifyEpsilon, m_splitAngleEpsilon, splitNodes);
    }
    // Read after the split, which can change the arcs of the topology. The lengths, the filter and
    // the pairing below all rest on this list.
    const ArcList arcs = m_topology->getTopoArcs();
    if (arcs.empty())
        return false;

    // Recorded before the pairing, which asks for the lengths of the same arcs many times over.
    m_arcLengths.clear();
    m_arcLengths.reserve(arcs.size());
    for (TopoArc* arc : arcs)
        if (arc != nullptr && arc->getLineString() != nullptr)
            m_arcLengths[arc] = arc->getLineString()->getLength();

    m_arcFilter->reset();
    m_arcFilter->addTopoArc(arcs);
    m_arcFilter->setIdentityWithNameID(true);
    m_arcFilter->buildEntityArcInfo();
    m_polygonSetOperator->setPolyFillType(1);
    // Indexed when a step first measures with it: the pairing does not.
    m_lineStringDistance->reset();
    // Makes lineDistance index the arcs afresh on its next call; an index from before the split
    // would hold outdated lines.
    m_linesIndexed = false;

    std::vector<TopoArc*> candidates;
    for (TopoArc* a : arcs) {
        if (a == nullptr || a->getLineString() == nullptr || a->getPointsCount() < 2)
            continue;
        // Every arc is recorded, whichever test it fails: it is always its
        // own first failing candidate.
        m_examinedNameIDs.insert(a->getNameID());
        if (m_filterLayerIDs.count(a->getLayerID()) != 0)
            continue;
        if (straightness(a) < kPairStraightness)
            continue;
        const LineString* lineA = a->getLineString();
        const double lengthA = arcLength(a);
        if (lengthA < m_smallArcLengthEpsilon)
            continue;
        // Direction of the chord from first to last point. It stands for the whole arc because
        // bent arcs have already been dropped.
        const double thetaA =
            GeometryAlgorithm::cacOrientationAngle(pairLineStart(lineA), pairLineEnd(lineA), GeometryAlgorithm::GeoALG_ZERO);

        // The buffer lies inside the arc's box grown by the offset; what the
        // index finds in the larger box comes in the same order, and the
        // buffer itself is only made once a candidate passes the cheap
        // tests.
        Geometries::Envelope box = a->getEnvelope();
        // The absolute value keeps the box growing even for a negative epsilon.
        const double reach = std::fabs(m_distanceEpsilon);
        box.expandBy(reach, reach);
        candidates.clear();
        m_topology->searchTopoArcs(box, candidates);

        Geometries::GeoVectorT<Geometries::Geometry*> buffers;
        GeosBridge::PreparedGeometry* prepared = nullptr;
        bool bufferMade = false;
        for (TopoArc* b : candidates) {
            if (b == a || b == nullptr || b->getLineString() == nullptr || b->getPointsCount() < 2)
                continue;
            if (m_filterLayerIDs.count(b->getLayerID()) != 0)
                continue;
            const double lengthB = arcLength(b);
            if (lengthB < m_smallArcLengthEpsilon)
                continue;
            if (straightness(b) < kPairStraightness)
                continue;
            const LineString* lineB = b->getLineString();
            const double thetaB = GeometryAlgorithm::cacOrientationAngle(pairLineStart(lineB), pairLineEnd(lineB),
                                                                         GeometryAlgorithm::GeoALG_ZERO);
            if (!isParallel(thetaA, thetaB))
                continue;
            if (isArcSearched(a, b))
                continue;
            double ra = 0.0;
            double rb = 0.0;
            pointHitRatio(lineA, lineB, ra, rb);
            // With an epsilon of 20 an arc of 8 needs a ratio of 0.8, one of 50 needs 0.3, since a
            // short arc reaches a high share by chance.
            const double limitA = lengthA < 0.5 * m_distanceEpsilon ? 0.8 : 0.3;
            const double limitB = lengthB < 0.5 * m_distanceEpsilon ? 0.8 : 0.3;
            // One sufficiently covered arc is enough: 0.2 and 0.9 go on, so a short arc can pair
            // with a long one it covers just a little of.
            if (ra < limitA && rb < limitB)
                continue;
            if (!bufferMade) {
                // Set before the attempt, so a failed buffer is not tried again for the next
                // candidate.
                bufferMade = true;
                m_polygonSetOperator->clear();
                m_polygonSetOperator->addGeometry(lineA, Algorithm::PolygonSetOperator::Subject, 0);
                buffers = m_polygonSetOperator->offsetGeometry(m_distanceEpsilon, kPairSquareJoin, kPairButtEnds, false);
                if (!buffers.empty() && buffers[0] != nullptr)
                    prepared = GeosBridge::GeometryPreparedAlgo::create(buffers[0]);
            }
            // Without a buffer no further candidate of this arc can be tested either.
            if (prepared == nullptr)
                break;
            if (!GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, lineB))
                continue;
            findLineToSearch(a, b, isSameWay(thetaA, thetaB));
        }
        // The prepared geometry was made from buffers[0], so it is released before the buffers.
        if (prepared != nullptr)
            GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        for (Geometries::Geometry* g : buffers)
            Geometries::GeometryFactory::destoryGeometry(g);
    }

    ArcSetList groups;
    // Pairs that share arcs are joined into groups here; findOneArcInGroup then turns the groups
    // into the chain lists of the result.
    CartoKernel::groupOverlappingSets(m_searchedArcs, groups);
    findOneArcInGroup(groups, m_resTopoArcGroup);

    ArcSet grouped;
    for (const ChainList& group : m_resTopoArcGroup)
        for (const Chain& chain : group)
            grouped.insert(chain.begin(), chain.end());
    // Arcs in no chain of a group are passed on separately, in topology order. This takes in the
    // ones skipped above as filtered, bent or short.
    for (TopoArc* arc : arcs)
        if (arc != nullptr && grouped.count(arc) == 0)
            m_resTopoArcAdded.push_back(arc);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
