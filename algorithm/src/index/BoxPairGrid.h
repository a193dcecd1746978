#pragma once

// Every pair of overlapping boxes among a few thousand, found through a
// uniform grid of about as many cells as boxes: each box is listed in the
// cells its extent covers, and a pair is reported from the one cell that
// holds the lower left corner of the two boxes' common part, so once. For
// boxes spread over a plane (the segments of a mosaic) a cell holds a few
// boxes and the pairs cost little more than the overlaps found; the search
// of a packed index per group of boxes costs far more at this size.
//
// The grid refuses boxes it cannot serve well: one that is not finite, or
// boxes so unevenly spread that the cells would list many times more
// entries or pairs than there are boxes (a few long boxes over the whole
// extent, or a dense cluster in a wide empty one).

#include "index/SegmentBoxIndex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class BoxPairGrid {
public:
    typedef SegmentBoxIndex::Box Box;

    // Lists the boxes (held by the caller until the pairs are read) in the
    // cells; false, with nothing listed, when the grid refuses them.
    bool build(const std::vector<Box>& boxes)
    {
        m_boxes = nullptr;
        const std::size_t n = boxes.size();
        if (n == 0 || n >= kMostBoxes)
            return false;
        Box extent = boxes[0];
        for (const Box& b : boxes) {
            if (!(std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY)) ||
                b.minX > b.maxX || b.minY > b.maxY)
                return false;
            extent.minX = std::min(extent.minX, b.minX);
            extent.minY = std::min(extent.minY, b.minY);
            extent.maxX = std::max(extent.maxX, b.maxX);
            extent.maxY = std::max(extent.maxY, b.maxY);
        }
        const double width = extent.maxX - extent.minX;
        const double height = extent.maxY - extent.minY;
        // About kCellsPerBox cells a box over the extent, and no more
        // columns or rows than that many a box. (Finer cells test fewer
        // pairs in the dense parts of a mosaic, but cost more to fill and
        // walk than they save.)
        const double cells = kCellsPerBox * static_cast<double>(n);
        const double cell = std::max(std::sqrt(width * height / cells), std::max(width, height) / cells);
        if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(cell) || !(cell > 0.0))
            return false;
        m_scale = 1.0 / cell;
        if (!std::isfinite(m_scale))
            return false;
        m_originX = extent.minX;
        m_originY = extent.minY;
        m_columns = cellOf(extent.maxX, m_originX) + 1;
        m_rows = cellOf(extent.maxY, m_originY) + 1;
        if (static_cast<double>(m_columns) * static_cast<double>(m_rows) > 3.0 * cells + 16.0)
            return false;

        m_ranges.resize(n);
        std::size_t entries = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Box& b = boxes[i];
            CellRange& r = m_ranges[i];
            r.column0 = cellOf(b.minX, m_originX);
            r.column1 = cellOf(b.maxX, m_originX);
            r.row0 = cellOf(b.minY, m_originY);
            r.row1 = cellOf(b.maxY, m_originY);
            entries += static_cast<std::size_t>(r.column1 - r.column0 + 1) * (r.row1 - r.row0 + 1);
        }
        if (entries > kEntriesPerBox * n)
            return false;
        // Each cell lists the boxes whose lower left cell it is first, then
        // those that start in its column below it, those that start in its
        // row left of it, and the rest, each part in ascending order.
        const std::size_t cellCount = static_cast<std::size_t>(m_columns) * m_rows;
        m_firstOfPart.assign(kParts * cellCount + 1, 0);
        forEachEntry([&](std::size_t, std::size_t part) { ++m_firstOfPart[part + 1]; });
        // The pairs the cells test (see forEachPair).
        std::size_t pairs = 0;
        for (std::size_t c = 0; c < cellCount; ++c) {
            const std::uint32_t* count = m_firstOfPart.data() + kParts * c + 1;
            const std::size_t first = count[0];
            pairs += (first > 0 ? first * (first - 1) / 2 : 0) + first * (std::size_t(count[1]) + count[2] + count[3]) +
                     std::size_t(count[1]) * count[2];
        }
        if (pairs > kPairsPerBox * n)
            return false;
        for (std::size_t part = 1; part < m_firstOfPart.size(); ++part)
            m_firstOfPart[part] += m_firstOfPart[part - 1];
        m_listed.resize(entries);
        std::size_t longest = 0;
        for (std::size_t c = 0; c < cellCount; ++c)
            longest = std::max<std::size_t>(longest, m_firstOfPart[kParts * c + kParts] - m_firstOfPart[kParts * c]);
        m_hits.resize(longest);
        std::vector<std::uint32_t> filled(m_firstOfPart.begin(), m_firstOfPart.end() - 1);
        forEachEntry(
            [&](std::size_t i, std::size_t part) { m_listed[filled[part]++] = static_cast<std::uint32_t>(i); });
        m_boxes = &boxes;
        return true;
    }

    // visit(i, j) for every pair of boxes i < j that overlap
    // (SegmentBoxIndex::overlaps), each pair once, in no particular order.
    // A pair is reported from the cell of the lower left corner of the two
    // boxes' common part: the larger of their lower columns and rows (the
    // cell of a coordinate grows with it). There one of the two is of the
    // cell's first part (the cell is its own lower left one), or one is of
    // the second part and the other of the third.
    template <class Visit>
    void forEachPair(Visit visit) const
    {
        if (m_boxes == nullptr)
            return;
        const Box* boxes = m_boxes->data();
        const std::uint32_t* listed = m_listed.data();
        // The boxes of [first, last) that overlap box a, each written at
        // the end of the hits and kept by moving the end past it: whether
        // two boxes overlap follows no pattern a branch could learn. The
        // pairs are then visited in a loop of known length.
        std::uint32_t* hits = m_hits.data();
        const auto pairsOf = [&](std::uint32_t a, std::uint32_t first, std::uint32_t last) {
            const Box box = boxes[a];
            std::size_t count = 0;
            for (std::uint32_t k = first; k < last; ++k) {
                const std::uint32_t b = listed[k];
                hits[count] = b;
                count += static_cast<std::size_t>(SegmentBoxIndex::overlapsWithoutBranches(box, boxes[b]));
            }
            for (std::size_t h = 0; h < count; ++h)
                visit(static_cast<std::size_t>(std::min(a, hits[h])), static_cast<std::size_t>(std::max(a, hits[h])));
        };
        const std::size_t cellCount = static_cast<std::size_t>(m_columns) * m_rows;
        for (std::size_t c = 0; c < cellCount; ++c) {
            const std::uint32_t* part = m_firstOfPart.data() + kParts * c;
            for (std::uint32_t a = part[0]; a < part[1]; ++a)
                pairsOf(listed[a], a + 1, part[4]);
            for (std::uint32_t a = part[1]; a < part[2]; ++a)
                pairsOf(listed[a], part[2], part[3]);
        }
    }

