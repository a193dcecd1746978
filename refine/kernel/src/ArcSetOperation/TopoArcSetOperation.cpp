#include <RefineKernel/ArcSetOperation/TopoArcSetOperation.h>

#include <Algorithm/topology/TopologyUtil.h>

namespace Vel {
namespace RefineKernel {

bool TopoArcSetOperation::operate(TopoArcVector& first, TopoArcVector& second, TopoArcVector& output, int kind)
{
    // The topology's own list operation already orders by creation serial
    // and builds the result aside before writing it, so the output may name
    // either input.
    return Algorithm::TopologyUtil::aggregateOperate(first, second, output, kind);
}

} // namespace RefineKernel
} // namespace Vel
