#pragma once

// Mission 120: attribute values of a layer replaced in place by lookup
// tables. Field k pairs with table k; every feature whose value text of the
// field equals an old value of the table takes its new value. Values are
// compared as exact texts (so "1" and "1.0" differ); an empty new value and
// values the table lacks leave the value as it is. The layer is the
// caller's. exportResultData answers false without changes when no layer is
// set, it has no schema or the field names and tables differ in number, and
// false with the reason in StoreCore::LastError when an update was refused;
// the other classes and fields are still treated.

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class AttributeValueMap {
public:
    using ValueTable = std::map<std::string, std::string>;

    AttributeValueMap() = default;
    AttributeValueMap(const AttributeValueMap&) = delete;
    AttributeValueMap& operator=(const AttributeValueMap&) = delete;

    static AttributeValueMap* create();
    // Null is fine; clears the pointer.
    static void destroy(AttributeValueMap*& op);

    // Null is ignored.
    void setSourceDataStore(StoreCore::DataStore* store);
    // Null and empty names are ignored.
    void addField(const char* name);
    // One table from the list taken as pairs, old value then new value; a
    // trailing unpaired entry is ignored, a repeated old value keeps its
    // first new value; null entries count as empty texts.
    void addAttribute(const StoreCore::StoreCoreVectorT<const char*>& pairs);

    bool exportResultData();

private:
    bool mapField(const std::string& field, const ValueTable& table);

    StoreCore::DataStore* m_store = nullptr;
    std::vector<std::string> m_fields;
    std::vector<ValueTable> m_tables;
};

} // namespace CartoKernel
} // namespace Vel
