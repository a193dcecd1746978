#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {

// One compiled copy of every listed instantiation lives in this library.
#define VEL_ALGORITHM_VECTOR_INSTANTIATE(T) \
    template class AlgorithmVectorT<T>; \
    template class AlgorithmVectorT<AlgorithmVectorT<T> >;
VEL_ALGORITHM_VECTOR_SCALAR_TYPES(VEL_ALGORITHM_VECTOR_INSTANTIATE)
VEL_ALGORITHM_VECTOR_ENTITY_TYPES(VEL_ALGORITHM_VECTOR_INSTANTIATE)
template class AlgorithmVectorT<const char*>;
#undef VEL_ALGORITHM_VECTOR_INSTANTIATE

} // namespace Algorithm
} // namespace Vel
