#pragma once

// The owned child list of the group symbols: children kept in order, each
// either taken over or stored as a clone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace OrnamentKernel {

template <class T>
using ChildSymbols = std::vector<std::unique_ptr<T>>;

// The child itself with adopt set, else its clone; null for a null child.
template <class T>
T* childToStore(T* child, bool adopt)
{
    if (child == nullptr)
        return nullptr;
    return adopt ? child : child->clone();
}

template <class T>
void cloneChildren(const ChildSymbols<T>& from, ChildSymbols<T>& to)
{
    for (const auto& child : from)
        if (T* copy = child->clone())
            to.emplace_back(copy);
}

template <class T>
void addChildSymbol(ChildSymbols<T>& children, T* child, bool adopt)
{
    if (T* stored = childToStore(child, adopt))
        children.emplace_back(stored);
}

// Nothing for an index past the last child.
template <class T>
void insertChildSymbol(ChildSymbols<T>& children, std::uint64_t index, T* child, bool adopt)
{
    if (index >= children.size())
        return;
    if (T* stored = childToStore(child, adopt))
        children.emplace(children.begin() + static_cast<std::ptrdiff_t>(index), stored);
}

template <class T>
void swapChildSymbols(ChildSymbols<T>& children, std::uint64_t i, std::uint64_t j)
{
    if (i < children.size() && j < children.size())
        std::swap(children[i], children[j]);
}

template <class T>
T* childSymbolAt(const ChildSymbols<T>& children, std::uint64_t index)
{
    return index < children.size() ? children[index].get() : nullptr;
}

template <class T>
bool removeChildSymbolAt(ChildSymbols<T>& children, std::uint64_t index)
{
    if (index >= children.size())
        return false;
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// False (and nothing deleted) for null or a child the list does not hold.
template <class T>
bool removeChildSymbol(ChildSymbols<T>& children, const T* child)
{
    if (child == nullptr)
        return false;
    for (auto it = children.begin(); it != children.end(); ++it)
        if (it->get() == child) {
            children.erase(it);
            return true;
        }
    return false;
}

} // namespace OrnamentKernel
} // namespace Vel
