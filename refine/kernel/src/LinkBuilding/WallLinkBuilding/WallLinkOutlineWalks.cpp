// Walks of wall linking along attachment outlines: from a wall end's node,
// arc by arc over the attachment arcs that bound no face on one side, to a
// building or to another wall.

#include <RefineKernel/LinkBuilding/WallLinkBuilding.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// Follows attachment outlines through the topology graph and collects the arcs for a wall link to
// run along. searchPath() takes the outline arc that turns least from the wall and keeps a walk
// that ends at a building or runs out, while searchPath2() keeps walks that reach another wall.
// Both leave the stepping to searchPathToBuilding() and take headings from cacDirectionPoint().
// Paths are appended to the caller's list and no member is changed; what must last between calls
// is held in the caller's nodePaths map.
const double kWallWalkPi = 3.14159265358979323846;
// The simplification angle of the direction points: 5 degrees.
const double kWallWalkDirectionAngle = kWallWalkPi / 36.0;
const int kWallWalkAngleMethod = 7;
// Every walk takes the direction points with this squared length ratio.
const double kWallWalkDirectionRatio = 16.0;
// A wall end whose first outline path met a wall tries the other start arc
// when the first turned by more than 60 degrees.
const double kWallWalkSecondStartTurn = kWallWalkPi / 3.0;

double wallWalkSquared(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

TopoNode* wallWalkFarNode(const TopoArc* arc, const TopoNode* from)
{
    return arc->getStartNode() == from ? arc->getEndNode() : arc->getStartNode();
}

} // namespace

// Finds the point that gives the line's heading at one end: the plain neighbour, then the
// neighbour on the simplified line, then the vertex after it. An early return keeps the best so
// far; a null line or one under two points leaves point as it was.
void WallLinkBuilding::cacDirectionPoint(const Geometries::LineString* line, bool fromStart, double ratio,
                                         double fuzzyTolerance, double intersectionEpsilon, Point& point)
{
    if (line == nullptr)
        return;
    const std::size_t n = line->getPointsCount();
    if (n < 2)
        return;
    const Point end = line->getPoint(fromStart ? 0 : n - 1);
    point = line->getPoint(fromStart ? 1 : n - 2);
    if (n < 3)
        return;
    std::unique_ptr<Geometries::Geometry, void (*)(const Geometries::Geometry*)> simplified(
        CartoKernel::LineStringSimplifier::simplifyGeometryGeneral(line, kWallWalkDirectionAngle,
                                                                   kWallWalkAngleMethod, true, false, false,
                                                                   fuzzyTolerance, intersectionEpsilon),
        &Geometries::GeometryFactory::destoryGeometry);
    if (simplified == nullptr)
        return;
    const Geometries::GeometryType type = simplified->getGeometryType();
    if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_LinearRing)
        return;
    const auto* s = static_cast<const Geometries::LineString*>(simplified.get());
    const std::size_t m = s->getPointsCount();
    if (m < 2)
        return;
    point = s->getPoint(fromStart ? 1 : m - 2);
    if (m < 3)
        return;
    // With the end at (0, 0), the next point at (1, 0) and the third at (1, 5), the squared
    // lengths give 25 / 1, above 16, and the third point is taken. With the third at (1, 3) the 9
    // falls short and the next point stays.
    const Point& third = s->getPoint(fromStart ? 2 : m - 3);
    // A first segment under a quarter of the second (ratio 16) is a kink at
    // the end, not the line's direction.
    if (wallWalkSquared(point, third) / wallWalkSquared(point, end) > ratio)
        point = third;
}

// An arc with no face on either side is not one-sided, though wallWalkOutlineArcs() still accepts
// it as outline.
bool WallLinkBuilding::isOneSidedArc(const TopoArc* arc)
{
    if (arc == nullptr)
        return false;
    return (arc->getLeftPolygon() != nullptr) != (arc->getRightPolygon() != nullptr);
}

namespace {

// The outline arcs at the node: attachment spokes with no face on at least
// one side, in spoke order.
template <class IsAttachment>
WallLinkBuilding::ArcList wallWalkOutlineArcs(const TopoNode* node, IsAttachment isAttachment)
{
    WallLinkBuilding::ArcList arcs;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && isAttachment(spoke->getLayerID())
            && (spoke->getLeftPolygon() == nullptr || spoke->getRightPolygon() == nullptr))
            arcs.push_back(spoke);
    return arcs;
}

} // namespace

