#pragma once

// What the topology filter and the topology merge share: the boundary
// islands of a topology, the source identity of a face, shapefile result
// stores made after an origin store, and the direct writing of faces.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Polygon;
}
namespace Algorithm {
class IslandPolygon;
class TopoPolygon;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {
namespace TopologyCheckSupport {

// The islands that form the outer boundary of the topology, appended, and
// for each, in step, its ring with the islands lying in the faces that fill
// it as holes (null when it has no ring), new polygons of the caller's.
void findBoundaryIslands(Algorithm::Topology* topology,
                         Algorithm::AlgorithmVectorT<Algorithm::IslandPolygon*>& islands,
                         std::vector<Geometries::Polygon*>& withHoles);

// (layer id, feature id) of the face's first arc; (-1, -1) without arcs.
std::pair<int, int> firstArcIdentity(const Algorithm::TopoPolygon* polygon);

// A new shapefile layer at path named by the path's stem, with the schema
// and spatial reference of the template store; null with the reason in
// StoreCore::LastError.
StoreCore::DataStore* createShapeStore(const char* path, StoreCore::DataStore* templateStore);
// Releases a store made by createShapeStore; false when its last write
// failed.
bool releaseStore(StoreCore::DataStore*& store);

// Writes faces straight into the store: each face (its polygon as chosen by
// the caller) becomes a feature with the attributes of the source feature of
// its first arc, read from the origin store of the arc's layer. Faces
// without a polygon or a readable source are skipped. The store's spatial
// index is updated once at the end. False when the store refused a
// feature (the reason in StoreCore::LastError); the rest is written.
struct DirectFace {
    const Algorithm::TopoPolygon* face;
    const Geometries::Polygon* polygon;
};
bool writeFaces(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& origins,
                const std::vector<DirectFace>& faces);

} // namespace TopologyCheckSupport
} // namespace OverlayOps
} // namespace Vel
