#pragma once

// An R-tree whose packed load builds the very tree RTree::bulkLoad builds
// (the same sort-tile-recursive order, node by node, so searches list hits
// in the same order) with less work: each level is ordered by a radix sort
// of plain centre keys instead of stable-sorting whole branches and working
// out the centres at every comparison. Ties keep list order, as in a stable
// sort.

#include <Algorithm/index/RTree.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

template <class Id>
class PackedRTree : public Algorithm::RTree<Id> {
    typedef Algorithm::RTree<Id> Base;

public:
    typedef typename Base::Branch Branch;
    typedef typename Base::Node Node;

    // Replaces the contents by the leaf branches, packed as
    // RTree::bulkLoad(branches) packs them; the list is used up. A branch
    // with a coordinate that is not finite (whose centre may be NaN, which
    // no sort orders) leaves the packing to RTree::bulkLoad.
    void packLoad(std::vector<Branch>& branches)
    {
        for (const Branch& branch : branches) {
            const Algorithm::RTreeRect& r = branch.m_rect;
            if (!std::isfinite(r.m_min[0]) || !std::isfinite(r.m_min[1]) || !std::isfinite(r.m_max[0]) ||
                !std::isfinite(r.m_max[1])) {
                Base::bulkLoad(branches);
                return;
            }
        }
        std::vector<Branch> scratch;
        std::int32_t height = 0;
        tileOrder(branches, scratch);
        std::vector<Node*> nodes = Base::packLevel(branches, height, false);
        while (nodes.size() > 1) {
            branches.resize(nodes.size());
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                branches[i].m_rect = Base::nodeCover(nodes[i]);
                branches[i].m_child = nodes[i];
            }
            tileOrder(branches, scratch);
            nodes = Base::packLevel(branches, ++height, false);
        }
        std::vector<Branch>().swap(branches);
        Base::freeTree(this->m_rootNode);
        this->m_rootNode = nodes.front();
    }

private:
    static double centre(const Algorithm::RTreeRect& rect, int axis) { return 0.5 * (rect.m_min[axis] + rect.m_max[axis]); }

    // A centre as an unsigned key in the same order (no NaN here); both
    // zeros get the key of +0, as they compare equal.
    static std::uint64_t orderKey(double value)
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

    // Sorts by key, ties kept in list order: a byte-wise radix sort that
    // passes over the bytes all keys share, std::sort on (key, index) for
    // short lists (the same order, as the indexes listed rise).
    static void sortKeys(SortKey* first, SortKey* last, std::vector<SortKey>& buffer)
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
        buffer.resize(n);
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

    // The order RTree's packing puts one level in: by the x of the centres,
    // cut into about sqrt(nodes) slices of whole runs, each slice by y.
    static void tileOrder(std::vector<Branch>& branches, std::vector<Branch>& scratch)
    {
        const std::size_t count = branches.size();
        const std::size_t groups = count == 0 ? 1 : (count + Base::MAXNODES - 1) / Base::MAXNODES;
        if (groups <= 1)
            return;
        auto groupStart = [&](std::size_t g) { return g * count / groups; };
        std::vector<SortKey> buffer;
        std::vector<SortKey> byX(count);
        for (std::size_t i = 0; i < count; ++i)
            byX[i] = SortKey{orderKey(centre(branches[i].m_rect, 0)), i};
        sortKeys(byX.data(), byX.data() + count, buffer);
        std::vector<SortKey> byY(count);
        for (std::size_t k = 0; k < count; ++k)
            byY[k] = SortKey{orderKey(centre(branches[byX[k].index].m_rect, 1)), k};
        const std::size_t slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
        for (std::size_t slice = 0; slice < slices; ++slice) {
            const std::size_t first = groupStart(slice * groups / slices);
            const std::size_t last = groupStart((slice + 1) * groups / slices);
            sortKeys(byY.data() + first, byY.data() + last, buffer);
        }
        scratch.resize(count);
        for (std::size_t k = 0; k < count; ++k)
            scratch[k] = branches[byX[byY[k].index].index];
        branches.swap(scratch);
    }
};

} // namespace CartoKernel
} // namespace Vel
