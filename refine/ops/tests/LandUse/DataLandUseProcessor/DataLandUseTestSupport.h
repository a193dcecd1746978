/*
 * Lets a test run the land-use merge one phase at a time and look at the operator's state in
 * between. The fixture writes the tree file, makes the layers and configures an operator; the
 * probe then loads the features, forwards to single phases and hands out the maps those phases
 * change. Settings come first, then the load, then the phases, because each step works on what the
 * one before left in the operator. The operator's run state has to be dropped while the stores
 * behind its features are still open, so both the fixture and its per-case helper reset it
 * themselves.
 */
#pragma once

// What the land-use merge tests share: a probe into the operator's private
// steps, the level tree A > AB > (ABC, ABD), A > AE, F and G written as a
// tree file, and square mosaics as polygon layers (LANDCODE, MERGEID and
// SRSID text fields) with a result layer made after them.

#include "../../RefineOpsTestSupport.h"

#include <RefineOps/Frame/DataOperatorFrame.h>
#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <StoreCore/LastError.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace RefineOps {

// Keeps no state of its own: each call goes to the operator it was built on, so two probes on one
// operator see the same run. Steps that answer through a reference parameter are wrapped to return
// a value, which lets a test compare the result in one expression.
class DataLandUseProcessorProbe {
public:
    typedef DataLandUseProcessor::FidSet FidSet;
    typedef DataLandUseProcessor::RequestMap RequestMap;

    explicit DataLandUseProcessorProbe(DataLandUseProcessor& op) : m_op(op) {}

    // Reads every source feature and builds the neighbour graph, as a run
    // does before its phases.
    void load(unsigned char mode = 0)
    {
        // Needs the source layer to be set already, since the query below goes straight through
        // m_srsLayer. The neighbour graph comes last because it is built over the features that
        // initialize has read.
        m_op.initialUnMergeAttributes();
        StoreCore::StoreCoreVectorT<int> fids =
            m_op.m_srsLayer->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        m_op.initialize(fids, mode);
        m_op.initializeNeighborInfo();
    }
    // The operator rewrites the code in place; taking it by value here means the caller's string
    // stays as it was and the changed copy is returned.
    std::string compressed(std::string code, int level)
    {
        m_op.getCompressedAttribute(code, level);
        return code;
    }
    std::string semantic(std::string code)
    {
        m_op.getSemanticAttribute(code);
        return code;
    }
    void initialUnMergeAttributes() { m_op.initialUnMergeAttributes(); }
    std::vector<std::size_t> sameLevel(const std::string& code, const std::vector<std::string>& candidates, int level)
    {
        return m_op.getSameLevelIDsString(code, candidates, level);
    }
    double standardEpsilon(const std::string& code) const { return m_op.getStandardAreaEpsilon(code); }
    // The area is passed on by reference, so a value the operator stores there reaches the test
    // beside the returned proximity.
    double proximity(const std::string& first, const std::string& semantic, int fid, double& area)
    {
        return m_op.cacSemanticProximity(first, semantic, fid, area);
    }
    bool isSmallLand(int fid) const { return m_op.isSmallLand(fid); }
    static void groupOverlappingSets(const RequestMap& map, std::vector<FidSet>& groups)
    {
        DataLandUseProcessor::groupOverlappingSets(map, groups);
    }
    static std::vector<Geometries::Point*> collectVertices(Geometries::Geometry* g)
    {
        return DataLandUseProcessor::collectVertices(g);
    }
    // The two arguments play different parts: the feature's vertices fill the index, and the
    // candidate's vertices are then looked up in it.
    static bool sharesTwoVertices(Geometries::Geometry* candidate, Geometries::Geometry* feature)
    {
        DataLandUseProcessor::VertexIndex index;
        RefineKernel::LandUseGeometry::buildPointIndex(collectVertices(feature), index);
        return DataLandUseProcessor::sharesTwoVertices(collectVertices(candidate), index);
    }
    // Taken by value, so the test's own map stays unchanged whatever the operator does with the
    // one it gets.
    void updateFIDNeighborMap(RequestMap merges) { m_op.updateFIDNeighborMap(merges); }
    FidSet mergeLand(const RequestMap& requests, const DataLandUseProcessor::CodeSet& preferred = {})
    {
        return m_op.mergeLand(requests, preferred);
    }
    void mergeFirstNeighborLand() { m_op.mergeFirstNeighborLand(); }
    void mergeBySameCompressLevelFeature() { m_op.mergeBySameCompressLevelFeature(); }
    void mergeSameLevel() { m_op.mergeSameLevel(); }
    void mergeSameCompressLevel(int level) { m_op.mergeSameCompressLevel(level); }
    bool outPut() { return m_op.outPut(false); }
    FidSet difFirstClass(int fid, const FidSet& neighbours) { return m_op.calcDifFirstClassNeighbor(fid, neighbours); }
    std::vector<std::pair<int, double>> neighbourAreas(const FidSet& neighbours, int fid)
    {
        std::vector<std::pair<int, double>> candidates;
        m_op.cacSmallLandNeighborArea(neighbours, candidates, fid);
        return candidates;
    }
    void mergeSmallLandToNeighbor() { m_op.mergeSmallLandToNeighbor(); }
    FidSet mergeIslandLand(const FidSet& fids) { return m_op.mergeIslandLand(fids); }
    FidSet mergeComNodeIslandLand(const FidSet& fids) { return m_op.mergeComNodeIslandLand(fids); }
    void mergeSmallLandToSemanticNeighbor() { m_op.mergeSmallLandToSemanticNeighbor(); }
    void mergeSmallLandToNeighborSplit() { m_op.mergeSmallLandToNeighborSplit(); }
    FidSet mergeSmallLand() { return m_op.mergeSmallLand(); }
    void mergeSplitLand(int fid) { m_op.mergeSplitLand(fid); }
    void buildLocalTopo(int fid, const std::map<int, Geometries::Geometry*>& neighbours,
                        std::map<int, Geometries::Geometry*>& result)
    {
        m_op.buildLocalTopo(fid, neighbours, result);
    }
    const std::vector<std::string>& diagnostics() const { return m_op.getDiagnostics(); }

