#ifndef VEL_REFINEKERNEL_DIAGNOSTICTEXT_H
#define VEL_REFINEKERNEL_DIAGNOSTICTEXT_H

// The diagnostics of the topology verifiers: printf-formatted text kept for
// the caller and, when the caller named a stream, also written to it.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {

struct DiagnosticText {
    std::string text;
    std::FILE* stream = nullptr;

    void clear() { text.clear(); }

#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void print(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (length > 0) {
            std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
            std::vsnprintf(buffer.data(), buffer.size(), format, args);
            text.append(buffer.data(), static_cast<std::size_t>(length));
            if (stream != nullptr)
                std::fwrite(buffer.data(), 1, static_cast<std::size_t>(length), stream);
        }
        va_end(args);
    }
};

} // namespace RefineKernel
} // namespace Vel

#endif
