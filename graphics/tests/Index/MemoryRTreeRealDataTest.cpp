// The buildings of Liechtenstein indexed by envelope: every window query
// answers exactly what a scan of the envelopes answers, before and after
// half the buildings are removed.

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include "support/ShapeLayerReader.h"

#include <GraphicsKit/Index/MemoryRTree.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using Vel::Geometries::Envelope;
using Vel::GraphicsKit::MemoryRTree;

// The linear scan is the reference result, so the tree needs no expected values of its own. Both
// see the same windows, drawn from a generator with a fixed seed.
TEST(MemoryRTreeRealDataTest, BuildingWindowsMatchAScan)
{
    Vel::KernelTest::ShapeLayerReader buildings(Vel::KernelTest::sharedDataFolder("liechtenstein"), "buildings");
    ASSERT_TRUE(buildings.isOpen());
    std::vector<Envelope> boxes;
    Envelope extent;
    for (int i = 0; i < buildings.count(); ++i) {
        Vel::KernelTest::OwnedGeometry g = buildings.polygon(i);
        // Records that yield no polygon are skipped, so positions in boxes may differ from record
        // numbers.
        if (!g)
            continue;
        boxes.push_back(g->getEnvelope());
        extent.expandToInclude(boxes.back());
    }
    // Stops a short or empty data set from passing with nothing to compare.
    ASSERT_GT(boxes.size(), 3000u);

    MemoryRTree index;
    // The payload is the address of the box inside the vector, so boxes must not grow or be
    // reordered from here on.
    for (Envelope& box : boxes)
        index.insert(box, &box);
    std::vector<bool> present(boxes.size(), true);

    std::mt19937 random(353);
    std::uniform_real_distribution<double> x(extent.getMinX(), extent.getMaxX());
    std::uniform_real_distribution<double> y(extent.getMinY(), extent.getMaxY());
    std::uniform_real_distribution<double> size(1.0, 1500.0);
    std::vector<void*> found;
    std::size_t total = 0;
    auto check = [&](int windows) {
        for (int w = 0; w < windows; ++w) {
            const double cx = x(random), cy = y(random), hw = size(random), hh = size(random);
            const Envelope window(cx - hw, cy - hh, cx + hw, cy + hh);
            std::vector<void*> scan;
            for (std::size_t i = 0; i < boxes.size(); ++i)
                if (present[i] && window.intersect(boxes[i]))
                    scan.push_back(&boxes[i]);
            EXPECT_EQ(!scan.empty(), index.search(window, found));
            std::sort(found.begin(), found.end());
            // A failed assertion leaves only this lambda; the test then goes on with its next
            // step.
            ASSERT_EQ(scan, found);
            total += found.size();
        }
    };
    check(300);
    for (std::size_t i = 0; i < boxes.size(); i += 2) {
        index.remove(boxes[i], &boxes[i]);
        present[i] = false;
    }
    check(300);
    // Over 600 windows this means more than 16 hits on average, so the comparisons were not mostly
    // between empty lists.
    EXPECT_GT(total, 10000u);
}

#endif
