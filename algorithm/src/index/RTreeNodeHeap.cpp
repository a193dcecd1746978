#include <Algorithm/index/RTree.h>

#include <pthread.h>
#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace Vel {
namespace Algorithm {

namespace {

// The nodes of every tree of the process, in 2 MB chunks of one reserved
// range. A large tree's nodes then share a few huge pages instead of lying
// among the process's other blocks on small pages, one or more each, and a
// walk from the root to a leaf stops missing the address cache at every
// level. Each chunk hands out slots of one size, fresh ones first and then
// those given back; a chunk whose nodes are all given back (other than the
// one being filled) returns its memory to the system and is used again
// later, unless it is among the few kept in memory for the next nodes. The
// first chunk stays on small pages: a process with small trees only pays
// for the pages it touches.
class NodeHeap {
public:
    static constexpr std::size_t kChunk = std::size_t(2) << 20;
    static constexpr std::size_t kChunks = 32768; // 64 GB of addresses, none of it backed until used

    static NodeHeap& instance()
    {
        static NodeHeap* heap = create(); // never destroyed: trees may outlive static destruction
        return *heap;
    }

    void* allocate()
    {
        if (m_base == nullptr)
            return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_current == kNone || isFull(m_chunks[m_current])) {
            if (m_current != kNone)
                m_chunks[m_current].state = State::Full;
            m_current = pickChunk();
            if (m_current == kNone)
                return nullptr;
            m_chunks[m_current].state = State::Current;
        }
        Chunk& chunk = m_chunks[m_current];
        void* slot = nullptr;
        if (chunk.freeList != nullptr) {
            slot = chunk.freeList;
            chunk.freeList = *static_cast<void**>(slot);
            // The next slot given back lies anywhere in the chunk, and the
            // next allocation reads its link: fetched while this node is
            // filled.
            __builtin_prefetch(chunk.freeList, 1);
        } else {
            slot = chunkStart(m_current) + chunk.fresh * RTreeNodeHeap::kSlot;
            ++chunk.fresh;
        }
        ++chunk.live;
        return slot;
    }

    bool owns(const void* p) const
    {
        const char* c = static_cast<const char*>(p);
        return m_base != nullptr && c >= m_base && c < m_base + kChunk * kChunks;
    }

    void release(void* p)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::size_t index = static_cast<std::size_t>(static_cast<char*>(p) - m_base) / kChunk;
        Chunk& chunk = m_chunks[index];
        if (--chunk.live == 0) {
            // Every slot is free again: they are handed out afresh from the
            // chunk's start, in address order, rather than down the list of
            // their releases, which runs all over the chunk and has each
            // allocation wait on the link of the slot before it.
            chunk.freeList = nullptr;
            chunk.fresh = 0;
        } else {
            *static_cast<void**>(p) = chunk.freeList;
            chunk.freeList = p;
        }
        if (index == m_current)
            return;
        if (chunk.live == 0 && m_keptEmpty < kKeptEmpty) {
            // Kept in memory for the next nodes: a tree packed anew after
            // its old nodes went (an index rebuilt) takes their room
            // without the system clearing and mapping it again.
            ++m_keptEmpty;
            if (chunk.state == State::Full) {
                chunk.state = State::Partial;
                m_partial.push_back(index);
            }
        } else if (chunk.live == 0) {
            // Back to the system (its slots already start afresh, above).
            madvise(chunkStart(index), kChunk, MADV_DONTNEED);
            chunk.state = State::Released;
            m_released.push_back(index);
        } else if (chunk.state == State::Full) {
            chunk.state = State::Partial;
            m_partial.push_back(index);
        }
    }

private:
    enum class State { Unused, Current, Partial, Full, Released };
    struct Chunk {
        void* freeList = nullptr;
        std::size_t fresh = 0; // slots handed out from the start, never given back
        std::size_t live = 0;
        State state = State::Unused;
    };
    static constexpr std::size_t kNone = ~std::size_t(0);
    // Chunks whose nodes were all given back that stay in memory, at most
    // (64 MB): enough for the arc and node trees of a topology of a few
    // hundred thousand arcs, so that the trees packed again after a batch
    // of edits, or those of a topology built after another one went, take
    // room already in memory instead of huge pages the system must find
    // and clear anew.
    static constexpr std::size_t kKeptEmpty = 32;
    static constexpr std::size_t kSlots = kChunk / RTreeNodeHeap::kSlot;

    // The heap, and its lock held across a fork: a child forked while
    // another thread held it would otherwise find it held for ever.
    static NodeHeap* create()
    {
        NodeHeap* heap = new NodeHeap();
        s_forking = heap;
        pthread_atfork([] { s_forking->m_mutex.lock(); }, [] { s_forking->m_mutex.unlock(); },
                       [] { s_forking->m_mutex.unlock(); });
        return heap;
    }
    static NodeHeap* s_forking;

    NodeHeap()
    {
        void* range = mmap(nullptr, kChunk * kChunks, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED)
            return;
        // Chunks are aligned to the huge page size, so each is one page.
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(range);
        const std::uintptr_t aligned = (start + kChunk - 1) & ~(static_cast<std::uintptr_t>(kChunk) - 1);
        m_base = reinterpret_cast<char*>(aligned);
        m_usable = (start + kChunk * kChunks - aligned) / kChunk;
    }

    static bool isFull(const Chunk& chunk) { return chunk.freeList == nullptr && chunk.fresh == kSlots; }
    char* chunkStart(std::size_t index) const { return m_base + index * kChunk; }

    // A chunk with room: one given back to, one returned to the system, or
    // a new one.
    std::size_t pickChunk()
    {
        while (!m_partial.empty()) {
            const std::size_t index = m_partial.back();
            m_partial.pop_back();
            if (m_chunks[index].state == State::Partial) {
                if (m_chunks[index].live == 0)
                    --m_keptEmpty;
                return index;
            }
        }
        while (!m_released.empty()) {
            const std::size_t index = m_released.back();
            m_released.pop_back();
            if (m_chunks[index].state == State::Released)
                return index;
        }
        if (m_next == m_usable)
            return kNone;
        const std::size_t index = m_next++;
        m_chunks.emplace_back();
#if defined(MADV_HUGEPAGE)
        if (index > 0)
            madvise(chunkStart(index), kChunk, MADV_HUGEPAGE);
#endif
        return index;
    }

    std::mutex m_mutex;
    char* m_base = nullptr;
    std::size_t m_usable = 0;
    std::size_t m_next = 0;
    std::size_t m_current = kNone;
    // The records of the chunks used so far (index < m_next), added as
    // chunks come into use: records for the whole range would be a
    // megabyte that the first tree of a process pays to clear and map.
    std::vector<Chunk> m_chunks;
    std::vector<std::size_t> m_partial;
    std::vector<std::size_t> m_released;
    // The empty chunks among m_partial, kept in memory.
    std::size_t m_keptEmpty = 0;
};

NodeHeap* NodeHeap::s_forking = nullptr;

} // namespace

void* RTreeNodeHeap::allocate(std::size_t bytes)
{
#if !defined(__SANITIZE_ADDRESS__)
    if (bytes <= kSlot)
        if (void* slot = NodeHeap::instance().allocate())
            return slot;
#endif
    return ::operator new(bytes);
}

void RTreeNodeHeap::release(void* node) noexcept
{
    if (node == nullptr)
        return;
#if !defined(__SANITIZE_ADDRESS__)
    NodeHeap& heap = NodeHeap::instance();
    if (heap.owns(node)) {
        heap.release(node);
        return;
    }
#endif
    ::operator delete(node);
}

} // namespace Algorithm
} // namespace Vel
