/*
 * Closes gaps in the source contours by drawing new pieces between nested rings of the constraint
 * layer. resiveByRings picks candidate rings, splits each into an outer ring and the rings
 * directly inside it, and groups the dangling source lines between them by height.
 * resiveContourLine2 assigns each free end to its two nearest rings, and resiveProcess joins
 * neighbouring ends with a piece interpolated between those rings. keepPiece drops pieces that hit
 * existing lines before the rest go to m_output1. Positions on a ring are segment indices, so they
 * have to be looked up again after a vertex is inserted.
 */
#include <RefineOps/Contour/ContourLineResiver.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;
using GeosBridge::GeometryPreparedAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;
using PointList = Geometries::GeoVectorT<Point>;

namespace {

// Points are located on a ring within this distance.
constexpr double kRingLocateTolerance = 1e-4;
// An end piece grows by this many vertices until its ends lie this far
// apart.
constexpr std::size_t kEndPieceVertices = 10;
constexpr std::size_t kEndPieceStep = 5;
constexpr double kEndPieceSpan = 20.0;
// A ring piece this long or longer is not compared by its Frechet distance.
constexpr std::size_t kRingPieceLimit = 30;
// Overwrites the nearest ring's distance so that a second search for the minimum finds the next
// nearest ring; real distances have to stay below it.
constexpr double kRingNoDistance = 2147483647.0;
// Pieces are shortened by this much at both ends before they are tested
// against the existing lines.
constexpr double kPieceShrink = 0.01;

struct RingGeometryDeleter {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
using RingGeometryPtr = std::unique_ptr<Geometry, RingGeometryDeleter>;

double ringDistance(const Point& a, const Point& b)
{
    return Point::Distance(a, b, true);
}

const LineString* ringClosedLineOf(const Feature* feature)
{
    const Geometry* g = feature != nullptr ? feature->GetGeometry() : nullptr;
    if (g == nullptr || g->getGeometryType() != Geometries::GeometryType_LineString)
        return nullptr;
    const auto* line = static_cast<const LineString*>(g);
    return line->getPointsCount() >= 4 && line->getStart() == line->getEnd() ? line : nullptr;
}

RingGeometryPtr ringPolygonOf(const LineString* line)
{
    LinearRing* ring = GeometryFactory::createLinearRing(line->getPoints());
    return RingGeometryPtr(GeometryFactory::createPolygon(ring, true));
}

// The shoelace area of the ring's vertices, absolute; 0 below 4 vertices.
double ringAreaOf(const LineString* line)
{
    if (line->getPointsCount() < 4)
        return 0;
    // The sum is negative for a clockwise ring, hence the absolute value. The square (0,0), (2,0),
    // (2,2), (0,2), (0,0) adds 0, 4, 4 and 0, which gives an area of 8 / 2 = 4.
    double twice = 0;
    for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i)
        twice += line->getPoint(i).getX() * line->getPoint(i + 1).getY()
                 - line->getPoint(i + 1).getX() * line->getPoint(i).getY();
    return std::fabs(twice) / 2;
}

// The segment of the ring within the locating tolerance of p; -1 for none.
int ringSegmentOf(const LineString* ring, const Point& p)
{
    int segment = -1;
    if (!GeometryAlgorithm::hitOutline(ring, p, kRingLocateTolerance, nullptr, &segment, nullptr, false, false, true,
                                       GeometryAlgorithm::GeoALG_ZERO))
        return -1;
    return segment;
}

bool ringNearestOf(const LineString* ring, const Point& p, Point& nearest)
{
    return CartoKernel::LineStringDistance::cacNearestPoint(p, ring, nearest, false);
}

struct RingFeaturesOwner {
    StoreCoreVectorT<Feature*> list;
    RingFeaturesOwner() = default;
    RingFeaturesOwner(const RingFeaturesOwner&) = delete;
    RingFeaturesOwner& operator=(const RingFeaturesOwner&) = delete;
    ~RingFeaturesOwner()
    {
        for (Feature* feature : list)
            Feature::DestroyFeature(feature);
    }
};

// The closed line strings of the layer that meet the geometry, smallest
// ring area first (equal areas in query order); fetched keeps them.
std::vector<const Feature*> ringClosedFeaturesMeeting(DataStore* layer, const Geometry* geometry,
                                                      RingFeaturesOwner& fetched)
{
    // The result points into fetched, so that owner has to live as long as the result is used.
    std::vector<const Feature*> closed;
    StoreCoreVectorT<int> fids = StoreTools::DataStoreFilter::spatialFilterQuery(
        layer, geometry, StoreCore::SpatialOperations_Intersects, false);
    if (fids.empty())
        return closed;
    layer->GetFeature(fids, fetched.list);
    for (const Feature* feature : fetched.list)
        if (ringClosedLineOf(feature) != nullptr)
            closed.push_back(feature);
    std::stable_sort(closed.begin(), closed.end(), [](const Feature* a, const Feature* b) {
        return ringAreaOf(ringClosedLineOf(a)) < ringAreaOf(ringClosedLineOf(b));
    });
    return closed;
}

} // namespace

