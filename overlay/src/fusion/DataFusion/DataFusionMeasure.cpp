// dataMeasure: geometric measures of every feature written into fields.

#include "FusionStoreSteps.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <CartoKernel/narrow/GeometryWidth.h>
#include <Geometries/Box.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <memory>
#include <string>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using StoreCore::DataType;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using namespace FusionSteps;
using Algorithm::GeometryAlgorithm;

namespace {

// The radius of the sphere the geodesic measures use.
constexpr double kEarthRadius = 6378137.0;

// A field to write: its key (-1 when the layer lacks it) and type.
struct Target {
    // A key of -1 also serves as the switch that turns a measure off, so type is read only after
    // key has been tested.
    int key = -1;
    DataType type = StoreCore::DataType_String;
};

// A null or empty name means the caller does not want that measure. It ends in the same -1 as a
// name the schema lacks, so one test covers both.
Target target(const FeatureSchema* schema, const char* name)
{
    Target found;
    if (name == nullptr || *name == '\0')
        return found;
    found.key = fieldIndex(schema, name);
    if (found.key >= 0)
        found.type = fieldType(schema, found.key);
    return found;
}

// The long and short sides of the minimum bounding box; 0 and 0 without one.
void boxSides(const Geometries::Geometry* geometry, double& longSide, double& shortSide)
{
    longSide = 0.0;
    shortSide = 0.0;
    const Geometries::Box box = Algorithm::MinBox(geometry);
    if (!box.isValid())
        return;
    // The corners the box's polygon would have, without making it.
    Geometries::Point corners[4];
    box.computeVertices(corners);
    // Two neighbouring edges that share corner 1 are enough, since opposite sides of a rectangle
    // are equal. Edges of 3 and 8 give long 8 and short 3 whichever of them the corner order puts
    // first.
    const double d1 = GeometryAlgorithm::cacPtDist(corners[0], corners[1], true);
    const double d2 = GeometryAlgorithm::cacPtDist(corners[1], corners[2], true);
    longSide = std::max(d1, d2);
    shortSide = std::min(d1, d2);
}

// A polygon counts its exterior ring alone, so holes add nothing. Types outside the three cases,
// such as multi-part geometries, give 0.
int vertexCount(const Geometries::Geometry* geometry)
{
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon: {
        const Geometries::LinearRing* ring = static_cast<const Geometries::Polygon*>(geometry)->getExteriorRing();
        return ring != nullptr ? static_cast<int>(ring->getPointsCount()) : 0;
    }
    case Geometries::GeometryType_LineString:
        return static_cast<int>(static_cast<const Geometries::LineString*>(geometry)->getPointsCount());
    case Geometries::GeometryType_Point:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// Looks the field names up once, then makes a single pass that measures each feature and updates
// it in the store. It returns false only before that pass: for a null store, a missing schema, or
// when none of the seven fields exists.
bool DataFusion::dataMeasure(DataStore*& store, const char* lengthField, const char* areaField, const char* widthField,
                             const char* rectXField, const char* rectYField, const char* maxWidthField,
                             const char* pointCountField, bool distinguishMeasure)
{
    fusionMessages().clear();
    if (store == nullptr) {
        say("datastore input is null!");
        StoreCore::LastError::set("measuring features", "datastore input is null!");
        return false;
    }
    const FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr) {
        StoreCore::LastError::set("measuring features", "the store has no schema");
        return false;
    }
    // Both the caller's wish and a geographic store are needed; otherwise length and area use the
    // planar formulas.
    const bool geodesic = distinguishMeasure && StoreTools::DataStoreSetup::isDataStoreGeographic(store);
    const Target length = target(schema, lengthField);
    const Target area = target(schema, areaField);
    const Target width = target(schema, widthField);
    const Target rectX = target(schema, rectXField);
    const Target rectY = target(schema, rectYField);
    const Target maxWidth = target(schema, maxWidthField);
    const Target points = target(schema, pointCountField);
    if (length.key < 0 && area.key < 0 && width.key < 0 && rectX.key < 0 && rectY.key < 0 && maxWidth.key < 0 &&
        points.key < 0) {
        // Null names become empty text here because building a std::string from a null pointer is
        // undefined.
        const std::string message = "rangeIndex:" + std::string(lengthField != nullptr ? lengthField : "") +
                                    " and areaIndex:" + std::string(areaField != nullptr ? areaField : "") +
                                    " doesn't exist!";
        say(message);
        const char* layer = store->GetLayerName();
        StoreCore::LastError::set(std::string("measuring features on layer ") + (layer != nullptr ? layer : ""),
                                  message);
        return false;
    }

    CartoKernel::GeometryWidth widths;
    widths.setGeographic(geodesic);
    // Only attributes change below, so the spatial index need not follow each update. The refusals
    // above return before this switch; a new return inside the loop would have to turn it back on.
    store->SetUpdateSpatialIndex(false);
    clearFilters(store);
    // A key of -1 makes this a no-op, which lets the two box sides be written without a test of
    // their own.
    const auto write = [](Feature& feature, const Target& field, double value) {
        if (field.key >= 0)
            feature.ChangeAttribute(field.key, StoreTools::DataStoreStream::getVariantValue(field.type, value));
    };
    // FeaturePtr holds the feature for one turn of the loop, so the geometry pointer taken from it
    // must not be kept longer.
    while (FeaturePtr feature{store->GetNextFeature()}) {
        const Geometries::Geometry* geometry = feature->GetGeometry();
        // A feature without geometry keeps the values it had.
        if (geometry == nullptr)
            continue;
        const bool polygon = geometry->getGeometryType() == Geometries::GeometryType_Polygon;
        if (length.key >= 0)
            write(*feature, length,
                  geodesic ? GeometryAlgorithm::cacGeometryLengthLonLat(geometry, kEarthRadius)
                           : GeometryAlgorithm::cacGeometryLength(geometry));
        if (area.key >= 0)
            write(*feature, area,
                  geodesic ? GeometryAlgorithm::cacGeometryAreaLonLat(geometry, kEarthRadius)
                           : GeometryAlgorithm::cacGeometryArea(geometry));
        // Anything but a polygon gets 0 here, which replaces an old value in the field.
        if (width.key >= 0) {
            double value = 0.0;
            if (polygon) {
                // The calculator is shared by all features and both width measures, so it is reset
                // before each polygon.
                widths.reset();
                widths.setSourcePolygon(static_cast<const Geometries::Polygon*>(geometry));
                widths.calcPolygonWidth();
                value = widths.getPolygonWidth();
            }
            write(*feature, width, value);
        }
        if (rectX.key >= 0 || rectY.key >= 0) {
            double longSide = 0.0;
            double shortSide = 0.0;
            boxSides(geometry, longSide, shortSide);
            write(*feature, rectX, longSide);
            write(*feature, rectY, shortSide);
        }
        if (maxWidth.key >= 0) {
            double value = 0.0;
            if (polygon) {
                widths.reset();
                widths.setSourcePolygon(static_cast<const Geometries::Polygon*>(geometry));
                widths.cacMaxWidth();
                value = widths.getMaxWidth();
            }
            write(*feature, maxWidth, value);
        }
        // Written without the lambda so the count stays an int; the lambda would turn it into a
        // double.
        if (points.key >= 0)
            feature->ChangeAttribute(points.key,
                                     StoreTools::DataStoreStream::getVariantValue(points.type, vertexCount(geometry)));
        store->UpdateFeature(feature.get());
    }
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return true;
}

} // namespace OverlayOps
} // namespace Vel
