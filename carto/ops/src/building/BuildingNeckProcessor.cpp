/*
 * Reads the source building layer once and writes up to two layers from it: the buildings with
 * their necks cut off, and the necks as separate features. One kernel, loaded with the processor's
 * thresholds, serves the whole run: it takes a building's geometry, hands out the cut outline and
 * the neck pieces, and is reset before the next building. Refused inserts are recorded and the run
 * goes on, and buildings without a cut outline are listed in a closing note.
 */
#include <CartoOps/building/BuildingNeckProcessor.h>

#include "../support/FeatureBlocks.h"

#include <CartoKernel/narrow/PolygonNeckProcessor.h>
#include <Geometries/Geometry.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

std::string neckLayerName(StoreCore::DataStore* store)
{
    // A null store and a null layer name both end as empty text, because building a std::string
    // from a null pointer is undefined.
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

struct NeckFeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};

} // namespace

BuildingNeckProcessor* BuildingNeckProcessor::create()
{
    return new (std::nothrow) BuildingNeckProcessor();
}

void BuildingNeckProcessor::destroy(BuildingNeckProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

void BuildingNeckProcessor::exportResultData()
{
    if (m_origin == nullptr || (m_result == nullptr && m_neck == nullptr))
        return;
    PolygonNeckProcessor kernel;
    kernel.setDensityThreshold(m_densityThreshold);
    kernel.setDensityScal(m_densityScale);
    kernel.setAverageLengthThreshold(m_averageLengthThreshold);
    kernel.setSingleHeightThreshold(m_singleHeightThreshold);
    kernel.setAngleThreshold(m_angleThreshold);
    kernel.setTinyAreaScale(m_tinyAreaScale);
    kernel.setGroupTinyAreaScale(m_groupTinyAreaScale);
    // A batch is opened just for a layer that is set, and both live until the function returns, so
    // they span the whole loop.
    std::optional<BulkInsert> resultBatch;
    std::optional<BulkInsert> neckBatch;
    if (m_result != nullptr)
        resultBatch.emplace(m_result);
    if (m_neck != nullptr)
        neckBatch.emplace(m_neck);
    std::vector<int> uncut;
    while (true) {
        std::unique_ptr<StoreCore::Feature, NeckFeatureDeleter> feature(m_origin->GetNextFeature());
        if (feature == nullptr)
            break;
        if (feature->GetGeometry() == nullptr)
            continue;
        const int sourceFid = feature->FID();
        kernel.setSourceGeometry(feature->GetGeometry());
        if (m_result != nullptr) {
            kernel.calcResultGeometry();
            Geometries::Geometry* cut = kernel.getResultGeometry();
            // A building the cut gives nothing for is kept as it came rather
            // than lost from the result.
            if (cut == nullptr)
                uncut.push_back(sourceFid);
            StoreCore::Feature written(-1, "", m_result->GetFeatureSchema());
            written.FillWithFeature(feature.get(), false, false);
            // The false flag passes no ownership: the kernel keeps the cut outline and the source
            // feature keeps its own geometry.
            written.SetGeometry(cut != nullptr ? cut : feature->GetGeometry(), false);
            // With -1 the insert makes a new record, so the messages name the building by
            // sourceFid instead.
            written.SetFID(-1);
            if (m_result->InsertFeature(&written) < 0) {
                StoreCore::LastError::setIfNone("neck result layer " + neckLayerName(m_result),
                    "refused building " + std::to_string(sourceFid));
            }
        }
        if (m_neck != nullptr) {
            PolygonNeckProcessor::GeometryList& necks = kernel.getNeckGeometry();
            if (!necks.empty()) {
                StoreCore::StoreCoreVectorT<StoreCore::Feature*> copies;
                for (Geometries::Geometry* neck : necks) {
                    if (neck == nullptr)
                        continue;
                    // A neck becomes its own feature with the building's attributes, so three
                    // necks put three copies into one insert.
                    StoreCore::Feature* copy = feature->Clone();
                    copy->SetFeatureSchema(m_neck->GetFeatureSchema());
                    copy->SetGeometry(neck, false);
                    copy->SetFID(-1);
                    copies.push_back(copy);
                }
                if (!copies.empty() && !m_neck->InsertFeature(copies)) {
                        StoreCore::LastError::setIfNone("neck layer " + neckLayerName(m_neck),
                        "refused the necks of building " + std::to_string(sourceFid));
                }
                // The copies still belong to this loop after the insert, whether it took them or
                // refused them.
                for (StoreCore::Feature* copy : copies)
                    StoreCore::Feature::DestroyFeature(copy);
            }
        }
        // This must come before the end of the iteration, where the feature is destroyed together
        // with the geometry the kernel was given.
        kernel.reset();
    }
    if (!uncut.empty()) {
        std::string list;
        // The count in the note is complete while the list stops at 100: 130 such buildings give
        // 100 FIDs and then " and 30 more".
        for (size_t i = 0; i < uncut.size() && i < 100; ++i)
            list += (i == 0 ? "" : ", ") + std::to_string(uncut[i]);
        if (uncut.size() > 100)
            list += " and " + std::to_string(uncut.size() - 100) + " more";
        StoreCore::Notes::add("building necks of layer " + neckLayerName(m_origin) + ": "
            + std::to_string(uncut.size()) + " buildings written unchanged, the neck cut gave no outline: FID "
            + list);
    }
}

} // namespace CartoKernel
} // namespace Vel
