// The direction groups of a block: strokes joined by direction and interval
// distance, the nearest neighbour on each side, and the grouping variants
// by touching buffers and by main direction.

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include <CartoKernel/line/LineStringDistance.h>

#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Geometries::Envelope;
using Geometries::LineSegment;
using Geometries::Point;

namespace {

// Square corners and butt ends: the buffer of an open line stops at its
// ends instead of reaching round them.
const int kDirSquareJoin = 0;
const int kDirButtEnds = 2;

Point segmentMiddle(const LineSegment& segment)
{
    return GeometryAlgorithm::cacPointOnLine(segment.getStart(), segment.getEnd(), 0.5);
}

void searchBox(Algorithm::RTree<std::uint64_t>& tree, const Envelope& box, std::vector<std::uint64_t>& found)
{
    const double low[2] = {box.getMinX(), box.getMinY()};
    const double high[2] = {box.getMaxX(), box.getMaxY()};
    tree.searchRect(low, high, found);
}

void insertBox(Algorithm::RTree<std::uint64_t>& tree, const Envelope& box, std::uint64_t id)
{
    const double low[2] = {box.getMinX(), box.getMinY()};
    const double high[2] = {box.getMaxX(), box.getMaxY()};
    tree.insertRect(low, high, id);
}

void releaseGeometries(Geometries::GeoVectorT<Geometries::Geometry*>& geometries)
{
    for (Geometries::Geometry* g : geometries)
        Geometries::GeometryFactory::destoryGeometry(g);
    geometries.clear();
}

// A candidate of sortArcByDistance: its distance, or none found within the
// search radius.
struct DirCandidate {
    std::uint64_t stroke;
    double distance;
    bool measured;
};

// Measured candidates first, nearest first; equal distances by stroke
// number, so that the order does not follow the index's.
bool dirCandidateBefore(const DirCandidate& a, const DirCandidate& b)
{
    if (a.measured != b.measured)
        return a.measured;
    if (a.measured && a.distance != b.distance)
        return a.distance < b.distance;
    return a.stroke < b.stroke;
}

} // namespace

// ---- Direction and interval distance ---------------------------------------------------

void PolylineDirGroup::groupByDirectionAndInterValDis(const StrokeList& strokes, GroupList& groups, double hitRatio)
{
    m_strokeIndex.removeAll();
    {
        std::vector<Algorithm::RTreeRect> boxes;
        boxes.reserve(strokes.size());
        for (std::uint64_t stroke : strokes) {
            const Envelope box = m_strokes[stroke]->getEnvelope();
            boxes.push_back(Algorithm::RTreeRect{{box.getMinX(), box.getMinY()}, {box.getMaxX(), box.getMaxY()}});
        }
        // Packed at once: the neighbour sets do not depend on the order a
        // search lists the strokes in.
        m_strokeIndex.bulkLoad(boxes, strokes);
    }
    const double farDistance = std::max(m_interValDis, m_interValMaxDis);
    double nearDistance = std::min(m_interValDis, m_interValMaxDis);
    if (nearDistance <= 0.0)
        nearDistance = farDistance;

    IndexRelations relations;
    for (std::uint64_t stroke : strokes) {
        IndexSet& neighbours = relations[stroke];
        strokeNeighbours(stroke, farDistance, nearDistance, hitRatio, neighbours);
        neighbours.insert(stroke);
    }
    IndexSetGroups merged;
    mergeIndexSetGroups(relations, merged);
    for (const IndexSet& group : merged)
        groups.push_back(StrokeList(group.begin(), group.end()));
}

