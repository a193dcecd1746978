#pragma once

// What the skeleton repair classes share: the source polygon and the given
// skeleton lines with their (layer id, FID) pairs, the arc-node topology of
// the lines and the outline, the sorting of its arcs into inside, outside
// and outline arcs, and (for the classes that have one) the constrained
// triangulation between the inside arcs and the outline with the groups of
// the triangles no inside arc reaches.
//
// Repair triangulation contract (the passes read it):
//   - vertex attributes are arc positions in the list handed to
//     buildTriGenerate: below inCount an inside arc, from inCount on an
//     outline arc; junction nodes carry the positions of all their listed
//     spokes as node attributes (searchNodeAttributes);
//   - every triangle flagged when built carries type bit 0x40;
//   - the triangles still flagged are grouped in triangleGroups, and
//     triangleGroupIndex names the group of each.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class LineString;
class Polygon;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge
namespace Algorithm {
class DelaunayBinaryTree;
class DelaunayTopology;
class Topology;
class TopoArc;
class TopoNode;
class TriTopoNode;
} // namespace Algorithm
namespace CartoKernel {
class TriangleGenerate;
} // namespace CartoKernel

namespace RefineKernel {

class SkeletonRepairFrame {
public:
    // Type bit of the triangles flagged when the repair triangulation was built.
    static constexpr unsigned char kTypeBuiltFlag = 0x40;

    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcList;
    typedef Geometries::GeoVectorT<Geometries::LineString*> LineList;
    typedef std::vector<std::pair<int, int>> IdPairList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;
    // A look-up only: nothing iterates it, so the hash order decides nothing.
    typedef std::unordered_map<const Algorithm::TriTopoPolygon*, std::uint64_t> TriangleIndexMap;

    // The triangulation members exist only withTriangulation.
    explicit SkeletonRepairFrame(bool withTriangulation);
    ~SkeletonRepairFrame();
    SkeletonRepairFrame(const SkeletonRepairFrame&) = delete;
    SkeletonRepairFrame& operator=(const SkeletonRepairFrame&) = delete;

    // Frees the inputs, empties the topology (tolerances kept) and drops the
    // triangulation.
    void reset();
    void dropTriangulation();

    void setSourcePolygon(const Geometries::Polygon* polygon, int layerId, int fid);
    void addSkeletonLine(const Geometries::LineString* line, int layerId, int fid);

    // False without a polygon or without lines. extraLines (may be null) are
    // added after the polygon, each with its pair of extraIds.
    bool buildTopology(const LineList* extraLines, const IdPairList* extraIds);
    // Arcs carrying a layer of skipLayers (may be null) go into no list.
    void cacInOutPolygonArcs(TopoArcList& inArcs, TopoArcList& outArcs, TopoArcList& outlineArcs,
                             const std::set<int>* skipLayers) const;
    // Higher middle point first, then the one further right; a stable sort.
    static void sortArcsByMiddlePoint(TopoArcList& arcs);
    // inArcs (positions below inCount) followed by the outline arcs.
    void buildTriGenerate(const TopoArcList& arcs, std::uint64_t inCount, bool markLineTriangles);

    // The inside-arc positions (values below inCount) recorded at the point
    // within tolerance, or else the vertex's own attribute.
    void insidePositionsAt(const Algorithm::TriTopoNode* node, double tolerance, std::uint64_t inCount,
                           Algorithm::AlgorithmVectorT<double>& values) const;
    // Strict containment in the prepared source polygon.
    bool polygonContains(const Geometries::Geometry* geometry) const;
    bool polygonContainsPoint(double x, double y) const;

    // Whether the prepared geometry meets the line, tested only on the
    // line's segments whose envelope meets box (box holds the prepared
    // geometry): a long line is never converted whole for a short probe.
    static bool preparedMeetsLine(const GeosBridge::PreparedGeometry* prepared, const Geometries::Envelope& box,
                                  const Geometries::LineString* line);

    // Whether the arc carries the layer (own layer id or a common-FID pair).
    static bool arcHasLayer(const Algorithm::TopoArc* arc, int layerId);
    // The spokes at the node carrying no record of the layer (the skeleton
    // arcs at the node when the layer is the outline's).
    static std::uint64_t otherLayerSpokeCount(const Algorithm::TopoNode* node, int layerId);

    Geometries::Polygon* sourcePolygon = nullptr;
    int sourcePolygonLayerID = 0;
    int sourcePolygonFID = 0;
    GeosBridge::PreparedGeometry* preparedSourcePolygon = nullptr;
    LineList srsLines;
    IdPairList srsLineIDs;
    Algorithm::Topology* topology = nullptr;

    CartoKernel::TriangleGenerate* triangleGenerate = nullptr;
    Algorithm::DelaunayTopology* delaunayTopology = nullptr;
    Algorithm::DelaunayBinaryTree* binaryTree = nullptr;
    Algorithm::AlgorithmVectorT<TriangleList> triangleGroups;
    TriangleIndexMap triangleGroupIndex;
    double densityScale = 0.0;
    double densityThreshold = 0.0;
};

} // namespace RefineKernel
} // namespace Vel
