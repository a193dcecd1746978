#include <CartoOps/normalize/DataGeometryNormalize.h>

#include "../support/FeatureBlocks.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <CartoKernel/triangle/TriangleSurvey.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataGeometryRule.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeometryType;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

const char* const kNormalizeSubject = "geometry normalisation";

// An angle that no candidate vertex can have: it marks a vertex whose spine
// triangle was too large for the rest of a pass.
constexpr double kNormalizeRejectedAngle = 9999.0;
// A far neighbour more than this many times farther than the near one makes
// the spine vertex move to the foot point instead of going.
constexpr double kNormalizeSpineSideRatio = 4.0;

// The open line strings of a geometry (top level, in a multi line string or
// in a collection); the rings of polygons are not line strings.
void normalizeCollectLines(Geometry* geometry, std::vector<LineString*>& lines)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
        lines.push_back(static_cast<LineString*>(geometry));
        break;
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_GeometryCollection: {
        auto* members = static_cast<Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            normalizeCollectLines(members->getGeometry(i), lines);
        break;
    }
    default:
        break;
    }
}

void normalizeCloseLines(Geometry* geometry)
{
    std::vector<LineString*> lines;
    normalizeCollectLines(geometry, lines);
    for (LineString* line : lines) {
        if (line->getPointsCount() > 0 && !line->isClosed())
            line->appendPoint(Point(line->getStart()));
    }
}

double normalizeVertexAngle(const Point& p, const Point& q, const Point& r)
{
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    if (std::hypot(q.getX() - p.getX(), q.getY() - p.getY()) < zero
        || std::hypot(r.getX() - p.getX(), r.getY() - p.getY()) < zero)
        return M_PI;
    return GeometryAlgorithm::cacAngle(p, q, r, zero);
}

// The spine triangle of P between Q and R: its area, and, when one side is
// more than four times the other, the foot of the near neighbour on the
// line through P and the far one, where P may move.
double normalizeSpineTriangle(const Point& p, const Point& q, const Point& r, bool& movable, Point& foot)
{
    const double dq = std::hypot(q.getX() - p.getX(), q.getY() - p.getY());
    const double dr = std::hypot(r.getX() - p.getX(), r.getY() - p.getY());
    const Point& nearPoint = dq <= dr ? q : r;
    const Point& farPoint = dq <= dr ? r : q;
    const double nearLength = std::min(dq, dr);
    const double farLength = std::max(dq, dr);
    Point corner = farPoint;
    movable = farLength > kNormalizeSpineSideRatio * nearLength;
    if (movable) {
        GeometryAlgorithm::cacPrjPoint2Line(p, farPoint, nearPoint, foot, GeometryAlgorithm::GeoALG_ZERO);
        corner = foot;
    }
    const double cross = (nearPoint.getX() - p.getX()) * (corner.getY() - p.getY())
        - (nearPoint.getY() - p.getY()) * (corner.getX() - p.getX());
    return 0.5 * std::fabs(cross);
}

