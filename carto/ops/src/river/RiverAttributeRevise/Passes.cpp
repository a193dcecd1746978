/*
 * Works out new codes for the arcs a river polygon picks up, using the codes of the arcs that meet
 * them at their nodes. The main pass sorts the arcs into two groups and the swag pass into three,
 * and both hand their findings to addTopoArcReviseResult. That call can also change the line codes
 * that getRiverLineAttribute reads, so an earlier polygon can influence a later one. For this
 * reason an arc's group and code are settled for the whole polygon before the results are
 * recorded.
 */
#include <CartoOps/river/RiverAttributeRevise.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Recorded for an arc that gets no usable code. addTopoArcReviseResult spells out the same text,
// so the two have to change together.
constexpr const char* kReviseUnresolved = "210101";
constexpr double kRevisePi = 3.14159265358979323846;
// Two single arcs meeting this straight at a node run through it.
constexpr double kReviseThroughAngle = kRevisePi / 180.0;

// The vertex next to the node on the arc: the second one when the arc
// starts there, the last but one when it ends there.
const Geometries::Point& reviseNextVertex(const TopoArc* arc, const TopoNode* node)
{
    // An arc of five points that ends at the node gives index 3. A closed arc that starts and ends
    // there is treated as starting, so its second vertex is used.
    const std::size_t count = arc->getPointsCount();
    if (arc->getStartNode() == node || count < 2)
        return arc->getPoint(count > 1 ? 1 : 0);
    return arc->getPoint(count - 2);
}

// The callers read a result near pi as two arcs that run straight on through the node.
double reviseAngleAt(const TopoNode* node, const TopoArc* a, const TopoArc* b)
{
    return Algorithm::GeometryAlgorithm::cacAngle(node->getPoint(), reviseNextVertex(a, node),
                                                  reviseNextVertex(b, node), 0.0);
}

// False for a missing node and for a free end, where the arc itself is the only spoke.
bool reviseHasOtherArc(const TopoNode* node, const TopoArc* arc)
{
    if (node == nullptr)
        return false;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != arc)
            return true;
    return false;
}

// An arc without a line counts as having length zero.
double reviseArcLength(const TopoArc* arc)
{
    const Geometries::LineString* line = arc->getLineString();
    return line != nullptr ? line->getLength() : 0.0;
}

} // namespace

void RiverAttributeRevise::processOneRiverPolygon(const Geometries::Polygon* polygon)
{
    const ArcSet arcs = candidateArcs(polygon);
    if (arcs.empty())
        return;
    ArcCodes a;
    ArcCodes b;
    classifyRelateArcs1(arcs, a, b);
    for (const auto& entry : a)
        addTopoArcReviseResult(entry.second, entry.first);
    for (const auto& entry : b)
        addTopoArcReviseResult(entry.second, entry.first);
}

// Puts each arc into a or b. Arcs with a free end or at the border of the candidate set go into a,
// and those with other candidates at both ends go into b with the main code.
void RiverAttributeRevise::classifyRelateArcs1(const ArcSet& arcs, ArcCodes& a, ArcCodes& b)
{
    // This settles a lone candidate: emplace does not overwrite, so a neighbour's code found for
    // it in the loop below is dropped.
    if (arcs.size() == 1)
        a.emplace(*arcs.begin(), m_mainCode);
    for (TopoArc* arc : arcs) {
        if (!reviseHasOtherArc(arc->getStartNode(), arc) || !reviseHasOtherArc(arc->getEndNode(), arc)) {
            a.emplace(arc, m_mainCode);
            continue;
        }
        // The end node is tried only when another candidate was met at the start node, so the
        // start decides if both ends lie on the border.
        if (!checkBorderArc(arc, arc->getStartNode(), arcs, a) && !checkBorderArc(arc, arc->getEndNode(), arcs, a))
            b.emplace(arc, m_mainCode);
    }
}

// Returns false, leaving a unchanged, when another candidate meets the arc at this node. Otherwise
// the arc gets its code here, and the last other spoke listed serves as the neighbour.
bool RiverAttributeRevise::checkBorderArc(TopoArc* arc, TopoNode* node, const ArcSet& arcs, ArcCodes& a)
{
    TopoArc* neighbour = nullptr;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == arc)
            continue;
        if (arcs.count(spoke) != 0)
            return false;
        neighbour = spoke;
    }
    if (neighbour == nullptr) {
        a.emplace(arc, m_mainCode);
        return true;
    }
    const std::string code = getRiverLineAttribute(neighbour->getID());
    // A neighbour that itself carries the value being replaced, or an excluded code, has no code
    // to pass on.
    if (code == m_revisedValue || m_excluded.count(code) != 0) {
        a.emplace(arc, m_mainCode);
        return true;
    }
    // Finds the end of the arc that the neighbour does not touch. If it touches both, the end node
    // is used.
    TopoNode* far = arc->getStartNode();
    if (far == neighbour->getStartNode() || far == neighbour->getEndNode())
        far = arc->getEndNode();
    // Fewer than three spokes means no branching at the far end, so the neighbour's code simply
    // carries on.
    if (far->getArcSpokeSize() < 3) {
        a.emplace(arc, code);
        return true;
    }
    double largest = 0.0;
    for (TopoArc* spoke : far->getArcSpokes())
        if (spoke != arc)
            largest = std::max(largest, reviseAngleAt(far, arc, spoke));
    // The main code needs both a nearly straight continuation at the far node and enough length.
    // With a ratio of 0.5 and a neighbour of length 100, an arc of 60 can take the main code,
    // while one of 40 takes the neighbour's.
    if (std::fabs(kRevisePi - largest) < m_angleEpsilon
        && reviseArcLength(arc) > m_lengthRatioEpsilon * reviseArcLength(neighbour))
        a.emplace(arc, m_mainCode);
    else
        a.emplace(arc, code);
    return true;
}

