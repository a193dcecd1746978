#include <RefineKernel/LineShape/LineStringAngleRevise.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using CartoKernel::LineStringFeaturePoint;
using Geometries::LineString;
using Geometries::Point;

namespace anglerevise {
namespace {

constexpr double kReviseZero = 1e-9;
const double kRevisePi = GeometryAlgorithm::GeoALG_PI;

typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> CornerTree;

double cacTriangleArea(const Point& a, const Point& b, const Point& c)
{
    const double x = GeometryAlgorithm::cacPtDist(b, c, true);
    const double y = GeometryAlgorithm::cacPtDist(a, c, true);
    const double z = GeometryAlgorithm::cacPtDist(a, b, true);
    const double s = (x + y + z) / 2;
    const double product = s * (s - x) * (s - y) * (s - z);
    // Rounding may leave a flat triangle's product a little below 0.
    return product > 0 ? std::sqrt(product) : 0.0;
}

// The vertex slid along the line of its leg to q until the leg to the pivot,
// turned about the pivot by x (away from q's side), meets that line.
bool reviseVertexByPivot(const Point& v, const Point& pivot, const Point& q, double x, Point& out)
{
    const bool left = GeometryAlgorithm::cacLeftRightOn(pivot, v, q, 0) == 1;
    double theta = GeometryAlgorithm::cacOrientationAngle(pivot, v, kReviseZero) + (left ? x : -x);
    if (theta < 0)
        theta += 2 * kRevisePi;
    else if (theta > 2 * kRevisePi)
        theta -= 2 * kRevisePi;
    // The two lines meet where pivot + s (cos, sin) = v + u (q - v). Solved
    // relative to the vertex: the slope-intercept form of the toolbox
    // intersection loses millimetres on steep legs at map coordinates, and
    // the corner would then be neither exact nor on its leg.
    const double dx = std::cos(theta), dy = std::sin(theta);
    const double ex = q.getX() - v.getX(), ey = q.getY() - v.getY();
    const double cross = dx * ey - dy * ex;
    if (std::fabs(cross) < kReviseZero * std::sqrt(ex * ex + ey * ey))
        return false; // parallel: no point
    const double px = pivot.getX() - v.getX(), py = pivot.getY() - v.getY();
    const double u = (dx * py - dy * px) / cross;
    out = Point(v.getX() + u * ex, v.getY() + u * ey);
    return true;
}

struct CornerRule {
    double reference;
    double epsilon;
    unsigned char mode;
};

// The new place of vertex v between a (previous) and b (next), by the mode
// style; false when the corner is not near the reference or stays.
bool reviseVertexAngle(const Point& v, const Point& a, const Point& b, const CornerRule& rule, Point& out)
{
    const double angle = GeometryAlgorithm::cacAngle(v, a, b, kReviseZero);
    if (std::fabs(angle - rule.reference) > rule.epsilon)
        return false;
    const double x = rule.reference - angle;
    const unsigned char mode = rule.mode;
    if (mode == LineStringAngleRevise::kAlongPrevious)
        return reviseVertexByPivot(v, b, a, x, out);
    if (mode == LineStringAngleRevise::kAlongNext)
        return reviseVertexByPivot(v, a, b, x, out);
    if ((mode & LineStringAngleRevise::kLeastAreaChange) != 0) {
        Point previous, next;
        const bool hasPrevious = reviseVertexByPivot(v, b, a, x, previous);
        const bool hasNext = reviseVertexByPivot(v, a, b, x, next);
        if (!hasPrevious && !hasNext)
            return false;
        if (hasPrevious && hasNext) {
            const double area = cacTriangleArea(a, v, b);
            const double changePrevious = std::fabs(cacTriangleArea(a, previous, b) - area);
            const double changeNext = std::fabs(cacTriangleArea(a, next, b) - area);
            out = changePrevious < changeNext ? previous : next;
        } else {
            out = hasPrevious ? previous : next;
        }
        return true;
    }
    const bool previousLonger = GeometryAlgorithm::cacPtDist(v, a, false) >= GeometryAlgorithm::cacPtDist(v, b, false);
    const bool previousShorter = GeometryAlgorithm::cacPtDist(v, a, false) <= GeometryAlgorithm::cacPtDist(v, b, false);
    if ((mode & LineStringAngleRevise::kAlongLonger) != 0)
        return previousLonger ? reviseVertexByPivot(v, b, a, x, out) : reviseVertexByPivot(v, a, b, x, out);
    if ((mode & LineStringAngleRevise::kAlongShorter) != 0)
        return previousShorter ? reviseVertexByPivot(v, b, a, x, out) : reviseVertexByPivot(v, a, b, x, out);
    return false;
}

bool treeHasPointNear(const CornerTree& tree, const Point& p, double grow)
{
    const double lo[2] = {p.getX() - grow, p.getY() - grow};
    const double hi[2] = {p.getX() + grow, p.getY() + grow};
    std::vector<std::size_t> hits;
    tree.searchRect(lo, hi, hits);
    return !hits.empty();
}

} // namespace
} // namespace anglerevise

