#pragma once

// Groups of source indices that grow as index sets arrive: a set touching
// no group starts a new one; a set touching groups goes into one of them
// (the receiver) and every other group it touches is joined to the
// receiver and disappears, the rest keeping their order. Groups are kept in
// a union-find over group ids with a source-to-group table, so a set costs
// its own size, not a scan of all groups; the order of the groups is the
// creation order of the groups that survive.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

class SourceGroups {
public:
    // Which touched group receives a set.
    enum class Receiver {
        kEarliestGroup,       // the group that comes first in order
        kGroupOfLowestSource  // the group of the lowest member that has one
    };

    struct Group {
        std::vector<std::uint64_t> sources; // ascending
        std::vector<std::size_t> tags;      // ascending
    };

    explicit SourceGroups(std::size_t sourceCount) : m_sourceGroup(sourceCount, kNone) {}

    // Joins the members (valid indices, ascending) into one group, tagged
    // with the tag; an empty set changes nothing.
    void join(const std::vector<std::uint64_t>& members, Receiver receiver, std::size_t tag)
    {
        if (members.empty())
            return;
        std::vector<std::size_t>& touched = m_touched;
        touched.clear();
        for (std::uint64_t member : members) {
            const std::size_t group = m_sourceGroup[member];
            if (group == kNone)
                continue;
            const std::size_t root = find(group);
            if (std::find(touched.begin(), touched.end(), root) == touched.end())
                touched.push_back(root);
        }
        std::size_t target;
        if (touched.empty()) {
            target = m_nodes.size();
            m_nodes.push_back(Node{target, target, 0});
        } else {
            target = touched.front();
            if (receiver == Receiver::kEarliestGroup)
                for (std::size_t root : touched)
                    if (m_nodes[root].key < m_nodes[target].key)
                        target = root;
            const std::size_t key = m_nodes[target].key;
            for (std::size_t root : touched)
                if (root != target)
                    target = unite(target, root, key);
        }
        for (std::uint64_t member : members) {
            if (m_sourceGroup[member] != kNone)
                continue;
            m_sourceGroup[member] = target;
            ++m_nodes[target].size;
        }
        ++m_nodes[target].size;
        m_tags.emplace_back(tag, target);
    }

    bool hasGroup(std::uint64_t source) const { return m_sourceGroup[source] != kNone; }

    // The surviving groups in order, their lists sorted. The lists are
    // gathered here from the source and tag tables rather than kept per
    // group, so that growing and joining groups allocates nothing.
    std::vector<Group> groups()
    {
        std::vector<std::pair<std::size_t, std::size_t>> roots; // key, id
        for (std::size_t id = 0; id < m_nodes.size(); ++id)
            if (m_nodes[id].parent == id)
                roots.emplace_back(m_nodes[id].key, id);
        std::sort(roots.begin(), roots.end());
        std::vector<std::size_t> position(m_nodes.size(), kNone);
        for (std::size_t k = 0; k < roots.size(); ++k)
            position[roots[k].second] = k;
        std::vector<Group> out(roots.size());
        for (std::size_t source = 0; source < m_sourceGroup.size(); ++source)
            if (m_sourceGroup[source] != kNone)
                out[position[find(m_sourceGroup[source])]].sources.push_back(source);
        for (const auto& tag : m_tags)
            out[position[find(tag.second)]].tags.push_back(tag.first);
        for (Group& group : out)
            std::sort(group.tags.begin(), group.tags.end());
        return out;
    }

private:
    static constexpr std::size_t kNone = ~static_cast<std::size_t>(0);

    struct Node {
        std::size_t parent;
        std::size_t key;  // position order of the group
        std::size_t size; // sources and tags of the group while it is a root
    };

    std::size_t find(std::size_t id)
    {
        while (m_nodes[id].parent != id) {
            m_nodes[id].parent = m_nodes[m_nodes[id].parent].parent;
            id = m_nodes[id].parent;
        }
        return id;
    }

    // Joins two roots, the smaller group under the larger; the joined group
    // takes the key. Returns the new root.
    std::size_t unite(std::size_t a, std::size_t b, std::size_t key)
    {
        if (m_nodes[a].size < m_nodes[b].size)
            std::swap(a, b);
        m_nodes[b].parent = a;
        m_nodes[a].size += m_nodes[b].size;
        m_nodes[a].key = key;
        return a;
    }

    std::vector<std::size_t> m_sourceGroup; // any group id of the source's group
    std::vector<Node> m_nodes;
    std::vector<std::pair<std::size_t, std::size_t>> m_tags; // tag, a group id it went to
    std::vector<std::size_t> m_touched; // scratch of join
};

} // namespace CartoKernel
} // namespace Vel
