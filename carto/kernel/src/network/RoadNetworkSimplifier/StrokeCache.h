#pragma once

// The stroke weights of the mesh phase of simplifyNew, each stroke walked
// once and shared by its arcs.

#include <Algorithm/topology/TopoUpdateInfo.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace CartoKernel {
namespace RoadNetworkDetail {

// Gives what RoadNetworkSimplifier::cacStrokeWeight gives for an arc, to
// the last bit. A stroke is shared only when walking it from any of its
// arcs gives the same arcs: its nodes are all distinct (so no arc of it is
// ever a candidate at a node but the arcs the walk arrives and leaves by)
// and every continuation between two of its arcs holds both ways. Each
// arc's weight is then summed in the order its own walk would add the
// arcs. Otherwise the walked arc alone keeps its result. A stroke is
// dropped when an update removes, adds or changes one of its arcs or an arc
// at one of its nodes; forget must see every update record of the topology
// while the cache is in use.
class StrokeCache {
public:
    explicit StrokeCache(double angleTolerance) : m_angleTolerance(angleTolerance) {}

    double weight(Algorithm::TopoArc* arc, int& type);
    // Before the record's removed entities are released.
    void forget(const Algorithm::TopoUpdateInfo& info);

private:
    struct Stroke {
        std::vector<Algorithm::TopoArc*> arcs;
        std::vector<double> terms;
        // nodes[m] and nodes[m + 1] are the ends of arcs[m].
        std::vector<Algorithm::TopoNode*> nodes;
        double lowArrive = 0.0;
        double highArrive = 0.0;
        bool live = true;
    };
    struct Place {
        std::size_t stroke = 0;
        std::size_t index = 0;
        bool known = false;
        double weight = 0.0;
        int type = 0;
    };

    void drop(std::size_t id);
    void replay(const Stroke& stroke, std::size_t j, const Algorithm::TopoArc* arc, double& weight, int& type) const;
    void build(Algorithm::TopoArc* arc);
    bool shared(const Stroke& stroke, std::size_t self, bool endsReached) const;

    double m_angleTolerance;
    std::vector<Stroke> m_strokes;
    std::unordered_map<const Algorithm::TopoArc*, Place> m_places;
    std::unordered_map<const Algorithm::TopoNode*, std::vector<std::size_t> > m_atNode;
};

} // namespace RoadNetworkDetail
} // namespace CartoKernel
} // namespace Vel
