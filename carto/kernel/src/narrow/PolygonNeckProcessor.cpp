/*
 * Finds the narrow necks of a polygon and cuts them out of it. The setters pass thresholds on to a
 * triangle generator and a triangle filter; calcPolygonNeck then triangulates, filters, lets the
 * neck search choose triangles group by group and turns the chosen ones into outlines.
 * calcResultGeometry subtracts those outlines from a copy of the first source. It and
 * getNeckGeometry start the calculation themselves while m_computed is false, so sources and
 * thresholds have to be set before either is called. Outlines and result belong to the processor.
 */
#include <CartoKernel/narrow/PolygonNeckProcessor.h>

#include "PolygonNeckSearch.h"

#include <CartoKernel/triangle/TriangleBoundaryArcs.h>
#include <CartoKernel/triangle/TriangleFilter.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>

#include <algorithm>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;

void PolygonNeckProcessor::GeneratorDeleter::operator()(TriangleGenerate* generate) const
{
    TriangleGenerate::destroy(generate);
}

void PolygonNeckProcessor::FilterDeleter::operator()(TriangleFilter* filter) const
{
    TriangleFilter::destroy(filter);
}

void PolygonNeckProcessor::SearchDeleter::operator()(neck::PolygonNeckSearch* search) const
{
    delete search;
}

PolygonNeckProcessor::PolygonNeckProcessor()
    : m_generate(TriangleGenerate::create()), m_filter(TriangleFilter::create())
{
    m_filter->setBoundaryArcAngleEpsilon(kDefaultAngleThreshold);
}

PolygonNeckProcessor::~PolygonNeckProcessor()
{
    reset();
}

// getNeckGeometry hands out a reference to this very list, so pointers a caller has read from it
// dangle after this call.
void PolygonNeckProcessor::destroyResults()
{
    for (Geometry*& neck : m_neckGeometries)
        GeometryFactory::destoryGeometry(neck);
    m_neckGeometries.clear();
    GeometryFactory::destoryGeometry(m_resultGeometry);
    // calcResultGeometry takes null as the sign to start from a fresh clone of the source.
    m_resultGeometry = nullptr;
}

void PolygonNeckProcessor::reset()
{
    // The filter works on the topology and sources of the generator, so it is reset before them.
    m_filter->reset();
    m_generate->reset();
    destroyResults();
    m_computed = false;
}

void PolygonNeckProcessor::setSourceGeometry(const Geometry* geometry)
{
    if (geometry != nullptr)
        m_generate->addSourceGeometry(geometry, TriangleGenerate::kNoAttribute);
}

void PolygonNeckProcessor::setDensityScal(double scale) { m_generate->setDensityScale(scale); }
void PolygonNeckProcessor::setDensityThreshold(double threshold) { m_generate->setDensityThreshold(threshold); }
void PolygonNeckProcessor::setAverageLengthThreshold(double threshold)
{
    m_filter->setAverageLengthEpsilon(threshold);
}
void PolygonNeckProcessor::setSingleHeightThreshold(double threshold)
{
    m_filter->setSingleTriangleHeightEpsilon(threshold);
}
// The angle acts twice: in the filter, and in the neck search, for which calcPolygonNeck reads it
// back from the filter.
void PolygonNeckProcessor::setAngleThreshold(double angle) { m_filter->setBoundaryArcAngleEpsilon(angle); }
void PolygonNeckProcessor::setHeightThreshold(double threshold) { m_filter->setTriangleHeightEpsilon(threshold); }
void PolygonNeckProcessor::setTinyAreaScale(double scale) { m_generate->setTinyAreaScale(scale); }

// The generator has to build first, because the filter is then given the sources and the topology
// that the build leaves behind.
void PolygonNeckProcessor::initialize(bool initialFlag, bool insideFlag)
{
    m_generate->buildDelaunayTopo(initialFlag, insideFlag, false, 2, true, false);
    m_filter->setSourceGeometries(m_generate->getSourceGeometries());
    m_filter->setDelaunayTopology(m_generate->getDelaunayTopology());
    m_filter->initialFilterTriangle();
}

void PolygonNeckProcessor::calcPolygonNeck()
{
    // Set before the work, so that a run which returns early still counts as done and its empty
    // neck list is taken as the answer.
    m_computed = true;
    initialize(false, true);
    DelaunayTopology* topology = m_generate->getDelaunayTopology();
    if (topology == nullptr)
        return;
    // The flags are saved before the filters run and put back once the groups are formed; the
    // pruning and the cut arc tests of the search read them.
    topology->memoryTriangleFlag();
    m_filter->filterAverageLengthTriangle();
    m_filter->filterSingleTriangleHeight();
    m_filter->repairThirdTriangle();
    const TriangleList corners = m_filter->getConnerTriangles();
    if (m_filter->getResultTriangles().empty())
        return;
    TriangleGroups groups;
    m_filter->classifyResultsInListOrder(groups);
    topology->restoreTriangleFlag();

    if (!m_search)
        m_search.reset(new PolygonNeckSearch(*topology, corners, m_filter->getBoundaryArcAngleEpsilon(),
                                             m_groupTinyAreaScale));
    else
        m_search->reset(*topology, corners, m_filter->getBoundaryArcAngleEpsilon(), m_groupTinyAreaScale);
    // Neck triangles of all groups gather in one list and are classified anew below, so outlines
    // follow the second grouping, not the groups searched.
    TriangleList necks;
    for (TriangleList& group : groups) {
        m_search->pruneTinyTriangles(group);
        m_search->searchGroup(group, necks);
    }
    if (necks.empty())
        return;
    TriangleGroups neckGroups;
    TriangleFilter::classifyTriangles(necks, neckGroups);
    for (const TriangleList& group : neckGroups) {
        // The group is cloned into a topology of its own to get its contour. A failed clone or
        // contour costs just this group its outline.
        DelaunayTopology* copy = topology->clone(group);
        if (copy == nullptr)
            continue;
        Geometry* outline = copy->getTrianglesContour(false);
        DelaunayTopology::destroy(copy);
        if (outline != nullptr)
            m_neckGeometries.push_back(outline);
    }
}

PolygonNeckProcessor::GeometryList& PolygonNeckProcessor::getNeckGeometry()
{
    if (!m_computed)
        calcPolygonNeck();
    return m_neckGeometries;
}

void PolygonNeckProcessor::calcResultGeometry()
{
    if (!m_computed)
        calcPolygonNeck();
    if (m_resultGeometry == nullptr) {
        const TriangleGenerate::GeometryList& sources = m_generate->getSourceGeometries();
        if (sources.empty() || sources[0] == nullptr)
            return;
        m_resultGeometry = sources[0]->clone();
    }
    // A neck whose difference fails is passed over: the last result that
    // succeeded stays, so the polygon is never lost.
    for (const Geometry* neck : m_neckGeometries) {
        if (neck == nullptr)
            continue;
        // The cuts add up: each neck is taken from what the earlier cuts left, and the old
        // geometry is freed only once its replacement exists.
        Geometry* cut = GeosBridge::GeometryAlgo::difference(m_resultGeometry, neck);
        if (cut == nullptr)
            continue;
        GeometryFactory::destoryGeometry(m_resultGeometry);
        m_resultGeometry = cut;
    }
}

} // namespace CartoKernel
} // namespace Vel
