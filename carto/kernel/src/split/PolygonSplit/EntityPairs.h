#pragma once

// The propagation of entities between skeleton lines, shared by the entity
// computation of PolygonSplit and reached by the tests by path.

#include <CartoKernel/split/PolygonSplit.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
} // namespace Algorithm

namespace CartoKernel {
namespace SplitEntity {

// Lines whose set is empty take the properties of every attributed arc at
// their end nodes, in passes, until a pass resolves nothing more; each
// pass sees what the previous lines of the same pass took. sets[i] belongs
// to lines[i]. Returns the number of passes run.
std::size_t resolveLineEntities(const std::vector<Algorithm::TopoArc*>& lines,
                                std::vector<PolygonSplit::EntitySet>& sets);

} // namespace SplitEntity
} // namespace CartoKernel
} // namespace Vel
