/*
 * Forwards test calls to the private members of one land-use processor, so that a single merge
 * pass can be run and its effect read straight from the processor's maps. The usual path is to
 * load a level tree, add lands, build the spatial info, run a pass and then look at the live
 * lands, areas and neighbours. Nothing is cached here: accessors return references to the
 * processor's own state, and a write through a non-const one changes what the next pass works on.
 * The helpers at the end supply owning pointers, simple polygons and a tree text for that set-up.
 */
#pragma once

// Reaches the land-use processor's private set-up and bookkeeping for the
// tests, and builds the small geometries and level trees they use.

#include "LandUseTestSupport.h"

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include <CartoKernel/index/GeometryRTree.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

// Holds only a reference, so the processor must outlive the probe. A const method can still change
// the processor, because constness does not pass through the reference.
class LandUseProcessorProbe {
public:
    typedef LandUseProcessor::LandId LandId;
    typedef LandUseProcessor::LandSet LandSet;
    typedef LandUseProcessor::GroupMap GroupMap;

    explicit LandUseProcessorProbe(LandUseProcessor& processor) : m_p(processor) {}

    // The row fixtures call this after the last land has been added, and the passes and neighbour
    // checks then work on what it set up.
    bool buildSpatialInfo() { return m_p.buildSpatialInfo(); }
    void initializeNeighborInfo() { m_p.initializeNeighborInfo(); }
    LandUseProcessor::MergedGroup mergeGroup(const LandSet& group, const LandUseProcessor::CodeSet& classes,
                                             LandId keepId, bool keep)
    {
        return m_p.mergeGroup(group, classes, keepId, keep);
    }
    Geometries::Geometry* mergeGeometry(const LandUseProcessor::GeometryList& geometries, double distance)
    {
        return m_p.mergeGeometry(geometries, distance);
    }
    static void groupConnectedLands(const GroupMap& groups, std::vector<LandSet>& out)
    {
        LandUseProcessor::groupConnectedLands(groups, out);
    }
    void updateFIDNeighborMap(GroupMap& groups) { m_p.updateFIDNeighborMap(groups); }
    void updateMergedIDsMap(LandId land, const LandSet& group) { m_p.updateMergedIDsMap(land, group); }
    void updateFeatureGeos(const std::map<LandId, Geometries::Geometry*>& geometries)
    {
        m_p.updateFeatureGeos(geometries);
    }
    // The processor edits the code in place, so the parameter is taken by value and the edited
    // copy is returned; the caller's string stays as it was.
    std::string compressed(std::string code, int level)
    {
        m_p.getCompressedAttribute(code, level);
        return code;
    }
    double cacSemanticProximity(const std::string& firstLevel, const std::string& semantic, LandId neighbour,
                                double& area)
    {
        return m_p.cacSemanticProximity(firstLevel, semantic, neighbour, area);
    }
    // The processor takes its output list as the second argument; here a fresh list is filled and
    // returned instead.
    LandUseProcessor::CandidateList candidates(const LandSet& neighbours, LandId land, bool sameNature)
    {
        LandUseProcessor::CandidateList out;
        m_p.cacSmallLandNeighborArea(neighbours, out, land, sameNature);
        return out;
    }
    static std::size_t countCommonLevels(const Algorithm::AlgorithmVectorT<int>& a,
                                         const Algorithm::AlgorithmVectorT<int>& b)
    {
        return LandUseProcessor::countCommonLevels(a, b);
    }
    // Call it after the unmerge, natural and first-level classes have been added and before the
    // passes that use them, as the merge tests do.
    void initialUnMergeAttributes() { m_p.initialUnMergeAttributes(); }
    double standardAreaEpsilon(const std::string& code) const { return m_p.getStandardAreaEpsilon(code); }
    double bigAreaEpsilon(const std::string& code) const { return m_p.getBigAreaEpsilon(code); }
    bool isMergedFeature(LandId land) const { return m_p.isMergedFeature(land); }
    bool isOnlyMergedFeature(LandId land) const { return m_p.isOnlyMergedFeature(land); }