// Cleans one point sequence; closed sequences come back closed again.
std::vector<Point> normalizeCleanSpines(const std::vector<Point>& input, bool closed, double angleEpsilon,
    double areaEpsilon)
{
    if (input.size() == 2)
        return input;
    std::vector<Point> points = input;
    if (closed && !points.empty())
        points.pop_back();
    // A move can leave a vertex a spine again; the passes are bounded so
    // that such a vertex cannot keep them going.
    const size_t passLimit = 4 * points.size() + 16;
    for (size_t pass = 0; pass < passLimit; ++pass) {
        const size_t count = points.size();
        if ((!closed && count <= 2) || (closed && count <= 1))
            break;
        const size_t first = closed ? 0 : 1;
        const size_t last = closed ? count : count - 1;
        std::vector<double> angles(count, kNormalizeRejectedAngle);
        auto previous = [&](size_t i) { return i == 0 ? count - 1 : i - 1; };
        auto next = [&](size_t i) { return i + 1 == count ? 0 : i + 1; };
        for (size_t i = first; i < last; ++i)
            angles[i] = normalizeVertexAngle(points[i], points[previous(i)], points[next(i)]);
        bool chosen = false;
        size_t vertex = 0;
        bool movable = false;
        Point foot;
        for (;;) {
            // The first of equal smallest angles, in sequence order.
            size_t smallest = first;
            for (size_t i = first; i < last; ++i) {
                if (angles[i] < angles[smallest])
                    smallest = i;
            }
            if (angles[smallest] > angleEpsilon)
                break;
            const double area =
                normalizeSpineTriangle(points[smallest], points[previous(smallest)], points[next(smallest)], movable,
                    foot);
            if (areaEpsilon <= 0.0 || area <= areaEpsilon) {
                chosen = true;
                vertex = smallest;
                break;
            }
            angles[smallest] = kNormalizeRejectedAngle;
        }
        if (!chosen)
            break;
        if (movable)
            points[vertex] = foot;
        else
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(vertex));
    }
    if (closed && !points.empty())
        points.push_back(points.front());
    return points;
}

// The cleaned line or ring, null below 2 points (4 for a closed input).
LineString* normalizeSpineLine(const LineString* line, double angleEpsilon, double areaEpsilon)
{
    if (line == nullptr)
        return nullptr;
    const bool closed = line->getPointsCount() > 0 && line->isClosed();
    const std::vector<Point> input(line->getPoints().begin(), line->getPoints().end());
    const std::vector<Point> cleaned = normalizeCleanSpines(input, closed, angleEpsilon, areaEpsilon);
    if (cleaned.size() < 2 || (closed && cleaned.size() < 4))
        return nullptr;
    LineString* result = line->getGeometryType() == Geometries::GeometryType_LinearRing
        ? GeometryFactory::createLinearRing()
        : GeometryFactory::createLineString();
    for (const Point& point : cleaned)
        result->appendPoint(point);
    return result;
}

LinearRing* normalizeSpineRing(const LinearRing* ring, double angleEpsilon, double areaEpsilon)
{
    LineString* cleaned = normalizeSpineLine(ring, angleEpsilon, areaEpsilon);
    if (cleaned == nullptr)
        return nullptr;
    LinearRing* result = GeometryFactory::createLinearRing(cleaned->getPoints());
    GeometryFactory::destoryGeometry(cleaned);
    return result;
}

Polygon* normalizeSpinePolygon(const Polygon* polygon, double angleEpsilon, double areaEpsilon)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return nullptr;
    LinearRing* exterior = normalizeSpineRing(polygon->getExteriorRing(), angleEpsilon, areaEpsilon);
    if (exterior == nullptr)
        return nullptr;
    Polygon* result = GeometryFactory::createPolygon(exterior, true);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        LinearRing* hole = normalizeSpineRing(polygon->getInteriorRing(i), angleEpsilon, areaEpsilon);
        if (hole != nullptr)
            result->addInteriorRing(hole, true);
    }
    return result;
}

Polygon* normalizeRingPolygon(const LinearRing* ring)
{
    return GeometryFactory::createPolygon(ring->clone(), true);
}

} // namespace

DataGeometryNormalize* DataGeometryNormalize::create()
{
    return new DataGeometryNormalize();
}

void DataGeometryNormalize::destroy(DataGeometryNormalize*& normalize)
{
    delete normalize;
    normalize = nullptr;
}

void DataGeometryNormalize::reset()
{
    m_filter.clear();
}

void DataGeometryNormalize::setSourceFilter(const StoreCoreVectorT<int>& fids)
{
    for (int fid : fids)
        m_filter.push_back(fid);
}

