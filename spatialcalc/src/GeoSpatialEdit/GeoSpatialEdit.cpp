// Line linking and the point clean-up families of GeoSpatialEdit. Each
// family is one rule on a point list; the line, in-place, new-geometry and
// polygon forms all run that rule through the same few adaptors.

#include <SpatialCalc/GeoSpatialEdit.h>

#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Geometries/Vector.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace Vel {
namespace SpatialCalc {

namespace {

// Joins two lines end to end and finds or removes points that are too close together or that form
// sharp or smooth corners. The public overloads differ mainly in what they accept and return: a
// factory such as removeNearRule or removeCornerRule binds the limits into a function, and an
// adaptor runs it on a line or on a polygon's rings. Cleaning builds a complete new list before a
// line is emptied, so a rule can read the line it will replace. Equal points are near points at a
// fixed distance, and doubled-back segments are sharp corners at a turn of PI.
typedef GeoSpatialEdit::PointVector PointVector;
typedef Geometries::Point Point;
typedef Geometries::LineString LineString;
typedef Geometries::LinearRing LinearRing;
typedef Geometries::Polygon Polygon;
typedef Geometries::GeometryFactory Factory;
typedef GeoSpatialCaculation G;

// An exist rule needs only the points and answers yes or no; a clean rule returns a new list and
// leaves its input as it is.
typedef std::function<bool(const PointVector&)> ExistRule;
typedef std::function<PointVector(const PointVector&)> CleanRule;

// ---- Corner test ---------------------------------------------------------

// The turn at B from the direction A to B onto B to C: 0 straight on, PI a
// full reversal; 0 when B repeats a neighbour exactly.
double deflection(const Point& a, const Point& b, const Point& c)
{
    if (a == b || c == b)
        return 0;
    // Both vectors are reversed, which leaves the angle between them unchanged. For (0,0), (1,0),
    // (2,0) they are equal and the turn is 0; with a third point (0,0) they are opposite and the
    // turn is PI.
    return Geometries::Vector::Angle(a - b, b - c);
}

// Sharp selects turns of at least the angle, smooth turns of at most the angle. The length and
// area limits can only rule a corner out, and ConstValue::MAXVALUE switches either of them off.
bool isCorner(const Point& a, const Point& b, const Point& c, double angle, bool sharp, double length, double area)
{
    // The limit applies to both legs together: legs of 3 and 4 make 7, so a length limit of 6
    // leaves the corner alone.
    if (length != ConstValue::MAXVALUE && G::PtDist(a, b, true) + G::PtDist(b, c, true) > length)
        return false;
    // Half the cross product is the area of the triangle ABC. A right angle with legs 3 and 4
    // gives 12 / 2 = 6.
    if (area != ConstValue::MAXVALUE && std::fabs(G::PointsCross(a, b, c)) / 2 > area)
        return false;
    const double turn = deflection(a, b, c);
    return sharp ? turn >= angle : turn <= angle;
}

// The deflection at the closing vertex of a ring from the azimuths of its
// last and first edges.
double closingDeflection(const PointVector& p)
{
    const std::size_t n = p.size();
    // In a closed ring p[0] is also the last point, so this is the edge arriving at the closing
    // vertex and the next one is the edge leaving it.
    const double last = G::LineOrientation(p[n - 2], p[0]);
    const double first = G::LineOrientation(p[0], p[1]);
    double turn = std::fabs(first - last);
    // Azimuths wrap at a full circle, so the smaller way round is taken. Values of 0.1 and 6.2
    // differ by 6.1, which becomes about 0.18.
    if (turn > ConstValue::PI)
        turn = 2 * ConstValue::PI - turn;
    return turn;
}

// The corner rules on a line. A ring of more than three points gets a
// second look at its own closing vertex, by the azimuths of its first and
// last edges against the angle limit; when that finds a corner the list pass
// has left in place, the cleaned ring is re-closed at its second point.
PointVector removeCornersOfLine(const LineString* line, double angle, bool sharp, double length, double area)
{
    const PointVector& p = line->getPoints();
    PointVector out = RemoveCornerPoint_P(p, angle, sharp, length, area);
    // An open line has no closing vertex, and a ring of three points or fewer is left with the
    // result of the list pass.
    if (line->getGeometryType() != Geometries::GeometryType_LinearRing || p.size() <= 3)
        return out;
    const double turn = closingDeflection(p);
    const bool corner = sharp ? turn >= angle : turn <= angle;
    // Matching ends show that the original closing vertex is still there; if the list pass has
    // replaced it, removing again would take a different vertex. The ring A B C D A becomes B C D
    // B.
    if (corner && out.size() >= 4 && out.front() == p.front() && out.back() == p.back()) {
        out.pop_back();
        out.erase(out.begin());
        out.push_back(out.front());
    }
    return out;
}

// ---- Adaptors from a point-list rule to the other call forms ----------------

bool existOnLine(const LineString* line, const ExistRule& rule)
{
    // A null or empty line has nothing to find, so the rule isn't called for it.
    return line != nullptr && line->getPointsCount() > 0 && rule(line->getPoints());
}

// Stops at the first ring that matches. Without an exterior ring the answer is false and the holes
// are not looked at.
bool existOnPolygon(const Polygon* polygon, const ExistRule& rule)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return false;
    if (existOnLine(polygon->getExteriorRing(), rule))
        return true;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (existOnLine(polygon->getInteriorRing(i), rule))
            return true;
    return false;
}

// Takes the whole line and not just its points, because corner removal must know whether the line
// is a ring.
typedef std::function<PointVector(const LineString*)> LineRule;

// Lifts a rule that needs no geometry type to the common form. The rule is captured by copy, so
// the returned function stays valid after the argument is gone.
LineRule onPoints(const CleanRule& rule)
{
    return [rule](const LineString* line) { return rule(line->getPoints()); };
}

// A null line gives an empty list, so rules themselves can rely on a line being there.
PointVector cleanPoints(const LineString* line, const LineRule& rule)
{
    return line == nullptr ? PointVector() : rule(line);
}

// The points must be a separate list, since the line is cleared before they are appended.
void refill(LineString* line, const PointVector& points)
{
    line->clear(true);
    line->appendPoints(points);
}

void cleanInPlace(LineString* line, const LineRule& rule)
{
    // The rule returns its full result before refill clears the line, so reading and replacing the
    // same line works.
    if (line != nullptr)
        refill(line, rule(line));
}

// The line form skips a null hole. A polygon without an exterior ring is left unchanged, holes
// included.
void cleanInPlace(Polygon* polygon, const LineRule& rule)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return;
    cleanInPlace(polygon->getExteriorRing(), rule);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        cleanInPlace(polygon->getInteriorRing(i), rule);
}

