#include <StoreCore/Identifier.h>

namespace Vel {
namespace StoreCore {

Identifier::Identifier() : Identifier(nullptr) {}

Identifier::Identifier(const char* text)
    : m_hasText(false), m_hasName(false), m_scopeStale(true), m_nameStale(true), m_schemaStale(true) {
    SetText(text);
}

// The computed parts are copied too; the scope pointers are rebuilt so that
// they point into the copy's own texts.
Identifier::Identifier(const Identifier& other)
    : Expression(other),
      m_hasText(other.m_hasText),
      m_text(other.m_text),
      m_hasName(other.m_hasName),
      m_name(other.m_name),
      m_scope(other.m_scope),
      m_schemaName(other.m_schemaName),
      m_scopeStale(other.m_scopeStale),
      m_nameStale(other.m_nameStale),
      m_schemaStale(other.m_schemaStale) {
    for (const std::string& part : m_scope)
        m_scopeTexts.push_back(part.c_str());
}

Identifier& Identifier::operator=(const Identifier& other) {
    if (this != &other) {
        Expression::operator=(other);
        m_hasText = other.m_hasText;
        m_text = other.m_text;
        m_hasName = other.m_hasName;
        m_name = other.m_name;
        m_scope = other.m_scope;
        m_scopeTexts.clear();
        for (const std::string& part : m_scope)
            m_scopeTexts.push_back(part.c_str());
        m_schemaName = other.m_schemaName;
        m_scopeStale = other.m_scopeStale;
        m_nameStale = other.m_nameStale;
        m_schemaStale = other.m_schemaStale;
    }
    return *this;
}

Identifier::~Identifier() = default;

Identifier* Identifier::Create() { return new Identifier(); }
Identifier* Identifier::Create(const char* text) { return new Identifier(text); }

void Identifier::Dispose() { delete this; }
void Identifier::Process(ExpressionProcessor*) {}
const char* Identifier::ToString() { return GetText(); }
const char* Identifier::ToStringInternal(IdentifierCollection*) { return ToString(); }

void Identifier::SetText(const char* text) {
    m_hasText = text != nullptr;
    m_text = text ? text : "";
    m_scopeStale = m_nameStale = m_schemaStale = true;
}

const char* Identifier::GetText() const { return m_hasText ? m_text.c_str() : nullptr; }

std::string Identifier::afterSchema() const {
    size_t colon = m_text.find(':');
    return colon == std::string::npos ? m_text : m_text.substr(colon + 1);
}

const char* Identifier::GetSchemaName() {
    if (m_schemaStale) {
        size_t colon = m_text.find(':');
        m_schemaName = colon == std::string::npos ? std::string() : m_text.substr(0, colon);
        m_schemaStale = false;
    }
    return m_schemaName.c_str();
}

const char* Identifier::GetName() {
    if (m_nameStale) {
        m_hasName = m_hasText;
        std::string rest = afterSchema();
        size_t dot = rest.rfind('.');
        m_name = dot == std::string::npos ? rest : rest.substr(dot + 1);
        m_nameStale = false;
    }
    return m_hasName ? m_name.c_str() : nullptr;
}

const char* const* Identifier::GetScope(int& count) {
    if (m_scopeStale) {
        m_scope.clear();
        m_scopeTexts.clear();
        std::string rest = afterSchema();
        size_t start = 0;
        for (size_t dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.', start)) {
            m_scope.push_back(rest.substr(start, dot - start));
            start = dot + 1;
        }
        for (const std::string& part : m_scope)
            m_scopeTexts.push_back(part.c_str());
        m_scopeStale = false;
    }
    count = static_cast<int>(m_scopeTexts.size());
    return m_scopeTexts.empty() ? nullptr : m_scopeTexts.data();
}

} // namespace StoreCore
} // namespace Vel
