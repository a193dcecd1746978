#pragma once

// Removes the overlaps between one subject polygon (a building) and the clip
// polygons round it (huts). Each polygon of the clip geometries is classed
// by its relation to the subject:
// - apart: returned unchanged;
// - inner (inside the subject): cut out of the subject as a hole and itself
//   shrunk by the shrink epsilon, or dropped when it is below the intersect
//   area epsilon;
// - outer (the subject lies inside it): given a hole of the subject grown
//   by the shrink epsilon;
// - crossing: clipped against the subject (see dealProcess).
// The result is one adjusted subject and one result slot per clip geometry
// in the order added: null tells the caller to delete that hut, anything
// else replaces it. A set operation that fails keeps the hut it was working
// on unchanged and leaves the subject as it was before that hut.
//
// The adjuster owns its inputs and results; results stay owned until the
// next reset or the destructor.

#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace CartoKernel {
class GeometryUtilBufferNormalize;
} // namespace CartoKernel

namespace RefineKernel {

class PolygonAdjuster {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    PolygonAdjuster();
    ~PolygonAdjuster();
    // It owns its subject, clip geometries, results and buffer normaliser.
    PolygonAdjuster(const PolygonAdjuster&) = delete;
    PolygonAdjuster& operator=(const PolygonAdjuster&) = delete;

    static PolygonAdjuster* create();
    static void destroy(PolygonAdjuster*& adjuster);

    // Null is ignored. The geometry is taken over (adopt) or cloned; a
    // subject stored earlier is released.
    void setSubjectPolygon(Geometries::Geometry* subject, bool adopt);
    // Null is ignored. The geometry is taken over (adopt) or cloned and gets
    // one result slot; only its polygons (the polygon itself or the parts of
    // a multipolygon) are adjusted.
    void addClipPolygon(Geometries::Geometry* clip, bool adopt);

    void setOffsetEpsilon(double value) { m_offsetEpsilon = value; }
    double getOffsetEpsilon() const { return m_offsetEpsilon; }
    void setShrinkEpsilon(double value) { m_shrinkEpsilon = value; }
    double getShrinkEpsilon() const { return m_shrinkEpsilon; }
    void setIntersectAreaEpsilon(double value) { m_intersectAreaEpsilon = value; }
    double getIntersectAreaEpsilon() const { return m_intersectAreaEpsilon; }
    void setRemainAreaEpsilon(double value) { m_remainAreaEpsilon = value; }
    double getRemainAreaEpsilon() const { return m_remainAreaEpsilon; }
    // Kept for the operator's settings; the adjustment does not read it.
    void setFilterHutInRing(bool value) { m_filterHutInRing = value; }
    bool getFilterHutInRing() const { return m_filterHutInRing; }
    void setCrossProcess(bool value) { m_crossProcess = value; }
    bool getCrossProcess() const { return m_crossProcess; }

    // Passed to the buffer normaliser.
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setHoleRate(double value);

    // Adjusts the subject against every clip polygon; the results of an
    // earlier run are released first.
    void dealProcess();

    // Null without a subject, or when the huts took the whole of it.
    const Geometries::Geometry* getResultSubjectPolygons() const { return m_resultSubject; }
    // One slot per clip geometry, in the order added.
    const GeometryList& getResultClipPolygons() const { return m_resultClips; }

    // Releases the subject, the clip geometries and the results; the
    // parameters stay.
    void reset();

private:
    // The result of one class of clip polygons: a subject (owned; null with
    // `failed` false means the subject is gone) and one slot per listed
    // polygon (owned, null for a deleted hut).
    struct Pass;

    void releaseResults();
    GeometryList dealOuterHut(const std::vector<std::size_t>& positions, const Geometries::Geometry* subject);
    void dealClipOperation(const std::vector<std::size_t>& positions, const Geometries::Geometry* subject,
                           Pass& out);
    void dealAddInteriorRing(const std::vector<std::size_t>& positions, const Geometries::Geometry* subject,
                             Pass& out);
    // The slot of a crossing polygon against the subject s; false when an
    // operation failed (s and the slot are then left alone). s may become
    // null when the polygon takes the whole subject.
    bool clipOne(const Geometries::Geometry* clip, Geometries::Geometry*& subject, Geometries::Geometry*& slot);

    static double cacPolygonalArea(const Geometries::Geometry* geometry);
    static void collectLargeParts(const Geometries::Geometry* geometry, double limit,
                                  Geometries::GeoVectorT<Geometries::Polygon*>& out);
    static Geometries::Geometry* keepLargeParts(const Geometries::Geometry* geometry, double limit);
    static Geometries::Geometry* partsToGeometry(Geometries::GeoVectorT<Geometries::Polygon*>& parts);
    static Geometries::Geometry* dropSmallHoles(const Geometries::Geometry* geometry, double limit);

    Geometries::Geometry* m_subject;
    GeometryList m_clipGeometries;
    // Each polygon of the clip geometries and the position of its geometry.
    std::vector<const Geometries::Geometry*> m_singleClips;
    std::vector<std::size_t> m_owners;
    Geometries::Geometry* m_resultSubject;
    GeometryList m_resultClips;
    double m_offsetEpsilon;
    double m_shrinkEpsilon;
    double m_intersectAreaEpsilon;
    double m_remainAreaEpsilon;
    bool m_filterHutInRing;
    CartoKernel::GeometryUtilBufferNormalize* m_buffer;
    bool m_crossProcess;
};

} // namespace RefineKernel
} // namespace Vel
