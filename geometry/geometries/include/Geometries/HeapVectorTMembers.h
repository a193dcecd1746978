/*
 * Implements a growable array whose single pointer, m_data, addresses the first element while a
 * header holding size and capacity sits just before it in the same heap block. Operations that fit
 * the current capacity edit the elements in place and then update the header. The others go
 * through regrow, which carries the old elements over and can open a gap for new ones, or through
 * rebuild, which fills a new block from scratch. Both finish the new block before freeing the old
 * one, so new values may be read from old elements. The Policy type decides at compile time how
 * length errors are reported, whether assign replaces the block, and whether a block can be lent.
 */
#pragma once

// Members of HeapVectorT that allocate, grow, shrink or free storage. A
// library includes this where it explicitly instantiates its exported
// container, so those members are compiled once, inside that library.

#include <Geometries/HeapVectorT.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
namespace HeapVectorDetail {

// Used by policies with kCheckLength set: they report one message whatever the operation was,
// while the others use the per-operation texts below.
[[noreturn]] inline void throwTooLong()
{
    throw std::length_error("vector<T> too long");
}

// The messages std::vector gives its length errors, for the containers
// whose policy leaves the check to it.
constexpr const char* kInitTooLong = "cannot create std::vector larger than max_size()";
constexpr const char* kReserveTooLong = "vector::reserve";
constexpr const char* kInsertTooLong = "vector::_M_realloc_insert";
constexpr const char* kAppendTooLong = "vector::_M_default_append";
constexpr const char* kRangeTooLong = "vector::_M_range_insert";

template <class T>
constexpr std::uint64_t maxSize()
{
    // Keeps the byte size of the elements within PTRDIFF_MAX, so pointer differences inside a
    // block stay representable. With a 64-bit ptrdiff_t and a 16-byte T the limit is
    // 576460752303423487 elements.
    return static_cast<std::uint64_t>(PTRDIFF_MAX) / sizeof(T);
}

// Whether [first, last) lies in the elements [begin, begin + size):
// inserting or assigning such a range moves the elements it refers to, so it
// is copied first. Addresses are compared as integers, which orders pointers
// into unrelated arrays (std::less would too, at the cost of <functional> in
// every includer).
template <class T>
bool rangeIsInside(const T* begin, std::uint64_t size, const T* first, const T* last)
{
    // An empty range refers to no element, so it needs no copy wherever it points.
    if (begin == nullptr || first == last)
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(first);
    const auto from = reinterpret_cast<std::uintptr_t>(begin);
    const auto to = reinterpret_cast<std::uintptr_t>(begin + size);
    // Testing the start is enough, because a range over this container's elements also starts
    // among them. With four 8-byte elements at address 1000, a start of 1024 is inside and 1032,
    // the end, is not.
    return from <= at && at < to;
}

// A length equal to maxSize passes; only a larger one throws. It has to run before allocateBlock,
// whose size multiplication relies on the limit.
template <class Policy, class T>
void checkLength(std::uint64_t wanted, const char* what)
{
    if (wanted > maxSize<T>()) {
        if constexpr (Policy::kCheckLength)
            throwTooLong();
        else
            throw std::length_error(what);
    }
}

// Does nothing for policies without kCheckLength; for them grownCapacity makes the same test
// later, with its own message, and only when the block must grow.
template <class Policy, class T>
void checkGrowth(std::uint64_t size, std::uint64_t added)
{
    if constexpr (Policy::kCheckLength) {
        // Written as a subtraction because size + added could wrap round and pass the test. size
        // never exceeds the maximum, so the subtraction itself cannot wrap.
        if (added > maxSize<T>() - size)
            throwTooLong();
    }
}

// Destroys [first, first + count). The elements are held by value, each of
// exactly type T: the qualified call destroys them without going through
// the virtual destructor of a type that has one (a vertex list freed one
// indirect call per vertex otherwise), with the same effect.
template <class T>
void destroyElements(T* first, std::uint64_t count)
{
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (std::uint64_t i = 0; i < count; ++i)
            first[i].T::~T();
    }
}

