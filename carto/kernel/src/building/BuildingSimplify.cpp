/*
 * Simplifies the exterior rings of a polygon or multipolygon so that short edges and small slants
 * disappear while the area of each worked ring stays near its measured value. setGeometry() copies
 * the rings, and initialize() turns settings and resolution into limits, so the settings must come
 * first. preprocessAreaMaintained() then turns a ring onto the axes, straightens it and records
 * its angle, centre, area and flag under the ring's index. generalizeAreaMaintained() removes
 * short edges one at a time and turns the result back. The steps share m_workPoints with edge
 * lengths, corner angles and axis flags indexed by vertex, so a change to the points must be
 * followed by a new measurement.
 */
#include <CartoKernel/building/BuildingSimplify.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Point;

namespace {

const double kPi = 3.14159265358979323846;
const double kSqrt2 = 1.4142135623730951;
// Ground metres of one degree: 4382659 inches over 39.3701 inches a metre.
const double kMetresPerDegree = 4382659.0 / 39.3701;
// Both shares are multiplied by the resolution in initialize(): at a resolution of 2, edges under
// 0.03 and coordinate differences under 0.02 count as nothing.
const double kZeroLengthShare = 0.015;
const double kZeroLocationShare = 0.01;
const double kDefaultAngle = 5.0 * kPi / 180.0;
const double kDefaultZeroAngle = 0.0174532925;
// A ring counts as not right-angled when more than this share of its
// vertices are near-straight and not on an axis-parallel edge.
const double kStraightShare = 0.8;
// Shortest runs that findRuns() reports for slanted edges, for axis-parallel edges in
// prolongateLine(), and for equal edges of a staircase. The index arithmetic of prolongateLine()
// and generalizeCaseContinous() is built on the values 5 and 6, so these cannot be changed alone.
const int kMinFlagRun = 3;
const int kMinJogRun = 5;
const int kMinEqualRun = 6;
// Rings above this many vertices look up crossing candidates in an edge
// list sorted by x instead of testing every edge.
const std::size_t kIndexedRing = 48;

double zero() { return GeometryAlgorithm::GeoALG_ZERO; }

double distance(const Point& a, const Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    return std::sqrt(dx * dx + dy * dy);
}

// The parameter t may exceed 1: generalizeCaseAngleZero() passes (la + lb) / la to reach a point
// beyond the far end.
Point pointAt(const Point& from, const Point& to, double t)
{
    Point out;
    GeometryAlgorithm::cacPointOnLine(from, to, out, t, true, zero());
    return out;
}

// Exact comparison in list order: the same ring starting at another vertex counts as different.
bool samePoints(const std::vector<Point>& a, const std::vector<Point>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// Maximal runs (start, length) of matching entries at least minCount long,
// in order. When exactly one run was found and it is not the whole list,
// matching entries at both ends form one run that wraps past the end.
template <class Match>
std::vector<std::pair<int, int> > findRuns(int size, Match match, int minCount)
{
    std::vector<std::pair<int, int> > runs;
    if (minCount > size)
        return runs;
    // Each pass either skips one entry that does not match or jumps behind a whole run, so a run
    // is reported once and at its full length.
    for (int i = 0; i < size;) {
        if (!match(i)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < size && match(j))
            ++j;
        if (j - i >= minCount)
            runs.push_back(std::make_pair(i, j - i));
        i = j;
    }
    if (runs.size() != 1 || runs[0].second == size)
        return runs;
    // Count the matching entries at each end. Size 8, minCount 3 and matches at 0, 1, 2 and 7 give
    // lead 3 and trail 1.
    int lead = 0;
    while (lead < size && match(lead))
        ++lead;
    int trail = 0;
    while (trail < size && match(size - 1 - trail))
        ++trail;
    if (!match(0) || !match(size - 1) || lead + trail < minCount)
        return runs;
    // With lead 3 and trail 1 of 8 the joined run (7, 4) is added and the plain run (0, 3) is
    // erased below. With matches at 0, 5, 6 and 7 the run (5, 3) simply grows to (5, 4). If the
    // one run lies in the middle and both ends are short, it stays beside the joined run.
    if (trail < minCount)
        runs.push_back(std::make_pair(size - trail, lead + trail));
    else
        runs[0].second += lead;
    if (lead >= minCount)
        runs.erase(runs.begin());
    return runs;
}

// Signed distance of p from the line through a and b: 1 is left of the direction a to b, -1 is
// right, 0 is within the tolerance. It divides by the length of ab, so a and b must differ;
// intersectSegments() sorts out zero-length segments first.
int sideOf(const Point& a, const Point& b, const Point& p)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double len = std::hypot(dx, dy);
    const double h = (dx * (p.getY() - a.getY()) - dy * (p.getX() - a.getX())) / len;
    if (h > zero())
        return 1;
    if (h < -zero())
        return -1;
    return 0;
}

// The tolerance widens the boxes, so segments that merely touch are still passed on to the exact
// test.
bool boxesApart(const Point& a, const Point& b, const Point& c, const Point& d)
{
    const double tol = zero();
    return std::max(a.getX(), b.getX()) + tol < std::min(c.getX(), d.getX()) ||
           std::max(c.getX(), d.getX()) + tol < std::min(a.getX(), b.getX()) ||
           std::max(a.getY(), b.getY()) + tol < std::min(c.getY(), d.getY()) ||
           std::max(c.getY(), d.getY()) + tol < std::min(a.getY(), b.getY());
}

// Edges carry the index of their start vertex, so the modulo also pairs the closing edge with edge
// 0: with n = 5, edges 4 and 0 are adjacent.
bool adjacentEdges(std::size_t j, std::size_t k, std::size_t n)
{
    return j == k || (j + 1) % n == k || (k + 1) % n == j;
}

} // namespace

// The limits stay zero until initialize() runs. With a zero length limit no edge counts as short
// and generalizeRing() leaves its loop at once.
BuildingSimplify::BuildingSimplify()
    : m_craticalAngle(kDefaultAngle), m_craticalArea(1.0), m_craticalLenth(3.5), m_craticalAreaDifferential(3.0),
      m_angleLimit(0), m_areaLimit(0), m_lenthLimit(0), m_areaDifferentialLimit(0), m_resolution(0),
      m_zeroAngle(kDefaultZeroAngle), m_zeroLength(0), m_zeroLocation(0)
{
}

// The source geometry is owned by one object, so a copy gets its own clone; the lists are copied
// by value.
BuildingSimplify::BuildingSimplify(const BuildingSimplify& other)
    : m_craticalAngle(other.m_craticalAngle), m_craticalArea(other.m_craticalArea),
      m_craticalLenth(other.m_craticalLenth), m_craticalAreaDifferential(other.m_craticalAreaDifferential),
      m_angleLimit(other.m_angleLimit), m_areaLimit(other.m_areaLimit), m_lenthLimit(other.m_lenthLimit),
      m_areaDifferentialLimit(other.m_areaDifferentialLimit), m_rotationAngles(other.m_rotationAngles),
      m_ringAreas(other.m_ringAreas), m_rings(other.m_rings), m_workPoints(other.m_workPoints),
      m_edgeLengths(other.m_edgeLengths), m_cornerAngles(other.m_cornerAngles), m_axisFlags(other.m_axisFlags),
      m_rotationCentres(other.m_rotationCentres),
      m_sourceGeometry(other.m_sourceGeometry ? other.m_sourceGeometry->clone() : nullptr),
      m_processedFlags(other.m_processedFlags), m_resolution(other.m_resolution), m_zeroAngle(other.m_zeroAngle),
      m_zeroLength(other.m_zeroLength), m_zeroLocation(other.m_zeroLocation)
{
}

