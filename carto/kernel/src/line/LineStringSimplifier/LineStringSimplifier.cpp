/*
 * Simplifies lines, polygons and their collections by a numbered method, an angle rule or the
 * removal of acute spikes. The geometry entries pack their arguments into a SimplifyOptions, whose
 * procedure field says what is done to one line, and simplifyAny walks down the geometry and
 * applies it to the lines and rings it finds. Rings are usually cut into two lines, simplified and
 * joined again, since most methods keep the end points fixed. Inputs are left untouched, except by
 * simplifyThreePointAngle2, and results belong to the caller. A null result means that nothing is
 * left of the geometry or that its type or method is not handled.
 */
#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/GeometryDestroyer.h>

#include "BendTree.h"
#include "VertexQueue.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryCompressor.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/skeleton/PolygonSplitter.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
typedef Geometries::GeoVectorT<Point> PointList;

namespace {

using GeometryDeleter = Geometries::GeometryDestroyer;
typedef std::unique_ptr<LineString, GeometryDeleter> LineHolder;

// Closed means that the ends coincide. Near means that the ends lie within the tolerance while the
// line as a whole reaches further than that. All else is Open.
enum RingKind { RingKind_Closed, RingKind_Near, RingKind_Open };

// Declared ahead because the procedure type takes the options and the options hold a procedure.
struct SimplifyOptions;
// The procedure one line goes through.
typedef LineString* (*LineProcedure)(const LineString* line, const SimplifyOptions& options);

// Filled by position in the entries below, so a change in the order of the fields must be carried
// into those initialisers.
struct SimplifyOptions {
    // A length, area, ratio or angle, depending on the method; the angle and acute-angle
    // procedures read it as an angle.
    double tolerance;
    // The method number under simplifyLine, but the turning-angle flag under angleProcedure. Code
    // that tests it must check the procedure as well.
    int method;
    bool removeShortRing;
    bool removeShortLine;
    bool splitRingAtFarthestVertex;
    double fuzzyTolerance;
    double intersectionEpsilon;
    LineProcedure procedure;
    // The acute-angle walk: side length limit and the ring-start flag.
    double length;
    bool keepRingStart;
};

double squaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

double lineLength(const LineString* line)
{
    double length = 0;
    for (std::uint64_t i = 1; i < line->getPointsCount(); ++i)
        length += std::sqrt(squaredDistance(line->getPoint(i - 1), line->getPoint(i)));
    return length;
}

// ---- The vertex-removal procedure ---------------------------------------------

// The measure of vertex v between its neighbours p and n.
typedef double (*VertexMeasure)(const Point& p, const Point& v, const Point& n, double parameter);

// The flag comes as a double because a VertexMeasure has a single numeric parameter. The smallest
// measure is removed first, so the turning angle thins out the straightest vertices and the
// interior angle the sharpest. An interior angle of 170 degrees is a turn of 10.
double turnOrInteriorAngle(const Point& p, const Point& v, const Point& n, double useTurnAngle)
{
    const double angle = GeometryAlgorithm::cacAngle(v, p, n, GeometryAlgorithm::GeoALG_ZERO);
    return useTurnAngle != 0 ? GeometryAlgorithm::GeoALG_PI - angle : angle;
}

// The squared height of v over the chord p-n, by Heron from the three sides.
double squaredHeight(const Point& p, const Point& v, const Point& n, double)
{
    const double a = std::sqrt(squaredDistance(p, v));
    const double b = std::sqrt(squaredDistance(v, n));
    const double c = std::sqrt(squaredDistance(p, n));
    // With both neighbours on one point there is no chord, and the distance to that point stands
    // in for the height.
    if (c == 0)
        return a * a;
    const double s = (a + b + c) / 2;
    const double product = s * (s - a) * (s - b) * (s - c);
    // Sides 5, 5 and 6 give s = 8 and a product of 144, so the result is 4 * 144 / 36 = 16, the
    // square of height 4. Rounding can push the product of a flat triangle just below zero, hence
    // the clamp.
    return std::max(0.0, 4 * product / (c * c));
}

// The detour ratio (a + b) / c; a vertex over a zero chord is a detour of
// any length.
double detourRatio(const Point& p, const Point& v, const Point& n, double)
{
    const double a = std::sqrt(squaredDistance(p, v));
    const double b = std::sqrt(squaredDistance(v, n));
    const double c = std::sqrt(squaredDistance(p, n));
    // Three coincident points give 1.0, the smallest ratio possible, so they go first. A real
    // spike over a zero chord gets the largest value and goes last.
    if (c == 0)
        return (a + b) == 0 ? 1.0 : HUGE_VAL;
    return (a + b) / c;
}

// The working list of a line: a closed line without its closing vertex.
PointList workingList(const LineString* line, bool& closed)
{
    // Two equal points are not treated as a closed line, since dropping the closing one would
    // leave a single vertex.
    closed = line->getPointsCount() > 2 && line->isClosed();
    PointList points = line->getPoints();
    // Without the duplicate, vertex 0 has two proper neighbours and can be measured and removed
    // like the others.
    if (closed)
        points.erase(points.begin() + (points.size() - 1));
    return points;
}

LineString* finishWorkingList(PointList& points, bool closed)
{
    // The current first vertex closes the ring again, even if the original one was removed. A ring
    // worn down to one vertex A comes back as A, A, which simplifyLine filters out.
    if (closed && !points.empty())
        points.push_back(points[0]);
    if (points.size() < 2)
        return nullptr;
    return GeometryFactory::createLineString(points);
}

// Removes the smallest-measure vertex while its measure is at most the
// limit, or (keepCount > 0) once and then while more than keepCount points
// remain.
LineString* removeVertices(const LineString* line, VertexMeasure measure, double parameter, double limit,
                           std::size_t keepCount)
{
    if (line == nullptr)
        return nullptr;
    if (line->getPointsCount() == 2)
        return line->clone();
    bool closed = false;
    PointList points = workingList(line, closed);
    if (points.size() <= (closed ? 1u : 2u))
        return finishWorkingList(points, closed);
    // The queue admits all values, because the limit is tested in the loop, where a keepCount has
    // to be able to override it.
    VertexQueue queue(
        points, closed,
        [measure, parameter](const Point& p, const Point& v, const Point& n) { return measure(p, v, n, parameter); },
        [](double) { return true; });
    bool first = true;
    // An open line stops at its two end points, while a closed one may shrink to a single vertex.
    while (queue.count() > (closed ? 1u : 2u)) {
        std::size_t vertex = 0;
        double value = 0;
        if (!queue.top(vertex, value))
            break;
        // With a keepCount of 5 and 10 vertices, removal goes on until 5 remain. A line already at
        // or below the count still loses one vertex through first. For a closed line the closing
        // vertex is not counted.
        const bool remove = keepCount > 0 ? (first || queue.count() > keepCount) : value <= limit;
        if (!remove)
            break;
        queue.remove(vertex);
        first = false;
    }
    PointList kept = queue.remaining();
    return finishWorkingList(kept, closed);
}

// ---- Rings ------------------------------------------------------------------------

RingKind ringKindOf(const LineString* line, double tolerance)
{
    if (line->getPointsCount() > 1 && line->isClosed())
        return RingKind_Closed;
    if (line->getPointsCount() < 2)
        return RingKind_Open;
    // With a tolerance of 10, ends 6 apart make a near ring when the line is 50 wide. When it is
    // only 8 wide the whole line fits in the tolerance, and it is treated as open.
    if (squaredDistance(line->getStart(), line->getEnd()) <= tolerance * tolerance) {
        const Geometries::Envelope extent = line->getEnvelope();
        const double size = std::max(extent.getMaxX() - extent.getMinX(), extent.getMaxY() - extent.getMinY());
        if (size > tolerance)
            return RingKind_Near;
    }
    return RingKind_Open;
}

// The vertex farthest from vertex 0 (the first on ties); 0 when none lies
// away from it.
std::size_t farthestVertex(const LineString* line)
{
    std::size_t best = 0;
    double bestDistance = 0;
    for (std::uint64_t i = 1; i < line->getPointsCount(); ++i) {
        const double d = squaredDistance(line->getPoint(0), line->getPoint(i));
        if (d > bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The interior vertex farthest from the chord from vertex 0 to the last
// vertex that differs from it (the highest index on ties); 0 when fewer
// than three vertices remain.
std::size_t chordVertex(const LineString* line)
{
    std::size_t m = line->getPointsCount();
    // Trailing copies of vertex 0 are skipped, as a chord from vertex 0 to itself would have no
    // direction to measure from.
    while (m > 1 && line->getPoint(m - 1) == line->getPoint(0))
        --m;
    if (m < 3)
        return 0;
    const Point& a = line->getPoint(0);
    const Point& b = line->getPoint(m - 1);
    const double chord = std::sqrt(squaredDistance(a, b));
    std::size_t best = 0;
    // Starts below zero so that the first interior vertex is accepted even at distance 0.
    double bestMeasure = -1;
    for (std::size_t i = 1; i + 1 < m; ++i) {
        double measure = 0;
        // On a chord too short to divide by, all measures stay 0 and the tie rule picks the last
        // interior vertex.
        if (chord > 1e-6) {
            const Point& v = line->getPoint(i);
            // Twice the triangle's area over its base is the distance to the chord. For
            // (0,0)-(10,0) and a vertex at (3,4) this is 40 / 10 = 4.
            measure = std::fabs((b.getX() - a.getX()) * (v.getY() - a.getY()) -
                                (b.getY() - a.getY()) * (v.getX() - a.getX())) / chord;
        }
        if (measure >= bestMeasure) {
            bestMeasure = measure;
            best = i;
        }
    }
    return best;
}

// Vertex k goes into both halves so that they can be joined on it later: five points cut at 2 give
// 0 to 2 and 2 to 4. An end vertex is refused, which also covers the 0 that farthestVertex and
// chordVertex return when they find nothing.
bool splitAt(const LineString* line, std::size_t k, LineHolder& first, LineHolder& second)
{
    const std::size_t count = line->getPointsCount();
    if (k == 0 || k + 1 >= count)
        return false;
    const PointList& points = line->getPoints();
    PointList a, b;
    for (std::size_t i = 0; i < count; ++i) {
        if (i <= k)
            a.push_back(points[i]);
        if (i >= k)
            b.push_back(points[i]);
    }
    first.reset(GeometryFactory::createLineString(a));
    second.reset(GeometryFactory::createLineString(b));
    return true;
}

// The ring cut along its main skeleton line; false unless that gives
// exactly two lines.
bool splitAlongSkeleton(const LineString* line, LineHolder& first, LineHolder& second)
{
    std::unique_ptr<LinearRing, GeometryDeleter> ring(GeometryFactory::createLinearRing(line->getPoints()));
    Algorithm::PolygonSplitter::LineStringList halves =
        Algorithm::PolygonSplitter::splitLinearRingByMainSkeleton(ring.get());
    // The two halves pass to the caller only when both exist; otherwise the pieces are destroyed
    // here and the holders stay untouched.
    const bool two = halves.size() == 2 && halves[0] != nullptr && halves[1] != nullptr;
    if (two) {
        first.reset(halves[0]);
        second.reset(halves[1]);
    } else {
        for (LineString* half : halves)
            GeometryFactory::destoryGeometry(half);
    }
    return two;
}

// A near ring is cut by the chord rule; a closed ring at its farthest vertex
// when asked (its vertex 0 then stays a vertex), else along its main
// skeleton. Where the skeleton cut fails the farthest vertex serves, so that
// the ring still comes back closed.
bool splitRing(const LineString* line, RingKind kind, bool atFarthestVertex, LineHolder& first, LineHolder& second)
{
    if (kind == RingKind_Near)
        return splitAt(line, chordVertex(line), first, second);
    if (!atFarthestVertex && splitAlongSkeleton(line, first, second))
        return true;
    return splitAt(line, farthestVertex(line), first, second);
}

// Joins the simplified halves; null when they share no end point.
LineString* joinHalves(const LineString* a, const LineString* b, bool closedRing)
{
    const std::uint64_t na = a->getPointsCount();
    const std::uint64_t nb = b->getPointsCount();
    // Two halves reduced to the same segment would join into an out-and-back A, B, A, so one copy
    // of the segment stands for both.
    if (!closedRing && na == 2 && nb == 2) {
        const bool same = (a->getStart() == b->getStart() && a->getEnd() == b->getEnd()) ||
                          (a->getStart() == b->getEnd() && a->getEnd() == b->getStart());
        if (same)
            return a->clone();
    }
    PointList points;
    if (na > 0 && nb > 0) {
        if (a->getEnd() == b->getStart()) {
            points = a->getPoints();
            // The shared vertex is taken from one half only: A, B, C and C, D, A become A, B, C,
            // D, A.
            points.insert(points.end(), b->getPoints().begin() + 1, b->getPoints().end());
        } else if (a->getStart() == b->getStart()) {
            // Both halves start at the shared vertex, so the first is written backwards. The test
            // comes before the decrement because the index is unsigned.
            for (std::uint64_t i = na; i-- > 0;)
                points.push_back(a->getPoint(i));
            points.insert(points.end(), b->getPoints().begin() + 1, b->getPoints().end());
        } else if (b->getEnd() == a->getStart()) {
            points = b->getPoints();
            points.insert(points.end(), a->getPoints().begin() + 1, a->getPoints().end());
        }
    }
    // Halves that share no end point leave nothing to join: no line rather
    // than an empty one.
    if (points.empty())
        return nullptr;
    // A closed ring comes back as a LinearRing, which asRing can then use without a copy.
    if (closedRing)
        return GeometryFactory::createLinearRing(points);
    return GeometryFactory::createLineString(points);
}

// The tolerance is passed on under the meaning of the method: an area for 2, a ratio for 6, an
// angle for 7. An unknown number gives null, which the callers treat like a line that was dropped.
LineString* runMethod(const LineString* line, const SimplifyOptions& options)
{
    const double t = options.tolerance;
    switch (options.method) {
    case 0:
        if (line->getPointsCount() == 2)
            return line->clone();
        return simplifyByBendTree(line->clone(), BendTest{BendTest::Kind::Tolerance, t * t});
    case 1:
        return LineStringSimplifier::simplifyUsingCircle(line, t);
    case 2:
        return LineStringSimplifier::simplifyUsingGradual(line, t);
    case 3:
        return LineStringSimplifier::simplifyDouglasPeucker(line, t);
    case 4:
        return LineStringSimplifier::simplifyUsingLiOpenShaw(line, t, options.fuzzyTolerance);
    case 5:
        return LineStringSimplifier::simplifyThreePointLength(line, t);
    case 6:
        return LineStringSimplifier::simplifyThreeLengthRatio(line, t);
    case 7:
        return LineStringSimplifier::simplifyThreePointAngle(line, t, true);
    case 8:
        return LineStringSimplifier::simplifyUsingDPLiOpenShaw(line, t, options.fuzzyTolerance);
    default:
        return nullptr;
    }
}

// Whether every vertex of the line lies on its first one.
bool isCollapsed(const LineString* line)
{
    for (std::uint64_t i = 1; i < line->getPointsCount(); ++i) {
        if (!(line->getPoint(i) == line->getPoint(0)))
            return false;
    }
    return true;
}

// One line through the ring split, the method and the deletion rules.
LineString* simplifyLine(const LineString* line, const SimplifyOptions& options)
{
    const RingKind kind = ringKindOf(line, options.tolerance);
    // These methods work on the closed vertex list and may remove vertex 0 as well, so a ring goes
    // through them whole.
    const bool cyclicMethod = options.method == 5 || options.method == 6 || options.method == 7;
    LineHolder first, second;
    // split is also false when no cut could be made; the ring then runs through the method as one
    // line.
    const bool split = kind != RingKind_Open && !cyclicMethod &&
                       splitRing(line, kind, options.splitRingAtFarthestVertex, first, second);
    LineHolder result;
    if (split) {
        LineHolder a(runMethod(first.get(), options));
        LineHolder b(runMethod(second.get(), options));
        // A single half cannot stand for the ring, so losing one drops the whole line.
        if (!a || !b)
            return nullptr;
        result.reset(joinHalves(a.get(), b.get(), kind == RingKind_Closed));
    } else {
        result.reset(runMethod(line, options));
    }
    if (!result)
        return nullptr;
    // The cyclic methods walk a closed line down to one vertex when every
    // vertex falls within the tolerance (a turning angle of pi or more); the
    // A, A left has no length and is no line, so nothing is left of it.
    if (isCollapsed(result.get()) && !isCollapsed(line))
        return nullptr;

    const std::uint64_t count = result->getPointsCount();
    // With removeShortRing set, a split line is judged by this rule alone and does not reach the
    // short-line rule.
    if (split && options.removeShortRing) {
        // Three points in a closed result are A, B, A, which encloses nothing.
        if (kind == RingKind_Closed && count == 3)
            return nullptr;
    } else if (options.removeShortLine) {
        if (split) {
            // A near ring of three points runs out and back, so its length is held against twice
            // the tolerance.
            if (kind == RingKind_Near && count == 3 && lineLength(result.get()) <= 2 * options.tolerance)
                return nullptr;
        } else if (count == 2 && lineLength(result.get()) <= options.tolerance) {
            return nullptr;
        }
    }
    return result.release();
}

// A polygon ring from a simplified line: null when the line was left out.
// A line taken below three distinct corners (an out-and-back A, B, A, or
// A, B, B, A) bounds no area and no ring consumer accepts it: a ring that
// held area stays as it was, one that held none (collinear corners) has
// collapsed and is left out too.
LinearRing* asRing(LineString* line, const LinearRing* original)
{
    // Takes over the line: it is returned as the ring or destroyed on the other paths.
    if (line == nullptr)
        return nullptr;
    if (Algorithm::GeometryUtil::countRingVertices(line) < 3) {
        GeometryFactory::destoryGeometry(line);
        return original->getAera() > 0 ? original->clone() : nullptr;
    }
    if (line->getGeometryType() == Geometries::GeometryType_LinearRing)
        return static_cast<LinearRing*>(line);
    LinearRing* ring = GeometryFactory::createLinearRing(line->getPoints());
    GeometryFactory::destoryGeometry(line);
    return ring;
}

// ---- The acute-angle walk and the geometry-level angle procedures -----------

double angleAt(const Point& apex, const Point& a, const Point& b)
{
    // cacAngle takes the apex first; this wrapper keeps that order in one place.
    return GeometryAlgorithm::cacAngle(apex, a, b, GeometryAlgorithm::GeoALG_ZERO);
}

// Whether vertex i of the working list is the tip of a narrow spike with
// short sides whose neighbours are no such tips.
bool isSpikeTip(const PointList& points, bool closed, std::size_t i, double squaredLength, double angle,
                bool keepRingStart)
{
    const std::size_t count = points.size();
    if (closed && keepRingStart && i == 0)
        return false;
    // count is added before subtracting so that the unsigned index cannot drop below zero: for
    // vertex 0 of 5 this gives 4.
    const std::size_t previous = (i + count - 1) % count;
    const std::size_t next = (i + 1) % count;
    const Point& p = points[previous];
    const Point& v = points[i];
    const Point& n = points[next];
    // The gap between the neighbours is held to the limit as well as the two sides, so removing
    // the tip cannot create a segment longer than the length.
    if (squaredDistance(p, v) > squaredLength || squaredDistance(v, n) > squaredLength ||
        squaredDistance(p, n) > squaredLength)
        return false;
    if (angleAt(v, p, n) > angle)
        return false;
    // The angle at p is taken towards n, not v, so it is the corner p would have once v is gone.
    // If that corner is narrower than the limit, v stays. On an open line whose p is the first
    // vertex there is no such corner to test.
    if ((closed || previous != 0) && angleAt(p, points[(previous + count - 1) % count], n) < angle)
        return false;
    // The same test on the other side: the corner at n towards p, skipped when n is the end of an
    // open line.
    if ((closed || next != count - 1) && angleAt(n, points[(next + 1) % count], p) < angle)
        return false;
    return true;
}

LineString* removeAcuteSpikes(const LineString* line, double length, double angle, bool keepRingStart)
{
    if (line == nullptr)
        return nullptr;
    if (line->getPointsCount() == 2)
        return line->clone();
    bool closed = false;
    PointList points = workingList(line, closed);
    const double squaredLength = length * length;
    // One tip is removed per pass and the search starts again from the front, because a removal
    // changes the corners on both sides. The time therefore grows with the vertices times the
    // removals.
    while (points.size() > (closed ? 1u : 2u)) {
        // The end points of an open line are left out of the search and so cannot be removed.
        const std::size_t first = closed ? 0 : 1;
        const std::size_t last = closed ? points.size() : points.size() - 1;
        // last lies outside the searched range and stands for no tip found.
        std::size_t tip = last;
        for (std::size_t i = first; i < last && tip == last; ++i) {
            if (isSpikeTip(points, closed, i, squaredLength, angle, keepRingStart))
                tip = i;
        }
        if (tip == last)
            break;
        points.erase(points.begin() + tip);
    }
    return finishWorkingList(points, closed);
}

// The simplified line, or null (the line released) when short lines go and
// it is a single segment no longer than the limit.
LineString* dropShortLine(LineString* simplified, const SimplifyOptions& options, double limit)
{
    LineHolder result(simplified);
    if (result && options.removeShortLine && result->getPointsCount() == 2 && limit >= lineLength(result.get()))
        return nullptr;
    return result.release();
}

LineString* angleProcedure(const LineString* line, const SimplifyOptions& options)
{
    // The method field holds the turning-angle flag here, not a method number.
    return dropShortLine(LineStringSimplifier::simplifyThreePointAngle(line, options.tolerance, options.method != 0),
                         options, options.tolerance);
}

LineString* acuteProcedure(const LineString* line, const SimplifyOptions& options)
{
    // The tolerance is the angle limit in this procedure, and length serves both as the side limit
    // and as the limit for dropping a short line.
    return dropShortLine(removeAcuteSpikes(line, options.length, options.tolerance, options.keepRingStart), options,
                         options.length);
}

// Declared ahead because the multi-geometry functions call it for their members and it calls them
// in turn.
Geometry* simplifyAny(const Geometry* geometry, const SimplifyOptions& options);

// The pieces of a line cut at the points where it crosses itself, through a
// planar topology; empty when the cut leaves the line as it is (as many
// faces as closed lines added).
std::vector<LineHolder> splitAtSelfIntersections(const LineString* line)
{
    std::vector<LineHolder> pieces;
    Algorithm::Topology topology;
    topology.setFuzzyTolerance(0);
    topology.setIntersectionEpsilon(1e-10);
    topology.setRedundancyVertexTolerance(0);
    // A closed line forms one face without any crossing, so that face must not be taken as a sign
    // that something was cut.
    const std::size_t closedLines = line->getPointsCount() > 1 && line->isClosed() ? 1 : 0;
    topology.addLineString(line->clone(), true, -1, -1, 0, -1);
    topology.dealNodeArcTopology(Algorithm::kStepsAll & ~Algorithm::kStepSimpleNodes);
    if (topology.getNetPolygonsSize() == closedLines)
        return pieces;
    for (Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        if (arc != nullptr && arc->getLineString() != nullptr)
            pieces.emplace_back(arc->getLineString()->clone());
    }
    return pieces;
}

// Method 0 on one line: a line that crosses itself is cut at its crossings
// and every piece is simplified on its own.
Geometry* simplifyLineBySelfIntersectionSplit(const LineString* line, const SimplifyOptions& options)
{
    if (!GeometryAlgorithm::isLineStringSelfIntersect(line, options.fuzzyTolerance, options.intersectionEpsilon, 4,
                                                      options.fuzzyTolerance))
        return simplifyLine(line, options);
    std::vector<LineHolder> pieces = splitAtSelfIntersections(line);
    if (pieces.empty())
        return simplifyLine(line, options);
    std::vector<LineHolder> results;
    // A piece that is dropped leaves the others in place; null is returned only when none is left.
    for (const LineHolder& piece : pieces) {
        LineHolder result(simplifyLine(piece.get(), options));
        if (result)
            results.push_back(std::move(result));
    }
    if (results.empty())
        return nullptr;
    // A single survivor is returned as a plain line, so callers must be ready for either a line or
    // a multi-line.
    if (results.size() == 1)
        return results[0].release();
    Geometries::MultiLineString* lines = GeometryFactory::createMultiLineString();
    for (LineHolder& result : results)
        lines->addLineString(result.release(), true);
    return lines;
}

// The collection, or null (the collection released) when it has no member.
Geometry* nullWhenEmpty(Geometries::GeometryCollection* result)
{
    if (result->getCount() == 0) {
        GeometryFactory::destoryGeometry(result);
        return nullptr;
    }
    return result;
}

// An exterior left out gives null; a hole left out is dropped.
Geometry* simplifyPolygon(const Polygon* polygon, const SimplifyOptions& options)
{
    if (polygon->getExteriorRing() == nullptr)
        return nullptr;
    // The procedure is called directly, so a ring is not cut at self-crossings even under method
    // 0; the result has to remain one ring.
    LinearRing* exterior = asRing(options.procedure(polygon->getExteriorRing(), options), polygon->getExteriorRing());
    if (exterior == nullptr)
        return nullptr;
    Polygon* result = GeometryFactory::createPolygon(exterior, true);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        LinearRing* hole = asRing(options.procedure(polygon->getInteriorRing(i), options), polygon->getInteriorRing(i));
        if (hole != nullptr)
            result->addInteriorRing(hole, true);
    }
    return result;
}

Geometry* simplifyMultiLine(const Geometries::MultiLineString* lines, const SimplifyOptions& options)
{
    Geometries::MultiLineString* result = GeometryFactory::createMultiLineString();
    for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
        Geometry* member = simplifyAny(lines->getGeometry(i), options);
        if (member == nullptr)
            continue;
        const Geometries::GeometryType type = member->getGeometryType();
        if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
            result->addLineString(static_cast<LineString*>(member), true);
            continue;
        }
        // Method 0 can turn one member into several lines. Their parts are cloned into the result,
        // which keeps it flat, and the container is destroyed below.
        if (type == Geometries::GeometryType_MultiLineString) {
            const auto* parts = static_cast<const Geometries::MultiLineString*>(member);
            for (std::uint64_t k = 0; k < parts->getCount(); ++k)
                result->addLineString(static_cast<const LineString*>(parts->getGeometry(k))->clone(), true);
        }
        GeometryFactory::destoryGeometry(member);
    }
    return nullWhenEmpty(result);
}

Geometry* simplifyMultiPolygon(const Geometries::MultiPolygon* polygons, const SimplifyOptions& options)
{
    Geometries::MultiPolygon* result = GeometryFactory::createMultiPolygon();
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
        Geometry* member = simplifyAny(polygons->getGeometry(i), options);
        if (member == nullptr)
            continue;
        if (member->getGeometryType() == Geometries::GeometryType_Polygon)
            result->addPolygon(static_cast<Polygon*>(member), true);
        else
            GeometryFactory::destoryGeometry(member);
    }
    return nullWhenEmpty(result);
}

