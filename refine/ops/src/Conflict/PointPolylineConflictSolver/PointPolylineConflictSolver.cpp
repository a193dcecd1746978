/*
 * Moves point symbols away from line symbols while keeping them clear of other points. process
 * converts symbol sizes to ground units, merges the buffered lines into one prepared shape and
 * indexes their segments. A first pass over the points then splits them into doubtful ones, which
 * touch the buffer, and fixed obstacles. A second pass writes the result layers and tries a fan of
 * nearby places for the doubtful points. The passes share m_doubtful, keyed by layer position and
 * feature id, so the stores must return the same ids on both reads.
 */
#include <RefineOps/Conflict/PointPolylineConflictSolver/PointPolylineConflictSolver.h>

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/index/LineSegmentRTree.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <IO/StringConvert.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace Vel {
namespace RefineOps {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr double kPointPolylinePi = 3.14159265358979323846;

// Sign of the turn a -> b -> c.
int pointPolylineOrientation(const Point& a, const Point& b, const Point& c)
{
    // The cross product of a-b and a-c. With a (0, 0), b (1, 0) and c (0, 1) it is 1, a left turn.
    // Zero is compared exactly, without a tolerance, so nearly collinear points still count as a
    // turn.
    const double value = (b.getX() - a.getX()) * (c.getY() - a.getY()) - (b.getY() - a.getY()) * (c.getX() - a.getX());
    return value > 0.0 ? 1 : value < 0.0 ? -1 : 0;
}

// Tests the bounding box of a-b, which decides correctly only for a p already known to be
// collinear. For a (0, 0), b (4, 4) and p (1, 3) it returns true although p is off the segment, so
// callers check for orientation 0 first.
bool pointPolylineOnSegment(const Point& a, const Point& b, const Point& p)
{
    return std::min(a.getX(), b.getX()) <= p.getX() && p.getX() <= std::max(a.getX(), b.getX())
        && std::min(a.getY(), b.getY()) <= p.getY() && p.getY() <= std::max(a.getY(), b.getY());
}

// Closed segments a-b and c-d share a point (collinear overlaps included).
bool pointPolylineSegmentsMeet(const Point& a, const Point& b, const Point& c, const Point& d)
{
    const int o1 = pointPolylineOrientation(a, b, c);
    const int o2 = pointPolylineOrientation(a, b, d);
    const int o3 = pointPolylineOrientation(c, d, a);
    const int o4 = pointPolylineOrientation(c, d, b);
    // Each segment has its ends on different sides of the other, where 0 counts as a side of its
    // own. For (0, 0)-(4, 0) and (2, 0)-(2, 3) the signs are 0, 1 and 1, -1, so a mere touch is
    // already reported here.
    if (o1 != o2 && o3 != o4)
        return true;
    // Reached by collinear segments, whose four signs are all 0; they meet if an end of one lies
    // within the other.
    return (o1 == 0 && pointPolylineOnSegment(a, b, c)) || (o2 == 0 && pointPolylineOnSegment(a, b, d))
        || (o3 == 0 && pointPolylineOnSegment(c, d, a)) || (o4 == 0 && pointPolylineOnSegment(c, d, b));
}

// Projects p on the line through a and b and clamps the result to the segment. With a (0, 0), b
// (2, 0) and p (3, 4), t is 6 / 4 = 1.5, clamped to 1, which gives b.
Point pointPolylineNearestOnSegment(const Point& p, const Point& a, const Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length2 = dx * dx + dy * dy;
    // A segment of zero length has no direction, and the division below would be by zero.
    if (length2 <= 0.0)
        return a;
    double t = ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2;
    t = std::max(0.0, std::min(1.0, t));
    return Point(a.getX() + t * dx, a.getY() + t * dy);
}

// Left squared to save a root; limits compared with it must be squared too, as u is in
// dealTargetPoint.
double pointPolylineSquared(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// The list setters go through here, so calling one twice extends the list. Layer positions select
// the result layer and the per-layer sizes.
void pointPolylineAppend(PointPolylineConflictSolver::StoreList& to, const PointPolylineConflictSolver::StoreList& from)
{
    for (DataStore* store : from)
        to.push_back(store);
}

// Lets a unique_ptr release features through DestroyFeature, which covers the continue and break
// exits of the writing loop.
struct PointPolylineFeatureDeleter {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};

} // namespace

PointPolylineConflictSolver::PointPolylineConflictSolver()
    : m_restrictLines(Geometries::GeometryFactory::createMultiLineString()),
      m_segmentIndex(CartoKernel::LineSegmentRTree::create())
{
}

PointPolylineConflictSolver::~PointPolylineConflictSolver()
{
    // reset puts a new, empty line collection in place, so that one is destroyed here afterwards.
    reset();
    Geometries::Geometry* lines = m_restrictLines;
    Geometries::GeometryFactory::destoryGeometry(lines);
    CartoKernel::LineSegmentRTree::destroy(m_segmentIndex);
}

PointPolylineConflictSolver* PointPolylineConflictSolver::create() { return new PointPolylineConflictSolver(); }

void PointPolylineConflictSolver::destroy(PointPolylineConflictSolver*& solver)
{
    delete solver;
    solver = nullptr;
}

void PointPolylineConflictSolver::setSourcePointLayers(const StoreList& stores) { pointPolylineAppend(m_sourceLayers, stores); }

void PointPolylineConflictSolver::setResultLayers(const StoreList& stores) { pointPolylineAppend(m_resultLayers, stores); }

void PointPolylineConflictSolver::setResultErrorLayers(const StoreList& stores) { pointPolylineAppend(m_resultErrorLayers, stores); }

void PointPolylineConflictSolver::setRestrictLineLayers(const StoreList& stores) { pointPolylineAppend(m_restrictLineLayers, stores); }

void PointPolylineConflictSolver::setRestrictPointLayers(const StoreList& stores) { pointPolylineAppend(m_restrictPointLayers, stores); }

// Turns a full symbol size on the map into a half size on the ground: millimetres to metres,
// halved, times the scale denominator. 2 mm at scale 10000 gives 0.002, then 0.001, then 10.
double PointPolylineConflictSolver::convertEpsilon(double millimetres, double scale)
{
    return millimetres * 0.001 * 0.5 * scale;
}

// Drops what a run derived from the layers and keeps the layer lists and the sizes in millimetres.
// m_restrictExtent is not cleared, but it is not read while m_segmentCount is 0.
void PointPolylineConflictSolver::reset()
{
    GeosBridge::GeometryPreparedAlgo::destroy(m_lineBuffer);
    // The index was loaded with pointers to the lines of m_restrictLines, so it is emptied before
    // those lines are destroyed.
    m_segmentIndex->clear();
    m_segmentCount = 0;
    Geometries::Geometry* lines = m_restrictLines;
    Geometries::GeometryFactory::destoryGeometry(lines);
    m_restrictLines = Geometries::GeometryFactory::createMultiLineString();
    m_convertedSrsPointEpsilons.clear();
    m_convertedResLineEpsilons.clear();
    m_sourceEpsilonMap.clear();
    m_restrictEpsilonMap.clear();
    m_doubtful.clear();
    m_obstaclePoints.clear();
    m_obstacleIndex.removeAll();
}

// Positions run over the source layers first and then over the restricting point layers. With two
// source layers, position 2 is the first restricting point layer. Without an entry of its own, a
// layer uses the common half size.
double PointPolylineConflictSolver::sourceHalfSize(std::size_t position) const
{
    const auto found = m_sourceEpsilonMap.find(static_cast<int>(position));
    return found != m_sourceEpsilonMap.end() ? found->second : m_sourceHalf;
}

double PointPolylineConflictSolver::restrictHalfSize(std::size_t position) const
{
    const auto found = m_restrictEpsilonMap.find(static_cast<int>(position));
    return found != m_restrictEpsilonMap.end() ? found->second : m_restrictHalf;
}

bool PointPolylineConflictSolver::process()
{
    LastError::clear();
    if (m_sourceLayers.empty() || m_restrictLineLayers.empty())
        return true;
    // One result layer serves the whole source list; with more, there must be at least one per
    // source layer. An empty list passes, and the run then writes nothing.
    if (m_resultLayers.size() >= 2 && m_resultLayers.size() < m_sourceLayers.size())
        return LastError::fail("result layers", std::to_string(m_resultLayers.size()) + " result layers for "
                                                    + std::to_string(m_sourceLayers.size()) + " source layers");
    // Working values: the settings stay in map millimetres for the next run.
    m_sourceHalf = convertEpsilon(m_srsDistanceEpsilon, m_scale);
    m_restrictHalf = convertEpsilon(m_resDistanceEpsilon, m_scale);
    // Per-layer sizes count only if there is exactly one for each source and restricting point
    // layer together. Two source layers and one restricting layer need three values; with any
    // other number the common size applies.
    if (!m_srsPointEpsilons.empty()
        && m_srsPointEpsilons.size() == m_sourceLayers.size() + m_restrictPointLayers.size())
        for (std::size_t k = 0; k < m_srsPointEpsilons.size(); ++k) {
            m_convertedSrsPointEpsilons.push_back(convertEpsilon(m_srsPointEpsilons[k], m_scale));
            m_sourceEpsilonMap[static_cast<int>(k)] = m_convertedSrsPointEpsilons.back();
        }
    if (!m_resLineEpsilons.empty() && m_resLineEpsilons.size() == m_restrictLineLayers.size())
        for (std::size_t k = 0; k < m_resLineEpsilons.size(); ++k) {
            m_convertedResLineEpsilons.push_back(convertEpsilon(m_resLineEpsilons[k], m_scale));
            m_restrictEpsilonMap[static_cast<int>(k)] = m_convertedResLineEpsilons.back();
        }
    // The order matters: points are sorted by means of the line buffer, and moving them needs the
    // obstacles of all layers, including those that come later in the list.
    buildLinePreparedGeometry();
    processDoubtablePos();
    return dealDoubtablePos();
}

// Prepares the lines in two forms: a merged buffer, to test whether a symbol touches a line
// symbol, and a segment index over the bare lines, for distances and crossings.
void PointPolylineConflictSolver::buildLinePreparedGeometry()
{
    CartoKernel::GeometryUtilBufferNormalize maker;
    CartoKernel::PolygonMerge::GeometryList buffers;
    for (std::size_t k = 0; k < m_restrictLineLayers.size(); ++k) {
        DataStore* layer = m_restrictLineLayers[k];
        if (layer == nullptr)
            continue;
        // The repair tolerances are those of ground units; the mode follows
        // the layer's coordinates.
        maker.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(layer));
        maker.setFuzzyTolerance(1e-4);
        maker.setIntersectionEpsilon(1e-6);
        maker.setRedundancyVertexTolerance(1e-4);
        // The buffer is as wide as this layer's line symbol, so touching it means touching the
        // drawn line, not its axis.
        const double half = restrictHalfSize(k);
        layer->ResetReading();
        while (Feature* feature = layer->GetNextFeature()) {
            const Geometry* geometry = feature->GetGeometry();
            if (geometry != nullptr) {
                if (geometry->getGeometryType() == Geometries::GeometryType_LineString) {
                    m_restrictLines->addLineString(*static_cast<const LineString*>(geometry));
                } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiLineString) {
                    const auto* lines = static_cast<const Geometries::MultiLineString*>(geometry);
                    for (std::uint64_t i = 0; i < lines->getCount(); ++i)
                        if (const auto* line = dynamic_cast<const LineString*>(lines->getGeometry(i)))
                            m_restrictLines->addLineString(*line);
                }
                // Buffers are made for any geometry present, not just for the line types collected
                // above. Those that come back null are left out.
                if (Geometry* buffer = maker.getBuffer(geometry, half))
                    buffers.push_back(buffer);
            }
            Feature::DestroyFeature(feature);
        }
        layer->ResetReading();
    }
    if (!buffers.empty()) {
        // Merging first lets one prepared shape answer for all line layers. The single buffers
        // belong to this method and are released whether or not the merge gives a result.
        Geometry* merged = CartoKernel::PolygonMerge::mergePolygons(buffers);
        for (Geometry*& buffer : buffers)
            Geometries::GeometryFactory::destoryGeometry(buffer);
        if (merged != nullptr) {
            // A run without reset builds the buffer anew over every line read.
            GeosBridge::GeometryPreparedAlgo::destroy(m_lineBuffer);
            m_lineBuffer = GeosBridge::GeometryPreparedAlgo::create(merged);
            Geometries::GeometryFactory::destoryGeometry(merged);
        }
    }
    std::vector<Geometry*> lines;
    // Pointers into m_restrictLines, not copies: the collection has to stay in place as long as
    // the index is searched.
    for (std::uint64_t i = 0; i < m_restrictLines->getCount(); ++i)
        lines.push_back(m_restrictLines->getGeometry(i));
    m_segmentIndex->bulkLoad(lines);
    m_restrictExtent = m_restrictLines->getEnvelope();
    m_segmentCount = 0;
    // A line with n points has n - 1 segments. The check for empty lines keeps the unsigned
    // subtraction from wrapping: lines with 3, 1 and 0 points add 2, 0 and 0.
    for (Geometry* line : lines)
        m_segmentCount += static_cast<const LineString*>(line)->getPointsCount() > 0
            ? static_cast<const LineString*>(line)->getPointsCount() - 1
            : 0;
}

