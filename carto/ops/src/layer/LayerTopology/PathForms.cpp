/*
 * Offers the topology operations for callers that have paths, by opening the layers, running the
 * overload for open stores and closing them again. Simple operations share topologyInputOutput or
 * use LayerPaths directly, where finish takes the outcome and gives the value to return. Export
 * and import work on a set of five layers held by TopologyPathLayers instead. Export also writes
 * under staged names and commits only after all layers have been released, so a failed run does
 * not replace an earlier export.
 */
#include <CartoOps/layer/LayerTopology.h>

#include "../../support/LayerPaths.h"

#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/TopologyStoreFormat.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

// Lets a unique_ptr own a cloned schema and give it back through DestroyFeatureSchema rather than
// delete.
struct TopologyPathSchemaDeleter {
    void operator()(StoreCore::FeatureSchema* schema) const { StoreCore::FeatureSchema::DestroyFeatureSchema(schema); }
};

// The five topology layers, released together; a release whose writes
// failed makes release() false.
struct TopologyPathLayers {
    // The slots have a fixed order: node, arc, net polygon, island polygon, simple node. Export
    // and import pass them by index, so the order must be the same in every call. They start as
    // null, and a slot that was never filled is skipped on release.
    StoreCore::DataStore* layers[5] = {};
    // Covers the early returns. It also runs after an explicit release(), so a slot has to be null
    // once its layer has been released.
    ~TopologyPathLayers() { release(); }
    bool release()
    {
        bool kept = true;
        // The loop does not stop at a failure: the remaining layers are still released, and the
        // failure is only remembered in the result.
        for (StoreCore::DataStore*& layer : layers)
            if (layer != nullptr && !OverlayOps::DataStoreImport::releaseDataStoreAndConnection(layer, true))
                kept = false;
        return kept;
    }
};

// One input and one output after it (of the geometry type when not 0).
template <class Run>
bool topologyInputOutput(const char* inputPath, const char* outputPath, int geometryType, Run run)
{
    if (!layerPathGiven(inputPath) || !layerPathGiven(outputPath))
        return StoreCore::LastError::fail("topology operation", "an input and an output path are needed");
    // Once this object exists, the function returns through finish, on failure as well as on
    // success. Keep to that when adding an exit.
    LayerPaths layers;
    StoreCore::DataStore* input = layers.openInput(inputPath, false);
    if (input == nullptr || input->GetFeatureSchema() == nullptr)
        return layers.finish(false);
    std::unique_ptr<StoreCore::FeatureSchema, TopologyPathSchemaDeleter> schema;
    // The geometry type is changed on a clone, so the input's own schema stays as it is. With 0 no
    // clone is made and createOutput gets a null schema.
    if (geometryType != 0) {
        schema.reset(input->GetFeatureSchema()->Clone());
        schema->SetGeomType(static_cast<Geometries::GeometryType>(geometryType));
    }
    StoreCore::DataStore* output = layers.createOutput(input, outputPath, schema.get());
    // The clone is needed only while the output is created and is released before the operation
    // starts.
    schema.reset();
    // The && keeps run from being called without an output, so the lambdas below need no null
    // check of their own.
    return layers.finish(output != nullptr && run(input, output));
}

} // namespace

// The 0 asks for no change of geometry type. Inside the lambda the store arguments select the
// overload for open layers, so this does not call itself.
bool LayerTopology::topolinkLine(const char* linePath, double tolerance, const char* outputPath)
{
    return topologyInputOutput(linePath, outputPath, 0, [&](StoreCore::DataStore* in, StoreCore::DataStore* out) {
        return topolinkLine(in, tolerance, out);
    });
}

bool LayerTopology::topolinkLine(const char* linePath, double tolerance, const char* nameField,
    const char* outputPath)
{
    return topologyInputOutput(linePath, outputPath, 0, [&](StoreCore::DataStore* in, StoreCore::DataStore* out) {
        return topolinkLine(in, tolerance, nameField, out);
    });
}

