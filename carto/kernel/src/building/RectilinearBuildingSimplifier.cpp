#include <CartoKernel/building/RectilinearBuildingSimplifier.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Line.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Geometries/Vector.h>
#include <Mathematics/MathT.h>
#include <Mathematics/Matrix3T.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::PolygonSetOperator;
using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;
using Geometries::Vector;
using Matrix = Mathematics::Matrix3T<double>;

namespace {

typedef Geometries::GeoVectorT<Point> PointVector;
typedef std::unique_ptr<Polygon, Geometries::GeometryDestroyer> OwnedPolygon;
// A run of ring indexes; a negative entry is an envelope corner marker.
typedef std::vector<std::int64_t> Run;

// Vertices whose angle is below this (a spike) or above 180 minus it (a
// straight continuation), in degrees, are not corners.
constexpr double kStraightDegrees = 1;

// Envelope corner markers of the contact list.
constexpr std::int64_t kTopLeft = -1;
constexpr std::int64_t kTopRight = -2;
constexpr std::int64_t kBottomRight = -3;
constexpr std::int64_t kBottomLeft = -4;

// The angle at b between its neighbours a and c, in degrees: 180 straight,
// 0 a spike.
double cornerDegrees(const Point& a, const Point& b, const Point& c)
{
    return Mathematics::MathT<double>::Radian2Degree(Vector::Angle(b - a, b - c));
}

bool isStraightOrSpike(double degrees)
{
    return degrees < kStraightDegrees || degrees > 180 - kStraightDegrees;
}

bool checkRectilinear(const PointVector& p, double angleTolerance)
{
    if (p.size() < 4)
        return false;
    const std::uint64_t m = p.size() - 1;
    for (std::uint64_t i = 0; i < m; ++i) {
        const Point& a = p[(i + m - 1) % m];
        const Point& b = p[i];
        const Point& c = p[(i + 1) % m];
        if (b == a || b == c)
            continue;
        const double degrees = cornerDegrees(a, b, c);
        if (isStraightOrSpike(degrees))
            continue;
        if (std::fabs(90 - degrees) > angleTolerance)
            return false;
    }
    return true;
}

void reclose(PointVector& p)
{
    if (!p.empty())
        p[p.size() - 1] = p[0];
}

void removeStraightVertices(PointVector& p)
{
    bool erased = true;
    while (erased && p.size() > 4) {
        erased = false;
        for (std::uint64_t i = 1; i + 1 < p.size(); ++i) {
            if (isStraightOrSpike(cornerDegrees(p[i - 1], p[i], p[i + 1]))) {
                p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
                erased = true;
                break;
            }
        }
    }
    if (p.size() > 4 && isStraightOrSpike(cornerDegrees(p[p.size() - 2], p[0], p[1]))) {
        p.erase(p.begin());
        reclose(p);
    }
}

// Moves p2 onto the line through p1 perpendicular to p1 - p0, along the
// line through p2 and p3. Axis-parallel lines are solved directly so that
// the coordinate along the axis stays exact.
Point orthogonalCorner(const Point& p0, const Point& p1, const Point& p2, const Point& p3)
{
    const double dx = p1.getX() - p0.getX();
    const double dy = p1.getY() - p0.getY();
    if (p2 == p3 || (dx == 0 && dy == 0))
        return p2;
    const Geometries::Line line(p2, p3);
    // Points q of the perpendicular: dx * (qx - p1x) + dy * (qy - p1y) = 0.
    if (line.isHorizontal() && dx != 0)
        return Point(p1.getX() - dy * (p2.getY() - p1.getY()) / dx, p2.getY());
    if (line.isPerpendicular() && dy != 0)
        return Point(p2.getX(), p1.getY() - dx * (p2.getX() - p1.getX()) / dy);
    const double ux = p3.getX() - p2.getX();
    const double uy = p3.getY() - p2.getY();
    const double denominator = ux * dx + uy * dy;
    if (denominator == 0)
        return p2;
    const double t = ((p1.getX() - p2.getX()) * dx + (p1.getY() - p2.getY()) * dy) / denominator;
    return Point(p2.getX() + t * ux, p2.getY() + t * uy);
}

void orthogonalizeRing(PointVector& p)
{
    const std::uint64_t count = p.size() - 1;
    if (count < 4)
        return;
    for (std::uint64_t i = 2; i <= count + 1; ++i) {
        const Point p0 = p[(i - 2) % count];
        const Point p1 = p[(i - 1) % count];
        const Point p3 = p[(i + 1) % count];
        Point& p2 = p[i % count];
        p2 = orthogonalCorner(p0, p1, p2, p3);
    }
    reclose(p);
}

// The rotation about the first vertex that turns the first edge along +x,
// for points taken as rows (x, y, 1).
Matrix cacAlignMatrix(const PointVector& p)
{
    const Point& p0 = p[0];
    const Point& p1 = p[1];
    double angle = Vector::Angle(p1 - p0, Vector(1, 0));
    if (p0.getY() > p1.getY())
        angle = -angle;
    return Matrix::Translation(-p0.getX(), -p0.getY()) * Matrix::Rotation(angle) *
           Matrix::Translation(p0.getX(), p0.getY());
}

Point envelopeCorner(const Envelope& e, std::int64_t marker)
{
    switch (marker) {
    case kTopLeft:
        return Point(e.getMinX(), e.getMaxY());
    case kTopRight:
        return Point(e.getMaxX(), e.getMaxY());
    case kBottomRight:
        return Point(e.getMaxX(), e.getMinY());
    default:
        return Point(e.getMinX(), e.getMinY());
    }
}

void snapToEnvelope(PointVector& p, const Envelope& e, double tolerance)
{
    for (Point& q : p) {
        if (q.getX() - e.getMinX() <= tolerance)
            q.setX(e.getMinX());
        else if (e.getMaxX() - q.getX() <= tolerance)
            q.setX(e.getMaxX());
        if (q.getY() - e.getMinY() <= tolerance)
            q.setY(e.getMinY());
        else if (e.getMaxY() - q.getY() <= tolerance)
            q.setY(e.getMaxY());
    }
}

// Advances from position `from` while the vertex passes the test, then puts
// the marker before the entry where the walk stops; the position after the
// marker is returned.
template <class Test>
std::size_t insertMarkerAfterWalk(Run& contacts, std::size_t from, std::int64_t marker, const PointVector& p,
                                  Test test)
{
    std::size_t k = from;
    while (k < contacts.size() && contacts[k] >= 0 && test(p[static_cast<std::uint64_t>(contacts[k])]))
        ++k;
    contacts.insert(contacts.begin() + static_cast<std::ptrdiff_t>(k), marker);
    return k + 1;
}

Run buildEnvelopeContactList(const PointVector& p, const Envelope& e)
{
    const std::uint64_t m = p.size() - 1;
    Run onEnvelope;
    std::size_t startPosition = 0;
    bool haveStart = false;
    for (std::uint64_t i = 0; i < m; ++i) {
        const Point& q = p[i];
        if (q.getX() != e.getMinX() && q.getX() != e.getMaxX() && q.getY() != e.getMinY() &&
            q.getY() != e.getMaxY())
            continue;
        if (q.getY() == e.getMaxY() &&
            (!haveStart || q.getX() < p[static_cast<std::uint64_t>(onEnvelope[startPosition])].getX())) {
            startPosition = onEnvelope.size();
            haveStart = true;
        }
        onEnvelope.push_back(static_cast<std::int64_t>(i));
    }
    Run contacts;
    contacts.push_back(kTopLeft);
    for (std::size_t k = 0; k < onEnvelope.size(); ++k)
        contacts.push_back(onEnvelope[(startPosition + k) % onEnvelope.size()]);
    const Point topRight = envelopeCorner(e, kTopRight);
    const Point bottomRight = envelopeCorner(e, kBottomRight);
    const Point bottomLeft = envelopeCorner(e, kBottomLeft);
    std::size_t next = insertMarkerAfterWalk(contacts, 1, kTopRight, p, [&](const Point& q) {
        return q.getY() == e.getMaxY() && !(q == topRight);
    });
    next = insertMarkerAfterWalk(contacts, next, kBottomRight, p, [&](const Point& q) {
        return q.getX() == e.getMaxX() && !(q == bottomRight);
    });
    insertMarkerAfterWalk(contacts, next, kBottomLeft, p, [&](const Point& q) {
        return q.getY() == e.getMinY() && !(q == bottomLeft);
    });
    contacts.push_back(kTopLeft);
    return contacts;
}

bool ringNeighbours(std::int64_t i, std::int64_t j, std::int64_t distinct)
{
    return j - i == 1 || (i + 1) % distinct == j || (j + 1) % distinct == i;
}

// Ring indexes from `from` up to `to`, wrapping after the last distinct
// vertex.
void appendRingRun(Run& run, std::int64_t from, std::int64_t to, std::int64_t distinct)
{
    for (std::int64_t k = from;; k = (k + 1) % distinct) {
        run.push_back(k);
        if (k == to)
            break;
    }
}

std::vector<Run> findSideNotches(const Run& contacts, std::int64_t distinct)
{
    std::vector<Run> runs;
    for (std::size_t k = 0; k + 1 < contacts.size(); ++k) {
        const std::int64_t a = contacts[k];
        const std::int64_t b = contacts[k + 1];
        if (a < 0 || b < 0 || ringNeighbours(a, b, distinct))
            continue;
        Run run;
        appendRingRun(run, a, b, distinct);
        runs.push_back(run);
    }
    return runs;
}

std::vector<Run> findCornerNotches(const Run& contacts, std::int64_t distinct)
{
    std::vector<Run> runs;
    for (std::size_t k = 1; k < contacts.size(); ++k) {
        if (contacts[k] >= 0)
            continue;
        const std::int64_t before = contacts[k - 1];
        const std::int64_t after = k + 1 < contacts.size() ? contacts[k + 1] : contacts[1];
        // Two markers side by side leave no vertex run to close.
        if (before < 0 || after < 0 || ringNeighbours(before, after, distinct))
            continue;
        Run run;
        run.push_back(contacts[k]);
        appendRingRun(run, before, after, distinct);
        runs.push_back(run);
    }
    return runs;
}

Polygon* buildNotchPolygon(const Run& run, const PointVector& p, const Envelope& e)
{
    PointVector ring;
    for (std::int64_t entry : run)
        ring.push_back(entry < 0 ? envelopeCorner(e, entry) : p[static_cast<std::uint64_t>(entry)]);
    ring.push_back(ring[0]);
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true);
}

