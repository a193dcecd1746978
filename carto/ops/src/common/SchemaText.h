#pragma once

#include <IO/StringConvert.h>
#include <StoreCore/Enumerations.h>

#include <string>

namespace Vel {
namespace CartoKernel {

// A UTF-8 name (a field name handed to an operator) in the code page of a
// schema of the given encoding: unchanged for UTF-8, else converted to the
// local code page (empty when it cannot be).
inline std::string toSchemaText(const std::string& utf8, StoreCore::Encoding encoding)
{
    if (encoding == StoreCore::Encoding_UTF8)
        return utf8;
    char* local = IO::StringConvert::convertUTF8_To_Ascii(utf8.c_str());
    std::string text = local != nullptr ? local : "";
    IO::StringConvert::freeString(local);
    return text;
}

} // namespace CartoKernel
} // namespace Vel
