/*
 * Cuts strip-like polygons where their width changes. Each source is triangulated, the triangles
 * inside it are walked into paths, and ratios of neighbouring widths along those paths decide
 * where split lines go; the faces the lines close become the results. splitSource drives this for
 * one source at a time: traversalSearch fills the path and fork lists, processPath turns them into
 * m_splitLines, doSecondSelection thins these, and doSplitPolygon builds the pieces. The
 * triangulation, lines and lists are shared scratch state emptied after each source, while
 * m_sources and m_results keep geometries the object owns.
 */
#include <RefineKernel/PolygonAnalysis/LinearPolygonSplit.h>

#include "HeightLineClip.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Bits of a triangle's type byte. splitSource zeroes the byte first, so 0 means that neither the
// walk nor a fork check has marked the triangle; the bits are or-ed in so that one mark does not
// wipe the other.
const unsigned char kWalkLeft = 1;
const unsigned char kBranchSeen = 2;
// Coordinates within this of a segment count as on it.
const double kOnLineTolerance = 1e-9;

// A missing neighbour counts as outside, so either side of an edge can be passed without a null
// test.
bool lpsInside(const TriTopoPolygon* t) { return t != nullptr && t->getFlag(); }

LineString* lpsSegment(const Point& a, const Point& b)
{
    LineString::PointVector points;
    points.push_back(a);
    points.push_back(b);
    return Geometries::GeometryFactory::createLineString(points);
}

// The first edge of a whose left or right triangle is b; null if none.
const TriTopoArc* lpsCommonArc(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    for (unsigned long long i = 0; i < a->getArcsSize(); ++i) {
        const TriTopoArc* arc = a->getArc(i);
        if (arc && (arc->getLeftPolygon() == b || arc->getRightPolygon() == b))
            return arc;
    }
    return nullptr;
}

// Distance to the endless line through a and b, not to the segment: the cross product divided by
// the length. With a (0,0), b (4,0) and p (6,3) it is |4*3 - 0*6| / 4 = 3, although p lies beyond
// b.
double lpsDistanceToLine(const Point& p, const Point& a, const Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Equal points define no line and would divide by zero, so the distance to a takes its place.
    if (length == 0.0)
        return std::sqrt(Point::Distance(p, a, false));
    return std::fabs(dx * (p.getY() - a.getY()) - dy * (p.getX() - a.getX())) / length;
}

} // namespace

// With these defaults a window sums 3 widths, a scan needs at least 3 + 1 = 4 of them, and a
// window ratio has to fall below 0.9 of the one it is compared with, or the reverse, to mark a
// change.
LinearPolygonSplit::LinearPolygonSplit()
    : m_triangulation(DelaunayTopology::create()),
      m_currentGeometry(nullptr),
      m_neighborhoodOrder(3),
      m_searchStep(1),
      m_triScale(0.9),
      m_selectMethod(LinearPolygonSplitMethod_TriHeight),
      m_densify(false),
      m_doSecondFilter(true),
      m_deleteAllHoles(false),
      m_startTriangle(nullptr)
{
}

// Pieces still held in m_results are destroyed with the object, as are the source copies.
LinearPolygonSplit::~LinearPolygonSplit()
{
    clearSplitLines();
    DelaunayTopology::destroy(m_triangulation);
    for (std::size_t i = 0; i < m_sources.size(); ++i)
        Geometries::GeometryFactory::destoryGeometry(m_sources[i]);
    for (std::size_t i = 0; i < m_results.size(); ++i)
        Geometries::GeometryFactory::destoryGeometry(m_results[i]);
}

LinearPolygonSplit* LinearPolygonSplit::create() { return new LinearPolygonSplit(); }

void LinearPolygonSplit::destroy(LinearPolygonSplit*& splitter)
{
    delete splitter;
    splitter = nullptr;
}