using namespace anglerevise;

LineStringAngleRevise::LineStringAngleRevise()
    : m_finder(new LineStringFeaturePoint()), m_original(nullptr), m_line(nullptr), m_angleReference(0),
      m_angleEpsilon(0), m_redundancyVertexEpsilon(-1), m_collinearAngleEpsilon(-1), m_modeStyle(kAlongLonger)
{
    m_finder->setAngleReference(m_angleReference);
    m_finder->setAngleEpsilon(m_angleEpsilon);
    m_finder->setRedundancyVertexEpsilon(m_redundancyVertexEpsilon);
    m_finder->setCollinearAngleEpsilon(m_collinearAngleEpsilon);
}

LineStringAngleRevise::~LineStringAngleRevise() { reset(); }

LineStringAngleRevise* LineStringAngleRevise::create() { return new LineStringAngleRevise(); }

void LineStringAngleRevise::destroy(LineStringAngleRevise*& object)
{
    delete object;
    object = nullptr;
}

void LineStringAngleRevise::reset()
{
    m_original = nullptr;
    m_line = nullptr;
    m_finder->reset();
}

void LineStringAngleRevise::setOriginalLine(LineString* line)
{
    m_original = line;
    m_line = line;
    m_finder->setOriginalLine(line);
}

void LineStringAngleRevise::setAngleReference(double value)
{
    m_angleReference = value;
    m_finder->setAngleReference(value);
}

void LineStringAngleRevise::setAngleEpsilon(double value)
{
    m_angleEpsilon = value;
    m_finder->setAngleEpsilon(value);
}

void LineStringAngleRevise::setCollinearAngleEpsilon(double value)
{
    m_collinearAngleEpsilon = value;
    m_finder->setCollinearAngleEpsilon(value);
}

void LineStringAngleRevise::setRedundancyVertexEpsilon(double value)
{
    m_redundancyVertexEpsilon = value;
    m_finder->setRedundancyVertexEpsilon(value);
}

void LineStringAngleRevise::setLengthEpsilon(double value) { m_finder->setLengthEpsilon(value); }
void LineStringAngleRevise::setLengthRestrictStyle(unsigned char value) { m_finder->setLengthRestrictStyle(value); }
void LineStringAngleRevise::setPreProcessWithLengthEpsilon(bool value)
{
    m_finder->setPreProcessWithLengthEpsilon(value);
}

double LineStringAngleRevise::getAngleEpsilon() const { return m_finder->getAngleEpsilon(); }
double LineStringAngleRevise::getLengthEpsilon() const { return m_finder->getLengthEpsilon(); }
unsigned char LineStringAngleRevise::getLengthRestrictStyle() const { return m_finder->getLengthRestrictStyle(); }
double LineStringAngleRevise::getCollinearAngleEpsilon() const { return m_finder->getCollinearAngleEpsilon(); }
double LineStringAngleRevise::getRedundancyVertexEpsilon() const { return m_finder->getRedundancyVertexEpsilon(); }

