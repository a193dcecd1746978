#pragma once

#include <StoreCore/Enumerations.h>

#include <cstddef>
#include <map>
#include <string>

namespace Vel {
namespace StoreCore {

struct NamePair {
    const char* name;
    int value;
};

// The name table of one enumeration: names ("DataType_Int32") to values and
// back. Names match exactly (letter case and underscores included); a name
// given twice keeps its first value. Built on first use, read-only after.
class EnumNameTable {
public:
    EnumNameTable(const NamePair* pairs, size_t count);

    // The value of a name; 0 and *found false when the name (or null) is not
    // in the table. found may be null.
    int valueOf(const char* name, bool* found) const;
    // The name of a value, or null when the value has none.
    const char* nameOf(int value) const;

    // The table of enumeration E.
    template <typename E>
    static const EnumNameTable& of();

private:
    std::map<std::string, int> byName_;
    std::map<int, const char*> byValue_;
};

// One table per enumeration, defined in EnumNameTables.cpp.
template <>
const EnumNameTable& EnumNameTable::of<Access>();
template <>
const EnumNameTable& EnumNameTable::of<CompareType>();
template <>
const EnumNameTable& EnumNameTable::of<ConflictType>();
template <>
const EnumNameTable& EnumNameTable::of<ConnectionState>();
template <>
const EnumNameTable& EnumNameTable::of<DataStoreSchemaType>();
template <>
const EnumNameTable& EnumNameTable::of<DataType>();
template <>
const EnumNameTable& EnumNameTable::of<DatastoreType>();
template <>
const EnumNameTable& EnumNameTable::of<Encoding>();
template <>
const EnumNameTable& EnumNameTable::of<ExpressionItemType>();
template <>
const EnumNameTable& EnumNameTable::of<FeatureSchemaType>();
template <>
const EnumNameTable& EnumNameTable::of<LiteralValueType>();
template <>
const EnumNameTable& EnumNameTable::of<LockStrategy>();
template <>
const EnumNameTable& EnumNameTable::of<LockType>();
template <>
const EnumNameTable& EnumNameTable::of<OrderingOption>();
template <>
const EnumNameTable& EnumNameTable::of<ParameterDirection>();
template <>
const EnumNameTable& EnumNameTable::of<PropertyType>();
template <>
const EnumNameTable& EnumNameTable::of<ProviderDatastoreType>();
template <>
const EnumNameTable& EnumNameTable::of<ReadWriteFlag>();
template <>
const EnumNameTable& EnumNameTable::of<SpatialOperations>();
template <>
const EnumNameTable& EnumNameTable::of<SpatialReferenceType>();

} // namespace StoreCore
} // namespace Vel
