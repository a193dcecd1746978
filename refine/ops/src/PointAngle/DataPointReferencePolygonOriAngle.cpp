/*
 * Computes an angle for source points from the nearest reference polygon or line and stores it on
 * an output copy of the feature. A run checks the layer lists, builds spatial indexes, then reads
 * the source layers in blocks and searches around each point. Without big polygon layers one index
 * holds polygons and lines together; with them, big polygons, polygons and lines are searched in
 * turn. The angle step leaves the nearest polygon and its distance in members that the big-polygon
 * step reads straight afterwards, so nothing may come between the two.
 */
#include <RefineOps/PointAngle/DataPointReferencePolygonOriAngle.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/geometry/DataGeometryRtree.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr double kOriPi = 3.14159265358979323846;
constexpr double kOriTwoPi = 2.0 * kOriPi;
// Bits of m_processMode, so they can be combined. The boundary bit is tested first and wins over
// into and out of; the turn bit counts only in the boundary branch, for a point on the outline.
constexpr std::uint8_t kOriToBoundary = 1;
constexpr std::uint8_t kOriIntoPolygon = 2;
constexpr std::uint8_t kOriOutOfPolygon = 4;
constexpr std::uint8_t kOriTurnOnBoundary = 8;
// Below this distance a point counts as on a polygon's boundary.
constexpr double kOriGeographicTolerance = 0.000001;
constexpr double kOriPlaneTolerance = 0.001;

struct OriGeometryDeleter {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
using OriGeometryPtr = std::unique_ptr<Geometry, OriGeometryDeleter>;
using OriIndexPtr = KernelPtr<OverlayOps::DataGeometryRtree>;

double oriAzimuth(const Point& from, const Point& to)
{
    return GeometryAlgorithm::cacOrientationAngle(from, to, GeometryAlgorithm::GeoALG_ZERO);
}

// Reverses a direction and folds it back by one turn at most, which is enough for input from 0 to
// 2 pi: 1.5 pi becomes 2.5 pi and then 0.5 pi. Exactly pi gives 2 pi, not 0.
double oriTurned(double angle)
{
    angle += kOriPi;
    return angle > kOriTwoPi ? angle - kOriTwoPi : angle;
}

double oriDistance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

// Asks for multi geometries to be split, which matters because oriIsPolygon accepts the plain
// polygon type alone. Layers have to be added before the build call.
OriIndexPtr oriIndex(const StoreCoreVectorT<DataStore*>& first, const StoreCoreVectorT<DataStore*>* second)
{
    OriIndexPtr index(OverlayOps::DataGeometryRtree::create());
    index->setMemeoryEntityInfo(false);
    index->setMultiGeoToSingle(true);
    for (DataStore* store : first)
        index->addSourceLayer(store);
    if (second != nullptr)
        for (DataStore* store : *second)
            index->addSourceLayer(store);
    index->buildGeometryRtree();
    return index;
}

// The list is emptied before the checks, so a missing index or area reads as no hits.
void oriSearch(const OriIndexPtr& index, const Geometry* area, Geometries::GeoVectorT<Geometry*>& out)
{
    out.clear();
    if (index == nullptr || area == nullptr || index->getGeometryRtree() == nullptr)
        return;
    index->getGeometryRtree()->search(area, StoreCore::SpatialOperations_Intersects, out, false);
}

bool oriIsPolygon(const Geometry* geometry)
{
    return geometry->getGeometryType() == Geometries::GeometryType_Polygon;
}

} // namespace

// State of one run, held by process() so that the indexes last through all layers. found is a
// single reused list: each search replaces the hits of the one before.
struct DataPointReferencePolygonOriAngle::Search {
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> buffer;
    double tolerance = kOriPlaneTolerance;
    // The reference mode's one index, or the big-polygon mode's three.
    OriIndexPtr references;
    OriIndexPtr bigPolygons;
    OriIndexPtr polygons;
    OriIndexPtr lines;
    bool bigMode = false;
    GeometryList found;
};

DataPointReferencePolygonOriAngle* DataPointReferencePolygonOriAngle::create()
{
    return new DataPointReferencePolygonOriAngle();
}

void DataPointReferencePolygonOriAngle::destroy(DataPointReferencePolygonOriAngle*& object)
{
    delete object;
    object = nullptr;
}

void DataPointReferencePolygonOriAngle::addReferencePolygonLayer(DataStore* store)
{
    if (store != nullptr)
        m_referencePolygonLayers.push_back(store);
}

void DataPointReferencePolygonOriAngle::addBigPolygonLayer(DataStore* store)
{
    if (store != nullptr)
        m_bigPolygonLayers.push_back(store);
}

void DataPointReferencePolygonOriAngle::addReferenceLineLayer(DataStore* store)
{
    if (store != nullptr)
        m_referenceLineLayers.push_back(store);
}

