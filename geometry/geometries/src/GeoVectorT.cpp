// Members of GeoVectorT that allocate, grow, shrink or free storage, compiled
// here once for the closed list of element types.

#include <Geometries/GeoVectorT.h>

#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <Geometries/Envelope.h>
#include <Geometries/EnvelopeZ.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>
#include <Geometries/PointID.h>
#include <Geometries/PointZ.h>

namespace Vel {
namespace Geometries {

namespace {

[[noreturn]] void throwTooLong() { throw std::length_error("vector<T> too long"); }

template <class T>
void checkLength(const std::vector<T>& v, std::uint64_t wanted)
{
    if (wanted > v.max_size())
        throwTooLong();
}

template <class T>
void checkGrowth(const std::vector<T>& v, std::uint64_t added)
{
    if (added > v.max_size() - v.size())
        throwTooLong();
}

// Whether [first, last) lies in v's storage. std::less gives a total order
// on pointers into unrelated arrays.
template <class T>
bool rangeIsInside(const std::vector<T>& v, const T* first, const T* last)
{
    if (first == last)
        return false;
    const std::less<const T*> less;
    return !less(first, v.data()) && less(first, v.data() + v.size());
}

template <class T, class It>
void insertRange(std::vector<T>& v, std::int64_t index, It first, It last, bool aliased)
{
    if (aliased) {
        // Inserting moves the elements the range refers to: copy it first.
        std::vector<T> copy(first, last);
        checkGrowth(v, copy.size());
        v.insert(v.begin() + index, copy.begin(), copy.end());
        return;
    }
    checkGrowth(v, static_cast<std::uint64_t>(std::distance(first, last)));
    v.insert(v.begin() + index, first, last);
}

} // namespace

template <class T>
GeoVectorT<T>::GeoVectorT() : m_vec(new std::vector<T>())
{
}

template <class T>
GeoVectorT<T>::GeoVectorT(size_type n) : m_vec(new std::vector<T>())
{
    checkLength(*m_vec, n);
    m_vec->resize(n);
}

template <class T>
GeoVectorT<T>::GeoVectorT(const GeoVectorT& other) : m_vec(new std::vector<T>(*other.m_vec))
{
}

template <class T>
GeoVectorT<T>::GeoVectorT(GeoVectorT&& other) : m_vec(new std::vector<T>())
{
    // The other handle keeps its own array object, now empty.
    m_vec->swap(*other.m_vec);
}

template <class T>
GeoVectorT<T>::~GeoVectorT()
{
    delete m_vec;
}

template <class T>
GeoVectorT<T>& GeoVectorT<T>::operator=(const GeoVectorT& other)
{
    if (this != &other)
        *m_vec = *other.m_vec;
    return *this;
}

template <class T>
GeoVectorT<T>& GeoVectorT<T>::operator=(GeoVectorT&& other)
{
    if (this == &other || m_vec == other.m_vec)
        return *this;
    std::vector<T> released;
    released.swap(*m_vec);
    m_vec->swap(*other.m_vec);
    return *this;
}

template <class T>
void GeoVectorT<T>::assign(size_type n, const T& value)
{
    checkLength(*m_vec, n);
    m_vec->assign(n, value);
}

template <class T>
void GeoVectorT<T>::assign(const_iterator first, const_iterator last)
{
    if (rangeIsInside(*m_vec, first.base(), last.base())) {
        std::vector<T> copy(first.base(), last.base());
        m_vec->swap(copy);
        return;
    }
    checkLength(*m_vec, static_cast<std::uint64_t>(last - first));
    m_vec->assign(first.base(), last.base());
}

template <class T>
T& GeoVectorT<T>::at(size_type i)
{
    if (i >= m_vec->size())
        throw std::out_of_range("invalid vector<T> subscript");
    return (*m_vec)[i];
}

template <class T>
const T& GeoVectorT<T>::at(size_type i) const
{
    if (i >= m_vec->size())
        throw std::out_of_range("invalid vector<T> subscript");
    return (*m_vec)[i];
}

template <class T>
void GeoVectorT<T>::reserve(size_type n)
{
    if (n <= m_vec->capacity())
        return;
    checkLength(*m_vec, n);
    m_vec->reserve(n);
}

template <class T>
void GeoVectorT<T>::resize(size_type n)
{
    checkLength(*m_vec, n);
    m_vec->resize(n);
}

template <class T>
void GeoVectorT<T>::clear()
{
    m_vec->clear();
}

template <class T>
void GeoVectorT<T>::push_back(const T& value)
{
    checkGrowth(*m_vec, 1);
    m_vec->push_back(value);
}

template <class T>
void GeoVectorT<T>::pop_back()
{
    if (!m_vec->empty())
        m_vec->pop_back();
}

template <class T>
void GeoVectorT<T>::insert(const_iterator pos, const T& value)
{
    checkGrowth(*m_vec, 1);
    const auto index = pos.base() - m_vec->data();
    m_vec->insert(m_vec->begin() + index, value);
}

template <class T>
void GeoVectorT<T>::insert(const_iterator pos, const_iterator first, const_iterator last)
{
    const auto index = pos.base() - m_vec->data();
    insertRange(*m_vec, index, first.base(), last.base(), rangeIsInside(*m_vec, first.base(), last.base()));
}

template <class T>
void GeoVectorT<T>::insert(const_iterator pos, const_reverse_iterator rfirst, const_reverse_iterator rlast)
{
    const auto index = pos.base() - m_vec->data();
    // rlast.base() .. rfirst.base() is the underlying forward range.
    const bool aliased = rangeIsInside(*m_vec, rlast.base().base(), rfirst.base().base());
    insertRange(*m_vec, index, rfirst, rlast, aliased);
}

template <class T>
typename GeoVectorT<T>::iterator GeoVectorT<T>::erase(const_iterator pos)
{
    const auto index = pos.base() - m_vec->data();
    m_vec->erase(m_vec->begin() + index);
    return iterator(m_vec->data() + index);
}

template <class T>
typename GeoVectorT<T>::iterator GeoVectorT<T>::erase(const_iterator first, const_iterator last)
{
    const auto index = first.base() - m_vec->data();
    if (first != last) {
        const auto count = last.base() - first.base();
        m_vec->erase(m_vec->begin() + index, m_vec->begin() + index + count);
    }
    return iterator(m_vec->data() + index);
}

template class GeoVectorT<char>;
template class GeoVectorT<unsigned char>;
template class GeoVectorT<int>;
template class GeoVectorT<long>;
template class GeoVectorT<float>;
template class GeoVectorT<double>;
template class GeoVectorT<long long>;
template class GeoVectorT<unsigned long long>;

template class GeoVectorT<void*>;
template class GeoVectorT<const char*>;

template class GeoVectorT<Geometry*>;
template class GeoVectorT<Point*>;
template class GeoVectorT<PointZ*>;
template class GeoVectorT<PointID*>;
template class GeoVectorT<LineString*>;
template class GeoVectorT<LineStringZ*>;
template class GeoVectorT<LinearRing*>;
template class GeoVectorT<LinearRingZ*>;
template class GeoVectorT<Polygon*>;
template class GeoVectorT<PolygonZ*>;
template class GeoVectorT<Envelope*>;
template class GeoVectorT<EnvelopeZ*>;
template class GeoVectorT<LineSegment*>;

template class GeoVectorT<const Geometry*>;
template class GeoVectorT<const Point*>;
template class GeoVectorT<const PointZ*>;
template class GeoVectorT<const PointID*>;
template class GeoVectorT<const LineString*>;
template class GeoVectorT<const LineStringZ*>;
template class GeoVectorT<const LinearRing*>;
template class GeoVectorT<const LinearRingZ*>;
template class GeoVectorT<const Polygon*>;
template class GeoVectorT<const PolygonZ*>;

template class GeoVectorT<Point>;
template class GeoVectorT<PointZ>;
template class GeoVectorT<PointID>;
template class GeoVectorT<Envelope>;
template class GeoVectorT<EnvelopeZ>;
template class GeoVectorT<LineSegment>;

template class GeoVectorT<GeoVectorT<char>>;
template class GeoVectorT<GeoVectorT<unsigned char>>;
template class GeoVectorT<GeoVectorT<int>>;
template class GeoVectorT<GeoVectorT<long>>;
template class GeoVectorT<GeoVectorT<float>>;
template class GeoVectorT<GeoVectorT<double>>;
template class GeoVectorT<GeoVectorT<long long>>;
template class GeoVectorT<GeoVectorT<unsigned long long>>;
template class GeoVectorT<GeoVectorT<void*>>;
template class GeoVectorT<GeoVectorT<Geometry*>>;
template class GeoVectorT<GeoVectorT<const Geometry*>>;

} // namespace Geometries
} // namespace Vel
