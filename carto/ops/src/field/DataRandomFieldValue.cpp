#include <CartoOps/field/DataRandomFieldValue.h>

#include "../common/SchemaText.h"

#include <OverlayOps/DataSchemaModify.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <cmath>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kRandomSubject = "random field values";

} // namespace

DataRandomFieldValue* DataRandomFieldValue::create()
{
    return new DataRandomFieldValue();
}

void DataRandomFieldValue::destroy(DataRandomFieldValue*& op)
{
    delete op;
    op = nullptr;
}

void DataRandomFieldValue::setFieldName(const char* name)
{
    m_field = name != nullptr ? name : "";
}

bool DataRandomFieldValue::randValue()
{
    if (m_store == nullptr || m_store->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kRandomSubject, "no layer with a schema set");
    // The draws truncate toward zero: they reach the whole numbers from
    // trunc(lower) up to the last one below upper. Fewer than two leave the
    // no-repeat rule unsatisfiable.
    const double lowest = std::trunc(m_lower);
    const double highest = std::ceil(m_upper) - 1;
    if (!(m_upper > m_lower) || !(highest - lowest >= 1))
        return StoreCore::LastError::fail(kRandomSubject, "the range holds fewer than two whole numbers");
    int key = -1;
    StoreCore::DataType type = StoreCore::DataType_String;
    if (!m_field.empty()) {
        const std::string name = toSchemaText(m_field, m_store->GetFeatureSchema()->GetStringEncoding());
        if (name.empty())
            return StoreCore::LastError::fail(kRandomSubject, "the field " + m_field + " has no name in the layer's code page");
        key = m_store->GetFeatureSchema()->GetFieldIndex(name.c_str());
        if (key < 0) {
            StoreCore::Field field(name.c_str(), "", StoreCore::DataType_String, 64, 0, "");
            if (!OverlayOps::DataSchemaModify::dataInsertField(m_store, &field))
                return false;
            key = m_store->GetFeatureSchema()->GetFieldIndex(name.c_str());
            if (key < 0)
                return StoreCore::LastError::fail(kRandomSubject, "the field " + m_field + " was not added");
        } else {
            type = m_store->GetFeatureSchema()->GetField(static_cast<uint64_t>(key))->Datatype();
        }
    }
    StoreTools::DataStoreRead reader;
    reader.setDataStore(m_store);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    double previous = 0;
    bool written = true;
    while (written && reader.getNextBlock(fids, features)) {
        for (size_t f = 0; f < features.size(); ++f) {
            double value = previous;
            while (value == previous) {
                // r in 0..32767, as the runtime's generator gives it.
                const double r = static_cast<double>(m_generator() & 0x7FFFu);
                value = std::trunc(m_lower + r / 32768.0 * (m_upper - m_lower));
            }
            if (key >= 0)
                features[f]->ChangeAttribute(key, StoreTools::DataStoreStream::getVariantValue(type, value));
            previous = value;
        }
        if (key >= 0 && !m_store->UpdateFeature(features)) {
            StoreCore::LastError::setIfNone(kRandomSubject, "the layer refused an update");
            written = false;
        }
        m_store->ResetReading();
    }
    return written;
}

} // namespace CartoKernel
} // namespace Vel
