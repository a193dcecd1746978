// Roads cut where they run between buildings.

#include <RefineKernel/RoadAdjust/RoadBuildingAdjust.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using CartoKernel::GeometryUtilBufferNormalize;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using GeosBridge::GeometryAlgo;
using GeosBridge::GeometryPreparedAlgo;

namespace {

// Owns the geometries that the buffer, merge and overlay calls hand back, so that each early
// return below frees them.
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> RoadAdjustOwned;

// The identifier, layer and name of the arcs of the joining topology.
constexpr int kRoadJoinArcTag = -1;
constexpr std::uint64_t kRoadJoinArcAttribute = 0;

// The least distance between two envelopes; 0 when they meet.
double envelopeGapOfPiece(const Envelope& a, const Envelope& b)
{
    // Of the two differences one at most is positive, and with overlapping spans neither is, which
    // leaves 0. Spans 0 to 10 and 13 to 20 give 3; with a gap of 4 in y the result is 5.
    const double dx = std::max({0.0, b.getMinX() - a.getMaxX(), a.getMinX() - b.getMaxX()});
    const double dy = std::max({0.0, b.getMinY() - a.getMaxY(), a.getMinY() - b.getMaxY()});
    return std::hypot(dx, dy);
}

// Twice the signed area of triangle a, b, p: positive with p left of the direction a to b,
// negative right of it, 0 on its line. For a (0,0), b (10,0) and p (3,2) it is 20.
double pieceCross(const Point& a, const Point& b, const Point& p)
{
    return (b.getX() - a.getX()) * (p.getY() - a.getY()) - (p.getX() - a.getX()) * (b.getY() - a.getY());
}

// Whether the closed segments ab and cd share a point.
bool pieceSegmentsMeet(const Point& a, const Point& b, const Point& c, const Point& d)
{
    const double c1 = pieceCross(a, b, c);
    const double c2 = pieceCross(a, b, d);
    const double c3 = pieceCross(c, d, a);
    const double c4 = pieceCross(c, d, b);
    // Strictly opposite signs both ways mean a proper crossing. Touching ends and collinear
    // overlaps give a zero and are left to the tests below.
    if (((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0)) && ((c3 > 0 && c4 < 0) || (c3 < 0 && c4 > 0)))
        return true;
    const auto within = [](const Point& p, const Point& q, const Point& r) {
        return std::min(p.getX(), q.getX()) <= r.getX() && r.getX() <= std::max(p.getX(), q.getX()) &&
               std::min(p.getY(), q.getY()) <= r.getY() && r.getY() <= std::max(p.getY(), q.getY());
    };
    // A zero only puts the point on the endless line, so the box test must confirm that it lies
    // within the segment. The zeros are compared exactly, without a tolerance.
    return (c1 == 0 && within(a, b, c)) || (c2 == 0 && within(a, b, d)) || (c3 == 0 && within(c, d, a)) ||
           (c4 == 0 && within(c, d, b));
}

// The point of segment ab nearest to p.
Point nearestOnPieceSegment(const Point& a, const Point& b, const Point& p)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double squared = dx * dx + dy * dy;
    // A segment of zero length has no direction to project on and would divide by zero below; its
    // one point is the answer.
    if (!(squared > 0))
        return a;
    double t = ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / squared;
    // Clamping keeps the foot on the segment. For a (0,0), b (10,0) and p (13,4) the raw value 1.3
    // becomes 1 and the answer is b. The ends are returned as stored, free of rounding.
    t = std::max(0.0, std::min(1.0, t));
    if (t == 0)
        return a;
    if (t == 1)
        return b;
    return Point(a.getX() + t * dx, a.getY() + t * dy);
}

double pieceSquaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// The shortcut of the prepared predicate walks every pair of segments of
// the two polygons; past this many pairs for all the candidates of a road
// one prepared form of its buffer, which indexes its segments, answers
// sooner.
constexpr double kSegmentPairsBeforePreparing = 20000;

// Counts the vertices of all rings for the cost estimate in getIntersectBuildingIndices. Another
// geometry type counts 0, so it never pushes the estimate over the limit; the count decides only
// which test runs first.
std::size_t polygonVertexCount(const Geometry* geometry)
{
    if (geometry->getGeometryType() != Geometries::GeometryType_Polygon)
        return 0;
    const auto* polygon = static_cast<const Polygon*>(geometry);
    std::size_t count = polygon->getExteriorRing() == nullptr ? 0 : polygon->getExteriorRing()->getPointsCount();
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        count += polygon->getInteriorRing(i)->getPointsCount();
    return count;
}

