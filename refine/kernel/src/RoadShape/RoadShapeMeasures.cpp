// Measures, predicates and collectors over road arcs, nodes and faces.

#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include "RoadShapeDetail.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// Measures sets of road arcs and gathers arcs, nodes and names by walking the topology. Nodes are
// judged by their spoke count: one spoke is a dead end, two make a pseudo node that chains run
// through, and at three or more it also matters how many spokes lie in the set. The collectors add
// to the caller's container without emptying it. Name ID -1 stays out of the name sets, so unnamed
// arcs never count as one road.
std::size_t spokesInSet(const TopoNode* node, const RoadArcSet& arcs)
{
    std::size_t count = 0;
    // Spokes are counted, not distinct arcs: an arc the node lists twice counts twice.
    for (TopoArc* spoke : node->getArcSpokes())
        count += arcs.count(spoke);
    return count;
}

void insertArcSetNodes(const RoadArcSet& arcs, RoadNodeSet& nodes)
{
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        if (arc->getStartNode() != nullptr)
            nodes.insert(arc->getStartNode());
        if (arc->getEndNode() != nullptr)
            nodes.insert(arc->getEndNode());
    }
}

// The vertex next to the node on the arc: the second vertex unless the node
// is the arc's end node, then the second-to-last one. An arc of fewer than
// two vertices gives the node's own point, which makes every angle pi.
const Point& vertexNextTo(const TopoArc* arc, const TopoNode* node)
{
    const std::size_t count = arc == nullptr ? 0 : arc->getPointsCount();
    if (count < 2)
        return node->getPoint();
    // On a closed arc the node is both start and end; the end-node test wins, so the
    // second-to-last vertex is taken.
    return arc->getEndNode() == node ? arc->getPoint(count - 2) : arc->getPoint(1);
}

// The far end point of the arc seen from the node.
const Point& farEndPoint(const TopoArc* arc, const TopoNode* node)
{
    if (arc == nullptr || arc->getPointsCount() == 0)
        return node->getPoint();
    return arc->getEndNode() == node ? arc->getStartPoint() : arc->getEndPoint();
}

void insertRoadName(int nameId, RoadNameSet& out)
{
    if (nameId != -1)
        out.insert(nameId);
}

} // namespace

double cacArcSetLength(const RoadArcSet& arcs)
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += RoadShapeDetail::lineLength(arc);
    return sum;
}

double cacArcVectorLength(const std::vector<TopoArc*>& arcs)
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += RoadShapeDetail::lineLength(arc);
    return sum;
}

// A null polygon, or one without geometry, adds no area but still counts in the divisor: areas 30
// and 60 with one such entry give 90 / 3 = 30.
double cacAverageNetPolygonArea(const RoadPolygonSet& polygons)
{
    if (polygons.empty())
        return 0.0;
    double sum = 0.0;
    for (const NetPolygon* polygon : polygons) {
        const Geometries::Polygon* geometry = polygon == nullptr ? nullptr : polygon->getPolygon();
        if (geometry != nullptr)
            sum += geometry->getAera();
    }
    return sum / static_cast<double>(polygons.size());
}

double cacPolygonLengthWidthRatio(const Geometries::Polygon* polygon)
{
    if (polygon == nullptr)
        return 0.0;
    // A 10 by 40 rectangle has perimeter 100 and area 400: h is 25, the root of 625 - 400 is 15,
    // so b is 40, a is 10 and the ratio 4.
    const double perimeter = GeometryAlgorithm::cacGeometryLength(polygon);
    const double area = polygon->getAera();
    if (area == 0.0)
        return 0.0;
    // The rectangle of perimeter P and area A has sides b = h + sqrt(h² - A)
    // and a = A / b with h = P / 4 (a = P/2 - b, taken as A / b because the
    // difference cancels for slivers). A shape more compact than the square
    // of its perimeter has h² <= A: it is taken as that square.
    const double h = perimeter / 4.0;
    // Written as a negated test so that a NaN also ends here and never reaches the root.
    if (!(h * h > area))
        return 1.0;
    const double b = h + std::sqrt(h * h - area);
    const double a = area / b;
    return b > a ? b / a : a / b;
}

