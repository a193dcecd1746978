// Matching sample points on the two banks of a double line.

#include <RefineKernel/DoubleLine/DoubleLineReSample.h>

#include <RefineKernel/LineShape/NearestPointOnLine.h>

#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Where a facing vertex sits along its line: segment, then distance from the
// segment's start. A vertex the triangulation moved or shared still finds
// its place.
struct ResampleLinePlace {
    std::uint64_t segment;
    double along;
    // Ties on segment and distance are settled by this, so points that share one place keep the
    // order in which they were collected.
    std::size_t order;
};

// Finds the foot of p on the line and measures from the segment's start vertex to that foot, not
// to p, so a node lying slightly off the line is still ranked by its position along it.
ResampleLinePlace resamplePlaceOnLine(const Point& p, const LineString* line, std::size_t order)
{
    std::uint64_t segment = 0;
    double squared = 0.0;
    Point nearest;
    bool interior = false;
    // A point with no foot ranks as the very start of the line, so it sorts to the front rather
    // than being dropped.
    if (!cacNearestPointOnLine(p, line, segment, squared, nearest, interior, -1.0))
        return {0, 0.0, order};
    return {segment, Point::Distance(line->getPoint(segment), nearest, true), order};
}

// The nodes of one line that face the other: joined by a triangle edge to a
// node of another attribute. Nodes whose every neighbour is of their own
// line (or that have none) are one-sided and left out.
std::vector<Point> resampleFacingPoints(const std::vector<Algorithm::TriTopoNode*>& nodes, int attribute,
                                        const LineString* line)
{
    std::vector<std::pair<ResampleLinePlace, Point>> facing;
    for (Algorithm::TriTopoNode* node : nodes) {
        bool otherSide = false;
        const std::uint64_t spokes = node->getArcSpokeSize();
        for (std::uint64_t s = 0; s < spokes && !otherSide; ++s) {
            const Algorithm::TriTopoArc* arc = node->getSpoke(s);
            // The arc may run either way, so the neighbour is whichever end is not this node.
            const Algorithm::TriTopoNode* other = arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
            otherSide = other && static_cast<int>(other->getAttribute()) != attribute;
        }
        // facing.size() is read before the entry is added, so order counts 0, 1, 2 over the facing
        // nodes alone.
        if (otherSide)
            facing.emplace_back(resamplePlaceOnLine(node->getPoint(), line, facing.size()), node->getPoint());
    }
    // The topology's node order says nothing about the line, so the points are put back in line
    // order here. Places (2, 1.5), (0, 7.0) and (2, 0.5) come out as (0, 7.0), (2, 0.5), (2, 1.5).
    std::sort(facing.begin(), facing.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.segment, a.first.along, a.first.order) <
               std::tie(b.first.segment, b.first.along, b.first.order);
    });
    std::vector<Point> points;
    points.reserve(facing.size());
    for (const auto& entry : facing)
        points.push_back(entry.second);
    return points;
}

} // namespace

DoubleLineReSample::~DoubleLineReSample() { reset(); }

DoubleLineReSample* DoubleLineReSample::create() { return new DoubleLineReSample(); }

void DoubleLineReSample::destroy(DoubleLineReSample*& object)
{
    delete object;
    object = nullptr;
}

// The list holds raw pointers to lines this object owns, so each line is destroyed before the list
// forgets it.
void DoubleLineReSample::clearLines(LineList& lines)
{
    for (LineString* line : lines)
        GeometryFactory::destoryGeometry(line);
    lines.clear();
}

// Frees both banks and all results but leaves the lengths, the ratio and the mode settings as they
// are. The bank pointers are nulled because the destructor runs this too, possibly after an
// earlier call.
void DoubleLineReSample::reset()
{
    GeometryFactory::destoryGeometry(m_upLine);
    GeometryFactory::destoryGeometry(m_downLine);
    m_upLine = nullptr;
    m_downLine = nullptr;
    m_upSampleResult.clear();
    m_downSampleResult.clear();
    m_minorUpSampleResult.clear();
    m_minorDownSampleResult.clear();
    m_minorSampleLinePoints.clear();
    clearLines(m_sampleLongLines);
    clearLines(m_minorSampleLines);
    clearLines(m_shortSampleLines);
}

// Keeps a clone, so the caller's line stays the caller's and preprocessData() may replace the copy
// freely. A null argument leaves the present bank in place.
void DoubleLineReSample::setUpLine(const LineString* line)
{
    if (!line)
        return;
    GeometryFactory::destoryGeometry(m_upLine);
    m_upLine = line->clone();
}

void DoubleLineReSample::setDownLine(const LineString* line)
{
    if (!line)
        return;
    GeometryFactory::destoryGeometry(m_downLine);
    m_downLine = line->clone();
}

// Zero, negative and NaN values are ignored and the earlier value stays; the other length setters
// keep the same rule.
void DoubleLineReSample::setUnitLength(double value)
{
    if (value > 0.0)
        m_unitLength = value;
}

void DoubleLineReSample::setSamLineLength(double value)
{
    if (value > 0.0)
        m_samLineLength = value;
}