// Drops holes smaller than a thousandth of the polygon's area, or all of them when
// m_deleteAllHoles is set. The area is read once before any removal, so the limit is the same for
// each ring: at an area of 10000, holes under 10 go.
void LinearPolygonSplit::removeSmallInterRing(Polygon* polygon) const
{
    if (polygon == nullptr)
        return;
    const double area = polygon->getAera();
    // Running from the last ring down keeps the indexes still to be visited valid after a removal.
    // The counter is unsigned, so it stops at 0 and the index is taken one lower.
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i > 0; --i) {
        const std::uint64_t index = i - 1;
        if (m_deleteAllHoles || polygon->getInteriorRing(index)->getAera() < 0.001 * area)
            polygon->removeInteriorRing(index, true);
    }
}

void LinearPolygonSplit::removeSmallInterRingInGeo(Geometry* geometry) const
{
    if (Polygon* polygon = dynamic_cast<Polygon*>(geometry)) {
        removeSmallInterRing(polygon);
    } else if (Geometries::MultiPolygon* parts = dynamic_cast<Geometries::MultiPolygon*>(geometry)) {
        for (std::uint64_t i = 0; i < parts->getCount(); ++i)
            removeSmallInterRing(parts->getPolygon(i));
    }
}

// Works on a clone, so the caller keeps its geometry and its holes. Holes are removed here and not
// during the split, so m_deleteAllHoles has to be set before the geometry is added.
void LinearPolygonSplit::addGeometry(const Geometry* geometry)
{
    if (geometry == nullptr)
        return;
    Geometry* copy = geometry->clone();
    removeSmallInterRingInGeo(copy);
    m_sources.push_back(copy);
}

void LinearPolygonSplit::clearSplitLines()
{
    for (std::size_t i = 0; i < m_splitLines.size(); ++i)
        Geometries::GeometryFactory::destoryGeometry(m_splitLines[i]);
    m_splitLines.clear();
}

// Sources and results stay; only the triangulation and the split lines are emptied.
void LinearPolygonSplit::reset()
{
    m_triangulation->clear(true);
    clearSplitLines();
}

// Splits each source held and appends the pieces to m_results. Settings out of range are corrected
// in the members themselves, so the corrected values also hold for later runs.
void LinearPolygonSplit::dealLinearPolygonSplit()
{
    if (m_sources.empty())
        return;
    // A step of 0 would never advance the scans.
    if (m_searchStep > m_neighborhoodOrder || m_searchStep == 0)
        m_searchStep = 1;
    // A scale of 0 is let through and finds no cuts, because no ratio of two widths falls below
    // it.
    if (m_triScale < 0.0)
        m_triScale = 0.8;
    for (std::size_t i = 0; i < m_sources.size(); ++i)
        splitSource(m_sources[i]);
}

void LinearPolygonSplit::splitSource(const Geometry* source)
{
    // Owns the densified copy until the end of this call. The triangulation, m_currentGeometry and
    // doSplitPolygon all work on it, so it has to outlive those steps.
    Algorithm::OwnedGeometry<Geometry> densified;
    const Geometry* geometry = source;
    if (m_densify) {
        densified.reset(GeometryAlgorithm::densityGeometry(
            source, GeometryAlgorithm::cacMinLengthInGeometry(source, 2), 1.2, 2.0, 127));
        if (densified)
            geometry = densified.get();
    }
    m_triangulation->addGeometry(geometry, 0, true, false);
    m_triangulation->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false, nullptr);
    // From here on getFlag tells the triangles of the source from the others. The walk, the bottom
    // edges and the widths all depend on it through lpsInside, so it has to be set before any of
    // them runs.
    m_triangulation->setTriangleFlagInGeometry(geometry, true, false);
    m_currentGeometry = geometry;

    m_startTriangle = nullptr;
    DelaunayTopology::TriTopoPolygonList& triangles = m_triangulation->getTriTopoPolygons();
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        triangles[i]->setType(0);
        if (m_startTriangle == nullptr && triangles[i]->getFlag())
            m_startTriangle = triangles[i];
    }
    if (m_startTriangle) {
        m_startTriangle->setType(static_cast<unsigned char>(m_startTriangle->getType() | kWalkLeft));
        traversalSearch(m_startTriangle);
    }

    // Without a line the result is a copy of the source itself, so vertices added by densifying do
    // not show up in it. With lines the geometry that was triangulated must be split, since the
    // lines start at its vertices.
    if (m_splitLines.empty())
        m_results.push_back(source->clone());
    else
        doSplitPolygon(geometry);

    // The paths and fork lists hold bare pointers into the triangulation, so they are dropped
    // along with it and none is carried over to the next source.
    m_triangulation->clear(true);
    clearSplitLines();
    m_paths.clear();
    m_branchTriangles.clear();
    m_currentPath.clear();
    // The pointer may refer to the densified copy, which ends with this call.
    m_currentGeometry = nullptr;
}