    // These accessors return references to the operator's own members, not copies. A reference
    // kept across a phase shows the state after it, so a test that compares before and after has
    // to copy first.
    const DataLandUseProcessor::CodeSet& unMerge() const { return m_op.m_unMergeAttributes; }
    const DataLandUseProcessor::CodeSet& firstLevelMerge() const { return m_op.m_firstLevelMergeAttributes; }
    const std::map<std::string, double>& epsilons() const { return m_op.m_levelAreaEpsilons; }
    const std::map<std::pair<std::string, std::string>, double>& proximities() const
    {
        return m_op.m_semanticProximities;
    }
    const DataLandUseProcessor::CodeSet& proximityLevel2Codes() const { return m_op.m_proximityLevel2Codes; }
    // Not const, unlike the settings above: a test may alter the run state between the load and a
    // phase to set up a situation that the layers alone would not give.
    std::map<int, FidSet>& neighbours() { return m_op.m_neighborsByFID; }
    std::map<int, FidSet>& mergedIDs() { return m_op.m_mergedIDsByFID; }
    std::map<int, double>& areas() { return m_op.m_areaByFID; }
    std::map<int, std::string>& codes() { return m_op.m_codeByFID; }
    // Writes the field directly, so no setter gets the chance to refuse or adjust the level.
    void setCompressLevelUnchecked(int level) { m_op.m_compressLevel = level; }
    std::map<int, StoreCore::Feature*>& features() { return m_op.m_featureByFID; }

private:
    // A reference, so the operator must outlive the probe.
    DataLandUseProcessor& m_op;
};

} // namespace RefineOps
} // namespace Vel

namespace DataLandUseTest {

using namespace Vel;
using RefineOps::DataLandUseProcessor;
using RefineOps::DataLandUseProcessorProbe;
typedef DataLandUseProcessor::FidSet FidSet;

// Depth 3: A > AB > (ABC, ABD), A > AE, F, G; AB stands first in a
// proximity pair, A in another.
inline const char* treeXml()
{
    // Each code repeats its parent's letters, as in A, AB, ABC. The proximity pairs mix depths:
    // second-level AB with F at 0.5, first-level A with G at 0.25. X is left out of the tree, so a
    // test can use it as an unknown code.
    return "<BranchTrees><BranchTree treeID=\"1\" treeName=\"test\">"
           "<Level LevelID=\"A\"><Level LevelID=\"AB\"><Level LevelID=\"ABC\"/><Level LevelID=\"ABD\"/></Level>"
           "<Level LevelID=\"AE\"/></Level><Level LevelID=\"F\"/><Level LevelID=\"G\"/></BranchTree>"
           "<ProximityTree><Level LevelID=\"AB\"><Level LevelID=\"F\" LevelProximity=\"0.5\"/></Level>"
           "<Level LevelID=\"A\"><Level LevelID=\"G\" LevelProximity=\"0.25\"/></Level></ProximityTree>"
           "</BranchTrees>";
}

// The axis-aligned square of the side at (x, y), counter-clockwise from
// its lower left corner.
inline std::string square(double x, double y, double side = 1)
{
    auto p = [](double a, double b) { return RefineOps::numberText(a) + " " + RefineOps::numberText(b); };
    // The first corner is repeated because a WKT ring has to be closed: square(0, 0) runs (0,0),
    // (1,0), (1,1), (0,1), (0,0).
    return "POLYGON((" + p(x, y) + ", " + p(x + side, y) + ", " + p(x + side, y + side) + ", " + p(x, y + side)
           + ", " + p(x, y) + "))";
}

// The axis-aligned box from (x0, y0) to (x1, y1), counter-clockwise.
inline std::string box(double x0, double y0, double x1, double y1)
{
    auto p = [](double a, double b) { return RefineOps::numberText(a) + " " + RefineOps::numberText(b); };
    // The arguments are two corners, not a corner and a size: box(1, 0, 4, 1) is 3 wide and has
    // area 3. The ring is counter-clockwise only while x0 < x1 and y0 < y1.
    return "POLYGON((" + p(x0, y0) + ", " + p(x1, y0) + ", " + p(x1, y1) + ", " + p(x0, y1) + ", " + p(x0, y0) + "))";
}

// A written feature: its LANDCODE, MERGEID and SRSID texts.
struct WrittenLand {
    // This and the next two texts are empty if the layer lacks the field or the feature has no
    // text in it.
    std::string code;
    std::string merged;
    std::string source;
    std::string wkt;
};

// Offers two ways to work: layers() prepares the member operator with a source and a result layer,
// while runOn() builds a new operator and source layer for each case and leaves m_op alone.
class LandUseFolderTest : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    LandUseFolderTest() : RefineOpsFolderTest("landuse-op") {}

