/*
 * Simplifies the geometries of a layer and filters lines by length. Features are visited in blocks
 * and written through a BulkInsert, and an empty FID list stands for the whole layer and is filled
 * in place. simplifyGeneral does the work for all simplification methods; the named forms reach it
 * through facade with a fixed method number. The two simplifyLineString forms share the length
 * idea but differ in outcome: one returns the FIDs of long enough lines, the other writes the
 * matching lines to a result layer.
 */
#include <CartoOps/simplify/LineStringSimplify.h>

#include <CartoOps/simplify/LineSimplifyMethods.h>

#include "../../support/FeatureBlocks.h"

#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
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

// Methods 0 to this number go to LineStringSimplifier; the others that are accepted belong to
// LineSimplifyMethods.
constexpr int kLastKernelMethod = 8;
// PathForms.cpp holds the same two values for its named forms. Change them together, or the store
// and path forms of one method will differ in their results.
constexpr double kFacadeFuzzyTolerance = 1e-9;
constexpr double kFacadeIntersectionEpsilon = 1e-10;

// Lets a unique_ptr release a cloned schema through the library's own function instead of delete.
struct SchemaDeleter {
    void operator()(StoreCore::FeatureSchema* schema) const { StoreCore::FeatureSchema::DestroyFeatureSchema(schema); }
};

// Goes by the type the schema declares, not by the features. A null source or a missing schema
// counts as no line layer.
bool isLineLayer(DataStore* source)
{
    const StoreCore::FeatureSchema* schema = source != nullptr ? source->GetFeatureSchema() : nullptr;
    if (schema == nullptr)
        return false;
    return schema->GetGeomType() == Geometries::GeometryType_LineString
        || schema->GetGeomType() == Geometries::GeometryType_MultiLineString;
}

// Guards the casts to LineString below; a LinearRing passes because it is a LineString too.
bool isSingleLine(const Geometry* geometry)
{
    return geometry != nullptr
        && (geometry->getGeometryType() == Geometries::GeometryType_LineString
            || geometry->getGeometryType() == Geometries::GeometryType_LinearRing);
}

// Types 0 to 4 stand for <, ==, >, <= and >=. A length of 100 against a limit of 100 passes types
// 1, 3 and 4 and fails 0 and 2. Type 1 compares doubles exactly, without a tolerance.
bool compareLength(double length, double limit, int type)
{
    switch (type) {
    case 0:
        return length < limit;
    case 1:
        return length == limit;
    case 2:
        return length > limit;
    case 3:
        return length <= limit;
    default:
        // 4 and every negative type; 5 and above never pass.
        return type < 5 && length >= limit;
    }
}

// Short rings are removed and short lines kept. The step count and the angle are zero because only
// the methods of LineSimplifyMethods read them, and the named forms use 0 to 4.
bool facade(DataStore* source, StoreCoreVectorT<int>& fids, DataStore* result, double sourceScale,
    double targetScale, double sov, int method)
{
    return LineStringSimplify::simplifyGeneral(source, fids, result, sourceScale, targetScale, sov, method, true,
        false, kFacadeFuzzyTolerance, kFacadeIntersectionEpsilon, 0, 0.0);
}

} // namespace

bool LineStringSimplify::isKnownMethod(int method)
{
    return (method >= 0 && method <= kLastKernelMethod) || LineSimplifyMethods::isOwnMethod(method);
}