// Depth-first walk with its own stack instead of recursion. At a fork the first open neighbour
// continues the current path and the others wait on the stack, each to start a path of its own. A
// path begun that way does not contain the fork, which is why checkCrossPath compares the widths
// across forks separately.
void LinearPolygonSplit::traversalSearch(TriTopoPolygon* start)
{
    std::vector<TriTopoPolygon*> stack(1, start);
    std::vector<TriTopoPolygon*> open;
    while (!stack.empty()) {
        std::vector<TriTopoPolygon*> path(1, stack.back());
        stack.pop_back();
        for (;;) {
            TriTopoPolygon* t = path.back();
            open.clear();
            for (unsigned long long i = 0; i < t->getNeighborPolygonSize(); ++i) {
                TriTopoPolygon* n = t->getNeighborPolygon(i);
                if (lpsInside(n) && n->getType() == 0)
                    open.push_back(n);
            }
            if (open.empty())
                break;
            if (open.size() > 1) {
                m_branchTriangles.push_back(t);
                for (std::size_t k = 1; k < open.size(); ++k)
                    stack.push_back(open[k]);
            }
            path.push_back(open[0]);
            // Without this mark the next round would find t open again and the path would step
            // back. The last triangle of a path gets no mark here, so checkCrossPath does not take
            // it into an arm.
            t->setType(static_cast<unsigned char>(t->getType() | kWalkLeft));
        }
        // A scan needs at least order + step widths and the step is at least 1, so a path no
        // longer than the order could not give a candidate.
        if (path.size() > m_neighborhoodOrder)
            m_paths.push_back(path);
    }
    processPath();
    if (m_doSecondFilter)
        doSecondSelection();
}

// Runs only after the whole walk, since checkCrossPath follows triangles by the marks the walk has
// left. A select method other than these two adds no lines, and splitSource then copies the source
// whole.
void LinearPolygonSplit::processPath()
{
    if (m_selectMethod == LinearPolygonSplitMethod_TriHeight) {
        for (std::size_t i = 0; i < m_branchTriangles.size(); ++i)
            checkCrossPath(m_branchTriangles[i]);
        for (std::size_t i = 0; i < m_paths.size(); ++i)
            processPathByHeight(m_paths[i]);
    } else if (m_selectMethod == LinearPolygonSplitMethod_TriArcLength) {
        processPathByArcLength();
    }
    m_branchTriangles.clear();
    m_paths.clear();
}

// The sum of n values from c divided by the sum of n values from c + 1. Constant widths give 1, a
// narrowing strip more, a widening one less: with n = 3 the widths 4, 4, 4, 2 give 12 / 10 = 1.2.
// The result -1 means there is no value.
double LinearPolygonSplit::windowValue(const std::vector<double>& values, std::size_t c) const
{
    const std::size_t n = static_cast<std::size_t>(m_neighborhoodOrder);
    const std::size_t s = static_cast<std::size_t>(m_searchStep);
    // As the step is at least 1, this bound also keeps the highest index read, c + n, inside the
    // list.
    if (c + n + s > values.size() || n == 0)
        return -1.0;
    double first = 0.0;
    double second = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        first += values[c + i];
        second += values[c + 1 + i];
    }
    if (second == 0.0)
        return -1.0;
    return first / second;
}

// The first edge with a side outside the source, that is, an edge on the boundary. A triangle with
// inside neighbours on all sides has none and falls back to its first edge.
const TriTopoArc* LinearPolygonSplit::bottomEdge(const TriTopoPolygon* triangle) const
{
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
        const TriTopoArc* arc = triangle->getArc(i);
        if (arc && (!lpsInside(arc->getLeftPolygon()) || !lpsInside(arc->getRightPolygon())))
            return arc;
    }
    return triangle->getArc(0);
}