bool LineStringAngleRevise::process()
{
    m_finder->setProcessMode(LineStringFeaturePoint::kPlain);
    if (!m_finder->preProcess())
        return false;
    if (m_collinearAngleEpsilon >= 0 && m_angleReference > kRevisePi - m_collinearAngleEpsilon)
        return true;
    if (m_collinearAngleEpsilon < 0 && m_angleReference > kRevisePi - m_angleEpsilon) {
        // A reference this near pi only merges near-straight vertices. The
        // finder's own collinear setting is put back afterwards, so that the
        // next line with other settings is not cleaned up behind its back.
        m_finder->setCollinearAngleEpsilon(m_angleEpsilon);
        const bool cleaned = m_finder->preProcess();
        m_finder->setCollinearAngleEpsilon(m_collinearAngleEpsilon);
        return cleaned;
    }
    if (!m_finder->process() || m_finder->getResultPoints().empty())
        return false;
    m_line = m_finder->getResultLineString();
    reviseCorners(m_line);
    return true;
}

void LineStringAngleRevise::reviseCorners(LineString* line)
{
    const auto& corners = m_finder->getResultPoints();
    CornerTree tree;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const double xy[2] = {corners[i].getX(), corners[i].getY()};
        tree.insertRect(xy, xy, i);
    }
    const double grow = m_redundancyVertexEpsilon >= 0 ? m_redundancyVertexEpsilon : 0.0;
    const CornerRule rule{m_angleReference, m_angleEpsilon, m_modeStyle};
    auto& v = line->getPoints();
    const std::size_t last = v.size() - 1;
    std::set<std::size_t> revised;
    if (line->isClosed() && treeHasPointNear(tree, v[0], grow)) {
        Point c;
        if (reviseVertexAngle(v[0], v[last - 1], v[1], rule, c)) {
            v[0] = c;
            v[last] = c;
            revised.insert(0);
        }
    }
    for (std::size_t i = 1; i < last; ++i) {
        if (!treeHasPointNear(tree, v[i], grow))
            continue;
        Point c;
        bool moved = false;
        if (revised.count(i - 1) == 0) {
            moved = reviseVertexAngle(v[i], v[i - 1], v[i + 1], rule, c);
        } else {
            // The corner just made at i - 1 keeps its angle: this vertex
            // slides along the leg the two share.
            const double angle = GeometryAlgorithm::cacAngle(v[i], v[i - 1], v[i + 1], kReviseZero);
            if (std::fabs(angle - rule.reference) <= rule.epsilon)
                moved = reviseVertexByPivot(v[i], v[i + 1], v[i - 1], rule.reference - angle, c);
        }
        if (moved) {
            v[i] = c;
            revised.insert(i);
        }
    }
    // A ring's last corner slid with the first point as its pivot and so
    // turned the first corner again: one closing pass over the first point
    // makes it exact, sliding along the leg to the neighbour that made a
    // corner, so that corner stays exact.
    if (line->isClosed() && last >= 3 && (revised.count(0) != 0 || treeHasPointNear(tree, v[0], grow))) {
        const double angle = GeometryAlgorithm::cacAngle(v[0], v[last - 1], v[1], kReviseZero);
        Point c;
        bool moved = false;
        if (std::fabs(angle - rule.reference) <= rule.epsilon && std::fabs(angle - rule.reference) > kReviseZero) {
            if (revised.count(last - 1) != 0 && revised.count(1) == 0)
                moved = reviseVertexByPivot(v[0], v[1], v[last - 1], rule.reference - angle, c);
            else if (revised.count(1) != 0 && revised.count(last - 1) == 0)
                moved = reviseVertexByPivot(v[0], v[last - 1], v[1], rule.reference - angle, c);
            else if (revised.count(1) == 0)
                moved = reviseVertexAngle(v[0], v[last - 1], v[1], rule, c);
            // With both neighbours made corners, any move of the first point
            // turns one of them: it stays.
        }
        if (moved) {
            v[0] = c;
            v[last] = c;
            revised.insert(0);
        }
    }
    // The finder revised its own copy: the caller's line is the one edited
    // in place by contract.
    if (!revised.empty() && m_original != nullptr && line != m_original)
        m_original->getPoints() = line->getPoints();
}

} // namespace RefineKernel
} // namespace Vel
