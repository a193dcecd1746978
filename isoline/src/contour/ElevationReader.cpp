#include <IsolineKernel/contour/ElevationReader.h>

#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>

#include <cstdlib>

namespace Vel {
namespace IsolineKernel {

ElevationReader::ElevationReader(const StoreCore::FeatureSchema* schema, const char* fieldName)
{
    if (schema == nullptr)
        return;
    const int key = schema->GetFieldIndex(fieldName);
    if (key < 0)
        return;
    const StoreCore::Field* field = schema->GetField(static_cast<uint64_t>(key));
    if (field == nullptr)
        return;
    m_key = key;
    m_type = field->Datatype();
}

double ElevationReader::read(const StoreCore::Feature& feature) const
{
    if (m_key < 0 || !feature.Attributemap().find(m_key))
        return 0.0;
    return valueOf(feature.Attributemap().at(m_key), m_type);
}

double ElevationReader::parseText(const char* text)
{
    if (text == nullptr)
        return 0.0;
    // strtod skips leading blanks and takes the longest prefix that reads
    // as a number; nothing read gives 0.0.
    return std::strtod(text, nullptr);
}

double ElevationReader::valueOf(const StoreCore::Variant& value, StoreCore::DataType fieldType)
{
    using namespace StoreCore;
    switch (fieldType) {
    case DataType_String:
        return parseText(value.toString());
    case DataType_Double:
    case DataType_Single:
    case DataType_Decimal:
    case DataType_Byte:
    case DataType_Int16:
    case DataType_Int32:
    case DataType_Int64:
    case DataType_UInt16:
    case DataType_UInt32:
    case DataType_UInt64:
        break;
    default:
        return 0.0;
    }
    // A provider may widen or narrow a numeric field's values (a shapefile
    // integer field of many digits reads as Int64): the value's own type
    // says how its bytes are read.
    switch (value.type()) {
    case DataType_Double:
        return value.toDouble();
    case DataType_Single:
        return static_cast<double>(value.toFloat());
    case DataType_Byte:
        return static_cast<double>(value.toByte());
    case DataType_Int16:
        return static_cast<double>(value.toInt16());
    case DataType_Int32:
        return static_cast<double>(value.toInt32());
    case DataType_Int64:
        return static_cast<double>(value.toInt64());
    case DataType_UInt16:
        return static_cast<double>(value.toUInt16());
    case DataType_UInt32:
        return static_cast<double>(value.toUInt32());
    case DataType_UInt64:
        return static_cast<double>(value.toUInt64());
    case DataType_String:
        return parseText(value.toString());
    default:
        return 0.0;
    }
}

} // namespace IsolineKernel
} // namespace Vel
