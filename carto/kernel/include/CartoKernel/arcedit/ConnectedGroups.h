#pragma once

// Joins sets that share a member into connected groups.
//
// The input maps each key to a set of items; keys take part only through
// their sets. Entries are visited in the map's key order. A set that shares
// no member with an existing group becomes a new group at the end; a set that
// meets one or more groups is added to the earliest of them, which keeps its
// position, and the later ones are merged into it. The groups that were not
// merged away are appended to the output in order of creation: they are the
// connected components of the items, two items being connected when one set
// holds both.
//
// One template serves every item type (topology arcs ordered by creation
// serial, geometries ordered by insertion serial, plain numbers): the order
// of the output sets is the order of the input sets' comparator.

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

template <class Key, class Item, class ItemLess, class KeyLess, class KeyAlloc, class ItemAlloc, class OutAlloc>
void groupOverlappingSets(const std::map<Key, std::set<Item, ItemLess, ItemAlloc>, KeyLess, KeyAlloc>& sets,
                          std::vector<std::set<Item, ItemLess, ItemAlloc>, OutAlloc>& groups)
{
    typedef std::set<Item, ItemLess, ItemAlloc> ItemSet;
    // Group contents by creation index. A merged-away group is emptied and
    // forwards to the group that absorbed it, so members keep the index they
    // were first given and are resolved on lookup instead of being rewritten
    // one by one (large groups merging many times would be quadratic).
    std::vector<ItemSet> contents;
    std::vector<std::size_t> forward;
    std::map<Item, std::size_t, ItemLess> owner;

    auto resolve = [&forward](std::size_t g) {
        std::size_t root = g;
        while (forward[root] != root)
            root = forward[root];
        while (forward[g] != root) {
            const std::size_t next = forward[g];
            forward[g] = root;
            g = next;
        }
        return root;
    };

    std::vector<std::size_t> met;
    for (const auto& entry : sets) {
        const ItemSet& members = entry.second;
        met.clear();
        for (const Item& item : members) {
            const auto found = owner.find(item);
            if (found != owner.end())
                met.push_back(resolve(found->second));
        }
        std::size_t target = 0;
        if (met.empty()) {
            target = contents.size();
            contents.push_back(members);
            forward.push_back(target);
        } else {
            std::sort(met.begin(), met.end());
            met.erase(std::unique(met.begin(), met.end()), met.end());
            target = met.front();
            contents[target].insert(members.begin(), members.end());
            for (std::size_t i = 1; i < met.size(); ++i) {
                const std::size_t merged = met[i];
                // The larger set keeps its nodes; the group keeps index target.
                if (contents[merged].size() > contents[target].size())
                    contents[merged].swap(contents[target]);
                contents[target].insert(contents[merged].begin(), contents[merged].end());
                ItemSet().swap(contents[merged]);
                forward[merged] = target;
            }
        }
        for (const Item& item : members)
            owner.emplace(item, target);
    }

    for (std::size_t g = 0; g < contents.size(); ++g)
        if (forward[g] == g)
            groups.push_back(std::move(contents[g]));
}

// The same grouping under the name the geometry index uses.
template <class Key, class Item, class ItemLess, class KeyLess, class KeyAlloc, class ItemAlloc, class OutAlloc>
void collectConnectedGroups(const std::map<Key, std::set<Item, ItemLess, ItemAlloc>, KeyLess, KeyAlloc>& sets,
                            std::vector<std::set<Item, ItemLess, ItemAlloc>, OutAlloc>& groups)
{
    groupOverlappingSets(sets, groups);
}

} // namespace CartoKernel
} // namespace Vel