Geometry* simplifyAny(const Geometry* geometry, const SimplifyOptions& options)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        // The procedure is compared too, since the angle and acute-angle entries may also carry 0
        // in the method field with another meaning.
        if (options.method == 0 && options.procedure == simplifyLine)
            return simplifyLineBySelfIntersectionSplit(static_cast<const LineString*>(geometry), options);
        return options.procedure(static_cast<const LineString*>(geometry), options);
    case Geometries::GeometryType_Polygon:
        return simplifyPolygon(static_cast<const Polygon*>(geometry), options);
    case Geometries::GeometryType_MultiLineString:
        return simplifyMultiLine(static_cast<const Geometries::MultiLineString*>(geometry), options);
    case Geometries::GeometryType_MultiPolygon:
        return simplifyMultiPolygon(static_cast<const Geometries::MultiPolygon*>(geometry), options);
    default:
        return nullptr;
    }
}

} // namespace

// ---- Entries ----------------------------------------------------------------------

Geometry* LineStringSimplifier::simplifyGeometryGeneral(const Geometry* geometry, double tolerance, int method,
                                                        bool removeShortRing, bool removeShortLine,
                                                        bool splitRingAtFarthestVertex, double fuzzyTolerance,
                                                        double intersectionEpsilon)
{
    if (geometry == nullptr)
        return nullptr;
    // Method 7 takes an angle, for which 0 is meaningful.
    if (!(tolerance > 0) && method != 7)
        return geometry->clone();
    const SimplifyOptions options{tolerance, method, removeShortRing, removeShortLine, splitRingAtFarthestVertex,
                                  fuzzyTolerance, intersectionEpsilon, simplifyLine, 0, false};
    return simplifyAny(geometry, options);
}

