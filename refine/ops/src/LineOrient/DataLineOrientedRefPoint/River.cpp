/*
 * Orients source lines against reference polygons, either by reversing single lines so that the
 * polygon lies on their left or by moving one part of a double line to the end. The polygons come
 * from the restrict layers and are visited from the largest area down; a buffered zone around a
 * polygon selects candidate lines from an index over the source layers. A line is settled by the
 * first polygon that yields a result for it. Results are gathered as clones and written after the
 * index is gone, and then the remaining source features are copied.
 */
#include "PointRun.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/geometry/DataGeometryRtree.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using GeosBridge::GeometryPreparedAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

struct RiverGeometryDeleter {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
using RiverGeometryPtr = std::unique_ptr<Geometry, RiverGeometryDeleter>;

struct RiverPart {
    RiverGeometryPtr geometry;
    double area;
};

// Keeps the source layer and feature id next to the new geometry, because output happens after the
// index that maps geometries to ids is destroyed.
struct RiverResult {
    int layer;
    int fid;
    RiverGeometryPtr geometry;
};

// The point of the exterior rings of a polygon or multi polygon nearest to
// p; false when there is none.
bool riverNearestOnExterior(const Geometry* area, const Point& p, Point& nearest)
{
    // Holes are left out, as just the exterior rings are measured. An area of another type gives
    // no polygons and so returns false.
    std::vector<const Geometries::Polygon*> polygons;
    if (area->getGeometryType() == Geometries::GeometryType_Polygon) {
        polygons.push_back(static_cast<const Geometries::Polygon*>(area));
    } else if (area->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(area);
        for (std::uint64_t k = 0; k < multi->getCount(); ++k)
            polygons.push_back(multi->getPolygon(k));
    }
    bool found = false;
    double best = 0;
    for (const Geometries::Polygon* polygon : polygons) {
        const Geometries::LinearRing* ring = polygon != nullptr ? polygon->getExteriorRing() : nullptr;
        Point candidate;
        if (ring == nullptr || !CartoKernel::LineStringDistance::cacNearestPoint(p, ring, candidate, false))
            continue;
        const double d = Point::Distance(p, candidate, false);
        if (!found || d < best) {
            found = true;
            best = d;
            nearest = candidate;
        }
    }
    return found;
}

// Takes the first point the extractor offers; middle is untouched when there is none.
bool riverMiddleOf(const Geometry* part, Point& middle)
{
    Geometries::GeoVectorT<Point> points;
    Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(part, points);
    if (points.empty())
        return false;
    middle = points[0];
    return true;
}

} // namespace

