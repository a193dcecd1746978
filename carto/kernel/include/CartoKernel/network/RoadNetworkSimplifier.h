#pragma once

// Thins a road network held in a built topology by closing its small
// meshes: net polygons are taken from the smallest upwards and one boundary
// arc of each is deleted, which merges the mesh with its neighbour; the
// merged mesh goes back into the queue. The four entry points differ in
// how the arc is chosen and when they stop:
//  - simplifyByTopoSimilar: the arc whose removal leaves the node and
//    neighbour counts of the surrounding meshes most similar; stops at the
//    area limit. Island interiors lose every arc short enough.
//  - simplifyByCount / simplifyByPercent: the arc of the greatest layer ID,
//    shortest first; then, below the count or share, single arcs of the
//    whole topology the same way.
//  - simplifyNew: the arc of least stroke weight, with dangle and isolated
//    arc deletion before and after, per layer flags and optionally per
//    region.
//
// Meshes wait in an index ordered by area (equal areas: the later net
// polygon of the topology's list first, meshes made by a deletion after the
// ones already waiting); every update record takes the polygons it removed
// out of the index. The topology is edited in place and stays the caller's;
// nothing is kept between calls.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace Algorithm {
class NetPolygon;
class TopoArc;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class RoadNetworkSimplifier {
public:
    RoadNetworkSimplifier() = delete;

    // Entries of the values and switches triples of simplifyNew.
    static constexpr std::size_t kDangleEntry = 0;
    static constexpr std::size_t kSingleEntry = 1;
    static constexpr std::size_t kMeshEntry = 2;

    static void simplifyByTopoSimilar(Algorithm::Topology& topology, const std::vector<int>& protectedLayers,
                                      double areaLimit, double lengthLimit, bool mergePseudoNodes);
    static void simplifyByCount(Algorithm::Topology& topology, int count, const std::vector<int>& protectedLayers,
                                double areaLimit, double lengthLimit, bool mergePseudoNodes);
    static void simplifyByPercent(Algorithm::Topology& topology, double fraction,
                                  const std::vector<int>& protectedLayers, double areaLimit, double lengthLimit,
                                  bool mergePseudoNodes);
    // layerFlags is indexed by layer ID (nonzero: thinned, zero: kept);
    // values and switches hold the dangle, isolated-arc and mesh entries;
    // with region values, regionFIDs holds one list per region and thinned
    // layer (region after region, layers in increasing order) and every
    // region has its own triple of values and switches. Nothing changes
    // when an arc's layer has no flag, when there are fewer than three
    // values or switches (or region triples), or when the mesh step or
    // regions are asked for without a thinned layer.
    static void simplifyNew(Algorithm::Topology& topology, const Algorithm::AlgorithmVectorT<int>& layerFlags,
                            const Algorithm::AlgorithmVectorT<double>& values,
                            const Algorithm::AlgorithmVectorT<char>& switches,
                            const Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> >& regionFIDs,
                            const Algorithm::AlgorithmVectorT<double>& regionValues,
                            const Algorithm::AlgorithmVectorT<char>& regionSwitches, double areaLimit,
                            bool mergePseudoNodes);

    // Continuation types of a stroke.
    static constexpr int kStrokeAlone = 0;
    static constexpr int kStrokeOneSide = 1;
    static constexpr int kStrokeBent = 2;
    static constexpr int kStrokeThrough = 3;

    // The stroke weight of the arc: the sum of length x straightness over
    // the stroke grown from it through arcs of its layer that turn by at
    // most angleTolerance (radians). stroke, when given, receives the arcs
    // in the order taken; type receives the continuation type.
    static double cacStrokeWeight(Algorithm::TopoArc* arc, double angleTolerance, int& type,
                                  std::vector<Algorithm::TopoArc*>* stroke = nullptr);
    // (h1 / w1 + h2 / w2) / (2 h / w) over the envelopes of the polygons on
    // the arc's two sides and their joint envelope; 0 without two sides.
    static double cacShapeRatio(const Algorithm::TopoArc* arc);
};

} // namespace CartoKernel
} // namespace Vel
