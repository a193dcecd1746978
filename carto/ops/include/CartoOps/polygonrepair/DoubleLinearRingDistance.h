#pragma once

// The closest pair of points between two rings (or lines), one on each,
// with the indices of their closest vertices: a vertex search within the
// buffer distance in both directions, followed by the projections of the
// found vertices onto the other ring. Densified rings make the vertex
// search find the true nearest points. isExtend tells whether the main
// skeleton lines of the two rings' polygons lie end to end rather than
// side by side. The rings are borrowed.

#include <Geometries/Point.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Vel {
namespace Geometries {
class LinearRing;
class LineString;
} // namespace Geometries
namespace Algorithm {
template <class DATATYPE, class ELEMTYPE, int NUMDIMS, class ELEMTYPEREAL, int TMAXNODES, int TMINNODES>
class RTree;
}

namespace CartoKernel {

class DoubleLinearRingDistance {
public:
    using VertexTree = Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4>;

    DoubleLinearRingDistance();
    ~DoubleLinearRingDistance();
    // A copy keeps the rings and the buffer distance; its vertex indexes
    // are rebuilt by its next process.
    DoubleLinearRingDistance(const DoubleLinearRingDistance& other);
    DoubleLinearRingDistance& operator=(const DoubleLinearRingDistance& other);

    static DoubleLinearRingDistance* create();
    static void destroy(DoubleLinearRingDistance*& distance);

    // Any line string is accepted.
    void setLinearRingA(const Geometries::LineString* ring) { m_ringA = ring; }
    void setLinearRingB(const Geometries::LineString* ring) { m_ringB = ring; }
    // Half the width of the window searched round each vertex.
    void setBufferDis(double value) { m_bufferDis = value; }
    double getBufferDis() const { return m_bufferDis; }
    // Empties both vertex indexes.
    void reset();

    // The nearest points (a on ring A, b on ring B) and the indices of the
    // nearest vertex pair; false, the points untouched, for a missing ring
    // or when no vertex of one ring lies in the window of a vertex of the
    // other. Equal distances keep the earlier candidate: the vertex pairs
    // before the projections, ring A's vertices before ring B's.
    bool process(Geometries::Point& a, Geometries::Point& b, std::uint64_t& indexA, std::uint64_t& indexB);

    // True when the main skeleton lines of the two polygons lie end to end.
    // With a debug folder that holds a template layer "test", the flagged
    // triangles of ring B's polygon go into its layer "triangle" and the two
    // skeleton lines into "geo2" (geometries only, the template's fields);
    // without a folder nothing is written.
    bool isExtend() const;
    // Empty (the default) or null: no debug output.
    void setDebugFolder(const char* folder) { m_debugFolder = folder != nullptr ? folder : ""; }
    const std::string& getDebugFolder() const { return m_debugFolder; }

    // The length of line 2's projection onto the chord of line 1 that falls
    // within that chord.
    static void pointHitDis(const Geometries::LineString* line1, const Geometries::LineString* line2, double& length);
    static void pointHitDisRatio(const Geometries::LineString* line1, const Geometries::LineString* line2,
        double& ratio1, double& ratio2);

private:
    // The nearest vertex pair from p to q within the window, q found
    // through its index; found indices in ascending order, the first of
    // equal distances kept.
    void cacNearestPoint(const Geometries::LineString* p, const Geometries::LineString* q, VertexTree& indexQ,
        std::uint64_t& indexP, std::uint64_t& indexInQ, double& distance) const;

    const Geometries::LineString* m_ringA = nullptr;
    const Geometries::LineString* m_ringB = nullptr;
    double m_bufferDis = 0.0;
    std::string m_debugFolder;
    std::unique_ptr<VertexTree> m_indexA;
    std::unique_ptr<VertexTree> m_indexB;
};

} // namespace CartoKernel
} // namespace Vel
