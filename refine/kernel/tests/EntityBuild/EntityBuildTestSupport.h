#pragma once

// Builders shared by the entity building and completion tests: a topology
// of lines of several layers, built as the operators build theirs (every
// step up to the faces, features kept apart by their name ids, shared
// courses recorded as common features).

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace EntityBuildTest {

typedef std::pair<double, double> XY;

// One line of a feature.
struct FeatureLine {
    int layerId;
    int id;
    std::vector<XY> points;
};

// The building steps of the operators: everything but the simple nodes.
const std::uint16_t kOperatorSteps = 511;

// A new empty topology that keeps the features sharing an arc.
inline std::unique_ptr<Algorithm::Topology> emptyTopology()
{
    std::unique_ptr<Algorithm::Topology> topology(new Algorithm::Topology());
    topology->setMemeoryLinkFIDs(true);
    return topology;
}

// Adds a feature's geometry; the name id keeps features apart at pseudo
// nodes (arcs of one layer and name are joined there).
inline void addFeature(Algorithm::Topology& topology, const Geometries::Geometry* geometry, int layerId, int id)
{
    topology.addGeometry(geometry, id, layerId, 0, layerId * 100000 + id);
}

inline std::unique_ptr<Algorithm::Topology> buildTopology(const std::vector<FeatureLine>& lines)
{
    std::unique_ptr<Algorithm::Topology> topology = emptyTopology();
    for (const FeatureLine& line : lines) {
        Geometries::GeoVectorT<Geometries::Point> points;
        for (const XY& xy : line.points)
            points.push_back(Geometries::Point(xy.first, xy.second));
        Geometries::LineString* geometry = Geometries::GeometryFactory::createLineString(points);
        addFeature(*topology, geometry, line.layerId, line.id);
        Geometries::GeometryFactory::destoryGeometry(geometry);
    }
    topology->dealNodeArcTopology(kOperatorSteps);
    return topology;
}

// Whether the node has a spoke of the layer, by its own layer or a pair of
// its common-feature list.
inline bool nodeMeetsLayer(const Algorithm::TopoNode* node, int layerId)
{
    if (node == nullptr)
        return false;
    for (const Algorithm::TopoArc* spoke : node->getArcSpokes()) {
        if (spoke->getLayerID() == layerId)
            return true;
        const Algorithm::AlgorithmVectorT<int>& common = spoke->getCommonFIDs();
        for (std::size_t i = 0; i + 1 < common.size(); i += 2)
            if (common[i] == layerId)
                return true;
    }
    return false;
}

} // namespace EntityBuildTest
} // namespace RefineKernel
} // namespace Vel
