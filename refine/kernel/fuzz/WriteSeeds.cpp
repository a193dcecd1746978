// Writes the starting corpus of the level-tree file's fuzz target:
//   LevelTreeSeeds <corpus root> [shared data folder]
// <root>/LevelTreeFileFuzz/ gets the level-tree fixtures of the real data,
// a file with proximity values and configured-looking content, one
// declaring GBK and one with a byte-order mark.

#include "FuzzInput.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const kSeeds[] = {
    "<?xml version=\"1.0\"?>\n<!-- classes -->\n<BranchTrees>\n"
    "<ProximityTree><Level LevelID=\"10\"><Level LevelID=\"20\" LevelProximity=\"0.5\"/>"
    "<Level LevelID=\"1010\" LevelProximity=\"abc\"/></Level></ProximityTree>\n"
    "<BranchTree treeID=\"-1\" treeName=\"t &amp; &quot;n&quot;\">\n"
    "<Level LevelID=\"10\" LevelName=\"a\"><Level LevelID=\"1010\" LevelName=\"&lt;b&gt;\"/>"
    "<Level LevelID=\"1020\"><Level LevelID=\"102010\" LevelName='c \"d\"'/></Level></Level>\n"
    "<Level LevelID=\"20\" LevelName=\"e\"/><Other/><Level LevelID=\"10\"/>\n"
    "</BranchTree><BranchTree treeID=\"2\"/></BranchTrees>\n",
    // GBK: 耕地 and 水田.
    "<?xml version=\"1.0\" encoding=\"GBK\"?><BranchTrees><BranchTree treeName=\"\xB8\xFB\xB5\xD8\">"
    "<Level LevelID=\"01\" LevelName=\"\xCB\xAE\xCC\xEF\"/></BranchTree></BranchTrees>",
    "\xEF\xBB\xBF<BranchTrees><BranchTree treeID=\"abc\"><Level LevelID=\"x\" LevelName=\"Gr\xC3\xBCnland\"/>"
    "</BranchTree></BranchTrees>",
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus root>\n", argv[0]);
        return 2;
    }
    const std::string corpus = std::string(argv[1]) + "/LevelTreeFileFuzz";
    std::error_code error;
    std::filesystem::create_directories(corpus, error);
    std::vector<std::string> seeds(std::begin(kSeeds), std::end(kSeeds));
    for (const char* fixture : {"cadastre-cz-parcely.xml", "liechtenstein-landuse.xml"}) {
        const std::string text = Vel::Fuzz::readFile(std::string(VEL_LEVEL_TREE_FIXTURES) + "/" + fixture);
        if (text.empty()) {
            std::fprintf(stderr, "cannot read the fixture %s\n", fixture);
            return 1;
        }
        seeds.push_back(text);
    }
    bool ok = true;
    for (std::size_t i = 0; i < seeds.size(); ++i)
        ok = Vel::Fuzz::writeFile(corpus + "/seed-" + std::to_string(i) + ".xml", seeds[i]) && ok;
    if (!ok)
        std::fprintf(stderr, "cannot write the seeds under %s\n", corpus.c_str());
    return ok ? 0 : 1;
}