bool LayerTopology::topoSplitLine(const char* linePath, const char* outputPath)
{
    return topologyInputOutput(linePath, outputPath, 0,
        [&](StoreCore::DataStore* in, StoreCore::DataStore* out) { return topoSplitLine(in, out); });
}

// Splits several line layers into one output. Paths that are null or do not open are passed over,
// so the call fails for its inputs only when none is left.
bool LayerTopology::topoSplitLine(const PathList& linePaths, const char* outputPath)
{
    if (!layerPathGiven(outputPath))
        return StoreCore::LastError::fail("line split", "no output path");
    LayerPaths layers;
    StoreList lines;
    for (const char* path : linePaths) {
        // Layers that do not open are left out of a split.
        StoreCore::DataStore* line = layerPathGiven(path) ? layers.openInput(path, false) : nullptr;
        if (line != nullptr)
            lines.push_back(line);
    }
    if (lines.empty()) {
        StoreCore::LastError::set("line split", "no line layer opens");
        return layers.finish(false);
    }
    // The first layer that opened serves as the model for the output, not the first path: with the
    // paths {missing, A, B} it is A.
    StoreCore::DataStore* output = layers.createOutput(lines[0], outputPath);
    return layers.finish(output != nullptr && topoSplitLine(lines, output));
}

bool LayerTopology::topoLinkWithNode(const char* linePath, const char* lineField, const char* nodePath,
    double tolerance, const char* nodeField, const char* outputPath)
{
    if (!layerPathGiven(linePath) || !layerPathGiven(nodePath) || !layerPathGiven(outputPath))
        return StoreCore::LastError::fail("line linking at nodes", "a line, a node and an output path are needed");
    LayerPaths layers;
    // Each step runs only if the one before gave a layer, so a failure passes down as null to the
    // single finish call. The output comes last and is not created when an input is missing.
    StoreCore::DataStore* lines = layers.openInput(linePath, false);
    StoreCore::DataStore* nodes = lines != nullptr ? layers.openInput(nodePath, false) : nullptr;
    StoreCore::DataStore* output = nodes != nullptr ? layers.createOutput(lines, outputPath) : nullptr;
    return layers.finish(output != nullptr && topoLinkWithNode(lines, lineField, nodes, tolerance, nodeField, output));
}

// Derives the layer name from the path and fixes the format to shapefile. The name passed as
// second argument selects the longer overload, which does the work and fills the five layer
// references.
bool LayerTopology::createTopologyDataStore(const char* path, StoreCore::Encoding encoding, bool update, bool shared,
    const char* spatialRef, StoreCore::SpatialReferenceType spatialRefType, StoreCore::DataStore*& node,
    StoreCore::DataStore*& arc, StoreCore::DataStore*& netPolygon, StoreCore::DataStore*& islandPolygon,
    StoreCore::DataStore*& simpleNode, bool simpleNodeLayer)
{
    if (!layerPathGiven(path))
        return StoreCore::LastError::fail("topology layers", "no path given");
    const std::string name = layerNameOfPath(path);
    return createTopologyDataStore(path, name.c_str(), StoreCore::DatastoreType_SHP, encoding, update, shared,
        spatialRef, spatialRefType, node, arc, netPolygon, islandPolygon, simpleNode, simpleNodeLayer);
}

// The counterpart of createTopologyDataStore for existing layers. It derives the name in the same
// way, so the same path leads to the same layer name in both.
bool LayerTopology::importTopologyDataStore(const char* path, StoreCore::Encoding encoding, bool update, bool shared,
    StoreCore::DataStore*& node, StoreCore::DataStore*& arc, StoreCore::DataStore*& netPolygon,
    StoreCore::DataStore*& islandPolygon, StoreCore::DataStore*& simpleNode)
{
    if (!layerPathGiven(path))
        return StoreCore::LastError::fail("topology layers", "no path given");
    const std::string name = layerNameOfPath(path);
    return importTopologyDataStore(path, name.c_str(), StoreCore::DatastoreType_SHP, encoding, update, shared, node,
        arc, netPolygon, islandPolygon, simpleNode);
}

