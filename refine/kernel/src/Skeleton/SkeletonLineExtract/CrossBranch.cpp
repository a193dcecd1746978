// Cross and T-cross branches of the skeleton extraction: a short arc between
// two three-spoke junctions whose outer spokes form a straight cross becomes
// one four-spoke node at its midpoint, and a three-spoke junction moves onto
// the line of its two straightest spokes.

#include <RefineKernel/Skeleton/SkeletonLineExtract.h>
#include <RefineKernel/ArcRepair/ArcRepairRoutines.h>
#include <RefineKernel/PolygonAnalysis/EndSegmentLength.h>

#include "BranchMeasures.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;
using namespace SkeletonBranch;

namespace {

const double kPi = Mathematics::MathT<double>::PI;
// The cross tests: neighbouring angles within 45 degrees of each other, or
// none below 45 degrees and neighbouring pairs within 40 degrees of a
// straight angle.
const double kCrossMaxAngleDiff = kPi / 4.0;
const double kCrossMaxSumDiff = 2.0 * kPi / 9.0;
const double kCrossMinAngle = kPi / 4.0;
// A T's straight pair must stand out from the next angle by this much.
const double kTCrossAngleGap = kPi / 4.0;
constexpr unsigned char kCrossLimitLength = 0x02;
constexpr unsigned char kTCrossJunctionsOnly = 0x01;
constexpr unsigned char kTCrossWeighWidths = 0x02;
// A spoke of more than this many points is measured without its end
// vertices and must be straight.
constexpr std::size_t kTCrossShortSpoke = 4;

// The end node the two arcs share: the first arc's start node when it is an
// end of the second, else its end node when it is, else null.
const TopoNode* getSharedNode(const TopoArc* arc1, const TopoArc* arc2)
{
    if (!arc1 || !arc2)
        return nullptr;
    const TopoNode* start = arc1->getStartNode();
    if (start == arc2->getStartNode() || start == arc2->getEndNode())
        return start;
    const TopoNode* end = arc1->getEndNode();
    if (end == arc2->getStartNode() || end == arc2->getEndNode())
        return end;
    return nullptr;
}

// Distinct arcs, none closed and none the excluded arc: the spokes a
// collapse or a move may change at one end each.
bool areSeparateSpokes(const SkeletonLineExtract::TopoArcList& spokes, const TopoArc* excluded)
{
    for (std::size_t i = 0; i < spokes.size(); ++i) {
        if (!spokes[i] || spokes[i] == excluded || isClosed(spokes[i]) || spokes[i]->getPointsCount() < 2)
            return false;
        for (std::size_t j = i + 1; j < spokes.size(); ++j)
            if (spokes[i] == spokes[j])
                return false;
    }
    return true;
}

// The spokes of both end nodes of the arc, without it, in cyclic order round
// the arc: the start node's spokes in angle order with the end node's spokes
// in place of the arc, continuing the end node's angle order after the arc.
void collectCrossSpokes(TopoArc* arc, SkeletonLineExtract::TopoArcList& spokes)
{
    spokes.clear();
    TopoNode* start = arc->getStartNode();
    TopoNode* end = arc->getEndNode();
    Algorithm::TopologyUtil::sortArcSpokesByAngle(start);
    Algorithm::TopologyUtil::sortArcSpokesByAngle(end);
    const SkeletonLineExtract::TopoArcList atStart = start->getArcSpokes();
    const SkeletonLineExtract::TopoArcList atEnd = end->getArcSpokes();
    const std::size_t n = atEnd.size();
    for (TopoArc* spoke : atStart) {
        if (spoke != arc) {
            spokes.push_back(spoke);
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(std::find(atEnd.begin(), atEnd.end(), arc) - atEnd.begin());
        for (std::size_t j = 1; j <= n; ++j) {
            TopoArc* next = atEnd[(at + j) % n];
            if (next != arc)
                spokes.push_back(next);
        }
    }
}

std::array<double, 4> cacCrossSpokeAngles(const Point& mid, const TopoArc* arc,
                                          const SkeletonLineExtract::TopoArcList& spokes)
{
    std::array<double, 4> angles{};
    for (std::size_t i = 0; i < 4; ++i) {
        const TopoArc* a = spokes[i];
        const TopoArc* b = spokes[(i + 1) % 4];
        angles[i] = GeometryAlgorithm::cacAngle(mid, vertexNextTo(a, getSharedNode(a, arc)),
                                                vertexNextTo(b, getSharedNode(b, arc)), GeometryAlgorithm::GeoALG_ZERO);
    }
    return angles;
}

bool isCrossAngles(const Point& mid, TopoArc* arc, SkeletonLineExtract::TopoArcList& spokes, double maxDiff,
                   double maxSumDiff, double minAngle)
{
    collectCrossSpokes(arc, spokes);
    if (spokes.size() != 4 || !areSeparateSpokes(spokes, arc))
        return false;
    const std::array<double, 4> a = cacCrossSpokeAngles(mid, arc, spokes);
    double largestDiff = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        largestDiff = std::max(largestDiff, std::fabs(a[i] - a[(i + 1) % 4]));
    if (largestDiff < maxDiff)
        return true;
    if (*std::min_element(a.begin(), a.end()) < minAngle)
        return false;
    return std::max(std::fabs(a[1] + a[0] - kPi), std::fabs(a[2] + a[1] - kPi)) < maxSumDiff;
}

// The spoke's vertices away from its node shared with the arc, without that
// node's own vertex, cut to count (0: all); ratio is the straightness of the
// whole spoke for count 0, else of the kept vertices.
PointList crossSpokeVertices(std::uint64_t count, const TopoArc* arc, const TopoArc* spoke, double& ratio)
{
    const PointList whole = verticesAwayFrom(spoke, getSharedNode(spoke, arc));
    PointList kept;
    for (std::size_t i = 1; i < whole.size(); ++i)
        kept.push_back(whole[i]);
    if (count != 0 && count < kept.size())
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(count), kept.end());
    ratio = count == 0 ? straightness(whole) : straightness(kept);
    return kept;
}

// False only when the line joining the two opposite spokes through the cross
// is less straight than both spokes and not straighter than bendRatio.
bool isCrossStraight(std::uint64_t count, const Point& mid, const TopoArc* arc, const TopoArc* first,
                     const TopoArc* second, double bendRatio)
{
    double r1 = 1.0;
    double r2 = 1.0;
    PointList joined = crossSpokeVertices(count, arc, first, r1);
    std::reverse(joined.begin(), joined.end());
    if (count == 0)
        joined.push_back(mid);
    const PointList away = crossSpokeVertices(count, arc, second, r2);
    joined.insert(joined.end(), away.begin(), away.end());
    const double r = straightness(joined);
    return r1 <= r || r2 <= r || r > bendRatio;
}

// Each arc's end at the node goes to the point, in its copy of the batch.
void moveArcEndsToPoint(const Point& point, const TopoNode* node, std::initializer_list<TopoArc*> arcs,
                        SkeletonLineExtract::TopoArcLineMap& modified)
{
    for (TopoArc* arc : arcs) {
        Geometries::LineString* line = getCachedArcLineString(arc, modified);
        if (!line || line->getPointsCount() == 0)
            continue;
        if (arc->getStartNode() != node)
            line->getPoint(line->getPointsCount() - 1) = point;
        else
            line->getPoint(0) = point;
    }
}

void collapseCrossArc(const Point& mid, TopoArc* arc, const SkeletonLineExtract::TopoArcList& spokes,
                      SkeletonLineExtract::TopoArcSet& removed, SkeletonLineExtract::TopoArcLineMap& modified)
{
    removed.insert(arc);
    for (TopoArc* spoke : spokes)
        moveArcEndsToPoint(mid, getSharedNode(spoke, arc), {spoke}, modified);
}

void moveTCrossNode(const TopoNode* node, TopoArc* a, TopoArc* b, TopoArc* stem,
                    SkeletonLineExtract::TopoArcLineMap& modified)
{
    const Point point = GeometryAlgorithm::cacPointOnLine(vertexNextTo(a, node), vertexNextTo(b, node), 0.5);
    moveArcEndsToPoint(point, node, {a, b, stem}, modified);
}

void releaseLines(SkeletonLineExtract::TopoArcLineMap& lines)
{
    for (auto& entry : lines)
        Geometries::GeometryFactory::destoryGeometry(entry.second);
    lines.clear();
}

} // namespace

