#pragma once

// Skeleton lines newly extracted from a river polygon reconciled with the
// river's existing single-line course: the river area around the existing
// lines (the flagged triangles of the polygon's triangulation that meet
// them) is cut out of the extracted lines, a topology of both is built
// (existing lines layer 1, extracted lines layer 2, the area's outline
// layer 0), small extracted river trees and short isolated arcs are
// dropped, every cut end is lengthened back through the area onto an
// existing line, and the extracted lines that remain are the result.
//
// extendStyle bits:
//   0x01  probe along the arc's last segment
//   0x04  probe that must meet the existing line at about a right angle
//   0x02  nearest-point connection, where no probe was taken at the node
//
// The object owns its topology, both line collections, the prepared
// existing lines, the river area, the result and the arc filter; it cannot
// be copied. The polygon and the triangulation are not owned.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class MultiLineString;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge
namespace RefineKernel {
class TopologyArcFilter;
} // namespace RefineKernel

namespace HydroKernel {

class SkeletonLinesToPolygon {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> TopoNodeVector;

    SkeletonLinesToPolygon();
    ~SkeletonLinesToPolygon();
    SkeletonLinesToPolygon(const SkeletonLinesToPolygon&) = delete;
    SkeletonLinesToPolygon& operator=(const SkeletonLinesToPolygon&) = delete;

    static SkeletonLinesToPolygon* create();
    // Deletes the object and nulls the caller's pointer; null is left alone.
    static void destroy(SkeletonLinesToPolygon*& object);

    // The collection takes the line over; a null line is ignored.
    void addOrigialLine(Geometries::LineString* line);
    void addExtractLine(Geometries::LineString* line);

    void setSrsPolygon(const Geometries::Polygon* polygon) { m_srsPolygon = polygon; }
    void setDelaunayTopology(Algorithm::DelaunayTopology* triangulation) { m_delaunayTopology = triangulation; }
    // The snap of the topology built of the cut lines. It must be positive:
    // where an extracted line starts on a drawn one, the difference leaves
    // slivers of about 1e-10 that only a snap folds into the node, so a value
    // that is not positive is taken as kDefaultFuzzyTolerance.
    static constexpr double kDefaultFuzzyTolerance = 1e-6;
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value > 0 ? value : kDefaultFuzzyTolerance; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setTopoProcessType(int value) { m_topoProcessType = value; }
    void setRiverTreeLengthEpsilon(double value) { m_riverTreeLengthEpsilon = value; }
    void setRiverTreeAverageLengthEpsilon(double value) { m_riverTreeAverageLengthEpsilon = value; }
    void setDangleArcLength(double value) { m_dangleArcLength = value; }
    void setExtendDistanceEpsilon(double value) { m_extendDistanceEpsilon = value; }
    void setExtendStyle(unsigned char value) { m_extendStyle = value; }
    void setScaleEpsilon(double value) { m_scaleEpsilon = value; }
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    void setSemanticShift(bool value) { m_semanticShift = value; }

    Algorithm::Topology* getTopology() const { return m_topology; }
    Algorithm::DelaunayTopology* getDelaunayTopology() const { return m_delaunayTopology; }
    // The river area and the result stay owned by the object, valid until
    // the next process, reset or destroy.
    const Geometries::Geometry* getBufferGeos() const { return m_bufferGeos; }
    const Geometries::Geometry* getResultExtractLines() const { return m_resultExtractLines; }
    // The arcs of layer 2 as the arc filter holds them.
    void getResultExtractArcs(TopoArcVector& arcs) const;
    // With the semantic shift: the extracted arcs the shift handed an entity,
    // in its order. An arc given a drawn river's entity carries layer ID 1
    // and that river line's running number as its ID; one nothing decided
    // keeps the shift's default. Valid until the next process or reset.
    void getShiftedExtractArcs(TopoArcVector& arcs) const;

    // The run; true when the lines were cut and linked. Missing extracted
    // lines, polygon or triangulation: false, topology untouched. No river
    // area: the result is a copy of all extracted lines, and false.
    bool process();
    bool extractPolygon();
    bool cutLine();
    bool buildTopology();
    bool linkLine();

    // Releases the inputs, the prepared lines, the river area and the
    // result, empties the layer-ID sets and resets the arc filter; the
    // topology, the polygon and the settings stay.
    void reset();

private:
    // Reaches the extension steps on a hand-built topology.
    friend struct SkeletonLinesToPolygonTestAccess;

    void rebuildArcFilter();
    void removeArcs(TopoArcVector& arcs);
    // The ends of extracted arcs cut at the river outline (or, with all
    // dangles, every node of one arc), by layer ID, then longest arc first.
    void getTargetDangleNode(TopoNodeVector& nodes, bool allDangles);
    // Lengthens the own arc at each node onto a nearby candidate arc; all
    // changes go into the topology in one update. False when the distance
    // is not positive or there are no nodes.
    bool extendArc(const TopoNodeVector& nodes, double distance, unsigned char extendStyle, bool keepSameFeature);

    Algorithm::Topology* m_topology = nullptr;
    std::vector<Geometries::LineString*> m_existingLines;
    std::vector<Geometries::LineString*> m_extractLines;
    Geometries::MultiLineString* m_existingLineCollection = nullptr;
    Geometries::MultiLineString* m_extractLineCollection = nullptr;
    GeosBridge::PreparedGeometry* m_preparedExistingLines = nullptr;
    Geometries::Geometry* m_resultExtractLines = nullptr;
    const Geometries::Polygon* m_srsPolygon = nullptr;
    Algorithm::DelaunayTopology* m_delaunayTopology = nullptr;
    double m_fuzzyTolerance = kDefaultFuzzyTolerance;
    double m_intersectionEpsilon = 1e-10;
    double m_redundancyVertexTolerance = 0;
    int m_topoProcessType = 0x3F;
    Geometries::Geometry* m_bufferGeos = nullptr;
    RefineKernel::TopologyArcFilter* m_arcFilter = nullptr;
    double m_riverTreeLengthEpsilon = 0;
    double m_riverTreeAverageLengthEpsilon = 0;
    double m_dangleArcLength = 0;
    double m_extendDistanceEpsilon = 0;
    unsigned char m_extendStyle = 3;
    double m_scaleEpsilon = 1.0;
    double m_angleEpsilon = 0.17;
    std::set<int> m_extractLayerIDs;
    std::set<int> m_bufferLayerIDs;
    std::set<int> m_existingLayerIDs;
    bool m_semanticShift = false;
    TopoArcVector m_shiftedExtractArcs;
};

} // namespace HydroKernel
} // namespace Vel
