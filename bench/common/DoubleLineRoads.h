#pragma once

// The Liechtenstein roads of the double-line benches: read once (one road
// per line part, the main roads on layer 0, the others on layer 1, each
// name a name ID in order of first meeting, -1 unnamed) and laid out in
// n x n tiles, copies side by side 100 m apart, as a noded topology with
// its faces.

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace BenchDoubleLineRoads {

using Vel::Algorithm::Topology;
using Vel::Geometries::Point;

struct Road {
    std::vector<Point> points;
    int layer;
    int name;
};

struct Roads {
    std::vector<Road> roads;
    double width = 0;
    double height = 0;
};

inline bool loadRoads(Roads& out)
{
    Vel::KernelTest::ShapeLayerReader layer(Vel::KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return false;
    const std::set<std::string> main = {"primary", "secondary", "tertiary"};
    std::map<std::string, int> nameIds;
    double minX = 1e300;
    double minY = 1e300;
    double maxX = -1e300;
    double maxY = -1e300;
    for (int i = 0; i < layer.count(); ++i) {
        const std::string name = layer.text(i, "name");
        int nameId = -1;
        if (!name.empty())
            nameId = nameIds.emplace(name, static_cast<int>(nameIds.size())).first->second;
        const int layerId = main.count(layer.text(i, "highway")) != 0 ? 0 : 1;
        for (const Vel::KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
            const auto* line = static_cast<const Vel::Geometries::LineString*>(g.get());
            Road road{std::vector<Point>(line->getPoints().begin(), line->getPoints().end()), layerId, nameId};
            for (const Point& p : road.points) {
                minX = std::min(minX, p.getX());
                minY = std::min(minY, p.getY());
                maxX = std::max(maxX, p.getX());
                maxY = std::max(maxY, p.getY());
            }
            out.roads.push_back(std::move(road));
        }
    }
    out.width = maxX - minX;
    out.height = maxY - minY;
    return !out.roads.empty();
}

struct TopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;

// The roads in n x n tiles, each name its own per tile.
inline TopologyPtr tiledTopology(const Roads& roads, int n)
{
    TopologyPtr topology(Topology::createTopology());
    topology->setFuzzyTolerance(0.5);
    int nameBase = 0;
    int id = 0;
    for (int ty = 0; ty < n; ++ty)
        for (int tx = 0; tx < n; ++tx) {
            const double dx = tx * (roads.width + 100);
            const double dy = ty * (roads.height + 100);
            int most = 0;
            for (const Road& road : roads.roads) {
                Vel::Geometries::GeoVectorT<Point> points;
                for (const Point& p : road.points)
                    points.push_back(Point(p.getX() + dx, p.getY() + dy));
                const int name = road.name < 0 ? -1 : nameBase + road.name;
                most = std::max(most, road.name + 1);
                topology->addLineString(Vel::Geometries::GeometryFactory::createLineString(points), true, id++,
                                        road.layer, 0, name);
            }
            nameBase += most;
        }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsPlanarArcs | Vel::Algorithm::kStepFaces);
    return topology;
}

} // namespace BenchDoubleLineRoads