bool SkeletonLineExtract::isDumbbell(TopoArc* arc, double crossLength, double& width, double factor)
{
    if (!arc || isClosed(arc) || degree(arc->getStartNode()) != 3 || degree(arc->getEndNode()) != 3)
        return false;
    const double c = cacArcEndSegmentMaxLength(arc);
    double d = cacArcInnerLength(arc);
    const double e = 2.0 * c * factor;
    width = std::max(crossLength, e);
    if (d <= e || crossLength > d)
        return true;
    if (factor == 1.0)
        return false;
    const Geometries::LineString* line = arc->getLineString();
    const std::uint64_t n = line->getPointsCount();
    if (n > 5) {
        const double m1 = Point::Distance(line->getPoint(1), line->getPoint(2), true);
        const double m2 = Point::Distance(line->getPoint(n - 3), line->getPoint(n - 2), true);
        if (std::max(m1, m2) > 2.0 * c)
            return false;
        d -= (m1 + m2) / 2.0;
    }
    return e > d;
}

bool SkeletonLineExtract::processCrossBranch()
{
    if (!m_topology)
        return false;
    CrossGroupList simpleShort;
    CrossGroupList simpleLong;
    CrossGroupList groupShort;
    CrossGroupList groupLong;
    ArcWidthMap widths;
    if (!recognizeCrossBranch(simpleShort, simpleLong, groupShort, groupLong, widths, 1.0))
        return false;
    return processCrossBranch(simpleShort, simpleLong, groupShort, groupLong, widths);
}

