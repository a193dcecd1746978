#pragma once

// The frame of a solver for graphic conflicts between road arcs of
// different grades: every road layer gets a buffer width, and every arc of
// a topology (not owned) is examined against its untouched neighbours and
// against the other arcs at its end nodes.
//
// What is in place: the configuration, the indexes (a distance index over
// the arcs' lines and a neighbour index over the arcs, both filled anew by
// every process), the order of examination (layer id ascending, then the
// spoke count of both end nodes descending, then length descending, list
// position last), the distance measures of each examination, and the
// grouping of conflict records into process units by key.
//
// What is open: the conflict test itself. The measures are taken, but no
// measure counts as a conflict yet, so no record is made, the process
// units stay empty and process leaves the topology unchanged. What
// restrictLayerIDs restrict is open as well.
//
// Calling order: setTopology, setDistanceEpsilon, setLayerBuffer for each
// road layer, process. Without a topology process does nothing.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace Algorithm {
class NetPolygon;
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace CartoKernel {
class LineStringDistance;
class TopoArcNeighbour;
} // namespace CartoKernel

namespace RefineKernel {

class GradeRoadConflictSolve {
public:
    // A conflict found on one arc.
    struct AdjacentArcInformation {
        // Records of one key form one process unit.
        std::uint64_t key = 0;
        Algorithm::TopoArc* arc = nullptr;
        // Gives the side of the arc the conflict lies on.
        Geometries::Point sidePoint;
        // Lies on the arc's line.
        Geometries::Point arcPoint;
        // The face dealProcessUnits finds for the record: the one away from
        // the side point.
        Algorithm::NetPolygon* sidePolygon = nullptr;
    };
    typedef std::vector<AdjacentArcInformation*> AdjacentInfoList;

    GradeRoadConflictSolve();
    GradeRoadConflictSolve(const GradeRoadConflictSolve&) = delete;
    GradeRoadConflictSolve& operator=(const GradeRoadConflictSolve&) = delete;
    ~GradeRoadConflictSolve();

    static GradeRoadConflictSolve* create();
    // Deletes the object and nulls the caller's pointer.
    static void destroy(GradeRoadConflictSolve*& object);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Added to every buffer width.
    void setDistanceEpsilon(double epsilon) { m_distanceEpsilon = epsilon; }
    double getDistanceEpsilon() const { return m_distanceEpsilon; }
    // The buffer width of a road layer. The first width given for a layer
    // holds: a second one is ignored.
    void setLayerBuffer(int layerID, double width) { m_layerBuffers.emplace(layerID, width); }
    // The layer's width; 0 for a layer without one.
    double getLayerBuffer(int layerID) const;
    void setRestrictLayerIDs(const Algorithm::AlgorithmVectorT<int>& layerIDs);
    void addRestrictLayerID(int layerID) { m_restrictLayerIDs.insert(layerID); }
    const std::set<int>& getRestrictLayerIDs() const { return m_restrictLayerIDs; }

    // Does nothing: the settings stay, and every process starts from empty
    // indexes and records anyway.
    void reset() {}

    // buildArcDisTree, processAdjacentInfo and dealProcessUnits, in this
    // order; nothing without a topology.
    void process();
    // Empties both indexes, then adds every arc of the topology to them in
    // arc-list order and readies the neighbour index for its queries.
    void buildArcDisTree();
    // Examines the arcs in their order and groups the records found into
    // process units.
    void processAdjacentInfo();
    // Walks the records of each process unit, last record first, and finds
    // each record's face.
    void dealProcessUnits();

    const AdjacentInfoList& getAdjacentInfos() const { return m_adjacentInfos; }
    const std::vector<AdjacentInfoList>& getProcessUnits() const { return m_processUnits; }
    // The neighbour index as the last buildArcDisTree filled it.
    CartoKernel::TopoArcNeighbour* getArcNeighbour() const { return m_arcNeighbour.get(); }

private:
    struct NeighbourRelease {
        void operator()(CartoKernel::TopoArcNeighbour* index) const;
    };
    struct DistanceRelease {
        void operator()(CartoKernel::LineStringDistance* index) const;
    };
    // One distance taken in an examination: from the examined arc to
    // another arc, or to the part of it away from their common nodes.
    struct Measure {
        const Algorithm::TopoArc* other = nullptr;
        // -1: nothing was measured.
        double distance = -1.0;
        // The nearest points, on the other arc and on the examined arc.
        Geometries::Point onOther;
        Geometries::Point onArc;
        // Both arcs' widths and the distance epsilon.
        double reach = 0.0;
    };

    // The arcs that the neighbour index reports as adjacent, each by the
    // smallest distance between the two lines.
    void cacRealAdjacent(Algorithm::TopoArc* arc, double width, AdjacentInfoList& infos);
    // The other arcs at the arc's end nodes, each without its vertices
    // within the reach of a node it shares with the arc.
    void cacSpokeAdjacent(Algorithm::TopoArc* arc, double width, AdjacentInfoList& infos);
    // The distance from the arc to the other arc's vertices left once those
    // within the reach of each end at one of the arc's nodes are left out.
    void cacExceptNodeMaxDis(const Algorithm::TopoArc* arc, const Algorithm::TopoArc* other, Measure& measure);
    // The distance from the arc to the other line's vertices first..last: a
    // single vertex by its nearest point, several as a line of their own.
    void cacNewLineToLineDis(const Algorithm::TopoArc* arc, const Geometries::LineString* otherLine,
                             std::size_t first, std::size_t last, Measure& measure);
    // How many vertices of the line, walking from its start (or its end),
    // lie within the reach of the node's point, up to the first farther one.
    static std::size_t getNodeBufferPointIndex(const Geometries::LineString* line, bool fromStart,
                                               const Geometries::Point& node, double reach);
    // Where a conflict test would turn a measure into a record. The test is
    // open: no measure makes one.
    void judgeMeasure(Algorithm::TopoArc* arc, const Measure& measure, AdjacentInfoList& infos) const;
    double widthOf(const Algorithm::TopoArc* arc) const;
    void clearRecords();

    Algorithm::Topology* m_topology = nullptr;
    double m_distanceEpsilon = 0.0;
    std::map<int, double> m_layerBuffers;
    std::set<int> m_restrictLayerIDs;
    // The records, owned through m_ownedInfos.
    AdjacentInfoList m_adjacentInfos;
    std::vector<std::unique_ptr<AdjacentArcInformation> > m_ownedInfos;
    std::vector<AdjacentInfoList> m_processUnits;
    std::unique_ptr<CartoKernel::LineStringDistance, DistanceRelease> m_lineDistance;
    std::unique_ptr<CartoKernel::TopoArcNeighbour, NeighbourRelease> m_arcNeighbour;
};

} // namespace RefineKernel
} // namespace Vel