bool DataGeometryNormalize::process()
{
    if (m_type == RemoveHasNoGeometry)
        return removeHasNoGeometry();
    if (m_source == nullptr || m_destination == nullptr)
        return StoreCore::LastError::fail(kNormalizeSubject, "no source or destination layer");
    if (!listAllFeaturesIfEmpty(m_source, m_filter))
        return StoreCore::LastError::fail(kNormalizeSubject, "the source layer has no features");
    BulkInsert writer(m_destination);
    return visitFeatureBlocks(m_source, m_filter, [&](Feature& feature) {
        if (feature.GetGeometry() == nullptr)
            return true;
        Geometry* normalized = normalizeGeometry(feature.GetGeometry());
        if (normalized == nullptr)
            return true;
        feature.SetFeatureSchema(m_destination->GetFeatureSchema());
        feature.SetGeometry(normalized, true);
        return writer.insert(feature);
    });
}

bool DataGeometryNormalize::removeHasNoGeometry()
{
    if (m_source == nullptr || m_destination == nullptr)
        return StoreCore::LastError::fail(kNormalizeSubject, "no source or destination layer");
    if (!listAllFeaturesIfEmpty(m_source, m_filter))
        return StoreCore::LastError::fail(kNormalizeSubject, "the source layer has no features");
    BulkInsert writer(m_destination);
    // One insert per block of features that have a geometry.
    constexpr size_t kBlock = 512;
    for (size_t start = 0; start < m_filter.size(); start += kBlock) {
        StoreCoreVectorT<int> block;
        for (size_t i = start; i < std::min(m_filter.size(), start + kBlock); ++i)
            block.push_back(m_filter[i]);
        StoreCoreVectorT<Feature*> features;
        m_source->GetFeature(block, features);
        StoreCoreVectorT<Feature*> kept;
        for (Feature* feature : features) {
            if (feature != nullptr && feature->GetGeometry() != nullptr)
                kept.push_back(feature);
        }
        const bool inserted = kept.size() == 0 || m_destination->InsertFeature(kept);
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
        if (!inserted) {
            const char* name = m_destination->GetLayerName();
            return StoreCore::LastError::fail(std::string("result layer ") + (name != nullptr ? name : ""),
                "refused a block of features");
        }
    }
    return true;
}

Geometry* DataGeometryNormalize::normalizeGeometry(const Geometry* geometry) const
{
    Geometry* current = (m_type & RemoveRedundancyVertex) != 0
        ? GeometryAlgorithm::removeRedundancyVertex(geometry, m_redundancyVertexTolerance, true, true, false)
        : geometry->clone();
    auto replace = [&current](Geometry* next) {
        GeometryFactory::destoryGeometry(current);
        current = next;
    };
    if (current != nullptr && (m_type & CloseLineString) != 0)
        normalizeCloseLines(current);
    if (current != nullptr && (m_type & RemoveLinePolygon) != 0)
        PolygonMerge::removeLinePolygon(current, -1.0);
    if (current != nullptr && (m_type & ShareEdgeOfExteriorAndInteriorRing) != 0)
        replace(processShareEdgeOfExteriorAndInteriorRing(current));
    if (current != nullptr && (m_type & FilterPolygonHoleArea) != 0)
        PolygonMerge::filterPolygonHole(current, m_holeAreaTolerance);
    if (current != nullptr && (m_type & FilterPolygonHoleShape) != 0)
        replace(processGeo(current, m_holeLengthWidthRatio, m_densityScale, m_densityLength));
    if (current != nullptr && (m_type & (OrientPolygonRing | OrientPolygonRing2)) != 0)
        orientPolygonRings(current);
    if (current != nullptr && (m_type & RemoveLineStringSpine) != 0)
        replace(processRemoveLineStringSpine(current, m_spineAngleEpsilon, m_spineAreaEpsilon));
    return current;
}

