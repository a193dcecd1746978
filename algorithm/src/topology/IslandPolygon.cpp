/*
 * Ties a set of arcs and an outer polygon pointer together as an island, and decides whether that
 * island lies in a given face, ruling out distant faces by envelope first.
 */
#include <Algorithm/topology/IslandPolygon.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopologyUtil.h>

namespace Vel {
namespace Algorithm {

using Geometries::Polygon;

IslandPolygon::IslandPolygon() : m_outerPolygon(nullptr) {}

IslandPolygon::~IslandPolygon() {}

IslandPolygon* IslandPolygon::createIslandPolygon()
{
    return new IslandPolygon();
}

void IslandPolygon::destroyIslandPolygon(IslandPolygon*& island)
{
    delete island;
    island = nullptr;
}

TopoPolygon::TopoPolygonType IslandPolygon::getTopoPolygonType() const
{
    return TopoPolygonType_IslandPolygon;
}

IslandPolygon* IslandPolygon::clone() const
{
    IslandPolygon* copy = new IslandPolygon();
    // The copy gets the same arc pointers, so both islands refer to the same arcs.
    for (TopoArc* arc : m_arcs)
        copy->addArc(arc);
    copy->m_outerPolygon = m_outerPolygon;
    copy->m_flag = m_flag;
    return copy;
}

bool IslandPolygon::isInsideNetPolygon(const NetPolygon* polygon) const
{
    if (polygon == nullptr || !polygon->getEnvelope().intersect(getEnvelope()))
        return false;
    // At a shared node the island's start point may sit on the face's boundary, where one point
    // decides nothing, so the whole polygon is tested.
    if (TopologyUtil::hasCommonNode(polygon, this))
        return polygon->containPolygon(this);
    const Polygon* face = polygon->getPolygon();
    const TopoArc* first = getArc(0);
    if (face == nullptr || first == nullptr || first->getPointsCount() == 0)
        return false;
    return face->containPoint(first->getStartPoint());
}

} // namespace Algorithm
} // namespace Vel
