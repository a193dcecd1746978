#include <Algorithm/topology/TopoUpdateInfo.h>

namespace Vel {
namespace Algorithm {

TopoUpdateInfo::TopoUpdateInfo()
    : removedNetPolygons(new AlgorithmVectorT<NetPolygon*>()),
      addedNetPolygons(new AlgorithmVectorT<NetPolygon*>()),
      removedArcs(new AlgorithmVectorT<TopoArc*>()),
      addedArcs(new AlgorithmVectorT<TopoArc*>()),
      changedArcs(new AlgorithmVectorT<TopoArc*>()),
      addedIslandPolygons(new AlgorithmVectorT<IslandPolygon*>())
{
}

TopoUpdateInfo::TopoUpdateInfo(const TopoUpdateInfo& other)
    : removedNetPolygons(new AlgorithmVectorT<NetPolygon*>(*other.removedNetPolygons)),
      addedNetPolygons(new AlgorithmVectorT<NetPolygon*>(*other.addedNetPolygons)),
      removedArcs(new AlgorithmVectorT<TopoArc*>(*other.removedArcs)),
      addedArcs(new AlgorithmVectorT<TopoArc*>(*other.addedArcs)),
      changedArcs(new AlgorithmVectorT<TopoArc*>(*other.changedArcs)),
      addedIslandPolygons(new AlgorithmVectorT<IslandPolygon*>(*other.addedIslandPolygons))
{
}

TopoUpdateInfo& TopoUpdateInfo::operator=(const TopoUpdateInfo& other)
{
    if (this != &other) {
        *removedNetPolygons = *other.removedNetPolygons;
        *addedNetPolygons = *other.addedNetPolygons;
        *removedArcs = *other.removedArcs;
        *addedArcs = *other.addedArcs;
        *changedArcs = *other.changedArcs;
        *addedIslandPolygons = *other.addedIslandPolygons;
    }
    return *this;
}

TopoUpdateInfo::~TopoUpdateInfo()
{
    // Last member first; the entities listed are not touched.
    delete addedIslandPolygons;
    delete changedArcs;
    delete addedArcs;
    delete removedArcs;
    delete addedNetPolygons;
    delete removedNetPolygons;
}

} // namespace Algorithm
} // namespace Vel
