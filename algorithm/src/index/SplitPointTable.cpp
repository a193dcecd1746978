#include "index/SplitPointTable.h"

namespace Vel {
namespace Algorithm {

void SplitPointTable::reset(std::size_t keyCount)
{
    // Room for the count settle() appends, so that it never copies the heads.
    m_head.reserve(keyCount + 1);
    m_head.assign(keyCount, kNoNext);
    // A run finds about two points per key (most segments split at both
    // ends): the first block starts with room for that many, so that a
    // small run neither copies its points while the block doubles nor
    // touches fresh memory for every copy.
    m_firstBlock = kFirstBlock;
    while (m_firstBlock < 2 * keyCount && m_firstBlock <= kBlockMask)
        m_firstBlock *= 2;
    m_blocks.clear();
    m_settledBlocks.clear();
    m_lastOfKey.clear();
    m_longLists.clear();
    m_size = 0;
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
            return true;
        }
    }
    std::uint64_t last = kNone;
    std::size_t length = 0;
    if (!absentFromList(key, x, y, last, length))
        return false;
    const std::uint64_t entry = append(x, y);
    linkAfter(key, last, entry);
    if (length + 1 >= kLongList) {
        LongList& list = m_longLists[key];
        list.last = entry;
        list.points.reserve(2 * kLongList);
        for (std::uint64_t e = headOf(key); e != kNone; e = nextOf(e))
            list.points.insert(PointKey{at(e).x, at(e).y});
    }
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
    if (m_settled)
        return m_head[first] != m_head[last];
    for (std::uint64_t key = first; key < last; ++key)
        if (m_head[key] != kNoNext)
            return true;
    return false;
}

void SplitPointTable::settle()
{
    if (m_settled)
        return;
    const std::size_t blocks = (m_size + kBlockMask) >> kBlockBits;
    m_settledBlocks.resize(blocks);
    for (std::size_t b = 0; b < blocks; ++b)
        m_settledBlocks[b].reserve(b + 1 < blocks ? kBlockMask + 1 : m_size - (b << kBlockBits));
    m_lastOfKey.assign((m_size + 63) >> 6, 0);
    std::uint64_t laid = 0;
    for (std::uint32_t& head : m_head) {
        const std::uint64_t entry = head == kNoNext ? kNone : head;
        head = static_cast<std::uint32_t>(laid);
        for (std::uint64_t e = entry; e != kNone; e = nextOf(e)) {
            m_settledBlocks[laid >> kBlockBits].push_back(SettledEntry{at(e).x, at(e).y});
            ++laid;
        }
        if (laid != head)
            m_lastOfKey[(laid - 1) >> 6] |= std::uint64_t(1) << ((laid - 1) & 63);
    }
    m_head.push_back(static_cast<std::uint32_t>(laid));
    std::vector<std::vector<Entry> >().swap(m_blocks);
    std::unordered_map<std::uint64_t, LongList>().swap(m_longLists);
    m_settled = true;
}

void SplitPointTable::releaseFrom(std::uint64_t key)
{
    if (!m_settled)
        return;
    if (key >= m_head.size())
        return;
    const std::uint64_t from = m_head[key];
    while (!m_settledBlocks.empty() && ((m_settledBlocks.size() - 1) << kBlockBits) >= from)
        m_settledBlocks.pop_back();
    // The lower keys read their heads up to this key's, which ends the last
    // of them; the heads after it go too, their room once half of it is
    // unused (the copies over a whole run add up to one of the list).
    m_head.resize(key + 1);
    if (m_head.size() < m_head.capacity() / 2)
        m_head.shrink_to_fit();
}

} // namespace Algorithm
} // namespace Vel
