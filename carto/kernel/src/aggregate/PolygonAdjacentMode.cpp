/*
 * Holds an optional bridge line and walks the faces of the topology that getTopology() supplies.
 * The line is always owned by the object, as a pointer taken over or as a clone, and lives until
 * it is replaced, reset or the object is destroyed. cacRelativeMode() needs the topology with its
 * faces to be built beforehand.
 */
#include <CartoKernel/aggregate/PolygonAdjacentMode.h>

#include "../repair/OwnedGeometry.h"

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <memory>

namespace Vel {
namespace CartoKernel {

using GeosBridge::GeometryPreparedAlgo;

namespace {

// Lets unique_ptr free a prepared geometry through the library's own destroy call.
struct PreparedRelease {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeometryPreparedAlgo::destroy(prepared); }
};

} // namespace

PolygonAdjacentMode::~PolygonAdjacentMode()
{
    Geometries::GeometryFactory::destoryGeometry(m_bridgeLine);
}

PolygonAdjacentMode* PolygonAdjacentMode::create()
{
    return new PolygonAdjacentMode();
}

void PolygonAdjacentMode::destroy(PolygonAdjacentMode*& mode)
{
    delete mode;
    mode = nullptr;
}

void PolygonAdjacentMode::setBridgeLine(Geometries::LineString* line, bool own)
{
    // Null leaves the present line in place; reset() is the way to drop it.
    if (line == nullptr)
        return;
    Geometries::LineString* kept = own ? line : line->clone();
    // Handing back the line already held, with own set, must not destroy it, or m_bridgeLine would
    // point to freed memory.
    if (kept != m_bridgeLine)
        Geometries::GeometryFactory::destoryGeometry(m_bridgeLine);
    m_bridgeLine = kept;
}

void PolygonAdjacentMode::reset()
{
    Geometries::GeometryFactory::destoryGeometry(m_bridgeLine);
    m_bridgeLine = nullptr;
}

// Returns false when there is no topology or it has no faces; true says only that the faces were
// walked.
bool PolygonAdjacentMode::cacRelativeMode()
{
    Algorithm::Topology* topology = getTopology();
    if (topology == nullptr || topology->getNetPolygonsSize() == 0)
        return false;
    // The outline is prepared once, ahead of the loop, and serves all faces.
    std::unique_ptr<GeosBridge::PreparedGeometry, PreparedRelease> outline(
        GeometryPreparedAlgo::create(getOutLinePolygon()));
    for (const Algorithm::NetPolygon* face : topology->getNetPolygons()) {
        if (face == nullptr)
            continue;
        Algorithm::AlgorithmVectorT<int> ids;
        Algorithm::AlgorithmVectorT<int> layers;
        Algorithm::TopologyEntityBuild::searchPossibleTopoPolygonEntityInfo(face, ids, layers);
        // A face with fewer than two ids involves no pair of polygons, so it is passed over before
        // the costlier search for an interior point.
        if (ids.size() < 2 || !outline)
            continue;
        const Geometries::Polygon* polygon = face->getPolygonWithIsland();
        // Owned by the wrapper, so the point is freed at the end of each round; it stays empty
        // when the face has no polygon.
        OwnedGeometry<Geometries::Point> point(
            polygon == nullptr ? nullptr
                               : Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(polygon));
        // Which relation to record is still open; the test runs so that the
        // classification can be filled in where it belongs.
        if (point)
            (void)GeometryPreparedAlgo::preparedcontains(outline.get(), point.get());
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
