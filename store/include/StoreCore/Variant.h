#ifndef VEL_STORECORE_VARIANT_H
#define VEL_STORECORE_VARIANT_H

#include <StoreCore/DateTime.h>
#include <StoreCore/Enumerations.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class Geometry;
}

namespace StoreCore {

// The one value type of the feature model: a DataType tag and an eight-byte
// cell holding either a scalar in its low-order bytes or a pointer to a heap
// payload (text, wide text, bytes, date-time, geometry) that the value owns
// alone. Reads do no conversion: a scalar read returns the cell's bytes as the
// asked type, whatever the tag; a pointer read returns null for another tag.
class Variant {
public:
    Variant();
    // An empty value of the type: scalars zero, an all-unset date-time, null
    // text or bytes. Decimal, CLOB, Geometry, Style, UserType and numbers
    // outside 1-17 give an Invalid value.
    Variant(DataType type);
    Variant(char value);
    // Wide characters are 32-bit on this platform and fill four bytes.
    Variant(wchar_t value);
    Variant(bool value);
    Variant(unsigned char value);
    Variant(const DateTime& value);
    Variant(double value);
    Variant(short value);
    Variant(int value);
    Variant(long long value);
    Variant(unsigned short value);
    Variant(unsigned int value);
    Variant(unsigned long long value);
    // int64_t and uint64_t are long here: they give Int64 and UInt64 too.
    Variant(long value);
    Variant(unsigned long value);
    Variant(float value);
    // A copy of the text; null gives a String without text.
    Variant(const char* text);
    Variant(const wchar_t* text);
    // A copy of length bytes; a null buffer gives a BLOB without bytes.
    Variant(const unsigned char* buffer, uint64_t length);
    // With takeOver the value takes the geometry; otherwise it keeps a clone.
    Variant(Geometries::Geometry* geometry, bool takeOver);
    Variant(const Variant& other);
    // The source keeps its tag and size; its payload becomes null.
    Variant(Variant&& other) noexcept;
    virtual ~Variant();

    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;

    virtual DataType type() const;
    // Characters of a String or WString, bytes of a BLOB; 0 otherwise.
    virtual uint64_t size() const;

    char toCharacter() const;
    unsigned char toByte() const;
    bool toBoolean() const;
    short toInt16() const;
    unsigned short toUInt16() const;
    wchar_t toWCharacter() const;
    int toInt32() const;
    unsigned int toUInt32() const;
    long long toInt64() const;
    unsigned long long toUInt64() const;
    float toFloat() const;
    double toDouble() const;

    // The payloads below stay owned by the value: never free them.
    const char* toString() const;
    const wchar_t* toWString() const;
    // The bytes of a BLOB with its size in length; null, length untouched,
    // for any other value or a BLOB without bytes.
    const unsigned char* toByteBuffer(uint64_t& length) const;
    const Geometries::Geometry* toGeometry() const;
    // A copy of the date-time; all parts unset for any other value.
    DateTime toDateTime() const;

private:
    template <typename T>
    void store(T value);
    template <typename T>
    T load() const;
    void* pointer() const;
    void setPointer(void* p);

    // Deep copy of other's tag, size and payload; releases nothing first.
    void copyToThis(const Variant& other);
    // Releases the owned payload; leaves tag and cell as they are.
    void clear();

    uint64_t m_cell;
    DataType m_type;
    uint64_t m_size;
};

} // namespace StoreCore
} // namespace Vel

#endif
