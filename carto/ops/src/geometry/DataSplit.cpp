#include <CartoOps/geometry/DataSplit.h>

#include <CartoOps/layer/LayerExtract.h>

#include <Geometries/Envelope.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <string>
#include <unordered_set>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr std::size_t kSplitBlockSize = 512;

// The features of the source that meet the envelope, in query order.
DataSplit::FidList splitPieceQuery(StoreCore::DataStore* source, const Geometries::Envelope& envelope)
{
    return LayerExtract::filterQuery(source, envelope, nullptr, StoreCore::SpatialOperations_Intersects);
}

} // namespace

DataSplit* DataSplit::create() { return new DataSplit(); }

void DataSplit::destroy(DataSplit*& split)
{
    delete split;
    split = nullptr;
}

void DataSplit::setSourceDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_source = store;
}

void DataSplit::addOutputDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

bool DataSplit::dealDataSplit()
{
    if (m_source == nullptr || m_outputs.empty())
        return StoreCore::LastError::fail("layer split", "a source and at least one output are needed");
    if (m_source->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("layer split", "the source has no schema");

    // Reading starts from the first feature: a source the caller read
    // before would otherwise lose the features already passed.
    FidList ids;
    m_source->ResetReading();
    while (StoreCore::Feature* feature = m_source->GetNextFeature()) {
        ids.push_back(feature->FID());
        StoreCore::Feature::DestroyFeature(feature);
    }
    m_source->ResetReading();
    if (ids.empty())
        return StoreCore::LastError::fail("layer split", "the source has no features");

    const std::size_t count = ids.size();
    const std::size_t outputs = m_outputs.size();
    if (m_splitMethod == 1.0) {
        const std::size_t run = count / outputs;
        std::size_t next = 0;
        bool written = true;
        for (std::size_t i = 0; i < outputs; ++i) {
            const std::size_t take = i + 1 < outputs ? run : count - next;
            FidList slice;
            for (std::size_t k = 0; k < take; ++k)
                slice.push_back(ids[next + k]);
            next += take;
            written = exportDataStore(m_outputs[i], slice) && written;
        }
        return written;
    }

    switch (outputs) {
    case 2:
    case 4: {
        Geometries::Envelope extent = m_source->GetExtent(false);
        const FidList allowed = splitPieceQuery(m_source, extent);
        const std::vector<StoreCore::DataStore*> pieces(m_outputs.begin(), m_outputs.end());
        return outputs == 2 ? splitTwo(extent, pieces, allowed, extent.getWidth() > extent.getHeight())
                            : splitFour(extent, pieces, allowed);
    }
    case 8:
        return splitEight();
    case 16:
        return splitSixteen();
    default:
        return StoreCore::LastError::fail("layer split",
            "a split by position takes 2, 4, 8 or 16 outputs, not " + std::to_string(outputs));
    }
}

bool DataSplit::splitTwo(const Geometries::Envelope& e, const std::vector<StoreCore::DataStore*>& outputs,
    const FidList& allowed, bool horizontal)
{
    if (m_source == nullptr || outputs.size() < 2)
        return StoreCore::LastError::fail("layer split", "halves need a source and two outputs");
    const double h = e.getHeight() / 2.0;
    const double w = e.getWidth() / 2.0;
    if (horizontal)
        return exportPieces({Geometries::Envelope(e.getMinX(), e.getMinY() + h, e.getMaxX(), e.getMaxY()),
                                Geometries::Envelope(e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY() - h)},
            outputs, allowed);
    return exportPieces({Geometries::Envelope(e.getMinX(), e.getMinY(), e.getMaxX() - w, e.getMaxY()),
                            Geometries::Envelope(e.getMinX() + w, e.getMinY(), e.getMaxX(), e.getMaxY())},
        outputs, allowed);
}

bool DataSplit::splitFour(const Geometries::Envelope& e, const std::vector<StoreCore::DataStore*>& outputs,
    const FidList& allowed)
{
    if (m_source == nullptr || outputs.size() < 4)
        return StoreCore::LastError::fail("layer split", "quadrants need a source and four outputs");
    const double h = e.getHeight() / 2.0;
    const double w = e.getWidth() / 2.0;
    return exportPieces({Geometries::Envelope(e.getMinX(), e.getMinY() + h, e.getMaxX() - w, e.getMaxY()),
                            Geometries::Envelope(e.getMinX(), e.getMinY(), e.getMinX() + w, e.getMinY() + h),
                            Geometries::Envelope(e.getMinX() + w, e.getMinY() + h, e.getMaxX(), e.getMaxY()),
                            Geometries::Envelope(e.getMinX() + w, e.getMinY(), e.getMaxX(), e.getMaxY() - h)},
        outputs, allowed);
}

bool DataSplit::splitEight() { return splitQuadrants(2); }

bool DataSplit::splitSixteen() { return splitQuadrants(4); }

bool DataSplit::splitQuadrants(std::size_t group)
{
    if (m_source == nullptr || m_outputs.size() < 4 * group)
        return StoreCore::LastError::fail("layer split", "the quadrants need a source and their outputs");
    const Geometries::Envelope e = m_source->GetExtent(false);
    if (!e.isValid())
        return StoreCore::LastError::fail("layer split", "the source's extent is not valid");
    const double cx = (e.getMinX() + e.getMaxX()) / 2.0;
    const double cy = (e.getMinY() + e.getMaxY()) / 2.0;
    const std::vector<Geometries::Envelope> quadrants{Geometries::Envelope(e.getMinX(), cy, cx, e.getMaxY()),
        Geometries::Envelope(cx, cy, e.getMaxX(), e.getMaxY()), Geometries::Envelope(cx, e.getMinY(), e.getMaxX(), cy),
        Geometries::Envelope(e.getMinX(), e.getMinY(), cx, cy)};
    const bool horizontal = e.getWidth() > e.getHeight();

    // A feature meeting several quadrants belongs to the first of them.
    std::unordered_set<int> taken;
    std::vector<FidList> quadrantIds(quadrants.size());
    for (std::size_t q = 0; q < quadrants.size(); ++q)
        for (int id : splitPieceQuery(m_source, quadrants[q]))
            if (taken.insert(id).second)
                quadrantIds[q].push_back(id);

    std::vector<StoreCore::DataStore*> outputs(m_outputs.begin(), m_outputs.end());
    m_outputs.clear();
    bool written = true;
    for (std::size_t q = 0; q < quadrants.size(); ++q) {
        const std::vector<StoreCore::DataStore*> pieces(outputs.begin() + q * group, outputs.begin() + (q + 1) * group);
        written = (group == 2 ? splitTwo(quadrants[q], pieces, quadrantIds[q], horizontal)
                              : splitFour(quadrants[q], pieces, quadrantIds[q]))
            && written;
    }
    return written;
}

bool DataSplit::exportPieces(const std::vector<Geometries::Envelope>& pieces,
    const std::vector<StoreCore::DataStore*>& outputs, const FidList& allowed)
{
    const std::unordered_set<int> allowedIds(allowed.begin(), allowed.end());
    std::unordered_set<int> taken;
    bool written = true;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        FidList ids;
        for (int id : splitPieceQuery(m_source, pieces[i]))
            if (allowedIds.count(id) != 0 && taken.insert(id).second)
                ids.push_back(id);
        written = exportDataStore(outputs[i], ids) && written;
    }
    return written;
}

bool DataSplit::exportDataStore(StoreCore::DataStore* output, const FidList& ids)
{
    if (ids.empty())
        return true;
    if (output == nullptr)
        return StoreCore::LastError::fail("layer split", "no output for a piece");
    output->SetUpdateSpatialIndex(false);
    bool written = true;
    for (std::size_t start = 0; start < ids.size(); start += kSplitBlockSize) {
        FidList block;
        for (std::size_t i = start; i < std::min(ids.size(), start + kSplitBlockSize); ++i)
            block.push_back(ids[i]);
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        m_source->GetFeature(block, features);
        for (StoreCore::Feature* feature : features) {
            if (feature == nullptr)
                continue;
            if (written && output->InsertFeature(feature) < 0) {
                StoreCore::LastError::setIfNone("layer split",
                    "the output refused feature " + std::to_string(feature->FID()));
                written = false;
            }
            StoreCore::Feature::DestroyFeature(feature);
        }
    }
    output->SetUpdateSpatialIndex(true);
    output->ResetReading();
    return written;
}

} // namespace CartoKernel
} // namespace Vel
