/*
 * Exercises a processor that reads a class tree and its proximity pairs from an XML file, answers
 * queries by LevelID or by position path, and writes the tree back. Text goes through
 * levelTreeReadText, which stores it in a scratch folder, sets the path on the processor and then
 * reads, since the read takes its file from the path set before. levelTreeDump and levelTreePairs
 * turn what the processor holds into text or a list that one comparison can check. Each test makes
 * its own processor and folder, so no state passes between tests, while several tests reuse one
 * processor on purpose to see what a second read, a reset or a failed call leaves behind.
 */
#include "LandUseTestSupport.h"

#include <IO/StringConvert.h>

#include <gtest/gtest.h>

#include <iconv.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace Vel;
using LandUseTest::LevelTreePtr;
using LandUseTest::makeLevelTree;
using LandUseTest::readText;
using LandUseTest::ScratchFolder;
using LandUseTest::writeText;
using RefineKernel::LevelTreeProcessor;
typedef LevelTreeProcessor::LevelNode LevelTreeNode;
// A path down from the root with one child index per level: {1, 2} is the third child of the
// second first-level class, and an empty path is the root itself.
typedef Algorithm::AlgorithmVectorT<int> LevelTreePositions;

// Compared as the whole message, so any change of wording or punctuation in the processor fails
// the test for an absent file.
const char* const kLevelTreeMissing = "文件不存在！";
const char* const kLevelTreeNotXml = "字符串不是合法的xml格式！！";
// Ends in one exclamation mark where the message for reading ends in two, and starts with a method
// name, so one constant cannot serve for both.
const char* const kLevelTreeWrittenNotXml = "saveContentToXMLFile: 字符串不是合法的xml格式！";

// A first-level class B at position 1 with three children, the third with
// a child of its own.
const char* const kLevelTreeCodes =
    "<BranchTrees><BranchTree treeID=\"7\" treeName=\"classes\">"
    "<Level LevelID=\"A\" LevelName=\"a\"/>"
    "<Level LevelID=\"B\" LevelName=\"b\"><Level LevelID=\"B0\"/><Level LevelID=\"B1\"/>"
    "<Level LevelID=\"B2\" LevelName=\"b2\"><Level LevelID=\"B2x\"/></Level></Level>"
    "</BranchTree></BranchTrees>";

// The processor owns its tree: a member-wise copy would delete it twice.
static_assert(!std::is_copy_constructible_v<LevelTreeProcessor> && !std::is_copy_assignable_v<LevelTreeProcessor>);
// A node holds its children as plain pointers, so a member-wise copy of a node or tree would share
// the children with the original and both would delete them.
static_assert(!std::is_copy_constructible_v<LevelTreeProcessor::LevelTree> &&
              !std::is_copy_constructible_v<LevelTreeNode>);

// Copies into a std::vector so that a path can be compared directly with a braced list of expected
// positions.
std::vector<int> levelTreeList(const LevelTreePositions& positions)
{
    return std::vector<int>(positions.begin(), positions.end());
}

// Lets a test write a path as a braced list; the elements are appended one by one in the order
// given, from the root down.
LevelTreePositions levelTreePositionsOf(std::initializer_list<int> positions)
{
    LevelTreePositions out;
    for (int p : positions)
        out.push_back(p);
    return out;
}

// Reads the text as a level-tree file of the given name.
bool levelTreeReadText(LevelTreeProcessor& processor, const ScratchFolder& folder, const std::string& text,
    bool proximity, const std::string& name = "tree.xml")
{
    // With the default name, a second call in the same folder replaces the file of the first call.
    const std::string path = folder.file(name);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand in
    // a function that returns bool. A failed write marks the test as failed, and the read still
    // runs.
    EXPECT_TRUE(writeText(path, text));
    processor.setTreeFilePath(path.c_str());
    return processor.readFromXMLFile(proximity);
}

// The tree in document order, one line per node: level code, LevelID and
// name; the root first with its ID and name.
std::string levelTreeDump(const LevelTreeProcessor& processor)
{
    const LevelTreeProcessor::LevelTree* tree = processor.getTree();
    // A processor without a tree gives a fixed text, so a lost tree shows as a plain mismatch in
    // the comparison and not as a null access.
    if (tree == nullptr || tree->getRoot() == nullptr)
        return "(none)";
    std::string out;
    // Walks with an explicit stack, so a deeply nested tree costs heap and not call stack.
    std::vector<const LevelTreeNode*> stack{tree->getRoot()};
    while (!stack.empty()) {
        const LevelTreeNode* node = stack.back();
        stack.pop_back();
        // The root has no LevelID, so the lookup gives null for it and the dump shows "-". Its
        // treeID appears in front, where the other nodes show their level code.
        const char* id = processor.getDataIDByNode(node);
        out += node->info + " [" + (id != nullptr ? id : "-") + "] " + node->data + "\n";
        // Children are pushed last to first, because the stack hands back the newest entry: the
        // first child is then printed next, with its whole subtree before its sibling.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            stack.push_back(*child);
    }
    return out;
}