// Returns the index of the candidate that turns least from the wall's heading. With fewer than two
// candidates or no usable wall line it returns 0 and leaves turns empty, which searchPath()
// detects by its size.
std::size_t WallLinkBuilding::selectProperStartPath(const TopoNode* node, const Geometries::LineString* wallLine,
                                                    bool atStart, const ArcList& candidates, double ratio,
                                                    std::vector<double>& turns) const
{
    turns.clear();
    if (candidates.size() < 2 || wallLine == nullptr || wallLine->getPointsCount() < 2)
        return 0;
    const std::size_t n = wallLine->getPointsCount();
    const Point wallEnd = wallLine->getPoint(atStart ? 0 : n - 1);
    Point wallDirection;
    cacDirectionPoint(wallLine, atStart, ratio, m_fuzzyTolerance, m_intersectionEpsilon, wallDirection);
    std::size_t best = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const TopoArc* arc = candidates[i];
        Point arcDirection;
        // Arcs may run either way, so the heading is read from whichever end lies at the node.
        cacDirectionPoint(arc->getLineString(), arc->getStartNode() == node, ratio, m_fuzzyTolerance,
                          m_intersectionEpsilon, arcDirection);
        turns.push_back(Algorithm::GeometryAlgorithm::cacAngle(wallDirection, wallEnd, node->getPoint(),
                                                               arcDirection, Algorithm::GeometryAlgorithm::GeoALG_ZERO));
        // Turns of 0.9, 0.4 and 0.4 give index 1, since a tie keeps the earlier arc.
        if (turns[i] < turns[best])
            best = i;
    }
    return best;
}

// Steps from node to node until something ends the walk. The result is 2 at a wall and 1 at a
// building, but also 1 at a dead end or a loop, so 1 does not prove that a building was reached.
// The arcs, start included, are appended in walking order.
int WallLinkBuilding::searchPathToBuilding(TopoArc* start, TopoNode* startNode, ArcList& path,
                                           TopoNode*& endNode) const
{
    ArcList steps(1, start);
    // Without this record a closed outline with nothing attached would be walked for ever.
    std::set<const TopoArc*> walked;
    walked.insert(start);
    TopoNode* from = startNode;
    int result = 1;
    while (true) {
        TopoArc* arc = steps.back();
        TopoNode* node = wallWalkFarNode(arc, from);
        endNode = node;
        TopoArc* next = nullptr;
        bool ended = false;
        // The first building or wall in spoke order settles the result; among outline arcs the
        // last one is followed.
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr || spoke == arc)
                continue;
            if (m_input.isBuildingLayer(spoke->getLayerID())) {
                result = 1;
                ended = true;
                break;
            }
            // If the outline leads back to the starting node, the wall there ends the walk too,
            // which is why searchPath2() compares the end with its own node.
            if (m_input.isWallLayer(spoke->getLayerID())) {
                result = 2;
                ended = true;
                break;
            }
            if (m_input.isAttachmentLayer(spoke->getLayerID())
                && (spoke->getLeftPolygon() == nullptr || spoke->getRightPolygon() == nullptr))
                next = spoke;
        }
        if (ended)
            break;
        // A dead end, or an outline looping back onto an arc walked already:
        // the walk cannot go on and ends as at a dead end.
        if (next == nullptr || !walked.insert(next).second) {
            result = 1;
            break;
        }
        steps.push_back(next);
        from = node;
    }
    path.insert(path.end(), steps.begin(), steps.end());
    return result;
}

// False means only that the node has no outline arc. On true, path may have gained nothing because
// the walks ended at walls.
bool WallLinkBuilding::searchPath(TopoNode* node, const Geometries::LineString* wallLine, bool atStart, double ratio,
                                  ArcList& path) const
{
    const ArcList candidates =
        wallWalkOutlineArcs(node, [this](int layer) { return m_input.isAttachmentLayer(layer); });
    if (candidates.empty())
        return false;
    std::vector<double> turns;
    const std::size_t first = selectProperStartPath(node, wallLine, atStart, candidates, ratio, turns);
    ArcList kept;
    TopoNode* end = nullptr;
    const int result = searchPathToBuilding(candidates[first], node, kept, end);
    if (result != 1) {
        kept.clear();
        // turns[first] is the smaller turn, so the other arc is tried only when both exceed 60
        // degrees, about 1.05. Turns of 1.2 and 1.5 lead to a second walk; 0.8 and 1.5 do not.
        if (result == 2 && candidates.size() == 2 && turns.size() == 2 && turns[first] > kWallWalkSecondStartTurn) {
            ArcList other;
            if (searchPathToBuilding(candidates[1 - first], node, other, end) == 1)
                kept = other;
        }
    }
    path.insert(path.end(), kept.begin(), kept.end());
    return true;
}

