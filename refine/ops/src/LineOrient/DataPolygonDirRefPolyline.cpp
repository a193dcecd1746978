/*
 * Gives polygons a direction in degrees taken from the open lines that cross them, and writes each
 * polygon that gets one to a result layer. The public process checks the three layer lists and
 * runs the per-layer process on each polygon layer; that one splits features into single polygons,
 * asks angleOf for the direction and stores it in the flag field of the copy. Polygons without a
 * qualifying line are not written. All line layers are searched for each polygon, whereas polygon
 * and result layers are paired by index, with the last result layer taking the surplus.
 */
#include <RefineOps/LineOrient/DataPolygonDirRefPolyline.h>

#include "../Frame/DataOperatorWrite.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <memory>
#include <string>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

const char* const kPolygonDirStep = "polygon direction by reference lines";
constexpr double kPolygonDirPi = 3.14159265358979323846;

// The polygon's point nearest to the line end: of GEOS's two nearest
// points the one that is not the end itself. False without two points.
bool polygonDirFoot(const Point& end, const Geometries::Polygon* polygon, double tolerance, Point& foot)
{
    // A fresh point is built from x and y alone, so any other ordinate of the end stays out of the
    // distance search.
    OperatorGeometryPtr bare(Geometries::GeometryFactory::createPoint(end.getX(), end.getY()));
    if (bare == nullptr)
        return false;
    OperatorGeometryPtr nearest(GeosBridge::GeometryAlgo::nearestPoints(bare.get(), polygon));
    if (nearest == nullptr || nearest->getGeometryType() != Geometries::GeometryType_MultiPoint)
        return false;
    const auto* points = static_cast<const Geometries::MultiPoint*>(nearest.get());
    if (points->getCount() != 2)
        return false;
    // The order of the pair is not relied on; the comparison decides. If both points lie within
    // the tolerance of the end, the second one is taken.
    foot = Point::Equal(points->getPoint(0), end, tolerance) ? points->getPoint(1) : points->getPoint(0);
    return true;
}

// The ring the index names: 0 the exterior, k interior ring k - 1.
const LineString* polygonDirRing(const Geometries::Polygon* polygon, int ring)
{
    // Lets angleOf use the ring number from hitOutline directly: 0 is the exterior and 2 is
    // interior ring 1.
    if (ring == 0)
        return polygon->getExteriorRing();
    // The test for a positive ring comes first, because ring - 1 is cast to unsigned and a
    // negative number would turn into a huge index.
    if (ring > 0 && static_cast<std::uint64_t>(ring - 1) < polygon->getInteriorRingsCount())
        return polygon->getInteriorRing(static_cast<std::uint64_t>(ring - 1));
    return nullptr;
}

} // namespace

DataPolygonDirRefPolyline* DataPolygonDirRefPolyline::create()
{
    return new DataPolygonDirRefPolyline();
}

void DataPolygonDirRefPolyline::destroy(DataPolygonDirRefPolyline*& op)
{
    delete op;
    op = nullptr;
}

void DataPolygonDirRefPolyline::reset()
{
    // Only the layer lists are emptied; the field name, distances and modes stay set for the next
    // run.
    m_lineLayers.clear();
    m_polygonLayers.clear();
    m_resultLayers.clear();
}

void DataPolygonDirRefPolyline::addLineLayer(DataStore* store)
{
    if (store != nullptr)
        m_lineLayers.push_back(store);
}

void DataPolygonDirRefPolyline::addPolygonLayer(DataStore* store)
{
    if (store != nullptr)
        m_polygonLayers.push_back(store);
}

void DataPolygonDirRefPolyline::addResultLayer(DataStore* store)
{
    // Unlike the other two add methods this keeps a null, which holds its place in the index
    // pairing. Polygon layers that map to it are skipped without an error.
    m_resultLayers.push_back(store);
}

bool DataPolygonDirRefPolyline::process()
{
    LastError::clear();
    if (m_resultLayers.empty())
        return LastError::fail(kPolygonDirStep, "no result layer was given");
    if (m_lineLayers.empty())
        return LastError::fail(kPolygonDirStep, "no line layer was given");
    if (m_polygonLayers.empty())
        return LastError::fail(kPolygonDirStep, "no polygon layer was given");
    // The index goes along because it picks the result layer. The first layer that fails ends the
    // run, and its name is added to the error.
    for (std::size_t i = 0; i < m_polygonLayers.size(); ++i)
        if (!process(m_polygonLayers[i], i)) {
            LastError::addContext(kPolygonDirStep, "polygon layer " + operatorLayerName(m_polygonLayers[i]));
            return false;
        }
    return true;
}

