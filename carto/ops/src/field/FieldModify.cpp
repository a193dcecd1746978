#include <CartoOps/field/FieldModify.h>

#include "FieldRunOutcome.h"

#include "../support/FieldNames.h"

#include <OverlayOps/DataSchemaModify.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>

#include <memory>

namespace Vel {
namespace CartoKernel {

using OverlayOps::DataSchemaModify;

namespace {

constexpr int kFieldModifyDoubleType = 1;
constexpr int kFieldModifyStringTypes = 2;

void appendFieldModifyName(std::vector<std::string>& list, const char* name)
{
    if (name != nullptr && *name != '\0')
        list.push_back(name);
}

struct FieldDeleter {
    void operator()(StoreCore::Field* field) const { StoreCore::Field::DestroyField(field); }
};
using FieldModifyFieldPtr = std::unique_ptr<StoreCore::Field, FieldDeleter>;

} // namespace

FieldModify* FieldModify::create()
{
    return new FieldModify();
}

void FieldModify::destroy(FieldModify*& op)
{
    delete op;
    op = nullptr;
}

void FieldModify::addSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void FieldModify::addDeleteField(const char* name) { appendFieldModifyName(m_deleteNames, name); }
void FieldModify::addInsertField(const char* name) { appendFieldModifyName(m_insertNames, name); }
void FieldModify::addOldField(const char* name) { appendFieldModifyName(m_oldNames, name); }
void FieldModify::addNewField(const char* name) { appendFieldModifyName(m_newNames, name); }

void FieldModify::addFieldType(int type)
{
    if (type >= 0)
        m_types.push_back(type);
}

void FieldModify::addFieldSize(int size)
{
    if (size > 0)
        m_sizes.push_back(size);
}

void FieldModify::addFieldPrecision(int precision)
{
    if (precision >= 0)
        m_precisions.push_back(precision);
}

bool FieldModify::process()
{
    FieldRunOutcome outcome;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        StoreCore::DataStore*& store = m_sources[i];
        if (store == nullptr || store->GetFeatureSchema() == nullptr)
            continue;
        outcome.note(exportResult(store));
    }
    return outcome.finish();
}

bool FieldModify::exportResult(StoreCore::DataStore*& store)
{
    store->SetUpdateSpatialIndex(false);
    bool done = true;
    if (!m_deleteNames.empty())
        done = deleteFields(store);
    else if (!m_oldNames.empty() && m_oldNames.size() == m_newNames.size())
        done = renameFields(store);
    else if (!m_insertNames.empty() && m_types.size() == m_insertNames.size()
        && m_sizes.size() == m_insertNames.size())
        done = insertFields(store);
    if (store != nullptr) {
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
    }
    return done;
}

bool FieldModify::deleteFields(StoreCore::DataStore*& store)
{
    FieldRunOutcome outcome;
    for (const std::string& name : m_deleteNames) {
        if (store == nullptr)
            break;
        if (findFieldByName(store, name.c_str()) < 0)
            continue;
        outcome.note(DataSchemaModify::dataDeleteField(store, name.c_str()));
    }
    return outcome.finish();
}

bool FieldModify::renameFields(StoreCore::DataStore*& store)
{
    FieldRunOutcome outcome;
    for (size_t i = 0; i < m_oldNames.size(); ++i) {
        if (store == nullptr)
            break;
        const int key = findFieldByName(store, m_oldNames[i].c_str());
        if (key < 0)
            continue;
        StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
        FieldModifyFieldPtr field(schema->GetField(static_cast<uint64_t>(key))->Clone());
        const std::string newName = fieldNameInSchema(schema, m_newNames[i].c_str());
        if (!newName.empty())
            field->SetName(newName.c_str());
        applyIndex(*field, i);
        outcome.note(DataSchemaModify::dataUpdateField(store, m_oldNames[i].c_str(), field.get()));
    }
    return outcome.finish();
}

bool FieldModify::insertFields(StoreCore::DataStore*& store)
{
    FieldRunOutcome outcome;
    for (size_t i = 0; i < m_insertNames.size(); ++i) {
        if (store == nullptr)
            break;
        const std::string name = fieldNameInSchema(store->GetFeatureSchema(), m_insertNames[i].c_str());
        FieldModifyFieldPtr field(StoreCore::Field::CreateField(name.c_str()));
        applyIndex(*field, i);
        outcome.note(DataSchemaModify::dataInsertField(store, field.get()));
    }
    return outcome.finish();
}

void FieldModify::applyIndex(StoreCore::Field& field, size_t i) const
{
    if (i < m_sizes.size())
        field.SetLength(m_sizes[i]);
    if (i >= m_types.size())
        return;
    const int type = m_types[i];
    if (type >= kFieldModifyStringTypes) {
        field.SetType(StoreCore::DataType_String);
    } else if (type == kFieldModifyDoubleType) {
        field.SetType(StoreCore::DataType_Double);
        field.SetPrecision(i < m_precisions.size() ? m_precisions[i] : 0);
    } else {
        field.SetType(StoreCore::DataType_Int32);
    }
}

} // namespace CartoKernel
} // namespace Vel
