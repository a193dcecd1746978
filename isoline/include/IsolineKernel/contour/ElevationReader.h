#pragma once

// Reads the elevation of a contour feature from one field of a schema: a
// String field as the decimal number its text starts with (leading blanks
// skipped, the longest numeric prefix, 0.0 when there is none), a Double or
// Single field by value, an integer field by its value. A schema without the
// field, a field of any other type and a feature without a value read 0.0.

#include <StoreCore/Enumerations.h>

namespace Vel {
namespace StoreCore {
class Feature;
class FeatureSchema;
class Variant;
} // namespace StoreCore

namespace IsolineKernel {

class ElevationReader {
public:
    // Looks the field up once by name (case-insensitive); a null schema or
    // name finds nothing.
    ElevationReader(const StoreCore::FeatureSchema* schema, const char* fieldName);

    bool hasField() const { return m_key >= 0; }
    StoreCore::DataType fieldType() const { return m_type; }
    double read(const StoreCore::Feature& feature) const;

    // The number a text starts with, as a String field reads it.
    static double parseText(const char* text);
    // A value read as a field of the given type holds it.
    static double valueOf(const StoreCore::Variant& value, StoreCore::DataType fieldType);

private:
    int m_key = -1;
    StoreCore::DataType m_type = StoreCore::DataType_Invalid;
};

} // namespace IsolineKernel
} // namespace Vel