struct FillRecord {
    std::int64_t first;
    std::int64_t last;
    std::int64_t marker;
};

// Fills the notches of at most areaThreshold between the exterior ring of
// polygon and its envelope, in place; with keepLarge the larger notches are
// appended to largeNotches (the caller's), otherwise they are dropped.
void fillSmallNotches(Polygon* polygon, double areaThreshold, double snapTolerance, bool keepLarge,
                      std::vector<OwnedPolygon>& largeNotches)
{
    LinearRing* ring = polygon->getExteriorRing();
    if (ring->isCounterclockwise())
        ring->reverse();
    PointVector& p = ring->getPoints();
    if (p.size() < 4)
        return;
    const Envelope e = ring->getEnvelope();
    snapToEnvelope(p, e, snapTolerance);
    const std::int64_t distinct = static_cast<std::int64_t>(p.size() - 1);
    const Run contacts = buildEnvelopeContactList(p, e);

    std::vector<bool> removed(p.size(), false);
    auto markInner = [&removed](const Run& run, std::size_t firstInner, std::size_t endInner) {
        for (std::size_t k = firstInner; k < endInner; ++k)
            removed[static_cast<std::uint64_t>(run[k])] = true;
    };
    auto handleLarge = [&](Polygon* notch) {
        if (keepLarge)
            largeNotches.emplace_back(notch);
        else
            GeometryFactory::destoryGeometry(notch);
    };
    for (const Run& run : findSideNotches(contacts, distinct)) {
        Polygon* notch = buildNotchPolygon(run, p, e);
        if (notch->getAera() <= areaThreshold) {
            markInner(run, 1, run.size() - 1);
            GeometryFactory::destoryGeometry(notch);
        } else {
            handleLarge(notch);
        }
    }
    std::vector<FillRecord> fills;
    for (const Run& run : findCornerNotches(contacts, distinct)) {
        Polygon* notch = buildNotchPolygon(run, p, e);
        if (notch->getAera() <= areaThreshold) {
            fills.push_back(FillRecord{run[1], run.back(), run[0]});
            markInner(run, 2, run.size() - 1);
            GeometryFactory::destoryGeometry(notch);
        } else {
            handleLarge(notch);
        }
    }

    // Erasing from the highest index down keeps the lower indexes valid; the
    // fill records follow each erasure.
    for (std::int64_t k = distinct - 1; k >= 0; --k) {
        if (!removed[static_cast<std::uint64_t>(k)])
            continue;
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(k));
        for (FillRecord& fill : fills) {
            if (fill.first > k)
                --fill.first;
            if (fill.last > k)
                --fill.last;
        }
    }
    std::stable_sort(fills.begin(), fills.end(),
                     [](const FillRecord& a, const FillRecord& b) { return a.first > b.first; });
    bool cornerAtStart = false;
    Point startCorner;
    for (std::size_t k = 0; k < fills.size(); ++k) {
        const Point corner = envelopeCorner(e, fills[k].marker);
        // The corner before vertex 0 goes in after the others, so that their
        // positions stay as counted.
        if (k == 0 && fills[k].last == 0) {
            cornerAtStart = true;
            startCorner = corner;
            continue;
        }
        p.insert(p.begin() + static_cast<std::ptrdiff_t>(fills[k].last), corner);
    }
    if (cornerAtStart)
        p.insert(p.begin(), startCorner);
    reclose(p);
}

