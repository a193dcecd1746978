#pragma once

// Hashes of the fields that style equality compares (never the id), so
// that equal styles hash alike: the pools find candidates by them.

#include <cstddef>

namespace Vel {
namespace GraphicsKit {

class FillProperties;
class GraphicsProperties;
class LineProperties;
class PatternProperties;

std::size_t styleHash(const LineProperties& line);
std::size_t styleHash(const FillProperties& fill);
std::size_t styleHash(const PatternProperties& pattern);
// Any of the graphics family: shadow, shadow with graphics, labels.
std::size_t styleHash(const GraphicsProperties& graphics);

} // namespace GraphicsKit
} // namespace Vel