// Copy and swap: if cloning or a list copy throws, this object is still unchanged, and the former
// contents are released with the local copy. A new member has to be added to the copy constructor
// and to the swaps.
BuildingSimplify& BuildingSimplify::operator=(const BuildingSimplify& other)
{
    if (this != &other) {
        BuildingSimplify copy(other);
        std::swap(m_craticalAngle, copy.m_craticalAngle);
        std::swap(m_craticalArea, copy.m_craticalArea);
        std::swap(m_craticalLenth, copy.m_craticalLenth);
        std::swap(m_craticalAreaDifferential, copy.m_craticalAreaDifferential);
        std::swap(m_angleLimit, copy.m_angleLimit);
        std::swap(m_areaLimit, copy.m_areaLimit);
        std::swap(m_lenthLimit, copy.m_lenthLimit);
        std::swap(m_areaDifferentialLimit, copy.m_areaDifferentialLimit);
        m_rotationAngles.swap(copy.m_rotationAngles);
        m_ringAreas.swap(copy.m_ringAreas);
        m_rings.swap(copy.m_rings);
        m_workPoints.swap(copy.m_workPoints);
        m_edgeLengths.swap(copy.m_edgeLengths);
        m_cornerAngles.swap(copy.m_cornerAngles);
        m_axisFlags.swap(copy.m_axisFlags);
        m_rotationCentres.swap(copy.m_rotationCentres);
        m_sourceGeometry.swap(copy.m_sourceGeometry);
        m_processedFlags.swap(copy.m_processedFlags);
        std::swap(m_resolution, copy.m_resolution);
        std::swap(m_zeroAngle, copy.m_zeroAngle);
        std::swap(m_zeroLength, copy.m_zeroLength);
        std::swap(m_zeroLocation, copy.m_zeroLocation);
    }
    return *this;
}

BuildingSimplify::~BuildingSimplify() = default;

// ---- Settings ---------------------------------------------------------------

void BuildingSimplify::setDefaultProperties(double angleDegrees, double lenth, double area, double areaDifferential)
{
    // Only the angle is converted here. Lengths and areas are still multiples of the resolution,
    // and none of the values takes effect before initialize() runs again.
    m_craticalAngle = angleDegrees * kPi / 180.0;
    m_craticalLenth = lenth;
    m_craticalArea = area;
    m_craticalAreaDifferential = areaDifferential;
}

// A positive value is divided by 1000, and for geographic data also brought from metres to
// degrees: 10000 gives 10 or about 0.00009. Zero or a negative value is taken as a finished
// resolution with its sign dropped, so -2.5 gives 2.5.
void BuildingSimplify::setResolution(bool geographic, double value)
{
    if (value > 0)
        m_resolution = geographic ? value / kMetresPerDegree / 1000.0 : value / 1000.0;
    else
        m_resolution = std::fabs(value);
}

// Lengths scale with the resolution, areas with its square, and angles not at all. With the
// default settings and a resolution of 2 the length limit is 7, the area limit 4 and the area
// difference limit 12.
void BuildingSimplify::initialize()
{
    const double r = m_resolution;
    m_angleLimit = m_craticalAngle;
    m_areaLimit = m_craticalArea * r * r;
    m_lenthLimit = m_craticalLenth * r;
    m_areaDifferentialLimit = m_craticalAreaDifferential * r * r;
    m_zeroLength = kZeroLengthShare * r;
    m_zeroLocation = kZeroLocationShare * r;
}

bool BuildingSimplify::setGeometry(const Geometry* geometry)
{
    // preprocessAreaMaintained() appends to these lists and the ring index ties them together, so
    // leftovers of an earlier geometry would be paired with the wrong rings.
    m_rotationCentres.clear();
    m_sourceGeometry.reset();
    m_processedFlags.clear();
    m_rotationAngles.clear();
    m_ringAreas.clear();
    m_rings.clear();
    if (geometry == nullptr)
        return false;
    // The rings are read from the clone, so the caller's geometry is not touched and may go away
    // afterwards.
    m_sourceGeometry.reset(geometry->clone());

    std::vector<const Geometries::Polygon*> polygons;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        polygons.push_back(static_cast<const Geometries::Polygon*>(m_sourceGeometry.get()));
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const Geometries::MultiPolygon* multi = static_cast<const Geometries::MultiPolygon*>(m_sourceGeometry.get());
        for (std::uint64_t k = 0; k < multi->getCount(); ++k)
            polygons.push_back(multi->getPolygon(k));
    }
    for (const Geometries::Polygon* polygon : polygons) {
        PointList ring;
        // Only the exterior ring is taken; interior rings do not reach the result.
        const Geometries::LinearRing* exterior = polygon != nullptr ? polygon->getExteriorRing() : nullptr;
        if (exterior != nullptr) {
            const Geometries::GeoVectorT<Point>& points = exterior->getPoints();
            std::size_t count = points.size();
            // The closing point is dropped because the edge from the last vertex to the first is
            // implied by the modulo indexing. Kept, it would form an edge of length zero.
            // buildOutputGeometry() adds it again.
            if (count > 1 && points[0] == points[count - 1])
                --count;
            for (std::size_t i = 0; i < count; ++i)
                ring.push_back(points[i]);
        }
        // An empty ring keeps the member's place in the result.
        m_rings.push_back(ring);
    }
    // True as soon as a polygon was listed, even if its ring is empty. Other geometry types keep
    // their clone but give no rings and return false.
    return !m_rings.empty();
}

// ---- Ring measures ----------------------------------------------------------

bool BuildingSimplify::isGeneralizationNeeded(const PointList& ring) const
{
    // The comparison is strict, so a ring exactly at the limit is left alone, and so is an empty
    // ring, whose area is 0, unless the limit is negative.
    return getBuildingArea(ring) > m_areaLimit;
}

// Shoelace sum over the implied closed ring; the absolute value makes the vertex order irrelevant.
// For (0,0), (4,0), (4,3), (0,3) the terms are 0, 12, 12 and 0, which gives 12.
double BuildingSimplify::getBuildingArea(const PointList& ring)
{
    const std::size_t n = ring.size();
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % n];
        sum += a.getX() * b.getY() - b.getX() * a.getY();
    }
    return std::fabs(sum) / 2.0;
}

// Entry i is the edge from vertex i to vertex i + 1, and the last entry closes the ring.
void BuildingSimplify::computeEdgeLengths()
{
    const std::size_t n = m_workPoints.size();
    m_edgeLengths.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_edgeLengths[i] = distance(m_workPoints[i], m_workPoints[(i + 1) % n]);
}

void BuildingSimplify::computeCornerAngles()
{
    const std::size_t n = m_workPoints.size();
    m_cornerAngles.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_cornerAngles[i] = cornerAngle(i);
}

// Has to follow a change to m_workPoints before lengths or angles are read again. It does not
// touch m_axisFlags, which adjustPerpendicularLines() rebuilds.
void BuildingSimplify::recompute()
{
    computeCornerAngles();
    computeEdgeLengths();
}

// Moving one vertex changes the two edges that meet there and the corners at it and at both
// neighbours. For vertex 0 of 6 these are edges 5 and 0 and corners 5, 0 and 1.
void BuildingSimplify::recomputeAround(std::size_t vertex)
{
    const std::size_t n = m_workPoints.size();
    if (n == 0)
        return;
    // If the list sizes disagree, vertices were added or removed and the old entries belong to
    // other indices, so everything is measured again.
    if (m_edgeLengths.size() != n || m_cornerAngles.size() != n) {
        recompute();
        return;
    }
    // Offsets n - 1 and n stand for -1 and 0, which keeps the unsigned index from running below
    // zero.
    for (std::size_t j = n - 1; j <= n; ++j) {
        const std::size_t e = (vertex + j) % n;
        m_edgeLengths[e] = distance(m_workPoints[e], m_workPoints[(e + 1) % n]);
    }
    for (std::size_t j = n - 1; j <= n + 1; ++j)
        m_cornerAngles[(vertex + j) % n] = cornerAngle((vertex + j) % n);
}