bool DataLineOrientedRefPoint::processByRiver()
{
    LastError::clear();
    if (m_sources.empty() || m_restricts.empty())
        return LastError::fail("line orientation by polygons", "no source or no restrict layer was given");
    if (m_results.empty())
        return LastError::fail("line orientation by polygons", "no result layer was given");
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> buffer(CartoKernel::GeometryUtilBufferNormalize::create());
    if (buffer == nullptr)
        return LastError::fail("line orientation by polygons", "the buffer maker could not be made");
    const bool geographic = StoreTools::DataStoreSetup::isDataStoreGeographic(m_restricts[0]);
    buffer->setGeographic(geographic);
    const double tolerance = geographic ? 1e-6 : 0.001;

    std::vector<RiverPart> references;
    for (DataStore* layer : m_restricts) {
        const bool read = OverlayOps::readBlocks(layer, nullptr, [&](int, Feature& feature) {
            Geometries::GeoVectorT<const Geometry*> singles;
            Algorithm::GeometryUtil::getSingleGeometry(feature.GetGeometry(), singles);
            // Multi polygons are split so that a piece is ranked by its own area; the clones
            // outlive the feature being read.
            for (const Geometry* single : singles)
                if (single != nullptr)
                    references.push_back({RiverGeometryPtr(single->clone()), GeometryAlgorithm::cacGeometryArea(single)});
            return true;
        });
        if (!read)
            return false;
    }
    // Equal areas keep their reading order.
    std::stable_sort(references.begin(), references.end(),
                     [](const RiverPart& a, const RiverPart& b) { return a.area > b.area; });

    KernelPtr<OverlayOps::DataGeometryRtree> index(OverlayOps::DataGeometryRtree::create());
    if (index == nullptr)
        return LastError::fail("line orientation by polygons", "the source index could not be made");
    index->setSourceLayers(m_sources);
    index->setMemeoryEntityInfo(true);
    // Keeps a multi line as one entry; split up, it could not be recognised as a double line
    // below.
    index->setMultiGeoToSingle(false);
    index->buildGeometryRtree();
    CartoKernel::GeometryRTree* tree = index->getGeometryRtree();

    std::vector<RiverResult> results;
    std::unordered_set<const Geometry*> handled;
    // The order matters: larger polygons get first claim on a line that lies near several.
    for (const RiverPart& reference : references) {
        const Geometry* polygon = reference.geometry.get();
        // Without a tree nothing is oriented, and the source features go through the final copy
        // step instead.
        if (tree == nullptr || polygon->getGeometryType() != Geometries::GeometryType_Polygon)
            continue;
        RiverGeometryPtr zone(buffer->getBuffer(polygon, m_bufferDistance));
        if (zone == nullptr)
            continue;
        CartoKernel::GeometryRTree::GeometryList candidates;
        tree->search(zone.get(), StoreCore::SpatialOperations_Intersects, candidates, false);
        if (candidates.empty())
            continue;
        // From here on prepared must be destroyed by hand. The continue statements in the
        // candidate loop still lead to the destroy call; a return or an outer continue added
        // before it would leak.
        GeosBridge::PreparedGeometry* prepared = GeometryPreparedAlgo::create(zone.get());
        if (prepared == nullptr)
            continue;
        for (Geometry* candidate : candidates) {
            if (handled.count(candidate) != 0)
                continue;
            const bool multi = candidate->getGeometryType() == Geometries::GeometryType_MultiLineString;
            const bool doubleLine = m_useDoubleLineMode && multi;
            // With m_singleLineModeMulti set, plain lines are skipped and just the multi lines
            // have their parts oriented.
            const bool singleLine = !m_useDoubleLineMode && (!m_singleLineModeMulti || multi);
            if (!doubleLine && !singleLine)
                continue;
            int fid = -1;
            int layer = -1;
            if (!tree->search(candidate, fid, layer) || fid < 0 || layer < 0)
                continue;
            // The entries of parts point into this clone, so reversing one edits the result in
            // place while the indexed geometry stays as it was.
            RiverGeometryPtr result(candidate->clone());
            Geometries::GeoVectorT<Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(result.get(), parts);
            std::vector<Geometry*> qualifying;
            for (Geometry* part : parts) {
                if (part == nullptr || !GeometryPreparedAlgo::preparedintersects(prepared, part))
                    continue;
                if (m_intersectLengthScale > 0) {
                    RiverGeometryPtr inside(GeosBridge::GeometryAlgo::intersection(part, zone.get()));
                    const double length = GeometryAlgorithm::cacGeometryLength(part);
                    // A part must have more than the given share of its length in the zone. With a
                    // length of 200 and 150 of it inside, the share is 0.75: enough for a scale of
                    // 0.7, but not for 0.75. A part of zero length gets 0 and fails.
                    const double share = inside != nullptr && length > 0
                                             ? GeometryAlgorithm::cacGeometryLength(inside.get()) / length
                                             : 0;
                    if (!(share > m_intersectLengthScale))
                        continue;
                }
                qualifying.push_back(part);
            }
            if (qualifying.empty())
                continue;
            if (doubleLine) {
                const Geometry* chosen = qualifying.size() == 1 ? qualifying[0] : nullptr;
                if (chosen == nullptr) {
                    struct Record {
                        const Geometry* part;
                        Point middle;
                        double distance;
                    };
                    std::vector<Record> records;
                    // Distances are taken to the polygon's own ring, not the zone's, and carry no
                    // sign: a middle inside the polygon counts by its distance too.
                    const auto* exterior = static_cast<const Geometries::Polygon*>(polygon)->getExteriorRing();
                    for (const Geometry* part : qualifying) {
                        Point middle;
                        Point nearest;
                        if (exterior == nullptr || !riverMiddleOf(part, middle)
                            || !CartoKernel::LineStringDistance::cacNearestPoint(middle, exterior, nearest, false))
                            continue;
                        records.push_back({part, middle, GeometryAlgorithm::cacPtDist(middle, nearest, true)});
                    }
                    if (records.empty())
                        continue;
                    // Farthest from the boundary first; equal distances keep
                    // their part order.
                    std::stable_sort(records.begin(), records.end(),
                                     [](const Record& a, const Record& b) { return a.distance > b.distance; });
                    // The farthest part wins if its middle is within the zone, else the nearest
                    // one does. Take middles lying 8 and 3 outside the polygon: a buffer of 10
                    // covers both and picks the one at 8, while a buffer of 5 misses that one and
                    // picks the one at 3.
                    chosen = GeometryPreparedAlgo::preparedintersects(prepared, &records.front().middle)
                                 ? records.front().part
                                 : records.back().part;
                }
                Geometries::GeoVectorT<LineString*> members;
                for (Geometry* part : parts)
                    if (part != chosen && part != nullptr)
                        members.push_back(static_cast<LineString*>(part->clone()));
                // The chosen part goes last. The members have to be cloned before the reset, which
                // destroys the old result that parts and chosen point into.
                members.push_back(static_cast<LineString*>(chosen->clone()));
                result.reset(GeometryFactory::createMultiLineString(members, true));
            } else {
                // A part that cannot be judged keeps its direction, and the feature is still
                // stored as handled.
                for (Geometry* part : qualifying) {
                    auto* line = static_cast<LineString*>(part);
                    Point middle;
                    Point nearest;
                    if (!riverMiddleOf(line, middle) || !riverNearestOnExterior(zone.get(), middle, nearest))
                        continue;
                    bool keepLeft = false;
                    // A middle exactly on the zone's boundary gives no direction, so the polygon
                    // itself becomes the target and keepLeft stays false.
                    if (middle == nearest) {
                        if (!riverNearestOnExterior(polygon, middle, nearest))
                            continue;
                    } else {
                        keepLeft = GeometryPreparedAlgo::preparedcontains(prepared, &middle);
                    }
                    int segment = 0;
                    // A two-point line has just segment 0, so the hit test is skipped. Otherwise
                    // the segment under the middle is needed, and the check on segment + 1 keeps
                    // the getPoint calls below in range.
                    if (line->getPointsCount() != 2
                        && !(GeometryAlgorithm::hitOutline(line, middle, tolerance, nullptr, &segment, nullptr, false,
                                                           false, true, GeometryAlgorithm::GeoALG_ZERO)
                             && segment >= 0 && static_cast<std::uint64_t>(segment) + 1 < line->getPointsCount()))
                        continue;
                    // Side 1 is left and 2 is right. Take a line heading east, its middle inside
                    // the zone and the polygon to the north: the nearest zone boundary lies south,
                    // on side 2, and with keepLeft true the line stays. Heading west, the boundary
                    // is on side 1 and the line is reversed.
                    const int side = GeometryAlgorithm::cacLeftRightOn(
                        line->getPoint(static_cast<std::uint64_t>(segment)),
                        line->getPoint(static_cast<std::uint64_t>(segment) + 1), nearest,
                        GeometryAlgorithm::GeoALG_ZERO);
                    // Inside the zone its nearest boundary lies away from the
                    // polygon, outside towards it: either way the polygon
                    // ends up on the line's left.
                    if ((keepLeft && side == 1) || (!keepLeft && side == 2))
                        line->reverse();
                }
            }
            results.push_back({layer, fid, std::move(result)});
            // Marked only once a result is stored, so a line that fails the tests for a large
            // polygon can still be oriented by a smaller one.
            handled.insert(candidate);
        }
        GeometryPreparedAlgo::destroy(prepared);
    }
    // The pointers in handled must not be followed after this; the results are clones and stay
    // valid.
    index.reset();
    references.clear();

    OverlayOps::DataGeometryOutput output;
    output.setSourceLayers(m_sources);
    output.setResultLayers(pairedLayerList(LayerPairing::clamped, m_sources.size(), m_results));
    // Feature ids grouped by source layer tell copyUnhandledFeatures what has been written, so
    // that those features do not appear twice.
    std::map<int, StoreCoreVectorT<int>> handledFids;
    for (const RiverResult& result : results) {
        output.addGeometry(result.geometry.get(), result.fid, result.layer);
        handledFids[result.layer].push_back(result.fid);
    }
    if (!results.empty() && !output.outPutGeometry()) {
        LastError::addContext("line orientation by polygons, oriented lines");
        return false;
    }
    output.reset();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        // Uses the same clamped pairing as the output above, so oriented and copied features of a
        // source end up in one result layer.
        DataStore* result = pairedLayer(LayerPairing::clamped, i, m_sources.size(), m_results);
        const auto group = handledFids.find(static_cast<int>(i));
        if (!copyUnhandledFeatures(m_sources[i], group != handledFids.end() ? group->second : StoreCoreVectorT<int>(),
                                   result)) {
            LastError::addContext("line orientation by polygons, copy of source layer", std::to_string(i));
            return false;
        }
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
