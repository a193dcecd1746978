/*
 * Holds symbols under unique names and hands them out by position, counted in the container's own
 * iteration order. The container owns what addChild accepts, until the entry is removed or the
 * manager is assigned over or destroyed. Positions are not stable, since adding or removing an
 * entry can shift others.
 */
#include <OrnamentKernel/library/FeatureLineSymbolManager.h>

#include <iterator>
#include <utility>

namespace Vel {
namespace OrnamentKernel {

FeatureLineSymbolManager::FeatureLineSymbolManager(const FeatureLineSymbolManager& other)
    : m_connection(other.m_connection)
{
    // The symbols are dereferenced untested, relying on addChild to refuse null ones.
    for (const auto& entry : other.m_children) {
        // clone() keeps only the parameters; the library's copy also keeps
        // the stored kind and name that callers dispatch and look up on.
        Owned copy(entry.second->clone());
        copy->setFeatureLineSymbolType(entry.second->getFeatureLineSymbolType());
        copy->setSymbolName(entry.second->getSymbolName().c_str());
        m_children.emplace(entry.first, std::move(copy));
    }
}

FeatureLineSymbolManager& FeatureLineSymbolManager::operator=(const FeatureLineSymbolManager& other)
{
    if (this != &other) {
        // The copy is complete before either member changes, so an exception while cloning leaves
        // this manager as it was.
        FeatureLineSymbolManager copy(other);
        m_connection = std::move(copy.m_connection);
        m_children = std::move(copy.m_children);
    }
    return *this;
}

void FeatureLineSymbolManager::destroy(FeatureLineSymbolManager*& manager)
{
    delete manager;
    manager = nullptr;
}

FeatureLineSymbolManager::Children::iterator FeatureLineSymbolManager::at(std::uint64_t index)
{
    if (index >= m_children.size())
        return m_children.end();
    return std::next(m_children.begin(), static_cast<std::ptrdiff_t>(index));
}

FeatureLineSymbol* FeatureLineSymbolManager::getChild(std::uint64_t index) const
{
    if (index >= m_children.size())
        return nullptr;
    return std::next(m_children.begin(), static_cast<std::ptrdiff_t>(index))->second.get();
}

// Ownership passes only when the symbol is stored; with a null argument or a name already present,
// the symbol remains the caller's.
void FeatureLineSymbolManager::addChild(FeatureLineSymbol* symbol, const char* name, bool /*flag*/)
{
    if (symbol == nullptr || name == nullptr)
        return;
    auto found = m_children.find(name);
    if (found != m_children.end())
        return;
    m_children.emplace_hint(found, name, Owned(symbol));
}

// The index only gates the call: it must be an existing position, so an empty manager takes
// nothing here. addChild never receives it.
void FeatureLineSymbolManager::insertChild(std::uint64_t index, FeatureLineSymbol* symbol, const char* name,
    bool flag)
{
    if (symbol == nullptr || name == nullptr || index >= m_children.size())
        return;
    addChild(symbol, name, flag);
}

// The keys stay put and only the symbols change places: with a at 0 and b at 1, a then leads to
// the symbol formerly under b.
void FeatureLineSymbolManager::swapChild(std::uint64_t i, std::uint64_t j)
{
    auto a = at(i);
    auto b = at(j);
    if (a == m_children.end() || b == m_children.end())
        return;
    std::swap(a->second, b->second);
}

bool FeatureLineSymbolManager::remove(std::uint64_t index)
{
    auto entry = at(index);
    if (entry == m_children.end())
        return false;
    m_children.erase(entry);
    return true;
}

bool FeatureLineSymbolManager::remove(FeatureLineSymbol* symbol)
{
    if (symbol == nullptr)
        return false;
    for (auto entry = m_children.begin(); entry != m_children.end(); ++entry) {
        if (entry->second.get() == symbol) {
            m_children.erase(entry);
            return true;
        }
    }
    return false;
}

// The index is read before it is written: it must come in below the entry count, and it changes
// only on a match. With keys a, b, c in that order, b gives 1.
bool FeatureLineSymbolManager::find(const char* name, std::uint64_t& index) const
{
    if (name == nullptr || index >= m_children.size())
        return false;
    const std::string wanted(name);
    std::uint64_t position = 0;
    for (const auto& entry : m_children) {
        if (entry.first == wanted) {
            index = position;
            return true;
        }
        ++position;
    }
    return false;
}

} // namespace OrnamentKernel
} // namespace Vel
