#pragma once

// Repairs slivers at nodes of a built topology where a standard arc and an
// arc with common features leave a node at a sharp angle and run side by
// side.
//
// A standard arc lies on the standard layer and shares no feature. For each
// sharp pair of neighbouring spokes, the other arc is either straightened
// (when it has three points and no other vertex of its outer face lies in
// the triangle it spans) or cut where it parts from the standard arc: it is
// reconnected to the standard arc there, and the piece of the standard arc
// between the node and that point becomes a new arc with the other arc's
// identity. Lines are edited in place; afterwards the topology is
// normalized, the new arcs are added and the arc cleaning steps (self and
// arc intersections, redundant vertices, node fitting, duplicate arcs,
// pseudo nodes) run again. Faces are not rebuilt.
//
// The object never prints: the diagnostics of a run are kept in messages().

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class TopoSharpAngleProcess {
public:
    // Which nodes the standard arc S and the other arc O share.
    enum CommonNode : char {
        CommonNode_None = 0,
        CommonNode_StartStart = 1,  // S start = O start
        CommonNode_EndEnd = 2,      // S end = O end
        CommonNode_StartEnd = 3,    // S start = O end
        CommonNode_EndStart = 4,    // S end = O start
        CommonNode_BothSame = 5,    // both, in the same direction
        CommonNode_BothReverse = 6  // both, in opposite directions
    };

    struct ProcessUnit {
        Algorithm::TopoArc* standard;
        Algorithm::TopoArc* other;
        char code;
    };

    TopoSharpAngleProcess();
    ~TopoSharpAngleProcess();
    TopoSharpAngleProcess(const TopoSharpAngleProcess&) = default;
    TopoSharpAngleProcess& operator=(const TopoSharpAngleProcess&) = default;

    // Forgets the topology and the messages; the settings stay.
    void reset();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // How close (map units) the other arc must run to the standard arc to
    // be cut back to it.
    void setDistanceEpsilon(double epsilon) { m_distanceEpsilon = epsilon; }
    double getDistanceEpsilon() const { return m_distanceEpsilon; }
    // Spokes meeting at less than this angle (radians) are sharp; 0 repairs
    // nothing.
    void setAngleEpsilon(double epsilon) { m_angleEpsilon = epsilon; }
    double getAngleEpsilon() const { return m_angleEpsilon; }
    void setStandardLayerID(int layerId) { m_standardLayerId = layerId; }
    int getStandardLayerID() const { return m_standardLayerId; }

    // Repairs the topology; without a topology nothing is done.
    void process();

    // The diagnostics of the last run, one line each, in the order they
    // arose: "not empty! wrong arc!" when the arc crossed by a planned line
    // has common features, "interLines count is N." when the planned line
    // does not leave exactly one piece inside the face.
    const std::vector<std::string>& messages() const { return m_messages; }

    // The sharp pairs of the current topology, in node order (exposed for
    // inspection; process() computes them itself).
    std::vector<ProcessUnit> calcProcessUnits() const;

    // True when the first arc is standard; otherwise, when the second is,
    // swaps them and returns true; false when neither is.
    bool identifyStandardArc(Algorithm::TopoArc*& first, Algorithm::TopoArc*& second) const;

private:
    class ArcSegmentCrossings;

    bool isStandardArc(const Algorithm::TopoArc* arc) const;
    bool processThreePointSplitArc(Algorithm::TopoArc* other, Algorithm::TopoArc* standard);
    void processByDistance(Algorithm::TopoArc* standard, Algorithm::TopoArc* other, char code,
                           std::vector<Algorithm::TopoArc*>& newArcs, ArcSegmentCrossings& crossings);
    // The polyline's piece inside the face of the other arc that holds the
    // arc it crosses first, and that arc; false when there is none.
    bool findCrossingPiece(const Geometries::GeoVectorT<Geometries::Point>& polyline, Algorithm::TopoArc* other,
                           ArcSegmentCrossings& crossings, Geometries::GeoVectorT<Geometries::Point>& piece,
                           Algorithm::TopoArc*& crossed);

    Algorithm::Topology* m_topology;
    double m_distanceEpsilon;
    double m_angleEpsilon;
    int m_standardLayerId;
    std::vector<std::string> m_messages;
};

} // namespace CartoKernel
} // namespace Vel
