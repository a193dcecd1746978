#pragma once

// Sequence container that the Network library exports for passing node
// lists and centrality values across library boundaries. A container is one
// pointer to a heap vector that only this library allocates and frees; the
// members that allocate or free are compiled once here for the closed list
// of element types at the end of this header.
//
// Elements are held by value. Pointer elements are plain values: what they
// point to is never copied or deleted by the container.

#include <Geometries/GeoVectorT.h>
#include <Geometries/HeapVectorT.h>

namespace Vel {
namespace Network {

class NetArc;
class NetNode;

// The iterators are the Geometries library's pointer iterators, typed by
// the container they walk.
template <class Container>
using network_iteratorT = Vel::Geometries::geo_iteratorT<Container>;
template <class Container>
using network_const_iteratorT = Vel::Geometries::geo_const_iteratorT<Container>;

// Sizes beyond max_size throw std::length_error("vector<T> too long") and
// leave the container as it was; assign rebuilds the array at exactly the
// new length.
struct NetworkVectorPolicy {
    static constexpr bool kCheckLength = true;
    static constexpr bool kAssignRangeRebuilds = true;
    static constexpr bool kAssignFillRebuilds = true;
    static constexpr bool kLentBlocks = false;
};

template <class T>
class NetworkVectorT : public Vel::Geometries::HeapVectorT<T, NetworkVectorT<T>, NetworkVectorPolicy> {
    using Base = Vel::Geometries::HeapVectorT<T, NetworkVectorT<T>, NetworkVectorPolicy>;

public:
    NetworkVectorT() = default;
    explicit NetworkVectorT(typename Base::size_type count) : Base(count) {}
    NetworkVectorT(typename Base::size_type count, const T& value) : Base(count, value) {}
};

} // namespace Network

// The closed list of element types compiled into the library.
#define VEL_NETWORK_VECTOR_TYPES(X) X(double) X(Network::NetNode*) X(Network::NetArc*)

#define VEL_NETWORK_VECTOR_EXTERN(T) \
    extern template class Geometries::HeapVectorT<T, Network::NetworkVectorT<T>, Network::NetworkVectorPolicy>; \
    extern template class Network::NetworkVectorT<T>;
VEL_NETWORK_VECTOR_TYPES(VEL_NETWORK_VECTOR_EXTERN)
#undef VEL_NETWORK_VECTOR_EXTERN

} // namespace Vel
