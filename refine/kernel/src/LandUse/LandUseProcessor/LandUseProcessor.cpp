// The land-use processor: lifetime, configuration, input, the merge driver
// and the result getters.

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include <RefineKernel/LandUse/LevelTreeProcessor.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>

#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;

// The smart pointer members use these deleters because the held objects come from the classes' own
// create() functions and have to go back through the matching destroy().
void LandUseProcessor::AggregatorDeleter::operator()(CartoKernel::AggregateGeos* aggregator) const
{
    CartoKernel::AggregateGeos::destroy(aggregator);
}

void LandUseProcessor::IndexDeleter::operator()(CartoKernel::GeometryRTree* index) const
{
    CartoKernel::GeometryRTree::destroy(index);
}

void LandUseProcessor::NormalizerDeleter::operator()(CartoKernel::GeometryUtilBufferNormalize* normalizer) const
{
    CartoKernel::GeometryUtilBufferNormalize::destroy(normalizer);
}

void LandUseProcessor::LevelTreeDeleter::operator()(LevelTreeProcessor* tree) const
{
    LevelTreeProcessor::destroy(tree);
}

LandUseProcessor* LandUseProcessor::create()
{
    return new LandUseProcessor();
}

// The pointer comes by reference so that the caller's variable is null afterwards; a second call
// with it then does nothing. Other copies of the pointer still dangle.
void LandUseProcessor::destroy(LandUseProcessor*& processor)
{
    delete processor;
    processor = nullptr;
}

LandUseProcessor::LandUseProcessor() : m_levelTree(LevelTreeProcessor::create()) {}

LandUseProcessor::~LandUseProcessor()
{
    reset();
}

// Drops the class settings and the level tree's content first, then the lands through clear(true),
// which frees every stored geometry. The single-value settings, such as the compress level and the
// default area ratio range, are not touched and carry over to the next run.
void LandUseProcessor::reset()
{
    if (m_levelTree)
        m_levelTree->reset();
    m_semanticProximityMap.clear();
    m_semanticLevelCodes.clear();
    m_levelAreaEpsilons.clear();
    m_levelBigAreaEpsilons.clear();
    m_areaRatioRanges.clear();
    m_unMergeAttributes.clear();
    m_naturalAttributes.clear();
    m_firstLevelMergeAttributes.clear();
    m_firstMergeNeighborAttributes.clear();
    m_unMergeInitialized = false;
    clear(true);
}

// Empties the land data and keeps the class settings. After getMergeResult the caller holds the
// pointers of the lands that are keys of m_mergedIDsMap, so clear(false) spares just those: with
// lands 0, 1, 2 and keys 0 and 2, only land 1 is freed. When m_mergedIDsMap is empty, all
// geometries are freed whatever the flag says.
void LandUseProcessor::clear(bool destroyGeometries)
{
    // The index holds the geometries' pointers: it goes first.
    if (m_geometryIndex)
        m_geometryIndex->clear();
    for (auto& land : m_featureGeoMap) {
        // Without the flag the caller has taken the live lands' geometries
        // (getMergeResult); the lands merged away are nobody else's.
        if (destroyGeometries || m_mergedIDsMap.count(land.first) == 0)
            GeometryFactory::destoryGeometry(land.second);
        land.second = nullptr;
    }
    m_featureGeoMap.clear();
    m_featureIDMap.clear();
    // The code strings handed out by getMergeResult point into this map, so they end here even
    // when the geometries are kept.
    m_featureAttributeMap.clear();
    m_featureAreaMap.clear();
    m_fidNeighborMap.clear();
    // Must stay after the loop above, which reads these keys to decide what to free.
    m_mergedIDsMap.clear();
    m_errorCodeIDs.clear();
    m_onlyMergedIDs.clear();
    m_splitAreaMap.clear();
    m_splitDeltaAreaMap.clear();
    m_splitNeighbourMap.clear();
    m_ratioTable.clear();
    m_splitAdjustCalls = 0;
    if (m_aggregator)
        m_aggregator->reset();
    m_diagnostics.clear();
}

