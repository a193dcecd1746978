/*
 * Maps points between map and client coordinates using a borrowed map extent and pixel sizes set
 * from outside, and leaves the outputs untouched while no extent is set.
 */
#include <GraphicsKit/View/MapTransform.h>

namespace Vel {
namespace GraphicsKit {

MapTransform* MapTransform::create()
{
    return new MapTransform();
}

void MapTransform::destroy(MapTransform* transform)
{
    delete transform;
}

void MapTransform::transMapToClient(double x, double y, double& cx, double& cy) const
{
    if (!m_mapExtent)
        return;
    cx = (x - m_mapExtent->getMinX()) * m_reversePixelWidth;
    // Client y grows downwards from the extent's top edge, so the y axis is flipped.
    cy = (m_mapExtent->getMaxY() - y) * m_reversePixelHeight;
}

void MapTransform::transClientToMap(double cx, double cy, double& x, double& y) const
{
    if (!m_mapExtent)
        return;
    x = m_mapExtent->getMinX() + cx * m_pixelWidth;
    y = m_mapExtent->getMaxY() - cy * m_pixelHeight;
}

} // namespace GraphicsKit
} // namespace Vel
