/*
 * Copies to an output layer the contours that own at least one point kept by m_vip. For each
 * source layer with the height field, process() calls processSource(), which feeds every vertex to
 * m_vip with its contour's height and feature id, then uses the ids of the kept points to find the
 * contours to copy. Whole features are written, not the single points. m_vip is shared by all
 * sources and reset after each, so points of different layers are never judged together.
 */
#include <CartoOps/contour/DataVIPContourPoint.h>

#include "../common/LayerName.h"
#include "../common/SchemaText.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <cstdlib>
#include <new>
#include <set>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr const char* kVipOperation = "important contour points";

} // namespace

DataVIPContourPoint* DataVIPContourPoint::create()
{
    // Gives null instead of throwing when memory for the object runs out, so the caller has to
    // check the result.
    return new (std::nothrow) DataVIPContourPoint();
}

void DataVIPContourPoint::destroy(DataVIPContourPoint*& data)
{
    delete data;
    data = nullptr;
}

void DataVIPContourPoint::reset()
{
    // The height field and the two thresholds are left as they are; only the layers and the state
    // of m_vip go.
    m_sources.clear();
    m_outputs.clear();
    m_vip.reset();
}

void DataVIPContourPoint::addSourceDataStore(DataStore* source)
{
    // Null layers are dropped without notice and take no position, which matters because process()
    // pairs sources and outputs by position.
    if (source != nullptr)
        m_sources.push_back(source);
}

void DataVIPContourPoint::addOutputDataStore(DataStore* output)
{
    if (output != nullptr)
        m_outputs.push_back(output);
}

bool DataVIPContourPoint::process()
{
    if (m_sources.empty() || m_outputs.empty())
        return LastError::fail(kVipOperation, "needs source and output layers");
    if (m_heightField.empty())
        return LastError::fail(kVipOperation, "needs a height field");
    m_vip.setRedundancyVertexEpsilon(m_epsilon);
    m_vip.setExtremalDeltaHeight(m_deltaHeight);
    bool any = false;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* source = m_sources[i];
        const StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
        const int field = schema != nullptr
            ? schema->GetFieldIndex(toSchemaText(m_heightField, schema->GetStringEncoding()).c_str())
            : -1;
        // A layer without the field is passed over but still uses up its position, so the pairing
        // of later layers does not shift.
        if (field < 0)
            continue;
        any = true;
        // Sources beyond the last output share that output: with three sources and two outputs,
        // the third source writes to the second output.
        DataStore* output = m_outputs[std::min(i, m_outputs.size() - 1)];
        const bool written = processSource(source, field, output);
        m_vip.reset();
        if (!written)
            return false;
    }
    // Fails only when no source had the field; a source that had it but gave nothing to write
    // still counts as handled.
    if (!any)
        return LastError::fail(kVipOperation, "no source layer has the field " + m_heightField);
    return true;
}

bool DataVIPContourPoint::processSource(DataStore* source, int field, DataStore* output)
{
    // Three parallel lists with one entry per vertex: a contour with id 7, height 50 and three
    // vertices adds three points, three times 50 and three times 7.
    Geometries::GeoVectorT<Geometries::Point> points;
    Geometries::GeoVectorT<double> heights;
    std::vector<std::uint64_t> ids;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(source);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<Feature*> block;
    while (reader.getNextBlock(fids, block)) {
        for (Feature* feature : block) {
            if (feature == nullptr || feature->GetGeometry() == nullptr || !feature->Attributemap().find(field))
                continue;
            char* text = StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(field));
            // The height goes through text, so a string field works as well as a numeric one. Text
            // that does not start with a number, or no text at all, gives 0.
            const double height = text != nullptr ? std::strtod(text, nullptr) : 0.0;
            StoreTools::DataStoreStream::freeString(text);
            Geometries::GeoVectorT<const Geometries::Point*> vertices;
            Algorithm::GeometryUtil::getPoint(static_cast<const Geometries::Geometry*>(feature->GetGeometry()),
                vertices, false);
            for (const Geometries::Point* vertex : vertices) {
                points.push_back(*vertex);
                heights.push_back(height);
                ids.push_back(static_cast<std::uint64_t>(feature->FID()));
            }
        }
    }
    source->ResetReading();
    m_vip.addPoints(points, heights, ids);
    // No result from the point selection is not an error here: nothing is written for this source
    // and process() goes on to the next.
    if (!m_vip.process())
        return true;
    Geometries::GeoVectorT<Geometries::Point> keptPoints;
    Geometries::GeoVectorT<double> keptHeights;
    std::vector<std::uint64_t> keptIds;
    m_vip.getFeaturePoints(keptPoints, keptHeights, keptIds);
    // A feature is written once, however many of its points are kept.
    StoreCore::StoreCoreVectorT<int> owners;
    // The set filters out repeats while owners keeps the order in which the ids first appear: kept
    // ids 7, 7, 3, 7 give 7, 3.
    std::set<std::uint64_t> seen;
    for (std::uint64_t id : keptIds)
        if (seen.insert(id).second)
            owners.push_back(static_cast<int>(id));
    if (owners.empty())
        return true;
    StoreCore::StoreCoreVectorT<Feature*> features;
    source->GetFeature(owners, features);
    StoreCore::StoreCoreVectorT<Feature*> copies;
    for (Feature* feature : features) {
        if (feature == nullptr)
            continue;
        feature->SetFID(-1);
        // The feature was read with the source's schema and is switched to the output's before it
        // is inserted there.
        feature->SetFeatureSchema(output->GetFeatureSchema());
        // Holds the same pointers as features without the null ones; it owns nothing, so the
        // features are destroyed through features alone.
        copies.push_back(feature);
    }
    output->SetUpdateSpatialIndex(false);
    // With nothing to insert the step counts as written, and InsertFeature() is not called with an
    // empty list.
    const bool written = copies.empty() || output->InsertFeature(copies);
    output->SetUpdateSpatialIndex(true);
    output->ResetReading();
    // Must come after the insert, which still reads these objects, and before the result is
    // checked, so that a refused insert frees them too.
    for (Feature* feature : features)
        Feature::DestroyFeature(feature);
    if (!written)
        return LastError::fail("output layer " + storeLayerName(output), "refused the important contours");
    return true;
}

} // namespace CartoKernel
} // namespace Vel
