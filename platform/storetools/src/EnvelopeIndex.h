#ifndef VEL_STORETOOLS_ENVELOPEINDEX_H
#define VEL_STORETOOLS_ENVELOPEINDEX_H

#include <Geometries/Envelope.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Vel {
namespace StoreTools {

// A packed index of envelopes, built once (sort-tile-recursive: slices by x
// centre, each slice cut into nodes by y centre, level by level) and then
// only searched. Entries are positions in the caller's list; a search gives
// those whose envelopes meet the window (touching counts), in no set order.
class EnvelopeIndex {
public:
    explicit EnvelopeIndex(const std::vector<Geometries::Envelope>& envelopes)
    {
        std::vector<Node> level;
        level.reserve(envelopes.size());
        for (size_t i = 0; i < envelopes.size(); ++i) {
            const Geometries::Envelope& e = envelopes[i];
            if (e.isValid())
                level.push_back(Node{e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY(), i, 0});
        }
        m_leafCount = level.size();
        while (level.size() > 0) {
            const size_t first = m_nodes.size();
            pack(level);
            m_levels.push_back(first);
            m_nodes.insert(m_nodes.end(), level.begin(), level.end());
            if (level.size() == 1)
                break;
            level = parents(first, level.size());
        }
    }

    // Appends to out the positions of the entries meeting the window.
    void search(const Geometries::Envelope& window, std::vector<size_t>& out) const
    {
        if (m_levels.empty() || !window.isValid())
            return;
        m_stack.clear();
        m_stack.push_back(m_nodes.size() - 1);
        while (!m_stack.empty()) {
            const Node& node = m_nodes[m_stack.back()];
            m_stack.pop_back();
            if (node.maxX < window.getMinX() || node.minX > window.getMaxX() || node.maxY < window.getMinY()
                || node.minY > window.getMaxY())
                continue;
            if (node.count == 0)
                out.push_back(node.first);
            else
                for (size_t k = 0; k < node.count; ++k)
                    m_stack.push_back(node.first + k);
        }
    }

private:
    // A leaf entry (count 0, first the entry's position) or an inner node
    // (its children are count nodes from first).
    struct Node {
        double minX, minY, maxX, maxY;
        size_t first;
        size_t count;
    };

    static constexpr size_t kFanout = 16;

    static void pack(std::vector<Node>& nodes)
    {
        auto centreX = [](const Node& n) { return n.minX + n.maxX; };
        auto centreY = [](const Node& n) { return n.minY + n.maxY; };
        std::stable_sort(nodes.begin(), nodes.end(), [&](const Node& a, const Node& b) { return centreX(a) < centreX(b); });
        const size_t groups = (nodes.size() + kFanout - 1) / kFanout;
        const size_t slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
        const size_t perSlice = slices * kFanout;
        for (size_t start = 0; start < nodes.size(); start += perSlice) {
            auto end = nodes.begin() + static_cast<std::ptrdiff_t>(std::min(nodes.size(), start + perSlice));
            std::stable_sort(nodes.begin() + static_cast<std::ptrdiff_t>(start), end,
                             [&](const Node& a, const Node& b) { return centreY(a) < centreY(b); });
        }
    }

    // One node per run of kFanout consecutive nodes of the level at first.
    std::vector<Node> parents(size_t first, size_t count) const
    {
        std::vector<Node> up;
        for (size_t start = 0; start < count; start += kFanout) {
            const size_t n = std::min(kFanout, count - start);
            Node parent = m_nodes[first + start];
            parent.first = first + start;
            parent.count = n;
            for (size_t k = 1; k < n; ++k) {
                const Node& child = m_nodes[first + start + k];
                parent.minX = std::min(parent.minX, child.minX);
                parent.minY = std::min(parent.minY, child.minY);
                parent.maxX = std::max(parent.maxX, child.maxX);
                parent.maxY = std::max(parent.maxY, child.maxY);
            }
            up.push_back(parent);
        }
        return up;
    }

    std::vector<Node> m_nodes;
    std::vector<size_t> m_levels;
    size_t m_leafCount = 0;
    mutable std::vector<size_t> m_stack;
};

} // namespace StoreTools
} // namespace Vel

#endif
