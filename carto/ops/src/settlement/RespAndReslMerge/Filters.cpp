/*
 * Narrows down the candidates for linking a residential element onward, and repairs the ends of a
 * linked line. filterResEle runs the chain: near-vertical pairs, distance from the axis, turn at
 * the line end, then angle difference, each step working on what the one before left. Where an
 * element's own angle does not serve, isAngleDefiniteRight can supply two points for another
 * direction; these go into adjustDirections, where repairResLine looks them up to extend the line.
 * Angles are in radians, and a negative angle of an element means it has none.
 */
#include "ResWork.h"

#include <GeosBridge/GeometryAlgo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryCompressor.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Vector.h>
#include <StoreCore/Notes.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

const double kResFilterTolerance = GeometryAlgorithm::GeoALG_ZERO;
// The absent point of the box directions.
constexpr double kResNoPoint = 1e60;

// Folds a direction by at most one half turn, so it expects less than a full turn; opposite
// directions then compare equal.
double resReduced(double angle)
{
    return angle >= M_PI ? angle - M_PI : angle;
}

void resNote(const Point& at, const char* what)
{
    char text[128];
    std::snprintf(text, sizeof text, "(%f, %f) %s", at.getX(), at.getY(), what);
    StoreCore::Notes::add(text);
}

// Of the two points, the first that lies ahead of the line end (at most a
// quarter turn from the outward direction).
bool resAhead(const Point& c, const Geometries::Vector& outward, const Point& a, const Point& b, Point& chosen)
{
    if (Geometries::Vector::Angle(Geometries::Vector(a.getX() - c.getX(), a.getY() - c.getY()), outward) <=
        M_PI / 2.0) {
        chosen = a;
        return true;
    }
    if (Geometries::Vector::Angle(Geometries::Vector(b.getX() - c.getX(), b.getY() - c.getY()), outward) <=
        M_PI / 2.0) {
        chosen = b;
        return true;
    }
    return false;
}

// Where the line through c parallel to the long sides of the polygon's
// minimum box meets its two short sides.
bool resBoxAxisEnds(const Polygon* polygon, const Point& c, Point& a, Point& b)
{
    const Geometries::Box box = Algorithm::MinBox(polygon);
    if (!box.isValid())
        return false;
    Algorithm::OwnedGeometry<Polygon> rectangle(box.toPolygon());
    const Geometries::LinearRing* ring = rectangle != nullptr ? rectangle->getExteriorRing() : nullptr;
    if (ring == nullptr || ring->getPointsCount() <= 3)
        return false;
    Point c0 = ring->getPoint(0);
    const Point c1 = ring->getPoint(1);
    Point c2 = ring->getPoint(2);
    const Point c3 = ring->getPoint(3);
    // After the swap c0-c1 is a short side and c2-c3 the one opposite. For corners (0,0), (10,0),
    // (10,4), (0,4) the first side is 10 against 4, so c0 becomes (10,4) and c2 becomes (0,0); c =
    // (3,1) then projects to a = (10,1) and b = (0,1).
    if (GeometryAlgorithm::cacPtDist(c0, c1, false) > GeometryAlgorithm::cacPtDist(c2, c1, false))
        std::swap(c0, c2);
    GeometryAlgorithm::cacPrjPoint2Line(c1, c0, c, a, kResFilterTolerance);
    GeometryAlgorithm::cacPrjPoint2Line(c2, c3, c, b, kResFilterTolerance);
    return true;
}

