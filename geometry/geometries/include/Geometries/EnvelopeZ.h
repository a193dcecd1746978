#ifndef VEL_GEOMETRIES_ENVELOPEZ_H
#define VEL_GEOMETRIES_ENVELOPEZ_H

// Bounding box with z, kept as an element type of GeoVectorT.

#include <Geometries/PointZ.h>

namespace Vel {
namespace Geometries {

class EnvelopeZ {
public:
    // The empty box: minimum at +DBL_MAX, maximum at -DBL_MAX on every axis.
    EnvelopeZ();
    EnvelopeZ(const PointZ& min, const PointZ& max) : m_min(min), m_max(max) {}
    EnvelopeZ(const EnvelopeZ& other) = default;
    EnvelopeZ& operator=(const EnvelopeZ& other) = default;
    ~EnvelopeZ() = default;

    const PointZ& getMin() const { return m_min; }
    const PointZ& getMax() const { return m_max; }
    void setMin(const PointZ& p) { m_min = p; }
    void setMax(const PointZ& p) { m_max = p; }

private:
    PointZ m_min;
    PointZ m_max;
};

} // namespace Geometries
} // namespace Vel

#endif