// Returns false when the tree cannot be read, with the new path already set. Proximities are added
// to those already held: emplace keeps the first value of a pair, so a second file does not
// override the first.
bool LandUseProcessor::setTreeFilePath(const char* path, bool readProximity)
{
    if (!m_levelTree)
        m_levelTree.reset(LevelTreeProcessor::create());
    m_levelTree->setTreeFilePath(path);
    if (!m_levelTree->readFromXMLFile(readProximity))
        return false;
    if (readProximity) {
        const char* codeA = nullptr;
        const char* codeB = nullptr;
        double value = 0;
        for (std::uint64_t i = 0; i < m_levelTree->getProximityValueMapSize(); ++i) {
            if (!m_levelTree->getProximityValue(i, codeA, codeB, value))
                continue;
            // The key is ordered, so (A, B) and (B, A) are separate entries. The codes are copied
            // into strings, which frees the map from the tree's own buffers.
            m_semanticProximityMap.emplace(std::make_pair(std::string(codeA), std::string(codeB)), value);
            // Only the first code of the pair is looked at; a level 2 code that occurs just as the
            // second one is not collected.
            if (m_levelTree->getLevel(codeA) == 2)
                m_semanticLevelCodes.insert(codeA);
        }
    }
    return true;
}

// Levels from 0 to depth - 1 are accepted, and anything else turns into 0: with a depth of 4,
// level 3 stays, while 4 and -1 become 0. The depth is read at the time of the call, so the tree
// has to be loaded first.
void LandUseProcessor::setCompressLevel(int level)
{
    const std::uint64_t depth = m_levelTree ? m_levelTree->getTreeDepth() : 0;
    m_compressLevel = level >= 0 && static_cast<std::uint64_t>(level) < depth ? level : 0;
}

// Walks the subtree with an explicit stack and lists the class before its descendants. An unknown
// code gives an empty list, which addClassValue reports as a failure. A node without an id adds no
// code, but its children are still visited.
std::vector<std::string> LandUseProcessor::codeWithDescendants(const char* code) const
{
    std::vector<std::string> codes;
    const LevelTreeProcessor::LevelNode* node = m_levelTree ? m_levelTree->getNodeByDataID(code) : nullptr;
    if (node == nullptr)
        return codes;
    std::vector<const LevelTreeProcessor::LevelNode*> stack{node};
    while (!stack.empty()) {
        const LevelTreeProcessor::LevelNode* next = stack.back();
        stack.pop_back();
        const char* id = m_levelTree->getDataIDByNode(next);
        if (id != nullptr && *id != '\0')
            codes.emplace_back(id);
        // Pushed in reverse so that the first child is popped first: for children B and C, B and
        // its whole subtree are listed before C.
        for (auto child = next->children.rbegin(); child != next->children.rend(); ++child)
            stack.push_back(*child);
    }
    return codes;
}

// A code already in the set is skipped, because its descendants were inserted together with it or
// with its parent. A code the tree does not know adds nothing, so the tree must be loaded before
// classes are added.
void LandUseProcessor::addClassWithDescendants(CodeSet& codes, const char* code)
{
    if (code == nullptr || *code == '\0' || codes.count(code) != 0)
        return;
    for (std::string& member : codeWithDescendants(code))
        codes.insert(std::move(member));
}

void LandUseProcessor::addUnMergeAttribute(const char* code)
{
    addClassWithDescendants(m_unMergeAttributes, code);
}

void LandUseProcessor::addNaturalAttribute(const char* code)
{
    addClassWithDescendants(m_naturalAttributes, code);
}

// The code is stored as given, without descendants: mergeSameFirstClass compares it with the
// result of firstLevelClass, so it has to be in that form.
void LandUseProcessor::addFirstLevelMergeAttribute(const char* code)
{
    if (code != nullptr && *code != '\0')
        m_firstLevelMergeAttributes.insert(code);
}

// Gives the value to the class and its descendants, but emplace leaves codes alone that already
// have one. Special values therefore go in before general ones: a child set to 5 keeps it when its
// parent is later set to 10, whereas in the opposite order the child already holds 10 and the 5 is
// ignored. The result is true in both cases.
bool LandUseProcessor::addClassValue(std::map<std::string, double>& values, const char* code, double value)
{
    if (code == nullptr || *code == '\0')
        return false;
    const std::vector<std::string> codes = codeWithDescendants(code);
    if (codes.empty())
        return false;
    for (const std::string& member : codes)
        values.emplace(member, value);
    return true;
}

