#pragma once

// The one implementation behind the growable arrays that libraries export
// (GeoVectorT, AlgorithmVectorT, StoreCoreVectorT).
//
// A HeapVectorT is a handle holding one pointer, so its size and layout are
// the same in every library that uses it. Its storage is one heap block: a
// small header with the size and the capacity, followed by the elements; the
// pointer addresses the first element, so data() is the pointer itself and
// the size sits just before it. An empty container with no capacity holds no
// block at all: default construction, copies of empty containers and
// moved-from containers take no heap memory, and the block is made by the
// first call that stores an element or reserves room. Once made, a block is
// only replaced to grow, and freed when the container is destroyed, moved
// from or rebuilt by assign, so clear() keeps the capacity. Growth, reserve
// and the assignments keep std::vector's capacities (doubling, exact
// reserve, exact copies) and its guarantees: a growth whose element copy
// throws leaves the container as it was.
// Only the read-only accessors (and push_back's in-place path) are defined
// here; every member that allocates, grows, shrinks or frees storage is
// declared here and defined in Geometries/HeapVectorTMembers.h, which a
// library includes where it explicitly instantiates its own container. Each exported container is a
// distinct base specialization (Container names it), so the library that
// instantiates it is the only one that allocates and frees its storage.
//
// Elements are held by value; pointer elements are plain values: what they
// point to is never created, copied or deleted by the container.
//
// Policy tunes the few points where the exported containers differ:
//   kCheckLength          sizes beyond max_size throw
//                         std::length_error("vector<T> too long") before the
//                         container changes; otherwise they throw the
//                         std::length_error std::vector throws there.
//   kAssignRangeRebuilds  assign(first, last) builds a new array of exactly
//                         the range's length instead of reusing the capacity.
//   kAssignFillRebuilds   assign(count, value) does the same.
//   kLentBlocks           the container also takes blocks made elsewhere
//                         (takeLentBlock): the top bit of the capacity in
//                         the header, which no valid capacity uses, marks
//                         one, and Policy::releaseLentBlock(room) frees it
//                         wherever the container would free its own.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace Vel {
namespace Geometries {

template <class Container> class geo_const_iteratorT;

// Random-access iterator over a HeapVectorT-based container; one element
// pointer. Typed by the container it walks.
template <class Container>
class geo_iteratorT {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = typename Container::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = value_type*;
    using reference = value_type&;

    geo_iteratorT() : m_ptr(nullptr) {}
    explicit geo_iteratorT(pointer p) : m_ptr(p) {}

    reference operator*() const { return *m_ptr; }
    pointer operator->() const { return m_ptr; }
    reference operator[](difference_type n) const { return m_ptr[n]; }

    geo_iteratorT& operator++() { ++m_ptr; return *this; }
    geo_iteratorT operator++(int) { geo_iteratorT t(*this); ++m_ptr; return t; }
    geo_iteratorT& operator--() { --m_ptr; return *this; }
    geo_iteratorT operator--(int) { geo_iteratorT t(*this); --m_ptr; return t; }
    geo_iteratorT& operator+=(difference_type n) { m_ptr += n; return *this; }
    geo_iteratorT& operator-=(difference_type n) { m_ptr -= n; return *this; }

    friend geo_iteratorT operator+(geo_iteratorT it, difference_type n) { return it += n; }
    friend geo_iteratorT operator+(difference_type n, geo_iteratorT it) { return it += n; }
    friend geo_iteratorT operator-(geo_iteratorT it, difference_type n) { return it -= n; }
    friend difference_type operator-(const geo_iteratorT& a, const geo_iteratorT& b) { return a.m_ptr - b.m_ptr; }
    friend bool operator==(const geo_iteratorT& a, const geo_iteratorT& b) { return a.m_ptr == b.m_ptr; }
    friend bool operator!=(const geo_iteratorT& a, const geo_iteratorT& b) { return a.m_ptr != b.m_ptr; }
    friend bool operator<(const geo_iteratorT& a, const geo_iteratorT& b) { return a.m_ptr < b.m_ptr; }
    friend bool operator>(const geo_iteratorT& a, const geo_iteratorT& b) { return a.m_ptr > b.m_ptr; }
    friend bool operator<=(const geo_iteratorT& a, const geo_iteratorT& b) { return a.m_ptr <= b.m_ptr; }
    friend bool operator>=(const geo_iteratorT& a, const geo_iteratorT& b) { return a.m_ptr >= b.m_ptr; }

