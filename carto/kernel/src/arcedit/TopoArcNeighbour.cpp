/*
 * Finds, for each arc, the arcs whose lines the base class reports as adjacent but which share no
 * end node with it. addTopoArc() registers an arc and hands its line to the base class,
 * cacAdjacentInfo() turns the base's line results into arc lists, and getTopoArcAdjacentInfo()
 * reads them. The arcs must therefore be added before the calculation, and the calculation run
 * before any query.
 */
#include <CartoKernel/arcedit/TopoArcNeighbour.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;

TopoArcNeighbour::TopoArcNeighbour() = default;

TopoArcNeighbour::~TopoArcNeighbour() = default;

TopoArcNeighbour::TopoArcNeighbour(const TopoArcNeighbour& other)
    : LineStringNeighbour(other), m_arcs(other.m_arcs), m_lineArcs(other.m_lineArcs),
      m_adjacentArcs(other.m_adjacentArcs)
{
}

TopoArcNeighbour& TopoArcNeighbour::operator=(const TopoArcNeighbour& other)
{
    if (this == &other)
        return *this;
    LineStringNeighbour::operator=(other);
    m_arcs = other.m_arcs;
    m_lineArcs = other.m_lineArcs;
    m_adjacentArcs = other.m_adjacentArcs;
    return *this;
}

TopoArcNeighbour* TopoArcNeighbour::create()
{
    return new TopoArcNeighbour();
}

void TopoArcNeighbour::destroy(TopoArcNeighbour*& object)
{
    delete object;
    object = nullptr;
}

void TopoArcNeighbour::reset()
{
    m_arcs.clear();
    m_lineArcs.clear();
    m_adjacentArcs.clear();
    LineStringNeighbour::reset();
}

void TopoArcNeighbour::addTopoArc(const TopoArc* arc)
{
    if (!arc)
        return;
    // Stored before the line is checked, so an arc without a line still gets an entry, an empty
    // one, in cacAdjacentInfo().
    m_arcs.push_back(arc);
    const LineString* line = arc->getLineString();
    if (!line)
        return;
    // emplace keeps the first arc when two share one line; the later arc is then not found through
    // that line.
    m_lineArcs.emplace(line, arc);
    addLineString(line);
}

void TopoArcNeighbour::cacAdjacentInfo()
{
    LineStringNeighbour::cacAdjacentInfo();

    // Neighbour lists follow the arc list: an arc's key is its first
    // position there.
    std::unordered_map<const TopoArc*, std::size_t> position;
    position.reserve(m_arcs.size());
    for (std::size_t i = 0; i < m_arcs.size(); ++i)
        position.emplace(m_arcs[i], i);

    Geometries::GeoVectorT<const LineString*> lines;
    std::vector<const TopoArc*> neighbours;
    std::unordered_set<const TopoArc*> touching;
    for (const TopoArc* arc : m_arcs) {
        // Skips a repeated arc, and also one calculated by an earlier call: its list stays as it
        // was until reset().
        if (m_adjacentArcs.count(arc))
            continue;
        lines.clear();
        neighbours.clear();
        touching.clear();
        if (arc->getLineString())
            getLineStringAdjacentInfo(arc->getLineString(), lines);
        // The arc itself and the spokes of both its nodes are left out below, so connected arcs do
        // not count as neighbours.
        touching.insert(arc);
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node)
                touching.insert(node->getArcSpokes().begin(), node->getArcSpokes().end());
        for (const LineString* line : lines) {
            auto owner = m_lineArcs.find(line);
            if (owner != m_lineArcs.end() && !touching.count(owner->second))
                neighbours.push_back(owner->second);
        }
        // Sorting puts duplicates side by side for unique: positions 2, 1, 2 become 1, 2.
        std::sort(neighbours.begin(), neighbours.end(), [&](const TopoArc* a, const TopoArc* b) {
            return position.at(a) < position.at(b);
        });
        neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
        ArcList& out = m_adjacentArcs[arc];
        for (const TopoArc* n : neighbours)
            out.push_back(n);
    }
}

void TopoArcNeighbour::getTopoArcAdjacentInfo(const TopoArc* arc, ArcList& out) const
{
    // An arc that has no entry leaves out as the caller passed it.
    auto found = m_adjacentArcs.find(arc);
    if (found == m_adjacentArcs.end())
        return;
    out = found->second;
}

} // namespace CartoKernel
} // namespace Vel
