/*
 * Works a line, typically a building outline, towards right angles by running shape passes over it
 * in a fixed order. One bit of the deal style picks between two paths: a sequence whose passes are
 * switched on by the bits of rectProcessType, or a generic path that cleans the line, records its
 * vertices, runs dealZShapeRect3 and then slides sharp corners that stand at new positions. Both
 * let closed triangles and some round shapes through unchanged. The passes edit the line through a
 * pointer reference, and on the generic path a line that degenerates in the clean-up comes back as
 * null.
 */
#include <CartoOps/building/RectPolygonSimplify.h>

#include "LineRoutines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using namespace RectLine;

namespace {

// c = L / (2 sqrt(pi A)), the closing edge left out of L: 1 for a circle.
double rectCircularity(const Points& points)
{
    if (points.empty())
        return 0.0;
    const double length = cacPointsLength(points, false);
    const double area = points.size() >= 4 ? cacPointsArea(points, points.size()) : 0.0;
    if (area <= 0.0)
        return 0.0;
    // A regular 36-gon gives about 0.97 and passes the 0.05 test that follows; a regular 12-gon
    // gives about 0.93 and a square about 0.85, and neither passes.
    return length / (2.0 * std::sqrt(M_PI) * std::sqrt(area));
}

bool rectNearCircle(const Points& points) { return std::fabs(1.0 - rectCircularity(points)) <= 0.05; }

Point rectMeanPoint(const Points& points)
{
    double x = 0.0, y = 0.0;
    for (const Point& p : points) {
        x += p.getX();
        y += p.getY();
    }
    const double n = points.empty() ? 1.0 : static_cast<double>(points.size());
    return Point(x / n, y / n);
}

// A near-circle centred in its envelope: the generic pass leaves it alone.
bool rectCentredCircle(const LineString* line)
{
    const Points& points = line->getPoints();
    if (!rectNearCircle(points))
        return false;
    const Geometries::Envelope box = line->getEnvelope();
    const double longSide = std::max(box.getWidth(), box.getHeight());
    const double shortSide = std::min(box.getWidth(), box.getHeight());
    if (shortSide <= 0.0 || longSide / shortSide >= 1.1)
        return false;
    if (cacPointsArea(points, points.size()) / (longSide * shortSide) >= 0.75)
        return false;
    Geometries::Polygon* frame = box.toPolygon();
    const Point boxMean = rectMeanPoint(frame->getExteriorRing()->getPoints());
    GeometryFactory::destoryGeometry(frame);
    return Point::Distance(boxMean, rectMeanPoint(points), true) / (0.5 * longSide) < 0.05;
}

bool rectCloseToRectangle(const LineString* line)
{
    std::unique_ptr<Geometries::LinearRing, void (*)(const Geometries::Geometry*)> ring(
        GeometryFactory::createLinearRing(line->getPoints()), &GeometryFactory::destoryGeometry);
    return ring && ring->isCloseToRectangle(15.0);
}

void rectBox(const Point& p, double low[2], double high[2])
{
    // A box of no extent, used both to insert and to search, so that a search hits only vertices
    // standing at exactly that position.
    low[0] = high[0] = p.getX();
    low[1] = high[1] = p.getY();
}

} // namespace

RectPolygonSimplify* RectPolygonSimplify::create() { return new (std::nothrow) RectPolygonSimplify(); }

void RectPolygonSimplify::destroy(RectPolygonSimplify*& simplify)
{
    delete simplify;
    simplify = nullptr;
}

bool RectPolygonSimplify::processRectGeometry(LineString*& line) const
{
    if ((m_settings.dealStyle & kRectDealGenericPass) != 0)
        return processRectGeometry2(line);
    if (line == nullptr)
        return false;
    if (line->isClosed()) {
        if (line->getPointsCount() == 4 || rectNearCircle(line->getPoints()))
            return true;
    }
    // Each pass works on what the one before left, so the order matters as much as the bits, and
    // one bit can start a pass more than once. With kRectProcessVFV alone the calls are FV, V, FV,
    // V, V, FV.
    const std::uint64_t run = m_settings.rectProcessType;
    const auto footSteps = [&]() {
        dealFootStep(line, true);
        dealFootStep(line, false);
    };
    if (run & kRectProcessArcs)
        dealCircularArcChazhi(line);
    if (run & kRectProcessFootSteps)
        footSteps();
    if (run & kRectProcessVFV)
        dealFVShape(line);
    if (run & kRectProcessConcaveU)
        dealConcaveUShape(line);
    if (run & kRectProcessFootSteps)
        footSteps();
    if (run & kRectProcessZ)
        dealZShape(line);
    if (run & kRectProcessVFV) {
        dealVShape(line, m_settings.acuteAngleLimit, m_settings.limitLengthRateAcute);
        dealFVShape(line);
    }
    if (run & kRectProcessU) {
        dealUShape(line, false);
        dealUShape(line, true);
    }
    if (run & kRectProcessVFV)
        dealVShape(line, m_settings.acuteAngleLimit, m_settings.limitLengthRateAcute);
    if (run & kRectProcessZ)
        dealZShape(line);
    if (run & kRectProcessVFV) {
        dealVShape(line, m_settings.acuteAngleLimit, m_settings.limitLengthRateAcute);
        dealFVShape(line);
    }
    return true;
}

