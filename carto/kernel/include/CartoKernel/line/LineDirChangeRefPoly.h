#pragma once

// Makes a line run in the direction of a reference ring (its vertex order):
// the line is reversed or left alone.
//
// Per ring: setLinearRing once, then per line setLine, process and reset
// with false; reset with true before a ring whose vertices must not mix with
// the last ring's. With geometry cloning off (the default) the caller's line
// is reversed in place and nothing set is released by the object.

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class LinearRing;
class Point;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoPolygon;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class GeometryPointRTree;
class LineSegmentRTree;

class LineDirChangeRefPoly {
public:
    LineDirChangeRefPoly();
    virtual ~LineDirChangeRefPoly();
    // Copies every setting; cloned geometries are cloned again, the caller's
    // are shared, and the copy indexes the same ring vertices.
    LineDirChangeRefPoly(const LineDirChangeRefPoly& other);
    LineDirChangeRefPoly& operator=(const LineDirChangeRefPoly& other);

    static LineDirChangeRefPoly* create();
    static void destroy(LineDirChangeRefPoly*& object);

    void setGeometryClone(bool clone) { m_geometryClone = clone; }
    // Search radius when a point is located on a line; negative: up to the
    // line's nearest point.
    void setCatchBuffer(double buffer) { m_catchBuffer = buffer; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }

    // Null is ignored.
    void setLine(Geometries::LineString* line);
    // Null is ignored; the ring's vertices join those of earlier rings in the
    // vertex index until reset(true).
    void setLinearRing(Geometries::LinearRing* ring);
    // Forgets the line; with true also the ring and the indexed vertices.
    void reset(bool all);
    void process();
    Geometries::LineString* getResLine() const { return m_line; }

private:
    struct Located {
        std::uint64_t segment = 0;
        double squared = 0;
        bool onSegment = false;
    };

    bool checkAllPointMatch(std::vector<std::uint64_t>& ringIndices);
    void processAllPointMatch(const std::vector<std::uint64_t>& ringIndices);
    void processOutLineHit();
    void processSimpleTargetArc(Algorithm::TopoPolygon* face, Algorithm::TopoArc* target);
    void processSeparateLine();
    bool findTargetArc(const std::vector<Algorithm::TopoArc*>& arcs, Algorithm::TopoPolygon*& face,
                       Algorithm::TopoArc*& target) const;
    void prepareTopology(Algorithm::Topology& topology) const;
    bool isLineAgainstRing(const Geometries::LineString* line);
    bool isArcAgainstLine(const Geometries::LineString* arc, const Geometries::LineString* line);
    bool locateOnRing(const Geometries::Point& point, Located& located, Geometries::Point& foot);
    void releaseLine();
    void releaseRings();

    struct IndexDeleter {
        void operator()(GeometryPointRTree* index) const;
        void operator()(LineSegmentRTree* index) const;
    };

    Geometries::LineString* m_line;
    Geometries::LinearRing* m_ring;
    std::unique_ptr<GeometryPointRTree, IndexDeleter> m_vertexIndex;
    bool m_geometryClone;
    double m_catchBuffer;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_redundancyVertexTolerance;

    bool m_ownsLine;
    // Every ring whose vertices are indexed, in order, and which of them the
    // object cloned (those stay alive while indexed).
    std::vector<Geometries::LinearRing*> m_indexedRings;
    std::vector<bool> m_ownedRings;
    // Segment index of the current ring, built once for its point locations.
    std::unique_ptr<LineSegmentRTree, IndexDeleter> m_ringSegments;
};

} // namespace CartoKernel
} // namespace Vel
