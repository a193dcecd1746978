// Dealing with one conflicting label: the reference label it is moved away
// from (or towards), the first shift and the fallback search.

#include <RefineKernel/PointAnalysis/PointConflictSolve.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GrahamScanConvexHull.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;

const double kLableTolerance = GeometryAlgorithm::GeoALG_ZERO;
const double kLablePi = GeometryAlgorithm::GeoALG_PI;

Geometries::Point lableCentre(const PointLable& lable)
{
    return Geometries::Point(lable.x, lable.y);
}

// The axis directions as the direction angle returns them; pi is left out
// on purpose, a label straight left of its reference takes the slanted
// shifts.
bool isLableAxisAngle(double angle)
{
    // The comparison is exact, so an angle only slightly off an axis counts as slanted and is used
    // through its tangent. At angle 0 that tangent is zero and could not serve as a divisor.
    return angle == 0.0 || angle == kLablePi / 2.0 || angle == 3.0 * kLablePi / 2.0 || angle == 2.0 * kLablePi;
}

// The shift that puts the label's box just beyond the reference's box,
// corner to corner, on the side the angle points to.
void cacSeparateOffset(const PointLable& lable, const PointLable& refer, double angle, double& dx, double& dy)
{
    // An angle exactly on an axis still gets one side each way: 0 is right and up, pi/2 left and
    // up, pi left and down, 3 pi/2 right and down.
    const bool right = angle < kLablePi / 2.0 || angle >= 3.0 * kLablePi / 2.0;
    const bool up = angle < kLablePi;
    // With the reference at x 0 and 4 wide, and the label at x 1 and 2 wide, going right gives 2 -
    // 0 = 2. The label then spans 2 to 4 and only touches the reference, which isConflict does not
    // count.
    dx = right ? (refer.x + refer.width / 2.0) - (lable.x - lable.width / 2.0)
               : (refer.x - refer.width / 2.0) - (lable.x + lable.width / 2.0);
    dy = up ? (refer.y + refer.height / 2.0) - (lable.y - lable.height / 2.0)
            : (refer.y - refer.height / 2.0) - (lable.y + lable.height / 2.0);
}

// Returns the angle at which the quadrant starts. Upper bounds belong to the lower quadrant, so
// pi/2 gives 0 and pi gives pi/2, unlike the side choice in cacSeparateOffset.
double lableQuadrantBase(double angle)
{
    if (angle <= kLablePi / 2.0)
        return 0.0;
    if (angle <= kLablePi)
        return kLablePi / 2.0;
    if (angle <= 3.0 * kLablePi / 2.0)
        return kLablePi;
    return 3.0 * kLablePi / 2.0;
}

} // namespace

// A successful move has already put the label into the index and the results, so nothing is left
// to do here. A label that cannot be placed goes into the results as invisible but stays out of
// the index, where it would block later labels.
void PointConflictSolve::dealSingalConflict(PointLable* lable)
{
    std::vector<PointLable*> conflicts;
    isConflict(lable, conflicts);
    bool inside = false;
    const PointLable refer = getReferPointLable(*lable, conflicts, inside);
    // The second call tries the opposite direction. Both start from the same position, because a
    // failed trial puts the label's coordinates back.
    if (movePoint(lable, refer, inside) || movePoint(lable, refer, !inside))
        return;
    lable->visible = false;
    m_results.push_back(lable);
}