bool WallLinkBuilding::connectTargetLayers(const TopoNode* node, const FeaturePair& pair, ArcList& arcs)
{
    arcs.clear();
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && spoke->getID() == pair.first && spoke->getLayerID() == pair.second)
            arcs.push_back(spoke);
    return !arcs.empty();
}

// Collects walks from this wall end to other walls. True does not mean that path has grown; false
// covers a node with no outline arc left, a pair with no spoke here and a choice put off.
bool WallLinkBuilding::searchPath2(TopoNode* node, const FeaturePair& pair, bool atStart, NodePathMap& nodePaths,
                                   ArcList& path) const
{
    ArcList candidates =
        wallWalkOutlineArcs(node, [this](int layer) { return m_input.isAttachmentLayer(layer); });
    if (candidates.empty())
        return false;
    // Arcs used by a walk that began or ended at this node are not walked again; an empty entry
    // removes nothing.
    const auto used = nodePaths.find(node);
    if (used != nodePaths.end())
        for (const TopoArc* arc : used->second)
            candidates.erase(std::remove(candidates.begin(), candidates.end(), arc), candidates.end());
    if (candidates.empty())
        return false;
    ArcList wallArcs;
    if (!connectTargetLayers(node, pair, wallArcs))
        return false;
    TopoArc* wall = wallArcs.front();
    if (candidates.size() == 2 && isOneSidedArc(candidates[0]) != isOneSidedArc(candidates[1]))
        return true;

    const Geometries::LineString* wallLine = wall->getLineString();
    const std::size_t n = wallLine->getPointsCount();
    const Point wallEnd = wallLine->getPoint(atStart ? 0 : n - 1);
    Point wallDirection;
    cacDirectionPoint(wallLine, atStart, kWallWalkDirectionRatio, m_fuzzyTolerance, m_intersectionEpsilon,
                      wallDirection);
    // A lone candidate skips the turn test and is walked whatever its angle.
    if (candidates.size() >= 2) {
        std::vector<std::pair<TopoArc*, double>> turns;
        for (TopoArc* arc : candidates) {
            Point arcDirection;
            cacDirectionPoint(arc->getLineString(), arc->getStartNode() == node, kWallWalkDirectionRatio,
                              m_fuzzyTolerance, m_intersectionEpsilon, arcDirection);
            turns.emplace_back(arc, Algorithm::GeometryAlgorithm::cacAngle(wallDirection, wallEnd, node->getPoint(),
                                                                           arcDirection,
                                                                           Algorithm::GeometryAlgorithm::GeoALG_ZERO));
        }
        // Straighter arcs come first, so theirs is the path kept when two walks reach the same
        // node.
        std::stable_sort(turns.begin(), turns.end(),
                         [](const std::pair<TopoArc*, double>& a, const std::pair<TopoArc*, double>& b) {
                             return a.second < b.second;
                         });
        bool chosen = false;
        if (turns.size() == 2 && isOneSidedArc(candidates[0]) && isOneSidedArc(candidates[1])) {
            TopoNode* other = wallWalkFarNode(candidates[0], node);
            const double t1 = turns[0].second;
            const double t2 = turns[1].second;
            // The arcs join the same two nodes and turn almost alike, so the angle cannot decide
            // and the building's side is asked instead. With m_linkAngleEpsilon at 0.3, turns of
            // 1.4 and 1.6 qualify; 0.2 and 0.4 do not, as the smaller is within the limit.
            if (other == wallWalkFarNode(candidates[1], node) && t1 > m_linkAngleEpsilon
                && std::fabs(t1 - t2) < m_linkAngleEpsilon) {
                if (TopoArc* open = selectOpenTwoPath(node, wall, candidates[0], candidates[1], atStart)) {
                    candidates.assign(1, open);
                    chosen = true;
                } else if (nodePaths.find(other) == nodePaths.end()) {
                    // Indexing creates an empty entry for the far node, which marks the choice as
                    // put off. A further call for this node with the same map finds the entry and
                    // goes on to the turn test.
                    nodePaths[other];
                    return false;
                }
            }
        }
        if (!chosen) {
            // Rebuilds the list in sorted order without arcs that nearly double back on the wall.
            // With a limit of 0.5 the bound is about 2.64, so a turn of 2.9 is dropped and 2.0
            // stays.
            candidates.clear();
            for (const auto& entry : turns)
                if (entry.second <= kWallWalkPi - m_linkAngleEpsilon)
                    candidates.push_back(entry.first);
        }
    }

    ArcList kept;
    std::vector<const TopoNode*> ends;
    for (TopoArc* arc : candidates) {
        ArcList walk;
        TopoNode* end = nullptr;
        // Coming back to the start node also gives 2, through the wall the walk set out from, and
        // is no link.
        if (searchPathToBuilding(arc, node, walk, end) != 2 || end == node)
            continue;
        // Recorded at both ends, first arc here and last arc there, so a call for the far wall
        // does not collect the path backwards. It precedes the duplicate check, so a second path
        // to the same node is used up as well.
        nodePaths[node].push_back(walk.front());
        nodePaths[end].push_back(walk.back());
        if (std::find(ends.begin(), ends.end(), end) != ends.end())
            continue;
        ends.push_back(end);
        kept.insert(kept.end(), walk.begin(), walk.end());
    }
    path.insert(path.end(), kept.begin(), kept.end());
    return true;
}