// Angle between the edges to both neighbours, from 0 to pi: a straight vertex gives pi, a spike
// that folds back gives 0. Convex and reflex corners are not told apart.
double BuildingSimplify::cornerAngle(std::size_t i) const
{
    const std::size_t n = m_workPoints.size();
    const Point& p = m_workPoints[(i + n - 1) % n];
    const Point& c = m_workPoints[i];
    const Point& q = m_workPoints[(i + 1) % n];
    const double ux = p.getX() - c.getX(), uy = p.getY() - c.getY();
    const double wx = q.getX() - c.getX(), wy = q.getY() - c.getY();
    const double uu = ux * ux + uy * uy, ww = wx * wx + wy * wy;
    // A vertex lying on a neighbour has no angle. The 0 makes it look like a spike, which
    // deleteCollinearNode() removes while the angle limit is above zero.
    if (uu == 0 || ww == 0)
        return 0;
    // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN, so it is
    // clamped.
    return std::acos(std::max(-1.0, std::min(1.0, (ux * wx + uy * wy) / std::sqrt(uu * ww))));
}

// Angle between two directed segments, folded to at most pi: directions of 350 and 10 degrees
// differ by 340 and give 20. Segments that run the same way give 0 and opposite ones pi, which is
// how generalizeRing() tells a step from a notch.
double BuildingSimplify::directionAngleBetween(const Point& a, const Point& b, const Point& c, const Point& d)
{
    const double first = GeometryAlgorithm::cacOrientationAngle(a, b, zero());
    const double second = GeometryAlgorithm::cacOrientationAngle(c, d, zero());
    const double delta = std::fabs(first - second);
    return delta > kPi ? 2.0 * kPi - delta : delta;
}

// ---- Rotation ---------------------------------------------------------------

double BuildingSimplify::rotateWorkPoints(const Point* centre, Point& used)
{
    const std::size_t n = m_workPoints.size();
    used = centre != nullptr ? *centre : Point(0, 0);
    if (n == 0)
        return 0;
    computeEdgeLengths();
    std::size_t k = 0;
    // The strict comparison keeps the first of several equally long edges.
    for (std::size_t i = 1; i < n; ++i)
        if (m_edgeLengths[i] > m_edgeLengths[k])
            k = i;
    const Point& a = m_workPoints[k];
    const Point& b = m_workPoints[(k + 1) % n];
    const bool aLeft = a.getX() <= b.getX();
    const Point left = aLeft ? a : b;
    const Point right = aLeft ? b : a;
    const double dx = right.getX() - left.getX();
    const double dy = right.getY() - left.getY();
    // A vertical edge turns by a right angle exactly; the longest edge is
    // degenerate only when every edge is, and then nothing turns.
    double angle = 0;
    // The left end comes first, so dx is positive here and the turn stays below a right angle
    // either way. An edge from (0,0) to (3,3) turns by -45 degrees and ends up horizontal.
    if (dx != 0)
        angle = -std::atan(dy / dx);
    else if (dy != 0)
        angle = dy > 0 ? -kPi / 2.0 : kPi / 2.0;
    // Without a given centre the ring turns about the left end of its longest edge, and that point
    // keeps its coordinates.
    if (centre == nullptr)
        used = left;

    PointList rotated;
    rotated.reserve(n);
    for (std::size_t j = 0; j < n; ++j) {
        // The list also starts anew at the longest edge, so vertex indices held before this call
        // no longer fit.
        const Point& p = m_workPoints[(k + j) % n];
        double x = 0, y = 0;
        GeometryAlgorithm::transformGeometry(p.getX(), p.getY(), used.getX(), used.getY(), angle, 1.0, 1.0, x, y);
        rotated.push_back(Point(x, y));
    }
    m_workPoints.swap(rotated);
    recompute();
    return angle;
}

void BuildingSimplify::rotatePolygon()
{
    if (m_workPoints.empty())
        return;
    Point centre;
    const double angle = rotateWorkPoints(nullptr, centre);
    m_rotationAngles.push_back(angle);
    m_rotationCentres.push_back(centre);
}

// ---- Regularisation steps -----------------------------------------------------

int BuildingSimplify::deleteCollinearNode()
{
    // Expects current lengths and angles. The return value is the number of vertices removed at
    // index 0, which tells callers how far the start of the list moved.
    std::size_t i = 0;
    int count = 0;
    for (;;) {
        // Checked before each removal, so a ring is not taken below four vertices. The -1 says
        // that at most four are left, whether or not something was removed.
        if (m_workPoints.size() <= 4)
            return -1;
        if (i >= m_workPoints.size())
            return count;
        const double corner = m_cornerAngles[i];
        // A vertex goes if its corner is nearly straight, if it is nearly a spike, or if its
        // outgoing edge is practically zero. With the default limit of 5 degrees a corner of 177
        // degrees goes and one of 170 stays.
        if (m_angleLimit > std::fabs(corner - kPi) || m_angleLimit > std::fabs(corner) ||
            m_edgeLengths[i] < m_zeroLength) {
            m_workPoints.erase(m_workPoints.begin() + static_cast<std::ptrdiff_t>(i));
            if (i == 0)
                ++count;
            // The neighbours now meet at new angles and the next vertex has moved to index i, so i
            // is not advanced and the new corner is tested.
            recompute();
        } else {
            ++i;
        }
    }
}

void BuildingSimplify::adjustPerpendicularLines()
{
    // Flag i is 1 when the edge from vertex i to i + 1 is parallel to an axis. The list is rebuilt
    // on every call, so its size matches the ring again after removals.
    m_axisFlags.assign(m_workPoints.size(), 0);
    if (m_edgeLengths.size() != m_workPoints.size() || m_cornerAngles.size() != m_workPoints.size())
        recompute();
    const double z = m_zeroLocation;
    for (std::size_t i = 0; i < m_workPoints.size(); ++i) {
        const std::size_t n = m_workPoints.size();
        const std::size_t prev = (i + n - 1) % n;
        const std::size_t next = (i + 1) % n;
        // Copies, because the vertices are written below while the closeness tests still compare
        // the positions from the start of this step.
        const Point p = m_workPoints[prev];
        const Point c = m_workPoints[i];
        const Point q = m_workPoints[next];
        const Point nextBefore = m_workPoints[next];
        // Snapped coordinates are copied from the current points, so a
        // snapped edge is exactly axis-parallel.
        if (std::fabs(p.getX() - c.getX()) < z || std::fabs(p.getY() - c.getY()) < z) {
            m_axisFlags[prev] = 1;
            if (std::fabs(p.getX() - c.getX()) < z)
                m_workPoints[i].setX(m_workPoints[prev].getX());
            else
                m_workPoints[i].setY(m_workPoints[prev].getY());
        }
        if (std::fabs(q.getX() - c.getX()) < z || std::fabs(q.getY() - c.getY()) < z) {
            m_axisFlags[i] = 1;
            if (std::fabs(q.getX() - c.getX()) < z)
                m_workPoints[next].setX(m_workPoints[i].getX());
            else
                m_workPoints[next].setY(m_workPoints[i].getY());
        }
        // One edge is on an axis, the other is not, and the corner is nearly right. The corner
        // moves along the line of the axis-parallel edge to the foot of the other neighbour, which
        // makes the angle exact. With (0,0), (10,0), (10.5,8) the corner measures about 93.6
        // degrees and moves to (10.5,0).
        if (std::fabs(m_cornerAngles[i] - kPi / 2.0) <= m_angleLimit) {
            Point foot;
            if (m_axisFlags[prev] == 1 && m_axisFlags[i] != 1) {
                GeometryAlgorithm::cacPrjPoint2Line(m_workPoints[prev], m_workPoints[i], m_workPoints[next], foot,
                                                    zero());
                m_workPoints[i] = foot;
                m_axisFlags[i] = 1;
            } else if (m_axisFlags[i] == 1 && m_axisFlags[prev] != 1) {
                GeometryAlgorithm::cacPrjPoint2Line(m_workPoints[next], m_workPoints[i], m_workPoints[prev], foot,
                                                    zero());
                m_workPoints[i] = foot;
                m_axisFlags[prev] = 1;
            }
        }
        // Only p[i] and p[i+1] may have moved: their edges and corners are
        // measured again, as a whole recomputation would.
        const bool movedHere = !(m_workPoints[i] == c);
        const bool movedNext = !(m_workPoints[next] == nextBefore);
        if (movedHere)
            recomputeAround(i);
        if (movedNext)
            recomputeAround(next);
    }
}