// Reduces any number of conflicts to one reference box. Three or more are narrowed to one edge of
// the hull around their centres, and the labels at its two ends are then treated like a pair. Only
// that case can set inside to true.
PointLable PointConflictSolve::getReferPointLable(const PointLable& lable, const std::vector<PointLable*>& conflicts,
                                                  bool& inside) const
{
    inside = false;
    if (conflicts.empty())
        return PointLable(lable.x, lable.y);
    if (conflicts.size() == 1)
        return *conflicts[0];
    if (conflicts.size() == 2)
        return getLineReferLable(lable, *conflicts[0], *conflicts[1]);

    Geometries::GeoVectorT<Geometries::Point> centres;
    for (const PointLable* conflict : conflicts)
        centres.push_back(lableCentre(*conflict));
    Geometries::GeoVectorT<Geometries::Point> hull;
    Algorithm::GrahamScanConvexHull()(centres, hull);
    if (hull.empty())
        return *conflicts[0];
    // Repeating the first point lets the edge loop read hull[k + 1] for the closing edge too.
    hull.push_back(hull.front());

    const Geometries::Point centre = lableCentre(lable);
    // These ends serve when the hull has no area. A hull of one point gives a and b the same
    // centre, so no b-conflict is found below and a single label becomes the reference.
    Geometries::Point a = hull[0];
    Geometries::Point b = hull[hull.size() - 2];
    if (hull.size() > 3) {
        // The edge the label sees under the widest angle; the first on ties.
        std::size_t widest = 0;
        double widestAngle = -1.0;
        for (std::size_t k = 0; k + 1 < hull.size(); ++k) {
            const double angle = GeometryAlgorithm::cacAngle(centre, hull[k], hull[k + 1], kLableTolerance);
            if (angle > widestAngle) {
                widestAngle = angle;
                widest = k;
            }
        }
        a = hull[widest];
        b = hull[widest + 1];
        // The outer side of an edge depends on the direction of the ring, hence the two tests.
        // When inside is true, the first move heads towards this edge and out through it instead
        // of away from it.
        const int side = GeometryAlgorithm::cacLeftRightOn(a, b, centre, kLableTolerance);
        const bool counterclockwise = Geometries::LinearRing::isCounterclockwise(hull);
        inside = (counterclockwise && side != 2) || (!counterclockwise && side != 1);
    }

    const PointLable* aConflict = nullptr;
    const PointLable* bConflict = nullptr;
    // The hull holds only centres, so the labels are found again by comparing coordinates. Where
    // several share the centre a, a later one replaces an earlier one until both ends are found.
    for (const PointLable* conflict : conflicts) {
        if (aConflict != nullptr && bConflict != nullptr)
            break;
        const Geometries::Point at = lableCentre(*conflict);
        if (at == a)
            aConflict = conflict;
        else if (at == b)
            bConflict = conflict;
    }
    if (aConflict == nullptr)
        aConflict = conflicts[0];
    // Both ends of the edge at one centre: the a-conflict alone is the
    // reference.
    if (bConflict == nullptr)
        return *aConflict;
    return getLineReferLable(lable, *aConflict, *bConflict);
}

// The reference sits at the foot of the perpendicular from the label to the line a-b, or at the
// nearer end when the foot lies beyond the segment. For a (0,0) and b (10,0), a label at (4,1)
// gets (4,0), while one at (13,1) gets b. The size is the larger width and height of the two in
// either case.
PointLable PointConflictSolve::getLineReferLable(const PointLable& lable, const PointLable& a,
                                                 const PointLable& b) const
{
    const Geometries::Point centre = lableCentre(lable);
    const Geometries::Point aCentre = lableCentre(a);
    const Geometries::Point bCentre = lableCentre(b);
    Geometries::Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(aCentre, bCentre, centre, foot, kLableTolerance);
    PointLable refer;
    if (GeometryAlgorithm::checkPointOnLine(aCentre, bCentre, foot, kLableTolerance)) {
        refer = PointLable(foot.getX(), foot.getY());
    } else {
        const bool aNearer = Geometries::Point::Distance(centre, aCentre, false) <
                             Geometries::Point::Distance(centre, bCentre, false);
        refer = aNearer ? a : b;
    }
    refer.width = std::max(a.width, b.width);
    refer.height = std::max(a.height, b.height);
    return refer;
}

// Takes the smaller of the two separation offsets and follows the angle with it. For dx 5, dy 2
// and an angle of pi/4, the trial shift is (2, 2). If that fails, getNewRemovePoint continues with
// the same offsets.
bool PointConflictSolve::movePoint(PointLable* lable, const PointLable& refer, bool inside)
{
    const Geometries::Point centre = lableCentre(*lable);
    const Geometries::Point referCentre = lableCentre(refer);
    const double angle = inside ? GeometryAlgorithm::cacOrientationAngle(centre, referCentre, kLableTolerance)
                                : GeometryAlgorithm::cacOrientationAngle(referCentre, centre, kLableTolerance);
    double dx = 0.0;
    double dy = 0.0;
    cacSeparateOffset(*lable, refer, angle, dx, dy);
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    bool moved = false;
    if (isLableAxisAngle(angle))
        moved = alongX ? isSuitablePt(lable, 0.0, dy) : isSuitablePt(lable, dx, 0.0);
    else
        moved = alongX ? isSuitablePt(lable, dy / std::tan(angle), dy)
                       : isSuitablePt(lable, dx, dx * std::tan(angle));
    return moved || getNewRemovePoint(lable, refer, angle, dx, dy, inside);
}

