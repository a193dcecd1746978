/*
 * Compiles the listed vector instantiations into this library and hands a lent block back to
 * TopoEntityPool, so the vector template needs no knowledge of the pool.
 */
#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoEntityPool.h>

namespace Vel {

void Algorithm::AlgorithmVectorPolicy::releaseLentBlock(void* room) noexcept
{
    TopoEntityPool::release(room);
}

// One compiled copy of every listed instantiation lives in this library.
#define VEL_ALGORITHM_VECTOR_INSTANTIATE_ONE(T) \
    template class Geometries::HeapVectorT<T, Algorithm::AlgorithmVectorT<T>, \
                                           Algorithm::AlgorithmVectorPolicy>; \
    template class Algorithm::AlgorithmVectorT<T>;
// Each listed T gets two levels, the vector of T and the vector of such vectors; const char* below
// gets the flat one only.
#define VEL_ALGORITHM_VECTOR_INSTANTIATE(T) \
    VEL_ALGORITHM_VECTOR_INSTANTIATE_ONE(T) \
    VEL_ALGORITHM_VECTOR_INSTANTIATE_ONE(Algorithm::AlgorithmVectorT<T>)
VEL_ALGORITHM_VECTOR_SCALAR_TYPES(VEL_ALGORITHM_VECTOR_INSTANTIATE)
VEL_ALGORITHM_VECTOR_ENTITY_TYPES(VEL_ALGORITHM_VECTOR_INSTANTIATE)
VEL_ALGORITHM_VECTOR_INSTANTIATE_ONE(const char*)
#undef VEL_ALGORITHM_VECTOR_INSTANTIATE
#undef VEL_ALGORITHM_VECTOR_INSTANTIATE_ONE

} // namespace Vel
