// The burr pass: short dangles at the junctions of the skeleton network.
// Stage 1 turns a fork of two short dangles at the end of a long arc into
// that arc's extension towards the outline; stage 2 deletes the short
// dangles left at junctions.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include "../SkeletonNodeSpokes.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

// A box's corners as the R-trees take them.
struct Corners {
    double lo[2];
    double hi[2];
};

Corners cornersOf(const Geometries::Envelope& box)
{
    return {{box.getMinX(), box.getMinY()}, {box.getMaxX(), box.getMaxY()}};
}

// A fork is resolved when its dangles are at most this share of the burr
// length and its third arc at least as long.
constexpr double kForkDangleRate = 0.6;
// A corner of the end triangle within this many burr lengths may take the
// extended end as it is.
constexpr double kNearCornerLengths = 4.0;
// Straight ahead: within a quarter of the angle tolerance.
constexpr double kStraightAheadRate = 0.25;
// An end segment more than this many times the corner's distance only
// takes a corner straight ahead.
constexpr double kLongEndSegmentRatio = 5.0;
// A shorter dangle continuing the other arc within 45 degrees of straight.
constexpr double kContinuesAngleRate = 0.75;
// Three dangles alone: the shortest goes alone when the best angle to the
// longest is below pi less three angle tolerances, or the second is more
// than five times as long.
constexpr double kOpenAngleTolerances = 3.0;
constexpr double kSecondDangleRatio = 5.0;

// Equals a corner or lies exactly on the line through two corners.
bool pointTouchesTriangle(const Point& p, const TriTopoPolygon* t)
{
    if (t->getNodesSize() != 3)
        return false;
    const Point& c0 = t->getNode(0)->getPoint();
    const Point& c1 = t->getNode(1)->getPoint();
    const Point& c2 = t->getNode(2)->getPoint();
    if (p == c0 || p == c1 || p == c2)
        return true;
    const Point* pairs[3][2] = {{&c0, &c1}, {&c0, &c2}, {&c1, &c2}};
    for (const auto& pair : pairs) {
        if (GeometryAlgorithm::cacPtDistToLine(*pair[0], *pair[1], p, true, false, GeometryAlgorithm::GeoALG_ZERO) ==
            0.0)
            return true;
    }
    return false;
}

struct BurrForkRecord {
    TopoArc* arc;
    bool atEnd;
    bool dangle;
    double length;
};

// The first edge the extension line B-A meets beyond A.
bool extensionHitBeyond(const Point& b, const Point& a, const SkeletonLinesOptimize::EdgeSegmentList& edges, Point& out)
{
    for (const auto& edge : edges) {
        Point x;
        if (!GeometryAlgorithm::cacPointOnTwoLine(b, a, edge.first, edge.second, x, GeometryAlgorithm::GeoALG_ZERO))
            continue;
        const double rate = GeometryAlgorithm::cacPointOnLineRate(b, x, a, GeometryAlgorithm::GeoALG_ZERO);
        if (rate > 0.0 && rate < 1.0) {
            out = x;
            return true;
        }
    }
    return false;
}

// The three-spoke end of an arc whose other end is free: where a fork may
// hang; null otherwise.
TopoNode* forkNodeOf(TopoArc* arc)
{
    if (!arc)
        return nullptr;
    const std::size_t atStart = spokeCount(arc->getStartNode());
    const std::size_t atEnd = spokeCount(arc->getEndNode());
    if (atStart == 1 && atEnd == 3)
        return arc->getEndNode();
    if (atEnd == 1 && atStart == 3)
        return arc->getStartNode();
    return nullptr;
}

double segmentPointDistance(const Point& a, const Point& b, const Point& p)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double squared = dx * dx + dy * dy;
    double t = squared > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / squared : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(a.getX() + t * dx - p.getX(), a.getY() + t * dy - p.getY());
}

// Whether the clean-up after a fork has nothing to do: the moved end segment
// v-p of the extended arc meets no other arc (touching at v only where v is
// the arc's far node and the other arc ends there), comes within the
// tolerance of nothing, leaves v no redundant vertex (v may lie on the line
// of its two neighbours where the arc runs straight on through it) and p on
// no other node.
// Ends moved since the last clean-up are not in the topology's indexes yet:
// they are kept here. It also tells which forks not made yet may wait while
// the scan goes on, and keeps their regions.
class BurrForkCleanCheck {
public:
    explicit BurrForkCleanCheck(Algorithm::Topology& topology) : m_topology(topology)
    {
        m_tolerance = std::max({topology.getFuzzyTolerance(), topology.getIntersectionEpsilon(),
                                topology.getRedundancyVertexTolerance(), 1e-9});
        m_straightOnLeast = kStraightOnTolerances * std::max(m_tolerance, topology.getSelfIntersectionTolerance());
    }

    void clear()
    {
        m_movedArcs.removeAll();
        m_movedNodes.removeAll();
        m_moved.clear();
        m_waitingRegions.removeAll();
        m_waiting.clear();
        m_waitingJoined.clear();
        m_waitingOwn.clear();
        m_ownRegions.removeAll();
        m_groups.clear();
        m_lines.clear();
        m_keyStates.clear();
        m_forkCrossings.clear();
        m_waitingCount = 0;
    }

    bool staysClean(TopoArc* arc, bool atEnd)
    {
        const TopoNode* node = atEnd ? arc->getEndNode() : arc->getStartNode();
        if (!node || spokeCount(node) != 1 || arc->getPointsCount() < 2)
            return false;
        const Point p = atEnd ? arc->getEndPoint() : arc->getStartPoint();
        if (!isClearAround(arc, atEnd, p, node, nullptr, nullptr))
            return false;
        const Geometries::Envelope box = segmentBox(arc, atEnd, p);
        const Corners corners = cornersOf(box);
        m_movedArcs.insertRect(corners.lo, corners.hi, arc);
        m_moved.insert(arc);
        const double at[2] = {p.getX(), p.getY()};
        m_movedNodes.insertRect(at, at, const_cast<TopoNode*>(node));
        return true;
    }

    // Whether the topology holds an arc within a few tolerances of nothing
    // long: a clean-up may leave such a piece where a split fell next to an
    // arc's end, and the next clean-up removes it, which can make a fork of
    // arcs the scan has passed. The fork after such a clean-up is cleaned up
    // at once, as every fork was.
    bool holdsShortArc() const
    {
        for (const TopoArc* arc : m_topology.getTopoArcs()) {
            if (arc && arcLineLength(arc) <= kShortArcTolerances * m_tolerance)
                return true;
        }
        return false;
    }

