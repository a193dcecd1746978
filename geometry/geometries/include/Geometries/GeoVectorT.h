#ifndef VEL_GEOMETRIES_GEOVECTORT_H
#define VEL_GEOMETRIES_GEOVECTORT_H

// Growable array exported by the Geometries library.
//
// A GeoVectorT is a handle to one heap array object that only this library
// allocates and frees: every member that allocates, grows, shrinks or frees
// storage is compiled once inside the library for the closed list of element
// types declared at the end of this header. The read-only accessors are
// defined here so that hot loops over vertices stay inlined.
//
// Elements of class type are owned (copied in, destroyed on removal);
// elements of pointer type are plain values: what they point to is never
// created, copied or deleted by the container.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Vel {
namespace Geometries {

class Geometry;
class Point;
class PointZ;
class PointID;
class LineString;
class LineStringZ;
class LinearRing;
class LinearRingZ;
class Polygon;
class PolygonZ;
class Envelope;
class EnvelopeZ;
class LineSegment;

template <class Container> class geo_const_iteratorT;

// Random-access iterator over a GeoVectorT; one element pointer.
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

// Read-only random-access iterator over a GeoVectorT; one element pointer.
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

template <class T>
class GeoVectorT {
public:
    using value_type = T;
    using size_type = std::uint64_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = geo_iteratorT<GeoVectorT<T>>;
    using const_iterator = geo_const_iteratorT<GeoVectorT<T>>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    GeoVectorT();
    explicit GeoVectorT(size_type n);
    GeoVectorT(const GeoVectorT& other);
    GeoVectorT(GeoVectorT&& other);
    ~GeoVectorT();

    GeoVectorT& operator=(const GeoVectorT& other);
    GeoVectorT& operator=(GeoVectorT&& other);

    void assign(size_type n, const T& value);
    void assign(const_iterator first, const_iterator last);

    // Checked access: throws std::out_of_range("invalid vector<T> subscript").
    T& at(size_type i);
    const T& at(size_type i) const;

    // Unchecked access.
    T& operator[](size_type i) { return (*m_vec)[i]; }
    const T& operator[](size_type i) const { return (*m_vec)[i]; }
    T& front() { return m_vec->front(); }
    const T& front() const { return m_vec->front(); }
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

    bool empty() const { return m_vec->empty(); }
    size_type size() const { return m_vec->size(); }
    size_type capacity() const { return m_vec->capacity(); }

    // Grows the capacity to exactly n when n exceeds it; never shrinks.
    void reserve(size_type n);
    void resize(size_type n);
    void clear();
    void push_back(const T& value);
    void pop_back();

    void insert(const_iterator pos, const T& value);
    void insert(const_iterator pos, const_iterator first, const_iterator last);
    // Inserts the range in the reverse order of the underlying sequence.
    void insert(const_iterator pos, const_reverse_iterator rfirst, const_reverse_iterator rlast);

    iterator erase(const_iterator pos);
    iterator erase(const_iterator first, const_iterator last);

private:
    std::vector<T>* m_vec;
};

// The closed list of element types compiled into the library. int64_t is
// long on this platform: the `long` instance stays on long and the 64-bit
// instances are the long long ones.
extern template class GeoVectorT<char>;
extern template class GeoVectorT<unsigned char>;
extern template class GeoVectorT<int>;
extern template class GeoVectorT<long>;
extern template class GeoVectorT<float>;
extern template class GeoVectorT<double>;
extern template class GeoVectorT<long long>;
extern template class GeoVectorT<unsigned long long>;

extern template class GeoVectorT<void*>;
extern template class GeoVectorT<const char*>;

extern template class GeoVectorT<Geometry*>;
extern template class GeoVectorT<Point*>;
extern template class GeoVectorT<PointZ*>;
extern template class GeoVectorT<PointID*>;
extern template class GeoVectorT<LineString*>;
extern template class GeoVectorT<LineStringZ*>;
extern template class GeoVectorT<LinearRing*>;
extern template class GeoVectorT<LinearRingZ*>;
extern template class GeoVectorT<Polygon*>;
extern template class GeoVectorT<PolygonZ*>;
extern template class GeoVectorT<Envelope*>;
extern template class GeoVectorT<EnvelopeZ*>;
extern template class GeoVectorT<LineSegment*>;

extern template class GeoVectorT<const Geometry*>;
extern template class GeoVectorT<const Point*>;
extern template class GeoVectorT<const PointZ*>;
extern template class GeoVectorT<const PointID*>;
extern template class GeoVectorT<const LineString*>;
extern template class GeoVectorT<const LineStringZ*>;
extern template class GeoVectorT<const LinearRing*>;
extern template class GeoVectorT<const LinearRingZ*>;
extern template class GeoVectorT<const Polygon*>;
extern template class GeoVectorT<const PolygonZ*>;

extern template class GeoVectorT<Point>;
extern template class GeoVectorT<PointZ>;
extern template class GeoVectorT<PointID>;
extern template class GeoVectorT<Envelope>;
extern template class GeoVectorT<EnvelopeZ>;
extern template class GeoVectorT<LineSegment>;

extern template class GeoVectorT<GeoVectorT<char>>;
extern template class GeoVectorT<GeoVectorT<unsigned char>>;
extern template class GeoVectorT<GeoVectorT<int>>;
extern template class GeoVectorT<GeoVectorT<long>>;
extern template class GeoVectorT<GeoVectorT<float>>;
extern template class GeoVectorT<GeoVectorT<double>>;
extern template class GeoVectorT<GeoVectorT<long long>>;
extern template class GeoVectorT<GeoVectorT<unsigned long long>>;
extern template class GeoVectorT<GeoVectorT<void*>>;
extern template class GeoVectorT<GeoVectorT<Geometry*>>;
extern template class GeoVectorT<GeoVectorT<const Geometry*>>;

} // namespace Geometries
} // namespace Vel

#endif