// The rings of one candidate: lines owned, heights beside them.
struct ContourLineResiver::RingSet {
    // Both lists run in parallel and have to be reordered together. Once resiveByRings has sorted
    // them by area, index 0 is the outer ring.
    std::vector<std::unique_ptr<LineString, RingGeometryDeleter>> lines;
    std::vector<double> heights;
};

// A free end of a dangle: its point, its line and whether it is the
// line's end point.
struct ContourLineResiver::FreeEnd {
    Point point;
    const LineString* line = nullptr;
    bool atEnd = false;

    // The line's vertices from this end on.
    PointList walk() const
    {
        PointList points;
        for (const Point& p : line->getPoints())
            points.push_back(p);
        if (atEnd)
            std::reverse(points.begin(), points.end());
        return points;
    }
};

// Appends the vertices strictly between a and b, going forward round the ring. On a ring of 6
// vertices a = 1 and b = 4 give 2 and 3, while a = 4 and b = 2 pass over the start and give 5, 0
// and 1, where 5 and 0 are the same position.
void ContourLineResiver::divideLine(const LineString* ring, int a, int b, PointList& out)
{
    const int count = static_cast<int>(ring->getPointsCount());
    if (count == 0)
        return;
    const int last = count - 1;
    // The closing vertex repeats vertex 0, so b = 0 is read as the last index. For the same reason
    // the test below treats last and 1 as neighbours with nothing between them.
    if (b == 0)
        b = last;
    if (a == b || b == a + 1 || (a > b && b == 1 && a == last) || a < 0 || b > last || a > last)
        return;
    if (a < b) {
        for (int i = a + 1; i <= b - 1; ++i)
            out.push_back(ring->getPoint(static_cast<std::uint64_t>(i)));
        return;
    }
    for (int i = a + 1; i <= last; ++i)
        out.push_back(ring->getPoint(static_cast<std::uint64_t>(i)));
    for (int i = 0; i <= b - 1; ++i)
        out.push_back(ring->getPoint(static_cast<std::uint64_t>(i)));
}

// Tells whether p lies ahead of a in vertex order, taking a difference of 6 or more as a passage
// over the ring's start. With 100 vertices, a = 98 and p = 2 compare -2 < 2 and are forward, while
// a = 2 and p = 98 compare 2 < -2 and are backward. Smaller differences are compared directly, and
// p equal to a is not forward.
bool ContourLineResiver::isForwardSegment(int a, int p, int ringVertices)
{
    if (p - a >= 6)
        return a < p - ringVertices;
    if (a - p < 6)
        return a < p;
    return a - ringVertices < p;
}

// Walks from the free end into its line until a vertex projects onto a segment other than a, and
// takes the direction from that segment. A line that stays on segment a, or a vertex that cannot
// be located, gives false, the same answer as backward.
bool ContourLineResiver::isForwardOnRing(const PointList& walk, const LineString* ring, int a)
{
    if (walk.empty() || ring == nullptr)
        return false;
    int p = -1;
    for (const Point& vertex : walk) {
        Point projection;
        if (!ringNearestOf(ring, vertex, projection))
            return false;
        p = ringSegmentOf(ring, projection);
        if (p < 0)
            return false;
        if (p != a)
            break;
    }
    return isForwardSegment(a, p, static_cast<int>(ring->getPointsCount()));
}