double LinearPolygonSplit::getPolygonHeight(const TriTopoPolygon* triangle) const
{
    // An ear (two edges on the boundary, the end of a strip or a corner)
    // has no width of its own: over one boundary edge its apex height is
    // its length along the strip, and a path ending in it would be cut a
    // triangle short of its end. It takes the width of the one triangle it
    // touches inside.
    const TriTopoPolygon* measured = triangle;
    const TriTopoPolygon* inside = nullptr;
    int boundaryEdges = 0;
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
        const TriTopoArc* arc = triangle->getArc(i);
        if (arc == nullptr)
            continue;
        const TriTopoPolygon* left = arc->getLeftPolygon();
        const TriTopoPolygon* right = arc->getRightPolygon();
        if (!lpsInside(left) || !lpsInside(right))
            ++boundaryEdges;
        else
            inside = left == triangle ? right : left;
    }
    // Exactly two boundary edges make an ear. A triangle with three has no inside neighbour to
    // borrow from and is measured itself, as are those with one or none.
    if (boundaryEdges == 2 && inside != nullptr)
        measured = inside;
    // With the bottom edge on one bank of the strip and the apex on the other, the height is the
    // strip's width, however long the edge: a bottom from (0,0) to (20,0) under an apex at (7,5)
    // gives 100 / 20 = 5.
    const TriTopoArc* bottom = bottomEdge(measured);
    if (bottom == nullptr)
        return 0.0;
    const TriTopoNode* apex = measured->getNodeNotOnArc(bottom);
    if (apex == nullptr)
        return 0.0;
    // The width at the triangle: its apex over the bottom edge's line.
    return lpsDistanceToLine(apex->getPoint(), bottom->getStartNode()->getPoint(), bottom->getEndNode()->getPoint());
}

// Returns a new line that the caller owns, or null when the triangle has no usable apex or the
// line would not run inside the source.
LineString* LinearPolygonSplit::getHeightLine(const TriTopoPolygon* triangle) const
{
    const TriTopoArc* bottom = bottomEdge(triangle);
    if (bottom == nullptr)
        return nullptr;
    const TriTopoNode* apex = triangle->getNodeNotOnArc(bottom);
    if (apex == nullptr)
        return nullptr;
    const Point& a = bottom->getStartNode()->getPoint();
    const Point& b = bottom->getEndNode()->getPoint();
    Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(a, b, apex->getPoint(), foot, kOnLineTolerance);
    // A foot on the bottom edge keeps the whole line within the triangle, so no clipping is
    // needed.
    if (GeometryAlgorithm::checkPointOnLine(a, b, foot, kOnLineTolerance))
        return lpsSegment(apex->getPoint(), foot);
    // A foot beyond the bottom edge: the line leaves the triangle, and
    // beyond the source's boundary it could cross another part of the
    // source. It ends where it first leaves the source.
    Point end;
    // The clip needs an apex that is a vertex of the geometry it is given. That is why
    // m_currentGeometry is the geometry that was triangulated, densified or not.
    if (!PolygonSplit::clipHeightLine(apex->getPoint(), foot, m_currentGeometry, end))
        return nullptr;
    return lpsSegment(apex->getPoint(), end);
}

double LinearPolygonSplit::getLinearPolyWidth(const TriTopoArc* arc) const
{
    if (arc == nullptr)
        return -1.0;
    const TriTopoNode* start = arc->getStartNode();
    if (start == nullptr || start->getArcSpokeSize() == 0)
        return -1.0;
    const TriTopoArc* spoke = start->getSpoke(0);
    return lpsDistanceToLine(spoke->getEndNode()->getPoint(), start->getPoint(), spoke->getStartNode()->getPoint());
}