    // Whether the fork of the plan, not made yet, may wait while the scan
    // goes on: its new end segment crosses, away from every vertex and node
    // by more than the tolerance, only arcs that no fork test passed over
    // reads otherwise once they are split, and comes near nothing else. An
    // arc free at both ends is no spoke of any fork, split or not. An arc
    // joined at an end of three spokes is a spoke of that node's fork test,
    // and its piece there ends at the crossing's node of four spokes, no
    // dangle any more: with fewer than two dangles among the node's other
    // spokes, that test resolves nothing once the arc is split, as the
    // clean-up after every fork would have found it on the scan from the
    // first arc. Ends of two spokes are left to the clean-up, whose
    // pseudo-node step merges at them. The split of the extended arc leaves
    // its far node's spokes as many as before, and that node has fewer than
    // two dangles besides it, so it never resolves either way. The fork may
    // not come near a fork already waiting, nor cross an arc one of them
    // crosses, but where it crosses just the arcs a group of waiting forks
    // does and none other, away from those forks' own segments and dangles
    // (see SharedLine): the clean-up after each fork takes the split point
    // of an arc split once already from its piece, which the clean-up of the
    // group is handed as vertices of both arcs.
    bool mayWait(const SkeletonLinesOptimize::ForkPlan& plan, const TopoNode* fork)
    {
        TopoArc* arc = plan.arc;
        if (!arc || m_moved.count(arc) || m_waiting.count(arc) || arc->getPointsCount() < 2)
            return false;
        const TopoNode* far = plan.atEnd ? arc->getStartNode() : arc->getEndNode();
        if (!far || far == fork)
            return false;
        std::size_t dangles = 0;
        for (const TopoArc* spoke : far->getArcSpokes()) {
            if (spoke == arc || !spoke)
                continue;
            const std::size_t s = spokeCount(spoke->getStartNode());
            const std::size_t e = spokeCount(spoke->getEndNode());
            if ((s == 1 && e == 3) || (s == 3 && e == 1))
                ++dangles;
        }
        if (dangles >= 2 || !meetsOtherArc(arc, plan.atEnd, plan.target, plan.dangles))
            return false;
        std::vector<const TopoArc*> crossed;
        if (!isClearAround(arc, plan.atEnd, plan.target, fork, &plan.dangles, &crossed) || crossed.empty())
            return false;
        Geometries::Envelope region = segmentBox(arc, plan.atEnd, plan.target);
        Geometries::Envelope own = region;
        std::vector<const TopoArc*> joined;
        std::size_t shared = 0;
        for (const TopoArc* other : crossed) {
            const TopoNode* s = other->getStartNode();
            const TopoNode* e = other->getEndNode();
            const bool crossedBefore = m_sharedWait && m_lines.count(other) && !m_waitingOwn.count(other);
            if (!s || !e || s == e || (m_waiting.count(other) && !crossedBefore) || m_moved.count(other) ||
                leavesShortPiece(arc, plan.atEnd, plan.target, other))
                return false;
            shared += crossedBefore ? 1 : 0;
            if (spokeCount(s) != 1 || spokeCount(e) != 1) {
                if (!m_joinedWait || !splitEndResolvesNothing(other, s) ||
                    !splitEndResolvesNothing(other, e))
                    return false;
                joined.push_back(other);
            }
            region.expandToInclude(other->getEnvelope());
        }
        for (const TopoArc* dangle : plan.dangles) {
            region.expandToInclude(dangle->getEnvelope());
            own.expandToInclude(dangle->getEnvelope());
        }
        region.expandBy(m_tolerance);
        own.expandBy(m_tolerance);
        // The group whose arcs across the fork crosses: all of them, and no
        // other.
        std::sort(crossed.begin(), crossed.end());
        std::size_t group = m_groups.size();
        if (shared != 0) {
            if (shared != crossed.size())
                return false;
            group = m_lines.at(crossed.front()).group;
            if (m_groups[group].crossed != crossed)
                return false;
        }
        const Corners corners = cornersOf(region);
        for (const TopoArc* found : m_waitingRegions.searchRect(corners.lo, corners.hi)) {
            if (group == m_groups.size() || found != m_groups[group].key)
                return false;
        }
        const Corners ownCorners = cornersOf(own);
        if (group != m_groups.size() && !m_ownRegions.searchRect(ownCorners.lo, ownCorners.hi).empty())
            return false;
        // Each crossing as the clean-up after every fork would split it, on
        // the piece of the arc across that the forks before left.
        std::vector<Crossing> crossings;
        if (m_sharedWait) {
            const std::size_t n = arc->getPointsCount();
            const Point v = arc->getPoint(plan.atEnd ? n - 2 : 1);
            for (const TopoArc* other : crossed) {
                auto line = m_lines.find(other);
                Crossing crossing;
                crossing.line = other;
                // The arc-arc step tests a pair from the arc listed first.
                bool known = false;
                const bool extendedFirst = listedBefore(arc, other, known);
                bool found = false;
                if (line != m_lines.end())
                    found = known && line->second.shareable &&
                            splitOfPiece(line->second.points, &line->second.inserted, v, plan.target, plan.atEnd,
                                         extendedFirst, crossing);
                else
                    found = known && splitOfPiece(other->getLineString()->getPoints(), nullptr, v, plan.target,
                                                  plan.atEnd, extendedFirst, crossing);
                if (!found && shared != 0)
                    return false;
                crossing.found = found;
                crossings.push_back(crossing);
            }
        }
        // The arcs across that the clean-up of the waiting forks is handed
        // split (see placeSharedSplits), or those it splits itself, as the
        // forks that crossed only arcs no other fork did were made: an arc
        // of its own only, and never one of each under one layer and id.
        // Nor two arcs of one layer and id that two waiting forks cross
        // and the clean-up splits itself: the clean-up after each fork
        // listed each split's pieces after the rest of that layer and id in
        // the order the forks were made, while one clean-up of both lists
        // the pieces of the arc later in the list first.
        bool split = m_sharedWait;
        for (const Crossing& crossing : crossings) {
            if (!m_lines.count(crossing.line))
                split = split && crossing.found && mayBeSplit(crossing.line);
        }
        if (!split) {
            if (shared != 0)
                return false;
            for (const TopoArc* other : crossed) {
                if (m_keyStates.count(keyOf(other)))
                    return false;
            }
        }
        if (group == m_groups.size()) {
            m_groups.push_back(ForkGroup{arc, region, crossed});
            m_waitingRegions.insertRect(corners.lo, corners.hi, arc);
        } else {
            ForkGroup& joinedGroup = m_groups[group];
            const Corners before = cornersOf(joinedGroup.region);
            m_waitingRegions.removeRect(before.lo, before.hi, joinedGroup.key);
            joinedGroup.region.expandToInclude(region);
            const Corners after = cornersOf(joinedGroup.region);
            m_waitingRegions.insertRect(after.lo, after.hi, joinedGroup.key);
        }
        m_ownRegions.insertRect(ownCorners.lo, ownCorners.hi, arc);
        const std::size_t place = m_waitingCount++;
        for (const TopoArc* other : crossed) {
            if (m_lines.count(other))
                continue;
            SharedLine made;
            made.group = group;
            made.points = other->getLineString()->getPoints();
            made.inserted.resize(made.points.size());
            made.shareable = split;
            m_lines.emplace(other, std::move(made));
            m_keyStates[keyOf(other)] = split ? KeyState::Split : KeyState::SplitByCleanUp;
        }
        for (const Crossing& crossing : crossings) {
            auto line = m_lines.find(crossing.line);
            if (!split)
                break;
            SharedLine& held = line->second;
            held.inserted[crossing.segment].emplace(crossing.along, crossing.at);
            held.splits.push_back(SharedSplit{place, crossing.from, crossing.to, crossing.at});
            m_forkCrossings[arc].emplace_back(crossing.line, crossing.at);
        }
        m_waiting.insert(arc);
        m_waitingOwn.insert(arc);
        for (const TopoArc* other : crossed)
            m_waiting.insert(other);
        for (const TopoArc* other : joined)
            m_waitingJoined.insert(other);
        for (const TopoArc* dangle : plan.dangles) {
            m_waiting.insert(dangle);
            m_waitingOwn.insert(dangle);
        }
        return true;
    }

