// Members of NetworkVectorT that allocate, grow, shrink or free storage,
// compiled here once for the closed list of element types.

#include <Network/NetworkVectorT.h>

#include <Geometries/HeapVectorTMembers.h>

namespace Vel {

#define VEL_NETWORK_VECTOR_INSTANTIATE(T) \
    template class Geometries::HeapVectorT<T, Network::NetworkVectorT<T>, Network::NetworkVectorPolicy>; \
    template class Network::NetworkVectorT<T>;

VEL_NETWORK_VECTOR_TYPES(VEL_NETWORK_VECTOR_INSTANTIATE)
#undef VEL_NETWORK_VECTOR_INSTANTIATE

} // namespace Vel
