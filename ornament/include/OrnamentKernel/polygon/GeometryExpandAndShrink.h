#pragma once

// Closing and opening of a set of polygons: buffer out, merge neighbours,
// buffer back in (or the other way round). Small gaps between neighbours are
// filled by a closing; narrow parts and small polygons vanish in an opening.
// A closing keeps every input covered only with round joins: a mitred
// shrink reaches into the concave corners where merged outlines meet, up to
// the mitre limit times the distance.

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeoVectorT.h>

#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace OrnamentKernel {

class GeometryExpandAndShrink {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    // When two buffered polygons are merged (the modes of the polygon
    // neighbour clustering); any other value merges nothing.
    enum NeighborMode : int {
        // They intersect.
        kIntersects = 0,
        // They touch along a line without overlapping ("F***1****").
        kEdgeTouch = 1,
        // They touch at points only ("F***0****").
        kPointTouch = 2,
        // They share boundary lines or overlap.
        kEdgeOrOverlap = 3
    };

    GeometryExpandAndShrink() = default;
    // A copy takes every parameter and clones of every geometry.
    GeometryExpandAndShrink(const GeometryExpandAndShrink& other);
    GeometryExpandAndShrink& operator=(const GeometryExpandAndShrink& other);
    ~GeometryExpandAndShrink() = default;

    // Takes the geometry over (released by reset or the destructor). A null
    // geometry is kept and skipped by every step.
    void addGeometry(Geometries::Geometry* geometry);

    void setExpandBuffer(double distance) { m_expandBuffer = distance; }
    // Stores the negated distance: callers pass a positive one.
    void setShrinkBuffer(double distance) { m_shrinkBuffer = -distance; }
    // GEOS buffer style: segments a quarter circle, end cap (1 round, 2 flat,
    // 3 square), join (1 round, 2 mitre, 3 bevel), mitre limit. The join
    // style also picks the join of the polygon offset.
    void setBufferParameters(int quadrantSegments, int endCapStyle, int joinStyle, double mitreLimit);
    // True buffers through the polygon offset, false through GEOS.
    void setBufferMethod(bool useOffset) { m_useOffset = useOffset; }
    void setNeighborMode(NeighborMode mode) { m_neighborMode = mode; }

    // Expand by expand, shrink by shrink (both positive distances).
    void Initialize(double expand, double shrink, NeighborMode mode, bool useOffset);
    // Expand and shrink by cacBuffDistance of the inputs added so far.
    void Initialize(NeighborMode mode, bool useOffset);

    // The mean, over the inputs whose envelope overlaps another input's
    // envelope, of the mean GEOS distance to those others; 0 when no input
    // has such a neighbour.
    double cacBuffDistance() const;

    // Closing: expand the inputs, merge neighbours when merge is set, shrink.
    // Opening: the same with shrink and expand exchanged. Both append to the
    // lists, so a second run follows reset; with no inputs nothing happens.
    // Every geometry is buffered on its own: a mitre that runs out of its
    // merged outline ends there and cuts no neighbouring outline, as it
    // would in one GEOS buffer of the whole merged set.
    void dealExpandAndShrink(bool merge);
    void dealShrinkAndExpand(bool merge);

    // The object's own result geometries, valid until reset or destruction.
    GeometryList getResultGeometries() const;

    // Releases and empties the inputs, the stages and the results; the
    // parameters stay.
    void reset();

    double getExpandBuffer() const { return m_expandBuffer; }
    double getShrinkBuffer() const { return m_shrinkBuffer; }
    NeighborMode getNeighborMode() const { return m_neighborMode; }
    bool getBufferMethod() const { return m_useOffset; }
    int getQuadrantSegments() const { return m_quadrantSegments; }
    int getEndCapStyle() const { return m_endCapStyle; }
    int getJoinStyle() const { return m_joinStyle; }
    double getMitreLimit() const { return m_mitreLimit; }
    std::size_t getInputCount() const { return m_inputs.size(); }
    std::size_t getFirstStageCount() const { return m_firstStage.size(); }
    std::size_t getMergedStageCount() const { return m_mergedStage.size(); }

    // The polygon-offset join for a GEOS join style: round (2) for 1, mitre
    // (1) for 2, square (0) for any other.
    static int offsetJoinType(int joinStyle);

private:
    typedef Algorithm::OwnedGeometry<Geometries::Geometry> Owned;
    typedef std::vector<Owned> OwnedList;

    void dealBuffer(const OwnedList& source, OwnedList& target, double distance) const;
    void dealExpand(const OwnedList& source, OwnedList& target) const { dealBuffer(source, target, m_expandBuffer); }
    void dealShrink(const OwnedList& source, OwnedList& target) const { dealBuffer(source, target, m_shrinkBuffer); }
    static void dealUnion(const OwnedList& source, OwnedList& target, NeighborMode mode);
    void runSequence(bool expandFirst, bool merge);

    OwnedList m_inputs;
    OwnedList m_firstStage;
    OwnedList m_mergedStage;
    OwnedList m_results;
    double m_expandBuffer = 0;
    double m_shrinkBuffer = 0;
    NeighborMode m_neighborMode = kEdgeOrOverlap;
    int m_quadrantSegments = 2;
    int m_endCapStyle = 3;
    int m_joinStyle = 3;
    double m_mitreLimit = 0;
    bool m_useOffset = false;
};

} // namespace OrnamentKernel
} // namespace Vel
