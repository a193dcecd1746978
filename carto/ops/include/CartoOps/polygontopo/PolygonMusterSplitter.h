#pragma once

// Polygons of a topology replaced by their skeleton (centre) lines or split
// into pieces, each result written with the attributes of the feature the
// skeleton kernel matched it with. The topology is built once over the
// origin stores (layer id = position among them), or given.
//
// Calling order: create, the tolerances, addOriginDataStore, buildTopology,
// getValidNetPolygons, cacSplitLines or cacSplitPolygons, a writer,
// destroy. Stores are the caller's; the results are owned. Refused writes
// answer false with the reason in StoreCore::LastError.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeometryDestroyer.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class NetPolygon;
class Topology;
} // namespace Algorithm
namespace OverlayOps {
class DataSpatialCheck;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class PolygonMusterSplitter {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> NetPolygonList;
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    // (layer id, FID); negative values: no feature.
    typedef std::pair<int, int> Match;

    PolygonMusterSplitter();
    virtual ~PolygonMusterSplitter();
    // One owner of the topology builder and the results.
    PolygonMusterSplitter(const PolygonMusterSplitter&) = delete;
    PolygonMusterSplitter& operator=(const PolygonMusterSplitter&) = delete;

    static PolygonMusterSplitter* create();
    // Null is fine; clears the pointer.
    static void destroy(PolygonMusterSplitter*& op);

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    double getFuzzyTolerance() const;
    double getIntersectionEpsilon() const;
    double getRedundancyVertexTolerance() const;

    void addOriginDataStore(StoreCore::DataStore* store);
    // The non-null origin stores, in order.
    StoreList getOriginDataStores() const;

    // A topology set here is the caller's.
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Nothing while a topology is in use; otherwise the builder's, built
    // from the origin stores when it holds none.
    void buildTopology();

    // The bounded faces of the topology.
    virtual NetPolygonList getValidNetPolygons();

    // The skeleton lines (or pieces) of the faces, each with the match of
    // its face, replacing the previous results; false without a topology.
    bool cacSplitLines(const NetPolygonList& polygons);
    bool cacSplitPolygons(const NetPolygonList& polygons);
    const std::vector<Geometries::Geometry*>& getSplitLines() const { return m_splitLines.geometries; }
    const std::vector<Match>& getLineMatches() const { return m_splitLines.matches; }
    const std::vector<Geometries::Geometry*>& getSplitPolygons() const { return m_splitPolygons.geometries; }
    const std::vector<Match>& getPolygonMatches() const { return m_splitPolygons.matches; }

    // The lines (lines set) or pieces into the store, each with the
    // attributes of its matched feature, or none without a match. Nothing
    // for a null store.
    bool exportResultData(StoreCore::DataStore* store, bool lines);
    // Result of origin layer k into destinations[j] where sources[j] is
    // origin store k; nothing unless the lists are as long as each other and
    // map every origin store. Results of unmapped layers are not written.
    bool exportResultData(const StoreList& destinations, const StoreList& sources, bool lines);

    void clearResultData();
    // Forgets the topology, the origin stores and the results.
    void reset();

protected:
    OverlayOps::DataSpatialCheck& topologyBuilder() const { return *m_builder; }

private:
    struct Results {
        std::vector<Geometries::Geometry*> geometries;
        std::vector<Match> matches;
        void clear();
    };
    struct CheckDeleter {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    bool calculate(const NetPolygonList& polygons, bool lines);
    // Copies the matched feature's attributes into a fresh feature of the
    // store's schema with the geometry and inserts it.
    bool writeResult(StoreCore::DataStore* store, const Geometries::Geometry& geometry, const Match& match);

    Algorithm::Topology* m_topology = nullptr;
    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckDeleter> m_builder;
    Results m_splitLines;
    Results m_splitPolygons;
};

// Mission 80: small areas inside lakes turned into centre lines of the
// rivers they belong to. River stores are added unmarked, lake stores
// marked as split layers; the faces up to the limit area inside a lake
// feature are chosen, their skeleton lines written into the store of the
// matched river with its attributes, and the lake loses exactly the chosen
// parts (keeping its FID and the rest of its area).
class PolygonMusterSplitterExt : public PolygonMusterSplitter {
public:
    PolygonMusterSplitterExt() = default;
    ~PolygonMusterSplitterExt() override;

    static PolygonMusterSplitterExt* create();
    static void destroy(PolygonMusterSplitterExt*& op);

    using PolygonMusterSplitter::addOriginDataStore;
    // splitLayer: a lake store, whose features the chosen faces lie in.
    void addOriginDataStore(StoreCore::DataStore* store, bool splitLayer);

    // The largest area of a face to collapse; 0 (the default) chooses none.
    void setLimitPolygonArea(double area) { m_limitArea = area; }
    double getLimitPolygonArea() const { return m_limitArea; }

    // The faces up to the limit area whose inner point lies in a lake
    // feature; each such feature is recorded once by (layer, FID) with the
    // faces chosen in it. The records accumulate over calls.
    NetPolygonList getValidNetPolygons() override;
    const std::vector<Match>& getMatchedFeatures() const { return m_matched; }

    // Writes the lines into the river stores and takes the chosen faces out
    // of the lakes; false (reason in LastError) on a refused write.
    bool exportResult();

private:
    // The writes into one store with its spatial index held back; false,
    // with the reason kept, when write refuses.
    bool writeStore(StoreCore::DataStore* store, const std::function<bool(StoreCore::DataStore*)>& write);
    // The lake without its chosen parts, or deleted when none is left.
    bool takeOutChosenParts(StoreCore::DataStore* store, std::size_t matched);

    double m_limitArea = 0.0;
    std::vector<int> m_splitLayers;
    std::vector<Match> m_matched;
    // The chosen faces of each matched feature, as copies, by position.
    std::vector<std::vector<std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>>> m_chosenParts;
};

} // namespace CartoKernel
} // namespace Vel