// Lists the pairs by index in the order the processor keeps them, so comparing the list checks
// order as well as content. Values are printed with six decimals, 0.5 as 0.500000.
std::vector<std::string> levelTreePairs(const LevelTreeProcessor& processor)
{
    std::vector<std::string> pairs;
    for (std::uint64_t i = 0; i < processor.getProximityValueMapSize(); ++i) {
        const char* a = nullptr;
        const char* b = nullptr;
        // A start value that the expected lists do not contain, so a call that leaves it unset
        // shows up in the text.
        double value = -1;
        EXPECT_TRUE(processor.getProximityValue(i, a, b, value));
        pairs.push_back(std::string(a) + ">" + b + "=" + std::to_string(value));
    }
    return pairs;
}

TEST(LevelTreeProcessorTest, CodesAndQueries)
{
    ScratchFolder folder;
    LevelTreePtr processor = makeLevelTree();
    ASSERT_TRUE(levelTreeReadText(*processor, folder, kLevelTreeCodes, false)) << processor->getErrorMessage();

    // The pointer leads into the processor's tree and holds until the next reset or read.
    const LevelTreeNode* b = processor->getNodeByDataID("B");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->children.size(), 3u);
    // A code is the node's own position in two digits followed by the code of its parent. B is the
    // second class, so "01"; its third child B2 gets "02" before "01", which makes "0201".
    EXPECT_EQ(b->info, "01");
    EXPECT_EQ(b->children[0]->info, "0001");
    EXPECT_EQ(b->children[1]->info, "0101");
    EXPECT_EQ(b->children[2]->info, "0201");
    // The path runs the other way round from the code: "0201" has B2's own position in front,
    // while the path starts at the first level with 1 and ends with 2.
    EXPECT_EQ(levelTreeList(processor->translateLevelInfoString("B2")), (std::vector<int>{1, 2}));
    EXPECT_EQ(processor->getNodeByLevelInfo(processor->translateLevelInfoString("B2")),
        processor->getNodeByDataID("B2"));
    EXPECT_EQ(levelTreeList(processor->translateLevelInfoString("B2x")), (std::vector<int>{1, 2, 0}));
    // No positions means no step down from the root, so the root itself is the answer.
    EXPECT_EQ(processor->getNodeByLevelInfo(LevelTreePositions()), processor->getTree()->getRoot());
    EXPECT_EQ(processor->getTree()->getRoot()->info, "7");
    EXPECT_EQ(processor->getTree()->getRoot()->data, "classes");
    // Depth counts the levels below the root: B, B2 and B2x make 3.
    EXPECT_EQ(processor->getTreeDepth(), 3u);
    EXPECT_STREQ(processor->getDataIDByNode(b->children[2]), "B2");

    // One level value drives all the checks below: a positive level means the code is found, and
    // -1 stands alike for an unknown, an empty and a null code.
    const struct {
        const char* code;
        int level;
    } levels[] = {{"A", 1}, {"B", 1}, {"B1", 2}, {"B2x", 3}, {"unknown", -1}, {"", -1}, {nullptr, -1}};
    for (const auto& c : levels) {
        const std::string shown = c.code != nullptr ? c.code : "(null)";
        EXPECT_EQ(processor->getLevel(c.code), c.level) << shown;
        EXPECT_EQ(processor->getNodeByDataID(c.code) != nullptr, c.level > 0) << shown;
        EXPECT_EQ(processor->translateLevelInfoString(c.code).empty(), c.level < 0) << shown;
        EXPECT_EQ(processor->isValid(c.code, false), c.level > 0) << shown;
        // With true as second argument, any code that is not null counts as valid, even "unknown"
        // and the empty one; with false the code has to exist in the tree.
        EXPECT_EQ(processor->isValid(c.code, true), c.code != nullptr) << shown;
    }

    // Positions outside the children of the node reached give no node.
    for (const auto& positions : {levelTreePositionsOf({2}), levelTreePositionsOf({-1}),
             levelTreePositionsOf({1, 3}), levelTreePositionsOf({0, 0})})
        EXPECT_EQ(processor->getNodeByLevelInfo(positions), nullptr);
    // A null node is answered with null, as is a node the tree does not contain.
    EXPECT_EQ(processor->getDataIDByNode(nullptr), nullptr);
    // This node belongs to no processor, so the test has to delete it itself after the lookup.
    auto* stranger = new LevelTreeNode();
    EXPECT_EQ(processor->getDataIDByNode(stranger), nullptr);
    LevelTreeProcessor::LevelTree::deleteSubtree(stranger);

    // Drops the tree that b points into, so b must not be used from here on.
    processor->reset();
    EXPECT_EQ(processor->getTree(), nullptr);
    EXPECT_EQ(processor->getTreeDepth(), 0u);
    EXPECT_EQ(processor->getNodeByDataID("B"), nullptr);
    // The empty path gave the root before; without a tree there is no root to give.
    EXPECT_EQ(processor->getNodeByLevelInfo(LevelTreePositions()), nullptr);
    // The path is dropped along with the tree, so it has to be set again before another read. The
    // configured names, in contrast, outlive a reset.
    EXPECT_TRUE(processor->getTreeFilePath().empty());
}

