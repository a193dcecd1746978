// Free routines of the parallel-line grouping.

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>

#include <CartoKernel/arcedit/ConnectedGroups.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

void partitionArcsByLayerIDs(const std::set<int>& layerIds, const Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& nodes,
                             const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs, ParallelArcSet& others,
                             ParallelArcSet& inLayers)
{
    // Only asked whether it holds a spoke: a sorted list of addresses
    // serves, made and freed at once where a hash set took a node an arc.
    std::vector<const Algorithm::TopoArc*> given;
    given.reserve(arcs.size());
    for (const Algorithm::TopoArc* arc : arcs)
        if (arc != nullptr)
            given.push_back(arc);
    std::sort(given.begin(), given.end(), std::less<const Algorithm::TopoArc*>());
    // Each set's spokes as met, then by serial with the first met of a
    // serial kept, as the set keeps them inserted one by one: filled in
    // that order, a set grows at its end instead of at places all over a
    // large tree.
    std::vector<Algorithm::TopoArc*> met[2];
    for (const Algorithm::TopoNode* node : nodes) {
        if (node == nullptr)
            continue;
        for (Algorithm::TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr && std::binary_search(given.begin(), given.end(), spoke,
                                                       std::less<const Algorithm::TopoArc*>()))
                met[layerIds.count(spoke->getLayerID()) == 0 ? 0 : 1].push_back(spoke);
    }
    ParallelArcSet* sets[2] = {&others, &inLayers};
    for (int k = 0; k < 2; ++k) {
        std::vector<Algorithm::TopoArc*>& arcsMet = met[k];
        std::stable_sort(arcsMet.begin(), arcsMet.end(), [](const Algorithm::TopoArc* a, const Algorithm::TopoArc* b) {
            return a->getSerial() < b->getSerial();
        });
        for (Algorithm::TopoArc* arc : arcsMet)
            sets[k]->emplace_hint(sets[k]->end(), arc);
    }
}

void arcSetComponents(const ParallelArcSet& arcs, std::vector<ParallelArcSet>& components)
{
    // One set per node, of the arcs of the set that end there: two arcs
    // sharing a node share its set, so the merged sets are the components.
    // Fewer and smaller sets than one per arc with its neighbours.
    typedef std::pair<Algorithm::TopoNode*, Algorithm::TopoArc*> NodeArc;
    std::vector<NodeArc> ends;
    ends.reserve(2 * arcs.size());
    std::vector<ParallelArcSet> groups;
    for (Algorithm::TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        Algorithm::TopoNode* start = arc->getStartNode();
        Algorithm::TopoNode* end = arc->getEndNode();
        // An arc without nodes is a component of its own.
        if (start == nullptr && end == nullptr)
            groups.push_back(ParallelArcSet{arc});
        if (start != nullptr)
            ends.emplace_back(start, arc);
        if (end != nullptr && end != start)
            ends.emplace_back(end, arc);
    }
    // By node, each node's arcs in set order (the sort is stable): the map
    // and its sets are then filled at their ends.
    std::stable_sort(ends.begin(), ends.end(),
                     [](const NodeArc& a, const NodeArc& b) { return a.first->getSerial() < b.first->getSerial(); });
    std::map<Algorithm::TopoNode*, ParallelArcSet, Algorithm::TopoSerialLess> atNode;
    for (const NodeArc& end : ends) {
        const auto at = atNode.emplace_hint(atNode.end(), end.first, ParallelArcSet());
        at->second.emplace_hint(at->second.end(), end.second);
    }
    CartoKernel::groupOverlappingSets(atNode, groups);
    // Each component in the order of its first arc, as sets taken arc by
    // arc would give them.
    std::sort(groups.begin(), groups.end(), [](const ParallelArcSet& a, const ParallelArcSet& b) {
        return Algorithm::TopoSerialLess()(*a.begin(), *b.begin());
    });
    components.insert(components.end(), std::make_move_iterator(groups.begin()), std::make_move_iterator(groups.end()));
}

// ---- Undirected directions ------------------------------------------------------

namespace {

using Algorithm::GeometryAlgorithm;
using Geometries::LineSegment;
using Geometries::Point;

const double kRoutinePi = Mathematics::MathT<double>::PI;
const double kRoutineHalfPi = Mathematics::MathT<double>::PI_HALF;

// The line of a direction in [0, 2 pi), in [0, pi).
double foldDirection(double angle)
{
    return angle >= kRoutinePi ? angle - kRoutinePi : angle;
}

bool nearSeam(double folded, double eps)
{
    return folded < eps || std::fabs(kRoutinePi - folded) < eps;
}

} // namespace

