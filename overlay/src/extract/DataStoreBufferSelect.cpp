// Buffer selection: the features of a store near a geometry, near each
// geometry of a list, or near each feature of a second store.

#include <OverlayOps/DataStoreExtract.h>

#include "OverlayWriting.h"

#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreTools/DataStoreSetup.h>

#include <StoreCore/SpatialFilter.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace OverlayOps {

using namespace OverlayWriting;
using Algorithm::OwnedGeometry;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::SpatialFilter;
using StoreCore::StoreCoreVectorT;

namespace {

// Lines and rings shorter than this are points for the buffer.
constexpr double kMinLength = 1e-10;

bool shortLine(const Geometries::LineString* line, std::uint64_t minPoints)
{
    return line == nullptr || line->getPointsCount() < minPoints || line->getLength() < kMinLength;
}

// A line with fewer than 2 vertices, a ring or an exterior ring with fewer
// than 3, or any of them shorter than kMinLength. Other types pass.
bool degenerate(const Geometry* geometry)
{
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
        return shortLine(static_cast<const Geometries::LineString*>(geometry), 2);
    case Geometries::GeometryType_LinearRing:
        return shortLine(static_cast<const Geometries::LineString*>(geometry), 3);
    case Geometries::GeometryType_Polygon:
        return shortLine(static_cast<const Geometries::Polygon*>(geometry)->getExteriorRing(), 3);
    default:
        return false;
    }
}

Geometry* bufferOf(const Geometry* geometry, double distance, bool normalize, bool geographic)
{
    if (distance == 0.0)
        return geometry->clone();
    if (normalize) {
        CartoKernel::GeometryUtilBufferNormalize normalizer;
        normalizer.setGeographic(geographic);
        return normalizer.getBuffer(geometry, distance);
    }
    return GeometryAlgo::buffer(geometry, distance);
}

// The buffers of many sources are tested in batches of this many: a batch
// reads each of its candidate features once, and only one batch of
// prepared buffers is held at a time.
constexpr std::size_t kBufferBatch = 4096;

// The features of a store that the buffers of a series of sources select,
// each with the rank of the first source whose buffer selects it. A feature
// is selected by a buffer exactly when the geometry form's query with that
// buffer would list it; the store's envelope query gives the candidates of
// each buffer, and each candidate is read once per batch and tested against
// its buffers in source order until one selects it.
class BufferSelection {
public:
    using Selected = std::pair<int, std::size_t>;

    BufferSelection(DataStore* store, double distance, StoreCore::SpatialOperations relation, bool normalize)
        : m_store(store)
        , m_distance(distance)
        , m_relation(relation)
        , m_normalize(normalize)
        , m_geographic(normalize && StoreTools::DataStoreSetup::isDataStoreGeographic(store))
    {
    }

    // The next source; a degenerate source or one without a buffer selects
    // nothing but still takes its rank.
    void add(const Geometry* source)
    {
        const std::size_t rank = m_rank++;
        if (source == nullptr || degenerate(source))
            return;
        OwnedGeometry<Geometry> buffer(bufferOf(source, m_distance, m_normalize, m_geographic));
        if (buffer == nullptr)
            return;
        auto filter = std::make_unique<SpatialFilter>(buffer.get(), m_relation);
        m_batch.push_back({std::move(buffer), std::move(filter), rank});
        if (m_batch.size() >= kBufferBatch)
            flush();
    }

    // (FID, rank of the first selecting source) by ascending FID.
    std::vector<Selected> finish()
    {
        flush();
        return std::move(m_selected);
    }

private:
    struct Buffer {
        OwnedGeometry<Geometry> geometry;
        std::unique_ptr<SpatialFilter> filter;
        std::size_t rank;
    };

    void flush()
    {
        if (m_batch.empty())
            return;
        if (m_relation == StoreCore::SpatialOperations_Disjoint)
            flushEach();
        else
            flushByCandidates();
        m_batch.clear();
    }

    bool selectedBefore(int fid) const
    {
        return std::binary_search(m_selected.begin(), m_selected.end(), Selected(fid, 0),
                                  [](const Selected& a, const Selected& b) { return a.first < b.first; });
    }

    // Adds the batch's selections (ascending FIDs, none selected before):
    // earlier batches hold the earlier ranks.
    void keep(std::vector<Selected>& found)
    {
        const std::size_t before = m_selected.size();
        m_selected.insert(m_selected.end(), found.begin(), found.end());
        std::inplace_merge(m_selected.begin(), m_selected.begin() + static_cast<std::ptrdiff_t>(before),
                           m_selected.end());
    }

