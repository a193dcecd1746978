#pragma once

// Text helpers that the operators of the library share, and that the batch
// runner calls too: cutting a text into tokens and writing an integer.

#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

// The tokens of text, in order, cut at every character of delimiters (a set
// of single bytes; their order means nothing). Runs of delimiters separate
// once, delimiters at either end give nothing, so no token is empty: "a,b;;c"
// at ",;" gives a, b, c; an empty text gives nothing; an empty delimiter set
// gives the whole (non-empty) text. Bytes are compared one by one, so a
// delimiter that is also the second byte of a GBK character splits inside it.
std::vector<std::string> splitString(const std::string& text, const std::string& delimiters);

// The value in decimal: a leading "-" when negative, no grouping, no leading
// zeros.
std::string intToString(const int& value);

} // namespace OverlayOps
} // namespace Vel
