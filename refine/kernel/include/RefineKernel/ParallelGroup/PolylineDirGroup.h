#ifndef VEL_REFINEKERNEL_POLYLINEDIRGROUP_H
#define VEL_REFINEKERNEL_POLYLINEDIRGROUP_H

// Direction groups of the lines of one block.
//
// Every line arc of the block (the ditches of a field, the streets of a
// quarter) that lies on no name-boundary layer is a stroke, numbered by its
// position in the stroke list. Strokes whose chord is shorter than the bend
// ratio of their length are bent and take no part in the grouping; two
// straight strokes are neighbours when one lies within the other's buffer at
// the interval distance, each covers more than the hit ratio of the other
// along their chords, the one is the nearest stroke of the other on its
// side, and their directions differ by less than the angle tolerance. A
// direction group is a set of strokes joined by chains of neighbours; groups
// of three or more are the block's parallel pattern, and cacParallelRatio
// gives the share of the strokes' length that lies in them.
//
// Candidates and strokes follow the arcs' creation order, so stroke numbers
// and groups are the same from run to run. The object reads the topology and
// never changes it; it owns no arc. Each recognize starts from the block's
// inputs alone. reset empties the inputs and every result; the parameters
// and the registered layers stay. Copies are not made: a copy would share the
// owned filter and offset operator.
//
// process then orders every group across its direction, so that a position
// in the group is a place in the row, marks the strokes that bound or break
// the row (a face on one side only, faces of very different size, a stroke
// of a longer named line, the outer strokes of a row of dangles) and keeps
// those and one stroke every stepNumber + 1 positions between them.
// Groups that are no row (one stroke, or short pieces of lines going on
// straight through their nodes) are handed back unprocessed; the strokes of
// a thinned row that are not kept are in neither result list.

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/LineSegment.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace Geometries {
class Polygon;
} // namespace Geometries
namespace Algorithm {
class PolygonSetOperator;
class Topology;
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {

class TopologyArcFilter;

class PolylineDirGroup {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    // Stroke numbers: positions in the stroke list.
    typedef std::vector<std::uint64_t> StrokeList;
    typedef std::vector<StrokeList> GroupList;

    PolylineDirGroup();
    ~PolylineDirGroup();
    PolylineDirGroup(const PolylineDirGroup&) = delete;
    PolylineDirGroup& operator=(const PolylineDirGroup&) = delete;

    static PolylineDirGroup* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(PolylineDirGroup*& object);

    // ---- The block -------------------------------------------------------------

    // With a topology every arc asked about is measured; without one only
    // the strokes have lengths.
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    // Only tells that there is a block: its geometry is not read.
    void setBlockPolygon(const Geometries::Polygon* polygon) { m_blockPolygon = polygon; }
    // Replaces the source arcs with a copy of the list.
    void setSrsTopoArcs(const ArcList& arcs) { m_srsTopoArcs = arcs; }
    // Adds the arcs known to lie inside the block.
    void setInPolygonArcs(const ArcList& arcs);
    // Arcs of these layers are never strokes.
    void addNameBoudaryLayerID(int layerId) { m_nameBoundaryLayerIDs.insert(layerId); }
    // When any is given, only the arcs of these layers are strokes; the
    // other candidates are handed back unprocessed.
    void addArtificialLayerID(int layerId) { m_artificialLayerIDs.insert(layerId); }

    // ---- Parameters --------------------------------------------------------------

    // Least chord over length of a straight stroke; default 0.9. A negative
    // value is ignored.
    void setBendRatio(double ratio);
    // Largest direction difference within a group, radians; default 30
    // degrees. A negative value is ignored.
    void setAngleDiffEpsilon(double epsilon);
    // The buffer of the grouping reaches the larger of the two interval
    // distances; distances are measured up to interValDis (default 30).
    void setInterValMaxDis(double distance) { m_interValMaxDis = distance; }
    void setInterValDis(double distance) { m_interValDis = distance; }
    // Least share of each of two neighbours that runs alongside the other;
    // default 0.7, 0 or less: no such test.
    void setHitRatio(double ratio) { m_hitRatio = ratio; }
    // The selection's settings, stored unchecked.
    void setStrokeLength(double length) { m_strokeLength = length; }
    void setStepNumber(std::uint64_t step) { m_stepNumber = step; }
    void setBoundaryArcAreaRatio(double ratio) { m_boundaryArcAreaRatio = ratio; }
    void setBoundaryArcLengthRatio(double ratio) { m_boundaryArcLengthRatio = ratio; }
    void setBoundaryStrokeLength(double length) { m_boundaryStrokeLength = length; }
    void setBoundaryStepNumber(std::uint64_t step) { m_boundaryStepNumber = step; }
    void setProcessMode(std::uint64_t mode) { m_processMode = mode; }

    // ---- Running -----------------------------------------------------------------

    // Builds the strokes and their direction groups. False without a block
    // polygon or source arcs, and when no source arc is a candidate (the
    // candidates of non-artificial layers are then in
    // getUnProcessTopoArcs).
    bool recognize();
    // The summed length of the arcs of the groups of three or more strokes
    // over that of every stroke; 0 without strokes or such a group.
    double cacParallelRatio() const;
    // recognize, then the ordering, the boundaries and the selection; false
    // only when recognize is, whatever the selection gives.
    bool process();
    // The ordering and the boundaries of the groups recognize left; true.
    bool normalize();
    // Keeps the boundary strokes of every ordered group and every few
    // strokes between them. False without groups, without a boundary list
    // per group or with stepNumber 0: every stroke of every group is then
    // handed back unprocessed and nothing is kept.
    bool select();

    // The kept strokes' arcs, ascending by stroke number.
    ArcList& getResultTopoArcs() { return m_resultTopoArcs; }
    // The arcs of every group of three or more strokes, group by group.
    ArcList& getParallelTopoArcs() { return m_parallelTopoArcs; }
    // Candidates of non-artificial layers, bent strokes and the strokes of
    // the groups the selection leaves alone.
    ArcList& getUnProcessTopoArcs() { return m_unProcessTopoArcs; }

    // Empties the inputs and the results; the parameters and the
    // registered layers stay.
    void reset();
    // Forgets the registered layers, for a run over other layers.
    void clearLayerIDs()
    {
        m_nameBoundaryLayerIDs.clear();
        m_artificialLayerIDs.clear();
    }

protected:
    typedef Algorithm::RTree<std::uint64_t> StrokeTree;

    // ---- Stroke measures -------------------------------------------------------------

    // Each appends one value per stroke.
    void calcStrokeLength();
    void calcDelegateLineSegments();
    void calcStrokeAngles();
    // Sorts the strokes into bent and straight ones, both in input order.
    void filterByBendRatio(const StrokeList& in, StrokeList& bent, StrokeList& straight) const;
    // Strokes shorter than the length, and the others.
    void filterByLength(const StrokeList& in, StrokeList& shorter, StrokeList& others, double length) const;
    // The measured length of the arcs; an arc without one adds nothing.
    double cacArcsLength(const ArcList& arcs) const;
    // The length of every source arc of the name, whatever its layer.
    double cacNameIDLength(int nameId) const;
    // The measured length of one arc, measured on first request.
    double arcLength(const Algorithm::TopoArc* arc) const;

    // ---- Grouping ------------------------------------------------------------------

    // Appends the direction groups of the strokes, each ascending; rebuilds
    // the stroke index from them.
    void groupByDirectionAndInterValDis(const StrokeList& strokes, GroupList& groups, double hitRatio);
    // Reduces the candidates to the nearest neighbour of the stroke and the
    // nearest on its other side (all of them when the nearest lies on its
    // line). A line that meets the stroke across it is no candidate; one
    // that goes on from it counts by the distance of its middle. A
    // candidate lying wholly beyond interValDis sorts after those within.
    void sortArcByDistance(std::uint64_t stroke, StrokeList& candidates) const;
    // The mean direction of the strokes' lines in [0, pi); not a number for
    // none.
    double calcAverageAngle(const StrokeList& strokes) const;
    // Splits every group into clusters of strokes whose buffers at
    // interValDis reach each other. Nothing calls it.
    void groupByInterValDis(const GroupList& in, GroupList& out) const;
    // Adds every stroke to the group whose main direction (that of its
    // longer half) is nearest. Nothing calls it.
    void groupByDirection2(const StrokeList& strokes, GroupList& groups) const;

    // ---- Ordering and boundaries -------------------------------------------------------

    typedef std::vector<std::uint64_t> PositionList;
    typedef std::set<int> NameIdSet;
    typedef std::map<int, double> NameShares;

    // Orders every group across its direction.
    void sortDirGroup();
    // Orders the strokes by their middles turned about the longest stroke's
    // middle until it lies flat (or upright when it is higher than wide):
    // ascending across, then along, then by stroke number. Groups of fewer
    // than two strokes stay as they are.
    void sortDirGroup(StrokeList& group) const;
    // One ascending list of boundary positions per group.
    void recognizeBoundaryArc();
    // For a row of dangles without boundary: its outer strokes when nothing
    // lies beyond them.
    void cacWholeDangleArc(PositionList& list, const StrokeList& group) const;
    // Whether no stroke lies across the probe from a's middle away from b,
    // stepNumber - 1 spacings long.
    bool hasOutsideBoundaryArc(std::uint64_t a, std::uint64_t b) const;
    // Adds the positions of strokes of a named line much longer than
    // themselves; only with boundaryStrokeLength above 0.
    void optimizeBoundaryArcWithStroke(PositionList& list, const StrokeList& group) const;
    // Thins boundary positions next to each other: by pairs, or (with
    // boundaryStrokeLength above 0) by runs, anchors and name shares.
    void optimizeBoundaryArc(PositionList& list, const StrokeList& group, const NameIdSet& usedNameIds,
                             const NameShares& nameShares) const;
    // Whether the stroke at list[k] is at least ratio of length's named
    // line. Nothing calls it.
    bool isTrueBoundaryArc(const StrokeList& group, const PositionList& list, std::size_t k, double length,
                           double ratio) const;
    // The arc of the stroke at list[k]. Nothing calls it.
    Algorithm::TopoArc* cacSrsTopoArc(const StrokeList& group, const PositionList& list, std::size_t k) const;

    // ---- Selection ----------------------------------------------------------------------

    // Selects positions strictly between a and b, every stepNumber + 1, or
    // the middle one; mode 1 also selects a, mode 2 a and b.
    void selectStep(std::int32_t a, std::int32_t b, const StrokeList& group, IndexSet& selected,
                    std::uint64_t mode) const;
    // Whether every stroke is at most lengthLimit long and one of them goes
    // on straight, within tolerance, into another arc at one of its nodes.
    bool filterByExtension(const StrokeList& group, double lengthLimit, double tolerance) const;

    // ---- Data ----------------------------------------------------------------------

    const Geometries::Polygon* m_blockPolygon = nullptr;
    Algorithm::Topology* m_topology = nullptr;
    ArcList m_srsTopoArcs;
    ArcList m_strokes;
    ParallelArcSet m_inPolygonArcs;
    std::vector<Geometries::LineSegment> m_delegateLineSegments;
    std::vector<double> m_strokeAngles;
    std::vector<double> m_strokeLengths;
    StrokeTree m_strokeIndex;
    double m_bendRatio;
    double m_angleDiffEpsilon;
    double m_interValMaxDis = 0.0;
    double m_interValDis = 30.0;
    double m_hitRatio = 0.7;
    double m_strokeLength = 0.0;
    std::uint64_t m_stepNumber = 4;
    double m_boundaryArcAreaRatio = 2.0;
    double m_boundaryArcLengthRatio = 3.0;
    double m_boundaryStrokeLength = 0.0;
    std::uint64_t m_boundaryStepNumber = 1;
    std::uint64_t m_processMode = 0;
    // Looked up only; filled on first request.
    mutable std::unordered_map<const Algorithm::TopoArc*, double> m_arcLengths;
    std::unique_ptr<TopologyArcFilter> m_arcFilter;
    struct OperatorRelease {
        void operator()(Algorithm::PolygonSetOperator* op) const;
    };
    std::unique_ptr<Algorithm::PolygonSetOperator, OperatorRelease> m_polygonSetOperator;
    std::set<int> m_nameBoundaryLayerIDs;
    std::set<int> m_artificialLayerIDs;
    GroupList m_dirGroups;
    // Per group, the ascending positions of its boundary strokes.
    std::vector<std::vector<std::uint64_t> > m_groupBoundaryArcs;
    ArcList m_resultTopoArcs;
    ArcList m_parallelTopoArcs;
    ArcList m_unProcessTopoArcs;

private:
    // Everything recognize fills.
    void clearRecognition();
    // The neighbours of one stroke among those of the stroke index.
    void strokeNeighbours(std::uint64_t stroke, double farDistance, double nearDistance, double hitRatio,
                          IndexSet& neighbours);
};

} // namespace RefineKernel
} // namespace Vel

#endif
