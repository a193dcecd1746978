/*
 * Holds one value of a tagged type in a single cell. Scalars lie in the cell itself; dates,
 * strings, binary data and geometries lie on the heap, with their owning pointer in the cell. The
 * tag decides how copyToThis duplicates the payload and how clear releases it, so both must cover
 * the same heap types. Copies are deep and moves hand the pointer over. The readers of scalars
 * reinterpret the cell without looking at the tag.
 */
#include <StoreCore/Variant.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>

#include <cstring>
#include <cwchar>
#include <new>

namespace Vel {
namespace StoreCore {

using Geometries::Geometry;
using Geometries::GeometryFactory;

// The cell is little-endian here, so a scalar copied to its first bytes sits
// in its low-order bytes, and a narrower read of a wider value reads those.
template <typename T>
void Variant::store(T value) {
    // Only the first sizeof(T) bytes are written. The constructors set the cell to 0 beforehand,
    // so the remaining bytes read as zero.
    static_assert(sizeof(T) <= sizeof(m_cell), "payload wider than the cell");
    std::memcpy(&m_cell, &value, sizeof(T));
}

// memcpy avoids the aliasing and alignment trouble of a pointer cast.
template <typename T>
T Variant::load() const {
    T value;
    std::memcpy(&value, &m_cell, sizeof(T));
    return value;
}

void* Variant::pointer() const { return load<void*>(); }
void Variant::setPointer(void* p) { store(p); }

Variant::Variant() : m_cell(0), m_type(DataType_Invalid), m_size(0) {}

// Makes an empty value of the given type. Only DateTime gets a heap object at once; strings and
// binary data start as null pointers. A tag that is not listed, DataType_Geometry among them,
// turns into DataType_Invalid.
Variant::Variant(DataType type) : m_cell(0), m_type(type), m_size(0) {
    switch (type) {
    case DataType_DateTime:
        setPointer(new (std::nothrow) DateTime());
        break;
    case DataType_Character: case DataType_WCharacter: case DataType_Boolean:
    case DataType_Byte: case DataType_Double: case DataType_Int16: case DataType_Int32:
    case DataType_Int64: case DataType_UInt16: case DataType_UInt32: case DataType_UInt64:
    case DataType_Single: case DataType_String: case DataType_WString: case DataType_BLOB:
        break;
    default:
        m_type = DataType_Invalid;
        break;
    }
}

// Zeroing the cell before store matters for later reads that are wider than T.
#define VEL_SCALAR_CONSTRUCTOR(T, TAG)                                  \
    Variant::Variant(T value) : m_cell(0), m_type(TAG), m_size(0) { store(value); }

VEL_SCALAR_CONSTRUCTOR(char, DataType_Character)
VEL_SCALAR_CONSTRUCTOR(wchar_t, DataType_WCharacter)
VEL_SCALAR_CONSTRUCTOR(bool, DataType_Boolean)
VEL_SCALAR_CONSTRUCTOR(unsigned char, DataType_Byte)
VEL_SCALAR_CONSTRUCTOR(double, DataType_Double)
VEL_SCALAR_CONSTRUCTOR(short, DataType_Int16)
VEL_SCALAR_CONSTRUCTOR(int, DataType_Int32)
VEL_SCALAR_CONSTRUCTOR(long long, DataType_Int64)
VEL_SCALAR_CONSTRUCTOR(unsigned short, DataType_UInt16)
VEL_SCALAR_CONSTRUCTOR(unsigned int, DataType_UInt32)
VEL_SCALAR_CONSTRUCTOR(unsigned long long, DataType_UInt64)
VEL_SCALAR_CONSTRUCTOR(long, DataType_Int64)
VEL_SCALAR_CONSTRUCTOR(unsigned long, DataType_UInt64)
VEL_SCALAR_CONSTRUCTOR(float, DataType_Single)

#undef VEL_SCALAR_CONSTRUCTOR

Variant::Variant(const DateTime& value) : m_cell(0), m_type(DataType_DateTime), m_size(0) {
    // A failed allocation leaves null, which toDateTime answers with a default DateTime.
    setPointer(new (std::nothrow) DateTime(value));
}

// A null text still gives a String variant, with a null pointer and size 0. An empty text differs
// from it by owning a one-character buffer.
Variant::Variant(const char* text) : m_cell(0), m_type(DataType_String), m_size(0) {
    if (!text)
        return;
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    setPointer(copy);
    m_size = n;
}

Variant::Variant(const wchar_t* text) : m_cell(0), m_type(DataType_WString), m_size(0) {
    if (!text)
        return;
    // m_size counts characters, not bytes, and leaves out the terminator. The copy is one longer
    // to hold it.
    size_t n = std::wcslen(text);
    wchar_t* copy = new wchar_t[n + 1];
    std::wmemcpy(copy, text, n + 1);
    setPointer(copy);
    m_size = n;
}

Variant::Variant(const unsigned char* buffer, uint64_t length)
    : m_cell(0), m_type(DataType_BLOB), m_size(0) {
    if (!buffer)
        return;
    // A length of 0 still allocates, so empty data keeps a non-null pointer and stays distinct
    // from absent data.
    unsigned char* copy = new unsigned char[length];
    if (length)
        std::memcpy(copy, buffer, length);
    setPointer(copy);
    m_size = length;
}

// With takeOver the variant owns the caller's object and will destroy it, so the caller must not.
// Otherwise it owns a clone.
Variant::Variant(Geometry* geometry, bool takeOver)
    : m_cell(0), m_type(DataType_Geometry), m_size(0) {
    if (geometry)
        setPointer(takeOver ? geometry : geometry->clone());
}

Variant::Variant(const Variant& other) : m_cell(0), m_type(DataType_Invalid), m_size(0) {
    copyToThis(other);
}

Variant::Variant(Variant&& other) noexcept
    : m_cell(other.m_cell), m_type(other.m_type), m_size(other.m_size) {
    // A zero cell leaves the source nothing to free. Its type and size remain as they were.
    other.m_cell = 0;
}

Variant::~Variant() { clear(); }

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        clear();
        // clear leaves the freed pointer in the cell. It is zeroed because copyToThis may throw
        // while allocating, and the destructor would then free the old payload a second time.
        m_cell = 0;
        copyToThis(other);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        clear();
        m_cell = other.m_cell;
        m_type = other.m_type;
        m_size = other.m_size;
        other.m_cell = 0;
    }
    return *this;
}