bool LineStringSimplify::simplifyGeneral(DataStore* source, StoreCoreVectorT<int>& fids, DataStore* result,
    double sourceScale, double targetScale, double sov, int method, bool removeShortRing, bool removeShortLine,
    double fuzzyTolerance, double intersectionEpsilon, int stepCount, double acuteAngle)
{
    const std::string subject = "line simplification";
    if (source == nullptr || result == nullptr)
        return StoreCore::LastError::fail(subject, "no source or result layer");
    // A number that simplifies nothing would write an empty layer and call
    // it a success.
    if (!isKnownMethod(method))
        return StoreCore::LastError::fail(subject,
            "method " + std::to_string(method) + " does not exist (0-8 or 11-13)");
    // Fills an empty list in the caller's own vector, so after the call it names the features that
    // were visited.
    if (!listAllFeaturesIfEmpty(source, fids))
        return StoreCore::LastError::fail(subject, "the source layer has no features");

    // Both scales must be given. If one of them is zero, the other is ignored and sov itself is
    // the tolerance.
    const bool scaleMode = sourceScale != 0.0 && targetScale != 0.0;
    // Only the scale mode adapts sov to geographic coordinates; a direct tolerance is taken as the
    // caller gave it.
    if (scaleMode && OverlayOps::DataStoreSetup::isDataStoreGeographic(source))
        sov *= LineStringSimplifier::cacGeographyScale(true);
    const bool own = LineSimplifyMethods::isOwnMethod(method);
    // The own methods take a single tolerance, so the scales are worked into it here, after the
    // geographic factor. The kernel's scale form gets the scales and sov separately instead.
    const double ownTolerance = scaleMode ? LineStringSimplifier::getTargetScaleSOV(sourceScale, targetScale, sov) : sov;

    BulkInsert writer(result);
    LeftOutFeatures leftOut(subject, source);
    const bool written = visitFeatureBlocks(source, fids, [&](Feature& feature) {
        const Geometry* geometry = feature.GetGeometry();
        // A feature without geometry is passed over silently: it is neither written nor listed as
        // left out.
        if (geometry == nullptr)
            return true;
        Geometry* simplified = nullptr;
        if (own)
            simplified = LineSimplifyMethods::simplifyGeometryExt(geometry, ownTolerance, method, removeShortRing,
                removeShortLine, fuzzyTolerance, stepCount, acuteAngle);
        else if (scaleMode)
            simplified = LineStringSimplifier::simplifyGeometryGeneral(geometry, sourceScale, targetScale, sov,
                method, removeShortRing, removeShortLine, false, fuzzyTolerance, intersectionEpsilon);
        else
            simplified = LineStringSimplifier::simplifyGeometryGeneral(geometry, sov, method, removeShortRing,
                removeShortLine, false, fuzzyTolerance, intersectionEpsilon);
        // One failed geometry does not stop the run; its FID is kept for the note and the visit
        // goes on.
        if (simplified == nullptr) {
            leftOut.add(feature.FID());
            return true;
        }
        // Hands the new geometry to the feature, which is why nothing frees it here. The old
        // geometry is replaced, so the pointer read above must not be used after this line.
        feature.SetGeometry(simplified, true);
        return writer.insert(feature);
    });
    // Comes after the visit, when the list is complete. Features left out do not turn the answer
    // into false; only the visit decides that.
    leftOut.note();
    return written;
}

// The five named forms differ in the last argument alone, the method number from 0 to 4.
bool LineStringSimplify::simplify(DataStore* source, StoreCoreVectorT<int>& fids, DataStore* result,
    double sourceScale, double targetScale, double sov)
{
    return facade(source, fids, result, sourceScale, targetScale, sov, 0);
}

bool LineStringSimplify::simplifyUsingCircle(DataStore* source, StoreCoreVectorT<int>& fids, DataStore* result,
    double sourceScale, double targetScale, double sov)
{
    return facade(source, fids, result, sourceScale, targetScale, sov, 1);
}

bool LineStringSimplify::simplifyUsingGradual(DataStore* source, StoreCoreVectorT<int>& fids, DataStore* result,
    double sourceScale, double targetScale, double sov)
{
    return facade(source, fids, result, sourceScale, targetScale, sov, 2);
}

bool LineStringSimplify::simplifyDouglasPeucker(DataStore* source, StoreCoreVectorT<int>& fids, DataStore* result,
    double sourceScale, double targetScale, double sov)
{
    return facade(source, fids, result, sourceScale, targetScale, sov, 3);
}

