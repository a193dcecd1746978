#pragma once

#include <cstdint>

namespace Vel {
namespace StoreCore {

// Fixed parts of the geometry blob.
struct BlobLayout {
    static const unsigned char kStart = 0x00;
    static const unsigned char kBigEndian = 0x00;
    static const unsigned char kLittleEndian = 0x01;
    static const unsigned char kBoxEnd = 0x7C;
    static const unsigned char kEntity = 0x69;
    static const unsigned char kEnd = 0xFE;

    static const uint64_t kSridOffset = 2;
    static const uint64_t kBoxOffset = 6;
    static const uint64_t kBoxEndOffset = 38;
    static const uint64_t kClassOffset = 39;
    static const uint64_t kBodyOffset = 43;
    // Header and end marker: the whole blob of a collection.
    static const uint64_t kFrameSize = 44;

    static const uint64_t kPointSize = 16;     // X, Y
    static const uint64_t kCountSize = 4;      // int32
    static const uint64_t kEntityHeader = 5;   // 0x69 and the class type
};

} // namespace StoreCore
} // namespace Vel
