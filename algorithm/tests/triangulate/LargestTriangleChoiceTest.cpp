#include "triangulate/LargestTriangleChoice.h"
#include "triangulate/TriangleCornersArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Vel::Algorithm;

namespace {

// The rule written out plainly: the corners rotated to start at the
// smallest, the area the shoelace sum over them in that order, equal areas
// to the triangle whose rotated corners come first.
struct PlainChoice {
    void offer(const double in[6])
    {
        int first = 0;
        for (int i = 1; i < 3; ++i) {
            if (in[2 * i] < in[2 * first] || (in[2 * i] == in[2 * first] && in[2 * i + 1] < in[2 * first + 1]))
                first = i;
        }
        double c[6];
        for (int i = 0; i < 6; ++i)
            c[i] = in[(2 * first + i) % 6];
        const double area = cacTriangleCornersArea(c);
        bool before = false;
        for (int i = 0; i < 6; ++i) {
            if (c[i] != corners[i]) {
                before = c[i] < corners[i];
                break;
            }
        }
        if (any && (area < best || (area == best && !before)))
            return;
        any = true;
        best = area;
        for (int i = 0; i < 6; ++i)
            corners[i] = c[i];
    }

    bool any = false;
    double best = 0.0;
    double corners[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

} // namespace

// Far from the origin the three shoelace terms are large and nearly cancel,
// so the area a triangle gets hangs on the order they are summed in: copies
// of one triangle moved by a few units, offered from every corner, get areas
// a few units in the last place apart, and the one chosen must be the one
// the plain rule chooses (the same winner whatever corner each starts at).
TEST(LargestTriangleChoiceTest, AreaIsTheShoelaceSumFromTheSmallestCorner)
{
    struct Case {
        const char* name;
        double originX;
        double originY;
        double size;
    };
    const Case cases[] = {
        {"far east", 4.0e6, 1.0, 3.0},
        {"far north-west", -7.5e5, 2.5e6, 0.7},
        {"tiny far off", 1.0e7, -3.0e7, 1.0e-3},
    };
    std::mt19937 random(417);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> shift(-8, 8);
    for (const Case& k : cases) {
        for (int trial = 0; trial < 200; ++trial) {
            // A counter-clockwise triangle and copies of it moved by whole
            // units, each offered from its own corner.
            double base[6];
            for (int i = 0; i < 3; ++i) {
                const double angle = 2.0 * M_PI * (i + 0.3 * unit(random)) / 3.0;
                base[2 * i] = k.size * std::cos(angle);
                base[2 * i + 1] = k.size * std::sin(angle);
            }
            LargestTriangleChoice choice;
            PlainChoice plain;
            for (int copy = 0; copy < 6; ++copy) {
                const double dx = k.originX + shift(random);
                const double dy = k.originY + shift(random);
                const int start = copy % 3;
                double t[6];
                for (int i = 0; i < 3; ++i) {
                    t[2 * i] = base[2 * ((start + i) % 3)] + dx;
                    t[2 * i + 1] = base[2 * ((start + i) % 3) + 1] + dy;
                }
                choice.offer(t[0], t[1], t[2], t[3], t[4], t[5]);
                plain.offer(t);
            }
            ASSERT_TRUE(choice.any());
            const Vel::Geometries::Point center = choice.center();
            EXPECT_EQ(center.getX(), (plain.corners[0] + plain.corners[2] + plain.corners[4]) / 3.0)
                << k.name << " trial " << trial;
            EXPECT_EQ(center.getY(), (plain.corners[1] + plain.corners[3] + plain.corners[5]) / 3.0)
                << k.name << " trial " << trial;
        }
    }
}