Geometry* DataGeometryNormalize::processShareEdgeOfExteriorAndInteriorRing(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    Geometries::GeoVectorT<const Geometry*> parts;
    GeometryAlgorithm::geometryMulti2SingleAryConst(geometry, parts);
    bool anyPolygon = false;
    std::vector<Geometry*> results;
    for (const Geometry* part : parts) {
        if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_Polygon)
            continue;
        anyPolygon = true;
        Geometry* result = processShareEdgeOfExteriorAndInteriorRing_Polygon(static_cast<const Polygon*>(part));
        if (result != nullptr)
            results.push_back(result);
    }
    // Nothing to dissolve in a geometry without polygons: it goes on as it is.
    if (!anyPolygon)
        return geometry->clone();
    if (results.size() == 1 && results[0]->getGeometryType() == Geometries::GeometryType_Polygon)
        return results[0];
    PolygonMerge::GeometryList collected;
    for (Geometry* result : results) {
        PolygonMerge::getPureGeometry(result, Geometries::GeometryType_Polygon, collected);
        GeometryFactory::destoryGeometry(result);
    }
    Geometries::GeoVectorT<Polygon*> polygons;
    for (Geometry* member : collected) {
        Geometries::GeoVectorT<const Geometry*> singles;
        GeometryAlgorithm::geometryMulti2SingleAryConst(member, singles);
        for (const Geometry* single : singles) {
            if (single != nullptr && single->getGeometryType() == Geometries::GeometryType_Polygon)
                polygons.push_back(static_cast<const Polygon*>(single)->clone());
        }
        GeometryFactory::destoryGeometry(member);
    }
    if (polygons.empty())
        return nullptr;
    if (polygons.size() == 1)
        return polygons[0];
    return GeometryFactory::createMultiPolygon(polygons, true);
}

Geometry* DataGeometryNormalize::processShareEdgeOfExteriorAndInteriorRing_Polygon(const Polygon* polygon)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return nullptr;
    const LinearRing* exterior = polygon->getExteriorRing();
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        if (!StoreTools::DataGeometryRule::spatialRelation(exterior, polygon->getInteriorRing(i),
                StoreCore::SpatialOperations_Overlaps))
            continue;
        Polygon* outline = normalizeRingPolygon(exterior);
        Geometries::GeoVectorT<Polygon*> holes;
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
            holes.push_back(normalizeRingPolygon(polygon->getInteriorRing(h)));
        Geometry* subtrahend = holes.size() == 1 ? static_cast<Geometry*>(holes[0])
                                                 : GeometryFactory::createMultiPolygon(holes, true);
        Geometry* result = GeosBridge::GeometryAlgo::difference(outline, subtrahend);
        GeometryFactory::destoryGeometry(outline);
        GeometryFactory::destoryGeometry(subtrahend);
        return result;
    }
    return polygon->clone();
}

LinearRing* DataGeometryNormalize::processLinearing(const LinearRing* ring, double lengthWidthRatio,
    double densityScale, double densityLength)
{
    if (ring == nullptr)
        return nullptr;
    // Without a ratio nothing can be too elongated: the triangulation would
    // decide nothing.
    if (lengthWidthRatio <= 0.0)
        return ring->clone();
    TriangleGenerate generate;
    generate.setDensityScale(densityScale);
    generate.setDensityThreshold(densityLength);
    // The triangulation flags what lies inside polygons only: the ring goes
    // in as the polygon it bounds, or no triangle would be inside it.
    Polygon* area = normalizeRingPolygon(ring);
    generate.addSourceGeometry(area, TriangleGenerate::kNoAttribute);
    GeometryFactory::destoryGeometry(area);
    generate.buildDelaunayTopo(false, true, false, 2, true, false);
    TriangleSurvey survey;
    if (generate.getDelaunayTopology() != nullptr)
        survey.setTriangleGroup(generate.getDelaunayTopology()->getFlagedTriTopoPolygons(true));
    double length = 0.0;
    double width = 0.0;
    survey.calcLengthAndWidth(&length, &width, true);
    // A ring without a measurable width has no shape to judge; it stays.
    if (width > 0.0 && length / width > lengthWidthRatio)
        return nullptr;
    return ring->clone();
}

