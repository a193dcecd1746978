/*
 * Builds one topology from the origin stores and writes its boundary islands, the outlines of
 * joined areas, to a store or a shapefile. Stores and tolerances are handed to the spatial check
 * first, then buildTopology, cacBoundaryIslands and an export have to follow in that order, since
 * each reads what the one before left behind. The islands are bare pointers tied to the check's
 * topology, while the polygons prepared for them are owned here. reset drops all of these, after
 * which stores must be added again.
 */
#include <OverlayOps/topology/DataTopologyMerge.h>

#include "TopologyCheckSupport.h"

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using StoreCore::LastError;

DataTopologyMerge::DataTopologyMerge() : m_check(new DataSpatialCheck()) {}

DataTopologyMerge::~DataTopologyMerge()
{
    // Runs while m_check still exists, since members are destroyed only after the destructor body.
    reset();
}

DataTopologyMerge* DataTopologyMerge::create()
{
    return new DataTopologyMerge();
}

void DataTopologyMerge::destroy(DataTopologyMerge*& merge)
{
    delete merge;
    merge = nullptr;
}

void DataTopologyMerge::reset()
{
    // Islands and their polygons go before the topology is cleared, so that the lists never point
    // into an emptied topology.
    m_boundaryIslands.clear();
    m_boundaryPolygons.clear();
    m_check->clearDataStores();
    m_check->clearTopology(false);
}

void DataTopologyMerge::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_check->addOriginDataStore(store);
}

DataStore* DataTopologyMerge::getOriginDataStore(std::uint64_t index) const
{
    return m_check->getOriginDataStore(index);
}

std::uint64_t DataTopologyMerge::getOriginDataStoreCount() const
{
    return m_check->getOriginDataStoreCount();
}

// Like the setters below, this has to come before buildTopology: while a topology with arcs is
// held, a new value does not lead to a new build.
void DataTopologyMerge::setFuzzyTolerance(double value)
{
    m_check->setFuzzyTolerance(value);
}

void DataTopologyMerge::setIntersectionEpsilon(double value)
{
    m_check->setIntersectionEpsilon(value);
}

void DataTopologyMerge::setRedundancyVertexTolerance(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}

void DataTopologyMerge::setTesselationMode(bool value)
{
    m_check->setTesselationMode(value);
}

void DataTopologyMerge::setPrecision(int value)
{
    m_check->setPrecision(value);
}

void DataTopologyMerge::buildTopology()
{
    // An emptied topology (after reset) counts as none.
    Algorithm::Topology* held = m_check->getTopology();
    if (held != nullptr && !held->getTopoArcs().empty())
        return;
    // Switched on before the build so that the arcs carry feature ids when they are made.
    m_check->setMemeoryLinkFIDs(true);
    // Every arc keeps the features it bounds.
    m_check->setLinkArcStyle(7);
    m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
}

void DataTopologyMerge::cacBoundaryIslands()
{
    std::vector<Geometries::Polygon*> polygons;
    TopologyCheckSupport::findBoundaryIslands(m_check->getTopology(), m_boundaryIslands, polygons);
    // Ownership passes to m_boundaryPolygons here, and its deleter gives each polygon back to the
    // geometry factory. Entry i belongs to island i.
    for (Geometries::Polygon* polygon : polygons)
        m_boundaryPolygons.emplace_back(polygon);
}

void DataTopologyMerge::PolygonDeleter::operator()(Geometries::Polygon* polygon) const
{
    Geometries::GeometryFactory::destoryGeometry(polygon);
}

// The caller must keep the index below the number of islands and must not destroy the result. The
// prepared polygon is returned only when withIslands is set and one exists at that index;
// otherwise it is the island's own polygon.
const Geometries::Polygon* DataTopologyMerge::boundaryPolygon(size_t index, bool withIslands) const
{
    const Algorithm::IslandPolygon* island = m_boundaryIslands[index];
    if (island == nullptr)
        return nullptr;
    if (withIslands && index < m_boundaryPolygons.size() && m_boundaryPolygons[index] != nullptr)
        return m_boundaryPolygons[index].get();
    return island->getPolygon();
}

bool DataTopologyMerge::exportBoundaryData(DataStore* store, bool withIslands)
{
    if (store == nullptr)
        return LastError::fail("topology merge", "no result store was given");
    if (m_boundaryIslands.empty())
        return LastError::fail("topology merge", "no boundary island to export");
    std::vector<TopologyCheckSupport::DirectFace> faces;
    for (size_t i = 0; i < m_boundaryIslands.size(); ++i) {
        const Algorithm::IslandPolygon* island = m_boundaryIslands[i];
        // An island without arcs has no outline to write and is left out, so the store can receive
        // fewer faces than there are islands.
        if (island == nullptr || island->getArcsSize() == 0)
            continue;
        faces.push_back({island, boundaryPolygon(i, withIslands)});
    }
    return TopologyCheckSupport::writeFaces(store, m_check->getOriginDataStores(), faces);
}

bool DataTopologyMerge::exportBoundaryData(const char* path, bool withIslands)
{
    // Both conditions are tested before createShapeStore, so a call with nothing to write leaves
    // no new shapefile behind.
    DataStore* origin = m_check->getOriginDataStore(0);
    if (origin == nullptr)
        return LastError::fail("topology merge", "no origin store to take the result schema from");
    if (m_boundaryIslands.empty())
        return LastError::fail("topology merge", "no boundary island to export");
    DataStore* store = TopologyCheckSupport::createShapeStore(path, origin);
    if (store == nullptr)
        return false;
    bool written = exportBoundaryData(store, withIslands);
    // Release comes first in the expression, so that a failed write does not skip it; the result
    // is true only if both succeed.
    written = TopologyCheckSupport::releaseStore(store) && written;
    return written;
}

} // namespace OverlayOps
} // namespace Vel
