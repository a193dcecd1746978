// The skeleton-network optimiser gives on the Liechtenstein waterways,
// united and buffered by 10 m, the lines it gave before its T-shape loop
// kept an ordered queue, verdicts and chains between removals: the digest
// of every polygon's result lines in order is the one recorded from the
// earlier form. The sanitizer build takes the polygons the other real-data
// runs take there. Built only with shapelib and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonRealDataSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

// The result lines' vertices, line by line, of one optimiser run as the
// skeleton operator makes it.
void skeletonEqAddRun(std::uint64_t& hash, const Geometries::Geometry* polygon)
{
    auto generate = SkeletonTest::triangulate(polygon);
    SkeletonLinesOptimize optimize;
    optimize.setTShapeLength(20.0);
    optimize.setCrossLength(10.0);
    optimize.setTriangleGenerate(generate.get());
    optimize.setDelaunayTopology(generate->getDelaunayTopology());
    optimize.setDelaunayTriangleInPolygon(true);
    optimize.dealOptimizeSkeletonLines();
    const SkeletonTest::LineCoordinates lines = SkeletonTest::coordinatesOf(optimize.getResultSkeletonLines());
    SkeletonTest::digestAdd(hash, lines.size());
    for (const auto& line : lines) {
        SkeletonTest::digestAdd(hash, line.size());
        for (const auto& p : line)
            for (double v : {p.first, p.second}) {
                std::uint64_t word = 0;
                std::memcpy(&word, &v, sizeof word);
                SkeletonTest::digestAdd(hash, word);
            }
    }
}

TEST(SkeletonOptimizeAsBeforeRealData, WaterwayPolygonsGiveTheRecordedLines)
{
    const std::vector<SkeletonTest::OwnedGeometry> landuse = SkeletonTest::loadDataPolygons(false);
    const std::vector<SkeletonTest::OwnedGeometry> all = SkeletonTest::loadDataPolygons(true);
    if (all.size() <= landuse.size())
        GTEST_SKIP() << "the Liechtenstein data is absent";
#if defined(VEL_SKELETON_DATA_SANITIZED)
    const std::string expected = "2f87b1de2e1b550f";
#else
    const std::string expected = "98c1c587261b69fe";
#endif
    std::uint64_t hash = 1469598103934665603ull;
    SkeletonTest::digestAdd(hash, all.size() - landuse.size());
    for (std::size_t i = landuse.size(); i < all.size(); ++i)
        skeletonEqAddRun(hash, all[i].get());
    EXPECT_EQ(SkeletonTest::digestText(hash), expected);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
