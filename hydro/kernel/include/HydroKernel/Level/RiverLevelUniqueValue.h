#pragma once

// River levels from width classes. The width of a river is known at the two
// ends of each source arc (a from width at its start node, a to width at its
// end node); ascending width limits cut the width axis into classes, and
// each class has a level.
//
// The level pass (process) first breaks every source arc whose width grows
// across a limit at the points where it reaches the limit (breakArc: along
// the arc linearly, or by the square of the fraction on main rivers), then
// gives every source arc the level of its mean width as its attribute. With
// isLinkExport the arcs of one level in a connected river of one name take
// the identity of one of them (the longest unbroken one), so that they are
// written out as one feature.
//
// The width pass (process2, or process with bit 0 of modeStyle set) gives
// the result arcs, which came without widths, a pair of widths: from the
// outlets of the result network it walks main rivers upstream through
// result arcs (choosing at confluences by identity class and angle) and lets
// the width fall with the length walked, from the width at the downstream
// node to the width at the source. The pairs it writes hold the upstream
// width first.
//
// Limits must be strictly ascending: process refuses others. Sets and maps
// of arcs and nodes are ordered by creation serial. The topology is not
// owned; the arc filter is, and a copy holds a filter of its own.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Point;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace RefineKernel {
class TopologyArcFilter;
} // namespace RefineKernel

namespace HydroKernel {

class RiverLevelUniqueValue {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> TopoNodeVector;
    typedef Algorithm::AlgorithmVectorT<double> DoubleVector;
    typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> TopoArcSet;
    typedef std::map<Algorithm::TopoNode*, double, Algorithm::TopoSerialLess> MapNodeWidth;
    // (from width, to width); the width pass writes (upstream, downstream).
    typedef std::map<Algorithm::TopoArc*, std::pair<double, double>, Algorithm::TopoSerialLess> MapArcWidth;
    // (layer ID, feature ID).
    typedef std::set<std::pair<int, int> > MainRiverInfo;
    // The arcs of one level within a group, in source-list order.
    typedef std::vector<TopoArcVector> LevelClasses;
    // A continuation: the arc and its far end.
    typedef std::pair<Algorithm::TopoArc*, Algorithm::TopoNode*> Continuation;

    RiverLevelUniqueValue();
    // Every member is copied; the copy holds an arc filter of its own.
    RiverLevelUniqueValue(const RiverLevelUniqueValue& other);
    RiverLevelUniqueValue& operator=(const RiverLevelUniqueValue& other);
    virtual ~RiverLevelUniqueValue();

    static RiverLevelUniqueValue* create();
    // Deletes the object and nulls the caller's pointer; null is left alone.
    static void destroy(RiverLevelUniqueValue*& object);
    // A new object with every default: nothing of this one is copied.
    virtual RiverLevelUniqueValue* clone() const;
    virtual void dispose();

    // Empties the lists, sets and maps and resets the arc filter; the
    // topology, the two flags, modeStyle and minWidth stay.
    void reset();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setSrsArcs(TopoArcVector& arcs) { m_srsArcs = arcs; }
    void setResArcs(TopoArcVector& arcs) { m_resArcs = arcs; }
    void setFromWidths(DoubleVector& widths) { m_fromWidths = widths; }
    void setToWidths(DoubleVector& widths) { m_toWidths = widths; }
    void addUniqueValue(double value) { m_uniqueValues.push_back(value); }
    void addUniqueLevel(std::uint64_t level) { m_uniqueLevels.push_back(level); }
    void setIsNonLinearofMainRiverGradient(bool value) { m_isNonLinearofMainRiverGradient = value; }
    void setIsLinkExport(bool value) { m_isLinkExport = value; }
    void addMainRiverInfo(const std::pair<int, int>& info) { m_mainRiverInfo.insert(info); }
    const MainRiverInfo& getMainRiverInfo() const { return m_mainRiverInfo; }
    void setModeStyle(std::uint64_t value) { m_modeStyle = value; }
    std::uint64_t getModeStyle() const { return m_modeStyle; }
    void setMinWidth(double value) { m_minWidth = value; }

    // The source arcs and their widths as the last run left them.
    const TopoArcVector& getSrsArcs() const { return m_srsArcs; }
    const DoubleVector& getFromWidths() const { return m_fromWidths; }
    const DoubleVector& getToWidths() const { return m_toWidths; }
    const TopoArcSet& getBrokenArcs() const { return m_brokenArcs; }
    const MapNodeWidth& getMapNodeWidth() const { return m_mapNodeWidth; }
    // Appends each arc of the width map, in map order, and its two widths.
    void getMapArcWidth(TopoArcVector& arcs, DoubleVector& widths) const;

