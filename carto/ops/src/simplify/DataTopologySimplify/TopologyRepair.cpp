/*
 * Repairs lines that cross, touch or overlap after a topology was simplified. processSelfIntersect
 * gives each arc its current line, mends lines that cross themselves, and then treats the river
 * arcs, the moves off the rivers when the mode asks for them, and the arcs used by other layers,
 * in that order. Each pass finds intersecting lines through a box index and hands them to
 * processFeatureLineStrings, which edits lines in place. The arcs' own lines keep the course
 * before simplification and tell to which side a line belongs.
 */
#include <CartoOps/simplify/DataTopologySimplify.h>

#include "RepairLines.h"

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::LineString;
using Geometries::Point;

namespace {

const double kTopologyRepairShrinkRatio = 0.001;

// The line shortened at both ends while the prepared test runs, then given
// its ends back.
class TopologyRepairShrunk {
public:
    // The ends are copied before the body shrinks the line, since members are initialised first.
    // Arcs that meet at a node share that end point, and without the shortening the test would
    // report such neighbours as intersecting. The line must have points and outlive this object.
    explicit TopologyRepairShrunk(LineString& line)
        : m_line(line)
        , m_first(line.getPoint(0))
        , m_last(line.getPoint(line.getPointsCount() - 1))
    {
        SkeletonLineRepairAngle::shrinkLineStringNode(&line, SkeletonLineRepairAngle::kStart | SkeletonLineRepairAngle::kEnd,
                                                      kTopologyRepairShrinkRatio);
    }
    ~TopologyRepairShrunk()
    {
        // The ends are restored by position, so while the object lives nothing may be added before
        // the first or after the last vertex.
        Geometries::GeoVectorT<Point>& points = m_line.getPoints();
        points[0] = m_first;
        points[points.size() - 1] = m_last;
    }
    // A copy would write the ends back a second time, over whatever was edited in between.
    TopologyRepairShrunk(const TopologyRepairShrunk&) = delete;
    TopologyRepairShrunk& operator=(const TopologyRepairShrunk&) = delete;

private:
    LineString& m_line;
    Point m_first;
    Point m_last;
};

// The side (1 left, 2 right) of the probe against the segment of the line
// it hits within reach; 0 when it hits none or lies on it.
int topologyRepairSide(const LineString& line, const Point& probe, double reach)
{
    Point hit;
    int segment = -1;
    double away = 0.0;
    // The hit segment is named by its first vertex, so the vertex after it has to exist as well.
    if (!GeometryAlgorithm::hitOutline(&line, probe, reach, &hit, &segment, &away, false, true, true,
                                       GeometryAlgorithm::GeoALG_ZERO)
        || segment < 0 || static_cast<std::size_t>(segment) + 1 >= line.getPointsCount())
        return 0;
    const int side = GeometryAlgorithm::cacLeftRightOn(line.getPoint(static_cast<std::size_t>(segment)),
                                                       line.getPoint(static_cast<std::size_t>(segment) + 1), probe,
                                                       GeometryAlgorithm::GeoALG_ZERO);
    return side == 1 || side == 2 ? side : 0;
}

} // namespace

