// The parallel canal selection's stroke preprocessing: orientation angles,
// the dominant direction, strokes cut where they turn across it, and the
// start-end and delegate segments of the strokes.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "CanalGeometry.h"

#include "../../RoadShape/RoadShapeDetail.h"
#include "../../RoadShape/StrokeEndFamily.h"

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineSegment;
using Geometries::Point;

namespace {

const double kCanalPi = Mathematics::MathT<double>::PI;
const double kCanalHalfPi = Mathematics::MathT<double>::PI_HALF;
const double kCanalTwoPi = Mathematics::MathT<double>::PI_TWO;

// The sign tells the side: a and b on the same side of from give a positive value, opposite sides
// a negative one. With from at 0, a at -4 and b at 3 on one line the result is -12.
double canalDot(const Point& a, const Point& from, const Point& b)
{
    return (a.getX() - from.getX()) * (b.getX() - from.getX()) + (a.getY() - from.getY()) * (b.getY() - from.getY());
}

} // namespace

// ---- Angles ------------------------------------------------------------------------

bool ParallelCanalSelect::orientationAngle(const Point& a, const Point& b, const Geometries::Envelope& classEnvelope,
                                           double& angle)
{
    // The class comes from the envelope, not from the angle, and it is also the return value. A
    // square box counts as upright.
    const bool upright = !(classEnvelope.getWidth() > classEnvelope.getHeight());
    // The end points are put in a fixed order, so the angle does not depend on which way the line
    // was digitised. An upright line runs from its lower to its higher end, a flat one from right
    // to left, which keeps flat lines near pi instead of on both sides of the jump between 0 and 2
    // pi.
    const bool swap = upright ? a.getY() > b.getY() : a.getX() < b.getX();
    const Point& from = swap ? b : a;
    const Point& to = swap ? a : b;
    angle = GeometryAlgorithm::cacOrientationAngle(from, to, GeometryAlgorithm::GeoALG_ZERO);
    return upright;
}

// Compares two angles as undirected lines, so the result lies in [0, pi/2]. For 10 and 175 degrees
// the remainder is 165, and the smaller of 165 and 180 - 165 gives a gap of 15 degrees.
double ParallelCanalSelect::orientationGap(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), kCanalPi);
    return std::min(d, kCanalPi - d);
}

void ParallelCanalSelect::alignAngles(std::vector<double>& angles, double reference)
{
    alignLineAngles(angles, reference);
}

// Moves an averaged angle by at most one half turn, which leaves the line it stands for unchanged:
// -10 degrees becomes 170. Values in [0, 2 pi) pass untouched, so flat lines slightly beyond pi
// keep their angle. A valid mean just below zero must be lifted here because takeDominantDirection
// reads a negative angle as failure.
double ParallelCanalSelect::wrapLineAngle(double angle)
{
    if (angle < 0.0)
        return angle + kCanalPi;
    if (angle >= kCanalTwoPi)
        return angle - kCanalPi;
    return angle;
}

// This is a plain arithmetic mean, so the angles must already be aligned: 1 and 179 degrees would
// average to 90, across both lines.
double ParallelCanalSelect::meanAngle(const std::vector<double>& angles)
{
    // A full turn marks the mean of no angles. wrapLineAngle would turn it into pi, an ordinary
    // flat direction, so callers must not wrap it.
    if (angles.empty())
        return kCanalTwoPi;
    return std::accumulate(angles.begin(), angles.end(), 0.0) / static_cast<double>(angles.size());
}

// Drops the angles that lie t or more from the median and averages the rest. The list itself is
// sorted and shortened, so a caller can read the number of survivors from its size; on each early
// return mean keeps the value passed in.
void ParallelCanalSelect::robustMeanAngle(std::vector<double>& angles, double t, bool spreadCheck, double& mean)
{
    std::sort(angles.begin(), angles.end());
    if (angles.size() < 2)
        return;
    // With the check on, a group that spans a quarter turn or less counts as consistent and is not
    // trimmed.
    if (spreadCheck && !(angles.back() - angles.front() > kCanalHalfPi))
        return;
    // For an even count this is the upper of the two middle angles: of four angles, the third.
    const double median = angles[angles.size() / 2];
    std::vector<double> kept;
    for (double angle : angles)
        if (std::fabs(angle - median) < t)
            kept.push_back(angle);
    // The median is within any positive t of itself, so nothing is left only when t is zero or the
    // values do not compare.
    if (kept.empty())
        return;
    angles.swap(kept);
    mean = meanAngle(angles);
}