    // Hands the clean-up of the first forks of the waiting ones (made
    // already) the splits the clean-ups after each of them would have made
    // of the arcs across them that it is to be handed split (see mayWait):
    // the arcs of one layer and id as those clean-ups left them, in the
    // order they left them among the arcs of that layer and id (the arcs not
    // split first, then each split's pieces in turn, the pieces of the arc
    // later in the list first where one clean-up splits two), which the
    // comparisons with the clean-up after every fork hold to, and the split
    // points as vertices of the forks' extended arcs, where the clean-up's
    // split of a line through the end of another takes that vertex. The
    // arcs across of one layer and id are the last of it in the list and
    // alike but for their lines: they take the lines in that order, and
    // arcs made alike after them the lines left.
    void placeSharedSplits(const std::vector<SkeletonLinesOptimize::ForkPlan>& waiting, std::size_t first)
    {
        std::unordered_map<std::uint64_t, std::vector<const TopoArc*>> keys;
        for (const auto& line : m_lines) {
            if (line.second.shareable)
                keys[keyOf(line.first)].push_back(line.first);
        }
        // A single split is left to the clean-up, which deletes and makes
        // again the nodes at the ends of the arc it splits as the clean-up
        // after that fork did; but not where a first fork crosses arcs of
        // two keys, one of them handed split.
        std::unordered_map<std::uint64_t, std::size_t> splitsOf;
        for (const auto& line : m_lines) {
            for (const SharedSplit& at : line.second.splits)
                splitsOf[keyOf(line.first)] += at.place < first ? 1 : 0;
        }
        std::unordered_set<std::uint64_t> handed;
        for (const auto& key : splitsOf) {
            if (key.second >= 2)
                handed.insert(key.first);
        }
        for (bool grown = !handed.empty(); grown;) {
            grown = false;
            for (std::size_t k = 0; k < first; ++k) {
                auto found = m_forkCrossings.find(waiting[k].arc);
                if (found == m_forkCrossings.end())
                    continue;
                bool hands = false;
                for (const auto& crossing : found->second)
                    hands = hands || handed.count(keyOf(crossing.first));
                for (const auto& crossing : found->second)
                    grown = (hands && handed.insert(keyOf(crossing.first)).second) || grown;
            }
        }
        bool any = false;
        for (auto& key : keys) {
            std::vector<const TopoArc*>& lines = key.second;
            std::sort(lines.begin(), lines.end(), [&](const TopoArc* a, const TopoArc* b) {
                bool known = false;
                return listedBefore(a, b, known);
            });
            // The splits by the first forks, in the forks' order.
            struct Step {
                std::size_t place;
                std::size_t line;
                const SharedSplit* split;
            };
            std::vector<Step> steps;
            for (std::size_t l = 0; l < lines.size(); ++l) {
                for (const SharedSplit& at : m_lines.at(lines[l]).splits) {
                    if (at.place < first)
                        steps.push_back(Step{at.place, l, &at});
                }
            }
            if (!handed.count(key.first))
                continue;
            any = true;
            std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
                return a.place != b.place ? a.place < b.place : a.line > b.line;
            });
            // The arcs of the key in list order as pieces of their lines,
            // those split again dead.
            struct Piece {
                std::size_t line;
                Geometries::GeoVectorT<Point> points;
                bool alive;
            };
            std::vector<Piece> pieces;
            for (std::size_t l = 0; l < lines.size(); ++l)
                pieces.push_back(Piece{l, lines[l]->getLineString()->getPoints(), true});
            for (const Step& step : steps) {
                const Point& a = step.split->from;
                const Point& b = step.split->to;
                // The latest pieces first: the forks mostly follow the arc.
                for (std::size_t k = pieces.size(); k-- > 0;) {
                    if (!pieces[k].alive || pieces[k].line != step.line)
                        continue;
                    const Geometries::GeoVectorT<Point>& piece = pieces[k].points;
                    std::size_t m = 0;
                    while (m + 1 < piece.size() && !(piece[m] == a && piece[m + 1] == b))
                        ++m;
                    if (m + 1 >= piece.size())
                        continue;
                    Geometries::GeoVectorT<Point> head;
                    for (std::size_t q = 0; q <= m; ++q)
                        head.push_back(piece[q]);
                    head.push_back(step.split->at);
                    Geometries::GeoVectorT<Point> tail;
                    tail.push_back(step.split->at);
                    for (std::size_t q = m + 1; q < piece.size(); ++q)
                        tail.push_back(piece[q]);
                    pieces[k].alive = false;
                    pieces.push_back(Piece{step.line, std::move(head), true});
                    pieces.push_back(Piece{step.line, std::move(tail), true});
                    break;
                }
            }
            std::size_t slot = 0;
            for (const Piece& piece : pieces) {
                if (!piece.alive)
                    continue;
                Geometries::LineString* made = Geometries::GeometryFactory::createLineString(piece.points);
                if (slot < lines.size()) {
                    const_cast<TopoArc*>(lines[slot++])->setLineString(made, true);
                    continue;
                }
                TopoArc* arc = m_topology.createArcInPool(made);
                arc->setProperty(lines.front(), true, m_topology.getMemeoryLinkFIDs());
                m_topology.addTopoArc(arc, false, -1, -1);
            }
        }
        if (!any)
            return;
        for (std::size_t k = 0; k < first; ++k) {
            const SkeletonLinesOptimize::ForkPlan& plan = waiting[k];
            auto found = m_forkCrossings.find(plan.arc);
            // Its arcs across are all handed split, or none.
            if (found == m_forkCrossings.end() || !handed.count(keyOf(found->second.front().first)))
                continue;
            Geometries::GeoVectorT<Point> points = plan.arc->getLineString()->getPoints();
            const std::size_t n = points.size();
            // In the line's order from the segment's first vertex.
            const Point from = plan.atEnd ? points[n - 2] : points[0];
            std::vector<Point> at;
            for (const auto& crossing : found->second)
                at.push_back(crossing.second);
            std::sort(at.begin(), at.end(), [&](const Point& a, const Point& b) {
                return squaredDistance(from, a) < squaredDistance(from, b);
            });
            std::size_t into = plan.atEnd ? n - 1 : 1;
            for (const Point& point : at)
                points.insert(points.begin() + static_cast<std::ptrdiff_t>(into++), point);
            plan.arc->setLineString(Geometries::GeometryFactory::createLineString(points), true);
        }
    }

    // Whether the fork of the plan, made now while other forks wait, leaves
    // its clean-up nothing to do and nothing a waiting fork's reads: its new
    // end segment is clear of everything but its own node and dangles (what
    // the check after the move reads is a part of that) and away from every
    // waiting fork's region.
    bool staysCleanBesideWaiting(const SkeletonLinesOptimize::ForkPlan& plan, const TopoNode* fork)
    {
        TopoArc* arc = plan.arc;
        if (!arc || arc->getPointsCount() < 2 || !isClearAround(arc, plan.atEnd, plan.target, fork, &plan.dangles,
                                                                nullptr))
            return false;
        const Geometries::Envelope box = segmentBox(arc, plan.atEnd, plan.target);
        const Corners corners = cornersOf(box);
        return m_waitingRegions.searchRect(corners.lo, corners.hi).empty();
    }

    // Whether the fork test at the node could read what a waiting fork or
    // its clean-up changes: the test reads the node's spokes, their lines,
    // the spoke counts at their ends and the triangulation, and a waiting
    // fork changes only its own arcs and the spoke count at its fork node,
    // all of whose spokes are its own arcs.
    bool nearWaiting(const TopoNode* node) const
    {
        if (m_waiting.empty())
            return false;
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke || m_waiting.count(spoke))
                return true;
        }
        return false;
    }

    // Whether the fork test at the node, some of whose spokes are joined
    // arcs a waiting fork crosses and none other of a waiting fork, resolves
    // nothing once those arcs are split, as the scan after the clean-up of
    // every fork would have found it: their pieces at the node are no
    // dangles, and fewer than two of its other spokes are. The node's other
    // spokes are read as they are now, since what changed them since the
    // fork began to wait (a fork made beside it, whose far node this is)
    // brings the scan back here.
    bool resolvesNothingOnceSplit(const TopoNode* node) const
    {
        if (m_waitingJoined.empty())
            return false;
        bool joined = false;
        std::size_t dangles = 0;
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke)
                return false;
            if (m_waitingJoined.count(spoke)) {
                joined = true;
                continue;
            }
            if (m_waiting.count(spoke))
                return false;
            if (isDangle(spoke))
                ++dangles;
        }
        return joined && dangles < 2;
    }

    // Lets the forks crossing joined arcs wait (off: only those crossing
    // arcs free at both ends wait).
    void setJoinedWait(bool value) { m_joinedWait = value; }
    // Lets a fork wait that crosses the arcs a group of waiting forks
    // crosses (off: no fork crosses an arc a waiting one crosses).
    void setSharedWait(bool value) { m_sharedWait = value; }
    // The list the scan runs over and the places of its arcs.
    void setPositions(const std::unordered_map<const TopoArc*, std::size_t>* positions,
                      const SkeletonLinesOptimize::ArcList* listed)
    {
        m_positions = positions;
        m_listed = listed;
        m_keyed.clear();
        // The list's places by layer and id, taken while every arc on it is
        // still held: the forks made during the scan delete arcs it lists.
        if (m_sharedWait && listed) {
            m_keyed.reserve(listed->size());
            for (std::size_t k = 0; k < listed->size(); ++k) {
                if ((*listed)[k])
                    m_keyed.emplace_back(keyOf((*listed)[k]), k);
            }
            std::sort(m_keyed.begin(), m_keyed.end());
        }
    }

