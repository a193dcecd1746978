#pragma once

// Base of every line and scarp symbol: a stored kind and a name, a virtual
// clone and a virtual reset. Callers holding a FeatureLineSymbol pointer
// dispatch on the stored kind; each derived class also answers its own
// constant kind through a non-virtual getFeatureLineSymbolType of its own,
// whatever the stored field holds.

#include <cstdint>
#include <string>

namespace Vel {
namespace OrnamentKernel {

enum FeatureLineSymbolType : std::int32_t {
    FeatureLineSymbolType_Unknown = 0,
    FeatureLineSymbolType_LineSimple = 1,
    FeatureLineSymbolType_LineGroup = 2,
    FeatureLineSymbolType_ScarpSimple = 3,
    FeatureLineSymbolType_ScarpGroup = 4
};

class FeatureLineSymbol {
public:
    FeatureLineSymbol() = default;
    explicit FeatureLineSymbol(FeatureLineSymbolType type) : m_type(type) {}
    FeatureLineSymbol(const FeatureLineSymbol&) = default;
    FeatureLineSymbol& operator=(const FeatureLineSymbol&) = default;

    virtual ~FeatureLineSymbol() = default;
    // A new object of the same dynamic class (what is copied is told by each class).
    virtual FeatureLineSymbol* clone() const;
    // Releases what the last generation produced; nothing here.
    virtual void reset() {}

    static FeatureLineSymbol* create() { return new FeatureLineSymbol(); }
    // Deletes through the virtual destructor and clears the pointer; null does nothing.
    static void destroy(FeatureLineSymbol*& symbol);

    void setFeatureLineSymbolType(FeatureLineSymbolType type) { m_type = type; }
    FeatureLineSymbolType getFeatureLineSymbolType() const { return m_type; }
    // A null text stores an empty name.
    void setSymbolName(const char* name) { m_name = name != nullptr ? name : ""; }
    std::string getSymbolName() const { return m_name; }

private:
    FeatureLineSymbolType m_type = FeatureLineSymbolType_Unknown;
    std::string m_name;
};

// Ownership of a symbol inside the library: deletes through the virtual destructor.
struct FeatureLineSymbolRelease {
    void operator()(FeatureLineSymbol* symbol) const { FeatureLineSymbol::destroy(symbol); }
};

} // namespace OrnamentKernel
} // namespace Vel
