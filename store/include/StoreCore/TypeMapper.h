#pragma once

#include <StoreCore/Enumerations.h>

namespace Vel {
namespace StoreCore {

// Text form of the store enumerations for documents and configuration texts.
// String2<E> looks a name up exactly (letter case matters) and reports through
// ok whether it was found (0 otherwise, which is also a valid value of most
// enumerations). <E>2String returns a new copy of the value's name, or null for
// a value without one; release it with freeString.
class TypeMapper {
public:
    static Access String2Access(const char* text, bool& ok);
    static char* Access2String(Access value);
    static CompareType String2CompareType(const char* text, bool& ok);
    static char* CompareType2String(CompareType value);
    static ConflictType String2ConflictType(const char* text, bool& ok);
    static char* ConflictType2String(ConflictType value);
    static ConnectionState String2ConnectionState(const char* text, bool& ok);
    static char* ConnectionState2String(ConnectionState value);
    static DataStoreSchemaType String2DataStoreSchemaType(const char* text, bool& ok);
    static char* DataStoreSchemaType2String(DataStoreSchemaType value);
    static DataType String2DataType(const char* text, bool& ok);
    static char* DataType2String(DataType value);
    static DatastoreType String2DatastoreType(const char* text, bool& ok);
    static char* DatastoreType2String(DatastoreType value);
    static Encoding String2Encoding(const char* text, bool& ok);
    static char* Encoding2String(Encoding value);
    static ExpressionItemType String2ExpressionItemType(const char* text, bool& ok);
    static char* ExpressionItemType2String(ExpressionItemType value);
    static FeatureSchemaType String2FeatureSchemaType(const char* text, bool& ok);
    static char* FeatureSchemaType2String(FeatureSchemaType value);
    static LiteralValueType String2LiteralValueType(const char* text, bool& ok);
    static char* LiteralValueType2String(LiteralValueType value);
    static LockStrategy String2LockStrategy(const char* text, bool& ok);
    static char* LockStrategy2String(LockStrategy value);
    static LockType String2LockType(const char* text, bool& ok);
    static char* LockType2String(LockType value);
    static OrderingOption String2OrderingOption(const char* text, bool& ok);
    static char* OrderingOption2String(OrderingOption value);
    static ParameterDirection String2ParameterDirection(const char* text, bool& ok);
    static char* ParameterDirection2String(ParameterDirection value);
    static PropertyType String2PropertyType(const char* text, bool& ok);
    static char* PropertyType2String(PropertyType value);
    static ProviderDatastoreType String2ProviderDatastoreType(const char* text, bool& ok);
    static char* ProviderDatastoreType2String(ProviderDatastoreType value);
    static ReadWriteFlag String2ReadWriteFlag(const char* text, bool& ok);
    static char* ReadWriteFlag2String(ReadWriteFlag value);
    static SpatialOperations String2SpatialOperations(const char* text, bool& ok);
    static char* SpatialOperations2String(SpatialOperations value);
    static SpatialReferenceType String2SpatialReferenceType(const char* text, bool& ok);
    static char* SpatialReferenceType2String(SpatialReferenceType value);

    // Releases a text of a 2String function; null is ignored.
    static void freeString(char* text);

    TypeMapper() = delete;
};

} // namespace StoreCore
} // namespace Vel