private:
    // A crossing of a fork's new end segment with an arc across: the
    // segment of the arc's piece it lies on and the point the clean-up
    // splits both at.
    struct Crossing {
        const TopoArc* line = nullptr;
        // The arc's own segment, the place along it, and the piece's.
        std::size_t segment = 0;
        double along = 0.0;
        Point from;
        Point to;
        Point at;
        bool found = false;
    };
    struct SharedSplit {
        std::size_t place;
        Point from;
        Point to;
        Point at;
    };
    // An arc across waiting forks: its points, the split points of the
    // forks so far on each of its segments (the pieces of the clean-ups
    // after each fork end there), and those splits in the forks' order with
    // the piece's segment each split. Shareable where the first fork's split
    // was found so and the arc may be handed split: a later fork crosses it
    // only then.
    struct SharedLine {
        std::size_t group = 0;
        Geometries::GeoVectorT<Point> points;
        // The split points on each of its own segments, by their place
        // along it.
        std::vector<std::map<double, Point>> inserted;
        bool shareable = false;
        std::vector<SharedSplit> splits;
    };
    // Waiting forks that cross the same arcs, and no other, under one
    // region: the first fork's extended arc keys it in the region index.
    struct ForkGroup {
        const TopoArc* key;
        Geometries::Envelope region;
        std::vector<const TopoArc*> crossed;
    };

    static double squaredDistance(const Point& a, const Point& b)
    {
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        return dx * dx + dy * dy;
    }

    // The one segment of the arc's piece that the segment v-p crosses, and
    // the point the clean-up splits both at: the arc-arc step tests a pair
    // from the segment of the arc earlier in the list, and the two orders
    // may differ in the last place. The pieces' segments are the arc's own
    // between the split points on them so far (none given: none). False
    // where it meets two, or where the split leaves a piece of the arc
    // across that holdsShortArc would count.
    bool splitOfPiece(const Geometries::GeoVectorT<Point>& points, const std::vector<std::map<double, Point>>* inserted,
                      const Point& v, const Point& p, bool atEnd, bool extendedFirst, Crossing& crossing) const
    {
        // The new end segment in its line's order.
        const Point& s0 = atEnd ? v : p;
        const Point& s1 = atEnd ? p : v;
        const double least = kShortArcTolerances * m_tolerance;
        bool found = false;
        auto test = [&](std::size_t k, double along, const Point& a, const Point& b) {
            Point at;
            const bool meets = extendedFirst ? m_topology.crossingSplitPoint(s0, s1, a, b, at)
                                             : m_topology.crossingSplitPoint(a, b, s0, s1, at);
            if (!meets)
                return true;
            if (found)
                return false;
            // An arc across listed before the extended arc may have left
            // its place for the list's end in a clean-up after an earlier
            // fork that the clean-up of waiting forks did not make so: where
            // the order changes the point, such a crossing is not taken.
            Point other;
            if (!extendedFirst && !(m_topology.crossingSplitPoint(s0, s1, a, b, other) && other == at))
                return false;
            for (const Point* end : {&a, &b, &s0, &s1}) {
                if (std::sqrt(squaredDistance(at, *end)) <= least)
                    return false;
            }
            found = true;
            crossing.segment = k;
            crossing.along = along;
            crossing.from = a;
            crossing.to = b;
            crossing.at = at;
            return true;
        };
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const Point& a = points[k];
            const Point& b = points[k + 1];
            if (std::max(a.getX(), b.getX()) < std::min(s0.getX(), s1.getX()) ||
                std::min(a.getX(), b.getX()) > std::max(s0.getX(), s1.getX()) ||
                std::max(a.getY(), b.getY()) < std::min(s0.getY(), s1.getY()) ||
                std::min(a.getY(), b.getY()) > std::max(s0.getY(), s1.getY()))
                continue;
            // Where the lines meet along a-b, and the pieces of a-b round
            // that place: the split points lie along it in order.
            const double dx = b.getX() - a.getX();
            const double dy = b.getY() - a.getY();
            const double ex = s1.getX() - s0.getX();
            const double ey = s1.getY() - s0.getY();
            const double denominator = dx * ey - dy * ex;
            const double along = denominator != 0.0
                                     ? ((s0.getX() - a.getX()) * ey - (s0.getY() - a.getY()) * ex) / denominator
                                     : 0.5;
            const std::map<double, Point>* splits = inserted ? &(*inserted)[k] : nullptr;
            if (!splits || splits->empty()) {
                if (!test(k, along, a, b))
                    return false;
                continue;
            }
            // The piece holding the place and its neighbours on either side.
            const auto next = splits->lower_bound(along);
            if (next != splits->begin()) {
                const auto before = std::prev(next);
                if (!test(k, along, before == splits->begin() ? a : std::prev(before)->second, before->second))
                    return false;
            }
            if (!test(k, along, next == splits->begin() ? a : std::prev(next)->second,
                      next == splits->end() ? b : next->second))
                return false;
            if (next != splits->end()) {
                const auto after = std::next(next);
                if (!test(k, along, next->second, after == splits->end() ? b : after->second))
                    return false;
            }
        }
        return found;
    }

    // Whether the first arc comes before the second in the list the scan
    // began on.
    bool listedBefore(const TopoArc* first, const TopoArc* second, bool& known) const
    {
        known = false;
        if (!m_positions)
            return false;
        auto a = m_positions->find(first);
        auto b = m_positions->find(second);
        known = a != m_positions->end() && b != m_positions->end();
        return known && a->second < b->second;
    }

    enum class KeyState { Split, SplitByCleanUp };

    static std::uint64_t keyOf(const TopoArc* arc)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(arc->getLayerID())) << 32) |
               static_cast<std::uint32_t>(arc->getID());
    }

    // Whether an arc across, crossed for the first time, may be handed to
    // the clean-up split: every arc of its layer and id after it in the list
    // is so already, none of them split by the clean-up itself, and it is
    // alike them but for its line.
    bool mayBeSplit(const TopoArc* line) const
    {
        if (!m_listed || !m_positions)
            return false;
        const std::uint64_t key = keyOf(line);
        auto state = m_keyStates.find(key);
        if (state != m_keyStates.end() && state->second == KeyState::SplitByCleanUp)
            return false;
        auto place = m_positions->find(line);
        if (place == m_positions->end())
            return false;
        const auto end = std::upper_bound(m_keyed.begin(), m_keyed.end(),
                                          std::make_pair(key, std::numeric_limits<std::size_t>::max()));
        for (auto after = std::upper_bound(m_keyed.begin(), m_keyed.end(), std::make_pair(key, place->second));
             after != end; ++after) {
            const TopoArc* other = (*m_listed)[after->second];
            auto held = m_lines.find(other);
            if (held == m_lines.end() || !held->second.shareable || m_waitingOwn.count(other) ||
                !alikeButLine(line, other))
                return false;
        }
        return true;
    }

    static bool alikeButLine(const TopoArc* a, const TopoArc* b)
    {
        const auto same = [](const Algorithm::AlgorithmVectorT<int>& x, const Algorithm::AlgorithmVectorT<int>& y) {
            return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
        };
        return a->getNameID() == b->getNameID() && a->getAttribute() == b->getAttribute() &&
               a->getFlag() == b->getFlag() && same(a->getCommonFIDs(), b->getCommonFIDs()) &&
               same(a->getLinkFIDs(), b->getLinkFIDs()) && same(a->getSharedNameIDs(), b->getSharedNameIDs());
    }

    static bool isDangle(const TopoArc* arc)
    {
        const std::size_t s = spokeCount(arc->getStartNode());
        const std::size_t e = spokeCount(arc->getEndNode());
        return (s == 1 && e == 3) || (s == 3 && e == 1);
    }

    // Whether the fork test at the end of a crossed arc resolves nothing
    // once the arc is split (see mayWait): a free end, an end of four spokes
    // or more, or of three with fewer than two dangles besides the arc.
    bool splitEndResolvesNothing(const TopoArc* crossed, const TopoNode* end) const
    {
        const std::size_t spokes = spokeCount(end);
        if (spokes == 1 || spokes >= 4)
            return true;
        if (spokes != 3)
            return false;
        std::size_t dangles = 0;
        for (const TopoArc* spoke : end->getArcSpokes()) {
            if (!spoke)
                return false;
            if (spoke != crossed && isDangle(spoke))
                ++dangles;
        }
        return dangles < 2;
    }

    Geometries::Envelope segmentBox(const TopoArc* arc, bool atEnd, const Point& p) const
    {
        const std::size_t n = arc->getPointsCount();
        const Point v = arc->getPoint(atEnd ? n - 2 : 1);
        Geometries::Envelope box(std::min(p.getX(), v.getX()), std::min(p.getY(), v.getY()),
                                 std::max(p.getX(), v.getX()), std::max(p.getY(), v.getY()));
        box.expandBy(m_tolerance);
        return box;
    }

    // Whether a split of the segment v-p or of the other arc where they
    // cross leaves a piece holdsShortArc would count.
    bool leavesShortPiece(const TopoArc* arc, bool atEnd, const Point& p, const TopoArc* other) const
    {
        const std::size_t n = arc->getPointsCount();
        const Point v = arc->getPoint(atEnd ? n - 2 : 1);
        const double least = kShortArcTolerances * m_tolerance;
        const std::size_t count = other->getPointsCount();
        for (std::size_t k = 0; k + 1 < count; ++k) {
            const Point& a = other->getPoint(k);
            const Point& b = other->getPoint(k + 1);
            Point hit;
            if (GeometryAlgorithm::cacIntersectPoint(v, p, a, b, hit, GeometryAlgorithm::GeoALG_ZERO) == 0)
                continue;
            for (const Point* end : {&v, &p, &a, &b}) {
                if (std::hypot(hit.getX() - end->getX(), hit.getY() - end->getY()) <= least)
                    return true;
            }
        }
        return false;
    }

    // The arcs listed in the topology's index or among the moved ones whose
    // boxes meet the box.
    std::vector<TopoArc*> arcsAround(const Geometries::Envelope& box)
    {
        const Corners corners = cornersOf(box);
        std::vector<TopoArc*> near;
        m_topology.searchTopoArcs(box, near);
        m_movedArcs.searchRect(corners.lo, corners.hi, near);
        return near;
    }

    // Whether the arc's end segment v-p with its end at p meets an arc other
    // than itself and the skipped ones: most forks cross nothing, and are
    // told so before the full check.
    bool meetsOtherArc(const TopoArc* arc, bool atEnd, const Point& p, const SkeletonLinesOptimize::ArcList& skipped)
    {
        const std::size_t n = arc->getPointsCount();
        const Point v = arc->getPoint(atEnd ? n - 2 : 1);
        const Geometries::Envelope box = segmentBox(arc, atEnd, p);
        const std::vector<TopoArc*> near = arcsAround(box);
        for (const TopoArc* other : near) {
            if (other == arc || std::find(skipped.begin(), skipped.end(), other) != skipped.end())
                continue;
            const std::size_t count = other->getPointsCount();
            for (std::size_t k = 0; k + 1 < count; ++k) {
                Point hit;
                if (GeometryAlgorithm::cacIntersectPoint(v, p, other->getPoint(k), other->getPoint(k + 1), hit,
                                                         GeometryAlgorithm::GeoALG_ZERO) != 0)
                    return true;
            }
        }
        return false;
    }

    // The arc's end segment v-p with its end at p: clear of every other arc
    // and node but the end's own node, the skipped arcs and, when crossed is
    // given, arcs it crosses in one point away from their vertices, which
    // are listed there.
    bool isClearAround(TopoArc* arc, bool atEnd, const Point& p, const TopoNode* node,
                       const SkeletonLinesOptimize::ArcList* skipped, std::vector<const TopoArc*>* crossed)
    {
        const std::size_t n = arc->getPointsCount();
        const Point v = arc->getPoint(atEnd ? n - 2 : 1);
        if (p == v)
            return false;
        if (n >= 3) {
            const Point& before = arc->getPoint(atEnd ? n - 3 : 2);
            if (segmentPointDistance(before, p, v) <= m_tolerance && !runsStraightOn(before, v, p))
                return false;
        }
        const Geometries::Envelope box = segmentBox(arc, atEnd, p);
        const std::vector<TopoArc*> near = arcsAround(box);
        for (const TopoArc* other : near) {
            if (skipped && std::find(skipped->begin(), skipped->end(), other) != skipped->end())
                continue;
            if (!isClearOf(other, arc, p, v, n == 2, atEnd, box, crossed))
                return false;
        }
        std::vector<TopoNode*> nodes;
        for (TopoNode* found : m_topology.searchTopoNodes(box))
            nodes.push_back(found);
        const Corners corners = cornersOf(box);
        m_movedNodes.searchRect(corners.lo, corners.hi, nodes);
        for (const TopoNode* other : nodes) {
            if (other != node && segmentPointDistance(v, p, other->getPoint()) <= m_tolerance &&
                !(n == 2 && other->getPoint() == v))
                return false;
        }
        return true;
    }

    // The line goes on through v without turning back, both segments far
    // longer than the tolerances: the redundancy step merges only vertices
    // within its tolerance of a neighbour, and the self-intersection step
    // splits a line at a vertex only where it turns back there or where a
    // segment's far end comes within its tolerance of the other segment's
    // box and line. Sixteen tolerances keep both far ends out of that box
    // along any direction and keep v's offset from straight below eight
    // degrees.
    bool runsStraightOn(const Point& before, const Point& v, const Point& p) const
    {
        const double inX = v.getX() - before.getX();
        const double inY = v.getY() - before.getY();
        const double outX = p.getX() - v.getX();
        const double outY = p.getY() - v.getY();
        return inX * outX + inY * outY > 0.0 && std::hypot(inX, inY) > m_straightOnLeast &&
               std::hypot(outX, outY) > m_straightOnLeast;
    }

    static constexpr double kStraightOnTolerances = 16.0;
    static constexpr double kShortArcTolerances = 16.0;

    bool isClearOf(const TopoArc* other, const TopoArc* arc, const Point& p, const Point& v, bool twoVertices,
                   bool atEnd, const Geometries::Envelope& box, std::vector<const TopoArc*>* crossed) const
    {
        const std::size_t count = other->getPointsCount();
        for (std::size_t k = 0; k + 1 < count; ++k) {
            const Point& a = other->getPoint(k);
            const Point& b = other->getPoint(k + 1);
            if (std::max(a.getX(), b.getX()) < box.getMinX() || std::min(a.getX(), b.getX()) > box.getMaxX() ||
                std::max(a.getY(), b.getY()) < box.getMinY() || std::min(a.getY(), b.getY()) > box.getMaxY())
                continue;
            const bool own = other == arc;
            // The moved segment itself, and the arc's segment ending at v.
            const std::size_t last = count - 2;
            if (own && k == (atEnd ? last : 0))
                continue;
            const bool adjacent = own && k == (atEnd ? last - 1 : 1) && count >= 3;
            const bool sharesV = adjacent || (twoVertices && !own && (a == v || b == v));
            if (sharesV) {
                const Point& far = a == v ? b : a;
                if (segmentPointDistance(v, p, far) <= m_tolerance || segmentPointDistance(a, b, p) <= m_tolerance)
                    return false;
                continue;
            }
            if (segmentPointDistance(v, p, a) <= m_tolerance || segmentPointDistance(v, p, b) <= m_tolerance ||
                segmentPointDistance(a, b, v) <= m_tolerance || segmentPointDistance(a, b, p) <= m_tolerance)
                return false;
            Point hit;
            const int meets = GeometryAlgorithm::cacIntersectPoint(v, p, a, b, hit, GeometryAlgorithm::GeoALG_ZERO);
            if (meets == 0)
                continue;
            if (meets != 1 || !crossed || own)
                return false;
            if (std::find(crossed->begin(), crossed->end(), other) == crossed->end())
                crossed->push_back(other);
        }
        return true;
    }

    Algorithm::Topology& m_topology;
    double m_tolerance;
    double m_straightOnLeast;
    Algorithm::RTree<TopoArc*, double, 2, double, 8, 4> m_movedArcs;
    Algorithm::RTree<TopoNode*, double, 2, double, 8, 4> m_movedNodes;
    std::unordered_set<const TopoArc*> m_moved;
    // The waiting forks' regions, and their extended, crossed and dangling
    // arcs.
    Algorithm::RTree<const TopoArc*, double, 2, double, 8, 4> m_waitingRegions;
    std::unordered_set<const TopoArc*> m_waiting;
    // The crossed arcs among them joined at an end.
    std::unordered_set<const TopoArc*> m_waitingJoined;
    bool m_joinedWait = true;
    // The waiting forks' own arcs (extended and dangling) and segment
    // regions, their groups, the arcs across them and the crossings of each
    // fork, by arc across.
    std::unordered_set<const TopoArc*> m_waitingOwn;
    Algorithm::RTree<const TopoArc*, double, 2, double, 8, 4> m_ownRegions;
    std::vector<ForkGroup> m_groups;
    std::unordered_map<const TopoArc*, SharedLine> m_lines;
    std::unordered_map<const TopoArc*, std::vector<std::pair<const TopoArc*, Point>>> m_forkCrossings;
    std::size_t m_waitingCount = 0;
    bool m_sharedWait = true;
    const std::unordered_map<const TopoArc*, std::size_t>* m_positions = nullptr;
    const SkeletonLinesOptimize::ArcList* m_listed = nullptr;
    std::vector<std::pair<std::uint64_t, std::size_t>> m_keyed;
    std::unordered_map<std::uint64_t, KeyState> m_keyStates;
};

} // namespace