bool LandUseProcessor::addLevelAreaEpsilons(const char* code, double value)
{
    return addClassValue(m_levelAreaEpsilons, code, value);
}

bool LandUseProcessor::addLevelBigAreaEpsilons(const char* code, double value)
{
    return addClassValue(m_levelBigAreaEpsilons, code, value);
}

// The first value for an ordered pair wins, including one read from the tree file. A single entry
// is enough to make merge() choose the semantic pass for small lands.
void LandUseProcessor::addSemanticProximity(const char* codeA, const char* codeB, double value)
{
    if (codeA != nullptr && *codeA != '\0' && codeB != nullptr && *codeB != '\0')
        m_semanticProximityMap.emplace(std::make_pair(std::string(codeA), std::string(codeB)), value);
}

// The neighbour codes are stored as one set per class, and a second call for the same class does
// not extend it. An empty set is not stored. mergeFirstNeighborLand looks up the key by
// first-level class but compares the neighbours by their full code.
void LandUseProcessor::addFirstMergeNeighborAttribute(const Algorithm::AlgorithmVectorT<const char*>& codes,
                                                      const char* code)
{
    CodeSet neighbours;
    for (const char* neighbour : codes)
        if (neighbour != nullptr && *neighbour != '\0')
            neighbours.insert(neighbour);
    if (code != nullptr && *code != '\0' && !neighbours.empty())
        m_firstMergeNeighborAttributes.emplace(code, std::move(neighbours));
}

void LandUseProcessor::addAreaRatioRange(const char* code, double value)
{
    if (code != nullptr && *code != '\0')
        m_areaRatioRanges.emplace(code, value);
}

// Makes one land of each polygon, so a feature with three polygons becomes three lands with the
// same layer and feature id. The return value is the number of lands held so far, not the number
// added, and 0 when the input has no polygon.
std::uint64_t LandUseProcessor::addLandInfo(const Geometry* geometry, int layerId, int fid, const char* code,
                                            bool onlyMerged)
{
    if (geometry == nullptr)
        return 0;
    Geometries::GeoVectorT<const Geometry*> polygons;
    Algorithm::GeometryUtil::getPureGeometry(geometry, Geometries::GeometryType_Polygon, polygons);
    if (polygons.empty())
        return 0;
    for (const Geometry* polygon : polygons) {
        if (polygon == nullptr)
            continue;
        // The map's size is the next id. This works only while entries are never erased one by
        // one; otherwise an id in use could be given out again.
        const LandId land = m_featureGeoMap.size();
        // The processor owns the clone and clear() frees it; the caller's geometry is left alone.
        m_featureGeoMap[land] = polygon->clone();
        m_featureIDMap[land] = std::make_pair(layerId, fid);
        m_featureAttributeMap[land] = code != nullptr ? code : "";
        if (onlyMerged)
            m_onlyMergedIDs.insert(land);
    }
    return m_featureGeoMap.size();
}

// Runs the passes chosen by the mode bits in a fixed order, each working on the lands the previous
// one left. The spatial data is built anew unless the run continues an earlier merge or only
// checks codes.
void LandUseProcessor::merge(std::uint64_t mode)
{
    if (m_featureGeoMap.empty())
        return;
    note("mode = " + std::to_string(static_cast<int>(mode)) + ".");
    initialUnMergeAttributes();
    if ((mode & (kContinueEarlierMerge | kCheckCodes)) == 0)
        buildSpatialInfo();
    // mergeFirstNeighborLand calls changeFeatureAttribute itself after its merge, because its
    // class lookups need the codes from before that step. Hence the else.
    if ((mode & kMergeFirstNeighbour) != 0)
        mergeFirstNeighborLand();
    else if ((mode & kCheckCodes) == 0)
        changeFeatureAttribute();

    if ((mode & kMergeSameClass) != 0)
        mergeBySameCompressLevelFeature();
    if ((mode & kMergeSmallLandSecond) != 0)
        mergeSmallLandSecond();
    if ((mode & kMergeSmallLand) != 0) {
        if (!m_semanticProximityMap.empty())
            mergeSmallLandToNeighborSemantic();
        else
            mergeSmallLandToNeighbor();
        mergeSmallLandSecond();
    }
    if ((mode & kMergeSmallLandSplit) != 0) {
        mergeSmallLandToNeighborSplit();
        mergeBySameCompressLevelFeature();
    }
    // A continued run ends here, so the code check and the split balance are skipped even if their
    // bits are set.
    if ((mode & kContinueEarlierMerge) != 0)
        return;

    if ((mode & kCheckCodes) != 0) {
        // A level of -1 marks a code as an error. The check takes precedence over the split
        // balance when both bits are set.
        for (const auto& land : m_featureGeoMap)
            if (m_levelTree->getLevel(m_featureAttributeMap.at(land.first).c_str()) == -1)
                m_errorCodeIDs.push_back(land.first);
    } else if ((mode & kSplitBalance) != 0) {
        mergeSplitWholeBalance();
    }
}