// Handles a touch or an overlap, the two kinds that are not re-shaped by repairIntersectPart. True
// lets the pass test the lines again; false ends its steps for the line it is working on.
bool DataTopologySimplify::processIntersectPartInfo2(LineString& a, std::uint64_t a1, std::uint64_t a2,
                                                     LineString& b, std::uint64_t b1, std::uint64_t b2,
                                                     const ArcOfLine& arcOf, unsigned char kind)
{
    // The map is keyed by address: a and b must be the very objects held in current, as a copy
    // would not be found.
    const auto arcA = arcOf.find(&a);
    const auto arcB = arcOf.find(&b);
    if (arcA == arcOf.end() || arcB == arcOf.end())
        return false;
    // The arcs' own lines still hold the course before simplification.
    const LineString* oldA = arcA->second->getLineString();
    // An arc without a simplified line returns the line under repair itself, so its old and its
    // current course are the same.
    const LineString* oldB = arcB->second->getLineString();
    if (oldA == nullptr || oldB == nullptr || a1 >= a.getPointsCount() || b1 >= b.getPointsCount())
        return false;
    const Topology* topology = getTopology();
    const double tolerance = topology != nullptr ? topology->getFuzzyTolerance() : 0.001;
    if (kind == TopoSimplifyRepair::kTouch) {
        const Point p = a.getPoint(a1);
        // With p 0.4 from A's old line and 0.1 from B's, A's vertex is moved to the nearest point
        // on its old line. On equal distances, or with B farther off, it is B's turn. An A that
        // was not simplified has distance 0 and is left alone.
        Point nearA;
        Point nearB;
        if (!LineStringDistance::cacNearestPoint(p, oldA, nearA, false)
            || !LineStringDistance::cacNearestPoint(p, oldB, nearB, false))
            return false;
        // The line that strayed farther goes back onto its old line; a touch
        // that is on both old lines is no fault of the simplification.
        if (TopoSimplifyRepair::distanceBetween(p, nearA) > TopoSimplifyRepair::distanceBetween(p, nearB)) {
            a.getPoints()[a1] = nearA;
            return true;
        }
        // Without this test a vertex already in place would be reported as moved, and the pass
        // would spend its remaining steps on the same touch.
        if (TopoSimplifyRepair::distanceBetween(b.getPoint(b1), nearB) > 0.0) {
            b.getPoints()[b1] = nearB;
            return true;
        }
        return false;
    }
    if (kind != TopoSimplifyRepair::kOverlap)
        return false;
    // The range tests and the loop below need ordered indices, and a1 is not relied on to be the
    // smaller.
    const std::uint64_t lo = std::min(a1, a2);
    const std::uint64_t hi = std::max(a1, a2);
    const std::uint64_t lastA = a.getPointsCount() - 1;
    const std::uint64_t lastB = b.getPointsCount() - 1;
    const bool wholeA = lo == 0 && hi == lastA;
    const bool wholeB = std::min(b1, b2) == 0 && std::max(b1, b2) == lastB;
    if (!(wholeA && wholeB)) {
        // A segment of A beside the overlap tells the side A came from.
        const bool before = lo > 0;
        // When the overlap covers A from end to end, no such segment exists and the side stays
        // unknown.
        if (!before && hi >= lastA)
            return false;
        const Point& from = before ? a.getPoint(lo) : a.getPoint(hi);
        const Point& to = before ? a.getPoint(lo - 1) : a.getPoint(hi + 1);
        const double length = TopoSimplifyRepair::distanceBetween(from, to);
        // The probe lies a hundredth of the way along that segment, just beyond the overlap: from
        // (100,0) to (200,50) it is (101,0.5). So close to the overlap it is judged against the
        // part of B where the two lines separate.
        const Point probe(from.getX() + (to.getX() - from.getX()) * 0.01, from.getY() + (to.getY() - from.getY()) * 0.01);
        // The side is read off B's old line, whereas the vertices below are offset from its
        // current one. The length of the segment beside the overlap serves as the reach here and
        // as the offset distance there.
        const int side = topologyRepairSide(*oldB, probe, length);
        if (side == 0)
            return false;
        // The line's ends are nodes other arcs end at: they stay.
        for (std::uint64_t k = std::max<std::uint64_t>(lo, 1); k <= hi && k < lastA; ++k) {
            Point moved;
            if (TopoSimplifyRepair::offsetPointFromLine(a.getPoint(k), b, side, tolerance, length, moved))
                a.getPoints()[k] = moved;
        }
        // The stretch moved is not yet known to be free: the caller's loop
        // ends here.
        return false;
    }
    // Both lines now run the same course over their full length, so the offset is how far apart
    // their old lines were. Two single segments give -1 and fall back to the min offset; old lines
    // without any deviation give 0, and nothing is moved.
    double offset = TopoSimplifyRepair::maxVertexDeviation(*oldA, *oldB);
    if (offset < 0.0)
        offset = m_minOffsetDis;
    if (!(offset > 0.0))
        return false;
    // A point near the start of A's old line. It has to lie within the offset of B's old line,
    // otherwise the side is unknown and both lines stay as they are.
    const Point probe = GeometryAlgorithm::cacPointOnLineString(oldA, 0.01, tolerance);
    const int side = topologyRepairSide(*oldB, probe, offset);
    if (side == 0)
        return false;
    bool moved = false;
    // Interior vertices alone are moved, as the ends are nodes; a line of two points has none and
    // takes the other branch.
    if (a.getPointsCount() > 2) {
        for (std::uint64_t k = 1; k + 1 < a.getPointsCount(); ++k) {
            Point to;
            if (TopoSimplifyRepair::offsetPointFromLine(a.getPoint(k), b, side, tolerance, offset, to)) {
                a.getPoints()[k] = to;
                moved = true;
            }
        }
    } else {
        Point to;
        // A single segment gets a new vertex from its middle. For A from (0,0) to (10,0), B
        // running the same way, side 1 and offset 2, the middle (5,0) goes to (5,2) and A becomes
        // (0,0), (5,2), (10,0).
        if (TopoSimplifyRepair::offsetPointFromLine(TopoSimplifyRepair::midPointOf(a.getPoint(0), a.getPoint(1)), b,
                                                    side, offset, offset, to)) {
            // Collected before target is cleared, because the two end points come out of that same
            // vector.
            std::vector<Point> points = {a.getPoint(0), to, a.getPoint(1)};
            Geometries::GeoVectorT<Point>& target = a.getPoints();
            target.clear();
            for (const Point& p : points)
                target.push_back(p);
            moved = true;
        }
    }
    return moved;
}

