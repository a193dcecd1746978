#pragma once

// Arcs sorted into structural classes, and the arcs of chosen classes that
// pass a length or area test deleted from the topology in place.
//
// Classes are decided through pseudo nodes (nodes of exactly two spokes): a
// chain of arcs joined by pseudo nodes counts as one line. The degree
// classes (getTopoArcType) say how the chain ends: a ring alone, a closed
// arc at a junction, an isolated line (both chain ends free), a dangle (one
// free end) or a linked line. The polygon classes (getTopoArcType2) split
// them further by the net polygons on the arc's sides, and sort linked arcs
// into shared edges, boundary arcs and bridges (no polygon on either side,
// next to a boundary arc). Two more classes pick the inner arcs of
// boundary islands that touch the island's boundary.
//
// processClassify runs one pass per selected class, in ascending order of
// the class bits, and each pass deletes its arcs (joining the pseudo nodes
// this leaves) before the next one classifies: later passes see the edited
// topology. Within a pass, chains, classes and chain lengths are computed
// once per chain.
//
// The length of an arc is that of its pseudo-node chain (a ring of pseudo
// nodes counted once round). Thresholds of 0 or less switch their test
// off. The select method compares a value v with a threshold t: 0 v < t,
// 1 v = t, 2 v > t, 3 v <= t, 4 v >= t; any other method selects nothing.
//
// With setRecordRemoveArc(true), a detached copy of every deleted arc (no
// nodes, no faces, belonging to no topology) is listed in getRemoveArcs.
// A caller takes the copies over by clearing that list; the copies still
// listed are destroyed by reset and by the destructor.
//
// The topology is not owned. Without one nothing happens.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <map>
#include <utility>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class TopoArcClassify {
public:
    // The class values; the names are the mission keys of their thresholds.
    enum ArcType {
        ArcType_None = 0,
        IsolateIslandAlone = 0x1,
        IsolateIsland = 0x2,
        Isolate = 0x4,
        Dangle = 0x8,
        Middle = 0x10,
        IsolateIslandAlone_Inner = 0x20,
        IsolateIslandAlone_Outter = 0x40,
        IsolateIsland_Inner = 0x80,
        IsolateIsland_Outter = 0x100,
        Isolate_Inner = 0x200,
        Isolate_Outter = 0x400,
        Dangle_Inner = 0x800,
        Dangle_Outter = 0x1000,
        LeftRightNetPolygonShare = 0x2000,
        Boudary = 0x4000,
        Bridge = 0x8000,
        InBoudaryBothOnBoudary = 0x10000,
        InBoudaryOneOnBoudary = 0x20000
    };

    // The select methods.
    static constexpr int kSelectLess = 0;
    static constexpr int kSelectEqual = 1;
    static constexpr int kSelectGreater = 2;
    static constexpr int kSelectLessEqual = 3;
    static constexpr int kSelectGreaterEqual = 4;

    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;

    TopoArcClassify() = default;
    // The object owns the copies it lists: it is not copied.
    TopoArcClassify(const TopoArcClassify&) = delete;
    TopoArcClassify& operator=(const TopoArcClassify&) = delete;
    virtual ~TopoArcClassify();

    static TopoArcClassify* create();
    // Deletes the object and nulls the caller's pointer.
    static void destroy(TopoArcClassify*& object);
    virtual void dispose();
    // Empties the class thresholds and the layer list, forgets the
    // topology and destroys the copies still listed; the default
    // thresholds, the process type and the record flag stay.
    virtual void reset();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Thresholds of the classes without their own entry.
    void setLengthEpsilon(double length) { m_lengthEpsilon = length; }
    void setAreaEpsilon(double area) { m_areaEpsilon = area; }
    // The class bits processClassify runs (default 0x1F).
    void setProcessType(int type) { m_processType = type; }
    int getProcessType() const { return m_processType; }
    // The layers whose arcs are examined (replaces the list); empty means
    // every arc.
    void setProcessLayerIDs(const Algorithm::AlgorithmVectorT<int>& layerIDs) { m_processLayerIDs = layerIDs; }
    // Thresholds of one class, stored only when both are above 0; the first
    // entry of a class stays until reset.
    void setProcessEpsilon(ArcType type, double length, double area);
    void setRecordRemoveArc(bool record) { m_recordRemoveArc = record; }
    TopoArcVector& getRemoveArcs() { return m_removeArcs; }

    // Builds the net and island polygons when there is no net polygon yet.
    void isBulidPolygon();
    // Runs the pass of every class bit of the process type, 0x1 up to
    // 0x20000; higher bits are ignored.
    void processClassify(int selectMethod, bool isUnion, bool isRingArea);
    // One pass of a degree or polygon class (0x1 to 0x8000).
    void processClassify(ArcType type, int selectMethod, bool isUnion, bool isRingArea);
    // One pass of a boundary-island class (0x10000 or 0x20000).
    void classifyInBoudaryIslandArc(ArcType type, int selectMethod, bool isUnion);

    // The degree class of the arc (0x1 to 0x10); 0 for a null arc or one
    // without both nodes.
    static ArcType getTopoArcType(const Algorithm::TopoArc* arc);
    // The polygon class of the arc (0x20 to 0x8000); 0 for a null arc, one
    // without both nodes, or a linked arc of none of 0x2000, 0x4000, 0x8000.
    static ArcType getTopoArcType2(const Algorithm::TopoArc* arc);

private:
    typedef std::pair<double, double> Thresholds;

    TopoArcVector getProcessArcs() const;
    Thresholds getProcessEpsilon(ArcType type) const;
    static bool filterArc(const Algorithm::TopoArc* arc, double chainLength, int selectMethod, bool isUnion,
                          const Thresholds& thresholds, bool isRingArea);
    void removeSelected(TopoArcVector& selected);
    void destroyRemoveArcs();

    Algorithm::Topology* m_topology = nullptr;
    double m_lengthEpsilon = 0.0;
    double m_areaEpsilon = 0.0;
    int m_processType = 0x1F;
    Algorithm::AlgorithmVectorT<int> m_processLayerIDs;
    std::map<ArcType, Thresholds> m_processEpsilons;
    bool m_recordRemoveArc = false;
    TopoArcVector m_removeArcs;
};

} // namespace RefineKernel
} // namespace Vel
