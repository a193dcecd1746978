/*
 * Answers a search at a point by asking the index for an envelope of zero size, both of whose
 * corners are that point.
 */
#include <CartoKernel/index/GeometryPointRTree.h>

#include "LineItemIndexForward.h"
#include "LineItemIndexRecord.h"

#include <Geometries/Point.h>

namespace Vel {
namespace CartoKernel {

VEL_LINE_ITEM_INDEX_MEMBERS(GeometryPointRTree, Vertex)

bool GeometryPointRTree::search(const Geometries::Point& point, ItemList& out)
{
    return m_index->search(Geometries::Envelope(point, point), out);
}

} // namespace CartoKernel
} // namespace Vel