// With ten vertices, eight near-straight ones off the axes still pass, as 0.8 is not above the
// limit, and nine do not. It needs angles and flags that belong to the current ring.
bool BuildingSimplify::isMaxLineRight() const
{
    const std::size_t n = m_workPoints.size();
    if (n == 0)
        return true;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (std::fabs(m_cornerAngles[i] - kPi) <= m_angleLimit && m_axisFlags[i] == 0)
            ++count;
    return !(static_cast<double>(count) / static_cast<double>(n) > kStraightShare);
}

// The start and length of a run that passes the end of the list may add up to more than its size,
// so users wrap the indices they derive from it.
std::vector<BuildingSimplify::Run> BuildingSimplify::findFlagRuns(const std::vector<int>& values, int value,
                                                                  int minCount)
{
    std::vector<Run> out;
    for (const auto& run :
         findRuns(static_cast<int>(values.size()), [&](int i) { return values[i] == value; }, minCount))
        out.push_back(Run{run.first, run.second});
    return out;
}

// Returns the case, the edge index and the run length for the lowest index with something to do,
// or an empty list when the ring is finished. Lengths and flags must be current.
std::vector<int> BuildingSimplify::getFirstIndexToProcess(bool noRuns) const
{
    const int n = static_cast<int>(m_axisFlags.size());
    if (n == 0 || static_cast<int>(m_workPoints.size()) != n)
        return std::vector<int>();
    auto flag = [&](int i) { return m_axisFlags[((i % n) + n) % n]; };
    auto point = [&](int i) { return m_workPoints[((i % n) + n) % n]; };
    auto length = [&](int i) { return m_edgeLengths[((i % n) + n) % n]; };
    const std::vector<Run> runs = findFlagRuns(m_axisFlags, 0, kMinFlagRun);
    for (int i = 0; i < n; ++i) {
        if (m_axisFlags[i] != 0)
            continue;
        // A single slanted edge between two axis-parallel ones. The factor is the diagonal of a
        // square: a cut that spans a limit of 7 in both x and y is about 9.9 long and is still
        // handled.
        if (flag(i - 1) == 1 && flag(i + 1) == 1) {
            if (length(i) <= m_lenthLimit * kSqrt2)
                return {kCaseSingleSlanted, i, 0};
            continue;
        }
        // Two slanted edges between axis-parallel ones. The area is that of the triangle they
        // span, so edges of 5 and 4 at a right angle give 10. A small triangle is enough to act,
        // and so is one short edge.
        if (n >= 5 && flag(i - 1) == 1 && flag(i + 1) == 0 && flag(i + 2) == 1) {
            const double phi = directionAngleBetween(point(i), point(i + 1), point(i + 1), point(i + 2));
            const double area = std::sin(phi) * length(i) * 0.5 * length(i + 1);
            if (area <= m_areaLimit || length(i) < m_lenthLimit || length(i + 1) < m_lenthLimit)
                return {kCaseTwoSlanted, i, 0};
            continue;
        }
        // Only runs of more than three slanted edges are reported, and only from their first edge,
        // so that deleteNodeCaseThree() receives the true start and length.
        if (!noRuns)
            for (const Run& run : runs)
                if (run.start == i && run.length > kMinFlagRun)
                    return {kCaseSlantedRun, i, run.length};
    }
    return std::vector<int>();
}

// Removes a vertex and tidies the ring, which may cost further vertices. The return value counts
// those lost at the front of the list, and callers subtract it from the indices they hold.
int BuildingSimplify::deleteNode(int vertex)
{
    // Like the removal of near-straight vertices, a deletion never leaves
    // fewer than four vertices: a rectangle would lose a corner.
    const int n = static_cast<int>(m_workPoints.size());
    if (n <= 4)
        return 0;
    const int v = ((vertex % n) + n) % n;
    m_workPoints.erase(m_workPoints.begin() + v);
    recompute();
    // -1 only says the ring is down to four vertices: no shift.
    const int removedFirst = std::max(deleteCollinearNode(), 0);
    // The flags have one entry per vertex and must be rebuilt after the removals;
    // deleteNodeCaseThree() reads from their number how many vertices went.
    adjustPerpendicularLines();
    return v == 0 ? removedFirst + 1 : removedFirst;
}

// Works on the slanted edge from a to f with neighbours c and b. Vertex f slides along its own
// edge to b, so that edge keeps its direction, and the angle between the two neighbouring edges
// decides how far.
int BuildingSimplify::deleteNodeCaseOne(int index)
{
    const int n = static_cast<int>(m_axisFlags.size());
    if (n == 0 || static_cast<int>(m_workPoints.size()) != n)
        return 0;
    const int a = ((index % n) + n) % n;
    const int c = (a + n - 1) % n;
    const int f = (a + 1) % n;
    const int b = (a + 2) % n;
    const double m = directionAngleBetween(m_workPoints[c], m_workPoints[a], m_workPoints[f], m_workPoints[b]);
    const double dx = std::fabs(m_workPoints[c].getX() - m_workPoints[a].getX());
    const double dy = std::fabs(m_workPoints[c].getY() - m_workPoints[a].getY());
    const double z = m_zeroLocation;
    Point& moved = m_workPoints[f];
    const Point& anchor = m_workPoints[a];
    // The neighbouring edges run in opposite directions, as on both sides of a wing: the slanted
    // end becomes square. With c (0,0), a (0,10), f (8,12) and b (8,0), f moves to (8,10).
    if (std::fabs(kPi - m) <= m_angleLimit) {
        if (dx < z && dy > z)
            moved.setY(anchor.getY());
        else if (dx > z && dy < z)
            moved.setX(anchor.getX());
    } else if (m <= m_angleLimit) {
        // Neighbours running the same way form a step, and the slanted edge becomes its riser at a
        // right angle to both.
        if (dx < z)
            moved.setY(anchor.getY());
        else if (dy < z)
            moved.setX(anchor.getX());
    } else if (std::fabs(kPi / 2.0 - m) <= m_angleLimit) {
        // Perpendicular neighbours mean a cut corner, which is filled up. With c (0,0), a (0,10),
        // f (2,12) and b (12,12), f moves to (0,12); a then lies on a straight line and
        // deleteCollinearNode() removes it.
        if (dx < z)
            moved.setX(anchor.getX());
        else if (dy < z)
            moved.setY(anchor.getY());
    }
    recompute();
    return deleteCollinearNode();
}

void BuildingSimplify::deleteNodeCaseTwo(int index)
{
    const int n = static_cast<int>(m_axisFlags.size());
    if (n < 5 || static_cast<int>(m_workPoints.size()) != n)
        return;
    auto at = [&](int i) { return ((i % n) + n) % n; };
    const int i = at(index);
    // The index may come from deleteNodeCaseThree() after removals, so the pattern of two slanted
    // edges between axis-parallel ones is checked again.
    if (!(m_axisFlags[at(i - 1)] == 1 && m_axisFlags[i] == 0 && m_axisFlags[at(i + 1)] == 0 &&
          m_axisFlags[at(i + 2)] == 1))
        return;
    const double phi =
        directionAngleBetween(m_workPoints[i], m_workPoints[at(i + 1)], m_workPoints[at(i + 1)], m_workPoints[at(i + 2)]);
    const double area = std::sin(phi) * m_edgeLengths[i] * 0.5 * m_edgeLengths[at(i + 1)];
    int shift = 0;
    // Dropping the vertex between the two slanted edges leaves one, which deleteNodeCaseOne() then
    // squares.
    if (area <= m_areaLimit || m_edgeLengths[i] < m_lenthLimit || m_edgeLengths[at(i + 1)] < m_lenthLimit)
        shift = deleteNode(i + 1);
    const int now = static_cast<int>(m_workPoints.size());
    // The shift can exceed i, so one ring length is added before the modulo and the result is
    // wrapped once more.
    deleteNodeCaseOne(((now + i - shift) % now + now) % now);
}

