// libFuzzer target for the land-use level-tree file. The input is the file,
// read with and without the proximity element (the second read without a
// reset). Every tree that reads must answer its own queries consistently (a
// node's level code gives back the node of its LevelID, its level is half
// its code) and, written and read again, give the same tree and the same
// text once more.

#include "FuzzInput.h"

#include <RefineKernel/LandUse/LevelTreeProcessor.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Vel;
using RefineKernel::LevelTreeProcessor;

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

const Fuzz::ScratchFolder& scratch()
{
    static const Fuzz::ScratchFolder folder;
    return folder;
}

// Every node in document order with its code, LevelID and name, checking
// the queries on the way.
std::string dumpAndCheck(const LevelTreeProcessor& processor)
{
    const LevelTreeProcessor::LevelTree* tree = processor.getTree();
    if (tree == nullptr || tree->getRoot() == nullptr)
        fail("a read that succeeded holds no tree");
    std::string out;
    std::uint64_t deepest = 0;
    std::vector<const LevelTreeProcessor::LevelNode*> stack{tree->getRoot()};
    while (!stack.empty()) {
        const LevelTreeProcessor::LevelNode* node = stack.back();
        stack.pop_back();
        const char* id = processor.getDataIDByNode(node);
        if (node != tree->getRoot()) {
            if (id == nullptr)
                fail("a level node has no LevelID entry");
            if (node->info.size() % 2 != 0 || node->info.empty())
                fail("a level code of odd length");
            deepest = std::max<std::uint64_t>(deepest, node->info.size() / 2);
            const LevelTreeProcessor::LevelNode* owner = processor.getNodeByDataID(id);
            if (id[0] != '\0') {
                if (owner == nullptr)
                    fail("a LevelID of the tree finds no node");
                if (processor.getLevel(id) != static_cast<int>(owner->info.size() / 2))
                    fail("a level is not half the level code");
                if (processor.getNodeByLevelInfo(processor.translateLevelInfoString(id)) != owner)
                    fail("the path of a code does not lead back to its node");
            }
        }
        out += node->info + "|" + (id != nullptr ? id : "") + "|" + node->data + "\n";
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            stack.push_back(*child);
    }
    if (deepest != processor.getTreeDepth())
        fail("the tree depth is not the deepest level");
    for (std::uint64_t i = 0; i < processor.getProximityValueMapSize(); ++i) {
        const char* a = nullptr;
        const char* b = nullptr;
        double value = 0;
        if (!processor.getProximityValue(i, a, b, value) || a == nullptr || b == nullptr)
            fail("a proximity pair below the count is missing");
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = scratch().file("tree.xml");
    const std::string output = scratch().file("written.xml");
    if (!Fuzz::writeFile(input, data, size))
        std::abort();
    LevelTreeProcessor* processor = LevelTreeProcessor::create();
    processor->setTreeFilePath(input.c_str());
    processor->readFromXMLFile(true);
    if (processor->readFromXMLFile(false)) {
        const std::string tree = dumpAndCheck(*processor);
        if (!processor->writeToXMLFile(output.c_str()))
            fail("a tree that reads does not write");
        const std::string written = Fuzz::readFile(output);
        LevelTreeProcessor* again = LevelTreeProcessor::create();
        again->setTreeFilePath(output.c_str());
        if (!again->readFromXMLFile(false))
            fail("a written tree does not read back");
        if (dumpAndCheck(*again) != tree)
            fail("a written tree reads back as another tree");
        if (!again->writeToXMLFile(output.c_str()) || Fuzz::readFile(output) != written)
            fail("a tree read back writes another text");
        LevelTreeProcessor::destroy(again);
    }
    LevelTreeProcessor::destroy(processor);
    scratch().clear();
    return 0;
}
