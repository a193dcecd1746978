#pragma once

#include <memory>

namespace Vel {
namespace StoreCore {

class ExpressionProcessor;
class IdentifierCollection;

// Base of the expression model. Holds one owned text buffer that stays null
// unless a subclass sets it; a copy gets its own buffer.
class Expression {
public:
    virtual ~Expression();
    // Deletes the expression.
    virtual void Dispose() = 0;
    virtual void Process(ExpressionProcessor* processor) = 0;
    virtual const char* ToString() = 0;
    virtual const char* ToStringInternal(IdentifierCollection* identifiers) = 0;

protected:
    Expression();
    Expression(const Expression& other);
    Expression& operator=(const Expression& other);
    // Replaces the buffer by a copy of text (null allowed).
    void setBuffer(const char* text);

    std::unique_ptr<char[]> m_buffer;
};

} // namespace StoreCore
} // namespace Vel