// Compares widths across a fork. From each neighbour it follows an arm of triangles, then lays the
// first arm, reversed, in front of each other arm, so that the two read as one strip running
// through the fork. A jump in the width ratios cuts that other arm off.
void LinearPolygonSplit::checkCrossPath(TriTopoPolygon* branch)
{
    const std::size_t n = static_cast<std::size_t>(m_neighborhoodOrder);
    const std::size_t s = static_cast<std::size_t>(m_searchStep);
    branch->setType(static_cast<unsigned char>(branch->getType() | kBranchSeen));

    std::vector<std::vector<TriTopoPolygon*> > arms;
    std::vector<TriTopoPolygon*> armNeighbors;
    for (unsigned long long i = 0; i < branch->getNeighborPolygonSize(); ++i) {
        TriTopoPolygon* current = branch->getNeighborPolygon(i);
        if (current == nullptr)
            break;
        std::vector<TriTopoPolygon*> arm;
        // The limit of n + 2s triangles keeps the comparison near the fork; with order 3 and step
        // 1 an arm has at most 5.
        for (std::size_t step = 0; step < n + 2 * s; ++step) {
            current->setType(static_cast<unsigned char>(current->getType() | kBranchSeen));
            // Triangles the check has seen are not taken again: the arm
            // would turn back into the fork.
            TriTopoPolygon* next = nullptr;
            for (unsigned long long k = 0; k < current->getNeighborPolygonSize() && next == nullptr; ++k) {
                TriTopoPolygon* candidate = current->getNeighborPolygon(k);
                // Only triangles the walk has stepped on from are followed. The seen bit stays set
                // until the next source, so the arms of a later fork do not take triangles already
                // marked at an earlier one.
                if (lpsInside(candidate) && (candidate->getType() & kWalkLeft) &&
                    !(candidate->getType() & kBranchSeen))
                    next = candidate;
            }
            if (next == nullptr)
                break;
            arm.push_back(next);
            current = next;
        }
        // An empty arm is left out together with its neighbour, so that both lists keep the same
        // index.
        if (!arm.empty()) {
            arms.push_back(arm);
            armNeighbors.push_back(branch->getNeighborPolygon(i));
        }
    }
    if (arms.size() < 2)
        return;

    for (std::size_t b = 1; b < arms.size(); ++b) {
        std::vector<double> v;
        // Reversed, because the arm was collected outward from the fork and the strip has to run
        // towards it.
        for (std::size_t k = arms[0].size(); k > 0; --k)
            v.push_back(getPolygonHeight(arms[0][k - 1]));
        for (std::size_t k = 0; k < arms[b].size(); ++k)
            v.push_back(getPolygonHeight(arms[b][k]));
        // Both later windows must exist: a missing one would enter the
        // ratios as -1 and cut every short branch.
        if (v.size() < n + 3 * s)
            continue;
        // Three windows, one step apart. Zero or missing values end the comparison here, before
        // they become divisors below.
        const double f = windowValue(v, 0);
        if (f <= 0.0)
            continue;
        const double m = windowValue(v, s);
        const double o = windowValue(v, 2 * s);
        if (m <= 0.0 || o < 0.0)
            continue;
        const double r1 = m / f;
        const double r2 = o / m;
        const double hi = std::max(r1, r2);
        const double u = hi > 0.0 ? std::min(r1, r2) / hi : 1.0;
        // u is the smaller ratio over the larger, so it is 1 for an even change. With order 3 and
        // step 1, the widths 4, 4, 4, 4, 4, 2 give windows 1, 1 and 12 / 10 = 1.2, ratios 1 and
        // 1.2, and u = 0.83, which is below 0.9 and cuts.
        if (u < m_triScale) {
            // The cut follows the triangle edge between the fork and the arm's first neighbour, so
            // it needs no clipping.
            const TriTopoArc* edge = lpsCommonArc(branch, armNeighbors[b]);
            if (edge)
                m_splitLines.push_back(lpsSegment(edge->getStartNode()->getPoint(), edge->getEndNode()->getPoint()));
        }
    }
}

