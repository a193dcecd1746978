#pragma once

// Objective weighting of several criteria by inter-criteria correlation
// (CRITIC): every criterion is a score vector with one value per item. The
// vectors are normalised by the process mode, each criterion's information
// amount is its standard deviation times the sum of (1 - r) over its
// correlations r with the other criteria, and the weights are the amounts
// divided by their sum (equal weights when that sum is 0). An item's
// importance is the weighted sum of its normalised scores over a chosen
// subset of criteria.
//
// process appends to the normalised vectors, means and deviations without
// clearing them: call reset before processing a new set of criteria. The
// mode survives reset. Instances hold only values and copy member-wise.

#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace CartoKernel {

class CriticMethodWeight {
public:
    typedef Geometries::GeoVectorT<double> Scores;

    // Normalisation mode bits, tested in this order; the first set decides.
    static constexpr unsigned char kModeRange = 0x1;
    static constexpr unsigned char kModeSum = 0x2;
    static constexpr unsigned char kModeShiftedSum = 0x4;

    CriticMethodWeight() = default;
    CriticMethodWeight(const CriticMethodWeight&) = default;
    CriticMethodWeight& operator=(const CriticMethodWeight&) = default;
    ~CriticMethodWeight() = default;

    // Null when allocation fails.
    static CriticMethodWeight* create();
    static void destroy(CriticMethodWeight*& instance);

    // Empties every list; the mode stays.
    void reset();
    // An empty vector is ignored (no flag is stored either); positive says a
    // larger score is better.
    void addSourceScores(const Scores& scores, bool positive);
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    unsigned char getProcessMode() const { return m_processMode; }

    // False without criteria (nothing changes).
    bool process();

    void normalizeScores(const Scores& input, Scores& output, bool positive) const;
    static double normalizeScore(double x, double mn, double mx, bool positive);
    static double normalizeScore2(double x, double sum, double shift, bool positive);

    static double cacAverageValue(const Scores& values);
    static double cacStandardDeviation(const Scores& values, double mean);
    // The correlation coefficient over the common length; 0 for an empty
    // vector or a deviation below 1e-9.
    static double cacCovariation(const Scores& a, const Scores& b, double meanA, double sdA, double meanB,
                                 double sdB);
    // The information amount of criterion j.
    static double cacCriticWeight(const std::vector<Scores>& scores, std::size_t j, const Scores& means,
                                  const Scores& deviations);
    // Appends the means and deviations of the scores to this object's lists
    // and replaces weights by the normalised information amounts.
    void cacCriticWeight(const std::vector<Scores>& scores, Scores& weights);

    // Weighted sum of the item's normalised scores over the criteria the
    // mask selects (all of them when mask + 1 is 2 to the number of
    // weights, else those whose bit is set). A criterion whose normalised
    // vector does not reach the item contributes 0.
    double cacImportance(std::uint64_t item, unsigned char mask) const;
    double cacAverageValue(unsigned char mask) const;
    double cacWeightStandardDeviation(unsigned char mask) const;

    std::size_t getScoresCount() const { return m_normalizedScores.size(); }
    // Leaves the output unchanged for an index beyond the count.
    void getNormalizeScores(std::size_t index, Scores& output) const;
    Scores& getWeights() { return m_weights; }
    Scores& getStandardDeviations() { return m_standardDeviations; }
    Scores& getAverageValues() { return m_averageValues; }

private:
    bool isSelected(std::size_t criterion, unsigned char mask) const;
    double maskedSum(const Scores& values, unsigned char mask) const;

    std::vector<Scores> m_sourceScores;
    std::vector<bool> m_positiveFlags;
    std::vector<Scores> m_normalizedScores;
    Scores m_averageValues;
    Scores m_standardDeviations;
    Scores m_weights;
    unsigned char m_processMode = kModeRange;
};

} // namespace CartoKernel
} // namespace Vel