// One table of small files: the result, whether a tree is held, how many
// proximity pairs, and the reason of a failure.
TEST(LevelTreeProcessorTest, ReadingSmallFiles)
{
    // Two first-level classes and nothing below them, which is why the held trees in the table
    // have a depth of 1.
    const std::string tree = "<BranchTree treeID=\"1\"><Level LevelID=\"X\"/><Level LevelID=\"Y\"/></BranchTree>";
    const std::string proximity =
        "<ProximityTree><Level LevelID=\"X\"><Level LevelID=\"Y\" LevelProximity=\"0.5\"/></Level></ProximityTree>";
    // One hundred siblings c0 to c99 take the positions 00 to 99, all that two digits can hold.
    // The refused case puts one more level after them, inside a parent, so the bound is shown to
    // hold below the first level too.
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += "<Level LevelID=\"c" + std::to_string(i) + "\"/>";
    const struct {
        const char* name;
        // The file name varies because the ending is checked letter for letter: "a.XML" is refused
        // though its content is good.
        std::string file;
        std::string text;
        // Passed as the proximity argument of the read: true asks for the pairs and makes a file
        // without a proximity element fail.
        bool flag;
        bool result;
        // Kept apart from the result, because a read can return false and still hold a tree: this
        // happens when the pairs are asked for and only the proximity element is absent.
        bool treeHeld;
        // Not always 0 after a failure: with the flag set, pairs that were read stay even when the
        // tree element is absent.
        std::size_t pairs;
        // A part of the message that must appear, or null for a read that succeeds and has to
        // leave the message empty.
        const char* reason;
    } cases[] = {
        {"proximity first, flag", "a.xml", "<BranchTrees>" + proximity + tree + "</BranchTrees>", true, true, true, 1,
            nullptr},
        {"proximity ignored without the flag", "a.xml", "<BranchTrees>" + proximity + tree + "</BranchTrees>", false,
            true, true, 0, nullptr},
        {"comment and declaration before the root", "a.xml",
            "<?xml version=\"1.0\"?>\n<!-- classes -->\n<BranchTrees>" + tree + "</BranchTrees>", false, true, true, 0,
            nullptr},
        {"byte-order mark", "a.xml", "\xEF\xBB\xBF<BranchTrees>" + tree + "</BranchTrees>", false, true, true, 0,
            nullptr},
        {"wrong root element", "a.xml", "<Trees>" + tree + "</Trees>", false, false, false, 0, "<BranchTrees>"},
        {"no tree element", "a.xml", "<BranchTrees>" + proximity + "</BranchTrees>", false, false, false, 0,
            "<BranchTree>"},
        {"no tree element, proximity read", "a.xml", "<BranchTrees>" + proximity + "</BranchTrees>", true, false,
            false, 1, "<BranchTree>"},
        {"no proximity element with the flag", "a.xml", "<BranchTrees>" + tree + "</BranchTrees>", true, false, true,
            0, "<ProximityTree>"},
        {"upper-case ending", "a.XML", "<BranchTrees>" + tree + "</BranchTrees>", false, false, false, 0, ".xml"},
        {"not XML", "a.xml", "<BranchTrees><BranchTree></BranchTrees>", false, false, false, 0, kLevelTreeNotXml},
        {"empty file", "a.xml", "", false, false, false, 0, kLevelTreeNotXml},
        {"100 level children", "a.xml", "<BranchTrees><BranchTree>" + hundred + "</BranchTree></BranchTrees>", false,
            true, true, 0, nullptr},
        {"101 level children", "a.xml",
            "<BranchTrees><BranchTree><Level LevelID=\"p\">" + hundred + "<Level LevelID=\"last\"/></Level>"
            "</BranchTree></BranchTrees>",
            false, false, false, 0, "100 level children"},
        // A code that finds two levels would silently take one of them.
        {"one LevelID in two subtrees", "a.xml",
            "<BranchTrees><BranchTree><Level LevelID=\"A\"><Level LevelID=\"K\"/></Level>"
            "<Level LevelID=\"B\"><Level LevelID=\"K\"/></Level></BranchTree></BranchTrees>",
            false, false, false, 0, "LevelID \"K\""},
        {"one LevelID on two siblings", "a.xml",
            "<BranchTrees><BranchTree><Level LevelID=\"Q\"/><Level LevelID=\"Q\"/></BranchTree></BranchTrees>", false,
            false, false, 0, "LevelID \"Q\""},
        {"a LevelID on a level and its sub-level", "a.xml",
            "<BranchTrees><BranchTree><Level LevelID=\"R\"><Level LevelID=\"R\"/></Level></BranchTree>"
            "</BranchTrees>",
            false, false, false, 0, "LevelID \"R\""},
    };
    // A new processor per case, so that a message, tree or pair of one case cannot satisfy the
    // checks of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        LevelTreePtr processor = makeLevelTree();
        EXPECT_EQ(levelTreeReadText(*processor, folder, c.text, c.flag, c.file), c.result);
        EXPECT_EQ(processor->getTree() != nullptr, c.treeHeld);
        EXPECT_EQ(processor->getProximityValueMapSize(), c.pairs);
        if (c.reason != nullptr)
            EXPECT_NE(processor->getErrorMessage().find(c.reason), std::string::npos) << processor->getErrorMessage();
        else
            EXPECT_EQ(processor->getErrorMessage(), "");
        if (c.treeHeld) {
            // The case with 100 children has no Y, so its last child c99 is looked up, which also
            // shows that the hundredth child was kept.
            EXPECT_NE(processor->getNodeByDataID(c.text.find("c99") != std::string::npos ? "c99" : "Y"), nullptr);
            EXPECT_EQ(processor->getTreeDepth(), 1u);
        } else {
            // Several refused files do contain an X, so this also shows that no lookup entry
            // outlives a refused tree.
            EXPECT_EQ(processor->getNodeByDataID("X"), nullptr);
            EXPECT_EQ(processor->getTreeDepth(), 0u);
        }
    }

    ScratchFolder folder;
    LevelTreePtr processor = makeLevelTree();
    processor->setTreeFilePath(folder.file("absent.xml").c_str());
    EXPECT_FALSE(processor->readFromXMLFile(false));
    EXPECT_EQ(processor->getErrorMessage(), kLevelTreeMissing);
    // An empty path fails with a message too; its wording is left open here.
    processor->setTreeFilePath("");
    EXPECT_FALSE(processor->readFromXMLFile(false));
    EXPECT_FALSE(processor->getErrorMessage().empty());
    // The name ends in .xml, so the refusal comes from the path being a directory and not from its
    // ending.
    std::filesystem::create_directory(folder.file("folder.xml"));
    processor->setTreeFilePath(folder.file("folder.xml").c_str());
    EXPECT_FALSE(processor->readFromXMLFile(false));
    EXPECT_NE(processor->getErrorMessage().find("folder"), std::string::npos);
}

