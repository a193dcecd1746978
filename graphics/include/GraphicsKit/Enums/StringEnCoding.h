#ifndef VEL_GRAPHICSKIT_ENUMS_STRINGENCODING_H
#define VEL_GRAPHICSKIT_ENUMS_STRINGENCODING_H

namespace Vel {
namespace GraphicsKit {

// The code page of a text: the local 8-bit code page, UTF-8 or wide text.
enum StringEnCoding : int {
    StringCode_ASCII = 1,
    StringCode_UTF8 = 2,
    StringCode_WString = 3
};

} // namespace GraphicsKit
} // namespace Vel

#endif
