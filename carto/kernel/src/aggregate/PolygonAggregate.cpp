/*
 * Sorts polygons into groups that lie close enough to be aggregated, without changing their
 * shapes. The gap triangles of a triangulation act as links between polygons, and a union-find
 * turns the links into groups of source indices. Sources are added first, then aggregatePolygons()
 * builds m_groups, which getAggregateResult() copies out.
 */
#include <CartoKernel/aggregate/PolygonAggregate.h>

#include "../repair/OwnedGeometry.h"
#include "GapTriangles.h"
#include "IndexSets.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;

void PolygonAggregate::TopologyDeleter::operator()(DelaunayTopology* topology) const
{
    DelaunayTopology::destroy(topology);
}

PolygonAggregate::PolygonAggregate() : m_topology(DelaunayTopology::create()) {}

PolygonAggregate::~PolygonAggregate()
{
    reset();
}

void PolygonAggregate::reset()
{
    m_topology->clear(true);
    releaseAll(m_sources);
}

void PolygonAggregate::addGeometry(const Geometry* geometry)
{
    Geometry* copy = densifiedCopy(geometry, m_regionThreshold);
    if (copy == nullptr)
        return;
    // The attribute is the size before the append, so it equals the polygon's index in m_sources;
    // aggregatePolygons() relies on this to turn corner attributes back into indices.
    m_topology->addGeometry(copy, static_cast<double>(m_sources.size()), true, false);
    m_sources.push_back(copy);
}

void PolygonAggregate::aggregatePolygons(double factor)
{
    m_groups.clear();
    const std::size_t count = m_sources.size();
    if (count == 0)
        return;
    // A second run triangulates afresh instead of adding to the last one.
    if (m_topology->getTriTopoPolygonSize() != 0) {
        // The same sources go back in under the same attributes, so a run with another factor
        // yields indices that mean the same.
        m_topology->clear(true);
        for (std::size_t i = 0; i < count; ++i)
            m_topology->addGeometry(m_sources[i], static_cast<double>(i), true, false);
    }
    const Algorithm::AlgorithmVectorT<TriTopoPolygon*> kept =
        selectGapTriangles(*m_topology, m_sources, gapLengthLimit(m_regionThreshold, factor));

    // The groups are the connected components of the polygons linked by the
    // kept triangles that span two or three of them.
    IndexSets sets(count);
    for (const TriTopoPolygon* triangle : kept) {
        const std::set<long long> attributes = cornerAttributes(triangle);
        // Triangles kept only for their neighbour touch a single polygon and link nothing.
        if (attributes.size() < 2)
            continue;
        // The first valid attribute becomes the anchor for the others: {0, 2, 3} unites 0 with 2
        // and 0 with 3. Values outside the source range are skipped, as they would index past the
        // sets.
        long long first = -1;
        for (long long attribute : attributes) {
            if (attribute < 0 || static_cast<std::size_t>(attribute) >= count)
                continue;
            if (first < 0)
                first = attribute;
            else
                sets.unite(static_cast<std::size_t>(first), static_cast<std::size_t>(attribute));
        }
    }
    // Maps the root of a set to its group number, -1 while it has none. With four polygons and a
    // link between 0 and 2 the roots are 0, 1, 0, 3, which gives the groups {0, 2}, {1} and {3}. A
    // polygon without links thus forms a group of its own.
    std::vector<long long> groupOfRoot(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t root = sets.find(i);
        if (groupOfRoot[root] < 0) {
            groupOfRoot[root] = static_cast<long long>(m_groups.size());
            m_groups.emplace_back();
        }
        m_groups[static_cast<std::size_t>(groupOfRoot[root])].insert(i);
    }
}

void PolygonAggregate::getAggregateResult(IndexLists& out) const
{
    // Earlier content of the list is discarded. Groups come ordered by their smallest index, and
    // the members of each in ascending order.
    out.clear();
    for (const std::set<std::uint64_t>& group : m_groups) {
        Algorithm::AlgorithmVectorT<std::uint64_t> members;
        for (std::uint64_t index : group)
            members.push_back(index);
        out.push_back(members);
    }
}

} // namespace CartoKernel
} // namespace Vel