// Registers a fixed point as an obstacle, stored as a box with the half size of its own symbol.
// The id is taken before push_back, so it equals the point's position in m_obstaclePoints.
void PointPolylineConflictSolver::bulidPointRTree(const Point& point, double d)
{
    const double low[2] = {point.getX() - d, point.getY() - d};
    const double high[2] = {point.getX() + d, point.getY() + d};
    m_obstacleIndex.insertRect(low, high, static_cast<std::uint64_t>(m_obstaclePoints.size()));
    m_obstaclePoints.push_back(point);
}

// Compares the box around p with the stored symbol boxes, so both sizes count. With half sizes 2
// and 3, two symbols clash when their centres are closer than 5 in x and also in y.
bool PointPolylineConflictSolver::obstacleMeets(const Point& p, double d) const
{
    const double low[2] = {p.getX() - d, p.getY() - d};
    const double high[2] = {p.getX() + d, p.getY() + d};
    std::vector<std::uint64_t> found;
    m_obstacleIndex.searchRect(low, high, found);
    return !found.empty();
}

// Reads the point layers once before anything is written, so that the search for new places knows
// the obstacles of every layer.
void PointPolylineConflictSolver::processDoubtablePos()
{
    for (std::size_t n = 0; n < m_sourceLayers.size(); ++n) {
        DataStore* layer = m_sourceLayers[n];
        if (layer == nullptr)
            continue;
        const double d = sourceHalfSize(n);
        layer->ResetReading();
        while (Feature* feature = layer->GetNextFeature()) {
            const Geometry* geometry = feature->GetGeometry();
            if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Point) {
                const Point& point = *static_cast<const Point*>(geometry);
                const Envelope box(point.getX() - d, point.getY() - d, point.getX() + d, point.getY() + d);
                // Without a line buffer no point is doubtful. A doubtful point is not entered as
                // an obstacle here, because its final place is still open; its new place is
                // entered when dealTargetPoint picks one.
                if (m_lineBuffer != nullptr && GeosBridge::GeometryPreparedAlgo::preparedintersects(m_lineBuffer, box))
                    m_doubtful[std::make_pair(static_cast<int>(n), static_cast<long long>(feature->FID()))] = point;
                else
                    bulidPointRTree(point, d);
            } else if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiPoint) {
                // Members of a multipoint become obstacles without a test against the lines, so
                // such a feature is later written unmoved.
                const auto* points = static_cast<const Geometries::MultiPoint*>(geometry);
                for (std::uint64_t i = 0; i < points->getCount(); ++i)
                    bulidPointRTree(points->getPoint(i), d);
            }
            Feature::DestroyFeature(feature);
        }
        layer->ResetReading();
    }
    for (std::size_t k = 0; k < m_restrictPointLayers.size(); ++k) {
        DataStore* layer = m_restrictPointLayers[k];
        if (layer == nullptr)
            continue;
        // The sizes of these layers follow those of the source layers, hence the offset. Their
        // points act as obstacles and are not copied to a result layer.
        const double d = sourceHalfSize(m_sourceLayers.size() + k);
        layer->ResetReading();
        while (Feature* feature = layer->GetNextFeature()) {
            const Geometry* geometry = feature->GetGeometry();
            if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Point) {
                bulidPointRTree(*static_cast<const Point*>(geometry), d);
            } else if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiPoint) {
                const auto* points = static_cast<const Geometries::MultiPoint*>(geometry);
                for (std::uint64_t i = 0; i < points->getCount(); ++i)
                    bulidPointRTree(points->getPoint(i), d);
            }
            Feature::DestroyFeature(feature);
        }
        layer->ResetReading();
    }
}

