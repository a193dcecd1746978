#ifndef VEL_REFINEKERNEL_ROADBACKSHAPEPROCESSOR_H
#define VEL_REFINEKERNEL_ROADBACKSHAPEPROCESSOR_H

// Removes back shapes from a road network held in a planar topology, in
// place: short side chains that leave a road at one junction and rejoin it
// at another or link other roads (back arcs), and whole short named roads;
// and it can first thin the network to its restricting roads and the roads
// that hang on them. Each kind of shape is one pass, chosen by a bit of
// backMode; the passes run in sweeps until a sweep removes nothing. Every
// removal is one incremental update of the topology (no joining at the
// pseudo nodes it leaves).
//
// backMode bits: 0x01, 0x02 and 0x04 the back-arc pass in modes 1, 2 and 4,
// 0x80 the restricting-road pass, run once before the sweeps (built); 0x08,
// 0x10, 0x20 and 0x40 the passes of back shapes by face, road ends on small
// faces and rings, which are not built yet: a backMode holding any of these
// bits makes process return false without touching the topology.
//
// Calling order: create, the setters, addRestrictLayerID for each
// restricting layer (the layers added to the topology first, IDs 0 to
// n-1), setLineTopology, process; then read the topology, reset, destroy.

#include <RefineKernel/RoadShape/RoadBackShapeFrame.h>

#include <cstdint>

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
    // The bits whose passes this build has.
    static constexpr std::uint8_t kBuiltModes = kBackArcMode1 | kBackArcMode2 | kBackArcMode4 | kRestrictMode128;

    RoadBackShapeProcessor() = default;
    ~RoadBackShapeProcessor() = default;

    static RoadBackShapeProcessor* create();
    // Deletes the processor and nulls the pointer; null is ignored.
    static void destroy(RoadBackShapeProcessor*& processor);

    // Runs sweeps of the passes backMode selects until a sweep removes
    // nothing. False without a topology, or when backMode holds a bit whose
    // pass is not built (nothing is touched then); true otherwise, also for
    // backMode 0.
    bool process();
    // One back-arc pass: every arc (by layer, greatest first, then shortest
    // first) grown into a candidate, tested and, when accepted, removed in
    // one batch with the others. Mode 1 side chains of one road, 2 chains
    // between other roads, 4 whole short named roads. True when it removed
    // an arc.
    bool process(int mode);
    // Refills the arc index from the topology, keyed by name ID and layer.
    void classifyShape();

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
};

} // namespace RefineKernel
} // namespace Vel

#endif
