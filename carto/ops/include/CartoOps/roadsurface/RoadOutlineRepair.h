#pragma once

// Missions 58 and 59: road outlines rebuilt from road polygons.
//
// outputRoadOutlineData makes one cleaned topology of every road polygon
// store (layer id = position in the order added) and writes, as new lines,
// the boundary arcs of the stores added as outline sources that are real
// road edges: an arc between two road areas is a seam and is left out when
// the square probe (half-size 1.0) at its middle meets no polygon or
// exactly the two; an arc already covered by the outline layers for at
// least the overlap percent of its length, within 1.0, is left out too.
//
// outputLinesOnTheRoadPolygon copies the lines of each line store that lie
// within 0.1 of some road polygon into the output of the same position; each
// line store is read from its start.
//
// Stores are the caller's. Failures answer false with the reason in
// StoreCore::LastError (a refused insert ends the run); nothing is printed.

#include <StoreCore/StoreCoreVectorT.h>

#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
class LineString;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class GeometryUtilBufferNormalize;

class RoadOutlineRepair {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    RoadOutlineRepair() = default;
    // The stores stay the caller's, so copies may share them.
    RoadOutlineRepair(const RoadOutlineRepair&) = default;
    RoadOutlineRepair& operator=(const RoadOutlineRepair&) = default;

    static RoadOutlineRepair* create();
    // Null is fine; clears the pointer.
    static void destroy(RoadOutlineRepair*& op);

    // Null stores are passed over; with the flag the store's arcs may be
    // written, without it the store only shapes the topology and probes.
    void addRoadPolygonData(StoreCore::DataStore* store, bool outlineSource);
    void addRoadOutlineData(StoreCore::DataStore* store);

    void setOutlineOverLayPercent(double value) { m_overlapPercent = value; }
    double getOutlineOverLayPercent() const { return m_overlapPercent; }
    void setTopoFuzzyTolerence(double value) { m_fuzzyTolerance = value; }
    double getTopoFuzzyTolerence() const { return m_fuzzyTolerance; }
    void setTopoIntersectionTolerence(double value) { m_intersectionTolerance = value; }
    double getTopoIntersectionTolerence() const { return m_intersectionTolerance; }

    bool outputRoadOutlineData(StoreCore::DataStore* output);

    // False for an empty list or line and output lists of other sizes.
    static bool outputLinesOnTheRoadPolygon(const StoreList& roadPolygons, const StoreList& lines,
                                            const StoreList& outputs);

private:
    bool isNeededLineString(const Geometries::LineString* line, GeometryUtilBufferNormalize& buffer) const;
    int selectPolygonCount(const Geometries::Envelope& envelope) const;

    StoreList m_roadPolygons;
    StoreList m_roadOutlines;
    std::vector<int> m_outlineSourceLayers;
    double m_overlapPercent = 20.0;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionTolerance = 1e-6;
    double m_probeDistance = 1.0;
};

} // namespace CartoKernel
} // namespace Vel