TEST(LevelTreeProcessorTest, ProximityValues)
{
    ScratchFolder folder;
    LevelTreePtr processor = makeLevelTree();
    // The tree contains just X, while the pairs name other classes: a proximity ID does not have
    // to exist in the tree. "lead" shows that blanks before the number are skipped and text after
    // it is ignored, and an empty value gives no pair, unlike the word that counts as 0.
    const std::string text =
        "<BranchTrees><BranchTree><Level LevelID=\"X\"/></BranchTree><ProximityTree>"
        "<Level LevelID=\"b\">"
        "<Level LevelID=\"missing\"/>"                             // no value: no pair
        "<Level LevelID=\"half\" LevelProximity=\"0.5\"/>"
        "<Level LevelID=\"word\" LevelProximity=\"abc\"/>"         // not a number: 0
        "<Level LevelID=\"lead\" LevelProximity=\" 0.25 and more\"/>"
        "<Level LevelID=\"half\" LevelProximity=\"0.9\"/>"         // twice: the first wins
        "<Level LevelID=\"\" LevelProximity=\"0.7\"/>"             // no class B
        "<Level LevelProximity=\"0.7\"/>"
        "<Level LevelID=\"empty\" LevelProximity=\"\"/>"
        "<Level LevelID=\"deep\" LevelProximity=\"1\"><Level LevelID=\"deeper\" LevelProximity=\"1\"/></Level>"
        "</Level>"
        "<Level LevelID=\"a\"><Level LevelID=\"z\" LevelProximity=\"-2e-1\"/></Level>"
        "<Other LevelID=\"o\"><Level LevelID=\"p\" LevelProximity=\"1\"/></Other>"
        "</ProximityTree><ProximityTree><Level LevelID=\"second\"><Level LevelID=\"t\" LevelProximity=\"1\"/>"
        "</Level></ProximityTree></BranchTrees>";
    // Of the rest, "deeper" makes no pair because it lies one level too deep, the element Other is
    // passed over with its child, and a second ProximityTree is not read.
    ASSERT_TRUE(levelTreeReadText(*processor, folder, text, true)) << processor->getErrorMessage();
    // In bytewise key order, class A first.
    EXPECT_EQ(levelTreePairs(*processor), (std::vector<std::string>{"a>z=-0.200000", "b>deep=1.000000",
                                              "b>half=0.500000", "b>lead=0.250000", "b>word=0.000000"}));
    const char* a = nullptr;
    const char* b = nullptr;
    double value = 0;
    // Valid indexes end at size - 1, so the size itself is the first one refused.
    EXPECT_FALSE(processor->getProximityValue(processor->getProximityValueMapSize(), a, b, value));
}

// treeID is a signed 32-bit number: a negative one gives the text of its
// unsigned 64-bit sign extension, text that is no number 0, no ID nothing.
TEST(LevelTreeProcessorTest, TreeIdText)
{
    // Numbers beyond 32 bits stop at the nearest bound. -99999999999 becomes -2147483648, whose
    // 64-bit form is 2^64 - 2^31 = 18446744071562067968. Read back, that text is the lowest one
    // taken as negative: one less, ending in 967, is just a number too large and gives 2147483647.
    const struct {
        const char* attribute;
        const char* info;
    } cases[] = {{" treeID=\"-1\"", "18446744073709551615"}, {" treeID=\"abc\"", "0"}, {" treeID=\"42\"", "42"},
        {" treeID=\" +17x\"", "17"}, {" treeID=\"99999999999\"", "2147483647"},
        {" treeID=\"-99999999999\"", "18446744071562067968"}, {" treeID=\"\"", ""}, {"", ""},
        // The text written for a negative ID reads back as that ID.
        {" treeID=\"18446744073709551613\"", "18446744073709551613"},
        {" treeID=\"18446744071562067968\"", "18446744071562067968"},
        {" treeID=\"18446744071562067967\"", "2147483647"}, {" treeID=\"99999999999999999999999\"", "2147483647"}};
    for (const auto& c : cases) {
        ScratchFolder folder;
        LevelTreePtr processor = makeLevelTree();
        ASSERT_TRUE(levelTreeReadText(*processor, folder,
            std::string("<BranchTrees><BranchTree") + c.attribute + "/></BranchTrees>", false))
            << c.attribute;
        EXPECT_EQ(processor->getTree()->getRoot()->info, c.info) << c.attribute;
        // The root alone does not count as a level.
        EXPECT_EQ(processor->getTreeDepth(), 0u);
    }
}

