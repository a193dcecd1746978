#pragma once

// The topology arc operators: line layers read into one topology, one arc
// snapping kernel of RefineKernel run on it in place, the repaired lines
// written back. The four operators (TopoArcProcessors.h) share this one
// template and differ only in their Rows: which setters and processing
// calls they offer, how they build, and what their export passes on. A
// member that the Rows do not offer fails to compile when it is used.
//
// Life cycle: create, addSourceLayer for every input layer, the setters,
// the build (or the lazy build of the first processing call), the
// processing calls, exportResultData, destroy. Layer ids follow the order
// of addSourceLayer; result i and error i pair with source i.

#include <RefineOps/Frame/TopologyOperatorFrame.h>
#include <RefineOps/TopoArc/TopoArcReaderOperator.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

template <class Rows>
class TopoArcOperator : private TopoArcReaderOperator {
public:
    using Kernel = typename Rows::Kernel;

    TopoArcOperator() : m_kernel(Kernel::create()) {}
    ~TopoArcOperator() { reset(); }
    // The operator owns its reader and kernel: one owner each.
    TopoArcOperator(const TopoArcOperator&) = delete;
    TopoArcOperator& operator=(const TopoArcOperator&) = delete;

    static TopoArcOperator* create() { return new (std::nothrow) TopoArcOperator(); }
    static void destroy(TopoArcOperator*& op)
    {
        delete op;
        op = nullptr;
    }

    // Empties the reader (no source layers, an empty topology object, the
    // reader's build settings back at their defaults: the _Source settings
    // must be given again) and resets the kernel. The operator's own
    // settings stay.
    void reset()
    {
        m_frame.reset();
        if (m_kernel != nullptr)
            m_kernel->reset();
    }

    void addSourceLayer(StoreCore::DataStore* store) { m_frame.addSourceLayer(store); }
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const
    {
        static_assert(Rows::kSpatialCheckGetter, "this operator does not lend its reader");
        return m_frame.getDataSpatialCheck();
    }
    Kernel* getKernel() const { return m_kernel.get(); }
    TopologyOperatorFrame& getFrame() { return m_frame; }

    // ---- Build settings (the reader's) --------------------------------------