void DoubleLineReSample::setMinorSamLineLength(double value)
{
    if (value > 0.0)
        m_minorSamLineLength = value;
}

void DoubleLineReSample::setMinorSamLinePointLength(double value)
{
    if (value > 0.0)
        m_minorSamLinePointLength = value;
}

void DoubleLineReSample::setShortUnitLength(double value)
{
    if (value > 0.0)
        m_shortUnitLength = value;
}

void DoubleLineReSample::setShortSamLineLength(double value)
{
    if (value > 0.0)
        m_shortSamLineLength = value;
}

// The ratio places a minor point inside a unit, so 0 and 1, which would put it on a main sample
// point, are refused as well.
void DoubleLineReSample::setMinorUnitRatio(double value)
{
    if (value > 0.0 && value < 1.0)
        m_minorUnitRatio = value;
}

void DoubleLineReSample::process()
{
    if (!m_upLine || !m_downLine)
        return;
    // The side is worked out from the banks as they were given, before any vertices are dropped
    // and before the swap below, so the flag refers to the real down line.
    const int flag = calcLeftRightFlag();
    if (m_preprocess)
        preprocessData();
    // calcSamplePoints() takes its count from m_downLine, so the shorter bank is put there for the
    // time being. With a down bank of 100, an up bank of 60 and a unit of 10, the count is 6 and
    // not 10.
    const bool exchanged = m_downLine->getLength() > m_upLine->getLength();
    if (exchanged)
        std::swap(m_downLine, m_upLine);
    calcSamplePoints();
    // Banks and results must be swapped back together: the steps below read the down results as
    // points on the down bank, and flag holds only for that order.
    if (exchanged) {
        std::swap(m_downLine, m_upLine);
        std::swap(m_upSampleResult, m_downSampleResult);
    }
    calcSampleLines1(flag);
    calcSampleMinorLines(flag);
}

// Joins the down line and the reversed up line into a ring and reads its turn: 1 when it runs
// counter-clockwise, so the up bank lies left of the down line, 2 when it lies right, 0 when
// undecided. Down (0,0)-(10,0) with up (0,5)-(10,5) gives 1. Both banks have to run in the same
// direction for this to hold.
int DoubleLineReSample::calcLeftRightFlag() const
{
    if (!m_downLine || !m_upLine || m_downLine->isEmpty() || m_upLine->isEmpty())
        return 0;
    Geometries::GeoVectorT<Point> points;
    points.reserve(m_downLine->getPointsCount() + m_upLine->getPointsCount() + 1);
    for (const Point& p : m_downLine->getPoints())
        points.push_back(p);
    for (auto it = m_upLine->getPoints().rbegin(); it != m_upLine->getPoints().rend(); ++it)
        points.push_back(*it);
    points.push_back(m_downLine->getStart());
    // Banks that enclose no area (one on the other, or on one straight line)
    // make no ring: no side can be told.
    if (points.size() < 4 || Geometries::LinearRing::signedArea(points) == 0.0)
        return 0;
    std::unique_ptr<Geometries::LinearRing, void (*)(const Geometries::Geometry*)> ring(
        GeometryFactory::createLinearRing(std::move(points)), GeometryFactory::destoryGeometry);
    if (!ring->isClosed())
        return 0;
    return ring->isClockwise() ? 2 : 1;
}

// Triangulates both banks together and rebuilds each from the vertices that face the other, which
// drops vertices hidden in bends of their own bank.
void DoubleLineReSample::preprocessData()
{
    if (!m_downLine || !m_upLine)
        return;
    std::unique_ptr<CartoKernel::TriangleGenerate, void (*)(CartoKernel::TriangleGenerate*)> generate(
        CartoKernel::TriangleGenerate::create(), [](CartoKernel::TriangleGenerate* g) {
            CartoKernel::TriangleGenerate::destroy(g);
        });
    // The loop below takes attribute 0 for the down line and 1 for the up line, in step with the
    // order of these two calls, so the order has to stay.
    generate->addSourceGeometry(m_downLine, -1.0);
    generate->addSourceGeometry(m_upLine, -1.0);
    generate->buildDelaunayTopo(true, false, false, 2, true, false);
    const Algorithm::DelaunayTopology* topology = generate->getDelaunayTopology();
    if (!topology)
        return;
    std::map<int, std::vector<Algorithm::TriTopoNode*>> groups;
    for (Algorithm::TriTopoNode* node : topology->getTriTopoNodes())
        if (node)
            groups[static_cast<int>(node->getAttribute())].push_back(node);
    for (const auto& group : groups) {
        if (group.first != 0 && group.first != 1)
            continue;
        // A reference to the member pointer, so the rebuilt line assigned at the end of the round
        // replaces the bank itself.
        LineString*& line = group.first == 0 ? m_downLine : m_upLine;
        std::vector<Point> points = resampleFacingPoints(group.second, group.first, line);
        // Fewer than two facing points cannot make a line; the bank then stays as it was.
        if (points.size() < 2)
            continue;
        // An end vertex may be one-sided and so left out. It is put back, because the bank must
        // keep its full extent.
        if (!(points.front() == line->getStart()))
            points.insert(points.begin(), line->getStart());
        if (!(points.back() == line->getEnd()))
            points.push_back(line->getEnd());
        Geometries::GeoVectorT<Point> vertices;
        vertices.reserve(points.size());
        for (const Point& p : points)
            vertices.push_back(p);
        LineString* made = GeometryFactory::createLineString(std::move(vertices));
        // The old line is released only now: its start and end were still being read above.
        GeometryFactory::destoryGeometry(line);
        line = made;
    }
}