// A LevelID given twice keeps the node read first; the second node stays in
// the tree with its own code and ID.
TEST(LevelTreeProcessorTest, RepeatedLevelIdRefusesTheFile)
{
    // A code that names two levels would find either: the file is refused
    // naming the id, and nothing of it is held.
    ScratchFolder folder;
    // Here the two nodes called S are siblings, and T hangs below the first of them.
    LevelTreePtr processor = makeLevelTree();
    EXPECT_FALSE(levelTreeReadText(*processor, folder,
        "<BranchTrees><BranchTree><Level LevelID=\"S\" LevelName=\"first\"><Level LevelID=\"T\"/>"
        "</Level><Level LevelID=\"S\" LevelName=\"sibling\"/></BranchTree></BranchTrees>",
        false));
    EXPECT_NE(processor->getErrorMessage().find("LevelID \"S\""), std::string::npos) << processor->getErrorMessage();
    EXPECT_EQ(processor->getTree(), nullptr);
    EXPECT_EQ(processor->getNodeByDataID("S"), nullptr);
    // T occurs once in the file, but it is gone as well: the refusal takes the whole file and not
    // just the repeated ID.
    EXPECT_EQ(processor->getNodeByDataID("T"), nullptr);
}

// Reading again releases the tree, the maps and the pairs of the read before.
TEST(LevelTreeProcessorTest, ReadingAgainReleasesTheFirstTree)
{
    ScratchFolder folder;
    LevelTreePtr processor = makeLevelTree();
    // Fills everything a read can leave behind: two levels of nodes, their lookup entries and one
    // proximity pair.
    ASSERT_TRUE(levelTreeReadText(*processor, folder,
        "<BranchTrees><ProximityTree><Level LevelID=\"a\"><Level LevelID=\"b\" LevelProximity=\"1\"/></Level>"
        "</ProximityTree><BranchTree><Level LevelID=\"old\"><Level LevelID=\"old2\"/></Level></BranchTree>"
        "</BranchTrees>",
        true, "first.xml"));
    // Read without the flag, so nothing new replaces the old pair, and the count of 0 below shows
    // that it was cleared.
    ASSERT_TRUE(levelTreeReadText(*processor, folder,
        "<BranchTrees><BranchTree><Level LevelID=\"new\"/></BranchTree></BranchTrees>", false, "second.xml"));
    EXPECT_EQ(processor->getNodeByDataID("old"), nullptr);
    EXPECT_EQ(processor->getNodeByDataID("old2"), nullptr);
    EXPECT_EQ(processor->getLevel("new"), 1);
    EXPECT_EQ(processor->getTreeDepth(), 1u);
    EXPECT_EQ(processor->getProximityValueMapSize(), 0u);
    // The new class is the single child: the second read starts a new tree and does not add to the
    // old one.
    EXPECT_EQ(processor->getTree()->getRoot()->children.size(), 1u);

    // A failing read leaves nothing of the one before.
    EXPECT_FALSE(levelTreeReadText(*processor, folder, "<Other/>", false, "third.xml"));
    EXPECT_EQ(processor->getTree(), nullptr);
    EXPECT_EQ(processor->getNodeByDataID("new"), nullptr);
}

// The nine names are configurable; elements are matched byte for byte.
TEST(LevelTreeProcessorTest, ConfiguredNames)
{
    ScratchFolder folder;
    LevelTreePtr processor = makeLevelTree();
    // All nine names differ from the standard ones, so a name the processor still took from
    // elsewhere would lose an element or attribute of the file below.
    processor->setLabelTrees("Klassen");
    processor->setLabelTree("Baum");
    processor->setLabelLevel("Stufe");
    processor->setAttriTreeName("name");
    processor->setAttriTreeID("id");
    processor->setAttriLevelName("titel");
    processor->setAttriLevelID("code");
    processor->setLabelProximityTree("Naehe");
    processor->setAttriLevelProximity("wert");
    EXPECT_STREQ(processor->getLabelTrees(), "Klassen");
    EXPECT_STREQ(processor->getAttriLevelProximity(), "wert");
    // Two near misses are built in: a lower-case stufe, and the standard attribute LevelName,
    // which means nothing under these names.
    ASSERT_TRUE(levelTreeReadText(*processor, folder,
        "<Klassen><Baum id=\"3\" name=\"B\"><Stufe code=\"1\" titel=\"eins\"><stufe code=\"x\"/>"
        "<Stufe code=\"11\" LevelName=\"ignored\"/></Stufe></Baum>"
        "<Naehe><Stufe code=\"1\"><Stufe code=\"11\" wert=\"0.75\"/></Stufe></Naehe></Klassen>",
        true))
        << processor->getErrorMessage();
    // Class 11 has an empty name because its LevelName was ignored, and position 00 although stufe
    // comes before it: an element that does not match takes up no position.
    EXPECT_EQ(levelTreeDump(*processor), "3 [-] B\n00 [1] eins\n0000 [11] \n");
    EXPECT_EQ(levelTreePairs(*processor), (std::vector<std::string>{"1>11=0.750000"}));
    EXPECT_EQ(processor->getNodeByDataID("x"), nullptr);

    // A reset keeps the configured names, so the file with the standard names read next has the
    // wrong root element and fails.
    processor->reset();
    EXPECT_STREQ(processor->getLabelTree(), "Baum");
    EXPECT_FALSE(levelTreeReadText(*processor, folder, kLevelTreeCodes, false));
}