// Keeps the kind of geometry: a ring yields a ring, other lines a plain line. Null yields a new
// empty line, unlike the polygon form, which yields null.
LineString* cleanedCopy(const LineString* line, const LineRule& rule)
{
    if (line == nullptr)
        return Factory::createLineString();
    PointVector points = rule(line);
    if (line->getGeometryType() == Geometries::GeometryType_LinearRing)
        return Factory::createLinearRing(std::move(points));
    return Factory::createLineString(std::move(points));
}

Polygon* cleanedCopy(const Polygon* polygon, const LineRule& rule)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return nullptr;
    Polygon* out = Factory::createPolygon();
    out->setExteriorRing(Factory::createLinearRing(rule(polygon->getExteriorRing())), true);
    // Null holes are skipped, while the others are added however few points cleaning leaves them.
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (const LinearRing* hole = polygon->getInteriorRing(i))
            out->addInteriorRing(Factory::createLinearRing(rule(hole)), true);
    return out;
}

// ---- Rules --------------------------------------------------------------------

ExistRule nearRule(double d)
{
    return [d](const PointVector& p) { return GeoSpatialEdit::ExistNearPoint(p, d); };
}

CleanRule removeNearRule(double d)
{
    return [d](const PointVector& p) { return GeoSpatialEdit::RemoveNearPoint_P(p, d); };
}

// The limits are captured by value, so the rule can be handed on and run after this call has
// returned.
ExistRule cornerRule(double angle, bool sharp, double length, double area)
{
    return [=](const PointVector& p) { return ExistCornerPoint(p, angle, sharp, length, area); };
}