TriTopoPolygon* getPointTriangle(const Point& point, const Algorithm::DelaunayTopology* triangulation, bool endOnly)
{
    if (!triangulation)
        return nullptr;
    for (TriTopoPolygon* t : triangulation->getTriTopoPolygons(point.getEnvelope())) {
        if (!t || !t->getFlag())
            continue;
        if (endOnly && t->getFlagedNeighborPolygonSize(true) != 1)
            continue;
        if (pointTouchesTriangle(point, t))
            return t;
    }
    return nullptr;
}

double SkeletonLinesOptimize::burrDangleLength(const TopoArc* arc) const
{
    return cacDangleArcLength(arc, m_dangleLengthMinus, m_delaunayTopology, m_fuzzyTolerance, false);
}

bool SkeletonLinesOptimize::dangleMeetsOutline(const TopoArc* arc) const
{
    return m_preparedOutlineBuffer && GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedOutlineBuffer,
                                                                                            arc->getEnvelope());
}

void SkeletonLinesOptimize::deleteArc(TopoArc* arc)
{
    m_topology->updateDeleteArc(arc, true);
}

void SkeletonLinesOptimize::deleteArcs(ArcList& arcs)
{
    ArcList kept = m_restrictPoints.empty() ? arcs : getNoAttributeArcs(arcs);
    if (!kept.empty())
        m_topology->updateDeleteArc(kept, true);
}