    // Returns the lands that survive, one for each merged group. Groups sharing a member are
    // joined first: lands 0, 1 and 2 with areas 1, 3 and 2 in groups {0, 1} and {1, 2} give {1},
    // with area 6. A group whose union fails is missing from the result.
    LandSet mergeLand(const GroupMap& groups, const LandUseProcessor::CodeSet& classes = {})
    {
        return m_p.mergeLand(groups, classes);
    }
    // A land in keep gives its id to the merged land even when it is not the largest: areas 5, 1
    // and 2 with keep {1, 2} leave land 1. A group without such a land falls back to its largest.
    LandSet mergeLand3(const GroupMap& groups, const LandUseProcessor::CodeSet& classes, const LandSet& keep)
    {
        return m_p.mergeLand3(groups, classes, keep);
    }
    // The results are positions in codes, not land ids. With n = 0 only the closest matches count,
    // otherwise those sharing at least n levels: "A1x" against A1, A1x, A1x gives {1, 2} for 0 and
    // {0, 1, 2} for 2.
    std::vector<std::uint64_t> sameLevelPositions(const std::string& code, const std::vector<std::string>& codes,
                                                  int n) const
    {
        return m_p.getSameLevelIDsString(code, codes, n);
    }
    // Read found before using the result: 0 comes back when there is no match, but 0 is also a
    // valid land id.
    LandId sameFirstClassNeighbour(LandId land, const LandSet& neighbours, bool& found, int n)
    {
        return m_p.calcSameFirstClassNeighbor(land, neighbours, found, n);
    }
    LandSet sameFirstClassNeighbours(LandId land, const LandSet& neighbours, int n)
    {
        // The stray starting entry would show up in the result if the call added to the set
        // instead of replacing its contents.
        LandSet out{12345};
        m_p.calcSameFirstClassNeighbor(out, land, neighbours, n);
        return out;
    }
    LandSet difFirstClassNeighbours(LandId land, const LandSet& neighbours)
    {
        return m_p.calcDifFirstClassNeighbor(land, neighbours);
    }
    // The codes are compressed by the end of this pass, so a test that reads them afterwards sees
    // "A" where "A1x" was added at compress level 1.
    void mergeFirstNeighborLand() { m_p.mergeFirstNeighborLand(); }
    // Run changeFeatureAttribute first, so that the codes compared are the compressed ones: at
    // level 1, A1x and A2 then count as the same class.
    void mergeBySameCompressLevelFeature() { m_p.mergeBySameCompressLevelFeature(); }
    void mergeSameLevel() { m_p.mergeSameLevel(); }
    void mergeSmallLandToSameClass() { m_p.mergeSmallLandToSameClass(); }
    void mergeSameFirstClass() { m_p.mergeSameFirstClass(); }
    void mergeSmallLandSecond() { m_p.mergeSmallLandSecond(); }
    void mergeSmallLandToNeighbor() { m_p.mergeSmallLandToNeighbor(); }
    // The big threshold does not cap the merged area. With a threshold of 20, a land of 10 takes
    // only-merged neighbours of 4 and 8 and ends at 22, while one of 9 is left out.
    void mergeSmallLandToBigNeighbor() { m_p.mergeSmallLandToBigNeighbor(); }
    void mergeSmallLandToBigSameClass() { m_p.mergeSmallLandToBigSameClass(); }
    void changeFeatureAttribute() { m_p.changeFeatureAttribute(); }
    void mergeSmallLandToNeighborSplit() { m_p.mergeSmallLandToNeighborSplit(); }
    void mergeSmallLandToNeighborSemantic() { m_p.mergeSmallLandToNeighborSemantic(); }
    void mergeSmallLandToSemanticNeighbor() { m_p.mergeSmallLandToSemanticNeighbor(); }
    LandSet mergeSmallLand() { return m_p.mergeSmallLand(); }
    LandSet mergeIslandLand(const LandSet& lands) { return m_p.mergeIslandLand(lands); }
    LandSet mergeComNodeIslandLand(const LandSet& lands) { return m_p.mergeComNodeIslandLand(lands); }
    void mergeSplitLand(LandId land) { m_p.mergeSplitLand(land); }
    void addUnMerged(const std::string& code) { m_p.m_unMergeAttributes.insert(code); }
    std::map<LandId, LandSet>& neighbourSets() { return m_p.m_fidNeighborMap; }
    bool mergeSplitWholeBalance() { return m_p.mergeSplitWholeBalance(); }
    char cacLocalSplitArea(LandId land, std::vector<double>& shares) { return m_p.cacLocalSplitArea(land, shares); }
    bool splitLand(LandId land) { return m_p.splitLand(land); }
    bool mergeSplitAdjust(double splitTotal, const LandSet& weighted,
                          const LandUseProcessor::ClassAreaMap& splitAreas,
                          const LandUseProcessor::ClassAreaMap& wholeAreas, LandSet& exhausted)
    {
        return m_p.mergeSplitAdjust(splitTotal, weighted, splitAreas, wholeAreas, exhausted);
    }
    std::uint64_t adjustSplitShares(double splitTotal, const LandSet& weighted,
                                    const LandUseProcessor::ClassAreaMap& splitAreas,
                                    const LandUseProcessor::ClassAreaMap& wholeAreas)
    {
        return m_p.adjustSplitShares(splitTotal, weighted, splitAreas, wholeAreas);
    }
    void cacSmallArea(const LandSet& lands, LandUseProcessor::ClassAreaMap& areas) { m_p.cacSmallArea(lands, areas); }
    // The call also fills a map of ratios, which is dropped here; only the codes it reports are
    // returned.
    LandUseProcessor::CodeSet outOfRange(const LandUseProcessor::ClassAreaMap& splitAreas,
                                         const LandUseProcessor::ClassAreaMap& gains,
                                         const LandUseProcessor::ClassAreaMap& wholeAreas)
    {
        std::map<std::string, double> ratios;
        LandUseProcessor::CodeSet out;
        m_p.cacAreaRatioOutRange(splitAreas, gains, wholeAreas, ratios, out);
        return out;
    }
    // This and the next two accessors hand out the split maps themselves, so a test can plant
    // values before a step as well as read them after it.
    std::map<LandId, std::vector<double>>& splitAreas() { return m_p.m_splitAreaMap; }
    std::map<LandId, std::vector<std::pair<LandId, double>>>& splitDeltas() { return m_p.m_splitDeltaAreaMap; }
    std::map<LandId, std::vector<LandId>>& splitNeighbours() { return m_p.m_splitNeighbourMap; }
    const std::vector<std::string>& ratioTable() const { return m_p.m_ratioTable; }
    std::uint64_t splitAdjustCalls() const { return m_p.m_splitAdjustCalls; }
    // A second value for the same code replaces the first.
    void addRatioRange(const std::string& code, double value) { m_p.m_areaRatioRanges[code] = value; }
    LandSet& onlyMerged() { return m_p.m_onlyMergedIDs; }