// The file is refused before parsing when it nests deeper than the bound.
TEST(LevelTreeProcessorTest, DeepNestingIsRefusedBeforeParsing)
{
    // Builds one chain of levels, each inside the one before, with the IDs L0, L1 and so on from
    // the outside in.
    const auto nested = [](std::size_t levels) {
        std::string text = "<BranchTrees><BranchTree>";
        for (std::size_t i = 0; i < levels; ++i)
            text += "<Level LevelID=\"L" + std::to_string(i) + "\">";
        for (std::size_t i = 0; i < levels; ++i)
            text += "</Level>";
        return text + "</BranchTree></BranchTrees>";
    };
    ScratchFolder folder;
    LevelTreePtr processor = makeLevelTree();
    // The two outer elements BranchTrees and BranchTree count towards the bound, which leaves two
    // fewer for the levels.
    const std::size_t deepest = LevelTreeProcessor::kMaxElementDepth - 2;
    ASSERT_TRUE(levelTreeReadText(*processor, folder, nested(deepest), false)) << processor->getErrorMessage();
    EXPECT_EQ(processor->getTreeDepth(), deepest);
    // IDs start at 0 and levels at 1, so the innermost level has the ID L followed by deepest - 1.
    EXPECT_EQ(processor->getLevel(("L" + std::to_string(deepest - 1)).c_str()), static_cast<int>(deepest));

    // One level more is the smallest file over the bound, which pins the limit exactly.
    EXPECT_FALSE(levelTreeReadText(*processor, folder, nested(deepest + 1), false));
    EXPECT_NE(processor->getErrorMessage().find("deeper"), std::string::npos) << processor->getErrorMessage();
    EXPECT_EQ(processor->getTree(), nullptr);
    // A million open tags would overflow the parser's recursion.
    std::string flood = "<BranchTrees>";
    // The tags are never closed, so the text is not well-formed either. The message about depth,
    // expected below, shows that the depth is checked first.
    for (int i = 0; i < 1000000; ++i)
        flood += "<a>";
    EXPECT_FALSE(levelTreeReadText(*processor, folder, flood, false));
    EXPECT_NE(processor->getErrorMessage().find("deeper"), std::string::npos);
}

// Written in the printer's layout (with the blank line it ends with),
// attributes in the stated order, without a declaration; a processor without
// a tree writes an empty root element.
TEST(LevelTreeProcessorTest, WrittenLayout)
{
    ScratchFolder folder;
    LevelTreePtr processor = makeLevelTree();
    const std::string empty = folder.file("empty.xml");
    // No file was read and no path set: writing takes its target from the argument.
    ASSERT_TRUE(processor->writeToXMLFile(empty.c_str())) << processor->getErrorMessage();
    EXPECT_EQ(readText(empty), "<BranchTrees/>\n\n");

    // The attributes stand name first here, so the order in the written file can only come from
    // the writer.
    ASSERT_TRUE(levelTreeReadText(*processor, folder,
        "<BranchTrees><BranchTree treeName=\"t\" treeID=\"5\"><Level LevelName=\"a\" LevelID=\"A\">"
        "<Level LevelName=\"b\" LevelID=\"B\"/></Level><Level LevelID=\"C\"/></BranchTree>"
        "<ProximityTree><Level LevelID=\"A\"><Level LevelID=\"C\" LevelProximity=\"1\"/></Level></ProximityTree>"
        "</BranchTrees>",
        true));
    const std::string written = folder.file("written.xml");
    ASSERT_TRUE(processor->writeToXMLFile(written.c_str())) << processor->getErrorMessage();
    // Class C had no LevelName and is written with an empty one, treeID comes before treeName, and
    // the proximity pair is left out.
    EXPECT_EQ(readText(written), "<BranchTrees>\n"
                                 "\t<BranchTree treeID=\"5\" treeName=\"t\">\n"
                                 "\t\t<Level LevelID=\"A\" LevelName=\"a\">\n"
                                 "\t\t\t<Level LevelID=\"B\" LevelName=\"b\"/>\n"
                                 "\t\t</Level>\n"
                                 "\t\t<Level LevelID=\"C\" LevelName=\"\"/>\n"
                                 "\t</BranchTree>\n"
                                 "</BranchTrees>\n\n");
    // Writing leaves the processor as it was.
    EXPECT_EQ(processor->getProximityValueMapSize(), 1u);
    EXPECT_EQ(processor->getLevel("B"), 2);
}

