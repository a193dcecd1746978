/*
 * Cuts features into owned pieces, finds the pieces near a given one through a spatial index, and
 * joins polygons into one. The index gives the coarse answer and DE-9IM matrices from GeosBridge
 * refine it, with one pattern table deciding for both the list filter and callers that read
 * matrices themselves. Nothing is kept between calls. Candidate lists hold borrowed pointers,
 * while pieces handed to a reader's visit and the union result belong to the receiver.
 */
#include "BufferPieces.h"

#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/Feature.h>


namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using GeosBridge::GeometryAlgo;

namespace {

constexpr const char* kBufferPieceRelatedPatterns[] = {"****1****", "T********", "*T*******", "***T*****"};

bool bufferPieceSharesMoreThanPoints(const Geometry* piece, const Geometry* candidate)
{
    char* matrix = GeometryAlgo::relate(piece, candidate);
    const bool related = matrix != nullptr && matrixSharesMoreThanPoints(matrix);
    GeometryAlgo::freeBuffer(matrix);
    return related;
}

} // namespace

bool matrixSharesMoreThanPoints(const char* matrix)
{
    // One match is enough. Polygons sharing an edge, "FF2F11212", match the first pattern through
    // the 1 in the middle; those touching at a corner, "FF2F01212", match none.
    for (const char* pattern : kBufferPieceRelatedPatterns) {
        if (GeometryAlgo::relatePatternMatch(matrix, pattern) == 1)
            return true;
    }
    return false;
}

bool matrixContains(const char* matrix)
{
    // Interiors must meet, and nothing of the second may lie in the exterior of the first. Equal
    // geometries pass too, so a caller dropping contained pieces has to break that tie.
    return GeometryAlgo::relatePatternMatch(matrix, "T*****FF*") == 1;
}

void relatedCandidates(CartoKernel::GeometryRTree& index, const Geometry* piece,
    const std::function<void(Geometry* candidate, const char* matrix)>& visit)
{
    // The index's exact search first: it rejects the envelope-only hits far
    // more cheaply than a relate would.
    BufferGeometryList found;
    index.search(piece, StoreCore::SpatialOperations_Intersects, found, false);
    for (Geometry* candidate : found) {
        if (candidate == piece)
            continue;
        char* matrix = GeometryAlgo::relate(piece, candidate);
        if (matrix != nullptr)
            visit(candidate, matrix);
        // The matrix lives only for the duration of visit, so a visitor that needs it later must
        // copy the text.
        GeometryAlgo::freeBuffer(matrix);
    }
}

bool readBufferPieces(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>* selection, bool split,
    const std::function<void(int fid, StoreCore::Feature& feature, std::vector<Geometry*>& pieces)>& visit)
{
    std::vector<Geometry*> pieces;
    return readBlocks(store, selection, [&](int fid, StoreCore::Feature& feature) {
        // Clearing drops the pointers without releasing the clones, so visit must have taken every
        // piece by the time it returns.
        pieces.clear();
        Geometry* geometry = feature.GetGeometry();
        if (split) {
            Geometries::GeoVectorT<Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(geometry, parts);
            for (Geometry* part : parts) {
                if (part != nullptr)
                    pieces.push_back(part->clone());
            }
        } else {
            pieces.push_back(geometry->clone());
        }
        visit(fid, feature, pieces);
        return true;
    });
}

void filterRelatedNeighbors(const Geometry* piece, BufferGeometryList& candidates)
{
    BufferGeometryList kept;
    // The piece goes in even if the search did not report it, so the result is never empty.
    kept.push_back(const_cast<Geometry*>(piece));
    for (Geometry* candidate : candidates) {
        if (candidate != piece && bufferPieceSharesMoreThanPoints(piece, candidate))
            kept.push_back(candidate);
    }
    candidates = kept;
}

void searchBufferNeighbours(CartoKernel::GeometryRTree& index, CartoKernel::GeometryUtilBufferNormalize& buffer,
    const Geometry* piece, double distance, BufferGeometryList& out)
{
    out.clear();
    Geometry* widened = distance > 0.0 ? buffer.getBuffer(piece, distance) : nullptr;
    const Geometry* query = widened != nullptr ? widened : piece;
    index.search(query, StoreCore::SpatialOperations_Intersects, out, false);
    // A single hit is taken to be the piece itself, which saves a relate. An empty result still
    // goes through the filter, which puts the piece in.
    if (distance <= 0.0 && out.size() != 1)
        filterRelatedNeighbors(piece, out);
    if (widened != nullptr)
        Geometries::GeometryFactory::destoryGeometry(widened);
}

Geometry* unitePieces(const std::vector<const Geometry*>& parts)
{
    if (parts.empty())
        return nullptr;
    Geometries::MultiPolygon* collection = Geometries::GeometryFactory::createMultiPolygon();
    for (const Geometry* part : parts)
        collection->addGeometry(const_cast<Geometry*>(part), true);
    Geometry* united = GeometryAlgo::unaryUnion(collection);
    // The collection only borrowed the parts, so it is emptied before it is destroyed; otherwise
    // the caller's geometries would go with it.
    collection->clear(false);
    Geometries::GeometryFactory::destoryGeometry(collection);
    return united;
}

} // namespace OverlayOps
} // namespace Vel
