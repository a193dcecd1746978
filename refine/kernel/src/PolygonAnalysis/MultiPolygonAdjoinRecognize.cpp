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

void MultiPolygonAdjoinRecognize::GeneratorRelease::operator()(TriangleGenerate* generator) const
{
    TriangleGenerate::destroy(generator);
}

MultiPolygonAdjoinRecognize::MultiPolygonAdjoinRecognize()
    : m_trueBridges(CartoKernel::TriangleSerialLess{&m_order}), m_bridges(CartoKernel::TriangleSerialLess{&m_order})
{
}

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

bool MultiPolygonAdjoinRecognize::hasTriangulation() const
{
    return AG::holdsTriangles(m_triangleGenerator.get());
}

void MultiPolygonAdjoinRecognize::reset()
{
    for (Geometries::Geometry* source : m_sources)
        GeometryFactory::destoryGeometry(source);
    m_sources.clear();
    GeometryFactory::destoryGeometry(m_bridgeGeometry);
    m_bridgeGeometry = nullptr;
    m_trueBridges.clear();
    m_bridges.clear();
    if (m_triangleGenerator)
        m_triangleGenerator->reset();
    m_width = 0;
    m_length = 0;
    m_trueBridgeArea = 0;
    m_bridgeArea = 0;
}

void MultiPolygonAdjoinRecognize::getTrueBridgeTriangles(TriangleList& triangles) const
{
    triangles.clear();
    for (TriTopoPolygon* triangle : m_trueBridges)
        triangles.push_back(triangle);
}

void MultiPolygonAdjoinRecognize::getBridgeTriangles(TriangleList& triangles) const
{
    triangles.clear();
    for (TriTopoPolygon* triangle : m_bridges)
        triangles.push_back(triangle);
}

bool MultiPolygonAdjoinRecognize::buildTriangleTopology()
{
    if (hasTriangulation())
        return true;
    if (!m_triangleGenerator)
        m_triangleGenerator.reset(TriangleGenerate::create());
    TriangleGenerate& generator = *m_triangleGenerator;
    AG::prepareGenerator(generator, m_densityThreshold, m_maxBufferWidth);
    for (std::size_t i = 0; i < m_sources.size(); ++i)
        generator.addSourceGeometry(m_sources[i], static_cast<double>(i));
    return AG::buildGenerator(generator, m_order);
}

bool MultiPolygonAdjoinRecognize::process()
{
    const double w = m_maxBufferWidth;
    if (!(w > 0) || m_sources.empty() || !buildTriangleTopology())
        return false;
    const Algorithm::DelaunayTopology::TriTopoPolygonList candidates =
        m_triangleGenerator->getDelaunayTopology()->getFlagedTriTopoPolygons(true);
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

    if ((m_processMode & kBuildBridgeGeometry) != 0 && !m_trueBridges.empty()) {
        GeometryFactory::destoryGeometry(m_bridgeGeometry);
        m_bridgeGeometry = AG::unionOfTriangles(m_bridges);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