// Gives both banks the same number of points, so that the point at one index on one bank pairs
// with the point at that index on the other. The lists are cleared first, so an early return
// leaves them empty.
void DoubleLineReSample::calcSamplePoints()
{
    m_downSampleResult.clear();
    m_upSampleResult.clear();
    if (!m_downLine || !(m_unitLength > 0.0))
        return;
    const double downLength = m_downLine->getLength();
    // int(length / unit + 0.5) is undefined once the quotient leaves int's
    // range (a unit of 0 gives infinity); such counts give no points.
    const double ratio = downLength / m_unitLength + 0.5;
    // Written as a negation so that a NaN ratio returns here too.
    if (!(ratio <= kMaxSampleCount))
        return;
    // Rounds to the nearest whole count: length 104 with unit 10 gives 10 and a step of 10.4.
    // Length 4 gives 0, and the infinite step then keeps no inner points.
    const long long count = static_cast<long long>(ratio);
    const double infinite = std::numeric_limits<double>::infinity();
    sampleLine(m_downLine, count > 0 ? downLength / static_cast<double>(count) : infinite, count,
               m_downSampleResult, m_containStartEnd);
    if (m_upLine)
        sampleLine(m_upLine, count > 0 ? m_upLine->getLength() / static_cast<double>(count) : infinite, count,
                   m_upSampleResult, m_containStartEnd);
}

namespace {

// Walks line keeping a point at first, first + step, ...: a point that falls
// exactly on a vertex is that vertex. The walk stops before a vertex point
// once vertexBound points are held and before an interpolated one once
// pointBound are held.
void resampleWalk(const LineString* line, double first, double step, std::uint64_t vertexBound,
                  std::uint64_t pointBound, DoubleLineReSample::PointList& kept)
{
    double target = first;
    double walked = 0.0;
    const auto& points = line->getPoints();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const double len = Point::Distance(points[i], points[i + 1], true);
        const double end = walked + len;
        // One long segment may hold several targets, so the walk stays on it until the next target
        // lies beyond its end.
        while (target <= end) {
            if (target == end) {
                if (kept.size() == vertexBound)
                    return;
                kept.push_back(points[i + 1]);
                target += step;
                break;
            }
            if (kept.size() == pointBound)
                return;
            Point p;
            // The fraction is taken within this segment: with 10 walked, a segment of 8 and a
            // target of 14 it is 0.5. A segment of zero length does not get here, since the target
            // is already past the distance walked.
            GeometryAlgorithm::cacPointOnLine(points[i], points[i + 1], p, (target - walked) / len, true,
                                              GeometryAlgorithm::GeoALG_ZERO);
            kept.push_back(p);
            target += step;
        }
        walked = end;
    }
}

} // namespace

void DoubleLineReSample::sampleLine(const LineString* line, double step, long long count, PointList& out,
                                    bool withEnds)
{
    out.clear();
    if (!line || line->isEmpty() || !(step > 0.0))
        return;
    // count - 1 read as unsigned: a count of 0 or less sets no bound.
    const std::uint64_t bound = static_cast<std::uint64_t>(count - 1);
    PointList kept;
    // With length 100 and count 4 the step is 25 and the bound 3, giving 25, 50 and 75. Without
    // the bound, a last target landing on the line's end would repeat the end point added below.
    resampleWalk(line, step, step, bound, bound, kept);
    if (withEnds)
        out.push_back(line->getStart());
    for (const Point& p : kept)
        out.push_back(p);
    if (withEnds)
        out.push_back(line->getEnd());
}

// Also fills minor with points shifted by ratio of a unit. A unit that is not positive returns
// before either list is cleared, so both keep their contents.
void DoubleLineReSample::sampleLine(const LineString* line, double unit, long long count, PointList& out,
                                    double ratio, PointList& minor, bool withEnds)
{
    if (!(unit > 0.0))
        return;
    out.clear();
    minor.clear();
    sampleLine(line, unit, count, out, withEnds);
    if (!line || line->isEmpty() || !(ratio > 0.0))
        return;
    PointList kept;
    // On a straight line of 40 with unit 10, ratio 0.5 and count 4 this keeps 5, 15, 25 and 35.
    resampleWalk(line, unit * ratio, unit, static_cast<std::uint64_t>(count - 1), static_cast<std::uint64_t>(count),
                 kept);
    // Without the line's ends the first main point is one unit in, so the minor point ahead of it
    // has no main point before it and is skipped.
    for (std::size_t k = withEnds ? 0 : 1; k < kept.size(); ++k)
        minor.push_back(kept[k]);
}

} // namespace RefineKernel
} // namespace Vel
