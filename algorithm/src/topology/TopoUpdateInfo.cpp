/*
 * Holds the outcome of a topology update as six lists of entity pointers, each reached through a
 * pointer member aimed at a list inside the same object.
 */
#include <Algorithm/topology/TopoUpdateInfo.h>

namespace Vel {
namespace Algorithm {

TopoUpdateInfo::TopoUpdateInfo()
    : removedNetPolygons(&m_removedNetPolygons),
      addedNetPolygons(&m_addedNetPolygons),
      removedArcs(&m_removedArcs),
      addedArcs(&m_addedArcs),
      changedArcs(&m_changedArcs),
      addedIslandPolygons(&m_addedIslandPolygons)
{
}

// Copies the lists but aims the pointers at this object's own: copied pointers would still lead
// into other and dangle once it is destroyed.
TopoUpdateInfo::TopoUpdateInfo(const TopoUpdateInfo& other)
    : removedNetPolygons(&m_removedNetPolygons),
      addedNetPolygons(&m_addedNetPolygons),
      removedArcs(&m_removedArcs),
      addedArcs(&m_addedArcs),
      changedArcs(&m_changedArcs),
      addedIslandPolygons(&m_addedIslandPolygons),
      m_removedNetPolygons(*other.removedNetPolygons),
      m_addedNetPolygons(*other.addedNetPolygons),
      m_removedArcs(*other.removedArcs),
      m_addedArcs(*other.addedArcs),
      m_changedArcs(*other.changedArcs),
      m_addedIslandPolygons(*other.addedIslandPolygons)
{
}

// Writes through the pointers and leaves them where they aim, so each record keeps its own lists.
TopoUpdateInfo& TopoUpdateInfo::operator=(const TopoUpdateInfo& other)
{
    if (this == &other)
        return *this;
    *removedNetPolygons = *other.removedNetPolygons;
    *addedNetPolygons = *other.addedNetPolygons;
    *removedArcs = *other.removedArcs;
    *addedArcs = *other.addedArcs;
    *changedArcs = *other.changedArcs;
    *addedIslandPolygons = *other.addedIslandPolygons;
    return *this;
}

} // namespace Algorithm
} // namespace Vel