// Slides the window along the widths and returns, in rising order, the indexes where its value
// changes unlike the reference. With order 3, step 1 and scale 0.9, the widths 4, 4, 4, 4, 4, 2,
// 2, 2, 2 give windows 1, 1, 1.2, 1.25, 1.33, 1. The ratio 1.2 yields index 2 + 2 = 4 and the
// ratio 0.75 yields 5 + 2 = 7; the steps between stay above 0.9.
std::vector<std::size_t> LinearPolygonSplit::scanCandidates(const std::vector<double>& v) const
{
    const std::size_t n = static_cast<std::size_t>(m_neighborhoodOrder);
    const std::size_t s = static_cast<std::size_t>(m_searchStep);
    const std::size_t d = v.size();
    std::vector<std::size_t> candidates;
    if (d < n + s)
        return candidates;
    const double f = windowValue(v, 0);
    if (f <= 0.0)
        return candidates;
    // Without room for a second window g is -1, but then the loop below does not run either, so
    // this value is not used.
    const double g = d < n + 2 * s ? -1.0 : windowValue(v, s);
    double reference = g / f;
    // The first step compares g with itself, so it tests the reference alone.
    // A reference that is itself a jump (the path begins where the width
    // changes) would make every later window of constant width differ from
    // it: the later windows are then measured against an unchanged width.
    double previous = g;
    for (std::size_t c = s; c + n + s <= d; c += s) {
        const double t = windowValue(v, c);
        // A window whose sum is zero ends the scan, and a previous value of zero would be a
        // divisor.
        if (t < 0.0 || previous <= 0.0)
            break;
        const double ratio = t / previous;
        const double hi = std::max(ratio, reference);
        const double u = hi > 0.0 ? std::min(ratio, reference) / hi : 1.0;
        // The candidate is the middle of the window, not its start: c = 1 with order 3 and step 1
        // gives index 3.
        if (m_triScale > u && c + (n + s) / 2 < d)
            candidates.push_back(c + (n + s) / 2);
        if (c == s && m_triScale > u)
            reference = 1.0;
        previous = t;
    }
    return candidates;
}

// One width is stored per triangle, so a candidate index is also the index of its triangle in the
// path.
void LinearPolygonSplit::processPathByHeight(const std::vector<TriTopoPolygon*>& path)
{
    const std::size_t n = static_cast<std::size_t>(m_neighborhoodOrder);
    const std::size_t s = static_cast<std::size_t>(m_searchStep);
    std::vector<double> v(path.size());
    for (std::size_t i = 0; i < path.size(); ++i)
        v[i] = getPolygonHeight(path[i]);
    const std::vector<std::size_t> candidates = scanCandidates(v);
    if (candidates.empty())
        return;
    // The first candidate only sets the reference.
    std::size_t last = candidates[0];
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::size_t k = candidates[i];
        // Keeps cuts at least n + 2s triangles apart. With order 3 and step 1, candidates 4, 7 and
        // 9 give a line at 9 only: 4 is the reference and 7 is less than 4 + 5.
        if (k < last + n + 2 * s)
            continue;
        if (LineString* line = getHeightLine(path[k]))
            m_splitLines.push_back(line);
        // Moves on even when no height line could be drawn, so the distance is then counted from
        // this candidate too.
        last = k;
    }
}

void LinearPolygonSplit::processPathByArcLength()
{
    std::vector<const TriTopoArc*> edges;
    std::vector<double> v;
    for (std::size_t i = 0; i + 1 < m_currentPath.size(); ++i) {
        const TriTopoArc* edge = lpsCommonArc(m_currentPath[i], m_currentPath[i + 1]);
        if (edge == nullptr)
            continue;
        // Edges and lengths grow together, so an index found in v names the right edge even after
        // a pair without a common edge was skipped.
        edges.push_back(edge);
        v.push_back(edge->getArcLength());
    }
    m_currentPath.clear();
    const std::vector<std::size_t> candidates = scanCandidates(v);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const TriTopoArc* edge = edges[candidates[i]];
        const double width = getLinearPolyWidth(edge);
        const double length = edge->getArcLength();
        const double wide = std::max(width, length);
        if (wide > 0.0 && m_triScale > std::min(width, length) / wide)
            continue;
        m_splitLines.push_back(lpsSegment(edge->getStartNode()->getPoint(), edge->getEndNode()->getPoint()));
        return;
    }
}