// Takes the angle from the chord but the upright or flat class from the envelope of the whole arc,
// so a strongly curved arc can be classed differently from its chord. The arc must not be null;
// sortByDirection filters those out first.
double ParallelCanalSelect::arcOrientation(const TopoArc* arc)
{
    LineSegment chord;
    CanalDetail::arcChord(arc, chord);
    double angle = 0.0;
    orientationAngle(chord.getStart(), chord.getEnd(), arc->getEnvelope(), angle);
    return angle;
}

// The return value is the class, true for upright, and not a success flag: false means either a
// flat stroke or an index without a segment, and in the latter case angle is left as it was.
bool ParallelCanalSelect::calcOriAngle(std::uint64_t strokeIndex, double& angle) const
{
    if (strokeIndex >= m_strokeStartEndSegments.size())
        return false;
    const LineSegment& segment = m_strokeStartEndSegments[strokeIndex];
    return orientationAngle(segment.getStart(), segment.getEnd(), segment.getEnvelope(), angle);
}

// ---- Longest straight strokes ------------------------------------------------------------

double ParallelCanalSelect::strokeStraightness(std::uint64_t strokeIndex) const
{
    // Zero fails the bend test for any positive ratio, so a stroke that is not measured yet is
    // passed over like a bent one.
    if (strokeIndex >= m_strokeLengths.size() || strokeIndex >= m_strokeStartEndSegments.size())
        return 0.0;
    const double length = m_strokeLengths[strokeIndex];
    // A stroke without length has no direction to give.
    if (!(length > 0.0))
        return 0.0;
    // The ratio of the end-to-end distance to the length along the stroke: 1 for a straight line,
    // 0.9 for a span of 90 over a length of 100, near 0 for one that returns to its start.
    return m_strokeStartEndSegments[strokeIndex].getLength() / length;
}

namespace {

// Longest first; equal lengths by stroke index.
struct CanalLongerFirst {
    // Held by reference, so the list must outlive the sort and have an entry for every index
    // compared.
    const std::vector<double>& lengths;
    bool operator()(std::uint64_t a, std::uint64_t b) const
    {
        if (lengths[a] != lengths[b])
            return lengths[a] > lengths[b];
        // The tie break gives a total order. Without it the partial sort, which is not stable,
        // could rank equal strokes in any order, and the dominant direction hangs on which one
        // comes first.
        return a < b;
    }
};

} // namespace

// Appends to out without clearing it and uses listed as scratch space. A stroke exactly at the
// bend ratio stays in. Fewer than n strokes are added when fewer are straight.
void ParallelCanalSelect::appendLongestStraight(StrokeIndexList& listed, StrokeIndexList& out, std::uint64_t n) const
{
    // The first n straight strokes of the order by length are the n longest
    // of the straight ones: only those need ranking.
    listed.erase(std::remove_if(listed.begin(), listed.end(),
                                [this](std::uint64_t index) { return strokeStraightness(index) < m_bendRatio; }),
                 listed.end());
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(n, listed.size()));
    std::partial_sort(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(taken), listed.end(),
                      CanalLongerFirst{m_strokeLengths});
    out.insert(out.end(), listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(taken));
}

bool ParallelCanalSelect::getMaxLenStrokes(StrokeIndexList& out, std::uint64_t n) const
{
    // This overload asks for more strokes than n. With n at 10, a block of ten strokes gives
    // false, and calcAverageOriAngle then reports no direction.
    if (m_strokes.empty() || m_strokeLengths.empty() || n >= m_strokes.size())
        return false;
    // The two lists can differ in size while strokes are being rebuilt; the shorter one bounds the
    // indices so that both can be read.
    StrokeIndexList all(std::min<std::size_t>(m_strokes.size(), m_strokeLengths.size()));
    std::iota(all.begin(), all.end(), std::uint64_t(0));
    appendLongestStraight(all, out, n);
    return true;
}

