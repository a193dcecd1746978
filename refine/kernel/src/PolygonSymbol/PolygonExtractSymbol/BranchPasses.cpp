// The pruning of short skeleton branches, the triangle sections cut at
// skeleton junctions and the clipping of sections into line and face
// pieces. They run between the skeleton topology and the symbol points, in
// this order; until they are filled, the polygons the direct
// classification settles are the only ones that get symbols.

#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>

namespace Vel {
namespace RefineKernel {

void PolygonExtractSymbol::processSkeletonBranchClip() {}

void PolygonExtractSymbol::processSkeletonBranchClip2() {}

void PolygonExtractSymbol::processTriangleBranch() {}

} // namespace RefineKernel
} // namespace Vel