// Looks for the closest point on the restricting lines with a square window that grows until the
// hit is certain. Returns false, with out untouched, if there are no segments or p is not finite.
bool PointPolylineConflictSolver::nearestRestrictPoint(const Point& p, Point& out) const
{
    // A NaN coordinate would give a NaN reach, and then neither exit test of the loop could become
    // true.
    if (m_segmentCount == 0 || !std::isfinite(p.getX()) || !std::isfinite(p.getY()))
        return false;
    const Envelope& extent = m_restrictExtent;
    // Far enough from p to take in every segment.
    const double reach = std::sqrt(std::max(pointPolylineSquared(p, extent.getMin()),
                                            std::max(pointPolylineSquared(p, extent.getMax()),
                                                     std::max(pointPolylineSquared(p, Point(extent.getMinX(), extent.getMaxY())),
                                                              pointPolylineSquared(p, Point(extent.getMaxX(), extent.getMinY()))))));
    // Starts small so that a close line is found among few segments. With reach 5 the half sides
    // are 0.005, 0.02, 0.08, 0.32, 1.28 and then 5. The lower bound keeps the window from having
    // no size.
    double radius = std::max(reach * 1e-3, 1e-9);
    CartoKernel::LineSegmentRTree::ItemList found;
    for (;;) {
        found.clear();
        const Envelope window(p.getX() - radius, p.getY() - radius, p.getX() + radius, p.getY() + radius);
        m_segmentIndex->search(window, found);
        // Lowest item id first among equal distances: the earlier line and
        // segment, as a walk over the whole collection gives.
        std::sort(found.begin(), found.end());
        // Starts over in each pass, since the wider window finds the earlier segments again.
        double best = std::numeric_limits<double>::infinity();
        for (CartoKernel::LineSegmentRTree::ItemId id : found) {
            LineString* line = nullptr;
            std::uint64_t vertex = 0;
            if (!m_segmentIndex->getSearchInfo(id, line, vertex))
                continue;
            const auto& points = line->getPoints();
            const Point at = pointPolylineNearestOnSegment(p, points[vertex], points[vertex + 1]);
            const double squared = pointPolylineSquared(p, at);
            // Strictly less, so with the ids sorted the lowest one keeps a tie.
            if (squared < best) {
                best = squared;
                out = at;
            }
        }
        // A segment nearer than the window's half side meets the window.
        if (best <= radius * radius || radius >= reach)
            return best < std::numeric_limits<double>::infinity();
        // A hit farther away than radius is not final. With radius 1, a segment cutting a window
        // corner at distance 1.3 is found while one at 1.1, straight to the side, is missed. The
        // next window is four times larger, but not beyond reach.
        radius = std::min(radius * 4.0, reach);
    }
}

