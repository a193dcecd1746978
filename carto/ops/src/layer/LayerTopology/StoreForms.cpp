/*
 * Passes the topology operations of LayerTopology on to OverlayOps::DataStoreTopo and hands its
 * bool result back unchanged. On the way it turns Topology references into the pointers the callee
 * takes and fills in trailing arguments that callers of these forms can't choose. The layers are
 * plain pointers, forwarded without a null check. Only buildTopologyData does work of its own: it
 * checks its lists and cuts them to length before the call.
 */
#include <CartoOps/layer/LayerTopology.h>

#include <OverlayOps/topology/DataStoreTopo.h>
#include <StoreCore/LastError.h>

#include <cstdint>

namespace Vel {
namespace CartoKernel {

namespace {

// Least lengths of the two lists that buildTopologyData accepts, and also the number of entries it
// passes on: of seven tolerances the first five are used and the other two ignored.
constexpr std::size_t kTopologyTolerances = 5;
constexpr std::size_t kTopologySteps = 9;

} // namespace

bool LayerTopology::topolinkLine(StoreCore::DataStore* lines, double tolerance, StoreCore::DataStore* output)
{
    return OverlayOps::DataStoreTopo::topolinkLine(lines, tolerance, output, false);
}

bool LayerTopology::topolinkLine(StoreCore::DataStore* lines, double tolerance, const char* nameField,
    StoreCore::DataStore* output)
{
    // Beyond the name field, this form fixes four null pointers, a true and a false; a caller who
    // needs to vary them has to call DataStoreTopo directly.
    return OverlayOps::DataStoreTopo::topolinkLine(lines, tolerance, nameField, output, nullptr, nullptr, true,
        nullptr, nullptr, false);
}

bool LayerTopology::topoSplitLine(StoreCore::DataStore* lines, StoreCore::DataStore* output)
{
    return OverlayOps::DataStoreTopo::topoSplitLine(lines, output);
}

// Same operation for several layers at once; the type of the first argument alone picks the
// callee's overload.
bool LayerTopology::topoSplitLine(const StoreList& lines, StoreCore::DataStore* output)
{
    return OverlayOps::DataStoreTopo::topoSplitLine(lines, output);
}

bool LayerTopology::topoLinkWithNode(StoreCore::DataStore* lines, const char* lineField, StoreCore::DataStore* nodes,
    double tolerance, const char* nodeField, StoreCore::DataStore* output)
{
    return OverlayOps::DataStoreTopo::topoLinkWithNode(lines, lineField, nodes, tolerance, nodeField, output);
}

bool LayerTopology::createTopologyDataStore(const char* connection, const char* layerName,
    StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update, bool shared, const char* spatialRef,
    StoreCore::SpatialReferenceType spatialRefType, StoreCore::DataStore*& node, StoreCore::DataStore*& arc,
    StoreCore::DataStore*& netPolygon, StoreCore::DataStore*& islandPolygon, StoreCore::DataStore*& simpleNode,
    bool simpleNodeLayer)
{
    // The five layer pointers are references to the caller's own variables, so whatever the callee
    // assigns to them reaches the caller directly. Their order must match the callee's, because
    // all five have the same type and a swap would still compile.
    return OverlayOps::DataStoreTopo::createTopologyDataStore(connection, layerName, type, encoding, update, shared,
        spatialRef, spatialRefType, node, arc, netPolygon, islandPolygon, simpleNode, simpleNodeLayer);
}

// Takes no spatial reference and no simpleNodeLayer flag, unlike createTopologyDataStore; the five
// layers come back through the same kind of pointer references.
bool LayerTopology::importTopologyDataStore(const char* connection, const char* layerName,
    StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update, bool shared,
    StoreCore::DataStore*& node, StoreCore::DataStore*& arc, StoreCore::DataStore*& netPolygon,
    StoreCore::DataStore*& islandPolygon, StoreCore::DataStore*& simpleNode)
{
    return OverlayOps::DataStoreTopo::importTopologyDataStore(connection, layerName, type, encoding, update, shared,
        node, arc, netPolygon, islandPolygon, simpleNode);
}

bool LayerTopology::buildTopologyData(Algorithm::Topology& topology, const StoreList& stores,
    const Tolerances& tolerances, const Steps& steps)
{
    // Has to come before the copy loops, which index up to the fixed counts and would read past
    // the end of a shorter list.
    if (tolerances.size() < kTopologyTolerances || steps.size() < kTopologySteps)
        return StoreCore::LastError::fail("topology build", "five tolerances and nine step codes are needed");
    if (stores.empty())
        return StoreCore::LastError::fail("topology build", "no layer to build from");
    // Copies give the callee lists of exactly five and nine entries, whatever the caller's
    // lengths, and leave the caller's lists untouched.
    Tolerances five;
    for (std::size_t i = 0; i < kTopologyTolerances; ++i)
        five.push_back(tolerances[i]);
    Steps nine;
    for (std::size_t i = 0; i < kTopologySteps; ++i)
        nine.push_back(steps[i]);
    return OverlayOps::DataStoreTopo::buildTopologyData(&topology, stores, five, nine, true);
}

bool LayerTopology::topologyExport(const Algorithm::Topology& topology, StoreCore::DataStore* node,
    StoreCore::DataStore* arc, StoreCore::DataStore* netPolygon, StoreCore::DataStore* islandPolygon,
    StoreCore::DataStore* simpleNode, bool withIslands, bool zeroPolygon)
{
    // The topology is const here, so the callee gets a pointer through which it can only read;
    // buildTopologyData, topologyImport and insertTopologyData pass a writable one.
    return OverlayOps::DataStoreTopo::topologyExport(&topology, node, arc, netPolygon, islandPolygon, simpleNode,
        withIslands, zeroPolygon);
}

bool LayerTopology::topologyImport(Algorithm::Topology& topology, StoreCore::DataStore* node,
    StoreCore::DataStore* arc, StoreCore::DataStore* netPolygon, StoreCore::DataStore* islandPolygon,
    StoreCore::DataStore* simpleNode)
{
    return OverlayOps::DataStoreTopo::topologyImport(&topology, node, arc, netPolygon, islandPolygon, simpleNode);
}

// The int attribute is widened to 64 unsigned bits: 5 stays 5, while -2 arrives as 2^64 - 2, so
// code reading it back has to treat it as signed to see the negative number.
bool LayerTopology::insertTopologyData(Algorithm::Topology& topology, StoreCore::DataStore* store,
    const StoreCore::StoreCoreVectorT<int>& fids, int layerId, int attribute)
{
    // The attribute is sign-extended, so -1 stays all ones.
    return OverlayOps::DataStoreTopo::insertTopologyData(&topology, store, fids, layerId,
        static_cast<std::uint64_t>(static_cast<std::int64_t>(attribute)), nullptr);
}

bool LayerTopology::topologyLinkLines(const Algorithm::Topology& topology, int layerId, StoreCore::DataStore* lines,
    StoreCore::DataStore* output)
{
    return OverlayOps::DataStoreTopo::topologyLinkLines(&topology, layerId, lines, output);
}

bool LayerTopology::topologyLinkPolygons(const Algorithm::Topology& topology, StoreCore::DataStore* points,
    StoreCore::DataStore* output)
{
    return OverlayOps::DataStoreTopo::topologyLinkPolygons(&topology, points, output, false);
}

bool LayerTopology::topologyLinkPolygons2(const Algorithm::Topology& topology, StoreCore::DataStore* polygons,
    StoreCore::DataStore* output)
{
    return OverlayOps::DataStoreTopo::topologyLinkPolygons2(&topology, polygons, output, false);
}

} // namespace CartoKernel
} // namespace Vel
