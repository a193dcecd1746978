/*
 * Copies the contours of selected elevations from one layer to another. The store form groups the
 * source into classes, one per elevation with its FIDs, then walks them from lowest to highest and
 * copies a class whole or not at all. Range, base, grid interval and skip decide together which
 * classes are taken. The path form opens the source, creates the destination from it and hands
 * both to the store form.
 */
#include <CartoOps/simplify/LineStringSimplify.h>

#include "../../common/LayerName.h"
#include "../../common/PathFormRun.h"
#include "../../common/SchemaText.h"
#include "../../contour/ContourClasses.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kIntervalOperation = "interval contours";
// Bounds the two class limits below; elevations between -99999999 and 99999999 are not changed by
// it.
constexpr double kIntervalNoLowest = 99999999.0;

// Copies the features as new ones; false when the destination refused one.
bool intervalCopy(StoreCore::DataStore* source, StoreCore::DataStore* destination, const std::vector<int>& fids)
{
    StoreCore::StoreCoreVectorT<int> wanted;
    for (int fid : fids)
        wanted.push_back(fid);
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    source->GetFeature(wanted, features);
    bool written = true;
    // The loop goes on after a refused insert because each fetched feature still has to be
    // destroyed here.
    for (StoreCore::Feature* feature : features) {
        if (feature != nullptr && written) {
            // FID -1 marks the feature as new, so the source's FID is not carried into the
            // destination.
            feature->SetFID(-1);
            written = destination->InsertFeature(feature) >= 0;
        }
        StoreCore::Feature::DestroyFeature(feature);
    }
    return written;
}

} // namespace

bool LineStringSimplify::extractIntervalContours(StoreCore::DataStore* source, const char* field,
    StoreCore::DataStore* destination, double lowest, double highest, int skip, double interval, double base,
    unsigned char flags)
{
    if (source == nullptr || destination == nullptr || field == nullptr || field[0] == '\0'
        || source->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kIntervalOperation, "needs a source with a schema, a field and a destination");
    // The field name is brought into the schema's encoding first, so that a name with non-ASCII
    // letters can match.
    const std::vector<ContourClass> classes =
        readContourClasses(source, toSchemaText(field, source->GetFeatureSchema()->GetStringEncoding()));
    // front() and back() below need at least one class.
    if (classes.empty())
        return StoreCore::LastError::fail("contour layer " + storeLayerName(source),
            std::string("holds no elevation classes in ") + field);
    const double lowestClass = std::min(kIntervalNoLowest, classes.front().value);
    const double highestClass = std::max(-kIntervalNoLowest, classes.back().value);
    // Replaces the caller's base, which moves both the lower bound and the origin of the grid.
    if ((flags & kIntervalFromLowest) != 0)
        base = lowestClass;
    const double from = std::max(lowest, lowestClass);
    const double to = std::min(highest, highestClass);
    const std::size_t passed = static_cast<std::size_t>(std::abs(skip));

    // The index is not kept up to date per insert but switched back on after the loop, which a
    // refused copy also reaches.
    destination->SetUpdateSpatialIndex(false);
    bool written = true;
    for (std::size_t i = 0; i < classes.size() && written; ++i) {
        const double v = classes[i].value;
        if (v < from || v > to || v < base)
            continue;
        // An interval of zero or less turns the grid test off.
        if (interval > 0 && !onContourGrid(v, base, interval))
            continue;
        written = intervalCopy(source, destination, classes[i].fids);
        // Skipping starts only after a copied class and counts classes, not grid steps. With
        // classes 100, 110, 120, 130, 140, no interval and skip 1, the copied ones are 100, 120
        // and 140. A skip of -1 does the same.
        i += passed;
    }
    destination->SetUpdateSpatialIndex(true);
    destination->ResetReading();
    if (!written)
        return StoreCore::LastError::fail("contour layer " + storeLayerName(destination),
            "refused a selected contour");
    return true;
}

bool LineStringSimplify::extractIntervalContours(const char* sourcePath, const char* field,
    const char* destinationPath, double lowest, double highest, int skip, double interval, double base,
    unsigned char flags)
{
    if (sourcePath == nullptr || sourcePath[0] == '\0' || destinationPath == nullptr || destinationPath[0] == '\0')
        return StoreCore::LastError::fail(kIntervalOperation, "needs a source and a destination path");
    PathFormRun run(kIntervalOperation);
    StoreCore::DataStore* source = run.open(sourcePath);
    // The destination takes its form from the source, so it is created only once the source is
    // open.
    StoreCore::DataStore* destination = source != nullptr ? run.create(source, destinationPath) : nullptr;
    if (destination == nullptr)
        return run.finish(false);
    return run.finish(
        extractIntervalContours(source, field, destination, lowest, highest, skip, interval, base, flags));
}

} // namespace CartoKernel
} // namespace Vel
