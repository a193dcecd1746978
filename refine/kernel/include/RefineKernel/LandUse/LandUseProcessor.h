#pragma once

// Merges land-use polygons into larger ones. The caller adds polygons with a
// class code each (a multipolygon gives one land per polygon part), reads a
// level tree of the class codes, sets the thresholds and class lists and runs
// merge with a mode word; the processor finds the neighbours of every land,
// runs the merge passes of the mode bits and hands back one polygon per
// surviving group with the caller's identifiers of the group's members.
//
// Lands are numbered 0, 1, 2, ... in the order they are added; the numbers
// are the keys of ordered maps and are never reused before clear. A live
// land stands for a group after merging: the live lands are the keys of the
// group map. A land merged into another stops being live but keeps its
// entries in the per-land maps. Per-land lookups that the invariants
// guarantee use checked access: a missing entry is a broken invariant and
// its std::out_of_range is let through.
//
// Nothing is printed: the progress lines and the messages about unknown
// codes go to a list read through getDiagnostics.
//
// The processor owns its level tree, its geometry index, its aggregator and
// the geometries of its lands: copies are not supported.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class NetPolygon;
class Topology;
} // namespace Algorithm
namespace CartoKernel {
class AggregateGeos;
class GeometryRTree;
class GeometryUtilBufferNormalize;
} // namespace CartoKernel
namespace RefineKernel {

class LevelTreeProcessor;

// A plain value the land-use subsystem exports for its callers: a pointer,
// codes by 64-bit key, a list of values, two fields and a set of keys.
// Copies are member-wise; the pointer is not owned.
class ProximityCalculator {
public:
    void* m_pointer = nullptr;
    std::map<std::uint64_t, std::string> m_codes;
    std::vector<std::uint64_t> m_values;
    std::uint64_t m_first = 0;
    std::uint64_t m_second = 0;
    std::set<std::uint64_t> m_keys;
};

class LandUseProcessor {
public:
    typedef std::uint64_t LandId;
    typedef std::set<LandId> LandSet;
    // Groups by their key; the passes build them so that every group holds
    // its own key.
    typedef std::map<LandId, LandSet> GroupMap;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef std::set<std::string> CodeSet;
    typedef std::pair<LandId, std::pair<Geometries::Geometry*, double>> MergedGroup;
    // No land: the representative of a group none of whose lands is of the
    // asked classes (0 is a land's ID like any other).
    static constexpr LandId kNoLand = ~LandId(0);
    typedef std::vector<std::pair<LandId, double>> CandidateList;

    // The bits of merge's mode word.
    static constexpr std::uint64_t kMergeSameClass = 0x01;
    static constexpr std::uint64_t kMergeSmallLandSecond = 0x02;
    static constexpr std::uint64_t kMergeSmallLand = 0x04;
    static constexpr std::uint64_t kMergeSmallLandSplit = 0x08;
    static constexpr std::uint64_t kMergeFirstNeighbour = 0x10;
    // Work on the state of an earlier merge: no spatial set-up, and stop
    // after the passes of the bits above.
    static constexpr std::uint64_t kContinueEarlierMerge = 0x20;
    // No spatial set-up and no code compression; collect the lands whose
    // codes are not in the tree.
    static constexpr std::uint64_t kCheckCodes = 0x40;
    static constexpr std::uint64_t kSplitBalance = 0x80;

    static LandUseProcessor* create();
    // Deletes the processor when the pointer is not null and nulls it.
    static void destroy(LandUseProcessor*& processor);

    LandUseProcessor();
    ~LandUseProcessor();
    LandUseProcessor(const LandUseProcessor&) = delete;
    LandUseProcessor& operator=(const LandUseProcessor&) = delete;

    // Forgets the tree, the proximities, the thresholds by class and the
    // class lists, then clear(true). The numeric settings and the merge
    // style keep their values.
    void reset();
    // Empties the lands and their maps, the index and the aggregator. With
    // destroyGeometries the geometries of all lands are destroyed; without,
    // the live lands' geometries (those getMergeResult hands out) are
    // forgotten, for the caller that took them, and the others destroyed.
    void clear(bool destroyGeometries);

