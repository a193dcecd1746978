#ifndef VEL_REFINEKERNEL_ROADNETWORKNORMALIZE_H
#define VEL_REFINEKERNEL_ROADNETWORKNORMALIZE_H

// The junctions of a road topology tidied in place before generalization.
//
// Junction repair (mode bit 0x1) finds three kinds of faulty junction and
// repairs them:
//  - a four-way crossing with two short dangling spurs on adjacent arms
//    (both collapse onto the node), or with two opposite arms that leave
//    straight for one vertex and then hook back (the hook vertices within
//    the distance of the node go);
//  - a staggered crossing: two T junctions, or a T junction and a crossing
//    with a short spur, a short arc apart with their side roads on
//    opposite sides of that arc; both become one four-way crossing at the
//    arc's midpoint;
//  - two dangling ends within the distance: the end goes to the nearer
//    one; each node joins one pair at most.
// The cases are recorded first, then applied, and the topology is
// normalised again (nodes rebuilt, collapsed arcs and pseudo nodes
// cleaned): node and arc pointers held across process are stale. The
// cases keep the positions their nodes had when they were found, and
// getPoint reports those.
//
// Restriction linking (mode bit 0x2, when bit 0x1 is clear) joins two side
// roads that meet a restriction line (an arc of a restriction layer, or
// one sharing its course with a feature of one) in a small stagger: a
// restriction piece no longer than the distance, with one free road at
// each of its two three-way nodes, brings both road ends to its midpoint
// along its length; with an angle tolerance above 0 only when the two
// roads then continue each other within it.
//
// Angles are in radians. With the default tolerances of 0 no case is
// found. Call reset between two runs: process does not clear earlier
// cases. The topology is not owned; without one process does nothing.

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>

#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace RefineKernel {

class RoadNetworkNormalize {
public:
    static constexpr unsigned char kModeJunctions = 0x1;
    static constexpr unsigned char kModeRestrictionLink = 0x2;

    // A four-way crossing: both arms collapse onto the node (eraseHook 0)
    // or lose their hook vertices (eraseHook 1).
    struct CrossArmCase {
        Algorithm::TopoNode* node;
        Algorithm::TopoArc* firstArm;
        Algorithm::TopoArc* secondArm;
        long long eraseHook;
        double x, y;
    };
    // A T junction N and its partner M across the common arc, with their
    // side roads; partnerIsCross when M has four spokes (a stem and a spur).
    struct StaggeredPairCase {
        Algorithm::TopoNode* node;
        Algorithm::TopoNode* partner;
        Algorithm::TopoArc* nodeStem;
        Algorithm::TopoArc* partnerStem;
        Algorithm::TopoArc* common;
        long long partnerIsCross;
        double x, y;
    };
    struct DanglePairCase {
        Algorithm::TopoNode* node;
        Algorithm::TopoNode* partner;
        Algorithm::TopoArc* nodeArc;
        Algorithm::TopoArc* partnerArc;
        double x, y;
    };

    RoadNetworkNormalize() = default;
    // Copies the parameters, the restriction layers and the recorded cases.
    RoadNetworkNormalize(const RoadNetworkNormalize& other);
    RoadNetworkNormalize& operator=(const RoadNetworkNormalize& other);
    ~RoadNetworkNormalize();

    static RoadNetworkNormalize* create();
    // Deletes the object and nulls the caller's pointer.
    static void destroy(RoadNetworkNormalize*& object);

    void setLineTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setAngleEpsilon(double angle) { m_angleEpsilon = angle; }
    void setDistanceEpsilon(double distance) { m_distanceEpsilon = distance; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    // The rebuild after junction repair enters the arcs and nodes into the
    // indexes one at a time instead of as the input of the clean-up build
    // that follows it; the topology is the same.
    void setRebuildEntersOneByOne(bool oneByOne) { m_rebuildEntersOneByOne = oneByOne; }
    void addRistrictLineLayerID(int layerID) { m_ristrictLineLayerIDs.insert(layerID); }

    // Junction repair when bit 0x1 is set, else restriction linking when
    // bit 0x2 is.
    void process();
    // Junction repair whatever the mode.
    void process_old();
    // Deletes the recorded cases and forgets the restriction layers.
    void reset();

    // Appends a new point (the caller's) at the first node of every
    // recorded case, where that node stood when the case was found:
    // cross-arm cases, then staggered pairs, then dangle pairs.
    void getPoint(Geometries::GeoVectorT<Geometries::Geometry*>& points) const;

    const std::vector<std::unique_ptr<CrossArmCase> >& getCrossArmCases() const { return m_crossArmCases; }
    const std::vector<std::unique_ptr<StaggeredPairCase> >& getStaggeredCases() const { return m_staggeredCases; }
    const std::vector<std::unique_ptr<DanglePairCase> >& getDanglePairCases() const { return m_danglePairCases; }

private:
    void classifyTopoNode();
    typedef Algorithm::RTree<Algorithm::TopoNode*> NormalizeNodeTree;

    void classifyCrossNode(Algorithm::TopoNode* node);
    void classifyStaggeredPair(Algorithm::TopoNode* node, std::unordered_set<const Algorithm::TopoNode*>& handled);
    void classifyDanglePair(Algorithm::TopoNode* node, const NormalizeNodeTree& freeEnds);
    void dealProcess();
    bool linkArcOnRistrict();
    bool isTCrossNode(const Algorithm::TopoNode* node) const;
    static bool isCommonArc(const Algorithm::TopoNode* a, const Algorithm::TopoNode* b, Algorithm::TopoArc*& common);
    Algorithm::TopoArc* cacTCrossArc(const Algorithm::TopoNode* node, const Algorithm::TopoArc* common) const;
    Algorithm::TopoArc* cacTCrossArc2(const Algorithm::TopoNode* node, const Algorithm::TopoArc* common) const;
    void erasePoint(Algorithm::TopoArc* arc, const Algorithm::TopoNode* node) const;
    int findArcLayerInSet(const Algorithm::TopoArc* arc) const;
    Algorithm::TopoArc* findSingleFreeSpoke(const Algorithm::TopoNode* node) const;
    void copyFrom(const RoadNetworkNormalize& other);

    Algorithm::Topology* m_topology = nullptr;
    double m_angleEpsilon = 0.0;
    double m_distanceEpsilon = 0.0;
    unsigned char m_processMode = kModeJunctions;
    bool m_rebuildEntersOneByOne = false;
    std::set<int> m_ristrictLineLayerIDs;
    std::vector<std::unique_ptr<CrossArmCase> > m_crossArmCases;
    std::vector<std::unique_ptr<StaggeredPairCase> > m_staggeredCases;
    std::vector<std::unique_ptr<DanglePairCase> > m_danglePairCases;
};

} // namespace RefineKernel
} // namespace Vel

#endif