// Built on the line and not with onPoints, so that rings get the second look at their closing
// vertex.
LineRule removeCornerRule(double angle, bool sharp, double length, double area)
{
    return [=](const LineString* line) { return removeCornersOfLine(line, angle, sharp, length, area); };
}

// ---- Linking --------------------------------------------------------------------

// Whether the second joins at its start, given the first's joining point.
bool secondJoinsAtStart(const PointVector& first, bool firstAtStart, const PointVector& second)
{
    // The answer doesn't matter here, because LineLink returns the other list before it reads the
    // flags.
    if (first.empty() || second.empty())
        return false;
    const Point& join = firstAtStart ? first.front() : first.back();
    // A tie joins at the start. From a join at (10,0), a second line from (30,0) to (12,0)
    // compares 400 with 4 and joins at its end.
    return !(G::PtDist(join, second.front(), false) > G::PtDist(join, second.back(), false));
}

// The pair of ends with the smallest squared distance, ties to the earlier.
void nearestEnds(const PointVector& first, const PointVector& second, bool& firstAtStart, bool& secondAtStart)
{
    firstAtStart = true;
    secondAtStart = true;
    if (first.empty() || second.empty())
        return;
    // The order encodes the choice: start-start, start-end, end-start, end-end. Indices 0 and 1
    // use the first line's start, and even indices use the second line's start.
    const double d[4] = {
        G::PtDist(first.front(), second.front(), false), G::PtDist(first.front(), second.back(), false),
        G::PtDist(first.back(), second.front(), false), G::PtDist(first.back(), second.back(), false)};
    // min_element returns the first smallest value, which settles ties. Index 2 means the first
    // line's end meets the second's start, so neither line needs reversing.
    const int best = static_cast<int>(std::min_element(d, d + 4) - d);
    firstAtStart = best < 2;
    secondAtStart = best % 2 == 0;
}

// With one line missing the result is a clone of the other, and with both missing it is null. Two
// lines give a new plain line, even if an input was a ring.
LineString* linkedLine(const LineString* first, const LineString* second,
                       const std::function<PointVector(const PointVector&, const PointVector&)>& link)
{
    if (first == nullptr)
        return second == nullptr ? nullptr : second->clone();
    if (second == nullptr)
        return first->clone();
    return Factory::createLineString(link(first->getPoints(), second->getPoints()));
}

void linkIntoFirst(LineString*& first, const LineString* second,
                   const std::function<PointVector(const PointVector&, const PointVector&)>& link)
{
    // Nothing to add leaves the first pointer as it is, even when it is null.
    if (second == nullptr)
        return;
    // An empty line stands in for the missing one. Linking to an empty list gives the second's
    // points, so first ends up with those.
    if (first == nullptr)
        first = Factory::createLineString();
    refill(first, link(first->getPoints(), second->getPoints()));
}

} // namespace

// ---- Corner helpers -------------------------------------------------------------

bool ExistCornerPoint(const PointVector& p, double angle, bool sharp, double length, double area)
{
    const std::size_t n = p.size();
    if (n < 3)
        return false;
    for (std::size_t i = 2; i < n; ++i)
        if (isCorner(p[i - 2], p[i - 1], p[i], angle, sharp, length, area))
            return true;
    // A closed list also has a corner where its ends meet, between the point before the last and
    // the second point. Four points are the least for a closed triangle.
    return n >= 4 && G::IsPointsEqual(p.front(), p.back())
        && isCorner(p[n - 2], p[n - 1], p[1], angle, sharp, length, area);
}

