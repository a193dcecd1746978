#ifndef VEL_GEOMETRIES_SRC_PREPAREDENVELOPE_H
#define VEL_GEOMETRIES_SRC_PREPAREDENVELOPE_H

// The prepared-envelope protocol shared by every geometry class: the cache is
// created on first request and recomputed only when found invalid. Edits never
// refresh it; editors reset it.

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

namespace Vel {
namespace Geometries {
namespace detail {

inline Envelope* prepareEnvelope(Envelope*& cache, const Geometry& geometry)
{
    if (!cache) {
        cache = Envelope::create();
        *cache = geometry.getEnvelope();
    } else if (!cache->isValid()) {
        *cache = geometry.getEnvelope();
    }
    return cache;
}

} // namespace detail
} // namespace Geometries
} // namespace Vel

#endif