// Returning true also covers a layer that is skipped: null, without a schema, not of a polygon
// type, or with a null result. False is kept for real failures.
bool DataPolygonDirRefPolyline::process(DataStore* polygonLayer, std::size_t index)
{
    if (polygonLayer == nullptr || polygonLayer->GetFeatureSchema() == nullptr)
        return true;
    const Geometries::GeometryType type = polygonLayer->GetFeatureSchema()->GetGeomType();
    if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
        return true;
    // With two result layers and four polygon layers, polygon layer 0 goes to result 0 and layers
    // 1, 2 and 3 go to result 1.
    const std::size_t at = index < m_resultLayers.size() ? index : m_resultLayers.size() - 1;
    DataStore* result = m_resultLayers[at];
    if (result == nullptr)
        return true;

    // Looked up in the layer it is written to, so that a second polygon
    // layer sharing the result finds the field the first one made.
    int flagIndex = -1;
    StoreCore::DataType flagType = StoreCore::DataType_String;
    if (!m_flagField.empty()) {
        flagIndex = ensureOutputField(result, m_flagField.c_str(), StoreCore::DataType_String, &m_resultLayers);
        // The store is put back into the list after the call, so that later polygon layers sharing
        // this slot work on the same store as this one.
        m_resultLayers[at] = result;
        if (flagIndex < 0)
            return false;
        // A field that was there before may have another type than the string asked for, so its
        // real type is read and the angle text is converted to it in setFlag.
        const StoreCore::Field* field = result->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(flagIndex));
        if (field != nullptr)
            flagType = field->Datatype();
    }

    DataOperatorFrame frame;
    // Writing begins only after the field is settled, on the store that ensureOutputField left in
    // result.
    frame.beginWrite(result);
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> buffer = makeStandardBuffer(polygonLayer);
    if (buffer == nullptr)
        return LastError::fail(kPolygonDirStep, "no memory for the buffer maker");

    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(polygonLayer);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features)) {
        for (Feature* feature : features) {
            const Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            Geometries::GeoVectorT<const Geometry*> parts;
            // A multipolygon is taken apart, and each of its polygons gets its own search, its own
            // angle and its own output feature.
            Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
            for (const Geometry* part : parts) {
                if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_Polygon)
                    continue;
                const auto* polygon = static_cast<const Geometries::Polygon*>(part);
                OperatorGeometryPtr buffered;
                // The buffer only widens the search for candidate lines. angleOf still demands
                // that a line intersects the polygon itself.
                if (m_bufferDistance > 0) {
                    buffered.reset(buffer->getBuffer(polygon, m_bufferDistance));
                    if (buffered == nullptr)
                        continue;
                }
                double angle = 0;
                // No qualifying line means no output feature for this part; it is not an error.
                if (!angleOf(polygon, buffered != nullptr ? buffered.get() : polygon, angle))
                    continue;
                // Runs on the copy that is about to be written, so the source feature keeps its
                // attributes. The angle is captured by value and belongs to this part alone.
                const auto setFlag = [flagIndex, flagType, angle](Feature& copy) {
                    if (flagIndex < 0)
                        return;
                    const std::string text = numberText(angle);
                    // The copy may already carry a value at this index, which is then changed;
                    // otherwise the attribute is added.
                    if (copy.Attributemap().find(flagIndex))
                        copy.ChangeAttribute(flagIndex,
                                             StoreTools::DataStoreStream::getVariantValue(flagType, text.c_str()));
                    else
                        copy.AddAttribute(flagIndex, StoreTools::DataStoreStream::getVariantValue(flagType, text.c_str()));
                };
                // The geometry written is the single polygon, not the feature's whole geometry, so
                // a feature with three qualifying polygons gives three output features with the
                // same source attributes.
                if (!writeFeatureCopy(result, *feature, polygon, kPolygonDirStep, setFlag))
                    return false;
            }
        }
    }
    return true;
}