// Where the ray from w1 through w0 leaves the polygon, looking at most five
// segment lengths beyond w1: the crossing farthest from w1.
bool resBoundaryExit(const Point& w1, const Point& w0, const Polygon* polygon, Point& exit)
{
    const Point q = GeometryAlgorithm::cacPointOnLine(w1, w0, 5.0);
    Algorithm::OwnedGeometry<LineString> work(Geometries::GeometryFactory::createLineString());
    work->appendPoint(q);
    work->appendPoint(w1);
    Algorithm::OwnedGeometry<Geometries::Geometry> crossing(
        GeosBridge::GeometryAlgo::intersection(polygon->getExteriorRing(), work.get()));
    if (crossing == nullptr)
        return false;
    Geometries::GeoVectorT<const Point*> points;
    Algorithm::GeometryUtil::getPoint(static_cast<const Geometries::Geometry*>(crossing.get()), points, false);
    bool found = false;
    // Starts below zero so that a crossing at w1 itself, at distance 0, still counts as found.
    // With no crossing, exit keeps its old value.
    double farthest = -1.0;
    for (const Point* point : points) {
        const double distance = GeometryAlgorithm::cacPtDist(*point, w1, false);
        if (distance > farthest) {
            farthest = distance;
            exit = *point;
            found = true;
        }
    }
    return found;
}

} // namespace

// Compares undirected lines, so the result lies between 0 and pi/2. For 350 and 10 degrees the
// first folds to 170, the gap of 160 exceeds 90, and the result is 20.
double resAngleDifference(double a, double b)
{
    const double difference = std::fabs(resReduced(a) - resReduced(b));
    return difference > M_PI / 2.0 ? M_PI - difference : difference;
}

// On success candidates holds the keys of scores, in that map's order; on failure the list is left
// as it came. scores should arrive empty, because entries already in it would be taken into
// candidates as well.
bool RespAndReslMerge::Work::filterResEle(ResB* from, ResL* line, bool atStart, ResElementList& candidates,
                                          ResScoreMap& scores, ResB* previous)
{
    const Point p = resFirstEnd(from);
    ResElementList offVertical;
    for (ResB* candidate : candidates)
        if ((from->isLine && candidate->isLine) || !nearVertical(p, resFirstEnd(candidate)))
            offVertical.push_back(candidate);
    if (offVertical.empty())
        return false;
    ResElementList list;
    filterByParaDis(from, offVertical, list, previous);
    if (list.empty()) {
        Point first(kResNoPoint, kResNoPoint);
        Point second(kResNoPoint, kResNoPoint);
        // The retry with another direction is for an element without a previous one, when the
        // first try kept nothing and isAngleDefiniteRight answers false, leaving two points in
        // first and second.
        if (isAngleDefiniteRight(from, first, second) || previous != nullptr)
            return false;
        const double angle = from->angle;
        from->angle = GeometryAlgorithm::cacOrientationAngle(first, second, kResFilterTolerance);
        filterByParaDis(from, offVertical, list, nullptr);
        if (list.empty()) {
            // The old angle comes back when the retry keeps nothing; otherwise the new one stays,
            // and filterByAngle reads it when from is a point.
            from->angle = angle;
            return false;
        }
        // Stored as positions and not just as a direction: repairResLine may add one of them to
        // the line as its new end vertex.
        adjustDirections.emplace(from, std::make_pair(first, second));
    }
    filterByExtendAngle(line, atStart, list);
    if (list.empty())
        return false;
    filterByAngle(from, list, scores, previous);
    if (scores.empty())
        return false;
    candidates.clear();
    for (const auto& entry : scores)
        candidates.push_back(entry.first);
    return true;
}

// Keeps candidates close to the axis through from. For a line the axis runs along its first
// segment towards the start; for a point it follows the angle, else the previous element, and with
// neither only near-vertical pairs are dropped. kept is cleared first, so it must not be the same
// list as candidates.
void RespAndReslMerge::Work::filterByParaDis(const ResB* from, const ResElementList& candidates,
                                             ResElementList& kept, const ResB* previous) const
{
    kept.clear();
    Point axisFrom;
    Point axisTo;
    if (from->isLine) {
        const LineString& line = *static_cast<const ResL*>(from)->line;
        axisFrom = line.getPoint(line.getPointsCount() > 1 ? 1 : 0);
        axisTo = line.getStart();
    } else {
        axisFrom = static_cast<const ResP*>(from)->point;
        if (from->angle >= 0.0) {
            const double a = from->angle > M_PI ? from->angle - M_PI : from->angle;
            axisTo = Point(axisFrom.getX() + std::cos(a), axisFrom.getY() + std::sin(a));
        } else if (previous != nullptr) {
            axisTo = resFirstEnd(previous);
        } else {
            for (ResB* candidate : candidates)
                if (!nearVertical(axisFrom, resFirstEnd(candidate)))
                    kept.push_back(candidate);
            return;
        }
    }
    for (ResB* candidate : candidates) {
        Point test = resFirstEnd(candidate);
        if (candidate->isLine) {
            const Point& other = resSecondEnd(candidate);
            if (GeometryAlgorithm::cacPtDist(other, axisTo, false) < GeometryAlgorithm::cacPtDist(test, axisTo, false))
                test = other;
        }
        const double d = GeometryAlgorithm::cacPtDistToLine(axisFrom, axisTo, test, true, false, kResFilterTolerance);
        // linkDistance2 is the square of linkParaDis, so d has to be a squared distance: with
        // linkParaDis 5 the bound is 25, and a candidate 3 off the axis gives 9 and stays. The
        // bound itself is excluded.
        if (d < linkDistance2)
            kept.push_back(candidate);
    }
}

