// The packed load of the kernel's indexes against the R-tree's own.

#include "index/PackedRTree.h"

#include <Algorithm/index/RTree.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace Vel;
typedef Algorithm::RTree<std::uint64_t> Tree;
typedef CartoKernel::PackedRTree<std::uint64_t> Packed;

// The tree's file form: every node, its level, rectangles and ids in order.
std::vector<unsigned char> fileForm(const Tree& tree)
{
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return {};
    EXPECT_TRUE(tree.save(file));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(file)));
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// Node for node the tree RTree::bulkLoad builds, over sets that exercise
// the ordering: every size round the node and sort thresholds, centres
// tied in long runs (whose order must stay the list order), both zeros,
// negative and far-off coordinates, and a rectangle that is not finite
// (left to the R-tree's own packing).
TEST(PackedRTree, BuildsTheTreeTheRTreePacks)
{
    struct Case {
        const char* name;
        int count;
        int kind; // 0 random, 1 lattice of repeated cells, 2 zeros of both signs, 3 far and negative, 4 one infinite
    };
    const Case cases[] = {
        {"empty", 0, 0},      {"one", 1, 0},        {"one node", 8, 0},      {"two nodes", 9, 0},
        {"short sort", 255, 0}, {"radix", 257, 0},  {"random", 5000, 0},     {"ties", 3000, 1},
        {"zeros", 600, 2},    {"far and negative", 2000, 3}, {"not finite", 300, 4},
    };
    std::mt19937 random(3u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Algorithm::RTreeRect> rects;
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < c.count; ++i) {
            double x = 100.0 * unit(random), y = 100.0 * unit(random);
            double w = unit(random), h = unit(random);
            if (c.kind == 1) {
                x = std::floor(x / 20.0);
                y = std::floor(y / 25.0);
                w = h = 1.0;
            } else if (c.kind == 2) {
                x = i % 3 == 0 ? 0.0 : (i % 3 == 1 ? -0.0 : x);
                y = i % 2 == 0 ? -0.0 : y;
                w = h = 0.0;
            } else if (c.kind == 3) {
                x = (x - 50.0) * 1e12;
                y = -y * 1e-9;
            }
            // (x + 0 would turn -0 into +0.)
            Algorithm::RTreeRect rect{{x, y}, {w == 0.0 ? x : x + w, h == 0.0 ? y : y + h}};
            if (c.kind == 4 && i == c.count / 3)
                rect.m_max[0] = std::numeric_limits<double>::infinity();
            rects.push_back(rect);
            ids.push_back(static_cast<std::uint64_t>(i) * 7 + 1);
        }
        Tree expected;
        expected.bulkLoad(rects, ids);
        Packed packed;
        const double stale[2] = {0.0, 0.0};
        packed.insertRect(stale, stale, 99); // replaced by the load
        std::vector<Packed::Branch> branches(rects.size());
        for (std::size_t i = 0; i < rects.size(); ++i) {
            branches[i].m_rect = rects[i];
            branches[i].m_data = ids[i];
        }
        packed.packLoad(branches);
        EXPECT_TRUE(branches.empty());
        EXPECT_EQ(fileForm(packed), fileForm(expected));
    }
}

} // namespace
