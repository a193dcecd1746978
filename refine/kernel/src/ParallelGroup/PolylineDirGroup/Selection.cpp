// The selection within the ordered direction groups: the boundary strokes
// of each row and one stroke every stepNumber + 1 positions between them.

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include "StepArithmetic.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Mathematics/MathT.h>

#include <cstdlib>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

// Thins each ordered direction group to its boundary strokes and evenly spaced ones between them.
// It needs the groups from recognize and the boundary positions from normalize, one list per
// group. Rows that cannot be stepped through, or that filterByExtension finds to be short strokes
// running on into other arcs, go back whole to the unprocessed arcs. selectStep handles rows
// without boundaries, while the other rows are walked here in three parts: before the first
// boundary, between neighbouring boundaries and after the last. Chosen stroke numbers are gathered
// first and turned into arcs at the end.
bool PolylineDirGroup::select()
{
    if (m_dirGroups.empty())
        return false;
    IndexSet handedBack;
    IndexSet selected;
    if (m_groupBoundaryArcs.size() < m_dirGroups.size() || m_stepNumber == 0) {
        // Nothing can be kept: the rows go back whole instead of vanishing
        // from both lists.
        for (const StrokeList& group : m_dirGroups)
            handedBack.insert(group.begin(), group.end());
        for (std::uint64_t stroke : handedBack)
            m_unProcessTopoArcs.push_back(m_strokes[stroke]);
        return false;
    }

    // The clamp keeps stride and 2 * s within 32 bits even for a huge step number.
    const std::int32_t s = DirStep::clampStep(m_stepNumber);
    const std::int32_t stride = s + 1;
    for (std::size_t i = 0; i < m_dirGroups.size(); ++i) {
        const StrokeList& group = m_dirGroups[i];
        if (group.empty())
            continue;
        if (group.size() == 1 || !DirStep::fitsPositions(group.size()) ||
            filterByExtension(group, m_interValDis, m_angleDiffEpsilon)) {
            handedBack.insert(group.begin(), group.end());
            continue;
        }
        // Boundaries are positions in the sorted group, not stroke numbers; selectAt translates
        // them.
        const PositionList& boundaries = m_groupBoundaryArcs[i];
        const std::int32_t m = DirStep::toPosition(group.size() - 1);
        if (boundaries.empty()) {
            selectStep(0, m, group, selected, 0);
            continue;
        }
        auto selectAt = [&](std::int32_t p) { selected.insert(group[static_cast<std::size_t>(p)]); };

        // Walks back from the first boundary towards position 0. With step 2 and e = 10, positions
        // 10, 7, 4 and 1 are kept; with e = 5 the gap of 4 is too short for two steps, so 5 and
        // the middle, 2, are kept.
        const std::int32_t e = DirStep::toPosition(boundaries.front());
        if (e > 0) {
            const std::int32_t h = e - 1;
            selectAt(e);
            if (h > s + 1) {
                if (h > 2 * s)
                    for (std::int32_t u = e - stride; u > 0; u -= stride)
                        selectAt(u);
                else
                    selectAt(e / 2);
            } else if (h == s + 1) {
                // Here e is s + 2, so position 1 is exactly one stride before the boundary.
                selectAt(1);
            }
        }
        for (std::size_t k = 0; k + 1 < boundaries.size(); ++k) {
            const std::int32_t a = DirStep::toPosition(boundaries[k]);
            const std::int32_t b = DirStep::toPosition(boundaries[k + 1]);
            // A repeated boundary spans nothing.
            if (a == b)
                continue;
            // h counts the positions strictly between the two boundaries.
            const std::int32_t h = std::abs(b - a) - 1;
            selectAt(a);
            selectAt(b);
            if (!(h > s + 1))
                continue;
            if (h <= 2 * s)
                selectAt((a + b) / 2);
            else if (a < b)
                for (std::int32_t u = a + stride; u < b - 1; u += stride)
                    selectAt(u);
            else
                for (std::int32_t u = a - stride; u > b + 1; u -= stride)
                    selectAt(u);
        }
        // The last position m is no boundary here, so the walk may end right before it and m
        // itself is not kept: with step 2, t = 0 and m = 10 give 0, 3, 6 and 9.
        const std::int32_t t = DirStep::toPosition(boundaries.back());
        if (t != m) {
            const std::int32_t h = std::abs(m - t) - 1;
            selectAt(t);
            if (h > s + 1) {
                if (h <= 2 * s)
                    selectAt((m + t) / 2);
                else if (t < m)
                    for (std::int32_t u = t + stride; u < m; u += stride)
                        selectAt(u);
                else
                    for (std::int32_t u = t - stride; u > m; u -= stride)
                        selectAt(u);
            } else if (h == s + 1) {
                selectAt(t < m ? t + stride : t - stride);
            }
        }
    }

    // Both sets hold stroke numbers, so a stroke met more than once within one of them is reported
    // once.
    for (std::uint64_t stroke : handedBack)
        m_unProcessTopoArcs.push_back(m_strokes[stroke]);
    for (std::uint64_t stroke : selected)
        m_resultTopoArcs.push_back(m_strokes[stroke]);
    return true;
}