// Needs every layer: one that does not open ends the build before the topology is touched, unlike
// the split above, which leaves such layers out.
bool LayerTopology::buildTopologyData(Algorithm::Topology& topology, const PathList& paths,
    const Tolerances& tolerances, const Steps& steps)
{
    if (paths.empty())
        return StoreCore::LastError::fail("topology build", "no layer path");
    LayerPaths layers;
    StoreList stores;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        StoreCore::DataStore* store = layers.openInput(paths[i], false);
        if (store == nullptr) {
            // The number counts from zero, so a failure of the second path is reported as layer 1.
            // A null path is replaced by an empty text for the message.
            StoreCore::LastError::addContext("topology build, layer " + std::to_string(i),
                paths[i] != nullptr ? paths[i] : "");
            return layers.finish(false);
        }
        stores.push_back(store);
    }
    return layers.finish(buildTopologyData(topology, stores, tolerances, steps));
}

// The source path is optional and supplies only encoding, spatial reference and reference type; no
// features are read from it here.
bool LayerTopology::topologyExport(const Algorithm::Topology& topology, const char* outputPath,
    const char* sourcePath, bool withIslands, bool zeroPolygon)
{
    if (!layerPathGiven(outputPath))
        return StoreCore::LastError::fail("topology export", "no output path");
    StoreCore::Encoding encoding = StoreCore::Encoding_ASCII;
    // A copy is kept because the source layer is closed before the reference is used. The separate
    // flag tells an empty reference from none: the first is passed on as an empty text, the second
    // as null.
    std::string spatialRef;
    bool hasSpatialRef = false;
    StoreCore::SpatialReferenceType refType = static_cast<StoreCore::SpatialReferenceType>(0);
    if (layerPathGiven(sourcePath)) {
        LayerPaths source;
        StoreCore::DataStore* store = source.openInput(sourcePath, false);
        // A source that does not open leaves the plain properties.
        if (store != nullptr) {
            if (store->GetConnection() != nullptr)
                encoding = store->GetConnection()->GetEncoding();
            if (store->GetSpatialRef() != nullptr) {
                spatialRef = store->GetSpatialRef();
                hasSpatialRef = true;
            }
            refType = store->GetRefFrameType();
        }
        source.finish(true);
        // Failing to open the optional source is not a failure of the export, so its error must
        // not remain as the reported one.
        StoreCore::LastError::clear();
    }
    const std::string name = layerNameOfPath(outputPath);
    const bool simpleNodes = topology.getSimpleTopoNodesSize() != 0;
    // The layers are written under staged names and replace an earlier
    // export only once every one is complete; a simple-node layer an
    // earlier export left goes with the rest when this one writes none, so
    // that no layer of another topology stays beside the new ones.
    StoreTools::StagedOutput staging;
    const char* const suffixes[] = {OverlayOps::TopologyStoreFormat::NodeSuffix,
        OverlayOps::TopologyStoreFormat::ArcSuffix, OverlayOps::TopologyStoreFormat::NetPolygonSuffix,
        OverlayOps::TopologyStoreFormat::IslandPolygonSuffix, OverlayOps::TopologyStoreFormat::SimpleNodeSuffix};
    for (const char* suffix : suffixes) {
        const std::string layerPath
            = OverlayOps::TopologyStoreFormat::composeLayerConnection(outputPath, (name + suffix).c_str(), false);
        // Compares pointers, not text, which works because the array was filled from this same
        // constant. It is false only for the simple-node layer of a topology without simple nodes;
        // that layer is then marked for removal instead of being staged.
        const bool written = suffix != OverlayOps::TopologyStoreFormat::SimpleNodeSuffix || simpleNodes;
        // The two staging calls signal failure differently, one by an empty text and the other by
        // false. Either one ends the export before any layer is created.
        if (layerPath.empty()
            || (written ? staging.stageShapefile(layerPath).empty() : !staging.removeShapefileOnCommit(layerPath)))
            return StoreCore::LastError::fail(outputPath,
                staging.lastError().empty() ? "the topology layers cannot be staged" : staging.lastError());
    }
    // Declared after staging and so destroyed before it: on an early return the layers are
    // released while the staging object still exists.
    TopologyPathLayers out;
    if (!createTopologyDataStore(outputPath, staging.temporaryName(name).c_str(), StoreCore::DatastoreType_SHP,
            encoding, true, false, hasSpatialRef ? spatialRef.c_str() : nullptr, refType, out.layers[0],
            out.layers[1], out.layers[2], out.layers[3], out.layers[4], simpleNodes)) {
        StoreCore::LastError::setIfNone(outputPath, "the topology layers cannot be created");
        return false;
    }
    const bool written = topologyExport(topology, out.layers[0], out.layers[1], out.layers[2], out.layers[3],
        out.layers[4], withIslands, zeroPolygon);
    // release() stands first so that it runs even when the export failed. It must also come before
    // the commit, because a failed write may show only on release and would otherwise be put in
    // place of a good export.
    if (!out.release() || !written) {
        StoreCore::LastError::setIfNone(outputPath, "the topology layers could not be written");
        return false;
    }
    if (!staging.commit())
        return StoreCore::LastError::fail(outputPath, staging.lastError());
    return true;
}

