#pragma once

// What the block-polygon operators share: the operators that group or
// select parallel lines block by block hold one frame each. A block is one
// part of a polygon of a block layer (a field bounded by roads and
// ditches). For every block the frame queries the line features that meet
// it, rebuilds the topology from only those, collects the arcs whose
// middle lies in the block and hands the block to the operator's step,
// which runs its kernel and writes through insertArcFeaturesByLayer.
//
// Layer roles (every store stays the caller's):
// - line layers: the lines to group, origin stores of every build in the
//   order added, so that a line layer's layer id is its position;
// - block layers: polygons whose single parts are the blocks;
// - output layers (null kept): output i receives the lines of line layer i;
// - no-select output layers (null kept): the lines the kernel left out,
//   where the operator says so;
// - identify layers: polygon layers that receive a copy of each block;
// - name, boundary and artificial layers: sets that act only through the
//   line layers, as the positions nameBoundaryPositions and
//   artificialPositions give (ascending, each once). A store of a set that
//   is no line layer has no effect.
// Null stores are ignored except where kept is said.
//
// Contract of the block loop (runBlockLoop) towards its steps:
// - every stretch of a line of the line layers is written at most once per
//   run. Each block builds its own topology, so one feature's line is cut
//   into arcs at different places in different blocks: an arc a later
//   block returns again (its middle on the boundary of two blocks) is not
//   written again, and of an arc that overlaps, in part, the arcs an
//   earlier block handed to its step (written there or thinned away) only
//   the rest is written;
// - a line of a layer outside the name and boundary positions whose arcs
//   reached no block step (it meets no block part, or only blocks whose
//   arcs it does not lie in) is written unchanged at the end of the run,
//   to the no-select output layer of its position, or the output layer
//   when there are no no-select output layers; of a line whose arcs did
//   reach a step, the stretches no block's arcs covered go there too, so
//   that the written pieces of a line the kernel thinned nothing of add up
//   to it; a line a step wrote whole (markFeatureWritten) is not written
//   again;
// - the features fetched for a block live until the block's step returns;
// - what a step writes (insertArcFeaturesByLayer, insertFeatures) is
//   queued and inserted in batches, at the latest at the end of each block
//   layer; a refused insert fails the run with the reason in
//   StoreCore::LastError, and the caller abandons its staged outputs.
//
// An operator's life cycle: create the frame (a member), add the layers
// and settings through it, then runBlockLoop with the operator's BlockStep
// (process2) or runWholeTopology with its WholeTopologyStep (process). The
// step keeps its kernel and tells it the positions it is given after each
// rebuild: a kernel forgets them at its reset.
//
// Nothing is printed: the "layerID, featureID:%d,%d" lines of the blocks
// read are kept for the caller (getBlockDiagnostics).

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class Feature;
}

namespace RefineOps {

class BlockPolygonFrame {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    // (line layer position, feature id) -> the feature fetched for a block.
    typedef std::map<std::pair<int, int>, StoreCore::Feature*> FetchedFeatures;
    // (line layer store, the ids of its features that meet the block).
    typedef std::vector<std::pair<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>>> BlockFilterList;

    // The identify layer of one block layer, as its preparation left it.
    struct IdentifyTarget {
        StoreCore::DataStore* store = nullptr;
        // -1: no flag field (none named, or it could not be added).
        int fieldIndex = -1;
        StoreCore::DataType fieldType = StoreCore::DataType_String;
        bool fieldAdded = false;
    };

    // One block handed to a step.
    struct Block {
        std::size_t blockLayer = 0;
        // The whole block feature (all its parts) and the part that is the
        // block.
        const StoreCore::Feature* feature = nullptr;
        const Geometries::Polygon* part = nullptr;
        Algorithm::Topology* topology = nullptr;
        const ArcList* arcs = nullptr;
        const FetchedFeatures* fetched = nullptr;
        // Null when the operator has no identify layer.
        const IdentifyTarget* identify = nullptr;
    };

    // What an operator adds to the block loop.
    class BlockStep {
    public:
        virtual ~BlockStep() = default;
        // After each block rebuild, before the block's arcs are collected:
        // the kernel learns the positions of the line layers in the name and
        // boundary sets and in the artificial set (it forgets them at its
        // reset).
        virtual void blockRebuilt(Algorithm::Topology* topology, const std::vector<int>& nameBoundaryPositions,
                                  const std::vector<int>& artificialPositions) = 0;
        // A block with arcs; false fails the run (reason in LastError).
        virtual bool processBlock(const Block& block) = 0;
        // A rebuilt block without arcs.
        virtual void blockWithoutArcs() {}
    };

