// The class-code compression the land-use operators share.

#include <RefineOps/LandUse/LandUseCodes.h>

#include <RefineKernel/LandUse/LevelTreeProcessor.h>

namespace Vel {
namespace RefineOps {

bool compressLandUseCode(const RefineKernel::LevelTreeProcessor& tree, std::string& code, int level)
{
    if (code.empty() || level <= 0)
        return true;
    const int depth = tree.getLevel(code.c_str());
    if (depth < 0)
        return false;
    if (level >= depth)
        return true;
    // A missing parent stops the walk early.
    const RefineKernel::LevelTreeProcessor::LevelNode* node = tree.getNodeByDataID(code.c_str());
    for (int i = 0; i < depth - level && node != nullptr && node->parent != nullptr; ++i)
        node = node->parent;
    if (const char* id = tree.getDataIDByNode(node))
        code = id;
    return true;
}

} // namespace RefineOps
} // namespace Vel
