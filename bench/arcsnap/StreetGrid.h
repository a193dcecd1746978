#pragma once

// A jittered street grid of n x n crossings, 100 m apart, with a bent middle
// vertex between crossings, for the doubtful-position benches. At a tenth of
// the inner crossings (chosen by the seed) the streets miss each other: the
// vertical street stops short of the horizontal one on both sides, by a gap
// drawn from [gapMin, gapMax] on each side, or, for a share `beside` of
// those crossings, the horizontal street's vertex lies 0.3 m beside the
// vertical street instead.

#include "../common/RoadTopology.h"

#include <Geometries/Point.h>

#include <cmath>
#include <random>
#include <vector>

namespace BenchRoads {

inline std::vector<Path> streetGridWithNearMisses(int n, unsigned seed, double gapMin, double gapMax, double beside)
{
    using Vel::Geometries::Point;
    const double spacing = 100.0;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-10.0, 10.0);
    std::uniform_real_distribution<double> bend(-2.0, 2.0);
    std::uniform_real_distribution<double> shortBy(gapMin, gapMax);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::vector<std::vector<Point> > crossing(n, std::vector<Point>(n, Point(0, 0)));
    // 0 a plain crossing, 1 the vertical street stops short on both sides,
    // 2 the horizontal street's vertex lies beside the vertical street.
    std::vector<std::vector<int> > kind(n, std::vector<int>(n, 0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            crossing[i][j] = Point(spacing * i + jitter(random), spacing * j + jitter(random));
            const bool inner = i > 0 && j > 0 && i + 1 < n && j + 1 < n;
            if (inner && chance(random) < 0.1)
                kind[i][j] = chance(random) < 1.0 - beside ? 1 : 2;
        }
    std::vector<Path> lines;
    for (int j = 0; j < n; ++j) {
        Path street;
        for (int i = 0; i < n; ++i) {
            const Point& p = crossing[i][j];
            street.push_back(kind[i][j] == 2 ? Point(p.getX() + 0.3, p.getY()) : p);
            if (i + 1 < n) {
                const Point& q = crossing[i + 1][j];
                street.push_back(Point((p.getX() + q.getX()) / 2, (p.getY() + q.getY()) / 2 + bend(random)));
            }
        }
        lines.push_back(street);
    }
    for (int i = 0; i < n; ++i) {
        Path street;
        for (int j = 0; j < n; ++j) {
            const Point& p = crossing[i][j];
            if (kind[i][j] == 1) {
                // Stop short of the crossing street, and start again beyond.
                const Point& below = street.back();
                const double dx = p.getX() - below.getX(), dy = p.getY() - below.getY();
                const double length = std::sqrt(dx * dx + dy * dy);
                const double before = shortBy(random), after = shortBy(random);
                street.push_back(Point(p.getX() - dx / length * before, p.getY() - dy / length * before));
                lines.push_back(street);
                street.clear();
                street.push_back(Point(p.getX() + dx / length * after, p.getY() + dy / length * after));
            } else {
                street.push_back(p);
            }
            if (j + 1 < n) {
                const Point& q = crossing[i][j + 1];
                street.push_back(Point((p.getX() + q.getX()) / 2 + bend(random), (p.getY() + q.getY()) / 2));
            }
        }
        lines.push_back(street);
    }
    return lines;
}

} // namespace BenchRoads