    // What an operator adds to the whole-topology variant.
    class WholeTopologyStep {
    public:
        virtual ~WholeTopologyStep() = default;
        // Once after the build, with the positions of the line layers in
        // the name and boundary sets.
        virtual void prepare(const std::vector<int>& nameBoundaryPositions) = 0;
        // Runs the kernel on one block of the one topology and appends the
        // arcs it yields to gathered. False fails the run at that block
        // (reason in LastError).
        virtual bool processBlock(Algorithm::Topology* topology, const Geometries::Polygon* block,
                                  const ArcList& arcs, ArcList& gathered) = 0;
        // A step whose kernel edits the topology in place writes the edited
        // topology itself, after the export, in place of the frame's writing
        // of the gathered arcs.
        virtual bool writesTopology() const { return false; }
        // False fails the run (reason in LastError).
        virtual bool writeTopology(Algorithm::Topology* /*topology*/) { return true; }
    };

    BlockPolygonFrame() = default;
    ~BlockPolygonFrame() { discardInserts(); }
    // One owner of the reader and its topology.
    BlockPolygonFrame(const BlockPolygonFrame&) = delete;
    BlockPolygonFrame& operator=(const BlockPolygonFrame&) = delete;

    // ---- Layers ----------------------------------------------------------------
    // The line layers and output layers stay; everything else of the frame
    // is emptied and the reader cleared (its settings kept).
    void reset();
    void addLineSourceLayer(StoreCore::DataStore* store);
    void addPolygonDataStore(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store) { m_outputs.push_back(store); }
    void addNoSelectOutputLayer(StoreCore::DataStore* store) { m_noSelectOutputs.push_back(store); }
    void addIdentifyPolygonDataStore(StoreCore::DataStore* store);
    void addNameLayer(StoreCore::DataStore* store);
    void addBoundaryLayer(StoreCore::DataStore* store);
    void addArtificialDataStore(StoreCore::DataStore* store);
    const StoreList& getLineLayers() const { return m_lines; }
    const StoreList& getBlockLayers() const { return m_blocks; }
    StoreList& getOutputLayers() { return m_outputs; }
    StoreList& getNoSelectOutputLayers() { return m_noSelectOutputs; }
    // The identify layers, with the entries the block loop replaced.
    StoreList& getIdentifyPolygonDataStores() { return m_identify; }
    bool isArtificialLayer(StoreCore::DataStore* store) const { return m_artificial.count(store) != 0; }

    // Line layer positions whose stores are name or boundary layers, and
    // those whose stores are artificial layers: ascending, each once.
    std::vector<int> nameBoundaryPositions() const;
    std::vector<int> artificialPositions() const;

