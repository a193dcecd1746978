#pragma once

// Candidate segment pairs of one vertex list: the pairs (i, j), i < j, whose
// closed bounding boxes overlap, found by a sweep along the longer axis of
// the list's extent. Boxes that do not overlap cannot meet under the
// library's segment tests, which start with the same box test.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <algorithm>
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
    // whether it did. The visiting order is that of the sweep.
    template <class Visit>
    static bool forEach(const PointVector& p, Visit visit)
    {
        if (p.size() < 3)
            return false;
        const std::size_t count = p.size() - 1;
        std::vector<Box> boxes(count);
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
            Box& b = boxes[k];
            b.index = static_cast<int>(k);
            b.lo = alongX ? std::min(ax, bx) : std::min(ay, by);
            b.hi = alongX ? std::max(ax, bx) : std::max(ay, by);
            b.crossLo = alongX ? std::min(ay, by) : std::min(ax, bx);
            b.crossHi = alongX ? std::max(ay, by) : std::max(ax, bx);
        }
        std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.lo < b.lo || (a.lo == b.lo && a.index < b.index);
        });
        for (std::size_t s = 0; s < count; ++s) {
            const Box& a = boxes[s];
            for (std::size_t t = s + 1; t < count && !(boxes[t].lo > a.hi); ++t) {
                const Box& b = boxes[t];
                if (b.crossLo > a.crossHi || a.crossLo > b.crossHi)
                    continue;
                const bool stop = a.index < b.index ? visit(a.index, b.index) : visit(b.index, a.index);
                if (stop)
                    return true;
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
    struct Box {
        int index;
        double lo, hi, crossLo, crossHi;
    };
};

} // namespace SpatialCalc
} // namespace Vel
