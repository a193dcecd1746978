#ifndef VEL_REFINEKERNEL_ROADBACKSHAPEPROCESSOR_H
#define VEL_REFINEKERNEL_ROADBACKSHAPEPROCESSOR_H

// Removes back shapes from a road network held in a planar topology, in
// place: short side chains that leave a road at one junction and rejoin it
// at another or link other roads (back arcs), whole short named roads,
// small faces closed by one or two named roads, rings of named roads and
// road ends on small faces; and it can first thin the network to its
// restricting roads and the roads that hang on them. Each kind of shape is
// one pass, chosen by a bit of backMode; the passes run in sweeps until a
// sweep removes nothing. Every removal is an incremental update of the
// topology (no joining at the pseudo nodes it leaves).
//
// backMode bits: 0x01, 0x02 and 0x04 the back-arc pass in modes 1, 2 and 4;
// 0x08 and 0x10 the faces of one road (a loop hanging on the network by at
// most one junction, with its stem) and of two (one side of the face); 0x20
// one road end per small face; 0x40 rings; 0x80 the restricting-road pass,
// run once before the sweeps. A sweep runs 0x40, 0x01, 0x02, 0x04, 0x08,
// 0x10, 0x20 in this order.
//
// Calling order: create, the setters, addRestrictLayerID for each
// restricting layer (the layers added to the topology first, IDs 0 to
// n-1), setLineTopology, process; then read the topology, reset, destroy.

#include <RefineKernel/RoadShape/RoadBackShapeFrame.h>

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

class RoadBackShapeProcessor : public RoadBackShapeFrame {
public:
    // The bits of backMode.
    static constexpr std::uint8_t kBackArcMode1 = 0x01;
    static constexpr std::uint8_t kBackArcMode2 = 0x02;
    static constexpr std::uint8_t kBackArcMode4 = 0x04;
    static constexpr std::uint8_t kFaceMode8 = 0x08;
    static constexpr std::uint8_t kFaceMode16 = 0x10;
    static constexpr std::uint8_t kRoadEndMode32 = 0x20;
    static constexpr std::uint8_t kRingMode = 0x40;
    static constexpr std::uint8_t kRestrictMode128 = 0x80;

    RoadBackShapeProcessor() = default;
    ~RoadBackShapeProcessor() = default;

    static RoadBackShapeProcessor* create();
    // Deletes the processor and nulls the pointer; null is ignored.
    static void destroy(RoadBackShapeProcessor*& processor);

    // Runs sweeps of the passes backMode selects until a sweep removes
    // nothing. False without a topology (nothing is touched then); true
    // otherwise, also for backMode 0.
    bool process();
    // One back-arc pass: every arc (by layer, greatest first, then shortest
    // first) grown into a candidate, tested and, when accepted, removed in
    // one batch with the others. Mode 1 side chains of one road, 2 chains
    // between other roads, 4 whole short named roads. True when it removed
    // an arc.
    bool process(int mode);
    // Refills the arc index from the topology, keyed by name ID and layer.
    void classifyShape();

    // The sweeps keep the arc index across their passes, refilling it only
    // for a name repair that follows an earlier one; on, every pass that
    // reads the index refills it from the whole topology, as it once did
    // (the sweeps remove the same arcs either way).
    void setArcIndexRefilledEveryPass(bool refill) { m_refillArcIndexEveryPass = refill; }
    // The back-arc pass leaves out of its sorted walk the arcs that the
    // candidate test turns down at once by their end degrees; on, it walks
    // every arc as it once did (it removes the same arcs either way).
    void setBackArcPassVisitsEveryArc(bool visit) { m_backArcPassVisitsEveryArc = visit; }
    // The face passes of modes 8 and 16 share their list of the faces by
    // area while no step of the sweeps removes anything; on, each sorts the
    // faces anew as it once did.
    void setFacesSortedEveryPass(bool sort) { m_facesSortedEveryPass = sort; }

protected:
    // The restricting-road pass: keeps the roads with an arc on a
    // restricting layer, the roads that hang on them (one of their arcs
    // ends on a restricting road and runs straight on from it) unless they
    // come back to that road further along, and the chains of roads that
    // lead from a hanging road to another restricting road; every other arc
    // goes in one update. No restricting arc is ever removed. The arc index
    // is refilled at entry, and the arcs the pass removes leave it before
    // the topology deletes them. True when it removed an arc.
    bool dealbqShape128();
    // The faces of one or two named roads, smallest first, each accepted by
    // filterPolygon. Mode 8: a face whose named arcs carry one name and
    // meet the network at fewer than two junctions loses them and the stem
    // chains that join them to a junction. Mode 16: a face of exactly two
    // names that no third name meets loses one side (bqStyle 1 the longer;
    // 2 the side toward the smaller neighbour, 4 the longer, 2 and 4
    // keeping a side on the network's outer edge; else the reference side)
    // with the stems that would dangle from it. A face that shares an arc
    // with one already chosen waits for the next sweep. One removal at the
    // end, without name repair; true when it removed an arc.
    bool dealbqShape(int mode);
    // Rings: a named road (no arc on a restricting layer) that closes on
    // itself at a three-way node of its own name. Without a side road off
    // its interior the whole road goes when it is at most ringArcLength
    // long; otherwise the loop chain at the closing node, when it is at most
    // that long and the road ends beyond the stem. One removal at the end;
    // where a loop was cut from a longer road the names along the roads
    // the cut joins are repaired first. True when it removed an arc.
    bool dealRing();

private:
    // One step of a sweep, by its backMode bit.
    bool runStep(std::uint8_t step);
    // The side of a face of two roads that bqStyle removes; null for none.
    // touched holds the neighbours joined so far in the pass.
    const std::vector<Algorithm::TopoArc*>* chooseFaceSide(const Algorithm::NetPolygon* face,
                                                           const std::vector<Algorithm::TopoArc*>& sideC,
                                                           const std::vector<Algorithm::TopoArc*>& sideV,
                                                           std::unordered_set<const Algorithm::NetPolygon*>& touched) const;
    // What the ring pass lists for the road of the name: nothing, the whole
    // road or a loop chain; cut tells whether the listed arcs were cut from
    // a road with a side road off its interior.
    void ringRemoval(int nameId, std::vector<Algorithm::TopoArc*>& out, bool& cut) const;

    bool m_refillArcIndexEveryPass = false;
    bool m_backArcPassVisitsEveryArc = false;
    bool m_facesSortedEveryPass = false;
    // Within process(): the faces by area, smallest first, as the face pass
    // last sorted them, current until a step removes an arc.
    bool m_sweeping = false;
    std::vector<std::pair<Algorithm::NetPolygon*, double> > m_facesByArea;
    bool m_facesByAreaCurrent = false;
};

} // namespace RefineKernel
} // namespace Vel

#endif