// Bounds in radians, compared with the raw direction before any conversion to degrees.
// pointAngleValue ignores them unless 0 <= start < end < 2 pi.
void DataPointReferencePolygonOriAngle::setAngleEpsilonArea(double start, double end)
{
    m_write.areaStart = start;
    m_write.areaEnd = end;
}

// A null name becomes an empty one; the field's prepare then succeeds without a field, and the
// copies are written with no angle.
void DataPointReferencePolygonOriAngle::setAngleField(const char* field)
{
    m_angleField = field != nullptr ? field : "";
}

// Empties the layer lists only: the stores are not deleted, and the angle settings and field name
// carry over to the next run.
void DataPointReferencePolygonOriAngle::reset()
{
    m_sourceLayers.clear();
    m_dstLayers.clear();
    m_referencePolygonLayers.clear();
    m_bigPolygonLayers.clear();
    m_referenceLineLayers.clear();
}

// Picks the candidate nearest to the point and turns the process mode into a direction. False
// means no angle: no candidate gave a nearest point, no direction bit is set, or the grown outline
// failed. m_nearestPolygon stays null when a line is nearest.
bool DataPointReferencePolygonOriAngle::angleAgainst(Search& search, const Point& point,
                                                     const GeometryList& candidates, double& angle)
{
    m_nearestPolygon = nullptr;
    m_nearestDistance = 0.0;
    struct Near {
        const Geometry* geometry;
        Point nearest;
        // Squared distance: it sorts like the distance itself and needs no root.
        double q;
    };
    std::vector<Near> near;
    for (Geometry* candidate : candidates) {
        if (candidate == nullptr)
            continue;
        Point nearest;
        bool ok = false;
        if (oriIsPolygon(candidate)) {
            const auto* polygon = static_cast<const Geometries::Polygon*>(candidate);
            if (m_exteriorRingOnly)
                ok = polygon->getExteriorRing() != nullptr
                     && CartoKernel::LineStringDistance::cacNearestPoint(point, polygon->getExteriorRing(), nearest,
                                                                         false);
            else
                ok = CartoKernel::LineStringDistance::cacNearestPoint(point, polygon, nearest, false);
        } else {
            ok = CartoKernel::LineStringDistance::cacGeoNearestPoint(point, candidate, nearest, false);
        }
        if (!ok)
            continue;
        const double dx = nearest.getX() - point.getX();
        const double dy = nearest.getY() - point.getY();
        near.push_back({candidate, nearest, dx * dx + dy * dy});
    }
    if (near.empty())
        return false;
    // Equal distances keep the index's order.
    std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.q < b.q; });
    const Near& first = near.front();
    const bool polygon = oriIsPolygon(first.geometry);
    // A nearest line is handled here whatever the mode, since it has no inside to point into or
    // out of.
    if ((m_processMode & kOriToBoundary) != 0 || !polygon) {
        m_nearestPolygon = polygon ? first.geometry : nullptr;
        // Aims at a point inside the polygon, and m_nearestDistance then measures to that point.
        // If none is extracted, the outline rule below applies.
        if (m_refInnerPoint && polygon) {
            OriGeometryPtr inner(Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(
                first.geometry, 0.65, 0.85));
            if (inner != nullptr && inner->getGeometryType() == Geometries::GeometryType_Point) {
                const Point& m = *static_cast<const Point*>(inner.get());
                m_nearestDistance = oriDistance(point, m);
                angle = oriAzimuth(point, m);
                return true;
            }
        }
        m_nearestDistance = oriDistance(point, first.nearest);
        angle = oriAzimuth(point, first.nearest);
        // On the outline the nearest point and the point nearly coincide and give no usable
        // direction. The nearest spot on the polygon grown by the tolerance replaces it; if that
        // fails, the angle above stands.
        if ((first.q == 0.0 || m_nearestDistance < search.tolerance) && polygon) {
            OriGeometryPtr grown(search.buffer->getBuffer(first.geometry, search.tolerance));
            Point b;
            if (grown != nullptr && CartoKernel::LineStringDistance::cacGeoNearestPoint(point, grown.get(), b, false)) {
                m_nearestDistance = oriDistance(b, point);
                // Off the boundary, away from the polygon.
                angle = oriAzimuth(point, b);
                if ((m_processMode & kOriTurnOnBoundary) != 0)
                    angle = oriTurned(angle);
            }
        }
        return true;
    }
    if ((m_processMode & (kOriIntoPolygon | kOriOutOfPolygon)) == 0)
        return false;
    m_nearestPolygon = first.geometry;
    m_nearestDistance = oriDistance(point, first.nearest);
    const bool onBoundary = (point.getX() == first.nearest.getX() && point.getY() == first.nearest.getY())
                            || m_nearestDistance < search.tolerance;
    // All three cases produce the into-polygon direction. For a square from 0 to 10, the inside
    // point (2, 5) is reached from (0, 5), along +x; the outside point (-3, 5) looks towards (0,
    // 5), also +x.
    if (onBoundary) {
        OriGeometryPtr grown(search.buffer->getBuffer(first.geometry, search.tolerance));
        Point b;
        // No earlier angle exists to fall back on here, unlike in the boundary branch, so failure
        // means no angle.
        if (grown == nullptr || !CartoKernel::LineStringDistance::cacGeoNearestPoint(point, grown.get(), b, false))
            return false;
        angle = oriAzimuth(b, point);
    } else if (GeosBridge::GeometryAlgo::contains(first.geometry, &point)) {
        angle = oriAzimuth(first.nearest, point);
    } else {
        angle = oriAzimuth(point, first.nearest);
    }
    // Out of is the reverse of into, and it wins when both bits are set.
    if ((m_processMode & kOriOutOfPolygon) != 0)
        angle = oriTurned(angle);
    return true;
}