// Shortens a run of count slanted edges from index until at most three are left, giving up the
// least significant vertex each time, then hands the rest to the other two cases.
bool BuildingSimplify::deleteNodeCaseThree(int index, int count)
{
    int i = index;
    int k = count;
    if (k < 3)
        return true;
    while (k > 3) {
        const int n = static_cast<int>(m_workPoints.size());
        int best = -1;
        double bestValue = 0;
        for (int v = i + 1; v <= i + k; ++v) {
            const int at = v % n;
            // Twice the area of the triangle at the vertex. The missing factor of one half does
            // not change which vertex is smallest.
            const double value = std::sin(m_cornerAngles[at]) * m_edgeLengths[(at + n - 1) % n] * m_edgeLengths[at];
            if (best < 0 || value < bestValue) {
                best = at;
                bestValue = value;
            }
        }
        const int flagsBefore = static_cast<int>(m_axisFlags.size());
        const int shift = deleteNode(best);
        const int flagsAfter = static_cast<int>(m_axisFlags.size());
        // No vertex went, as happens at four vertices, so k would stay the same and the loop would
        // not end.
        if (flagsAfter == flagsBefore)
            return true;
        // One deletion can take neighbouring vertices with it, so k falls by the number of flags
        // lost. It can drop from 4 straight to 2, which is why two edges are handled below.
        k += flagsAfter - flagsBefore;
        i = ((flagsAfter + i - shift) % flagsAfter + flagsAfter) % flagsAfter;
    }
    if (k == 2) {
        deleteNodeCaseTwo(i);
        return true;
    }
    if (k == 3) {
        const int n = static_cast<int>(m_axisFlags.size());
        if (m_axisFlags[(i + 3) % n] == m_axisFlags[(i + 1) % n]) {
            const int shift = std::max(deleteNodeCaseOne(i), 0);
            const int now = static_cast<int>(m_workPoints.size());
            deleteNodeCaseOne(((now + i - shift + 2) % now + now) % now);
        }
    }
    return true;
}

// A point lying on the line counts as neither side, so the result is then false.
bool BuildingSimplify::isSameSide(int a, int b, int c, int d) const
{
    const int n = static_cast<int>(m_workPoints.size());
    auto point = [&](int i) { return m_workPoints[((i % n) + n) % n]; };
    const int first = GeometryAlgorithm::cacLeftRightOn(point(a), point(b), point(c), zero());
    const int second = GeometryAlgorithm::cacLeftRightOn(point(a), point(b), point(d), zero());
    return first != 0 && first == second;
}

void BuildingSimplify::prolongateLine()
{
    // Five axis-parallel edges are needed because vertices f + 1 to f + 4 move along the first and
    // the last of them, which keeps the corners right-angled.
    const std::vector<Run> runs = findFlagRuns(m_axisFlags, 1, kMinJogRun);
    const int n = static_cast<int>(m_workPoints.size());
    if (n == 0)
        return;
    auto at = [&](int i) { return ((i % n) + n) % n; };
    for (const Run& run : runs) {
        // Slides a window of five edges along the run: a run of 7 gives three windows. Vertices
        // are moved but not removed, so the run indices stay valid.
        for (int j = 0; j <= run.length - kMinJogRun; ++j) {
            const int f = run.start + j;
            const double h = m_edgeLengths[at(f + 2)];
            const double before = m_edgeLengths[at(f + 1)];
            const double after = m_edgeLengths[at(f + 3)];
            const double t = std::min(before, after);
            // Picks the short end of a narrow arm: both sides are more than twice as long as the
            // end, the arm covers more than twice the area limit, and both sides lie on the same
            // side of the end.
            if (h < m_lenthLimit && before > 2 * h && after > 2 * h && h * t > 2 * m_areaLimit &&
                isSameSide(f + 2, f + 3, f + 1, f + 4)) {
                Point& p1 = m_workPoints[at(f + 1)];
                Point& p2 = m_workPoints[at(f + 2)];
                Point& p3 = m_workPoints[at(f + 3)];
                Point& p4 = m_workPoints[at(f + 4)];
                // Each side moves outward by a quarter of the width, so an arm 4 wide becomes 6
                // wide.
                const double q = h / 4.0;
                if (std::fabs(p2.getX() - p3.getX()) < m_zeroLocation) {
                    const double s = p2.getY() > p3.getY() ? q : (p2.getY() < p3.getY() ? -q : 0.0);
                    p1.setY(p1.getY() + s);
                    p2.setY(p2.getY() + s);
                    p3.setY(p3.getY() - s);
                    p4.setY(p4.getY() - s);
                } else if (std::fabs(p2.getY() - p3.getY()) < m_zeroLocation) {
                    const double s = p2.getX() > p3.getX() ? q : (p2.getX() < p3.getX() ? -q : 0.0);
                    p1.setX(p1.getX() + s);
                    p2.setX(p2.getX() + s);
                    p3.setX(p3.getX() - s);
                    p4.setX(p4.getX() - s);
                }
            }
            // The next window overlaps this one and reads the lengths just changed.
            recompute();
        }
    }
}

int BuildingSimplify::runRotationPasses(double& angle, Point& centre)
{
    angle = 0;
    int passes = 0;
    for (;;) {
        computeEdgeLengths();
        computeCornerAngles();
        const std::size_t before = m_workPoints.size();
        // Near-straight vertices go before the turn, so a wall split by one counts as a single
        // edge when the longest is chosen.
        deleteCollinearNode();
        const bool removed = m_workPoints.size() != before;
        // Later passes turn about the centre of the first one, so the ring
        // keeps one angle and one centre that undo all its passes.
        Point used;
        // All passes turn about the same point, so their angles simply add up and
        // buildOutputGeometry() can undo them in one turn.
        angle += rotateWorkPoints(passes == 0 ? nullptr : &centre, used);
        if (passes == 0)
            centre = used;
        ++passes;
        adjustPerpendicularLines();
        // A pass that removed no vertex would be repeated on the same ring.
        if (isMaxLineRight() || (passes > 1 && !removed))
            return passes;
    }
}

// Repeats find, change and tidy until no case is left, and returns the number of steps. A ring of
// 20 vertices gets at most 168 steps.
int BuildingSimplify::runCaseLoop(bool noRuns)
{
    int steps = 0;
    // Every effective step removes or moves vertices; the cap only guards
    // against steps that undo each other.
    const int cap = 8 * static_cast<int>(m_workPoints.size()) + 8;
    while (steps < cap) {
        const std::vector<int> found = getFirstIndexToProcess(noRuns);
        if (found.empty())
            break;
        const PointList points = m_workPoints;
        const std::vector<int> flags = m_axisFlags;
        if (found[0] == kCaseSingleSlanted)
            deleteNodeCaseOne(found[1]);
        else if (found[0] == kCaseTwoSlanted)
            deleteNodeCaseTwo(found[1]);
        else
            deleteNodeCaseThree(found[1], found[2]);
        // The next search relies on lengths, angles and flags that fit the ring, so it is tidied
        // and flagged again after each case.
        deleteCollinearNode();
        adjustPerpendicularLines();
        ++steps;
        // The same case would be found again on the same ring.
        if (samePoints(points, m_workPoints) && flags == m_axisFlags)
            break;
    }
    return steps;
}

void BuildingSimplify::preprocessAreaMaintained(bool noRuns)
{
    for (std::size_t k = 0; k < m_rings.size(); ++k) {
        m_workPoints = m_rings[k];
        computeEdgeLengths();
        if (!isGeneralizationNeeded(m_workPoints)) {
            // A ring that is skipped still gets an entry in each list; otherwise the entries of
            // later rings would slip to the wrong index. Flag 0 makes the later steps pass it
            // through unchanged.
            m_rotationCentres.push_back(Point(0, 0));
            m_processedFlags.push_back(0);
            m_ringAreas.push_back(0.0);
            m_rotationAngles.push_back(0.0);
            continue;
        }
        m_processedFlags.push_back(1);
        double angle = 0;
        Point centre;
        runRotationPasses(angle, centre);
        m_rotationAngles.push_back(angle);
        m_rotationCentres.push_back(centre);
        runCaseLoop(noRuns);
        prolongateLine();
        // prolongateLine() moves vertices without updating the flags, so the ring is tidied before
        // its area is taken.
        deleteCollinearNode();
        adjustPerpendicularLines();
        // Measured on the finished ring, this area is the reference for the later removal of short
        // edges.
        m_ringAreas.push_back(getBuildingArea(m_workPoints));
        // The stored ring stays in turned coordinates until buildOutputGeometry() turns it back.
        m_rings[k] = m_workPoints;
    }
}

