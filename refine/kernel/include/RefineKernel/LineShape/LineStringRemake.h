#pragma once

// A line drawn beside a network (the out line) redrawn on the arc it runs
// along: in mode 1 the stretch of the arc between the projections of the
// out line's two ends, in the arc's direction; in mode 2 the straight
// segment between the two projections, in the out line's direction. With
// change topo that stretch is also cut out of the network, so later out
// lines are matched against the pieces that remain. Distances in data units.
//
// Of the arcs meeting the out line's buffer the target is the one whose
// nearest points to the out line's two ends lie nearest (their sum; ties in
// search order), so that a road crossing inside the buffer does not take the
// line from the road it follows.

#include <Geometries/GeoVectorT.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class LineStringRemake {
public:
    typedef Geometries::GeoVectorT<Geometries::LineString*> LineList;

    static constexpr char kFollowArc = 1;
    static constexpr char kStraightSegment = 2;

    LineStringRemake() = default;
    ~LineStringRemake() { reset(); }
    // The out lines and result lines are owned.
    LineStringRemake(const LineStringRemake&) = delete;
    LineStringRemake& operator=(const LineStringRemake&) = delete;

    static LineStringRemake* create();
    static void destroy(LineStringRemake*& object);

    // Forgets the topology, destroys out and result lines; the settings stay.
    void reset();
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Keeps a clone; null is ignored.
    void addOutLine(const Geometries::LineString* line);
    void setBufferDis(double value) { m_bufferDistance = value; }
    void setProcessMode(char value) { m_processMode = value; }
    void setChangeTopo(bool value) { m_changeTopo = value; }

    // Remakes every out line, in order; nothing without a topology, without
    // out lines or with a buffer distance not above 0.
    void process();
    // At most one line per out line, in order; owned until reset.
    const LineList& getResLines() const { return m_resLines; }

private:
    bool processOneOutLine(const Geometries::LineString* line);

    Algorithm::Topology* m_topology = nullptr;
    LineList m_outLines;
    double m_bufferDistance = 0;
    char m_processMode = kFollowArc;
    LineList m_resLines;
    bool m_changeTopo = false;
};

} // namespace RefineKernel
} // namespace Vel
