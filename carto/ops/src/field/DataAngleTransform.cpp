#include <CartoOps/field/DataAngleTransform.h>

#include "FieldRunOutcome.h"

#include "../common/SchemaText.h"
#include "../support/FeatureBlocks.h"

#include <OverlayOps/DataSchemaModify.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <cmath>
#include <sstream>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kAngleSubject = "angle field transform";
constexpr double kAnglePi = 3.14159265358979323846;

} // namespace

DataAngleTransform* DataAngleTransform::create()
{
    return new DataAngleTransform();
}

void DataAngleTransform::destroy(DataAngleTransform*& op)
{
    delete op;
    op = nullptr;
}

void DataAngleTransform::addSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataAngleTransform::reset()
{
    m_sources.clear();
}

int DataAngleTransform::positionOf(const StoreCore::DataStore* store) const
{
    for (size_t i = 0; store != nullptr && i < m_sources.size(); ++i)
        if (m_sources[i] == store)
            return static_cast<int>(i);
    return -1;
}

void DataAngleTransform::addSrsDataStoreSelection(
    StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& ids)
{
    const int position = positionOf(store);
    if (position < 0 || ids.empty())
        return;
    StoreCore::StoreCoreVectorT<int>& selection = m_selections[static_cast<size_t>(position)];
    for (size_t i = 0; i < ids.size(); ++i)
        selection.push_back(ids[i]);
}

void DataAngleTransform::addSrsDataStoreSelection(StoreCore::DataStore* store, const char* condition)
{
    const int position = positionOf(store);
    if (position < 0)
        return;
    const StoreCore::StoreCoreVectorT<int> ids
        = store->CriteriaQuery(condition, nullptr, StoreCore::SpatialOperations_Intersects);
    // A condition met by no feature selects nothing, not the whole layer.
    StoreCore::StoreCoreVectorT<int>& selection = m_selections[static_cast<size_t>(position)];
    for (size_t i = 0; i < ids.size(); ++i)
        selection.push_back(ids[i]);
}

void DataAngleTransform::setAngleField(const char* name)
{
    m_field = name != nullptr ? name : "";
}

bool DataAngleTransform::process()
{
    if (m_sources.empty())
        return StoreCore::LastError::fail(kAngleSubject, "no source layer");
    FieldRunOutcome outcome;
    for (size_t i = 0; i < m_sources.size(); ++i)
        if (m_sources[i] != nullptr)
            outcome.note(transformLayer(i));
    return outcome.finish();
}

double DataAngleTransform::transform(double value) const
{
    if (m_minuend != 0)
        value = m_minuend - value;
    else if (m_subtractor != 0)
        value -= m_subtractor;
    else if (m_addend != 0)
        value += m_addend;
    // One wrap only: the constants move a value by less than a turn.
    const double turn = m_degrees ? 360.0 : 2 * kAnglePi;
    if (value < 0)
        value += turn;
    else if (value > turn)
        value -= turn;
    if ((m_mode & 0x01) != 0)
        value *= kAnglePi / 180.0;
    else if ((m_mode & 0x02) != 0)
        value *= 180.0 / kAnglePi;
    return value;
}

bool DataAngleTransform::transformLayer(size_t position)
{
    StoreCore::DataStore*& store = m_sources[position];
    if (m_field.empty() || store->GetFeatureSchema() == nullptr)
        return true;
    StoreCore::StoreCoreVectorT<int> ids;
    const auto selected = m_selections.find(position);
    if (selected != m_selections.end()) {
        if (selected->second.empty())
            return true;
        ids = selected->second;
    }
    const std::string name = toSchemaText(m_field, store->GetFeatureSchema()->GetStringEncoding());
    if (name.empty())
        return StoreCore::LastError::fail(kAngleSubject, "the field " + m_field + " has no name in the layer's code page");
    int key = store->GetFeatureSchema()->GetFieldIndex(name.c_str());
    if (key < 0) {
        StoreCore::Field field(name.c_str(), name.c_str(), StoreCore::DataType_String, 64, 0, "");
        if (!OverlayOps::DataSchemaModify::dataInsertField(store, &field))
            return false;
        key = store->GetFeatureSchema()->GetFieldIndex(name.c_str());
        if (key < 0)
            return StoreCore::LastError::fail(kAngleSubject, "the field " + m_field + " was not added");
    }
    const StoreCore::DataType type = store->GetFeatureSchema()->GetField(static_cast<uint64_t>(key))->Datatype();
    if (ids.empty() && !listAllFeaturesIfEmpty(store, ids))
        return true;
    store->SetUpdateSpatialIndex(false);
    bool written = visitFeatureBlocks(store, ids, [&](StoreCore::Feature& feature) {
        const StoreCore::AttributeMap& values = feature.Attributemap();
        if (!values.find(key))
            return true;
        char* raw = StoreTools::DataStoreStream::getVariantString(values.at(key));
        const std::string text = raw != nullptr ? raw : "";
        StoreTools::DataStoreStream::freeString(raw);
        double value = 0;
        std::istringstream stream(text);
        if (text.empty() || !(stream >> value))
            return true;
        feature.ChangeAttribute(key, StoreTools::DataStoreStream::getVariantValue(type, transform(value)));
        if (!store->UpdateFeature(&feature)) {
            StoreCore::LastError::setIfNone(kAngleSubject, "a feature update was refused");
            return false;
        }
        return true;
    });
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return written;
}

} // namespace CartoKernel
} // namespace Vel
