#ifndef VEL_REFINEKERNEL_AUXIROADRECOGNIZE_H
#define VEL_REFINEKERNEL_AUXIROADRECOGNIZE_H

// Finds auxiliary roads: roads of a class paired with a main road's class
// that branch off the main road at a junction where it runs on, run beside
// it within the interval distance over at least three intervals, and have
// no other road between them and the main road. A road is every arc of one
// name ID (equal name IDs of different layers are one road); an arc
// without a name (-1) belongs to no road. The result is the list of
// (main name ID, auxiliary name ID) pairs. Recognition reads the topology
// and never edits it.
//
// Class codes are ranks in the caller's priority list of class values: a
// code pair counts only when its main code is the smaller.
//
// Calling order: create, setInterValDis (setParallelHitRatio,
// setParallelAngleEpsilon), addFeatureCode and addCodePair; then for each
// run setTopology, setBlockPolygon, setSrsTopoArcs, process, read
// getAuxiPairs, clear; reset ends a job. The object owns its arc index, its
// line index and the joined road lines; the topology, its arcs and the
// block polygon stay the caller's. Copies are not made: a copy would share
// the owned indexes.

#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/index/RTree.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
} // namespace Algorithm
namespace CartoKernel {
class GeometryRTree;
} // namespace CartoKernel

namespace RefineKernel {

class TopologyArcFilter;
class StrokeEndFamily;

class AuxiRoadRecognize {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    // (main name ID, auxiliary name ID).
    typedef std::pair<int, int> NamePair;
    typedef std::set<std::uint64_t> CodeSet;

    AuxiRoadRecognize();
    ~AuxiRoadRecognize();
    AuxiRoadRecognize(const AuxiRoadRecognize&) = delete;
    AuxiRoadRecognize& operator=(const AuxiRoadRecognize&) = delete;

    static AuxiRoadRecognize* create();
    // Deletes the object and nulls the pointer; null is ignored.
    static void destroy(AuxiRoadRecognize*& object);

    // ---- Parameters and codes (stored unchanged) -----------------------------

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    // Stored and cleared only: recognition does not read it.
    void setBlockPolygon(Geometries::Polygon* polygon) { m_blockPolygon = polygon; }
    // The source arcs (copied); the road lines are joined from them.
    void setSrsTopoArcs(const ArcList& arcs) { m_srsTopoArcs = arcs; }
    void setInterValDis(double distance) { m_interValDis = distance; }
    void setParallelHitRatio(double ratio) { m_parallelHitRatio = ratio; }
    // Stored only: recognition does not read it.
    void setParallelAngleEpsilon(double epsilon) { m_parallelAngleEpsilon = epsilon; }
    // A repeated pair is kept once.
    void addCodePair(std::uint64_t mainCode, std::uint64_t auxiCode);
    // A feature keeps its first code.
    void addFeatureCode(const int& layerId, const int& featureId, std::uint64_t code);

    // ---- Running ---------------------------------------------------------------

    bool process() { return recognize(); }
    // False without a topology, without a source arc, with an interval
    // distance of 0 or less (nothing can be measured), when no junction
    // yields a candidate pair, or when the neighbour restriction leaves none;
    // true once pairs reached the test for roads between them, even when it
    // erased them all. The pairs of an earlier run are replaced.
    bool recognize();
    // Does nothing: the pairs are the result.
    bool select() { return true; }
    // Nothing fills it: recognition removes no arc.
    ArcList& getRemoveArcs() { return m_removeArcs; }
    // The recognised pairs, ascending; valid until clear.
    const std::vector<NamePair>& getAuxiPairs() const { return m_auxiPairs; }

    // Ends one run: forgets the topology, the block polygon, the source arcs
    // and every result; the codes, the code pairs and the parameters stay.
    void clear();
    // clear, then forgets the codes and code pairs.
    void reset();

    // ---- Measures over this run's length cache (not used by recognition) ---

    // The cached length of a source arc; 0 for any other arc.
    double cacArcLength(const Algorithm::TopoArc* arc) const;
    double cacArcsLength(const ArcList& arcs) const;
    double cacArcsLength(const std::vector<Algorithm::TopoArc*>& arcs) const;
    double cacArcsLength(const RoadArcSet& arcs) const;
    // The cached length of every source arc of the name.
    double cacNameIDLength(int nameId) const;
    // Inserts every non-null arc under its envelope.
    static void buildArcRTree(const ArcList& arcs, Algorithm::RTree<Algorithm::TopoArc*>& tree);

private:
    struct IndexRelease {
        void operator()(CartoKernel::GeometryRTree* index) const;
    };
    typedef Algorithm::OwnedGeometry<Geometries::LineString> LinePtr;

    StrokeEndFamily lengthFamily() const;
    // Forgets the lengths, the pairs, the road lines and the line index.
    void clearResults();

    // The candidate pairs of every junction, the road lines of their names
    // and the line index; false when there is none.
    bool cacNodeIncludeAuxiRoad();
    // The pairs one junction yields (pairs replaced); false for none.
    bool cacNodeIncludeAuxiRoad(Algorithm::TopoNode* node, const CodeSet& mainCodes, const CodeSet& auxiCodes,
                                std::vector<NamePair>& pairs) const;
    // Erases the pairs whose auxiliary road runs within the interval
    // distance of the main road for less than three intervals.
    bool cacNeighborRestrict();
    // Erases the pairs that are not parallel enough or have another road
    // between them.
    bool cacFirstOrderNearRestrict();
    // Joins the arcs into the empty line, walking from node to node.
    static bool linkArcsToLineString(Geometries::LineString* line, const ArcList& arcs);
    // Every source arc of the name, layer by layer of the arc index.
    void arcsOfName(int nameId, ArcList& out) const;
    Geometries::LineString* lineOf(int nameId) const;

    Geometries::Polygon* m_blockPolygon = nullptr;
    Algorithm::Topology* m_topology = nullptr;
    std::unique_ptr<TopologyArcFilter> m_arcFilter;
    ArcList m_srsTopoArcs;
    ArcList m_removeArcs;
    std::unique_ptr<CartoKernel::GeometryRTree, IndexRelease> m_lineIndex;
    RoadArcLengths m_arcLengths;
    std::set<std::pair<std::uint64_t, std::uint64_t> > m_codePairs;
    std::map<std::pair<int, int>, std::uint64_t> m_featureCodes;
    std::vector<NamePair> m_auxiPairs;
    std::map<int, LinePtr> m_nameIDLines;
    double m_parallelHitRatio = 0.3;
    double m_parallelAngleEpsilon;
    double m_interValDis = 0.0;
};

} // namespace RefineKernel
} // namespace Vel

#endif
