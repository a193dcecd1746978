/*
 * Computes MD5 digests incrementally. Bytes passed to append are cut into 64-byte blocks, each of
 * which transform folds into the four state words, while an incomplete block waits in the buffer.
 * The bit count serves both as the message length and as the record of how full that buffer is.
 * finish pads the message, writes the digest and resets the object for another message.
 */
#include <StoreTools/MD5.h>

#include <cstring>

namespace Vel {
namespace StoreTools {

namespace {

inline uint32_t md5Rotate(uint32_t x, int n)
{
    // The shift table holds 4 to 23, so neither shift reaches 0 or 32; a shift by 32 would be
    // undefined.
    return (x << n) | (x >> (32 - n));
}

inline uint32_t md5Load(const unsigned char* p)
{
    // Assembled low byte first whatever the host's byte order, and without needing aligned input:
    // bytes 01 02 00 00 give 513.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

inline void md5Store(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Per-step shifts and the sine-derived constants of the four rounds.
constexpr int kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                               5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                               4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                               6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kMd5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

} // namespace

MD5::MD5()
{
    init();
}

void MD5::init()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_bitCount = 0;
    std::memset(m_buffer, 0, sizeof m_buffer);
}

void MD5::transform(const unsigned char block[64])
{
    uint32_t word[16];
    for (int i = 0; i < 16; ++i)
        word[i] = md5Load(block + 4 * i);
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each round reads all 16 words in its own order: this one starts 1, 6, 11, the next
            // 5, 8, 11, the last 0, 7, 14.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // Keeps the old d, which becomes a once the other words have shifted along.
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + md5Rotate(a + f + kMd5Sine[i] + word[g], kMd5Shift[i]);
        a = next;
    }
    // Adding to the previous state, not replacing it, chains each block to those before it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void MD5::append(const void* data, std::size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Must be read before the count grows: after 100 bytes, 800 bits, it gives 36 waiting bytes.
    std::size_t used = static_cast<std::size_t>((m_bitCount >> 3) & 63);
    m_bitCount += static_cast<uint64_t>(size) << 3;
    if (used > 0) {
        // With 60 bytes waiting and 10 arriving, 4 complete the block and 6 are left for the code
        // below.
        const std::size_t take = size < 64 - used ? size : 64 - used;
        std::memcpy(m_buffer + used, bytes, take);
        used += take;
        bytes += take;
        size -= take;
        if (used < 64)
            return;
        transform(m_buffer);
    }
    // Whole blocks are hashed straight from the caller's memory, without a copy.
    for (; size >= 64; size -= 64, bytes += 64)
        transform(bytes);
    if (size > 0)
        std::memcpy(m_buffer, bytes, size);
}

void MD5::finish(unsigned char digest[16])
{
    unsigned char length[8];
    // Taken before padding, because the append calls below advance the count too.
    const uint64_t bits = m_bitCount;
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<unsigned char>(bits >> (8 * i));
    // A single 1 bit, zeros up to 56 bytes modulo 64, then the bit length.
    static const unsigned char kPadding[64] = {0x80};
    const std::size_t used = static_cast<std::size_t>((bits >> 3) & 63);
    // With 3 bytes waiting this adds 53; with 60 it adds 60, running into a second block. The
    // maximum, 64 at 56 waiting, is the size of the padding array.
    append(kPadding, used < 56 ? 56 - used : 120 - used);
    // These 8 bytes complete the last block, so the state is final before it is stored.
    append(length, 8);
    for (int i = 0; i < 4; ++i)
        md5Store(digest + 4 * i, m_state[i]);
    init();
}

} // namespace StoreTools
} // namespace Vel
