#include <CartoOps/field/AttributeValueMap.h>

#include "FieldRunOutcome.h"

#include "../common/TextHelpers.h"

#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/edit/DataStoreEdit.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <sstream>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kValueMapSubject = "attribute value map";

// The texts of one classification, released with it.
class ValueMapClasses {
public:
    ValueMapClasses(StoreCore::DataStore* store, const std::string& field)
    {
        StoreCore::StoreCoreVectorT<int> counts;
        m_values = OverlayOps::DataStoreExtract::classifyField(store, field.c_str(), counts, m_fids, -1);
    }
    ~ValueMapClasses()
    {
        for (size_t i = 0; i < m_values.size(); ++i)
            OverlayOps::DataStoreExtract::freeString(m_values[i]);
        for (size_t i = 0; i < m_fids.size(); ++i)
            OverlayOps::DataStoreExtract::freeString(m_fids[i]);
    }
    ValueMapClasses(const ValueMapClasses&) = delete;
    ValueMapClasses& operator=(const ValueMapClasses&) = delete;

    size_t size() const { return m_values.size() < m_fids.size() ? m_values.size() : m_fids.size(); }
    std::string value(size_t i) const { return m_values[i] != nullptr ? m_values[i] : ""; }
    std::string fids(size_t i) const { return m_fids[i] != nullptr ? m_fids[i] : ""; }

private:
    StoreCore::StoreCoreVectorT<char*> m_values;
    StoreCore::StoreCoreVectorT<char*> m_fids;
};

} // namespace

AttributeValueMap* AttributeValueMap::create()
{
    return new AttributeValueMap();
}

void AttributeValueMap::destroy(AttributeValueMap*& op)
{
    delete op;
    op = nullptr;
}

void AttributeValueMap::setSourceDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_store = store;
}

void AttributeValueMap::addField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_fields.push_back(name);
}

void AttributeValueMap::addAttribute(const StoreCore::StoreCoreVectorT<const char*>& pairs)
{
    ValueTable table;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        table.emplace(pairs[i] != nullptr ? pairs[i] : "", pairs[i + 1] != nullptr ? pairs[i + 1] : "");
    m_tables.push_back(table);
}

bool AttributeValueMap::exportResultData()
{
    if (m_store == nullptr || m_store->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kValueMapSubject, "no layer with a schema set");
    if (m_fields.size() != m_tables.size())
        return StoreCore::LastError::fail(kValueMapSubject, "the field names and value tables differ in number");
    m_store->SetUpdateSpatialIndex(false);
    FieldRunOutcome outcome;
    for (size_t k = 0; k < m_fields.size(); ++k) {
        outcome.note(mapField(m_fields[k], m_tables[k]));
    }
    m_store->SetUpdateSpatialIndex(true);
    m_store->ResetReading();
    return outcome.finish();
}

bool AttributeValueMap::mapField(const std::string& field, const ValueTable& table)
{
    const ValueMapClasses classes(m_store, field);
    FieldRunOutcome outcome;
    for (size_t j = 0; j < classes.size(); ++j) {
        const auto entry = table.find(classes.value(j));
        if (entry == table.end() || entry->second.empty())
            continue;
        StoreCore::StoreCoreVectorT<int> ids;
        for (const std::string& piece : splitString(classes.fids(j), ",")) {
            std::istringstream stream(piece);
            int id = 0;
            if (stream >> id)
                ids.push_back(id);
        }
        if (ids.empty())
            continue;
        outcome.note(OverlayOps::DataStoreEdit::updateAtrribute(m_store, ids, field.c_str(), entry->second.c_str()));
    }
    return outcome.finish();
}

} // namespace CartoKernel
} // namespace Vel