Geometry* LineStringSimplifier::simplifyGeometryGeneral(const Geometry* geometry, double sourceScale,
                                                        double targetScale, double sov, int method,
                                                        bool removeShortRing, bool removeShortLine,
                                                        bool splitRingAtFarthestVertex, double fuzzyTolerance,
                                                        double intersectionEpsilon)
{
    if (geometry == nullptr)
        return nullptr;
    // Method 7 takes an angle, which does not depend on scale, so sov is passed through as that
    // angle.
    const double tolerance = method == 7 ? sov : getTargetScaleSOV(sourceScale, targetScale, sov);
    return simplifyGeometryGeneral(geometry, tolerance, method, removeShortRing, removeShortLine,
                                   splitRingAtFarthestVertex, fuzzyTolerance, intersectionEpsilon);
}

Geometry* LineStringSimplifier::simplifyThreePointAngle(const Geometry* geometry, double angle, bool useTurnAngle,
                                                        bool removeShortRing, bool removeShortLine,
                                                        bool splitRingAtFarthestVertex, double fuzzyTolerance,
                                                        double intersectionEpsilon)
{
    // The method field carries the turning-angle flag to the procedure.
    const SimplifyOptions options{angle, useTurnAngle ? 1 : 0, removeShortRing, removeShortLine,
                                  splitRingAtFarthestVertex, fuzzyTolerance, intersectionEpsilon, angleProcedure, 0,
                                  false};
    return simplifyAny(geometry, options);
}