void RiverAttributeRevise::processOneSwagPolygon(const Geometries::Polygon* polygon)
{
    const ArcSet arcs = candidateArcs(polygon);
    if (arcs.empty())
        return;
    ArcCodes a;
    ArcCodes b;
    ArcCodes c;
    classifyRelateArcs(arcs, a, b, c);
    // With no code coming in at a start node there is nothing to spread over b. Those arcs are
    // marked directly in m_revised, which leaves their line codes in m_codeMap as they were.
    if (a.empty()) {
        for (const auto& entry : b)
            m_revised[entry.first] = kReviseUnresolved;
        for (const auto& entry : c)
            addTopoArcReviseResult(entry.second, entry.first);
        return;
    }
    std::string chosen;
    if (a.size() == 1)
        chosen = a.begin()->second;
    else {
        // A code found at both start and end nodes is preferred, the first in text order if there
        // are several. Starts A1 and B2 with end B2 give B2; with end C3 nothing matches and A1 is
        // taken.
        std::set<std::string> startCodes;
        std::set<std::string> endCodes;
        for (const auto& entry : a)
            startCodes.insert(entry.second);
        for (const auto& entry : c)
            endCodes.insert(entry.second);
        for (const std::string& code : startCodes)
            if (endCodes.count(code) != 0) {
                chosen = code;
                break;
            }
        if (chosen.empty())
            chosen = *startCodes.begin();
    }
    // Replaced here so that the b arcs pass the test in addTopoArcReviseResult and the unresolved
    // code also reaches m_codeMap.
    if (chosen == "999999")
        chosen = kReviseUnresolved;
    for (auto& entry : b)
        entry.second = chosen;
    for (const auto& entry : a)
        addTopoArcReviseResult(entry.second, entry.first);
    for (const auto& entry : b)
        addTopoArcReviseResult(entry.second, entry.first);
    for (const auto& entry : c)
        addTopoArcReviseResult(entry.second, entry.first);
}

// Sorts arcs by where a code was found: a from the start node, c from the end node, b from
// neither. An arc with a free start, or with a free end and no code at its start, is marked
// unresolved at once and enters no group.
void RiverAttributeRevise::classifyRelateArcs(const ArcSet& arcs, ArcCodes& a, ArcCodes& b, ArcCodes& c)
{
    for (TopoArc* arc : arcs) {
        if (!reviseHasOtherArc(arc->getStartNode(), arc)) {
            m_revised[arc] = kReviseUnresolved;
            continue;
        }
        const std::string start = nodeCode(arc, arc->getStartNode(), arcs);
        if (!start.empty()) {
            a.emplace(arc, start);
            continue;
        }
        if (!reviseHasOtherArc(arc->getEndNode(), arc)) {
            m_revised[arc] = kReviseUnresolved;
            continue;
        }
        const std::string end = nodeCode(arc, arc->getEndNode(), arcs);
        if (!end.empty())
            c.emplace(arc, end);
        else
            b.emplace(arc, std::string());
    }
}

// Returns the code that reaches the arc at this node from arcs outside the candidate set. An empty
// result means there is no such arc, or that the one chosen has no code.
std::string RiverAttributeRevise::nodeCode(TopoArc* arc, TopoNode* node, const ArcSet& arcs)
{
    std::vector<TopoArc*> outside;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != arc && arcs.count(spoke) == 0)
            outside.push_back(spoke);
    std::set<const TopoArc*> through;
    // At a node with more than three spokes, rivers that merely pass through are left out first.
    // Two outside spokes of the same line are one such river: with line ids 7, 7 and 9, only 9
    // stays in play.
    if (node->getArcSpokeSize() > 3) {
        std::map<std::pair<int, int>, std::vector<TopoArc*> > groups;
        for (TopoArc* spoke : outside)
            groups[std::make_pair(spoke->getLayerID(), spoke->getID())].push_back(spoke);
        std::vector<TopoArc*> singles;
        for (const auto& group : groups) {
            if (group.second.size() > 1)
                through.insert(group.second.begin(), group.second.end());
            else
                singles.push_back(group.second.front());
        }
        // Different lines can also form a river passing through. Each single joins at most one
        // pair, the first that fits: an angle of 179.5 degrees is within the limit of one degree,
        // 178 is not.
        for (std::size_t i = 0; i < singles.size(); ++i) {
            if (through.count(singles[i]) != 0)
                continue;
            for (std::size_t j = i + 1; j < singles.size(); ++j) {
                if (through.count(singles[j]) != 0)
                    continue;
                if (kRevisePi - reviseAngleAt(node, singles[i], singles[j]) <= kReviseThroughAngle) {
                    through.insert(singles[i]);
                    through.insert(singles[j]);
                    break;
                }
            }
        }
    }
    std::vector<TopoArc*> candidates;
    for (TopoArc* spoke : outside)
        if (through.count(spoke) == 0)
            candidates.push_back(spoke);
    if (candidates.empty())
        return std::string();
    if (candidates.size() == 1)
        return getRiverLineAttribute(candidates.front()->getID());
    // Among several candidates the one that continues the arc most directly wins, and the first
    // listed wins a tie.
    TopoArc* best = nullptr;
    double widest = -1.0;
    for (TopoArc* candidate : candidates) {
        const double angle = reviseAngleAt(node, arc, candidate);
        if (angle > widest) {
            widest = angle;
            best = candidate;
        }
    }
    return getRiverLineAttribute(best->getID());
}

} // namespace CartoKernel
} // namespace Vel
