#pragma once

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace IsolineKernel {
class ContourExtremum;
}

namespace CartoKernel {

// Sorts the contours of its source layers, over their planar topology, into
// extremum contours (group 0), the remaining simple contours (group 1) and
// boundary contours (group 2), and writes each group's arcs back as
// features with their source attributes into the group's result layers.
//
// The layers are borrowed.
class ContourExportHierachy {
public:
    // The steps of the topology build unless set: every clean-up step and
    // the faces, which the extremum search reads.
    static const std::uint64_t kDefaultTopoProcessType = 511;

    static ContourExportHierachy* create();
    static void destroy(ContourExportHierachy*& exporter);

    ContourExportHierachy();
    virtual ~ContourExportHierachy();
    ContourExportHierachy(const ContourExportHierachy&) = delete;
    ContourExportHierachy& operator=(const ContourExportHierachy&) = delete;

    // A new object with default settings and no layers (nothing is copied).
    virtual ContourExportHierachy* clone() const;
    // Deletes this object (made by create or clone).
    virtual void dispose();

    void addSourceLayer(StoreCore::DataStore* layer);
    void addResultLayer0(StoreCore::DataStore* layer);
    void addResultLayer1(StoreCore::DataStore* layer);
    void addResultLayer2(StoreCore::DataStore* layer);

    void setMemeoryLinkFIDs(bool value) { m_memoryLinkFids = value; }
    void setLinkArcStyle(unsigned char style) { m_linkArcStyle = style; }
    void setTopoProcessType(std::uint64_t type) { m_topoProcessType = type; }
    // Topology tolerances; set before the first source layer they are kept
    // until the topology builder is made.
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    // Null before the first source layer.
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_check.get(); }

    // Builds the topology of the source layers; false without a source
    // layer or when a layer could not be read (with the reason).
    bool buildTopology();
    // Finds the extremum, simple and boundary faces of the built topology.
    void process();
    // Writes the three groups; false without a source layer or when a
    // group could not be written.
    bool exportResultData();

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    struct ExtremumRelease {
        void operator()(IsolineKernel::ContourExtremum* extremum) const;
    };
    void applyTolerances();

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    std::unique_ptr<IsolineKernel::ContourExtremum, ExtremumRelease> m_extremum;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results[3];
    bool m_memoryLinkFids = true;
    unsigned char m_linkArcStyle = 7;
    std::uint64_t m_topoProcessType = kDefaultTopoProcessType;
    bool m_hasFuzzyTolerance = false;
    bool m_hasIntersectionEpsilon = false;
    bool m_hasRedundancyVertexTolerance = false;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
