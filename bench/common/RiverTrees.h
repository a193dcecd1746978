#pragma once

// Random river trees for the river benchmarks: a random binary search tree
// of n keys drawn with in-order x and depth y, so that no two reaches
// cross; each node drains to its parent, the root through the outlet
// reach. Every reach bends halfway, so none is a straight line only.

#include <Geometries/Point.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace BenchRivers {

typedef std::vector<Vel::Geometries::Point> RiverPath;

struct RiverTree {
    std::vector<RiverPath> reaches; // flow direction, outlet reach first
    Vel::Geometries::Point outlet;
};

inline RiverTree makeRiverTree(int n)
{
    using Vel::Geometries::Point;
    std::mt19937 random(7);
    std::vector<std::uint32_t> keys(static_cast<std::size_t>(n));
    for (std::uint32_t& key : keys)
        key = static_cast<std::uint32_t>(random());
    // Insertion into a binary search tree: parent and depth of each key.
    struct Node {
        int left = -1, right = -1, parent = -1, depth = 0;
    };
    std::vector<Node> nodes(keys.size());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        int at = 0;
        for (;;) {
            int& next = keys[i] < keys[static_cast<std::size_t>(at)] ? nodes[static_cast<std::size_t>(at)].left
                                                                     : nodes[static_cast<std::size_t>(at)].right;
            if (next < 0) {
                next = static_cast<int>(i);
                nodes[i].parent = at;
                nodes[i].depth = nodes[static_cast<std::size_t>(at)].depth + 1;
                break;
            }
            at = next;
        }
    }
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<double> x(keys.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        x[order[rank]] = 10.0 * static_cast<double>(rank);
    auto place = [&](std::size_t i) { return Point(x[i], 10.0 * nodes[i].depth); };

    RiverTree tree;
    const Point root = place(0);
    tree.outlet = Point(root.getX(), root.getY() - 10.0);
    tree.reaches.push_back(RiverPath{root, tree.outlet});
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const Point from = place(i);
        const Point to = place(static_cast<std::size_t>(nodes[i].parent));
        const Point middle((from.getX() + to.getX()) / 2.0 + 1.0, (from.getY() + to.getY()) / 2.0);
        tree.reaches.push_back(RiverPath{from, middle, to});
    }
    return tree;
}

// The tree of n keys, drawn once a process.
inline const RiverTree& riverTreeOf(int n)
{
    static std::map<int, RiverTree> trees;
    auto found = trees.find(n);
    if (found == trees.end())
        found = trees.emplace(n, makeRiverTree(n)).first;
    return found->second;
}

// A full binary tree of the given depth (2^(depth+1) - 1 reaches): every
// reach drains from a child to its parent, the children of a fork spread by
// half the fork's own spread, a little unevenly so that no two reaches
// match, and the root drains through the outlet reach. Outlet reach first.
inline RiverTree binaryRiverTree(int depth)
{
    using Vel::Geometries::Point;
    struct Fork {
        Point at;
        double spread;
        int level;
    };
    RiverTree tree;
    tree.outlet = Point(0, 0);
    std::vector<Fork> stack{{Point(0, 10), static_cast<double>(1 << depth), 0}};
    tree.reaches.push_back(RiverPath{stack.back().at, tree.outlet});
    while (!stack.empty()) {
        const Fork fork = stack.back();
        stack.pop_back();
        if (fork.level == depth)
            continue;
        for (int side : {-1, 1}) {
            const Point child(fork.at.getX() + side * fork.spread * (side < 0 ? 0.5 : 0.45),
                              fork.at.getY() + 10 + (fork.level % 3));
            tree.reaches.push_back(RiverPath{child, fork.at});
            stack.push_back(Fork{child, fork.spread / 2, fork.level + 1});
        }
    }
    return tree;
}

// A comb of n arcs: a stem of n / 2 arcs digitised downstream to the outlet
// (0, 0), outlet reach first, and a single-reach tributary of length 5
// flowing into every stem node but the outlet.
inline RiverTree combRiverTree(int n)
{
    using Vel::Geometries::Point;
    RiverTree tree;
    const int stem = n / 2;
    tree.outlet = Point(0, 0);
    for (int i = 0; i < stem; ++i)
        tree.reaches.push_back(RiverPath{Point(10.0 * (i + 1), 0), Point(10.0 * i + 5, 0.5), Point(10.0 * i, 0)});
    for (int i = 1; i <= stem; ++i)
        tree.reaches.push_back(RiverPath{Point(10.0 * i, 5), Point(10.0 * i, 0)});
    return tree;
}

} // namespace BenchRivers