// The line members of an overlay result: a line touching the zone at a
// point comes back with that point in a collection beside its lines.
void collectZoneLines(const Geometry* geometry, Geometries::GeoVectorT<const Geometry*>& lines)
{
    if (geometry != nullptr)
        Algorithm::GeometryUtil::getPureGeometry(geometry, Geometries::GeometryType_LineString, lines);
}

} // namespace

// The builder comes from its own create function, so the owning pointer has to give it back
// through the matching destroy instead of a plain delete.
void RoadBuildingAdjust::BufferBuilderRelease::operator()(GeometryUtilBufferNormalize* builder) const
{
    GeometryUtilBufferNormalize::destroy(builder);
}

RoadBuildingAdjust::RoadBuildingAdjust() : m_bufferBuilder(GeometryUtilBufferNormalize::create()) {}

RoadBuildingAdjust::~RoadBuildingAdjust()
{
    reset();
}

RoadBuildingAdjust* RoadBuildingAdjust::create()
{
    return new RoadBuildingAdjust();
}

void RoadBuildingAdjust::destroy(RoadBuildingAdjust*& object)
{
    delete object;
    object = nullptr;
}

// Stores a clone, so the caller keeps its own road. A null takes no position: after A, null and B,
// road B has index 1, and the result indices count in that way.
void RoadBuildingAdjust::addRoad(const LineString* road)
{
    if (road != nullptr)
        m_roads.push_back(road->clone());
}

void RoadBuildingAdjust::addRoad(const LineString* road, double distance)
{
    if (road == nullptr)
        return;
    m_roads.push_back(road->clone());
    // Pushed only together with a road, which keeps the two lists parallel as long as every road
    // is added through this overload.
    m_roadBufferDistances.push_back(distance);
}

void RoadBuildingAdjust::addBuilding(const Polygon* building)
{
    if (building != nullptr)
        m_buildings.push_back(building->clone());
}

// Frees the cloned input and the results, then empties the lists, so that a later call, such as
// the destructor's, does not free the same pointers again. The buffer and filter distances stay as
// they are set.
void RoadBuildingAdjust::reset()
{
    for (LineString* road : m_roads)
        GeometryFactory::destoryGeometry(road);
    for (Polygon* building : m_buildings)
        GeometryFactory::destoryGeometry(building);
    for (Geometry* result : m_resultRoads)
        GeometryFactory::destoryGeometry(result);
    m_roads.clear();
    m_roadBufferDistances.clear();
    m_buildings.clear();
    m_resultRoads.clear();
    m_resultRoadIndices.clear();
    m_buildingIndex.removeAll();
}

void RoadBuildingAdjust::indexBuildings()
{
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<std::uint64_t> ids;
    rects.reserve(m_buildings.size());
    ids.reserve(m_buildings.size());
    for (std::uint64_t i = 0; i < m_buildings.size(); ++i) {
        const Envelope envelope = m_buildings[i]->getEnvelope();
        // An empty envelope has its minimum above its maximum and can meet nothing. The id stored
        // is the building's position in m_buildings, not in rects: with the middle one of three
        // skipped, the ids are 0 and 2.
        if (envelope.getMinX() > envelope.getMaxX())
            continue;
        Algorithm::RTreeRect rect;
        rect.m_min[0] = envelope.getMinX();
        rect.m_min[1] = envelope.getMinY();
        rect.m_max[0] = envelope.getMaxX();
        rect.m_max[1] = envelope.getMaxY();
        rects.push_back(rect);
        ids.push_back(i);
    }
    m_buildingIndex.bulkLoad(rects, ids);
}

// The index has to be built before the first road, since processOneRoad finds its buildings
// through it. Each road is then cut on its own and handed to appendResult, which filters by length
// and records the road's position.
void RoadBuildingAdjust::process()
{
    indexBuildings();
    // The roads' own distances are used only when every road has one, because they are matched by
    // position. With three roads of which one was added with a distance, all three use
    // m_bufferDis.
    const bool ownDistances = !m_roadBufferDistances.empty() && m_roadBufferDistances.size() == m_roads.size();
    for (std::uint64_t i = 0; i < m_roads.size(); ++i)
        appendResult(processOneRoad(m_roads[i], ownDistances ? m_roadBufferDistances[i] : m_bufferDis), i);
}