// Picks strokes between positions a and b, in either direction. Mode 0 keeps neither end as such,
// mode 1 keeps a, and mode 2 keeps both.
void PolylineDirGroup::selectStep(std::int32_t a, std::int32_t b, const StrokeList& group, IndexSet& selected,
                                  std::uint64_t mode) const
{
    if (a == b || m_stepNumber == 0)
        return;
    const std::int32_t s = DirStep::clampStep(m_stepNumber);
    const std::int32_t stride = s + 1;
    const std::int32_t h = std::abs(b - a) - 1;
    auto selectAt = [&](std::int32_t p) { selected.insert(group[static_cast<std::size_t>(p)]); };
    if (mode == 0) {
        if (h < s)
            return;
        // A gap too short for two steps gets one stroke in its middle: with step 2, a = 0 and b =
        // 4 give position 2.
        if (h <= 2 * s) {
            selectAt((a + b) / 2);
            return;
        }
    } else {
        selectAt(a);
        if (mode == 2)
            selectAt(b);
    }
    if (h > s + 1) {
        if (h <= 2 * s) {
            selectAt((a + b) / 2);
        } else if (a < b) {
            // Without a kept stroke at a, the walk starts one position earlier, so that s strokes
            // are passed over before the first pick: step 2 from 0 to 9 gives 2, 5 and 8. Mode 2
            // ends one short of b, which is already kept.
            const std::int32_t start = mode == 0 ? a - 1 : a;
            const std::int32_t end = mode == 2 ? b - 1 : b;
            for (std::int32_t u = start + stride; u < end; u += stride)
                selectAt(u);
        } else {
            const std::int32_t start = mode == 0 ? a + 1 : a;
            const std::int32_t end = mode == 2 ? b + 1 : b;
            for (std::int32_t u = start - stride; u > end; u -= stride)
                selectAt(u);
        }
    } else if (h == s + 1 && mode == 1) {
        selectAt(a < b ? a + stride : a - stride);
    }
}

// True when no stroke is longer than the limit and at least one runs on nearly straight into
// another arc at an end node. A single longer stroke rules the whole row out.
bool PolylineDirGroup::filterByExtension(const StrokeList& group, double lengthLimit, double tolerance) const
{
    if (group.empty())
        return false;
    for (std::uint64_t stroke : group)
        if (m_strokeLengths[stroke] > lengthLimit)
            return false;
    const double pi = Mathematics::MathT<double>::PI;
    for (std::uint64_t stroke : group) {
        const TopoArc* arc = m_strokes[stroke];
        const TopoNode* ends[2] = {arc->getStartNode(), arc->getEndNode()};
        for (int k = 0; k < 2; ++k) {
            const TopoNode* node = ends[k];
            // A closed stroke has the same node at both ends, which is looked at once.
            if (node == nullptr || (k == 1 && node == ends[0]))
                continue;
            // The test measures how far the two arcs are from a straight line: an angle of 160
            // degrees leaves 20, which is within a tolerance of 30.
            for (const TopoArc* other : node->getArcSpokes())
                if (other != arc && tolerance > pi - cacArcsAngleByEndNodes(arc, node, other))
                    return true;
        }
    }
    return false;
}

} // namespace RefineKernel
} // namespace Vel
