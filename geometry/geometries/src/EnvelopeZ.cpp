/*
 * Starts a 3D envelope inverted, each minimum above its maximum, holding nothing.
 */
#include <Geometries/EnvelopeZ.h>

#include <cfloat>

namespace Vel {
namespace Geometries {

EnvelopeZ::EnvelopeZ() : m_min(DBL_MAX, DBL_MAX, DBL_MAX), m_max(-DBL_MAX, -DBL_MAX, -DBL_MAX)
{
}

} // namespace Geometries
} // namespace Vel