// Treats one pair per call. Sorted, the first candidate (lowest layer ID, then longest) is the
// reference b, and the second is a, the line preferred for moving. Layer and length 3/50, 1/20 and
// 1/80 sort to 1/80, 1/20, 3/50: the line of length 20 is a, and the one of layer 3 has to wait
// for a later step. The candidates come by value, as the sort reorders them.
bool DataTopologySimplify::processFeatureLineStrings(Candidates candidates, const ArcOfLine& arcOf, bool sort)
{
    if (candidates.size() < 2)
        return false;
    // Ties keep the order in which the pass added the lines, which follows the arcs, so equal
    // candidates do not change places from run to run.
    if (sort)
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const std::pair<LineString*, int>& x, const std::pair<LineString*, int>& y) {
                             if (x.second != y.second)
                                 return x.second < y.second;
                             return TopoSimplifyRepair::lineLength(*x.first) > TopoSimplifyRepair::lineLength(*y.first);
                         });
    LineString& a = *(sort ? candidates[1].first : candidates.front().first);
    LineString& b = *(sort ? candidates[0].first : candidates.back().first);
    if (&a == &b)
        return false;
    const Topology* topology = getTopology();
    TopoSimplifyRepair::RepairTolerances tolerances;
    if (topology != nullptr) {
        tolerances.fuzzy = topology->getFuzzyTolerance();
        tolerances.epsilon = topology->getIntersectionEpsilon();
    }
    tolerances.minOffset = m_minOffsetDis;
    // Both lines are saved, since the detection puts vertices into both and the repair may move a
    // part of either.
    const Geometries::GeoVectorT<Point> oldA = a.getPoints();
    const Geometries::GeoVectorT<Point> oldB = b.getPoints();
    std::uint64_t a1 = 0;
    std::uint64_t a2 = 0;
    std::uint64_t b1 = 0;
    std::uint64_t b2 = 0;
    unsigned char kind = 0;
    if (TopoSimplifyRepair::detectIntersectPart(a, a1, a2, b, b1, b2, kind, tolerances)) {
        // This return goes past the restore below: for a touch or an overlap the edits stay in the
        // lines, even when the result is false.
        if (kind == TopoSimplifyRepair::kTouch || kind == TopoSimplifyRepair::kOverlap)
            return processIntersectPartInfo2(a, a1, a2, b, b1, b2, arcOf, kind);
        if (TopoSimplifyRepair::repairIntersectPart(a, a1, a2, b, b1, b2, true, tolerances))
            return true;
    }
    // Reached when nothing was found or a crossing could not be repaired; the vertices inserted at
    // the crossings go out again.
    a.getPoints() = oldA;
    b.getPoints() = oldB;
    return false;
}

