#include <Algorithm/index/RTree.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace Vel {
namespace Algorithm {

namespace {

// A centre as an unsigned key in the same order (no NaN here); both zeros
// get the key of +0, as they compare equal.
std::uint64_t orderKey(double value)
{
    value += 0.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (UINT64_C(1) << 63);
}

struct SortKey {
    std::uint64_t key;
    std::size_t index;
};

// Room for keys that every user fills before reading: left uninitialised,
// as zeroing millions of keys only to overwrite them costs a pass.
class KeyRoom {
public:
    SortKey* data() { return m_keys.get(); }
    SortKey& operator[](std::size_t i) { return m_keys[i]; }
    void ensure(std::size_t count)
    {
        if (count > m_size) {
            m_keys.reset(new SortKey[count]);
            m_size = count;
        }
    }

private:
    std::unique_ptr<SortKey[]> m_keys;
    std::size_t m_size = 0;
};

// Sorts by key, ties kept in list order: a byte-wise radix sort that passes
// over the bytes all keys share, std::sort on (key, index) for short lists
// (the same order, as the indexes listed rise).
void sortKeys(SortKey* first, SortKey* last, KeyRoom& buffer)
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n < 256) {
        std::sort(first, last, [](const SortKey& a, const SortKey& b) {
            return a.key != b.key ? a.key < b.key : a.index < b.index;
        });
        return;
    }
    std::vector<std::size_t> counts(8 * 256, 0);
    for (const SortKey* item = first; item != last; ++item)
        for (int digit = 0; digit < 8; ++digit)
            ++counts[digit * 256 + ((item->key >> (8 * digit)) & 255)];
    buffer.ensure(n);
    SortKey* from = first;
    SortKey* to = buffer.data();
    for (int digit = 0; digit < 8; ++digit) {
        std::size_t* count = counts.data() + digit * 256;
        if (count[(first->key >> (8 * digit)) & 255] == n)
            continue;
        std::size_t offset = 0;
        for (int b = 0; b < 256; ++b) {
            const std::size_t here = count[b];
            count[b] = offset;
            offset += here;
        }
        for (const SortKey* item = from; item != from + n; ++item)
            to[count[(item->key >> (8 * digit)) & 255]++] = *item;
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + n, first);
}

} // namespace

bool RTreeTiles::order(const RTreeRect* rects, std::size_t stride, std::size_t count, std::size_t groups,
                       std::vector<std::size_t>& order)
{
    const char* bytes = reinterpret_cast<const char*>(rects);
    auto rect = [&](std::size_t i) -> const RTreeRect& {
        return *reinterpret_cast<const RTreeRect*>(bytes + i * stride);
    };
    auto centre = [](const RTreeRect& r, int axis) { return 0.5 * (r.m_min[axis] + r.m_max[axis]); };
    KeyRoom byX;
    byX.ensure(count);
    for (std::size_t i = 0; i < count; ++i) {
        const RTreeRect& r = rect(i);
        const double x = centre(r, 0);
        if (std::isnan(x) || std::isnan(centre(r, 1)))
            return false;
        byX[i] = SortKey{orderKey(x), i};
    }
    KeyRoom buffer;
    sortKeys(byX.data(), byX.data() + count, buffer);
    // The buffer of the x sort, which has the room, holds the y keys in x
    // order; the slices, far shorter, are sorted through a buffer of their
    // own.
    KeyRoom& byY = buffer;
    byY.ensure(count);
    for (std::size_t k = 0; k < count; ++k)
        byY[k] = SortKey{orderKey(centre(rect(byX[k].index), 1)), k};
    KeyRoom sliceBuffer;
    auto groupStart = [&](std::size_t g) { return g * count / groups; };
    const std::size_t slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
    for (std::size_t slice = 0; slice < slices; ++slice) {
        const std::size_t first = groupStart(slice * groups / slices);
        const std::size_t last = groupStart((slice + 1) * groups / slices);
        sortKeys(byY.data() + first, byY.data() + last, sliceBuffer);
    }
    order.clear();
    order.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        order.push_back(byX[byY[k].index].index);
    return true;
}

} // namespace Algorithm
} // namespace Vel
