// Members of StoreCoreVectorT that allocate, grow, shrink or free storage,
// compiled here once for the closed list of element types.

#include <StoreCore/StoreCoreVectorT.h>

#include <StoreCore/Variant.h>

#include <Geometries/HeapVectorTMembers.h>

namespace Vel {

#define VEL_STORECORE_VECTOR_INSTANTIATE(T) \
    template class Geometries::HeapVectorT<T, StoreCore::StoreCoreVectorT<T>, \
                                          StoreCore::StoreCoreVectorPolicy>; \
    template class StoreCore::StoreCoreVectorT<T>;

VEL_STORECORE_VECTOR_TYPES(VEL_STORECORE_VECTOR_INSTANTIATE)
#undef VEL_STORECORE_VECTOR_INSTANTIATE
} // namespace Vel
