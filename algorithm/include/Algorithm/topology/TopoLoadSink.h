#pragma once

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace Algorithm {

class TopoNode;

// Loads made only to bring memory into the cache, whose values are thrown
// away. A pass over entities spread all over the heap (arcs, their lines,
// nodes, spoke lists) walks a run of them one level at a time through a
// sink before doing its work, so that the loads of one level do not wait
// on each other and are served together; fetch hints alone are often
// dropped when every entry misses. The sink keeps the compiler from
// leaving the loads out.
class TopoLoadSink {
public:
    TopoLoadSink() = default;
    TopoLoadSink(const TopoLoadSink&) = delete;
    TopoLoadSink& operator=(const TopoLoadSink&) = delete;
    ~TopoLoadSink() { asm volatile("" : : "r"(m_sum)); }

    // Loads the byte at the address.
    void load(const void* address) { m_sum += *static_cast<const volatile unsigned char*>(address); }
    // Keeps a value already loaded (a pointer read from an entity, say).
    void keep(std::uintptr_t value) { m_sum += value; }

    // For a run of nodes whose spokes are to be sorted by angle (the first
    // kSpokeEndsNodesMost of them): walks their spoke lists, then the
    // spokes (kSpokeEndsMost in all; a node with more is followed in part),
    // then the spokes' lines, then loads the vertices the sorts read, the
    // first two from the node's end of each line (both ends for a spoke
    // closed at its node). A null node is skipped.
    void loadSpokeEnds(const TopoNode* const* nodes, std::size_t n);
    static constexpr std::size_t kSpokeEndsNodesMost = 32;
    static constexpr std::size_t kSpokeEndsMost = 128;

private:
    std::uintptr_t m_sum = 0;
};

} // namespace Algorithm
} // namespace Vel
