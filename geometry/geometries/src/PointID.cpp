/*
 * Clones a point with its two IDs, setting the SRID separately because the constructor call does
 * not carry it.
 */
#include <Geometries/PointID.h>

namespace Vel {
namespace Geometries {

PointID* PointID::clone() const
{
    PointID* copy = new PointID(getX(), getY(), getID(), getLayerID());
    copy->setSRID(getSRID());
    return copy;
}

} // namespace Geometries
} // namespace Vel
