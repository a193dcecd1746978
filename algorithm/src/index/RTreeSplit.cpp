#include <Algorithm/index/RTree.h>

namespace Vel {
namespace Algorithm {

// Guttman's quadratic split: the two rectangles that waste most area
// together seed the groups, then the rectangle with the strongest preference
// joins its group until one group is so full that the rest must go to the
// other to keep both at the minimum fill.
void RTreeSplit::partition(const RTreeRect rects[TOTAL], double unitVolume)
{
    m_unitVolume = unitVolume;
    m_rectCount = TOTAL;
    m_coverSplit = rects[0];
    for (int i = 0; i < TOTAL; ++i) {
        m_rects[i] = rects[i];
        m_coverSplit = RTreeMeasure::cover(m_coverSplit, rects[i]);
    }
    m_coverSplitArea = RTreeMeasure::volume(m_coverSplit, m_unitVolume);

    reset();
    pickSeeds();
    while (m_count[0] + m_count[1] < m_total && m_count[0] < m_total - m_minFill &&
           m_count[1] < m_total - m_minFill) {
        int group = 0;
        const int chosen = chooseNext(&group);
        classify(chosen, group);
    }
    assignRest();
    assert(m_count[0] + m_count[1] == m_total);
    assert(m_count[0] >= m_minFill && m_count[1] >= m_minFill);
}

void RTreeSplit::reset()
{
    m_total = TOTAL;
    m_minFill = MINFILL;
    m_count[0] = m_count[1] = 0;
    m_area[0] = m_area[1] = 0.0;
    for (int i = 0; i < TOTAL; ++i) {
        m_taken[i] = false;
        m_partition[i] = -1;
    }
}

void RTreeSplit::pickSeeds()
{
    double area[TOTAL];
    for (int i = 0; i < m_total; ++i)
        area[i] = RTreeMeasure::volume(m_rects[i], m_unitVolume);

    // The first pair with the largest waste wins. Seeds (0, 1) stand when
    // no waste compares larger (rectangles with NaN coordinates), so a split
    // always has two seeds.
    double worst = -m_coverSplitArea - 1.0;
    int seed0 = 0;
    int seed1 = 1;
    for (int a = 0; a < m_total - 1; ++a) {
        for (int b = a + 1; b < m_total; ++b) {
            const RTreeRect both = RTreeMeasure::cover(m_rects[a], m_rects[b]);
            const double waste = RTreeMeasure::volume(both, m_unitVolume) - area[a] - area[b];
            if (waste > worst) {
                worst = waste;
                seed0 = a;
                seed1 = b;
            }
        }
    }
    classify(seed0, 0);
    classify(seed1, 1);
}

void RTreeSplit::classify(int index, int group)
{
    assert(index >= 0 && index < m_total && !m_taken[index]);
    assert(group == 0 || group == 1);
    m_partition[index] = group;
    m_taken[index] = true;
    m_cover[group] = m_count[group] == 0 ? m_rects[index] : RTreeMeasure::cover(m_rects[index], m_cover[group]);
    m_area[group] = RTreeMeasure::volume(m_cover[group], m_unitVolume);
    ++m_count[group];
}

// The untaken rectangle whose growth differs most between the groups; on
// an equal difference a later one replaces it only when its preferred group
// is the smaller one.
int RTreeSplit::chooseNext(int* group) const
{
    double biggestDiff = -1.0;
    int chosen = -1;
    int betterGroup = 0;
    for (int index = 0; index < m_total; ++index) {
        if (m_taken[index])
            continue;
        double covered[2];
        RTreeMeasure::coverVolumes(m_rects[index], m_cover[0], m_cover[1], m_unitVolume, covered);
        const double growth0 = covered[0] - m_area[0];
        const double growth1 = covered[1] - m_area[1];
        double diff = growth1 - growth0;
        int preferred = 0;
        if (!(diff >= 0.0)) {
            preferred = 1;
            diff = -diff;
        }
        if (diff > biggestDiff) {
            biggestDiff = diff;
            chosen = index;
            betterGroup = preferred;
        } else if (chosen >= 0 && diff == biggestDiff && m_count[preferred] < m_count[betterGroup]) {
            chosen = index;
            betterGroup = preferred;
        }
    }
    if (chosen < 0) {
        // Only NaN differences: take the first untaken into the smaller
        // group so that every round assigns one rectangle.
        for (int index = 0; index < m_total && chosen < 0; ++index) {
            if (!m_taken[index])
                chosen = index;
        }
        betterGroup = m_count[0] <= m_count[1] ? 0 : 1;
    }
    *group = betterGroup;
    return chosen;
}

void RTreeSplit::assignRest()
{
    if (m_count[0] + m_count[1] >= m_total)
        return;
    const int group = m_count[0] >= m_total - m_minFill ? 1 : 0;
    for (int index = 0; index < m_total; ++index) {
        if (!m_taken[index])
            classify(index, group);
    }
}

}  // namespace Algorithm
}  // namespace Vel
