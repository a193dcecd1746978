#pragma once

#include <iconv.h>

#include <cstddef>

namespace IO {

// One iconv conversion direction, opened on first use and kept for the life
// of the thread that opened it (iconv descriptors carry shift state and must
// not be shared between threads).
class IconvChannel {
public:
    IconvChannel(const char* toCode, const char* fromCode);
    ~IconvChannel();
    IconvChannel(const IconvChannel&) = delete;
    IconvChannel& operator=(const IconvChannel&) = delete;

    // Converts inBytes bytes; returns a new malloc'd NUL-terminated text, or
    // null when the channel could not be opened or the input does not
    // convert. The output starts at sizeHint bytes and grows as needed, so
    // no text is ever cut. The terminator is terminatorBytes zero bytes (a
    // wide text needs a whole zero character).
    char* convert(const char* in, size_t inBytes, size_t sizeHint, size_t terminatorBytes = 1);

private:
    bool open();

    const char* toCode_;
    const char* fromCode_;
    iconv_t cd_;
    bool tried_;
};

} // namespace IO