// Scores candidates by how far their direction departs from that of from, smaller being closer. A
// point whose angle is outside linkAngle gets a second chance through its box direction; a line
// outside it is left out.
void RespAndReslMerge::Work::filterByAngle(const ResB* from, const ResElementList& candidates, ResScoreMap& scores,
                                           const ResB* previous)
{
    double alpha = 0.0;
    if (from->isLine) {
        const LineString& line = *static_cast<const ResL*>(from)->line;
        alpha = GeometryAlgorithm::cacOrientationAngle(line.getPoint(line.getPointsCount() > 1 ? 1 : 0),
                                                       line.getStart(), kResFilterTolerance);
    } else {
        alpha = from->angle;
        if (alpha < 0.0 && previous != nullptr)
            alpha = GeometryAlgorithm::cacOrientationAngle(resFirstEnd(previous), static_cast<const ResP*>(from)->point,
                                                           kResFilterTolerance);
        if (alpha < 0.0) {
            for (ResB* candidate : candidates)
                scores.emplace(candidate, -1.0);
            return;
        }
    }
    const double limit = settings.linkAngle;
    for (ResB* candidate : candidates) {
        // A candidate without an angle is never compared as if -1 were one:
        // its box direction stands in, or it counts at the link angle, so
        // that it never beats a candidate with an angle.
        const bool angleLess = !candidate->isLine && candidate->angle < 0.0;
        if (!angleLess) {
            const double s = resAngleDifference(alpha, candidate->angle);
            if (s < limit) {
                scores.emplace(candidate, s);
                continue;
            }
        }
        Point first(kResNoPoint, kResNoPoint);
        Point second(kResNoPoint, kResNoPoint);
        if (!candidate->isLine && !isAngleDefiniteRight(candidate, first, second)) {
            const double beta = GeometryAlgorithm::cacOrientationAngle(first, second, kResFilterTolerance);
            const double s = resAngleDifference(alpha, beta);
            if (s < limit) {
                candidate->angle = beta;
                adjustDirections.emplace(candidate, std::make_pair(first, second));
                scores.emplace(candidate, s);
                continue;
            }
        }
        if (angleLess)
            scores.emplace(candidate, limit);
    }
}

// Keeps candidates that lie ahead of the line end chosen by atStart. A null line or a negative
// extendAngle switches the test off; a candidate line needs both of its ends ahead.
void RespAndReslMerge::Work::filterByExtendAngle(const ResL* line, bool atStart, ResElementList& candidates) const
{
    if (line == nullptr || settings.extendAngle < 0.0 || candidates.empty())
        return;
    const LineString& geometry = *line->line;
    const std::uint64_t count = geometry.getPointsCount();
    const Point& q = atStart ? geometry.getPoint(0) : geometry.getPoint(count - 1);
    const Point& p = count > 1 ? (atStart ? geometry.getPoint(1) : geometry.getPoint(count - 2)) : q;
    // Angle at the line end q between the neighbouring vertex p and x, where straight on is pi.
    // With p = (0,0) and q = (10,0), x = (20,0) gives pi and x = (5,0) gives 0. Coinciding points
    // have no direction and count as straight on.
    const auto theta = [&](const Point& x) {
        if ((x.getX() == q.getX() && x.getY() == q.getY()) || (p.getX() == q.getX() && p.getY() == q.getY()))
            return M_PI;
        return GeometryAlgorithm::cacAngle(q, p, x, kResFilterTolerance);
    };
    ResElementList kept;
    for (ResB* candidate : candidates) {
        const bool ahead = theta(resFirstEnd(candidate)) >= settings.extendAngle &&
                           (!candidate->isLine || theta(resSecondEnd(candidate)) >= settings.extendAngle);
        if (ahead)
            kept.push_back(candidate);
    }
    candidates.swap(kept);
}

