#pragma once

// Gaps in the skeleton of one polygon closed without a triangulation:
// pairs of dangling inside ends that face each other are linked, dangling
// ends are extended straight on to the outline, and skeleton lines arriving
// at the outline from outside are extended into the polygon up to the first
// inside arc. Every added piece is a straight two-point arc carrying bit 6
// of the arc flag byte; the result lines are copies of those arcs' lines
// with (layer id, FID) of the arc each continues.
//
// Restrict lines take part in the topology but are neither inside nor
// outside arcs; where one runs along the outline, an extended end may end
// on the middle of that stretch.
//
// processMode bits: 0x1 link dangling ends, 0x2 extend dangling ends, 0x4
// extend outside arcs. bufferLength 0 or less switches all three off.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

class SkeletonRepairFrame;

class SkeletonLineExtendRepair {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcList;
    typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> TopoArcSet;
    typedef Algorithm::RTree<std::size_t> SegmentTree;
    // (vertex index of the segment's start, its line), by segment number.
    typedef std::vector<std::pair<std::size_t, const Geometries::LineString*>> SegmentList;

    // The bit of the arc flag byte that marks the arcs this class made.
    static constexpr int kResultFlagBit = 6;

    SkeletonLineExtendRepair();
    ~SkeletonLineExtendRepair();
    // Owns its topology and lines: never copied.
    SkeletonLineExtendRepair(const SkeletonLineExtendRepair&) = delete;
    SkeletonLineExtendRepair& operator=(const SkeletonLineExtendRepair&) = delete;

    static SkeletonLineExtendRepair* create();
    // Deletes the object and nulls the pointer; null is left alone.
    static void destroy(SkeletonLineExtendRepair*& repair);

    void setSourcePolygon(const Geometries::Polygon* polygon, int layerId, int fid);
    void addSkeletonLine(const Geometries::LineString* line, int layerId, int fid);
    // A copy with its ids; null is ignored.
    void addRistrictLine(const Geometries::LineString* line, int layerId, int fid);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setBufferLength(double value) { m_bufferLength = value; }
    double getBufferLength() const { return m_bufferLength; }
    void setLinkAngleEpsilon(double value) { m_linkAngleEpsilon = value; }
    double getLinkAngleEpsilon() const { return m_linkAngleEpsilon; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    unsigned char getProcessMode() const { return m_processMode; }

    // False when there is no polygon or no line, or no inside or no outline
    // arc; the result lists then stay empty.
    bool process();

    Algorithm::Topology* getTopology() const;
    std::size_t getSrsLineCount() const;
    // Null or -1 out of range.
    const Geometries::LineString* getSrsLine(std::uint64_t index) const;
    int getSrsLineLayerID(std::uint64_t index) const;
    int getSrsLineFID(std::uint64_t index) const;
    std::size_t getResLineCount() const { return m_resLines.size(); }
    // Owned by the object until reset; null or -1 out of range.
    const Geometries::LineString* getResLine(std::uint64_t index) const;
    int getResLineLayerID(std::uint64_t index) const;
    int getResLineFID(std::uint64_t index) const;

    // Frees the inputs, the restrict lines and the result and empties the
    // topology; the parameters stay.
    void reset();

    // The reference point of the line's end (atEnd) or start for its
    // direction: the neighbouring vertex, or the one after it when the end
    // segment is shorter than tolerance and that vertex lies more than twice
    // as far.
    static void getEndDirectionPoint(const Geometries::LineString* line, bool atEnd, double tolerance,
                                     Geometries::Point& out);
    // False when the first spokes of a and b lead to one node closer to a
    // than the squared limit.
    static bool isNotNearCommonNeighbour(const Algorithm::TopoNode* a, const Algorithm::TopoNode* b,
                                         double squaredLimit);
    // Shortens line in place by 0.01 of its end segments; whether it then
    // meets a spoke of a or b.
    static bool isLinkLineCrossSpokes(Geometries::LineString* line, const Algorithm::TopoNode* a,
                                      const Algorithm::TopoNode* b);
    // A detached copy of the arc with the two-point line p-q.
    static Algorithm::TopoArc* makeLinkArc(const Algorithm::TopoArc* arc, const Geometries::Point& p,
                                           const Geometries::Point& q);
    static void buildSegmentTree(const TopoArcList& arcs, SegmentTree& tree, SegmentList& segments);
    // The hit of the ray from end away from direction, length long, nearest
    // to end (the first of equal ones); false when it meets no segment.
    static bool cacRayIntersection(const Geometries::Point& end, const Geometries::Point& direction,
                                   Geometries::Point& hit, const Geometries::LineString*& hitLine,
                                   SegmentTree& tree, const SegmentList& segments, double length,
                                   double searchMargin, double tolerance);
    static bool isRistrictLayerArc(const Algorithm::TopoArc* arc, const std::set<int>& layers);
    static bool isSharedArcInLayerSet(const Algorithm::TopoArc* arc, int layerId, const std::set<int>& layers,
                                      const Algorithm::AlgorithmVectorT<int>& commonFIDs);
    // No spoke in first, exactly two in third and at least one in second.
    static bool isOutTouchNode(const Algorithm::TopoNode* node, const TopoArcSet& first, const TopoArcSet& second,
                               const TopoArcSet& third);

private:
    bool linkDangleArc(const TopoArcSet& inSet);
    bool extendDangleArc(const TopoArcSet& inSet, const TopoArcList& outlineArcs);
    bool extendOutArc(const TopoArcSet& outSet, const TopoArcSet& inSet, const TopoArcList& inArcs,
                      const TopoArcList& outlineArcs);
    bool isDanglingInsideEnd(const Algorithm::TopoNode* node, const TopoArcSet& inSet) const;
    void insertResultArcs(TopoArcList& arcs);
    void sortArcs(TopoArcList& inArcs, TopoArcList& outArcs, TopoArcList& outlineArcs) const;

    SkeletonRepairFrame* m_frame = nullptr;
    Geometries::GeoVectorT<Geometries::LineString*> m_ristrictLines;
    std::vector<std::pair<int, int>> m_ristrictLineIDs;
    double m_bufferLength = 0.0;
    // pi/6: 30 degrees off a straight continuation at either end.
    double m_linkAngleEpsilon = 0.5235987755982988;
    unsigned char m_processMode = 7;
    Geometries::GeoVectorT<Geometries::LineString*> m_resLines;
    std::vector<std::pair<int, int>> m_resLineIDs;
};

} // namespace RefineKernel
} // namespace Vel
