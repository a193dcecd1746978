#pragma once

// Planar topologies of layers: built from layers, written as the five
// topology layers (node, arc, net polygon, island polygon, simple node) and
// read back, and the line and polygon linking and line splitting that work
// through a topology. Store forms work on open layers; path forms take
// shapefile paths (either separator) and release every layer they open.
// Failures answer false with the reason in StoreCore::LastError.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class LayerTopology {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;
    using PathList = StoreCore::StoreCoreVectorT<const char*>;
    // Redundant-vertex, fuzzy, short-dangle and long-dangle tolerance, then
    // the intersection epsilon.
    using Tolerances = StoreCore::StoreCoreVectorT<double>;
    // Nine step codes, 1 running the step: arc self-intersections, arc
    // intersections, redundant vertices, node fitting, duplicate arcs,
    // pseudo nodes, long-dangle extension, short-dangle removal, polygons.
    using Steps = StoreCore::StoreCoreVectorT<char>;

    static bool topolinkLine(StoreCore::DataStore* lines, double tolerance, StoreCore::DataStore* output);
    static bool topolinkLine(StoreCore::DataStore* lines, double tolerance, const char* nameField,
        StoreCore::DataStore* output);
    static bool topolinkLine(const char* linePath, double tolerance, const char* outputPath);
    static bool topolinkLine(const char* linePath, double tolerance, const char* nameField, const char* outputPath);
    static bool topoSplitLine(StoreCore::DataStore* lines, StoreCore::DataStore* output);
    static bool topoSplitLine(const StoreList& lines, StoreCore::DataStore* output);
    static bool topoSplitLine(const char* linePath, const char* outputPath);
    // The paths that open (at least one must); the output after the first.
    static bool topoSplitLine(const PathList& linePaths, const char* outputPath);
    static bool topoLinkWithNode(StoreCore::DataStore* lines, const char* lineField, StoreCore::DataStore* nodes,
        double tolerance, const char* nodeField, StoreCore::DataStore* output);
    static bool topoLinkWithNode(const char* linePath, const char* lineField, const char* nodePath, double tolerance,
        const char* nodeField, const char* outputPath);

    static bool createTopologyDataStore(const char* connection, const char* layerName, StoreCore::DatastoreType type,
        StoreCore::Encoding encoding, bool update, bool shared, const char* spatialRef,
        StoreCore::SpatialReferenceType spatialRefType, StoreCore::DataStore*& node, StoreCore::DataStore*& arc,
        StoreCore::DataStore*& netPolygon, StoreCore::DataStore*& islandPolygon, StoreCore::DataStore*& simpleNode,
        bool simpleNodeLayer);
    // The layers go to the caller open, to be written and released there:
    // they are made under their final names.
    static bool createTopologyDataStore(const char* path, StoreCore::Encoding encoding, bool update, bool shared,
        const char* spatialRef, StoreCore::SpatialReferenceType spatialRefType, StoreCore::DataStore*& node,
        StoreCore::DataStore*& arc, StoreCore::DataStore*& netPolygon, StoreCore::DataStore*& islandPolygon,
        StoreCore::DataStore*& simpleNode, bool simpleNodeLayer);
    static bool importTopologyDataStore(const char* connection, const char* layerName, StoreCore::DatastoreType type,
        StoreCore::Encoding encoding, bool update, bool shared, StoreCore::DataStore*& node,
        StoreCore::DataStore*& arc, StoreCore::DataStore*& netPolygon, StoreCore::DataStore*& islandPolygon,
        StoreCore::DataStore*& simpleNode);
    static bool importTopologyDataStore(const char* path, StoreCore::Encoding encoding, bool update, bool shared,
        StoreCore::DataStore*& node, StoreCore::DataStore*& arc, StoreCore::DataStore*& netPolygon,
        StoreCore::DataStore*& islandPolygon, StoreCore::DataStore*& simpleNode);

    // The tolerances set, every feature of each layer added with its list
    // position as layer id, and the steps of code 1 run. Lists shorter than
    // five tolerances or nine steps are refused.
    static bool buildTopologyData(Algorithm::Topology& topology, const StoreList& stores,
        const Tolerances& tolerances, const Steps& steps);
    // Every path must open: one that does not refuses the build, naming it,
    // so that layer ids stay the list positions.
    static bool buildTopologyData(Algorithm::Topology& topology, const PathList& paths, const Tolerances& tolerances,
        const Steps& steps);
    static bool topologyExport(const Algorithm::Topology& topology, StoreCore::DataStore* node,
        StoreCore::DataStore* arc, StoreCore::DataStore* netPolygon, StoreCore::DataStore* islandPolygon,
        StoreCore::DataStore* simpleNode, bool withIslands, bool zeroPolygon);
    // The five layers named after the output path, with the encoding and
    // spatial reference of the source layer (encoding 1 and none without
    // one); the simple-node layer only when the topology holds simple nodes.
    // The layers are staged and replace those of an earlier export together,
    // once every one is written; an earlier simple-node layer goes with them
    // when this export writes none. A failed export leaves the folder as it
    // was.
    static bool topologyExport(const Algorithm::Topology& topology, const char* outputPath, const char* sourcePath,
        bool withIslands, bool zeroPolygon);
    static bool topologyImport(Algorithm::Topology& topology, StoreCore::DataStore* node, StoreCore::DataStore* arc,
        StoreCore::DataStore* netPolygon, StoreCore::DataStore* islandPolygon, StoreCore::DataStore* simpleNode);
    static bool topologyImport(Algorithm::Topology& topology, const char* path);
    static bool insertTopologyData(Algorithm::Topology& topology, StoreCore::DataStore* store,
        const StoreCore::StoreCoreVectorT<int>& fids, int layerId, int attribute);
    static bool insertTopologyData(Algorithm::Topology& topology, const char* path,
        const StoreCore::StoreCoreVectorT<int>& fids, int layerId, int attribute);
    static bool topologyLinkLines(const Algorithm::Topology& topology, int layerId, StoreCore::DataStore* lines,
        StoreCore::DataStore* output);
    static bool topologyLinkLines(const Algorithm::Topology& topology, int layerId, const char* linePath,
        const char* outputPath);
    static bool topologyLinkPolygons(const Algorithm::Topology& topology, StoreCore::DataStore* points,
        StoreCore::DataStore* output);
    // The output is a polygon layer after the input's schema.
    static bool topologyLinkPolygons(const Algorithm::Topology& topology, const char* inputPath,
        const char* outputPath);
    static bool topologyLinkPolygons2(const Algorithm::Topology& topology, StoreCore::DataStore* polygons,
        StoreCore::DataStore* output);
    static bool topologyLinkPolygons2(const Algorithm::Topology& topology, const char* inputPath,
        const char* outputPath);

    LayerTopology() = delete;
};

} // namespace CartoKernel
} // namespace Vel