// Names and IDs with umlauts, quotes, '<', '>' and '&' are escaped by the
// printer and read back as they were; the written file has no proximity pairs.
TEST(LevelTreeProcessorTest, RoundTripKeepsStructureIdsAndNames)
{
    ScratchFolder folder;
    LevelTreePtr processor = makeLevelTree();
    // Mixes the ways XML can write a quote: as an entity, and bare inside a value delimited by the
    // other kind. The negative treeID goes through the round trip as its unsigned text
    // 18446744073709551613.
    const std::string source =
        "<BranchTrees><BranchTree treeID=\"-3\" treeName=\"Flächennutzung &amp; &quot;Boden&quot;\">"
        "<Level LevelID=\"10\" LevelName=\"Siedlungsfläche\">"
        "<Level LevelID=\"1010\" LevelName=\"Wohnbaufläche &lt;Kern&gt;\"/>"
        "<Level LevelID=\"10&amp;20\" LevelName='Gewerbe \"Süd\" &amp; Nord'>"
        "<Level LevelID=\"q&apos;1\" LevelName=\"Straße 'alt' &amp; &quot;neu&quot;\"/></Level>"
        "</Level><Level LevelID=\"20\" LevelName=\"Grünland, Äcker, Öde\"/>"
        "</BranchTree><ProximityTree><Level LevelID=\"10\"><Level LevelID=\"20\" LevelProximity=\"0.3\"/>"
        "</Level></ProximityTree></BranchTrees>";
    ASSERT_TRUE(levelTreeReadText(*processor, folder, source, true)) << processor->getErrorMessage();
    const std::string before = levelTreeDump(*processor);
    // Checks the unescaped text itself, since comparing two dumps would not notice a mistake made
    // the same way in both reads. The class is the second child of the first one, so its code is
    // "01" before "00".
    EXPECT_NE(before.find("0100 [10&20] Gewerbe \"Süd\" & Nord\n"), std::string::npos) << before;
    EXPECT_NE(before.find("000100 [q'1] Straße 'alt' & \"neu\"\n"), std::string::npos) << before;

    const std::string written = folder.file("written.xml");
    ASSERT_TRUE(processor->writeToXMLFile(written.c_str())) << processor->getErrorMessage();
    // A second processor, so what it holds can come from nothing but the written file.
    LevelTreePtr again = makeLevelTree();
    again->setTreeFilePath(written.c_str());
    ASSERT_TRUE(again->readFromXMLFile(false)) << again->getErrorMessage();
    EXPECT_EQ(levelTreeDump(*again), before);
    EXPECT_EQ(again->getTreeDepth(), 3u);
    EXPECT_EQ(again->getProximityValueMapSize(), 0u);
    // Fails because the written file has no proximity element, but the tree is read and held, and
    // the write that follows depends on it.
    EXPECT_FALSE(again->readFromXMLFile(true));
    // Written again, the text is the same.
    const std::string second = folder.file("second.xml");
    ASSERT_TRUE(again->writeToXMLFile(second.c_str()));
    // Equal bytes show that the written form is stable: reading and writing it once more changes
    // nothing.
    EXPECT_EQ(readText(second), readText(written));
}

// A write that cannot finish says so and leaves the file there as it was;
// a finished write replaces the file by rename, never in place.
TEST(LevelTreeProcessorTest, FailedWriteKeepsTheOldFile)
{
    ScratchFolder folder;
    LevelTreePtr processor = makeLevelTree();
    ASSERT_TRUE(levelTreeReadText(*processor, folder, kLevelTreeCodes, false));

    // The folder "missing" does not exist, and the write does not create it. The message has to
    // name the path that failed.
    EXPECT_FALSE(processor->writeToXMLFile(folder.file("missing/tree.xml").c_str()));
    EXPECT_NE(processor->getErrorMessage().find("missing/tree.xml"), std::string::npos)
        << processor->getErrorMessage();
    EXPECT_FALSE(processor->writeToXMLFile(""));
    EXPECT_FALSE(processor->writeToXMLFile(nullptr));

    // Nothing can be created in /proc, even by the superuser; the file there
    // stays as it was.
    const std::string procFile = "/proc/version";
    const std::string procBefore = readText(procFile);
    // Skipped where /proc/version does not exist or gives no text, since there would be nothing to
    // compare.
    if (!procBefore.empty()) {
        EXPECT_FALSE(processor->writeToXMLFile(procFile.c_str()));
        EXPECT_EQ(readText(procFile), procBefore);
    }
    // A folder without write permission (the superuser writes regardless).
    if (::geteuid() != 0) {
        const std::string locked = folder.file("locked");
        std::filesystem::create_directory(locked);
        ASSERT_TRUE(writeText(locked + "/tree.xml", "old"));
        // Read and execute without write: the old file could still be opened for writing in place,
        // but no new file can be created beside it and none renamed over it.
        std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(processor->writeToXMLFile((locked + "/tree.xml").c_str()));
        // The write permission is given back before the checks go on, because the entries of a
        // folder without it cannot be deleted.
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
        EXPECT_EQ(readText(locked + "/tree.xml"), "old");
    }

    // A configured name that is no XML name: the document would not read
    // back, so nothing is written.
    const std::string target = folder.file("target.xml");
    ASSERT_TRUE(writeText(target, "old"));
    // The blank makes the attribute name invalid. The target exists already, so its old text shows
    // that the check comes before the file is touched.
    processor->setAttriLevelName("bad name");
    EXPECT_FALSE(processor->writeToXMLFile(target.c_str()));
    EXPECT_EQ(processor->getErrorMessage(), kLevelTreeWrittenNotXml);
    EXPECT_EQ(readText(target), "old");
    // The tree was read at the start and is still held, so restoring the name is enough for the
    // next write to succeed.
    processor->setAttriLevelName("LevelName");

    // A hard link to the old file keeps the old text: the new one was
    // written beside it and renamed over it.
    const std::string link = folder.file("link.xml");
    // Both names share one file at this point. Writing in place would change the text under both,
    // while a rename gives just the target a new file.
    std::filesystem::create_hard_link(target, link);
    ASSERT_TRUE(processor->writeToXMLFile(target.c_str())) << processor->getErrorMessage();
    EXPECT_EQ(readText(link), "old");
    EXPECT_NE(readText(target).find("LevelID=\"B2x\""), std::string::npos);
    std::size_t files = 0;
    // The iteration does not go into subfolders and counts regular files only, so the locked
    // folder and the tree.xml inside it do not add to the number.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3u); // tree.xml, target.xml and link.xml: no temporary left
}