// Ranks only the given candidates. Unlike the overload over all strokes it accepts an n beyond
// their number and then returns every straight one.
bool ParallelCanalSelect::getMaxLenStrokes(const StrokeIndexList& candidates, StrokeIndexList& out,
                                           std::uint64_t n) const
{
    if (m_strokes.empty() || m_strokeLengths.empty() || candidates.empty())
        return false;
    StrokeIndexList listed;
    for (std::uint64_t index : candidates)
        if (index < m_strokes.size() && index < m_strokeLengths.size())
            listed.push_back(index);
    // Sorting brings repeated indices together for unique, so a stroke listed twice takes only one
    // of the n places.
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    appendLongestStraight(listed, out, n);
    return true;
}

bool ParallelCanalSelect::getMaxLenStroke(std::uint64_t& index) const
{
    if (m_strokes.empty() || m_strokeLengths.empty())
        return false;
    StrokeIndexList longest;
    // The search can succeed and still find nothing when every stroke is bent, so the list is
    // checked too before its front is read.
    if (!getMaxLenStrokes(longest, 1) || longest.empty())
        return false;
    index = longest.front();
    return true;
}

// ---- The dominant direction ---------------------------------------------------------------

std::pair<double, double> ParallelCanalSelect::calcAverageOriAngle(std::uint64_t n)
{
    // The result holds the mean of the dominant group first and that of the crossing group second.
    // A pair of -1 says that no direction could be taken, and m_mainDirVertical then keeps its
    // value.
    StrokeIndexList longest;
    if (!getMaxLenStrokes(longest, n) || longest.empty())
        return std::make_pair(-1.0, -1.0);
    double leading = 0.0;
    const bool leadingUpright = calcOriAngle(longest.front(), leading);
    // The strokes that lie as the longest one does, whichever class stores
    // them, and the others.
    std::vector<double> same(1, leading);
    std::vector<double> others;
    for (std::size_t i = 1; i < longest.size(); ++i) {
        double angle = 0.0;
        calcOriAngle(longest[i], angle);
        (orientationGap(leading, angle) <= m_angleDiffEpsilon ? same : others).push_back(angle);
    }
    // Each group is aligned before averaging because two angles half a turn apart describe one
    // line. The others have no leading stroke, so their first, the longest among them, serves as
    // reference.
    alignAngles(same, leading);
    if (!others.empty())
        alignAngles(others, others.front());
    double meanSame = meanAngle(same);
    double meanOthers = meanAngle(others);

    // With the default tolerance of 30 degrees, angles 45 degrees or more from the median are
    // dropped.
    const double t = 1.5 * m_angleDiffEpsilon;
    std::size_t sameCount = same.size();
    std::size_t otherCount = others.size();
    // The larger group wins on its size before trimming, since its count is not taken again. Only
    // a tie is settled by what trimming leaves: with 5 against 5, and one of the others dropped,
    // the longest stroke's group wins by 5 to 4.
    if (otherCount < sameCount) {
        robustMeanAngle(same, t, true, meanSame);
    } else {
        robustMeanAngle(others, t, true, meanOthers);
        if (sameCount == otherCount) {
            robustMeanAngle(same, t, true, meanSame);
            robustMeanAngle(others, t, true, meanOthers);
            sameCount = same.size();
            otherCount = others.size();
        }
    }
    // An empty group keeps the full-turn marker from meanAngle as its mean; the same holds for the
    // others, so the second angle is 2 pi when no stroke crosses.
    if (!same.empty())
        meanSame = wrapLineAngle(meanSame);
    if (!others.empty())
        meanOthers = wrapLineAngle(meanOthers);
    // A tie that survives trimming goes to the group of the longest stroke, since the others need
    // strictly more.
    const bool othersDominate = sameCount < otherCount;
    // The class is known for the longest stroke only; when the others win, the opposite one is
    // taken.
    m_mainDirVertical = othersDominate ? !leadingUpright : leadingUpright;
    return othersDominate ? std::make_pair(meanOthers, meanSame) : std::make_pair(meanSame, meanOthers);
}