bool sameRing(const Polygon* a, const Polygon* b)
{
    const PointVector& p = a->getExteriorRing()->getPoints();
    const PointVector& q = b->getExteriorRing()->getPoints();
    if (p.size() != q.size())
        return false;
    for (std::uint64_t k = 0; k < p.size(); ++k) {
        if (!(p[k] == q[k]))
            return false;
    }
    return true;
}

// The building less the clip polygons, or null when the difference is not
// one polygon.
Polygon* subtractNotches(const Polygon* building, const std::vector<OwnedPolygon>& clips)
{
    std::unique_ptr<PolygonSetOperator> op(new PolygonSetOperator());
    op->addPolygon(building, PolygonSetOperator::Subject, 0);
    for (const OwnedPolygon& clip : clips)
        op->addPolygon(clip.get(), PolygonSetOperator::Clip, 1);
    Geometries::Geometry* result = op->execute(PolygonSetOperator::Difference);
    if (result && result->getGeometryType() == Geometries::GeometryType_Polygon)
        return static_cast<Polygon*>(result);
    GeometryFactory::destoryGeometry(result);
    return nullptr;
}

bool hasFourCorners(const Polygon* polygon)
{
    return polygon->getExteriorRing()->getPointsCount() == 5;
}

} // namespace

Polygon* RectilinearBuildingSimplifier::simplify(const Polygon* building, double angleTolerance,
                                                 double areaThreshold, double snapTolerance)
{
    if (!building || !building->getExteriorRing())
        return nullptr;
    if (!checkRectilinear(building->getExteriorRing()->getPoints(), angleTolerance))
        return nullptr;
    OwnedPolygon copy(building->clone());
    if (hasFourCorners(copy.get()))
        return copy.release();

    PointVector& ring = copy->getExteriorRing()->getPoints();
    removeStraightVertices(ring);
    orthogonalizeRing(ring);
    const Matrix align = cacAlignMatrix(ring);
    // Holes turn with the outline so that the trimming sees them in place.
    GeometryAlgorithm::transformGeometry(align, copy.get());

    std::vector<OwnedPolygon> largeNotches;
    if (!hasFourCorners(copy.get()))
        fillSmallNotches(copy.get(), areaThreshold, snapTolerance, true, largeNotches);

    std::vector<OwnedPolygon> trims;
    std::vector<OwnedPolygon> unused;
    for (OwnedPolygon& notch : largeNotches) {
        OwnedPolygon clone(notch->clone());
        if (!hasFourCorners(clone.get()))
            fillSmallNotches(clone.get(), areaThreshold, snapTolerance, false, unused);
        if (!sameRing(clone.get(), notch.get()))
            trims.push_back(std::move(clone));
        notch.reset();
    }
    if (!trims.empty()) {
        copy.reset(subtractNotches(copy.get(), trims));
        if (!copy)
            return nullptr;
    }
    GeometryAlgorithm::transformGeometry(Matrix::Invert(align), copy.get());
    // Snapping a narrow building onto the sides of its box can fold its
    // outline flat: a result of fewer than three distinct corners holds no
    // area, so the building stays as it was.
    if (Algorithm::GeometryUtil::countRingVertices(copy->getExteriorRing()) < 3)
        return building->clone();
    return copy.release();
}

} // namespace CartoKernel
} // namespace Vel
