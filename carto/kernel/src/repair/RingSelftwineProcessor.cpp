/*
 * Tests whether a closed ring touches or crosses itself and, if it does, rebuilds it as the
 * polygon faces it encloses. setSourceRing() takes a clone, isSelftwine() must then answer true,
 * and only after that does dealRingSelftwine() build the faces in the private topology and clone
 * the ones worth keeping into m_results. The ratio and area thresholds decide both which faces are
 * dropped and which holes are filled. reset() drops ring, faces and results before the next ring.
 */
#include <CartoKernel/repair/RingSelftwineProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "OwnedGeometry.h"

#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::GeometryAlgorithm;
using Algorithm::NetPolygon;
using Algorithm::Topology;
using Algorithm::TopologyStandardize;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Polygon;

namespace {

// Segment-intersection mode of the self-intersection test: touching and
// crossing segments both count.
constexpr unsigned char kSegmentMode = 4;

// Every cleaning step and the faces, without the simple-node topology.
constexpr std::uint16_t kRingBuildSteps = Algorithm::kStepsArcs | Algorithm::kStepFaces;

// Deleter of m_sourceRing, so that the cloned ring is released through the factory and not by a
// plain delete.
void destroyLine(const Geometry* geometry)
{
    GeometryFactory::destoryGeometry(geometry);
}

} // namespace

RingSelftwineProcessor::RingSelftwineProcessor()
    : m_sourceRing(nullptr, &destroyLine),
      m_topology(new Topology()),
      m_selftwine(false),
      m_holeRate(kDefaultHoleRate),
      m_holeAreaEpsilon(0)
{
}

RingSelftwineProcessor::~RingSelftwineProcessor()
{
    releaseResults();
}

RingSelftwineProcessor* RingSelftwineProcessor::create()
{
    return new RingSelftwineProcessor();
}