bool SkeletonLineExtract::recognizeCrossBranch(CrossGroupList& simpleShort, CrossGroupList& simpleLong,
                                               CrossGroupList& groupShort, CrossGroupList& groupLong,
                                               ArcWidthMap& widths, double factor)
{
    if (!m_topology)
        return false;
    std::vector<TopoArc*> dumbbells;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        double width = 0.0;
        if (isDumbbell(arc, m_crossLength, width, factor)) {
            dumbbells.push_back(arc);
            widths[arc] = width;
        }
    }
    if (dumbbells.empty())
        return false;
    // Connected groups through shared end nodes (union by index).
    std::map<TopoArc*, std::size_t, Algorithm::TopoSerialLess> index;
    for (std::size_t i = 0; i < dumbbells.size(); ++i)
        index[dumbbells[i]] = i;
    std::vector<std::size_t> parent(dumbbells.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = i;
    auto root = [&parent](std::size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (std::size_t i = 0; i < dumbbells.size(); ++i) {
        for (const TopoNode* node : {dumbbells[i]->getStartNode(), dumbbells[i]->getEndNode()}) {
            for (TopoArc* spoke : node->getArcSpokes()) {
                auto found = index.find(spoke);
                if (found != index.end())
                    parent[root(found->second)] = root(i);
            }
        }
    }
    std::map<std::size_t, TopoArcSet> byRoot;
    for (std::size_t i = 0; i < dumbbells.size(); ++i)
        byRoot[root(i)].insert(dumbbells[i]);
    CrossGroupList groups;
    for (auto& entry : byRoot)
        groups.push_back(std::move(entry.second));
    std::sort(groups.begin(), groups.end(), [](const TopoArcSet& a, const TopoArcSet& b) {
        return Algorithm::TopoSerialLess()(*a.begin(), *b.begin());
    });
    for (TopoArcSet& group : groups) {
        if (group.size() == 1) {
            ((*group.begin())->getPointsCount() < 4 ? simpleShort : simpleLong).push_back(group);
            continue;
        }
        bool small = true;
        for (const TopoArc* arc : group)
            small = small && arc->getPointsCount() <= 3;
        (small ? groupShort : groupLong).push_back(group);
    }
    return !simpleShort.empty() || !simpleLong.empty() || !groupShort.empty() || !groupLong.empty();
}

bool SkeletonLineExtract::processCrossBranch(CrossGroupList& simpleShort, CrossGroupList& simpleLong,
                                             CrossGroupList&, CrossGroupList&, ArcWidthMap&)
{
    TopoArcSet removed;
    TopoArcLineMap modified;
    const std::uint64_t counts[4] = {0, 5, 4, 3};
    for (std::uint64_t count : counts) {
        processSimpleCrossBranch(count, simpleShort, 1, removed, modified);
        processSimpleCrossBranch(count, simpleLong, 2, removed, modified);
    }
    if (removed.empty()) {
        releaseLines(modified);
        return false;
    }
    // A removed arc keeps no changed copy (none is expected: a spoke of a
    // single-arc group is never itself a dumbbell arc).
    for (auto it = modified.begin(); it != modified.end();) {
        if (removed.count(it->first)) {
            Geometries::GeometryFactory::destoryGeometry(it->second);
            it = modified.erase(it);
        } else {
            ++it;
        }
    }
    updateRemoveArc(removed, false);
    updateModifyArc(modified, false);
    return true;
}

bool SkeletonLineExtract::processSimpleCrossBranch(std::uint64_t count, const CrossGroupList& groups,
                                                   unsigned char mode, TopoArcSet& removed, TopoArcLineMap& modified)
{
    for (const TopoArcSet& group : groups) {
        if (group.empty())
            continue;
        TopoArc* arc = *group.begin();
        if (removed.count(arc))
            continue;
        const Point mid = GeometryAlgorithm::cacPointOnLineString(arc->getLineString(), 0.5,
                                                                  GeometryAlgorithm::GeoALG_ZERO);
        TopoArcList spokes;
        if (!isCrossAngles(mid, arc, spokes, kCrossMaxAngleDiff, kCrossMaxSumDiff, kCrossMinAngle))
            continue;
        bool spokeTaken = false;
        for (TopoArc* spoke : spokes)
            spokeTaken = spokeTaken || removed.count(spoke) != 0;
        if (spokeTaken)
            continue;
        if (!isCrossStraight(count, mid, arc, spokes[0], spokes[2], m_bendRatio)
            || !isCrossStraight(count, mid, arc, spokes[1], spokes[3], m_bendRatio))
            continue;
        if (mode & kCrossLimitLength) {
            double widest = 0.0;
            for (TopoArc* spoke : spokes)
                widest = std::max(widest, cacEndSegmentLength(spoke, getSharedNode(spoke, arc)));
            const double limit = 2.0 * std::max(widest, cacArcEndSegmentMaxLength(arc));
            if (arc->getLineString()->getLength() > limit)
                continue;
        }
        collapseCrossArc(mid, arc, spokes, removed, modified);
    }
    return !removed.empty();
}

bool SkeletonLineExtract::processTCrossBranch()
{
    if (!m_topology)
        return false;
    TopoNodeList nodes = m_topology->getTopoNodes();
    const std::uint64_t counts[4] = {5, 4, 3, 2};
    processTCrossBranch1(nodes, 1, 0);
    processTCrossBranch1(nodes, 0, 0);
    for (std::uint64_t count : counts) {
        processTCrossBranch1(nodes, 1, count);
        processTCrossBranch1(nodes, 0, count);
    }
    const bool weighedJunctions = processTCrossBranch1(nodes, 3, 0);
    const bool weighed = processTCrossBranch1(nodes, 2, 0);
    for (std::uint64_t count : counts) {
        processTCrossBranch1(nodes, 3, count);
        processTCrossBranch1(nodes, 2, count);
    }
    return weighedJunctions || weighed;
}

bool SkeletonLineExtract::processTCrossBranch1(TopoNodeList& nodes, unsigned char mode, std::uint64_t count)
{
    if (nodes.empty() || !m_topology)
        return false;
    TopoArcLineMap modified;
    std::vector<TopoNode*> treated;
    for (TopoNode* node : nodes) {
        if (!node || node->getArcSpokeSize() != 3)
            continue;
        if (mode & kTCrossJunctionsOnly) {
            bool junctions = true;
            for (const TopoArc* spoke : node->getArcSpokes())
                junctions = junctions && degree(getOtherNode(spoke, node)) == 3;
            if (!junctions)
                continue;
        }
        if (processPartStraightTCross(count, node, modified, mode, kTCrossAngleGap))
            treated.push_back(node);
    }
    // The list stays a sorted set, without the treated nodes. Serials are
    // read now: an update below may free nodes of the list.
    Algorithm::TopoSerialLess less;
    std::sort(nodes.begin(), nodes.end(), less);
    std::sort(treated.begin(), treated.end(), less);
    std::vector<std::pair<std::uint64_t, TopoNode*>> kept;
    std::size_t t = 0;
    for (TopoNode* node : nodes) {
        while (t < treated.size() && less(treated[t], node))
            ++t;
        if (t < treated.size() && !less(node, treated[t]))
            continue;
        if (node)
            kept.emplace_back(node->getSerial(), node);
    }
    nodes.clear();
    for (const auto& entry : kept)
        nodes.push_back(entry.second);
    if (modified.empty())
        return false;
    updateModifyArc(modified, false);
    // Merges may have freed nodes and a new node may take a freed address:
    // the list keeps the nodes whose serial is still in the topology.
    std::map<std::uint64_t, TopoNode*> live;
    for (TopoNode* node : m_topology->getTopoNodes())
        if (node)
            live.emplace(node->getSerial(), node);
    nodes.clear();
    for (const auto& entry : kept) {
        auto found = live.find(entry.first);
        if (found != live.end())
            nodes.push_back(found->second);
    }
    return true;
}

bool SkeletonLineExtract::processPartStraightTCross(std::uint64_t count, TopoNode* node, TopoArcLineMap& modified,
                                                    unsigned char mode, double angleGap)
{
    if (!node || node->getArcSpokeSize() != 3)
        return false;
    const TopoArcList spokes = node->getArcSpokes();
    if (!areSeparateSpokes(spokes, nullptr))
        return false;
    const bool weigh = (mode & kTCrossWeighWidths) != 0;
    OwnedLine work;
    if (weigh)
        work.reset(Geometries::GeometryFactory::createLineString());
    std::array<PointList, 3> measured;
    std::array<std::pair<Point, Point>, 3> directions;
    for (std::size_t i = 0; i < 3; ++i) {
        PointList& points = measured[i];
        points = verticesAwayFrom(spokes[i], node);
        if (points.size() > kTCrossShortSpoke) {
            points.erase(points.begin());
            points.pop_back();
            if (count != 0 && count < points.size())
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(count), points.end());
            if (straightness(points) < m_bendRatio)
                return false;
        }
        directions[i] = {points.front(), points.back()};
    }
    // The widths only after every spoke passed the bend test: they are the
    // expensive part and a bent spoke ends the treatment anyway.
    std::array<double, 3> widths{};
    for (std::size_t i = 0; weigh && i < 3; ++i)
        widths[i] = cacPartTrianglesHeight(work.get(), measured[i], 0, measured[i].size() - 1, 0);
    const double widest = std::max(widths[0], std::max(widths[1], widths[2]));
    std::array<std::pair<std::size_t, double>, 3> angles;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t j = (i + 1) % 3;
        double angle = GeometryAlgorithm::cacAngle(directions[i].second, directions[i].first, directions[j].second,
                                                   directions[j].first, GeometryAlgorithm::GeoALG_ZERO);
        // Without any width (no triangulation) the angles stay unweighed.
        if (weigh && widest > 0.0)
            angle /= std::fabs(widths[i] - widths[j]) / widest + 1.0;
        angles[i] = {i, angle};
    }
    std::stable_sort(angles.begin(), angles.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (angles[0].second - angles[1].second < angleGap)
        return false;
    const std::size_t k = angles[0].first;
    moveTCrossNode(node, spokes[k], spokes[(k + 1) % 3], spokes[(k + 2) % 3], modified);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
