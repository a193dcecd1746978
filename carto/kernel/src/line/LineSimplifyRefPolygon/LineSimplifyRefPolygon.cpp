#include <CartoKernel/line/LineSimplifyRefPolygon.h>

#include "LineInRing.h"
#include "ProtectedSegments.h"
#include "ReferenceSegments.h"
#include "StripMemo.h"

#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::GeometryUtil;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using RefSimplify::cacClosedLineSegment;
using RefSimplify::lastIndex;
using RefSimplify::mergeNoSimplifySegment;
using RefSimplify::nearestIsClear;
using RefSimplify::nearestOnLine;
using RefSimplify::nearestVertex;
using RefSimplify::preferNearerEnd;

namespace {

constexpr double kZero = 1e-9;
// Crossings computed here rather than by GEOS may differ from GEOS's in the
// last bits: a choice that this much change could turn is left to GEOS.
constexpr double kTie = 1e-6;
constexpr double kSideMargin = 1e-3;
// The strip's box grows by this before the simplified line is cut to it.
constexpr double kClipMargin = 1.0;
// The decimal digits the clipper keeps (its default).
constexpr int kClipDigits = 9;
// The parts of a candidate inside a strip found from its crossings lie this
// close to the clipper's (a wide margin over its rounding): a choice that a
// shift this large could turn is left to the clipper.
constexpr double kPartTie = 1e-4;
// Line ends move this fraction of their end segment inward before the
// relation tests, so that a line meeting a reference only at its fixed ends
// (or a ring at its closing vertex) does not count as touching it.
constexpr double kShrinkFraction = 0.01;
// Self-intersection test mode: segments crossing or touching.
constexpr unsigned char kSelfIntersectMode = 4;
// Douglas-Peucker, simplified over vertex indexes around protected segments.
constexpr unsigned char kDouglasPeucker = 3;

void release(Geometry* geometry)
{
    GeometryFactory::destoryGeometry(geometry);
}

bool isLine(const Geometry* geometry)
{
    return geometry != nullptr && (geometry->getGeometryType() == Geometries::GeometryType_LineString ||
                                   geometry->getGeometryType() == Geometries::GeometryType_LinearRing);
}

// Pulls the ends of an open line in; a ring has no free ends, and moving
// its closing vertex would shift the two segments around it, so that a
// crossing near them could pass unseen.
void shrinkEnds(LineString* line)
{
    if (!line->isClosed())
        SkeletonLineRepairAngle::shrinkLineStringNode(
            line, SkeletonLineRepairAngle::kStart | SkeletonLineRepairAngle::kEnd, kShrinkFraction);
}

// The segments of the indexed line whose boxes come within the distance
// of the point to the line plus 2 * tie (into `near`), with the nearest
// segment and that reach; false when the line has no segment.
bool segmentsInReach(const RefSimplify::ReferenceSegments& lineSegments, const Point& point, double tie,
                     int& segment, double& reach, std::vector<unsigned>& near)
{
    Point foot;
    if (!lineSegments.nearest(0, point, foot, segment))
        return false;
    reach = GeometryAlgorithm::cacPtDist(point, foot, true) + 2 * tie;
    near.clear();
    lineSegments.segmentsMeeting(0, point.getX() - reach, point.getY() - reach, point.getX() + reach,
                                 point.getY() + reach, near);
    return true;
}

// Whether every point within `tie` of the point gives the vertex `index`
// that vertexNear gives it: each segment of the line that may be nearest,
// with the end that may be nearer.
bool vertexIsClear(const RefSimplify::ReferenceSegments& lineSegments, const LineString* line, const Point& point,
                   int index, double tie, std::vector<unsigned>& near)
{
    int segment = -1;
    double reach = 0;
    if (!segmentsInReach(lineSegments, point, tie, segment, reach, near))
        return false;
    const GeoVectorT<Point>& v = line->getPoints();
    for (unsigned s : near) {
        Point onSegment;
        if (std::sqrt(RefSimplify::footOnSegment(v[s], v[s + 1], point, onSegment)) > reach)
            continue;
        const double d0 = GeometryAlgorithm::cacPtDist(point, v[s], true);
        const double d1 = GeometryAlgorithm::cacPtDist(point, v[s + 1], true);
        const int s0 = static_cast<int>(s);
        if ((d1 < d0 + 2 * tie && s0 + 1 != index) || (d1 >= d0 - 2 * tie && s0 != index))
            return false;
    }
    return true;
}

// Whether every point within `tie` of the point finds its nearest segment
// of the line on the same side of the range low..high (strictly inside or
// not) as the nearest segment found.
bool rangeSideIsClear(const RefSimplify::ReferenceSegments& lineSegments, const LineString* line, const Point& point,
                      int low, int high, double tie, std::vector<unsigned>& near)
{
    int segment = -1;
    double reach = 0;
    if (!segmentsInReach(lineSegments, point, tie, segment, reach, near))
        return false;
    const bool inside = segment > low && segment < high;
    const GeoVectorT<Point>& v = line->getPoints();
    for (unsigned s : near) {
        Point onSegment;
        const int s0 = static_cast<int>(s);
        if (std::sqrt(RefSimplify::footOnSegment(v[s], v[s + 1], point, onSegment)) <= reach &&
            (s0 > low && s0 < high) != inside)
            return false;
    }
    return true;
}

// nearestVertex over the index of the line alone: the same segment as the
// full scan, ties going to the later one.
bool indexedNearestVertex(const RefSimplify::ReferenceSegments& lineSegments, const LineString* line,
                          const Point& point, int& index)
{
    Point foot;
    if (!lineSegments.nearest(0, point, foot, index))
        return false;
    preferNearerEnd(line, point, index);
    return true;
}

// Whether cacNoSimplifySegment makes of each part what it makes of the
// clipper's part, which lies up to a rounding away: the same end vertices
// (vertexNear over the index of the input line), and on a closed line the
// same side of their range for the part's middle.
bool partsAreClear(const RefSimplify::ReferenceSegments& lineSegments, const LineString* line,
                   const std::vector<RefSimplify::LineInRing::Part>& parts, const RefSimplify::LineInRing& inside)
{
    std::vector<unsigned> near;
    auto vertexOf = [&](const Point& point, bool exact, int& index) {
        return indexedNearestVertex(lineSegments, line, point, index) &&
            (exact || vertexIsClear(lineSegments, line, point, index, kPartTie, near));
    };
    for (const RefSimplify::LineInRing::Part& part : parts) {
        int a = 0;
        int b = 0;
        if (!vertexOf(part.start, part.startExact, a) || !vertexOf(part.end, part.endExact, b))
            return false;
        if (!line->isClosed() || std::abs(a - b) <= 2)
            continue;
        Algorithm::OwnedGeometry<LineString> partLine(inside.toLine(part));
        GeoVectorT<Point> middles;
        Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(partLine.get(), middles);
        if (middles.empty() || !rangeSideIsClear(lineSegments, line, middles.front(), std::min(a, b), std::max(a, b),
                                                 4 * kPartTie, near))
            return false;
    }
    return true;
}

// Whether the box of segment k of the points meets the envelope.
bool segmentMeets(const GeoVectorT<Point>& points, std::size_t k, const Geometries::Envelope& envelope)
{
    Geometries::Envelope box;
    box.setMin(std::min(points[k].getX(), points[k + 1].getX()), std::min(points[k].getY(), points[k + 1].getY()));
    box.setMax(std::max(points[k].getX(), points[k + 1].getX()), std::max(points[k].getY(), points[k + 1].getY()));
    return box.intersect(envelope);
}

LineString* makeLineLike(const LineString* model, GeoVectorT<Point>&& points)
{
    if (model->getGeometryType() == Geometries::GeometryType_LinearRing)
        return GeometryFactory::createLinearRing(std::move(points));
    return GeometryFactory::createLineString(std::move(points));
}

} // namespace

