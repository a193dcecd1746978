/*
 * Turns building polygons into point features that carry a direction in an angle field. process
 * pairs each polygon layer with a result layer, makes sure the field exists there, and then reads
 * the origin block by block. Multi-part geometries are split, and pointHouse works out a position
 * and an angle for each polygon part, which is written as a clone of its source feature. The field
 * has to be settled before the inserting starts, because its index and type are used for every
 * point of that layer pair.
 */
#include <CartoOps/building/PointHouseAngleCalculate.h>

#include "../support/FeatureBlocks.h"
#include "../common/SchemaText.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/MinBox.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Box.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

struct PointHouseGeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};

// Gives an empty string for a missing store or name, because appending a null pointer to a
// std::string is undefined.
const char* pointHouseLayerName(DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

// The result layer's angle field, created when missing; its index and the
// type its values take. False, with the reason left, when it cannot be made.
bool pointHouseAngleField(DataStore*& result, const std::string& utf8Name, int& index, StoreCore::DataType& type)
{
    StoreCore::FeatureSchema* schema = result->GetFeatureSchema();
    // The lookup and the creation both use the name in the schema's own encoding; the error
    // message keeps the UTF-8 form.
    const std::string name = toSchemaText(utf8Name, schema->GetStringEncoding());
    index = schema->GetFieldIndex(name.c_str());
    if (index >= 0) {
        // An existing field keeps its type, whatever it is; process converts the angle to that
        // type when it writes.
        type = schema->GetField(static_cast<std::uint64_t>(index))->Datatype();
        return true;
    }
    StoreCore::Field* field =
        StoreCore::Field::CreateField(name.c_str(), name.c_str(), StoreCore::DataType_Double, 16, 0);
    const bool inserted = StoreTools::DataStoreSchemaModify::dataInsertField(result, field);
    StoreCore::Field::DestroyField(field);
    // The schema is fetched again after the insertion, through a pointer that was passed by
    // reference and may now be null. An insertion that reports success still counts as failed when
    // the name cannot be found afterwards.
    schema = result != nullptr ? result->GetFeatureSchema() : nullptr;
    index = inserted && schema != nullptr ? schema->GetFieldIndex(name.c_str()) : -1;
    if (index < 0)
        return StoreCore::LastError::fail(std::string("point house layer ") + pointHouseLayerName(result),
                                          "could not add the angle field " + utf8Name);
    type = StoreCore::DataType_Double;
    return true;
}

} // namespace

PointHouseAngleCalculate* PointHouseAngleCalculate::create()
{
    return new PointHouseAngleCalculate();
}

void PointHouseAngleCalculate::destroy(PointHouseAngleCalculate*& op)
{
    delete op;
    op = nullptr;
}

// Null stores are dropped here, so process can use the origins without testing them. The order of
// the calls decides which result layer an origin is paired with.
void PointHouseAngleCalculate::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_origins.push_back(store);
}

void PointHouseAngleCalculate::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

// Position and direction are found separately. The position comes from the shape path if the mode
// asks for it, with the box centre as fallback or override; the direction comes from the longer
// side of the minimum box. The point is written on each path where the polygon has an exterior
// ring.
void PointHouseAngleCalculate::pointHouse(const Geometries::Polygon& polygon, unsigned char mode, bool clockwise,
                                          bool geographic, Point& point, double& degrees)
{
    bool placed = false;
    const Geometries::LinearRing* ring = polygon.getExteriorRing();
    if ((mode & kByShape) != 0 && ring != nullptr) {
        // The shape test looks at the exterior ring alone and would not notice a hole, so polygons
        // with holes go straight to the interior point.
        if (polygon.getInteriorRingsCount() == 0) {
            RefineKernel::RingShapeIdentify shape;
            shape.setLinearRing(ring);
            shape.setGeographic(geographic);
            shape.setRectangleRatio(0.9);
            const char code = shape.identify(RefineKernel::RingShapeIdentify::kNoSkeleton);
            // Codes 1 to 4 accept the ring's centre as the position; any other code leaves placed
            // false and falls through to the interior point.
            if (code >= 1 && code <= 4) {
                RefineKernel::RingShapeIdentify::cacRingCenter(ring, point);
                placed = true;
            }
        }
        if (!placed) {
            std::unique_ptr<Point, PointHouseGeometryDeleter> inner(
                Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint2(&polygon, 2));
            if (inner != nullptr) {
                point = *inner;
                placed = true;
            }
        }
    }
    const Geometries::Box box = Algorithm::MinBox(&polygon);
    std::unique_ptr<Geometries::Polygon, PointHouseGeometryDeleter> boxPolygon(box.isValid() ? box.toPolygon() : nullptr);
    const Geometries::LinearRing* corners = boxPolygon != nullptr ? boxPolygon->getExteriorRing() : nullptr;
    if (corners == nullptr || corners->getPointsCount() < 4) {
        // A polygon without area has no box and no direction.
        if (!placed && ring != nullptr)
            RefineKernel::RingShapeIdentify::cacRingCenter(ring, point);
        // The same value the last line of this method gives for an angle of 0, so both paths agree
        // for either direction setting.
        degrees = clockwise ? 360.0 : 0.0;
        return;
    }
    const Point& p0 = corners->getPoint(0);
    const Point& p1 = corners->getPoint(1);
    const Point& p2 = corners->getPoint(2);
    const Point& p3 = corners->getPoint(3);
    // The box-centre flag wins even over a point already placed by shape. For corners (0,0),
    // (4,0), (4,2), (0,2) the mean is (2,1).
    if (!placed || (mode & kBoxCentre) != 0)
        point = Point((p0.getX() + p1.getX() + p2.getX() + p3.getX()) / 4.0,
                      (p0.getY() + p1.getY() + p2.getY() + p3.getY()) / 4.0);
    Point from(1e60, 1e60);
    Point to(1e60, 1e60);
    const double tolerance = GeometryAlgorithm::GeoALG_ZERO;
    // Equal sides take the axis through p0p1 and p2p3.
    if (Point::Distance(p0, p1, false) > Point::Distance(p1, p2, false)) {
        // p0p1 is the longer side, so the axis joins the midpoints of the two short sides. With
        // corners (0,0), (4,0), (4,2), (0,2) it runs from (4,1) to (0,1).
        GeometryAlgorithm::cacPointOnLine(p1, p2, from, 0.5, true, tolerance);
        GeometryAlgorithm::cacPointOnLine(p0, p3, to, 0.5, true, tolerance);
    } else {
        // Here p1p2 is at least as long, and the axis runs from the middle of p0p1 to the middle
        // of p2p3, in the direction of p1 to p2.
        GeometryAlgorithm::cacPointOnLine(p0, p1, from, 0.5, true, tolerance);
        GeometryAlgorithm::cacPointOnLine(p2, p3, to, 0.5, true, tolerance);
    }
    const double counterclockwise =
        GeometryAlgorithm::cacOrientationAngle(from, to, tolerance) * 180.0 / GeometryAlgorithm::GeoALG_PI;
    // Counterclockwise 30 becomes 330 clockwise, and 0 becomes 360 rather than 0.
    degrees = clockwise ? 360.0 - counterclockwise : counterclockwise;
}