// Discrete Frechet distance by dynamic programming: each cell holds the smallest value that the
// largest gap can have on the way to that pair of points. With distance 1 between matching points
// and 10 across, two points on each side give the rows 1, 10 and 10, 1, so the result is 1. Both
// lists have to run the same way; an empty one gives -1.
double ContourLineResiver::frechetDistance(const PointList& s, const PointList& q)
{
    if (s.empty() || q.empty())
        return -1;
    const std::size_t m = q.size();
    std::vector<double> previous(m);
    std::vector<double> current(m);
    for (std::size_t i = 0; i < s.size(); ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            const double d = ringDistance(s[i], q[j]);
            double reach;
            if (i == 0 && j == 0)
                reach = d;
            else if (i == 0)
                reach = std::max(current[j - 1], d);
            else if (j == 0)
                reach = std::max(previous[0], d);
            else
                reach = std::max(std::min({previous[j], previous[j - 1], current[j - 1]}), d);
            current[j] = reach;
        }
        // After the swap previous holds the row just finished, which is why the result is read
        // from it and not from current.
        std::swap(previous, current);
    }
    return previous[m - 1];
}

// A source line is used for one candidate only: its id goes into processed as soon as it is
// grouped by height, whether or not a piece comes of it. A run that finds nothing to join still
// returns true.
bool ContourLineResiver::resiveByRings()
{
    if (m_source == nullptr || m_constraint == nullptr || m_output1 == nullptr)
        return LastError::fail("contour reconnection", "the source, constraint and first output layers must all be given");
    if (m_heightField.empty())
        return LastError::fail("contour reconnection", "no height field was given");
    const int heightIndex = findFieldIndex(m_source, m_heightField.c_str());
    if (heightIndex < 0)
        return LastError::fail("contour reconnection", "the source layer has no field \"" + m_heightField + "\"");
    if (m_resHeightField.empty())
        return LastError::fail("contour reconnection", "no restrict height field was given");
    const int ringHeightIndex = findFieldIndex(m_constraint, m_resHeightField.c_str());
    if (ringHeightIndex < 0)
        return LastError::fail("contour reconnection",
                               "the constraint layer has no field \"" + m_resHeightField + "\"");
    m_writes.beginWrite(m_output1);
    if (m_buffer == nullptr)
        m_buffer = makeStandardBuffer(m_source);

    // Candidate rings.
    RingFeaturesOwner candidates;
    if (m_ringSearch) {
        // Several source lines can lie in the same ring. seen holds the ids already taken, so that
        // a ring becomes a candidate once.
        std::set<int> seen;
        const bool read = OverlayOps::readBlocks(m_source, nullptr, [&](int, Feature& feature) {
            const Geometry* g = feature.GetGeometry();
            if (g->getGeometryType() != Geometries::GeometryType_LineString
                || static_cast<const LineString*>(g)->isClosed() || m_buffer == nullptr)
                return true;
            RingGeometryPtr buffer(m_buffer->getBuffer(g, m_distanceEpsilon));
            if (buffer != nullptr)
                cacBufferRings(buffer.get(), candidates.list, seen);
            return true;
        });
        if (!read)
            return false;
    } else {
        const bool read = OverlayOps::readBlocks(m_constraint, nullptr, [&](int, Feature& feature) {
            if (ringClosedLineOf(&feature) != nullptr)
                candidates.list.push_back(feature.Clone());
            return true;
        });
        if (!read)
            return false;
    }

    // Outlines: constraint features 0 and 1, each only when it is there and
    // closed.
    std::vector<RingGeometryPtr> outlines;
    // These raw objects are built on the polygons held by outlines and are destroyed at the end of
    // the method. The code from here on therefore leaves its loops with break and does not return
    // early.
    std::vector<GeosBridge::PreparedGeometry*> prepared;
    for (int id : {0, 1}) {
        std::unique_ptr<Feature, void (*)(Feature*)> feature(m_constraint->GetFeature(id), Feature::DestroyFeature);
        const LineString* line = ringClosedLineOf(feature.get());
        if (line == nullptr)
            continue;
        outlines.push_back(ringPolygonOf(line));
        prepared.push_back(GeometryPreparedAlgo::create(outlines.back().get()));
    }
    std::set<int> processed;
    bool ok = true;
    for (const Feature* candidate : candidates.list) {
        const LineString* ringLine = ringClosedLineOf(candidate);
        if (ringLine == nullptr)
            continue;
        RingGeometryPtr area = ringPolygonOf(ringLine);
        // A candidate has to lie inside at least one outline. Without an outline none does, and
        // nothing is written.
        bool inside = false;
        for (GeosBridge::PreparedGeometry* outline : prepared)
            inside = inside || (outline != nullptr && GeometryPreparedAlgo::preparedcontains(outline, area.get()));
        if (!inside)
            continue;

        RingSet rings;
        if (!cacBufferRings2(area.get(), ringHeightIndex, rings) || rings.lines.empty())
            continue;
        std::vector<std::size_t> order(rings.lines.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        // Largest first puts the outer ring at index 0 and brings a ring before the smaller ones
        // inside it, which the nesting test below depends on.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return ringAreaOf(rings.lines[a].get()) > ringAreaOf(rings.lines[b].get());
        });
        RingSet sorted;
        for (std::size_t k : order) {
            sorted.lines.push_back(std::move(rings.lines[k]));
            sorted.heights.push_back(rings.heights[k]);
        }

        StoreCoreVectorT<int> ids = StoreTools::DataStoreFilter::spatialFilterQuery(
            m_source, area.get(), StoreCore::SpatialOperations_Intersects, false);
        std::vector<std::size_t> accepted;
        for (std::size_t k = 1; k < sorted.lines.size(); ++k) {
            const LineString* ring = sorted.lines[k].get();
            // One vertex, halfway through the list, stands for the whole ring. If it lies in an
            // accepted ring, this ring is deeper than the first level and is left out.
            const Point& middle = ring->getPoint(ring->getPointsCount() / 2);
            bool nested = false;
            for (std::size_t a : accepted) {
                std::unique_ptr<LinearRing, RingGeometryDeleter> acceptedRing(
                    GeometryFactory::createLinearRing(sorted.lines[a]->getPoints()));
                nested = nested || acceptedRing->containPoint(middle);
            }
            if (nested)
                continue;
            RingGeometryPtr ringArea = ringPolygonOf(ring);
            StoreCoreVectorT<int> within = StoreTools::DataStoreFilter::spatialFilterQuery(
                m_source, ringArea.get(), StoreCore::SpatialOperations_Intersects, false);
            // Source lines that meet the area of an accepted inner ring are taken out of ids, so
            // the lines left are those that keep clear of the inner rings.
            if (!within.empty())
                StoreTools::DataStoreFilter::aggregateOperate(ids, within, ids, StoreTools::AggregateType_Difference);
            accepted.push_back(k);
        }
        StoreCoreVectorT<int> done;
        for (int id : processed)
            done.push_back(id);
        StoreTools::DataStoreFilter::aggregateOperate(ids, done, ids, StoreTools::AggregateType_Difference);
        // A piece is interpolated between two rings, so an outer ring without an accepted inner
        // one gives nothing to work with.
        if (accepted.empty() || ids.empty())
            continue;

        RingFeaturesOwner fetched;
        m_source->GetFeature(ids, fetched.list);
        RingFeaturesOwner dangles;
        getFeatureOfDangleLine(fetched.list, dangles.list);
        if (dangles.list.empty())
            continue;
        std::vector<std::pair<double, const Feature*>> byHeight;
        for (const Feature* dangle : dangles.list) {
            double height = 0;
            if (fieldNumber(*dangle, heightIndex, height))
                byHeight.emplace_back(height, dangle);
        }
        std::set<double> heights;
        for (const auto& entry : byHeight)
            heights.insert(entry.first);
        // Free ends are joined only to ends of the same height. The exact comparison works because
        // g is itself one of the stored heights.
        for (double g : heights) {
            std::vector<const Feature*> group;
            for (const auto& entry : byHeight)
                if (entry.first == g) {
                    group.push_back(entry.second);
                    // The ids are read from clones and matched against ids of the source layer, so
                    // Clone has to carry the FID over.
                    processed.insert(entry.second->FID());
                }
            Geometries::GeoVectorT<LineString*> pieces;
            const bool made = resiveContourLine2(group, sorted, accepted, g, pieces);
            StoreCoreVectorT<Feature*> written;
            for (LineString* piece : pieces) {
                // Each piece is either taken over by a copy or destroyed here, so none is left
                // without an owner.
                if (made && keepPiece(piece)) {
                    Feature* copy = outputCopyOf(*group.front(), m_output1);
                    copy->SetGeometry(piece, true);
                    written.push_back(copy);
                } else {
                    GeometryFactory::destoryGeometry(piece);
                }
            }
            if (!insertAndRelease(m_output1, written)) {
                ok = false;
                break;
            }
            m_output1->ResetReading();
        }
        if (!ok)
            break;
    }
    for (GeosBridge::PreparedGeometry*& p : prepared)
        GeometryPreparedAlgo::destroy(p);
    if (!ok)
        LastError::addContext("contour reconnection");
    return ok;
}

