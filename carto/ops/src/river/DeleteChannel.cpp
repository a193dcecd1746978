/*
 * Cuts channel lines against the lake polygons they meet and writes the pieces outside or inside
 * the lakes, as m_outside says. For one channel at a time, selectLineString asks selectPolygon for
 * the merged lakes it touches, grows that area if a buffer is set, overlays the line with it and
 * lets channelLineParts pick the lines out of the result. The pieces go into the result layer at
 * the same index as the source layer, with the attributes of the channel they came from. The two
 * layer lists are therefore changed together.
 */
#include <CartoOps/river/DeleteChannel.h>

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSetup.h>

#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr const char* kDeleteChannel = "channel deletion";

struct ChannelGeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, ChannelGeometryRelease> ChannelGeometry;

struct ChannelBufferRelease {
    void operator()(GeometryUtilBufferNormalize* buffer) const { GeometryUtilBufferNormalize::destroy(buffer); }
};

struct ChannelPreparedRelease {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }
};

// The line parts of a cut: a line, the members of a multi-line, the lines
// of a collection (the polygon parts of a symmetric difference drop out).
void channelLineParts(const Geometry* geometry, std::vector<const Geometries::LineString*>& parts)
{
    // A null geometry, such as an overlay without a result, adds nothing, so the caller sees an
    // empty list.
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
        parts.push_back(static_cast<const Geometries::LineString*>(geometry));
        break;
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_GeometryCollection: {
        // Only direct members are looked at, so a multi-line nested inside a collection is not
        // opened. The pointers pushed here borrow from the geometry and die with it.
        const auto* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            if (members->getGeometry(i) != nullptr
                && members->getGeometry(i)->getGeometryType() == Geometries::GeometryType_LineString)
                parts.push_back(static_cast<const Geometries::LineString*>(members->getGeometry(i)));
        break;
    }
    default:
        break;
    }
}

} // namespace

// Returns null when memory runs out instead of throwing. The caller owns the object and gives it
// back through destroy.
DeleteChannel* DeleteChannel::create()
{
    return new (std::nothrow) DeleteChannel();
}

void DeleteChannel::destroy(DeleteChannel*& op)
{
    delete op;
    op = nullptr;
}

// Returns one area made of the lake polygons that meet the channel, owned by the caller, or null
// when there are none. Null lake layers are passed over.
Geometry* DeleteChannel::selectPolygon(const Geometry* channel, const StoreList& lakes) const
{
    // The channel is prepared once because it is tested against many multi-polygon members.
    // Without a prepared channel no member is taken; plain polygons do not need it.
    std::unique_ptr<GeosBridge::PreparedGeometry, ChannelPreparedRelease> prepared(
        GeosBridge::GeometryPreparedAlgo::create(channel));
    PolygonMerge::GeometryList polygons;
    for (DataStore* lake : lakes) {
        if (lake == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<int> ids =
            StoreTools::DataStoreFilter::spatialFilterQuery(lake, channel, StoreCore::SpatialOperations_Intersects, false);
        for (int id : ids) {
            Feature* feature = lake->GetFeature(id);
            if (feature == nullptr)
                continue;
            // The feature owns this geometry and is destroyed at the end of the turn, so what is
            // kept has to be cloned.
            const Geometry* geometry = feature->GetGeometry();
            if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon)
                polygons.push_back(geometry->clone());
            else if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
                const auto* members = static_cast<const Geometries::GeometryCollection*>(geometry);
                // The query matches a multi-polygon as a whole, so its members are tested one by
                // one. If a channel crosses one of three members, only that one is cloned, and the
                // other two take no part in the cut.
                for (std::uint64_t i = 0; i < members->getCount(); ++i) {
                    const Geometry* member = members->getGeometry(i);
                    if (member != nullptr && prepared
                        && GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared.get(), member))
                        polygons.push_back(member->clone());
                }
            }
            Feature::DestroyFeature(feature);
        }
    }
    if (polygons.empty())
        return nullptr;
    // A lone polygon needs no merging, and its clone passes straight to the caller.
    if (polygons.size() == 1)
        return polygons[0];
    Geometry* merged = PolygonMerge::mergePolygons(polygons);
    // The merged area stands on its own, so the clones that went into it are released here.
    for (Geometry*& polygon : polygons)
        GeometryFactory::destoryGeometry(polygon);
    return merged;
}

