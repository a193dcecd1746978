#pragma once

// The contour repair: contour lines broken in a topology are joined by
// straight links between end nodes of the same elevation, in two passes.
// The first joins, within the connect distance epsilon, ends that face each
// other (the nearest facing candidate); the second, within three times that
// distance, ends whose directions agree within 60 degrees with exactly one
// partner. Each pass is committed before the next. Only nodes of one spoke
// on an open arc are ends and candidates, so rings are never touched.
//
// Elevations travel beside the arcs: the map at an arc's layer ID, keyed by
// the arc's ID. A layer ID without a map counts as an arc without an entry.
// Elevations match only when exactly equal.

#include <RefineKernel/EntityRepair/EntityGeoRepair.h>

#include <map>
#include <vector>

namespace Vel {
namespace RefineKernel {

class ContourGeoRepair : public EntityGeoRepair {
public:
    typedef std::map<int, double> ElevationMap;
    typedef std::vector<ElevationMap> ElevationTable;

    static ContourGeoRepair* create();
    static void destroy(ContourGeoRepair*& repair);

    ContourGeoRepair();
    ContourGeoRepair(const ContourGeoRepair& other);
    ContourGeoRepair& operator=(const ContourGeoRepair& other);
    ~ContourGeoRepair() override;

    // Empties the elevation table; everything else stays.
    void reset() override;
    // The two linking passes. The connect distance epsilon stays as set.
    void process() override;

    void setElevationInfos(const ElevationTable& infos) { m_elevationInfos = infos; }
    // The map of the next layer ID.
    void addElevationInfos(const ElevationMap& infos) { m_elevationInfos.push_back(infos); }
    const ElevationTable& getElevationInfos() const { return m_elevationInfos; }
    void setContourInterval(double value) { m_contourInterval = value; }
    double getContourInterval() const { return m_contourInterval; }

private:
    struct LinkedPair {
        int id;
        int layerId;
        int otherId;
        int otherLayerId;
    };

    // The ends within distance of the node's point, the node itself, the
    // visited ones and the ends on closed arcs left out.
    void searchNodesByEnvelope(const Algorithm::TopoNode* node, const TopoNodeSet& visited, double distance,
                               Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& out);
    // Keeps the candidates of the node's elevation (all when it has none).
    void searchNodesByElevation(const Algorithm::TopoNode* node,
                                Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& candidates) const;
    // Keeps the candidates that point at p and lie ahead of q -> p, both
    // within the maximum angle.
    void searchNodesByDirection(const Geometries::Point& p, const Geometries::Point& q,
                                Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& candidates,
                                double maxAngle) const;
    bool findElevation(const Algorithm::TopoArc* arc, double& elevation) const;
    void linkNodes(Algorithm::TopoNode* from, Algorithm::TopoNode* to, TopoArcVector& links,
                   std::vector<LinkedPair>& sources) const;
    // Clones kept, sources recorded, the links handed to the topology.
    void commitPass(TopoArcVector& links, std::vector<LinkedPair>& sources);

    ElevationTable m_elevationInfos;
    double m_contourInterval = 0;
};

} // namespace RefineKernel
} // namespace Vel
