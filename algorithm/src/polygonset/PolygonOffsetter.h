#pragma once

// Offsetting of integer paths with a Z (source index) on every vertex.
//
// Clipper's own offsetter returns coordinates only. This one builds the
// same offset outlines as Clipper 6.4's ClipperOffset, integer for integer
// (joins, end caps, miter limit, arc tolerance, orientation fix-up), tags
// every outline vertex with a Z, and cleans the outlines with the same
// Clipper union, so that the result is the one ClipperOffset gives and the
// Z of every result vertex can be looked up from the outlines.
//
// Z of the outline vertices: each edge normal carries the Z of its edge's
// start vertex in the direction of travel; a vertex built at source vertex
// j with one normal takes that normal's Z (square joins, butt and square
// ends: the normal each corner is built with; miter joins: the normal of
// the edge leaving j); round joins and round ends take the Z of vertex j,
// and so does j itself where a concave corner passes through it.

#include <cstdint>
#include <vector>

#include "polygonset/PolygonPathStore.h"

namespace Vel {
namespace Algorithm {

class PolygonOffsetter
{
public:
    // Without trackZ the outlines carry no Z (outlineZ stays empty), which
    // spares the work when nobody asks for index lists.
    PolygonOffsetter(double miterLimit, double arcTolerance, bool trackZ = true);

    // z may be null (every vertex then gets -1).
    void addPath(const ClipperLib::Path& path, const std::vector<int64_t>* z, ClipperLib::JoinType joinType,
        ClipperLib::EndType endType);
    void clear();

    // Builds the outlines for delta (in integer units) and unites them into
    // tree; topNodes receives the result's outer nodes in tree order (for a
    // negative delta, the children of the frame Clipper's union needs).
    // False, with nothing in topNodes, when the outlines would leave
    // Clipper's coordinate range. Clipper may throw; the caller catches.
    bool execute(double delta, ClipperLib::PolyTree& tree, std::vector<ClipperLib::PolyNode*>& topNodes);

    // The outlines of the last execute, with their vertex Z.
    const ClipperLib::Paths& outlines() const { return m_destPolys; }
    const std::vector<std::vector<int64_t>>& outlineZ() const { return m_destZ; }

private:
    struct Source
    {
        ClipperLib::Path contour;
        std::vector<int64_t> z;
        ClipperLib::JoinType joinType;
        ClipperLib::EndType endType;
    };
    struct Normal
    {
        double x;
        double y;
        int64_t z;
    };

    void fixOrientations();
    bool fitsRange(double delta) const;
    void doOffset(double delta);
    void offsetSource(const Source& source);
    void offsetPoint(int j, int& k, ClipperLib::JoinType joinType);
    void doSquare(int j, int k);
    void doMiter(int j, int k, double r);
    void doRound(int j, int k);
    void push(double x, double y, int64_t z);
    void pushExact(const ClipperLib::IntPoint& p, int64_t z);

    int64_t zOf(int j) const { return m_src->z.empty() ? -1 : m_src->z[static_cast<std::size_t>(j)]; }

    double m_miterLimit;
    double m_arcTolerance;
    bool m_trackZ;
    std::vector<Source> m_sources;
    // Path and vertex of the lowest closed-polygon vertex (-1: none yet).
    int m_lowestPath = -1;
    int m_lowestVertex = 0;

    ClipperLib::Paths m_destPolys;
    std::vector<std::vector<int64_t>> m_destZ;
    const Source* m_src = nullptr;
    ClipperLib::Path m_destPoly;
    std::vector<int64_t> m_destPolyZ;
    std::vector<Normal> m_normals;
    double m_delta = 0.0;
    double m_sinA = 0.0;
    double m_sin = 0.0;
    double m_cos = 0.0;
    double m_miterLim = 0.0;
    double m_stepsPerRad = 0.0;
};

}  // namespace Algorithm
}  // namespace Vel
