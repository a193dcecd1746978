/*
 * Simplifies polygon layers and selects polygons by area and perimeter. The simplifying forms work
 * out one tolerance, run an exchangeable simplifier over each feature and write what it returns.
 * The selecting forms either write the matching polygons to a result layer or return the FIDs of
 * the features that are large enough. They all visit the features in blocks, and the store forms
 * fill an empty FID list with the whole layer.
 */
#include <CartoOps/simplify/PolygonSimplify.h>

#include "../common/PathFormRun.h"
#include "../support/FeatureBlocks.h"

#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/simplify/PolygonSimplifier.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

// A negative limit beside a positive one switches its test off (types 0
// and 3): it becomes larger than any perimeter or area.
constexpr double kNoPerimeterLimit = 1e99;
constexpr double kNoAreaLimit = 1e199;

// Lets a unique_ptr give back the schema clone in the way the library demands.
struct SchemaDeleter {
    void operator()(StoreCore::FeatureSchema* schema) const { StoreCore::FeatureSchema::DestroyFeatureSchema(schema); }
};

// Looks at the declared type only, so the visitors still test the geometry of each feature.
bool isPolygonLayer(DataStore* source)
{
    const StoreCore::FeatureSchema* schema = source != nullptr ? source->GetFeatureSchema() : nullptr;
    if (schema == nullptr)
        return false;
    return schema->GetGeomType() == Geometries::GeometryType_Polygon
        || schema->GetGeomType() == Geometries::GeometryType_MultiPolygon;
}

// Measures the outer ring alone; holes add nothing. A polygon without an outer ring has perimeter
// 0.
double perimeterOf(const Geometries::Polygon* polygon)
{
    return polygon->getExteriorRing() != nullptr ? polygon->getExteriorRing()->getLength() : 0.0;
}

// Both measures must pass the same comparison. With type 0 and limits of 100 and 50, a thin
// polygon of area 80 and perimeter 60 fails, though its area is small enough.
bool compareSize(double area, double perimeter, double areaLimit, double perimeterLimit, int type)
{
    switch (type) {
    case 0:
        return area < areaLimit && perimeter < perimeterLimit;
    case 1:
        return area == areaLimit && perimeter == perimeterLimit;
    case 2:
        return area > areaLimit && perimeter > perimeterLimit;
    case 3:
        return area <= areaLimit && perimeter <= perimeterLimit;
    // Type 4 and negative types mean "at least"; type 5 and above match nothing.
    default:
        return type < 5 && area >= areaLimit && perimeter >= perimeterLimit;
    }
}

} // namespace

bool PolygonSimplify::simplifyPolygon(DataStore* source, StoreCoreVectorT<int>& fids, DataStore* result,
    double sourceScale, double targetScale, double sov)
{
    // The bend simplification over a triangulation of each ring.
    return simplifyPolygon(source, fids, result, sourceScale, targetScale, sov,
        [](const Geometry* geometry, double tolerance) { return PolygonSimplifier::simplify(geometry, tolerance); });
}

// The simplifier returns a new geometry that the feature takes over, or null when it failed. It is
// called once for each feature that has a geometry.
bool PolygonSimplify::simplifyPolygon(DataStore* source, StoreCoreVectorT<int>& fids, DataStore* result,
    double sourceScale, double targetScale, double sov, Simplifier simplifier)
{
    const std::string subject = "polygon simplification";
    if (source == nullptr || result == nullptr)
        return StoreCore::LastError::fail(subject, "no source or result layer");
    if (!isPolygonLayer(source))
        return StoreCore::LastError::fail(subject, "the source layer does not hold polygons");
    if (simplifier == nullptr)
        return StoreCore::LastError::fail(subject, "no simplification given");
    if (!listAllFeaturesIfEmpty(source, fids))
        return StoreCore::LastError::fail(subject, "the source layer has no features");
    double tolerance = sov;
    // With only one scale given, sov stays the tolerance as it is.
    if (sourceScale != 0.0 && targetScale != 0.0) {
        if (OverlayOps::DataStoreSetup::isDataStoreGeographic(source))
            sov *= LineStringSimplifier::cacGeographyScale(true);
        // The share of detail lost between the scales, times sov at the target scale. For 10000 to
        // 50000 and sov 0.0005 this is (1 - 0.2) * 25 = 20. Equal scales give 0. The geographic
        // factor must already be in sov at this point.
        tolerance = (1.0 - sourceScale / targetScale) * (targetScale * sov);
    }
    BulkInsert writer(result);
    // A feature whose simplification fails is left out of the result; the
    // user learns which.
    LeftOutFeatures leftOut(subject, source);
    const bool written = visitFeatureBlocks(source, fids, [&](Feature& feature) {
        if (feature.GetGeometry() == nullptr)
            return true;
        Geometry* simplified = simplifier(feature.GetGeometry(), tolerance);
        if (simplified == nullptr) {
            leftOut.add(feature.FID());
            return true;
        }
        // Replaces the geometry that the simplifier has just read; the feature owns the new one
        // from here on.
        feature.SetGeometry(simplified, true);
        return writer.insert(feature);
    });
    // Reported even if the visit broke off. The features left out do not make the call fail.
    leftOut.note();
    return written;
}

