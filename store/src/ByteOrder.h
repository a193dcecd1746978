#pragma once

#include <cstdint>
#include <cstring>

namespace Vel {
namespace StoreCore {

// Fixed-width numbers at an address, little- or big-endian, on a
// little-endian machine.
class ByteOrder {
public:
    template <typename T>
    static T read(const unsigned char* p, bool bigEndian) {
        T value;
        if (!bigEndian) {
            std::memcpy(&value, p, sizeof(T));
            return value;
        }
        unsigned char swapped[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            swapped[i] = p[sizeof(T) - 1 - i];
        std::memcpy(&value, swapped, sizeof(T));
        return value;
    }

    template <typename T>
    static void write(unsigned char* p, T value, bool bigEndian) {
        if (!bigEndian) {
            std::memcpy(p, &value, sizeof(T));
            return;
        }
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            p[i] = bytes[sizeof(T) - 1 - i];
    }

    // Equal data and machine flags mean little-endian data.
    static bool isBigEndian(int littleEndian, int littleEndianArch) {
        return (littleEndian != 0) != (littleEndianArch != 0);
    }
};

} // namespace StoreCore
} // namespace Vel