// The reference geometry taken apart: its points, lines and polygons.
struct LineSimplifyRefPolygon::References {
    GeoVectorT<Point*> points;
    GeoVectorT<LineString*> lines;
    GeoVectorT<Polygon*> polygons;

    explicit References(Geometry* geometry)
    {
        if (geometry == nullptr)
            return;
        GeoVectorT<Geometry*> singles;
        GeometryUtil::getSingleGeometry(geometry, singles);
        for (Geometry* single : singles) {
            switch (single->getGeometryType()) {
            case Geometries::GeometryType_Point:
                points.push_back(static_cast<Point*>(single));
                break;
            case Geometries::GeometryType_LineString:
            case Geometries::GeometryType_LinearRing:
                lines.push_back(static_cast<LineString*>(single));
                boxes.push_back(single->getEnvelope());
                break;
            case Geometries::GeometryType_Polygon:
                polygons.push_back(static_cast<Polygon*>(single));
                break;
            default:
                break;
            }
        }
    }
    // The chosen lines of a shared set (with their boxes), as the singles
    // of their multi-line.
    References(const GeoVectorT<LineString*>& set, const std::vector<Geometries::Envelope>& setBoxes,
               const std::vector<std::size_t>& chosen)
    {
        for (std::size_t j : chosen) {
            lines.push_back(set[j]);
            boxes.push_back(setBoxes[j]);
        }
    }
    bool any() const { return !points.empty() || !lines.empty() || !polygons.empty(); }

    // The boxes of the lines.
    std::vector<Geometries::Envelope> boxes;
};

LineSimplifyRefPolygon::LineSimplifyRefPolygon()
    : m_inPolygon(nullptr), m_reference(nullptr), m_referenceSet(nullptr), m_referenceSetGeometry(nullptr),
      m_preparedInPolygon(nullptr), m_preparedReference(nullptr),
      m_referenceLinesOnly(false), m_mode(kInPolygon), m_type(kDouglasPeucker), m_epsilon(0), m_fuzzyTolerance(1e-9),
      m_intersectionEpsilon(1e-11), m_redundancyVertexTolerance(0), m_setOperator(nullptr),
      m_strips(new RefSimplify::StripMemo())
{
}

LineSimplifyRefPolygon::ReferenceLineSet::ReferenceLineSet(const std::vector<const LineString*>& lines)
{
    for (const LineString* line : lines) {
        m_lines.push_back(const_cast<LineString*>(line));
        m_boxes.push_back(line->getEnvelope());
    }
    m_segments.reset(new RefSimplify::ReferenceSegments(m_lines));
}

LineSimplifyRefPolygon::ReferenceLineSet::~ReferenceLineSet() = default;

std::vector<std::vector<std::size_t>> LineSimplifyRefPolygon::ReferenceLineSet::nearLines(double distance) const
{
    std::vector<std::vector<std::size_t>> out(m_lines.size());
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        out[i] = m_segments->linesNear(i, distance);
    return out;
}

LineSimplifyRefPolygon::~LineSimplifyRefPolygon()
{
    reset();
    Algorithm::PolygonSetOperator::destroy(m_setOperator);
}

LineSimplifyRefPolygon* LineSimplifyRefPolygon::create()
{
    return new LineSimplifyRefPolygon();
}

void LineSimplifyRefPolygon::destroy(LineSimplifyRefPolygon*& object)
{
    delete object;
    object = nullptr;
}

void LineSimplifyRefPolygon::reset()
{
    for (Geometry* line : m_lines)
        release(line);
    m_lines.clear();
    for (Geometry* result : m_results)
        release(result);
    m_results.clear();
    m_lineInfos.clear();
    m_resultInfos.clear();
    m_types.clear();
    m_epsilons.clear();
    m_lineTypeEpsilons.clear();
    GeometryPreparedAlgo::destroy(m_preparedInPolygon);
    GeometryPreparedAlgo::destroy(m_preparedReference);
    release(m_inPolygon);
    m_inPolygon = nullptr;
    release(m_reference);
    m_reference = nullptr;
    m_referenceSet = nullptr;
    m_referenceSetLines.clear();
    release(m_referenceSetGeometry);
    m_referenceSetGeometry = nullptr;
    m_lastError.clear();
    if (m_setOperator != nullptr)
        m_setOperator->clear();
}

