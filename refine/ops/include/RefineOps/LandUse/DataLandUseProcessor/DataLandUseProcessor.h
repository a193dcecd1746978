#pragma once

// Merges the polygons of a land-use layer by their class codes. Each
// polygon carries a code in the property field; the codes form the level
// tree read from a tree file (with, optionally, its semantic proximities).
// A run reads the source layer, can replace every code by its ancestor at
// the compress level, finds the polygons sharing at least two vertices
// exactly (the neighbour graph), runs the merge phases of its mode bits and
// writes every surviving polygon (a multipolygon as one feature a polygon)
// with two provenance texts: its own FID and the FIDs merged into it.
//
// Maps and sets are ordered (codes byte-wise, FIDs numerically) and every
// walk runs in key order, so a run gives the same layer every time.
//
// Features that are not single polygons (multipolygons, other types, no
// geometry) take part in no merge: they keep their place in the neighbour
// graph when they have a geometry, never enter the working set, and are
// written unchanged after the merged polygons, before the no-process
// features.
//
// Most settings are also handed to the kernel twin (RefineKernel
// LandUseProcessor), which does the merging only in exportResultSingle2.
//
// Progress lines and the messages about unknown codes go to a list read
// through getDiagnostics; nothing is printed. A failing run answers false
// with the reason in StoreCore::LastError.
//
// The operator owns its level tree and its kernel twin: copies are not
// supported.

#include <RefineKernel/LandUse/LandUseGeometry.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Point;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace RefineKernel {
class LandUseProcessor;
class LevelTreeProcessor;
} // namespace RefineKernel

namespace RefineOps {

class DataLandUseProcessor {
public:
    typedef std::set<int> FidSet;
    // A merge request map: the polygon that asked, with the polygons it is
    // to be merged with (itself included).
    typedef std::map<int, FidSet> RequestMap;
    typedef std::set<std::string> CodeSet;
    typedef std::pair<int, std::pair<Geometries::Geometry*, double>> MergedGroup;
    // Degenerate boxes of a geometry's vertices, the position as data.
    typedef RefineKernel::LandUseGeometry::LandIndex VertexIndex;

    // The bits of the run's mode byte.
    static constexpr unsigned char kModeSameCompressLevel = 0x01;
    static constexpr unsigned char kModeSmallLandSecond = 0x02;
    static constexpr unsigned char kModeSmallLandToNeighbour = 0x04;
    static constexpr unsigned char kModeSmallLandSplit = 0x08;
    static constexpr unsigned char kModeFirstNeighbour = 0x10;
    // Every source feature written, codes compressed; no filter, no graph.
    static constexpr unsigned char kModeWriteAll = 0x20;
    // The features whose codes the tree lacks written; no filter, no graph,
    // no compression.
    static constexpr unsigned char kModeWriteUnknownCodes = 0x40;
    // The merge-style bit of the same-compress-level merge: the same-level
    // merge and the level-2 small-land merge in place of its single pass.
    static constexpr std::uint64_t kStyleSameLevelThenLevelTwo = 0x2;
    // The merge-style bit of the small-land merge: a small land goes to its
    // largest neighbour outside its closest class, even when it has a
    // neighbour of its own class.
    static constexpr std::uint64_t kStyleOutsideClosestClass = 0x1;

    static DataLandUseProcessor* create();
    static void destroy(DataLandUseProcessor*& op);

    DataLandUseProcessor();
    ~DataLandUseProcessor();
    DataLandUseProcessor(const DataLandUseProcessor&) = delete;
    DataLandUseProcessor& operator=(const DataLandUseProcessor&) = delete;

    // Forgets the layers, the class lists and the filters, clears the run
    // state and resets the kernel twin; the tree, the thresholds, the
    // proximities, the field indexes, the compress level and the tolerances
    // stay.
    void reset();

    void setSrsLayer(StoreCore::DataStore* store) { m_srsLayer = store; }
    void setResLayer(StoreCore::DataStore* store) { m_resLayer = store; }
    // Field names in UTF-8, looked up in the layer's code page; the source
    // (or result) layer must be set first, else the index is -1.
    void setPropertyFieldName(const char* name);
    void setMergeIDInfoFieldName(const char* name);
    void setSrsIDInfoFieldName(const char* name);

    // A non-empty list replaces the filter; an empty one changes nothing.
    void setNoProcessFilter(const StoreCore::StoreCoreVectorT<int>& fids);
    // The FIDs of the source features meeting the where text (UTF-8, asked
    // read-only in the layer's code page). A text the layer refuses makes
    // the next run fail.
    void setNoProcessFilter(const char* where);
    void setOnlyMergedFilter(const StoreCore::StoreCoreVectorT<int>& fids);
    void setOnlyMergedFilter(const char* where);

    void setMergeAreaEpsilon(double value);
    // 0 unless 0 <= level < the tree's depth.
    void setCompressLevel(int level);
    int getCompressLevel() const { return m_compressLevel; }
    // Reads the tree file (UTF-8 path, used as given), with its proximity
    // pairs when asked. False with the reason in LastError; a run then
    // fails until a tree is read.
    bool setTreeFilePath(const char* path, bool withProximity);

