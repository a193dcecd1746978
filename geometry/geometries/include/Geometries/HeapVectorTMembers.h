#pragma once

// Members of HeapVectorT that allocate, grow, shrink or free storage. A
// library includes this where it explicitly instantiates its exported
// container, so those members are compiled once, inside that library.

#include <Geometries/HeapVectorT.h>

#include <cstdint>
#include <stdexcept>

namespace Vel {
namespace Geometries {
namespace HeapVectorDetail {

[[noreturn]] inline void throwTooLong()
{
    throw std::length_error("vector<T> too long");
}

// Whether [first, last) lies in v's storage: inserting or assigning such a
// range moves the elements it refers to, so it is copied first. Addresses
// are compared as integers, which orders pointers into unrelated arrays
// (std::less would too, at the cost of <functional> in every includer).
template <class T>
bool rangeIsInside(const std::vector<T>& v, const T* first, const T* last)
{
    if (first == last)
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(first);
    const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
    const auto end = reinterpret_cast<std::uintptr_t>(v.data() + v.size());
    return begin <= at && at < end;
}

template <class T>
bool isInside(const std::vector<T>& v, const T* item)
{
    return rangeIsInside(v, item, item + 1);
}

template <class Policy, class T>
void checkLength(const std::vector<T>& v, std::uint64_t wanted)
{
    if constexpr (Policy::kCheckLength) {
        if (wanted > v.max_size())
            throwTooLong();
    }
}

template <class Policy, class T>
void checkGrowth(const std::vector<T>& v, std::uint64_t added)
{
    if constexpr (Policy::kCheckLength) {
        if (added > v.max_size() - v.size())
            throwTooLong();
    }
}

// Every range insertion goes through this one pointer-range insert, so each
// element type compiles one std::vector::insert for ranges.
template <class Policy, class T>
void insertRange(std::vector<T>& v, std::size_t index, const T* first, const T* last)
{
    checkGrowth<Policy>(v, static_cast<std::uint64_t>(last - first));
    v.insert(v.begin() + index, first, last);
}

} // namespace HeapVectorDetail

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>::HeapVectorT() : m_vec(std::make_unique<std::vector<T>>())
{
}

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>::HeapVectorT(size_type count)
{
    HeapVectorDetail::checkLength<Policy>(std::vector<T>(), count);
    m_vec = std::make_unique<std::vector<T>>(count);
}

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>::HeapVectorT(size_type count, const T& value)
{
    HeapVectorDetail::checkLength<Policy>(std::vector<T>(), count);
    m_vec = std::make_unique<std::vector<T>>(count, value);
}

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>::HeapVectorT(const HeapVectorT& other)
    : m_vec(std::make_unique<std::vector<T>>(*other.m_vec))
{
}

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>::HeapVectorT(HeapVectorT&& other) : m_vec(std::make_unique<std::vector<T>>())
{
    m_vec->swap(*other.m_vec);
}

// Defined here rather than defaulted in the class, so that only the library
// that instantiates the container frees its storage.
template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>::~HeapVectorT() = default;

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>& HeapVectorT<T, Container, Policy>::operator=(const HeapVectorT& other)
{
    if (this != &other)
        *m_vec = *other.m_vec;
    return *this;
}

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>& HeapVectorT<T, Container, Policy>::operator=(HeapVectorT&& other)
{
    if (this != &other) {
        // Free the old elements and storage; the source keeps its heap vector, empty.
        std::vector<T> released;
        released.swap(*m_vec);
        m_vec->swap(*other.m_vec);
    }
    return *this;
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::assign(size_type count, const T& value)
{
    HeapVectorDetail::checkLength<Policy>(*m_vec, count);
    if constexpr (Policy::kAssignFillRebuilds) {
        std::vector<T> fresh(count, value);
        m_vec->swap(fresh);
    } else if (HeapVectorDetail::isInside(*m_vec, &value)) {
        const T copy(value);
        m_vec->assign(count, copy);
    } else {
        m_vec->assign(count, value);
    }
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::assign(const_iterator first, const_iterator last)
{
    if constexpr (!Policy::kAssignRangeRebuilds) {
        if (!HeapVectorDetail::rangeIsInside(*m_vec, first.base(), last.base())) {
            HeapVectorDetail::checkLength<Policy>(*m_vec, static_cast<std::uint64_t>(last - first));
            m_vec->assign(first.base(), last.base());
            return;
        }
    }
    std::vector<T> copy(first.base(), last.base());
    m_vec->swap(copy);
}

template <class T, class Container, class Policy>
T& HeapVectorT<T, Container, Policy>::at(size_type index)
{
    if (index >= m_vec->size())
        throw std::out_of_range("invalid vector<T> subscript");
    return (*m_vec)[index];
}

template <class T, class Container, class Policy>
const T& HeapVectorT<T, Container, Policy>::at(size_type index) const
{
    if (index >= m_vec->size())
        throw std::out_of_range("invalid vector<T> subscript");
    return (*m_vec)[index];
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::reserve(size_type count)
{
    if (count <= m_vec->capacity())
        return;
    HeapVectorDetail::checkLength<Policy>(*m_vec, count);
    m_vec->reserve(count);
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::resize(size_type count)
{
    HeapVectorDetail::checkLength<Policy>(*m_vec, count);
    m_vec->resize(count);
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::clear()
{
    m_vec->clear();
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::push_back(const T& value)
{
    HeapVectorDetail::checkGrowth<Policy>(*m_vec, 1);
    m_vec->push_back(value);
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::pop_back()
{
    if (!m_vec->empty())
        m_vec->pop_back();
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::insert(const_iterator position, const T& value)
{
    HeapVectorDetail::checkGrowth<Policy>(*m_vec, 1);
    m_vec->insert(m_vec->begin() + offsetOf(position), value);
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::insert(const_iterator position, const_iterator first,
                                               const_iterator last)
{
    const size_type index = offsetOf(position);
    if (HeapVectorDetail::rangeIsInside(*m_vec, first.base(), last.base())) {
        const std::vector<T> copy(first.base(), last.base());
        HeapVectorDetail::insertRange<Policy>(*m_vec, index, copy.data(), copy.data() + copy.size());
        return;
    }
    HeapVectorDetail::insertRange<Policy>(*m_vec, index, first.base(), last.base());
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::insert(const_iterator position, const_reverse_iterator first,
                                               const_reverse_iterator last)
{
    // Reversed into a copy first, which also keeps a range from inside this
    // container valid while the insertion moves elements.
    const size_type index = offsetOf(position);
    const std::vector<T> copy(first, last);
    HeapVectorDetail::insertRange<Policy>(*m_vec, index, copy.data(), copy.data() + copy.size());
}

template <class T, class Container, class Policy>
typename HeapVectorT<T, Container, Policy>::iterator
HeapVectorT<T, Container, Policy>::erase(const_iterator position)
{
    const size_type index = offsetOf(position);
    m_vec->erase(m_vec->begin() + index);
    return iterator(m_vec->data() + index);
}

template <class T, class Container, class Policy>
typename HeapVectorT<T, Container, Policy>::iterator
HeapVectorT<T, Container, Policy>::erase(const_iterator first, const_iterator last)
{
    const size_type from = offsetOf(first);
    const size_type to = offsetOf(last);
    if (from != to)
        m_vec->erase(m_vec->begin() + from, m_vec->begin() + to);
    return iterator(m_vec->data() + from);
}

template <class T, class Container, class Policy>
typename HeapVectorT<T, Container, Policy>::size_type
HeapVectorT<T, Container, Policy>::offsetOf(const_iterator position) const
{
    // An empty container has one position; its storage may be null.
    if (m_vec->empty())
        return 0;
    return static_cast<size_type>(position.base() - m_vec->data());
}

} // namespace Geometries
} // namespace Vel
