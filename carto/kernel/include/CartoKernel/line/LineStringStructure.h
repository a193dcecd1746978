#pragma once

// The bend structure of one line string: the line's vertices are
// triangulated with its segments as constraints, the triangles classified
// (ears, junctions, hull triangles), the bends derived from them and
// arranged in a containment tree whose root spans the whole line.
//
// A structure analyses one line with initialize and is emptied with clear
// before it analyses another. A line that crosses itself (the triangulation
// adds points where segments cross) sets the self-intersection flag and
// gets a bare root.

#include <CartoKernel/line/LineStringBend.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
}

namespace CartoKernel {

class LineStringStructureNode;
class LineStringStructureTree;

class LineStringStructure {
public:
    typedef Algorithm::AlgorithmVectorT<std::uint64_t> IndexList;

    LineStringStructure();
    ~LineStringStructure();

    LineStringStructure(const LineStringStructure&) = delete;
    LineStringStructure& operator=(const LineStringStructure&) = delete;

    // The turning angle (radians) below which, or within which of a
    // reversal, a junction's middle vertex lets its two basic bends merge.
    void setBogusBasicBendAngle(double angle) { m_bogusBasicBendAngle = angle; }

    // Analyses the line; expects a fresh or cleared structure.
    void initialize(const Geometries::LineString* line);
    // Deletes bends and tree, empties points and lists, clears the flag;
    // the bogus basic bend angle is kept.
    void clear();

    bool isLineStringSelfIntersection() const { return m_selfIntersection; }
    // Owned by the structure; null until initialize.
    LineStringStructureTree* getLineStringStructureTree() { return m_structureTree.get(); }
    // The triangulation's points: the line's vertices, then any points
    // added where segments cross.
    const Geometries::GeoVectorT<Geometries::Point>& getPoints() const { return m_points; }

    // The getters append (they never clear the caller's list).
    void getSkeletonCharacterPoints(IndexList& out) const;
    void getBifurcateSides(IndexList& out) const;
    void getTriangularSideBorders(IndexList& out) const;
    void getBasicBends(IndexList& out) const;
    void getComplexBends(IndexList& out) const;
    void getMaxTriangularSideBorders(IndexList& out) const;

    // Lookups over the lists (first match in list order).
    bool isSkeletonCharacterPoint(std::uint64_t index) const;
    bool isBifurcateSide(const Edge& edge) const;
    bool isTriangularSideBorder(const Edge& edge) const;
    std::pair<bool, BasicBend*> containBasicBend(const BifurcateSide& side) const;
    std::pair<bool, ComplexBend*> containComplexBend(const BifurcateSide& side) const;
    std::pair<bool, BasicBend*> isBasicBendBaseLine(const Edge& edge) const;
    std::pair<bool, ComplexBend*> isComplexBendBaseLine(const Edge& edge) const;
    ComplexBend* getBelongedComplexBend(const Edge& edge) const;
    // The smallest ear apex strictly between the bend's ends, else kNoIndex.
    std::uint64_t getBendSkeletonCharacterPointIndex(const Bend* bend) const;
    // The first basic bend K with K.start < second.start and K.end > first.end.
    BasicBend* getNeighbourBend(const Bend* first, const Bend* second) const;

    struct Triangulation;

private:
    void findSkeletonCharacterPoints(const Triangulation& t);
    void findBifurcateSides(const Triangulation& t);
    void findTriangularSideBorders(const Triangulation& t);
    void findBasicBends(const Triangulation& t);
    void findComplexBends();
    void checkComplexBend();
    void mergeBogusBasicBend();
    void modifyBendBasicLine();
    const Bend* containBend(const BifurcateSide& side) const;
    std::vector<TriangularSideBorder> maxTriangularSideBorders() const;
    std::vector<Edge> maxNegativeBifurcateSides(const Triangulation& t, const TriangularSideBorder& border) const;
    void searchChild(const Edge& edge, const Triangulation& t, LineStringStructureNode* node);
    void buildLineStringStructureTree(const Triangulation& t);
    void buildLookups();
    bool isCharactorPoint(std::uint64_t index) const;
    bool isBaseLine(const Edge& edge) const;

    struct Lookups;

    Geometries::GeoVectorT<Geometries::Point> m_points;
    std::vector<SkeletonCharacterPoint> m_skeletonCharacterPoints;
    std::vector<BifurcateSide> m_bifurcateSides;
    std::vector<TriangularSideBorder> m_triangularSideBorders;
    std::vector<std::unique_ptr<BasicBend> > m_basicBends;
    std::vector<std::unique_ptr<ComplexBend> > m_complexBends;
    std::unique_ptr<LineStringStructureTree> m_structureTree;
    bool m_selfIntersection;
    double m_bogusBasicBendAngle;
    std::unique_ptr<Lookups> m_lookups;
};

} // namespace CartoKernel
} // namespace Vel
