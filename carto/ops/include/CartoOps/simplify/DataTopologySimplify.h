#pragma once

// Mission 106: line and polygon layers simplified together through one
// topology. Every source layer (and every point layer, whose points become
// fixed nodes) is read into one topology; each arc is simplified once, by
// the method and tolerance of its features' layers, so that two features
// sharing a boundary keep identical vertices along it; arcs whose
// simplification collapses leave the topology; the features are rebuilt
// from the arcs (and polygons) into one output per source layer. Point
// layers are never written.
//
// Calling order: create, addSourceDataStore and addOutputDataStore (output
// i pairs with source i), the lists, selections and settings, process (or
// buildTopology, simplify, exportResult), destroy. Stores are the caller's.
//
// Per-layer settings are keyed by store; a store that is not an origin store
// of the spatial check has no effect. Failures answer false with the reason
// in StoreCore::LastError; nothing is printed (the import line is kept in
// getDiagnostics).

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm
namespace Geometries {
class LineString;
}
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}

namespace CartoKernel {

class RectPolygonSimplify;

// The method of an arc: 0 to 8 the general line simplifier's numbers, 9
// rectangular simplification, 10 redundant vertices only, 11 three-point
// acute angles. Only the low byte counts.
typedef int TopologySimplifyType;

class DataTopologySimplify {
public:
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    // Bits of the self-correct mode.
    static constexpr unsigned char kRepairFeatures = 1;
    static constexpr unsigned char kRepairTopology = 2;
    static constexpr unsigned char kRepairEverySimplified = 4;
    static constexpr unsigned char kMoveOffRivers = 8;

    static constexpr TopologySimplifyType kRectangular = 9;
    static constexpr TopologySimplifyType kRedundantVertices = 10;
    static constexpr TopologySimplifyType kAcuteAngles = 11;

    // What the arc pass decides for one arc, before any line is made.
    struct ArcPlan {
        Algorithm::TopoArc* arc = nullptr;
        // The arc's position in the topology's list.
        std::size_t position = 0;
        bool simplified = false;
        double tolerance = 0.0;
        TopologySimplifyType method = 4;
        // A closed arc whose node has other arcs (a ring touching the rest).
        bool ring = false;
    };

    DataTopologySimplify();
    ~DataTopologySimplify();
    // One owner of the spatial check and the rectangular simplifier.
    DataTopologySimplify(const DataTopologySimplify&) = delete;
    DataTopologySimplify& operator=(const DataTopologySimplify&) = delete;

    static DataTopologySimplify* create();
    // Null is fine; clears the pointer.
    static void destroy(DataTopologySimplify*& op);

    // The spatial check forgets its stores and topology; every layer list,
    // per-layer setting and selection is emptied; scalar settings stay.
    void reset();

    // ---- Layers (each ignores a null store) ----------------------------------

    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void addPointDataStore(StoreCore::DataStore* store);
    void addShareArcNoSimplifyDataStore(StoreCore::DataStore* store);
    void addShareArcSimplifyDataStore(StoreCore::DataStore* store);
    void addCorrectRiverSimplifyDataStore(StoreCore::DataStore* store);
    // The first value given for a store stays in force.
    void addSimplifyEpsilonOfDataStore(StoreCore::DataStore* store, double epsilon);
    void addSimplifyTypeOfDataStore(StoreCore::DataStore* store, TopologySimplifyType type);

    // Feature ids appended to the store's selection (an empty list adds
    // nothing): whose arcs are not simplified, get rectangular
    // simplification, have their crossings repaired.
    void addNoSimplifyDataStoreSelection(StoreCore::DataStore* store, const FidList& ids);
    void addRectSimplifyDataStoreSelection(StoreCore::DataStore* store, const FidList& ids);
    void addSelfCorrectDataStoreSelection(StoreCore::DataStore* store, const FidList& ids);
    // The same for the features the store's own query selects with the
    // where text (one read-only statement; a null or empty text adds
    // nothing). False, adding nothing, when the store refuses the text: a
    // refused selection never means the whole layer or none silently.
    bool addNoSimplifyDataStoreSelection(StoreCore::DataStore* store, const char* where);
    bool addRectSimplifyDataStoreSelection(StoreCore::DataStore* store, const char* where);
    bool addSelfCorrectDataStoreSelection(StoreCore::DataStore* store, const char* where);

    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getSourceDataStores() const { return m_sources; }
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getOutputDataStores() const { return m_outputs; }
    // Empty for a store without a selection.
    FidList getNoSimplifySelection(StoreCore::DataStore* store) const;
    // Negative for a store without its own tolerance or method.
    double getSimplifyEpsilonOf(StoreCore::DataStore* store) const;
    TopologySimplifyType getSimplifyTypeOf(StoreCore::DataStore* store) const;

    // ---- Settings ------------------------------------------------------------

