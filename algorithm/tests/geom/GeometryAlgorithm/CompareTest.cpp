// Whether one line runs along another.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cmath>

#include <gtest/gtest.h>

#include "geom/GeometryAlgorithmTestSupport.h"

using namespace toolbox_test;
using Vel::Algorithm::GeometryAlgorithm;

namespace {

const double kZero = GeometryAlgorithm::GeoALG_ZERO;

TEST(GeometryAlgorithmCollinear, VerticesAlongTheReference)
{
    auto reference = line({ { 0, 0 }, { 10, 0 } });
    struct Case {
        Coords tested;
        double tol;
        bool collinear;
    };
    const Case cases[] = {
        { { { 1, 0.05 }, { 9, -0.05 } }, 0.1, true },
        { { { 1, 0.5 }, { 9, 0 } }, 0.1, false },
        { { { 1, 0 }, { 5, 0 }, { 9, 0.2 } }, 0.1, false }, // the last vertex fails
        { { { -0.05, 0 }, { 10.05, 0 } }, 0.1, true },      // within tol of the end boxes
        { { { 12, 0 } }, 0.1, false },                      // on the line, but no segment nearby
        { {}, 0.1, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryAlgorithm::polylineCollinear(reference.get(), line(c.tested).get(), c.tol, kZero),
            c.collinear)
            << c.tested.size() << " vertices";

    EXPECT_FALSE(GeometryAlgorithm::polylineCollinear(nullptr, reference.get(), 0.1, kZero));
    EXPECT_FALSE(GeometryAlgorithm::polylineCollinear(reference.get(), nullptr, 0.1, kZero));
}

TEST(GeometryAlgorithmCollinear, LongLinesAreSimplifiedFirst)
{
    // A band 0.09 above the reference with spikes to 0.15: the spikes lie
    // 0.06 from the band, within the simplification tolerance 0.08, so a line
    // of more than 20 vertices is tested by its simplified copy (the band's
    // ends) and passes; a short line is tested vertex by vertex and fails.
    auto band = [](int vertices) {
        Coords c;
        for (int i = 0; i < vertices; ++i)
            c.emplace_back(i * 10.0 / (vertices - 1), (i % 2 == 0) ? 0.09 : 0.15);
        return line(c);
    };
    auto reference = line({ { 0, 0 }, { 10, 0 } });
    auto longLine = band(41);
    EXPECT_TRUE(GeometryAlgorithm::polylineCollinear(reference.get(), longLine.get(), 0.1, kZero));
    EXPECT_EQ(longLine->getPointsCount(), 41u);
    EXPECT_FALSE(GeometryAlgorithm::polylineCollinear(reference.get(), band(19).get(), 0.1, kZero));
    // Without a tolerance nothing is simplified.
    EXPECT_FALSE(GeometryAlgorithm::polylineCollinear(reference.get(), longLine.get(), 0.0, kZero));
}

} // namespace