void PolylineDirGroup::strokeNeighbours(std::uint64_t stroke, double farDistance, double nearDistance,
                                        double hitRatio, IndexSet& neighbours)
{
    const TopoArc* arc = m_strokes[stroke];
    const Geometries::LineString* line = arc->getLineString();
    if (line == nullptr)
        return;
    m_polygonSetOperator->clear();
    m_polygonSetOperator->addGeometry(line, Algorithm::PolygonSetOperator::Subject, 0);
    Geometries::GeoVectorT<Geometries::Geometry*> buffers =
        m_polygonSetOperator->offsetGeometry(farDistance, kDirSquareJoin, kDirButtEnds, false);
    if (buffers.empty())
        return;

    StrokeList found;
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(buffers[0]);
    if (prepared != nullptr) {
        StrokeList listed;
        searchBox(m_strokeIndex, buffers[0]->getEnvelope(), listed);
        for (std::uint64_t other : listed) {
            const TopoArc* otherArc = m_strokes[other];
            if (otherArc == arc || otherArc->getLineString() == nullptr)
                continue;
            if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, otherArc->getLineString()))
                found.push_back(other);
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    releaseGeometries(buffers);

    const double angle = m_strokeAngles[stroke];
    auto bothCover = [&](std::uint64_t other) {
        double r1 = 0.0;
        double r2 = 0.0;
        cacSegmentsOverlapRatio(m_delegateLineSegments[stroke], m_delegateLineSegments[other], r1, r2);
        return r1 > hitRatio && r2 > hitRatio;
    };
    if (nearDistance > 0.0) {
        if (hitRatio > 0.0)
            found.erase(std::remove_if(found.begin(), found.end(),
                                       [&](std::uint64_t other) { return !bothCover(other); }),
                        found.end());
        sortArcByDistance(stroke, found);
        for (std::uint64_t other : found)
            if (isSameDirection(angle, m_strokeAngles[other], m_angleDiffEpsilon))
                neighbours.insert(other);
        return;
    }
    for (std::uint64_t other : found) {
        if (!isSameDirection(angle, m_strokeAngles[other], m_angleDiffEpsilon))
            continue;
        if (hitRatio > 0.0 && !bothCover(other))
            continue;
        neighbours.insert(other);
    }
}

void PolylineDirGroup::sortArcByDistance(std::uint64_t stroke, StrokeList& candidates) const
{
    if (candidates.size() < 2)
        return;
    Geometries::LineString* line = m_strokes[stroke]->getLineString();
    CartoKernel::LineStringDistance distance;
    distance.addLine(line);
    for (std::uint64_t other : candidates)
        distance.addLine(m_strokes[other]->getLineString());

    const double angle = m_strokeAngles[stroke];
    std::vector<DirCandidate> measured;
    measured.reserve(candidates.size());
    for (std::uint64_t other : candidates) {
        Geometries::LineString* otherLine = m_strokes[other]->getLineString();
        double d = distance.calcMinDis(line, otherLine, nullptr, nullptr, m_interValDis);
        // The measure gives no distance as soon as each line has a vertex
        // beyond interValDis from the other: for strokes side by side that
        // overlap only in part as well as for one that a wider
        // interValMaxDis found. Measured without the bound, the first keeps
        // its place by distance and the second, farther than interValDis,
        // sorts after every stroke within it instead of passing for the
        // nearest.
        if (d < 0.0)
            d = distance.calcMinDis(line, otherLine, nullptr, nullptr, -1.0);
        if (d == 0.0) {
            // Lines that meet: a crossing line is no neighbour, one that
            // goes on from it is as near as its middle.
            if (!isSameDirection(m_strokeAngles[other], angle, m_angleDiffEpsilon))
                continue;
            const Point middle = segmentMiddle(m_delegateLineSegments[other]);
            Point nearest;
            if (CartoKernel::LineStringDistance::cacNearestPoint(middle, line, nearest, false))
                d = Point::Distance(middle, nearest, true);
        }
        measured.push_back(DirCandidate{other, d, !(d < 0.0)});
    }

    candidates.clear();
    if (measured.empty())
        return;
    if (measured.size() == 1) {
        candidates.push_back(measured[0].stroke);
        return;
    }
    std::sort(measured.begin(), measured.end(), dirCandidateBefore);
    candidates.push_back(measured[0].stroke);
    const LineSegment& own = m_delegateLineSegments[stroke];
    auto sideOf = [&](std::uint64_t other) {
        return GeometryAlgorithm::cacLeftRightOn(own.getStart(), own.getEnd(),
                                                 segmentMiddle(m_delegateLineSegments[other]),
                                                 GeometryAlgorithm::GeoALG_ZERO);
    };
    const int firstSide = sideOf(measured[0].stroke);
    // 1 left, 2 right; 0 and 3 lie on the stroke's line, which has no
    // other side.
    if (firstSide == 0 || firstSide == 3) {
        for (std::size_t i = 1; i < measured.size(); ++i)
            candidates.push_back(measured[i].stroke);
        return;
    }
    for (std::size_t i = 1; i < measured.size(); ++i) {
        if (sideOf(measured[i].stroke) != firstSide) {
            candidates.push_back(measured[i].stroke);
            return;
        }
    }
}

