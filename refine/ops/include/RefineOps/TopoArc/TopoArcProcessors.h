#pragma once

// The four topology arc operators over the ArcSnap kernels:
//
// - TopologyPreProcessor (TopoArcProcessor): doubtful positions between
//   arcs, small angles within and between arcs, then the repair by process
//   units. Reads a stored topology when an import connection string names
//   one, and writes the topology to the export connection string before the
//   features.
// - TopologySelfPreProcessor (TopoArcSelfProcessor): the doubtful positions
//   of an arc against itself.
// - TopologyArcExtendProcessor (TopoArcExtendProcessor): the gaps at
//   dangling ends, and the river passes (processRiver).
// - TopologyArcNarrowProcessor (TopoArcNarrowProcessor): narrow double
//   arcs; no doubtful-position export.
//
// The intermediate topology writes (after each pre-processor build from the
// layers: "aabb12.shp"; before each narrow kernel run: "topo1.shp") go to
// the debug folder, when one is set, and are not looked at.

#include <RefineOps/TopoArc/TopoArcOperator.h>

#include <RefineKernel/ArcSnap/TopoArcExtendProcessor.h>
#include <RefineKernel/ArcSnap/TopoArcNarrowProcessor.h>
#include <RefineKernel/ArcSnap/TopoArcProcessor.h>
#include <RefineKernel/ArcSnap/TopoArcSelfProcessor.h>

namespace Vel {
namespace RefineOps {

// The rows every operator fills in:
// kSpatialCheckGetter  getDataSpatialCheck is offered
// kMemoryLinkSetter    setMemeoryLinkFIDs is offered (its flag is built with)
// kPassMemoryLink      the build hands the memory-link flag to the reader
// kHeldBuildFields     process type and restructure style are held
//                      (else the build passes 63 and the builder's style
//                      stays its default)
// kImport              the build tries the import connection string first
// kWriteTopologyStore  the export writes the export connection string first
//                      and needs a topology
// kRoadNetBuild        the build is called buildRoadNetTopology
// kDoubtablePos, kRiver, kLazyDeal, kSmallAngleSteps, kDoubtfulExport:
//                      the processing calls offered and how
//                      dealProcessUnits runs
// kSecondCreation      the path forms create with createConnectionAndDataStore2
// kDebugBuildFile, kDebugKernelFile: the intermediate writes ("" none)
struct TopologyPreProcessorRows {
    using Kernel = RefineKernel::TopoArcProcessor;
    static constexpr bool kSpatialCheckGetter = true;
    static constexpr bool kMemoryLinkSetter = true;
    static constexpr bool kPassMemoryLink = true;
    static constexpr bool kHeldBuildFields = true;
    static constexpr bool kImport = true;
    static constexpr bool kWriteTopologyStore = true;
    static constexpr bool kRoadNetBuild = false;
    static constexpr bool kDoubtablePos = true;
    static constexpr bool kRiver = false;
    static constexpr bool kLazyDeal = false;
    static constexpr bool kSmallAngleSteps = true;
    static constexpr bool kDoubtfulExport = true;
    static constexpr bool kSecondCreation = true;
    static constexpr const char* kDebugBuildFile = "aabb12.shp";
    static constexpr const char* kDebugKernelFile = "";
};

struct TopologySelfPreProcessorRows {
    using Kernel = RefineKernel::TopoArcSelfProcessor;
    static constexpr bool kSpatialCheckGetter = true;
    static constexpr bool kMemoryLinkSetter = true;
    static constexpr bool kPassMemoryLink = true;
    static constexpr bool kHeldBuildFields = true;
    static constexpr bool kImport = false;
    static constexpr bool kWriteTopologyStore = false;
    static constexpr bool kRoadNetBuild = false;
    static constexpr bool kDoubtablePos = false;
    static constexpr bool kRiver = false;
    static constexpr bool kLazyDeal = true;
    static constexpr bool kSmallAngleSteps = false;
    static constexpr bool kDoubtfulExport = true;
    static constexpr bool kSecondCreation = true;
    static constexpr const char* kDebugBuildFile = "";
    static constexpr const char* kDebugKernelFile = "";
};

struct TopologyArcExtendProcessorRows {
    using Kernel = RefineKernel::TopoArcExtendProcessor;
    static constexpr bool kSpatialCheckGetter = false;
    static constexpr bool kMemoryLinkSetter = false;
    // The build leaves the reader's own memory-link flag (on).
    static constexpr bool kPassMemoryLink = false;
    static constexpr bool kHeldBuildFields = false;
    static constexpr bool kImport = false;
    static constexpr bool kWriteTopologyStore = false;
    static constexpr bool kRoadNetBuild = true;
    static constexpr bool kDoubtablePos = true;
    static constexpr bool kRiver = true;
    static constexpr bool kLazyDeal = false;
    static constexpr bool kSmallAngleSteps = false;
    static constexpr bool kDoubtfulExport = true;
    static constexpr bool kSecondCreation = false;
    static constexpr const char* kDebugBuildFile = "";
    static constexpr const char* kDebugKernelFile = "";
};

struct TopologyArcNarrowProcessorRows {
    using Kernel = RefineKernel::TopoArcNarrowProcessor;
    static constexpr bool kSpatialCheckGetter = true;
    // No setter: the build always passes true.
    static constexpr bool kMemoryLinkSetter = false;
    static constexpr bool kPassMemoryLink = true;
    static constexpr bool kHeldBuildFields = false;
    static constexpr bool kImport = false;
    static constexpr bool kWriteTopologyStore = false;
    static constexpr bool kRoadNetBuild = false;
    static constexpr bool kDoubtablePos = true;
    static constexpr bool kRiver = false;
    static constexpr bool kLazyDeal = false;
    static constexpr bool kSmallAngleSteps = false;
    static constexpr bool kDoubtfulExport = false;
    static constexpr bool kSecondCreation = true;
    static constexpr const char* kDebugBuildFile = "";
    static constexpr const char* kDebugKernelFile = "topo1.shp";
};

using TopologyPreProcessor = TopoArcOperator<TopologyPreProcessorRows>;
using TopologySelfPreProcessor = TopoArcOperator<TopologySelfPreProcessorRows>;
using TopologyArcExtendProcessor = TopoArcOperator<TopologyArcExtendProcessorRows>;
using TopologyArcNarrowProcessor = TopoArcOperator<TopologyArcNarrowProcessorRows>;

} // namespace RefineOps
} // namespace Vel
