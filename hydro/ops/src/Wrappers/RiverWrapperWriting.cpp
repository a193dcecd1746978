/*
 * Hands river topologies to the overlay library's arc and entity builders and turns their outcome
 * into an answer plus a recorded reason. Each function first refuses a null topology, then answers
 * true if there is no result to write, and only then sets up a builder. The order matters to
 * callers: a missing topology is a failure even when no result layer was given.
 */
#include "RiverWrapperWriting.h"

#include <Geometries/GeometryFactory.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/topology/TopologyEntityBuilder.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace HydroOps {

using StoreCore::LastError;

bool riverArcRebuild(OverlayOps::TopologyArcBuilder& builder, const RiverArcRebuild& job)
{
    if (job.topology == nullptr)
        return LastError::fail(job.subject, "no topology was built to write");
    if (job.results.empty())
        return true;
    builder.setSourceLayers(job.sources);
    builder.setResultLayers(job.results);
    // Empty error layers and layer ids are not passed on, so a builder used for several jobs keeps
    // its earlier ones unless the caller resets it in between.
    if (!job.errors.empty())
        builder.setResultErrorLayers(job.errors);
    if (!job.exportLayerIDs.empty())
        builder.setExportLayerIDs(job.exportLayerIDs);
    // The builder gets either the topology or the arc list, never both. The topology must still be
    // non-null for an arc list job, as it is tested above.
    if (job.processedArcs == nullptr)
        builder.setTopology(job.topology);
    builder.setIdentityWithNameID(job.identityWithNameID);
    builder.setRestuctEntity(job.restructEntity);
    if (job.processedArcs != nullptr) {
        // Nothing to rebuild from: the arc list is the whole result.
        if (job.processedArcs->empty())
            return true;
        Geometries::GeoVectorT<Geometries::Geometry*> none;
        builder.setProcessedArcs(*job.processedArcs, none, true);
    }
    if (!builder.restructGeometry()) {
        // A reason already recorded further down is kept; this general one only fills the gap.
        LastError::setIfNone(job.subject, "the arc builder could not write the result layers");
        return false;
    }
    return true;
}

bool riverArcRebuild(const RiverArcRebuild& job)
{
    // A new builder for each call, so nothing set for an earlier job can leak into this one.
    OverlayOps::TopologyArcBuilder builder;
    return riverArcRebuild(builder, job);
}

bool riverEntityRebuild(const std::string& subject, Algorithm::Topology* topology, const StoreList& sources,
                        int sourceLayerID, StoreCore::DataStore* result)
{
    if (topology == nullptr)
        return LastError::fail(subject, "no topology was built to write");
    // Having no result layer or no source layer is not an error: nothing is written and the answer
    // is true.
    if (result == nullptr || sourceLayerID < 0)
        return true;
    OverlayOps::TopologyEntityBuilder builder;
    StoreList sourceList = sources;
    StoreList resultList;
    resultList.push_back(result);
    Algorithm::AlgorithmVectorT<int> exported;
    exported.push_back(sourceLayerID);
    builder.setSourceLayers(sourceList);
    builder.setExportEntityResults(resultList);
    builder.setExportLayerIDs(exported);
    builder.setTopology(topology);
    // With poly and mixed entities both off, the entities come out as lines.
    builder.setPolyEntity(false);
    builder.setMixedEntity(false);
    if (!builder.buildEntity()) {
        LastError::setIfNone(subject, std::string("the entity builder could not write: ") + builder.getLastError());
        return false;
    }
    return true;
}

} // namespace HydroOps
} // namespace Vel
