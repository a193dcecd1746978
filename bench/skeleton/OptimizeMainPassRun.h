#pragma once

// The peer the line-repair benchmarks set beside the repair: the repair
// triangulation of the polygon plus the skeleton optimiser's whole main
// pass (SkeletonLinesOptimize::dealOptimizeSkeletonLines), as the skeleton
// operator runs it (tShapeLength 20 m, crossLength 10 m). It regenerates the
// centre lines and keeps no input identity.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "Skeleton/SkeletonTestSupport.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <cstddef>

namespace SkeletonBench {

// The number of arcs the pass leaves.
inline std::size_t optimizeMainPassArcs(const Vel::Geometries::Geometry* polygon)
{
    Vel::RefineKernel::SkeletonTest::OwnedGenerate generate = Vel::RefineKernel::SkeletonTest::triangulate(polygon);
    Vel::RefineKernel::SkeletonLinesOptimize optimize;
    optimize.setTShapeLength(20.0);
    optimize.setCrossLength(10.0);
    optimize.setTriangleGenerate(generate.get());
    optimize.setDelaunayTopology(generate->getDelaunayTopology());
    optimize.setDelaunayTriangleInPolygon(true);
    optimize.dealOptimizeSkeletonLines();
    return optimize.getTopology()->getTopoArcsSize();
}

} // namespace SkeletonBench