// Goes through all line layers and all features found. Each feature that yields an angle
// overwrites the one before, so with several crossing lines the last one decides, and the order of
// the line layers matters.
bool DataPolygonDirRefPolyline::angleOf(const Geometries::Polygon* polygon, const Geometry* search,
                                        double& angle) const
{
    bool found = false;
    angle = 0;
    for (DataStore* lineLayer : m_lineLayers) {
        // This first search works with the association settings and may return lines that only
        // touch the buffer; the exact test follows per part.
        StoreCore::StoreCoreVectorT<int> ids = spatialFilterQuery(lineLayer, search);
        if (ids.empty())
            continue;
        OperatorFetchedFeatures fetched;
        lineLayer->GetFeature(ids, fetched.list);
        for (Feature* feature : fetched.list) {
            const Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            Geometries::GeoVectorT<const Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
            for (const Geometry* part : parts) {
                if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_LineString)
                    continue;
                const auto* line = static_cast<const LineString*>(part);
                // A closed line begins and ends in the same place, so its ends give no direction.
                if (line->getPointsCount() < 2 || line->isClosed()
                    || !GeosBridge::GeometryAlgo::intersects(line, polygon))
                    continue;
                Point g;
                Point h;
                // g and h are the polygon points nearest to the line's start and end. Both are
                // needed even in the mode that may end up using only one.
                if (!polygonDirFoot(line->getPoint(0), polygon, m_fuzzyTolerance, g)
                    || !polygonDirFoot(line->getPoint(line->getPointsCount() - 1), polygon, m_fuzzyTolerance, h))
                    continue;
                // Bit 0x1 takes the direction of a polygon edge and wins if bit 0x2 is set as
                // well. With neither bit set the angle stays 0 and the polygon still counts as
                // found.
                if ((m_processMode & 0x1) != 0) {
                    // The foot of the line's start is tried first; the foot of its end is used
                    // only if the first gives no edge.
                    for (const Point* end : {&g, &h}) {
                        int partIndex = -1;
                        int ring = -1;
                        int segment = -1;
                        // Without a hit point the search answers yes or no only.
                        Point foot;
                        if (!Algorithm::GeometryAlgorithm::hitOutline(polygon, *end, m_fuzzyTolerance, &foot,
                                                                      &partIndex, &ring, &segment, false, false,
                                                                      Algorithm::GeometryAlgorithm::GeoALG_ZERO))
                            continue;
                        const LineString* boundary = polygonDirRing(polygon, ring);
                        // The edge needs the points segment and segment + 1. A ring of 5 points
                        // has the edges 0 to 3, so segment 4 is refused because 4 + 1 reaches the
                        // count.
                        if (boundary == nullptr || segment < 0
                            || static_cast<std::uint64_t>(segment) + 1 >= boundary->getPointsCount())
                            continue;
                        // The edge runs in the ring's own point order, so a ring stored the other
                        // way round gives the opposite direction. The result is turned from
                        // radians into degrees: pi / 2 becomes 90.
                        angle = Algorithm::GeometryAlgorithm::cacOrientationAngle(
                                    boundary->getPoint(segment), boundary->getPoint(segment + 1),
                                    Algorithm::GeometryAlgorithm::GeoALG_ZERO)
                            * 180.0 / kPolygonDirPi;
                        break;
                    }
                } else if ((m_processMode & 0x2) != 0) {
                    // Direction from the foot of the line's start to the foot of its end, so a
                    // reversed line gives the opposite angle. Feet at (0, 0) and (4, 4) give pi /
                    // 4, which is written as 45.
                    angle = Algorithm::GeometryAlgorithm::cacOrientationAngle(g, h,
                                                                              Algorithm::GeometryAlgorithm::GeoALG_ZERO)
                        * 180.0 / kPolygonDirPi;
                }
                found = true;
                // One qualifying part speaks for its feature.
                break;
            }
        }
    }
    return found;
}

StoreCore::StoreCoreVectorT<int> DataPolygonDirRefPolyline::spatialFilterQuery(DataStore* lineLayer,
                                                                               const Geometry* search) const
{
    // The association type and the two ratios are passed on as they are set; a change in how lines
    // are matched to polygons belongs here, since angleOf has no other search.
    return associatedFeatures(lineLayer, search, m_associationType, m_areaRatio, m_lengthRatio);
}

} // namespace RefineOps
} // namespace Vel