// ---- The other groupings -------------------------------------------------------------------

double PolylineDirGroup::calcAverageAngle(const StrokeList& strokes) const
{
    const double pi = Mathematics::MathT<double>::PI;
    std::vector<double> lines;
    lines.reserve(strokes.size());
    for (std::uint64_t stroke : strokes) {
        const double angle = m_strokeAngles[stroke];
        lines.push_back(angle >= pi ? angle - pi : angle);
    }
    if (lines.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // Lines either side of the flat direction lie near 0 and near pi: next
    // to the first line they average to the flat direction, not to upright.
    alignLineAngles(lines, lines.front());
    double sum = 0.0;
    for (double angle : lines)
        sum += angle;
    double mean = sum / static_cast<double>(lines.size());
    if (mean < 0.0)
        mean += pi;
    else if (mean >= pi)
        mean -= pi;
    return mean;
}

void PolylineDirGroup::groupByInterValDis(const GroupList& in, GroupList& out) const
{
    for (const StrokeList& group : in) {
        StrokeTree tree;
        std::vector<Envelope> boxes;
        boxes.reserve(group.size());
        for (std::uint64_t stroke : group) {
            Envelope box = m_strokes[stroke]->getEnvelope();
            box.expandBy(m_interValDis);
            insertBox(tree, box, stroke);
            boxes.push_back(box);
        }
        IndexRelations relations;
        StrokeList found;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const std::uint64_t stroke = group[i];
            IndexSet& reached = relations[stroke];
            reached.insert(stroke);
            Geometries::Geometry* buffer = GeosBridge::GeometryAlgo::buffer(m_strokes[stroke]->getLineString(),
                                                                            m_interValDis);
            GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(buffer);
            Geometries::GeometryFactory::destoryGeometry(buffer);
            if (prepared == nullptr)
                continue;
            found.clear();
            searchBox(tree, boxes[i], found);
            for (std::uint64_t other : found)
                if (other != stroke &&
                    GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, m_strokes[other]->getLineString()))
                    reached.insert(other);
            GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        }
        IndexSetGroups merged;
        mergeIndexSetGroups(relations, merged);
        for (const IndexSet& cluster : merged)
            out.push_back(StrokeList(cluster.begin(), cluster.end()));
    }
}

void PolylineDirGroup::groupByDirection2(const StrokeList& strokes, GroupList& groups) const
{
    std::vector<double> mainAngles;
    mainAngles.reserve(groups.size());
    for (const StrokeList& group : groups) {
        StrokeList longest = group;
        std::sort(longest.begin(), longest.end(), [this](std::uint64_t a, std::uint64_t b) {
            if (m_strokeLengths[a] != m_strokeLengths[b])
                return m_strokeLengths[a] > m_strokeLengths[b];
            return a < b;
        });
        longest.resize(longest.size() / 2);
        mainAngles.push_back(calcAverageAngle(longest));
    }
    for (std::uint64_t stroke : strokes) {
        // A group of one stroke has no longer half and so no direction: it
        // is never the nearest.
        std::size_t nearest = groups.size();
        double nearestGap = 0.0;
        for (std::size_t g = 0; g < mainAngles.size(); ++g) {
            const double gap = calcAngleDiff(mainAngles[g], m_strokeAngles[stroke]);
            if (std::isnan(gap))
                continue;
            if (nearest == groups.size() || gap < nearestGap) {
                nearest = g;
                nearestGap = gap;
            }
        }
        if (nearest < groups.size())
            groups[nearest].push_back(stroke);
    }
}

} // namespace RefineKernel
} // namespace Vel
