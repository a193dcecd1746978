#pragma once

// Skeleton lines pruned and their paths repaired inside their polygons by
// the skeleton line repair kernel, polygon by polygon (see
// SkeletonRepairOperatorT).

#include <RefineOps/Skeleton/SkeletonRepairOperatorT.h>

#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

namespace Vel {
namespace RefineOps {

class SkeletonLineRepairTool : public SkeletonRepairOperatorT<RefineKernel::SkeletonLineRepair> {
public:
    static SkeletonLineRepairTool* create();
    static void destroy(SkeletonLineRepairTool*& op);

    void setBranchLength(double value) { kernel().setBranchLength(value); }
    void setBranchIterator(bool value) { kernel().setBranchIterator(value); }
    void setSimplifyEpsilon(double value) { kernel().setSimplifyEpsilon(value); }
    void setSimplifyType(unsigned char value) { kernel().setSimplifyType(value); }
};

} // namespace RefineOps
} // namespace Vel
