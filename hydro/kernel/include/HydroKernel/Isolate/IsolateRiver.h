#pragma once

// Isolated rivers of a river topology: river trees (everything joined to
// one arc through shared nodes) that reach no restrict layer and pass the
// length and stroke rules, and optionally the attempt to connect each such
// tree by lengthening one of its dangling arcs onto a restrict-layer arc;
// trees so connected leave the result.
//
// modeStyle bits:
//   0x01  extend the selected trees and keep only those that stay unconnected
//   0x02  loose selection: a tree is isolated when it is short, or (without
//         0x04) when it reaches no restrict layer
//   0x04  with 0x02: only short trees are isolated
//   0x08  stroke length test (maxStrokeLength > 0)
//   0x10  stroke share test (maxStrokeRatio > 0)
// extendStyle bits:
//   0x01  probe along the arc's last segment
//   0x04  probe that must meet the restrict arc at about a right angle
//   0x02  nearest-point connection, where no probe was taken at the node
//
// Trees, candidates and results are kept in creation order. An extension
// replaces the extended arc and may split the arcs it meets; the remaining
// candidates and the result are then taken from the arcs the topology still
// holds. The topology is not owned; the RiverLevel that grows the trees is.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <map>
#include <vector>
#include <set>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
class TopoUpdateInfo;
} // namespace Algorithm
namespace RefineKernel {
class TopologyArcFilter;
} // namespace RefineKernel

namespace HydroKernel {

class RiverLevel;

class IsolateRiver {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> TopoNodeVector;
    typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> TopoArcSet;
    typedef std::map<Algorithm::TopoArc*, double, Algorithm::TopoSerialLess> ArcLengthMap;

    IsolateRiver();
    // Every member is copied; the copy holds a RiverLevel of its own.
    IsolateRiver(const IsolateRiver& other);
    IsolateRiver& operator=(const IsolateRiver& other);
    virtual ~IsolateRiver();

    static IsolateRiver* create();
    // Deletes the object and nulls the caller's pointer; null is left alone.
    static void destroy(IsolateRiver*& object);
    // A new object in its default state: nothing of this one is copied.
    virtual IsolateRiver* clone() const;
    virtual void dispose();

    // Empties both layer sets and the result and resets the RiverLevel; the
    // parameters and the topology stay.
    void reset();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void addRestictLayerID(int layerId) { m_restrictLayerIDs.insert(layerId); }
    void addPolygonLayerID(int layerId) { m_polygonLayerIDs.insert(layerId); }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    void setExtendLengthEpsilon(double value) { m_extendLengthEpsilon = value; }
    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    void setExtendScaleEpsilon(double value) { m_extendScaleEpsilon = value; }
    void setMaxStrokeLength(double value) { m_maxStrokeLength = value; }
    void setMaxStrokeRatio(double value) { m_maxStrokeRatio = value; }
    void setModeStyle(unsigned char value) { m_modeStyle = value; }
    void setExtendStyle(unsigned char value) { m_extendStyle = value; }

    // Selection and, with modeStyle bit 0x01, extension. False, with nothing
    // changed, without a topology, without restrict layers and length limit,
    // without arcs or without trees. Without extension the isolated arcs are
    // appended to the result; with it the result is replaced.
    bool process();
    TopoArcVector& getIsolateRiver() { return m_isolateRiver; }

    // The river trees of the topology not yet in assigned, in arc order, with
    // their layer sets and lengths (arcs on this object's polygon layers not
    // counted). The river level given, if any, is set to the topology.
    bool proArcTrees(Algorithm::Topology* topology, RiverLevel* riverLevel, std::vector<TopoArcSet>& trees,
                     std::vector<std::set<int> >& layerSets, std::vector<double>& lengths, TopoArcSet& assigned);
    // The river trees of any topology as arc lists in creation order, with
    // their full line lengths.
    static bool proArcTrees(Algorithm::Topology* topology, Algorithm::AlgorithmVectorT<TopoArcVector>& trees,
                            Algorithm::AlgorithmVectorT<double>& lengths);

    // Lengthens one dangling arc of the nodes, tried in order, onto a
    // restrict arc within the distance; true when an arc was changed. The
    // tree's arcs are not consulted.
    bool extendArc(const TopoNodeVector& nodes, const TopoArcSet& tree, double distance, unsigned char extendStyle);
    // The tree's nodes of exactly one arc: start nodes of their arcs first,
    // then end nodes, the longer arcs first within each group.
    TopoNodeVector getDangleNodes(const TopoArcSet& tree) const;

    // Whether the arc's layer, or the layer of one of its common features,
    // is in the set; false for an empty set.
    static bool isArcOnLayers(const Algorithm::TopoArc* arc, const std::set<int>& layers);
    // The summed line length of the tree's arcs not on the polygon layers.
    double cacTreeLength(const TopoArcSet& tree) const;

protected:
    // The restrict arcs and the two indexes of the topology, kept in step
    // with the extensions' edits.
    struct ExtensionIndexes;
    // Builds them; false when there is no restrict arc.
    bool buildExtensionIndexes(ExtensionIndexes& indexes);
    // extendArc over indexes built for the current topology; an extension
    // brings them up to date with its edit.
    bool extendArcWith(const TopoNodeVector& nodes, double distance, unsigned char extendStyle,
                       ExtensionIndexes& indexes);
    // Takes an extension's removed and reshaped arcs out of the indexes and
    // puts its new and reshaped ones in; before the edit's post-processing,
    // while the removed arcs are still allocated.
    void followExtensionEdit(const Algorithm::TopoUpdateInfo& info, ExtensionIndexes& indexes) const;
    // Whether the river tree of the arc holds an arc of a restrict layer.
    bool isJoinedToRestrict(Algorithm::TopoArc* arc);
    // The longest named stroke of the tree: the largest summed length of the
    // tree's arcs of one name ID (ties: the larger ID); 0 when that ID is -1.
    double cacMaxStrokeLength(const TopoArcSet& tree, RefineKernel::TopologyArcFilter& filter,
                              ArcLengthMap& lengths) const;

    Algorithm::Topology* m_topology = nullptr;
    RiverLevel* m_riverLevel = nullptr;
    TopoArcVector m_isolateRiver;
    std::set<int> m_restrictLayerIDs;
    std::set<int> m_polygonLayerIDs;
    double m_lengthEpsilon = 0;
    unsigned char m_modeStyle = 0;
    double m_extendLengthEpsilon = 0;
    double m_distanceEpsilon = 0;
    unsigned char m_extendStyle = 1;
    double m_angleEpsilon = 0.17;
    double m_extendScaleEpsilon = 1.0;
    double m_maxStrokeLength = 0;
    double m_maxStrokeRatio = 0;
};

} // namespace HydroKernel
} // namespace Vel