// Tells whether the straight move from p to q touches a restricting line; reaching a line without
// passing it counts as well. The index narrows the search to the bounding box of the move, and the
// segment test then decides.
bool PointPolylineConflictSolver::crossesRestrictLines(const Point& p, const Point& q) const
{
    if (m_segmentCount == 0)
        return false;
    const Envelope window(std::min(p.getX(), q.getX()), std::min(p.getY(), q.getY()), std::max(p.getX(), q.getX()),
                          std::max(p.getY(), q.getY()));
    CartoKernel::LineSegmentRTree::ItemList found;
    m_segmentIndex->search(window, found);
    for (CartoKernel::LineSegmentRTree::ItemId id : found) {
        LineString* line = nullptr;
        std::uint64_t vertex = 0;
        if (!m_segmentIndex->getSearchInfo(id, line, vertex))
            continue;
        const auto& points = line->getPoints();
        if (pointPolylineSegmentsMeet(p, q, points[vertex], points[vertex + 1]))
            return true;
    }
    return false;
}

// Adds candidate places around n, the nearest line point, on the side where p lies. Their order
// matters later, because it settles ties in distance.
void PointPolylineConflictSolver::cacPreparedTargetPoint(const Point& p, const Point& n, double t,
                                                         PointList& targets, std::size_t divisions)
{
    const double length = std::sqrt(pointPolylineSquared(p, n));
    // A point on the line has no side to move to.
    if (!(length > 0.0) || !std::isfinite(t))
        return;
    // On the ray from n through p, at distance t from n. With n (0, 0), p (0, 2) and t 10 it is
    // (0, 10).
    const Point b(n.getX() + t * (p.getX() - n.getX()) / length, n.getY() + t * (p.getY() - n.getY()) / length);
    const double s = 1.5 * t;
    const Point l = cacOffsetPoint(n, b, kPointPolylinePi / 4.0, s);
    const Point r = cacOffsetPoint(n, b, -kPointPolylinePi / 4.0, s);
    // divisions is unsigned, so for 0 the start value divisions - 1 would wrap to a huge number.
    // For 4, f takes 0.75, 0.5 and 0.25, which gives points between b and l; 0 and 1 add none.
    if (divisions >= 2)
        for (std::size_t k = divisions - 1; k >= 1; --k) {
            const double f = static_cast<double>(k) / static_cast<double>(divisions);
            targets.emplace_back(b.getX() + f * (l.getX() - b.getX()), b.getY() + f * (l.getY() - b.getY()));
        }
    targets.push_back(b);
    targets.push_back(l);
    targets.push_back(r);
}