// The rings come smallest first, so the first that holds the whole buffer is the tightest. It ends
// the search even when its id was seen before, otherwise the line would add a wider ring instead.
// A clone is stored because fetched destroys its features on return.
void ContourLineResiver::cacBufferRings(const Geometry* buffer, StoreCoreVectorT<Feature*>& candidates,
                                        std::set<int>& seen)
{
    RingFeaturesOwner fetched;
    for (const Feature* feature : ringClosedFeaturesMeeting(m_constraint, buffer, fetched)) {
        RingGeometryPtr area = ringPolygonOf(ringClosedLineOf(feature));
        GeosBridge::PreparedGeometry* prepared = GeometryPreparedAlgo::create(area.get());
        const bool holds = prepared != nullptr && GeometryPreparedAlgo::preparedcontains(prepared, buffer);
        GeometryPreparedAlgo::destroy(prepared);
        if (!holds)
            continue;
        if (seen.insert(feature->FID()).second)
            candidates.push_back(feature->Clone());
        return;
    }
}

// Returns true with no rings when nothing closed meets the area, which the caller tests for
// separately. After a missing height the loop still goes on filling rings, so they may be used
// only when the result is true.
bool ContourLineResiver::cacBufferRings2(const Geometry* area, int heightIndex, RingSet& rings)
{
    RingFeaturesOwner fetched;
    const std::vector<const Feature*> closed = ringClosedFeaturesMeeting(m_constraint, area, fetched);
    if (closed.empty())
        return true;
    GeosBridge::PreparedGeometry* prepared = GeometryPreparedAlgo::create(area);
    if (prepared == nullptr)
        return false;
    bool complete = true;
    for (const Feature* feature : closed) {
        const LineString* line = ringClosedLineOf(feature);
        RingGeometryPtr ringArea = ringPolygonOf(line);
        if (!GeometryPreparedAlgo::preparedcontains(prepared, ringArea.get()))
            continue;
        double height = 0;
        // Every ring needs its height: a candidate with a ring without one
        // is passed over.
        if (heightIndex >= 0 && !fieldNumber(*feature, heightIndex, height))
            complete = false;
        rings.lines.emplace_back(static_cast<LineString*>(line->clone()));
        rings.heights.push_back(height);
    }
    GeometryPreparedAlgo::destroy(prepared);
    return complete;
}