// The angle between the first segments of the two arcs as they leave the node; pi means that they
// run straight on. It sees only the bend right at the node, which is why straightOn also asks for
// the chord angle.
double cacArcsAngleAtNode2(const TopoArc* a1, const TopoNode* node, const TopoArc* a2)
{
    if (node == nullptr)
        return Mathematics::MathT<double>::PI;
    return GeometryAlgorithm::cacAngle(node->getPoint(), vertexNextTo(a1, node), vertexNextTo(a2, node),
                                       GeometryAlgorithm::GeoALG_ZERO);
}

// The same angle taken to the far end points, so small wiggles next to the node do not count.
double cacArcChordAngleAtNode(const TopoArc* a1, const TopoNode* node, const TopoArc* a2)
{
    if (node == nullptr)
        return Mathematics::MathT<double>::PI;
    return GeometryAlgorithm::cacAngle(node->getPoint(), farEndPoint(a1, node), farEndPoint(a2, node),
                                       GeometryAlgorithm::GeoALG_ZERO);
}

// Tells whether the arcs link two junctions as a road of their own, by comparing the names inside
// the set with those on the other spokes at a and b. Bit 1 of mode accepts one outside name, bit 2
// two or more. With arcs named 7 and all outer spokes named 3, bit 1 decides; with outer names 3
// and 4, bit 2 does. A limit of 0 or less means no length bound.
bool isBackShapeByNameID(const RoadArcSet& arcs, const TopoNode* a, const TopoNode* b, int mode,
                         double lengthLimit1, double lengthLimit2)
{
    if (arcs.empty() || a == nullptr || b == nullptr || RoadShapeDetail::degree(a) <= 2 || RoadShapeDetail::degree(b) <= 2)
        return false;
    RoadNameSet inside;
    for (const TopoArc* arc : arcs)
        if (arc != nullptr)
            insertRoadName(arc->getNameID(), inside);
    if (inside.empty())
        return false;
    // Both nodes feed one set, so a name met at a and again at b counts once.
    RoadNameSet outside;
    for (const TopoNode* node : {a, b})
        for (const TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr && arcs.count(const_cast<TopoArc*>(spoke)) == 0)
                insertRoadName(spoke->getNameID(), outside);
    const auto sharesName = [&inside](const RoadNameSet& names) {
        for (int name : names)
            if (inside.count(name) != 0)
                return true;
        return false;
    };
    // A name found both inside and outside means that the road goes on past a or b, so neither
    // mode accepts it.
    if ((mode & 1) != 0 && outside.size() == 1 && !sharesName(outside))
        return lengthLimit1 <= 0.0 || cacArcSetLength(arcs) < lengthLimit1;
    if ((mode & 2) != 0 && outside.size() >= 2 && !sharesName(outside))
        return lengthLimit2 <= 0.0 || cacArcSetLength(arcs) < lengthLimit2;
    return false;
}

bool hasNoInteriorBranch(const RoadArcSet& arcs, const RoadNodeSet& ends)
{
    RoadNodeSet nodes;
    insertArcSetNodes(arcs, nodes);
    // Only a node of exactly three spokes, two of them in the set, is a branch here; nodes in ends
    // are exempt.
    for (const TopoNode* node : nodes)
        if (ends.count(const_cast<TopoNode*>(node)) == 0 && RoadShapeDetail::degree(node) == 3 && spokesInSet(node, arcs) == 2)
            return false;
    return true;
}

// Tells whether the set stops at one of the arc's nodes: at a dead end, or at a junction where
// just one spoke belongs to the set. The count does not ask which spoke that is, so the arc should
// be a member of the set.
bool isArcSetEndArc(const TopoArc* arc, const RoadArcSet& arcs)
{
    if (arc == nullptr)
        return false;
    for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
        const std::size_t d = RoadShapeDetail::degree(node);
        // A null node has degree 0 and fails both tests before spokesInSet would read it. A node
        // of degree 2 is no end, even when its other spoke is outside the set.
        if (d == 1 || (d >= 3 && spokesInSet(node, arcs) == 1))
            return true;
    }
    return false;
}

bool nodeTouchesArcSet(const TopoNode* node, const RoadArcSet& arcs)
{
    if (node == nullptr || arcs.empty())
        return false;
    return spokesInSet(node, arcs) != 0;
}

bool nodeTouchesRestrictLayer(const TopoNode* node, const TopoArc* except, const std::set<int>& layerIds)
{
    if (node == nullptr || layerIds.empty())
        return false;
    // The excepted arc is skipped so that an arc on a restricting layer does not count as touching
    // itself.
    for (const TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && spoke != except && layerIds.count(spoke->getLayerID()) != 0)
            return true;
    return false;
}

