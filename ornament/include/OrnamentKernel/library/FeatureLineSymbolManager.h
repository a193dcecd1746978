#pragma once

// The symbol library: symbols kept by unique name, in ascending order of the
// names' unsigned bytes (a prefix before its extensions). A child's index is
// its position in that order. The library owns its symbols; library symbols
// are templates that callers clone and run, never run themselves.

#include <OrnamentKernel/FeatureLineSymbol/FeatureLineSymbol.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Vel {
namespace OrnamentKernel {

class FeatureLineSymbolManager {
public:
    FeatureLineSymbolManager() = default;
    // A copy holds clones of the source's symbols (with their kinds and names), never the same objects.
    FeatureLineSymbolManager(const FeatureLineSymbolManager& other);
    FeatureLineSymbolManager& operator=(const FeatureLineSymbolManager& other);
    ~FeatureLineSymbolManager() = default;

    static FeatureLineSymbolManager* create() { return new FeatureLineSymbolManager(); }
    // Deletes every child, then the manager, and clears the pointer; null does nothing.
    static void destroy(FeatureLineSymbolManager*& manager);

    void reset() {}
    void setConnectionString(const char* text) { m_connection = text != nullptr ? text : ""; }
    const char* getConnectionString() const { return m_connection.c_str(); }
    // Libraries come from the XML reader or addChild: this loads nothing.
    bool loadLineSymbolLibrary() { return false; }

    std::uint64_t getChildCount() const { return m_children.size(); }
    // Null when the index is not below the count; the manager keeps ownership.
    FeatureLineSymbol* getChild(std::uint64_t index) const;
    // Takes the symbol over under a copy of the name. Nothing happens for a
    // null symbol or name, nor when the name is taken (the symbol then stays
    // the caller's). The flag has no effect here.
    void addChild(FeatureLineSymbol* symbol, const char* name, bool flag);
    // As addChild when the index is below the count, else nothing; the name
    // alone decides where the child lands.
    void insertChild(std::uint64_t index, FeatureLineSymbol* symbol, const char* name, bool flag);
    // The entries at i and j exchange their symbols; names and order stay.
    void swapChild(std::uint64_t i, std::uint64_t j);
    // Deletes the symbol at the index (or the given symbol) and its entry;
    // false when there is none, and a symbol the library does not hold stays alive.
    bool remove(std::uint64_t index);
    bool remove(FeatureLineSymbol* symbol);
    // Searches only when index (in) is below the count; on a match sets index
    // to the child's position and returns true, else leaves it.
    bool find(const char* name, std::uint64_t& index) const;

private:
    using Owned = std::unique_ptr<FeatureLineSymbol, FeatureLineSymbolRelease>;
    // std::string compares as unsigned bytes (char_traits<char>::compare is memcmp-like).
    using Children = std::map<std::string, Owned>;

    Children::iterator at(std::uint64_t index);

    std::string m_connection;
    Children m_children;
};

} // namespace OrnamentKernel
} // namespace Vel