private:
    // Boxes and cell entries are numbered in 32 bits: at most this many
    // boxes, with their entries.
    static constexpr std::size_t kMostBoxes = std::size_t(1) << 28;
    static constexpr double kCellsPerBox = 1.0;
    // The most cell entries, and pairs tested by the cells, per box.
    static constexpr std::size_t kEntriesPerBox = 8;
    static constexpr std::size_t kPairsPerBox = 24;
    // The parts of a cell's list (see build).
    static constexpr std::size_t kParts = 4;

    struct CellRange {
        std::uint32_t column0, column1, row0, row1;
    };

    // entry(i, part) for each cell of each box i in ascending order, with
    // the place of the box's part of that cell among the parts of every
    // cell.
    // The part follows from where the cell lies in the box's range: its
    // lower left cell, the rest of its lowest row, the first cell of each
    // row above, the rest of those rows. (Most boxes cover one cell or two.)
    template <class Entry>
    void forEachEntry(Entry entry) const
    {
        for (std::size_t i = 0; i < m_ranges.size(); ++i) {
            const CellRange& r = m_ranges[i];
            std::size_t first = kParts * (static_cast<std::size_t>(r.row0) * m_columns + r.column0);
            const std::size_t width = r.column1 - r.column0;
            entry(i, first);
            for (std::size_t column = 1; column <= width; ++column)
                entry(i, first + kParts * column + 2);
            for (std::uint32_t row = r.row0; row < r.row1; ++row) {
                first += kParts * static_cast<std::size_t>(m_columns);
                entry(i, first + 1);
                for (std::size_t column = 1; column <= width; ++column)
                    entry(i, first + kParts * column + 3);
            }
        }
    }

    // The cell of a coordinate at or after the origin: it grows with the
    // coordinate (the difference, the product and the truncation all do).
    std::uint32_t cellOf(double value, double origin) const
    {
        return static_cast<std::uint32_t>((value - origin) * m_scale);
    }

    const std::vector<Box>* m_boxes = nullptr;
    double m_originX = 0.0;
    double m_originY = 0.0;
    double m_scale = 1.0;
    std::uint32_t m_columns = 0;
    std::uint32_t m_rows = 0;
    std::vector<CellRange> m_ranges;
    std::vector<std::uint32_t> m_firstOfPart;
    std::vector<std::uint32_t> m_listed;
    // Room for the boxes of the longest list that overlap one box.
    mutable std::vector<std::uint32_t> m_hits;
};

} // namespace Algorithm
} // namespace Vel
