#ifndef VEL_STORECORE_IDENTIFIER_H
#define VEL_STORECORE_IDENTIFIER_H

#include <StoreCore/Expression.h>

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {

// A qualified name: an optional schema name ended by the first colon, then
// parts separated by dots, the last of which is the name and the others the
// scope ("db:roads.main.width": schema db, scope roads and main, name width).
// The parts are computed on first request after the text changed and stay
// owned by the identifier.
class Identifier : public Expression {
public:
    static Identifier* Create();
    static Identifier* Create(const char* text);
    Identifier(const Identifier& other);
    Identifier& operator=(const Identifier& other);
    ~Identifier() override;

    void Dispose() override;
    void Process(ExpressionProcessor* processor) override;
    const char* ToString() override;
    const char* ToStringInternal(IdentifierCollection* identifiers) override;

    // Replaces the text by a copy (null allowed).
    void SetText(const char* text);
    const char* GetText() const;
    // The text before the first colon; "" without colon or text.
    const char* GetSchemaName();
    // The part after the last dot (after the first colon); null without text.
    const char* GetName();
    // The scope parts and their number; null and 0 when there is no dot.
    const char* const* GetScope(int& count);

protected:
    Identifier();
    explicit Identifier(const char* text);

private:
    // The text after the first colon, or the whole text.
    std::string afterSchema() const;

    bool m_hasText;
    std::string m_text;
    bool m_hasName;
    std::string m_name;
    std::vector<std::string> m_scope;
    std::vector<const char*> m_scopeTexts;
    std::string m_schemaName;
    bool m_scopeStale;
    bool m_nameStale;
    bool m_schemaStale;
};

} // namespace StoreCore
} // namespace Vel

#endif
