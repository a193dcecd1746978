#pragma once

// What the iterative merge and the spatial readjustment share: the cutting
// of features into pieces, the neighbour search over the pieces and the
// filter that keeps only neighbours sharing more than points. Internal to
// OverlayOps.

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace CartoKernel {
class GeometryRTree;
class GeometryUtilBufferNormalize;
} // namespace CartoKernel

namespace OverlayOps {

typedef Geometries::GeoVectorT<Geometries::Geometry*> BufferGeometryList;

// Reads the store under the selection and hands each feature's pieces
// (clones of its single parts, or of the whole geometry without split) to
// visit, which takes them over. False, with the reason, when the reading
// broke off.
bool readBufferPieces(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>* selection, bool split,
    const std::function<void(int fid, StoreCore::Feature& feature, std::vector<Geometries::Geometry*>& pieces)>& visit);

// Keeps the piece itself first, then, in the given order, the candidates
// whose relation to the piece shares a boundary line or meets an interior
// ("****1****", "T********", "*T*******", "***T*****"): pieces touching in
// points only drop out.
void filterRelatedNeighbors(const Geometries::Geometry* piece, BufferGeometryList& candidates);

// The pieces of the index meeting the piece, or its buffer at a positive
// distance (index order); at no distance a list that is not the piece alone
// goes through filterRelatedNeighbors.
void searchBufferNeighbours(CartoKernel::GeometryRTree& index, CartoKernel::GeometryUtilBufferNormalize& buffer,
    const Geometries::Geometry* piece, double distance, BufferGeometryList& out);

// The pieces of the index meeting the piece, other than itself, in item
// order, each handed to visit with its DE-9IM matrix against the piece
// (piece first): one relate per pair tells every relation a caller needs.
// Candidates whose matrix cannot be made are passed over.
void relatedCandidates(CartoKernel::GeometryRTree& index, const Geometries::Geometry* piece,
    const std::function<void(Geometries::Geometry* candidate, const char* matrix)>& visit);
// Whether the matrix says the two share more than points (the patterns of
// filterRelatedNeighbors).
bool matrixSharesMoreThanPoints(const char* matrix);
// Whether the matrix says the first contains the second.
bool matrixContains(const char* matrix);

// The union of two polygonal geometries by GEOS (unary union of both), or
// null.
Geometries::Geometry* unitePieces(const std::vector<const Geometries::Geometry*>& parts);

} // namespace OverlayOps
} // namespace Vel
