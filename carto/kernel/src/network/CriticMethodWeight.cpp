// CRITIC criteria weighting: normalisation, information amounts, weights and
// weighted importance.

#include <CartoKernel/network/CriticMethodWeight.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

// Deviations below this count as none, so the correlation is taken as 0.
constexpr double kZeroDeviation = 1e-9;

} // namespace

// Yields nullptr instead of throwing when memory runs out, so the result needs a check. It is
// given back through destroy.
CriticMethodWeight* CriticMethodWeight::create() { return new (std::nothrow) CriticMethodWeight(); }

// Takes the pointer by reference so that the caller's own variable becomes null too. A null
// instance is accepted, because delete ignores it.
void CriticMethodWeight::destroy(CriticMethodWeight*& instance)
{
    delete instance;
    instance = nullptr;
}

// Drops the inputs and all results but keeps m_processMode. Since process appends to the
// normalised list, unrelated data needs a reset first.
void CriticMethodWeight::reset()
{
    m_sourceScores.clear();
    m_positiveFlags.clear();
    m_normalizedScores.clear();
    m_averageValues.clear();
    m_standardDeviations.clear();
    m_weights.clear();
}

// An empty vector is dropped together with its flag, so criterion indexes and mask bits count
// accepted vectors: if the second of three is empty, the third gets index 1.
void CriticMethodWeight::addSourceScores(const Scores& scores, bool positive)
{
    if (scores.empty())
        return;
    if (m_sourceScores.size() == m_sourceScores.capacity())
        m_sourceScores.reserve(2 * m_sourceScores.size() + 4);
    m_sourceScores.push_back(scores);
    m_positiveFlags.push_back(positive);
}

// Returns false and leaves earlier results as they are when no scores were added. A second run
// without reset normalises the same sources again: 3 criteria become 6 entries, and the weights
// then cover all 6.
bool CriticMethodWeight::process()
{
    if (m_sourceScores.empty())
        return false;
    // Reserved ahead: the score vectors are large and a reallocation of the
    // outer list would copy them.
    m_normalizedScores.reserve(m_normalizedScores.size() + m_sourceScores.size());
    for (std::size_t i = 0; i < m_sourceScores.size(); ++i) {
        m_normalizedScores.emplace_back();
        normalizeScores(m_sourceScores[i], m_normalizedScores.back(), m_positiveFlags[i]);
    }
    cacCriticWeight(m_normalizedScores, m_weights);
    return true;
}

// The mode bits are tested in turn and the first one set wins. With none set the output stays
// empty, which later gives the criterion an information amount of 0.
void CriticMethodWeight::normalizeScores(const Scores& input, Scores& output, bool positive) const
{
    output.clear();
    if (input.empty())
        return;
    output.reserve(input.size());
    // The first smallest and the first largest value.
    double mn = input[0];
    double mx = input[0];
    double sum = 0.0;
    for (double x : input) {
        if (x < mn)
            mn = x;
        if (x > mx)
            mx = x;
        sum += x;
    }
    if ((m_processMode & kModeRange) != 0) {
        for (double x : input)
            output.push_back(normalizeScore(x, mn, mx, positive));
    } else if ((m_processMode & kModeSum) != 0) {
        for (double x : input)
            output.push_back(normalizeScore2(x, sum, 0.0, positive));
    } else if ((m_processMode & kModeShiftedSum) != 0) {
        // Twice the largest magnitude lifts every value above zero unless all are zero. For -3 and
        // 1 the shift is 6, the shifted values are 3 and 7, and the shares of their total 10 are
        // 0.3 and 0.7.
        const double shift = 2.0 * std::max(std::fabs(mn), std::fabs(mx));
        double shifted = 0.0;
        for (double x : input)
            shifted += x + shift;
        for (double x : input)
            output.push_back(normalizeScore2(x, shifted, shift, positive));
    }
}

// Maps onto 0 to 1, reversed for a negative criterion: with 2 as minimum and 6 as maximum, 5 gives
// 0.75 or 0.25. Equal bounds give 0 in both directions and avoid a division by zero.
double CriticMethodWeight::normalizeScore(double x, double mn, double mx, bool positive)
{
    if (mx == mn)
        return 0.0;
    return positive ? (x - mn) / (mx - mn) : (mx - x) / (mx - mn);
}

double CriticMethodWeight::normalizeScore2(double x, double sum, double shift, bool positive)
{
    if (sum == 0.0)
        return 0.0;
    return positive ? (x + shift) / sum : (sum - (x + shift)) / sum;
}

double CriticMethodWeight::cacAverageValue(const Scores& values)
{
    if (values.empty())
        return 0.0;
    double sum = 0.0;
    for (double x : values)
        sum += x;
    return sum / static_cast<double>(values.size());
}

// Population form, dividing by n. cacCovariation divides by n as well, which keeps the correlation
// of equally long vectors within -1 to 1, apart from rounding.
double CriticMethodWeight::cacStandardDeviation(const Scores& values, double mean)
{
    if (values.empty())
        return 0.0;
    double sum = 0.0;
    for (double x : values)
        sum += (x - mean) * (x - mean);
    return std::sqrt(sum / static_cast<double>(values.size()));
}

