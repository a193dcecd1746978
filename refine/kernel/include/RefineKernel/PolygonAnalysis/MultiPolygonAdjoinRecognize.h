#ifndef VEL_REFINEKERNEL_MULTIPOLYGONADJOINRECOGNIZE_H
#define VEL_REFINEKERNEL_MULTIPOLYGONADJOINRECOGNIZE_H

// The adjoining zone among any number of sources, measured over their
// common constrained triangulation: the many-source form of
// PolygonAdjoinRecognize, with the same measures and the same steps.
//
// Source i carries attribute i. A gap triangle whose corners come from
// three sources (the middle of a yard closed by three buildings) is a
// bridge triangle but has no base edge: it adds nothing to the bridge
// area, the width or the length, and a group of such triangles alone that
// touches the true bridges is promoted without the long-edge test. The
// bridge geometry is the union of all bridge triangles. There is no bridge
// filter angle and no widening of a lone true bridge.
//
// Results accumulate until reset, as in PolygonAdjoinRecognize; the object
// owns its sources, its triangle generator and the bridge geometry, and is
// not copied.

#include <Geometries/GeoVectorT.h>
#include <RefineKernel/PolygonAnalysis/AdjoinRecognizeResults.h>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace RefineKernel {

class MultiPolygonAdjoinRecognize : public AdjoinRecognizeResults {
public:
    MultiPolygonAdjoinRecognize();
    ~MultiPolygonAdjoinRecognize();
    MultiPolygonAdjoinRecognize(const MultiPolygonAdjoinRecognize&) = delete;
    MultiPolygonAdjoinRecognize& operator=(const MultiPolygonAdjoinRecognize&) = delete;

    static MultiPolygonAdjoinRecognize* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(MultiPolygonAdjoinRecognize*& object);

    // Appends a source of any type (itself with adopt, else a clone); null
    // is ignored.
    void addSrsPolygon(Geometries::Geometry* geometry, bool adopt);
    const Geometries::GeoVectorT<Geometries::Geometry*>& getSrsPolygons() const { return m_sources; }

    // True whenever the first pass found a true bridge triangle, even when
    // regrouping drops them all; false for W <= 0, no source, no
    // triangulation or gap triangle, or no true bridge.
    bool process();

    // Destroys the sources and the bridge geometry, empties the
    // triangulation and both sets and zeroes the results; parameters stay.
    void reset();

private:
    bool buildTriangleTopology();

    Geometries::GeoVectorT<Geometries::Geometry*> m_sources;
};

} // namespace RefineKernel
} // namespace Vel

#endif
