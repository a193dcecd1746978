#include <StoreCore/Expression.h>

#include <cstring>

namespace Vel {
namespace StoreCore {

Expression::Expression() = default;

Expression::Expression(const Expression& other) { setBuffer(other.m_buffer.get()); }

Expression& Expression::operator=(const Expression& other) {
    if (this != &other)
        setBuffer(other.m_buffer.get());
    return *this;
}

Expression::~Expression() = default;

void Expression::setBuffer(const char* text) {
    std::unique_ptr<char[]> copy;
    if (text) {
        size_t n = std::strlen(text);
        copy = std::make_unique<char[]>(n + 1);
        std::memcpy(copy.get(), text, n + 1);
    }
    m_buffer = std::move(copy);
}

} // namespace StoreCore
} // namespace Vel
