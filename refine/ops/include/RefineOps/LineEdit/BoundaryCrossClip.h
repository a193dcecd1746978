#pragma once

// Lines cut back where lines of different layers meet. The source layers
// are read into one topology; at every node where arcs of two or more
// layers meet, each arc there is cut at a distance from the node that
// depends on its layer and on whether it ends or starts there (epsilons in
// map millimetres, two per layer: the end distance, then the start
// distance, times 0.001 times the scale). A cut arc falls into its start
// piece, its end piece and the middle; the end pieces go to the part line
// layers, the start pieces to the part line point layers, the middles and
// every arc not cut to the normal line layers (output i of a family pairs
// with source i). Cutting changes no shape: the written lines cover the
// source lines exactly, and every piece is written with the attributes of
// its source feature (a piece of an arc that features share, once for each
// of them). Arcs are joined at pseudo nodes only within one feature.
//
// A cut whose distance is zero or negative, or made with a scale of 0,
// is no cut. Cuts that overlap (an arc shorter than its two distances)
// leave the arc whole; an end distance at least the arc's length gives no
// end cut, a start distance at least the arc's length no start cut.
//
// Life cycle: create, addSourceLayer for every line layer (its index is
// its layer id), the three families of output layers, addEpsilon twice per
// source layer, setScale, the tolerances, process, destroy. reset empties
// the reader and the layer lists (the epsilons and the scale stay), so a
// later process works on the layers added since.
//
// The cut table, the cut-arc set and the pieces are ordered by the arcs'
// creation serial and rebuilt by every process, so the pieces of a layer
// are written in the same order from run to run.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace RefineOps {

class BoundaryCrossClip {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    // The cuts of one arc: a cut point and the index of the vertex that
    // begins its segment, -1 for no cut.
    struct CutRecord {
        Algorithm::TopoArc* arc = nullptr;
        Geometries::Point startCut;
        long startIndex = -1;
        Geometries::Point endCut;
        long endIndex = -1;
    };

    BoundaryCrossClip() = default;
    ~BoundaryCrossClip();
    // One owner of the reader, its topology and the pieces.
    BoundaryCrossClip(const BoundaryCrossClip&) = delete;
    BoundaryCrossClip& operator=(const BoundaryCrossClip&) = delete;

    static BoundaryCrossClip* create();
    static void destroy(BoundaryCrossClip*& op);

    // The reader emptied (no origin stores, an empty topology object, its
    // tolerances kept), the four layer lists, the cut table and the cut-arc
    // set emptied, the pieces and the uncut arcs released, the topology
    // forgotten. The epsilons and the scale stay.
    void reset();

    // A null store is ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    // Appended as given; output i of a family pairs with source i.
    void addPartLineLayer(StoreCore::DataStore* store) { m_partLineLayers.push_back(store); }
    void addPartLinePointLayer(StoreCore::DataStore* store) { m_partLinePointLayers.push_back(store); }
    void addNormalLineLayer(StoreCore::DataStore* store) { m_normalLineLayers.push_back(store); }
    // Map millimetres: the end distance, then the start distance, of each
    // source layer in order.
    void addEpsilon(double value) { m_epsilons.push_back(value); }
    void setScale(double value) { m_scale = value; }
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    // Builds, cuts and writes. False, writing nothing, with a wrong number
    // of epsilons, without a topology, or when a family lacks the output
    // layer of a source layer that has pieces for it; false when a layer
    // refused a feature.
    bool process();

    // Null before the first process.
    Algorithm::Topology* getTopology() const { return m_topology; }
    // The cuts of the last process, by arc serial (overlapping cuts
    // included).
    const std::map<Algorithm::TopoArc*, CutRecord, Algorithm::TopoSerialLess>& getCutTable() const
    {
        return m_cutTable;
    }
    // The arcs of the last process that were written whole, in arc order.
    const TopoArcVector& getUnProcessArcs() const { return m_uncutArcs; }

private:
    struct ArcDeleter {
        void operator()(Algorithm::TopoArc* arc) const;
    };
    // A piece: an arc outside the topology that holds the piece's line and
    // the identity (layer, feature, shared features) of its source arc.
    typedef std::unique_ptr<Algorithm::TopoArc, ArcDeleter> PieceArc;
    typedef std::vector<std::vector<PieceArc>> PieceLists;

    bool buildTopology();
    // One piece per feature that owns the source arc, into the list of that
    // feature's layer.
    static void addPiece(PieceLists& lists, const Algorithm::TopoArc* source,
                         const Geometries::LineString::PointVector& points);
    void clipNodeLinkArcs1(Algorithm::TopoNode* node);
    void getClipRes();
    // The family's output layer for every layer that has pieces; false with
    // the reason otherwise.
    bool checkFamily(const PieceLists& pieces, const StoreList& outputs, const char* family) const;
    bool exportNewBuildLines(const PieceLists& pieces, const StoreList& outputs, const char* family);
    void getUnProcessArcs();
    bool exportUnProcessArcs();
    // The epsilon in ground units; 0 when there is no cut to make.
    double groundDistance(std::size_t index) const;
    void clearRun();

    TopologyOperatorFrame m_frame;
    StoreList m_sources;
    StoreList m_partLineLayers;
    StoreList m_partLinePointLayers;
    StoreList m_normalLineLayers;
    Algorithm::Topology* m_topology = nullptr;
    Algorithm::TopoSerialSet<Algorithm::TopoArc> m_cutArcs;
    std::vector<double> m_epsilons;
    double m_scale = 0;
    std::map<Algorithm::TopoArc*, CutRecord, Algorithm::TopoSerialLess> m_cutTable;
    PieceLists m_endPieces;
    PieceLists m_startPieces;
    PieceLists m_middles;
    TopoArcVector m_uncutArcs;
    // Copies of the uncut arcs, one per feature that owns each.
    PieceLists m_uncutPieces;
};

} // namespace RefineOps
} // namespace Vel
