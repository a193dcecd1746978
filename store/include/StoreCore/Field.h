#ifndef VEL_STORECORE_FIELD_H
#define VEL_STORECORE_FIELD_H

#include <StoreCore/Enumerations.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

// One column of a layer: name, value type, provider type name, width,
// decimals, comment, flags and an optional list of allowed values.
class Field {
public:
    // Null texts count as "".
    Field(const char* name = nullptr, const char* typeName = nullptr,
          DataType type = DataType_Invalid, int length = 0, int precision = 0,
          const char* comment = nullptr);
    Field(const Field& other) = default;
    Field& operator=(const Field& other) = default;

    static Field* CreateField(const char* name = nullptr, const char* typeName = nullptr,
                              DataType type = DataType_Invalid, int length = 0,
                              int precision = 0, const char* comment = nullptr);
    static void DestroyField(Field* field);
    Field* Clone() const;

    const char* Name() const { return m_name.c_str(); }
    void SetName(const char* name);
    DataType Datatype() const { return m_type; }
    void SetType(DataType type) { m_type = type; }
    const char* TypeName() const { return m_typeName.c_str(); }
    void SetTypeName(const char* typeName);
    int Length() const { return m_length; }
    void SetLength(int length) { m_length = length; }
    int Precision() const { return m_precision; }
    void SetPrecision(int precision) { m_precision = precision; }
    const char* Comment() const { return m_comment.c_str(); }
    void SetComment(const char* comment);
    bool IsIgnored() const { return m_ignored; }
    void SetIgnored(bool ignored) { m_ignored = ignored; }
    bool IsPrimaryKey() const { return m_primaryKey; }
    void SetPrimaryKey(bool primaryKey) { m_primaryKey = primaryKey; }
    bool IsNotNULL() const { return m_notNull; }
    void SetNotNULL(bool notNull) { m_notNull = notNull; }
    bool IsUnique() const { return m_unique; }
    void SetUnique(bool unique) { m_unique = unique; }
    int ConstraintType() const { return m_constraintType; }
    void SetConstraintType(int constraintType) { m_constraintType = constraintType; }

    void AddConstraintValue(const char* value);
    uint64_t GetConstraintValueCount() const { return m_constraintValues.size(); }
    // Null for an index at or beyond the count.
    const char* GetConstraintValue(uint64_t index) const;
    void ClearConstraintValues() { m_constraintValues.clear(); }

    // Name and type name byte for byte, type, length, precision, the four
    // flags and the constraint type; comment and constraint values are not
    // compared.
    bool operator==(const Field& other) const;
    bool operator!=(const Field& other) const { return !(*this == other); }

    // Name comparisons of the data layer: equal without regard to ASCII
    // letter case. Both texts must be non-null.
    static bool StringEqual(const char* a, const char* b);
    static bool StringEqualN(const char* a, const char* b, uint64_t n);
    static bool StringEqualW(const wchar_t* a, const wchar_t* b);

private:
    std::string m_name;
    DataType m_type;
    std::string m_typeName;
    int m_length;
    int m_precision;
    std::string m_comment;
    bool m_ignored;
    bool m_primaryKey;
    bool m_notNull;
    bool m_unique;
    std::vector<std::string> m_constraintValues;
    int m_constraintType;
};

} // namespace StoreCore
} // namespace Vel

#endif