// A dangle is an open line with at least one end off the frame; a line from frame to frame has no
// end to join. The clones in dangles belong to the caller.
void ContourLineResiver::getFeatureOfDangleLine(const StoreCoreVectorT<Feature*>& features,
                                                StoreCoreVectorT<Feature*>& dangles)
{
    for (const Feature* feature : features) {
        const Geometry* g = feature != nullptr ? feature->GetGeometry() : nullptr;
        if (g == nullptr || g->getGeometryType() != Geometries::GeometryType_LineString)
            continue;
        const auto* line = static_cast<const LineString*>(g);
        if (line->getPointsCount() < 2 || line->isClosed())
            continue;
        if (sideOf(line->getStart()) >= 0 && sideOf(line->getEnd()) >= 0)
            continue;
        dangles.push_back(feature->Clone());
    }
}

// Groups the free ends by their two nearest rings and has each group joined. With distances 5, 2,
// 9 the nearest is ring 1 and the next is the outer ring 0, so the end goes to ringGroups[1]; with
// 9, 2, 5 it goes to the pair (1, 2). False means too few ends or none located, and out is then
// untouched.
bool ContourLineResiver::resiveContourLine2(const std::vector<const Feature*>& group, const RingSet& rings,
                                            const std::vector<std::size_t>& inner, double g,
                                            Geometries::GeoVectorT<LineString*>& out)
{
    const double c = rings.heights[0];
    std::vector<FreeEnd> ends;
    for (const Feature* feature : group) {
        const auto* line = static_cast<const LineString*>(feature->GetGeometry());
        if (sideOf(line->getStart()) < 0)
            ends.push_back({line->getStart(), line, false});
        if (sideOf(line->getEnd()) < 0)
            ends.push_back({line->getEnd(), line, true});
    }
    if (ends.size() < 2)
        return false;
    // From here on rings are numbered by their place in ringList, not in rings: 0 is the outer
    // ring and the accepted ones follow from 1. heights uses the same numbers.
    std::vector<const LineString*> ringList{rings.lines[0].get()};
    std::vector<double> heights{c};
    for (std::size_t k : inner) {
        ringList.push_back(rings.lines[k].get());
        heights.push_back(rings.heights[k]);
    }
    std::map<std::size_t, std::vector<double>> distances;
    minFrechetDis(ends, ringList, distances);
    if (distances.empty())
        return false;

    std::map<std::size_t, std::vector<std::size_t>> ringGroups;
    std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> pairGroups;
    for (const auto& entry : distances) {
        std::vector<double> d = entry.second;
        if (d.size() < 2)
            continue;
        const std::size_t t = static_cast<std::size_t>(std::min_element(d.begin(), d.end()) - d.begin());
        d[t] = kRingNoDistance;
        const std::size_t u = static_cast<std::size_t>(std::min_element(d.begin(), d.end()) - d.begin());
        if (t == 0 || u == 0)
            ringGroups[t == 0 ? u : t].push_back(entry.first);
        else
            pairGroups[{std::min(t, u), std::max(t, u)}].push_back(entry.first);
    }
    resiveProcess(ringGroups, ends, ringList, heights, 0, c, g, out);
    for (const auto& pair : pairGroups) {
        const std::size_t u = pair.first.first;
        const std::size_t v = pair.first.second;
        // Between two inner rings the longer one serves as the base whose vertices are moved, and
        // the shorter one as the target.
        const bool uLonger = ringList[u]->getLength() >= ringList[v]->getLength();
        const std::size_t longer = uLonger ? u : v;
        const std::size_t shorter = uLonger ? v : u;
        std::map<std::size_t, std::vector<std::size_t>> single{{shorter, pair.second}};
        resiveProcess(single, ends, ringList, heights, longer, heights[longer], g, out);
    }
    return true;
}

