/*
 * Answers one ratio query by running a fresh LineWalker from the start of the line.
 */
#include <OrnamentKernel/geom/PointAtRatio.h>

#include "geom/LineWalker.h"

namespace Vel {
namespace OrnamentKernel {

Geometries::Point cacPointAtRatio(const Geometries::LineString* line, double t)
{
    LineWalker walker(line);
    return walker.pointAtRatio(t);
}

} // namespace OrnamentKernel
} // namespace Vel