    // ---- The reader's settings ---------------------------------------------------
    // Forwarded at once; a non-empty name is also kept for every rebuild.
    void addNameFields(const char* name);
    void addSubNameField(const char* name);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);
    void setMemeoryLinkFIDs(bool value);
    void setTopoProcessType(int value);
    void setLinkArcStyle(unsigned char value);
    // Handed to the reader by every build; the fuzzy tolerance is also the
    // reach of collectArcsNearPolygon.
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setRestuctEntity(bool value) { m_restructEntity = value; }
    bool getRestuctEntity() const { return m_restructEntity; }

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_reader.getDataSpatialCheck(); }
    Algorithm::Topology* getTopology() const { return m_reader.getTopology(); }

    // ---- Builds ------------------------------------------------------------------
    // The tolerances, then an import when the import connection string
    // names a topology; otherwise every line layer is read. Answers whether
    // a topology is there afterwards.
    bool buildTopology();
    // The block rebuild: the reader emptied, every line layer an origin
    // store read only for the listed features (a layer listed with no ids,
    // or not listed, contributes nothing), the kept name fields, the build.
    // No import. Answers whether a topology is there afterwards.
    bool buildBlockTopology(const BlockFilterList& filters);
    // A process type that every build hands to the reader after the
    // tolerances, replacing the one set before (an operator whose kernel
    // needs the full clean-up gives 63); none by default.
    void setBuildProcessType(std::uint64_t type)
    {
        m_buildProcessType = type;
        m_hasBuildProcessType = true;
    }

    // ---- Shared steps ------------------------------------------------------------
    // Appends the arcs of the topology that belong to the polygon: those its
    // envelope finds whose point at half their length lies in the polygon
    // or within distance of it (a square box round the point), in the order
    // found. Nothing for a null polygon or topology.
    static void collectArcsNearPolygon(const Geometries::Geometry* polygon, Algorithm::Topology* topology,
                                       ArcList& arcs, double distance);

    // Writes each arc that has a fetched feature as a clone of that feature
    // with the arc's line and a new id, grouped by layer id and inserted
    // into the store at that position of stores, ascending layer id. A
    // layer id without a store is not written; of an arc that overlaps what
    // this run wrote, or earlier blocks covered, only the rest is written
    // (as one feature per stretch). False, with the reason in LastError,
    // when a store refused a group.
    // With storeSchema every clone takes the schema of the store it goes
    // to.
    bool insertArcFeaturesByLayer(const ArcList& arcs, const FetchedFeatures& fetched, StoreList& stores,
                                  bool storeSchema = false);

    // A step that writes whole features of a block itself (through a
    // builder) records them here: the run writes them at no later point,
    // and the step asks before writing one again. Emptied at each run.
    void markFeatureWritten(int layerId, int featureId) { m_wholeWritten.emplace(layerId, featureId); }
    bool isFeatureWritten(int layerId, int featureId) const
    {
        return m_wholeWritten.count(std::make_pair(layerId, featureId)) != 0;
    }
    // The lines that reached no block step go to the output layers even
    // when there are no-select output layers (for an operator that writes
    // nothing to those).
    void setPassThroughToOutputs(bool value) { m_passThroughToOutputs = value; }

    // Queues the features (taken over; the list is emptied) for insertion
    // into the store, after those queued for it before. The queues are
    // written in batches, each store's reading reset after its batch, and at
    // the end of every block layer and run; a null store destroys them.
    // False, with the reason in LastError, when a store refused a batch (its
    // features are then destroyed unwritten).
    bool insertFeatures(StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);
    // Writes every queue now (a caller of insertArcFeaturesByLayer outside
    // the runs calls it when done); false as insertFeatures.
    bool flushInserts();
    // Destroys the queued features unwritten.
    void discardInserts();

    // The identify layer of the block layer (the only one, the one at its
    // position, or the last one) with its flag field looked up, and added as
    // a text field of width 64 when missing; the list entry is set to the
    // store the addition answers and spatial-index upkeep is switched off.
    // An empty field name looks up nothing. No target without identify
    // layers.
    IdentifyTarget prepareIdentifyLayer(std::size_t blockLayer, const std::string& fieldNameUtf8);

    // ---- Runs --------------------------------------------------------------------
    // The block loop over every block of every block layer. With
    // useIdentify the identify layers are prepared with the field name and
    // handed to the step. False, with the reason in LastError, when a step
    // or a write failed.
    bool runBlockLoop(BlockStep& step, bool useIdentify, const std::string& identifyFieldName);
    // The standard build, then every block run against the one topology;
    // the gathered arcs (each once) are written through the builder into the
    // output layers, the name and boundary positions left out. Nothing is
    // done without line or output layers. buildNetPolygons builds the faces
    // after the build.
    bool runWholeTopology(WholeTopologyStep& step, bool buildNetPolygons);

    // The "layerID, featureID:%d,%d" line of every block feature the last
    // block loop read.
    const std::vector<std::string>& getBlockDiagnostics() const { return m_diagnostics; }

    // Where the last block loop spent its time (steady clock, seconds): the
    // spatial queries and fetches, the block rebuilds with the arc
    // collection, the operator's steps, and the lines passed through.
    struct BlockLoopTimes {
        double querySeconds = 0.0;
        double buildSeconds = 0.0;
        double stepSeconds = 0.0;
        double passThroughSeconds = 0.0;
        // Block parts read, and those rebuilt.
        std::size_t blocks = 0;
        std::size_t rebuiltBlocks = 0;
    };
    const BlockLoopTimes& getBlockLoopTimes() const { return m_times; }

private:
    void applyTolerances();
    bool writePassThrough();
    bool readBlockLayer(std::size_t b, BlockStep& step, const IdentifyTarget* identify);
    bool runOneBlock(std::size_t b, const StoreCore::Feature* feature, const Geometries::Polygon* part,
                     BlockStep& step, const IdentifyTarget* identify);

    // The positions of the run, formed once at its start.
    std::vector<int> m_runNameBoundary;
    std::vector<int> m_runArtificial;

    TopologyOperatorFrame m_reader;
    StoreList m_lines;
    StoreList m_blocks;
    StoreList m_outputs;
    StoreList m_noSelectOutputs;
    StoreList m_identify;
    std::set<StoreCore::DataStore*> m_names;
    std::set<StoreCore::DataStore*> m_boundaries;
    std::set<StoreCore::DataStore*> m_artificial;
    std::vector<std::string> m_nameFields;
    std::vector<std::string> m_subNameFields;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
    bool m_restructEntity = false;
    std::uint64_t m_buildProcessType = 0;
    bool m_hasBuildProcessType = false;

    // The run's record per (layer id, feature id): the arcs of the blocks
    // done that reached a step, and what the current block wrote.
    typedef std::map<std::pair<int, int>, std::vector<Geometries::GeoVectorT<Geometries::Point>>> LineRecord;
    LineRecord m_covered;
    LineRecord m_blockWritten;
    std::set<std::pair<int, int>> m_wholeWritten;
    bool m_passThroughToOutputs = false;
    // How near two pieces of one line must lie to count as the same
    // stretch.
    double portionTolerance() const;
    std::vector<std::string> m_diagnostics;
    BlockLoopTimes m_times;
    typedef std::pair<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<StoreCore::Feature*>> PendingInserts;
    std::vector<PendingInserts> m_pending;
    std::size_t m_pendingCount = 0;
};

} // namespace RefineOps
} // namespace Vel
