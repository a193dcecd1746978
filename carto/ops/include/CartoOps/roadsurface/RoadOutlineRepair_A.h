#pragma once

// Road outlines (the two edges of a road) repaired against the road centre
// lines, offered to library callers. The outline layers make one line
// topology, the centre lines another (read only). Short isolated arcs and
// short dangles go; arcs whose ends both lie off the corridor (the gap line
// length) around the centre lines keep only their vertices inside it, or go
// when fewer than two are left; dangling ends closer than the gap distance
// whose straight join crosses no centre line are joined; runs of vertices
// that follow one centre line are moved to their most frequent distance
// from it; near and sharp vertices are thinned. Outline layer i is written
// into result i.
//
// Stores are the caller's. Failures answer false with the reason in
// StoreCore::LastError; nothing is printed.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class RoadOutlineRepair_A {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    RoadOutlineRepair_A() = default;
    // The stores stay the caller's, so copies may share them.
    RoadOutlineRepair_A(const RoadOutlineRepair_A&) = default;
    RoadOutlineRepair_A& operator=(const RoadOutlineRepair_A&) = default;

    static RoadOutlineRepair_A* create();
    // Null is fine; clears the pointer.
    static void destroy(RoadOutlineRepair_A*& op);

    void setRoadCenterLine(StoreCore::DataStore* store) { m_centreLine = store; }
    StoreCore::DataStore* getRoadCenterLine() const { return m_centreLine; }
    // Null is passed over.
    void addRoadOutline(StoreCore::DataStore* store);

    void setTopoFuzzyTolerence(double value) { m_fuzzyTolerance = value; }
    double getTopoFuzzyTolerence() const { return m_fuzzyTolerance; }
    void setTopoIntersectionTolerence(double value) { m_intersectionTolerance = value; }
    double getTopoIntersectionTolerence() const { return m_intersectionTolerance; }
    void setHuoKouLineMaxLength(double value) { m_gapLineMaxLength = value; }
    double getHuoKouLineMaxLength() const { return m_gapLineMaxLength; }
    void setHuoKouMaxDistance(double value) { m_gapMaxDistance = value; }
    double getHuoKouMaxDistance() const { return m_gapMaxDistance; }
    void setAngleLimit(double value) { m_angleLimit = value; }
    double getAngleLimit() const { return m_angleLimit; }

    bool outputRepairedRoadOutline(StoreList& results);

private:
    StoreCore::DataStore* m_centreLine = nullptr;
    StoreList m_outlines;
    double m_fuzzyTolerance = 0.01;
    double m_intersectionTolerance = 1e-9;
    double m_gapLineMaxLength = 30.0;
    double m_gapMaxDistance = 40.0;
    double m_angleLimit = 0.4 * 3.141592653589793;
    double m_nearVertexDistance = 3.0;
    double m_shortArcLength = 10.0;
    double m_dangleLength = 10.0;
};

} // namespace CartoKernel
} // namespace Vel