void LineSimplifyRefPolygon::addOriginalLine(Geometry* line, int first, int second)
{
    if (line == nullptr)
        return;
    m_lines.push_back(line);
    if (first != -1)
        m_lineInfos.emplace_back(first, second);
}

bool LineSimplifyRefPolygon::setReferenceLines(const ReferenceLineSet* set, const std::vector<std::size_t>& lines)
{
    if (set != nullptr) {
        for (std::size_t j : lines) {
            if (j >= set->size()) {
                m_lastError = "setReferenceLines: line index " + std::to_string(j) +
                              " is not below the set's size " + std::to_string(set->size());
                return false;
            }
        }
    }
    m_lastError.clear();
    GeometryPreparedAlgo::destroy(m_preparedReference);
    release(m_referenceSetGeometry);
    m_referenceSetGeometry = nullptr;
    m_referenceSet = set;
    m_referenceSetLines.clear();
    if (set != nullptr)
        m_referenceSetLines = lines;
    return true;
}

Geometry* LineSimplifyRefPolygon::reference() const
{
    if (m_referenceSet == nullptr)
        return m_reference;
    if (m_referenceSetGeometry == nullptr && !m_referenceSetLines.empty()) {
        GeoVectorT<LineString*> copies;
        for (std::size_t j : m_referenceSetLines)
            copies.push_back(static_cast<LineString*>(m_referenceSet->m_lines[j]->clone()));
        m_referenceSetGeometry = GeometryFactory::createMultiLineString(copies, true);
    }
    return m_referenceSetGeometry;
}

void LineSimplifyRefPolygon::addSimplifyType(Geometry* line, unsigned char type)
{
    m_types.emplace(line, type);
}

void LineSimplifyRefPolygon::addSimplifyEpsilon(Geometry* line, double epsilon)
{
    m_epsilons.emplace(line, epsilon);
}

bool LineSimplifyRefPolygon::getResultLineInfo(std::uint64_t index, int& first, int& second) const
{
    if (index >= m_resultInfos.size())
        return false;
    first = m_resultInfos[index].first;
    second = m_resultInfos[index].second;
    return true;
}

bool LineSimplifyRefPolygon::prepare(bool inPolygon, bool reference)
{
    if (inPolygon && m_inPolygon != nullptr && m_preparedInPolygon == nullptr)
        m_preparedInPolygon = GeometryPreparedAlgo::create(m_inPolygon);
    if (reference && m_preparedReference == nullptr && this->reference() != nullptr)
        m_preparedReference = GeometryPreparedAlgo::create(this->reference());
    return true;
}

// ---- The drivers ---------------------------------------------------------------

bool LineSimplifyRefPolygon::process()
{
    if (m_lines.empty() || (!m_lineInfos.empty() && m_lineInfos.size() != m_lines.size()))
        return false;

    // Every input line keeps its position (and so its info and its settings),
    // also one without line parts, which gives no result.
    std::vector<GeoVectorT<LineString*>> groups(m_lines.size());
    bool anyGroup = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        GeometryUtil::getLineString(m_lines[i], groups[i]);
        anyGroup = anyGroup || !groups[i].empty();
    }
    if (!anyGroup)
        return false;
    if (!m_types.empty() || !m_epsilons.empty()) {
        for (Geometry* line : m_lines) {
            const auto type = m_types.find(line);
            const auto epsilon = m_epsilons.find(line);
            m_lineTypeEpsilons.emplace_back(type != m_types.end() ? type->second : m_type,
                                            epsilon != m_epsilons.end() ? epsilon->second : m_epsilon);
        }
    }

    enum Driver { kAllGeometry, kInPolygonDriver, kLineLine, kLinePoint };
    Driver driver = kLinePoint;
    if ((m_mode & kAll) != 0)
        driver = kAllGeometry;
    else if ((m_mode & (kInPolygon | kOffPolygon)) != 0)
        driver = kInPolygonDriver;
    else if ((m_mode & kLines) != 0)
        driver = kLineLine;
    const References references = m_referenceSet != nullptr
                                      ? References(m_referenceSet->m_lines, m_referenceSet->m_boxes,
                                                   m_referenceSetLines)
                                      : References(m_reference);
    // The reference lines' segments are indexed once for every line and
    // every candidate (shared lines once for every run); GEOS prepares the
    // whole reference only for what the index cannot answer.
    if (!references.lines.empty() && (driver == kLineLine || driver == kAllGeometry))
        m_referenceSegments.reset(
            m_referenceSet != nullptr
                ? new RefSimplify::ReferenceSegments(*m_referenceSet->m_segments, m_referenceSetLines)
                : new RefSimplify::ReferenceSegments(references.lines));
    m_referenceLinesOnly = m_referenceSegments != nullptr && references.points.empty() && references.polygons.empty();
    prepare(driver == kAllGeometry || driver == kInPolygonDriver, driver != kLinePoint && !m_referenceLinesOnly);

    const std::size_t base = m_lineTypeEpsilons.size() - (m_lineTypeEpsilons.empty() ? 0 : m_lines.size());
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (groups[i].empty())
            continue;
        if (!m_lineTypeEpsilons.empty()) {
            m_type = m_lineTypeEpsilons[base + i].first;
            m_epsilon = m_lineTypeEpsilons[base + i].second;
        }
        GeoVectorT<LineString*> results;
        for (const LineString* line : groups[i]) {
            LineString* result = nullptr;
            switch (driver) {
            case kAllGeometry:
                result = processLineRefAllGeometry(line, references);
                break;
            case kInPolygonDriver:
                result = processLineInPolygon(line);
                break;
            case kLineLine:
                result = processLineLine(line, references);
                break;
            case kLinePoint:
                result = processLinePoint(line, references);
                break;
            }
            // Whatever the mode, a simplification that crosses itself is
            // given up for the input line.
            if (result != nullptr && crossesItself(result)) {
                release(result);
                result = line->clone();
            }
            if (result != nullptr)
                results.push_back(result);
        }
        if (results.empty())
            continue;
        if (results.size() == 1)
            m_results.push_back(results.front());
        else
            m_results.push_back(GeometryFactory::createMultiLineString(results, true));
        m_resultInfos.push_back(m_lineInfos.empty() ? std::make_pair(-1, -1) : m_lineInfos[i]);
    }
    // The index points into the reference, which reset() may release.
    m_referenceSegments.reset();
    m_referenceLinesOnly = false;
    m_lineSegments.reset();
    m_indexedLine.clear();
    return true;
}

