#include "DelaunayStoreFrame.h"

#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

namespace Vel {
namespace OverlayOps {
namespace DelaunayStoreFrame {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

void GeometryDeleter::operator()(Geometries::Geometry* geometry) const
{
    Geometries::GeometryFactory::destoryGeometry(geometry);
}

void FeatureDeleter::operator()(Feature* feature) const
{
    Feature::DestroyFeature(feature);
}

std::string storeLabel(const char* what, const DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return std::string(what) + " " + (name != nullptr && *name != '\0' ? name : "(unnamed)");
}

Geometries::GeometryType layerType(const DataStore* store)
{
    const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    return schema != nullptr ? schema->GetGeomType() : Geometries::GeometryType_Unknow;
}

bool makeSelection(const char* operation, DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                   StoreCore::StoreCoreVectorT<int>& selection)
{
    selection = fids.empty()
        ? StoreTools::DataStoreFilter::filterQuery(input, nullptr, nullptr, StoreCore::SpatialOperations_Intersects)
        : fids;
    if (selection.empty())
        return LastError::fail(std::string(operation) + ": " + storeLabel("input layer", input),
                               "no features to read");
    return true;
}

bool readSelection(DataStore* input, const StoreCore::StoreCoreVectorT<int>& selection,
                   const std::function<bool(Feature*)>& visit)
{
    // The block lists outlive the reader, which may hold them.
    StoreCore::StoreCoreVectorT<int> filter = selection;
    StoreCore::StoreCoreVectorT<int> blockFids;
    StoreCore::StoreCoreVectorT<Feature*> block;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(input);
    reader.setFilterSelection(filter);
    reader.resetReading(false);
    while (reader.getNextBlock(blockFids, block)) {
        for (Feature* feature : block) {
            if (feature != nullptr && !visit(feature))
                return false;
        }
    }
    return true;
}

bool ResultWriter::write(Feature* feature, Geometries::Geometry* geometry, bool take)
{
    feature->SetFeatureSchema(m_output->GetFeatureSchema());
    feature->SetGeometry(geometry, take);
    feature->SetFID(-1);
    const int fid = m_output->InsertFeature(feature);
    if (fid < 0) {
        LastError::setIfNone(std::string(m_operation) + ": " + storeLabel("output layer", m_output),
                             "the layer refused a feature after " + std::to_string(m_fids.size()) + " written");
        return false;
    }
    m_fids.push_back(fid);
    return true;
}

void ResultWriter::abandon()
{
    if (m_fids.empty())
        return;
    // The reason of the failure stays; a store may have taken some of the
    // features back itself (a rolled-back transaction), so a feature that
    // cannot be deleted counts as left only when it can still be read.
    const std::string cause = LastError::text();
    std::size_t left = 0;
    for (int fid : m_fids) {
        if (m_output->DeleteFeature(fid))
            continue;
        if (Feature* still = m_output->GetFeature(fid)) {
            Feature::DestroyFeature(still);
            ++left;
        }
    }
    m_fids.clear();
    LastError::set(cause);
    if (left > 0)
        LastError::addContext(std::string(m_operation) + ": " + std::to_string(left)
                              + " feature(s) written before the failure are left in "
                              + storeLabel("output layer", m_output));
}

IndexUpkeepOff::IndexUpkeepOff(DataStore* output) : m_output(output)
{
    m_output->SetUpdateSpatialIndex(false);
}

IndexUpkeepOff::~IndexUpkeepOff()
{
    // After a failure the reason of the failure stays: switching the
    // upkeep back on may fail for the same cause and would replace it.
    const std::string held = LastError::text();
    m_output->SetUpdateSpatialIndex(true);
    m_output->ResetReading();
    if (!held.empty())
        LastError::set(held);
}

namespace {

const char* frameTypeName(Geometries::GeometryType type)
{
    switch (type) {
    case Geometries::GeometryType_Point:
        return "point";
    case Geometries::GeometryType_LineString:
        return "line";
    case Geometries::GeometryType_Polygon:
        return "polygon";
    default:
        return "matching";
    }
}

} // namespace

bool run(const char* operation, DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids, DataStore* output,
         const LayerRule& rule, const FeatureStep& step)
{
    if (input == nullptr)
        return LastError::fail(operation, "no input layer");
    if (output == nullptr)
        return LastError::fail(operation, "no output layer");
    const Geometries::GeometryType inputType = layerType(input);
    if (rule.input != Geometries::GeometryType_Unknow && inputType != rule.input)
        return LastError::fail(std::string(operation) + ": " + storeLabel("input layer", input),
                               std::string("not a ") + frameTypeName(rule.input) + " layer");
    if (rule.output != Geometries::GeometryType_Unknow && layerType(output) != rule.output)
        return LastError::fail(std::string(operation) + ": " + storeLabel("output layer", output),
                               std::string("not a ") + frameTypeName(rule.output) + " layer");
    if (rule.output == Geometries::GeometryType_Unknow && layerType(output) != inputType)
        return LastError::fail(std::string(operation) + ": " + storeLabel("output layer", output),
                               "its geometry type differs from the input layer's");
    StoreCore::StoreCoreVectorT<int> selection;
    if (!makeSelection(operation, input, fids, selection))
        return false;

    ResultWriter writer(operation, output);
    bool done = false;
    {
        IndexUpkeepOff upkeep(output);
        done = readSelection(input, selection, [&](Feature* feature) {
            return (feature->GetGeometry() == nullptr && !rule.withoutGeometry) || step(feature, writer);
        });
        if (!done)
            writer.abandon();
    }
    return done;
}

bool run(const char* operation, DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids, DataStore* output,
         const FeatureStep& step)
{
    const LayerRule rule = {Geometries::GeometryType_Polygon, Geometries::GeometryType_LineString, false};
    return run(operation, input, fids, output, rule, step);
}

} // namespace DelaunayStoreFrame
} // namespace OverlayOps
} // namespace Vel
