#pragma once

// Growable array handle exported by the Algorithm library. The object holds
// one pointer to a heap block with the size, the capacity and the elements,
// so its size and layout are the same in every library that uses it; an
// empty container without capacity holds none and takes no heap memory (see
// HeapVectorT). Pointer elements are plain
// values: the container never deletes what they point to. Nested containers
// are copied deeply.

#include <Geometries/GeoVectorT.h>
#include <Geometries/HeapVectorT.h>
// The members stay visible so that a library may hold an element type of its
// own; the element types listed below are compiled once inside libAlgorithm
// and every user links to those.
#include <Geometries/HeapVectorTMembers.h>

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

// Sizes beyond max_size throw std::length_error("vector<T> too long") and
// leave the container as it was; assign(first, last) rebuilds the array at
// exactly the range's length, assign(count, value) reuses the capacity.
// A container may take a block lent by a topology's entity pool (the spoke
// list of a node the topology makes with its spokes known).
struct AlgorithmVectorPolicy {
    static constexpr bool kCheckLength = true;
    static constexpr bool kAssignRangeRebuilds = true;
    static constexpr bool kAssignFillRebuilds = false;
    static constexpr bool kLentBlocks = true;
    // Frees room from TopoEntityPool::allocate (TopoEntityPool::release).
    static void releaseLentBlock(void* room) noexcept;
};

template <class T>
class AlgorithmVectorT
    : public Vel::Geometries::HeapVectorT<T, AlgorithmVectorT<T>, AlgorithmVectorPolicy> {
public:
    using Vel::Geometries::HeapVectorT<T, AlgorithmVectorT<T>, AlgorithmVectorPolicy>::HeapVectorT;
};

} // namespace Algorithm

// The element types compiled into the library. Named from namespace Vel,
// which encloses both the Geometries base and the Algorithm container.
#define VEL_ALGORITHM_VECTOR_SCALAR_TYPES(X) \
    X(char) X(unsigned char) X(int) X(long) X(long long) X(unsigned long long) \
    X(float) X(double) X(void*)
#define VEL_ALGORITHM_VECTOR_ENTITY_TYPES(X) \
    X(Algorithm::TopoNode*) X(Algorithm::TopoArc*) X(Algorithm::TopoPolygon*) \
    X(Algorithm::NetPolygon*) X(Algorithm::IslandPolygon*) X(Algorithm::SimpleTopoNode*) \
    X(const Algorithm::TopoNode*) X(const Algorithm::TopoArc*) X(const Algorithm::TopoPolygon*) \
    X(const Algorithm::NetPolygon*) X(const Algorithm::IslandPolygon*) \
    X(const Algorithm::SimpleTopoNode*) X(Algorithm::TriTopoNode*) X(Algorithm::TriTopoArc*) \
    X(Algorithm::TriTopoPolygon*)

#define VEL_ALGORITHM_VECTOR_EXTERN_ONE(T) \
    extern template class Geometries::HeapVectorT<T, Algorithm::AlgorithmVectorT<T>, \
                                                  Algorithm::AlgorithmVectorPolicy>; \
    extern template class Algorithm::AlgorithmVectorT<T>;
#define VEL_ALGORITHM_VECTOR_EXTERN(T) \
    VEL_ALGORITHM_VECTOR_EXTERN_ONE(T) \
    VEL_ALGORITHM_VECTOR_EXTERN_ONE(Algorithm::AlgorithmVectorT<T>)
VEL_ALGORITHM_VECTOR_SCALAR_TYPES(VEL_ALGORITHM_VECTOR_EXTERN)
VEL_ALGORITHM_VECTOR_ENTITY_TYPES(VEL_ALGORITHM_VECTOR_EXTERN)
VEL_ALGORITHM_VECTOR_EXTERN_ONE(const char*)
#undef VEL_ALGORITHM_VECTOR_EXTERN
#undef VEL_ALGORITHM_VECTOR_EXTERN_ONE

} // namespace Vel