bool LineStringSimplify::simplifyUsingLiOpenShaw(DataStore* source, StoreCoreVectorT<int>& fids,
    DataStore* result, double sourceScale, double targetScale, double sov)
{
    return facade(source, fids, result, sourceScale, targetScale, sov, 4);
}

// Returns the FIDs of features at least this long. A multi-line counts when one of its parts is
// long enough, not by the sum: parts of 40 and 70 pass a length of 60 but not 100. A layer without
// lines gives an empty list, just as a search without hits does.
StoreCoreVectorT<int> LineStringSimplify::simplifyLineString(DataStore* source, StoreCoreVectorT<int>& fids,
    double length)
{
    StoreCoreVectorT<int> selected;
    if (!isLineLayer(source) || !listAllFeaturesIfEmpty(source, fids))
        return selected;
    StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
    // Keeps the ignore flags as they were before the next line changes them. The schema belongs to
    // the source, so without the restore at the end later readers would find its attributes
    // ignored.
    std::unique_ptr<StoreCore::FeatureSchema, SchemaDeleter> flags(schema->Clone());
    schema->SetAttributeIgnored(true);
    visitFeatureBlocks(source, fids, [&](Feature& feature) {
        const Geometry* geometry = feature.GetGeometry();
        bool qualifies = false;
        if (isSingleLine(geometry)) {
            qualifies = static_cast<const Geometries::LineString*>(geometry)->getLength() >= length;
        } else if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiLineString) {
            const auto* lines = static_cast<const Geometries::MultiLineString*>(geometry);
            // Stops at the first part that qualifies, so a feature's FID is added once at most.
            for (std::uint64_t i = 0; i < lines->getCount() && !qualifies; ++i)
                qualifies = lines->getLineString(i) != nullptr && lines->getLineString(i)->getLength() >= length;
        }
        if (qualifies)
            selected.push_back(feature.FID());
        return true;
    });
    schema->RestoreFieldIgnoreFlagWithClone(flags.get());
    return selected;
}

// Writes the matching lines. A single line is inserted as read, while a multi-line is taken apart
// and each matching part becomes a feature of its own. With type 2 and length 50, parts of 30, 60
// and 80 give two features, for 60 and 80.
bool LineStringSimplify::simplifyLineString(DataStore* source, StoreCoreVectorT<int>& fids, DataStore* result,
    double length, int type)
{
    const std::string subject = "line length filter";
    if (source == nullptr || result == nullptr)
        return StoreCore::LastError::fail(subject, "no source or result layer");
    if (!isLineLayer(source))
        return StoreCore::LastError::fail(subject, "the source layer does not hold lines");
    if (!listAllFeaturesIfEmpty(source, fids))
        return StoreCore::LastError::fail(subject, "the source layer has no features");
    BulkInsert writer(result);
    return visitFeatureBlocks(source, fids, [&](Feature& feature) {
        const Geometry* geometry = feature.GetGeometry();
        if (isSingleLine(geometry)) {
            if (!compareLength(static_cast<const Geometries::LineString*>(geometry)->getLength(), length, type))
                return true;
            return writer.insert(feature);
        }
        // The declared layer type does not bind each feature, so other geometries and missing ones
        // are passed over here.
        if (geometry == nullptr || geometry->getGeometryType() != Geometries::GeometryType_MultiLineString)
            return true;
        const auto* lines = static_cast<const Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
            const Geometries::LineString* part = lines->getLineString(i);
            if (part == nullptr || !compareLength(part->getLength(), length, type))
                continue;
            // The clone carries the attributes over to the part. The unique_ptr destroys it on the
            // early return as well.
            std::unique_ptr<Feature, void (*)(Feature*)> copy(feature.Clone(), &Feature::DestroyFeature);
            // Several parts may come from one feature, so none of them may keep its FID.
            copy->SetFID(-1);
            // The part still belongs to the source geometry; the copy needs one that it can own.
            copy->SetGeometry(part->clone(), true);
            if (!writer.insert(*copy))
                return false;
        }
        return true;
    });
}

} // namespace CartoKernel
} // namespace Vel
