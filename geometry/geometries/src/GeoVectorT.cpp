// Members of GeoVectorT that allocate, grow, shrink or free storage, compiled
// here once for the closed list of element types.

#include <Geometries/GeoVectorT.h>

#include <Geometries/Envelope.h>
#include <Geometries/EnvelopeZ.h>
#include <Geometries/HeapVectorTMembers.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>
#include <Geometries/PointID.h>
#include <Geometries/PointZ.h>

#include <new>

namespace Vel {
namespace Geometries {

void* GeoVectorPolicy::lentRoom(void* allocation, Release release) noexcept
{
    ::new (allocation) Release(release);
    return static_cast<char*>(allocation) + kLentWordBytes;
}

void GeoVectorPolicy::releaseLentBlock(void* room) noexcept
{
    void* allocation = static_cast<char*>(room) - kLentWordBytes;
    (*static_cast<Release*>(allocation))(allocation);
}

#define VEL_GEO_VECTOR_INSTANTIATE(T) \
    template class HeapVectorT<T, GeoVectorT<T>, GeoVectorPolicy>; \
    template class GeoVectorT<T>;
VEL_GEO_VECTOR_TYPES(VEL_GEO_VECTOR_INSTANTIATE)
#undef VEL_GEO_VECTOR_INSTANTIATE

} // namespace Geometries
} // namespace Vel