// Picks the nearest usable target for a symbol of half size c. u is the smallest squared distance
// allowed between the new place and the lines. chosen is set only when true is returned.
bool PointPolylineConflictSolver::dealTargetPoint(const Point& p, double c, double u, const PointList& targets,
                                                  Point& chosen)
{
    std::vector<std::pair<double, Point>> running;
    for (const Point& target : targets) {
        // Three grounds for refusal: another symbol is in the way, the target lies within a line
        // symbol, or the way from p touches a line, which would change the side the point is on.
        if (obstacleMeets(target, c))
            continue;
        if (m_lineBuffer != nullptr && GeosBridge::GeometryPreparedAlgo::preparedcontains(m_lineBuffer, &target))
            continue;
        if (crossesRestrictLines(target, p))
            continue;
        running.emplace_back(pointPolylineSquared(target, p), target);
    }
    // Equal distances keep the fan's order, so runs repeat.
    std::stable_sort(running.begin(), running.end(),
                     [](const std::pair<double, Point>& a, const std::pair<double, Point>& b) { return a.first < b.first; });
    for (const auto& candidate : running) {
        Point nearest;
        // The buffer test looked at the target itself; this one leaves room for the symbol. With
        // half sizes 2 and 3, u is 25, so a squared distance of 24 is refused and 25 accepted.
        if (!nearestRestrictPoint(candidate.second, nearest) || pointPolylineSquared(candidate.second, nearest) < u)
            continue;
        chosen = candidate.second;
        // The place is taken from now on: its box joins the obstacles, so points handled later
        // keep away from it.
        const double low[2] = {chosen.getX() - c, chosen.getY() - c};
        const double high[2] = {chosen.getX() + c, chosen.getY() + c};
        m_obstacleIndex.insertRect(low, high, static_cast<std::uint64_t>(m_obstaclePoints.size()));
        return true;
    }
    return false;
}