LineString* LineSimplifyRefPolygon::processLineInPolygon(const LineString* line)
{
    LineString* simplified = simplifyLine(line, m_epsilon);
    if (simplified == nullptr)
        return nullptr;
    const bool contained = isContainShrinkLine(simplified);
    if (!crossesItself(simplified) &&
        (((m_mode & kInPolygon) != 0 && contained) || ((m_mode & kOffPolygon) != 0 && !contained)))
        return simplified;
    SegmentList segments;
    if (cacNoSimplifySegment(line, offendingInPolygon(simplified), segments))
        return retry(line, simplified, segments);
    // Nothing to protect (the offending part is no line, or cannot be
    // placed on the input line): the relation stays broken otherwise.
    release(simplified);
    return line->clone();
}

LineString* LineSimplifyRefPolygon::processLineLine(const LineString* line, const References& references)
{
    LineString* simplified = simplifyLine(line, m_epsilon);
    if (simplified == nullptr)
        return nullptr;
    // A candidate that crosses itself fails the relation test as well: one
    // self-intersection test serves both.
    if (crossesItself(simplified) || isContainShrinkLine(simplified, true)) {
        SegmentList segments;
        // The retry simplifies around the union of the ranges alone.
        if (cacNoSimplifySegment(line, cacLineInPolygon(line, simplified, references, true), segments)) {
            simplified = retry(line, simplified, segments);
        } else {
            // No strip part to protect (crossings at a reference vertex or
            // at the line's ends): the crossing would stay otherwise.
            release(simplified);
            simplified = line->clone();
        }
    }
    return simplified;
}

LineString* LineSimplifyRefPolygon::processLinePoint(const LineString* line, const References& references)
{
    if (references.points.empty())
        return nullptr;
    LineString* simplified = simplifyLine(line, m_epsilon);
    if (simplified == nullptr)
        return nullptr;
    std::vector<char> handled(references.points.size(), 0);
    SegmentList segments;
    // Each pass handles at least one more point, so the points bound it.
    while (cacPointSwitchSegment(line, simplified, references, handled, segments))
        simplified = retry(line, simplified, segments);
    return simplified;
}

LineString* LineSimplifyRefPolygon::processLineRefAllGeometry(const LineString* line, const References& references)
{
    const bool inPolygon = (m_mode & kInPolygon) != 0;
    if (!inPolygon && !references.any())
        return nullptr;
    LineString* simplified = simplifyLine(line, m_epsilon);
    if (simplified == nullptr)
        return nullptr;
    const bool withPoints = !inPolygon && !references.points.empty();
    if (!withPoints && accepted(simplified))
        return simplified;

    SegmentList common;
    for (unsigned char bit : {kInPolygon, kOffPolygon, kLines, kPoints}) {
        if ((m_mode & bit) == 0)
            continue;
        SegmentList segments;
        release(collectSegments(line, simplified->clone(), bit, references, segments));
        common.insert(common.end(), segments.begin(), segments.end());
    }
    mergeNoSimplifySegment(common);
    if (common.empty())
        return simplified;
    release(simplified);
    simplified = simplifyLine2(line, m_epsilon, common);
    if (accepted(simplified))
        return simplified;
    release(simplified);
    simplified = simplifyLine2(line, m_epsilon / 2, common);
    if (accepted(simplified))
        return simplified;
    release(simplified);
    return line->clone();
}

// ---- Offending parts and protected segments --------------------------------------------

Geometry* LineSimplifyRefPolygon::offendingInPolygon(const LineString* simplified) const
{
    if ((m_mode & kInPolygon) != 0)
        return GeometryAlgo::difference(simplified, m_inPolygon);
    return GeometryAlgo::intersection(simplified, reference());
}

const RefSimplify::ReferenceSegments* LineSimplifyRefPolygon::indexOf(const LineString* line) const
{
    const bool indexed = m_lineSegments != nullptr && !m_indexedLine.empty() && m_indexedLine.front() == line;
    return indexed ? m_lineSegments.get() : nullptr;
}

bool LineSimplifyRefPolygon::vertexNear(const LineString* line, const Point& point, int& index) const
{
    // Over the index of the input line where it is the indexed one.
    const RefSimplify::ReferenceSegments* lineSegments = indexOf(line);
    return lineSegments != nullptr ? indexedNearestVertex(*lineSegments, line, point, index)
                                   : nearestVertex(line, point, index);
}

bool LineSimplifyRefPolygon::partRanges(const LineString* line, const LineString* part, SegmentList& out) const
{
    if (part->getPointsCount() == 0)
        return false;
    int a = 0;
    int b = 0;
    if (!vertexNear(line, part->getStart(), a) || !vertexNear(line, part->getEnd(), b))
        return false;
    if (b == a && a + 1 <= lastIndex(line))
        b = a + 1;
    if (!line->isClosed()) {
        out.emplace_back(std::min(a, b), std::max(a, b));
        return true;
    }
    cacClosedLineSegment(line, part, a, b, out, indexOf(line));
    return true;
}

bool LineSimplifyRefPolygon::cacNoSimplifySegment(const LineString* line, Geometry* offending,
                                                  SegmentList& segments) const
{
    if (offending == nullptr)
        return false;
    Algorithm::OwnedGeometry<Geometry> owned(offending);
    const References parts(offending);
    if (parts.lines.empty())
        return false;
    const SegmentList before = segments;
    bool appended = false;
    for (const LineString* part : parts.lines)
        appended = partRanges(line, part, segments) || appended;
    if (appended && segments.size() >= 2 && mergeNoSimplifySegment(segments) && segments == before)
        return false;
    return appended;
}