// A line at least the filter distance long is kept whole; of a multi-line
// only the parts longer than it.
void RoadBuildingAdjust::appendResult(Geometry* adjusted, std::uint64_t index)
{
    // Takes ownership at once, so that a result which is too short or of another type is freed on
    // return.
    RoadAdjustOwned owned(adjusted);
    if (!owned)
        return;
    Geometry* result = nullptr;
    if (owned->getGeometryType() == Geometries::GeometryType_LineString) {
        // The two limits differ at equality: with a filter distance of 50, a single line of
        // exactly 50 is kept, while a part of 50 in a multi-line is dropped.
        if (static_cast<const LineString*>(owned.get())->getLength() >= m_filterDistance)
            result = owned.release();
    } else if (owned->getGeometryType() == Geometries::GeometryType_MultiLineString) {
        const auto* parts = static_cast<const Geometries::MultiLineString*>(owned.get());
        Geometries::GeoVectorT<LineString*> kept;
        for (std::uint64_t i = 0; i < parts->getCount(); ++i) {
            const LineString* part = parts->getLineString(i);
            // The part is cloned because the multi-line it belongs to is freed when this method
            // returns.
            if (part != nullptr && part->getLength() > m_filterDistance)
                kept.push_back(part->clone());
        }
        if (kept.size() == 1)
            result = kept.front();
        else if (kept.size() > 1)
            result = GeometryFactory::createMultiLineString(kept, true);
    }
    if (result == nullptr)
        return;
    // The two lists grow together, and a dropped road leaves a gap in the indices: if road 1 of 0,
    // 1 and 2 has no result, they read 0, 2.
    m_resultRoads.push_back(result);
    m_resultRoadIndices.push_back(index);
}