// Decides by the building at the wall's other end: the arc whose middle lies on the same side of
// the wall's line as a point inside that building is passed over, and the other is returned. Null
// means no such point was found or neither middle is on that side.
TopoArc* WallLinkBuilding::selectOpenTwoPath(TopoNode* node, TopoArc* wallArc, TopoArc* a, TopoArc* b,
                                             bool atStart) const
{
    Point centre;
    if (!calcLinkBuildCenterPoint(node, wallArc, centre))
        return nullptr;
    const Geometries::LineString* wallLine = wallArc->getLineString();
    const std::size_t n = wallLine->getPointsCount();
    const Point wallEnd = wallLine->getPoint(atStart ? 0 : n - 1);
    Point wallDirection;
    cacDirectionPoint(wallLine, atStart, kWallWalkDirectionRatio, m_fuzzyTolerance, m_intersectionEpsilon,
                      wallDirection);
    const double zero = Algorithm::GeometryAlgorithm::GeoALG_ZERO;
    const int side = Algorithm::GeometryAlgorithm::cacLeftRightOn(wallDirection, wallEnd, centre, zero);
    const Point middleA = Algorithm::GeometryAlgorithm::cacPointOnLineString(a->getLineString(), 0.5, zero);
    if (Algorithm::GeometryAlgorithm::cacLeftRightOn(wallDirection, wallEnd, middleA, zero) == side)
        return b;
    const Point middleB = Algorithm::GeometryAlgorithm::cacPointOnLineString(b->getLineString(), 0.5, zero);
    if (Algorithm::GeometryAlgorithm::cacLeftRightOn(wallDirection, wallEnd, middleB, zero) == side)
        return a;
    return nullptr;
}

bool WallLinkBuilding::calcLinkBuildCenterPoint(TopoNode* node, TopoArc* wallArc, Point& point) const
{
    const TopoNode* far = wallWalkFarNode(wallArc, node);
    const TopoArc* building = nullptr;
    for (const TopoArc* spoke : far->getArcSpokes())
        if (spoke != nullptr && m_input.isBuildingLayer(spoke->getLayerID())) {
            building = spoke;
            break;
        }
    if (building == nullptr || building->getLayerID() == -1 || building->getID() == -1)
        return false;
    Algorithm::NetPolygon* left = building->getLeftPolygon();
    Algorithm::NetPolygon* right = building->getRightPolygon();
    // A face is the building's own if filtering its arcs by the building's id and layer keeps them
    // all; one foreign arc rules it out.
    auto ownedByBuilding = [building](const Algorithm::NetPolygon* face) {
        const TopologyArcFilter::TopoArcVector& arcs = face->getTopoArcs();
        TopologyArcFilter::TopoArcVector mine;
        TopologyArcFilter::filterTopoArcs(arcs, building->getID(), building->getLayerID(), mine, true);
        return mine.size() == arcs.size();
    };
    const Algorithm::NetPolygon* face = nullptr;
    if (left == nullptr && right == nullptr)
        return false;
    // With a face on one side only there is nothing to choose, so ownership is not checked.
    if (left == nullptr || right == nullptr)
        face = left != nullptr ? left : right;
    else if (ownedByBuilding(left))
        face = left;
    else if (ownedByBuilding(right))
        face = right;
    else
        return false;
    const Geometries::Polygon* polygon = face->getPolygonWithIsland();
    if (polygon == nullptr)
        return false;
    double angle = -1.0;
    Geometries::Point* inside =
        Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(polygon, angle, 0.65, 0.85);
    if (inside == nullptr)
        return false;
    // The point is copied out before the extracted geometry is destroyed.
    point = *inside;
    Geometries::GeometryFactory::destoryGeometry(inside);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