// ---- Segments ----------------------------------------------------------------------------------

void ParallelCanalSelect::cacStrokeStartEndPoint(const ArcList& stroke, LineSegment& segment)
{
    const StrokeEndFamily family = strokeEndFamily();
    // A set, so a node that two arcs of the stroke both report as an end counts once.
    Algorithm::TopoSerialSet<TopoNode> ends;
    for (TopoArc* arc : stroke) {
        if (arc == nullptr)
            continue;
        if (family.nodeIsStrokeEnd(arc->getStartNode(), arc))
            ends.insert(arc->getStartNode());
        if (family.nodeIsStrokeEnd(arc->getEndNode(), arc))
            ends.insert(arc->getEndNode());
    }
    // The regular case: the segment joins the two ends directly, whatever course the stroke takes
    // between them.
    if (ends.size() == 2) {
        segment = LineSegment((*ends.begin())->getPoint(), (*ends.rbegin())->getPoint());
        return;
    }
    const TopoNode* from = nullptr;
    if (ends.size() > 2) {
        from = *ends.begin();
        m_diagnostics.print("strokeEndNodes.size() > 2 :\n");
    } else {
        // One end alone gives the starting node. With none, as in a closed ring, the first node of
        // the stroke stands in.
        if (ends.size() == 1) {
            from = *ends.begin();
        } else {
            const Algorithm::AlgorithmVectorT<TopoNode*> nodes = Algorithm::TopologyUtil::getNodesFromArcs(stroke);
            from = nodes.empty() ? nullptr : nodes[0];
        }
        m_diagnostics.print("strokeEndNodes.size() < 2 :\n");
    }
    CanalDetail::segmentToFirstSpoke(from, segment);
}

// Builds a segment for a stroke with a single end. The node list must not be empty, as the
// farthest node is read without a check; both callers pass the nodes of the stroke that the end
// belongs to.
bool ParallelCanalSelect::segmentFromOneEnd(const TopoNode* end, const NodeList& strokeNodes, LineSegment& segment)
{
    // With one node there is no second point to reach, so the first two points of its first spoke
    // give the direction.
    if (strokeNodes.size() == 1) {
        const TopoArc* spoke = end->getArcSpokes().empty() ? nullptr : end->getArcSpokes()[0];
        if (spoke == nullptr || spoke->getPointsCount() < 2)
            return false;
        segment = LineSegment(spoke->getPoint(0), spoke->getPoint(1));
        return true;
    }
    const TopoNode* farthest = nullptr;
    double farthestDistance = 0.0;
    for (const TopoNode* node : strokeNodes) {
        const double distance = Point::Distance(end->getPoint(), node->getPoint(), false);
        if (farthest == nullptr || distance > farthestDistance) {
            farthest = node;
            farthestDistance = distance;
        }
    }
    segment = LineSegment(end->getPoint(), farthest->getPoint());
    return true;
}

