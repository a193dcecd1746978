#pragma once

// Lines drawn twice along the border of split polygons, once on each side
// of a narrow gap, joined into one: the source line layers and the split
// polygon layers go into one topology, each border arc (a line arc lying on
// a polygon border) is paired with the border arc whose end nodes lie
// within the buffer epsilon of its own on the far side and which runs
// beside it all the way, and each pair is replaced by one middle line,
// following the pair halfway between them, with short connectors to the
// four old end nodes. The source layers are then rebuilt from the edited topology into
// the output layers; the polygon layers only guide the pairing.
//
// Arcs are walked in the topology's list order, candidates and pairs in
// creation-serial order, so a run gives the same result every time.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace Geometries {
class Point;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataPolygonSplitMerge {
public:
    static DataPolygonSplitMerge* create();
    static void destroy(DataPolygonSplitMerge*& op);

    DataPolygonSplitMerge() = default;
    ~DataPolygonSplitMerge();
    DataPolygonSplitMerge(const DataPolygonSplitMerge&) = delete;
    DataPolygonSplitMerge& operator=(const DataPolygonSplitMerge&) = delete;

    // A null store is ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    void addPolygonDataStore(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);

    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // The search radius for matching nodes, in ground units.
    void setBufferEpsilon(double value) { m_bufferEpsilon = value; }
    // Kept only: the rebuild always restructures entities.
    void setRestuctEntity(bool value) { m_restructEntity = value; }

    void setLinkArcStyle(unsigned char value);
    void setTopoProcessType(int value);
    void setTesselationMode(bool value);
    void setMemeoryLinkFIDs(bool value);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);

    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }

    // Empties the reader (its settings kept) and the split polygon list; the
    // source and output lists and the settings stay.
    void reset();

    bool process();

private:
    struct SerialLess {
        bool operator()(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b) const;
    };
    struct PairLess {
        bool operator()(const std::pair<Algorithm::TopoArc*, Algorithm::TopoArc*>& a,
                        const std::pair<Algorithm::TopoArc*, Algorithm::TopoArc*>& b) const;
    };
    using ArcSet = std::set<Algorithm::TopoArc*, SerialLess>;

    bool buildTopology();
    bool isBorderArc(const Algorithm::TopoArc* arc) const;
    bool belongsToPolygonLayer(const Algorithm::TopoArc* arc) const;
    bool carriesSourceLine(const Algorithm::TopoArc* arc) const;
    Algorithm::TopoArc* searchMatchNode(Algorithm::TopoArc* arc, Algorithm::TopoNode* node,
                                        Algorithm::Topology& topology, const ArcSet& visited) const;
    Algorithm::TopoArc* searchMatchArc(Algorithm::TopoArc* arc, Algorithm::Topology& topology,
                                       const ArcSet& visited) const;
    void replacementArcs(Algorithm::TopoArc* a, Algorithm::TopoArc* b, const Algorithm::Topology& topology,
                         std::vector<Algorithm::TopoArc*>& out) const;

    TopologyOperatorFrame m_frame;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 0;
    double m_redundancyVertexTolerance = 0;
    double m_bufferEpsilon = 0;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygons;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    bool m_restructEntity = true;
    // The layer ids of the split polygon layers during a run.
    std::set<int> m_polygonLayerIds;
    bool m_imported = false;
};

// The coverage ratios of two chords s and t (each first vertex to last):
// how much of s the projection of t covers, over the length of s, and the
// other way round; -1 where the ends fall in no covered case.
std::pair<double, double> splitMergeCoverage(const Geometries::Point& s0, const Geometries::Point& s1,
                                             const Geometries::Point& t0, const Geometries::Point& t1);

} // namespace RefineOps
} // namespace Vel