// Gives each free end one distance per ring, in the order of rings, so that a position in the list
// is also a ring number. For that reason an end that fails on one ring is dropped whole instead of
// getting a shorter list.
void ContourLineResiver::minFrechetDis(const std::vector<FreeEnd>& ends, const std::vector<const LineString*>& rings,
                                       std::map<std::size_t, std::vector<double>>& distances)
{
    for (std::size_t e = 0; e < ends.size(); ++e) {
        const FreeEnd& end = ends[e];
        const PointList& vertices = end.line->getPoints();
        const std::size_t n = vertices.size();
        PointList s;
        if (n > kEndPieceVertices) {
            std::size_t take = kEndPieceVertices;
            auto pieceOf = [&](std::size_t count) {
                PointList piece;
                const std::size_t from = end.atEnd ? n - count : 0;
                for (std::size_t i = from; i < from + count; ++i)
                    piece.push_back(vertices[i]);
                return piece;
            };
            s = pieceOf(take);
            // Grows the piece until its two ends are far enough apart or the line runs out. A
            // tightly curled line of 22 vertices is tried with 10, 15 and 20 and stops there,
            // since 25 is not below 22.
            while (ringDistance(s.front(), s.back()) < kEndPieceSpan && take + kEndPieceStep < n) {
                take += kEndPieceStep;
                s = pieceOf(take);
            }
            if (end.atEnd)
                std::reverse(s.begin(), s.end());
        } else {
            for (const Point& p : vertices)
                s.push_back(p);
        }
        std::vector<double> list;
        bool located = true;
        for (const LineString* ring : rings) {
            Point a;
            Point b;
            if (!ringNearestOf(ring, s.front(), a) || !ringNearestOf(ring, s.back(), b)) {
                located = false;
                break;
            }
            // When one end of the piece is on the frame, the distance from the other end alone is
            // used.
            if (sideOf(s.front()) >= 0) {
                list.push_back(ringDistance(s.back(), b));
                continue;
            }
            if (sideOf(s.back()) >= 0) {
                list.push_back(ringDistance(s.front(), a));
                continue;
            }
            const int sa = ringSegmentOf(ring, a);
            const int sb = ringSegmentOf(ring, b);
            // An end that cannot be placed on a ring takes no part in the
            // grouping; the ends after it still do.
            if (sa < 0 || sb < 0) {
                located = false;
                break;
            }
            const bool forward = isForwardOnRing(end.walk(), ring, sa);
            const int count = static_cast<int>(ring->getPointsCount());
            PointList q;
            auto take = [&](int from, int to) {
                for (int i = from; i <= to; ++i)
                    q.push_back(ring->getPoint(static_cast<std::uint64_t>(i)));
            };
            // q has to run the same way as the line, or the Frechet distance would compare
            // opposite ends. On a ring of 12 vertices, forward from sa = 9 to sb = 2 takes 9, 10,
            // 11, 0, 1; backward from sa = 2 to sb = 9 takes the same vertices and reverses them
            // to 1, 0, 11, 10, 9.
            if (forward && sb >= sa) {
                take(sa, sb - 1);
            } else if (forward) {
                take(sa, count - 1);
                take(0, sb - 1);
            } else if (sb > sa) {
                take(sb, count - 1);
                take(0, sa - 1);
                std::reverse(q.begin(), q.end());
            } else {
                take(sb, sa - 1);
                std::reverse(q.begin(), q.end());
            }
            // q is empty when both points fall on the same segment. The distance at the front
            // point then stands in, as it does for long stretches.
            if (s.empty() || q.empty() || q.size() >= kRingPieceLimit)
                list.push_back(ringDistance(s.front(), a));
            else
                list.push_back(frechetDistance(s, q));
        }
        if (located)
            distances[e] = list;
    }
}

