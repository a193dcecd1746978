#ifndef VEL_REFINEKERNEL_TESTS_RESIDENTIALROADBLOCKS_H
#define VEL_REFINEKERNEL_TESTS_RESIDENTIALROADBLOCKS_H

// The residential land-use polygons of Liechtenstein as blocks over one
// topology of its roads: every road a name ID (its name, or one of its own
// without a name), layer 0, and the arcs whose lines meet a polygon that
// polygon's source arcs. Shared by the direction-group tests and benchmark;
// needs shapelib (the kernel tests' reader) and the GEOS bridge.

#include "support/ShapeLayerReader.h"

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/Polygon.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace DirGroupData {

struct ResidentialTopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};

struct ResidentialBlocks {
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;

    std::unique_ptr<Algorithm::Topology, ResidentialTopologyRelease> topology;
    // Block i is polygons[i] with the source arcs arcs[i].
    std::vector<KernelTest::OwnedPolygon> polygons;
    std::vector<ArcList> arcs;

    // False when the data is not there. Blocks of fewer than minArcs
    // source arcs are left out; with faces the faces of the roads are
    // built too.
    bool load(std::size_t minArcs, bool faces = false)
    {
        const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
        KernelTest::ShapeLayerReader roads(folder, "roads");
        KernelTest::ShapeLayerReader landuse(folder, "landuse");
        if (!roads.isOpen() || !landuse.isOpen())
            return false;
        std::map<std::string, int> names;
        int next = 0;
        topology.reset(Algorithm::Topology::createTopology());
        topology->setFuzzyTolerance(0.5);
        for (int i = 0; i < roads.count(); ++i) {
            const std::string name = roads.text(i, "name");
            int id = next;
            if (name.empty() || names.emplace(name, next).second)
                ++next;
            else
                id = names[name];
            for (const KernelTest::OwnedGeometry& g : roads.linesOf(i))
                topology->addGeometry(g.get(), i, 0, 0, id);
        }
        topology->dealNodeArcTopology(faces ? std::uint16_t(Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces)
                                            : Algorithm::kStepsPlanarArcs);

        for (auto& part : landuse.polygons()) {
            if (landuse.text(part.first, "landuse") != "residential")
                continue;
            ArcList inside;
            GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(part.second.get());
            for (Algorithm::TopoArc* arc : topology->searchTopoArcs(part.second->getEnvelope()))
                if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, arc->getLineString()))
                    inside.push_back(arc);
            GeosBridge::GeometryPreparedAlgo::destroy(prepared);
            if (inside.size() < minArcs)
                continue;
            polygons.push_back(std::move(part.second));
            arcs.push_back(inside);
        }
        return true;
    }
};

} // namespace DirGroupData
} // namespace RefineKernel
} // namespace Vel

#endif