bool arcTouchesRestrictLayer(const TopoArc* arc, const std::set<int>& layerIds)
{
    if (arc == nullptr)
        return false;
    return nodeTouchesRestrictLayer(arc->getStartNode(), arc, layerIds) ||
           nodeTouchesRestrictLayer(arc->getEndNode(), arc, layerIds);
}

// Gathers the arc and all that joins it through nodes of two spokes, stopping at dead ends and
// junctions. With A, B and C in a row between two junctions, starting from B gives all three. The
// out set also marks what was visited, so it should come in empty: an arc already in it stops the
// walk there. A null end is simply not walked from.
void collectPseudoNodeChain(TopoArc* arc, TopoNode* end1, TopoNode* end2, RoadArcSet& out)
{
    if (arc == nullptr)
        return;
    out.insert(arc);
    // The walk runs one way from each end: a popped entry pushes at most
    // one more, so two places hold the whole stack.
    std::pair<TopoArc*, TopoNode*> stack[2] = {{arc, end1}, {arc, end2}};
    std::size_t size = 2;
    while (size != 0) {
        TopoArc* current = stack[size - 1].first;
        TopoNode* node = stack[size - 1].second;
        --size;
        if (RoadShapeDetail::degree(node) != 2)
            continue;
        TopoArc* other = node->getSpoke(0) == current ? node->getSpoke(1) : node->getSpoke(0);
        // A closed arc alone at its node, or a broken spoke list.
        if (other == nullptr || other == current)
            continue;
        // On a ring the first walk comes round to an arc already taken and stops; the second then
        // finds its first step taken.
        if (!out.insert(other).second)
            continue;
        stack[size++] = {other, RoadShapeDetail::farNode(other, node)};
    }
}

void collectArcSetEndNodes(const RoadArcSet& arcs, std::vector<TopoNode*>& out)
{
    RoadNodeSet nodes;
    insertArcSetNodes(arcs, nodes);
    for (TopoNode* node : nodes) {
        const std::size_t d = RoadShapeDetail::degree(node);
        // At a junction of three spokes, one in the set makes the node an end, while two mean that
        // the road passes through.
        if (d == 1 || (d >= 3 && spokesInSet(node, arcs) == 1))
            out.push_back(node);
    }
}

// Follows arcs of the set that go straight on from the given arc. The start node may have any
// number of spokes, and each one straight enough is taken; later nodes are walked through only
// when they have two. The starting arc is not added itself, unless a ring leads back to it.
void collectStraightArcs(TopoNode* node, TopoArc* arc, const RoadArcSet& arcs, double tolerance, RoadArcSet& out)
{
    if (arc == nullptr || arcs.empty() || tolerance < 0.0)
        return;
    const double pi = Mathematics::MathT<double>::PI;
    std::vector<std::pair<TopoNode*, TopoArc*> > stack = {{node, arc}};
    while (!stack.empty()) {
        TopoNode* at = stack.back().first;
        TopoArc* from = stack.back().second;
        stack.pop_back();
        if (at == nullptr)
            continue;
        for (TopoArc* spoke : at->getArcSpokes()) {
            if (spoke == nullptr || spoke == from || arcs.count(spoke) == 0)
                continue;
            // A deviation equal to the tolerance still passes, unlike the strict test of
            // straightOn.
            if (std::fabs(pi - cacArcsAngleAtNode2(from, at, spoke)) > tolerance)
                continue;
            // Only an arc taken for the first time is followed on, so a ring
            // of straight arcs ends the walk.
            if (!out.insert(spoke).second)
                continue;
            TopoNode* far = RoadShapeDetail::farNode(spoke, at);
            // A closed arc comes back to the same node, and two equal spokes offer no other arc,
            // so neither is followed on. A null far node has degree 0 and stops here too.
            if (far != at && RoadShapeDetail::degree(far) == 2 && far->getSpoke(0) != far->getSpoke(1))
                stack.emplace_back(far, spoke);
        }
    }
}

// Gathers the spokes at both ends of each arc. The given arcs are spokes of their own nodes, so
// they come out as well unless the caller lists them in excluded.
void collectAdjacentArcs(const std::vector<TopoArc*>& arcs, const RoadArcSet& excluded, RoadArcSet& out)
{
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr)
                continue;
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && excluded.count(spoke) == 0)
                    out.insert(spoke);
        }
    }
}

