/*
 * Clears the ring and topology pointers and frees the skeleton lines on reset, which the
 * destructor also runs; identify2 ignores its mode and returns 0.
 */
#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace RefineKernel {

RingShapeIdentify::~RingShapeIdentify()
{
    reset();
}

void RingShapeIdentify::reset()
{
    m_ring = nullptr;
    m_delaunayTopology = nullptr;
    Geometries::GeometryFactory::destoryGeometry(m_skeletonLines);
    m_skeletonLines = nullptr;
}

unsigned char RingShapeIdentify::identify2(unsigned char /*mode*/)
{
    return 0;
}

} // namespace RefineKernel
} // namespace Vel