// Thins lines that crowd together, judged by whether their envelopes meet and not by whether the
// lines cross. A line with at most one such neighbour is kept and the neighbour is marked as dealt
// with. With two or more, the shortest of the neighbours stands for the group: if a line of length
// 6 meets lines of 5 and 4, the one of 4 is kept.
void LinearPolygonSplit::doSecondSelection()
{
    typedef Algorithm::RTree<std::size_t> LineTree;
    LineTree tree;
    // The boxes are kept because removeRect has to be given the same rectangle an entry was
    // inserted with.
    std::vector<Geometries::Envelope> boxes(m_splitLines.size());
    for (std::size_t i = 0; i < m_splitLines.size(); ++i) {
        boxes[i] = m_splitLines[i]->getEnvelope();
        const double lo[2] = {boxes[i].getMinX(), boxes[i].getMinY()};
        const double hi[2] = {boxes[i].getMaxX(), boxes[i].getMaxY()};
        tree.insertRect(lo, hi, i);
    }
    std::vector<bool> marked(m_splitLines.size(), false);
    std::vector<LineString*> output;
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < m_splitLines.size(); ++i) {
        if (marked[i])
            continue;
        const double lo[2] = {boxes[i].getMinX(), boxes[i].getMinY()};
        const double hi[2] = {boxes[i].getMaxX(), boxes[i].getMaxY()};
        found.clear();
        tree.searchRect(lo, hi, found);
        std::vector<std::pair<double, std::size_t> > pairs;
        for (std::size_t k = 0; k < found.size(); ++k) {
            const std::size_t j = found[k];
            if (j == i)
                continue;
            marked[j] = true;
            pairs.push_back(std::make_pair(m_splitLines[j]->getLength(), j));
        }
        if (pairs.size() < 2) {
            marked[i] = true;
            output.push_back(m_splitLines[i]->clone());
            continue;
        }
        std::size_t best = 0;
        for (std::size_t k = 1; k < pairs.size(); ++k)
            if (pairs[k].first < pairs[best].first)
                best = k;
        output.push_back(m_splitLines[pairs[best].second]->clone());
        // The whole group, the line itself included, leaves the tree, so that lines looked at
        // later no longer count its members as neighbours.
        for (std::size_t k = 0; k < found.size(); ++k) {
            const std::size_t j = found[k];
            const double jlo[2] = {boxes[j].getMinX(), boxes[j].getMinY()};
            const double jhi[2] = {boxes[j].getMaxX(), boxes[j].getMaxY()};
            tree.removeRect(jlo, jhi, j);
        }
    }
    // The output holds clones, so the old lines can be destroyed before the lists are swapped.
    clearSplitLines();
    m_splitLines.swap(output);
}

// Lays the boundary and the split lines into one topology and takes its faces as pieces. All input
// has to be added before dealNodeArcTopology, which forms the faces.
void LinearPolygonSplit::doSplitPolygon(const Geometry* geometry)
{
    Algorithm::Topology topology;
    topology.setFuzzyTolerance(1e-6);
    topology.setIntersectionEpsilon(1e-10);
    topology.addGeometry(geometry, -1, -1, 0, -1);
    // Clones go in because m_splitLines still owns its lines and splitSource destroys them
    // afterwards.
    for (std::size_t i = 0; i < m_splitLines.size(); ++i)
        topology.addLineString(m_splitLines[i]->clone(), true, -1, -1, 0, -1);
    topology.dealNodeArcTopology(0x1FF);
    for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i) {
        Algorithm::NetPolygon* face = topology.getNetPolygon(i);
        if (face == nullptr)
            continue;
        const Polygon* polygon = face->getPolygonWithIsland();
        if (polygon == nullptr)
            continue;
        // A hole of the source, or a face a line closes outside it, is no
        // piece.
        Algorithm::OwnedGeometry<Point> inner(
            Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(polygon));
        // One interior point decides for the whole face: the source's boundary is part of the
        // topology, so no face lies on both sides of it.
        if (!inner || !PolygonSplit::sourceHolds(geometry, *inner))
            continue;
        // The topology ends with this call, so the result needs a copy of its own.
        m_results.push_back(polygon->clone());
    }
}

} // namespace RefineKernel
} // namespace Vel
