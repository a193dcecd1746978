// Arc classes, straight continuations and strokes of a road topology.

#include <ArcCalc/TopoHelper.h>

#include "StrokeLine.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>
#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculationComplex.h>

#include <unordered_set>

namespace Vel {
namespace ArcCalc {

namespace {

// Answers questions about how road arcs carry on across their nodes, without changing the
// topology. The geometric test on two lines is left to IsLineExistExtention; the code here applies
// it to the spokes of a start or end node and collects, ranks or counts the matches. Strokes are
// built by following the best match from node to node in both directions, with a shared set of
// taken arcs to stop loops. The class of an arc, by contrast, depends only on its nodes and their
// spoke counts.
typedef SpatialCalc::GeoSpatialCaculationComplex Complex;
using Algorithm::TopoNode;

bool continues(const Algorithm::TopoArc* arc, const Algorithm::TopoArc* spoke, double tolerance)
{
    return Complex::IsLineExistExtention(arc->getLineString(), spoke->getLineString(), tolerance);
}

bool extendsAt(const Algorithm::TopoArc* arc, const TopoNode* node, double tolerance)
{
    if (node == nullptr)
        return false;
    for (const Algorithm::TopoArc* spoke : node->getArcSpokes())
        if (continues(arc, spoke, tolerance))
            return true;
    return false;
}

// AtBoth has the value 0 and AtNone the value 1, so callers must compare the result with the
// enumerators and not test it as true or false.
TopoHelper::ExtentionType combine(bool atStart, bool atEnd)
{
    if (atStart && atEnd)
        return TopoHelper::AtBoth;
    if (atStart)
        return TopoHelper::AtStart;
    if (atEnd)
        return TopoHelper::AtEnd;
    return TopoHelper::AtNone;
}

// One side of a stroke: follows the best continuation from the arc's chosen
// end, appending until none is left or the walk meets a taken arc.
void walkStroke(Algorithm::TopoArc* arc, bool atStart, double tolerance, TopoHelper::ArcVector& stroke,
                std::unordered_set<const Algorithm::TopoArc*>& taken)
{
    TopoNode* node = atStart ? arc->getStartNode() : arc->getEndNode();
    Algorithm::TopoArc* next = TopoHelper::GetBestExtendTopoArc(arc, atStart, tolerance);
    // Taken arcs end the walk, so a ring of straight continuations terminates. The set is shared
    // by both sides of a stroke, which keeps the second walk from repeating arcs of the first.
    while (next != nullptr && taken.count(next) == 0) {
        stroke.push_back(next);
        taken.insert(next);
        bool nextAtStart;
        // The walk entered next through node and must leave by its other end. If next runs from
        // another node to this one, its start is the far end, so the following search looks at its
        // start.
        if (node == next->getStartNode()) {
            node = next->getEndNode();
            nextAtStart = false;
        } else {
            node = next->getStartNode();
            nextAtStart = true;
        }
        next = TopoHelper::GetBestExtendTopoArc(next, nextAtStart, tolerance);
    }
}

} // namespace

TopoHelper::TopoArcType TopoHelper::GetTopoArcType(const TopoArc* arc)
{
    const TopoNode* start = arc->getStartNode();
    const TopoNode* end = arc->getEndNode();
    const std::size_t s = start != nullptr ? start->getArcSpokeSize() : 0;
    const std::size_t e = end != nullptr ? end->getArcSpokeSize() : 0;
    // Closed arcs are settled first, because one alone on its node also has a spoke count of 1 and
    // would otherwise pass for an arc with two dangling ends. A missing node counts as 0 spokes
    // and so not as dangling.
    if (start == end)
        return s == 1 ? IslandPure : IslandLink;
    if (s == 1 && e == 1)
        return Alone;
    if ((s == 1) != (e == 1))
        return Broken;
    return Main;
}

TopoHelper::ExtentionType TopoHelper::GetExtentionType(TopoArc* arc, double angleTolerance)
{
    return combine(extendsAt(arc, arc->getStartNode(), angleTolerance),
                   extendsAt(arc, arc->getEndNode(), angleTolerance));
}

TopoHelper::ArcVector TopoHelper::GetExtendTopoArcs(TopoArc* arc, bool atStart, double angleTolerance)
{
    ArcVector out;
    const TopoNode* node = atStart ? arc->getStartNode() : arc->getEndNode();
    if (node == nullptr)
        return out;
    for (TopoArc* spoke : node->getArcSpokes())
        if (continues(arc, spoke, angleTolerance))
            out.push_back(spoke);
    return out;
}

TopoHelper::TopoArc* TopoHelper::GetBestExtendTopoArc(TopoArc* arc, bool atStart, double angleTolerance)
{
    const TopoNode* node = atStart ? arc->getStartNode() : arc->getEndNode();
    if (node == nullptr)
        return nullptr;
    TopoArc* best = nullptr;
    double smallest = SpatialCalc::ConstValue::MAXVALUE;
    for (TopoArc* spoke : node->getArcSpokes()) {
        double angle = SpatialCalc::ConstValue::MAXVALUE;
        if (!Complex::IsLineExistExtention(arc->getLineString(), spoke->getLineString(), angleTolerance, angle))
            continue;
        // A straight continuation has an angle of PI, so the smallest shortfall from PI wins.
        // Angles 3.0 and 2.9 deviate by about 0.14 and 0.24, and the first is chosen.
        const double deviation = SpatialCalc::ConstValue::PI - angle;
        if (deviation < smallest) {
            smallest = deviation;
            best = spoke;
        }
    }
    return best;
}

TopoHelper::ArcVector TopoHelper::GetBestExtendTopoArcs(TopoArc* arc, double angleTolerance)
{
    ArcVector stroke;
    std::unordered_set<const TopoArc*> taken;
    stroke.push_back(arc);
    taken.insert(arc);
    walkStroke(arc, true, angleTolerance, stroke, taken);
    // The start side was collected outwards from the arc, as arc, s1, s2. Reversing it gives s2,
    // s1, arc, to which the end side can be appended directly. On a closed ring the start walk
    // runs first and takes the arcs.
    ArcVector result;
    for (std::size_t i = stroke.size(); i-- > 0;)
        result.push_back(stroke[i]);
    walkStroke(arc, false, angleTolerance, result, taken);
    return result;
}

Geometries::LineString* TopoHelper::GetBestExtendPolyline(TopoArc* arc, double angleTolerance)
{
    return joinStroke(GetBestExtendTopoArcs(arc, angleTolerance));
}

TopoHelper::ExtentionType TopoHelper::EffectExtentionAfterDeleteTopoArc(TopoArc* arc, double angleTolerance)
{
    bool startAffected = false;
    bool endAffected = false;
    const ArcVector atStart = GetExtendTopoArcs(arc, true, angleTolerance);
    if (!atStart.empty()) {
        TopoArc* a = atStart[0];
        // The neighbour may run either way, so its own direction decides which of its ends is at
        // the shared node. Fewer than two continuations there means that it has no other once this
        // arc is gone; with two, it keeps one. Only the first neighbour in spoke order is
        // examined.
        const bool shared = a->getStartNode() == arc->getStartNode();
        startAffected = GetExtendTopoArcs(a, shared, angleTolerance).size() < 2;
    }
    const ArcVector atEnd = GetExtendTopoArcs(arc, false, angleTolerance);
    if (!atEnd.empty()) {
        TopoArc* a = atEnd[0];
        // Here shared is true when the neighbour ends at the node, hence the negation where the
        // call expects a start flag.
        const bool shared = a->getEndNode() == arc->getEndNode();
        endAffected = GetExtendTopoArcs(a, !shared, angleTolerance).size() < 2;
    }
    return combine(startAffected, endAffected);
}

TopoHelper::ArcVector TopoHelper::GetNeighborTopoTreeArcs(TopoArc* arc)
{
    ArcVector out;
    const TopoNode* start = arc->getStartNode();
    // A dangling start means the arc hangs on its end node; otherwise the start node is used. An
    // arc dangling at both ends finds only itself there and gets an empty result.
    const TopoNode* node = start != nullptr && start->getArcSpokeSize() == 1 ? arc->getEndNode() : start;
    if (node == nullptr)
        return out;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != arc && GetTopoArcType(spoke) == Broken)
            out.push_back(spoke);
    return out;
}

} // namespace ArcCalc
} // namespace Vel