// Finds the ends of a stroke whose arcs may be separated by gaps up to d. Two ends give the
// segment, one end goes to segmentFromOneEnd, and more than two mean a branched stroke, which is
// cut into pieces while the result is false. False with no pieces means that no segment was found.
bool ParallelCanalSelect::calcStrokeDelegateSegment(const ArcList& stroke, double d, LineSegment& segment,
                                                    StrokeList& pieces)
{
    if (stroke.empty())
        return false;
    if (stroke.size() == 1)
        return CanalDetail::arcChord(stroke[0], segment);

    const Algorithm::AlgorithmVectorT<TopoNode*> nodes = Algorithm::TopologyUtil::getNodesFromArcs(stroke);
    // The tree holds this stroke's own nodes only, so nodes of other canals close by cannot hide
    // an end.
    NodeTree tree;
    for (TopoNode* node : nodes) {
        const double* corner = node->getPoint().getArray();
        tree.insertRect(corner, corner, node);
    }
    std::unordered_set<const TopoArc*> members;
    for (const TopoArc* arc : stroke)
        if (arc != nullptr)
            members.insert(arc);

    std::vector<TopoNode*> ends;
    std::vector<TopoNode*> found;
    std::vector<const TopoNode*> others;
    for (TopoNode* node : nodes) {
        std::size_t count = 0;
        const TopoArc* own = nullptr;
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (spoke != nullptr && members.count(spoke) != 0) {
                ++count;
                own = spoke;
            }
        }
        // Only a node with exactly one arc of the stroke can be an end; with two or more the
        // stroke runs on through it.
        if (count != 1)
            continue;
        const TopoNode* far = RoadShapeDetail::farNode(own, node);
        const Point& at = node->getPoint();
        const double low[2] = {at.getX() - d, at.getY() - d};
        const double high[2] = {at.getX() + d, at.getY() + d};
        found.clear();
        tree.searchRect(low, high, found);
        // The search finds the node itself, so a single hit means that nothing else of the stroke
        // lies within d.
        if (found.size() == 1) {
            ends.push_back(node);
            continue;
        }
        // Something lies near, but it is not the other end of the node's own arc: the stroke goes
        // on across a gap here.
        if (far == nullptr || std::find(found.begin(), found.end(), far) == found.end())
            continue;
        others.clear();
        for (const TopoNode* other : found)
            if (other != node && other != far)
                others.push_back(other);
        // Only the far node of a short last arc is near, and it does not continue the stroke
        // beyond this node.
        if (others.empty()) {
            ends.push_back(node);
            continue;
        }
        // Nodes on both sides of the node along its arc: it lies inside the
        // stroke's course, not at an end.
        double lowest = 0.0;
        double highest = 0.0;
        for (std::size_t i = 0; i < others.size(); ++i) {
            const double dot = canalDot(others[i]->getPoint(), at, far->getPoint());
            lowest = i == 0 ? dot : std::min(lowest, dot);
            highest = i == 0 ? dot : std::max(highest, dot);
        }
        if (lowest * highest < 0.0)
            continue;
        const Point& first = others.front()->getPoint();
        // The node is an end if its neighbour lies nearer to the far node. With the node at 0, the
        // far node at 3 and a neighbour at 4, the distances are 4 and 1, so it is an end; a
        // neighbour at -4 gives 4 and 7, so the stroke continues there.
        if (Point::Distance(first, at, true) > Point::Distance(first, far->getPoint(), true))
            ends.push_back(node);
    }

    if (ends.empty())
        return false;
    if (ends.size() == 1)
        return segmentFromOneEnd(ends.front(), nodes, segment);
    if (ends.size() == 2) {
        segment = LineSegment(ends[0]->getPoint(), ends[1]->getPoint());
        return true;
    }
    pieces.clear();
    splitStroke(stroke, d, pieces);
    return false;
}

// The variant that does not cut: a stroke with more than two ends gets the segment between the two
// farthest apart, so a branched stroke still yields a direction.
bool ParallelCanalSelect::calcStrokeDelegateSegment2(const ArcList& stroke, double d, LineSegment& segment) const
{
    if (stroke.empty())
        return false;
    if (stroke.size() == 1)
        return CanalDetail::arcChord(stroke[0], segment);
    NodeList ends;
    cacStrokeTrueNode(d, stroke, ends);
    if (ends.empty())
        return false;
    if (ends.size() == 1)
        return segmentFromOneEnd(ends.front(), Algorithm::TopologyUtil::getNodesFromArcs(stroke), segment);
    // The pair farthest apart; of equal pairs the first in list order.
    std::size_t from = 0;
    std::size_t to = 1;
    // Starting below zero lets even a pair of coinciding ends be taken.
    double farthest = -1.0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        for (std::size_t k = i + 1; k < ends.size(); ++k) {
            const double distance = Point::Distance(ends[i]->getPoint(), ends[k]->getPoint(), false);
            if (distance > farthest) {
                farthest = distance;
                from = i;
                to = k;
            }
        }
    }
    segment = LineSegment(ends[from]->getPoint(), ends[to]->getPoint());
    return true;
}

// ---- Cutting strokes that turn -------------------------------------------------------------------