// Constructs [to, to + count) from [from, from + count), moving when the
// move cannot throw (std::move_if_noexcept); on a throw the ones made are
// destroyed again.
template <class T>
void relocate(T* from, std::uint64_t count, T* to)
{
    // A type that can only be moved is moved even if that may throw, since there is no other way
    // to transfer it. In the copying branch the source elements stay intact, which lets regrow
    // fail without changing the container.
    if constexpr (std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>)
        std::uninitialized_move(from, from + count, to);
    else
        std::uninitialized_copy(from, from + count, to);
}

} // namespace HeapVectorDetail

// Returns the address of the first element slot, not of the raw allocation. The slots are
// uninitialized and the header says size 0, so the caller constructs the elements and then stores
// the real size. capacity must already be within maxSize.
template <class T, class Container, class Policy>
T* HeapVectorT<T, Container, Policy>::allocateBlock(size_type capacity)
{
    static_assert(alignof(T) <= kHeaderBytes && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "elements sit at the allocator's alignment after the header");
    char* raw = static_cast<char*>(::operator new(kHeaderBytes + static_cast<std::size_t>(capacity) * sizeof(T)));
    ::new (static_cast<void*>(raw)) Header{0, capacity};
    return reinterpret_cast<T*>(raw + kHeaderBytes);
}

// Takes an element pointer as allocateBlock returns it, or null. The header's size decides how
// many destructors run, so it must match the number of live elements at this point.
template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::freeBlock(T* data)
{
    if (data == nullptr)
        return;
    char* raw = reinterpret_cast<char*>(data) - kHeaderBytes;
    const Header* header = reinterpret_cast<Header*>(raw);
    HeapVectorDetail::destroyElements(data, header->size);
    // A lent block is recognized by a mark bit inside the stored capacity, so the raw field is not
    // a plain count under such a policy. Its elements are destroyed here like any others, but the
    // memory goes back through the policy instead of operator delete.
    if constexpr (Policy::kLentBlocks) {
        if ((header->capacity & kLentMark) != 0) {
            Policy::releaseLentBlock(static_cast<void*>(raw));
            return;
        }
    }
    ::operator delete(static_cast<void*>(raw));
}

// Doubles the size, or adds exactly what is needed if that is more: 4 elements plus 1 give 8, 4
// plus 10 give 14, and 0 plus 1 give 1. Growth is counted from the size, not from the old
// capacity, and is capped at maxSize.
template <class T, class Container, class Policy>
typename HeapVectorT<T, Container, Policy>::size_type
HeapVectorT<T, Container, Policy>::grownCapacity(size_type added, const char* what) const
{
    const size_type count = size();
    if (HeapVectorDetail::maxSize<T>() - count < added)
        throw std::length_error(what);
    const size_type grown = count + std::max(count, added);
    return grown < count || grown > HeapVectorDetail::maxSize<T>() ? HeapVectorDetail::maxSize<T>() : grown;
}

// Moves the container into a block of the given capacity, leaving gapSize slots at gapAt for fill
// to construct. With 5 elements, gapAt 2 and gapSize 3, old elements 0-1 keep their places, the
// new ones take 2-4, old 2-4 land in 5-7, and the size becomes 8. capacity must be at least the
// old size plus gapSize.
template <class T, class Container, class Policy>
template <class Fill>
void HeapVectorT<T, Container, Policy>::regrow(size_type capacity, size_type gapAt, size_type gapSize, Fill fill)
{
    const size_type count = size();
    T* fresh = allocateBlock(capacity);
    size_type made = 0;
    bool gapMade = false;
    try {
        // The new elements first: they may be copies of old ones.
        fill(fresh + gapAt);
        gapMade = true;
        // made advances only after the front part is complete. A relocate or fill that throws
        // halfway destroys its own partial work, so the handler below must destroy just the
        // finished pieces.
        HeapVectorDetail::relocate(m_data, gapAt, fresh);
        made = gapAt;
        HeapVectorDetail::relocate(m_data + gapAt, count - gapAt, fresh + gapAt + gapSize);
    } catch (...) {
        std::destroy_n(fresh, made);
        if (gapMade)
            std::destroy_n(fresh + gapAt, gapSize);
        ::operator delete(static_cast<void*>(reinterpret_cast<char*>(fresh) - kHeaderBytes));
        throw;
    }
    // The size is stored once all slots hold live elements. The handler above releases the raw
    // block directly and so does not depend on it.
    reinterpret_cast<Header*>(reinterpret_cast<char*>(fresh) - kHeaderBytes)->size = count + gapSize;
    // The old header still counts the moved-from elements, so their destructors run here before
    // the memory is released.
    freeBlock(m_data);
    m_data = fresh;
}