    // The entries of the geometry index; 0 before the set-up.
    std::size_t indexedCount() const
    {
        // The list stays empty when there is no index yet, so both cases end in the same size.
        LandUseProcessor::GeometryList all;
        if (m_p.m_geometryIndex)
            m_p.m_geometryIndex->search(all);
        return all.size();
    }
    const std::map<LandId, LandSet>& neighbours() const { return m_p.m_fidNeighborMap; }
    // To compare with an earlier state, copy the map into a variable; a reference would follow the
    // later merges.
    std::map<LandId, LandSet>& neighbours() { return m_p.m_fidNeighborMap; }
    // Keyed by live land, with the set of lands it stands for, itself included. An untouched land
    // 3 maps to {3}; after 0 and 2 merge into 1, key 1 holds {0, 1, 2} and keys 0 and 2 are gone.
    // The size is thus the number of live lands.
    std::map<LandId, LandSet>& mergedIds() { return m_p.m_mergedIDsMap; }
    std::map<LandId, double>& areas() { return m_p.m_featureAreaMap; }
    // The pointers can be compared before and after a merge to check that a land kept its geometry
    // object.
    const std::map<LandId, Geometries::Geometry*>& geometries() const { return m_p.m_featureGeoMap; }
    const std::map<LandId, std::pair<int, int>>& ids() const { return m_p.m_featureIDMap; }
    std::map<LandId, std::string>& codes() { return m_p.m_featureAttributeMap; }
    const LandUseProcessor::CodeSet& unMergeAttributes() const { return m_p.m_unMergeAttributes; }
    const LandUseProcessor::CodeSet& naturalAttributes() const { return m_p.m_naturalAttributes; }
    const LandUseProcessor::CodeSet& firstLevelMergeAttributes() const { return m_p.m_firstLevelMergeAttributes; }
    const LandUseProcessor::CodeSet& semanticLevelCodes() const { return m_p.m_semanticLevelCodes; }
    // The key is an ordered pair, so the two directions between a pair of classes are separate
    // entries.
    const std::map<std::pair<std::string, std::string>, double>& proximities() const
    {
        return m_p.m_semanticProximityMap;
    }
    const std::map<std::string, double>& levelAreaEpsilons() const { return m_p.m_levelAreaEpsilons; }
    const std::map<std::string, double>& levelBigAreaEpsilons() const { return m_p.m_levelBigAreaEpsilons; }

private:
    LandUseProcessor& m_p;
};

} // namespace RefineKernel

