#pragma once

// Turns river reaches (line strings between junctions) into river trees:
// main rivers with left, right and parallel branches, numbered and written
// out as structured reaches. It also reads structured reaches back, rebuilds
// the trees and prunes rivers that are not longer than a given length.
//
// Two flows: reaches whose direction is open are added with
// addDisorderReach, oriented from outlet points by orderReaches and written
// by structureOut; structured reaches are added with addStructuredReach,
// rebuilt by structureIn and pruned by simplifyStructuredRiver.
//
// Every reach, river and copied line the simplifier makes is its own and is
// released with it; the structured reaches written by structureOut point at
// lines of arcs it holds, so they stay valid only while it lives. Reaches,
// outlets and rivers are ordered by the creation serial of their arcs, so
// results are the same from run to run.

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

struct RiverRelation;

class RiverSystemSimplifier {
public:
    struct River;

    // A reach: its arc carries the line, the source feature id, the layer id
    // and, for a reach whose direction is open, the direction mark in the
    // attribute (0 as digitised, 1 reversed).
    struct Reach {
        Reach() = default;
        virtual ~Reach();
        Reach(const Reach&) = delete;
        Reach& operator=(const Reach&) = delete;

        virtual bool isStartConnectLake() const { return false; }
        virtual bool isEndConnectLake() const { return false; }
        virtual bool isLakeReach() const { return false; }

        bool visited = false; // placed in a river or written out
        double length = 0.0;
        double startAzimuth = 0.0; // degrees clockwise from north, leaving the first vertex
        double endAzimuth = 0.0;   // the same, leaving the last vertex backwards
        int depthDegree = 0;       // number of sources (and split side branches) above
        std::string name;          // reaches of equal names continue one another
        Algorithm::TopoArc* arc = nullptr;
        std::vector<Reach*> upReaches;     // reaches flowing into this one's start
        std::vector<Reach*> downReaches;   // reaches starting at this one's end
        std::vector<Reach*> endBrothers;   // others ending at this end, not starting at this start
        std::vector<Reach*> startBrothers; // others starting at this start

        // True while the arc is in no topology: the reach then releases it.
        bool ownsArc = false;
        // A reach that leaves a split beside the main one: a river ends there.
        bool splitSide = false;
        // Work fields of the graph walks: the walk that entered the reach
        // last, and the memoised longest upstream path (negative: unknown).
        std::uint64_t walkMark = 0;
        double longestUpstream = -1.0;
    };

    // Numbering of one structured reach.
    struct RiverProperties {
        std::vector<int> reachIds; // the arc id first, then the ids merged into the arc
        int riverName = 0;         // river number, from 1
        int parentName = -1;       // river it branches from; -1 for a main river
        int sideFlag = -1;         // -1 main river, 0 left, 1 right, 2 parallel branch
    };

    // A copy shares the line pointer and owns its own properties.
    struct StructuredReach {
        Geometries::LineString* line = nullptr;
        RiverProperties properties;
    };

    enum SideFlag : int { kMainRiver = -1, kLeftBranch = 0, kRightBranch = 1, kParallelBranch = 2 };

    typedef std::unordered_set<const Algorithm::TopoArc*> ArcSet;

    RiverSystemSimplifier();
    ~RiverSystemSimplifier();
    RiverSystemSimplifier(const RiverSystemSimplifier&) = delete;
    RiverSystemSimplifier& operator=(const RiverSystemSimplifier&) = delete;

    // Destroys a simplifier made with new.
    void dispose() { delete this; }

    // ---- Adding reaches ------------------------------------------------------

    // A null line or one of fewer than two points is ignored. takeLine true
    // hands the line over; false makes the reach keep a copy.
    void addReach(Geometries::LineString* line, bool takeLine, const char* name, int id);
    void addDisorderReach(Geometries::LineString* line, bool takeLine, const char* name, int id, int layerId);
    // takeLine true keeps (and later releases) the caller's line; false
    // stores a copy. A null line is ignored.
    void addStructuredReach(Geometries::LineString* line, const RiverProperties& properties, bool takeLine);
    // Marks the reach at a node of the reach topology as joining a lake at
    // that end; the node topology exists once relations are built. Nothing
    // changes where no node or reach is found.
    void addReachConnectLakeInfo(const Geometries::Point& point, int lakeId);

    // ---- Orientation, relations and depth degrees ------------------------------

    void orderReaches(const Geometries::GeoVectorT<Geometries::Point>& outlets, double tolerance);
    Reach* orderReaches(const Geometries::Point& outlet, double tolerance);
    Reach* findOutletReach(const Geometries::Point& point, std::uint64_t& reversed, double tolerance) const;
    // Adds the arcs of the disorder reaches not yet added.
    void initializeDisorderTopology();
    void orientUpstream(Algorithm::TopoArc* arc, std::uint64_t attribute, ArcSet& visited);
    void buildReachesRelation();
    std::vector<Reach*> findCommonLakeConnectionReaches(const Reach* reach) const;
    void calculateAzimuth();
    void calculateDepthDegree();
    void calculateDepthDegree(Reach* reach);
    Reach* findMainReachBetweenBrothers(const std::vector<Reach*>& brothers, const std::vector<Reach*>& ups);
    bool connectOutletReach(const Reach* reach);
    void findOutletReach();
    // The reach of an arc of the reach topology; null when none.
    Reach* findReach(const Algorithm::TopoArc* arc) const;

    // ---- River trees and structured output ----------------------------------------