Geometry* DataGeometryNormalize::processGeo(const Geometry* geometry, double lengthWidthRatio, double densityScale,
    double densityLength)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        return processLinearing(static_cast<const LinearRing*>(geometry), lengthWidthRatio, densityScale,
            densityLength);
    case Geometries::GeometryType_Polygon: {
        Polygon* result = static_cast<const Polygon*>(geometry)->clone();
        for (std::uint64_t i = result->getInteriorRingsCount(); i-- > 0;) {
            LinearRing* kept =
                processLinearing(result->getInteriorRing(i), lengthWidthRatio, densityScale, densityLength);
            if (kept == nullptr)
                result->removeInteriorRing(i, true);
            else
                GeometryFactory::destoryGeometry(kept);
        }
        return result;
    }
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        auto* result = static_cast<Geometries::GeometryCollection*>(geometry->clone());
        for (std::uint64_t i = result->getCount(); i-- > 0;) {
            Geometry* kept = processGeo(result->getGeometry(i), lengthWidthRatio, densityScale, densityLength);
            if (kept == nullptr)
                result->removeGeometry(i, true);
            else
                GeometryFactory::destoryGeometry(kept);
        }
        if (result->getCount() == 0) {
            GeometryFactory::destoryGeometry(result);
            return nullptr;
        }
        return result;
    }
    default:
        return geometry->clone();
    }
}

void DataGeometryNormalize::orientPolygonRings(Geometry* geometry)
{
    Geometries::GeoVectorT<Geometry*> polygons;
    Algorithm::GeometryUtil::getPureGeometry(geometry, Geometries::GeometryType_Polygon, polygons);
    for (Geometry* member : polygons) {
        auto* polygon = static_cast<Polygon*>(member);
        if (polygon->getExteriorRing() != nullptr && polygon->getExteriorRing()->isClockwise())
            polygon->getExteriorRing()->reverse();
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
            LinearRing* hole = polygon->getInteriorRing(i);
            if (hole != nullptr && !hole->isClockwise())
                hole->reverse();
        }
    }
}

Geometry* DataGeometryNormalize::processRemoveLineStringSpine(const Geometry* geometry, double angleEpsilon,
    double areaEpsilon)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        return normalizeSpineLine(static_cast<const LineString*>(geometry), angleEpsilon, areaEpsilon);
    case Geometries::GeometryType_Polygon:
        return normalizeSpinePolygon(static_cast<const Polygon*>(geometry), angleEpsilon, areaEpsilon);
    case Geometries::GeometryType_MultiLineString: {
        const auto* lines = static_cast<const Geometries::MultiLineString*>(geometry);
        Geometries::GeoVectorT<LineString*> cleaned;
        for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
            const Geometry* member = lines->getGeometry(i);
            LineString* line = member != nullptr ? normalizeSpineLine(static_cast<const LineString*>(member),
                                                       angleEpsilon, areaEpsilon)
                                                 : nullptr;
            if (line != nullptr)
                cleaned.push_back(line);
        }
        if (cleaned.empty())
            return nullptr;
        return GeometryFactory::createMultiLineString(cleaned, true);
    }
    case Geometries::GeometryType_MultiPolygon: {
        const auto* members = static_cast<const Geometries::MultiPolygon*>(geometry);
        Geometries::GeoVectorT<Polygon*> cleaned;
        for (std::uint64_t i = 0; i < members->getCount(); ++i) {
            Polygon* polygon = normalizeSpinePolygon(members->getPolygon(i), angleEpsilon, areaEpsilon);
            if (polygon != nullptr)
                cleaned.push_back(polygon);
        }
        if (cleaned.empty())
            return nullptr;
        return GeometryFactory::createMultiPolygon(cleaned, true);
    }
    default:
        // Points, multipoints and collections hold no line to clean.
        return geometry->clone();
    }
}

} // namespace CartoKernel
} // namespace Vel
