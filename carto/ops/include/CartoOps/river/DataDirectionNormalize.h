#pragma once

// Mission 254: the digitising direction of river lines set by reference
// lines or axis rules, and the connected lines of one river (one name id)
// made to run head to tail.
//
// The process mode chooses the run: bit 1 turns whole source features to
// agree with the reference line that overlaps them most and copies them
// into the result layers; bit 2 or 4 turns one topology arc of each river
// to agree with its reference line and orients the river's other arcs from
// it (bit 4 leaves a river whose seed already agrees); no bit of these
// keeps the arcs of the restrict layers, orients their rivers from them and
// makes every other arc near an axis run east or south. The topology runs
// flag the arcs they turned and rebuild the features from the arcs.
//
// Layers are the caller's; the topology builder is owned and the class is
// not copied. Failures answer false with the reason in StoreCore::LastError.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm
namespace Geometries {
class LineString;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DataDirectionNormalize {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    static constexpr unsigned char kModeByFeatures = 0x1;
    static constexpr unsigned char kModeByArcs = 0x2;
    static constexpr unsigned char kModeByArcsKeepAgreeing = 0x4;

    DataDirectionNormalize();
    virtual ~DataDirectionNormalize();
    DataDirectionNormalize(const DataDirectionNormalize&) = delete;
    DataDirectionNormalize& operator=(const DataDirectionNormalize&) = delete;

    static DataDirectionNormalize* create();
    // Null is fine; clears the pointer.
    static void destroy(DataDirectionNormalize*& op);

    // Null layers are passed over.
    void addSrcLineDataStore(StoreCore::DataStore* store);
    void addResLineDataStore(StoreCore::DataStore* store);
    void addRestrictDataStore(StoreCore::DataStore* store);
    // Entries replaced by a field insertion hold the layer to use now.
    StoreList& getResultDataStores() { return m_results; }

    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // Data units.
    void setBufferWidth(double value) { m_bufferWidth = value; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    // Null reads as empty: no flag is written.
    void setFlagField(const char* name) { m_flagField = name != nullptr ? name : ""; }
    // Empty names are not kept.
    void addNameFields(const char* name);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);

    // Empties the three layer lists and the name fields and forgets the
    // topology.
    void reset();

    // Nothing while a topology is held: the source layers (and with
    // withRestrict the restrict layers after them) imported from the import
    // connection or built.
    bool buildTopology(bool withRestrict);
    Algorithm::Topology* getTopology() const { return m_topology; }

    bool process();
    bool dirLineNormalizeRiver();
    bool dirLineNormalizeRiver2();
    bool restrictNormalizeRiver();

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    typedef std::map<int, std::vector<Algorithm::TopoArc*> > Entities;

    Entities buildEntities() const;
    bool rebuildFromArcs(bool withFlags, const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& flagged);
    bool referenceRunRefused(const char* run);

    StoreList m_sources;
    StoreList m_results;
    StoreList m_restricts;
    Algorithm::Topology* m_topology = nullptr;
    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
    double m_bufferWidth = 0.0;
    unsigned char m_processMode = 0;
    std::string m_flagField;
    std::vector<std::string> m_nameFields;
};

} // namespace CartoKernel
} // namespace Vel
