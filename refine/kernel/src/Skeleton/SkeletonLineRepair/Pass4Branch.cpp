#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include <CartoKernel/line/NearestLineSearch.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

namespace Vel {
namespace RefineKernel {

// Not built yet: no start triangle gets a branch.
Geometries::LineString* SkeletonLineRepair::processBranchSkeleton(Algorithm::TriTopoPolygon*, LineList&,
                                                                  CartoKernel::NearestLineSearch&,
                                                                  const StartTriangleList&, StartNodeIndex&,
                                                                  const StartNodeMap&, StartPositionSet&, std::size_t)
{
    return nullptr;
}

} // namespace RefineKernel
} // namespace Vel
