/*
 * Thins a point set to a share of its points, treating those near a boundary line apart from the
 * rest. Points within a distance epsilon of the line are sampled along it; the others are drawn by
 * position, thinned as one triangulated group, or handled cluster by cluster. One path keeps
 * state: a face and source points are set, selectPoints works on border and inside index lists,
 * and the picks gather in a stored result. The overloads that take an arc work from their
 * arguments and append to the caller's vector, and the key point selection uses one of them for
 * its remaining quota.
 */
#include <CartoKernel/point/PointsSelection.h>

#include "LineSampling.h"
#include "PointPlace.h"

#include <CartoKernel/narrow/GeometryWidth.h>
#include <CartoKernel/point/PointCluster.h>
#include <CartoKernel/point/PointGroupSimplifier.h>

#include <Algorithm/geom/GeoConvexHull.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Mathematics::MathT;
using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoPolygon;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using LineSampling::IndexSet;
using LineSampling::NearSegmentFinder;

namespace {

// Side of a point against a segment: 1 is left.
constexpr int kLeft = 1;
// Key points look for the nearest border point in their box grown by this
// factor of the distance epsilon (the diagonal of a square).
constexpr double kKeyPointReach = 1.414;
// A cluster whose main skeleton is within this share of its width is
// compact and thinned as a group; others along their skeleton.
constexpr double kCompactTolerance = 0.1;
// The contour length, in data units, of a compact cluster's thinning.
constexpr double kClusterContourLength = 3.0;
// Cluster points farther than this many widths from the skeleton are not
// sampled along it.
constexpr double kSkeletonReach = 2.0;

// A selection share takes part when it lies in (0, 1].
bool isSelectionShare(double share)
{
    // A share of 0 selects nothing, and NaN fails both comparisons, so it selects nothing either.
    return share > 0.0 && share <= 1.0;
}

// The source points at the given indices, skipping indices past the end.
GeoVectorT<Point> pointsAt(const GeoVectorT<Point>& points, const PointsSelection::IndexList& indices)
{
    // A skipped index moves the later points up, so a position in the returned vector need not
    // match the same position in indices. Callers that go on working with positions must use those
    // of the returned vector.
    GeoVectorT<Point> out;
    for (unsigned long long index : indices)
        if (index < points.size())
            out.push_back(points[index]);
    return out;
}

// Taking the base class pointer lets one deleter serve both the hull polygon and the skeleton
// line.
struct GeometryRelease {
    void operator()(Geometries::Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};

// Thins the points near the line, each side on its own, and appends the
// chosen points.
void selectNearPoints(const NearSegmentFinder& finder, const GeoVectorT<Point>& points, double distanceEpsilon,
                      double share, GeoVectorT<Point>& result, bool keepEnds)
{
    // Each index list runs in step with its record list: entry k of one belongs to entry k of the
    // other, so both must be pushed together.
    PointsSelection::IndexList leftIndices;
    PointsSelection::IndexList rightIndices;
    std::vector<BorderPointRecord> leftRecords;
    std::vector<BorderPointRecord> rightRecords;
    const LineString* line = finder.line();
    for (std::size_t i = 0; i < points.size(); ++i) {
        BorderPointRecord record;
        if (!finder.find(points[i], distanceEpsilon, record.foot, record.segmentIndex))
            continue;
        // A point met at the last vertex takes its side from the last segment.
        if (record.segmentIndex == finder.lastVertex())
            --record.segmentIndex;
        // The side test needs the vertex after s as well, which is why the index of the last
        // vertex had to be stepped back first.
        const std::size_t s = static_cast<std::size_t>(record.segmentIndex);
        const int side =
            GeometryAlgorithm::cacLeftRightOn(line->getPoint(s), line->getPoint(s + 1), points[i], 1e-9);
        // Every answer other than left goes to the right list, so a point exactly on the line is
        // sampled with the right side.
        if (side == kLeft) {
            leftIndices.push_back(i);
            leftRecords.push_back(record);
        } else {
            rightIndices.push_back(i);
            rightRecords.push_back(record);
        }
    }
    IndexSet selected;
    LineSampling::sampleAlongLine(leftIndices, leftRecords, finder, share, keepEnds, selected);
    for (unsigned long long i : selected)
        result.push_back(points[i]);
    // The set is used for both sides; left picks still in it would be appended a second time.
    selected.clear();
    LineSampling::sampleAlongLine(rightIndices, rightRecords, finder, share, keepEnds, selected);
    for (unsigned long long i : selected)
        result.push_back(points[i]);
}

} // namespace

// ---- Construction and copies --------------------------------------------------

void PointsSelection::GeometryDeleter::operator()(Polygon* polygon) const
{
    GeometryFactory::destoryGeometry(polygon);
}

// With all shares and count epsilons at zero, a new object selects nothing: no list is smaller
// than zero and a share of 0 is outside the accepted range.
PointsSelection::PointsSelection()
    : m_selectionCountEpsilon(0), m_borderSelectionCountEpsilon(0), m_insideSelectionCountEpsilon(0),
      m_distanceEpsilon(0.0), m_borderSelectionPercentage(0.0), m_insideSelectionPercentage(0.0),
      m_selectKeyPoint(false), m_topoPolygon(nullptr)
{
}

PointsSelection::~PointsSelection() = default;

// Delegating to the default constructor gives every scalar a value and leaves the face null before
// copyFrom assigns over them.
PointsSelection::PointsSelection(const PointsSelection& other) : PointsSelection()
{
    copyFrom(other);
}

PointsSelection& PointsSelection::operator=(const PointsSelection& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void PointsSelection::copyFrom(const PointsSelection& other)
{
    m_sourcePoints = other.m_sourcePoints;
    m_selectionResult = other.m_selectionResult;
    m_borderRecords = other.m_borderRecords;
    // The face is owned by one object alone, so a copy needs its own clone; sharing the pointer
    // would release it twice.
    m_polygon.reset(other.m_polygon ? other.m_polygon->clone() : nullptr);
    m_selectionCountEpsilon = other.m_selectionCountEpsilon;
    m_borderSelectionCountEpsilon = other.m_borderSelectionCountEpsilon;
    m_insideSelectionCountEpsilon = other.m_insideSelectionCountEpsilon;
    m_distanceEpsilon = other.m_distanceEpsilon;
    m_borderIndices = other.m_borderIndices;
    m_insideIndices = other.m_insideIndices;
    m_borderSelectionPercentage = other.m_borderSelectionPercentage;
    m_insideSelectionPercentage = other.m_insideSelectionPercentage;
    m_selectKeyPoint = other.m_selectKeyPoint;
    // The topology polygon is not owned: copies point to the same one, and it must outlive any key
    // point selection made through them.
    m_topoPolygon = other.m_topoPolygon;
}

void PointsSelection::reset()
{
    m_sourcePoints.clear();
    m_selectionResult.clear();
}

void PointsSelection::setTopoPolygon(const TopoPolygon* polygon)
{
    m_topoPolygon = polygon;
    // The old face is dropped before the new one is looked up, so a null polygon, or one without a
    // face, leaves no face behind rather than the previous one. The face is cloned, while the
    // topology polygon itself is only referred to.
    m_polygon.reset();
    const Polygon* face = polygon != nullptr ? polygon->getPolygon() : nullptr;
    if (face != nullptr)
        m_polygon.reset(face->clone());
}

void PointsSelection::setSourcePoints(const GeoVectorT<Point>& points)
{
    m_sourcePoints = points;
}

void PointsSelection::getSelectionResult(GeoVectorT<Point>& out) const
{
    out = m_selectionResult;
}

void PointsSelection::appendSource(unsigned long long index)
{
    // An index past the end is passed over silently, so a result can hold fewer points than the
    // index list it came from.
    if (index < m_sourcePoints.size())
        m_selectionResult.push_back(m_sourcePoints[index]);
}

// ---- Selection in the face --------------------------------------------------------

bool PointsSelection::selectPoints(int type, bool classify)
{
    // The epsilon is widened with its sign: a negative one keeps every point.
    if (static_cast<unsigned long long>(m_sourcePoints.size()) <
        static_cast<unsigned long long>(static_cast<long long>(m_selectionCountEpsilon))) {
        // With an epsilon of 10, nine points are all kept and ten are thinned. An epsilon of -1
        // widens to the largest unsigned value, which no point count reaches.
        m_selectionResult = m_sourcePoints;
        return true;
    }
    // Without classification the border and inside lists are used as they stand, and the border
    // records must already match the border indices entry for entry.
    if (classify)
        classifyPoints();

    // The border and the inside are judged separately, each against its own epsilon: at 5, four
    // border points all stay while five go through the selection. The border branch doesn't
    // return, since the inside points are still to come.
    if (static_cast<long long>(m_borderIndices.size()) < m_borderSelectionCountEpsilon) {
        for (unsigned long long index : m_borderIndices)
            appendSource(index);
    } else {
        selectBorderPoints();
    }

    if (static_cast<long long>(m_insideIndices.size()) < m_insideSelectionCountEpsilon) {
        for (unsigned long long index : m_insideIndices)
            appendSource(index);
        return true;
    }
    // Type 0 draws positions, 1 thins all inside points as one group, and 2 works by cluster. Any
    // other type adds no inside points, yet the call still returns true.
    switch (type) {
    case 0:
        selectInsidePoints1();
        break;
    case 1:
        selectInsidePoints2();
        break;
    case 2:
        selectInsidePoints();
        break;
    default:
        break;
    }
    return true;
}

void PointsSelection::classifyPoints()
{
    // Without a face there is no ring to be near, so every point counts as inside.
    const LineString* ring = m_polygon ? m_polygon->getExteriorRing() : nullptr;
    const NearSegmentFinder finder(ring);
    for (std::size_t i = 0; i < m_sourcePoints.size(); ++i) {
        BorderPointRecord record;
        if (ring != nullptr && finder.find(m_sourcePoints[i], m_distanceEpsilon, record.foot, record.segmentIndex)) {
            // Index and record are pushed as a pair because the sampling later reads them side by
            // side.
            m_borderIndices.push_back(i);
            m_borderRecords.push_back(record);
        } else {
            m_insideIndices.push_back(i);
        }
    }
}

void PointsSelection::selectBorderPoints()
{
    const double p = m_borderSelectionPercentage;
    if (!isSelectionShare(p))
        return;
    // A full share takes the whole border directly, so neither sampling nor the key point setting
    // plays a part.
    if (p == 1.0) {
        for (unsigned long long index : m_borderIndices)
            appendSource(index);
        return;
    }
    if (!m_selectKeyPoint) {
        const NearSegmentFinder finder(m_polygon ? m_polygon->getExteriorRing() : nullptr);
        IndexSet selected;
        LineSampling::sampleAlongLine(m_borderIndices, m_borderRecords, finder, p, false, selected);
        for (unsigned long long index : selected)
            appendSource(index);
        return;
    }

    const std::size_t nb = m_borderIndices.size();
    const std::size_t target = LineSampling::truncatedCount(static_cast<double>(nb) * p, nb);
    std::vector<unsigned long long> keys;
    calcKeyPoints(keys);
    // Two nodes can have the same nearest border point, so repeated keys are dropped with the
    // first kept in place. The set of seen keys is needed again below to leave the keys out of the
    // remaining points.
    std::vector<unsigned long long> unique;
    std::unordered_set<unsigned long long> seen;
    for (unsigned long long key : keys)
        if (seen.insert(key).second)
            unique.push_back(key);

    // When the keys alone exceed the quota, only keys are chosen and no other border point is
    // added. A quota of 3 with 5 keys gives a share of 0.6.
    if (target < unique.size()) {
        const double share = static_cast<double>(target) / static_cast<double>(unique.size());
        IndexSet chosen;
        LineSampling::evenShare(unique, share, chosen);
        for (unsigned long long index : chosen)
            appendSource(index);
        return;
    }

    for (unsigned long long index : unique)
        appendSource(index);
    // This return also guards the division below, whose divisor is zero when every border point is
    // a key.
    if (nb <= unique.size() || m_topoPolygon == nullptr)
        return;
    // The keys already count towards the quota: with 100 border points, a quota of 30 and 10 keys,
    // the other 90 are thinned at 20 / 90, about 0.22. The unsigned subtraction can't wrap, since
    // the quota is at least the number of keys here.
    const double rest = static_cast<double>(target - unique.size()) / static_cast<double>(nb - unique.size());
    GeoVectorT<Point> remaining;
    for (unsigned long long index : m_borderIndices)
        if (seen.count(index) == 0 && index < m_sourcePoints.size())
            remaining.push_back(m_sourcePoints[index]);
    // A point near two arcs, such as one by their shared node, could be picked for both. Taking
    // each arc's picks out of the remaining points before the next arc prevents that; of
    // coincident points, only as many go as were taken.
    for (const TopoArc* arc : m_topoPolygon->getTopoArcs()) {
        GeoVectorT<Point> taken;
        selectBorderPoints(arc, remaining, m_distanceEpsilon, rest, taken, false);
        for (const Point& point : taken)
            m_selectionResult.push_back(point);
        remaining = PointPlace::withoutPoints(remaining, taken);
    }
}

// The key points of the face are the nodes where its arcs meet; each takes
// the nearest border point within reach.
void PointsSelection::calcKeyPoints(std::vector<unsigned long long>& out) const
{
    if (m_topoPolygon == nullptr)
        return;
    typedef Algorithm::RTree<unsigned long long, double, 2, double, 8, 4> PointTree;
    PointTree tree;
    for (unsigned long long index : m_borderIndices) {
        if (index >= m_sourcePoints.size())
            continue;
        // A point is stored as a box whose two corners coincide.
        tree.insertRect(m_sourcePoints[index].getArray(), m_sourcePoints[index].getArray(), index);
    }
    // This is half the side of the search box, and no distance test follows. With an epsilon of 10
    // the box reaches 14.14 each way, so a point in its corner counts even at almost 20 from the
    // node.
    const double reach = kKeyPointReach * m_distanceEpsilon;
    std::vector<unsigned long long> found;
    for (const Algorithm::TopoNode* node : m_topoPolygon->getTopoNodes()) {
        if (node == nullptr)
            continue;
        const Point& key = node->getPoint();
        const double min[2] = {key.getX() - reach, key.getY() - reach};
        const double max[2] = {key.getX() + reach, key.getY() + reach};
        found.clear();
        tree.searchRect(min, max, found);
        bool chosen = false;
        unsigned long long nearest = 0;
        double best = 0.0;
        for (unsigned long long index : found) {
            const double d = Point::Distance(key, m_sourcePoints[index], false);
            // The flag accepts the first point found whatever its distance; after that only a
            // strictly smaller distance wins, so the first found stays on a tie.
            if (!chosen || d < best) {
                chosen = true;
                best = d;
                nearest = index;
            }
        }
        // A node with no border point in its box adds nothing, and the same index can be added for
        // several nodes, so the caller has to remove repeats.
        if (chosen)
            out.push_back(nearest);
    }
}

void PointsSelection::selectInsidePoints1()
{
    const double p = m_insideSelectionPercentage;
    if (!isSelectionShare(p))
        return;
    if (p == 1.0) {
        for (unsigned long long index : m_insideIndices)
            appendSource(index);
        return;
    }
    IndexSet positions;
    LineSampling::selectRandomPositions(m_insideIndices.size(), p, positions);
    // The positions count within the inside list, not the source points, hence the second lookup.
    for (unsigned long long position : positions)
        appendSource(m_insideIndices[position]);
}

void PointsSelection::selectInsidePoints2()
{
    const double p = m_insideSelectionPercentage;
    if (!isSelectionShare(p))
        return;
    const GeoVectorT<Point> inside = pointsAt(m_sourcePoints, m_insideIndices);
    // The simplifier takes the share to remove, so 0.25 is passed as 0.75, and a share of 1
    // becomes 0, which returns the points unchanged. The huge contour length makes the convex hull
    // the contour, whose points are never deleted. The count is therefore approximate: hull points
    // can hold it above the target, and the last pass can take it below.
    for (const Point& point : PointGroupSimplifier::simplify(inside, 1.0 - p, MathT<double>::MAX_REAL))
        m_selectionResult.push_back(point);
}

void PointsSelection::selectInsidePoints()
{
    const double p = m_insideSelectionPercentage;
    if (!isSelectionShare(p))
        return;
    const GeoVectorT<Point> inside = pointsAt(m_sourcePoints, m_insideIndices);
    PointCluster clustering;
    clustering.addPointVector(inside);
    clustering.delaunayTriangulationCluster(false);
    AlgorithmVectorT<PointCluster::Cluster> clusters;
    clustering.getClusterResult(clusters);

    for (const PointCluster::Cluster& cluster : clusters) {
        GeoVectorT<Point> points;
        // Cluster ids are positions in inside, the vector given to the clustering, and not source
        // indices.
        for (unsigned long long id : cluster)
            points.push_back(inside[id]);
        // One or two points span no area to measure, so they are kept whatever the share.
        if (points.size() <= 2) {
            for (const Point& point : points)
                m_selectionResult.push_back(point);
            continue;
        }
        const std::unique_ptr<Polygon, GeometryRelease> hull(Algorithm::GeoConvexHull::PointsConvexHull(points));
        double width = 0.0;
        std::unique_ptr<LineString, GeometryRelease> skeleton;
        if (hull) {
            GeometryWidth measure;
            measure.setSourcePolygon(hull.get());
            measure.calcPolygonWidth();
            width = measure.getPolygonWidth();
            skeleton.reset(Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine(hull.get(), true));
        }
        const double length = skeleton ? GeometryAlgorithm::cacGeometryLength(skeleton.get()) : 0.0;
        // A skeleton of 10.5 on a width of 10 is off by 0.05 and counts as compact; one of 12 is
        // off by 0.2 and is sampled along its length.
        if (skeleton && std::fabs(length / width - 1.0) < kCompactTolerance) {
            // At this contour length the hull serves as contour only if the diagonal of the
            // cluster's envelope is at most 3. Otherwise an extracted contour is used, and the
            // points it leaves out are added back, once per place.
            for (const Point& point : PointGroupSimplifier::simplify(points, 1.0 - p, kClusterContourLength))
                m_selectionResult.push_back(point);
            continue;
        }
        const NearSegmentFinder finder(skeleton.get());
        IndexList positions;
        std::vector<BorderPointRecord> records;
        for (std::size_t i = 0; i < points.size(); ++i) {
            BorderPointRecord record;
            // For a width of 4 the reach is 8. Points beyond it enter neither list and so drop out
            // of the result entirely.
            if (finder.find(points[i], kSkeletonReach * width, record.foot, record.segmentIndex)) {
                positions.push_back(i);
                records.push_back(record);
            }
        }
        IndexSet chosen;
        LineSampling::sampleAlongLine(positions, records, finder, p, false, chosen);
        // The chosen positions refer to this cluster's own points, because that is what was pushed
        // above.
        for (unsigned long long position : chosen)
            m_selectionResult.push_back(points[position]);
    }
}

// ---- Around one arc -------------------------------------------------------------------

void PointsSelection::selectBorderPoints(const TopoArc* arc, const GeoVectorT<Point>& points,
                                         double distanceEpsilon, double selectionPercentage,
                                         GeoVectorT<Point>& result, bool keepEnds)
{
    if (points.empty())
        return;
    const NearSegmentFinder finder(arc != nullptr ? arc->getLineString() : nullptr);
    selectNearPoints(finder, points, distanceEpsilon, selectionPercentage, result, keepEnds);
}

void PointsSelection::selectInsidePoints(const TopoArc*, const GeoVectorT<Point>& points,
                                         double selectionPercentage, GeoVectorT<Point>& result, int insideMode)
{
    // Mode 0 draws positions and mode 1 thins by group; any other mode appends nothing.
    if (insideMode == 0) {
        if (!(selectionPercentage > 0.0))
            return;
        IndexSet positions;
        LineSampling::selectRandomPositions(points.size(), selectionPercentage, positions);
        for (unsigned long long position : positions)
            result.push_back(points[position]);
    } else if (insideMode == 1) {
        // No range check is needed in this mode: a share of 1 or more gives a removal ratio of 0
        // or less, which returns all points, and a share of 0 or less gives a ratio of at least 1,
        // which returns none.
        for (const Point& point : PointGroupSimplifier::simplify(points, 1.0 - selectionPercentage,
                                                                 MathT<double>::MAX_REAL))
            result.push_back(point);
    }
}

void PointsSelection::selectPoints(const TopoArc* arc, const GeoVectorT<Point>& points, double distanceEpsilon,
                                   double selectionPercentage, GeoVectorT<Point>& result, int insideMode,
                                   bool keepEnds)
{
    const NearSegmentFinder finder(arc != nullptr ? arc->getLineString() : nullptr);
    GeoVectorT<Point> border;
    GeoVectorT<Point> inside;
    // The foot and segment found here serve only to split the points; selectNearPoints finds them
    // again when it builds its records.
    for (const Point& point : points) {
        Point foot;
        int segment = 0;
        if (finder.find(point, distanceEpsilon, foot, segment))
            border.push_back(point);
        else
            inside.push_back(point);
    }
    if (!border.empty())
        selectNearPoints(finder, border, distanceEpsilon, selectionPercentage, result, keepEnds);
    // The share applies to the inside points on their own, as it does to each side of the line,
    // and their picks follow the border picks in the result.
    selectInsidePoints(arc, inside, selectionPercentage, result, insideMode);
}

} // namespace CartoKernel
} // namespace Vel
