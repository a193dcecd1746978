/*
 * Writes the finished line and point records of a Work to the output layers, as copies of the
 * source features they came from. exportResult joins the two source lists, builds one batch per
 * output layer, inserts the lines before the points and stops at the first batch that is refused.
 * The counts it notes are the sizes of the record lists, so a record whose source feature cannot
 * be fetched is counted though not written. Either output may be null, and its batch is then
 * skipped.
 */
#include "ResWork.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <string>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

namespace {

// Owns the features of one batch until its block ends, so an early return after a refused insert
// destroys them too. Copying is deleted because two lists would destroy the same features twice.
struct ResFeatureList {
    StoreCoreVectorT<Feature*> features;
    ResFeatureList() = default;
    ResFeatureList(const ResFeatureList&) = delete;
    ResFeatureList& operator=(const ResFeatureList&) = delete;
    ~ResFeatureList()
    {
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
    }
};

std::string resLayerName(DataStore* store)
{
    const char* name = store->GetLayerName();
    return name != nullptr ? name : "";
}

} // namespace

bool RespAndReslMerge::Work::exportResult(DataStore* lineOutput, DataStore* pointOutput)
{
    static const char* const kWhat = "residential point and line merge";
    // Point layers come first and line layers after them, the same numbering readInputs gives
    // layerIndex: with 2 point layers, index 2 is the first line layer.
    StoreList sources(pointLayers);
    for (DataStore* layer : lineLayers)
        sources.push_back(layer);
    // A copy of the record's source feature under the output schema, values
    // matched by field name (a line grown from a point carries the point's
    // attributes into the line layer), with the record's geometry.
    const auto copyOf = [&](const ResB& record, DataStore* output, const Geometries::Geometry* geometry) -> Feature* {
        if (record.layerIndex < 0 || static_cast<std::size_t>(record.layerIndex) >= sources.size() ||
            sources[record.layerIndex] == nullptr)
            return nullptr;
        Feature* source = sources[record.layerIndex]->GetFeature(record.featureId);
        if (source == nullptr)
            return nullptr;
        Feature* copy = new Feature(-1, source->TypeName(), output->GetFeatureSchema());
        copy->FillWithFeature(source, false, false);
        // The fetched source is destroyed once its values are in the copy; the copy passes to the
        // caller, which puts it in a ResFeatureList.
        Feature::DestroyFeature(source);
        copy->SetGeometry(const_cast<Geometries::Geometry*>(geometry), false);
        return copy;
    };
    const auto write = [&](DataStore* output, ResFeatureList& list, const char* what) {
        if (list.features.empty())
            return true;
        const bool written = output->InsertFeature(list.features);
        // Runs before the result is tested, so reading is reset after a refused insert as well.
        output->ResetReading();
        if (!written)
            return StoreCore::LastError::fail(kWhat, std::string("output layer ") + resLayerName(output) +
                                                         " refused the " + what);
        return true;
    };
    if (lineOutput != nullptr) {
        ResFeatureList lines;
        for (const auto* list : {&resLineFromLine, &resLineFromPoint})
            for (const std::unique_ptr<ResL>& record : *list)
                if (Feature* copy = copyOf(*record, lineOutput, record->line.get()))
                    lines.features.push_back(copy);
        if (!write(lineOutput, lines, "residential lines"))
            return false;
    }
    if (!resIsolatePoint.empty() && pointOutput != nullptr) {
        ResFeatureList points;
        for (const std::unique_ptr<ResP>& record : resIsolatePoint)
            if (Feature* copy = copyOf(*record, pointOutput, &record->point))
                points.features.push_back(copy);
        if (!write(pointOutput, points, "isolated residential points"))
            return false;
        StoreCore::Notes::add("resIsolatePointCount count is " + std::to_string(resIsolatePoint.size()) + ".");
    }
    StoreCore::Notes::add("_ResLineFromLine count is " + std::to_string(resLineFromLine.size()) + ".");
    StoreCore::Notes::add("_ResLineFromPoint count is " + std::to_string(resLineFromPoint.size()) + ".");
    // Counted in the lists above as well.
    StoreCore::Notes::add("passed through unchanged count is " + std::to_string(passedPoints + passedLines) +
                          " (points " + std::to_string(passedPoints) + ", lines " + std::to_string(passedLines) + ").");
    return true;
}

} // namespace CartoKernel
} // namespace Vel
