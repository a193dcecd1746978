#pragma once

#include <string>

namespace Vel {
namespace OverlayOps {

// The file name of a path without its folder and extension: "maps/a.tar.gz"
// gives "a.tar". Both "\" and "/" separate folders; a path without any
// separator is a file name of its own ("out.shp" gives "out"). Empty for an
// empty or null path and for a path that ends with a separator or a colon.
// The extension is the text from the last dot of the file name.
std::string getFileStem(const std::string& path);
std::string getFileStem(const char* path);

} // namespace OverlayOps
} // namespace Vel
