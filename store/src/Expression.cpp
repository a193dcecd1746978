#include <StoreCore/Expression.h>

#include <cstring>

namespace Vel {
namespace StoreCore {

Expression::Expression() : m_buffer(nullptr) {}

Expression::Expression(const Expression& other) : m_buffer(nullptr) { setBuffer(other.m_buffer); }

Expression& Expression::operator=(const Expression& other) {
    if (this != &other)
        setBuffer(other.m_buffer);
    return *this;
}

Expression::~Expression() { delete[] m_buffer; }

void Expression::setBuffer(const char* text) {
    char* copy = nullptr;
    if (text) {
        size_t n = std::strlen(text);
        copy = new char[n + 1];
        std::memcpy(copy, text, n + 1);
    }
    delete[] m_buffer;
    m_buffer = copy;
}

} // namespace StoreCore
} // namespace Vel