LineSimplifyRefPolygon::CrossingChoice LineSimplifyRefPolygon::chooseForCrossing(
    const RefSimplify::ReferenceSegments& lineSegments, const Point& q, bool check,
    const std::vector<std::size_t>& meeting, const References& references) const
{
    const GeoVectorT<LineString*>& referenceLines = references.lines;
    CrossingChoice none;
    none.state = CrossingChoice::kNone;
    CrossingChoice unsure;
    unsure.state = CrossingChoice::kUnsure;
    // A crossing computed here may differ from GEOS's in its last bits
    // (check): every choice it makes must stand clear of such a change.
    Point onLine;
    int onLineSegment = -1;
    if (!lineSegments.nearest(0, q, onLine, onLineSegment))
        return none;
    if (check && !lineSegments.nearestIsClear(0, q, onLine, kTie))
        return unsure;
    // The reference line nearest to the crossing (the first on ties); a
    // crossing lies on one of the lines met.
    std::size_t r = referenceLines.size();
    int k = -1;
    Point bestFoot;
    if (m_referenceSegments != nullptr) {
        bool alone = true;
        if (!m_referenceSegments->nearestOfLines(meeting, q, kTie, r, bestFoot, k, alone))
            return none;
        if (check && !alone)
            return unsure;
    } else {
        double best = 0;
        for (std::size_t j : meeting) {
            Point foot;
            int segment = -1;
            if (!nearestOnLine(referenceLines[j], q, foot, segment))
                continue;
            const double d = GeometryAlgorithm::cacPtDist(q, foot, false);
            if (r == referenceLines.size() || d < best) {
                best = d;
                r = j;
                k = segment;
                bestFoot = foot;
            }
        }
    }
    if (r == referenceLines.size())
        return none;
    const LineString* nearestLine = referenceLines[r];
    const Point& a = nearestLine->getPoint(k);
    const Point& b = nearestLine->getPoint(k + 1);
    if (check) {
        // The side must not hang on the rounding of the crossing.
        const double h = (b.getX() - a.getX()) * (onLine.getY() - a.getY()) -
                         (onLine.getX() - a.getX()) * (b.getY() - a.getY());
        const bool clear = m_referenceSegments != nullptr
                               ? m_referenceSegments->nearestIsClear(r, q, bestFoot, kTie)
                               : nearestIsClear(nearestLine, q, bestFoot, kTie);
        if (!clear || std::fabs(h) <= kSideMargin ||
            GeometryAlgorithm::cacPtDist(onLine, a, true) <= kTie ||
            GeometryAlgorithm::cacPtDist(onLine, b, true) <= kTie)
            return unsure;
    }
    const int side = GeometryAlgorithm::cacLeftRightOn(a, b, onLine, kZero);
    const double offset = side == 1 ? 2 * m_epsilon : -2 * m_epsilon;
    CrossingChoice chosen;
    chosen.state = CrossingChoice::kChosen;
    chosen.line = r;
    chosen.offset = offset;
    return chosen;
}

int LineSimplifyRefPolygon::chooseOffsets(const RefSimplify::ReferenceSegments& lineSegments,
                                          const std::vector<Crossings>& crossings,
                                          const std::vector<std::size_t>& meeting, const References& references,
                                          std::vector<std::vector<CrossingChoice>>& choices,
                                          std::vector<double>& offsets, std::vector<char>& hasOffset,
                                          std::size_t& geosList) const
{
    const GeoVectorT<LineString*>& referenceLines = references.lines;
    offsets.assign(referenceLines.size(), 0);
    hasOffset.assign(referenceLines.size(), 0);
    bool any = false;
    for (const Crossings& list : crossings)
        any = any || !list.points.empty();
    if (!any)
        return kNoOffsets;
    // The offset a line is first given within an unordered list.
    std::vector<double> pending(referenceLines.size(), 0);
    std::vector<char> hasPending(referenceLines.size(), 0);
    std::vector<std::size_t> touched;
    choices.resize(crossings.size());
    for (std::size_t s = 0; s < crossings.size(); ++s) {
        const Crossings& list = crossings[s];
        choices[s].resize(list.points.size());
        touched.clear();
        for (std::size_t c = 0; c < list.points.size(); ++c) {
            // Decided once for each crossing while its list stays.
            CrossingChoice& choice = choices[s][c];
            if (choice.state == CrossingChoice::kUnknown)
                choice = chooseForCrossing(lineSegments, list.points[c], !list.ordered && list.computed[c], meeting,
                                           references);
            if (choice.state == CrossingChoice::kNone)
                return kNoOffsets;
            // A crossing whose choice may hang on rounding takes its list's
            // crossings from GEOS, which are exact: the other lists' choices
            // stand as they are.
            if (choice.state == CrossingChoice::kUnsure) {
                geosList = s;
                return kGeosList;
            }
            const std::size_t r = choice.line;
            const double offset = choice.offset;
            // The first crossing of a line decides. GEOS gives each line's
            // crossings in an order of its own, the index in another: a line
            // whose crossings in the first list that has any do not all agree
            // needs that list in GEOS's order. A closed line's strip is the
            // line's own ring, whatever its offset, so only that it has one
            // counts.
            if (hasOffset[r])
                continue;
            if (list.ordered) {
                offsets[r] = offset;
                hasOffset[r] = 1;
                continue;
            }
            if (!hasPending[r]) {
                pending[r] = offset;
                hasPending[r] = 1;
                touched.push_back(r);
            } else if (pending[r] != offset && !referenceLines[r]->isClosed()) {
                geosList = s;
                return kGeosList;
            }
        }
        for (std::size_t r : touched) {
            offsets[r] = pending[r];
            hasOffset[r] = 1;
            hasPending[r] = 0;
        }
    }
    return kOffsetsChosen;
}