// Joins the ends of one height g along ring o, whose height is c. Vertices are inserted into a
// working copy, which carries them over from group to group while the shared ring stays unchanged.
// The pieces added to out belong to the caller, also after an early return.
void ContourLineResiver::resiveProcess(const std::map<std::size_t, std::vector<std::size_t>>& groups,
                                       const std::vector<FreeEnd>& ends, const std::vector<const LineString*>& rings,
                                       const std::vector<double>& heights, std::size_t o, double c, double g,
                                       Geometries::GeoVectorT<LineString*>& out)
{
    std::unique_ptr<LineString, RingGeometryDeleter> working(static_cast<LineString*>(rings[o]->clone()));
    LineString* w = working.get();
    struct Located {
        std::size_t end;
        int segment;
    };
    struct EndPair {
        std::size_t e1;
        int u;
        std::size_t e2;
        int v;
    };
    for (const auto& group : groups) {
        const std::size_t k = group.first;
        const std::vector<std::size_t>& members = group.second;
        if (members.size() < 2)
            continue;
        // This pass only inserts. An insertion shifts the index of every segment behind it, so the
        // segments to keep are looked up in a second pass, once all vertices are in.
        for (std::size_t e : members) {
            Point nearest;
            if (!ringNearestOf(w, ends[e].point, nearest))
                continue;
            const int s = ringSegmentOf(w, nearest);
            if (s < 0)
                continue;
            const std::uint64_t at = static_cast<std::uint64_t>(s);
            // A projection that coincides with a vertex at either end of its segment is not
            // inserted again, which would create a segment of no length.
            if (!(w->getPoint(at) == nearest) && !(at + 1 < w->getPointsCount() && w->getPoint(at + 1) == nearest))
                w->insert(at + 1, nearest);
        }
        std::vector<Located> records;
        for (std::size_t e : members) {
            Point nearest;
            const int s = ringNearestOf(w, ends[e].point, nearest) ? ringSegmentOf(w, nearest) : -1;
            // An end that cannot be placed ends this whole call; the pieces
            // made so far stay.
            if (s < 0)
                return;
            records.push_back({e, s});
        }
        std::stable_sort(records.begin(), records.end(),
                         [](const Located& a, const Located& b) { return a.segment < b.segment; });
        std::vector<EndPair> pairs;
        for (std::size_t r = 0; r < records.size(); ++r) {
            const Located& first = records[r];
            // The modulo pairs the last record with the first, which covers the gap that runs over
            // the ring's start.
            const Located& next = records[(r + 1) % records.size()];
            if (first.end == next.end)
                continue;
            if (isTwoPointInSameLine(ends, first.end, next.end, first.segment, next.segment, w))
                pairs.push_back({first.end, first.segment, next.end, next.segment});
        }
        // Two ends without an accepted pair are still joined, from the later record over the
        // ring's start to the earlier one, unless both sit on the same segment.
        if (pairs.empty() && records.size() == 2)
            pairs.push_back({records[1].end, records[1].segment, records[0].end, records[0].segment});

        const double f = heights[k];
        for (const EndPair& pair : pairs) {
            if (records.size() > 1 && pair.u == pair.v)
                continue;
            PointList stretch;
            divideLine(w, pair.u, pair.v, stretch);
            PointList piece;
            // reach / full is the share of the way from the base ring to ring k: ring heights 100
            // and 120 and a contour at 105 give 5 / 20 = 0.25. When reach is not below full every
            // point is skipped and no piece is made, which also keeps a full of 0 from becoming
            // the divisor.
            const double reach = std::fabs(g - c);
            const double full = std::fabs(f - c);
            for (const Point& p : stretch) {
                Point n;
                if (!(reach < full) || !ringNearestOf(rings[k], p, n))
                    continue;
                PointList chord;
                chord.push_back(p);
                chord.push_back(n);
                std::unique_ptr<LineString, RingGeometryDeleter> segment(GeometryFactory::createLineString(chord));
                // A vertex whose straight way to ring k meets the first end's own line is left out
                // of the piece.
                if (GeosBridge::GeometryAlgo::intersects(segment.get(), ends[pair.e1].line))
                    continue;
                piece.push_back(GeometryAlgorithm::cacPointOnLine(p, n, reach / full));
            }
            if (piece.empty())
                continue;
            // The free ends themselves become the outer vertices, so that the piece meets both
            // lines exactly; an end that is already there is not repeated.
            if (!(piece.front() == ends[pair.e1].point))
                piece.insert(piece.begin(), ends[pair.e1].point);
            if (!(piece.back() == ends[pair.e2].point))
                piece.push_back(ends[pair.e2].point);
            out.push_back(GeometryFactory::createLineString(piece));
        }
    }
}

