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

VEL_STORECORE_VECTOR_INSTANTIATE(char)
VEL_STORECORE_VECTOR_INSTANTIATE(unsigned char)
VEL_STORECORE_VECTOR_INSTANTIATE(short)
VEL_STORECORE_VECTOR_INSTANTIATE(unsigned short)
VEL_STORECORE_VECTOR_INSTANTIATE(int)
VEL_STORECORE_VECTOR_INSTANTIATE(unsigned int)
VEL_STORECORE_VECTOR_INSTANTIATE(float)
VEL_STORECORE_VECTOR_INSTANTIATE(double)
VEL_STORECORE_VECTOR_INSTANTIATE(long long)
VEL_STORECORE_VECTOR_INSTANTIATE(unsigned long long)

VEL_STORECORE_VECTOR_INSTANTIATE(char*)
VEL_STORECORE_VECTOR_INSTANTIATE(const char*)
VEL_STORECORE_VECTOR_INSTANTIATE(StoreCore::DataStore*)
VEL_STORECORE_VECTOR_INSTANTIATE(StoreCore::Feature*)
VEL_STORECORE_VECTOR_INSTANTIATE(StoreCore::Field*)

VEL_STORECORE_VECTOR_INSTANTIATE(StoreCore::Variant)

VEL_STORECORE_VECTOR_INSTANTIATE(StoreCore::StoreCoreVectorT<int>)
VEL_STORECORE_VECTOR_INSTANTIATE(StoreCore::StoreCoreVectorT<long long>)
VEL_STORECORE_VECTOR_INSTANTIATE(StoreCore::StoreCoreVectorT<unsigned long long>)
#undef VEL_STORECORE_VECTOR_INSTANTIATE
} // namespace Vel
