// The mesh density selection: its life cycle, the mesh list and the pass
// driver.

#include <RefineKernel/RoadShape/RoadMeshDensitySelect.h>

#include "../RoadShapeDetail.h"
#include "../StrokeEndFamily.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>

namespace Vel {
namespace RefineKernel {

RoadMeshDensitySelect::RoadMeshDensitySelect() : m_arcFilter(new TopologyArcFilter()) {}

RoadMeshDensitySelect::~RoadMeshDensitySelect() = default;

RoadMeshDensitySelect* RoadMeshDensitySelect::create()
{
    return new RoadMeshDensitySelect();
}

void RoadMeshDensitySelect::destroy(RoadMeshDensitySelect*& select)
{
    delete select;
    select = nullptr;
}

void RoadMeshDensitySelect::reset()
{
    m_arcFilter->reset();
    m_arcLengths.clear();
    m_restrictLayerIDs.clear();
}

StrokeEndFamily RoadMeshDensitySelect::strokeEndFamily() const
{
    StrokeEndOwner owner;
    owner.topology = m_lineTopology;
    owner.arcFilter = m_arcFilter.get();
    owner.arcLengths = &m_arcLengths;
    owner.linkArcLength = m_linkArcLength;
    owner.linkArcLength2 = m_linkArcLength2;
    return StrokeEndFamily(StrokeEndVariant::Mesh, owner);
}

bool RoadMeshDensitySelect::getMesh(MeshList& meshes)
{
    if (m_lineTopology == nullptr || m_lineTopology->getNetPolygonsSize() == 0)
        return false;
    // Always from empty: an index kept from an earlier pass would hand out
    // the arcs that pass deleted.
    RoadShapeDetail::refillArcFilterByNameID(m_lineTopology, *m_arcFilter);
    RoadShapeDetail::rebuildArcLengths(m_lineTopology, m_arcLengths);
    for (Algorithm::NetPolygon* face : m_lineTopology->getNetPolygons())
        if (face != nullptr)
            meshes.push(face, cacRoadMeshOrderKey(face, &m_arcLengths));
    return !meshes.empty();
}

bool RoadMeshDensitySelect::process()
{
    // A pass goes on to the next only when it removed an arc, so the passes
    // end within the topology's arc count.
    for (;;) {
        MeshList meshes;
        if (!getMesh(meshes))
            break;
        RoadArcSet frozenArcs;
        if (!dealMesh(meshes, frozenArcs, m_dealMeshStyle))
            break;
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
