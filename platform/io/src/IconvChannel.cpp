#include "IconvChannel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace IO {

namespace {
const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);
}

IconvChannel::IconvChannel(const char* toCode, const char* fromCode)
    : toCode_(toCode), fromCode_(fromCode), cd_(kClosed), tried_(false) {}

IconvChannel::~IconvChannel() {
    if (cd_ != kClosed)
        iconv_close(cd_);
}

bool IconvChannel::open() {
    if (!tried_) {
        tried_ = true;
        // A code page iconv does not know leaves the channel closed: every
        // conversion then gives null, which is what the caller is told.
        cd_ = iconv_open(toCode_, fromCode_);
    }
    return cd_ != kClosed;
}

char* IconvChannel::convert(const char* in, size_t inBytes, size_t sizeHint, size_t terminatorBytes) {
    if (!open())
        return nullptr;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr); // fresh shift state

    size_t capacity = sizeHint < 16 + terminatorBytes ? 16 + terminatorBytes : sizeHint;
    char* out = static_cast<char*>(malloc(capacity));
    if (!out)
        return nullptr;

    char* src = const_cast<char*>(in);
    size_t srcLeft = inBytes;
    size_t used = 0;
    bool flushing = false;
    for (;;) {
        char* dst = out + used;
        size_t dstLeft = capacity - used - terminatorBytes; // room for the terminator
        size_t rc = flushing ? iconv(cd_, nullptr, nullptr, &dst, &dstLeft)
                             : iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        used = static_cast<size_t>(dst - out);
        if (rc != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            flushing = true; // write the closing shift sequence, if any
            continue;
        }
        if (errno != E2BIG) { // EILSEQ or EINVAL: the text does not convert
            free(out);
            return nullptr;
        }
        if (capacity > (static_cast<size_t>(-1) >> 1)) {
            free(out);
            return nullptr;
        }
        char* grown = static_cast<char*>(realloc(out, capacity * 2));
        if (!grown) {
            free(out);
            return nullptr;
        }
        out = grown;
        capacity *= 2;
    }
    memset(out + used, 0, terminatorBytes);
    return out;
}

} // namespace IO
