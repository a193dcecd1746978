#pragma once

// Skeleton lines repaired where they leave their source polygon and come
// back: the outside piece of such a detour is removed and the two inside
// pieces end in a triangle next to the outline (at one common point when
// both ends fall into the same triangle and the joins stay inside). Outside
// pieces that form no detour (a dangle, a loop, a node shared with more
// than one inside arc), and detours that reach further than bufferDistance
// from the outline arcs at their ends, stay and are reported.
//
// Per polygon: setSourcePolygon, addSkeletonLine for every line part,
// process, then read getTopology (the repaired arcs) and getRemainOutArcs,
// then reset. Tolerances and bufferDistance survive reset.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <map>
#include <set>

#include <Algorithm/topology/TopoSerial.h>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class Topology;
class TopoArc;
class TopoNode;
class TriTopoPolygon;
} // namespace Algorithm

namespace RefineKernel {

class SkeletonRepairFrame;

class SkeletonLineClipRepair {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcList;
    typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> TopoArcSet;
    typedef std::map<Algorithm::TopoArc*, Geometries::LineString*, Algorithm::TopoSerialLess> ModifiedLineMap;

    SkeletonLineClipRepair();
    ~SkeletonLineClipRepair();
    // Owns its topology, triangle generator and binary tree: never copied.
    SkeletonLineClipRepair(const SkeletonLineClipRepair&) = delete;
    SkeletonLineClipRepair& operator=(const SkeletonLineClipRepair&) = delete;

    static SkeletonLineClipRepair* create();
    // Deletes the object and nulls the pointer; null is left alone.
    static void destroy(SkeletonLineClipRepair*& repair);

    // A copy is kept; null is ignored, a second polygon replaces the first.
    void setSourcePolygon(const Geometries::Polygon* polygon, int layerId, int fid);
    // A copy is kept with its (layer id, FID); null is ignored.
    void addSkeletonLine(const Geometries::LineString* line, int layerId, int fid);
    // Written straight through to the topology.
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setBufferDistance(double value) { m_bufferDistance = value; }
    double getBufferDistance() const { return m_bufferDistance; }

    // False when there is no polygon or no line, or when the topology has no
    // inside, no outside or no outline arc (the topology stays as built).
    bool process();

    Algorithm::Topology* getTopology() const;
    // The repair triangulation; null before the first build and after reset.
    Algorithm::DelaunayTopology* getDelaunayTopology() const;
    // Outside arcs left in the topology by the last process (owned by it).
    TopoArcList& getRemainOutArcs() { return m_remainOutArcs; }

    // Frees the inputs, empties the topology and the report and drops the
    // triangulation; the parameters stay.
    void reset();

private:
    bool clipArcEnd(Algorithm::TopoNode* node, const TopoArcList& arcs, ModifiedLineMap& modifiedLines,
                    std::uint64_t inCount, Geometries::LineString& workLine, Algorithm::TriTopoPolygon*& joinTriangle,
                    Geometries::Point& joinPoint, const Algorithm::TriTopoPolygon* otherEndTriangle);
    static bool isInOutJoinNode(const Algorithm::TopoNode* node, const TopoArcSet& inSet, const TopoArcSet& outSet,
                                TopoArcList& inSpokes);
    static void collectOutlineSpokes(const Algorithm::TopoNode* node, const TopoArcSet& inSet,
                                     const TopoArcSet& outSet, TopoArcSet& outline);
    static bool getModifiedLine(Algorithm::TopoArc* arc, const ModifiedLineMap& modifiedLines,
                                Geometries::LineString*& line);
    static void buildEndSegment(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                                const Geometries::Point& point, const Geometries::LineString& line,
                                Geometries::LineString& workLine);

    SkeletonRepairFrame* m_frame = nullptr;
    // Above 0: a detour whose middle lies further than this from the outline
    // arcs at its ends is kept.
    double m_bufferDistance = 0.0;
    TopoArcList m_remainOutArcs;
};

} // namespace RefineKernel
} // namespace Vel