// Writes the polygons whose size matches. A polygon feature goes in as read; of a multi-polygon
// each matching member becomes a feature of its own.
bool PolygonSimplify::simplifyMultiPolygon(DataStore* source, StoreCoreVectorT<int>& fids, DataStore* result,
    double area, int type, double perimeter)
{
    const std::string subject = "polygon size selection";
    if (source == nullptr || result == nullptr)
        return StoreCore::LastError::fail(subject, "no source or result layer");
    if (!isPolygonLayer(source))
        return StoreCore::LastError::fail(subject, "the source layer does not hold polygons");
    // Only the "smaller than" types need this. With type 0, area 100 and perimeter -1, no
    // perimeter could be below the limit and nothing would pass; with the limit raised, the area
    // alone decides. For types 2 and 4 a negative perimeter limit is met by itself. Two negative
    // limits, or a zero beside a negative one, stay as they are.
    if (type == 0 || type == 3) {
        if (perimeter < 0.0 && area > 0.0)
            perimeter = kNoPerimeterLimit;
        else if (area < 0.0 && perimeter > 0.0)
            area = kNoAreaLimit;
    }
    if (!listAllFeaturesIfEmpty(source, fids))
        return StoreCore::LastError::fail(subject, "the source layer has no features");
    BulkInsert writer(result);
    return visitFeatureBlocks(source, fids, [&](Feature& feature) {
        const Geometry* geometry = feature.GetGeometry();
        if (geometry == nullptr)
            return true;
        if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
            const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
            if (!compareSize(polygon->getAera(), perimeterOf(polygon), area, perimeter, type))
                return true;
            return writer.insert(feature);
        }
        if (geometry->getGeometryType() != Geometries::GeometryType_MultiPolygon)
            return true;
        const auto* members = static_cast<const Geometries::MultiPolygon*>(geometry);
        // Members are measured one by one, never summed. With type 4, area 50 and perimeter 0,
        // members of 30 and 60 give one feature, the one of 60.
        for (std::uint64_t i = 0; i < members->getCount(); ++i) {
            const Geometries::Polygon* member = members->getPolygon(i);
            if (member == nullptr || !compareSize(member->getAera(), perimeterOf(member), area, perimeter, type))
                continue;
            // Takes the attributes along, and is destroyed on every way out of the loop body.
            std::unique_ptr<Feature, void (*)(Feature*)> copy(feature.Clone(), &Feature::DestroyFeature);
            // Members of one feature would otherwise all claim the same FID.
            copy->SetFID(-1);
            copy->SetGeometry(member->clone(), true);
            if (!writer.insert(*copy))
                return false;
        }
        return true;
    });
}

// Returns the FIDs of features that reach both minimums. In a multi-polygon a single member must
// reach both; area from one member and perimeter from another do not count together.
StoreCoreVectorT<int> PolygonSimplify::simplifyPolygon(DataStore* source, StoreCoreVectorT<int>& fids,
    double minimumArea, double minimumPerimeter)
{
    StoreCoreVectorT<int> selected;
    if (!isPolygonLayer(source) || !listAllFeaturesIfEmpty(source, fids))
        return selected;
    StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
    // Saves the ignore flags, since the next line changes the source's own schema. Only geometry
    // is needed for measuring, so the attributes need not be read.
    std::unique_ptr<StoreCore::FeatureSchema, SchemaDeleter> flags(schema->Clone());
    schema->SetAttributeIgnored(true);
    visitFeatureBlocks(source, fids, [&](Feature& feature) {
        const Geometry* geometry = feature.GetGeometry();
        bool passes = false;
        auto reaches = [&](const Geometries::Polygon* polygon) {
            return polygon != nullptr && polygon->getAera() >= minimumArea
                && perimeterOf(polygon) >= minimumPerimeter;
        };
        if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
            passes = reaches(static_cast<const Geometries::Polygon*>(geometry));
        } else if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const auto* members = static_cast<const Geometries::MultiPolygon*>(geometry);
            // Ends at the first member that passes, which keeps each FID from being added twice.
            for (std::uint64_t i = 0; i < members->getCount() && !passes; ++i)
                passes = reaches(members->getPolygon(i));
        }
        if (passes)
            selected.push_back(feature.FID());
        return true;
    });
    // Has to run before the return, or the source would keep ignoring its attributes for whoever
    // reads it next.
    schema->RestoreFieldIgnoreFlagWithClone(flags.get());
    return selected;
}

StoreCoreVectorT<int> PolygonSimplify::simplifyPolygon(const char* path, StoreCoreVectorT<int>& fids,
    double minimumArea, double minimumPerimeter)
{
    PathFormRun run("polygon selection by size");
    DataStore* source = run.open(path);
    if (source == nullptr) {
        // The return value is a list, so finish's answer is dropped. A caller sees an empty list
        // both here and when no polygon is large enough.
        run.finish(false);
        return {};
    }
    // The caller's list is not filled: the FIDs name features of a store
    // that is gone when the call returns.
    StoreCoreVectorT<int> listed = fids;
    StoreCoreVectorT<int> selected = simplifyPolygon(source, listed, minimumArea, minimumPerimeter);
    // Comes after the selection, which needs the open source. The selected FIDs are plain numbers
    // and stay readable once the store is gone.
    run.finish(true);
    return selected;
}

} // namespace CartoKernel
} // namespace Vel
