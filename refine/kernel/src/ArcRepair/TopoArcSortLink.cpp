/*
 * Keeps one arc filter for the whole life of the object; reset empties the filter and the layer ID
 * lists but leaves the topology set, and process only tells whether there is a topology.
 */
#include <RefineKernel/ArcRepair/TopoArcSortLink.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

namespace Vel {
namespace RefineKernel {

void TopoArcSortLink::FilterRelease::operator()(TopologyArcFilter* filter) const
{
    if (filter == nullptr)
        return;
    filter->reset();
    TopologyArcFilter::destroy(filter);
}

TopoArcSortLink::TopoArcSortLink() : m_arcFilter(TopologyArcFilter::create()) {}

TopoArcSortLink::~TopoArcSortLink() = default;

TopoArcSortLink* TopoArcSortLink::create()
{
    return new TopoArcSortLink();
}

void TopoArcSortLink::destroy(TopoArcSortLink*& object)
{
    // The caller's own pointer is nulled, so a second call deletes null, which does nothing.
    delete object;
    object = nullptr;
}

void TopoArcSortLink::reset()
{
    m_arcFilter->reset();
    m_lineLayerIDs.clear();
    m_polygonLayerIDs.clear();
    m_refLayerIDs.clear();
}

bool TopoArcSortLink::process()
{
    return m_topology != nullptr;
}

} // namespace RefineKernel
} // namespace Vel