void collectBranchChains(const RoadArcSet& first, const RoadArcSet& second, std::vector<TopoArc*>& out)
{
    // A node whose distinct spokes are three arcs, two of them in second.
    const auto branchesOff = [&second](const TopoNode* node) {
        if (node == nullptr)
            return false;
        RoadArcSet spokes;
        for (TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr)
                spokes.insert(spoke);
        // Counting distinct arcs keeps a closed arc listed twice from making up the three.
        if (spokes.size() != 3)
            return false;
        std::size_t inSecond = 0;
        for (TopoArc* spoke : spokes)
            inSecond += second.count(spoke);
        return inSecond == 2;
    };
    for (TopoArc* arc : first) {
        if (arc == nullptr)
            continue;
        if (!branchesOff(arc->getStartNode()) && !branchesOff(arc->getEndNode()))
            continue;
        RoadArcSet chain;
        collectPseudoNodeChain(arc, arc->getStartNode(), arc->getEndNode(), chain);
        // Each arc that qualifies appends its whole chain, so a chain with two such arcs appears
        // twice in out.
        out.insert(out.end(), chain.begin(), chain.end());
    }
}

void collectArcEndNameIDs(const TopoArc* arc, RoadNameSet& out)
{
    if (arc == nullptr)
        return;
    // Added on its own, since the nodes that would list the arc may be null.
    insertRoadName(arc->getNameID(), out);
    collectNodeNameIDs(arc->getStartNode(), out);
    collectNodeNameIDs(arc->getEndNode(), out);
}

void collectNodeNameIDs(const TopoNode* node, RoadNameSet& out)
{
    if (node == nullptr)
        return;
    for (const TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr)
            insertRoadName(spoke->getNameID(), out);
}

// Searches depth first from name to name until a visited name has a target among its neighbours.
// The starts are tried in turn, each with fresh marks, and the first to succeed appends its path
// and ends the search. When none does, out stays as it was. The target itself is not put on the
// path by being found.
void searchNameIDPath(int excluded, const std::vector<int>& starts, const std::map<int, RoadNameSet>& neighbours,
                      const std::map<int, RoadArcSet>& nameArcs, const RoadNameSet& targets, std::vector<int>& out)
{
    // (name, its target neighbours, its road length), pushed so that the
    // most target neighbours, then the longest road, is popped first.
    typedef std::tuple<int, std::size_t, double> Step;
    std::vector<int> path;
    std::vector<Step> steps;
    for (int start : starts) {
        path.clear();
        // Marking the excluded name as visited bars it both as a step and as a start.
        RoadNameSet visited = {excluded};
        std::vector<int> stack = {start};
        // The visited names' neighbours meet the targets: the union of
        // their neighbour sets is only tested for the names each adds.
        bool reached = false;
        while (!stack.empty() && !reached) {
            const int name = stack.back();
            stack.pop_back();
            if (!visited.insert(name).second)
                continue;
            // Names are not taken off again when the search backs out of a dead end, so the path
            // lists every name visited, in order, not just a direct route.
            path.push_back(name);
            const auto found = neighbours.find(name);
            if (found == neighbours.end())
                continue;
            for (int m : found->second)
                if (targets.count(m) != 0)
                    reached = true;
            if (reached)
                break;
            steps.clear();
            for (int m : found->second) {
                const auto next = neighbours.find(m);
                const auto arcs = nameArcs.find(m);
                // A name needs both a neighbour entry and an arc entry to be a step.
                if (next == neighbours.end() || arcs == nameArcs.end())
                    continue;
                std::size_t toTargets = 0;
                for (int n : next->second)
                    toTargets += targets.count(n);
                steps.emplace_back(m, toTargets, cacArcSetLength(arcs->second));
            }
            // Ascending, because the stack pops from the back. Steps with 0, 2 and 2 target
            // neighbours and lengths 900, 50 and 80 are pushed in that order, so the one of length
            // 80 is visited first and the one of length 900 last.
            std::stable_sort(steps.begin(), steps.end(), [](const Step& x, const Step& y) {
                if (std::get<1>(x) != std::get<1>(y))
                    return std::get<1>(x) < std::get<1>(y);
                return std::get<2>(x) < std::get<2>(y);
            });
            for (const Step& step : steps)
                stack.push_back(std::get<0>(step));
        }
        if (reached) {
            out.insert(out.end(), path.begin(), path.end());
            return;
        }
    }
}

} // namespace RefineKernel
} // namespace Vel
