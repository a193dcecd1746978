/*
 * Links wall lines by checking and grouping the input layers, handing the groups one after another
 * to a linking kernel and writing the collected links back through the layers. The kernel is
 * created on first use and kept, while the layers supply the groups, the spatial index and the
 * output.
 */
#include <RefineOps/Building/DataWallLinkBuilding.h>

#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace RefineOps {

using StoreCore::LastError;

namespace {

const char* const kWallLinkSubject = "wall linking";

} // namespace

DataWallLinkBuilding* DataWallLinkBuilding::create()
{
    return new (std::nothrow) DataWallLinkBuilding();
}

// Takes the pointer by reference and nulls it, so a second call does no harm.
void DataWallLinkBuilding::destroy(DataWallLinkBuilding*& op)
{
    delete op;
    op = nullptr;
}

void DataWallLinkBuilding::reset()
{
    m_layers.reset();
    if (m_kernel != nullptr)
        m_kernel->reset();
}

bool DataWallLinkBuilding::process()
{
    LastError::clear();
    if (!m_layers.preProcess(kWallLinkSubject, "wall"))
        return false;
    // Grouping needs the layers that preProcess has checked.
    if (!m_layers.group(m_bufferDistance))
        return LastError::fail(kWallLinkSubject, "no parts overlap within the buffer distance");
    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::WallLinkBuilding::create());
    if (m_kernel == nullptr)
        return LastError::fail(kWallLinkSubject, "no memory for the wall linker");
    // The settings are passed on in every run, as they may have changed since the kernel was made.
    m_kernel->setLinkAngleEpsilon(m_linkAngleEpsilon);
    m_kernel->setLinkLengthEpsilon(m_linkLengthEpsilon);
    m_kernel->setProcessMode(m_processMode);
    m_kernel->setProcessType(m_processType);
    m_kernel->setFilterLinkLengthMode(m_filterLinkLengthMode);
    m_kernel->setFilterLinkAngleMode(m_filterLinkAngleMode);
    m_kernel->setGeometryRTree(m_layers.index());
    m_kernel->setDangleSearchDis(m_dangleSearchDis);
    m_kernel->setFuzzyTolerance(m_fuzzyTolerance);
    m_kernel->setIntersectionEpsilon(m_intersectionEpsilon);
    m_kernel->setRedundancyVertexTolerance(m_redundancyVertexTolerance);

    std::vector<LinkBuildingLayers::LinkLine> links;
    // Each group is linked on its own; the settings stay.
    m_layers.feedGroups(*m_kernel, [&links](RefineKernel::WallLinkBuilding& kernel) {
        LinkBuildingLayers::keepLinks(kernel, links);
        kernel.reset();
    });
    return m_layers.write(links, kWallLinkSubject);
}

} // namespace RefineOps
} // namespace Vel