Geometry* LineStringSimplifier::simplifyThreePointAcuteAngle(const Geometry* geometry, double length, double angle,
                                                             bool removeShortRing, bool removeShortLine,
                                                             bool keepRingStart)
{
    // The angle travels in the tolerance field. The method value of 0 is a filler that
    // acuteProcedure does not read.
    const SimplifyOptions options{angle, 0, removeShortRing, removeShortLine, false, 0, 0, acuteProcedure, length,
                                  keepRingStart};
    return simplifyAny(geometry, options);
}

// Scales are given as denominators. From 1000 to 5000 with sov 0.001 the result is 0.8 * 5 = 4.
// Equal scales give 0 and a source above the target a negative value, for which
// simplifyGeometryGeneral returns a copy, except under method 7.
double LineStringSimplifier::getTargetScaleSOV(double sourceScale, double targetScale, double sov)
{
    return (1 - sourceScale / targetScale) * (targetScale * sov);
}

// ---- Single-line methods ------------------------------------------------------

LineString* LineStringSimplifier::simplifyUsingCircle(const LineString* line, double radius)
{
    if (line == nullptr)
        return nullptr;
    const std::uint64_t count = line->getPointsCount();
    if (count < 3)
        return line->clone();
    // A radius of 0 asks for a default of half the mean segment length: 11 points over a length of
    // 100 give 5.
    if (radius == 0)
        radius = lineLength(line) / static_cast<double>(count - 1) * 0.5;
    const double squaredRadius = radius * radius;
    PointList points;
    points.push_back(line->getPoint(0));
    std::uint64_t anchor = 0;
    for (std::uint64_t i = 1; i + 1 < count; ++i) {
        // Distances are measured from the last kept vertex, not the previous one. With radius 5,
        // points at 0, 3, 6, 8 and 12 on a straight line keep 0, 6 and 12.
        if (squaredDistance(line->getPoint(anchor), line->getPoint(i)) >= squaredRadius) {
            points.push_back(line->getPoint(i));
            anchor = i;
        }
    }
    // The end point is kept even when it lies within the radius of the last anchor, so the result
    // has at least two points.
    points.push_back(line->getPoint(count - 1));
    return GeometryFactory::createLineString(points);
}