bool PointConflictSolve::getNewRemovePoint(PointLable* lable, const PointLable& refer, double angle, double dx,
                                           double dy, bool inside)
{
    // Every trial in this method starts from the unmoved position, and the first that fits wins,
    // so the order of the trials decides where the label ends up.
    if (isSuitablePt(lable, dx, 0.0) || isSuitablePt(lable, 0.0, dy))
        return true;

    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    // Gives the longer offset the direction of the shorter one. For dx 5 and dy -2 the sign is -1,
    // so sign * dx is -5 and still points down like dy.
    const double sign = dx * dy > 0.0 ? 1.0 : -1.0;
    if (isLableAxisAngle(angle)) {
        if (alongX ? isSuitablePt(lable, 0.0, sign * dx) : isSuitablePt(lable, sign * dy, 0.0))
            return true;
    } else if (alongX ? isSuitablePt(lable, dy / std::tan(angle), sign * dx)
                      : isSuitablePt(lable, sign * dy, dx * std::tan(angle))) {
        return true;
    }

    const double quadrantBase = lableQuadrantBase(angle);
    const bool evenQuadrant = quadrantBase == 0.0 || quadrantBase == kLablePi;
    // The slant is measured from the start of the quadrant, so x and y change roles and sign in
    // the odd ones. With base pi/2, dy 3 and slant pi/6 the shift is about (-1.73, 3), which
    // points at 120 degrees.
    for (const double slant : {kLablePi / 6.0, kLablePi / 3.0}) {
        const double tangent = std::tan(slant);
        const bool suitable = alongX
            ? (evenQuadrant ? isSuitablePt(lable, dy / tangent, dy) : isSuitablePt(lable, -dy * tangent, dy))
            : (evenQuadrant ? isSuitablePt(lable, dx, dx * tangent) : isSuitablePt(lable, dx, -dx / tangent));
        if (suitable)
            return true;
    }

    if (getNewPointOnXorY(lable, quadrantBase))
        return true;

    // Last resort along the line through both centres; it moves the label by
    // its removal radius exactly, so it skips the radius test.
    const Geometries::Point centre = lableCentre(*lable);
    const Geometries::Point referCentre = lableCentre(refer);
    const double distance = Geometries::Point::Distance(centre, referCentre, true);
    // Coinciding centres give no direction to move along; the negated test also stops a distance
    // that is not a number.
    if (!(distance > 0.0))
        return false;
    const double rate = lable->removeRadius / distance;
    // For distance 4 and radius 2 the rate is 0.5. Outwards, the label lands at 1.5 times the
    // distance from the reference, which is 6, or 2 further than before.
    const Geometries::Point moved = inside ? GeometryAlgorithm::cacPointOnLine(centre, referCentre, rate)
                               : GeometryAlgorithm::cacPointOnLine(referCentre, centre, 1.0 + rate);
    lable->x = moved.getX();
    lable->y = moved.getY();
    if (isConflict(lable) == -1) {
        insertToTree(lable);
        return true;
    }
    lable->x = centre.getX();
    lable->y = centre.getY();
    return false;
}

// Tries a shift of the full removal radius along x, then along y, signed to point into the
// quadrant: base pi/2 gives left, then up. The exact comparisons hold because lableQuadrantBase
// returns the same expressions.
bool PointConflictSolve::getNewPointOnXorY(PointLable* lable, double quadrantBase)
{
    const double radius = lable->removeRadius;
    const double alongX = quadrantBase == 0.0 || quadrantBase == 3.0 * kLablePi / 2.0 ? radius : -radius;
    const double alongY = quadrantBase == 0.0 || quadrantBase == kLablePi / 2.0 ? radius : -radius;
    return isSuitablePt(lable, alongX, 0.0) || isSuitablePt(lable, 0.0, alongY);
}

// The label itself is moved for the test, since isConflict reads its coordinates. On success it
// stays there and is inserted at once, so a caller must stop trying after the first true; on
// failure its position is restored.
bool PointConflictSolve::isSuitablePt(PointLable* lable, double shiftX, double shiftY)
{
    const double startX = lable->x;
    const double startY = lable->y;
    lable->x = startX + shiftX;
    lable->y = startY + shiftY;
    const double moved =
        Geometries::Point::Distance(Geometries::Point(startX, startY), Geometries::Point(lable->x, lable->y), true);
    // The radius limits one shift from the current position. As failed trials are undone, it also
    // limits the total displacement.
    if (isConflict(lable) == -1 && moved <= lable->removeRadius) {
        insertToTree(lable);
        return true;
    }
    lable->x = startX;
    lable->y = startY;
    return false;
}

} // namespace RefineKernel
} // namespace Vel
