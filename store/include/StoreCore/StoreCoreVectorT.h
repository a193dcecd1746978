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

#include <Geometries/GeoVectorT.h>
#include <Geometries/HeapVectorT.h>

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

// Sizes beyond max_size throw the std::length_error std::vector throws
// there; assign rebuilds the array at exactly the new length.
struct StoreCoreVectorPolicy {
    static constexpr bool kCheckLength = false;
    static constexpr bool kAssignRangeRebuilds = true;
    static constexpr bool kAssignFillRebuilds = true;
    static constexpr bool kLentBlocks = false;
};

template <class T>
class StoreCoreVectorT
    : public Vel::Geometries::HeapVectorT<T, StoreCoreVectorT<T>, StoreCoreVectorPolicy> {
    using Base = Vel::Geometries::HeapVectorT<T, StoreCoreVectorT<T>, StoreCoreVectorPolicy>;

public:
    StoreCoreVectorT() = default;
    // count default elements: zero numbers and pointers, Invalid values.
    explicit StoreCoreVectorT(typename Base::size_type count) : Base(count) {}
    StoreCoreVectorT(typename Base::size_type count, const T& value) : Base(count, value) {}
};

} // namespace StoreCore

// The closed list of element types compiled into the library. The 64-bit
// instances are the long long ones.
#define VEL_STORECORE_VECTOR_TYPES(X) \
    X(char) X(unsigned char) X(short) X(unsigned short) X(int) X(unsigned int) X(float) X(double) \
    X(long long) X(unsigned long long) \
    X(char*) X(const char*) X(StoreCore::DataStore*) X(StoreCore::Feature*) X(StoreCore::Field*) \
    X(StoreCore::Variant) \
    X(StoreCore::StoreCoreVectorT<int>) X(StoreCore::StoreCoreVectorT<long long>) \
    X(StoreCore::StoreCoreVectorT<unsigned long long>)

#define VEL_STORECORE_VECTOR_EXTERN(T) \
    extern template class Geometries::HeapVectorT<T, StoreCore::StoreCoreVectorT<T>, \
                                                 StoreCore::StoreCoreVectorPolicy>; \
    extern template class StoreCore::StoreCoreVectorT<T>;
VEL_STORECORE_VECTOR_TYPES(VEL_STORECORE_VECTOR_EXTERN)
#undef VEL_STORECORE_VECTOR_EXTERN

} // namespace Vel

#endif
