#pragma once

// Candidate segment pairs of one vertex list: the pairs (i, j), i < j, whose
// closed bounding boxes overlap, found through a uniform grid of about one
// segment per cell. Boxes that do not overlap cannot meet under the
// library's segment tests, which start with the same box test.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace Vel {
namespace SpatialCalc {

class SegmentPairs {
public:
    typedef GeoSpatialCaculation::PointVector PointVector;

    // Calls visit(i, j) with i < j for every overlapping pair of segments
    // (segment k joins vertex k and k + 1) until visit returns true; returns
    // whether it did. The visiting order is that of the grid cells.
    template <class Visit>
    static bool forEach(const PointVector& p, Visit visit)
    {
        if (p.size() < 3)
            return false;
        const std::size_t count = p.size() - 1;
        std::vector<Box> boxes(count);
        double minX = p[0].getX(), maxX = minX, minY = p[0].getY(), maxY = minY;
        for (std::size_t k = 0; k < count; ++k) {
            const double ax = p[k].getX(), bx = p[k + 1].getX();
            const double ay = p[k].getY(), by = p[k + 1].getY();
            Box& b = boxes[k];
            b.minX = std::min(ax, bx);
            b.maxX = std::max(ax, bx);
            b.minY = std::min(ay, by);
            b.maxY = std::max(ay, by);
            minX = std::min(minX, b.minX);
            maxX = std::max(maxX, b.maxX);
            minY = std::min(minY, b.minY);
            maxY = std::max(maxY, b.maxY);
        }
        // About one segment per cell on average; a flat extent gets one row.
        const double width = maxX - minX, height = maxY - minY;
        double cell = std::sqrt(width * height / static_cast<double>(count));
        if (!(cell > 0))
            cell = std::max(width, height) / static_cast<double>(count);
        if (!(cell > 0) || !std::isfinite(cell))
            cell = 1.0;
        const long columns = std::min<long>(kMaxCellsPerAxis, static_cast<long>(width / cell) + 1);
        const long rows = std::min<long>(kMaxCellsPerAxis, static_cast<long>(height / cell) + 1);
        const auto column = [&](double x) {
            return std::min<long>(columns - 1, std::max<long>(0, static_cast<long>((x - minX) / cell)));
        };
        const auto row = [&](double y) {
            return std::min<long>(rows - 1, std::max<long>(0, static_cast<long>((y - minY) / cell)));
        };
        // Cell lists in one array: counts, prefix sums, then fill.
        std::vector<std::size_t> start(static_cast<std::size_t>(columns * rows) + 1, 0);
        for (const Box& b : boxes)
            for (long r = row(b.minY); r <= row(b.maxY); ++r)
                for (long c = column(b.minX); c <= column(b.maxX); ++c)
                    ++start[static_cast<std::size_t>(r * columns + c) + 1];
        for (std::size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        // Many long segments would fill many cells each: sweep instead.
        if (start.back() > kMaxEntriesPerSegment * count + kMaxCellsPerAxis)
            return sweep(p, visit);
        std::vector<int> members(start.back());
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < count; ++k) {
            const Box& b = boxes[k];
            for (long r = row(b.minY); r <= row(b.maxY); ++r)
                for (long c = column(b.minX); c <= column(b.maxX); ++c)
                    members[fill[static_cast<std::size_t>(r * columns + c)]++] = static_cast<int>(k);
        }
        for (long r = 0; r < rows; ++r)
            for (long c = 0; c < columns; ++c) {
                const std::size_t cellIndex = static_cast<std::size_t>(r * columns + c);
                for (std::size_t s = start[cellIndex]; s < start[cellIndex + 1]; ++s) {
                    const int i = members[s];
                    const Box& a = boxes[static_cast<std::size_t>(i)];
                    for (std::size_t t = s + 1; t < start[cellIndex + 1]; ++t) {
                        const int j = members[t];
                        const Box& b = boxes[static_cast<std::size_t>(j)];
                        if (b.minX > a.maxX || a.minX > b.maxX || b.minY > a.maxY || a.minY > b.maxY)
                            continue;
                        // Each pair once: in the cell of its overlap's lower corner.
                        if (column(std::max(a.minX, b.minX)) != c || row(std::max(a.minY, b.minY)) != r)
                            continue;
                        if (i < j ? visit(i, j) : visit(j, i))
                            return true;
                    }
                }
            }
        return false;
    }

    // The overlapping pairs with j >= i + 2, sorted by i, then j.
    static std::vector<std::pair<int, int> > sorted(const PointVector& p)
    {
        std::vector<std::pair<int, int> > pairs;
        forEach(p, [&pairs](int i, int j) {
            if (j >= i + 2)
                pairs.push_back(std::make_pair(i, j));
            return false;
        });
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }

private:
    // The pairs by a sweep along the longer axis of the extent.
    template <class Visit>
    static bool sweep(const PointVector& p, Visit visit)
    {
        if (p.size() < 3)
            return false;
        const std::size_t count = p.size() - 1;
        std::vector<SweepBox> boxes(count);
        double minX = p[0].getX(), maxX = minX, minY = p[0].getY(), maxY = minY;
        for (const auto& q : p) {
            minX = std::min(minX, q.getX());
            maxX = std::max(maxX, q.getX());
            minY = std::min(minY, q.getY());
            maxY = std::max(maxY, q.getY());
        }
        const bool alongX = maxX - minX >= maxY - minY;
        for (std::size_t k = 0; k < count; ++k) {
            const double ax = p[k].getX(), bx = p[k + 1].getX();
            const double ay = p[k].getY(), by = p[k + 1].getY();
            SweepBox& b = boxes[k];
            b.index = static_cast<int>(k);
            b.lo = alongX ? std::min(ax, bx) : std::min(ay, by);
            b.hi = alongX ? std::max(ax, bx) : std::max(ay, by);
            b.crossLo = alongX ? std::min(ay, by) : std::min(ax, bx);
            b.crossHi = alongX ? std::max(ay, by) : std::max(ax, bx);
        }
        std::sort(boxes.begin(), boxes.end(), [](const SweepBox& a, const SweepBox& b) {
            return a.lo < b.lo || (a.lo == b.lo && a.index < b.index);
        });
        for (std::size_t s = 0; s < count; ++s) {
            const SweepBox& a = boxes[s];
            for (std::size_t t = s + 1; t < count && !(boxes[t].lo > a.hi); ++t) {
                const SweepBox& b = boxes[t];
                if (b.crossLo > a.crossHi || a.crossLo > b.crossHi)
                    continue;
                const bool stop = a.index < b.index ? visit(a.index, b.index) : visit(b.index, a.index);
                if (stop)
                    return true;
            }
        }
        return false;
    }

    static constexpr long kMaxCellsPerAxis = 2048;
    static constexpr std::size_t kMaxEntriesPerSegment = 16;
    struct SweepBox {
        int index;
        double lo, hi, crossLo, crossHi;
    };
    struct Box {
        double minX, maxX, minY, maxY;
    };
};

} // namespace SpatialCalc
} // namespace Vel
