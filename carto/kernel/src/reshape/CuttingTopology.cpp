/*
 * Turns lines and polygon rings into tagged arcs of one topology, splits them where they cross and
 * hands the pieces back grouped by tag. The usual path is the add methods, then cut() and, where
 * wanted, clean(), then arcsByLayer() and appendCopies(). The free functions serve the face side:
 * they list the faces of a built topology, find a point inside a face and test that point against
 * a source polygon, which tells which source a face belongs to.
 */
#include "CuttingTopology.h"

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;

void CuttingTopology::addLine(const Geometries::LineString* line, int id, int layerId)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return;
    // The arc takes a copy; the source stays untouched.
    TopoArc* arc = TopoArc::createArc(const_cast<Geometries::LineString*>(line), false);
    if (arc == nullptr)
        return;
    arc->setID(id);
    arc->setLayerID(layerId);
    m_topology.addTopoArc(arc, true, -1, -1);
}

void CuttingTopology::addLines(const Geometries::Geometry* geometry, int id, int layerId)
{
    if (geometry == nullptr)
        return;
    // The type tag is what makes the static casts valid; a ring is handled as a line string.
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        addLine(static_cast<const Geometries::LineString*>(geometry), id, layerId);
        return;
    case Geometries::GeometryType_MultiLineString: {
        const auto* multi = static_cast<const Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            addLine(multi->getLineString(i), id, layerId);
        return;
    }
    default:
        return;
    }
}

// All rings share one layer id, so the pieces of the boundary and of the holes come back in a
// single group. addLine() skips a missing exterior ring by itself.
void CuttingTopology::addRings(const Geometries::Polygon* polygon, int id, int layerId)
{
    if (polygon == nullptr)
        return;
    addLine(polygon->getExteriorRing(), id, layerId);
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
        addLine(polygon->getInteriorRing(h), id, layerId);
}

// Two lines in layers 0 and 1 that cross once, each away from its ends, become four arcs, and
// arcsByLayer() then gives two for each layer.
void CuttingTopology::cut()
{
    m_topology.dealArcSelfIntersection();
    m_topology.dealArcsIntersection();
}

// cut() does not run this, so a caller that wants both has to call both.
void CuttingTopology::clean()
{
    m_topology.dealRedundancyVertex();
    m_topology.dealNodeFitting();
    m_topology.dealDuplicateArcs();
    m_topology.dealPsudoNode();
    m_topology.dealLongDangleArcExtend();
    m_topology.dealShortDangleArc(true);
}

// A layer without arcs has no key in the map, so look it up with find(); operator[] would add an
// empty entry. The arcs are the topology's own pointers, not copies.
std::map<int, CuttingTopology::Arcs> CuttingTopology::arcsByLayer()
{
    std::map<int, Arcs> layers;
    for (TopoArc* arc : m_topology.getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            layers[arc->getLayerID()].push_back(arc);
    return layers;
}

// Expects arcs as arcsByLayer() returns them: that method has already left out null arcs and arcs
// without a line, and neither is checked here.
int CuttingTopology::appendCopies(const Arcs& arcs, GeometryList& output)
{
    for (const TopoArc* arc : arcs)
        output.push_back(arc->getLineString()->clone());
    return static_cast<int>(arcs.size());
}

// Null net polygons and those without a face are skipped, so an index in the result need not match
// the index in the topology's list.
std::vector<const Geometries::Polygon*> topologyFaces(Algorithm::Topology& topology)
{
    std::vector<const Geometries::Polygon*> faces;
    for (Algorithm::NetPolygon* polygon : topology.getNetPolygons()) {
        if (polygon == nullptr)
            continue;
        const Geometries::Polygon* face = polygon->getPolygonWithIsland();
        if (face != nullptr)
            faces.push_back(face);
    }
    return faces;
}

Geometries::Point* faceInteriorPoint(const Geometries::Polygon* face)
{
    // A face lies wholly inside or wholly outside each source (the sources'
    // rings bound it), so any point inside it decides. The quick point from
    // the topmost vertex is checked and the triangulated one taken only
    // when it fails: triangulating every face was most of a list split.
    Geometries::Point* quick = Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPointQuickly(face);
    // The caller receives the point and has to release it. The rejected quick point is released
    // below, before the second attempt.
    if (quick != nullptr && face->containPoint(*quick))
        return quick;
    Geometries::GeometryFactory::destoryGeometry(quick);
    return Algorithm::GeometryInteriorPointExtractor::extractPolygonInteriorPoint(face);
}

// A null point gives false, so a face for which no interior point was found counts as outside. The
// envelope test rejects distant points before the costlier containment test.
bool polygonHolds(const Geometries::Polygon* polygon, const Geometries::Point* point)
{
    if (polygon == nullptr || point == nullptr || polygon->getExteriorRing() == nullptr)
        return false;
    if (!polygon->getExteriorRing()->getEnvelope().contain(*point))
        return false;
    return polygon->containPoint(*point);
}

} // namespace CartoKernel
} // namespace Vel