    // Reads the level tree (with readProximity its proximity pairs as well);
    // to be called before the settings that consult the tree. The reason of
    // a failure is the tree's getErrorMessage.
    bool setTreeFilePath(const char* path, bool readProximity);
    const LevelTreeProcessor* getLevelTree() const { return m_levelTree.get(); }

    // The level codes are compressed to; a value outside 0 to the tree depth
    // (exclusive) gives 0.
    void setCompressLevel(int level);
    int getCompressLevel() const { return m_compressLevel; }
    void setAreaRatioRange(double value) { m_areaRatioRange = value; }
    void setMergeAreaEpsilon(double value) { m_mergeAreaEpsilon = value; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setMergeStyle(std::uint64_t style) { m_mergeStyle = style; }

    // Class lists; a null code counts as empty. The unmerged and natural
    // lists take a class with all its descendants, once; a code without a
    // node in the tree adds nothing.
    void addUnMergeAttribute(const char* code);
    void addNaturalAttribute(const char* code);
    void addFirstLevelMergeAttribute(const char* code);
    // Gives the value to the class and every descendant that has none yet,
    // so a class keeps the first value given for it or an ancestor. False
    // for an empty code or one without a node.
    bool addLevelAreaEpsilons(const char* code, double value);
    bool addLevelBigAreaEpsilons(const char* code, double value);
    // An existing entry keeps its value (or set).
    void addSemanticProximity(const char* codeA, const char* codeB, double value);
    void addFirstMergeNeighborAttribute(const Algorithm::AlgorithmVectorT<const char*>& codes, const char* code);
    void addAreaRatioRange(const char* code, double value);

    // One land per non-null polygon member of the geometry, each with a copy
    // of its polygon; the number of lands afterwards, or 0 (nothing added)
    // for a null geometry or one without polygons.
    std::uint64_t addLandInfo(const Geometries::Geometry* geometry, int layerId, int fid, const char* code,
                              bool onlyMerged);

    void merge(std::uint64_t mode);

    // Appended for every live land in ascending land ID. The geometries and
    // texts stay the processor's (see clear).
    void getMergeResult(GeometryList& geometries, Algorithm::AlgorithmVectorT<int>& layerIds,
                        Algorithm::AlgorithmVectorT<int>& fids, Algorithm::AlgorithmVectorT<const char*>& codes);
    // For every live land its identifiers and those of its group's members
    // in ascending land ID.
    void getMergedNeighborResult(Algorithm::AlgorithmVectorT<int>& layerIds, Algorithm::AlgorithmVectorT<int>& fids,
                                 Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>>& memberLayerIds,
                                 Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>>& memberFids) const;
    // The identifiers of the lands whose codes the tree lacks (mode 0x40).
    void getErrorCodeResult(Algorithm::AlgorithmVectorT<int>& layerIds, Algorithm::AlgorithmVectorT<int>& fids) const;

    // The progress lines and messages of the runs so far, one a line
    // without its line end; emptied by clear.
    const std::vector<std::string>& getDiagnostics() const { return m_diagnostics; }

private:
    friend class LandUseProcessorProbe;
    struct AggregatorDeleter {
        void operator()(CartoKernel::AggregateGeos* aggregator) const;
    };
    struct IndexDeleter {
        void operator()(CartoKernel::GeometryRTree* index) const;
    };
    struct NormalizerDeleter {
        void operator()(CartoKernel::GeometryUtilBufferNormalize* normalizer) const;
    };
    struct LevelTreeDeleter {
        void operator()(LevelTreeProcessor* tree) const;
    };

    void note(std::string line) { m_diagnostics.push_back(std::move(line)); }
    void noteUnknownCode(const std::string& code);
    // The class code and its descendants' LevelIDs, empty ones left out;
    // empty for a code without a node.
    std::vector<std::string> codeWithDescendants(const char* code) const;
    bool addClassValue(std::map<std::string, double>& values, const char* code, double value);
    void addClassWithDescendants(CodeSet& codes, const char* code);

    // ---- Spatial set-up -----------------------------------------------------
    bool buildSpatialInfo();
    // The set-up by shared vertices; merge does not use it.
    void initializeNeighborInfo();

    // ---- Bookkeeping --------------------------------------------------------
    // The representative is kNoLand when no land of the group is of the
    // classes, or when the union failed (geometry null).
    MergedGroup mergeGroup(const LandSet& group, const CodeSet& classes, LandId keepId, bool keep);
    Geometries::Geometry* mergeGeometry(const GeometryList& geometries, double distance);
    static void groupConnectedLands(const GroupMap& groups, std::vector<LandSet>& out);
    void updateFeatureGeos(const std::map<LandId, Geometries::Geometry*>& geometries);
    void updateFeatureGeos(const std::map<LandId, std::pair<Geometries::Geometry*, LandSet>>& geometries);
    // The land's geometry destroyed and replaced (kept when it is the same);
    // a land not held takes nothing and the geometry is destroyed.
    void replaceGeometry(LandId land, Geometries::Geometry* geometry);
    void updateAreaInfo(LandId land, double area);
    void updateMergedIDsMap(LandId land, const LandSet& group);
    void updateFIDNeighborMap(GroupMap& groups);

    void getCompressedAttribute(std::string& code, int level);
    void getCompressedAttribute(std::string& code) { getCompressedAttribute(code, m_compressLevel); }
    void changeFeatureAttribute();
    void initialUnMergeAttributes();
    void getSemanticAttribute(std::string& code);
    double cacSemanticProximity(const std::string& firstLevelCode, const std::string& semanticCode, LandId neighbour,
                                double& neighbourArea);
    void cacSmallLandNeighborArea(const LandSet& neighbours, CandidateList& out, LandId land, bool sameNature);
    double getStandardAreaEpsilon(const std::string& code) const;
    double getBigAreaEpsilon(const std::string& code) const;
    bool isMergedFeature(LandId land) const;
    bool isOnlyMergedFeature(LandId land) const;
    static std::size_t countCommonLevels(const Algorithm::AlgorithmVectorT<int>& a,
                                         const Algorithm::AlgorithmVectorT<int>& b);

    // ---- Merge passes (filled by their own sources) -------------------------
    LandSet mergeLand(const GroupMap& groups) { return mergeLand(groups, CodeSet()); }
    LandSet mergeLand(const GroupMap& groups, const CodeSet& classes);
    LandSet mergeLand3(const GroupMap& groups, const CodeSet& classes, const LandSet& keepIds);
    LandSet mergeGroups(const GroupMap& groups, const CodeSet& classes, const LandSet* keepIds);
    LandId largestLand(const LandSet& group) const;
    std::vector<std::uint64_t> getSameLevelIDsString(const std::string& code, const std::vector<std::string>& codes,
                                                     int n) const;
    LandId calcSameFirstClassNeighbor(LandId land, const LandSet& neighbours, bool& found, int n);
    void calcSameFirstClassNeighbor(LandSet& out, LandId land, const LandSet& neighbours, int n);
    LandSet calcDifFirstClassNeighbor(LandId land, const LandSet& neighbours);
    bool knownLandCode(LandId land);
    void gatherClassCandidates(const LandSet& neighbours, std::vector<LandId>& ids, std::vector<std::string>& codes);
    std::string firstLevelClass(const std::string& code);
    bool isSmallLand(LandId land) const;
    std::vector<LandId> smallLands() const;

    void mergeSameLevel();
    void mergeSameCompressLevel(int n);
    void mergeSmallLandToSameClass();
    void mergeSameFirstClass();
    void mergeSmallLandToBigNeighbor();
    void mergeSmallLandToBigSameClass();
    void absorbUpToBigThreshold(bool sameClass);

    void mergeBySameCompressLevelFeature();
    void mergeSmallLandSecond();
    void mergeSmallLandToNeighborSemantic();
    void mergeSmallLandToNeighbor();
    void mergeSmallLandToNeighborSplit();
    void mergeFirstNeighborLand();
    bool mergeSplitWholeBalance();

    // ---- Semantic merge -----------------------------------------------------
    void mergeSmallLandToSemanticNeighbor();

    // ---- Lone small lands, islands and the split merge ----------------------
    LandSet mergeSmallLand();
    LandSet mergeIslandLand(const LandSet& lands);
    void cacSmallIsland(const LandSet& lands, GroupMap& islands, LandSet& others);
    void mergeSmallIsland(const GroupMap& islands);
    LandSet mergeComNodeIslandLand(const LandSet& lands);
    // Unions each live host with its live lands; the absorbed lands leave
    // the live lands (their groups joining the host's) and, with
    // unlinkAbsorbed, every neighbour set they are in. A host whose union
    // fails keeps its lands apart.
    void absorbIntoHosts(const GroupMap& hosts, bool unlinkAbsorbed);
    // What the cut of a land handed over.
    enum class SplitOutcome { Nothing, Part, All };
    void mergeSplitLand(LandId land);
    // New geometries of the neighbours that received part of the land; the
    // part that reached none is left in remainder (owned by the caller).
    SplitOutcome buildLocalTopo(LandId land, const std::map<LandId, Geometries::Geometry*>& neighbours,
                                std::map<LandId, Geometries::Geometry*>& result, Geometries::Geometry*& remainder);
    // The land's face (of two or more arcs) cut along its skeleton, each
    // piece handed to the neighbour it borders.
    SplitOutcome cutAlongSkeleton(Algorithm::Topology& topology, Algorithm::NetPolygon* face, LandId land,
                                  const std::map<LandId, Geometries::Geometry*>& neighbours,
                                  std::map<LandId, Geometries::Geometry*>& result, Geometries::Geometry*& remainder);
    // The lands of the map that share at least two vertices become
    // neighbours of each other.
    void linkByCommonVertices(const std::map<LandId, Geometries::Geometry*>& lands);

    // ---- Split balancing ----------------------------------------------------
    // Area by first-level class.
    typedef std::map<std::string, double> ClassAreaMap;
    // Repeats the adjustment until it has nothing left to do, at most
    // 10,001 times; the number of calls.
    std::uint64_t adjustSplitShares(double splitTotal, const LandSet& weighted, const ClassAreaMap& splitAreas,
                                    const ClassAreaMap& wholeAreas);
    void cacSmallArea(const LandSet& lands, ClassAreaMap& areas);
    char cacLocalSplitArea(LandId land, std::vector<double>& shares);
    void cacCommonEdgeLength(LandId land, const LandSet& targets, std::vector<double>& lengths);
    bool splitLand(LandId land);
    // The neighbours a split land's shares belong to, position by position.
    const std::vector<LandId>& splitNeighbours(LandId land) const { return m_splitNeighbourMap.at(land); }

    // ---- Class area-ratio adjustment ----------------------------------------
    bool mergeSplitAdjust(double splitTotal, const LandSet& weighted, const ClassAreaMap& splitAreas,
                          const ClassAreaMap& wholeAreas, LandSet& exhausted);
    void cacDeltaArea(ClassAreaMap& gains);
    bool cacAreaRatioOutRange(const ClassAreaMap& splitAreas, const ClassAreaMap& gains,
                              const ClassAreaMap& wholeAreas, std::map<std::string, double>& ratios,
                              CodeSet& outOfRange);
    double cacAreaRatioRange(const std::string& code) const;
    void cacAreaAdjustWhole(const CodeSet& above, const CodeSet& below, const CodeSet& inRange,
                            const std::map<std::string, double>& ratios, std::map<std::string, double>& excess,
                            std::map<std::string, double>& deficit,
                            std::map<std::string, std::pair<double, double>>& room);
    void cacNeighborValidArea(const LandSet& weighted, const CodeSet& above, const CodeSet& below,
                              const CodeSet& inRange, LandSet& valid);
    void calcNeighborClassInfo(LandId land, const CodeSet& above, const CodeSet& below, const CodeSet& inRange,
                               LandSet& aboveLands, LandSet& belowLands, LandSet& inRangeLands);
    void cacSmallAreaAdjustSmall(bool& exhausted, LandId land, const CodeSet& above, const CodeSet& below,
                                 const CodeSet& inRange, double splitTotal, double validTotal,
                                 const std::map<std::string, double>& excess,
                                 const std::map<std::string, double>& deficit,
                                 const std::map<std::string, std::pair<double, double>>& room);
    // False (nothing inserted) when the kept amounts sum to no positive
    // value.
    bool calcNewSplitArea(const LandSet& lands, double amount, const std::map<std::string, double>& classAmounts,
                          bool decrease, std::map<std::string, double>& classDeltas);
    void cacSmallAreaAdjustBig(LandId land, double d1, double d2, double d3, double d4, double d5, double d6,
                               double& out1, double& out2, double& out3, double& out4) const;

    CartoKernel::GeometryUtilBufferNormalize& bufferNormalizer();
    CartoKernel::AggregateGeos& aggregator();

    std::unique_ptr<LevelTreeProcessor, LevelTreeDeleter> m_levelTree;
    std::map<std::pair<std::string, std::string>, double> m_semanticProximityMap;
    CodeSet m_semanticLevelCodes;
    std::map<std::string, double> m_levelAreaEpsilons;
    std::map<std::string, double> m_levelBigAreaEpsilons;
    std::map<std::string, double> m_areaRatioRanges;
    double m_areaRatioRange = 0.02;
    double m_mergeAreaEpsilon = 0;
    double m_bigAreaEpsilon = 0;
    double m_bufferDistance = 0;
    int m_compressLevel = 0;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 0.00001;
    double m_redundancyVertexTolerance = 0.001;
    std::uint64_t m_mergeStyle = 0;
    bool m_unMergeInitialized = false;
    CodeSet m_unMergeAttributes;
    CodeSet m_naturalAttributes;
    CodeSet m_firstLevelMergeAttributes;
    std::map<std::string, CodeSet> m_firstMergeNeighborAttributes;
    // The geometries are owned (see clear).
    std::map<LandId, Geometries::Geometry*> m_featureGeoMap;
    std::map<LandId, std::pair<int, int>> m_featureIDMap;
    std::map<LandId, std::string> m_featureAttributeMap;
    std::map<LandId, double> m_featureAreaMap;
    std::map<LandId, std::vector<double>> m_splitAreaMap;
    std::map<LandId, std::vector<std::pair<LandId, double>>> m_splitDeltaAreaMap;
    // For each split land, the neighbours of its shares in share order
    // (its neighbour set when the shares were made).
    std::map<LandId, std::vector<LandId>> m_splitNeighbourMap;
    // The lines of the last class-ratio table of the split balancing.
    std::vector<std::string> m_ratioTable;
    std::uint64_t m_splitAdjustCalls = 0;
    std::map<LandId, LandSet> m_fidNeighborMap;
    std::map<LandId, LandSet> m_mergedIDsMap;
    std::vector<LandId> m_errorCodeIDs;
    LandSet m_onlyMergedIDs;
    std::unique_ptr<CartoKernel::GeometryRTree, IndexDeleter> m_geometryIndex;
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize, NormalizerDeleter> m_bufferNormalizer;
    std::unique_ptr<CartoKernel::AggregateGeos, AggregatorDeleter> m_aggregator;
    std::vector<std::string> m_diagnostics;
};

} // namespace RefineKernel
} // namespace Vel