bool RectPolygonSimplify::processRectGeometry2(LineString*& line) const
{
    if (line == nullptr)
        return false;
    if (line->isClosed()) {
        if (line->getPointsCount() == 4 || rectCloseToRectangle(line) || rectCentredCircle(line))
            return true;
    }
    if (!cleanLine(line, m_settings.redundancyVertexTolerance, m_settings.sameLinePointAngle))
        return false;
    const bool closed = isClosedLine(line);
    // Filled after the clean-up and before dealZShapeRect3: a position missing from it later
    // belongs to a vertex which that pass placed or moved. Recorded sooner, it would also hold
    // vertices that the clean-up drops.
    VertexTree before;
    const std::uint64_t n = line->getPointsCount();
    const std::uint64_t distinct = closed ? n - 1 : n;
    for (std::uint64_t i = 0; i < distinct; ++i) {
        double low[2], high[2];
        rectBox(line->getPoint(i), low, high);
        before.insertRect(low, high, i);
    }
    const bool result = dealZShapeRect3(line, true);
    if (line != nullptr)
        slideAcuteVertices(line, before);
    return result;
}

namespace {

struct RectSlideCandidate {
    double angle;
    int index;
};

// Moved means that the point passed in has a new place; Kept, that no step was accepted;
// Removable, that it could go all the way to b within the area limit, in which case the point is
// left unwritten.
enum class RectSlideEnd { Moved, Kept, Removable };

// The new position of P slid from its place towards B, A the nearer
// neighbour, while the angle at the sliding point stays below angleLimit
// and the cut-off triangle stays within areaLimit.
RectSlideEnd rectSlide(const Point& a, Point& p, const Point& b, double step, double areaLimit, double angleLimit)
{
    const Point start = p;
    const double d = Point::Distance(b, start, true);
    if (d <= 0.0)
        return RectSlideEnd::Kept;
    // Grows in proportion to t: at t = 0.6 it is 0.6 of the triangle with b, so once a step is
    // over the limit the later ones are too.
    auto triangle = [&](const Point& x) { return cacPointsArea({a, start, x, a}); };
    Point accepted = start;
    double k = 1.0;
    double t = step / d;
    // The slide advances by step along a finite edge; the cap only guards
    // against a step vanishingly small beside the edge.
    const double maxSteps = 1e6;
    while (t <= 1.0) {
        const Point e = GeometryAlgorithm::cacPointOnLine(start, b, t);
        // The angle at e is the angle at the start plus the one opened at a, so it grows as e
        // nears b, and the first step to reach the limit ends the slide.
        if (vertexAngle(e, a, b) >= angleLimit) {
            if (Point::Distance(a, e, true) < step && Point::Distance(b, e, true) < step) {
                if (triangle(b) > areaLimit)
                    p = accepted;
                else
                    return RectSlideEnd::Removable;
            } else {
                p = triangle(e) > areaLimit ? accepted : e;
            }
            return Point::Equal(p, start, 0.0) ? RectSlideEnd::Kept : RectSlideEnd::Moved;
        }
        if (triangle(e) > areaLimit) {
            // With step 2, an edge of 10, a whole triangle of 30 and a limit of 20, the step at 6
            // cuts off 18 and is accepted, the one at 8 would cut off 24, and p ends at 6.
            p = accepted;
            return Point::Equal(p, start, 0.0) ? RectSlideEnd::Kept : RectSlideEnd::Moved;
        }
        accepted = e;
        k += 1.0;
        if (k > maxSteps)
            break;
        t = k * step / d;
    }
    // Reached when no whole step is left before b, also at once if the edge is shorter than step;
    // nothing has been accepted then, and p can only stay or be removable.
    if (triangle(b) > areaLimit) {
        p = accepted;
        return Point::Equal(p, start, 0.0) ? RectSlideEnd::Kept : RectSlideEnd::Moved;
    }
    return RectSlideEnd::Removable;
}

} // namespace