LineString* LineStringSimplifier::simplifyUsingGradual(const LineString* line, double area)
{
    if (line == nullptr)
        return nullptr;
    const PointList& points = line->getPoints();
    if (points.size() <= 2)
        return line->clone();
    // Only triangles strictly below the area are removed, the smallest first.
    VertexQueue queue(
        points, false,
        [](const Point& p, const Point& v, const Point& n) {
            // Half the cross product of the two edges from p, which is the area lost when v is
            // removed.
            return std::fabs((v.getX() - p.getX()) * (n.getY() - p.getY()) -
                             (v.getY() - p.getY()) * (n.getX() - p.getX())) / 2;
        },
        [area](double value) { return value < area; });
    std::size_t vertex = 0;
    double value = 0;
    // top returns false once no remaining triangle is below the area. The queue is built as open
    // even for a closed line, so the two end points stay.
    while (queue.count() > 2 && queue.top(vertex, value))
        queue.remove(vertex);
    return GeometryFactory::createLineString(queue.remaining());
}

LineString* LineStringSimplifier::simplifyDouglasPeucker(const LineString* line, double tolerance)
{
    if (line == nullptr || line->isEmpty())
        return nullptr;
    return Algorithm::GeometryCompressor::compressLineString(line, tolerance);
}

// A vertex is removed while its angle is at most the limit, so with the turning angle a limit of 0
// still drops a vertex measured as exactly straight.
LineString* LineStringSimplifier::simplifyThreePointAngle(const LineString* line, double angle, bool useTurnAngle)
{
    return removeVertices(line, turnOrInteriorAngle, useTurnAngle ? 1.0 : 0.0, angle, 0);
}