    // The tolerance and method of a layer without its own.
    void setEpsilon(double value) { m_epsilon = value; }
    double getEpsilon() const { return m_epsilon; }
    void setSimplifyType(TopologySimplifyType type) { m_simplifyType = type; }
    TopologySimplifyType getSimplifyType() const { return m_simplifyType; }
    void setRestructEntity(bool value) { m_restructEntity = value; }
    // A saved topology read instead of a build; null stores the empty text.
    void setTopoConnectionString(const char* text) { m_connection = text != nullptr ? text : ""; }
    void setMinOffsetDis(double value) { m_minOffsetDis = value; }
    double getMinOffsetDis() const { return m_minOffsetDis; }
    void setSelfCorrectMode(unsigned char mode) { m_selfCorrectMode = mode; }
    unsigned char getSelfCorrectMode() const { return m_selfCorrectMode; }
    // Each arc classed by its shape: rectangular outlines to method 9,
    // natural lines to method 4.
    void setManualOrNature(bool value) { m_manualOrNature = value; }
    bool getManualOrNature() const { return m_manualOrNature; }
    void setRectCountRatio(double value) { m_rectCountRatio = value; }
    double getRectCountRatio() const { return m_rectCountRatio; }
    // Radians.
    void setRectAngleLimit(double value) { m_rectAngleLimit = value; }
    double getRectAngleLimit() const { return m_rectAngleLimit; }
    void setIsOnlyArcBuilder(bool value) { m_onlyArcBuilder = value; }
    void setOutputFilterUnCertainty(bool value) { m_outputFilterUnCertainty = value; }
    void setUnCertaintyAreaRatio(double value) { m_unCertaintyAreaRatio = value; }
    void setUnCertaintyUseEnvelopeIntersectAreaRatio(double value) { m_envelopeIntersectAreaRatio = value; }
    void setUnCertaintyLayerIDRule(unsigned char value) { m_unCertaintyLayerIdRule = value; }
    void setUnCertaintyUseDelagatePoint(bool value) { m_unCertaintyUseDelegatePoint = value; }
    // Each source layer run by itself: a topology of that layer and the
    // point layers, written into its own output.
    void setSingleLayerSimplify(bool value) { m_singleLayerSimplify = value; }

    // To the spatial check.
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setBreakFittingTolerance(double value);
    void setTesselationMode(bool value);
    void setPrecision(int value);

    // The rectangular simplifier's limits (method 9); the acute angle limit
    // also serves method 11.
    RectPolygonSimplify& getRectPolygonSimplify() { return *m_rect; }
    void setDealStyle(std::uint64_t value);
    void setPolygonAreaLimit(double value);
    void setIslandAreaLimit(double value);
    void setLimitAngle(double value);
    void setLimitAreaPercent(double value);
    void setLimitArea(double value);
    void setLimitLengthRate(double value);
    void setObtuseAngleLimit(double value);
    void setSameLinePointAngle(double value);
    void setLengthWidthRatio(double value);
    void setUConcaveArea(double value);
    void setUConcaveAreaAmplifyRatio(double value);
    void setAcuteAngleLimit(double value);
    void setAcuteArea(double value);
    void setAcuteAreaPercent(double value);
    void setLimitLengthRateAcute(double value);
    void setFlattenAngleParallelLimit(double value);
    void setFlattenAngleLimit(double value);
    void setFlattenAngleArea(double value);
    void setFlattenAngleLimitMin(double value);
    void setFlattenAngleAreaMin(double value);
    void setLimitLengthZ(double value);
    void setLimitAreaZ(double value);
    void setLimitAreaZPercent(double value);
    void setLimitAngleZ(double value);
    void setRightAngleLimit(double value);
    void setRatioRightAngle(double value);
    void setRightAreaLimit(double value);
    void setArcAngleLimit(double value);
    void setArcSegmentRatio(double value);
    void setArcAngleDifference(double value);
    void setArcLengthLimit(double value);
    // The rectangular simplifier's redundant-vertex tolerance.
    void setRedundancyVertexTolerance2(double value);

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_check.get(); }
    // Null before a build.
    Algorithm::Topology* getTopology() const;
    const std::string& getDiagnostics() const { return m_diagnostics; }

    // ---- Steps ---------------------------------------------------------------

    // buildTopology, simplify and exportResult (each source layer by itself
    // in single-layer mode); the answer of the writing.
    bool process();
    // Imports the saved topology, or builds one over the source layers and
    // then the point layers. Nothing while a topology with arcs is held.
    // False when no topology results.
    bool buildTopology();
    // The arc pass; false, changing nothing, without a topology or arcs.
    bool simplify();
    // The decisions of the arc pass for every arc, in the topology's arc
    // order (arcs without a line are left out).
    std::vector<ArcPlan> planArcs() const;
    // The simplified line of a plan: new, the caller's; null when the
    // method leaves no line (the arc collapses).
    Geometries::LineString* simplifiedLine(const ArcPlan& plan) const;
    // Polygons first when a source layer holds polygons (unless only arcs),
    // then every feature into the outputs.
    bool exportResult();

    // Whether the arc is a closed line whose node has other arcs.
    static bool isTouchingRing(const Algorithm::TopoArc& arc);