double calcAngleDiff(double a, double b)
{
    const double d = std::fabs(foldDirection(b) - foldDirection(a));
    return d > kRoutineHalfPi ? kRoutinePi - d : d;
}

bool isSameDirection(double a, double b, double eps)
{
    if (std::fabs(a - b) < eps)
        return true;
    double fa = foldDirection(a);
    double fb = foldDirection(b);
    if (std::fabs(fa - fb) < eps)
        return true;
    // Lines on either side of the flat direction: one near 0, the other
    // near pi.
    if (!nearSeam(fa, eps) || !nearSeam(fb, eps))
        return false;
    if (fa > fb)
        fa -= kRoutinePi;
    else
        fb -= kRoutinePi;
    return std::fabs(fa - fb) < eps;
}

double calcSegmentAngle(const LineSegment& segment)
{
    Point p1 = segment.getStart();
    Point p2 = segment.getEnd();
    const double width = std::fabs(p2.getX() - p1.getX());
    const double height = std::fabs(p2.getY() - p1.getY());
    if (width > height ? p1.getX() < p2.getX() : p1.getY() > p2.getY())
        std::swap(p1, p2);
    return GeometryAlgorithm::cacOrientationAngle(p1, p2, GeometryAlgorithm::GeoALG_ZERO);
}

double cacArcsAngleByEndNodes(const Algorithm::TopoArc* a, const Algorithm::TopoNode* node, const Algorithm::TopoArc* b)
{
    if (a == nullptr || b == nullptr || node == nullptr)
        return kRoutinePi;
    const Algorithm::TopoNode* farA = a->getEndNode() == node ? a->getStartNode() : a->getEndNode();
    const Algorithm::TopoNode* farB = b->getEndNode() == node ? b->getStartNode() : b->getEndNode();
    if (farA == nullptr || farB == nullptr)
        return kRoutinePi;
    return GeometryAlgorithm::cacAngle(node->getPoint(), farA->getPoint(), farB->getPoint(),
                                       GeometryAlgorithm::GeoALG_ZERO);
}

void alignLineAngles(std::vector<double>& angles, double reference)
{
    for (double& angle : angles) {
        const double turns = std::floor((angle - reference + kRoutineHalfPi) / kRoutinePi);
        angle -= turns * kRoutinePi;
    }
}

// ---- Segments side by side -------------------------------------------------------

namespace {

// A point segment (the chord of a closed line) has no share to give, and
// the ratios would divide by its length: both 0.
bool coversNothing(double length1, double length2, double& r1, double& r2)
{
    if (length1 > 0.0 && length2 > 0.0)
        return false;
    r1 = 0.0;
    r2 = 0.0;
    return true;
}

} // namespace

void cacSegmentsOverlap(const LineSegment& base, const LineSegment& other, double& out)
{
    const Point& start = base.getStart();
    const Point& end = base.getEnd();
    const double tol = GeometryAlgorithm::GeoALG_ZERO;
    Point p;
    Point q;
    GeometryAlgorithm::cacPrjPoint2Line(start, end, other.getStart(), p, tol);
    GeometryAlgorithm::cacPrjPoint2Line(start, end, other.getEnd(), q, tol);
    const int at = GeometryAlgorithm::cacPointLeftRightOnLine(start, end, p, tol);
    const int bt = GeometryAlgorithm::cacPointLeftRightOnLine(start, end, q, tol);
    // 1 before the start, 2 beyond the end, 3 on the segment.
    if (at == 3 && bt == 3)
        out = other.getLength();
    else if (at == 3 && bt == 1)
        out = Point::Distance(start, p, true);
    else if (at == 3 && bt == 2)
        out = Point::Distance(p, end, true);
    else if (at == 1 && bt == 3)
        out = Point::Distance(start, q, true);
    else if (at == 2 && bt == 3)
        out = Point::Distance(q, end, true);
    else if ((at == 1 && bt == 2) || (at == 2 && bt == 1))
        out = base.getLength();
    else if (at == bt)
        out = 0.0;
}