    void SetUp() override
    {
        // The base goes first because the tree path below is built from m_folder.
        RefineOpsFolderTest::SetUp();
        m_tree = m_folder + "/tree.xml";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before an operator reads it.
        std::ofstream(m_tree) << treeXml();
    }

    // The run state goes before the stores its features were read from.
    void TearDown() override
    {
        m_op.reset();
        RefineOpsFolderTest::TearDown();
    }

    // The source layer of the rows (WKT, code), FIDs from 0, and an empty
    // result layer after it; both are handed to the operator with the tree.
    void layers(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::vector<TextRow> text;
        for (const auto& row : rows)
            text.push_back({row.first, {row.second}});
        // Three fields are declared but each row brings one text, so only LANDCODE is filled;
        // MERGEID and SRSID start without a value.
        m_source = textLayer("lands", Geometries::GeometryType_Polygon, {"LANDCODE", "MERGEID", "SRSID"}, text);
        // A failed ASSERT leaves only this function, not the test that called it; it also requires
        // the function to return void.
        ASSERT_NE(m_source, nullptr);
        m_result = emptyLike(m_source, m_data + "/merged.shp");
        ASSERT_NE(m_result, nullptr);
        configure(m_op);
    }

    // Hands over m_result as it stands, which is null until layers() has run.
    void configure(DataLandUseProcessor& op)
    {
        op.setSrsLayer(m_source);
        op.setResLayer(m_result);
        ASSERT_TRUE(op.setTreeFilePath(m_tree.c_str(), true)) << StoreCore::LastError::text();
        op.setPropertyFieldName("LANDCODE");
        op.setMergeIDInfoFieldName("MERGEID");
        op.setSrsIDInfoFieldName("SRSID");
    }

    // A fresh operator over a fresh source layer of the rows (WKT, code),
    // configured by the case, loaded as a run does before its phases.
    void runOn(const std::vector<std::pair<std::string, std::string>>& rows,
               const std::function<void(DataLandUseProcessor&)>& settings,
               const std::function<void(DataLandUseProcessorProbe&, DataLandUseProcessor&)>& check)
    {
        std::vector<TextRow> text;
        for (const auto& row : rows)
            text.push_back({row.first, {row.second}});
        // The counter gives each call its own layer name (case0, case1, ...), so a test can loop
        // over its cases within one folder.
        m_source = textLayer("case" + std::to_string(m_cases++), Geometries::GeometryType_Polygon,
                             {"LANDCODE", "MERGEID", "SRSID"}, text);
        ASSERT_NE(m_source, nullptr);
        DataLandUseProcessor op;
        configure(op);
        // The case's settings follow the common ones, so they can override them, and precede the
        // load, so the loading steps already see them.
        settings(op);
        DataLandUseProcessorProbe probe(op);
        probe.load();
        check(probe, op);
        // Done here rather than left to the destructor, while the source store is still open. An
        // ASSERT that fails inside a case's lambda ends just that lambda, so this line is still
        // reached.
        op.reset();
    }

    // Reads the result layer back in the store's reading order. Needs layers() to have run.
    // Everything is copied into strings before the feature is destroyed, so the returned lands do
    // not depend on the store.
    std::vector<WrittenLand> written()
    {
        std::vector<WrittenLand> lands;
        StoreCore::FeatureSchema* schema = m_result->GetFeatureSchema();
        const int fields[3] = {schema->GetFieldIndex("LANDCODE"), schema->GetFieldIndex("MERGEID"),
                               schema->GetFieldIndex("SRSID")};
        // The reading position belongs to the store: it is rewound here to start at the first
        // feature, and again after the loop for the next reader.
        m_result->ResetReading();
        while (StoreCore::Feature* feature = m_result->GetNextFeature()) {
            std::string texts[3];
            for (int i = 0; i < 3; ++i)
                if (fields[i] >= 0 && feature->Attributemap().find(fields[i])) {
                    // A null text must not reach std::string, so it becomes an empty one.
                    const char* t = feature->Attributemap().at(fields[i]).toString();
                    texts[i] = t != nullptr ? t : "";
                }
            lands.push_back({texts[0], texts[1], texts[2], RefineOpsTestSupport::wktOf(feature->GetGeometry())});
            StoreCore::Feature::DestroyFeature(feature);
        }
        m_result->ResetReading();
        return lands;
    }

    std::string m_tree;
    int m_cases = 0;
    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_result = nullptr;
    DataLandUseProcessor m_op;
};

} // namespace DataLandUseTest
