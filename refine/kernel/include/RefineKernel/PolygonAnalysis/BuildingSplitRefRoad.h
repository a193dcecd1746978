#pragma once

// Cuts a building where a road centre line runs through it for a short
// stretch and meets the outline at a corner-like notch: the road's buffer
// (half its width to each side) is taken out of the building and the pieces
// left are the result. The building and the roads are noded in a work
// topology (the building on layer 0, road i on layer 1 with id i); a road
// piece inside the building cuts when it is short (absolutely and as a share
// of its road), both its ends lie where the road crosses the outline and at
// one end the outline turns square to the road within half the road width
// and then runs along it.
//
// Every run that does not cut leaves one result, a copy of the building.
// The splitter owns its building, lines, results and topology.

#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <map>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class BuildingSplitRefRoad {
public:
    BuildingSplitRefRoad();
    ~BuildingSplitRefRoad();
    // It owns its building, lines, results and topology.
    BuildingSplitRefRoad(const BuildingSplitRefRoad&) = delete;
    BuildingSplitRefRoad& operator=(const BuildingSplitRefRoad&) = delete;

    static BuildingSplitRefRoad* create();
    static void destroy(BuildingSplitRefRoad*& splitter);

    // Releases the building, the lines and the results, clears the topology
    // and the widths; the settings stay.
    void reset();
    // Stores a copy; null is ignored. A building stored earlier is released.
    void setPolygon(const Geometries::Polygon* polygon);
    // Stores a copy of the line (null is ignored) under the next line index,
    // with its own width or with the common line width.
    void addLine(const Geometries::LineString* line, double width);
    void addLine(const Geometries::LineString* line);

    void setLineWidth(double width) { m_lineWidth = width; }
    void setCutLengthEpsilon(double length) { m_cutLengthEpsilon = length; }
    void setCutLengthRatioEpsilon(double ratio) { m_cutLengthRatioEpsilon = ratio; }
    // The work topology's tolerances.
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    // True when the building was cut; the pieces are appended to the
    // results. False leaves a copy of the building there (nothing without a
    // building).
    bool dealSplit();

    const Geometries::GeoVectorT<Geometries::Polygon*>& getResPolygons() const { return m_resPolygons; }

private:
    // The two vertices that follow a node along one outline arc.
    struct OutlineTurn;

    bool isCuttingPiece(const Algorithm::TopoArc* piece) const;
    double widthOf(int line) const;
    // At least one road arc and exactly two outline arcs of three vertices
    // or more at the node; turns receives the two outline turns.
    bool nodeTest(const Algorithm::TopoNode* node, OutlineTurn turns[2]) const;
    bool cornerTest(const Geometries::Point& node, const OutlineTurn turns[2], const Geometries::Point& next,
                    double width) const;
    bool cutBuilding(const Geometries::GeoVectorT<const Algorithm::TopoArc*>& pieces);
    void keepBuilding();

    Geometries::Polygon* m_polygon;
    Geometries::GeoVectorT<Geometries::LineString*> m_lines;
    Geometries::GeoVectorT<Geometries::Polygon*> m_resPolygons;
    double m_lineWidth;
    double m_cutLengthEpsilon;
    double m_cutLengthRatioEpsilon;
    Algorithm::Topology* m_topology;
    std::map<std::uint64_t, double> m_lineWidths;
};

} // namespace RefineKernel
} // namespace Vel
