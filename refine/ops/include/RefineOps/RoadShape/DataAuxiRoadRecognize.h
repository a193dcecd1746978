#pragma once

// Auxiliary roads over layers: the road layers read into one line topology
// and AuxiRoadRecognize run over it, either over the whole network at once
// or inside each part of each block polygon on the arcs whose middles lie
// in or near it; then the roads are written back into the result layer
// paired with their line layer.
//
// The kernel decides by codes: process2 ranks the value of the code field
// of every road through a DataSemanticsContent sorter, by the caller's
// priority list of values, and hands the kernel those ranks and the
// (main, auxiliary) pairs of code values the sorter knows.
//
// The recognition reads the topology and never edits it: the roads are
// written as built, and what each kernel run found is kept in the run
// records (getRecognitionRuns) until the next process.
//
// Life cycle: create, addLineSourceLayer for every road layer (its index
// is its layer id), addPolygonDataStore for the block layers, addOutputLayer
// for every result layer (result i pairs with line layer i), the settings,
// process2, destroy. The line layers become origin stores of the reader at
// the first build only, so a second run reads every road once again, not
// twice.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/RoadAdjust/AuxiRoadRecognize.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace OverlayOps {
class DataSemanticsContent;
class TopologyArcBuilder;
} // namespace OverlayOps
namespace RefineOps {

class DataAuxiRoadRecognize {
public:
    // One run of the kernel: the block part it ran in (-1 layer and
    // feature for the whole network), the (layer id, feature id) of each
    // arc it was given, in the order given, and the (main, auxiliary) name
    // id pairs it found.
    struct RecognitionRun {
        int blockLayer = -1;
        int blockFeature = -1;
        std::size_t blockPart = 0;
        std::vector<std::pair<int, int>> arcs;
        std::vector<RefineKernel::AuxiRoadRecognize::NamePair> pairs;
    };

    DataAuxiRoadRecognize();
    ~DataAuxiRoadRecognize();
    DataAuxiRoadRecognize(const DataAuxiRoadRecognize&) = delete;
    DataAuxiRoadRecognize& operator=(const DataAuxiRoadRecognize&) = delete;

    static DataAuxiRoadRecognize* create();
    static void destroy(DataAuxiRoadRecognize*& op);

    // Empties the reader (no origin stores, an empty topology object, its
    // tolerances kept), the block layers, the name fields, the code pairs
    // and the priority list, resets the kernel and forgets the code field;
    // the line and result layers and the build tolerances stay.
    void reset();
    // Null before the first build or import.
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    const std::vector<RecognitionRun>& getRecognitionRuns() const { return m_runs; }

    // ---- Layers ------------------------------------------------------------
    // A null store is ignored.
    void addLineSourceLayer(StoreCore::DataStore* store);
    void addPolygonDataStore(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultDataStores() { return m_results; }

    // ---- Codes -------------------------------------------------------------
    // The topology's name fields; an empty name is ignored.
    void addNameFields(const char* name);
    // Null stores an empty name: no road then has a code.
    void setCodeFieldName(const char* name) { m_codeField = name != nullptr ? name : ""; }
    // The next code value in priority order; an empty text is ignored.
    void addSemanticsFieldContent(const char* value);
    // Kept only when both texts are non-empty.
    void addCodePair(const char* mainCode, const char* auxiliaryCode);

    // ---- Settings ----------------------------------------------------------
    // The build tolerances; the fuzzy tolerance is also how far beyond a
    // block polygon an arc's middle may lie.
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setInterValDis(double distance) { m_kernel->setInterValDis(distance); }
    // Radians.
    void setAngleDiffEpsilon(double epsilon) { m_kernel->setParallelAngleEpsilon(epsilon); }
    // Whole roads rather than arcs in the whole-network output.
    void setRestuctEntity(bool value) { m_restructEntity = value; }
    // The reader's settings (the build uses process type 63).
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char value);
    void setTopoProcessType(std::uint64_t value);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);

    // ---- Processing --------------------------------------------------------
    // The codes, then the recognition: over the whole network without a
    // block layer, else process. False when the codes cannot be read, no
    // topology could be had, or a layer cannot be written.
    bool process2();
    // The recognition inside each part of each block polygon, then every
    // road written. False, writing nothing, without a line or result layer
    // or a topology; false when a block layer cannot be read or a layer
    // cannot be written.
    bool process();

private:
    struct ContentDeleter {
        void operator()(OverlayOps::DataSemanticsContent* content) const;
    };

    bool buildTopology();
    // Forgets the last run's records; false, with the reason, without a
    // line or result layer or a topology.
    bool startRun();
    // The codes and code pairs of the sorter into the kernel.
    bool giveCodes();
    bool processNetwork();
    // One kernel run over the arcs, recorded.
    void recognize(Geometries::Polygon* block, const RefineKernel::AuxiRoadRecognize::ArcList& arcs,
                   RecognitionRun run);
    bool searchBlockLayer(StoreCore::DataStore* blocks, int blockLayer);
    // The layers and topology every write of the roads gives the builder.
    void roadBuilder(OverlayOps::TopologyArcBuilder& builder, bool restructEntity);

    TopologyOperatorFrame m_frame;
    KernelPtr<RefineKernel::AuxiRoadRecognize> m_kernel;
    std::unique_ptr<OverlayOps::DataSemanticsContent, ContentDeleter> m_content;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_blocks;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    std::vector<std::string> m_nameFields;
    bool m_restructEntity = false;
    std::vector<std::pair<std::string, std::string>> m_codePairs;
    std::string m_codeField;
    std::vector<std::string> m_codePriority;
    std::vector<RecognitionRun> m_runs;
};

} // namespace RefineOps
} // namespace Vel
