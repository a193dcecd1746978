// The parameters, triangulation and results both adjoining-area
// recognisers share.

#include <RefineKernel/PolygonAnalysis/AdjoinRecognizeResults.h>

#include "AdjoinTriangleGroups.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleGenerate;

// Lets the owning pointer release the generator through its own destroy function instead of a
// plain delete.
void AdjoinRecognizeResults::GeneratorRelease::operator()(TriangleGenerate* generator) const
{
    TriangleGenerate::destroy(generator);
}

// Both sets sort through a pointer to m_order, so that member has to be filled by
// buildTriangulation before triangles are put in.
AdjoinRecognizeResults::AdjoinRecognizeResults()
    : m_trueBridges(CartoKernel::TriangleSerialLess{&m_order}), m_bridges(CartoKernel::TriangleSerialLess{&m_order})
{
}

AdjoinRecognizeResults::~AdjoinRecognizeResults()
{
    resetResults();
}

// Frees the bridge geometry and sets the measures to zero. The generator is only reset, not
// destroyed, and serves the next run.
void AdjoinRecognizeResults::resetResults()
{
    Geometries::GeometryFactory::destoryGeometry(m_bridgeGeometry);
    m_bridgeGeometry = nullptr;
    // The sets first: their keys come from the triangulation.
    m_trueBridges.clear();
    m_bridges.clear();
    if (m_triangleGenerator)
        m_triangleGenerator->reset();
    m_width = 0;
    m_length = 0;
    m_trueBridgeArea = 0;
    m_bridgeArea = 0;
}

// The pointers are borrowed and come out in the order of the set; they are of no use after
// resetResults.
void AdjoinRecognizeResults::getTrueBridgeTriangles(TriangleList& triangles) const
{
    triangles.clear();
    for (TriTopoPolygon* triangle : m_trueBridges)
        triangles.push_back(triangle);
}

void AdjoinRecognizeResults::getBridgeTriangles(TriangleList& triangles) const
{
    triangles.clear();
    for (TriTopoPolygon* triangle : m_bridges)
        triangles.push_back(triangle);
}

// Ask this before candidateTriangles, which reaches through the generator and its topology without
// checking either.
bool AdjoinRecognizeResults::hasTriangulation() const
{
    return m_triangleGenerator && m_triangleGenerator->getDelaunayTopology() != nullptr &&
           !m_triangleGenerator->getDelaunayTopology()->getTriTopoPolygons().empty();
}

// Creates the generator on first use and sets it up with the current density and buffer width. It
// has to run before buildTriangulation, which returns false without a generator.
CartoKernel::TriangleGenerate& AdjoinRecognizeResults::prepareTriangulation()
{
    if (!m_triangleGenerator)
        m_triangleGenerator.reset(TriangleGenerate::create());
    AdjoinTriangleGroups::prepareGenerator(*m_triangleGenerator, m_densityThreshold, m_maxBufferWidth);
    return *m_triangleGenerator;
}

bool AdjoinRecognizeResults::buildTriangulation()
{
    return m_triangleGenerator && AdjoinTriangleGroups::buildGenerator(*m_triangleGenerator, m_order);
}

Algorithm::AlgorithmVectorT<TriTopoPolygon*> AdjoinRecognizeResults::candidateTriangles() const
{
    return m_triangleGenerator->getDelaunayTopology()->getFlagedTriTopoPolygons(true);
}

// The earlier union is released first, so repeated calls keep only the last one.
void AdjoinRecognizeResults::buildBridgeGeometry(const CartoKernel::TriangleSet& triangles)
{
    Geometries::GeometryFactory::destoryGeometry(m_bridgeGeometry);
    m_bridgeGeometry = AdjoinTriangleGroups::unionOfTriangles(triangles);
}

} // namespace RefineKernel
} // namespace Vel
