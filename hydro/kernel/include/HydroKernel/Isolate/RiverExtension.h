#pragma once

// Building blocks for lengthening a dangling river arc onto another line:
// the probe that continues the arc's last segment, the hit of the probe on
// a line, the crossing test of a new piece against every arc segment, and
// the two spatial indexes those searches use. The isolated-river kernel and
// the skeleton-line extension both connect their ends through these.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class LineSegment;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace HydroKernel {
namespace RiverExtension {

typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;

// Envelopes of arcs; the data is the arc's position in the indexed list,
// rects the envelope each entry was entered under. An index kept in step
// with a topology's edits takes the entries of arcs an edit removed or
// reshaped out of the tree and marks them retired (retired empty: none is),
// and appends the arcs the edit made.
struct ArcIndex {
    ArcList arcs;
    Algorithm::RTree<std::uint64_t> tree;
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<bool> retired;
};

// Envelopes of arc segments; the data is the position in segments, each
// (index of the segment's first vertex, the arc's line). Rects and retired
// as above.
struct SegmentIndex {
    std::vector<std::pair<std::uint64_t, const Geometries::LineString*> > segments;
    Algorithm::RTree<std::uint64_t> tree;
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<bool> retired;
};

// The hit of a probe: the hit segment's two vertices and the point.
struct ProbeHit {
    Geometries::Point segmentStart;
    Geometries::Point segmentEnd;
    Geometries::Point point;
};

// Indexes the envelope of every non-null arc, in list order.
void buildArcIndex(const ArcList& arcs, ArcIndex& index);
// Indexes every segment of every non-null arc of the topology.
void buildSegmentIndex(Algorithm::Topology& topology, SegmentIndex& index);
// Inserts one more arc into a built index and returns its entry (none for
// an arc without a line).
std::optional<std::uint64_t> insertArc(Algorithm::TopoArc* arc, ArcIndex& index);
// Inserts the segments of one more line into a built index and returns the
// range [first, last) of their entries.
std::pair<std::uint64_t, std::uint64_t> insertSegments(const Geometries::LineString* line, SegmentIndex& index);
// Takes an entry, or the segment entries [first, last), out of the tree.
void retireEntry(ArcIndex& index, std::uint64_t entry);
void retireEntries(SegmentIndex& index, std::uint64_t first, std::uint64_t last);
// Whether an entry still stands for its arc.
inline bool isLive(const ArcIndex& index, std::uint64_t entry)
{
    return entry >= index.retired.size() || !index.retired[entry];
}
inline bool isLive(const SegmentIndex& index, std::uint64_t entry)
{
    return entry >= index.retired.size() || !index.retired[entry];
}

// The point distance x scale beyond the node on the line through the node
// and the arc's vertex next to it; none when that vertex coincides with the
// node (or the node is no end of the arc).
std::optional<Geometries::Point> cacExtendPoint(const Algorithm::TopoNode* node, const Algorithm::TopoArc* arc,
                                                double distance, double scale);

// Where the probe from probeStart to probeEnd first meets the line: of the
// segments whose intersection with the probe lies strictly inside the probe
// and on the segment (inside it or at one of its vertices), the one whose
// point is nearest to probeStart (the first of equal ones). A point on the
// segment's line beyond its ends, or on the probe's line behind its start,
// is no hit. None for a line of fewer than two vertices.
std::optional<ProbeHit> cacProbeIntersection(const Geometries::Point& probeStart, const Geometries::Point& probeEnd,
                                             const Geometries::LineString* line, double tolerance, double epsilon);

// Whether the segment properly crosses an indexed segment: the
// intersection lies strictly inside both (touching at an end does not
// count).
bool isSegmentCrossed(const Geometries::LineSegment& segment, const SegmentIndex& index, double tolerance,
                      double epsilon);

} // namespace RiverExtension
} // namespace HydroKernel
} // namespace Vel