// False means that there is no topology; true means that the passes have run, not that each
// intersection is gone. Lines are edited in place, so for an arc without an entry in lines it is
// the arc's own line that changes.
bool DataTopologySimplify::processSelfIntersect(const NewLines& lines)
{
    Topology* topology = getTopology();
    if (topology == nullptr)
        return false;
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& origins = m_check->getOriginDataStores();
    // Features carry their layer as the position of its data store among the origins, so the river
    // stores are turned into such positions first.
    std::set<int> riverLayers;
    for (std::size_t i = 0; i < origins.size(); ++i)
        if (std::find(m_rivers.begin(), m_rivers.end(), origins[i]) != m_rivers.end())
            riverLayers.insert(static_cast<int>(i));

    // Arcs by position: their current line, and whether a river feature or
    // a feature of another layer uses them.
    Algorithm::AlgorithmVectorT<TopoArc*>& arcs = topology->getTopoArcs();
    // current, isRiver and isOther run parallel to arcs, with a null line where the arc or its
    // line is missing; riverArcs and otherArcs hold positions into them, in ascending order.
    std::vector<LineString*> current(arcs.size(), nullptr);
    std::vector<std::size_t> riverArcs;
    std::vector<std::size_t> otherArcs;
    std::vector<char> isRiver(arcs.size(), 0);
    std::vector<char> isOther(arcs.size(), 0);
    ArcOfLine arcOf;
    for (std::size_t position = 0; position < arcs.size(); ++position) {
        TopoArc* arc = arcs[position];
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        const auto found = lines.find(position);
        current[position] = found != lines.end() ? found->second.second : arc->getLineString();
        // A line this short stays in current but enters neither arcOf nor the lists, so the later
        // loops have to test the count again.
        if (current[position]->getPointsCount() < 2)
            continue;
        arcOf.emplace(current[position], arc);
        Algorithm::AlgorithmVectorT<int> ids;
        Algorithm::AlgorithmVectorT<int> layers;
        Algorithm::TopologyEntityBuild::searchArcEntityInfo(arc, ids, layers);
        // An arc used by features of several layers can be river and other at once; it then takes
        // part in both passes.
        for (int layer : layers) {
            if (riverLayers.count(layer) != 0)
                isRiver[position] = 1;
            else
                isOther[position] = 1;
        }
        if (isRiver[position])
            riverArcs.push_back(position);
        if (isOther[position])
            otherArcs.push_back(position);
    }

    // An arc that crosses itself is repaired whether or not its feature was
    // in a repair set.
    for (std::size_t position = 0; position < arcs.size(); ++position) {
        LineString* line = current[position];
        // Up to three points make at most two joined segments, which have no crossing to repair.
        if (line == nullptr || line->getPointsCount() < 4)
            continue;
        // Each call repairs one crossing, hence the new test before every step. The limit stops a
        // line whose repairs keep producing crossings.
        for (int step = 0; step < kRepairSteps; ++step)
            if (!GeometryAlgorithm::isLineStringSelfIntersect(line, topology->getFuzzyTolerance(),
                                                              topology->getIntersectionEpsilon(), 4,
                                                              GeometryAlgorithm::GeoALG_ZERO)
                || !processSelfIntersectPartInfo(*line))
                break;
    }

    // Built after the self-crossing repairs, so that the boxes enclose the repaired lines. The
    // stored values are positions in arcs.
    Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4> index;
    std::vector<Geometries::Envelope> envelopes(arcs.size());
    for (std::size_t position = 0; position < arcs.size(); ++position) {
        if (current[position] == nullptr || current[position]->getPointsCount() < 2)
            continue;
        envelopes[position] = current[position]->getEnvelope();
        const double low[2] = {envelopes[position].getMinX(), envelopes[position].getMinY()};
        const double high[2] = {envelopes[position].getMaxX(), envelopes[position].getMaxY()};
        index.insertRect(low, high, position);
    }

    // group lists the arcs to work through and member admits their partners: rivers are tested
    // against rivers, and lines of other layers against each other.
    const auto pass = [&](const std::vector<std::size_t>& group, const std::vector<char>& member) {
        for (std::size_t position : group) {
            LineString& line = *current[position];
            const double low[2] = {envelopes[position].getMinX(), envelopes[position].getMinY()};
            const double high[2] = {envelopes[position].getMaxX(), envelopes[position].getMaxY()};
            std::vector<std::uint64_t> hits;
            index.searchRect(low, high, hits);
            // The search also returns the line's own box, so a single hit means that it has no
            // neighbour.
            if (hits.size() < 2)
                continue;
            // The index answers in its own order; the arcs' order decides.
            std::sort(hits.begin(), hits.end());
            // The prepared line and the candidates are made anew in each step, because the repair
            // before it changed the lines. The steps end when nothing intersects any more, when a
            // repair returns false, or at the limit.
            for (int step = 0; step < kRepairSteps; ++step) {
                GeosBridge::PreparedGeometry* prepared = nullptr;
                {
                    // Prepared with its ends shortened; the inner block ends here so that the line
                    // has its true ends again before it is measured or edited.
                    TopologyRepairShrunk shrunk(line);
                    prepared = GeosBridge::GeometryPreparedAlgo::create(&line);
                }
                if (prepared == nullptr)
                    break;
                Candidates candidates;
                for (std::uint64_t hit : hits) {
                    if (hit == position || !member[hit])
                        continue;
                    LineString& other = *current[hit];
                    TopologyRepairShrunk shrunk(other);
                    if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, &other))
                        candidates.emplace_back(&other, arcs[hit]->getLayerID());
                }
                // Released before either break below, so that no step leaves its prepared line
                // behind, and before the repair edits the line.
                GeosBridge::GeometryPreparedAlgo::destroy(prepared);
                if (candidates.empty())
                    break;
                // With the line itself added there are at least two candidates, as
                // processFeatureLineStrings requires. The sort then decides the pair, which may
                // consist of two partners without this line.
                candidates.emplace_back(&line, arcs[position]->getLayerID());
                if (!processFeatureLineStrings(candidates, arcOf, true))
                    break;
            }
        }
    };
    // Rivers come first because the other lines are moved off them, and their course has to be
    // settled by then. The other lines are repaired last, after those moves.
    pass(riverArcs, isRiver);
    if ((m_selfCorrectMode & kMoveOffRivers) != 0 && !riverArcs.empty() && !otherArcs.empty())
        moveOffRivers(riverArcs, isOther, current, [&](std::size_t position) {
            const double low[2] = {envelopes[position].getMinX(), envelopes[position].getMinY()};
            const double high[2] = {envelopes[position].getMaxX(), envelopes[position].getMaxY()};
            std::vector<std::uint64_t> hits;
            index.searchRect(low, high, hits);
            std::sort(hits.begin(), hits.end());
            return hits;
        });
    pass(otherArcs, isOther);
    return true;
}