// Reads a topology back from the layers named after the path. If opening fails part way, the
// destructor of the layer set releases those already open.
bool LayerTopology::topologyImport(Algorithm::Topology& topology, const char* path)
{
    if (!layerPathGiven(path))
        return StoreCore::LastError::fail("topology import", "no path given");
    const std::string name = layerNameOfPath(path);
    TopologyPathLayers in;
    if (!importTopologyDataStore(path, name.c_str(), StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, true,
            false, in.layers[0], in.layers[1], in.layers[2], in.layers[3], in.layers[4])) {
        StoreCore::LastError::setIfNone(path, "the topology layers cannot be opened");
        return false;
    }
    const bool read = topologyImport(topology, in.layers[0], in.layers[1], in.layers[2], in.layers[3], in.layers[4]);
    // The layers are released whatever the reading gave, and a failed release makes the import
    // false even if the topology was read.
    return in.release() && read;
}

// Adds chosen features of one layer to an existing topology. It passes true to openInput where the
// other forms here pass false, and a layer that does not open leaves the topology untouched.
bool LayerTopology::insertTopologyData(Algorithm::Topology& topology, const char* path,
    const StoreCore::StoreCoreVectorT<int>& fids, int layerId, int attribute)
{
    LayerPaths layers;
    StoreCore::DataStore* store = layers.openInput(path, true);
    return layers.finish(store != nullptr && insertTopologyData(topology, store, fids, layerId, attribute));
}

bool LayerTopology::topologyLinkLines(const Algorithm::Topology& topology, int layerId, const char* linePath,
    const char* outputPath)
{
    return topologyInputOutput(linePath, outputPath, 0, [&](StoreCore::DataStore* in, StoreCore::DataStore* out) {
        return topologyLinkLines(topology, layerId, in, out);
    });
}

// The output is to hold polygons whatever the input holds, so the polygon type is set on the
// cloned schema: a line layer as input still leads to a polygon schema for the output.
bool LayerTopology::topologyLinkPolygons(const Algorithm::Topology& topology, const char* inputPath,
    const char* outputPath)
{
    return topologyInputOutput(inputPath, outputPath, Geometries::GeometryType_Polygon,
        [&](StoreCore::DataStore* in, StoreCore::DataStore* out) { return topologyLinkPolygons(topology, in, out); });
}

// Passes 0 where topologyLinkPolygons passes the polygon type, so no altered schema is supplied
// for the output.
bool LayerTopology::topologyLinkPolygons2(const Algorithm::Topology& topology, const char* inputPath,
    const char* outputPath)
{
    return topologyInputOutput(inputPath, outputPath, 0,
        [&](StoreCore::DataStore* in, StoreCore::DataStore* out) { return topologyLinkPolygons2(topology, in, out); });
}

} // namespace CartoKernel
} // namespace Vel
