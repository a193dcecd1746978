/*
 * Cuts polygons along lines by putting both into one topology and collecting the faces it closes.
 * The object form gathers sources and split lines, builds the topology, and lets the filter, which
 * knows the sources, choose the net polygons that split copies into the results. Tolerances and
 * inputs therefore have to be in place before split runs. The static form does the same for one
 * polygon and one cutter with a topology of its own, and chooses the faces by an interior point.
 */
#include <CartoKernel/split/PolylineSplitPolygon.h>

#include <CartoKernel/arcedit/TopoPolygonFilter.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace CartoKernel {

using Algorithm::OwnedGeometry;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Polygon;

namespace {

// Every cleaning step and the building of net and island polygons.
constexpr std::uint16_t kBuildSteps = Algorithm::kStepsArcs | Algorithm::kStepFaces;

} // namespace

void PolylineSplitPolygon::TopologyRelease::operator()(Topology* topology) const
{
    Topology::destroyTopology(topology);
}

void PolylineSplitPolygon::FilterRelease::operator()(TopoPolygonFilter* filter) const
{
    TopoPolygonFilter::destroy(filter);
}

PolylineSplitPolygon::PolylineSplitPolygon()
    : m_topology(Topology::createTopology()), m_filter(TopoPolygonFilter::create())
{
}

PolylineSplitPolygon::~PolylineSplitPolygon() { reset(); }

PolylineSplitPolygon* PolylineSplitPolygon::create() { return new PolylineSplitPolygon(); }

void PolylineSplitPolygon::destroy(PolylineSplitPolygon*& split)
{
    delete split;
    split = nullptr;
}

// With keep the object takes over the pointer itself and reset destroys it, so a geometry may be
// handed over only once and not freed by the caller. Without keep a clone is stored. The filter
// gets the stored pointer, not the caller's.
void PolylineSplitPolygon::addSourceGeometry(Geometry* geometry, bool keep, int featureId, int layerId)
{
    if (geometry == nullptr)
        return;
    Geometry* stored = keep ? geometry : geometry->clone();
    m_sources.push_back(stored);
    m_filter->addSourceGeometry(stored, featureId, layerId);
}

void PolylineSplitPolygon::addSplitGeometry(Geometry* geometry, bool keep)
{
    if (geometry == nullptr)
        return;
    m_splitLines.push_back(keep ? geometry : geometry->clone());
}

void PolylineSplitPolygon::setFuzzyTolerance(double value) { m_topology->setFuzzyTolerance(value); }

void PolylineSplitPolygon::setIntersectionEpsilon(double value) { m_topology->setIntersectionEpsilon(value); }

void PolylineSplitPolygon::setRedundancyVertexTolerance(double value)
{
    m_topology->setRedundancyVertexTolerance(value);
}

bool PolylineSplitPolygon::buildTopology()
{
    // Existing net polygons serve as the mark of a finished build. Sources or lines added after it
    // do not enter the topology through a further call.
    if (!m_topology->getNetPolygons().empty())
        return true;
    // The build intersects the arcs, and that step rebuilds the indexes the
    // input would otherwise fill one entry at a time.
    m_topology->beginBuildInput();
    for (std::uint64_t i = 0; i < m_sources.size(); ++i)
        m_topology->addGeometry(m_sources[i], -1, -1, 0, -1);
    for (std::uint64_t i = 0; i < m_splitLines.size(); ++i)
        m_topology->addGeometry(m_splitLines[i], -1, -1, 0, -1);
    m_topology->endBuildInput();
    m_topology->dealNodeArcTopology(kBuildSteps);
    return !m_topology->getNetPolygons().empty();
}

void PolylineSplitPolygon::split()
{
    buildTopology();
    // The option and the topology have to be set before beginFilter, which works from them.
    m_filter->setFilterOnlyValidPoly(true);
    m_filter->setTopology(m_topology.get());
    m_filter->beginFilter();
    const TopoPolygonFilter::NetPolygonList& valid = m_filter->getValidPolygons();
    for (std::uint64_t i = 0; i < valid.size(); ++i) {
        const Polygon* piece = valid[i]->getPolygonWithIsland();
        if (piece != nullptr)
            m_results.push_back(piece->clone());
    }
}

// The list is emptied as well, so a reset followed by the destructor's reset does not destroy a
// geometry twice.
void PolylineSplitPolygon::destroyAll(GeometryList& list)
{
    for (std::uint64_t i = 0; i < list.size(); ++i)
        GeometryFactory::destoryGeometry(list[i]);
    list.clear();
}

void PolylineSplitPolygon::reset()
{
    // The filter indexes the sources: forget them there before they go.
    m_filter->reset();
    destroyAll(m_sources);
    destroyAll(m_splitLines);
    m_topology->clear(false);
    destroyAll(m_results);
}

// The caller owns the result: a copy of the polygon when there is no cutter, a single Polygon for
// one piece, a MultiPolygon for several, nullptr when no piece is kept. With a cutter polygon that
// covers half of a square and sticks out of it, the two halves are kept and the part outside is
// dropped.
Geometry* PolylineSplitPolygon::geometrySplitPolygon(const Geometry* polygon, const Geometry* cutter,
                                                     double fuzzyTolerance, double intersectionEpsilon,
                                                     double redundancyVertexTolerance)
{
    if (polygon == nullptr)
        return nullptr;
    if (cutter == nullptr)
        return polygon->clone();

    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(polygon);
    std::unique_ptr<Topology, TopologyRelease> topology(Topology::createTopology());
    topology->setFuzzyTolerance(fuzzyTolerance);
    topology->setIntersectionEpsilon(intersectionEpsilon);
    topology->setRedundancyVertexTolerance(redundancyVertexTolerance);
    topology->beginBuildInput();
    topology->addGeometry(polygon, -1, -1, 0, -1);
    topology->addGeometry(cutter, -1, -1, 0, -1);
    topology->endBuildInput();
    topology->dealNodeArcTopology(kBuildSteps);

    Geometries::GeoVectorT<Polygon*> kept;
    for (std::size_t i = 0; i < topology->getNetPolygonsSize(); ++i) {
        const Polygon* piece = topology->getNetPolygon(i)->getPolygonWithIsland();
        if (piece == nullptr || piece->getAera() == 0)
            continue;
        // The polygon's own boundary is part of the topology, so one interior point decides for
        // the whole face. Testing the entire piece could fail where the tolerances have moved its
        // boundary slightly.
        OwnedGeometry<Geometry> inside(GeosBridge::GeometryAlgo::getInteriorPoint(piece));
        if (prepared != nullptr && inside != nullptr
            && GeosBridge::GeometryPreparedAlgo::preparedcontains(prepared, inside.get()))
            kept.push_back(static_cast<Polygon*>(piece->clone()));
    }
    // Destroyed by hand, and so ahead of the returns below.
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);

    if (kept.empty())
        return nullptr;
    if (kept.size() == 1)
        return kept[0];
    return GeometryFactory::createMultiPolygon(kept, true);
}

} // namespace CartoKernel
} // namespace Vel
