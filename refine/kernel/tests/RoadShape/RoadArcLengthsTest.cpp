// The arc length cache against a node-based hash map, the table it took
// over from, under random fills, erasures, copies and clears: every
// lookup, hit or miss, must give the map's answer.

#include <RefineKernel/RoadShape/RoadArcLengths.h>

#include <Algorithm/topology/TopoArc.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;

typedef std::unordered_map<const TopoArc*, double> LengthMap;

void expectSame(const RoadArcLengths& lengths, const LengthMap& model, const std::vector<const TopoArc*>& keys)
{
    ASSERT_EQ(lengths.size(), model.size());
    EXPECT_EQ(lengths.empty(), model.empty());
    for (const TopoArc* arc : keys) {
        const auto found = model.find(arc);
        const double* held = lengths.lengthOf(arc);
        ASSERT_EQ(held != nullptr, found != model.end());
        if (held != nullptr) {
            EXPECT_EQ(*held, found->second);
        }
    }
    EXPECT_EQ(lengths.lengthOf(nullptr), nullptr);
}

TEST(RoadArcLengthsTest, AnswersAsAHashMapUnderRandomEdits)
{
    std::vector<std::unique_ptr<TopoArc>> owned;
    std::vector<const TopoArc*> keys;
    for (int i = 0; i < 700; ++i) {
        owned.emplace_back(new TopoArc());
        keys.push_back(owned.back().get());
    }
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Few keys make long runs in a small table, so that erasures move
        // entries back across the table's wrap.
        const std::size_t used = seed % 4 == 0 ? 12 : keys.size();
        std::uniform_int_distribution<std::size_t> pick(0, used - 1);
        std::uniform_int_distribution<int> action(0, 99);
        RoadArcLengths lengths;
        LengthMap model;
        if (seed % 3 == 0)
            lengths.reserve(used);
        for (int step = 0; step < 3000; ++step) {
            const int what = action(random);
            const TopoArc* arc = keys[pick(random)];
            if (what < 55) {
                const double length = static_cast<double>(random() % 1000) / 8.0;
                lengths[arc] = length;
                model[arc] = length;
            } else if (what < 90) {
                ASSERT_EQ(lengths.erase(arc), model.erase(arc));
            } else if (what < 97) {
                // A read through [] of an arc not held enters it at 0.
                ASSERT_EQ(lengths[arc], model[arc]);
            } else if (what < 99) {
                const RoadArcLengths copy = lengths;
                expectSame(copy, model, keys);
            } else {
                lengths.clear();
                model.clear();
            }
        }
        expectSame(lengths, model, keys);
    }
}

TEST(RoadArcLengthsTest, ListedLengthsAndNull)
{
    TopoArc p;
    TopoArc q;
    RoadArcLengths lengths = {{&p, 10}, {&q, 7}, {&p, 3}};
    EXPECT_EQ(lengths.size(), 2u);
    ASSERT_NE(lengths.lengthOf(&p), nullptr);
    EXPECT_EQ(*lengths.lengthOf(&p), 10);
    // Null is never held, whatever is written through it.
    lengths[nullptr] = 5;
    EXPECT_EQ(lengths.lengthOf(nullptr), nullptr);
    EXPECT_EQ(lengths.size(), 2u);
    EXPECT_EQ(lengths.erase(nullptr), 0u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
