#pragma once

// Steps shared by the click-by-click tools.

#include <Geometries/Point.h>

namespace Vel {
namespace GraphicsKit {

class DrawObject;

// The clicked vertex joins a line (replacing its second point while that
// still repeats the first) or a ring (before its closing point).
void toolAddClickedVertex(DrawObject* object, const Geometries::Point& p);

} // namespace GraphicsKit
} // namespace Vel