// Replaces the contents without carrying anything over, in a block with room for exactly count
// elements. make must construct all count elements or clean up after itself and throw; in that
// case the container keeps its old block and contents.
template <class T, class Container, class Policy>
template <class Make>
void HeapVectorT<T, Container, Policy>::rebuild(size_type count, Make make)
{
    T* fresh = allocateBlock(count);
    try {
        make(fresh);
    } catch (...) {
        ::operator delete(static_cast<void*>(reinterpret_cast<char*>(fresh) - kHeaderBytes));
        throw;
    }
    reinterpret_cast<Header*>(reinterpret_cast<char*>(fresh) - kHeaderBytes)->size = count;
    freeBlock(m_data);
    m_data = fresh;
}

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>::HeapVectorT(size_type count)
{
    HeapVectorDetail::checkLength<Policy, T>(count, HeapVectorDetail::kInitTooLong);
    // With count 0 no block is allocated. If construction throws, rebuild has already released the
    // new block, which matters because the destructor does not run for a constructor that failed.
    if (count != 0)
        rebuild(count, [count](T* to) { std::uninitialized_value_construct_n(to, count); });
}

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>::HeapVectorT(size_type count, const T& value)
{
    HeapVectorDetail::checkLength<Policy, T>(count, HeapVectorDetail::kInitTooLong);
    // The zero check is needed: without a block, assignFill(0, value) would skip the rebuild and
    // write the size through a null header.
    if (count != 0)
        assignFill(count, value);
}

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>::HeapVectorT(const HeapVectorT& other)
{
    // A copy has no spare capacity, so an empty source gives no storage.
    if (!other.empty())
        assignRange(other.m_data, other.size());
}

// Only the block pointer changes hands, so no element is moved and pointers to elements stay
// valid. The source is left without storage.
template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>::HeapVectorT(HeapVectorT&& other) noexcept : m_data(other.m_data)
{
    other.m_data = nullptr;
}

// Defined here rather than defaulted in the class, so that only the library
// that instantiates the container frees its storage.
template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>::~HeapVectorT()
{
    freeBlock(m_data);
}

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>& HeapVectorT<T, Container, Policy>::operator=(const HeapVectorT& other)
{
    if (this == &other)
        return *this;
    // With a block already present, a shorter or empty source leaves that block in place with
    // spare room; only a source longer than the capacity replaces it.
    if (m_data) {
        // Keeps this container's capacity, as std::vector's assignment does.
        if (other.m_data)
            assignRange(other.m_data, other.size());
        else
            clear();
    } else if (!other.empty()) {
        assignRange(other.m_data, other.size());
    }
    return *this;
}

template <class T, class Container, class Policy>
HeapVectorT<T, Container, Policy>& HeapVectorT<T, Container, Policy>::operator=(HeapVectorT&& other) noexcept
{
    // The old block is freed after the source's is taken, so a source that
    // lives inside this container's elements stays valid while it is read.
    if (this != &other) {
        // Size, capacity and any lent mark travel with the block, because they are stored in its
        // header.
        T* old = m_data;
        m_data = other.m_data;
        other.m_data = nullptr;
        freeBlock(old);
    }
    return *this;
}

