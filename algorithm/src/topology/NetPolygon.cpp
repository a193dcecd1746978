/*
 * Keeps a face as arcs plus a list of island pointers, and turns them into a polygon whose holes
 * are the islands' exterior rings. The polygon with holes is held apart from the plain one, so the
 * methods that change the island list must drop it. Islands are only referred to: taking one off
 * the list does not delete it. A caller that takes the finished polygon becomes its owner.
 */
#include <Algorithm/topology/NetPolygon.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <utility>

namespace Vel {
namespace Algorithm {

using Geometries::Polygon;

namespace {

template <class List>
void sortByWidth(List& polygons)
{
    if (polygons.size() < 2)
        return;
    // Each width is read once, before sorting. A null polygon counts as width 0: widths 5, null, 2
    // come out as null, 2, 5, and equal widths keep their order.
    std::vector<std::pair<double, NetPolygon*> > keyed;
    keyed.reserve(polygons.size());
    for (NetPolygon* p : polygons)
        keyed.push_back(std::make_pair(p != nullptr ? p->getEnvelope().getWidth() : 0.0, p));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<double, NetPolygon*>& a, const std::pair<double, NetPolygon*>& b) {
                         return a.first < b.first;
                     });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        polygons[i] = keyed[i].second;
}

} // namespace

NetPolygon::NetPolygon() {}

NetPolygon::~NetPolygon() {}

NetPolygon* NetPolygon::createNetPolygon()
{
    return new NetPolygon();
}

void NetPolygon::destroyNetPolygon(NetPolygon*& polygon)
{
    delete polygon;
    polygon = nullptr;
}

TopoPolygon::TopoPolygonType NetPolygon::getTopoPolygonType() const
{
    return TopoPolygonType_NetPolygon;
}

NetPolygon* NetPolygon::clone() const
{
    NetPolygon* copy = new NetPolygon();
    for (TopoArc* arc : m_arcs)
        copy->addArc(arc);
    copy->m_islands = m_islands;
    copy->m_flag = m_flag;
    return copy;
}

IslandPolygon* NetPolygon::getIslandPolygon(std::size_t index) const
{
    // An index past the end gives null, which looks the same as a null entry, since
    // addIslandPolygon stores whatever it is given.
    return index < m_islands.size() ? m_islands[index] : nullptr;
}

IslandPolygon* NetPolygon::getActiveIslandPolygon(std::size_t index) const
{
    return getIslandPolygon(index);
}

// The plain ring does not depend on the islands: a change of the island
// list drops only the polygon with islands. Rebuilding the plain ring of a
// large face for every island added to it would make face building
// quadratic in the number of islands.
void NetPolygon::addIslandPolygon(IslandPolygon* island)
{
    m_islands.push_back(island);
    clearPolygonWithIsland();
}

void NetPolygon::removeIslandPolygon(IslandPolygon* island)
{
    // Only the first match goes: an island added twice stays listed once. An island not found
    // leaves the polygon with islands in place.
    auto found = std::find(m_islands.begin(), m_islands.end(), island);
    if (found == m_islands.end())
        return;
    m_islands.erase(found);
    clearPolygonWithIsland();
}

void NetPolygon::clearIslandPolygons()
{
    m_islands.clear();
    clearPolygonWithIsland();
}

bool NetPolygon::containIslandPolygon(const IslandPolygon* island) const
{
    if (island == nullptr)
        return false;
    return std::find(m_islands.begin(), m_islands.end(), island) != m_islands.end();
}

bool NetPolygon::hasCommonWithIsland() const
{
    for (const IslandPolygon* island : m_islands) {
        if (TopologyUtil::hasCommonArc(this, island) || TopologyUtil::hasCommonNode(this, island))
            return true;
    }
    return false;
}

void NetPolygon::replaceArcNeighbourPolygon(NetPolygon* other)
{
    // Only the arcs' references to this polygon move to the other one; m_arcs itself is unchanged.
    for (TopoArc* arc : m_arcs) {
        if (arc == nullptr)
            continue;
        if (arc->getLeftPolygon() == this)
            arc->setLeftPolygon(other);
        else if (arc->getRightPolygon() == this)
            arc->setRightPolygon(other);
    }
}

AlgorithmVectorT<TopoArc*> NetPolygon::getIslandTopoArcsInNetPolygon() const
{
    AlgorithmVectorT<TopoArc*> arcs;
    for (const IslandPolygon* island : m_islands) {
        if (island == nullptr)
            continue;
        const AlgorithmVectorT<TopoArc*>& own = island->getTopoArcs();
        // Repeats are kept: an arc listed by two islands comes out twice.
        arcs.insert(arcs.end(), own.cbegin(), own.cend());
    }
    return arcs;
}

void NetPolygon::sortNetPolygonByEnvelope(AlgorithmVectorT<NetPolygon*>& polygons)
{
    sortByWidth(polygons);
}

void NetPolygon::sortNetPolygonByEnvelope(std::vector<NetPolygon*>& polygons)
{
    sortByWidth(polygons);
}

Polygon* NetPolygon::buildPolygonWithIsland() const
{
    // The plain polygon must exist here, which takePolygonWithIsland checks first. Working on a
    // clone keeps the plain one free of holes.
    Polygon* withIslands = getPolygon()->clone();
    for (const IslandPolygon* island : m_islands) {
        if (island == nullptr)
            continue;
        const Polygon* ring = island->getPolygon();
        if (ring != nullptr && ring->getExteriorRing() != nullptr)
            withIslands->addInteriorRing(ring->getExteriorRing()->clone(), true);
    }
    return withIslands;
}

bool NetPolygon::islandsAddHoles() const
{
    // This test must match the one in buildPolygonWithIsland; if they differ,
    // takePolygonWithIsland could give away the plain polygon with holes left out.
    for (const IslandPolygon* island : m_islands) {
        const Polygon* ring = island == nullptr ? nullptr : island->getPolygon();
        if (ring != nullptr && ring->getExteriorRing() != nullptr)
            return true;
    }
    return false;
}

Polygon* NetPolygon::takePolygonWithIsland()
{
    // Releasing empties the member, so a second call goes on to the steps below.
    if (m_polygonWithIsland != nullptr)
        return m_polygonWithIsland.release();
    if (getPolygon() == nullptr)
        return nullptr;
    // The result goes straight to the caller without being stored, and the plain polygon stays
    // here.
    if (islandsAddHoles())
        return buildPolygonWithIsland();
    // No island adds a hole: the plain polygon is the one with islands. The
    // area read without it goes too, as it would be read from a polygon
    // built again.
    m_area = std::numeric_limits<double>::quiet_NaN();
    return m_polygon.release();
}

} // namespace Algorithm
} // namespace Vel
