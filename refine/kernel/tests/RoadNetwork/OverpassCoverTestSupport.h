#ifndef VEL_REFINEKERNEL_TESTS_OVERPASSCOVERTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_OVERPASSCOVERTESTSUPPORT_H

// Fixtures of the overpass cover tests: an object whose steps the tests
// drive one by one, a road topology of lines and a polygon topology of
// polygons (common arcs where two features share a boundary), and the
// four-arm crossing whose cover is cut out of the road area.

#include <RefineKernel/RoadNetwork/OverpassCoverIdentify.h>

#include "RoadNetworkTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace TestSupport {

// The object with its steps and state in reach.
class CoverProbe : public OverpassCoverIdentify {
public:
    using OverpassCoverIdentify::CrossInformation;
    using OverpassCoverIdentify::OwnedRing;
    using OverpassCoverIdentify::SortEntryList;

    using OverpassCoverIdentify::appendRecord;
    using OverpassCoverIdentify::buildArcTree;
    using OverpassCoverIdentify::buildCommonArcTree;
    using OverpassCoverIdentify::buildCrossInformationRtree;
    using OverpassCoverIdentify::buildLinearRing;
    using OverpassCoverIdentify::classifyCrossRoadTopoNode;
    using OverpassCoverIdentify::directionsAgree;
    using OverpassCoverIdentify::isContainTopoNode;
    using OverpassCoverIdentify::isRightPair;
    using OverpassCoverIdentify::isSearchCommonArc;
    using OverpassCoverIdentify::isTSearchCommonArc;
    using OverpassCoverIdentify::isTurnOver;
    using OverpassCoverIdentify::neighbourCommonArcs;
    using OverpassCoverIdentify::newRing;
    using OverpassCoverIdentify::prepareKeptTrees;
    using OverpassCoverIdentify::searchCommonArc;
    using OverpassCoverIdentify::specialSortCommonArc;
    using OverpassCoverIdentify::walkStraightOn;

    using OverpassCoverIdentify::m_blockedNodes;
    using OverpassCoverIdentify::m_complexNodes;
    using OverpassCoverIdentify::m_crossInformations;
    using OverpassCoverIdentify::m_entityErrorNodes;
    using OverpassCoverIdentify::m_entityPolygons;
    using OverpassCoverIdentify::m_identifiedNodes;
    using OverpassCoverIdentify::m_pairedArcs;

    bool blocked(const Algorithm::TopoNode* node) const { return m_blockedNodes.count(node) != 0; }
    bool identified(const Algorithm::TopoNode* node) const { return m_identifiedNodes.count(node) != 0; }
    bool complex(const Algorithm::TopoNode* node) const
    {
        for (const Algorithm::TopoNode* n : m_complexNodes)
            if (n == node)
                return true;
        return false;
    }
    // The topologies, the region and the distance tolerance of a run.
    void over(Algorithm::Topology* roads, Algorithm::Topology* polygons, Geometries::Polygon* region,
              double distance)
    {
        setLineTopology(roads);
        setPolygonTopology(polygons);
        setAndPolygon(region);
        setDistanceEpsilon(distance);
    }
    std::size_t records() const { return m_crossInformations.size(); }
    const CrossInformation& record(std::size_t i) const { return *m_crossInformations[i]; }
};

inline Geometries::Polygon* rectangle(double x0, double y0, double x1, double y1)
{
    Geometries::GeoVectorT<Geometries::Point> pts;
    for (const XY& p : std::vector<XY>{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}})
        pts.push_back(Geometries::Point(p.first, p.second));
    return Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(pts), true);
}

typedef Algorithm::OwnedGeometry<Geometries::Geometry> GeometryPtr;
typedef Algorithm::OwnedGeometry<Geometries::Polygon> PolygonPtr;

// A polygon topology built from features (layer id, feature id, geometry):
// arcs cut where boundaries meet, shared boundaries as one arc with the
// other features among its common pairs, faces built.
class PolygonNet {
public:
    PolygonNet() : m_topology(Algorithm::Topology::createTopology()) {}

    void add(const Geometries::Geometry* geometry, int layerId, int id)
    {
        m_topology->addGeometry(geometry, id, layerId, 0, -1);
    }
    Algorithm::Topology* build()
    {
        m_topology->dealNodeArcTopology(Algorithm::kStepsAll);
        return m_topology.get();
    }
    Algorithm::Topology* topology() const { return m_topology.get(); }

    // The common arcs whose chord midpoint is (x, y) within 1e-9.
    Algorithm::TopoArc* commonArcAt(double x, double y) const
    {
        for (Algorithm::TopoArc* arc : m_topology->getTopoArcs()) {
            if (arc->getCommonFIDs().empty())
                continue;
            const double mx = (arc->getStartPoint().getX() + arc->getEndPoint().getX()) / 2;
            const double my = (arc->getStartPoint().getY() + arc->getEndPoint().getY()) / 2;
            if (std::fabs(mx - x) < 1e-9 && std::fabs(my - y) < 1e-9)
                return arc;
        }
        return nullptr;
    }
    std::size_t commonArcCount() const
    {
        std::size_t n = 0;
        for (const Algorithm::TopoArc* arc : m_topology->getTopoArcs())
            n += arc->getCommonFIDs().empty() ? 0 : 1;
        return n;
    }

private:
    TopologyPtr m_topology;
};

// Two roads crossing at the origin, along the axes out to +-50; as
// polygons the road area (layer 1, feature 0: the four arms of half-width
// w beyond the cover) and the cover (layer 0, feature 0: the rectangle of
// half-sizes hx, hy round the junction), so the cover's sides across the
// arms are common arcs: x = +-hx across the east and west arms, y = +-hy
// across the north and south arms.
struct CrossFixture {
    explicit CrossFixture(double hx = 6, double hy = 6, double w = 4)
    {
        roads.add({{0, 0}, {50, 0}});
        roads.add({{0, 0}, {0, 50}});
        roads.add({{0, 0}, {-50, 0}});
        roads.add({{0, 0}, {0, -50}});
        junction = roads.nodeAt(0, 0);
        cover.reset(rectangle(-hx, -hy, hx, hy));
        Geometries::MultiPolygon* area = Geometries::GeometryFactory::createMultiPolygon();
        area->addPolygon(rectangle(hx, -w, 50, w), true);
        area->addPolygon(rectangle(-50, -w, -hx, w), true);
        area->addPolygon(rectangle(-w, hy, w, 50), true);
        area->addPolygon(rectangle(-w, -50, w, -hy), true);
        roadArea.reset(area);
        polygons.add(cover.get(), 0, 0);
        polygons.add(roadArea.get(), 1, 0);
        polygons.build();
        region.reset(rectangle(-100, -100, 100, 100));
    }

    // The object set up over the fixture: distance 8 (the box reaches
    // sides 6 away), length ratio below 1.2, angles within 0.1.
    void setUp(OverpassCoverIdentify& identify, double distance = 8) const
    {
        identify.setLineTopology(roads.topology());
        identify.setPolygonTopology(polygons.topology());
        identify.setAndPolygon(region.get());
        identify.setDistanceEpsilon(distance);
        identify.setLenghtEpsilon(1.2);
        identify.setAngleEpsilon(0.1);
    }

    RoadNet roads;
    PolygonNet polygons;
    Algorithm::TopoNode* junction = nullptr;
    PolygonPtr cover;
    GeometryPtr roadArea;
    PolygonPtr region;
};

} // namespace TestSupport
} // namespace RefineKernel
} // namespace Vel

#endif
