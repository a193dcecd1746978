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
    if (sets.empty())
        return;
    const ItemLess less = sets.begin()->second.key_comp();

    // Every item belongs to the group it was first given; a group merged
    // into another forwards to it, so items are resolved on lookup instead
    // of being rewritten one by one. The members a group gathers are kept
    // as a list, the smaller list appended to the larger on a merge, and
    // turned into an ordered set once at the end.
    std::vector<std::vector<Item> > members;
    std::vector<std::size_t> forward;
    std::map<Item, std::size_t, ItemLess> owner(less);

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
    std::vector<std::pair<const Item*, typename std::map<Item, std::size_t, ItemLess>::iterator> > fresh;
    for (const auto& entry : sets) {
        met.clear();
        fresh.clear();
        for (const Item& item : entry.second) {
            const auto at = owner.lower_bound(item);
            if (at != owner.end() && !less(item, at->first))
                met.push_back(resolve(at->second));
            else
                fresh.emplace_back(&item, at);
        }
        std::size_t target = 0;
        if (met.empty()) {
            target = members.size();
            members.emplace_back();
            forward.push_back(target);
        } else {
            std::sort(met.begin(), met.end());
            met.erase(std::unique(met.begin(), met.end()), met.end());
            target = met.front();
            for (std::size_t i = 1; i < met.size(); ++i) {
                const std::size_t merged = met[i];
                // The longer list takes the shorter; the group keeps its index.
                if (members[merged].size() > members[target].size())
                    members[merged].swap(members[target]);
                members[target].insert(members[target].end(), members[merged].begin(), members[merged].end());
                std::vector<Item>().swap(members[merged]);
                forward[merged] = target;
            }
        }
        // The set's members come in order, so each new item goes just
        // before the position found for it.
        for (const auto& item : fresh) {
            owner.emplace_hint(item.second, *item.first, target);
            members[target].push_back(*item.first);
        }
    }

    for (std::size_t g = 0; g < members.size(); ++g) {
        if (forward[g] != g)
            continue;
        std::sort(members[g].begin(), members[g].end(), less);
        groups.push_back(ItemSet(members[g].begin(), members[g].end(), less));
    }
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
