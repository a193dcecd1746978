#pragma once

// Thins a group of points (points of interest along roads) to those near
// characteristic places of a road network held in a topology: intersection
// nodes, dangle nodes, bends of arcs, flat arcs and pseudo nodes, by the
// rules of one record per district plus a default one. Each point is
// selected at most once, and of several points at one location only one.
// The topology and the points stay the caller's; records are the
// simplifier's.

#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace Geometries {
class PointID;
} // namespace Geometries

namespace CartoKernel {

class PointGroupSimplifyPara;

class PointGroupNetSimplifier {
public:
    typedef Algorithm::RTree<Geometries::PointID*, double, 2, double, 8, 4> PointIndex;

    PointGroupNetSimplifier();
    ~PointGroupNetSimplifier();
    PointGroupNetSimplifier(const PointGroupNetSimplifier&) = delete;
    PointGroupNetSimplifier& operator=(const PointGroupNetSimplifier&) = delete;

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // True: candidates by distance alone; false: by layer ID, then distance.
    void setSameLayerID(bool value) { m_sameLayerId = value; }
    bool getSameLayerID() const { return m_sameLayerId; }

    // Null is ignored; take true hands the record over, false stores a clone.
    void addPointGroupSimplifyPara(PointGroupSimplifyPara* record, bool take);
    std::uint64_t getPointGroupSimplifyParaCount() const { return m_records.size(); }
    PointGroupSimplifyPara* getPointGroupSimplifyPara(std::uint64_t index) { return m_records[index].get(); }
    const PointGroupSimplifyPara* getPointGroupSimplifyPara(std::uint64_t index) const
    {
        return m_records[index].get();
    }

    // The points are not copied: they must outlive the simplifier's use.
    void addPointGroup(Geometries::GeoVectorT<Geometries::PointID*>& points);
    Geometries::GeoVectorT<Geometries::PointID*>& getOriginPointGroup() { return m_origin; }
    const Geometries::GeoVectorT<Geometries::PointID*>& getOriginPointGroup() const { return m_origin; }
    Geometries::GeoVectorT<Geometries::PointID*>& getResultPointGroup() { return m_result; }
    const Geometries::GeoVectorT<Geometries::PointID*>& getResultPointGroup() const { return m_result; }

    // Drops the records, the points and both indexes; the topology and the
    // same-layer flag stay.
    void clear();

    // Intersections, dangles, bends, flat stretches, pseudo nodes; the result
    // only grows.
    void dealPointGroups();
    void dealIntersection();
    void dealDangle();
    void dealBend();
    void dealFlat();
    void dealPsudoNode();

private:
    void dealIntersection(const PointGroupSimplifyPara* record);
    void dealDangle(const PointGroupSimplifyPara* record);
    void dealBend(const PointGroupSimplifyPara* record);
    void dealFlat(const PointGroupSimplifyPara* record);
    void dealPsudoNode(const PointGroupSimplifyPara* record);

    struct Window;
    void dealNodes(const PointGroupSimplifyPara* record, const std::vector<Algorithm::TopoNode*>& nodes,
                   double buffer, int select);
    void dealArcVertices(const Algorithm::TopoArc* arc, const std::vector<std::size_t>& vertices, double buffer,
                         int select, std::size_t offered);
    std::vector<Geometries::PointID*> searchWindow(double x, double y, double buffer);
    void orderCandidates(std::vector<Geometries::PointID*>& candidates, double x, double y) const;
    bool candidateInResults(const Geometries::PointID* point);
    void addResultPointID(Geometries::PointID* point);

    struct RecordRelease {
        void operator()(PointGroupSimplifyPara* record) const;
    };

    Algorithm::Topology* m_topology = nullptr;
    bool m_sameLayerId = false;
    std::vector<std::unique_ptr<PointGroupSimplifyPara, RecordRelease> > m_records;
    Geometries::GeoVectorT<Geometries::PointID*> m_origin;
    Geometries::GeoVectorT<Geometries::PointID*> m_result;
    std::unique_ptr<PointIndex> m_originIndex;
    std::unique_ptr<PointIndex> m_resultIndex;
};

} // namespace CartoKernel
} // namespace Vel