void RectPolygonSimplify::slideAcuteVertices(LineString*& line, const VertexTree& before) const
{
    const double step = m_settings.limitLengthZ;
    const double areaLimit = m_settings.limitAreaZ;
    const double angleLimit = m_settings.acuteAngleLimit;
    // Without a positive step the slide cannot advance: it is skipped.
    if (line == nullptr || !isClosedLine(line) || step <= 0.0 || line->getPointsCount() < 4)
        return;
    const bool cw = Geometries::LinearRing::isCounterclockwise(line->getPoints()) == false;
    ScanBound bound("the slide of acute vertices", line->getPointsCount());
    for (;;) {
        const Points& pts = line->getPoints();
        const int n = static_cast<int>(pts.size());
        std::vector<RectSlideCandidate> candidates;
        for (int i = 0; i < n - 1; ++i) {
            double low[2], high[2];
            rectBox(pts[i], low, high);
            std::vector<std::uint64_t> found;
            before.searchRect(low, high, found);
            // A vertex that still stands where it was recorded is not slid; one that was slid has
            // a new position and can be a candidate again in a later round.
            if (!found.empty())
                continue;
            const double toNext = GeometryAlgorithm::cacOrientationAngle(pts[i],
                pts[nextVertexIndex(line, true, i)], GeometryAlgorithm::GeoALG_ZERO);
            const double toPrev = GeometryAlgorithm::cacOrientationAngle(pts[i],
                pts[prevVertexIndex(line, true, i)], GeometryAlgorithm::GeoALG_ZERO);
            // The subtraction follows the ring's direction so that theta is the angle inside the
            // ring; a difference below zero gets a full turn, 0.2 - 6.0 becoming about 0.48.
            // Reflex corners come out above pi.
            double theta = cw ? toNext - toPrev : toPrev - toNext;
            if (theta < 0.0)
                theta += 2.0 * M_PI;
            if (theta < angleLimit)
                candidates.push_back({theta, i});
        }
        if (candidates.empty())
            return;
        std::sort(candidates.begin(), candidates.end(), [](const RectSlideCandidate& x, const RectSlideCandidate& y) {
            return x.angle != y.angle ? x.angle < y.angle : x.index < y.index;
        });
        bool moved = false;
        for (const RectSlideCandidate& c : candidates) {
            const Point prev = pts[prevVertexIndex(line, true, c.index)];
            const Point next = pts[nextVertexIndex(line, true, c.index)];
            Point p = pts[c.index];
            const double dp = Point::Distance(p, prev, true);
            const double dn = Point::Distance(p, next, true);
            const Point& a = dn > dp ? prev : next;
            const Point& b = dn > dp ? next : prev;
            // A vertex whose slide ends removable is left in place.
            if (rectSlide(a, p, b, step, areaLimit, angleLimit) != RectSlideEnd::Moved)
                continue;
            line->getPoint(c.index) = p;
            // Vertex 0 is stored twice; without the second write the ring would come open.
            if (c.index == 0)
                line->getPoint(n - 1) = p;
            moved = true;
            // One move changes the angles at the neighbours too, so the candidates are gathered
            // afresh.
            break;
        }
        if (!moved || !bound.next())
            return;
    }
}

double RectPolygonSimplify::cacRecangleCountRatio(const LineString* line, double tolerance)
{
    if (line == nullptr || line->getPointsCount() < 3 || tolerance < 0.0)
        return 0.0;
    const int n = static_cast<int>(line->getPointsCount());
    const bool closed = isClosedLine(line);
    if (closed && n == 3)
        return 0.0;
    const Points& pts = line->getPoints();
    auto right = [&](int i, int before, int after) {
        // Strict, so a tolerance of 0 counts nothing, not even an exact corner.
        return tolerance > std::fabs(M_PI / 2.0 - vertexAngle(pts[i], pts[before], pts[after]));
    };
    int count = 0;
    if (closed) {
        for (int i = 0; i <= n - 2; ++i) {
            // Stepping back from vertex 0 must pass over its copy at n - 1, whereas i + 1 needs no
            // wrap: at n - 2 it reads the copy, which stands at vertex 0.
            if (right(i, i == 0 ? n - 2 : i - 1, i + 1))
                count += i == 0 ? 2 : 1;
        }
        return static_cast<double>(count) / static_cast<double>(n - 1);
    }
    // Only the n - 2 inner vertices have an angle, and the count check at the top keeps that
    // divisor at 1 or more.
    for (int i = 1; i <= n - 2; ++i)
        if (right(i, i - 1, i + 1))
            ++count;
    return static_cast<double>(count) / static_cast<double>(n - 2);
}

} // namespace CartoKernel
} // namespace Vel