    // Disjoint also lists features far from the buffer: one query each.
    void flushEach()
    {
        std::vector<Selected> found;
        for (const Buffer& buffer : m_batch)
            for (int id : DataStoreExtract::spatialFilterQuery(m_store, buffer.geometry.get(), m_relation, false))
                if (!selectedBefore(id))
                    found.emplace_back(id, buffer.rank);
        // By FID, each FID with its first rank.
        std::stable_sort(found.begin(), found.end(),
                         [](const Selected& a, const Selected& b) { return a.first < b.first; });
        found.erase(std::unique(found.begin(), found.end(),
                                [](const Selected& a, const Selected& b) { return a.first == b.first; }),
                    found.end());
        keep(found);
    }

    void flushByCandidates()
    {
        // (FID, buffer of the batch) for every candidate not selected by an
        // earlier batch, whose sources rank before this one's.
        std::vector<std::pair<int, std::uint32_t>> candidates;
        for (std::size_t i = 0; i < m_batch.size(); ++i) {
            const StoreCoreVectorT<int> near = m_store->CriteriaQuery(nullptr, m_batch[i].geometry.get(),
                                                                      StoreCore::SpatialOperations_EnvelopeIntersects);
            for (int id : near)
                candidates.emplace_back(id, static_cast<std::uint32_t>(i));
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        StoreCoreVectorT<int> ids;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if ((i == 0 || candidates[i].first != candidates[i - 1].first) && !selectedBefore(candidates[i].first))
                ids.push_back(candidates[i].first);

        std::vector<Selected> found;
        AttributeSwitch geometriesOnly(m_store);
        forEachFeature(m_store, ids, [&](Feature& feature) {
            const Geometry* shape = feature.GetGeometry();
            const Geometries::Envelope envelope = shape != nullptr ? shape->getEnvelope() : Geometries::Envelope();
            auto at = std::lower_bound(candidates.begin(), candidates.end(), std::make_pair(feature.FID(), 0u));
            for (; at != candidates.end() && at->first == feature.FID(); ++at) {
                const SpatialFilter& filter = *m_batch[at->second].filter;
                bool decided = false;
                const bool meets = filter.acceptsEnvelope(envelope, decided);
                if (decided ? meets : filter.accepts(shape)) {
                    found.emplace_back(feature.FID(), m_batch[at->second].rank);
                    break;
                }
            }
        });
        // The store gives the features in the order asked, ascending; sorted
        // all the same so that the merge holds for any store.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end(),
                                [](const Selected& a, const Selected& b) { return a.first == b.first; }),
                    found.end());
        keep(found);
    }

    DataStore* m_store;
    double m_distance;
    StoreCore::SpatialOperations m_relation;
    bool m_normalize;
    bool m_geographic;
    std::size_t m_rank = 0;
    std::vector<Buffer> m_batch;
    std::vector<Selected> m_selected;
};

} // namespace

StoreCoreVectorT<int> DataStoreExtract::bufferDataStore(DataStore* store, const Geometry* geometry, double distance,
                                                        StoreCore::SpatialOperations relation, bool normalize)
{
    if (store == nullptr || geometry == nullptr || degenerate(geometry))
        return StoreCoreVectorT<int>();
    const bool geographic = normalize && StoreTools::DataStoreSetup::isDataStoreGeographic(store);
    OwnedGeometry<Geometry> buffer(bufferOf(geometry, distance, normalize, geographic));
    if (buffer == nullptr)
        return StoreCoreVectorT<int>();
    return spatialFilterQuery(store, buffer.get(), relation, false);
}

// The parts of the geometries joined in list order: the FIDs the first
// geometry's buffer selects, ascending, then those of the next geometry not
// listed yet, and so on. So a FID sits by the first geometry that selects
// it, then by its value.
StoreCoreVectorT<int> DataStoreExtract::bufferDataStore(DataStore* store, const GeometryList& geometries,
                                                        double distance, StoreCore::SpatialOperations relation,
                                                        bool normalize)
{
    StoreCoreVectorT<int> result;
    if (store == nullptr)
        return result;
    BufferSelection selection(store, distance, relation, normalize);
    for (const Geometry* geometry : geometries)
        selection.add(geometry);
    std::vector<std::pair<int, std::size_t>> selected = selection.finish();
    std::stable_sort(selected.begin(), selected.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& entry : selected)
        result.push_back(entry.first);
    return result;
}

StoreCoreVectorT<int> DataStoreExtract::bufferDataStore(DataStore* store, DataStore* bufferStore, double distance,
                                                        StoreCore::SpatialOperations relation, bool normalize)
{
    StoreCoreVectorT<int> result;
    if (store == nullptr || bufferStore == nullptr)
        return result;
    BufferSelection selection(store, distance, relation, normalize);
    {
        AttributeSwitch geometriesOnly(bufferStore);
        bufferStore->ResetReading();
        bufferStore->SetAttributeFilter(nullptr);
        bufferStore->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
        forEachNextFeature(bufferStore, [&](Feature& feature) {
            if (feature.GetGeometry() != nullptr)
                selection.add(feature.GetGeometry());
        });
    }
    for (const auto& entry : selection.finish())
        result.push_back(entry.first);
    return result;
}

} // namespace OverlayOps
} // namespace Vel