void cacSharedEndOverlapRatio(const Point& p, const Point& q, const LineSegment& s1, const LineSegment& s2, double& r1,
                              double& r2)
{
    const double tol = GeometryAlgorithm::GeoALG_ZERO;
    const double length1 = s1.getLength();
    const double length2 = s2.getLength();
    if (coversNothing(length1, length2, r1, r2))
        return;
    Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(s1.getStart(), s1.getEnd(), q, foot, tol);
    if (GeometryAlgorithm::cacPointLeftRightOnLine(s1.getStart(), s1.getEnd(), foot, tol) == 3) {
        r1 = 1.0;
        r2 = length2 / length1;
        return;
    }
    GeometryAlgorithm::cacPrjPoint2Line(s2.getStart(), s2.getEnd(), p, foot, tol);
    if (GeometryAlgorithm::cacPointLeftRightOnLine(s2.getStart(), s2.getEnd(), foot, tol) == 3) {
        r1 = length1 / length2;
        r2 = 1.0;
        return;
    }
    r1 = 0.0;
    r2 = 0.0;
}

void cacSegmentsOverlapRatio(const LineSegment& s1, const LineSegment& s2, double& r1, double& r2)
{
    const double length1 = s1.getLength();
    const double length2 = s2.getLength();
    if (coversNothing(length1, length2, r1, r2))
        return;
    r1 = -1.0;
    r2 = -1.0;
    const Point& a0 = s1.getStart();
    const Point& a1 = s1.getEnd();
    const Point& b0 = s2.getStart();
    const Point& b1 = s2.getEnd();
    // A later shared end overrides an earlier one.
    if (a0 == b0)
        cacSharedEndOverlapRatio(a1, b1, s1, s2, r1, r2);
    if (a0 == b1)
        cacSharedEndOverlapRatio(a1, b0, s1, s2, r1, r2);
    if (a1 == b0)
        cacSharedEndOverlapRatio(a0, b1, s1, s2, r1, r2);
    if (a1 == b1)
        cacSharedEndOverlapRatio(a0, b0, s1, s2, r1, r2);
    if (r1 != -1.0)
        return;
    double overlap1 = 0.0;
    double overlap2 = 0.0;
    cacSegmentsOverlap(s1, s2, overlap1);
    cacSegmentsOverlap(s2, s1, overlap2);
    r1 = overlap1 / length1;
    r2 = overlap2 / length2;
}

// ---- Index groups ----------------------------------------------------------------

void mergeIndexSetGroups(const IndexRelations& relations, IndexSetGroups& groups)
{
    CartoKernel::groupOverlappingSets(relations, groups);
}

void groupConsecutiveIndices(const std::vector<std::uint64_t>& values, IndexSetGroups& runs, std::uint64_t gap)
{
    if (values.empty())
        return;
    if (values.size() == 1) {
        runs.push_back(IndexSet{values[0]});
        return;
    }
    IndexRelations relations;
    for (std::size_t i = 0; i < values.size(); ++i) {
        IndexSet& near = relations[values[i]];
        near.insert(values[i]);
        if (i > 0 && values[i] - values[i - 1] <= gap)
            near.insert(values[i - 1]);
        if (i + 1 < values.size() && values[i + 1] - values[i] <= gap)
            near.insert(values[i + 1]);
    }
    mergeIndexSetGroups(relations, runs);
}

// ---- Arc sets --------------------------------------------------------------------

void mergeArcSetGroups(const ArcRelations& relations, ArcSetGroups& groups)
{
    CartoKernel::groupOverlappingSets(relations, groups);
}

void collectArcEndNodes(const ParallelArcSet& arcs, ParallelNodeSet& nodes)
{
    for (const Algorithm::TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        if (arc->getStartNode() != nullptr)
            nodes.insert(arc->getStartNode());
        if (arc->getEndNode() != nullptr)
            nodes.insert(arc->getEndNode());
    }
}

bool findChainEndArcs(const ParallelArcSet& arcs, ParallelNodeSet& ends, std::vector<Algorithm::TopoArc*>& endArcs)
{
    if (arcs.empty())
        return false;
    ParallelNodeSet nodes;
    collectArcEndNodes(arcs, nodes);
    if (nodes.size() < 2)
        return false;
    for (Algorithm::TopoNode* node : nodes) {
        Algorithm::TopoArc* only = nullptr;
        std::size_t count = 0;
        for (Algorithm::TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr && arcs.count(spoke) != 0) {
                only = spoke;
                ++count;
            }
        if (count == 1) {
            ends.insert(node);
            endArcs.push_back(only);
        }
    }
    return ends.size() == 2;
}

bool findChainEndArcs(const std::vector<Algorithm::TopoArc*>& arcs, ParallelNodeSet& ends,
                      std::vector<Algorithm::TopoArc*>& endArcs)
{
    ParallelArcSet set;
    for (Algorithm::TopoArc* arc : arcs)
        if (arc != nullptr)
            set.insert(arc);
    return findChainEndArcs(set, ends, endArcs);
}

} // namespace RefineKernel
} // namespace Vel