// The pointer is taken by reference so that the caller's copy becomes null; a second call then
// deletes null, which does nothing.
void RingSelftwineProcessor::destroy(RingSelftwineProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

// A null, empty or open ring is ignored, and a ring set earlier stays in use.
void RingSelftwineProcessor::setSourceRing(const LineString* ring)
{
    if (ring == nullptr || ring->getPointsCount() == 0 || !ring->isClosed())
        return;
    m_sourceRing.reset(ring->clone());
}

// Stored in the topology, where isSelftwine() reads it back, so the test and the face building use
// the same value. Faces already built are not rebuilt when it changes.
void RingSelftwineProcessor::setFuzzyTolerance(double value)
{
    m_topology->setFuzzyTolerance(value);
}

double RingSelftwineProcessor::getFuzzyTolerance() const
{
    return m_topology->getFuzzyTolerance();
}

void RingSelftwineProcessor::setIntersectionEpsilon(double value)
{
    m_topology->setIntersectionEpsilon(value);
}

double RingSelftwineProcessor::getIntersectionEpsilon() const
{
    return m_topology->getIntersectionEpsilon();
}

void RingSelftwineProcessor::setRedundancyVertexTolerance(double value)
{
    m_topology->setRedundancyVertexTolerance(value);
}

double RingSelftwineProcessor::getRedundancyVertexTolerance() const
{
    return m_topology->getRedundancyVertexTolerance();
}

// Only a positive answer is kept: after false the test runs again and sees a changed ring or
// tolerance, while true holds until reset().
bool RingSelftwineProcessor::isSelftwine()
{
    if (!m_sourceRing)
        return false;
    if (m_selftwine)
        return true;
    m_selftwine = GeometryAlgorithm::isLineStringSelfIntersect(m_sourceRing.get(), m_topology->getFuzzyTolerance(),
                                                               m_topology->getIntersectionEpsilon(), kSegmentMode,
                                                               GeometryAlgorithm::GeoALG_ZERO);
    return m_selftwine;
}

void RingSelftwineProcessor::buildTopoPolygon()
{
    m_topology->addGeometry(m_sourceRing.get(), -1, -1, 0, -1);
    m_topology->dealNodeArcTopology(kRingBuildSteps);
    TopologyStandardize standardizer;
    standardizer.setTopology(m_topology.get());
    standardizer.setIncludeHierarchy(true);
    standardizer.findBoundaryIslands();
    standardizer.mapIslandPolygonAndNetPolygon();
    AlgorithmVectorT<NetPolygon*> valid;
    AlgorithmVectorT<NetPolygon*> others;
    standardizer.getValidNetPolygons(valid, others);
    // Only layer 0 is used; without any layer the list stays empty and dealRingSelftwine() yields
    // no result.
    if (standardizer.getNetPolygonLayerCount() != 0)
        m_validNetPolygons = standardizer.getValidNetPolygons(0);
}

// A set threshold that the area exceeds is enough to make it not small. With rate 0.1, reference
// 200 and area limit 20, area 30 fails on the ratio (0.15), while 15 passes both (0.075 and 15)
// and is small. With both thresholds off the answer is true, so the caller has to handle that case
// itself.
bool RingSelftwineProcessor::isSmall(double area, double reference) const
{
    if (m_holeRate > 0 && area / reference > m_holeRate)
        return false;
    if (m_holeAreaEpsilon > 0 && area > m_holeAreaEpsilon)
        return false;
    return true;
}

void RingSelftwineProcessor::dealRingSelftwine()
{
    if (!m_selftwine || !m_sourceRing)
        return;
    if (m_validNetPolygons.empty())
        buildTopoPolygon();
    // A lone face has nothing to be compared with, so it is kept and only its holes are weighed.
    if (m_validNetPolygons.size() == 1) {
        const NetPolygon* face = m_validNetPolygons[0];
        const Polygon* polygon = face == nullptr ? nullptr : face->getPolygonWithIsland();
        if (polygon != nullptr) {
            Polygon* kept = polygon->clone();
            dealWithHolePolygon(kept);
            m_results.push_back(kept);
        }
        return;
    }

    struct Face {
        double area;
        OwnedGeometry<Polygon> polygon;
    };
    std::vector<Face> faces;
    for (const NetPolygon* face : m_validNetPolygons) {
        const Polygon* polygon = face == nullptr ? nullptr : face->getPolygonWithIsland();
        if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
            continue;
        // The area is that of the exterior ring, so holes do not make a face count as smaller. The
        // clone is needed because the hole removal below changes the polygon.
        faces.push_back(Face{polygon->getExteriorRing()->getAera(), OwnedGeometry<Polygon>(polygon->clone())});
    }
    if (faces.empty())
        return;
    // Starting at index 0 relies on the empty check above; among equal areas the first face wins.
    std::size_t largest = 0;
    for (std::size_t i = 1; i < faces.size(); ++i)
        if (faces[i].area > faces[largest].area)
            largest = i;
    // The largest face stays whatever the thresholds, and with no threshold
    // at all nothing is small: a ring with faces never vanishes.
    const bool noThreshold = !(m_holeRate > 0) && !(m_holeAreaEpsilon > 0);
    // With areas 100, 40 and 2, rate 0.05 and no area limit, 40 stays (0.4) and 2 is dropped
    // (0.02).
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (i != largest && !noThreshold && isSmall(faces[i].area, faces[largest].area))
            continue;
        dealWithHolePolygon(faces[i].polygon.get());
        m_results.push_back(faces[i].polygon.release());
    }
}

// Holes are measured against the exterior of their own polygon, not against the largest face. With
// rate 0.1 and exterior 200, a hole of 15 is removed (0.075) and one of 30 stays (0.15); an area
// limit of 10 would exempt the hole of 15 as well.
void RingSelftwineProcessor::dealWithHolePolygon(Polygon* polygon) const
{
    if (polygon == nullptr || polygon->getInteriorRingsCount() == 0 || polygon->getExteriorRing() == nullptr)
        return;
    if (!(m_holeRate > 0) && !(m_holeAreaEpsilon > 0))
        return;
    const double exteriorArea = polygon->getExteriorRing()->getAera();
    // Runs from the last hole to the first, so a removal does not shift the indexes still to be
    // visited.
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;) {
        const Geometries::LinearRing* hole = polygon->getInteriorRing(i);
        const double area = hole == nullptr ? 0 : hole->getAera();
        const bool exempt = m_holeAreaEpsilon > 0 && area > m_holeAreaEpsilon;
        if (!exempt && m_holeRate >= area / exteriorArea)
            polygon->removeInteriorRing(i, true);
    }
}

void RingSelftwineProcessor::releaseResults()
{
    releaseAll(m_results);
}

// m_validNetPolygons has to be emptied along with the topology its faces came from; a list left
// filled would also keep dealRingSelftwine() from building the next ring's faces. The hole
// thresholds are left as set.
void RingSelftwineProcessor::reset()
{
    m_topology->clear(false);
    m_selftwine = false;
    m_sourceRing.reset();
    releaseResults();
    m_validNetPolygons.clear();
}

} // namespace CartoKernel
} // namespace Vel