void SkeletonLinesOptimize::dealBurr()
{
    if (!m_topology)
        return;
    // Single removals one after another: the topology's lists are closed up
    // once, not after every removal.
    Algorithm::Topology::ListEditScope edits(m_topology);
    removeForkBurrs();
    // Every round deletes at least one arc, so the topology's arc count
    // bounds the rounds.
    std::size_t rounds = m_topology->getTopoArcsSize() + 1;
    while (rounds-- > 0 && removeJunctionBurrs()) {
    }
}

// Stage 1 cleans the whole topology after every fork it resolves and scans
// again from the first arc. The clean-up of one fork only has work where the
// extended end moved; when nothing lies there (no arc, node or vertex of the
// arc itself within the tolerances of the new end segment), that clean-up
// changes nothing, the arcs before the fork stay as they were, and the scan
// goes on where it was, the clean-up deferred to the end. Only the fork's far
// node can make an earlier arc a fork: its spokes are looked at again first.
//
// A fork whose new end segment crosses free arcs and nothing else waits,
// not made yet, while the scan goes on (see BurrForkCleanCheck::mayWait):
// the clean-up after it splits only arcs no fork test reads. So does one
// crossing arcs joined to the network at ends where the fork test, once
// they are split, resolves nothing; a node the scan meets whose test reads
// such an arc is passed over while that holds. A clean fork away from the
// waiting ones is made as before. The waiting forks are made when the scan
// ends or meets a fork of another kind, or one whose test reads their arcs;
// then the clean-ups go as they went one fork at a time.
// Each clean-up numbers the nodes afresh in the arc list's order and adds
// the nodes of its own splits at the end, so all the waiting forks but the
// last are made and cleaned together, and the last alone after them; after
// a clean fork made since the last waiting one, whose clean-up split
// nothing, all are made together and the nodes numbered afresh once more.
// Several forks crossing one arc wait together too: the clean-up after
// each took its split point from the piece of that arc the splits before
// left, and listed each split's pieces after the rest of that arc's. Their
// clean-up together is handed that arc already split so, and each split
// point as a vertex of the extended arc.
void SkeletonLinesOptimize::removeForkBurrs()
{
    const double limit = kForkDangleRate * m_tShapeLength;
    // A resolved fork removes two arcs, so the arc count bounds the forks.
    std::size_t forks = m_topology->getTopoArcsSize() + 1;
    BurrForkCleanCheck check(*m_topology);
    check.setJoinedWait(!m_forkBurrsJoinedCrossingsCleanEach);
    // Under a near-miss distance of the arc-arc step crossingSplitPoint
    // gives the node the crossing's feet on both lines join, and no point
    // where they may not join or an end comes near: such a fork is cleaned
    // up at once.
    check.setSharedWait(!m_forkBurrsSharedCrossingsCleanEach);
    bool cleaned = false;
    bool restart = true;
    std::vector<ForkPlan> waiting;
    // A clean fork made after the last waiting one: the clean-ups after
    // every fork would have ended on one that split nothing and numbered
    // every node afresh.
    bool madeSinceWaiting = false;
    auto makeWaiting = [&]() {
        if (madeSinceWaiting) {
            for (const ForkPlan& plan : waiting)
                applyFork(plan);
            check.placeSharedSplits(waiting, waiting.size());
            cleanForkBurrs();
        } else {
            for (std::size_t k = 0; k + 1 < waiting.size(); ++k)
                applyFork(waiting[k]);
            if (waiting.size() > 1) {
                check.placeSharedSplits(waiting, waiting.size() - 1);
                cleanForkBurrs();
            }
            applyFork(waiting.back());
        }
        cleanForkBurrs();
        waiting.clear();
        madeSinceWaiting = false;
        check.clear();
        cleaned = !check.holdsShortArc();
    };
    while (restart && forks > 0) {
        restart = false;
        bool pending = false;
        const ArcList snapshot = m_topology->getTopoArcs();
        std::unordered_map<const TopoArc*, std::size_t> position;
        for (std::size_t i = 0; i < snapshot.size(); ++i)
            position[snapshot[i]] = i;
        check.setPositions(&position, &snapshot);
        std::unordered_set<const TopoArc*> removed;
        std::size_t i = 0;
        while (i < snapshot.size()) {
            TopoArc* arc = snapshot[i];
            TopoNode* fork = removed.count(arc) ? nullptr : forkNodeOf(arc);
            if (!fork) {
                ++i;
                continue;
            }
            if (!waiting.empty() && check.nearWaiting(fork)) {
                if (check.resolvesNothingOnceSplit(fork)) {
                    ++i;
                    continue;
                }
                makeWaiting();
                pending = false;
                restart = true;
                break;
            }
            ForkPlan plan;
            if (!planFork(fork, limit, plan)) {
                ++i;
                continue;
            }
            std::vector<TopoArc*> spokes(fork->getArcSpokes().begin(), fork->getArcSpokes().end());
            if (cleaned && forks > 1 && !m_forkBurrsCleanEveryFork && check.mayWait(plan, fork)) {
                --forks;
                for (TopoArc* spoke : spokes) {
                    if (spoke != plan.arc)
                        removed.insert(spoke);
                }
                waiting.push_back(plan);
                madeSinceWaiting = false;
                ++i;
                continue;
            }
            const bool beside = !waiting.empty();
            if (beside && !(cleaned && forks > 1 && !m_forkBurrsCleanEveryFork &&
                            check.staysCleanBesideWaiting(plan, fork))) {
                // Found again by the scan after the waiting forks' clean-ups.
                makeWaiting();
                pending = false;
                restart = true;
                break;
            }
            --forks;
            applyFork(plan);
            TopoArc* extended = plan.arc;
            const bool atEnd = plan.atEnd;
            for (TopoArc* spoke : spokes) {
                if (spoke != extended)
                    removed.insert(spoke);
            }
            if (!cleaned || forks == 0 || m_forkBurrsCleanEveryFork || !check.staysClean(extended, atEnd)) {
                pending = false;
                if (!waiting.empty()) {
                    // Not met: the check before the move reads all the
                    // check after it does.
                    makeWaiting();
                } else {
                    check.clear();
                    cleanForkBurrs();
                    cleaned = !check.holdsShortArc();
                }
                restart = true;
                break;
            }
            pending = true;
            madeSinceWaiting = beside;
            // The far node of the extended arc is the one node whose fork
            // test the change can turn: its earliest spoke before the scan's
            // place is scanned again.
            const TopoNode* far = atEnd ? extended->getStartNode() : extended->getEndNode();
            std::size_t next = i;
            if (far) {
                for (const TopoArc* spoke : far->getArcSpokes()) {
                    auto found = position.find(spoke);
                    if (found != position.end() && !removed.count(spoke))
                        next = std::min(next, found->second);
                }
            }
            i = next;
        }
        if (!waiting.empty()) {
            makeWaiting();
            restart = true;
        } else if (pending) {
            check.clear();
            cleanForkBurrs();
            cleaned = !check.holdsShortArc();
            restart = true;
        }
    }
}

