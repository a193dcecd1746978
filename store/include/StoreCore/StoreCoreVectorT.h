#ifndef VEL_STORECORE_STORECOREVECTORT_H
#define VEL_STORECORE_STORECOREVECTORT_H

// Sequence container that the StoreCore library exports for passing lists
// across library boundaries: feature ids, features, fields, stores, names and
// values. A container is one pointer to a heap vector that only this library
// allocates and frees; every member that allocates or frees is compiled once
// here for the closed list of element types at the end of this header.
//
// Elements are held by value. Pointer elements are plain values: what they
// point to is never copied or deleted by the container, and whoever filled it
// frees the pointees.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include <Geometries/GeoVectorT.h>
#include <vector>

namespace Vel {
namespace StoreCore {

class DataStore;
class Feature;
class Field;
class Variant;

// The iterators are the Geometries library's pointer iterators, typed by
// the container they walk.
template <class Container>
using storecore_iteratorT = Vel::Geometries::geo_iteratorT<Container>;
template <class Container>
using storecore_const_iteratorT = Vel::Geometries::geo_const_iteratorT<Container>;

template <class T>
class StoreCoreVectorT {
public:
    using value_type = T;
    using size_type = std::uint64_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = storecore_iteratorT<StoreCoreVectorT<T>>;
    using const_iterator = storecore_const_iteratorT<StoreCoreVectorT<T>>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    StoreCoreVectorT();
    // count default elements: zero numbers and pointers, Invalid values.
    explicit StoreCoreVectorT(size_type count);
    StoreCoreVectorT(size_type count, const T& value);
    StoreCoreVectorT(const StoreCoreVectorT& other);
    // The source stays a valid, empty container with its own heap vector.
    StoreCoreVectorT(StoreCoreVectorT&& other);
    ~StoreCoreVectorT();

    StoreCoreVectorT& operator=(const StoreCoreVectorT& other);
    StoreCoreVectorT& operator=(StoreCoreVectorT&& other);

    void assign(const_iterator first, const_iterator last);
    void assign(size_type count, const T& value);

    // Checked: an index at or beyond size throws std::out_of_range.
    T& at(size_type index);
    const T& at(size_type index) const;

    // Unchecked.
    T& operator[](size_type index) { return (*m_vec)[index]; }
    const T& operator[](size_type index) const { return (*m_vec)[index]; }
    T& front() { return m_vec->front(); }
    const T& front() const { return m_vec->front(); }
    // The container must not be empty.
    T& back() { return m_vec->back(); }
    const T& back() const { return m_vec->back(); }
    T* data() { return m_vec->data(); }
    const T* data() const { return m_vec->data(); }

    iterator begin() { return iterator(m_vec->data()); }
    iterator end() { return iterator(m_vec->data() + m_vec->size()); }
    const_iterator begin() const { return const_iterator(m_vec->data()); }
    const_iterator end() const { return const_iterator(m_vec->data() + m_vec->size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }

    size_type size() const { return m_vec->size(); }
    size_type capacity() const { return m_vec->capacity(); }
    bool empty() const { return m_vec->empty(); }

    void resize(size_type count);
    void reserve(size_type count);
    void push_back(const T& value);
    // Nothing on an empty container.
    void pop_back();
    void insert(const_iterator position, const T& value);
    void insert(const_iterator position, const_iterator first, const_iterator last);
    // Inserts the range in reverse order of the underlying sequence.
    void insert(const_iterator position, const_reverse_iterator first, const_reverse_iterator last);
    iterator erase(const_iterator position);
    iterator erase(const_iterator first, const_iterator last);
    // Keeps the capacity.
    void clear();

private:
    std::vector<T>* m_vec;
};

// The closed list of element types compiled into the library. The 64-bit
// instances are the long long ones.
extern template class StoreCoreVectorT<char>;
extern template class StoreCoreVectorT<unsigned char>;
extern template class StoreCoreVectorT<short>;
extern template class StoreCoreVectorT<unsigned short>;
extern template class StoreCoreVectorT<int>;
extern template class StoreCoreVectorT<unsigned int>;
extern template class StoreCoreVectorT<float>;
extern template class StoreCoreVectorT<double>;
extern template class StoreCoreVectorT<long long>;
extern template class StoreCoreVectorT<unsigned long long>;

extern template class StoreCoreVectorT<char*>;
extern template class StoreCoreVectorT<const char*>;
extern template class StoreCoreVectorT<DataStore*>;
extern template class StoreCoreVectorT<Feature*>;
extern template class StoreCoreVectorT<Field*>;

extern template class StoreCoreVectorT<Variant>;

extern template class StoreCoreVectorT<StoreCoreVectorT<int>>;
extern template class StoreCoreVectorT<StoreCoreVectorT<long long>>;
extern template class StoreCoreVectorT<StoreCoreVectorT<unsigned long long>>;

} // namespace StoreCore
} // namespace Vel

#endif