// The result is the correlation coefficient, since the covariance is divided by both deviations.
// Items are paired by index up to the shorter vector.
double CriticMethodWeight::cacCovariation(const Scores& a, const Scores& b, double meanA, double sdA, double meanB,
                                          double sdB)
{
    if (a.empty() || b.empty() || std::fabs(sdA) < kZeroDeviation || std::fabs(sdB) < kZeroDeviation)
        return 0.0;
    const std::size_t n = std::min(a.size(), b.size());
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k)
        sum += (b[k] - meanB) * (a[k] - meanA);
    return sum / static_cast<double>(n) / (sdA * sdB);
}

double CriticMethodWeight::cacCriticWeight(const std::vector<Scores>& scores, std::size_t j, const Scores& means,
                                           const Scores& deviations)
{
    if (j >= scores.size() || scores[j].empty() || j >= means.size() || j >= deviations.size())
        return 0.0;
    double conflict = 0.0;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        if (i == j)
            continue;
        double r = 0.0;
        if (i < means.size() && i < deviations.size())
            r = cacCovariation(scores[i], scores[j], means[i], deviations[i], means[j], deviations[j]);
        // A fully correlated criterion adds 0, an uncorrelated or constant one 1, and an opposite
        // one 2, so criteria that repeat others carry less information.
        conflict += 1.0 - r;
    }
    return deviations[j] * conflict;
}

void CriticMethodWeight::cacCriticWeight(const std::vector<Scores>& scores, Scores& weights)
{
    // Earlier runs without reset leave their entries in front of the member
    // lists; this run's amounts are computed from its own means.
    Scores means;
    Scores deviations;
    // Means and deviations of all criteria must be ready before the first amount, because each
    // amount reads those of every other criterion.
    for (const Scores& criterion : scores) {
        const double mean = cacAverageValue(criterion);
        const double deviation = cacStandardDeviation(criterion, mean);
        means.push_back(mean);
        deviations.push_back(deviation);
        m_averageValues.push_back(mean);
        m_standardDeviations.push_back(deviation);
    }
    Scores amounts;
    double total = 0.0;
    for (std::size_t j = 0; j < scores.size(); ++j) {
        const double amount = cacCriticWeight(scores, j, means, deviations);
        amounts.push_back(amount);
        total += amount;
    }
    weights.clear();
    const std::size_t n = scores.size();
    // Amounts 0.3 and 0.1 become weights 0.75 and 0.25. A total of 0, as with a single criterion
    // or with constant scores throughout, falls back to equal weights that still add up to 1.
    for (std::size_t j = 0; j < n; ++j)
        weights.push_back(total != 0.0 ? amounts[j] / total : 1.0 / static_cast<double>(n));
}

// With 3 weights the full mask is 7, and 7 + 1 equals 1 << 3. Beyond eight weights the mask can
// reach just the first eight, and the test before the shift keeps the shift count in range.
bool CriticMethodWeight::isSelected(std::size_t criterion, unsigned char mask) const
{
    const std::size_t n = m_weights.size();
    if (n <= 8 && static_cast<unsigned>(mask) + 1u == (1u << n))
        return true;
    return criterion < 8 && (mask & (1u << criterion)) != 0;
}

// The weights are not rescaled to the selected criteria: weights 0.5, 0.3 and 0.2 with scores 1,
// 0.5 and 0 under mask 3 give 0.5 + 0.15 = 0.65.
double CriticMethodWeight::cacImportance(std::uint64_t item, unsigned char mask) const
{
    double sum = 0.0;
    for (std::size_t i = 0; i < m_normalizedScores.size(); ++i) {
        const Scores& normalized = m_normalizedScores[i];
        // A criterion that does not reach the item adds 0, as an empty one.
        if (item >= normalized.size() || i >= m_weights.size() || !isSelected(i, mask))
            continue;
        sum += m_weights[i] * normalized[item];
    }
    return sum;
}

double CriticMethodWeight::maskedSum(const Scores& values, unsigned char mask) const
{
    double sum = 0.0;
    for (std::size_t i = 0; i < m_weights.size() && i < values.size(); ++i)
        if (isSelected(i, mask))
            sum += m_weights[i] * values[i];
    return sum;
}

double CriticMethodWeight::cacAverageValue(unsigned char mask) const { return maskedSum(m_averageValues, mask); }

// Adds up weighted deviations without regard to correlation, so it is in general not the deviation
// of the weighted importance itself.
double CriticMethodWeight::cacWeightStandardDeviation(unsigned char mask) const
{
    return maskedSum(m_standardDeviations, mask);
}

// An index out of range leaves output unchanged, so the caller cannot tell it from a hit by an
// emptied vector.
void CriticMethodWeight::getNormalizeScores(std::size_t index, Scores& output) const
{
    if (index < m_normalizedScores.size())
        output = m_normalizedScores[index];
}

} // namespace CartoKernel
} // namespace Vel