    pointer base() const { return m_ptr; }

private:
    pointer m_ptr;
};

// Read-only random-access iterator over a HeapVectorT-based container.
template <class Container>
class geo_const_iteratorT {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = typename Container::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    geo_const_iteratorT() : m_ptr(nullptr) {}
    explicit geo_const_iteratorT(pointer p) : m_ptr(p) {}
    geo_const_iteratorT(const geo_iteratorT<Container>& it) : m_ptr(it.base()) {}

    reference operator*() const { return *m_ptr; }
    pointer operator->() const { return m_ptr; }
    reference operator[](difference_type n) const { return m_ptr[n]; }

    geo_const_iteratorT& operator++() { ++m_ptr; return *this; }
    geo_const_iteratorT operator++(int) { geo_const_iteratorT t(*this); ++m_ptr; return t; }
    geo_const_iteratorT& operator--() { --m_ptr; return *this; }
    geo_const_iteratorT operator--(int) { geo_const_iteratorT t(*this); --m_ptr; return t; }
    geo_const_iteratorT& operator+=(difference_type n) { m_ptr += n; return *this; }
    geo_const_iteratorT& operator-=(difference_type n) { m_ptr -= n; return *this; }

    friend geo_const_iteratorT operator+(geo_const_iteratorT it, difference_type n) { return it += n; }
    friend geo_const_iteratorT operator+(difference_type n, geo_const_iteratorT it) { return it += n; }
    friend geo_const_iteratorT operator-(geo_const_iteratorT it, difference_type n) { return it -= n; }
    friend difference_type operator-(const geo_const_iteratorT& a, const geo_const_iteratorT& b) { return a.m_ptr - b.m_ptr; }
    friend bool operator==(const geo_const_iteratorT& a, const geo_const_iteratorT& b) { return a.m_ptr == b.m_ptr; }
    friend bool operator!=(const geo_const_iteratorT& a, const geo_const_iteratorT& b) { return a.m_ptr != b.m_ptr; }
    friend bool operator<(const geo_const_iteratorT& a, const geo_const_iteratorT& b) { return a.m_ptr < b.m_ptr; }
    friend bool operator>(const geo_const_iteratorT& a, const geo_const_iteratorT& b) { return a.m_ptr > b.m_ptr; }
    friend bool operator<=(const geo_const_iteratorT& a, const geo_const_iteratorT& b) { return a.m_ptr <= b.m_ptr; }
    friend bool operator>=(const geo_const_iteratorT& a, const geo_const_iteratorT& b) { return a.m_ptr >= b.m_ptr; }

    pointer base() const { return m_ptr; }

private:
    pointer m_ptr;
};

template <class T, class Container, class Policy>
class HeapVectorT {
public:
    using value_type = T;
    using size_type = std::uint64_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = geo_iteratorT<Container>;
    using const_iterator = geo_const_iteratorT<Container>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    // Takes no heap memory.
    HeapVectorT() = default;
    // count default elements: zero numbers and pointers.
    explicit HeapVectorT(size_type count);
    HeapVectorT(const HeapVectorT& other);
    // The source stays a valid, empty container without storage.
    HeapVectorT(HeapVectorT&& other) noexcept;
    ~HeapVectorT();

    HeapVectorT& operator=(const HeapVectorT& other);
    HeapVectorT& operator=(HeapVectorT&& other) noexcept;

    // value and the range may lie inside this container.
    void assign(size_type count, const T& value);
    void assign(const_iterator first, const_iterator last);

    // Checked access: throws std::out_of_range("invalid vector<T> subscript").
    T& at(size_type index);
    const T& at(size_type index) const;

    // Unchecked access; front and back need a non-empty container.
    T& operator[](size_type index) { return data()[index]; }
    const T& operator[](size_type index) const { return data()[index]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size() - 1]; }
    const T& back() const { return data()[size() - 1]; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }

