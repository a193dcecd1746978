#pragma once

// The working indexes of the extension: the restrict arcs in an arc index
// and every arc segment of the topology in a segment index, with the arcs
// by serial. Built once per run and kept in step with the extensions' own
// edits, so that they answer as indexes built afresh on the edited
// topology would.

#include <HydroKernel/Isolate/IsolateRiver.h>
#include <HydroKernel/Isolate/RiverExtension.h>

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace Vel {
namespace Algorithm {
class TopoUpdateInfo;
} // namespace Algorithm
namespace HydroKernel {

struct IsolateRiver::ExtensionIndexes {
    RiverExtension::ArcIndex arcIndex;
    RiverExtension::SegmentIndex segmentIndex;
    // The entry of each indexed restrict arc and the segment entries
    // [first, last) of each arc.
    std::unordered_map<const Algorithm::TopoArc*, std::uint64_t> arcEntries;
    std::unordered_map<const Algorithm::TopoArc*, std::pair<std::uint64_t, std::uint64_t> > segmentEntries;
    std::unordered_map<std::uint64_t, Algorithm::TopoArc*> arcsBySerial;
};

} // namespace HydroKernel
} // namespace Vel
