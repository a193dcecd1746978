// The adjoining zone among many sources over their common triangulation.

#include <RefineKernel/PolygonAnalysis/MultiPolygonAdjoinRecognize.h>

#include "AdjoinTriangleGroups.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>

#include <cstddef>

namespace Vel {
namespace RefineKernel {

using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleGenerate;
using Geometries::GeometryFactory;

namespace AG = AdjoinTriangleGroups;

MultiPolygonAdjoinRecognize::MultiPolygonAdjoinRecognize() = default;

MultiPolygonAdjoinRecognize::~MultiPolygonAdjoinRecognize()
{
    reset();
}

MultiPolygonAdjoinRecognize* MultiPolygonAdjoinRecognize::create()
{
    return new MultiPolygonAdjoinRecognize();
}

void MultiPolygonAdjoinRecognize::destroy(MultiPolygonAdjoinRecognize*& object)
{
    delete object;
    object = nullptr;
}

void MultiPolygonAdjoinRecognize::addSrsPolygon(Geometries::Geometry* geometry, bool adopt)
{
    if (geometry == nullptr)
        return;
    m_sources.push_back(adopt ? geometry : geometry->clone());
}

void MultiPolygonAdjoinRecognize::reset()
{
    for (Geometries::Geometry* source : m_sources)
        GeometryFactory::destoryGeometry(source);
    m_sources.clear();
    resetResults();
}

bool MultiPolygonAdjoinRecognize::buildTriangleTopology()
{
    if (hasTriangulation())
        return true;
    TriangleGenerate& generator = prepareTriangulation();
    for (std::size_t i = 0; i < m_sources.size(); ++i)
        generator.addSourceGeometry(m_sources[i], static_cast<double>(i));
    return buildTriangulation();
}

bool MultiPolygonAdjoinRecognize::process()
{
    const double w = m_maxBufferWidth;
    if (!(w > 0) || m_sources.empty() || !buildTriangleTopology())
        return false;
    const TriangleList candidates = candidateTriangles();
    if (candidates.empty())
        return false;

    AG::BaseMap bases(CartoKernel::TriangleSerialLess{&m_order});
    AG::EdgeSet trueEdges;
    bool foundTrue = false;
    for (TriTopoPolygon* triangle : candidates) {
        if (triangle == nullptr)
            continue;
        triangle->cacNodeAttributeSize();
        if (triangle->getNodeAttributeSize() != 2)
            continue;
        AG::BaseEdge base;
        if (!AG::findBaseEdge(triangle, base))
            continue;
        m_bridges.insert(triangle);
        if (AG::isTrueBridge(triangle, base, w)) {
            AG::addTrueBridge(triangle, base, m_trueBridges, trueEdges, bases);
            foundTrue = true;
        }
    }
    if (!foundTrue)
        return false;
    m_bridgeArea += AG::sumArea(m_bridges, false);
    // Three-source triangles close the yard between three sources: bridge
    // triangles, but with no base edge they measure nothing.
    for (TriTopoPolygon* triangle : candidates)
        if (triangle != nullptr && triangle->getNodeAttributeSize() == 3)
            m_bridges.insert(triangle);

    AG::promoteTouchingGroups(m_bridges, trueEdges, w, true, m_trueBridges, bases);
    AG::regroupTrueBridges(w, bases, m_trueBridges, m_width, m_length);
    // Like the bridge area, the true bridge area is that of the two-source
    // triangles: a promoted yard corner has no base to stand on, and
    // counting it would make the true bridges larger than all bridges.
    m_trueBridgeArea += AG::sumArea(m_trueBridges, true);

    if ((m_processMode & kBuildBridgeGeometry) != 0 && !m_trueBridges.empty())
        buildBridgeGeometry(m_bridges);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
