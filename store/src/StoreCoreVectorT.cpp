// Members of StoreCoreVectorT that allocate, grow, shrink or free storage,
// compiled here once for the closed list of element types.

#include <StoreCore/StoreCoreVectorT.h>

#include <StoreCore/Variant.h>

#include <functional>
#include <stdexcept>
#include <utility>

namespace Vel {
namespace StoreCore {

namespace {

// Whether [first, last) lies in v's storage: inserting or assigning such a
// range moves the elements it refers to, so it is copied first.
template <class T>
bool rangeIsInside(const std::vector<T>& v, const T* first, const T* last) {
    if (first == last)
        return false;
    const std::less<const T*> less;
    return !less(first, v.data()) && less(first, v.data() + v.size());
}

template <class T>
void checkIndex(const std::vector<T>& v, std::uint64_t index) {
    if (index >= v.size())
        throw std::out_of_range("invalid vector<T> subscript");
}

} // namespace

template <class T>
StoreCoreVectorT<T>::StoreCoreVectorT() : m_vec(new std::vector<T>()) {}

template <class T>
StoreCoreVectorT<T>::StoreCoreVectorT(size_type count) : m_vec(new std::vector<T>(count)) {}

template <class T>
StoreCoreVectorT<T>::StoreCoreVectorT(size_type count, const T& value)
    : m_vec(new std::vector<T>(count, value)) {}

template <class T>
StoreCoreVectorT<T>::StoreCoreVectorT(const StoreCoreVectorT& other)
    : m_vec(new std::vector<T>(*other.m_vec)) {}

template <class T>
StoreCoreVectorT<T>::StoreCoreVectorT(StoreCoreVectorT&& other) : m_vec(new std::vector<T>()) {
    m_vec->swap(*other.m_vec);
}

template <class T>
StoreCoreVectorT<T>::~StoreCoreVectorT() {
    delete m_vec;
}

template <class T>
StoreCoreVectorT<T>& StoreCoreVectorT<T>::operator=(const StoreCoreVectorT& other) {
    if (this != &other)
        *m_vec = *other.m_vec;
    return *this;
}

template <class T>
StoreCoreVectorT<T>& StoreCoreVectorT<T>::operator=(StoreCoreVectorT&& other) {
    if (this != &other) {
        std::vector<T> released;
        released.swap(*m_vec);
        m_vec->swap(*other.m_vec);
    }
    return *this;
}

template <class T>
void StoreCoreVectorT<T>::assign(const_iterator first, const_iterator last) {
    std::vector<T> copy(first.base(), last.base());
    m_vec->swap(copy);
}

template <class T>
void StoreCoreVectorT<T>::assign(size_type count, const T& value) {
    std::vector<T> copy(count, value); // value may be one of our own elements
    m_vec->swap(copy);
}

template <class T>
T& StoreCoreVectorT<T>::at(size_type index) {
    checkIndex(*m_vec, index);
    return (*m_vec)[index];
}

template <class T>
const T& StoreCoreVectorT<T>::at(size_type index) const {
    checkIndex(*m_vec, index);
    return (*m_vec)[index];
}

template <class T>
void StoreCoreVectorT<T>::resize(size_type count) {
    m_vec->resize(count);
}

template <class T>
void StoreCoreVectorT<T>::reserve(size_type count) {
    m_vec->reserve(count);
}

template <class T>
void StoreCoreVectorT<T>::push_back(const T& value) {
    m_vec->push_back(value);
}

template <class T>
void StoreCoreVectorT<T>::pop_back() {
    if (!m_vec->empty())
        m_vec->pop_back();
}

template <class T>
void StoreCoreVectorT<T>::insert(const_iterator position, const T& value) {
    m_vec->insert(m_vec->begin() + (position.base() - m_vec->data()), value);
}

template <class T>
void StoreCoreVectorT<T>::insert(const_iterator position, const_iterator first, const_iterator last) {
    const auto index = position.base() - m_vec->data();
    if (rangeIsInside(*m_vec, first.base(), last.base())) {
        std::vector<T> copy(first.base(), last.base());
        m_vec->insert(m_vec->begin() + index, copy.begin(), copy.end());
    } else {
        m_vec->insert(m_vec->begin() + index, first.base(), last.base());
    }
}

template <class T>
void StoreCoreVectorT<T>::insert(const_iterator position, const_reverse_iterator first,
                                 const_reverse_iterator last) {
    const auto index = position.base() - m_vec->data();
    std::vector<T> copy(first, last);
    m_vec->insert(m_vec->begin() + index, copy.begin(), copy.end());
}

template <class T>
typename StoreCoreVectorT<T>::iterator StoreCoreVectorT<T>::erase(const_iterator position) {
    const auto index = position.base() - m_vec->data();
    m_vec->erase(m_vec->begin() + index);
    return iterator(m_vec->data() + index);
}

template <class T>
typename StoreCoreVectorT<T>::iterator StoreCoreVectorT<T>::erase(const_iterator first,
                                                                  const_iterator last) {
    const auto index = first.base() - m_vec->data();
    m_vec->erase(m_vec->begin() + index, m_vec->begin() + (last.base() - m_vec->data()));
    return iterator(m_vec->data() + index);
}

template <class T>
void StoreCoreVectorT<T>::clear() {
    m_vec->clear();
}

template class StoreCoreVectorT<char>;
template class StoreCoreVectorT<unsigned char>;
template class StoreCoreVectorT<short>;
template class StoreCoreVectorT<unsigned short>;
template class StoreCoreVectorT<int>;
template class StoreCoreVectorT<unsigned int>;
template class StoreCoreVectorT<float>;
template class StoreCoreVectorT<double>;
template class StoreCoreVectorT<long long>;
template class StoreCoreVectorT<unsigned long long>;

template class StoreCoreVectorT<char*>;
template class StoreCoreVectorT<const char*>;
template class StoreCoreVectorT<DataStore*>;
template class StoreCoreVectorT<Feature*>;
template class StoreCoreVectorT<Field*>;

template class StoreCoreVectorT<Variant>;

template class StoreCoreVectorT<StoreCoreVectorT<int>>;
template class StoreCoreVectorT<StoreCoreVectorT<long long>>;
template class StoreCoreVectorT<StoreCoreVectorT<unsigned long long>>;

} // namespace StoreCore
} // namespace Vel
