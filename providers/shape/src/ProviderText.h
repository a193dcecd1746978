#pragma once

// Small text helpers of the shapefile provider: values to text, splitting a
// text into tokens, and the extension of a file path.

#include <StoreCore/Enumerations.h>

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

// Numbers are written in the shortest general form that reads back to the
// same value (a fixed long precision would be cut by a text column).
std::string toText(double value);
std::string toText(float value);
std::string toText(bool value);
// The character whose code is the value, not its decimal number.
std::string toText(unsigned char value);
std::string toText(short value);
std::string toText(unsigned short value);
std::string toText(int value);
std::string toText(unsigned int value);
std::string toText(long long value);
std::string toText(unsigned long long value);
std::string toText(const char* value);

// Tokens between runs of delimiter characters; never an empty token.
std::vector<std::string> splitText(const std::string& text, const std::string& delimiters);

// Paths accept both "\" and "/" as folder separators.
bool isPathSeparator(char c);
// The extension with its leading ".", or "" when the last name has none.
std::string pathExtension(const std::string& path);
bool hasPathExtension(const std::string& path);
// The path with its extension replaced by (or, without one, followed by)
// the new extension.
std::string changePathExtension(const std::string& path, const std::string& extension);
// The ".shp" of the shapefile set a path names: the path itself when it
// ends in ".shp" in any letter case, otherwise the path with ".shp" added.
// Only ".shp" is an extension of a set's name: "roads.2027" names the set
// roads.2027.shp, roads.2027.dbf, ..., never roads.shp. "" stays "".
std::string shapeFilePath(const std::string& path);
// The path with every "\" turned into "/", the separator this platform opens.
std::string platformPath(const char* path);
// The folder of a path without its trailing separator; "" when the path
// names no folder.
std::string pathFolder(const std::string& path);
// The last name of a path without its extension.
std::string pathTitle(const std::string& path);

// An attribute condition in a layer's text encoding as a message shows it:
// messages are UTF-8, so a condition in the data code page is converted
// (kept as it is when it does not convert).
std::string shownCondition(const std::string& condition, Encoding encoding);

}  // namespace StoreCore
}  // namespace Vel
