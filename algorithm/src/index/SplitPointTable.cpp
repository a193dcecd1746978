#include "index/SplitPointTable.h"

namespace Vel {
namespace Algorithm {

void SplitPointTable::reset(std::size_t keyCount)
{
    m_states.assign((keyCount + 1) / 2, 0);
    m_keys = keyCount;
    m_listKeys = 0;
    m_dense = keyCount <= kDenseKeys || keyCount >= kNoKey;
    if (m_dense) {
        m_denseHeads.assign(keyCount, kNoNext);
        KeyTable<SparseHead>().swap(m_sparseHeads);
    } else {
        KeyTable<std::uint32_t>().swap(m_denseHeads);
        m_sparseHeads.assign(16, SparseHead{kNoKey, kNoNext});
        m_sparseShift = 64 - 4;
    }
    // The first block starts with room for a point per key, so that a small
    // run that splits its segments inside neither copies its points while
    // the block doubles nor touches fresh memory for every copy.
    m_firstBlock = kFirstBlock;
    while (m_firstBlock < keyCount && m_firstBlock <= kBlockMask)
        m_firstBlock *= 2;
    m_blocks.clear();
    m_settledBlocks.clear();
    m_lastOfKey.clear();
    m_longLists.clear();
    m_size = 0;
    m_entries = 0;
    m_settled = false;
}

bool SplitPointTable::addAny(std::uint64_t key, double x, double y)
{
    if (!m_longLists.empty()) {
        const auto found = m_longLists.find(key);
        if (found != m_longLists.end()) {
            LongList& list = found->second;
            if (!list.points.insert(PointKey{x, y}).second)
                return false;
            const std::uint64_t entry = append(x, y);
            setNext(list.last, entry);
            list.last = entry;
            ++m_size;
            return true;
        }
    }
    std::uint64_t last = kNone;
    std::size_t length = 0;
    if (!absentFromList(key, x, y, last, length))
        return false;
    const std::uint64_t entry = append(x, y);
    linkAfter(key, last, entry);
    ++m_size;
    if (length + 1 >= kLongList) {
        LongList& list = m_longLists[key];
        list.last = entry;
        list.points.reserve(2 * kLongList);
        for (std::uint64_t e = headOf(key); e != kNone; e = nextOf(e))
            list.points.insert(PointKey{at(e).x, at(e).y});
    }
    return true;
}

bool SplitPointTable::addToEnds(std::uint64_t key, double x, double y, double sx, double sy, double ex, double ey)
{
    const bool asStart = sameBits(x, y, sx, sy);
    if (!asStart && !sameBits(x, y, ex, ey))
        return startList(key, x, y, sx, sy, ex, ey);
    holdEnd(key, kEndsOfState[stateOf(key)], asStart);
    return true;
}

bool SplitPointTable::startList(std::uint64_t key, double x, double y, double sx, double sy, double ex, double ey)
{
    const unsigned state = stateOf(key);
    std::uint64_t last = kNone;
    for (std::uint64_t e = kFirstVertexOfState[state]; e != kNone; e = next(e)) {
        const std::uint64_t entry = vertexOf(e) == 0 ? append(sx, sy) : append(ex, ey);
        linkAfter(key, last, entry);
        last = entry;
    }
    linkAfter(key, last, append(x, y));
    ++m_size;
    return true;
}

void SplitPointTable::openBlock()
{
    // The first block starts with the room reset() chose and doubles up to
    // the block size (both powers of two): most runs find a few points, and
    // a full block for each would be a large allocation per run.
    m_blocks.emplace_back();
    m_blocks.back().reserve(m_blocks.size() == 1 ? m_firstBlock : kBlockMask + 1);
}

bool SplitPointTable::anyIn(std::uint64_t first, std::uint64_t last) const
{
    for (std::uint64_t key = first; key < last; ++key)
        if (stateOf(key) != kNoPoints)
            return true;
    return false;
}

void SplitPointTable::setListHead(std::uint64_t key, std::uint64_t head)
{
    if (m_dense) {
        m_denseHeads[key] = static_cast<std::uint32_t>(head);
        return;
    }
    SparseHead& slot = m_sparseHeads[findSparse(key)];
    if (slot.key != kNoKey) {
        slot.head = static_cast<std::uint32_t>(head);
        return;
    }
    slot = SparseHead{static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(head)};
    ++m_listKeys;
    if (m_listKeys * kDenseShare > m_keys)
        makeDense();
    else if (2 * m_listKeys > m_sparseHeads.size())
        growSparse();
}

void SplitPointTable::growSparse()
{
    KeyTable<SparseHead> old(2 * m_sparseHeads.size(), SparseHead{kNoKey, kNoNext});
    old.swap(m_sparseHeads);
    --m_sparseShift;
    for (const SparseHead& slot : old)
        if (slot.key != kNoKey)
            m_sparseHeads[findSparse(slot.key)] = slot;
}

void SplitPointTable::makeDense()
{
    m_denseHeads.assign(m_keys, kNoNext);
    for (const SparseHead& slot : m_sparseHeads)
        if (slot.key != kNoKey)
            m_denseHeads[slot.key] = slot.head;
    KeyTable<SparseHead>().swap(m_sparseHeads);
    m_dense = true;
}

void SplitPointTable::settle()
{
    if (m_settled)
        return;
    const std::size_t blocks = (m_entries + kBlockMask) >> kBlockBits;
    m_settledBlocks.resize(blocks);
    for (std::size_t b = 0; b < blocks; ++b)
        m_settledBlocks[b].reserve(b + 1 < blocks ? kBlockMask + 1 : m_entries - (b << kBlockBits));
    m_lastOfKey.assign((m_entries + 63) >> 6, 0);
    std::uint64_t laid = 0;
    for (std::uint64_t key = 0; key < m_keys; ++key) {
        if (stateOf(key) != kListState)
            continue;
        const std::uint64_t entry = listHead(key);
        setListHead(key, laid);
        for (std::uint64_t e = entry; e != kNone; e = nextOf(e)) {
            m_settledBlocks[laid >> kBlockBits].push_back(SettledEntry{at(e).x, at(e).y});
            ++laid;
        }
        m_lastOfKey[(laid - 1) >> 6] |= std::uint64_t(1) << ((laid - 1) & 63);
    }
    std::vector<std::vector<Entry> >().swap(m_blocks);
    std::unordered_map<std::uint64_t, LongList>().swap(m_longLists);
    m_settled = true;
}

void SplitPointTable::releaseFrom(std::uint64_t key)
{
    if (!m_settled)
        return;
    if (key >= m_keys)
        return;
    // The lists are laid out in the order of their keys: the first list
    // from the key on starts the entries to free. The heads after the key
    // were scanned by no earlier call (each drops those it scans), so the
    // scans over a whole run read each head once.
    std::uint64_t from = kNone;
    for (std::uint64_t k = key; k < m_keys && from == kNone; ++k)
        if (stateOf(k) == kListState)
            from = listHead(k);
    while (from != kNone && !m_settledBlocks.empty() && ((m_settledBlocks.size() - 1) << kBlockBits) >= from)
        m_settledBlocks.pop_back();
    // The heads from the key on go, their room once half of it is unused
    // (the copies over a whole run add up to one of the list). A table of
    // a few pages keeps its room: a small run (a single edit's) would
    // otherwise copy it again every few keys.
    const std::size_t kShrinkBytesAtLeast = 4096;
    m_keys = key;
    m_states.resize((key + 1) / 2);
    if (m_states.capacity() >= kShrinkBytesAtLeast && m_states.size() < m_states.capacity() / 2)
        m_states.shrink_to_fit();
    if (m_dense) {
        m_denseHeads.resize(key);
        if (m_denseHeads.capacity() * sizeof(std::uint32_t) >= kShrinkBytesAtLeast &&
            m_denseHeads.size() < m_denseHeads.capacity() / 2)
            m_denseHeads.shrink_to_fit();
    }
}

} // namespace Algorithm
} // namespace Vel