    using TopoArcReaderOperator::setTesselationMode;
    using TopoArcReaderOperator::setPrecision;
    void setFuzzyTolerance_Source(double value) { TopoArcReaderOperator::setFuzzyTolerance(value); }
    void setIntersectionEpsilon_Source(double value) { TopoArcReaderOperator::setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance_Source(double value)
    {
        TopoArcReaderOperator::setRedundancyVertexTolerance(value);
    }
    void setImportTopoConnectionString(const char* text)
    {
        static_assert(Rows::kImport, "this operator reads no stored topology");
        TopoArcReaderOperator::setImportTopoConnectionString(text);
    }
    void setExportTopoConnectionString(const char* text)
    {
        static_assert(Rows::kWriteTopologyStore, "this operator writes no topology store");
        TopoArcReaderOperator::setExportTopoConnectionString(text);
    }

    // ---- Kernel settings -----------------------------------------------------

    void setFuzzyTolerance(double value) { kernel()->setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { kernel()->setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { kernel()->setRedundancyVertexTolerance(value); }
    void setLinkArcStyle(unsigned char style) { kernel()->setLinkArcStyle(style); }
    void setDistanceEpsilon(double value) { kernel()->setDistanceEpsilon(value); }
    void setSmallAngleEpsilon(double radians) { kernel()->setSmallAngleEpsilon(radians); }
    void setWeightProcess(bool value) { kernel()->setWeightProcess(value); }
    void setSpeedMode(bool value) { kernel()->setSpeedMode(value); }
    void setMinDistanceEpsilon(double value) { kernel()->setMinDistanceEpsilon(value); }
    void setMaxDistanceEpsilon(double value) { kernel()->setMaxDistanceEpsilon(value); }

    // ---- Settings held by the operator ---------------------------------------

    void setMemeoryLinkFIDs(bool value)
    {
        static_assert(Rows::kMemoryLinkSetter, "this operator has no memory-link setting");
        m_memoryLinkFIDs = value;
    }
    void setRestructEntity(bool value) { m_restructEntity = value; }
    void setTopoProcessType(int value)
    {
        static_assert(Rows::kHeldBuildFields, "this operator builds with process type 63");
        m_topoProcessType = value;
    }
    void setRestructStyle(unsigned char style)
    {
        static_assert(Rows::kHeldBuildFields, "this operator passes no restructure style");
        m_restructStyle = style;
    }
    // The folder of the intermediate topology writes; empty (the default)
    // writes none.
    void setDebugFolder(const std::string& folder) { m_frame.setDebugFolder(folder); }

    // ---- Building and processing --------------------------------------------

    void buildTopology()
    {
        static_assert(!Rows::kRoadNetBuild, "this operator builds with buildRoadNetTopology");
        build();
    }
    void buildRoadNetTopology()
    {
        static_assert(Rows::kRoadNetBuild, "this operator builds with buildTopology");
        build();
    }

    // Finds the doubtful positions (with the lazy build). False without a
    // topology.
    bool processDoubtablePos()
    {
        static_assert(Rows::kDoubtablePos, "this operator has no doubtful-position search");
        return lazily([this]() {
            debugBeforeKernel();
            return m_kernel->processDoubtablePos();
        });
    }
    // Extends the river arcs (with the lazy build).
    bool processRiver()
    {
        static_assert(Rows::kRiver, "only the extend processor extends rivers");
        return lazily([this]() { return m_kernel->processRiver(); });
    }
    // Repairs the doubtful positions. The self processor builds lazily; the
    // others rely on processDoubtablePos having handed the topology to the
    // kernel. The pre-processor removes the small angles within and between
    // arcs first, then finds the doubtful positions again.
    bool dealProcessUnits()
    {
        if constexpr (Rows::kLazyDeal) {
            return lazily([this]() { return m_kernel->dealProcessUnits(); });
        } else if constexpr (Rows::kSmallAngleSteps) {
            if (m_kernel == nullptr || m_kernel->getTopology() == nullptr)
                return false;
            bool ok = m_kernel->dealSelfArcSmallAngle();
            ok = m_kernel->dealArcSmallAngle() && ok;
            // The small-angle passes replace and delete arcs: the positions
            // found before them would name arcs that are gone. They are
            // found again on the arcs as they now are.
            m_kernel->processDoubtablePos();
            return m_kernel->dealProcessUnits() && ok;
        } else {
            if (m_kernel == nullptr || m_kernel->getTopology() == nullptr)
                return false;
            return m_kernel->dealProcessUnits();
        }
    }

    // ---- Export ---------------------------------------------------------------

    bool exportResultData(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results,
                          StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& errors)
    {
        return m_frame.exportResultData(results, errors, exportSettings());
    }
    bool exportResultData(StoreCore::StoreCoreVectorT<const char*>& resultPaths,
                          StoreCore::StoreCoreVectorT<const char*>& errorPaths)
    {
        return m_frame.exportResultData(resultPaths, errorPaths, exportSettings(), Rows::kSecondCreation);
    }
    bool exportDoubtablePos(StoreCore::DataStore* store)
    {
        static_assert(Rows::kDoubtfulExport, "this operator exports no doubtful positions");
        Geometries::GeoVectorT<Geometries::Point> points;
        if (m_kernel != nullptr)
            m_kernel->getIntersectInformation(points);
        return TopologyOperatorFrame::exportDoubtablePos(store, points);
    }
    bool exportDoubtablePos(const char* path)
    {
        static_assert(Rows::kDoubtfulExport, "this operator exports no doubtful positions");
        Geometries::GeoVectorT<Geometries::Point> points;
        if (m_kernel != nullptr)
            m_kernel->getIntersectInformation(points);
        return m_frame.exportDoubtablePos(path, points, Rows::kSecondCreation);
    }

private:
    Kernel* kernel()
    {
        if (m_kernel == nullptr)
            m_kernel.reset(Kernel::create());
        return m_kernel.get();
    }

    void build()
    {
        TopologyOperatorFrame::BuildSettings settings;
        settings.passMemoryLinkFIDs = Rows::kPassMemoryLink;
        settings.memoryLinkFIDs = Rows::kMemoryLinkSetter ? m_memoryLinkFIDs : true;
        settings.linkArcStyle = kernel()->getLinkArcStyle();
        settings.processType = Rows::kHeldBuildFields ? static_cast<std::uint64_t>(m_topoProcessType) : 63;
        settings.importFirst = Rows::kImport;
        const bool read = m_frame.standardBuild(settings);
        if (read && *Rows::kDebugBuildFile != '\0')
            m_frame.writeDebugTopology(Rows::kDebugBuildFile);
    }

    template <class Run>
    bool lazily(Run run)
    {
        if (m_frame.getTopology() == nullptr) {
            build();
            if (m_frame.getTopology() == nullptr)
                return false;
        }
        if (kernel() == nullptr)
            return false;
        m_kernel->setTopology(m_frame.getTopology());
        return run();
    }

    void debugBeforeKernel()
    {
        if (*Rows::kDebugKernelFile != '\0')
            m_frame.writeDebugTopology(Rows::kDebugKernelFile);
    }

    TopologyOperatorFrame::ExportSettings exportSettings() const
    {
        TopologyOperatorFrame::ExportSettings settings;
        settings.writeTopologyStore = Rows::kWriteTopologyStore;
        settings.needsTopology = Rows::kWriteTopologyStore;
        settings.restructEntity = m_restructEntity;
        settings.passRestructStyle = Rows::kHeldBuildFields;
        settings.restructStyle = m_restructStyle;
        return settings;
    }

    KernelPtr<Kernel> m_kernel;
    bool m_memoryLinkFIDs = true;
    bool m_restructEntity = true;
    int m_topoProcessType = 63;
    unsigned char m_restructStyle = 3;
};

} // namespace RefineOps
} // namespace Vel
