#pragma once

// What the topology operators of polygontopo share about their selections:
// the layer id each selection store answers to, and the faces of the
// topology that carry the selected polygon parts.

#include <CartoOps/topology/TopologyEditFrame.h>

#include <functional>
#include <vector>

namespace Vel {
namespace Algorithm {
class NetPolygon;
class Topology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace StoreCore {
class Feature;
}

namespace CartoKernel {

// One layer id per selection, in selection order: the store's position
// among the origin stores, or for a store that is none of them the previous
// selection's id plus one (1 for the first).
std::vector<int> selectionLayerIds(const OverlayOps::DataSpatialCheck& check,
                                   const TopologyEditFrame::Selections& selections);

// The build of a topology over the selected features and the source
// features touching them: the selections themselves are the overlay (the
// neighbours that take their area touch them), and the split-arc duplicate
// check is off after the build.
TopologyEditFrame::BuildSettings selectionBuildSettings(const TopologyEditFrame::Selections& selections,
                                                        const char* dumpName);

// The first face near the part whose polygon with islands holds the part's
// interior point; null when none does.
Algorithm::NetPolygon* faceOfPart(Algorithm::Topology& topology, const Geometries::Geometry& part);

// A selected polygon part and the face that carries it.
struct SelectedFace {
    int layerId = -1;
    StoreCore::Feature* feature = nullptr;
    const Geometries::Geometry* part = nullptr;
    Algorithm::NetPolygon* face = nullptr;
};

// Reads the selected features of the selection block by block and hands
// every polygon part whose face carries the feature (layer id, FID) to
// visit; parts without such a face are skipped. False as soon as visit
// returns false.
bool visitSelectedFaces(Algorithm::Topology& topology, StoreCore::DataStore* store,
                        const TopologyEditFrame::FidList& fids, int layerId,
                        const std::function<bool(const SelectedFace&)>& visit);

} // namespace CartoKernel
} // namespace Vel