void LineStringSimplifier::simplifyThreePointAngle2(LineString* line, double angle, bool useTurnAngle)
{
    if (line == nullptr)
        return;
    // The result is computed before the line is cleared, because it is read from that same line.
    // When nothing is left of the line, it ends up empty.
    LineHolder result(simplifyThreePointAngle(line, angle, useTurnAngle));
    line->clear(true);
    if (result)
        line->appendPoints(result->getPoints());
}

LineString* LineStringSimplifier::simplifyThreePointLength(const LineString* line, double length)
{
    // The limit is squared to match squaredHeight; a vertex exactly at the given height is
    // removed.
    return removeVertices(line, squaredHeight, 0, length * length, 0);
}

LineString* LineStringSimplifier::simplifyThreeLengthRatio(const LineString* line, double ratio)
{
    // By the triangle inequality the ratio is at least 1, so a limit below 1 removes practically
    // nothing, while 1.4 also takes the corner of a 3-4-5 triangle, where (3 + 4) / 5 = 1.4.
    return removeVertices(line, detourRatio, 0, ratio, 0);
}

LineString* LineStringSimplifier::simplifyLengthRatio(const LineString* line, double share)
{
    if (line == nullptr)
        return nullptr;
    const double wanted = static_cast<double>(line->getPointsCount()) * share;
    // The share is rounded down: 10 points at 0.35 give 3. A negative or NaN share falls back to
    // 2, the fewest points a line can have.
    const std::size_t target = std::max<std::size_t>(2, wanted > 0 ? static_cast<std::size_t>(wanted) : 0);
    // The limit of 0 plays no part here, since a positive keepCount makes removeVertices ignore
    // it.
    return removeVertices(line, detourRatio, 0, 0, target);
}

} // namespace CartoKernel
} // namespace Vel
