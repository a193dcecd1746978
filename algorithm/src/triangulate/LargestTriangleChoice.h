#pragma once

// Private to the Algorithm library: the choice of the largest triangle of a
// triangulation and its centroid, for the interior and hole points. The
// choice does not depend on the order in which the triangles come nor on the
// corner a triangle starts at, so that every triangulation of the same
// triangles gives the same point: the corners are read counter-clockwise
// from the lexicographically smallest (x, then y), the area is the shoelace
// sum over them in that order, exactly equal areas go to the triangle whose
// corners so read are lexicographically smallest, and the centroid is summed
// in that order.

#include <Geometries/Point.h>

#include <cmath>

namespace Vel {
namespace Algorithm {

class LargestTriangleChoice {
public:
    // One triangle, corners counter-clockwise (as both triangulations list
    // them). Inlined into the loops over the triangles, so that the chosen
    // area stays in a register from triangle to triangle.
    __attribute__((always_inline)) void offer(double ax, double ay, double bx, double by, double cx, double cy)
    {
        // Rotated to start at the smallest corner; the cyclic order stays.
        int first = 0;
        if (smaller(bx, by, ax, ay))
            first = 1;
        if (smaller(cx, cy, first == 0 ? ax : bx, first == 0 ? ay : by))
            first = 2;
        // The shoelace terms of the sides a to b, b to c and c to a, each
        // the same whatever corner the reading starts at: the area is their
        // sum from the side leaving the smallest corner on, as
        // cacTriangleCornersArea sums the rotated corners, so that a smaller
        // triangle is passed over before its corners are rotated.
        const double terms[3] = {ax * by - ay * bx, bx * cy - by * cx, cx * ay - cy * ax};
        double sum = 0.0;
        sum += terms[first];
        sum += terms[first == 2 ? 0 : first + 1];
        sum += terms[first == 0 ? 2 : first - 1];
        const double area = std::fabs(sum) / 2.0;
        if (m_any && area < m_area)
            return;
        double c[6] = {ax, ay, bx, by, cx, cy};
        if (first != 0) {
            const double r[6] = {c[2 * first],           c[2 * first + 1],           c[(2 * first + 2) % 6],
                                 c[(2 * first + 3) % 6], c[(2 * first + 4) % 6], c[(2 * first + 5) % 6]};
            for (int i = 0; i < 6; ++i)
                c[i] = r[i];
        }
        if (m_any && area == m_area && !cornersBefore(c))
            return;
        m_any = true;
        m_area = area;
        for (int i = 0; i < 6; ++i)
            m_corners[i] = c[i];
    }

    // False when no triangle was offered.
    bool any() const { return m_any; }

    Geometries::Point center() const
    {
        return Geometries::Point((m_corners[0] + m_corners[2] + m_corners[4]) / 3.0,
                                 (m_corners[1] + m_corners[3] + m_corners[5]) / 3.0);
    }

private:
    static bool smaller(double ax, double ay, double bx, double by) { return ax < bx || (ax == bx && ay < by); }

    // Whether the rotated corners c come before the chosen triangle's.
    bool cornersBefore(const double c[6]) const
    {
        for (int i = 0; i < 6; ++i) {
            if (c[i] != m_corners[i])
                return c[i] < m_corners[i];
        }
        return false;
    }

    bool m_any = false;
    double m_area = 0.0;
    double m_corners[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

} // namespace Algorithm
} // namespace Vel