    // ---- Level pass ------------------------------------------------------------

    // The level pass, or the width pass when bit 0 of modeStyle is set.
    // False, with nothing changed, for missing or mismatched input, limits
    // that do not ascend, or a level count other than the limit count + 1.
    bool process();
    // Fills the width map from the source lists; an arc met twice keeps its
    // first pair. False for no source arcs or lists of other sizes.
    bool buildArcWidthMap();
    // Gives each arc of the group with widths the level of its mean width
    // and returns the group's arcs partitioned by attribute, in ascending
    // attribute order.
    LevelClasses assignUniqueLevel(const TopoArcVector& group);
    // The arc whose identity a class takes: the longest arc not made by a
    // break (the longest of all when every arc is a piece), the first of
    // equally long ones; null for an empty class.
    Algorithm::TopoArc* getLinkRepresentArc(const TopoArcVector& arcs) const;
    // Every other arc of the class takes the representative's layer ID and
    // ID.
    void linkArcIdentity(const TopoArcVector& arcs, const Algorithm::TopoArc* represent) const;
    // The arcs split into groups joined through shared nodes, groups and
    // their arcs in source-list order.
    std::vector<TopoArcVector> groupConnectedArcs(const TopoArcVector& arcs) const;

    // ---- Breaking at the limits ------------------------------------------------

    // Breaks the source arcs whose width crosses a limit and puts the pieces
    // in their place. False, with nothing changed, without limits or for
    // limits that do not ascend.
    bool breakArc();
    // The point of the arc where the width reaches t, for widths a < t < b.
    Geometries::Point cacBreakPoint(const Algorithm::TopoArc* arc, double a, double b, double t) const;

    // ---- Width pass ------------------------------------------------------------

    bool process2();
    // Each source node's width becomes the smallest width a source arc gives
    // it; null source arcs are passed over.
    void setSrsNodeWidth();
    // Walks one main river upstream from the arc whose upstream node is the
    // node, through result arcs, never into an arc of the walked set.
    void cacMainRiver(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, TopoArcVector& mainArcs,
                      TopoNodeVector& mainNodes, TopoNodeVector& confluenceNodes, TopoArcSet& walked,
                      TopoArcSet& results);
    // Lays the width gradient along one walk: node 0 downstream, node k the
    // upstream node of arc k - 1.
    void insertMapNodeWidth(TopoArcVector& mainArcs, TopoNodeVector& mainNodes);
    // The next result arc upstream of the arc at the node and its far node;
    // the arc and node themselves when the node offers no other.
    Continuation getNextResArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, TopoArcSet& results) const;
    // The angle at the node between the far end nodes of the two arcs, 0 to
    // pi (pi: straight on).
    double cacChordAngle(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, Algorithm::TopoArc* other) const;

protected:
    void copyFrom(const RiverLevelUniqueValue& other);
    // Whether the limits ascend strictly.
    bool uniqueValuesAscend() const;
    // The level of a mean width.
    std::uint64_t levelOf(double width) const;
    // Breaks one source arc; false when it stays whole.
    bool breakOneArc(Algorithm::TopoArc* arc, double a, double b, double tolerance,
                     TopoArcVector& newArcs, DoubleVector& newFrom, DoubleVector& newTo);
    // Sets the node's width, keeping a smaller one it has.
    void setNodeWidth(Algorithm::TopoNode* node, double width);
    // Takes an arc that is about to be deleted out of the width map and the
    // broken-arc set.
    void forgetArc(Algorithm::TopoArc* arc);

    Algorithm::Topology* m_topology;
    RefineKernel::TopologyArcFilter* m_arcFilter;
    TopoArcVector m_srsArcs;
    TopoArcVector m_resArcs;
    DoubleVector m_fromWidths;
    DoubleVector m_toWidths;
    std::vector<double> m_uniqueValues;
    std::vector<std::uint64_t> m_uniqueLevels;
    bool m_isNonLinearofMainRiverGradient;
    MainRiverInfo m_mainRiverInfo;
    TopoArcSet m_brokenArcs;
    bool m_isLinkExport;
    std::uint64_t m_modeStyle;
    double m_minWidth;
    TopoArcSet m_resArcSet;
    TopoArcSet m_walkedArcs;
    MapNodeWidth m_mapNodeWidth;
    MapArcWidth m_mapArcWidth;
};

} // namespace HydroKernel
} // namespace Vel