namespace LandUseTest {

// A processor made by create must go back through destroy, not through a plain delete. unique_ptr
// skips the call for a null pointer.
struct LandUseRelease {
    void operator()(RefineKernel::LandUseProcessor* processor) const
    {
        RefineKernel::LandUseProcessor::destroy(processor);
    }
};
typedef std::unique_ptr<RefineKernel::LandUseProcessor, LandUseRelease> LandUsePtr;
typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> GeometryPtr;

inline LandUsePtr makeLandUse()
{
    return LandUsePtr(RefineKernel::LandUseProcessor::create());
}

// List each corner once and at least one, since the first is read again to close the ring. The
// caller owns the returned polygon and normally wraps it in a GeometryPtr.
inline Geometries::Polygon* ringPolygon(std::initializer_list<std::pair<double, double>> corners)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& corner : corners)
        points.push_back(Geometries::Point(corner.first, corner.second));
    // The ring has to end where it starts, so four corners become five points.
    points.push_back(points[0]);
    return Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(points), true);
}

// (x, y) is the lower left corner, and the corners run counterclockwise for a positive width and
// height. Rectangles meet along an edge when one starts at the x where the other ends.
inline Geometries::Polygon* rectangle(double x, double y, double width, double height)
{
    return ringPolygon({{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}});
}

inline Geometries::Polygon* square(double x, double y, double size)
{
    return rectangle(x, y, size, size);
}

// A test tree, depth 3:
//   A (A1 (A1x), A2), B (B1), C
// with proximities A1 -> B 0.5, A1 -> C 0.25 and B -> A 0.75.
inline const char* smallLevelTreeText()
{
    // The nesting decides how close two codes are: A1x has the path A, A1, A1x, so it shares two
    // levels with A1, one with A2 and none with B. The merge tests use "Z" as an unknown code, so
    // it must stay out of this tree.
    return "<BranchTrees>\n"
           "  <BranchTree treeID=\"1\" treeName=\"test\">\n"
           "    <Level LevelID=\"A\" LevelName=\"a\">\n"
           "      <Level LevelID=\"A1\" LevelName=\"a1\">\n"
           "        <Level LevelID=\"A1x\" LevelName=\"a1x\"/>\n"
           "      </Level>\n"
           "      <Level LevelID=\"A2\" LevelName=\"a2\"/>\n"
           "    </Level>\n"
           "    <Level LevelID=\"B\" LevelName=\"b\">\n"
           "      <Level LevelID=\"B1\" LevelName=\"b1\"/>\n"
           "    </Level>\n"
           "    <Level LevelID=\"C\" LevelName=\"c\"/>\n"
           "  </BranchTree>\n"
           "  <ProximityTree>\n"
           "    <Level LevelID=\"A1\">\n"
           "      <Level LevelID=\"B\" LevelProximity=\"0.5\"/>\n"
           "      <Level LevelID=\"C\" LevelProximity=\"0.25\"/>\n"
           "    </Level>\n"
           "    <Level LevelID=\"B\">\n"
           "      <Level LevelID=\"A\" LevelProximity=\"0.75\"/>\n"
           "    </Level>\n"
           "  </ProximityTree>\n"
           "</BranchTrees>\n";
}

} // namespace LandUseTest
} // namespace Vel
