/*
 * Converts text between the data code page and UTF-8, going through UTF-32 in both directions. The
 * iconv library handles the code page side, while the UTF-8 side is coded here so that malformed
 * input can be tolerated. When the data code page is itself UTF-8, the text is returned unchanged
 * and unchecked. Characters that cannot be converted are replaced rather than reported; if iconv
 * offers no conversion at all, the result is empty and LastError holds the reason.
 */
#include "CodePageConverter.h"

#include <IO/StringConvert.h>
#include <StoreCore/LastError.h>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Vel {
namespace StoreCore {

namespace {

const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);

// One lenient iconv direction per thread; kept open for the thread's life.
class Channel {
public:
    // A failed open is reported once, when the channel is built; later runs on it just return an
    // empty text.
    Channel(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (m_cd == kClosed)
            LastError::set(std::string("StoreCore: no conversion from ") + from + " to " + to);
    }
    ~Channel() {
        if (m_cd != kClosed)
            iconv_close(m_cd);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Converts all of in; where iconv refuses a unit of unitBytes bytes, the
    // replacement bytes are written instead and the unit is skipped.
    std::string run(const char* in, size_t inBytes, size_t unitBytes, const std::string& replacement,
                    size_t sizeHint) {
        std::string out;
        if (m_cd == kClosed)
            return out;
        // The descriptor is reused, so it is first put back to its initial shift state; otherwise
        // the end of an earlier text could affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::vector<char> buffer(sizeHint < 64 ? 64 : sizeHint);
        char* src = const_cast<char*>(in);
        size_t srcLeft = inBytes;
        for (;;) {
            const bool flushing = srcLeft == 0; // then write the closing shift state
            char* dst = buffer.data();
            size_t dstLeft = buffer.size();
            size_t rc = flushing ? iconv(m_cd, nullptr, nullptr, &dst, &dstLeft)
                                 : iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            // Output is collected before the result is examined, because iconv may have converted
            // part of the input before it stopped with an error.
            out.append(buffer.data(), static_cast<size_t>(dst - buffer.data()));
            if (rc != static_cast<size_t>(-1)) {
                if (flushing)
                    break;
                // Success means the input is used up, so the next round takes the flushing branch
                // and ends the loop.
                continue;
            }
            if (errno == E2BIG) {
                // A full buffer has just been emptied into out, so trying again is enough. Only
                // when not even one character fitted must it grow, or the loop would not advance.
                if (dst == buffer.data())
                    buffer.resize(buffer.size() * 2);
                continue;
            }
            if (flushing)
                break;
            // EILSEQ or EINVAL: replace one unit and go on after it.
            size_t skip = srcLeft < unitBytes ? srcLeft : unitBytes;
            out += replacement;
            // iconv leaves src at the unit it refused, so the skip starts exactly there.
            src += skip;
            srcLeft -= skip;
        }
        return out;
    }

private:
    // Carries conversion state between calls, so two threads must not share it.
    iconv_t m_cd;
};

struct Channels {
    Channel toWide{"UTF-32LE", IO::StringConvert::dataCodePage()};
    Channel fromWide{IO::StringConvert::dataCodePage(), "UTF-32LE"};
};

Channels& channels() {
    // Both directions are opened on a thread's first use, with the code page name valid at that
    // moment.
    thread_local Channels perThread;
    return perThread;
}

// Windows-1252 characters of the bytes 0x80-0x9F; the five bytes it leaves
// undefined stand for themselves.
const char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at s (2 to 4), or 0.
int wellFormedLength(const unsigned char* s, char32_t& code) {
    unsigned char lead = s[0];
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only codes beyond
    // 0x10FFFF.
    if (lead < 0xC2 || lead > 0xF4)
        return 0;
    int length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    for (int i = 1; i < length; ++i)
        if (!isContinuation(s[i])) // also stops at the terminator
            return 0;
    if (length == 2) {
        code = (char32_t(lead & 0x1F) << 6) | (s[1] & 0x3F);
    } else if (length == 3) {
        // The bytes E2 82 AC give 0x2000 + 0x80 + 0x2C = 0x20AC. Surrogate codes are not refused
        // here, and encodeUtf8 writes them back in three bytes.
        code = (char32_t(lead & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        if (code < 0x800)
            return 0; // overlong
    } else {
        code = (char32_t(lead & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) |
               (char32_t(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        if (code < 0x10000 || code > 0x10FFFF)
            return 0; // overlong or beyond Unicode
    }
    return length;
}

} // namespace

std::u32string CodePageConverter::decodeUtf8(const char* text) {
    std::u32string out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        char32_t code = 0;
        int length = *s >= 0x80 ? wellFormedLength(s, code) : 0;
        if (length) {
            out += code;
            s += length;
            continue;
        }
        // Only one byte is consumed, so a valid sequence right behind a stray byte is still
        // recognized. A lone 0x80 becomes 0x20AC, and a lone 0xE9 becomes U+00E9.
        unsigned char byte = *s++;
        out += (byte >= 0x80 && byte <= 0x9F) ? kWindows1252High[byte - 0x80] : char32_t(byte);
    }
    return out;
}

std::string CodePageConverter::encodeUtf8(const std::u32string& text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000 || c > 0x10FFFF) { // lone surrogates take three bytes too
            // Codes beyond Unicode are sent into this branch on purpose, since their substitute
            // U+FFFD takes three bytes: EF BF BD.
            if (c > 0x10FFFF)
                c = 0xFFFD;
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string CodePageConverter::localToUtf8(const char* text) {
    if (!text)
        return std::string();
    if (IO::StringConvert::isDataCodePageUTF8())
        return text;
    size_t n = std::strlen(text);
    const char32_t replacement = 0xFFFD;
    // The replacement is copied into the output as raw bytes, so it has to be in UTF-32LE already.
    // The unit is 1 because a refused byte of local text is skipped singly.
    std::string wide = channels().toWide.run(
        text, n, 1, std::string(reinterpret_cast<const char*>(&replacement), 4), n * 4 + 4);
    std::u32string codes(wide.size() / 4, U'\0');
    std::memcpy(&codes[0], wide.data(), codes.size() * 4);
    return encodeUtf8(codes);
}

std::string CodePageConverter::utf8ToLocal(const char* text) {
    if (!text)
        return std::string();
    if (IO::StringConvert::isDataCodePageUTF8())
        return text;
    // Malformed UTF-8 is settled in this step, so what iconv may still refuse are characters the
    // code page lacks; each such 4-byte unit becomes a question mark.
    std::u32string codes = decodeUtf8(text);
    // A character takes at most four bytes in any code page iconv offers.
    return channels().fromWide.run(reinterpret_cast<const char*>(codes.data()), codes.size() * 4,
                                   4, "?", codes.size() * 4 + 4);
}

} // namespace StoreCore
} // namespace Vel