// Builds the kept list in one pass, deciding on a point when its successor is known. At most one
// kept point is dropped for each input point, and earlier corners are not tested again.
PointVector RemoveCornerPoint_P(const PointVector& p, double angle, bool sharp, double length, double area)
{
    if (p.size() < 3)
        return p;
    PointVector out;
    out.reserve(p.size());
    out.push_back(p[0]);
    out.push_back(p[1]);
    // With smooth and angle 0.1, the points (0,0), (1,0), (2,0), (2,1) lose (1,0) at i = 2. At i =
    // 3 the turn at (2,0) is a right angle, so it stays.
    for (std::size_t i = 2; i < p.size(); ++i) {
        // Judged against the last kept point, so removals cascade forward.
        const std::size_t k = out.size();
        if (k >= 2 && isCorner(out[k - 2], out[k - 1], p[i], angle, sharp, length, area))
            out.pop_back();
        out.push_back(p[i]);
    }
    // The closing vertex is judged last, on the cleaned neighbours. Its two copies are both
    // dropped and the new first point is repeated, so the list stays closed: A B C D A becomes B C
    // D B.
    const std::size_t n = out.size();
    if (n >= 4 && G::IsPointsEqual(out.front(), out.back())
        && isCorner(out[n - 2], out[n - 1], out[1], angle, sharp, length, area)) {
        out.pop_back();
        out.erase(out.begin());
        out.push_back(out.front());
    }
    return out;
}

// ---- Linking ------------------------------------------------------------------------

GeoSpatialEdit::PointVector GeoSpatialEdit::LineLink(const PointVector& first, bool firstAtStart,
                                                     const PointVector& second, bool secondAtStart)
{
    // With one list empty the other comes back in its own order, whatever the flags say.
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    PointVector out(first);
    if (firstAtStart)
        std::reverse(out.begin(), out.end());
    // Both joining points are kept even if they coincide, so the result has exactly as many points
    // as the two lists together.
    out.reserve(first.size() + second.size());
    if (secondAtStart)
        out.insert(out.end(), second.begin(), second.end());
    else
        out.insert(out.end(), second.rbegin(), second.rend());
    return out;
}

// The caller fixes the end of the first line, and the nearer end of the second is chosen to meet
// it.
GeoSpatialEdit::PointVector GeoSpatialEdit::LineLink(const PointVector& first, bool firstAtStart,
                                                     const PointVector& second)
{
    return LineLink(first, firstAtStart, second, secondJoinsAtStart(first, firstAtStart, second));
}

// Both ends are free here, so the closest of the four pairings decides. The first line may be
// reversed in the result.
GeoSpatialEdit::PointVector GeoSpatialEdit::LineLink(const PointVector& first, const PointVector& second)
{
    bool firstAtStart = true;
    bool secondAtStart = true;
    nearestEnds(first, second, firstAtStart, secondAtStart);
    return LineLink(first, firstAtStart, second, secondAtStart);
}

// The lambda receives point lists and so reaches the point-list overload, while linkedLine deals
// with null lines.
GeoSpatialEdit::LineString* GeoSpatialEdit::LineLink(const LineString* first, const LineString* second)
{
    return linkedLine(first, second, [](const PointVector& f, const PointVector& s) { return LineLink(f, s); });
}

GeoSpatialEdit::LineString* GeoSpatialEdit::LineLink(const LineString* first, bool firstAtStart,
                                                     const LineString* second)
{
    return linkedLine(first, second,
                      [=](const PointVector& f, const PointVector& s) { return LineLink(f, firstAtStart, s); });
}

GeoSpatialEdit::LineString* GeoSpatialEdit::LineLink(const LineString* first, bool firstAtStart,
                                                     const LineString* second, bool secondAtStart)
{
    return linkedLine(first, second, [=](const PointVector& f, const PointVector& s) {
        return LineLink(f, firstAtStart, s, secondAtStart);
    });
}

// The linked list is complete before it is assigned, so first can serve as both input and target.
void GeoSpatialEdit::LineLink2First(PointVector& first, const PointVector& second)
{
    first = LineLink(first, second);
}

void GeoSpatialEdit::LineLink2First(PointVector& first, bool firstAtStart, const PointVector& second)
{
    first = LineLink(first, firstAtStart, second);
}

void GeoSpatialEdit::LineLink2First(PointVector& first, bool firstAtStart, const PointVector& second,
                                    bool secondAtStart)
{
    first = LineLink(first, firstAtStart, second, secondAtStart);
}

// The pointer is taken by reference because a null first is replaced by a newly created line.
void GeoSpatialEdit::LineLink2First(LineString*& first, const LineString* second)
{
    linkIntoFirst(first, second, [](const PointVector& f, const PointVector& s) { return LineLink(f, s); });
}

void GeoSpatialEdit::LineLink2First(LineString*& first, bool firstAtStart, const LineString* second)
{
    linkIntoFirst(first, second,
                  [=](const PointVector& f, const PointVector& s) { return LineLink(f, firstAtStart, s); });
}

