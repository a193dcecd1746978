#pragma once

// Districts of parallel canals found block by block and their canals
// thinned. A block (BlockPolygonFrame) is a canal district when the lines
// of the artificial layers make up more than the artificial river ratio of
// the length of its lines (those of name and boundary layers left out) and
// the kernel ParallelCanalSelect recognises a parallel pattern in it; the
// kernel's selected lines of a district go to the output layers. Every
// other block's lines go through unchanged, to the no-select output layers
// when there are any, else to the output layers. Every line is written
// once: a line crossing several blocks as the parts whose arcs lie in each.
//
// The kernel measures in metres (fixed lengths of 150, 21 and 60): the
// line and block layers must be in a projected reference frame.
//
// Life cycle: create, the layers (line layers first, the name and boundary
// layers again as line layers after the others), the settings, process2
// (or process for the whole-topology variant), destroy. Failures answer
// false with the reason in StoreCore::LastError; the caller abandons its
// staged outputs.

#include <RefineOps/BlockGroup/BlockPolygonFrame.h>

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include <set>
#include <string>

namespace Vel {
namespace RefineOps {

class ParallelCanalSelector {
public:
    ParallelCanalSelector();
    ~ParallelCanalSelector();
    ParallelCanalSelector(const ParallelCanalSelector&) = delete;
    ParallelCanalSelector& operator=(const ParallelCanalSelector&) = delete;

    static ParallelCanalSelector* create();
    static void destroy(ParallelCanalSelector*& op);

    // The frame's reset, the kernel's and the artificial layers. The line
    // and output layers and the destination field name stay.
    void reset();

    // ---- Layers (BlockPolygonFrame) -----------------------------------------------
    void addLineSourceLayer(StoreCore::DataStore* store) { m_frame.addLineSourceLayer(store); }
    void addPolygonDataStore(StoreCore::DataStore* store) { m_frame.addPolygonDataStore(store); }
    void addOutputLayer(StoreCore::DataStore* store) { m_frame.addOutputLayer(store); }
    void addNoSelectOutputLayer(StoreCore::DataStore* store) { m_frame.addNoSelectOutputLayer(store); }
    void addNameLayer(StoreCore::DataStore* store) { m_frame.addNameLayer(store); }
    void addBoundaryLayer(StoreCore::DataStore* store) { m_frame.addBoundaryLayer(store); }
    // A null entry is kept; it matches no line layer.
    void addArtificialDataStore(StoreCore::DataStore* store);
    const std::set<StoreCore::DataStore*>& getArtificialDataStores() const { return m_artificial; }

    // ---- Settings ------------------------------------------------------------------
    void setFuzzyTolerance(double value) { m_frame.setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_frame.setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_frame.setRedundancyVertexTolerance(value); }
    void addNameFields(const char* name) { m_frame.addNameFields(name); }
    void addSubNameField(const char* name) { m_frame.addSubNameField(name); }
    void setImportTopoConnectionString(const char* text) { m_frame.setImportTopoConnectionString(text); }
    void setExportTopoConnectionString(const char* text) { m_frame.setExportTopoConnectionString(text); }
    void setMemeoryLinkFIDs(bool value) { m_frame.setMemeoryLinkFIDs(value); }
    void setTopoProcessType(int value) { m_frame.setTopoProcessType(value); }
    void setLinkArcStyle(unsigned char value) { m_frame.setLinkArcStyle(value); }
    // Stored; no step reads them.
    void setRestuctEntity(bool value) { m_frame.setRestuctEntity(value); }
    void setDstFieldName(const char* name) { m_dstFieldName = name != nullptr ? name : ""; }
    const std::string& getDstFieldName() const { return m_dstFieldName; }
    // The share of artificial line length a canal district must exceed.
    void setArtificialRiverRatio(double ratio) { m_artificialRiverRatio = ratio; }
    double getArtificialRiverRatio() const { return m_artificialRiverRatio; }

    // ---- The kernel's settings -----------------------------------------------------
    void setAngleEpsilon_Source(double value) { m_kernel->setAngleEpsilon(value); }
    void setNodeNearByBuffer(double value) { m_kernel->setNodeNearByBuffer(value); }
    void setSimplifyEpsilon(double value) { m_kernel->setSimplifyEpsilon(value); }
    void setLinkStrokeEpsilon(double value) { m_kernel->setLinkStrokeEpsilon(value); }
    void setLinkStrokeDistanceEpsilon(double value) { m_kernel->setLinkStrokeDistanceEpsilon(value); }
    void setTLinkAngleEpsilon(double radians) { m_kernel->setTLinkAngleEpsilon(radians); }
    void setBendRatio(double value) { m_kernel->setBendRatio(value); }
    void setAngleDiffEpsilon(double radians) { m_kernel->setAngleDiffEpsilon(radians); }
    void setInterValDis(double value) { m_kernel->setInterValDis(value); }
    void setSmallStep(double value) { m_kernel->setSmallStep(value); }
    void setReplaceSmallStep(double value) { m_kernel->setReplaceSmallStep(value); }
    void setStepBuffer(double value) { m_kernel->setStepBuffer(value); }
    void setParallelHitRatio(double value) { m_kernel->setParallelHitRatio(value); }
    void setParallelInterValDis(double value) { m_kernel->setParallelInterValDis(value); }
    void setParallelRatio(double value) { m_kernel->setParallelRatio(value); }
    void setResMaxAngleLink(bool value) { m_kernel->setResMaxAngleLink(value); }
    void setCacAngleByRoadOrRiver(bool value) { m_kernel->setCacAngleByRoadOrRiver(value); }
    void setIsLinkByAngleOrEntity(bool value) { m_kernel->setIsLinkByAngleOrEntity(value); }
    void setLinkMode(unsigned char value) { m_kernel->setLinkMode(value); }

    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    RefineKernel::ParallelCanalSelect* getKernel() const { return m_kernel.get(); }
    BlockPolygonFrame& getFrame() { return m_frame; }

    // Whether the artificial arcs (layer ids in artificial) make up more
    // than ratio of the length of the arcs, those whose layer id is in
    // nameBoundary left out; never for no length.
    static bool isArtificialRatioExceeded(const BlockPolygonFrame::ArcList& arcs, const std::vector<int>& nameBoundary,
                                          const std::vector<int>& artificial, double ratio);

    // ---- Processing ----------------------------------------------------------------
    // The standard build; answers whether a topology is there.
    bool buildTopology() { return m_frame.buildTopology(); }
    // The whole-topology variant: the kernel's result lines of every block
    // of the one topology written into the output layers, with no share
    // test and no recognition.
    bool process();
    // The block loop: canal districts thinned, every other block passed
    // through.
    bool process2();

private:
    class BlockStep;
    class WholeStep;

    BlockPolygonFrame m_frame;
    KernelPtr<RefineKernel::ParallelCanalSelect> m_kernel;
    std::string m_dstFieldName;
    std::set<StoreCore::DataStore*> m_artificial;
    double m_artificialRiverRatio = 0.8;
};

} // namespace RefineOps
} // namespace Vel