// Reuses the block when count fits. Going from 3 elements to 5 within capacity assigns 3 and
// constructs 2; going from 5 to 2 assigns 2 and destroys 3. A call with count 0 needs an existing
// block, since the size is written at the end.
template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::assignFill(size_type count, const T& value)
{
    if (count > capacity()) {
        HeapVectorDetail::checkLength<Policy, T>(count, HeapVectorDetail::kInitTooLong);
        rebuild(count, [count, &value](T* to) { std::uninitialized_fill_n(to, count, value); });
        return;
    }
    const size_type current = size();
    if (count > current) {
        std::fill_n(m_data, current, value);
        // Slots past the current size are raw memory, so they are constructed rather than
        // assigned. If that throws, the header still holds the old size, which matches the
        // elements that are alive.
        std::uninitialized_fill_n(m_data + current, count - current, value);
    } else {
        std::fill_n(m_data, count, value);
        HeapVectorDetail::destroyElements(m_data + count, current - count);
    }
    header()->size = count;
}

// Follows the same split as assignFill, with the same need for a block when count is 0. Callers
// handle ranges that point into this container beforehand, because the in-place branch overwrites
// elements while it reads the source.
template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::assignRange(const T* first, size_type count)
{
    if (count > capacity()) {
        HeapVectorDetail::checkLength<Policy, T>(count, HeapVectorDetail::kInitTooLong);
        rebuild(count, [first, count](T* to) { std::uninitialized_copy_n(first, count, to); });
        return;
    }
    const size_type current = size();
    if (count > current) {
        std::copy_n(first, current, m_data);
        std::uninitialized_copy(first + current, first + count, m_data + current);
    } else {
        std::copy_n(first, count, m_data);
        HeapVectorDetail::destroyElements(m_data + count, current - count);
    }
    header()->size = count;
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::assign(size_type count, const T& value)
{
    HeapVectorDetail::checkLength<Policy, T>(count, HeapVectorDetail::kInitTooLong);
    if constexpr (Policy::kAssignFillRebuilds) {
        // Under this policy assigning zero elements also gives up the storage, unlike clear, which
        // keeps it.
        if (count == 0) {
            freeBlock(m_data);
            m_data = nullptr;
            return;
        }
        // A new block, then the old one freed: value may be one of its elements.
        HeapVectorT fresh;
        fresh.assignFill(count, value);
        // After the swap fresh holds the old block, and its destructor frees it at the end of this
        // branch, when value is no longer needed.
        std::swap(m_data, fresh.m_data);
    } else if (HeapVectorDetail::rangeIsInside<T>(m_data, size(), &value, &value + 1)) {
        const T copy(value);
        assignFill(count, copy);
    } else if (m_data || count != 0) {
        assignFill(count, value);
    }
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::assign(const_iterator first, const_iterator last)
{
    const size_type count = static_cast<size_type>(last - first);
    if constexpr (!Policy::kAssignRangeRebuilds) {
        // A range from elsewhere can be written straight into the existing block. One taken from
        // this container falls through to the rebuild below, which reads it completely before the
        // old block goes.
        if (!HeapVectorDetail::rangeIsInside<T>(m_data, size(), first.base(), last.base())) {
            HeapVectorDetail::checkLength<Policy, T>(count, HeapVectorDetail::kInitTooLong);
            if (m_data || count != 0)
                assignRange(first.base(), count);
            return;
        }
    }
    // A rebuilt array has exactly the range's length: none for an empty range.
    HeapVectorT copy;
    if (count != 0)
        copy.assignRange(first.base(), count);
    // The old block leaves with copy and is freed on return.
    std::swap(m_data, copy.m_data);
}

template <class T, class Container, class Policy>
T& HeapVectorT<T, Container, Policy>::at(size_type index)
{
    if (index >= size())
        throw std::out_of_range("invalid vector<T> subscript");
    return m_data[index];
}

template <class T, class Container, class Policy>
const T& HeapVectorT<T, Container, Policy>::at(size_type index) const
{
    if (index >= size())
        throw std::out_of_range("invalid vector<T> subscript");
    return m_data[index];
}

// Allocates exactly count, without doubling, so repeated calls that each ask for one more element
// relocate everything every time. It never shrinks the block. The zero-sized gap at the end makes
// regrow a plain move to the new block.
template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::reserve(size_type count)
{
    if (count <= capacity())
        return;
    HeapVectorDetail::checkLength<Policy, T>(count, HeapVectorDetail::kReserveTooLong);
    regrow(count, size(), 0, [](T*) {});
}

// New elements are value-initialized, so arithmetic types become zero. Shrinking keeps the block,
// and resizing a container without storage to 0 returns before the header is touched.
template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::resize(size_type count)
{
    HeapVectorDetail::checkLength<Policy, T>(count, HeapVectorDetail::kAppendTooLong);
    const size_type current = size();
    if (count <= current) {
        if (count < current) {
            HeapVectorDetail::destroyElements(m_data + count, current - count);
            header()->size = count;
        }
        return;
    }
    const size_type added = count - current;
    if (added <= capacity() - current) {
        std::uninitialized_value_construct_n(m_data + current, added);
        header()->size = count;
        return;
    }
    // Growing from a full block of 4 to 6 elements allocates 8, while growing to 20 allocates
    // exactly 20.
    regrow(grownCapacity(added, HeapVectorDetail::kAppendTooLong), current, added,
           [added](T* gap) { std::uninitialized_value_construct_n(gap, added); });
}

// Destroys the elements but keeps the block and its capacity for reuse.
template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::clear()
{
    if (m_data) {
        HeapVectorDetail::destroyElements(m_data, header()->size);
        header()->size = 0;
    }
}

// Reallocates without looking for spare capacity, so it is meant for a full or missing block.
// value may be an element of this container: regrow copies it before it relocates anything.
template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::pushBackGrowing(const T& value)
{
    HeapVectorDetail::checkGrowth<Policy, T>(size(), 1);
    regrow(grownCapacity(1, HeapVectorDetail::kInsertTooLong), size(), 1,
           [&value](T* gap) { ::new (static_cast<void*>(gap)) T(value); });
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::pop_back()
{
    if (!empty()) {
        // The size drops first, so it then serves as the index of the element to destroy.
        --header()->size;
        HeapVectorDetail::destroyElements(m_data + header()->size, 1);
    }
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::insert(const_iterator position, const T& value)
{
    HeapVectorDetail::checkGrowth<Policy, T>(size(), 1);
    // The position is turned into an index before anything else, because regrow frees the block
    // that the iterator points into.
    const size_type index = offsetOf(position);
    const size_type count = size();
    if (!m_data || count == storedCapacity()) {
        regrow(grownCapacity(1, HeapVectorDetail::kInsertTooLong), index, 1,
               [&value](T* gap) { ::new (static_cast<void*>(gap)) T(value); });
        return;
    }
    if (index == count) {
        ::new (static_cast<void*>(m_data + count)) T(value);
    } else {
        // value may be an element that the shift moves.
        T copy(value);
        ::new (static_cast<void*>(m_data + count)) T(std::move(m_data[count - 1]));
        // The slot past the end is raw, so the last element was move-constructed there; the rest
        // shift by assignment. Inserting v at index 1 of a b c d puts d in slot 4, moves b and c
        // to slots 2 and 3, and overwrites slot 1, giving a v b c d.
        std::move_backward(m_data + index, m_data + count - 1, m_data + count);
        m_data[index] = std::move(copy);
    }
    ++header()->size;
}

// Inserts added elements from a range that must not lie in this container, since the in-place
// branches move elements before they finish reading the source. The callers copy such ranges
// first.
template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::insertRange(size_type index, const T* first, size_type added)
{
    HeapVectorDetail::checkGrowth<Policy, T>(size(), added);
    const size_type count = size();
    if (!m_data || added > storedCapacity() - count) {
        regrow(grownCapacity(added, HeapVectorDetail::kRangeTooLong), index, added,
               [first, added](T* gap) { std::uninitialized_copy_n(first, added, gap); });
        return;
    }
    const size_type after = count - index;
    T* at = m_data + index;
    T* end = m_data + count;
    // More old elements follow the gap than are added. Inserting 2 at index 1 of a b c d e
    // constructs d and e in slots 5 and 6, shifts b and c to 3 and 4, then assigns slots 1 and 2.
    if (after > added) {
        std::uninitialized_move(end - added, end, end);
        // The size is raised as soon as the new slots hold elements, so if a later assignment
        // throws, the destructor still covers every constructed one.
        header()->size += added;
        std::move_backward(at, end - added, end);
        std::copy_n(first, added, at);
    } else {
        // The new range reaches the old end or passes it. Inserting 4 at index 3 of 5 elements
        // constructs the last 2 new ones in slots 5 and 6, moves the 2 old ones to 7 and 8, and
        // assigns the first 2 new ones to slots 3 and 4. The size goes from 5 to 7 to 9 along the
        // way.
        std::uninitialized_copy(first + after, first + added, end);
        header()->size += added - after;
        std::uninitialized_move(at, end, at + added);
        header()->size += after;
        std::copy_n(first, after, at);
    }
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::insert(const_iterator position, const_iterator first,
                                               const_iterator last)
{
    const size_type index = offsetOf(position);
    if (first == last)
        return;
    // The copy lives in separate memory, so shifting the elements cannot change the values still
    // to be inserted.
    if (HeapVectorDetail::rangeIsInside<T>(m_data, size(), first.base(), last.base())) {
        const std::vector<T> copy(first.base(), last.base());
        insertRange(index, copy.data(), copy.size());
        return;
    }
    insertRange(index, first.base(), static_cast<size_type>(last - first));
}

template <class T, class Container, class Policy>
void HeapVectorT<T, Container, Policy>::insert(const_iterator position, const_reverse_iterator first,
                                               const_reverse_iterator last)
{
    // Reversed into a copy first, which also keeps a range from inside this
    // container valid while the insertion moves elements.
    const size_type index = offsetOf(position);
    if (first == last)
        return;
    const std::vector<T> copy(first, last);
    insertRange(index, copy.data(), copy.size());
}

template <class T, class Container, class Policy>
typename HeapVectorT<T, Container, Policy>::iterator
HeapVectorT<T, Container, Policy>::erase(const_iterator position)
{
    const size_type index = offsetOf(position);
    T* end = m_data + header()->size;
    // position must refer to an element, not to the end. Later elements move down one slot, which
    // leaves a moved-from last one for pop_back to destroy. The returned iterator refers to the
    // element that followed, or to the end.
    std::move(m_data + index + 1, end, m_data + index);
    pop_back();
    return iterator(m_data + index);
}

template <class T, class Container, class Policy>
typename HeapVectorT<T, Container, Policy>::iterator
HeapVectorT<T, Container, Policy>::erase(const_iterator first, const_iterator last)
{
    const size_type from = offsetOf(first);
    const size_type to = offsetOf(last);
    // An empty range changes nothing, and on a container without storage this test keeps the null
    // header from being read.
    if (from != to) {
        T* end = m_data + header()->size;
        // kept marks the first leftover slot. Erasing indexes 1 up to 3 of a b c d e moves d and e
        // to slots 1 and 2, so slots 3 and 4 are destroyed and the size becomes 3.
        T* kept = std::move(m_data + to, end, m_data + from);
        HeapVectorDetail::destroyElements(kept, static_cast<std::uint64_t>(end - kept));
        header()->size -= to - from;
    }
    return iterator(data() + from);
}

template <class T, class Container, class Policy>
typename HeapVectorT<T, Container, Policy>::size_type
HeapVectorT<T, Container, Policy>::offsetOf(const_iterator position) const
{
    // An empty container has one position; its storage may be null.
    if (empty())
        return 0;
    // The distance is meaningful only for an iterator into this container's current block; one
    // kept from before a reallocation must not be passed.
    return static_cast<size_type>(position.base() - m_data);
}

} // namespace Geometries
} // namespace Vel
