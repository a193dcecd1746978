#pragma once

// Puts back together polygons that split lines have cut into pieces. One
// topology is built from a split-line layer (layer 0) and a split-polygon
// layer (layer 1), or loaded from a topology store. Every polygon beside a
// split-line arc with polygons on both sides gets a class value: its code,
// compressed to a level of the land-use level tree, looked up in the class
// values (codes the tree lacks, or without a value, get the largest).
// Walking from the smallest value up, each polygon absorbs its unmerged
// neighbours across split lines whose value differs from its own; the
// result keeps the attributes of the absorbing polygon.
//
// Polygons that touch no such arc, or whose feature has no code, are
// written unchanged, so the result layer keeps every source polygon.
// Polygons are visited in the topology's creation order.
//
// Messages (a class code given twice, codes the tree lacks) go to a list
// read through getDiagnostics; nothing is printed. Failures answer false
// with the reason in StoreCore::LastError.
//
// The operator owns its topology builder and its level tree: copies are
// not supported.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace Geometries {
class Geometry;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace RefineKernel {
class LevelTreeProcessor;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataSplitPolygonMerge {
public:
    static DataSplitPolygonMerge* create();
    static void destroy(DataSplitPolygonMerge*& op);

    DataSplitPolygonMerge();
    ~DataSplitPolygonMerge();
    DataSplitPolygonMerge(const DataSplitPolygonMerge&) = delete;
    DataSplitPolygonMerge& operator=(const DataSplitPolygonMerge&) = delete;

    void setSplitLineLayer(StoreCore::DataStore* store) { m_splitLineLayer = store; }
    void setSplitPolygonLayer(StoreCore::DataStore* store) { m_splitPolygonLayer = store; }
    void setResultDataStore(StoreCore::DataStore* store) { m_resultLayer = store; }
    // "database path;layer name" names a SQLite topology store, any other
    // text a shapefile topology store by its path.
    void setTopoConnectionString(const char* text) { m_topoConnection = text != nullptr ? text : ""; }
    // UTF-8, looked up in the split-polygon layer's code page.
    void setCodeFieldName(const char* name) { m_codeFieldName = name != nullptr ? name : ""; }
    void setLengthRatioEpsilon(double value) { m_lengthRatioEpsilon = value; }
    void setFuzzyTolerance_Source(double value);
    void setIntersectionEpsilon_Source(double value);
    void setRedundancyVertexTolerance_Source(double value);
    void setTesselationMode(bool value);
    void setTopoProcessType(int value);
    void setPrecision(int value);

    // False with the reason in LastError when the tree file cannot be read.
    bool setTreeFilePath(const char* path);
    // 0 when the level is not smaller than the tree's depth.
    void setCompressLevel(int level);
    int getCompressLevel() const { return m_compressLevel; }
    // A value of 0 is ignored; a code given twice keeps its first value.
    void addCodeValue(const char* code, int value);
    int getLargestClassValue() const { return m_largestClassValue; }

    // The merged results. False with the reason when no topology could be
    // built or loaded.
    bool dealMerge();
    // Writes the results, then every polygon no result holds. False when
    // there is nothing to write or the result layer refused a feature.
    bool exportResultData();

    // Forgets the layers, the codes, the results and the topology; the
    // class values, the code field, the tree, the compress level and the
    // length ratio stay.
    void reset();

    void getCompressedAttribute(std::string& code) { getCompressedAttribute(code, m_compressLevel); }
    void getCompressedAttribute(std::string& code, int level);

    const std::vector<std::string>& getDiagnostics() const { return m_diagnostics; }
    // The results: (polygon, FID of the feature whose attributes it takes).
    const std::vector<std::pair<Geometries::Geometry*, int>>& getResults() const { return m_results; }

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    struct TreeRelease {
        void operator()(RefineKernel::LevelTreeProcessor* tree) const;
    };

    bool buildTopology();
    void initialize();
    Algorithm::Topology* getTopology() const;
    void clearResults();

    StoreCore::DataStore* m_splitLineLayer = nullptr;
    StoreCore::DataStore* m_splitPolygonLayer = nullptr;
    StoreCore::DataStore* m_resultLayer = nullptr;
    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    std::string m_topoConnection;
    std::string m_codeFieldName;
    std::map<std::string, int> m_classValues;
    std::map<int, std::string> m_codeByFID;
    // The coded features' geometries: a face is a feature's only when it
    // lies in it (the face inside a hole has the hole's arcs, and so the
    // polygon's key, too).
    std::map<int, Geometries::Geometry*> m_geometryByFID;
    std::unique_ptr<RefineKernel::LevelTreeProcessor, TreeRelease> m_levelTree;
    std::vector<std::pair<Geometries::Geometry*, int>> m_results;
    // Source FIDs a result holds: written as or into a result.
    std::set<int> m_handledFIDs;
    int m_largestClassValue = 0;
    int m_compressLevel = 0;
    double m_lengthRatioEpsilon = 0.2;
    std::vector<std::string> m_diagnostics;
};

} // namespace RefineOps
} // namespace Vel
