#pragma once

// Dangling skeleton ends linked and extended to their polygon's outline or
// to restrict lines by the skeleton extension kernel, polygon by polygon
// (see SkeletonRepairOperatorT). Under process-mode bit 4 with an outward
// buffer above 0 the lines and restrict lines are looked for within that
// distance outside each polygon; under bit 2 restrict lines take part.

#include <RefineOps/Skeleton/SkeletonRepairOperatorT.h>

#include <RefineKernel/Skeleton/SkeletonLineExtendRepair.h>

namespace Vel {
namespace RefineOps {

class DataSkeletonLineExtendRepair : public SkeletonRepairOperatorT<RefineKernel::SkeletonLineExtendRepair> {
public:
    static DataSkeletonLineExtendRepair* create();
    static void destroy(DataSkeletonLineExtendRepair*& op);

    // Null is ignored.
    void addRistrictLineDataStore(StoreCore::DataStore* store)
    {
        if (store != nullptr)
            m_restricts.push_back(store);
    }
    void setBufferLength(double value) { kernel().setBufferLength(value); }
    void setLinkAngleEpsilon(double value) { kernel().setLinkAngleEpsilon(value); }
    void setOutExtendBuffer(double value) { m_outExtendBuffer = value; }
    // The extension kernel does not simplify: accepted and unused.
    void setSimplifyEpsilon(double) {}
    void setSimplifyType(unsigned char) {}
};

} // namespace RefineOps
} // namespace Vel