// Tries big polygons first, then the other polygons, then lines. A distance of 0 or less searches
// with the bare point, so only features that meet it count. If big polygons are found but give no
// angle, the cascade ends there.
bool DataPointReferencePolygonOriAngle::cascade(Search& search, const Point& point, double polygonDistance,
                                                double bigDistance, double lineDistance, double& angle)
{
    OriGeometryPtr area(bigDistance > 0.0 ? search.buffer->getBuffer(&point, bigDistance) : point.clone());
    oriSearch(search.bigPolygons, area.get(), search.found);
    if (!search.found.empty()) {
        if (!angleAgainst(search, point, search.found, angle))
            return false;
        // A point deep inside a big polygon takes its angle from the
        // features around it instead.
        const bool deep = m_nearestPolygon != nullptr && GeosBridge::GeometryAlgo::contains(m_nearestPolygon, &point)
                          && m_nearestDistance > m_bigPolygonBuffer;
        // With m_bigPolygonBuffer at 50, a contained point at distance 30 keeps the big polygon's
        // angle, while one at 80 moves on. The limit is the member, not bigDistance, so the prior
        // pass uses it too.
        if (!deep)
            return true;
    }
    area.reset(polygonDistance > 0.0 ? search.buffer->getBuffer(&point, polygonDistance) : point.clone());
    oriSearch(search.polygons, area.get(), search.found);
    // A polygon in reach wins even over a nearer line, because lines are searched only when no
    // polygon is found.
    if (search.found.empty()) {
        area.reset(lineDistance > 0.0 ? search.buffer->getBuffer(&point, lineDistance) : point.clone());
        oriSearch(search.lines, area.get(), search.found);
    }
    return angleAgainst(search, point, search.found, angle);
}

// searchArea belongs to the caller and is shared by the points of one feature. It may be destroyed
// and replaced here, so the caller must free whatever the reference holds afterwards.
bool DataPointReferencePolygonOriAngle::angleOfPoint(Search& search, const Point& point,
                                                     const Geometry* featureArea, Geometry*& searchArea,
                                                     bool& widened, double& angle)
{
    if (search.bigMode) {
        const double polygonDistance = m_bufferEpsilon;
        // A big-polygon or line distance of 0 counts as not set and falls back to the general
        // buffer.
        const double bigDistance = m_bigPolygonBuffer != 0.0 ? m_bigPolygonBuffer : m_bufferEpsilon;
        const double lineDistance = m_refLineBuffer != 0.0 ? m_refLineBuffer : m_bufferEpsilon;
        // The prior buffer is one radius for all three kinds; the regular distances follow only if
        // it gives no angle.
        if (m_priorBuffer > 0.0 && cascade(search, point, m_priorBuffer, m_priorBuffer, m_priorBuffer, angle))
            return true;
        return cascade(search, point, polygonDistance, bigDistance, lineDistance, angle);
    }
    oriSearch(search.references, searchArea, search.found);
    // One retry per feature at twice the buffer, so 5 becomes 10. The wider area stays for the
    // feature's later points, and widened keeps them from growing it again. If no buffer comes
    // back, the old area is searched once more.
    if (search.found.empty() && m_bufferEpsilon > 0.0 && !widened) {
        Geometry* wider = search.buffer->getBuffer(featureArea, 2.0 * m_bufferEpsilon);
        if (wider != nullptr) {
            Geometries::GeometryFactory::destoryGeometry(searchArea);
            searchArea = wider;
        }
        widened = true;
        oriSearch(search.references, searchArea, search.found);
    }
    return angleAgainst(search, point, search.found, angle);
}