Geometry* LineSimplifyRefPolygon::cacLineInPolygon(const LineString* line, const LineString* simplified,
                                                   const References& references, bool unionOnly)
{
    if (simplified == nullptr || references.lines.empty())
        return nullptr;
    const double fuzzy2 = m_fuzzyTolerance * m_fuzzyTolerance;
    auto keep = [&](const Point& q) {
        return !Point::Equal2(q, line->getStart(), fuzzy2) && !Point::Equal2(q, line->getEnd(), fuzzy2);
    };
    // The reference lines met and the crossings with them: over the
    // reference segment index where its answers are sure, else through GEOS
    // (line by line, only for the reference lines whose boxes meet it, so
    // that a large reference is not overlaid as a whole on every round).
    std::vector<std::size_t> meeting;
    const bool ownMeeting = m_referenceSegments != nullptr && m_referenceSegments->meetingLines(simplified, meeting);
    if (!ownMeeting) {
        meeting.clear();
        Geometries::Envelope box = simplified->getEnvelope();
        box.expandBy(m_fuzzyTolerance);
        GeosBridge::PreparedGeometry* prepared = GeometryPreparedAlgo::create(simplified);
        for (std::size_t j = 0; j < references.lines.size(); ++j)
            if (references.boxes[j].intersect(box) &&
                GeometryPreparedAlgo::preparedintersects(prepared, references.lines[j]))
                meeting.push_back(j);
        GeometryPreparedAlgo::destroy(prepared);
    }
    // The input line's segments, indexed once for all its rounds.
    if (m_indexedLine.empty() || m_indexedLine.front() != line) {
        m_lineSegments.reset();
        m_indexedLine.clear();
        m_indexedLine.push_back(const_cast<LineString*>(line));
        m_lineSegments.reset(new RefSimplify::ReferenceSegments(m_indexedLine));
    }
    // GEOS's crossings of the simplified line and a reference line, in
    // GEOS's order.
    auto geosCrossings = [&](std::size_t j) {
        Crossings list;
        list.ordered = true;
        Algorithm::OwnedGeometry<Geometry> crossing(GeometryAlgo::intersection(simplified, references.lines[j]));
        if (!crossing)
            return list;
        GeoVectorT<Geometry*> singles;
        GeometryUtil::getSingleGeometry(crossing.get(), singles);
        for (Geometry* single : singles)
            if (single->getGeometryType() == Geometries::GeometryType_Point && keep(*static_cast<Point*>(single)))
                list.points.push_back(*static_cast<Point*>(single));
        return list;
    };
    std::vector<double> offsets;
    std::vector<char> hasOffset;
    int chosen = kUnsureOffsets;
    std::vector<std::vector<RefSimplify::ReferenceSegments::Meeting>> perLine;
    if (ownMeeting && m_referenceSegments->meetingPoints(simplified, meeting, perLine)) {
        std::vector<Crossings> crossings(perLine.size());
        for (std::size_t s = 0; s < perLine.size(); ++s)
            for (const auto& q : perLine[s])
                if (keep(q.point)) {
                    crossings[s].points.push_back(q.point);
                    crossings[s].computed.push_back(q.computed);
                }
        // Each pass takes one more list from GEOS, so the lists bound it.
        // What each crossing decides is kept over the passes, but for the
        // list replaced.
        std::vector<std::vector<CrossingChoice>> choices;
        std::size_t geosList = 0;
        while ((chosen = chooseOffsets(*m_lineSegments, crossings, meeting, references, choices, offsets, hasOffset,
                                       geosList)) == kGeosList) {
            crossings[geosList] = geosCrossings(meeting[geosList]);
            choices[geosList].clear();
        }
    }
    if (chosen == kUnsureOffsets) {
        std::vector<Crossings> crossings;
        for (std::size_t j : meeting)
            crossings.push_back(geosCrossings(j));
        std::vector<std::vector<CrossingChoice>> choices;
        std::size_t geosList = 0;
        chosen = chooseOffsets(*m_lineSegments, crossings, meeting, references, choices, offsets, hasOffset,
                               geosList);
    }
    if (chosen != kOffsetsChosen)
        return nullptr;
    const GeoVectorT<LineString*>& referenceLines = references.lines;

    if (m_setOperator == nullptr) {
        m_setOperator = Algorithm::PolygonSetOperator::create();
        m_setOperator->setPrecision(kClipDigits);
    }
    m_setOperator->setPolyFillType(Algorithm::PolygonSetOperator::NonZero);
    GeoVectorT<LineString*> collected;
    RefSimplify::LineInRing stripParts(simplified, GeometryUtil::getPrecisionScale(kClipDigits));
    std::vector<RefSimplify::LineInRing::Part> found;
    // Where only the union of the protected ranges counts, strips stop
    // once it holds the whole line: no further part can add to it.
    RefSimplify::RangeCover cover(lastIndex(line));
    SegmentList ranges;
    auto covered = [&](std::size_t from) {
        if (!unionOnly)
            return false;
        for (std::size_t p = from; p < collected.size(); ++p) {
            ranges.clear();
            partRanges(line, collected[p], ranges);
            for (const Segment& range : ranges)
                cover.add(range.first, range.second);
        }
        return cover.full();
    };
    // The parts of the simplified line inside one strip ring, appended to
    // collected.
    auto clip = [&](Algorithm::OwnedGeometry<Geometries::LinearRing> ring) {
        if (!ring)
            return;
        // The parts inside the strip from the crossings with its edges,
        // where they and what they protect are sure to be the clipper's.
        if (stripParts.parts(ring->getPoints(), found) && partsAreClear(*m_lineSegments, line, found, stripParts)) {
            for (const RefSimplify::LineInRing::Part& part : found)
                collected.push_back(stripParts.toLine(part));
            return;
        }
        // Only the runs of the simplified line's segments near the
        // strip's box go to the clipper: a run starts and ends outside
        // the strip, so its parts inside are those of the whole line.
        Geometries::Envelope near = ring->getEnvelope();
        near.expandBy(kClipMargin);
        const GeoVectorT<Point>& w = simplified->getPoints();
        GeoVectorT<LineString*> runs;
        std::size_t i = 0;
        auto meets = [&](std::size_t k) { return segmentMeets(w, k, near); };
        bool whole = false;
        while (i + 1 < w.size()) {
            if (!meets(i)) {
                ++i;
                continue;
            }
            const std::size_t first = i;
            while (i + 1 < w.size() && meets(i))
                ++i;
            if (first == 0 && i + 1 == w.size()) {
                whole = true;
                break;
            }
            GeoVectorT<Point> run;
            run.assign(w.begin() + static_cast<std::ptrdiff_t>(first), w.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            runs.push_back(GeometryFactory::createLineString(std::move(run)));
        }
        if (!whole && runs.empty())
            return;
        Algorithm::OwnedGeometry<Geometry> subject(
            whole ? nullptr : GeometryFactory::createMultiLineString(runs, true));
        Algorithm::OwnedGeometry<Polygon> strip(GeometryFactory::createPolygon(ring.release(), true));
        m_setOperator->clear();
        m_setOperator->addGeometry(whole ? simplified : subject.get(), Algorithm::PolygonSetOperator::Subject, 0);
        m_setOperator->addGeometry(strip.get(), Algorithm::PolygonSetOperator::Clip, 0);
        Algorithm::OwnedGeometry<Geometry> inside(m_setOperator->execute(Algorithm::PolygonSetOperator::Intersection));
        GeoVectorT<LineString*> parts;
        if (inside)
            GeometryUtil::getLineString(inside.get(), parts);
        for (const LineString* part : parts)
            collected.push_back(part->clone());
    };
    // Closed reference lines first: their rings need no offset curve, so
    // the union may be whole before any is made.
    bool whole = false;
    for (int pass = 0; pass < 2 && !whole; ++pass) {
        for (std::size_t r = 0; r < referenceLines.size() && !whole; ++r) {
            const LineString* reference = referenceLines[r];
            if (!hasOffset[r] || reference->isClosed() != (pass == 0))
                continue;
            if (reference->isClosed()) {
                const std::size_t from = collected.size();
                clip(Algorithm::OwnedGeometry<Geometries::LinearRing>(
                    GeometryFactory::createLinearRing(reference->getPoints())));
                whole = covered(from);
                continue;
            }
            // Only the stretches of the reference near the simplified line
            // matter: their strips end (and close) beyond its reach.
            Geometries::Envelope reach = simplified->getEnvelope();
            reach.expandBy(3 * std::fabs(offsets[r]) + m_fuzzyTolerance);
            const GeoVectorT<Point>& v = reference->getPoints();
            std::size_t k = 0;
            while (k + 1 < v.size() && !whole) {
                auto meets = [&](std::size_t i) { return segmentMeets(v, i, reach); };
                if (!meets(k)) {
                    ++k;
                    continue;
                }
                const std::size_t first = k;
                while (k + 1 < v.size() && meets(k))
                    ++k;
                const std::size_t from = collected.size();
                clip(Algorithm::OwnedGeometry<Geometries::LinearRing>(m_strips->strip(v, first, k, -offsets[r])));
                whole = covered(from);
            }
        }
    }
    m_setOperator->clear();
    if (collected.empty())
        return nullptr;
    if (collected.size() == 1)
        return collected.front();
    return GeometryFactory::createMultiLineString(collected, true);
}

bool LineSimplifyRefPolygon::cacPointSwitchSegment(const LineString* line, const LineString* simplified,
                                                   const References& references, std::vector<char>& handled,
                                                   SegmentList& segments) const
{
    bool appended = false;
    for (std::size_t c = 0; c < references.points.size(); ++c) {
        if (handled[c])
            continue;
        const Point& point = *references.points[c];
        Point onLine;
        Point onSimplified;
        int i = -1;
        int j = -1;
        if (!nearestOnLine(line, point, onLine, i) || !nearestOnLine(simplified, point, onSimplified, j))
            continue;
        const int before = GeometryAlgorithm::cacLeftRightOn(line->getPoint(i), line->getPoint(i + 1), point, kZero);
        const int after =
            GeometryAlgorithm::cacLeftRightOn(simplified->getPoint(j), simplified->getPoint(j + 1), point, kZero);
        if (before != after) {
            segments.emplace_back(i, i + 1);
            handled[c] = 1;
            appended = true;
        }
    }
    return appended;
}

LineString* LineSimplifyRefPolygon::collectSegments(const LineString* line, LineString* simplified, unsigned char bit,
                                                    const References& references, SegmentList& segments)
{
    if (bit == kPoints) {
        std::vector<char> handled(references.points.size(), 0);
        while (simplified != nullptr && cacPointSwitchSegment(line, simplified, references, handled, segments)) {
            release(simplified);
            simplified = simplifyLine2(line, m_epsilon, segments);
        }
        return simplified;
    }
    // Every round protects more of the line, or ends the loop; the cap
    // guards against a geometry operation that keeps answering the same.
    const std::size_t cap = line->getPointsCount() + 8;
    auto offending = [&](const LineString* candidate) -> Geometry* {
        if (candidate == nullptr)
            return nullptr;
        return bit == kLines ? cacLineInPolygon(line, candidate, references) : offendingInPolygon(candidate);
    };
    for (std::size_t round = 0; round < cap && cacNoSimplifySegment(line, offending(simplified), segments); ++round) {
        if (!segments.empty()) {
            release(simplified);
            simplified = simplifyLine2(line, m_epsilon, segments);
        }
    }
    return simplified;
}

// ---- Simplification and acceptance ------------------------------------------------------

LineString* LineSimplifyRefPolygon::simplifyLine(const LineString* line, double tolerance) const
{
    if (line == nullptr || line->getPointsCount() < 2)
        return nullptr;
    Geometry* result = LineStringSimplifier::simplifyGeometryGeneral(
        line, tolerance, m_type, true, false, line->isClosed(), m_fuzzyTolerance, m_intersectionEpsilon);
    if (isLine(result))
        return static_cast<LineString*>(result);
    release(result);
    return nullptr;
}

LineString* LineSimplifyRefPolygon::simplifyStretch(const LineString* line, int first, int last,
                                                    double tolerance) const
{
    const GeoVectorT<Point>& v = line->getPoints();
    GeoVectorT<Point> points;
    if (m_type == kDouglasPeucker) {
        GeometryAlgorithm::IndexVector candidates;
        for (int i = first; i <= last; ++i)
            candidates.push_back(static_cast<std::size_t>(i));
        GeometryAlgorithm::IndexVector kept;
        GeometryAlgorithm::simplifyLines(tolerance, v, candidates, kept, kZero, true);
        for (std::size_t i : kept)
            points.push_back(v[i]);
        return GeometryFactory::createLineString(std::move(points));
    }
    points.assign(v.begin() + first, v.begin() + last + 1);
    Algorithm::OwnedGeometry<LineString> stretch(GeometryFactory::createLineString(std::move(points)));
    LineString* simplified = simplifyLine(stretch.get(), tolerance);
    // A stretch the method cannot simplify stays as it is.
    return simplified != nullptr ? simplified : stretch.release();
}

LineString* LineSimplifyRefPolygon::simplifyLine2(const LineString* line, double tolerance,
                                                  const SegmentList& segments) const
{
    if (line == nullptr || segments.empty())
        return nullptr;
    const int last = lastIndex(line);
    // Overlapping or nested ranges protect their union.
    SegmentList ranges;
    for (const Segment& s : segments)
        ranges.emplace_back(std::max(0, std::min(s.first, s.second)), std::min(last, std::max(s.first, s.second)));
    std::sort(ranges.begin(), ranges.end());
    SegmentList merged;
    for (const Segment& s : ranges) {
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    const GeoVectorT<Point>& v = line->getPoints();
    GeoVectorT<Point> out;
    auto appendStretch = [&](int first, int end, bool withLast) {
        if (end <= first)
            return;
        Algorithm::OwnedGeometry<LineString> stretch(simplifyStretch(line, first, end, tolerance));
        const GeoVectorT<Point>& s = stretch->getPoints();
        const std::size_t count = withLast ? s.size() : (s.empty() ? 0 : s.size() - 1);
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(count));
    };
    if (merged.front().first > 0)
        appendStretch(0, merged.front().first, false);
    for (std::size_t k = 0; k < merged.size(); ++k) {
        out.insert(out.end(), v.begin() + merged[k].first, v.begin() + merged[k].second);
        if (k + 1 < merged.size())
            appendStretch(merged[k].second, merged[k + 1].first, false);
    }
    if (merged.back().second < last)
        appendStretch(merged.back().second, last, true);
    else
        out.push_back(v[static_cast<std::size_t>(last)]);
    if (out.size() < 2 || (line->isClosed() && out.size() < 4))
        return nullptr;
    return makeLineLike(line, std::move(out));
}

bool LineSimplifyRefPolygon::crossesItself(LineString* line) const
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    const Point start = line->getStart();
    const Point end = line->getEnd();
    shrinkEnds(line);
    const bool crosses =
        GeometryAlgorithm::isLineStringSelfIntersect(line, m_fuzzyTolerance, m_intersectionEpsilon, kSelfIntersectMode,
                                                     kZero);
    line->getPoints().front() = start;
    line->getPoints().back() = end;
    return crosses;
}