    void structureOut();
    River* buildRiver(Reach* outlet);
    River* buildRiver(Reach* reach, River* parent);
    std::vector<River*> buildLakeRivers();
    void calculateRiverLength(River* river);
    void extendRiver(River* river);
    // Length of the longest path from the reach up to a source.
    double longestUpstreamLength(Reach* reach);
    River* attachLakeRiver(River* lakeRiver, River* tree);
    double distanceAlongRiver(const Algorithm::TopoNode* node, const River* river) const;
    // Counter-clockwise direction from one point to another, in (0, 2 pi].
    static double calculateVectorAngle(const Geometries::Point& from, const Geometries::Point& to);
    void outputRiverStructure(River* river, int& counter, int parentName, int sideFlag,
                              std::vector<StructuredReach>& output);

    // ---- Rebuilding and pruning ------------------------------------------------------

    void structureIn();
    std::set<int> getMainRiverNames() const;
    River* inStructure(int riverName);
    River* buildMainRiver(const std::vector<std::size_t>& indexes);
    Reach* buildUpstreamChain(const Algorithm::TopoNode* node, Reach* down, River* river);
    void buildBranch(River* river, const std::vector<int>& riverNames, int sideFlag);
    void calculateStructuredDeepth();
    // Prunes the river held by the given entry: when it is not longer than
    // length the entry becomes null and the river leaves its parent's lists.
    void simplifyRiver(River*& river, double length);
    void simplifyStructuredRiver(double length);
    static void collectBranches(const River* river, std::vector<River*>& output);

    // ---- Results ------------------------------------------------------------------------

    std::size_t getStructuredReachCount() const { return m_structuredReaches.size(); }
    StructuredReach getStructuredReach(std::size_t index) const { return m_structuredReaches[index]; }
    std::size_t getRemainStructuredReachesCount() const { return m_remain.size(); }
    StructuredReach getReaminStructuredReach(std::size_t index) const
    {
        return m_structuredReaches[m_remain[index]];
    }

    const std::vector<Reach*>& getReaches() const { return m_reaches; }
    const std::vector<Reach*>& getDisorderReaches() const { return m_disorderReaches; }
    const std::vector<Reach*>& getLakeReaches() const { return m_lakeReaches; }
    const std::vector<Reach*>& getOutletReaches() const { return m_outletReaches; }
    const std::vector<River*>& getRivers() const { return m_rivers; }
    std::vector<River*>& getRivers() { return m_rivers; }
    Algorithm::Topology& getReachTopology() { return *m_reachTopology; }

private:
    typedef Algorithm::OwnedGeometry<Geometries::LineString> OwnedLine;

    Reach* makeReach(Geometries::LineString* line, bool takeLine, const char* name, int id);
    River* makeRiver();
    void replaceReach(Reach* old, Reach* replacement);
    Reach* orientFromOutlet(const Geometries::Point& outlet, double tolerance);
    bool isLeftBranch(const Reach* at, const Reach* mainUp, const Reach* branch) const;
    double junctionDistance(const River* branch, const River* tree) const;
    void indexStructuredReaches();

    std::unique_ptr<Algorithm::Topology> m_reachTopology;
    std::unique_ptr<Algorithm::Topology> m_disorderTopology;
    std::vector<std::unique_ptr<Reach> > m_reachStore; // every reach made
    std::vector<std::unique_ptr<River> > m_riverStore; // every river made
    std::vector<OwnedLine> m_ownedLines;               // lines of structured reaches

    std::vector<Reach*> m_reaches;
    std::vector<Reach*> m_lakeReaches;
    std::vector<Reach*> m_disorderReaches;
    std::vector<Reach*> m_outletReaches;
    std::unordered_set<const Reach*> m_outletSet;
    std::vector<StructuredReach> m_structuredReaches;
    std::vector<std::size_t> m_remain; // indexes into m_structuredReaches
    std::vector<River*> m_rivers;

    std::uint64_t m_walk = 0;          // mark of the current graph walk
    bool m_structuredOut = false;      // structureOut has run
    std::unordered_set<const Reach*> m_placedLakeMouths;

    // Structured reaches by river name and by parent name, in record order.
    std::unordered_map<int, std::vector<std::size_t> > m_recordsByName;
    std::unordered_map<int, std::vector<std::size_t> > m_recordsByParent;
    std::size_t m_indexedRecords = 0;
    std::set<int> m_rebuiltNames; // each river name is rebuilt once
};

// The branches of a river, seen looking downstream.
struct RiverRelation {
    virtual ~RiverRelation() = default;
    RiverSystemSimplifier::River* parent = nullptr;
    std::vector<RiverSystemSimplifier::River*> leftBranches;
    std::vector<RiverSystemSimplifier::River*> rightBranches;
    std::vector<RiverSystemSimplifier::River*> parallelBranches;
};

// A main stem, mouth reach first, and its branches.
struct RiverSystemSimplifier::River {
    virtual ~River() = default;
    std::vector<Reach*> reaches;
    RiverRelation relation;
    double length = 0.0; // own reaches only
};

// A reach with an end at a lake.
struct LakeReach : RiverSystemSimplifier::Reach {
    bool isStartConnectLake() const override { return startConnectLake; }
    bool isEndConnectLake() const override { return endConnectLake; }
    bool isLakeReach() const override { return true; }

    bool startConnectLake = false;
    bool endConnectLake = false;
    int startLakeId = -1;
    int endLakeId = -1;
};

} // namespace CartoKernel
} // namespace Vel