bool DataPointReferencePolygonOriAngle::processLayer(Search& search, std::size_t source)
{
    DataStore* store = m_sourceLayers[source];
    // A source with no store or no paired output is skipped and counts as success.
    const int paired = pairedResultIndex(LayerPairing::clamped, source, m_sourceLayers.size(), m_dstLayers.size());
    if (store == nullptr || paired < 0 || m_dstLayers[paired] == nullptr)
        return true;
    // Bound by reference: prepare may put another store in its place, and m_dstLayers has to see
    // it. For the same reason target is read only after prepare.
    DataStore*& output = m_dstLayers[paired];
    DataOperatorFrame writes;
    PointAngleField field;
    {
        DataStore* before = output;
        const bool prepared = field.prepare(output, m_angleField.c_str(), &m_dstLayers);
        writes.replaced(before, output);
        if (!prepared) {
            LastError::addContext("point orientation, angle field of output", std::to_string(paired));
            return false;
        }
    }
    DataStore* target = output;
    writes.beginWrite(target);
    StoreCoreVectorT<Feature*> written;
    const bool ok = OverlayOps::readBlocks(
        store, nullptr,
        [&](int, Feature& feature) {
            const Geometry* geometry = feature.GetGeometry();
            const Geometries::GeometryType type = geometry->getGeometryType();
            if (type != Geometries::GeometryType_Point && type != Geometries::GeometryType_MultiPoint)
                return true;
            // A raw pointer because angleOfPoint may swap it; each exit below has to destroy it.
            // Big mode searches around the single points instead and leaves this clone unused.
            Geometry* area = m_bufferEpsilon > 0.0 && !search.bigMode
                                 ? search.buffer->getBuffer(geometry, m_bufferEpsilon)
                                 : geometry->clone();
            bool widened = false;
            Geometries::GeoVectorT<const Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
            for (const Geometry* part : parts) {
                if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_Point)
                    continue;
                double angle = 0.0;
                const bool has =
                    angleOfPoint(search, *static_cast<const Point*>(part), geometry, area, widened, angle);
                // One output feature per point part: a multipoint of three points gives three,
                // each with the whole geometry and its own angle.
                Feature* copy = outputCopyOf(feature, target);
                if (copy == nullptr) {
                    Geometries::GeometryFactory::destoryGeometry(area);
                    return LastError::fail("point orientation", "no memory for a written feature");
                }
                copy->SetGeometry(geometry->clone(), true);
                // A point without an angle is still written, just without a new angle value.
                if (has)
                    field.write(*copy, pointAngleValue(angle, m_write));
                written.push_back(copy);
            }
            Geometries::GeometryFactory::destoryGeometry(area);
            return true;
        },
        [&]() { return insertAndRelease(target, written); });
    // Frees copies still in the list, as when reading stops before they are inserted.
    for (Feature* feature : written)
        Feature::DestroyFeature(feature);
    if (!ok)
        LastError::addContext("point orientation of source layer", std::to_string(source));
    return ok;
}

// The first source layer decides the buffer maker and the tolerance for all of them. The first
// layer that fails ends the run.
bool DataPointReferencePolygonOriAngle::processLayers(Search& search)
{
    DataStore* first = m_sourceLayers.empty() ? nullptr : m_sourceLayers[0];
    search.buffer = makeStandardBuffer(first);
    if (search.buffer == nullptr)
        return LastError::fail("point orientation", "no buffer maker");
    search.tolerance = first != nullptr && StoreTools::DataStoreSetup::isDataStoreGeographic(first)
                           ? kOriGeographicTolerance
                           : kOriPlaneTolerance;
    for (std::size_t k = 0; k < m_sourceLayers.size(); ++k)
        if (!processLayer(search, k))
            return false;
    return true;
}

// The presence of big polygon layers switches the mode. Without them reference polygons or lines
// suffice; with them reference polygons are required and lines are optional.
bool DataPointReferencePolygonOriAngle::process()
{
    Search search;
    if (m_bigPolygonLayers.empty()) {
        if (m_sourceLayers.empty() || m_dstLayers.empty()
            || (m_referencePolygonLayers.empty() && m_referenceLineLayers.empty()))
            return LastError::fail("point orientation",
                                   "no source layer, no output layer or no reference polygon or line layer");
        search.references = oriIndex(m_referencePolygonLayers, &m_referenceLineLayers);
        return processLayers(search);
    }
    if (m_sourceLayers.empty() || m_dstLayers.empty() || m_referencePolygonLayers.empty())
        return LastError::fail("point orientation, big polygons",
                               "no source layer, no output layer or no reference polygon layer");
    search.bigMode = true;
    search.bigPolygons = oriIndex(m_bigPolygonLayers, nullptr);
    search.polygons = oriIndex(m_referencePolygonLayers, nullptr);
    search.lines = oriIndex(m_referenceLineLayers, nullptr);
    return processLayers(search);
}

} // namespace RefineOps
} // namespace Vel