// ---- Generalization -----------------------------------------------------------

Geometry* BuildingSimplify::generalizeAreaMaintained()
{
    if (!m_sourceGeometry)
        return nullptr;
    const int type = m_sourceGeometry->getGeometryType();
    if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
        return nullptr;
    // Rings without results from preprocessAreaMaintained() are passed over, so without that step
    // the outlines come back as they were read.
    for (std::size_t k = 0; k < m_rings.size(); ++k)
        if (k < m_processedFlags.size() && m_processedFlags[k] == 1 && k < m_ringAreas.size())
            generalizeRing(k);
    return buildOutputGeometry();
}

void BuildingSimplify::generalizeRing(std::size_t k)
{
    m_workPoints = m_rings[k];
    recompute();
    adjustPerpendicularLines();
    const double reference = m_ringAreas[k];
    if (m_workPoints.size() < 3) {
        m_rings[k] = m_workPoints;
        return;
    }
    auto shortest = [&]() {
        return static_cast<int>(std::min_element(m_edgeLengths.begin(), m_edgeLengths.end()) - m_edgeLengths.begin());
    };
    // Takes the shortest edge, tries to replace it, and starts over after a success. After a
    // failure the next shortest untried edge follows. The loop ends when that edge reaches the
    // length limit or no edge is left.
    int e = shortest();
    double s = m_edgeLengths[e];
    // True marks an edge not yet tried on the ring as it stands.
    std::vector<bool> candidates(m_workPoints.size(), true);
    candidates[e] = false;
    // Only the changed edges are tested for crossings once the ring is known
    // to be simple; a ring that starts crossed is tested whole every time.
    const bool startsSimple = !isRingSelfIntersecting(m_workPoints);

    PointList first, second;
    while (s < m_lenthLimit && e >= 0) {
        // The replacement is tried on the ring itself, so its state is kept for going back.
        const PointList savedPoints = m_workPoints;
        const std::vector<double> savedLengths = m_edgeLengths;
        const std::vector<double> savedAngles = m_cornerAngles;
        const int n = static_cast<int>(m_workPoints.size());
        auto at = [&](int i) { return ((i % n) + n) % n; };

        int type = 0;
        int runStart = -1, runLength = -1;
        // Only the run that contains edge e matters. Unless all its edges are axis-parallel and
        // vertices remain outside it, the edge is treated on its own below.
        for (const Run& run : findEqualLengthRuns(m_edgeLengths, s)) {
            bool holds = false;
            for (int j = 0; j < run.length && !holds; ++j)
                holds = at(run.start + j) == e;
            if (!holds)
                continue;
            bool axis = run.length + 1 < n;
            for (int j = 0; j < run.length && axis; ++j)
                axis = m_axisFlags[at(run.start + j)] == 1;
            if (axis) {
                runStart = run.start;
                runLength = run.length;
                generalizeCaseContinous(runStart, runLength, first);
                type = kReplaceStaircase;
            }
            break;
        }
        if (type == 0) {
            const double phi = directionAngleBetween(m_workPoints[at(e - 1)], m_workPoints[e], m_workPoints[at(e + 1)],
                                                     m_workPoints[at(e + 2)]);
            if (std::fabs(phi) < m_zeroAngle) {
                generalizeCaseAngleZero(at(e - 1), e, at(e + 1), at(e + 2), first, second);
                type = kReplaceStep;
            } else if (n <= 4) {
                // The remaining cases put one vertex in place of two, which would turn four
                // vertices into three.
                break;
            } else if (std::fabs(phi - kPi) < m_zeroAngle) {
                generalizeCaseAnglePI(at(e - 1), e, at(e + 1), at(e + 2), first);
                type = kReplaceNotch;
            } else {
                generalizeCaseAngleRandom(at(e - 1), e, at(e + 1), at(e + 2), first);
                type = kReplaceOther;
            }
        }

        auto applyAndTest = [&](const PointList& list) {
            updatePointSet(list, type, e, runStart, runLength);
            recompute();
            adjustPerpendicularLines();
            deleteCollinearNode();
            // Fewer than four vertices leave no building outline, and an
            // unchanged ring would be accepted again and again.
            if (m_workPoints.size() < 4 || samePoints(savedPoints, m_workPoints))
                return false;
            const bool crossing = startsSimple ? isChangedRingSelfIntersecting(savedPoints, m_workPoints)
                                               : isRingSelfIntersecting(m_workPoints);
            if (crossing)
                return false;
            recompute();
            // The area is compared with the reference from the preprocessing and not with the
            // previous step, so small losses cannot add up beyond the limit.
            return std::fabs(getBuildingArea(m_workPoints) - reference) < m_areaDifferentialLimit;
        };
        bool accepted = applyAndTest(first);
        if (!accepted && type == kReplaceStep) {
            // Both proposals were computed for the saved ring and e is an index into it, so the
            // first attempt must be undone before the second is applied.
            m_workPoints = savedPoints;
            m_edgeLengths = savedLengths;
            m_cornerAngles = savedAngles;
            accepted = applyAndTest(second);
        }
        if (accepted) {
            e = shortest();
            s = m_edgeLengths[e];
            // An accepted change alters lengths and neighbours, so edges that failed before get
            // another try.
            candidates.assign(m_workPoints.size(), true);
            candidates[e] = false;
        } else {
            m_workPoints = savedPoints;
            recompute();
            // Sets e to -1 when every edge has been tried, which ends the loop.
            getLastMinLine(m_edgeLengths, s, e, candidates);
        }
    }
    m_rings[k] = m_workPoints;
}

// Levels a step between two parallel edges. The first proposal moves the shorter edge onto the
// line of the longer one, and the second puts both on a line in between that keeps the area.
void BuildingSimplify::generalizeCaseAngleZero(int before, int e, int after, int next, PointList& first,
                                               PointList& second) const
{
    first.clear();
    second.clear();
    const Point& pb = m_workPoints[before];
    const Point& pe = m_workPoints[e];
    const Point& pa = m_workPoints[after];
    const Point& pn = m_workPoints[next];
    const double lb = m_edgeLengths[before];
    const double la = m_edgeLengths[after];
    // Both lists stay empty, the ring is not changed, and applyAndTest() rejects it.
    if (la + lb <= 0)
        return;
    // The split is weighted by the other edge's length so that gain and loss cancel. With lb = 6,
    // la = 2 and a riser of 1, the line lies 0.25 from the first edge and 0.75 from the second,
    // and 6 * 0.25 equals 2 * 0.75.
    const Point s = pointAt(pe, pa, la / (la + lb));
    if (std::fabs(pe.getX() - pb.getX()) < m_zeroLocation) {
        if (la >= lb) {
            first.push_back(Point(pn.getX(), pb.getY()));
            first.push_back(pn);
        } else {
            first.push_back(pb);
            first.push_back(Point(pb.getX(), pn.getY()));
        }
        second.push_back(Point(s.getX(), pb.getY()));
        second.push_back(Point(s.getX(), pn.getY()));
    } else if (std::fabs(pe.getY() - pb.getY()) < m_zeroLocation) {
        if (la >= lb) {
            first.push_back(Point(pb.getX(), pn.getY()));
            first.push_back(pn);
        } else {
            first.push_back(pb);
            first.push_back(Point(pn.getX(), pb.getY()));
        }
        second.push_back(Point(pb.getX(), s.getY()));
        second.push_back(Point(pn.getX(), s.getY()));
    } else {
        if (la <= 0 || lb <= 0)
            return;
        // For slanted edges each one is extended past the riser to the joint length la + lb, which
        // gives the corner opposite the other edge's outer end. With la = 6 and lb = 2 the factor
        // for a is 8 / 6.
        const Point a = pointAt(pn, pa, (la + lb) / la);
        const Point b = pointAt(pb, pe, (la + lb) / lb);
        if (la >= lb) {
            first.push_back(a);
            first.push_back(pn);
        } else {
            first.push_back(pb);
            first.push_back(b);
        }
        second.push_back(pointAt(pb, a, la / (lb + la)));
        second.push_back(pointAt(pn, b, lb / (la + lb)));
    }
}

