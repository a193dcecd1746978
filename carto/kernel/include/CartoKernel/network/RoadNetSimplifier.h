#pragma once

// Thins a road network held in a topology, in place: for every record (one
// per district plus a default one) it runs the dangle, isolation, island,
// backbone, dangle and isolation passes of TopoArcDelete, each pass over all
// records in order, and keeps detached copies of the removed arcs when
// asked. The topology and the point index stay the caller's; records added
// and removed-arc copies are the simplifier's.

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class RoadNetSimplifyPara;

class RoadNetSimplifier {
public:
    typedef TopoArcDelete::PointIndex PointIndex;

    RoadNetSimplifier();
    ~RoadNetSimplifier();
    RoadNetSimplifier(const RoadNetSimplifier&) = delete;
    RoadNetSimplifier& operator=(const RoadNetSimplifier&) = delete;

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    // Null is ignored; take true hands the record over, false stores a clone.
    void addPointGroupSimplifyPara(RoadNetSimplifyPara* record, bool take);
    std::uint64_t getPointGroupSimplifyParaCount() const { return m_records.size(); }
    RoadNetSimplifyPara* getPointGroupSimplifyPara(std::uint64_t index) { return m_records[index].get(); }
    const RoadNetSimplifyPara* getPointGroupSimplifyPara(std::uint64_t index) const
    {
        return m_records[index].get();
    }

    void setRemovePsudoNode(bool value) { m_removePseudoNode = value; }
    void setPOIRTree(PointIndex* index) { m_pointIndex = index; }
    void setPOIRelateArcLength(double value) { m_poiLength = value; }
    void setStrokeLength(double value) { m_strokeLength = value; }
    void setRecordRemovedArcs(bool value) { m_recordRemoved = value; }
    bool getRemovePsudoNode() const { return m_removePseudoNode; }
    PointIndex* getPOIRTree() const { return m_pointIndex; }
    double getPOIRelateArcLength() const { return m_poiLength; }
    double getStrokeLength() const { return m_strokeLength; }
    bool getRecordRemovedArcs() const { return m_recordRemoved; }
    // Copies of the removed arcs in removal order, owned by the simplifier.
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& getRemovedArcs() { return m_removedArcs; }

    // Drops the topology, the records, the point index and the removed arcs;
    // the lengths and flags stay.
    void clear();

    void dealRoadNetSelection();
    void dealIsolation();
    void dealDangle();
    void dealIsland();
    void dealBackBone();

private:
    void dealIsolation(const RoadNetSimplifyPara* record);
    void dealDangle(const RoadNetSimplifyPara* record);
    void dealIsland(const RoadNetSimplifyPara* record);
    void dealBackBone(const RoadNetSimplifyPara* record);

    struct RecordRelease {
        void operator()(RoadNetSimplifyPara* record) const;
    };

    Algorithm::Topology* m_topology = nullptr;
    std::vector<std::unique_ptr<RoadNetSimplifyPara, RecordRelease> > m_records;
    PointIndex* m_pointIndex = nullptr;
    double m_poiLength = 0.0;
    double m_strokeLength = 0.0;
    bool m_removePseudoNode = true;
    bool m_recordRemoved = false;
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> m_removedArcs;
};

} // namespace CartoKernel
} // namespace Vel