namespace {

// Whether an arc of the piece at the node continues the arc straight there.
bool canalContinuesStraight(const TopoArc* arc, const TopoNode* node,
                            const std::unordered_set<const TopoArc*>& piece, double tolerance)
{
    if (node == nullptr)
        return false;
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke == arc || piece.count(spoke) == 0)
            continue;
        const double angle = GeometryAlgorithm::cacAngle(node->getPoint(), CanalDetail::farEndPoint(spoke, node),
                                                         CanalDetail::farEndPoint(arc, node), GeometryAlgorithm::GeoALG_ZERO);
        // A straight passage measures pi at the node. With a tolerance of 30 degrees, angles of
        // 150 degrees and more count as going on.
        if (kCanalPi - angle <= tolerance)
            return true;
    }
    return false;
}

} // namespace

// Returns true only if both lists received arcs, that is, if the stroke really turns. Null arcs go
// into neither list.
bool ParallelCanalSelect::sortByDirection(const ArcList& stroke, ArcList& aligned, ArcList& other) const
{
    for (TopoArc* arc : stroke) {
        if (arc == nullptr)
            continue;
        (orientationGap(arcOrientation(arc), m_averageOriAngle) < m_angleDiffEpsilon ? aligned : other).push_back(arc);
    }
    return !aligned.empty() && !other.empty();
}

// Sorts the arcs by direction, then hands back to the larger part those that run straight into it,
// so a gentle curve is not cut merely because some arcs pass the angle limit. The smaller part can
// end up empty although the result is true.
bool ParallelCanalSelect::splitByDirection(const ArcList& stroke, ArcList& aligned, ArcList& other) const
{
    if (!sortByDirection(stroke, aligned, other))
        return false;
    // Equal parts make the aligned one the majority.
    ArcList& majority = aligned.size() >= other.size() ? aligned : other;
    ArcList& minority = &majority == &aligned ? other : aligned;
    std::unordered_set<const TopoArc*> majoritySet(majority.begin(), majority.end());
    // Each move takes an arc out of the minority, so the passes end.
    for (;;) {
        bool moved = false;
        // Running backwards keeps the positions still to be visited valid when an arc is erased.
        for (std::size_t k = minority.size(); k-- > 0;) {
            TopoArc* arc = minority[k];
            bool joins = canalContinuesStraight(arc, arc->getStartNode(), majoritySet, m_angleDiffEpsilon);
            // After a move in this pass the end node is not tried, but a move also forces another
            // pass. The last pass moves nothing, so every arc left in the minority has been tested
            // at both nodes.
            if (!joins && !moved)
                joins = canalContinuesStraight(arc, arc->getEndNode(), majoritySet, m_angleDiffEpsilon);
            if (!joins)
                continue;
            majority.push_back(arc);
            majoritySet.insert(arc);
            minority.erase(minority.begin() + static_cast<std::ptrdiff_t>(k));
            moved = true;
        }
        if (!moved)
            break;
    }
    return true;
}

// The wider of the two linking distances, so that arcs which either of them may have joined are
// not taken for separate pieces.
double ParallelCanalSelect::pieceGap() const
{
    return std::max(m_roadNetwork->getLinkStrokeEpsilon(), m_roadNetwork->getLinkStrokeDistanceEpsilon());
}

bool ParallelCanalSelect::takeDominantDirection(std::uint64_t n)
{
    const double dominant = calcAverageOriAngle(n).first;
    // Stored even on failure, so the angle is then -1 and the caller has to heed the result.
    m_averageOriAngle = dominant;
    m_diagnostics.print("预处理_AverageOriAngle is %lf.\n", dominant / 3.1415926 * 180);
    return !(dominant < 0.0);
}

