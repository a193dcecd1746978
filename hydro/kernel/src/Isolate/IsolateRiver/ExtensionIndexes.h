#pragma once

// The working indexes of the extension: the restrict arcs in an arc index
// and every arc segment of the topology in a segment index. They depend on
// the topology alone, which only a successful extension changes.

#include <HydroKernel/Isolate/IsolateRiver.h>
#include <HydroKernel/Isolate/RiverExtension.h>

namespace Vel {
namespace HydroKernel {

struct IsolateRiver::ExtensionIndexes {
    RiverExtension::ArcIndex arcIndex;
    RiverExtension::SegmentIndex segmentIndex;
};

} // namespace HydroKernel
} // namespace Vel