// Appends one entry per remaining land to four parallel lists. The geometries are not cloned: a
// caller that keeps them must call clear(false) before the processor is reset or destroyed, as
// both free whatever is still stored.
void LandUseProcessor::getMergeResult(GeometryList& geometries, Algorithm::AlgorithmVectorT<int>& layerIds,
                                      Algorithm::AlgorithmVectorT<int>& fids,
                                      Algorithm::AlgorithmVectorT<const char*>& codes)
{
    for (const auto& group : m_mergedIDsMap) {
        const LandId land = group.first;
        const std::pair<int, int>& ids = m_featureIDMap.at(land);
        geometries.push_back(m_featureGeoMap.at(land));
        layerIds.push_back(ids.first);
        fids.push_back(ids.second);
        codes.push_back(m_featureAttributeMap.at(land).c_str());
    }
}

// Follows the same map as getMergeResult, so entry i here belongs to entry i there. Member ids are
// given per land, so a feature with several polygons in one group is listed several times.
void LandUseProcessor::getMergedNeighborResult(
    Algorithm::AlgorithmVectorT<int>& layerIds, Algorithm::AlgorithmVectorT<int>& fids,
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>>& memberLayerIds,
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>>& memberFids) const
{
    for (const auto& group : m_mergedIDsMap) {
        const std::pair<int, int>& ids = m_featureIDMap.at(group.first);
        layerIds.push_back(ids.first);
        fids.push_back(ids.second);
        Algorithm::AlgorithmVectorT<int> groupLayers;
        Algorithm::AlgorithmVectorT<int> groupFids;
        for (LandId member : group.second) {
            const std::pair<int, int>& memberIds = m_featureIDMap.at(member);
            groupLayers.push_back(memberIds.first);
            groupFids.push_back(memberIds.second);
        }
        memberLayerIds.push_back(std::move(groupLayers));
        memberFids.push_back(std::move(groupFids));
    }
}

void LandUseProcessor::getErrorCodeResult(Algorithm::AlgorithmVectorT<int>& layerIds,
                                          Algorithm::AlgorithmVectorT<int>& fids) const
{
    for (LandId land : m_errorCodeIDs) {
        const std::pair<int, int>& ids = m_featureIDMap.at(land);
        layerIds.push_back(ids.first);
        fids.push_back(ids.second);
    }
}

// Created on first use, but the tolerances are passed on at every call so that later changes to
// the settings take effect. Fetch it through this method each time instead of keeping the
// reference.
CartoKernel::GeometryUtilBufferNormalize& LandUseProcessor::bufferNormalizer()
{
    if (!m_bufferNormalizer)
        m_bufferNormalizer.reset(CartoKernel::GeometryUtilBufferNormalize::create());
    m_bufferNormalizer->setFuzzyTolerance(m_fuzzyTolerance);
    m_bufferNormalizer->setIntersectionEpsilon(m_intersectionEpsilon);
    m_bufferNormalizer->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    return *m_bufferNormalizer;
}

CartoKernel::AggregateGeos& LandUseProcessor::aggregator()
{
    if (!m_aggregator)
        m_aggregator.reset(CartoKernel::AggregateGeos::create());
    return *m_aggregator;
}


} // namespace RefineKernel
} // namespace Vel