void ParallelCanalSelect::preProcessStrokes(std::uint64_t n)
{
    // Without a direction the strokes stay uncut, with the segments and lengths from
    // prepareStrokes. The agent points stay empty, and process fills them in.
    if (!takeDominantDirection(n))
        return;
    const double gap = pieceGap();

    StrokeList whole;
    StrokeList cut;
    for (const ArcList& stroke : m_strokes) {
        ArcList aligned;
        ArcList other;
        if (stroke.size() < 2 || !splitByDirection(stroke, aligned, other)) {
            whole.push_back(stroke);
            continue;
        }
        // Each part may itself consist of separate runs once the other is taken out, so a part of
        // several arcs goes through splitStroke. An empty part is skipped.
        for (const ArcList* piece : {&aligned, &other}) {
            if (piece->size() == 1)
                cut.push_back(*piece);
            else if (piece->size() > 1)
                splitStroke(*piece, gap, cut);
        }
    }
    std::swap(m_strokes, whole);
    // Uncut strokes come first and pieces last, so stroke indices taken before this point no
    // longer hold, and everything kept by index is rebuilt below.
    m_strokes.insert(m_strokes.end(), cut.begin(), cut.end());

    m_strokeStartEndSegments.clear();
    std::vector<std::pair<std::uint64_t, StrokeList> > branched;
    for (std::uint64_t i = 0; i < m_strokes.size(); ++i) {
        LineSegment segment;
        StrokeList pieces;
        // Branched strokes are only noted here. Appending their pieces inside this loop would
        // lengthen the list being walked; the segment pushed next keeps place i occupied until the
        // second loop.
        if (!calcStrokeDelegateSegment(m_strokes[i], gap, segment, pieces) && !pieces.empty())
            branched.emplace_back(i, pieces);
        m_strokeStartEndSegments.push_back(segment);
    }
    for (const auto& entry : branched) {
        const std::uint64_t i = entry.first;
        const StrokeList& pieces = entry.second;
        LineSegment segment;
        StrokeList again;
        // If even the first piece gives no segment, the stroke stays whole and none of its pieces
        // is added, so no arc appears twice.
        if (!calcStrokeDelegateSegment(pieces[0], gap, segment, again)) {
            m_diagnostics.print("this might be an error!%llu.\n", static_cast<unsigned long long>(i));
            continue;
        }
        // The first piece takes over the stroke's index and the rest go to the end. If stroke 4 of
        // 12 falls into three pieces, they become strokes 4, 12 and 13.
        m_strokes[i] = pieces[0];
        m_strokeStartEndSegments[i] = segment;
        for (std::size_t k = 1; k < pieces.size(); ++k) {
            LineSegment further;
            StrokeList ignored;
            calcStrokeDelegateSegment(pieces[k], gap, further, ignored);
            m_strokes.push_back(pieces[k]);
            m_strokeStartEndSegments.push_back(further);
        }
    }

    fillAgentsAndLengths();
}

// Both lists are read by stroke index, so they must be refilled whenever the strokes are
// regrouped.
void ParallelCanalSelect::fillAgentsAndLengths()
{
    m_strokeAgentPoints.clear();
    m_strokeLengths.clear();
    for (const ArcList& stroke : m_strokes) {
        Point agent;
        cacAgentPoint(stroke, agent);
        m_strokeAgentPoints.push_back(agent);
        m_strokeLengths.push_back(cacArcsLength(stroke));
    }
}

// ---- Short bent arcs -------------------------------------------------------------------------------

bool ParallelCanalSelect::isShortBendArc(const ArcList& stroke) const
{
    if (stroke.size() != 1 || stroke[0] == nullptr)
        return false;
    const TopoArc* arc = stroke[0];
    const double length = RoadShapeDetail::lineLength(arc);
    // The length of the whole named line is asked for only if the arc itself is short, which can
    // spare the refill of the name index. A short arc of a longer canal does not count.
    if (!(length <= m_interValDis) || !(cacNameIDLength(arc->getNameID()) <= m_interValDis))
        return false;
    // An arc of length 40 with its ends 30 apart gives 0.75 and counts as bent at a ratio of 0.9.
    // A closed arc gives 0. With zero length, 0/0 compares false and the arc is kept.
    return Point::Distance(arc->getStartPoint(), arc->getEndPoint(), true) / length <= m_bendRatio;
}

// Removes the short bent arcs from the pieces; the others keep their order.
void ParallelCanalSelect::dealShortBendArc(StrokeList& pieces) const
{
    StrokeList kept;
    for (const ArcList& piece : pieces)
        if (!isShortBendArc(piece))
            kept.push_back(piece);
    std::swap(pieces, kept);
}

} // namespace RefineKernel
} // namespace Vel
