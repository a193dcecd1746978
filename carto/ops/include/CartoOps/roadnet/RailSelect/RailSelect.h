#pragma once

// Mission 71: a railway network thinned for a smaller scale in one
// topology. Short isolated pieces and turnout spurs go, the shorter of two
// close parallel tracks, crossovers and connecting tracks between parallel
// lines, sidings beside another track, and small triangles and forks of
// near-equal tracks; the survivors of every rail layer are written into
// one result layer.
//
// Candidates are taken in the arc list's order, by feature id where a pass
// sorts, so that runs are reproducible. The per-node and per-polygon
// progress lines go to the diagnostic text, never to standard output.
// Stores are the caller's. Failures answer false with the reason in
// StoreCore::LastError.

#include <RefineKernel/TopologyVerify/DiagnosticText.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class RailSelect {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    static RailSelect* create();
    // Null is fine; clears the pointer.
    static void destroy(RailSelect*& op);

    // Null is passed over; the order gives the layer ids.
    void addRailDataStore(StoreCore::DataStore* store);

    void setRailGroupSpace(double value) { m_railGroupSpace = value; }
    double getRailGroupSpace() const { return m_railGroupSpace; }
    void setRailWaySpace(double value) { m_railWaySpace = value; }
    double getRailWaySpace() const { return m_railWaySpace; }
    void setAloneLineTolerance(double value) { m_aloneLineTolerance = value; }
    double getAloneLineTolerance() const { return m_aloneLineTolerance; }
    void setBrokenLineTolerance(double value) { m_brokenLineTolerance = value; }
    double getBrokenLineTolerance() const { return m_brokenLineTolerance; }
    void setTreeLineTolerance(double value) { m_treeLineTolerance = value; }
    double getTreeLineTolerance() const { return m_treeLineTolerance; }
    // Kept for the caller; no pass reads it.
    void setParallLineToleranceLowerLest(double value) { m_parallelLowerLimit = value; }
    double getParallLineToleranceLowerLest() const { return m_parallelLowerLimit; }
    // 0 or less switches the face and connecting-track passes off.
    void setMainLineTolerance(double value) { m_mainLineTolerance = value; }
    double getMainLineTolerance() const { return m_mainLineTolerance; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setIntersectTolerance(double value) { m_intersectTolerance = value; }
    double getIntersectTolerance() const { return m_intersectTolerance; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }
    // Degrees.
    void setMainLineAngleTolerance(double value) { m_mainLineAngleTolerance = value; }
    double getMainLineAngleTolerance() const { return m_mainLineAngleTolerance; }

    // A fresh topology of the rail layers, thinned and written into the
    // result; false for a null result, without rail layers or topology, or
    // when the arc builder fails.
    bool outputResult(StoreCore::DataStore* result);

    // The progress lines of the last run.
    const RefineKernel::DiagnosticText& getDiagnosticText() const { return m_text; }

    // The passes, each on the given topology, public so that each can be
    // run alone.
    bool dealAloneBrokenLine(Algorithm::Topology* topology);
    bool dealLineOnNetPolygon(Algorithm::Topology* topology);
    bool dealMainLine(Algorithm::Topology* topology);
    bool dealTreeLine(Algorithm::Topology* topology);
    void dealPolygonWith3Lines(Algorithm::Topology* topology);
    void dealShortDangleLine(Algorithm::Topology* topology);

private:
    bool output(StoreCore::DataStore* result);
    double angleToleranceRadians() const;

    StoreList m_railStores;
    double m_railGroupSpace = 20.0;
    double m_railWaySpace = 10.0;
    double m_aloneLineTolerance = 200.0;
    double m_brokenLineTolerance = 400.0;
    double m_treeLineTolerance = 1000.0;
    double m_parallelLowerLimit = 200.0;
    double m_mainLineTolerance = 400.0;
    double m_fuzzyTolerance = 0.3;
    double m_intersectTolerance = 0.3;
    double m_redundancyVertexTolerance = 0.0;
    double m_mainLineAngleTolerance = 30.0;
    RefineKernel::DiagnosticText m_text;
};

} // namespace CartoKernel
} // namespace Vel