// Cuts off a narrow arm or notch at the nearer of its two outer ends. With pb (0,2), pe (0,10), pa
// (1,10) and pn (1,0), pb is nearer to the short edge, and the single point (1,2) replaces pe and
// pa.
void BuildingSimplify::generalizeCaseAnglePI(int before, int e, int after, int next, PointList& out) const
{
    out.clear();
    const Point& pb = m_workPoints[before];
    const Point& pe = m_workPoints[e];
    const Point& pa = m_workPoints[after];
    const Point& pn = m_workPoints[next];
    const double d1 = GeometryAlgorithm::cacPtDistToLine(pe, pa, pb, true, false, zero());
    const double d2 = GeometryAlgorithm::cacPtDistToLine(pe, pa, pn, true, false, zero());
    const Point& far = d1 <= d2 ? pn : pb;
    const Point& near = d1 <= d2 ? pb : pn;
    const double dx = std::fabs(pe.getX() - pb.getX());
    const double dy = std::fabs(pe.getY() - pb.getY());
    // Equal differences count as vertical, so every notch gets its point.
    if (dx < m_zeroLocation || dx <= dy)
        out.push_back(Point(far.getX(), near.getY()));
    else
        out.push_back(Point(near.getX(), far.getY()));
}

void BuildingSimplify::generalizeCaseAngleRandom(int before, int e, int after, int next, PointList& out)
{
    out.clear();
    const Point& pb = m_workPoints[before];
    const Point& pe = m_workPoints[e];
    const Point& pa = m_workPoints[after];
    const Point& pn = m_workPoints[next];
    const double z = m_zeroLocation;
    const bool beforeAxis = std::fabs(pb.getX() - pe.getX()) < z || std::fabs(pb.getY() - pe.getY()) < z;
    const bool afterAxis = std::fabs(pa.getX() - pn.getX()) < z || std::fabs(pa.getY() - pn.getY()) < z;
    if (!beforeAxis && !afterAxis) {
        // With no axis-parallel neighbour to preserve, the short edge shrinks to its midpoint.
        out.push_back(Point((pe.getX() + pa.getX()) / 2.0, (pe.getY() + pa.getY()) / 2.0));
        return;
    }
    // Here the ring is changed directly and the list stays empty, so updatePointSet() adds
    // nothing. A rejection is undone from the copy in generalizeRing(), and for that reason this
    // method is not const.
    m_workPoints.erase(m_workPoints.begin() + after);
    recompute();
}

// Replaces a staircase of equal edges by fewer, larger steps. Six unit edges going up and right in
// turn from (0,0) to (3,3) become (0.5,0), (0.5,2) and (3,2). Fewer than six edges give an empty
// list.
void BuildingSimplify::generalizeCaseContinous(int start, int count, PointList& out) const
{
    out.clear();
    const int n = static_cast<int>(m_workPoints.size());
    if (count < kMinEqualRun || n == 0)
        return;
    auto q = [&](int j) { return m_workPoints[((start + j) % n + n) % n]; };
    // The remainder b is what is left after the six basic edges and whole groups of four. Runs of
    // 6, 7, 10 and 11 edges give 3, 4, 5 and 6 points.
    const int b = (count - 6) % 4;
    const int first = 6 + b;
    const int steps = (count - first) / 4;
    const int made = b == 0 ? 2 * steps + 3 : 2 * steps + 4;
    const bool vertical = std::fabs(q(0).getX() - q(1).getX()) < m_zeroLocation;
    for (int i = 0; i < made; ++i) {
        const int h = 4 * (i / 2) + 2;
        const int l = 4 * (i / 2) + 1;
        const int m = i >= 1 ? 4 * ((i - 1) / 2) + 3 : 0;
        const bool last = i == made - 1;
        if (vertical) {
            double x = (q(h).getX() + q(l).getX()) / 2.0;
            double y = i == 0 ? q(0).getY() : q(m).getY();
            // The last point has to line up with the end of the run, vertex q(count). With b = 0
            // the index h equals count and its x is taken directly; with b = 3 its y replaces that
            // of q(m).
            if (last && b == 0)
                x = q(h).getX();
            else if (last && b == 3)
                y = q(count).getY();
            out.push_back(Point(x, y));
        } else {
            double y = (q(h).getY() + q(l).getY()) / 2.0;
            double x = i == 0 ? q(0).getX() : q(m).getX();
            if (last && b == 0)
                y = q(h).getY();
            else if (last && b == 3)
                x = q(count).getX();
            out.push_back(Point(x, y));
        }
    }
}

void BuildingSimplify::updatePointSet(const PointList& list, int type, int e, int start, int count)
{
    // An empty list means no proposal, or that generalizeCaseAngleRandom() has already changed the
    // ring.
    if (list.empty())
        return;
    const int n = static_cast<int>(m_workPoints.size());
    int from = 0, removed = 0;
    PointList inserted;
    if (type == kReplaceStep) {
        // A step gives up both ends of the short edge and their outer neighbours, since the two
        // new points stand in for all four.
        from = ((e - 1) % n + n) % n;
        removed = 4;
        inserted.assign(list.begin(), list.begin() + std::min<std::size_t>(2, list.size()));
    } else if (type == kReplaceNotch || type == kReplaceOther) {
        from = e;
        removed = 2;
        inserted.assign(list.begin(), list.begin() + 1);
    } else if (type == kReplaceStaircase) {
        from = ((start % n) + n) % n;
        // With a remainder of 2 the end vertex of the run already lies level with the last new
        // point and stays; otherwise it is replaced as well.
        removed = (count - 6) % 4 == 2 ? count : count + 1;
        inserted = list;
    } else {
        return;
    }
    // Nothing would be left to connect the new points to, so the ring stays as it is and
    // applyAndTest() rejects it.
    if (removed >= n)
        return;
    if (from + removed <= n) {
        m_workPoints.erase(m_workPoints.begin() + from, m_workPoints.begin() + from + removed);
        m_workPoints.insert(m_workPoints.begin() + from, inserted.begin(), inserted.end());
        return;
    }
    // The removed vertices wrap past the end: the new ones close the list.
    const int wrapped = from + removed - n;
    // The tail goes first because erasing at the front would shift from. With n = 8, from = 6 and
    // removed = 4, vertices 6 and 7 and then 0 and 1 are removed.
    m_workPoints.erase(m_workPoints.begin() + from, m_workPoints.end());
    m_workPoints.erase(m_workPoints.begin(), m_workPoints.begin() + wrapped);
    m_workPoints.insert(m_workPoints.end(), inserted.begin(), inserted.end());
}

// Finds the shortest edge not yet tried and marks it as tried; length and edge become -1 when
// there is none. The lengths are passed by value because tried ones are overwritten on the way.
void BuildingSimplify::getLastMinLine(std::vector<double> lengths, double& length, int& edge,
                                      std::vector<bool>& candidates)
{
    if (std::find(candidates.begin(), candidates.end(), true) == candidates.end() || lengths.empty()) {
        length = -1;
        edge = -1;
        return;
    }
    const std::size_t count = std::min(lengths.size(), candidates.size());
    for (;;) {
        const std::size_t i =
            static_cast<std::size_t>(std::min_element(lengths.begin(), lengths.begin() + count) - lengths.begin());
        if (candidates[i]) {
            length = lengths[i];
            edge = static_cast<int>(i);
            candidates[i] = false;
            return;
        }
        // The smallest value is already the marker, so all usable entries have been passed over.
        if (lengths[i] == std::numeric_limits<double>::max()) {
            length = -1;
            edge = -1;
            return;
        }
        lengths[i] = std::numeric_limits<double>::max();
    }
}