    // The code and its whole subtree; a code the tree lacks adds nothing.
    void addUnMergeAttribute(const char* code);
    void addNaturalAttribute(const char* code);
    void addFirstLevelMergeAttribute(const char* code);
    // The code and its subtree get the threshold where they have none yet:
    // thresholds of sub-classes are given before those of their ancestors.
    // False for an empty code or one the tree lacks.
    bool addLevelAreaEpsilons(const char* code, double epsilon);
    void addSemanticProximity(const char* first, const char* second, double value);
    void addFirstMergeNeighborAttribute(const StoreCore::StoreCoreVectorT<const char*>& neighbours, const char* code);
    void addAreaRatioRange(const char* code, double value);
    void setAreaRatioRange(double value);
    void setBufferDistance(double value);
    void setMergeStyle(std::uint64_t style);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    // The run of mission 109: the operator's own phases.
    bool exportResultSingle(unsigned char mode);
    // The kernel twin merges; the operator reads and writes.
    bool exportResultSingle2(unsigned char mode);

    // The progress lines and messages of the runs since the last reset.
    const std::vector<std::string>& getDiagnostics() const { return m_diagnostics; }

private:
    friend class DataLandUseProcessorProbe;

    struct TreeRelease {
        void operator()(RefineKernel::LevelTreeProcessor* tree) const;
    };
    struct KernelRelease {
        void operator()(RefineKernel::LandUseProcessor* kernel) const;
    };

    void note(std::string line) { m_diagnostics.push_back(std::move(line)); }
    void noteUnknownCode(const std::string& code);
    bool failRun(const std::string& reason);
    bool runReady();
    void clear();
    void releaseFeatures(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);
    std::vector<std::string> codeWithDescendants(const char* code) const;
    void addWithDescendants(CodeSet& codes, const char* code);
    void setWhereFilter(const char* where, StoreCore::StoreCoreVectorT<int>& fids, const char* role);

    // Run order.
    bool exportResultSingle(StoreCore::StoreCoreVectorT<int>& fids, unsigned char mode);
    void runPhases(unsigned char mode);
    bool writeFeatures(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);

    // Initialisation and neighbour graph.
    void initialize(StoreCore::StoreCoreVectorT<int>& fids, unsigned char mode);
    void initializeNeighborInfo();
    static std::vector<Geometries::Point*> collectVertices(Geometries::Geometry* geometry);
    static bool sharesTwoVertices(const std::vector<Geometries::Point*>& vertices, VertexIndex& index);
    static bool sharesVertices(Geometries::Geometry* geometry, VertexIndex& index, int count);
    static void groupOverlappingSets(const RequestMap& map, std::vector<FidSet>& groups);
    void updateFIDNeighborMap(RequestMap& merges);

    // Codes.
    void getCompressedAttribute(std::string& code, int level);
    void getCompressedAttribute(std::string& code) { getCompressedAttribute(code, m_compressLevel); }
    void changeFeatureAttribute();
    void compressFeatureCode(StoreCore::Feature& feature, int valueType, std::string* codeEntry);
    int propertyValueType() const;
    std::string propertyText(const StoreCore::Feature& feature) const;
    void initialUnMergeAttributes();
    void getSemanticAttribute(std::string& code);
    std::vector<std::size_t> getSameLevelIDsString(const std::string& code, const std::vector<std::string>& candidates,
                                                   int level) const;
    double getStandardAreaEpsilon(const std::string& code) const;
    double cacSemanticProximity(const std::string& firstLevelCode, const std::string& semanticCode, int fid,
                                double& area);
    std::string firstLevelCode(const std::string& code);
    const std::string* codeOf(int fid) const;
    bool isSmallLand(int fid) const;

    // Group merge.
    FidSet mergeLand(const RequestMap& requests) { return mergeLand(requests, CodeSet()); }
    FidSet mergeLand(const RequestMap& requests, const CodeSet& preferredFirstCodes);
    MergedGroup mergeGroup(const FidSet& group, const CodeSet& preferredFirstCodes);
    void updateAreaInfo(int fid, double area) { m_areaByFID[fid] = area; }
    void updateMergedIDsMap(int fid, const FidSet& ids);

    // Class phases. A request map of the working set: every polygon whose
    // code asks, with the neighbours whose codes join.
    typedef std::function<bool(const std::string& code)> RequestAsks;
    typedef std::function<bool(int neighbour, const std::string& theirs)> RequestJoins;
    RequestMap requestsOf(const RequestAsks& asks, const RequestJoins& joins);
    // Passes over the small lands of the working set, each asking the
    // target of every small land with neighbours (-1: none) and merging the
    // pairs, until a pass asks nothing or merges nothing.
    typedef std::function<int(int fid, const FidSet& neighbours)> SmallLandTarget;
    void mergeSmallLandPasses(const SmallLandTarget& targetOf, const char* what);
    void mergeFirstNeighborLand();
    void mergeBySameCompressLevelFeature();
    void mergeSameLevel();
    void mergeSameCompressLevel(int level);
    void mergeSmallLandToSameClass() { mergeSameCompressLevel(0); }
    void mergeSameFirstClass();
    void mergeSmallLandSecond();
    int calcSameFirstClassNeighbor(int fid, const FidSet& neighbours, int level);
    std::string levelTwoCode(const std::string& code);
    const FidSet* neighboursOf(int fid) const;