// Expects a cell that owns nothing, since it overwrites the pointer without releasing it.
void Variant::copyToThis(const Variant& other) {
    m_type = other.m_type;
    m_size = other.m_size;
    void* source = other.pointer();
    switch (m_type) {
    case DataType_DateTime:
        setPointer(source ? new (std::nothrow) DateTime(*static_cast<DateTime*>(source)) : nullptr);
        break;
    case DataType_String: {
        char* copy = nullptr;
        if (source) {
            // The extra element takes the terminator along, as m_size does not count it.
            copy = new char[m_size + 1];
            std::memcpy(copy, source, m_size + 1);
        }
        setPointer(copy);
        break;
    }
    case DataType_WString: {
        wchar_t* copy = nullptr;
        if (source) {
            copy = new wchar_t[m_size + 1];
            std::wmemcpy(copy, static_cast<wchar_t*>(source), m_size + 1);
        }
        setPointer(copy);
        break;
    }
    case DataType_BLOB: {
        unsigned char* copy = nullptr;
        if (source) {
            copy = new unsigned char[m_size];
            if (m_size)
                std::memcpy(copy, source, m_size);
        }
        setPointer(copy);
        break;
    }
    case DataType_Geometry:
        setPointer(source ? static_cast<Geometry*>(source)->clone() : nullptr);
        break;
    default:
        // Scalars need the whole cell, whatever their width.
        m_cell = other.m_cell;
        break;
    }
}

// Releases the payload but resets neither cell nor tag, so a caller that keeps the object must
// overwrite the cell. The form of delete has to match the allocation for each type.
void Variant::clear() {
    void* p = pointer();
    // For a scalar this is just its bits. A nonzero one passes on to the switch, where the default
    // case ignores it.
    if (!p)
        return;
    switch (m_type) {
    case DataType_DateTime:
        delete static_cast<DateTime*>(p);
        break;
    case DataType_String:
        delete[] static_cast<char*>(p);
        break;
    case DataType_WString:
        delete[] static_cast<wchar_t*>(p);
        break;
    case DataType_BLOB:
        delete[] static_cast<unsigned char*>(p);
        break;
    case DataType_Geometry:
        GeometryFactory::destoryGeometry(static_cast<Geometry*>(p));
        break;
    default:
        break;
    }
}

DataType Variant::type() const { return m_type; }
uint64_t Variant::size() const { return m_size; }

// The scalar readers convert nothing. Variant(258).toByte() is 2, the low byte, and a short of -1
// read by toInt32 is 65535, because the upper bytes are zero and no sign is extended.
char Variant::toCharacter() const { return load<char>(); }
unsigned char Variant::toByte() const { return load<unsigned char>(); }
// Read as a byte, since a bool object holding anything but 0 or 1 is undefined.
bool Variant::toBoolean() const { return load<unsigned char>() != 0; }
short Variant::toInt16() const { return load<short>(); }
unsigned short Variant::toUInt16() const { return load<unsigned short>(); }
wchar_t Variant::toWCharacter() const { return load<wchar_t>(); }
int Variant::toInt32() const { return load<int>(); }
unsigned int Variant::toUInt32() const { return load<unsigned int>(); }
long long Variant::toInt64() const { return load<long long>(); }
unsigned long long Variant::toUInt64() const { return load<unsigned long long>(); }
float Variant::toFloat() const { return load<float>(); }
double Variant::toDouble() const { return load<double>(); }

// The pointer readers check the tag and return null for another type. The result belongs to the
// variant and ends with its next assignment or its destruction.
const char* Variant::toString() const {
    return m_type == DataType_String ? static_cast<const char*>(pointer()) : nullptr;
}

const wchar_t* Variant::toWString() const {
    return m_type == DataType_WString ? static_cast<const wchar_t*>(pointer()) : nullptr;
}

// length is written only when a buffer is returned.
const unsigned char* Variant::toByteBuffer(uint64_t& length) const {
    if (m_type != DataType_BLOB || !pointer())
        return nullptr;
    length = m_size;
    return static_cast<const unsigned char*>(pointer());
}

const Geometry* Variant::toGeometry() const {
    return m_type == DataType_Geometry ? static_cast<const Geometry*>(pointer()) : nullptr;
}

DateTime Variant::toDateTime() const {
    if (m_type == DataType_DateTime && pointer())
        return *static_cast<const DateTime*>(pointer());
    return DateTime();
}

} // namespace StoreCore
} // namespace Vel
