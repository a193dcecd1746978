// The level trees of the real data's class codes (the fixtures in
// refine/kernel/data/LandUse/): written back byte for byte, read back
// identical, and a level for every class code the data carries.

#include "LandUseTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#if VEL_TEST_HAVE_SHAPELIB
#include "support/ShapeLayerReader.h"
#endif

namespace {

using namespace Vel;
using LandUseTest::LevelTreePtr;
using LandUseTest::levelTreeFixture;
using LandUseTest::makeLevelTree;
using LandUseTest::readText;
using LandUseTest::ScratchFolder;
using RefineKernel::LevelTreeProcessor;

// Every node in document order: code, LevelID, name.
std::string levelTreeRealDump(const LevelTreeProcessor& processor)
{
    std::string out;
    // An explicit stack replaces recursion; the last element is the next node to write.
    std::vector<const LevelTreeProcessor::LevelNode*> stack{processor.getTree()->getRoot()};
    while (!stack.empty()) {
        const LevelTreeProcessor::LevelNode* node = stack.back();
        stack.pop_back();
        // A node may have no id; a null pointer must not be appended to a std::string, so it
        // becomes an empty field.
        const char* id = processor.getDataIDByNode(node);
        out += node->info + "|" + (id != nullptr ? id : "") + "|" + node->data + "\n";
        // Children are pushed last to first so that the first is popped first: for children a and
        // b, a and its whole subtree are written before b.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            stack.push_back(*child);
    }
    return out;
}

// Reads the fixture, writes it again (the same bytes) and reads that back
// (the same tree).
void levelTreeRealRoundTrip(const std::string& fixture, LevelTreeProcessor& processor)
{
    processor.setTreeFilePath(fixture.c_str());
    // A failed ASSERT leaves only this helper, and the calling test carries on with its own
    // checks.
    ASSERT_TRUE(processor.readFromXMLFile(false)) << processor.getErrorMessage();
    // The folder and the written file are removed when this goes out of scope, so the reading back
    // has to happen within this function.
    ScratchFolder folder;
    const std::string written = folder.file("written.xml");
    ASSERT_TRUE(processor.writeToXMLFile(written.c_str())) << processor.getErrorMessage();
    // Both files are read in binary mode, so differences in line endings or white space count too.
    EXPECT_EQ(readText(written), readText(fixture));
    LevelTreePtr again = makeLevelTree();
    again->setTreeFilePath(written.c_str());
    ASSERT_TRUE(again->readFromXMLFile(false)) << again->getErrorMessage();
    EXPECT_EQ(levelTreeRealDump(*again), levelTreeRealDump(processor));
    // The dump carries no nesting, so two trees with the same node order but different depths
    // would give equal text; the depth is compared separately.
    EXPECT_EQ(again->getTreeDepth(), processor.getTreeDepth());
}

TEST(LevelTreeProcessorRealDataTest, CadastreParcelClasses)
{
    LevelTreePtr processor = makeLevelTree();
    levelTreeRealRoundTrip(levelTreeFixture("cadastre-cz-parcely.xml"), *processor);
    EXPECT_EQ(processor->getTreeDepth(), 2u);
    // Levels count from 1 below the root: these four codes sit at level 2, under the class with
    // code 1.
    for (const char* code : {"2", "5", "6", "7"}) {
        EXPECT_EQ(processor->getLevel(code), 2) << code;
        EXPECT_STREQ(processor->getDataIDByNode(processor->getNodeByDataID(code)->parent), "1") << code;
    }
    for (const char* code : {"1", "10", "11", "13", "14"})
        EXPECT_EQ(processor->getLevel(code), 1) << code;
    EXPECT_EQ(processor->getNodeByDataID("13")->data, "Zastavěná plocha a nádvoří");

#if VEL_TEST_HAVE_SHAPELIB
    KernelTest::ShapeLayerReader parcels(KernelTest::sharedDataFolder("cadastre-cz"), "parcely");
    ASSERT_TRUE(parcels.isOpen());
    // The exact count ties the test to this data set; other data needs new numbers here and for
    // the distinct codes below.
    ASSERT_EQ(parcels.count(), 644);
    std::map<std::string, int> codes;
    for (int i = 0; i < parcels.count(); ++i) {
        const std::string code = std::to_string(std::lround(parcels.number(i, "DruhPozemk")));
        ++codes[code];
        EXPECT_GT(processor->getLevel(code.c_str()), 0) << "parcel " << i << " code " << code;
    }
    // Nine codes are checked by name above, so at least one of them occurs on no parcel.
    EXPECT_EQ(codes.size(), 8u);
#endif
}

TEST(LevelTreeProcessorRealDataTest, LiechtensteinLanduseClasses)
{
    LevelTreePtr processor = makeLevelTree();
    levelTreeRealRoundTrip(levelTreeFixture("liechtenstein-landuse.xml"), *processor);
    EXPECT_EQ(processor->getTreeDepth(), 3u);
    EXPECT_EQ(processor->getLevel("reservoir"), 3);
    EXPECT_EQ(processor->getNodeByDataID("allotments")->data, "Familiengärten");

#if VEL_TEST_HAVE_SHAPELIB
    KernelTest::ShapeLayerReader landuse(KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    ASSERT_TRUE(landuse.isOpen());
    ASSERT_EQ(landuse.count(), 180);
    // The first-level class of every code: built-up, agricultural or natural.
    const char* const firstLevel[] = {"built_up", "agricultural", "natural"};
    std::set<std::string> codes;
    // Counts polygons with a code, while the set counts distinct codes: 143 of the 180 polygons
    // are coded and 37 are skipped.
    int coded = 0;
    for (int i = 0; i < landuse.count(); ++i) {
        const std::string code = landuse.text(i, "landuse");
        if (code.empty())
            continue; // a `natural` polygon without a land-use code
        ++coded;
        codes.insert(code);
        // Level 1 holds only the broad classes, so a code found on a polygon must lie at least one
        // level deeper.
        EXPECT_GE(processor->getLevel(code.c_str()), 2) << code;
        // The path holds one child index per level, counted from 0; a first element of 1 stands
        // for the agricultural branch.
        const Algorithm::AlgorithmVectorT<int> path = processor->translateLevelInfoString(code.c_str());
        ASSERT_FALSE(path.empty()) << code;
        // Guards the lookup in firstLevel, which has three entries; ASSERT stops the test before
        // an index past its end is used.
        ASSERT_LT(path[0], 3) << code;
        Algorithm::AlgorithmVectorT<int> top;
        // A path cut to its first element leads to the first-level ancestor of the code.
        top.push_back(path[0]);
        EXPECT_STREQ(processor->getDataIDByNode(processor->getNodeByLevelInfo(top)), firstLevel[path[0]]) << code;
        // The full path must lead back to the very node the code finds, so this compares pointers
        // and not contents.
        EXPECT_EQ(processor->getNodeByLevelInfo(path), processor->getNodeByDataID(code.c_str())) << code;
    }
    EXPECT_EQ(coded, 143);
    EXPECT_EQ(codes.size(), 17u);
#endif
}

} // namespace