// Returns null if there is no layer for this source. entry is set whenever the list has layers,
// and the caller uses it to store the pointer back and to name the layer in messages.
DataStore* PointPolylineConflictSolver::resultLayerFor(std::size_t source, std::size_t& entry) const
{
    if (m_resultLayers.empty())
        return nullptr;
    entry = m_resultLayers.size() < 2 ? 0 : source;
    return entry < m_resultLayers.size() ? m_resultLayers[entry] : nullptr;
}

// Layers are handled in list order and share the obstacle index, so earlier ones get the first
// choice of free places. The first failure ends the run, and what was written before it stays.
bool PointPolylineConflictSolver::dealDoubtablePos()
{
    for (std::size_t n = 0; n < m_sourceLayers.size(); ++n)
        if (!writeSourceLayer(n))
            return false;
    return true;
}

// Second reading of a source layer: copies its features and gives doubtful points a new place if
// one is free. A null source or a source without a result layer counts as success.
bool PointPolylineConflictSolver::writeSourceLayer(std::size_t n)
{
    DataStore* source = m_sourceLayers[n];
    std::size_t entry = 0;
    DataStore* result = resultLayerFor(n, entry);
    if (source == nullptr || result == nullptr)
        return true;
    const std::string subject = "result layer " + std::to_string(entry);
    int flagIndex = -1;
    bool flagAdded = false;
    StoreCore::DataType flagType = StoreCore::DataType_String;
    if (!m_flagField.empty()) {
        std::string name = m_flagField;
        if (result->GetFeatureSchema()->GetStringEncoding() != StoreCore::Encoding_UTF8) {
            char* local = IO::StringConvert::convertUTF8_To_Ascii(m_flagField.c_str());
            if (local == nullptr)
                return LastError::fail(subject, "the flag field \"" + m_flagField
                                                    + "\" has no form in the layer's code page");
            // The string takes its own copy, so the converted buffer can be freed right after.
            name = local;
            IO::StringConvert::freeString(local);
        }
        flagIndex = result->GetFeatureSchema()->GetFieldIndex(name.c_str());
        if (flagIndex < 0) {
            StoreCore::Field* field =
                StoreCore::Field::CreateField(name.c_str(), name.c_str(), StoreCore::DataType_String, 64, 0, nullptr);
            const bool inserted =
                field != nullptr && StoreTools::DataStoreSchemaModify::dataInsertField(result, field);
            StoreCore::Field::DestroyField(field);
            // Stored back even if the insertion failed, so the list holds the pointer as the call
            // left it.
            m_resultLayers[entry] = result;
            if (!inserted)
                return LastError::fail(subject, LastError::has() ? LastError::text()
                                                                 : "the flag field \"" + name + "\" cannot be added");
            flagIndex = result->GetFeatureSchema()->GetFieldIndex(name.c_str());
            if (flagIndex < 0)
                return LastError::fail(subject, "the flag field \"" + name + "\" cannot be added");
            flagAdded = true;
        } else if (const StoreCore::Field* field = result->GetFeatureSchema()->GetField(flagIndex)) {
            flagType = field->Datatype();
        }
    }
    m_resultLayers[entry] = result;

    // a: the widest line symbol in force; c: the layer's own symbol.
    double a = m_restrictHalf;
    // The nearest line may come from any layer, so the widest half size is used for all of them. A
    // common size of 1 with layer sizes 2 and 3 gives 3.
    if (!m_convertedResLineEpsilons.empty())
        a = std::max(a, *std::max_element(m_convertedResLineEpsilons.begin(), m_convertedResLineEpsilons.end()));
    const double c = sourceHalfSize(n);
    // Targets are placed one percent beyond the least distance, so rounding does not make them
    // fail the test against u. With c 2 and a 3, t is 5.05 and its square 25.5025, above u = 25.
    const double t = (c + a) * 1.01;
    const double u = (c + a) * (c + a);

    // Does nothing without a flag field. A field created in this call is a string and is appended
    // to the feature; an existing one is overwritten with the text converted to its type.
    auto flag = [&](Feature* feature, const char* text) {
        if (flagIndex < 0)
            return;
        if (flagAdded)
            feature->AddAttribute(flagIndex, StoreTools::DataStoreStream::getVariantValue(StoreCore::DataType_String, text));
        else
            feature->ChangeAttribute(flagIndex, StoreTools::DataStoreStream::getVariantValue(flagType, text));
    };

    result->SetUpdateSpatialIndex(false);
    bool ok = true;
    source->ResetReading();
    while (Feature* read = source->GetNextFeature()) {
        std::unique_ptr<Feature, PointPolylineFeatureDeleter> feature(read);
        if (feature->GetGeometry() == nullptr)
            continue;
        // Built before SetFID below, because m_doubtful was filled with the source ids and -1
        // would match none of them.
        const auto key = std::make_pair(static_cast<int>(n), static_cast<long long>(feature->FID()));
        feature->SetFeatureSchema(result->GetFeatureSchema());
        feature->SetFID(-1);
        const auto doubtful = m_doubtful.find(key);
        if (doubtful != m_doubtful.end()) {
            const Point& p = doubtful->second;
            Point nearest;
            // The point touches the buffer, but there is no segment to move away from, so it stays
            // where it is and is flagged "0".
            if (!nearestRestrictPoint(p, nearest)) {
                flag(feature.get(), "0");
            } else {
                PointList targets;
                cacPreparedTargetPoint(p, nearest, t, targets, m_divSection);
                Point chosen;
                bool moved = dealTargetPoint(p, c, u, targets, chosen);
                // With m_mode unset, a failed first fan is followed by a second one, built from a
                // point made with an angle of pi around nearest and p's own distance. Both fans
                // are judged from the original p, so distance and crossing are measured from
                // there.
                if (!moved && !m_mode) {
                    const Point mirrored = cacOffsetPoint(nearest, p, kPointPolylinePi, std::sqrt(pointPolylineSquared(p, nearest)));
                    targets.clear();
                    cacPreparedTargetPoint(mirrored, nearest, t, targets, m_divSection);
                    moved = dealTargetPoint(p, c, u, targets, chosen);
                }
                // Without a free place the feature keeps its geometry but still gets "1". The flag
                // therefore marks a point found in conflict, not one that was moved.
                if (moved)
                    feature->SetGeometry(Geometries::GeometryFactory::createPoint(chosen), true);
                flag(feature.get(), "1");
            }
        }
        if (result->InsertFeature(feature.get()) < 0) {
            ok = LastError::fail(subject, LastError::has() ? LastError::text()
                                                           : std::string("a feature cannot be written"));
            break;
        }
    }
    // Also reached after a failed insert, so the reading positions and the spatial index setting
    // are restored in either case.
    source->ResetReading();
    result->SetUpdateSpatialIndex(true);
    result->ResetReading();
    return ok;
}

} // namespace RefineOps
} // namespace Vel