void SkeletonLinesOptimize::cleanForkBurrs()
{
    m_topology->normalize();
    m_topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
}

bool SkeletonLinesOptimize::removeCrossNodeBurr(TopoNode* node, double limit)
{
    TopoArc* extended = nullptr;
    bool atEnd = false;
    return resolveFork(node, limit, extended, atEnd);
}

bool SkeletonLinesOptimize::resolveFork(TopoNode* node, double limit, TopoArc*& extended, bool& atEnd)
{
    ForkPlan plan;
    if (!planFork(node, limit, plan))
        return false;
    applyFork(plan);
    extended = plan.arc;
    atEnd = plan.atEnd;
    return true;
}

bool SkeletonLinesOptimize::planFork(TopoNode* node, double limit, ForkPlan& plan)
{
    if (!node)
        return false;
    std::vector<BurrForkRecord> records;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (!spoke || spoke->getAttribute() != 0)
            continue;
        const std::size_t s = spokeCount(spoke->getStartNode());
        const std::size_t e = spokeCount(spoke->getEndNode());
        const bool dangle = (s == 1 && e == 3) || (s == 3 && e == 1);
        records.push_back(BurrForkRecord{spoke, spoke->getEndNode() == node, dangle, burrDangleLength(spoke)});
    }
    if (records.size() != 3)
        return false;
    std::stable_sort(records.begin(), records.end(),
                     [](const BurrForkRecord& a, const BurrForkRecord& b) { return a.length < b.length; });
    if (!(records[1].length <= limit && records[2].length >= limit && records[0].dangle && records[1].dangle))
        return false;
    plan.dangles.clear();
    plan.dangles.push_back(records[0].arc);
    plan.dangles.push_back(records[1].arc);
    if (!cacExtendPoint(records[2].arc, records[2].atEnd, plan.target, m_delaunayTopology, plan.dangles))
        return false;
    plan.arc = records[2].arc;
    plan.atEnd = records[2].atEnd;
    return true;
}

void SkeletonLinesOptimize::applyFork(const ForkPlan& plan)
{
    moveExtendPoint(plan.arc, plan.atEnd, plan.dangles, plan.target);
}

