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

namespace Vel {
namespace Geometries {

#define VEL_GEO_VECTOR_INSTANTIATE(T) \
    template class HeapVectorT<T, GeoVectorT<T>, GeoVectorPolicy>; \
    template class GeoVectorT<T>;
VEL_GEO_VECTOR_TYPES(VEL_GEO_VECTOR_INSTANTIATE)
#undef VEL_GEO_VECTOR_INSTANTIATE

} // namespace Geometries
} // namespace Vel