bool PointHouseAngleCalculate::process()
{
    static const char* const operation = "point house angles";
    if (m_origins.empty() || m_results.empty())
        return StoreCore::LastError::fail(operation, "no building or result layer set");
    if (m_fieldName.empty())
        return StoreCore::LastError::fail(operation, "no angle field named");
    // Taken from the first origin and applied to all of them, so the origins are expected to share
    // one kind of coordinate system.
    const bool geographic = StoreTools::DataStoreSetup::isDataStoreGeographic(m_origins[0]);
    bool written = true;
    for (std::size_t i = 0; i < m_origins.size(); ++i) {
        DataStore* origin = m_origins[i];
        const StoreCore::FeatureSchema* originSchema = origin->GetFeatureSchema();
        // A layer without polygons is skipped and is no failure; true is returned even if every
        // origin is skipped. Its index still counts in the pairing below.
        if (originSchema == nullptr
            || (originSchema->GetGeomType() != Geometries::GeometryType_Polygon
                && originSchema->GetGeomType() != Geometries::GeometryType_MultiPolygon))
            continue;
        // Origins beyond the last result share that last one: with three origins and two results
        // the slots are 0, 1, 1. A single result layer takes everything.
        const std::size_t slot = m_results.size() < 2 ? 0 : std::min(i, m_results.size() - 1);
        DataStore* result = m_results[slot];
        if (result == nullptr || result->GetFeatureSchema() == nullptr)
            continue;
        int fieldIndex = -1;
        StoreCore::DataType fieldType = StoreCore::DataType_Double;
        const bool haveField = pointHouseAngleField(result, m_fieldName, fieldIndex, fieldType);
        // Adding the field may have changed the pointer, so it is stored back for later origins
        // that use the same slot.
        if (result != nullptr)
            m_results[slot] = result;
        if (!haveField)
            return false;
        // Fetched after the field step, so that the schema given to the points includes the angle
        // field.
        StoreCore::FeatureSchema* resultSchema = result->GetFeatureSchema();
        BulkInsert sink(result);
        // The block lists outlive the reader that fills them.
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(origin);
        reader.resetReading(false);
        while (written && reader.getNextBlock(fids, features)) {
            for (Feature* feature : features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                Geometries::GeoVectorT<const Geometries::Geometry*> parts;
                Algorithm::GeometryUtil::getSingleGeometry(
                    static_cast<const Geometries::Geometry*>(feature->GetGeometry()), parts);
                for (const Geometries::Geometry* part : parts) {
                    if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_Polygon)
                        continue;
                    Point point(1e60, 1e60);
                    double degrees = 0.0;
                    pointHouse(*static_cast<const Geometries::Polygon*>(part), m_innerPointMode, m_angleDirection,
                               geographic, point, degrees);
                    std::unique_ptr<Feature, void (*)(Feature*)> house(feature->Clone(), &Feature::DestroyFeature);
                    // The result schema must be in place before ChangeAttribute, because
                    // fieldIndex counts the fields of that schema and not those of the origin.
                    house->SetFeatureSchema(resultSchema);
                    house->SetGeometry(Geometries::GeometryFactory::createPoint(point), true);
                    // Several parts of one source would otherwise carry the same FID into the
                    // result.
                    house->SetFID(-1);
                    house->ChangeAttribute(fieldIndex, StoreTools::DataStoreStream::getVariantValue(fieldType, degrees));
                    if (!sink.insert(*house)) {
                        // Leaves the part loop; the same flag then stops the feature loop and the
                        // block loop, and process returns false.
                        written = false;
                        break;
                    }
                }
                if (!written)
                    break;
            }
        }
        if (!written)
            return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