bool LineSimplifyRefPolygon::isContainShrinkLine(LineString* line, bool knownNotCrossingItself) const
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    const Point start = line->getStart();
    const Point end = line->getEnd();
    shrinkEnds(line);
    bool result = false;
    if (knownNotCrossingItself ||
        !GeometryAlgorithm::isLineStringSelfIntersect(line, m_fuzzyTolerance, m_intersectionEpsilon,
                                                      kSelfIntersectMode, kZero)) {
        if ((m_mode & kInPolygon) != 0)
            result = GeometryPreparedAlgo::preparedcontains(m_preparedInPolygon, line);
        else
            result = referenceMeets(line) ||
                     ((m_mode & kAll) != 0 && GeometryPreparedAlgo::preparedintersects(m_preparedInPolygon, line));
    }
    line->getPoints().front() = start;
    line->getPoints().back() = end;
    return result;
}

bool LineSimplifyRefPolygon::referenceMeets(const LineString* line) const
{
    if (m_referenceLinesOnly) {
        const RefSimplify::ReferenceSegments::Answer answer = m_referenceSegments->meetsAny(line);
        if (answer != RefSimplify::ReferenceSegments::kUnsure)
            return answer == RefSimplify::ReferenceSegments::kYes;
    }
    if (m_preparedReference == nullptr && reference() != nullptr)
        m_preparedReference = GeometryPreparedAlgo::create(reference());
    return GeometryPreparedAlgo::preparedintersects(m_preparedReference, line);
}