    iterator begin() { return iterator(data()); }
    iterator end() { return iterator(data() + size()); }
    const_iterator begin() const { return const_iterator(data()); }
    const_iterator end() const { return const_iterator(data() + size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }

    bool empty() const { return size() == 0; }
    size_type size() const { return m_data ? header()->size : 0; }
    size_type capacity() const { return m_data ? storedCapacity() : 0; }

    // The bytes of a block with room for capacity elements.
    static constexpr std::size_t blockBytes(size_type capacity)
    {
        return kHeaderBytes + static_cast<std::size_t>(capacity) * sizeof(T);
    }
    // Only with Policy::kLentBlocks: lets the elements and block go, and
    // takes room of blockBytes(capacity) bytes (at least one element,
    // aligned for T), made by the allocator the policy's releaseLentBlock
    // frees, as an empty block of that capacity. Growing past it moves the
    // elements into a block of the container's own, as for any block.
    template <class P = Policy, class = std::enable_if_t<P::kLentBlocks> >
    void takeLentBlock(void* room, size_type capacity)
    {
        freeBlock(m_data);
        m_data = nullptr;
        ::new (room) Header{0, capacity | kLentMark};
        m_data = reinterpret_cast<T*>(static_cast<char*>(room) + kHeaderBytes);
    }

    // Grows the capacity to exactly count when count exceeds it; never shrinks.
    void reserve(size_type count);
    void resize(size_type count);
    // Keeps the capacity.
    void clear();
    // Within the capacity the element is made in place here, in the caller
    // (no storage is allocated or freed, and an addition that fits can
    // never exceed the length limit); growing is the members' work.
    void push_back(const T& value)
    {
        if (m_data && header()->size < storedCapacity()) {
            ::new (static_cast<void*>(m_data + header()->size)) T(value);
            ++header()->size;
            return;
        }
        pushBackGrowing(value);
    }
    // Does nothing on an empty container.
    void pop_back();

    void insert(const_iterator position, const T& value);
    void insert(const_iterator position, const_iterator first, const_iterator last);
    // Inserts the range in the reverse order of the underlying sequence.
    void insert(const_iterator position, const_reverse_iterator first, const_reverse_iterator last);

    iterator erase(const_iterator position);
    iterator erase(const_iterator first, const_iterator last);

protected:
    HeapVectorT(size_type count, const T& value);

private:
    // Stands at the start of the block, kHeaderBytes before the elements
    // (16, which keeps the elements at the allocator's alignment).
    struct Header {
        size_type size;
        size_type capacity;
    };
    static constexpr std::size_t kHeaderBytes = 16;
    static_assert(sizeof(Header) <= kHeaderBytes, "the header fits before the elements");

    Header* header() const
    {
        return reinterpret_cast<Header*>(reinterpret_cast<char*>(m_data) - kHeaderBytes);
    }

    // Marks a lent block's capacity (see kLentBlocks).
    static constexpr size_type kLentMark = size_type(1) << 63;
    // The capacity of the block there is, without the mark.
    size_type storedCapacity() const
    {
        if constexpr (Policy::kLentBlocks)
            return header()->capacity & ~kLentMark;
        else
            return header()->capacity;
    }

    size_type offsetOf(const_iterator position) const;
    // push_back past the capacity (or into no block).
    void pushBackGrowing(const T& value);
    // A block for capacity elements (at least one), none of them made yet.
    static T* allocateBlock(size_type capacity);
    // Destroys the elements of data's block and frees it (a lent one by
    // the policy's releaseLentBlock); null is none.
    static void freeBlock(T* data);
    // The capacity std::vector grows to when added elements do not fit.
    size_type grownCapacity(size_type added, const char* what) const;
    // Moves the elements into a new block of capacity, leaving a gap of
    // gapSize elements at gapAt that fill constructs (fill(T* gap)); the old
    // block is freed. If fill or an element copy throws, nothing changes.
    template <class Fill>
    void regrow(size_type capacity, size_type gapAt, size_type gapSize, Fill fill);
    // Replaces the elements with count new ones that make(T* to) constructs
    // in a new block of exactly count; the old block is freed afterwards, so
    // make may read it. If make throws, nothing changes.
    template <class Make>
    void rebuild(size_type count, Make make);
    // std::vector's assign of n copies of value / of [first, first + n),
    // value and the range lying outside the elements.
    void assignFill(size_type count, const T& value);
    void assignRange(const T* first, size_type count);
    // Inserts [first, first + count), lying outside the elements, at index.
    void insertRange(size_type index, const T* first, size_type count);

    T* m_data = nullptr;
};

} // namespace Geometries
} // namespace Vel