void GeoSpatialEdit::LineLink2First(LineString*& first, bool firstAtStart, const LineString* second,
                                    bool secondAtStart)
{
    linkIntoFirst(first, second, [=](const PointVector& f, const PointVector& s) {
        return LineLink(f, firstAtStart, s, secondAtStart);
    });
}

// ---- Near and equal points ----------------------------------------------------------

bool GeoSpatialEdit::ExistNearPoint(const PointVector& p, double d)
{
    for (std::size_t i = 1; i < p.size(); ++i)
        if (G::PtDist(p[i - 1], p[i], false) < d * d)
            return true;
    return false;
}

// Measures each point from the last kept one, not from its direct predecessor, so a run of small
// steps is thinned until the distance d is reached.
GeoSpatialEdit::PointVector GeoSpatialEdit::RemoveNearPoint_P(const PointVector& p, double d)
{
    PointVector out;
    if (p.empty())
        return out;
    const double d2 = d * d;
    out.push_back(p[0]);
    // With d = 2 the x values 0, 1, 3, 4 keep 0 and 3. The end then replaces 3 with 4, giving 0,
    // 4.
    for (std::size_t i = 1; i < p.size(); ++i)
        if (!(G::PtDist(out.back(), p[i], false) < d2))
            out.push_back(p[i]);
    // The last input point always ends the list, replacing a kept point
    // that lies within d of it.
    const Point& last = p.back();
    // When the last kept point already equals the end, adding it again would create a duplicate.
    if (G::IsPointsEqual(out.back(), last))
        return out;
    // The size test protects the first point. A line from 0 to 1 with d = 2 keeps both ends
    // although they are near, so a result can still hold a near pair.
    if (out.size() > 1 && G::PtDist(out.back(), last, false) < d2)
        out.pop_back();
    out.push_back(last);
    return out;
}

bool GeoSpatialEdit::ExistNearPoint(const LineString* line, double d) { return existOnLine(line, nearRule(d)); }
bool GeoSpatialEdit::ExistNearPoint(const Polygon* polygon, double d) { return existOnPolygon(polygon, nearRule(d)); }
// The pointer itself is not changed; the line it points to is refilled, and null is ignored.
void GeoSpatialEdit::RemoveNearPoint(LineString*& line, double d) { cleanInPlace(line, onPoints(removeNearRule(d))); }
void GeoSpatialEdit::RemoveNearPoint(Polygon*& polygon, double d)
{
    cleanInPlace(polygon, onPoints(removeNearRule(d)));
}
// Null gives an empty list here and a new empty line in the _N form for lines, but a null result
// in the _N form for polygons.
GeoSpatialEdit::PointVector GeoSpatialEdit::RemoveNearPoint_P(const LineString* line, double d)
{
    return cleanPoints(line, onPoints(removeNearRule(d)));
}
GeoSpatialEdit::LineString* GeoSpatialEdit::RemoveNearPoint_N(const LineString* line, double d)
{
    return cleanedCopy(line, onPoints(removeNearRule(d)));
}
GeoSpatialEdit::Polygon* GeoSpatialEdit::RemoveNearPoint_N(const Polygon* polygon, double d)
{
    return cleanedCopy(polygon, onPoints(removeNearRule(d)));
}

