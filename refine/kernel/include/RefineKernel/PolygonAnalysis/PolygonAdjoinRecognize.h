#ifndef VEL_REFINEKERNEL_POLYGONADJOINRECOGNIZE_H
#define VEL_REFINEKERNEL_POLYGONADJOINRECOGNIZE_H

// The zone where two nearby polygons face each other across a narrow gap,
// measured over their common constrained triangulation.
//
// A triangle outside both polygons whose corners come from both is a
// bridge triangle; it is a true bridge when it stands on an edge of one
// polygon (a constraint edge between two corners of that polygon), its
// largest angle is at most 100 degrees and its height over that edge is at
// most 1.5 W (W the largest buffer width). Groups of other bridge
// triangles that touch the true bridges along two edges join them when
// they are narrow and short; groups of true bridges wider on average than
// 1.5 W are dropped. The width is the mean height of the kept true
// bridges, the length the sum of their mid-lines (half their base edges).
//
// Results accumulate: a second process without reset reuses the
// triangulation and adds its areas and length to the first (its width
// replaces the first). Triangles handed out belong to the triangulation
// and stay valid until reset or destruction; both lists come in the order
// of the triangulation. The object owns its two polygons, its triangle
// generator and the bridge geometry, and is not copied.

#include <RefineKernel/PolygonAnalysis/AdjoinRecognizeResults.h>

namespace Vel {
namespace Geometries {
class Polygon;
} // namespace Geometries

namespace RefineKernel {

class PolygonAdjoinRecognize : public AdjoinRecognizeResults {
public:
    PolygonAdjoinRecognize();
    ~PolygonAdjoinRecognize();
    PolygonAdjoinRecognize(const PolygonAdjoinRecognize&) = delete;
    PolygonAdjoinRecognize& operator=(const PolygonAdjoinRecognize&) = delete;

    static PolygonAdjoinRecognize* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(PolygonAdjoinRecognize*& object);

    // Stores the pair (themselves with adopt, else clones), destroying the
    // pair held before; nothing happens when either is null.
    void setSrsPolygons(Geometries::Polygon* first, Geometries::Polygon* second, bool adopt);

    // When > 0, a gap triangle whose smallest angle is below it (radians)
    // is no bridge triangle.
    void setBridgeFilterAngle(double value) { m_bridgeFilterAngle = value; }
    double getBridgeFilterAngle() const { return m_bridgeFilterAngle; }

    // True when at least one true bridge triangle remains; false, with the
    // results as far as they were computed, for W <= 0, a missing polygon,
    // no triangulation or gap triangle, no true bridge, or a lone true
    // bridge that cannot be widened.
    bool process();

    // Destroys the polygons and the bridge geometry, empties the
    // triangulation and both sets and zeroes the results; parameters stay.
    void reset();

private:
    bool buildTriangleTopology();
    void destroyPolygons();

    Geometries::Polygon* m_first = nullptr;
    Geometries::Polygon* m_second = nullptr;
    double m_bridgeFilterAngle = 0;
};

} // namespace RefineKernel
} // namespace Vel

#endif