// Decides whether the stretch from s1 forward to s2 is a gap to fill, not whether both ends share
// a line. Take one line off the frame that covers segments 10 to 90 of 100. From 10 to 90 the
// first end's line runs forward, so the pair is refused; from 90 to 10 the first runs back and the
// second forward, so the gap over the ring's start is accepted.
bool ContourLineResiver::isTwoPointInSameLine(const std::vector<FreeEnd>& ends, std::size_t e1, std::size_t e2, int s1,
                                              int s2, const LineString* working)
{
    const LineString* l1 = ends[e1].line;
    const LineString* l2 = ends[e2].line;
    const bool onFrame = sideOf(l1->getStart()) >= 0 || sideOf(l1->getEnd()) >= 0 || sideOf(l2->getStart()) >= 0
                         || sideOf(l2->getEnd()) >= 0;
    // For different lines of which one touches the frame, only rising segments count, so a pair
    // that passes over the ring's start is refused.
    if (onFrame && l1 != l2)
        return s1 < s2;
    const bool d1 = isForwardOnRing(ends[e1].walk(), working, s1);
    const bool d2 = isForwardOnRing(ends[e2].walk(), working, s2);
    // Both orders of the segments ask the same: the first end's line runs
    // back along the ring and the second's forward.
    if (s1 < s2)
        return !d1 && d2;
    if (s2 < s1)
        return !d1 && d2;
    return true;
}

// The piece touches source lines at its ends, and that contact would count as a hit, so the test
// runs on a shortened copy. The piece itself is neither changed nor freed here; on false the
// caller destroys it.
bool ContourLineResiver::keepPiece(const LineString* piece)
{
    std::unique_ptr<LineString, RingGeometryDeleter> shortened(static_cast<LineString*>(piece->clone()));
    CartoKernel::SkeletonLineRepairAngle::shrinkLineStringNode(shortened.get(), 3, kPieceShrink);
    for (DataStore* layer : {m_source, m_constraint}) {
        const StoreCoreVectorT<int> hits = StoreTools::DataStoreFilter::spatialFilterQuery(
            layer, shortened.get(), StoreCore::SpatialOperations_Intersects, false);
        if (!hits.empty())
            return false;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