// Lengths must equal s exactly, so edges that differ by rounding do not form a staircase. Rings of
// five edges or fewer cannot hold a run of six.
std::vector<BuildingSimplify::Run> BuildingSimplify::findEqualLengthRuns(const std::vector<double>& lengths,
                                                                         double s)
{
    std::vector<Run> out;
    if (lengths.size() <= 5)
        return out;
    for (const auto& run :
         findRuns(static_cast<int>(lengths.size()), [&](int i) { return lengths[i] == s; }, kMinEqualRun))
        out.push_back(Run{run.first, run.second});
    return out;
}

// Returns 0 for no contact, 1 for a crossing or a touch, and 2 for an overlap along a common line.
// A segment without length gives 0.
int BuildingSimplify::intersectSegments(const Point& a, const Point& b, const Point& c, const Point& d)
{
    // Relative to the mean of the four ends, so large coordinates keep their
    // precision.
    const double mx = (a.getX() + b.getX() + c.getX() + d.getX()) / 4.0;
    const double my = (a.getY() + b.getY() + c.getY() + d.getY()) / 4.0;
    const Point p1(a.getX() - mx, a.getY() - my), p2(b.getX() - mx, b.getY() - my);
    const Point p3(c.getX() - mx, c.getY() - my), p4(d.getX() - mx, d.getY() - my);
    const double tol = zero();
    if ((std::fabs(p2.getX() - p1.getX()) <= tol && std::fabs(p2.getY() - p1.getY()) <= tol) ||
        (std::fabs(p4.getX() - p3.getX()) <= tol && std::fabs(p4.getY() - p3.getY()) <= tol))
        return 0;
    if (boxesApart(p1, p2, p3, p4))
        return 0;
    const int s3 = sideOf(p1, p2, p3), s4 = sideOf(p1, p2, p4);
    const int s1 = sideOf(p3, p4, p1), s2 = sideOf(p3, p4, p2);
    if (s1 == 0 && s2 == 0 && s3 == 0 && s4 == 0) {
        // Collinear: compare the positions along the longer axis.
        const bool alongX = std::fabs(p2.getX() - p1.getX()) >= std::fabs(p2.getY() - p1.getY());
        auto coord = [&](const Point& p) { return alongX ? p.getX() : p.getY(); };
        const double lo = std::max(std::min(coord(p1), coord(p2)), std::min(coord(p3), coord(p4)));
        const double hi = std::min(std::max(coord(p1), coord(p2)), std::max(coord(p3), coord(p4)));
        // A shared stretch longer than the tolerance is an overlap; one that shrinks to about a
        // point is a touch.
        if (hi - lo > tol)
            return 2;
        return hi - lo >= -tol ? 1 : 0;
    }
    // The ends of each segment lie on opposite sides of the other or on its line, so an end that
    // just touches counts as contact.
    if (s3 * s4 <= 0 && s1 * s2 <= 0)
        return 1;
    return 0;
}

// Compares each pair of edges that do not share a vertex. An empty ring is reported as crossed so
// that it is not accepted.
bool BuildingSimplify::isRingSelfIntersecting(const PointList& ring)
{
    const std::size_t n = ring.size();
    if (n == 0)
        return true;
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = j + 2; k < n; ++k) {
            if (adjacentEdges(j, k, n))
                continue;
            if (intersectSegments(ring[j], ring[(j + 1) % n], ring[k], ring[(k + 1) % n]) > 0)
                return true;
        }
    return false;
}

// Gives a valid answer only if the ring before was simple, since pairs of unchanged edges are not
// tested again.
bool BuildingSimplify::isChangedRingSelfIntersecting(const PointList& before, const PointList& ring)
{
    const std::size_t n = ring.size();
    if (n == 0)
        return true;
    const std::size_t common = std::min(before.size(), n);
    std::size_t prefix = 0;
    while (prefix < common && before[prefix] == ring[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // Limited to what the prefix left over, so that no vertex is counted in both parts when the
    // ring has shrunk.
    while (suffix < common - prefix && before[before.size() - 1 - suffix] == ring[n - 1 - suffix])
        ++suffix;
    if (prefix == n && before.size() == n)
        return false;
    // Edges from the last kept vertex of the prefix to the first of the
    // suffix are new; every other edge is an edge of the simple ring before.
    std::vector<std::size_t> changed;
    // With n = 9, a prefix of 3 and a suffix of 4, vertices 3 and 4 are new and edges 2, 3 and 4
    // are tested. Without a prefix the first changed edge is the closing one.
    const std::size_t firstEdge = prefix == 0 ? n - 1 : prefix - 1;
    const std::size_t edgeCount = std::min(n, n - suffix - prefix + 1);
    for (std::size_t j = 0; j < edgeCount; ++j)
        changed.push_back((firstEdge + j) % n);
    // When half the edges or more have changed, little would be saved and the whole ring is
    // tested.
    if (changed.size() * 2 >= n)
        return isRingSelfIntersecting(ring);

    auto crosses = [&](std::size_t j, std::size_t k) {
        return !adjacentEdges(j, k, n) &&
               intersectSegments(ring[j], ring[(j + 1) % n], ring[k], ring[(k + 1) % n]) > 0;
    };
    if (n <= kIndexedRing) {
        for (std::size_t j : changed)
            for (std::size_t k = 0; k < n; ++k)
                if (crosses(j, k))
                    return true;
        return false;
    }
    // Edges sorted by their smallest x: each changed edge meets only edges
    // starting left of its right end, found by a binary search.
    std::vector<std::pair<double, std::size_t> > byMinX(n);
    double widest = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const Point& a = ring[k];
        const Point& b = ring[(k + 1) % n];
        byMinX[k] = std::make_pair(std::min(a.getX(), b.getX()), k);
        widest = std::max(widest, std::fabs(a.getX() - b.getX()));
    }
    std::sort(byMinX.begin(), byMinX.end());
    const double tol = zero();
    for (std::size_t j : changed) {
        // An edge starting further left than the widest edge is long cannot reach this one. For an
        // edge from x 10 to 12 and a widest span of 5, only edges starting between 5 and 12 are
        // tested.
        const double lo = std::min(ring[j].getX(), ring[(j + 1) % n].getX()) - widest - tol;
        const double hi = std::max(ring[j].getX(), ring[(j + 1) % n].getX()) + tol;
        auto it = std::lower_bound(byMinX.begin(), byMinX.end(), std::make_pair(lo, std::size_t(0)));
        for (; it != byMinX.end() && it->first <= hi; ++it)
            if (crosses(j, it->second))
                return true;
    }
    return false;
}

Geometry* BuildingSimplify::buildOutputGeometry() const
{
    if (!m_sourceGeometry)
        return nullptr;
    auto makePolygon = [&](std::size_t k) -> Geometries::Polygon* {
        const PointList& ring = m_rings[k];
        if (ring.empty())
            return GeometryFactory::createPolygon();
        // Rings that were skipped or not preprocessed were not turned and keep their stored
        // coordinates.
        const bool turned = k < m_processedFlags.size() && m_processedFlags[k] == 1 && k < m_rotationAngles.size() &&
                            k < m_rotationCentres.size();
        Geometries::GeoVectorT<Point> points;
        for (const Point& p : ring) {
            if (!turned) {
                points.push_back(p);
                continue;
            }
            const Point& c = m_rotationCentres[k];
            double x = 0, y = 0;
            // Undoes all rotation passes at once with the negated sum of their angles about the
            // shared centre.
            GeometryAlgorithm::transformGeometry(p.getX(), p.getY(), c.getX(), c.getY(), -m_rotationAngles[k], 1.0,
                                                 1.0, x, y);
            points.push_back(Point(x, y));
        }
        points.push_back(points[0]);
        return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(points)), true);
    };
    const int type = m_sourceGeometry->getGeometryType();
    if (type == Geometries::GeometryType_Polygon)
        return m_rings.empty() ? nullptr : makePolygon(0);
    if (type != Geometries::GeometryType_MultiPolygon)
        return nullptr;
    // Each stored ring gives one polygon in its original order, including an empty polygon for an
    // empty ring.
    Geometries::MultiPolygon* out = GeometryFactory::createMultiPolygon();
    for (std::size_t k = 0; k < m_rings.size(); ++k)
        out->addPolygon(makePolygon(k), true);
    return out;
}

} // namespace CartoKernel
} // namespace Vel
