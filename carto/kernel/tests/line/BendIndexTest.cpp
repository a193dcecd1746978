// The index of one bend list: after any mix of appends, removals, moved
// starts and changed ends, its answers are those of a scan of the list.

#include "line/LineStringStructure/StructureTriangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Vel::CartoKernel;

BasicBend* scanFirstWithin(const std::vector<BasicBend*>& list, std::uint64_t start, std::uint64_t end)
{
    for (BasicBend* bend : list) {
        if (start <= bend->startIndex && bend->startIndex <= end && bend->endIndex <= end)
            return bend;
    }
    return nullptr;
}

std::size_t scanCountWithin(const std::vector<BasicBend*>& list, std::uint64_t start, std::uint64_t end,
                            std::size_t enough)
{
    std::size_t count = 0;
    for (BasicBend* bend : list) {
        if (start <= bend->startIndex && bend->startIndex <= end && bend->endIndex <= end)
            ++count;
    }
    return std::min(count, enough);
}

// Nested and overlapping spans over a few hundred vertices (the tree grows
// past its first size), many bends sharing a start, and ends moved both ways.
TEST(BendIndexTest, AnswersAsAScanOfTheListAfterEveryEdit)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 20; ++trial) {
        const std::uint64_t vertices = trial % 2 == 0 ? 40 : 700;
        std::uniform_int_distribution<std::uint64_t> vertex(0, vertices - 1);
        std::vector<std::unique_ptr<BasicBend> > owned;
        std::vector<BasicBend*> list;
        BendIndex<BasicBend> index;
        for (int step = 0; step < 600; ++step) {
            const int action = static_cast<int>(random() % 10);
            if (action < 4 || list.empty()) {
                std::uint64_t a = vertex(random), b = vertex(random);
                if (a > b)
                    std::swap(a, b);
                owned.emplace_back(new BasicBend(a, b, false));
                list.push_back(owned.back().get());
                index.add(list.back());
            } else {
                const std::size_t at = random() % list.size();
                BasicBend* bend = list[at];
                if (action == 4) {
                    index.remove(bend);
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
                } else if (action == 5) {
                    const std::uint64_t oldStart = bend->startIndex;
                    bend->startIndex = std::min(vertex(random), bend->endIndex);
                    index.moved(bend, oldStart);
                } else if (action == 6) {
                    bend->endIndex = std::max(vertex(random), bend->startIndex);
                    index.endChanged(bend);
                }
            }
            std::uint64_t s = vertex(random), e = vertex(random);
            if (s > e)
                std::swap(s, e);
            ASSERT_EQ(index.firstWithin(s, e), scanFirstWithin(list, s, e))
                << "trial " << trial << " step " << step << " span " << s << "-" << e;
            ASSERT_EQ(index.countWithin(s, e, 3), scanCountWithin(list, s, e, 3));
        }
        // A span that ends before it starts holds nothing; so does one past every start.
        EXPECT_EQ(index.firstWithin(5, 4), nullptr);
        EXPECT_EQ(index.firstWithin(vertices + 10, vertices + 20), nullptr);
    }
}

} // namespace
