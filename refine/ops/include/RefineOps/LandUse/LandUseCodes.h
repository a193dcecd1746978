#pragma once

// The class-code compression the land-use operators share: a code replaced
// by its ancestor at a level of the land-use level tree.

#include <string>

namespace Vel {
namespace RefineKernel {
class LevelTreeProcessor;
}

namespace RefineOps {

// Nothing for an empty code or a level of 0 or below; a code deeper than
// the level becomes its ancestor at that level, any other stays. False
// (the code unchanged) when the tree does not hold the code.
bool compressLandUseCode(const RefineKernel::LevelTreeProcessor& tree, std::string& code, int level);

} // namespace RefineOps
} // namespace Vel