// Separates lines of other layers that coincide with a river line. River arcs that follow one
// another are treated as one chain, lone ones and rings arc by arc. The vector current is const,
// but the lines it points to are edited.
void DataTopologySimplify::moveOffRivers(const std::vector<std::size_t>& riverArcs, const std::vector<char>& isOther,
                                         const std::vector<LineString*>& current,
                                         const std::function<std::vector<std::uint64_t>(std::size_t)>& hitsOf)
{
    Topology* topology = getTopology();
    Algorithm::AlgorithmVectorT<TopoArc*>& arcs = topology->getTopoArcs();
    const double tolerance = topology->getFuzzyTolerance();
    // Without an offset above 0 there is no distance to move the lines by.
    if (!(m_minOffsetDis > 0.0))
        return;

    // Groups: each river arc with the lines of other arcs lying on it.
    struct RiverGroup {
        std::size_t river;
        std::vector<std::size_t> others;
    };
    std::vector<RiverGroup> groups;
    for (std::size_t river : riverArcs) {
        RiverGroup group{river, {}};
        for (std::uint64_t hit : hitsOf(river)) {
            // An arc shared by a river and another feature has a single line, which cannot be
            // moved without moving the river; only a separate arc lying on the river qualifies.
            if (hit == river || !isOther[hit] || current[hit] == current[river])
                continue;
            // Asked on a copy: the arc's line keeps its direction between
            // its nodes.
            std::unique_ptr<LineString, void (*)(LineString*)> probe(
                static_cast<LineString*>(current[hit]->clone()),
                [](LineString* line) { Geometries::GeometryFactory::destoryGeometry(line); });
            if (probe != nullptr && TopoSimplifyRepair::isSameLine(*probe, *current[river], tolerance))
                group.others.push_back(static_cast<std::size_t>(hit));
        }
        if (!group.others.empty())
            groups.push_back(group);
    }

    // The side (1 left, 2 right of the river line's direction) where the
    // other line ran before simplification: that of its old line's middle;
    // 0 when it cannot be told.
    const auto sideOf = [&](std::size_t river, std::size_t other) {
        const LineString* otherOld = arcs[other]->getLineString();
        // A line that was not simplified has no earlier course apart from its present one, which
        // lies on the river.
        if (otherOld == nullptr || otherOld == current[other])
            return 0;
        std::size_t before = 0;
        std::size_t after = 0;
        const Point middle = GeometryAlgorithm::cacPointOnLineString(otherOld, 0.5, before, after, tolerance);
        Point nearest;
        if (!LineStringDistance::cacNearestPoint(middle, current[river], nearest, false))
            return 0;
        // The measured distance plus the tolerance is the reach, enough for the nearest segment to
        // be hit.
        return topologyRepairSide(*current[river], middle, TopoSimplifyRepair::distanceBetween(middle, nearest) + tolerance);
    };

    // A line on one river arc: every vertex moved off the river line, and
    // the arcs of its layer at its ends follow its new ends.
    const auto moveOffOne = [&](std::size_t river, std::size_t hit) {
        const int side = sideOf(river, hit);
        if (side == 0)
            return;
        LineString& other = *current[hit];
        // The old ends are kept because the loop below moves them, and the neighbours are found by
        // where they used to end.
        const Point oldFirst = other.getPoint(0);
        const Point oldLast = other.getPoint(other.getPointsCount() - 1);
        for (std::size_t k = 0; k < other.getPointsCount(); ++k) {
            Point moved;
            if (TopoSimplifyRepair::offsetPointFromLine(other.getPoint(k), *current[river], side, tolerance,
                                                        m_minOffsetDis, moved))
                other.getPoints()[k] = moved;
        }
        // Neighbours are matched by layer and by position. With a tolerance of 0.001, an end
        // 0.0005 away from the old first point takes the new first point exactly, so the lines are
        // joined there again.
        const int layer = arcs[hit]->getLayerID();
        for (std::size_t position = 0; position < arcs.size(); ++position) {
            if (position == hit || arcs[position] == nullptr || arcs[position]->getLayerID() != layer
                || current[position] == nullptr || current[position]->getPointsCount() < 2)
                continue;
            Geometries::GeoVectorT<Point>& points = current[position]->getPoints();
            for (const auto& end : {std::make_pair(oldFirst, other.getPoint(0)),
                                    std::make_pair(oldLast, other.getPoint(other.getPointsCount() - 1))}) {
                if (TopoSimplifyRepair::distanceBetween(points[0], end.first) <= tolerance)
                    points[0] = end.second;
                if (TopoSimplifyRepair::distanceBetween(points[points.size() - 1], end.first) <= tolerance)
                    points[points.size() - 1] = end.second;
            }
        }
    };

    // The lines on a chain of river arcs: offset from the chain's river
    // line as one, all to the side where the longer total of their old
    // lines lay; the chain's two end nodes stay, so the lines stay joined
    // to what meets them there, and the joins inside the chain move alike.
    const auto moveOffChain = [&](const std::vector<std::pair<std::size_t, bool>>& chain) {
        // Each river line is copied, turned to run along the chain, and appended without repeating
        // the point at the join. (0,0), (5,0) followed by (9,0), (5,0), which runs against the
        // chain, gives (0,0), (5,0), (9,0).
        Geometries::GeoVectorT<Point> merged;
        for (const auto& link : chain) {
            const Geometries::GeoVectorT<Point>& points = current[groups[link.first].river]->getPoints();
            std::vector<Point> along(points.begin(), points.end());
            if (!link.second)
                std::reverse(along.begin(), along.end());
            for (const Point& p : along)
                if (merged.empty() || !(merged[merged.size() - 1] == p))
                    merged.push_back(p);
        }
        std::unique_ptr<LineString, void (*)(LineString*)> riverLine(
            Geometries::GeometryFactory::createLineString(merged),
            [](LineString* line) { Geometries::GeometryFactory::destoryGeometry(line); });
        if (riverLine == nullptr || riverLine->getPointsCount() < 2)
            return;
        // Indexed by side. Entry 0 gathers the lines whose side is unknown and has no part in the
        // choice.
        double total[3] = {0.0, 0.0, 0.0};
        for (const auto& link : chain)
            for (std::size_t other : groups[link.first].others) {
                int side = sideOf(groups[link.first].river, other);
                // sideOf answers for the river arc's own direction. Where the arc runs against the
                // chain, left and right change places: 1 becomes 2 and 2 becomes 1.
                if (side != 0 && !link.second)
                    side = 3 - side;
                total[side] += TopoSimplifyRepair::lineLength(*arcs[other]->getLineString());
            }
        if (total[1] == 0.0 && total[2] == 0.0)
            return;
        // With a total of 120 on the left and 80 on the right, all lines go to the left; a tie
        // goes left too.
        const int side = total[1] >= total[2] ? 1 : 2;
        const Point first = riverLine->getPoint(0);
        const Point last = riverLine->getPoint(riverLine->getPointsCount() - 1);
        for (const auto& link : chain)
            for (std::size_t other : groups[link.first].others) {
                Geometries::GeoVectorT<Point>& points = current[other]->getPoints();
                for (std::size_t k = 0; k < points.size(); ++k) {
                    Point moved;
                    // A vertex that hits no segment of the river line within the tolerance stays
                    // where it is, as do those at the two chain ends.
                    if (TopoSimplifyRepair::distanceBetween(points[k], first) > tolerance
                        && TopoSimplifyRepair::distanceBetween(points[k], last) > tolerance
                        && TopoSimplifyRepair::offsetPointFromLine(points[k], *riverLine, side, tolerance,
                                                                    m_minOffsetDis, moved))
                        points[k] = moved;
                }
            }
    };

    // Chains: groups meeting at a node that no third group reaches, so that
    // a river the topology split into several arcs is moved off as one.
    std::unordered_map<const Algorithm::TopoNode*, std::vector<std::size_t>> groupsAt;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const TopoArc* arc = arcs[groups[g].river];
        groupsAt[arc->getStartNode()].push_back(g);
        // A closed river arc has the same node at both ends and is entered once, so that the size
        // of an entry is the number of groups at the node.
        if (arc->getEndNode() != arc->getStartNode())
            groupsAt[arc->getEndNode()].push_back(g);
    }
    const auto farNode = [&](std::size_t g, const Algorithm::TopoNode* node) {
        const TopoArc* arc = arcs[groups[g].river];
        return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
    };
    // A chain continues only through a node with exactly two groups; with a third it would be open
    // which two belong together.
    const auto linksOn = [&](const Algorithm::TopoNode* node) {
        const auto found = groupsAt.find(node);
        return found != groupsAt.end() && found->second.size() == 2 && found->second[0] != found->second[1];
    };
    std::vector<char> chained(groups.size(), 0);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (chained[g])
            continue;
        const TopoArc* arc = arcs[groups[g].river];
        // The walk has to start at an outer end. Of the arcs N1-N2, N2-N3 and N3-N4 the middle one
        // is passed over, and the chain is built when the loop comes to an outer one. A group with
        // no link at either node makes a chain of one.
        const Algorithm::TopoNode* entry = nullptr;
        if (!linksOn(arc->getStartNode()))
            entry = arc->getStartNode();
        else if (!linksOn(arc->getEndNode()))
            entry = arc->getEndNode();
        if (entry == nullptr)
            continue; // inside a chain: walked from its end
        // The chain from this end: each group and whether its river arc
        // runs along the chain.
        std::vector<std::pair<std::size_t, bool>> chain;
        std::size_t at = g;
        const Algorithm::TopoNode* node = entry;
        while (true) {
            chained[at] = 1;
            // The flag is true when the river arc starts at the node through which the walk enters
            // it, that is, when it runs along the chain.
            chain.emplace_back(at, arcs[groups[at].river]->getStartNode() == node);
            node = farNode(at, node);
            if (!linksOn(node))
                break;
            const std::vector<std::size_t>& pair = groupsAt[node];
            const std::size_t next = pair[0] == at ? pair[1] : pair[0];
            // A group already taken ends the walk, so it cannot go round without end.
            if (chained[next])
                break;
            at = next;
        }
        // Lines on a lone river arc are moved whole, ends included, each to its own side; a chain
        // keeps its two ends and has one side for all.
        if (chain.size() == 1) {
            for (std::size_t other : groups[g].others)
                moveOffOne(groups[g].river, other);
            continue;
        }
        moveOffChain(chain);
    }
    // Rings of groups with no end: each group by itself.
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (!chained[g])
            for (std::size_t other : groups[g].others)
                moveOffOne(groups[g].river, other);
}

} // namespace CartoKernel
} // namespace Vel
