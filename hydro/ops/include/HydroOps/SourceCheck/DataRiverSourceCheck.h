#pragma once

// Where a river splits, which branch continues it. One topology of the
// source layers, read as a directed graph in the digitising direction; with
// check type bit 0 the arcs inside closed loops (braids) are taken out
// first. Then pass after pass: every split node (one or more incoming, two
// or more outgoing arcs) whose branches end on no other split node chooses
// one main branch, by the link mode's same-river rule, the angle to the
// upstream node, dangles and length, and its other branches are taken out,
// until no split node is left. Every arc taken out is put back, and every
// arc is written as a copy of its source feature with the check field:
// 1 main branch, 2 side branch, 7 loop arc, 0 elsewhere. An arc that runs
// against its two-arc neighbour at a node of two outgoing arcs is reversed.
//
// Arcs are kept by creation serial; an arc taken out leaves the main arcs
// and its copy is held by the operator until it goes back. Every build
// starts from empty sets. Copying is refused (the builder is owned).

#include <HydroOps/Frame/RiverOperatorFrame.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Vel {
namespace Algorithm {
class TopoNode;
}

namespace HydroOps {

class DataRiverSourceCheck {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> NodeVector;
    typedef std::map<std::uint64_t, Algorithm::TopoArc*> SerialArcs;
    // Two branches within this angle (radians) are told apart by dangles
    // and length instead.
    static constexpr double kNearAngle = 3.14159265358979323846 * 15.0 / 180.0;

    DataRiverSourceCheck();
    virtual ~DataRiverSourceCheck();
    DataRiverSourceCheck(const DataRiverSourceCheck&) = delete;
    DataRiverSourceCheck& operator=(const DataRiverSourceCheck&) = delete;

    static DataRiverSourceCheck* create();
    static void destroy(DataRiverSourceCheck*& object);
    // A new operator in its default state: no layer, no setting copied.
    virtual DataRiverSourceCheck* clone() const;
    virtual void dispose();

    // Empties both layer lists and the arc sets and resets the builder;
    // check field, check type and link mode stay.
    void reset();

    void addSourceLayer(StoreCore::DataStore* store);
    void setSourceLayers(const StoreList& stores);
    void addResultLayer(StoreCore::DataStore* store) { m_results.push_back(store); }
    void setResultLayers(const StoreList& stores);

    void setFuzzyTolerance(double value) { m_builder.setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_builder.setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_builder.setRedundancyVertexTolerance(value); }
    void setTopoProcessType(int value) { m_builder.setTopoProcessType(value); }
    void setLinkArcStyle(unsigned char value) { m_builder.setLinkArcStyle(value); }
    void setMemeoryLinkFIDs(bool value) { m_builder.setMemeoryLinkFIDs(value); }
    void addNameFields(const char* name) { m_builder.addNameField(name); }
    // UTF-8; null means empty, and an empty name writes no field.
    void setCheckField(const char* name) { m_checkField = name != nullptr ? name : ""; }
    void setCheckType(unsigned char value) { m_checkType = value; }
    void setLinkMode(unsigned char value) { m_linkMode = value; }

    void buildTopology();
    // The whole run, writing included. False, with the reason, without a
    // source layer, a result layer or a builder, when the passes did not
    // end, or when the writing failed.
    bool process();
    bool exportResultData();

    // Appends the split nodes that pass the node test.
    void getTargetNodes(NodeVector& nodes);
    // Takes the arcs inside closed loops out of the topology.
    void checkTree();
    // Tests and decides each node of the list into the two sets.
    void checkNode(NodeVector& nodes, SerialArcs& mainArcs, SerialArcs& removal);

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_builder.get(); }
    Algorithm::Topology* getResultTopology() const { return m_builder.topology(); }
    StoreList& getResultDataStores() { return m_results; }

    // The value the check field gets for the arc.
    int checkValue(const Algorithm::TopoArc* arc) const;

private:
    struct Chain;
    // The node test; the upstream node is null when two or more arcs come
    // in.
    bool check(Algorithm::TopoNode* node, Algorithm::TopoNode*& upstream);
    void select(Algorithm::TopoNode* node, Algorithm::TopoNode* upstream, SerialArcs& mainArcs, SerialArcs& removal);
    void deal(std::vector<Chain>& chains, bool angles, SerialArcs& mainArcs, SerialArcs& removal) const;
    bool sameRiver(const Algorithm::TopoArc* incoming, const Algorithm::TopoArc* outgoing) const;
    // The copies go back into the topology, which owns them afterwards.
    void putBack(const SerialArcs& copies);
    // Copies of the arcs into the copies, the arcs out of the topology.
    void takeOut(const SerialArcs& arcs, SerialArcs& copies);

    StoreList m_sources;
    StoreList m_results;
    RiverTopologyBuilder m_builder;
    std::string m_checkField;
    unsigned char m_checkType = 0;
    unsigned char m_linkMode = 0;
    std::set<std::uint64_t> m_mainArcs;
    // Serials of the copies once put back (the topology owns them then).
    std::set<std::uint64_t> m_sideCopies;
    std::set<std::uint64_t> m_loopCopies;
    // Copies of the arcs taken out during a run, owned here until they go
    // back.
    SerialArcs m_pendingLoops;
    SerialArcs m_pendingSides;
};

} // namespace HydroOps
} // namespace Vel