// Equal means closer than ConstValue::ZERO under the strict test of ExistNearPoint. The whole
// equal-point family passes this one distance on, so the near-point rules for ends and null inputs
// hold for it too.
bool GeoSpatialEdit::ExistEqualPoint(const PointVector& points) { return ExistNearPoint(points, ConstValue::ZERO); }
bool GeoSpatialEdit::ExistEqualPoint(const LineString* line) { return ExistNearPoint(line, ConstValue::ZERO); }
bool GeoSpatialEdit::ExistEqualPoint(const Polygon* polygon) { return ExistNearPoint(polygon, ConstValue::ZERO); }
void GeoSpatialEdit::RemoveEqualPoint(LineString*& line) { RemoveNearPoint(line, ConstValue::ZERO); }
void GeoSpatialEdit::RemoveEqualPoint(Polygon*& polygon) { RemoveNearPoint(polygon, ConstValue::ZERO); }
GeoSpatialEdit::PointVector GeoSpatialEdit::RemoveEqualPoint_P(const PointVector& points)
{
    return RemoveNearPoint_P(points, ConstValue::ZERO);
}
GeoSpatialEdit::PointVector GeoSpatialEdit::RemoveEqualPoint_P(const LineString* line)
{
    return RemoveNearPoint_P(line, ConstValue::ZERO);
}
GeoSpatialEdit::LineString* GeoSpatialEdit::RemoveEqualPoint_N(const LineString* line)
{
    return RemoveNearPoint_N(line, ConstValue::ZERO);
}
GeoSpatialEdit::Polygon* GeoSpatialEdit::RemoveEqualPoint_N(const Polygon* polygon)
{
    return RemoveNearPoint_N(polygon, ConstValue::ZERO);
}

// ---- Sharp and smooth corners ---------------------------------------------------------

bool GeoSpatialEdit::ExistSharpCornerPoint(const PointVector& p, double angle, double length, double area)
{
    return ExistCornerPoint(p, angle, true, length, area);
}
bool GeoSpatialEdit::ExistSharpCornerPoint(const LineString* line, double angle, double length, double area)
{
    return existOnLine(line, cornerRule(angle, true, length, area));
}
bool GeoSpatialEdit::ExistSharpCornerPoint(const Polygon* polygon, double angle, double length, double area)
{
    return existOnPolygon(polygon, cornerRule(angle, true, length, area));
}
// Goes through the line rule, so on a ring the closing vertex gets its extra check by azimuth,
// which looks at the angle alone and not at length or area.
void GeoSpatialEdit::RemoveSharpCornerPoint(LineString*& line, double angle, double length, double area)
{
    cleanInPlace(line, removeCornerRule(angle, true, length, area));
}
void GeoSpatialEdit::RemoveSharpCornerPoint(Polygon*& polygon, double angle, double length, double area)
{
    cleanInPlace(polygon, removeCornerRule(angle, true, length, area));
}
// Works on bare points, which carry no geometry type. A closed list gets the closing test of
// RemoveCornerPoint_P but not the extra ring check of the line form below.
GeoSpatialEdit::PointVector GeoSpatialEdit::RemoveSharpCornerPoint_P(const PointVector& p, double angle,
                                                                     double length, double area)
{
    return RemoveCornerPoint_P(p, angle, true, length, area);
}
GeoSpatialEdit::PointVector GeoSpatialEdit::RemoveSharpCornerPoint_P(const LineString* line, double angle,
                                                                     double length, double area)
{
    return cleanPoints(line, removeCornerRule(angle, true, length, area));
}
GeoSpatialEdit::LineString* GeoSpatialEdit::RemoveSharpCornerPoint_N(const LineString* line, double angle,
                                                                     double length, double area)
{
    return cleanedCopy(line, removeCornerRule(angle, true, length, area));
}
GeoSpatialEdit::Polygon* GeoSpatialEdit::RemoveSharpCornerPoint_N(const Polygon* polygon, double angle,
                                                                  double length, double area)
{
    return cleanedCopy(polygon, removeCornerRule(angle, true, length, area));
}