bool SkeletonLinesOptimize::cacExtendPoint(TopoArc* arc, bool atEnd, Point& out,
                                           const Algorithm::DelaunayTopology* triangulation, const ArcList& dangles)
{
    if (!triangulation || !arc || arc->getPointsCount() < 2)
        return false;
    const std::size_t n = arc->getPointsCount();
    const Point end = atEnd ? arc->getEndPoint() : arc->getStartPoint();
    const Point next = arc->getPoint(atEnd ? n - 2 : 1);

    const TriTopoPolygon* triangle = nullptr;
    for (const TriTopoPolygon* t : triangulation->getTriTopoPolygons(end.getEnvelope())) {
        if (t && t->getFlag() && t->isInteriorPoint(end))
            triangle = t;
    }
    if (!triangle || triangle->getNodesSize() != 3)
        return false;

    // The corner straight ahead of the arc.
    double best = -1.0;
    for (unsigned long long i = 0; i < 3; ++i) {
        const Point& corner = triangle->getNode(i)->getPoint();
        const double angle = angleAt(end, next, corner);
        if (angle > best) {
            best = angle;
            out = corner;
        }
    }

    {
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(&out);
        bool onDangle = false;
        for (const TopoArc* dangle : dangles) {
            const Geometries::LineString* line = dangle ? dangle->getLineString() : nullptr;
            if (line && (GeosBridge::GeometryPreparedAlgo::preparedtouches(prepared, line) ||
                         GeosBridge::GeometryPreparedAlgo::preparedwithin(prepared, line))) {
                onDangle = true;
                break;
            }
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        if (onDangle)
            return true;
    }

    // The extension line runs from B through A.
    const Point a = n >= 3 ? next : end;
    const Point b = n >= 3 ? arc->getPoint(atEnd ? n - 3 : 2) : next;
    if (n >= 3) {
        const double delta = GeometryAlgorithm::cacAngle(out, a, a, b, GeometryAlgorithm::GeoALG_ZERO);
        const double d1 = GeometryAlgorithm::cacPtDist(a, b, true);
        const double d2 = GeometryAlgorithm::cacPtDist(a, out, true);
        const bool near = d2 < kNearCornerLengths * m_tShapeLength;
        const bool ahead = delta <= kStraightAheadRate * m_angleEpsilon;
        // d1 / d2 > 5, without dividing by a corner at A itself.
        if (d1 > kLongEndSegmentRatio * d2) {
            if (near && ahead)
                return true;
        } else if (near && (ahead || std::fabs(delta - piValue() / 2) < m_angleEpsilon)) {
            return true;
        }
    }

    std::vector<Point> tips;
    for (const TopoArc* dangle : dangles) {
        if (dangle && dangle->getPointsCount() >= 2)
            tips.push_back(dangle->getEndPoint() == end ? dangle->getStartPoint() : dangle->getEndPoint());
    }
    EdgeSegmentList edges;
    getEdgeSegment(out, triangulation, edges);
    for (const Point& tip : tips)
        getEdgeSegment(tip, triangulation, edges);
    Point hit;
    if (extensionHitBeyond(b, a, edges, hit))
        out = hit;

    edges.clear();
    for (const Point& tip : tips) {
        const TriTopoPolygon* t = getPointTriangle(tip, triangulation, false);
        if (!t)
            continue;
        for (unsigned long long i = 0; i < t->getNodesSize(); ++i)
            getEdgeSegment(t->getNode(i)->getPoint(), triangulation, edges);
    }
    if (extensionHitBeyond(b, a, edges, hit))
        out = hit;
    return true;
}

void SkeletonLinesOptimize::moveExtendPoint(TopoArc* arc, bool atEnd, const ArcList& dangles, Point point)
{
    if (!arc)
        return;
    TopoNode* node = atEnd ? arc->getEndNode() : arc->getStartNode();
    if (node)
        node->setPoint(point);
    if (atEnd)
        arc->setEndPoint(point);
    else
        arc->setStartPoint(point);
    ArcList removed = m_restrictPoints.empty() ? dangles : getNoAttributeArcs(dangles);
    if (removed.empty())
        return;
    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(removed, false);
    m_topology->updateArcPostProcess(info);
}

void SkeletonLinesOptimize::getEdgeSegment(const Point& point, const Algorithm::DelaunayTopology* triangulation,
                                           EdgeSegmentList& edges) const
{
    if (!triangulation)
        return;
    for (const TriTopoPolygon* t : triangulation->getTriTopoPolygons(point.getEnvelope())) {
        if (!t || !t->getFlag() || !pointTouchesTriangle(point, t))
            continue;
        const Point& c0 = t->getNode(0)->getPoint();
        const Point& c1 = t->getNode(1)->getPoint();
        const Point& c2 = t->getNode(2)->getPoint();
        const Point* pairs[3][2] = {{&c0, &c1}, {&c0, &c2}, {&c1, &c2}};
        for (const auto& pair : pairs) {
            if (isEdgeSegment(*pair[0], *pair[1], t, triangulation))
                edges.emplace_back(*pair[0], *pair[1]);
        }
    }
}

bool SkeletonLinesOptimize::isEdgeSegment(const Point& p, const Point& q, const TriTopoPolygon* triangle,
                                          const Algorithm::DelaunayTopology* triangulation) const
{
    if (!triangulation)
        return false;
    for (const TriTopoPolygon* t : triangulation->getTriTopoPolygons(p.getEnvelope())) {
        if (t && t != triangle && t->getFlag() && t->containPoint(p) && t->containPoint(q))
            return false;
    }
    return true;
}

SkeletonLinesOptimize::BurrPlan SkeletonLinesOptimize::planJunctionBurrs(TopoNode* node, bool weighContinuation,
                                                                          ArcList& removal) const
{
    const double t = m_tShapeLength;
    SkeletonArcLengthList dangles;
    std::vector<std::pair<TopoArc*, const TopoNode*>> others;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (!spoke)
            continue;
        if (!isDangleAt(spoke, node))
            others.emplace_back(spoke, spokeFarNode(spoke, node));
        else if (spoke->getAttribute() == 0)
            dangles.emplace_back(spoke, burrDangleLength(spoke));
    }
    if (dangles.empty())
        return BurrPlan::Nothing;
    std::stable_sort(dangles.begin(), dangles.end(),
                     [](const SkeletonArcLength& a, const SkeletonArcLength& b) { return a.second < b.second; });
    const std::size_t k = dangles.size();
    if (!(dangles[0].second < t))
        return BurrPlan::Nothing;

    if (m_outlineBufferGeometry) {
        bool meets = false;
        for (const SkeletonArcLength& dangle : dangles) {
            if (dangle.second < t && dangleMeetsOutline(dangle.first)) {
                meets = true;
                break;
            }
        }
        if (meets && k == 1)
            return BurrPlan::Nothing;
        if (meets && k == 2) {
            // A dangle reaching the outline protects the other only when it
            // alone does.
            const bool first = dangleMeetsOutline(dangles[0].first);
            const bool second = dangleMeetsOutline(dangles[1].first);
            if (first && !second && dangles[1].second < t)
                removal.push_back(dangles[1].first);
            else if (second && !first)
                removal.push_back(dangles[0].first);
            return removal.empty() ? BurrPlan::Nothing : BurrPlan::Single;
        }
    }

    const std::size_t o = others.size();
    if (k == 1) {
        removal.push_back(dangles[0].first);
    } else if (k == 2 && o == 0) {
    } else if (k == 2 && o == 1) {
        TopoArc* victim = dangles[0].first;
        // The burr pass keeps the shorter dangle where it carries the other
        // arc on within 45 degrees at least as straight as the longer.
        if (weighContinuation && dangles[1].second < t) {
            const double a0 = cacArcsAngleAtNode(others[0].first, node, dangles[0].first);
            if (a0 > kContinuesAngleRate * piValue()) {
                const double a1 = cacArcsAngleAtNode(others[0].first, node, dangles[1].first);
                victim = a1 > a0 ? dangles[0].first : dangles[1].first;
            }
        }
        removal.push_back(victim);
    } else if (k == 2) {
        removal.push_back(dangles[0].first);
        if (dangles[1].second < t)
            removal.push_back(dangles[1].first);
    } else if (o >= 2) {
        for (const SkeletonArcLength& dangle : dangles) {
            if (dangle.second < t)
                removal.push_back(dangle.first);
        }
    } else if (o == 1) {
        // All short: the dangle most nearly opposite the arc's far node
        // carries it on and stays.
        std::size_t keep = k;
        if (dangles[k - 1].second < t) {
            const Point& far = others[0].second ? others[0].second->getPoint() : node->getPoint();
            double best = -1.0;
            for (std::size_t i = 0; i < k; ++i) {
                const double angle = angleAt(node->getPoint(), tipAt(dangles[i].first, node), far);
                if (angle > best) {
                    best = angle;
                    keep = i;
                }
            }
        }
        for (std::size_t i = 0; i < k; ++i) {
            if (i != keep && dangles[i].second < t)
                removal.push_back(dangles[i].first);
        }
    } else if (dangles[1].second > t) {
        removal.push_back(dangles[0].first);
    } else {
        // Dangles alone: the longest stays, and the one farthest round from
        // it.
        const Point& longest = tipAt(dangles[k - 1].first, node);
        std::size_t j = 0;
        double best = -1.0;
        for (std::size_t i = 0; i + 1 < k; ++i) {
            const double angle = angleAt(node->getPoint(), tipAt(dangles[i].first, node), longest);
            if (angle > best) {
                best = angle;
                j = i;
            }
        }
        if (k == 3 && (best < piValue() - kOpenAngleTolerances * m_angleEpsilon ||
                       dangles[1].second > kSecondDangleRatio * dangles[0].second)) {
            removal.push_back(dangles[0].first);
            return BurrPlan::Single;
        }
        for (std::size_t i = 0; i + 1 < k; ++i) {
            if (i == j)
                continue;
            if (!(dangles[i].second < t))
                break;
            removal.push_back(dangles[i].first);
        }
    }
    return removal.empty() ? BurrPlan::Nothing : BurrPlan::Removal;
}

bool SkeletonLinesOptimize::removeJunctionBurrs()
{
    NodeList junctions;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (node && spokeCount(node) >= 3)
            junctions.push_back(node);
    }
    bool changed = false;
    for (TopoNode* node : junctions) {
        ArcList removal;
        if (planJunctionBurrs(node, true, removal) == BurrPlan::Nothing)
            continue;
        // One at a time: the node is merged away only by its last removal.
        for (TopoArc* arc : removal)
            deleteArc(arc);
        changed = true;
    }
    return changed;
}

} // namespace RefineKernel
} // namespace Vel