bool DeleteChannel::selectLineString()
{
    // Equal list lengths are required before the loop below, which erases the same index from both
    // lists.
    if (m_sources.empty() || m_lakes.empty() || m_results.size() != m_sources.size())
        return LastError::fail(kDeleteChannel,
                               "one result layer for each channel layer and at least one lake layer are needed");
    // Walking from the back keeps the indexes still to come valid after an erase. With sources A,
    // null, C, the turn for index 1 drops that entry and its result layer, and C stays paired with
    // its own result.
    for (std::size_t i = m_sources.size(); i-- > 0;) {
        if (m_sources[i] == nullptr) {
            m_sources.erase(m_sources.begin() + static_cast<std::ptrdiff_t>(i));
            m_results.erase(m_results.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    std::unique_ptr<GeometryUtilBufferNormalize, ChannelBufferRelease> buffer(GeometryUtilBufferNormalize::create());
    // The first lake layer there is decides, not a null entry before it.
    for (DataStore* lake : m_lakes)
        if (lake != nullptr) {
            buffer->setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(lake));
            break;
        }
    bool written = true;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* source = m_sources[i];
        DataStore* result = m_results[i];
        // Such a pair is skipped without making the run fail.
        if (source->GetFeatureSchema() == nullptr || result == nullptr)
            continue;
        // Index updates are held off during the inserts and switched on again once the layer is
        // done.
        result->SetUpdateSpatialIndex(false);
        source->ResetReading();
        while (Feature* feature = source->GetNextFeature()) {
            const Geometry* line = feature->GetGeometry();
            if (line == nullptr) {
                Feature::DestroyFeature(feature);
                continue;
            }
            ChannelGeometry lakes(selectPolygon(line, m_lakes));
            if (!lakes) {
                // A channel that meets no lake lies wholly outside, so it is written unchanged in
                // outside mode and dropped in inside mode.
                if (m_outside && result->InsertFeature(feature) < 0)
                    written = false;
                Feature::DestroyFeature(feature);
                continue;
            }
            // The lakes were chosen before they grow. With a buffer of 10, a channel passing 5
            // away from a lake still counts as meeting none and is not cut. If growing gives
            // nothing, the lake is used as it is.
            if (m_lakeBuffer > 0.0) {
                ChannelGeometry grown(buffer->getBuffer(lakes.get(), m_lakeBuffer));
                if (grown)
                    lakes = std::move(grown);
            }
            // For a channel running from 0 to 10 through a lake between 4 and 6, outside mode
            // leaves 0 to 4 and 6 to 10, and inside mode leaves 4 to 6.
            ChannelGeometry kept(m_outside ? GeosBridge::GeometryAlgo::symDifference(line, lakes.get())
                                           : GeosBridge::GeometryAlgo::intersection(line, lakes.get()));
            // The parts point into kept, which has to stay alive until they have been cloned
            // below.
            std::vector<const Geometries::LineString*> parts;
            channelLineParts(kept.get(), parts);
            // A channel with no part left writes nothing, not an empty
            // multi-line.
            if (!parts.empty() && m_multi) {
                Geometries::GeoVectorT<Geometries::LineString*> members;
                for (const Geometries::LineString* part : parts)
                    members.push_back(static_cast<Geometries::LineString*>(part->clone()));
                Feature* copy = feature->CloneWithoutGeometry();
                // One channel can give several features, which cannot all use its FID, so the
                // number is cleared.
                copy->SetFID(-1);
                copy->SetGeometry(GeometryFactory::createMultiLineString(members, true), true);
                if (result->InsertFeature(copy) < 0)
                    written = false;
                Feature::DestroyFeature(copy);
            } else {
                // Also reached in multi mode when there are no parts, where the loop does nothing.
                for (const Geometries::LineString* part : parts) {
                    Feature* copy = feature->CloneWithoutGeometry();
                    copy->SetFID(-1);
                    copy->SetGeometry(part->clone(), true);
                    if (result->InsertFeature(copy) < 0)
                        written = false;
                    Feature::DestroyFeature(copy);
                }
            }
            Feature::DestroyFeature(feature);
        }
        source->ResetReading();
        result->SetUpdateSpatialIndex(true);
        result->ResetReading();
    }
    // A refused insert does not stop the run. It is reported only after the last layer, so the
    // features accepted before and after it stay in the results.
    if (!written)
        return LastError::fail(kDeleteChannel, "a result layer refused channel features");
    return true;
}

} // namespace CartoKernel
} // namespace Vel
