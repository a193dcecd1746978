#ifndef VEL_REFINEKERNEL_TESTS_ROADNETWORKTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_ROADNETWORKTESTSUPPORT_H

// A small road topology built arc by arc for the stroke tests: every line
// is added as one arc, in the order given, and arcs that share end points
// share nodes.

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>
#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace TestSupport {

typedef std::pair<double, double> XY;
typedef RoadNetworkProcessor::Stroke Stroke;
typedef RoadNetworkProcessor::StrokeList StrokeList;

struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> TopologyPtr;

struct ProcessorRelease {
    void operator()(RoadNetworkProcessor* p) const { RoadNetworkProcessor::destroy(p); }
};
typedef std::unique_ptr<RoadNetworkProcessor, ProcessorRelease> ProcessorPtr;

struct BuildingRelease {
    void operator()(RoadStrokeBuilding* b) const { RoadStrokeBuilding::destroy(b); }
};
typedef std::unique_ptr<RoadStrokeBuilding, BuildingRelease> BuildingPtr;

inline BuildingPtr builderOn(Algorithm::Topology* topology)
{
    BuildingPtr building(RoadStrokeBuilding::create());
    building->setLineTopology(topology);
    return building;
}

inline std::vector<int> ints(const Algorithm::AlgorithmVectorT<int>& list)
{
    return std::vector<int>(list.begin(), list.end());
}

inline Geometries::LineString* line(const std::vector<XY>& xys)
{
    Geometries::GeoVectorT<Geometries::Point> pts;
    for (const XY& p : xys)
        pts.push_back(Geometries::Point(p.first, p.second));
    return Geometries::GeometryFactory::createLineString(pts);
}

// A point at distance r from (x, y) in direction phi (radians from +x).
inline XY polar(double x, double y, double r, double phi)
{
    return XY(x + r * std::cos(phi), y + r * std::sin(phi));
}

class RoadNet {
public:
    RoadNet() : m_topology(Algorithm::Topology::createTopology()) {}

    // Adds one arc; its id is its position unless given.
    Algorithm::TopoArc* add(const std::vector<XY>& xys, int id = -1, int layer = 0, std::uint64_t attribute = 0,
                            int name = -1)
    {
        Algorithm::TopoArc* arc = m_topology->addLineString(line(xys), true, id < 0 ? m_count : id, layer,
                                                            attribute, name);
        ++m_count;
        return arc;
    }
    Algorithm::Topology* topology() const { return m_topology.get(); }

    Algorithm::TopoNode* nodeAt(double x, double y) const
    {
        for (Algorithm::TopoNode* node : m_topology->getTopoNodes())
            if (node->getPoint().getX() == x && node->getPoint().getY() == y)
                return node;
        return nullptr;
    }

private:
    TopologyPtr m_topology;
    int m_count = 0;
};

// Every arc of the topology in exactly one stroke, and no stroke with an
// arc twice. Strokes of either builder (a vector or an exported list).
template <class Strokes>
bool eachArcOnce(Algorithm::Topology* topology, const Strokes& strokes)
{
    std::map<const Algorithm::TopoArc*, int> seen;
    for (const Stroke& stroke : strokes)
        for (const Algorithm::TopoArc* arc : stroke)
            ++seen[arc];
    for (const Algorithm::TopoArc* arc : topology->getTopoArcs())
        if (seen[arc] != 1)
            return false;
    return seen.size() == topology->getTopoArcsSize();
}

inline std::vector<const Algorithm::TopoArc*> arcs(const Stroke& stroke)
{
    return std::vector<const Algorithm::TopoArc*>(stroke.begin(), stroke.end());
}

inline std::vector<const Algorithm::TopoArc*> arcs(std::initializer_list<const Algorithm::TopoArc*> list)
{
    return std::vector<const Algorithm::TopoArc*>(list);
}

// The stroke that holds the arc (its first one), or null.
template <class Strokes>
const Stroke* strokeOf(const Strokes& strokes, const Algorithm::TopoArc* arc)
{
    for (const Stroke& stroke : strokes)
        for (const Algorithm::TopoArc* a : stroke)
            if (a == arc)
                return &stroke;
    return nullptr;
}

} // namespace TestSupport
} // namespace RefineKernel
} // namespace Vel

#endif