bool LineSimplifyRefPolygon::accepted(LineString* line) const
{
    if (line == nullptr || crossesItself(line))
        return false;
    // crossesItself has just run the same test on the same shrunk line.
    const bool contained = isContainShrinkLine(line, true);
    return (m_mode & kInPolygon) != 0 ? contained : !contained;
}

bool LineSimplifyRefPolygon::simplifyLineOnce2(const LineString* line, LineString*& simplified,
                                               const SegmentList& segments, double tolerance) const
{
    if (!segments.empty()) {
        release(simplified);
        simplified = simplifyLine2(line, tolerance, segments);
    }
    return accepted(simplified);
}

LineString* LineSimplifyRefPolygon::retry(const LineString* line, LineString* simplified, SegmentList& segments) const
{
    if (simplifyLineOnce2(line, simplified, segments, m_epsilon))
        return simplified;
    const int last = lastIndex(line);
    for (Segment& s : segments) {
        if (s.first > 0)
            --s.first;
        if (s.second + 1 <= last)
            ++s.second;
    }
    mergeNoSimplifySegment(segments);
    if (segments.empty() || simplifyLineOnce2(line, simplified, segments, m_epsilon) ||
        simplifyLineOnce2(line, simplified, segments, m_epsilon / 2))
        return simplified;
    release(simplified);
    return line->clone();
}

} // namespace CartoKernel
} // namespace Vel