// Splits the road into stretches outside and inside the zone near buildings, drops the inside
// stretches that have buildings on differing sides, and joins the rest again. The caller owns the
// returned geometry; null means that nothing of the road is left.
Geometry* RoadBuildingAdjust::processOneRoad(const LineString* road, double distance)
{
    m_bufferBuilder->setGeographic(true);
    RoadAdjustOwned roadBuffer(m_bufferBuilder->getBuffer(road, distance));
    BuildingIndexSet near;
    if (roadBuffer)
        getIntersectBuildingIndices(roadBuffer.get(), near);
    // Also reached when no buffer could be made: the road then comes back uncut.
    if (near.empty())
        return road->clone();

    RoadAdjustOwned zone;
    {
        // The building buffers are needed only for the merge and are freed right after it. As the
        // road lies within its own buffer, the zone covers those stretches of it that are about
        // within the distance of a near building.
        Geometries::GeoVectorT<Geometry*> buffers;
        for (const std::uint64_t i : near)
            if (Geometry* buffer = m_bufferBuilder->getBuffer(m_buildings[i], distance))
                buffers.push_back(buffer);
        const RoadAdjustOwned united(CartoKernel::PolygonMerge::mergePolygons(buffers));
        for (Geometry* buffer : buffers)
            GeometryFactory::destoryGeometry(buffer);
        if (united)
            zone.reset(GeometryAlgo::intersection(roadBuffer.get(), united.get()));
    }
    roadBuffer.reset();

    // Without a zone the difference is the whole road.
    const RoadAdjustOwned outside(GeometryAlgo::difference(road, zone.get()));
    // Without a zone there are no inside pieces, so the method ends at the return of the outside
    // part, which is then the whole road.
    const RoadAdjustOwned inside(zone ? GeometryAlgo::intersection(road, zone.get()) : nullptr);
    Geometries::GeoVectorT<const Geometry*> pieces;
    collectZoneLines(inside.get(), pieces);
    Geometries::GeoVectorT<LineString*> keptPieces;
    for (const Geometry* piece : pieces) {
        const auto* line = static_cast<const LineString*>(piece);
        // The near set belongs to the whole road, so the distance is passed on to leave out
        // buildings far from this piece. A piece that fails the test is simply not collected, and
        // that makes the cut.
        if (filterCheckSameSide(line, near, distance))
            keptPieces.push_back(line->clone());
    }
    // The owner is const and cannot release its geometry, hence the clone.
    if (keptPieces.empty())
        return outside ? outside->clone() : nullptr;

    // The kept pieces meet the outside lines at the very points where both
    // overlays cut the road; joined there they give the road back whole.
    const RoadAdjustOwned kept(GeometryFactory::createMultiLineString(keptPieces, true));
    // Joining comes before the length filter of appendResult, so a stretch is measured with its
    // neighbours: with a filter distance of 50, an outside line of 40 and a kept piece of 20 pass
    // as one line of 60, though each alone would be dropped.
    Algorithm::Topology joined;
    joined.addGeometry(outside.get(), kRoadJoinArcTag, kRoadJoinArcTag, kRoadJoinArcAttribute, kRoadJoinArcTag);
    joined.addGeometry(kept.get(), kRoadJoinArcTag, kRoadJoinArcTag, kRoadJoinArcAttribute, kRoadJoinArcTag);
    joined.dealPsudoNode();
    Geometries::GeoVectorT<LineString*> lines;
    for (const Algorithm::TopoArc* arc : joined.getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            lines.push_back(arc->getLineString()->clone());
    if (lines.empty())
        return nullptr;
    // A single line is returned as such and not as a multi-line of one, since appendResult treats
    // the two types differently.
    if (lines.size() == 1)
        return lines.front();
    return GeometryFactory::createMultiLineString(lines, true);
}

// Adds to the set the buildings that really meet the geometry: the tree narrows them down by
// envelope, then an exact test decides. Indices already in the set are kept and not tested again.
void RoadBuildingAdjust::getIntersectBuildingIndices(const Geometry* geometry, BuildingIndexSet& indices) const
{
    if (geometry == nullptr)
        return;
    const Envelope envelope = geometry->getEnvelope();
    if (envelope.getMinX() > envelope.getMaxX())
        return;
    const double low[2] = {envelope.getMinX(), envelope.getMinY()};
    const double high[2] = {envelope.getMaxX(), envelope.getMaxY()};
    std::vector<std::uint64_t> candidates;
    m_buildingIndex.searchRect(low, high, candidates);
    // Fixes the order of the tests to that in which the buildings were added, whatever order the
    // tree search gives.
    std::sort(candidates.begin(), candidates.end());
    double pairs = 0;
    const double ownVertices = static_cast<double>(polygonVertexCount(geometry));
    for (const std::uint64_t i : candidates)
        pairs += ownVertices * static_cast<double>(polygonVertexCount(m_buildings[i]));
    // A buffer of 200 vertices against 30 buildings of 5 makes 30000 pairs, so the prepared form
    // is used from the start; against 10 such buildings it is 10000 and the plain test goes first.
    const bool prepareFirst = pairs > kSegmentPairsBeforePreparing;
    GeosBridge::PreparedGeometry* prepared = nullptr;
    for (const std::uint64_t i : candidates) {
        if (indices.count(i) != 0)
            continue;
        // The prepared predicate's answer, read off the plain polygons when
        // it can be; the prepared form is made only for the others.
        int meets = prepareFirst ? -1 : GeometryPreparedAlgo::polygonsIntersect(geometry, m_buildings[i]);
        // A negative value means no answer yet, either because the plain test was skipped or
        // because it could not decide. The prepared form is made at the first such building and
        // reused for the rest.
        if (meets < 0) {
            if (prepared == nullptr)
                prepared = GeometryPreparedAlgo::create(geometry);
            meets = GeometryPreparedAlgo::preparedintersects(prepared, m_buildings[i]) ? 1 : 0;
        }
        if (meets == 1)
            indices.insert(i);
    }
    GeometryPreparedAlgo::destroy(prepared);
}

bool RoadBuildingAdjust::filterCheckSameSide(const LineString* piece, const BuildingIndexSet& indices,
                                             double distance) const
{
    return sameSide(piece, indices, true, distance);
}

// Unlike filterCheckSameSide, this lets every listed building count however far away it is; the
// distance of 0 is not read.
bool RoadBuildingAdjust::checkSameSide(const LineString* piece, const BuildingIndexSet& indices) const
{
    return sameSide(piece, indices, false, 0);
}

// Compares a side code per building and stops at the first that differs from the one before. Codes
// 1 and 1 give true, 1 and 2 false, and so do 3 (the building's ring meets the piece) and 1. With
// no building near enough nothing disagrees, so the answer is true.
bool RoadBuildingAdjust::sameSide(const LineString* piece, const BuildingIndexSet& indices, bool nearOnly,
                                  double distance) const
{
    if (indices.empty())
        return true;
    const Envelope pieceEnvelope = piece->getEnvelope();
    bool sided = false;
    int side = 0;
    for (const std::uint64_t i : indices) {
        const Polygon* building = m_buildings[i];
        // The envelope gap is never more than the true distance, so this skips the costly walk
        // over the ring without losing a near building. A building at exactly the distance does
        // not count as near.
        if (nearOnly && !(distance > envelopeGapOfPiece(pieceEnvelope, building->getEnvelope())))
            continue;
        const RingNearest nearest = cacNearestRingPoints(piece, building);
        if (nearOnly && !(distance > nearest.distance))
            continue;
        const int buildingSide = cacBuildingSide(piece, nearest);
        if (sided && buildingSide != side)
            return false;
        sided = true;
        side = buildingSide;
    }
    return true;
}

// Tries every segment of the piece against every segment of the exterior ring; holes play no part.
// The result names the nearest piece segment and the ring point nearest to it, from which
// cacBuildingSide tells the side. Without a ring or a segment the distance stays infinite.
RoadBuildingAdjust::RingNearest RoadBuildingAdjust::cacNearestRingPoints(const LineString* piece,
                                                                         const Polygon* building)
{
    RingNearest nearest;
    nearest.distance = std::numeric_limits<double>::infinity();
    const LineString* ring = building->getExteriorRing();
    if (piece == nullptr || ring == nullptr)
        return nearest;
    double best = nearest.distance;
    const std::size_t pieceCount = piece->getPointsCount();
    const std::size_t ringCount = ring->getPointsCount();
    // Written as i + 1 < count because the counts are unsigned: count - 1 would wrap round for an
    // empty line.
    for (std::size_t i = 0; i + 1 < pieceCount; ++i) {
        const Point& a = piece->getPoint(i);
        const Point& b = piece->getPoint(i + 1);
        for (std::size_t j = 0; j + 1 < ringCount; ++j) {
            const Point& c = ring->getPoint(j);
            const Point& d = ring->getPoint(j + 1);
            // Nothing can be nearer than a meeting, so the search ends. No ring point is set here,
            // which is why cacBuildingSide looks at meets first.
            if (pieceSegmentsMeet(a, b, c, d)) {
                nearest.distance = 0;
                nearest.segment = i;
                nearest.meets = true;
                return nearest;
            }
            // The ring's corners against the piece's segment, then the
            // piece's ends against the ring's segment.
            const Point fromA = nearestOnPieceSegment(c, d, a);
            const Point fromB = nearestOnPieceSegment(c, d, b);
            const Point* candidates[2] = {&c, &d};
            for (const Point* q : candidates) {
                const double squared = pieceSquaredDistance(*q, nearestOnPieceSegment(a, b, *q));
                // Squared distances order the same way and spare a root per pair. The strict
                // comparison keeps the first of equals: when a corner is nearest to a vertex
                // shared by two piece segments, the earlier segment decides the side.
                if (squared < best) {
                    best = squared;
                    nearest.segment = i;
                    nearest.ringPoint = *q;
                }
            }
            // Here the ring point may lie between two corners. For a wall from (0,5) to (100,5)
            // and a piece from (40,0) to (60,0), the corners are over 40 away, but the piece's end
            // finds (40,5) at distance 5.
            for (const auto& pair : {std::make_pair(&a, &fromA), std::make_pair(&b, &fromB)}) {
                const double squared = pieceSquaredDistance(*pair.first, *pair.second);
                if (squared < best) {
                    best = squared;
                    nearest.segment = i;
                    nearest.ringPoint = *pair.second;
                }
            }
        }
    }
    nearest.distance = std::sqrt(best);
    return nearest;
}

// Judges the side by the nearest segment alone, as the ends of a bent piece may point elsewhere.
// For a segment from (0,0) to (10,0), ring points (4,3) and (6,-3) lie on opposite sides, so
// sameSide fails and the piece is cut out.
int RoadBuildingAdjust::cacBuildingSide(const LineString* piece, const RingNearest& nearest)
{
    if (nearest.meets)
        return 3;
    // Guards the read of the segment's second point when the piece has too few points to form that
    // segment.
    if (nearest.segment + 1 >= piece->getPointsCount())
        return 0;
    return GeometryAlgorithm::cacLeftRightOn(piece->getPoint(nearest.segment), piece->getPoint(nearest.segment + 1),
                                             nearest.ringPoint, GeometryAlgorithm::GeoALG_ZERO);
}

} // namespace RefineKernel
} // namespace Vel