void RespAndReslMerge::Work::removeInvalidPolygons(std::set<ResPolygonKey>& polygons, const ResPolygonKey& own) const
{
    std::set<ResPolygonKey> kept;
    for (const ResPolygonKey& key : polygons) {
        if (key == own)
            continue;
        const auto element = polygonElementMap.find(key);
        if (element != polygonElementMap.end() && usedElements.count(element->second) == 0)
            kept.insert(key);
    }
    polygons.swap(kept);
}

// Extends each free end of the line towards the edge of its polygon, then reduces the vertices. An
// end is left alone when its element is a line or a point owned by a line.
void RespAndReslMerge::Work::repairResLine(ResL* line)
{
    for (int side = 0; side < 2; ++side) {
        const bool atStart = side == 0;
        LineString& geometry = *line->line;
        // Read anew for each side, because the start side may have put in a vertex that shifts the
        // indices.
        const std::uint64_t count = geometry.getPointsCount();
        const ResB* end = atStart ? line->startElement : line->endElement;
        if (count < 2 || end == nullptr || end->isLine || static_cast<const ResP*>(end)->ownerLine != nullptr)
            continue;
        const Point w0 = atStart ? geometry.getPoint(0) : geometry.getPoint(count - 1);
        const Point w1 = atStart ? geometry.getPoint(1) : geometry.getPoint(count - 2);
        const Point c = static_cast<const ResP*>(end)->point;
        const Geometries::Vector outward(w0.getX() - w1.getX(), w0.getY() - w1.getY());
        const char* failure = atStart ? "extend error1!" : "extend error2!";
        Point added;
        bool add = false;
        const auto adjusted = adjustDirections.find(const_cast<ResB*>(end));
        // Points saved by the filters come first, since they belong to the direction under which
        // the element was accepted; the polygon is consulted only without them.
        if (adjusted != adjustDirections.end()) {
            add = resAhead(c, outward, adjusted->second.first, adjusted->second.second, added);
            if (!add)
                resNote(c, failure);
        } else {
            const auto own = pointPolygonMap.find(const_cast<ResB*>(end));
            if (own == pointPolygonMap.end()) {
                resNote(c, "has no outPolygon!");
            } else if (end->angle < 0.0) {
                add = resBoundaryExit(w1, w0, polygonOf(own->second), added);
            } else {
                Point a;
                Point b;
                if (resBoxAxisEnds(polygonOf(own->second), c, a, b)) {
                    add = resAhead(c, outward, a, b, added);
                    if (!add)
                        resNote(c, failure);
                }
            }
        }
        if (!add)
            continue;
        if (atStart)
            geometry.insert(std::uint64_t(0), added);
        else
            geometry.appendPoint(added);
    }
    LineString& geometry = *line->line;
    if (settings.twoPointLine) {
        if (geometry.getPointsCount() > 2) {
            const Point first = geometry.getStart();
            const Point last = geometry.getEnd();
            geometry.clear(false);
            geometry.appendPoint(first);
            geometry.appendPoint(last);
        }
    } else if (settings.lineSimEpsilon > 0.0) {
        // The reset below frees the line that geometry refers to, so geometry must not be used
        // after it. A null result keeps the line as it was.
        LineString* simplified = Algorithm::GeometryCompressor::compressLineString(&geometry, settings.lineSimEpsilon);
        if (simplified != nullptr)
            line->line.reset(simplified);
    }
}

} // namespace CartoKernel
} // namespace Vel
