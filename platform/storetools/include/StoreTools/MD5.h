#pragma once

// The MD5 message digest (RFC 1321): init, any number of appends, finish.
// Used for keys that must be short, fixed-width and spread evenly, not for
// security.

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace StoreTools {

class MD5 {
public:
    MD5();

    // Starts a new message; finish leaves the object ready for another init.
    void init();
    void append(const void* data, std::size_t size);
    // The 16 digest bytes of everything appended since init; the object is
    // initialised again afterwards.
    void finish(unsigned char digest[16]);

private:
    void transform(const unsigned char block[64]);

    uint32_t m_state[4];
    uint64_t m_bitCount;
    unsigned char m_buffer[64];
};

} // namespace StoreTools
} // namespace Vel
