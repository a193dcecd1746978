#ifndef VEL_REFINEKERNEL_RELATEOBJECTS_H
#define VEL_REFINEKERNEL_RELATEOBJECTS_H

// The candidate test shared by the filters' spatial searches over nodes,
// arcs and polygons: unprepared, Disjoint tested as Intersects and answered
// by the complement.

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <unordered_set>

namespace Vel {
namespace RefineKernel {
namespace RelateObjects {

enum {
    Contains = 0,
    Crosses = 1,
    Disjoint = 2,
    Equals = 3,
    Intersects = 4,
    Overlaps = 5,
    Touches = 6,
    Within = 7,
    CoveredBy = 8,
    Inside = 9,
    EnvelopeIntersects = 10
};

// Disjoint is decided as the complement of Intersects.
inline int testedOperation(int operation) { return operation == Disjoint ? Intersects : operation; }

// The search rectangle of a geometry's envelope.
struct SearchRect {
    explicit SearchRect(const Geometries::Envelope& envelope)
        : min{envelope.getMinX(), envelope.getMinY()}, max{envelope.getMaxX(), envelope.getMaxY()}
    {
    }
    double min[2];
    double max[2];
};

// Appends to out the candidates whose geometry (geometryOf) stands in the
// relation to the query, in candidate order; for Disjoint, the objects of
// all that did not pass, in list order.
template <class T, class Candidates, class All, class GeometryOf>
void relate(const Candidates& candidates, const All& all, const Geometries::Geometry* query, int operation,
            bool geometryFirst, Algorithm::AlgorithmVectorT<T*>& out, GeometryOf geometryOf)
{
    const int tested = testedOperation(operation);
    std::unordered_set<const T*> passed;
    for (T* object : candidates) {
        if (object == nullptr)
            continue;
        const Geometries::Geometry* geometry = geometryOf(object);
        const bool pass = geometryFirst ? TopologyArcFilter::spatialRelation(query, geometry, tested)
                                        : TopologyArcFilter::spatialRelation(geometry, query, tested);
        if (!pass)
            continue;
        if (operation == Disjoint)
            passed.insert(object);
        else
            out.push_back(object);
    }
    if (operation != Disjoint)
        return;
    for (T* object : all) {
        if (object != nullptr && passed.count(object) == 0)
            out.push_back(object);
    }
}

} // namespace RelateObjects
} // namespace RefineKernel
} // namespace Vel

#endif
