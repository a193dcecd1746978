/*
 * Adds a line's vertices to the caller's R-tree as zero-size boxes that carry the vertex position;
 * positions start at 0 for each line, so lines sharing a tree also share numbers.
 */
#include <CartoOps/support/VertexIndex.h>

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

namespace Vel {
namespace CartoKernel {

void collectLineStringCoordinates(const Geometries::LineString* line, Algorithm::RTree<std::uint64_t>& index)
{
    if (line == nullptr)
        return;
    const std::uint64_t count = line->getPointsCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const Geometries::Point& vertex = line->getPoint(i);
        const double box[2] = {vertex.getX(), vertex.getY()};
        index.insertRect(box, box, i);
    }
}

} // namespace CartoKernel
} // namespace Vel