// Finds points where the path hardly turns, at or below the angle. An exact repeat of a neighbour
// has turn 0, so it also counts as smooth for an angle of 0 or more.
bool GeoSpatialEdit::ExistSmoothCornerPoint(const PointVector& p, double angle, double length, double area)
{
    return ExistCornerPoint(p, angle, false, length, area);
}
bool GeoSpatialEdit::ExistSmoothCornerPoint(const LineString* line, double angle, double length, double area)
{
    return existOnLine(line, cornerRule(angle, false, length, area));
}
bool GeoSpatialEdit::ExistSmoothCornerPoint(const Polygon* polygon, double angle, double length, double area)
{
    return existOnPolygon(polygon, cornerRule(angle, false, length, area));
}
// Removal works against the last kept point, so along a gentle curve the turn can build up until a
// point exceeds the angle and stays.
void GeoSpatialEdit::RemoveSmoothCornerPoint(LineString*& line, double angle, double length, double area)
{
    cleanInPlace(line, removeCornerRule(angle, false, length, area));
}
void GeoSpatialEdit::RemoveSmoothCornerPoint(Polygon*& polygon, double angle, double length, double area)
{
    cleanInPlace(polygon, removeCornerRule(angle, false, length, area));
}
// As with sharp corners, the point-list form leaves out the ring check that the line form makes.
GeoSpatialEdit::PointVector GeoSpatialEdit::RemoveSmoothCornerPoint_P(const PointVector& p, double angle,
                                                                      double length, double area)
{
    return RemoveCornerPoint_P(p, angle, false, length, area);
}
GeoSpatialEdit::PointVector GeoSpatialEdit::RemoveSmoothCornerPoint_P(const LineString* line, double angle,
                                                                      double length, double area)
{
    return cleanPoints(line, removeCornerRule(angle, false, length, area));
}
GeoSpatialEdit::LineString* GeoSpatialEdit::RemoveSmoothCornerPoint_N(const LineString* line, double angle,
                                                                      double length, double area)
{
    return cleanedCopy(line, removeCornerRule(angle, false, length, area));
}
// Returns null for a null polygon or one without an exterior ring, so callers must test the
// result.
GeoSpatialEdit::Polygon* GeoSpatialEdit::RemoveSmoothCornerPoint_N(const Polygon* polygon, double angle,
                                                                   double length, double area)
{
    return cleanedCopy(polygon, removeCornerRule(angle, false, length, area));
}

// ---- Doubled-back segments ---------------------------------------------------------------

bool GeoSpatialEdit::ExistDuplicateSegment(const PointVector& p)
{
    return ExistSharpCornerPoint(p, ConstValue::PI, ConstValue::MAXVALUE, ConstValue::MAXVALUE);
}
bool GeoSpatialEdit::ExistDuplicateSegment(const LineString* line)
{
    return ExistSharpCornerPoint(line, ConstValue::PI, ConstValue::MAXVALUE, ConstValue::MAXVALUE);
}
bool GeoSpatialEdit::ExistDuplicateSegment(const Polygon* polygon)
{
    return ExistSharpCornerPoint(polygon, ConstValue::PI, ConstValue::MAXVALUE, ConstValue::MAXVALUE);
}
// Removes the tip where the path turns back: (0,0), (5,0), (2,0) becomes (0,0), (2,0).
void GeoSpatialEdit::DeleteDuplicateSegment(LineString*& line)
{
    RemoveSharpCornerPoint(line, ConstValue::PI, ConstValue::MAXVALUE, ConstValue::MAXVALUE);
}
void GeoSpatialEdit::DeleteDuplicateSegment(Polygon*& polygon)
{
    RemoveSharpCornerPoint(polygon, ConstValue::PI, ConstValue::MAXVALUE, ConstValue::MAXVALUE);
}
// Removing a tip can leave its neighbours equal: (0,0), (5,0), (0,0) becomes (0,0) twice, since
// repeated points are not this rule's concern.
GeoSpatialEdit::PointVector GeoSpatialEdit::DeleteDuplicateSegment_P(const PointVector& p)
{
    return RemoveSharpCornerPoint_P(p, ConstValue::PI, ConstValue::MAXVALUE, ConstValue::MAXVALUE);
}
GeoSpatialEdit::PointVector GeoSpatialEdit::DeleteDuplicateSegment_P(const LineString* line)
{
    return RemoveSharpCornerPoint_P(line, ConstValue::PI, ConstValue::MAXVALUE, ConstValue::MAXVALUE);
}
GeoSpatialEdit::LineString* GeoSpatialEdit::DeleteDuplicateSegment_N(const LineString* line)
{
    return RemoveSharpCornerPoint_N(line, ConstValue::PI, ConstValue::MAXVALUE, ConstValue::MAXVALUE);
}
// The result is a separate polygon built from new rings, and the input polygon is only read.
GeoSpatialEdit::Polygon* GeoSpatialEdit::DeleteDuplicateSegment_N(const Polygon* polygon)
{
    return RemoveSharpCornerPoint_N(polygon, ConstValue::PI, ConstValue::MAXVALUE, ConstValue::MAXVALUE);
}

} // namespace SpatialCalc
} // namespace Vel
