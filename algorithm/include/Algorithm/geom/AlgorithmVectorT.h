#pragma once

// Growable array handle exported by the Algorithm library. The object holds
// one pointer to a std::vector on the heap, so its size and layout are the
// same in every library that uses it, and it is never without that vector
// (a moved-from container keeps its own, empty). Pointer elements are plain
// values: the container never deletes what they point to. Nested containers
// are copied deeply.

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Algorithm {

class TopoNode;
class TopoArc;
class TopoPolygon;
class NetPolygon;
class IslandPolygon;
class SimpleTopoNode;
class TriTopoNode;
class TriTopoArc;
class TriTopoPolygon;

// The iterators are the Geometries library's pointer iterators, typed by
// the container they walk.
template <class Container>
using algorithm_iteratorT = Vel::Geometries::geo_iteratorT<Container>;
template <class Container>
using algorithm_const_iteratorT = Vel::Geometries::geo_const_iteratorT<Container>;

template <class T>
class AlgorithmVectorT {
public:
    typedef T value_type;
    typedef std::size_t size_type;
    typedef std::ptrdiff_t difference_type;
    typedef T& reference;
    typedef const T& const_reference;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef algorithm_iteratorT<AlgorithmVectorT<T> > iterator;
    typedef algorithm_const_iteratorT<AlgorithmVectorT<T> > const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

    AlgorithmVectorT();
    explicit AlgorithmVectorT(size_type count);
    AlgorithmVectorT(const AlgorithmVectorT& other);
    AlgorithmVectorT(AlgorithmVectorT&& other);
    ~AlgorithmVectorT();

    AlgorithmVectorT& operator=(const AlgorithmVectorT& other);
    AlgorithmVectorT& operator=(AlgorithmVectorT&& other);

    void assign(size_type count, const T& value);
    void assign(const_iterator first, const_iterator last);

    // Checked access: throws std::out_of_range("invalid vector<T> subscript").
    reference at(size_type index);
    const_reference at(size_type index) const;

    reference operator[](size_type index) { return (*m_vector)[index]; }
    const_reference operator[](size_type index) const { return (*m_vector)[index]; }
    reference front() { return m_vector->front(); }
    const_reference front() const { return m_vector->front(); }
    reference back() { return m_vector->back(); }
    const_reference back() const { return m_vector->back(); }
    pointer data() { return m_vector->data(); }
    const_pointer data() const { return m_vector->data(); }

    iterator begin() { return iterator(data()); }
    iterator end() { return iterator(endPointer()); }
    const_iterator begin() const { return const_iterator(data()); }
    const_iterator end() const { return const_iterator(endPointer()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }

    bool empty() const { return m_vector->empty(); }
    size_type size() const { return m_vector->size(); }
    size_type capacity() const { return m_vector->capacity(); }

    // Growing past the largest size throws std::length_error("vector<T> too long").
    void reserve(size_type count);
    void resize(size_type count);
    void clear();
    void push_back(const T& value);
    // Does nothing on an empty container.
    void pop_back();
    void insert(const_iterator position, const T& value);
    void insert(const_iterator position, const_iterator first, const_iterator last);
    void insert(const_iterator position, const_reverse_iterator first, const_reverse_iterator last);
    iterator erase(const_iterator position);
    iterator erase(const_iterator first, const_iterator last);

private:
    pointer endPointer() { return m_vector->empty() ? data() : data() + m_vector->size(); }
    const_pointer endPointer() const { return m_vector->empty() ? data() : data() + m_vector->size(); }
    size_type offsetOf(const_iterator position) const;
    void checkGrowth(size_type added) const;
    void checkGrowthTo(size_type count) const;

    std::vector<T>* m_vector;
};

// ---------------------------------------------------------------------------
// Members. They are visible here so that a library may hold an element type
// of its own; the element types listed below are compiled once inside
// libAlgorithm and every user links to those.

template <class T>
AlgorithmVectorT<T>::AlgorithmVectorT() : m_vector(new std::vector<T>()) {}

template <class T>
AlgorithmVectorT<T>::AlgorithmVectorT(size_type count) : m_vector(nullptr)
{
    checkGrowthTo(count);
    m_vector = new std::vector<T>(count);
}

template <class T>
AlgorithmVectorT<T>::AlgorithmVectorT(const AlgorithmVectorT& other)
    : m_vector(new std::vector<T>(*other.m_vector)) {}

template <class T>
AlgorithmVectorT<T>::AlgorithmVectorT(AlgorithmVectorT&& other)
    : m_vector(new std::vector<T>())
{
    m_vector->swap(*other.m_vector);
}

template <class T>
AlgorithmVectorT<T>::~AlgorithmVectorT()
{
    delete m_vector;
}

template <class T>
AlgorithmVectorT<T>& AlgorithmVectorT<T>::operator=(const AlgorithmVectorT& other)
{
    if (this != &other)
        *m_vector = *other.m_vector;
    return *this;
}

template <class T>
AlgorithmVectorT<T>& AlgorithmVectorT<T>::operator=(AlgorithmVectorT&& other)
{
    if (this != &other) {
        m_vector->clear();
        std::vector<T>().swap(*m_vector);
        m_vector->swap(*other.m_vector);
    }
    return *this;
}

template <class T>
void AlgorithmVectorT<T>::assign(size_type count, const T& value)
{
    checkGrowthTo(count);
    m_vector->assign(count, value);
}

template <class T>
void AlgorithmVectorT<T>::assign(const_iterator first, const_iterator last)
{
    // Copy first: the range may lie inside this container.
    std::vector<T> copy(first.base(), last.base());
    m_vector->swap(copy);
}

template <class T>
typename AlgorithmVectorT<T>::reference AlgorithmVectorT<T>::at(size_type index)
{
    if (index >= m_vector->size())
        throw std::out_of_range("invalid vector<T> subscript");
    return (*m_vector)[index];
}

template <class T>
typename AlgorithmVectorT<T>::const_reference AlgorithmVectorT<T>::at(size_type index) const
{
    if (index >= m_vector->size())
        throw std::out_of_range("invalid vector<T> subscript");
    return (*m_vector)[index];
}

template <class T>
void AlgorithmVectorT<T>::reserve(size_type count)
{
    checkGrowthTo(count);
    m_vector->reserve(count);
}

template <class T>
void AlgorithmVectorT<T>::resize(size_type count)
{
    checkGrowthTo(count);
    m_vector->resize(count);
}

template <class T>
void AlgorithmVectorT<T>::clear()
{
    m_vector->clear();
}

template <class T>
void AlgorithmVectorT<T>::push_back(const T& value)
{
    checkGrowth(1);
    m_vector->push_back(value);
}

template <class T>
void AlgorithmVectorT<T>::pop_back()
{
    if (!m_vector->empty())
        m_vector->pop_back();
}

template <class T>
void AlgorithmVectorT<T>::insert(const_iterator position, const T& value)
{
    checkGrowth(1);
    m_vector->insert(m_vector->begin() + offsetOf(position), value);
}

template <class T>
void AlgorithmVectorT<T>::insert(const_iterator position, const_iterator first, const_iterator last)
{
    const size_type at = offsetOf(position);
    // Copy first: the range may lie inside this container.
    std::vector<T> items(first.base(), last.base());
    checkGrowth(items.size());
    m_vector->insert(m_vector->begin() + at, items.begin(), items.end());
}

template <class T>
void AlgorithmVectorT<T>::insert(const_iterator position, const_reverse_iterator first,
                                 const_reverse_iterator last)
{
    const size_type at = offsetOf(position);
    std::vector<T> items(first, last);
    checkGrowth(items.size());
    m_vector->insert(m_vector->begin() + at, items.begin(), items.end());
}

template <class T>
typename AlgorithmVectorT<T>::iterator AlgorithmVectorT<T>::erase(const_iterator position)
{
    const size_type at = offsetOf(position);
    m_vector->erase(m_vector->begin() + at);
    return iterator(data() + at);
}

template <class T>
typename AlgorithmVectorT<T>::iterator AlgorithmVectorT<T>::erase(const_iterator first, const_iterator last)
{
    const size_type from = offsetOf(first);
    const size_type to = offsetOf(last);
    if (from == to)
        return iterator(data() + from);
    m_vector->erase(m_vector->begin() + from, m_vector->begin() + to);
    return iterator(data() + from);
}

template <class T>
typename AlgorithmVectorT<T>::size_type AlgorithmVectorT<T>::offsetOf(const_iterator position) const
{
    if (m_vector->empty())
        return 0;
    return static_cast<size_type>(position.base() - m_vector->data());
}

template <class T>
void AlgorithmVectorT<T>::checkGrowth(size_type added) const
{
    if (added > m_vector->max_size() - m_vector->size())
        throw std::length_error("vector<T> too long");
}

template <class T>
void AlgorithmVectorT<T>::checkGrowthTo(size_type count) const
{
    std::vector<T> probe;
    if (count > probe.max_size())
        throw std::length_error("vector<T> too long");
}

// The element types compiled into the library.
#define VEL_ALGORITHM_VECTOR_SCALAR_TYPES(X) \
    X(char) X(unsigned char) X(int) X(long) X(long long) X(unsigned long long) \
    X(float) X(double) X(void*)
#define VEL_ALGORITHM_VECTOR_ENTITY_TYPES(X) \
    X(TopoNode*) X(TopoArc*) X(TopoPolygon*) X(NetPolygon*) X(IslandPolygon*) \
    X(SimpleTopoNode*) X(const TopoNode*) X(const TopoArc*) X(const TopoPolygon*) \
    X(const NetPolygon*) X(const IslandPolygon*) X(const SimpleTopoNode*) \
    X(TriTopoNode*) X(TriTopoArc*) X(TriTopoPolygon*)

#define VEL_ALGORITHM_VECTOR_EXTERN(T) \
    extern template class AlgorithmVectorT<T>; \
    extern template class AlgorithmVectorT<AlgorithmVectorT<T> >;
VEL_ALGORITHM_VECTOR_SCALAR_TYPES(VEL_ALGORITHM_VECTOR_EXTERN)
VEL_ALGORITHM_VECTOR_ENTITY_TYPES(VEL_ALGORITHM_VECTOR_EXTERN)
extern template class AlgorithmVectorT<const char*>;
#undef VEL_ALGORITHM_VECTOR_EXTERN

} // namespace Algorithm
} // namespace Vel