    // ---- Crossing repair of the simplified lines, feature by feature ---------

    // (layer index, feature id) of the features to repair.
    typedef std::set<std::pair<int, int>> RepairSet;
    // The simplified line of each arc, keyed by the arc's position in the
    // topology's list; the lines stay the caller's and are edited in place.
    typedef std::map<std::size_t, std::pair<Algorithm::TopoArc*, Geometries::LineString*>> NewLines;

    // Repairs the crossings between the new lines of every feature in the
    // set; false without a topology or with an empty set.
    bool processSelfIntersect(const RepairSet& features, const NewLines& lines);
    // Repair steps over one feature's lines (its arcs' new lines, in arc
    // order) until a step repairs nothing, at most kRepairSteps.
    bool processFeatureArcs(const std::vector<Geometries::LineString*>& lines);
    // One step: the longest pair of crossing lines has its crossing part
    // re-shaped. True when a vertex moved. Lines meeting only at their ends
    // never count as crossing.
    bool processFeatureLineStrings(const std::vector<Geometries::LineString*>& lines);
    // One crossing of the line with itself repaired: a loop closing at one
    // point has one side, from the crossing to the tip of the loop's
    // skeleton, pushed across the other side by the min offset; the longer
    // of two stretches between the same two crossings is pushed across the
    // shorter. True when a vertex moved; false, the line unchanged and the
    // reason in LastError, when no crossing of that shape is found or it
    // cannot be moved (a min offset of 0 moves nothing).
    bool processSelfIntersectPartInfo(Geometries::LineString& line);

    static constexpr int kRepairSteps = 502;

    // ---- Crossing repair over the whole topology -------------------------------

    // A line of a candidate list and the layer id of its arc.
    typedef std::vector<std::pair<Geometries::LineString*, int>> Candidates;
    typedef std::map<const Geometries::LineString*, Algorithm::TopoArc*> ArcOfLine;

    // River arcs among themselves, then the other arcs among themselves, on
    // the current lines (the new line of an arc, else its own); a river line
    // never moves for another layer's. False without a topology.
    bool processSelfIntersect(const NewLines& lines);
    // One step between candidates: with sort, the earliest layer's longest
    // line keeps its course and the next one is repaired against it; without,
    // the first is repaired against the last. True when a vertex moved.
    bool processFeatureLineStrings(Candidates candidates, const ArcOfLine& arcOf, bool sort);
    // A touch (kind 1): the line that strayed farther from its old line goes
    // back onto it at the touching point. An overlap (kind 2): A's stretch
    // moves to the side of B where A's old line lay.
    bool processIntersectPartInfo2(Geometries::LineString& a, std::uint64_t a1, std::uint64_t a2,
                                   Geometries::LineString& b, std::uint64_t b1, std::uint64_t b2,
                                   const ArcOfLine& arcOf, unsigned char kind);

private:
    // With kMoveOffRivers: lines of other layers that simplification laid
    // onto a river line are moved off it by the min offset, to the side they
    // ran on, their layer's arcs following at their ends.
    void moveOffRivers(const std::vector<std::size_t>& riverArcs, const std::vector<char>& isOther,
                       const std::vector<Geometries::LineString*>& current,
                       const std::function<std::vector<std::uint64_t>(std::size_t)>& hitsOf);

    struct CheckDeleter {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    struct RectDeleter {
        void operator()(RectPolygonSimplify* simplify) const;
    };
    typedef std::map<StoreCore::DataStore*, FidList> Selections;

    bool addSelection(Selections& selections, StoreCore::DataStore* store, const char* where, const char* what);
    static void appendSelection(Selections& selections, StoreCore::DataStore* store, const FidList& ids);
    bool runOnce();

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_shareNoSimplify;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_shareSimplify;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_points;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_rivers;
    double m_epsilon = 0.0;
    TopologySimplifyType m_simplifyType = 4;
    bool m_restructEntity = true;
    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckDeleter> m_check;
    std::map<StoreCore::DataStore*, double> m_epsilonByLayer;
    std::map<StoreCore::DataStore*, TopologySimplifyType> m_typeByLayer;
    Selections m_noSimplify;
    Selections m_rectSelection;
    Selections m_selfCorrect;
    std::string m_connection;
    double m_minOffsetDis = 0.0;
    unsigned char m_selfCorrectMode = 0;
    std::unique_ptr<RectPolygonSimplify, RectDeleter> m_rect;
    bool m_manualOrNature = false;
    double m_rectCountRatio = 0.5;
    double m_rectAngleLimit = 0.08;
    bool m_onlyArcBuilder = false;
    bool m_outputFilterUnCertainty = false;
    double m_unCertaintyAreaRatio = 0.01;
    double m_envelopeIntersectAreaRatio = 0.6;
    unsigned char m_unCertaintyLayerIdRule = 24;
    bool m_unCertaintyUseDelegatePoint = false;
    bool m_singleLayerSimplify = false;
    std::string m_diagnostics;
    bool m_built = false;
};

} // namespace CartoKernel
} // namespace Vel