    // Small lands into neighbours.
    typedef std::vector<std::pair<int, double>> AreaCandidates;
    FidSet calcDifFirstClassNeighbor(int fid, const FidSet& neighbours);
    void cacSmallLandNeighborArea(const FidSet& neighbours, AreaCandidates& candidates, int fid);
    void mergeSmallLandToNeighbor();

    // Islands.
    FidSet mergeIslandLand(const FidSet& fids);
    void cacSmallIsland(const FidSet& fids, std::map<int, FidSet>& islandsByContainer, FidSet& rest);
    void mergeSmallIsland(std::map<int, FidSet>& islandsByContainer);
    FidSet mergeComNodeIslandLand(const FidSet& fids);
    // The container united with its islands; false (nothing changed) when
    // the union fails.
    bool absorbIslands(int container, const FidSet& islands);
    // The absorbed polygons leave the working set; the FIDs they named join
    // the survivor's merge-ID set.
    void absorbMergedIDs(int survivor, const FidSet& absorbed);
    // A new union of the polygons of the geometries, null when it fails.
    static Geometries::Geometry* unitePolygons(const std::vector<const Geometries::Geometry*>& geometries);

    // Semantic neighbour merge.
    void mergeSmallLandToNeighborSemantic();
    void mergeSmallLandToSemanticNeighbor();

    // Split merge.
    void mergeSmallLandToNeighborSplit();
    FidSet mergeSmallLand();
    void mergeSplitLand(int fid);
    void buildLocalTopo(int fid, const std::map<int, Geometries::Geometry*>& neighbours,
                        std::map<int, Geometries::Geometry*>& result);

    // Output.
    bool outPut(bool cloneFeatures);
    bool outPut(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);
    void splitMultiPolygonFeature(StoreCore::Feature* feature, StoreCore::StoreCoreVectorT<StoreCore::Feature*>& parts);
    void updateFeatureGeos(const std::map<int, Geometries::Geometry*>& geometries);
    void updateFeatureGeos(const std::map<int, std::pair<Geometries::Geometry*, FidSet>>& geometries);
    void writeInfoFields(StoreCore::Feature& feature, int fid) const;
    std::string joinFIDs(int fid) const;
    // Inserts and releases copies the operator made.
    bool insertOwned(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features);
    bool insertList(StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features, const char* what);

    std::unique_ptr<RefineKernel::LandUseProcessor, KernelRelease> m_landUseKernel;
    StoreCore::DataStore* m_srsLayer = nullptr;
    StoreCore::DataStore* m_resLayer = nullptr;
    double m_mergeAreaEpsilon = 0;
    std::unique_ptr<RefineKernel::LevelTreeProcessor, TreeRelease> m_levelTree;
    int m_propertyFieldIndex = -1;
    int m_mergeIDInfoFieldIndex = -1;
    int m_srsIDInfoFieldIndex = -1;
    int m_compressLevel = 0;
    std::map<std::string, double> m_levelAreaEpsilons;
    std::map<std::pair<std::string, std::string>, double> m_semanticProximities;
    CodeSet m_proximityLevel2Codes;
    double m_fuzzyTolerance = 1e-6;
    double m_intersectionEpsilon = 1e-9;
    double m_redundancyVertexTolerance = 0;
    std::uint64_t m_mergeStyle = 0;
    StoreCore::StoreCoreVectorT<int> m_noProcessFIDs;
    StoreCore::StoreCoreVectorT<int> m_onlyMergedFIDs;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> m_noProcessFeatures;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> m_processFeatures;
    // Further features of a FID that the kernel run gave several results.
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> m_extraFeatures;
    std::map<int, StoreCore::Feature*> m_featureByFID;
    std::map<int, std::string> m_codeByFID;
    std::map<int, double> m_areaByFID;
    std::map<int, FidSet> m_neighborsByFID;
    std::map<int, FidSet> m_mergedIDsByFID;
    CodeSet m_unMergeAttributes;
    CodeSet m_naturalAttributes;
    CodeSet m_firstLevelMergeAttributes;
    std::map<std::string, CodeSet> m_firstMergeNeighborAttributes;

    // Why the tree file could not be read (empty once one was).
    std::string m_treeRefusal;
    // Why a where filter was refused (empty when none was).
    std::string m_filterRefusal;
    std::vector<std::string> m_diagnostics;
};

} // namespace RefineOps
} // namespace Vel