// The text of the UTF-8 form in another code page, made with iconv.
std::string levelTreeEncode(const std::string& utf8, const char* codePage)
{
    // iconv_open takes the target code page first and the source second.
    iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string();
    // Four bytes for each input byte, plus a few, leave ample room, so the conversion runs in one
    // call.
    std::string out(utf8.size() * 4 + 4, '\0');
    // iconv wants a pointer to non-const text for its input but does not write through it.
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = &out[0];
    size_t outLeft = out.size();
    // Moves both pointers forward and counts both remainders down, which is how the length of the
    // result is found afterwards. The descriptor is closed before the result is checked, so a
    // failure releases it too.
    const size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        return std::string();
    // Cuts off the unused end. "耕地" takes 6 bytes in UTF-8, so the buffer has 28; GBK needs 4 of
    // them, 24 are left, and 28 - 24 gives the length.
    out.resize(out.size() - outLeft);
    return out;
}

// Attribute values reach the tree in UTF-8: taken as they are from a UTF-8
// document, converted from the data code page from a GBK one, and from one
// that declares nothing and is not UTF-8.
TEST(LevelTreeProcessorTest, CodePages)
{
    // A document that declares nothing is converted from this code page, so the expected names
    // hold only where it is GBK, under either of its two names.
    const char* const codePage = IO::StringConvert::dataCodePage();
    if (strcasecmp(codePage, "CP936") != 0 && strcasecmp(codePage, "GBK") != 0)
        GTEST_SKIP() << "the data code page is " << codePage;
    const std::string body = "<BranchTrees><BranchTree treeName=\"土地利用\"><Level LevelID=\"01\" LevelName=\"耕地\">"
                             "<Level LevelID=\"0101\" LevelName=\"水田\"/></Level><Level LevelID=\"02\" "
                             "LevelName=\"园地\"/></BranchTree></BranchTrees>";
    // The tree has no treeID, so the first line starts with an empty code.
    const std::string expected = " [-] 土地利用\n00 [01] 耕地\n0000 [0101] 水田\n01 [02] 园地\n";
    const std::string gbkBody = levelTreeEncode(body, "CP936");
    // An empty text means that iconv does not know the code page or could not convert the body.
    ASSERT_FALSE(gbkBody.empty());
    // If the bytes were the same, the GBK cases would pass without any conversion taking place.
    ASSERT_NE(gbkBody, body);
    // The declarations also vary in quote style, in letter case and in a further attribute after
    // the encoding, since the encoding has to be found in all of these forms.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"GBK declared", "<?xml version=\"1.0\" encoding=\"GBK\"?>\n" + gbkBody},
        {"gb2312 declared", "<?xml version=\"1.0\" encoding='gb2312'?>" + gbkBody},
        {"CP936 declared", "<?xml version=\"1.0\" encoding=\"CP936\" standalone=\"yes\"?>" + gbkBody},
        {"nothing declared, not UTF-8", gbkBody},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body},
        {"nothing declared, UTF-8", body},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        LevelTreePtr processor = makeLevelTree();
        ASSERT_TRUE(levelTreeReadText(*processor, folder, c.text, false)) << processor->getErrorMessage();
        std::string dump = levelTreeDump(*processor);
        EXPECT_EQ(dump, expected);
        // Written (UTF-8) and read again, the names stay.
        ASSERT_TRUE(processor->writeToXMLFile(folder.file("out.xml").c_str()));
        // The same processor reads its own output, which is UTF-8 whatever the source was, so a
        // name converted a second time would show in the dump.
        processor->setTreeFilePath(folder.file("out.xml").c_str());
        ASSERT_TRUE(processor->readFromXMLFile(false));
        EXPECT_EQ(levelTreeDump(*processor), expected);
    }

    // A declared encoding that is not read, and GBK text that is no GBK.
    ScratchFolder folder;
    LevelTreePtr processor = makeLevelTree();
    // The document is plain ASCII and would read the same in any of these code pages, so the
    // refusal rests on the declared name alone, which the message repeats.
    EXPECT_FALSE(levelTreeReadText(*processor, folder,
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><BranchTrees><BranchTree/></BranchTrees>", false));
    EXPECT_NE(processor->getErrorMessage().find("ISO-8859-1"), std::string::npos);
    // Without a declaration these bytes are read as GBK, as the table above shows. With UTF-8
    // declared they are refused, and there is no fallback to the data code page.
    EXPECT_FALSE(levelTreeReadText(*processor, folder, "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + gbkBody, false));
    EXPECT_NE(processor->getErrorMessage().find("not UTF-8"), std::string::npos);
    // The byte 0xFF starts no character in GBK, so the conversion itself fails, and the message
    // speaks of the code page.
    EXPECT_FALSE(levelTreeReadText(*processor, folder,
        "<?xml version=\"1.0\" encoding=\"GBK\"?><BranchTrees><BranchTree><Level LevelID=\"\xFF\"/>"
        "</BranchTree></BranchTrees>",
        false));
    EXPECT_EQ(processor->getTree(), nullptr);
    EXPECT_NE(processor->getErrorMessage().find("code page"), std::string::npos) << processor->getErrorMessage();
}

} // namespace
