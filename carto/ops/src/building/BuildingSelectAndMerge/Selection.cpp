#include <CartoOps/building/BuildingSelectAndMerge.h>

#include "../../common/SchemaText.h"
#include "AttributeNumber.h"

#include <Geometries/Geometry.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreTools/DataStoreSetup.h>

#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

// A selected layer's features are copied 10240 at a time.
constexpr std::uint64_t kSelectionCopyBlock = 10240;

struct SelectionFeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};

// The field under the UTF-8 name in the schema's code page; -1 for none.
int selectionFieldKey(const StoreCore::FeatureSchema& schema, const std::string& utf8)
{
    const std::string name = toSchemaText(utf8, schema.GetStringEncoding());
    return name.empty() ? -1 : schema.GetFieldIndex(name.c_str());
}

bool selectionFieldTakesPart(const StoreCore::FeatureSchema& schema, int key)
{
    if (key < 0)
        return false;
    const StoreCore::Field* field = schema.GetField(static_cast<std::uint64_t>(key));
    return field != nullptr && field->Datatype() != StoreCore::DataType_Invalid;
}

} // namespace

BuildingSelectAndMerge* BuildingSelectAndMerge::create()
{
    return new (std::nothrow) BuildingSelectAndMerge();
}

void BuildingSelectAndMerge::destroy(BuildingSelectAndMerge*& object)
{
    delete object;
    object = nullptr;
}

void BuildingSelectAndMerge::setMergeFilter(const StoreCore::StoreCoreVectorT<int>& fids)
{
    m_mergeFilter.clear();
    for (int fid : fids)
        m_mergeFilter.push_back(fid);
}

void BuildingSelectAndMerge::setMergeFilter(const char* where)
{
    if (where == nullptr || m_origin == nullptr)
        return;
    setMergeFilter(m_origin->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects));
}

void BuildingSelectAndMerge::addClassifyNames(const char* name)
{
    if (name != nullptr && name[0] != '\0')
        m_classifyNames.emplace_back(name);
}

bool BuildingSelectAndMerge::selectWithAreaAndFloor()
{
    if (m_origin == nullptr || m_origin->GetConnection() == nullptr || m_origin->GetFeatureSchema() == nullptr)
        return false;
    const StoreCore::FeatureSchema& schema = *m_origin->GetFeatureSchema();
    const int areaKey = selectionFieldKey(schema, m_areaField);
    const int floorKey = selectionFieldKey(schema, m_floorField);
    if (areaKey < 0 && floorKey < 0) {
        // Without either field every building goes on to the merge.
        m_selection.clear();
        for (int fid : m_origin->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects))
            m_selection.push_back(fid);
        return false;
    }
    const bool byArea = selectionFieldTakesPart(schema, areaKey);
    const bool byFloor = selectionFieldTakesPart(schema, floorKey);
    while (true) {
        std::unique_ptr<StoreCore::Feature, SelectionFeatureDeleter> feature(m_origin->GetNextFeature());
        if (feature == nullptr)
            break;
        if (feature->GetGeometry() == nullptr || (!byArea && !byFloor))
            continue;
        // NaN compares false: a value that is no number reaches nothing.
        const bool areaReached = byArea && buildingAttributeNumber(*feature, areaKey) >= m_minArea;
        const bool floorReached = byFloor && buildingAttributeNumber(*feature, floorKey) >= m_minFloor;
        bool selected;
        if (byArea && byFloor)
            selected = m_selectByAreaAndFloor ? areaReached && floorReached : areaReached || floorReached;
        else
            selected = byArea ? areaReached : floorReached;
        if (selected)
            m_selection.push_back(feature->FID());
    }
    return true;
}

void BuildingSelectAndMerge::getSelection(StoreCore::StoreCoreVectorT<int>& out) const
{
    out.clear();
    for (int fid : m_selection)
        out.push_back(fid);
}

void BuildingSelectAndMerge::exportSelection()
{
    if (m_selectResult == nullptr || m_selectResult->GetConnection() == nullptr
        || !m_selectResult->GetConnection()->GetAccessUpdate() || m_selectResult->GetFeatureSchema() == nullptr)
        return;
    StoreTools::DataStoreSetup::convertDataStore(m_origin, m_selection, m_selectResult, kSelectionCopyBlock);
}

} // namespace CartoKernel
} // namespace Vel
