#pragma once

// The power-line repair: power lines whose pieces stop short of each other.
// process walks the topology's nodes in list order and collects the group
// of dangling ends chained around each (searchNeighborNode). With the link
// pass on (pro mode bit 0x2 and a connect distance epsilon above 0) a group
// of two or more ends is split where its ends belong together by
// construction (both ends of one arc, ends of arcs that meet at one far
// node: those are never linked to each other) and each part is linked by
// its number of ends: facing ends on one line straight, ends at an angle
// through the crossing of their lines, the rest to a midpoint or centroid.
// A lone end is extended onto the nearest arc it points at (bit 0x4). The
// new arcs collect in the inserted-arc list and reach the topology as
// clones in one commit; bit 0x1 then removes the arcs shorter than the
// short arc length epsilon.
//
// Pairs of ends are classified by the collinear angle epsilon A (directions
// within A of each other are the same, within A of opposite are facing) and
// the collinear line distance epsilon D (an end lies on another's line when
// nearer than D to it). A link through the crossing of two lines that are
// parallel is not made.
//
// A second process on the same object first destroys the arcs the earlier
// run left, so the commit hands the topology only this run's arcs.

#include <RefineKernel/EntityRepair/EntityGeoRepair.h>

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

// An end pair: a dangling node and its only arc.
typedef std::pair<Algorithm::TopoNode*, Algorithm::TopoArc*> DanglePair;
typedef std::vector<DanglePair> DanglePairVector;
typedef std::vector<std::size_t> EndIndexList;
// The end indices lying on each arc, arcs in creation order.
typedef std::map<Algorithm::TopoArc*, EndIndexList, Algorithm::TopoSerialLess> ArcIndexMap;
typedef std::vector<EntityGeoRepair::TopoArcRelation> TopoArcRelationList;
typedef std::vector<Geometries::Point> EndPointVector;

class PowerLineGeoRepair : public EntityGeoRepair {
public:
    static PowerLineGeoRepair* create();
    static void destroy(PowerLineGeoRepair*& repair);

    PowerLineGeoRepair();
    PowerLineGeoRepair(const PowerLineGeoRepair& other);
    PowerLineGeoRepair& operator=(const PowerLineGeoRepair& other);
    ~PowerLineGeoRepair() override;

    // Does nothing: the inserted arcs stay until destruction (or the next
    // process).
    void reset() override;
    void process() override;

    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    double getCollinearAngleEpsilon() const { return m_collinearAngleEpsilon; }
    void setCollinearLineDisEpsilon(double value) { m_collinearLineDisEpsilon = value; }
    double getCollinearLineDisEpsilon() const { return m_collinearLineDisEpsilon; }

protected:
    // Splits the group by the far nodes its arcs share and links each part.
    void processArcsNoCommonArc(const DanglePairVector& pairs, TopoArcVector& arcs, TopoNodeSet& visited);
    // Links one part by its number of ends.
    void processArcsNoCommon(const DanglePairVector& pairs, TopoArcVector& arcs, TopoNodeSet& visited);

    void processTwoArcs(const DanglePairVector& pairs, TopoArcVector& arcs);
    void processThreeArcs(const DanglePairVector& pairs, TopoArcVector& arcs);
    void processFourArcs(const DanglePairVector& pairs, TopoArcVector& arcs);
    void processMoreArcs(const DanglePairVector& pairs, TopoArcVector& arcs);

    // The relation code of two ends; the second form also appends Pa, Qa,
    // Pb, Qb to points. The offset measured for codes 1 to 4 is left in
    // distance when given.
    char calcLineRelation(const DanglePair& a, const DanglePair& b, double* distance = nullptr) const;
    char calcLineRelation(const DanglePair& a, const DanglePair& b, EndPointVector& points) const;
    // Fills points with [P0, Q0, P1, Q1, ...] and classifies every pair of
    // ends on different arcs: codes 1 and 2 into collinear, 3 and 4 into
    // parallel. True when a collinear relation was found.
    bool checkCollinearingLines(const DanglePairVector& pairs, TopoArcRelationList& collinear,
                                TopoArcRelationList& parallel, EndPointVector& points) const;
    // Codes 1 and 2 only, distance -1, pairs on one arc included.
    bool checkCollinearingLines(const DanglePairVector& pairs, TopoArcRelationList& collinear,
                                EndPointVector& points) const;

    void processMode1(const DanglePairVector& pairs, const EndPointVector& points,
                      const TopoArcRelationList& collinear, TopoArcVector& arcs);
    void processMode2(const DanglePairVector& pairs, const EndPointVector& points,
                      const TopoArcRelationList& collinear, TopoArcVector& arcs);
    void processMode3(const DanglePairVector& pairs, const EndPointVector& points, TopoArcVector& arcs);
    void processMode4(const DanglePairVector& pairs, const EndPointVector& points,
                      const TopoArcRelationList& collinear, TopoArcVector& arcs);
    void processMode5(const DanglePairVector& pairs, const EndPointVector& points,
                      TopoArcRelationList collinear, TopoArcVector& arcs);
    void processMode6(const DanglePairVector& pairs, const EndPointVector& points,
                      const TopoArcRelationList& collinear, TopoArcVector& arcs);
    // Four ends in two pairs: end 0 with the end most straight ahead of it,
    // the other two together, unless the two links cross.
    void processMode7(const DanglePairVector& pairs, TopoArcVector& arcs);

    double m_collinearAngleEpsilon;
    double m_collinearLineDisEpsilon = 0;
};

// The end pairs of the group in group order, and the end indices per arc.
void buildDanglePairs(const EntityGeoRepair::TopoNodeGroup& group, ArcIndexMap& map, DanglePairVector& pairs);
// The index list of the longest arc holding two or more ends (the first in
// map order on equal lengths); with uShape, U-shaped arcs are passed over.
bool findLongestSharedArc(const ArcIndexMap& map, EndIndexList& out, bool uShape);
bool findSharedArcInGroup(const DanglePairVector& pairs, EndIndexList& out, bool uShape);
// The index list of the first far node (in creation order) that two or more
// ends' arcs lead to.
bool findSharedFarNode(const DanglePairVector& pairs, EndIndexList& out);
// Splits the pairs until no part holds both ends of one arc, the two ends of
// every split arc in different parts.
void splitGroupBySharedArcs(const DanglePairVector& pairs, const ArcIndexMap& map,
                            std::vector<DanglePairVector>& out, bool uShape);
// Splits the pairs until no part holds two ends whose arcs meet at one far
// node; false (out untouched) when there is none.
bool splitGroupBySharedFarNodes(const DanglePairVector& pairs, std::vector<DanglePairVector>& out);
// Whether both ends of the arc point the same way: their directions within
// angle of each other, or with angle 0 a positive dot product.
bool isUShapedArc(const Algorithm::TopoArc* arc, double angle);
// The first entry, in map order, that lists two or more ends; the map's end
// when there is none.
ArcIndexMap::const_iterator findFirstSharedEntry(const ArcIndexMap& map);

} // namespace RefineKernel
} // namespace Vel
