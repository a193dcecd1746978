/*
 * Converts enumeration values to their names and back. Each public pair forwards to fromName and
 * toName, which look the value up in the EnumNameTable of that enumeration, so the names are kept
 * in one place for both directions. Names are handed out as heap copies that the caller owns and
 * returns through freeString.
 */
#include <StoreCore/TypeMapper.h>

#include "EnumNameTable.h"

#include <cstdlib>
#include <cstring>

namespace Vel {
namespace StoreCore {

namespace {

// E occurs only in the return type, so it cannot be deduced and each caller names it, as in
// fromName<Access>.
template <typename E>
E fromName(const char* text, bool& ok) {
    // The table reports through ok whether the text was found. The cast is made in either case, so
    // a caller must test ok before it uses the value.
    return static_cast<E>(EnumNameTable::of<E>().valueOf(text, &ok));
}

// E is deduced from the argument here, which is why the callers below give no template argument.
template <typename E>
char* toName(E value) {
    const char* name = EnumNameTable::of<E>().nameOf(static_cast<int>(value));
    // A value without a name gives null, not an empty string. The copy keeps the caller
    // independent of the table's own storage; strdup also returns null when memory runs out.
    return name ? strdup(name) : nullptr;
}

} // namespace

// Each enumeration has two methods: String2X fills ok and returns a plain value, X2String
// allocates. A new enumeration needs such a pair and a table that EnumNameTable::of can return for
// it.
Access TypeMapper::String2Access(const char* text, bool& ok) { return fromName<Access>(text, ok); }
// The caller owns the result and must expect null for a value the table does not name.
char* TypeMapper::Access2String(Access value) { return toName(value); }
CompareType TypeMapper::String2CompareType(const char* text, bool& ok) { return fromName<CompareType>(text, ok); }
char* TypeMapper::CompareType2String(CompareType value) { return toName(value); }
ConflictType TypeMapper::String2ConflictType(const char* text, bool& ok) { return fromName<ConflictType>(text, ok); }
char* TypeMapper::ConflictType2String(ConflictType value) { return toName(value); }
ConnectionState TypeMapper::String2ConnectionState(const char* text, bool& ok) { return fromName<ConnectionState>(text, ok); }
char* TypeMapper::ConnectionState2String(ConnectionState value) { return toName(value); }
DataStoreSchemaType TypeMapper::String2DataStoreSchemaType(const char* text, bool& ok) { return fromName<DataStoreSchemaType>(text, ok); }
char* TypeMapper::DataStoreSchemaType2String(DataStoreSchemaType value) { return toName(value); }
DataType TypeMapper::String2DataType(const char* text, bool& ok) { return fromName<DataType>(text, ok); }
char* TypeMapper::DataType2String(DataType value) { return toName(value); }
// The lookup depends on the enumeration type, so a name written by one pair must be read back by
// the same pair, even where another enumeration has a similar name.
DatastoreType TypeMapper::String2DatastoreType(const char* text, bool& ok) { return fromName<DatastoreType>(text, ok); }
char* TypeMapper::DatastoreType2String(DatastoreType value) { return toName(value); }
Encoding TypeMapper::String2Encoding(const char* text, bool& ok) { return fromName<Encoding>(text, ok); }
char* TypeMapper::Encoding2String(Encoding value) { return toName(value); }
ExpressionItemType TypeMapper::String2ExpressionItemType(const char* text, bool& ok) { return fromName<ExpressionItemType>(text, ok); }
char* TypeMapper::ExpressionItemType2String(ExpressionItemType value) { return toName(value); }
FeatureSchemaType TypeMapper::String2FeatureSchemaType(const char* text, bool& ok) { return fromName<FeatureSchemaType>(text, ok); }
char* TypeMapper::FeatureSchemaType2String(FeatureSchemaType value) { return toName(value); }
LiteralValueType TypeMapper::String2LiteralValueType(const char* text, bool& ok) { return fromName<LiteralValueType>(text, ok); }
char* TypeMapper::LiteralValueType2String(LiteralValueType value) { return toName(value); }
LockStrategy TypeMapper::String2LockStrategy(const char* text, bool& ok) { return fromName<LockStrategy>(text, ok); }
char* TypeMapper::LockStrategy2String(LockStrategy value) { return toName(value); }
LockType TypeMapper::String2LockType(const char* text, bool& ok) { return fromName<LockType>(text, ok); }
char* TypeMapper::LockType2String(LockType value) { return toName(value); }
OrderingOption TypeMapper::String2OrderingOption(const char* text, bool& ok) { return fromName<OrderingOption>(text, ok); }
char* TypeMapper::OrderingOption2String(OrderingOption value) { return toName(value); }
ParameterDirection TypeMapper::String2ParameterDirection(const char* text, bool& ok) { return fromName<ParameterDirection>(text, ok); }
char* TypeMapper::ParameterDirection2String(ParameterDirection value) { return toName(value); }
PropertyType TypeMapper::String2PropertyType(const char* text, bool& ok) { return fromName<PropertyType>(text, ok); }
char* TypeMapper::PropertyType2String(PropertyType value) { return toName(value); }
ProviderDatastoreType TypeMapper::String2ProviderDatastoreType(const char* text, bool& ok) { return fromName<ProviderDatastoreType>(text, ok); }
char* TypeMapper::ProviderDatastoreType2String(ProviderDatastoreType value) { return toName(value); }
ReadWriteFlag TypeMapper::String2ReadWriteFlag(const char* text, bool& ok) { return fromName<ReadWriteFlag>(text, ok); }
char* TypeMapper::ReadWriteFlag2String(ReadWriteFlag value) { return toName(value); }
SpatialOperations TypeMapper::String2SpatialOperations(const char* text, bool& ok) { return fromName<SpatialOperations>(text, ok); }
char* TypeMapper::SpatialOperations2String(SpatialOperations value) { return toName(value); }
SpatialReferenceType TypeMapper::String2SpatialReferenceType(const char* text, bool& ok) { return fromName<SpatialReferenceType>(text, ok); }
char* TypeMapper::SpatialReferenceType2String(SpatialReferenceType value) { return toName(value); }

// strdup allocates with malloc, so free is the match and delete would not be. Freeing inside this
// library keeps both calls on the same C runtime. Null is accepted, so the result of a failed
// X2String can be passed on unchecked.
void TypeMapper::freeString(char* text) { free(text); }

} // namespace StoreCore
} // namespace Vel
