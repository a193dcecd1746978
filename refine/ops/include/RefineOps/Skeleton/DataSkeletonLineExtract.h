#pragma once

// The centre lines of polygon features, each feature triangulated alone
// and handed to the skeleton extraction kernel (see SkeletonOperatorT).

#include <RefineOps/Skeleton/SkeletonOperatorT.h>

#include <RefineKernel/Skeleton/SkeletonLineExtract.h>

namespace Vel {
namespace RefineOps {

class DataSkeletonLineExtract : public SkeletonOperatorT<RefineKernel::SkeletonLineExtract> {
public:
    static DataSkeletonLineExtract* create();
    static void destroy(DataSkeletonLineExtract*& op);

    // False without source or output layer, or when a layer refused a
    // feature.
    bool process() { return run(); }
};

} // namespace RefineOps
} // namespace Vel
