#pragma once

// Points snapped onto the nearest arc of a topology within a buffer
// distance: mode 1 to the nearest point of the arc, mode 2 to the arc's
// nearest vertex; any other mode finds nothing. Of arcs at an equal
// distance the first the topology's index yields wins.
//
// Each out point keeps its own result slot: a point that found an arc is
// answered by getResPoints whether or not the others found one. The
// buffer distance, mode and change-topo flag survive reset. The topology
// is the caller's and must outlive process; copies share it and copy the
// point lists.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class PointRemake {
public:
    static PointRemake* create();
    // Deletes the object when the pointer is not null and nulls the pointer.
    static void destroy(PointRemake*& object);

    PointRemake();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void addOutPoint(const Geometries::Point& point) { m_outPoints.push_back(point); }
    void setBufferDis(double distance) { m_bufferDis = distance; }
    void setProcessMode(char mode) { m_processMode = mode; }
    // Kept for the caller; no step here reads it.
    void setChangeTopo(bool change) { m_changeTopo = change; }
    bool getChangeTopo() const { return m_changeTopo; }

    // Drops the topology, the out points and the results.
    void reset();

    // Snaps every out point; nothing without a topology, without points or
    // with a buffer distance not above 0. The results of an earlier run are
    // replaced.
    void process();

    // The snapped position of the first out point at exactly these
    // coordinates; false when there is none or it found no arc.
    bool getResPoints(const Geometries::Point& point, Geometries::Point& result) const;

private:
    // The distance to the target found (squared in mode 1), or -1.
    double processOneOutLine(const Geometries::Point& point, Geometries::Point& target) const;

    Algorithm::Topology* m_topology;
    Geometries::GeoVectorT<Geometries::Point> m_outPoints;
    double m_bufferDis;
    char m_processMode;
    // One slot per out point; found tells the slots that hold a target.
    Geometries::GeoVectorT<Geometries::Point> m_resPoints;
    std::vector<char> m_found;
    bool m_changeTopo;
};

} // namespace RefineKernel
} // namespace Vel
