// Criteria weighting: normalisation modes, weights of degenerate and
// independent criteria, importance masks and the guards around them.

#include <CartoKernel/network/CriticMethodWeight.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Vel::CartoKernel::CriticMethodWeight;
// Drives CriticMethodWeight with small hand-computed criteria and compares normalised scores,
// weights and weighted sums with the expected numbers. The tests add criteria with a direction
// flag, call process, and only then read weights, averages, deviations and importances, since
// process is what derives them. The static formulas and normalizeScores are also called directly,
// without a process run. The helpers turn literal lists into the score container and back into
// plain vectors for comparison.
typedef CriticMethodWeight::Scores Scores;

Scores scores(std::initializer_list<double> values)
{
    Scores out;
    for (double v : values)
        out.push_back(v);
    return out;
}

std::vector<double> plain(const Scores& values) { return std::vector<double>(values.begin(), values.end()); }

// On a size mismatch ASSERT_EQ leaves this helper, which keeps the loop in range, but the calling
// test carries on.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "at " << i;
}

TEST(CriticMethodWeight, NormalisesByMode)
{
    struct Case {
        unsigned char mode;
        std::vector<double> input;
        std::vector<double> positive;
        std::vector<double> negative;
    };
    // Mode 1 maps 2 in {1, 2, 3} to (2 - 1) / (3 - 1) = 0.5; mode 2 divides by the sum, so 1 in
    // {1, 3} becomes 1 / 4 = 0.25, and 0.75 in the negative direction. A zero range or a zero sum
    // gives zeros in both directions rather than a division by zero, and a mode with none of the
    // three bits gives an empty result.
    const std::vector<Case> cases = {
        {1, {1, 2, 3}, {0, 0.5, 1}, {1, 0.5, 0}},
        {2, {1, 3}, {0.25, 0.75}, {0.75, 0.25}},
        {4, {-1, 1}, {0.25, 0.75}, {0.75, 0.25}},
        // Range mode wins over the others when several bits are set.
        {7, {1, 2, 3}, {0, 0.5, 1}, {1, 0.5, 0}},
        {1, {5, 5, 5}, {0, 0, 0}, {0, 0, 0}},
        {2, {-1, 1}, {0, 0}, {0, 0}},
        {0, {1, 2, 3}, {}, {}},
        {8, {1, 2, 3}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        CriticMethodWeight critic;
        critic.setProcessMode(c.mode);
        Scores input;
        for (double v : c.input)
            input.push_back(v);
        // The stale 42 shows that the output is replaced and not appended to; for modes 0 and 8 it
        // has to be cleared.
        Scores out = scores({42});
        critic.normalizeScores(input, out, true);
        expectNear(plain(out), c.positive);
        critic.normalizeScores(input, out, false);
        expectNear(plain(out), c.negative);
    }
}

TEST(CriticMethodWeight, WeighsCriteria)
{
    struct Case {
        const char* name;
        std::vector<std::vector<double> > criteria;
        std::vector<double> weights;
    };
    // In the CRITIC method a criterion's information is its deviation times the sum of one minus
    // its correlation with the others. Identical criteria correlate at 1, so both amounts are 0
    // and the weights fall back to equal shares. A constant criterion has deviation 0 and so
    // weight 0, which leaves the whole weight to the other one.
    const std::vector<Case> cases = {
        {"single", {{1, 2, 3}}, {1}},
        {"identical", {{1, 2, 3, 4}, {1, 2, 3, 4}}, {0.5, 0.5}},
        // Equal deviation, correlation 0: each amount is its deviation.
        {"uncorrelated", {{0, 1, 0, 1}, {0, 0, 1, 1}}, {0.5, 0.5}},
        {"constant", {{2, 2, 2}, {1, 2, 3}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CriticMethodWeight critic;
        for (const auto& values : c.criteria) {
            Scores s;
            for (double v : values)
                s.push_back(v);
            critic.addSourceScores(s, true);
        }
        ASSERT_TRUE(critic.process());
        expectNear(plain(critic.getWeights()), c.weights);
        EXPECT_EQ(critic.getAverageValues().size(), c.criteria.size());
        EXPECT_EQ(critic.getStandardDeviations().size(), c.criteria.size());
    }

    // The uncorrelated pair: each information amount equals its deviation.
    const Scores a = scores({0, 1, 0, 1});
    const Scores b = scores({0, 0, 1, 1});
    std::vector<Scores> pair = {a, b};
    const Scores means = scores({0.5, 0.5});
    // These are population deviations: all four offsets from the mean are 0.5, so the mean square
    // is 0.25 and its root 0.5.
    const Scores deviations = scores({0.5, 0.5});
    // Criterion 0 has one partner with correlation 0, which gives 0.5 * (1 - 0) = 0.5.
    EXPECT_DOUBLE_EQ(CriticMethodWeight::cacCriticWeight(pair, 0, means, deviations), 0.5);
    // A criterion against itself: the offset products average 0.25, and dividing by 0.5 * 0.5
    // gives a correlation of 1.
    EXPECT_DOUBLE_EQ(CriticMethodWeight::cacCovariation(a, a, 0.5, 0.5, 0.5, 0.5), 1.0);
    EXPECT_EQ(CriticMethodWeight::cacCovariation(a, b, 0.5, 1e-10, 0.5, 0.5), 0.0);
}

TEST(CriticMethodWeight, ImportanceFollowsTheMask)
{
    CriticMethodWeight critic;
    critic.addSourceScores(scores({0, 1, 2, 3}), true);
    critic.addSourceScores(scores({0, 3, 1, 2}), true);
    // The false flag makes small scores good, so {3, 0, 2, 1} is normalised to 0, 1, 1/3, 2/3.
    critic.addSourceScores(scores({3, 0, 2, 1}), false);
    ASSERT_TRUE(critic.process());
    const Scores& w = critic.getWeights();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-12);
    std::vector<Scores> n(3);
    for (std::size_t i = 0; i < 3; ++i)
        critic.getNormalizeScores(i, n[i]);
    // Bit i of the mask admits criterion i: 3 takes the first two, 7 all three and 4 only the
    // last. The weights are not rescaled to the chosen subset, so importances under a partial mask
    // keep their share of the full total.
    for (std::uint64_t item = 0; item < 4; ++item) {
        EXPECT_NEAR(critic.cacImportance(item, 3), w[0] * n[0][item] + w[1] * n[1][item], 1e-12);
        EXPECT_NEAR(critic.cacImportance(item, 7), w[0] * n[0][item] + w[1] * n[1][item] + w[2] * n[2][item],
                    1e-12);
        EXPECT_NEAR(critic.cacImportance(item, 4), w[2] * n[2][item], 1e-12);
    }
    const Scores& means = critic.getAverageValues();
    EXPECT_NEAR(critic.cacAverageValue(static_cast<unsigned char>(3)), w[0] * means[0] + w[1] * means[1], 1e-12);
    const Scores& sd = critic.getStandardDeviations();
    EXPECT_NEAR(critic.cacWeightStandardDeviation(7), w[0] * sd[0] + w[1] * sd[1] + w[2] * sd[2], 1e-12);
}

// Mode 0 leaves every normalised vector empty: equal weights, importance 0.
TEST(CriticMethodWeight, ModeWithoutNormalisation)
{
    CriticMethodWeight critic;
    critic.setProcessMode(0);
    critic.addSourceScores(scores({1, 2, 3}), true);
    critic.addSourceScores(scores({3, 1, 2}), true);
    ASSERT_TRUE(critic.process());
    EXPECT_EQ(critic.getScoresCount(), 2u);
    // The 9 must disappear: for a criterion that exists, an empty normalised vector still
    // overwrites the output.
    Scores out = scores({9});
    critic.getNormalizeScores(0, out);
    EXPECT_TRUE(out.empty());
    expectNear(plain(critic.getWeights()), {0.5, 0.5});
    EXPECT_EQ(critic.cacImportance(1, 3), 0.0);
}

TEST(CriticMethodWeight, GuardsAndLifecycle)
{
    CriticMethodWeight critic;
    // Without any criterion there is nothing to weigh, and process reports that by returning
    // false.
    EXPECT_FALSE(critic.process());
    EXPECT_EQ(critic.getScoresCount(), 0u);

    // An empty vector is dropped with its flag, so the next criterion keeps
    // its own direction.
    critic.addSourceScores(Scores(), true);
    critic.addSourceScores(scores({1, 2, 3}), false);
    ASSERT_TRUE(critic.process());
    Scores out;
    critic.getNormalizeScores(0, out);
    // Reversed range scaling gives (3 - 1) / 2 = 1 for the first score. Had the flag of the
    // dropped vector stayed behind, the result would be 0, 0.5, 1.
    expectNear(plain(out), {1, 0.5, 0});

    // Only index 0 exists here, and an index past the last criterion leaves the caller's vector as
    // it was.
    Scores untouched = scores({7, 8});
    critic.getNormalizeScores(1, untouched);
    expectNear(plain(untouched), {7, 8});

    // Copied before the reset, so the copy must hold criteria and weights of its own for the
    // counts below to stay at 1.
    CriticMethodWeight copy(critic);
    critic.reset();
    EXPECT_EQ(critic.getScoresCount(), 0u);
    EXPECT_TRUE(critic.getWeights().empty());
    EXPECT_EQ(copy.getScoresCount(), 1u);
    EXPECT_EQ(copy.getWeights().size(), 1u);

    // Reset drops criteria and results but not the configuration, so a reused object keeps its
    // mode.
    critic.setProcessMode(2);
    critic.reset();
    EXPECT_EQ(critic.getProcessMode(), 2);

    CriticMethodWeight* heap = CriticMethodWeight::create();
    ASSERT_NE(heap, nullptr);
    // Destroy takes the pointer by reference and nulls it, so the second call receives null and
    // has to accept it.
    CriticMethodWeight::destroy(heap);
    EXPECT_EQ(heap, nullptr);
    CriticMethodWeight::destroy(heap);
}

// Criteria of unequal length: an item beyond a shorter criterion takes 0
// from it instead of reading past its end.
TEST(CriticMethodWeight, ImportanceBeyondAShortCriterion)
{
    CriticMethodWeight critic;
    critic.addSourceScores(scores({1, 2, 3, 4}), true);
    critic.addSourceScores(scores({2, 1}), true);
    ASSERT_TRUE(critic.process());
    const Scores& w = critic.getWeights();
    Scores first;
    critic.getNormalizeScores(0, first);
    // Item 3 exists only in the four-score criterion, so its importance is that term alone; item
    // 10 lies beyond both and yields 0.
    EXPECT_NEAR(critic.cacImportance(3, 3), w[0] * first[3], 1e-12);
    EXPECT_EQ(critic.cacImportance(10, 3), 0.0);
}

} // namespace
