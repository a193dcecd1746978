// Contour lookups by ID and valley lines grown downhill from the summits.

#include <IsolineKernel/kernel/IsolineKernel.h>

#include "support/ContourLayerBuilder.h"
#include "support/ContourSheet.h"

#include <Geometries/LinearRing.h>

#include <cmath>
#include <set>

namespace VelIsolineTests {
namespace {

using Kernel = Vel::IsolineKernel::IsolineKernel;
using Expansions = std::vector<std::vector<Kernel::Segments>>;
const double kPi = std::acos(-1.0);

// A counter-clockwise square of half size s about the origin with its
// bottom edge pushed in by 3 at x = dentX (the valley point); with
// dentFirst the ring starts at the dent's tip.
Points dentRing(double s, double dentX = 0.0, bool dentFirst = false)
{
    const Point tip(dentX, -s + 3);
    Points ring{{-s, -s}, {dentX - 2, -s}, tip, {dentX + 2, -s}, {s, -s}, {s, s}, {-s, s}, {-s, -s}};
    if (dentFirst)
        ring = {tip, {dentX + 2, -s}, {s, -s}, {s, s}, {-s, s}, {-s, -s}, {dentX - 2, -s}, tip};
    return ring;
}

void release(Expansions& expansions)
{
    for (auto& levels : expansions)
        for (auto& level : levels)
            for (Geometries::LineString* segment : level)
                Geometries::GeometryFactory::destoryGeometry(segment);
}

// Segment counts per level, per expansion.
std::vector<std::vector<std::size_t>> counts(const Expansions& expansions)
{
    std::vector<std::vector<std::size_t>> result;
    for (const auto& levels : expansions) {
        result.emplace_back();
        for (const auto& level : levels)
            result.back().push_back(level.size());
    }
    return result;
}

class ValleyGrowthTest : public ContourLayerTest {
protected:
    Expansions grow(Kernel& kernel, const Layer& source, double lengthFactor = 20.0, double bisectorLimit = kPi,
                    double interval = 100.0)
    {
        return kernel.resValley(source.store, "ELEV", interval, 1.0, 1.0, 1.0, 1.0, 2.0, lengthFactor,
                                bisectorLimit);
    }
};

const Geometries::Envelope kFrame(-50, -50, 50, 50);

} // namespace

// Levels and expansions of the growth on small hills.
TEST_F(ValleyGrowthTest, LevelsAndExpansions)
{
    struct Case {
        const char* name;
        std::vector<Contour> contours;
        double lengthFactor;
        double bisectorLimit;
        std::vector<std::vector<std::size_t>> expected;
    };
    const std::vector<Case> cases{
        {"summit in three rings",
         {{dentRing(10), 400}, {dentRing(20), 300}, {dentRing(30), 200}, {dentRing(40), 100}}, 20, kPi,
         {{1, 1, 1, 0}}},
        {"valley point at vertex 0",
         {{dentRing(10, 0, true), 400}, {dentRing(20), 300}, {dentRing(30), 200}, {dentRing(40), 100}}, 20, kPi,
         {{1, 1, 1, 0}}},
        {"contour without valley points",
         {{dentRing(10), 400}, {square(-20, -20, 20, 20), 300}, {dentRing(30), 200}, {dentRing(40), 100}}, 20, kPi,
         {{0, 0, 1, 0}}},
        // Both summits reach the ring below: it is one contour of the next
        // level and draws its segment once.
        {"lower contour shared by two summits",
         {{square(-20, -10, -5, 5), 400}, {square(5, -10, 20, 5), 400}, {dentRing(30), 300}, {dentRing(40), 200}},
         20, kPi, {{0, 1, 0}}},
        // The hill on the right is lower and apart: a second expansion.
        {"two summits of different heights",
         {{square(-45, -20, -5, 20), 300}, {square(-35, -10, -15, 10), 400}, {square(5, -20, 45, 20), 300}}, 20,
         kPi, {{0, 0}, {0}}},
        {"elevations below zero", {{dentRing(10), -100}, {dentRing(20), -200}}, 20, kPi, {{1, 0}}},
        // The valley point (0,-7) against the lower dent's tip.
        {"too long", {{dentRing(10), 400}, {dentRing(20), 300}}, 5, kPi, {{0, 0}}},
        {"outside the angle", {{dentRing(10), 400}, {dentRing(20, 15), 300}}, 20, kPi, {{0, 0}}},
        {"inside the angle", {{dentRing(10), 400}, {dentRing(20, 5), 300}}, 20, kPi, {{1, 0}}},
        {"off the bisector", {{dentRing(10), 400}, {dentRing(20, 5), 300}}, 20, 0.1, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Layer source = layer(c.contours, kFrame);
        Kernel kernel;
        Expansions expansions = grow(kernel, source, c.lengthFactor, c.bisectorLimit);
        EXPECT_EQ(counts(expansions), c.expected);
        // Every contour, and nothing else (the frame sides), was expanded.
        EXPECT_EQ(kernel.getExpandedContourSet(), std::set<int>(source.ids.begin(), source.ids.end()));
        release(expansions);
    }
}

// A drawn segment runs from the valley point to the matched tip below.
TEST_F(ValleyGrowthTest, SegmentEnds)
{
    const Layer source = layer({{dentRing(10), 400}, {dentRing(20, 5), 300}}, kFrame);
    Kernel kernel;
    Expansions expansions = grow(kernel, source);
    ASSERT_EQ(counts(expansions), (std::vector<std::vector<std::size_t>>{{1, 0}}));
    const Geometries::LineString* segment = expansions[0][0][0];
    ASSERT_EQ(segment->getPointsCount(), 2u);
    EXPECT_EQ(segment->getPoint(0), Point(0, -7));
    EXPECT_EQ(segment->getPoint(1), Point(5, -17));
    release(expansions);
}

// Lookups: elevations by field type and ID list, rings by line ID.
TEST_F(ValleyGrowthTest, Lookups)
{
    Kernel kernel;
    const Layer text = layer({Contour(dentRing(10), 0, "125.5")}, kFrame, StoreCore::DataType_String);
    const Layer integer = layer({{dentRing(10), 300}}, kFrame, StoreCore::DataType_Int32);
    const Kernel::ElevationList fromText = kernel.getElevationFormID(text.store, "ELEV", idList({text.ids[0]}));
    ASSERT_EQ(fromText.size(), 1u);
    EXPECT_EQ(fromText[0], std::make_pair(text.ids[0], 125.5));
    const Kernel::ElevationList all = kernel.getElevationFormID(integer.store, "ELEV");
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], std::make_pair(integer.ids[0], 300.0));
    EXPECT_TRUE(kernel.getElevationFormID(integer.store, "ELEV", idList({})).empty());

    // Before a group exists nothing is found.
    EXPECT_EQ(kernel.getLineFormElevationID(integer.ids[0]), nullptr);

    const Points open{{-50, 30}, {0, 35}, {50, 30}};
    const Layer source = layer({{dentRing(10), 400}, {dentRing(20), 300}, {open, 200}}, kFrame);
    Expansions expansions = grow(kernel, source);
    release(expansions);
    EXPECT_TRUE(kernel.getLinesFormElevationIDs(idList({})).empty());
    const auto rings = kernel.getLinesFormElevationIDs(idList({source.ids[0], 9999, source.ids[2]}));
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_EQ(rings[1], nullptr);
    for (std::size_t k : {0u, 2u}) {
        const Geometries::LinearRing* ring = rings[k];
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->getGeometryType(), Geometries::GeometryType_LinearRing);
        const Points expected = k == 0 ? dentRing(10) : open;
        EXPECT_EQ(Points(ring->begin(), ring->end()), expected);
        // Made once, kept by the group.
        EXPECT_EQ(kernel.getLineFormElevationID(source.ids[k]), ring);
    }
}

#if defined(VEL_TEST_CONTOUR_SHEET) && defined(VEL_SHAPESTORE_PATH)
// The real sheet: every contour is expanded, whatever the elevation field's
// type and also when every elevation lies below 0 (the frame sides then
// read higher than every contour).
TEST_F(ValleyGrowthTest, RealSheetReachesEveryContour)
{
    ContourSheet sheet;
    ASSERT_TRUE(readContourSheet(VEL_TEST_CONTOUR_SHEET, m_folder, sheet));
    ContourSheet lowered = sheet;
    for (Contour& contour : lowered.contours)
        contour.elevation -= 10000.0;
    struct Case {
        const char* name;
        const ContourSheet* sheet;
        StoreCore::DataType type;
    };
    std::vector<Case> cases{{"real ELEV", &sheet, StoreCore::DataType_Double},
                            {"integer ELEV", &sheet, StoreCore::DataType_Int32},
                            {"below zero", &lowered, StoreCore::DataType_Double}};
#if defined(__SANITIZE_ADDRESS__)
    // Light under the sanitizers: one copy, of the closed contours alone.
    cases.resize(1);
    std::vector<Contour> closed;
    for (const Contour& contour : sheet.contours)
        if (contour.points.front() == contour.points.back())
            closed.push_back(contour);
    sheet.contours = closed;
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Layer source = layer(c.sheet->contours, c.sheet->frame, c.type, StoreCore::DatastoreType_SHP);
        Kernel kernel;
        Expansions expansions =
            kernel.resValley(source.store, "ELEV", 20.0, 1.0, 1.0, 1.0, 10.0, 2.5, 20.0, kPi);
        EXPECT_EQ(kernel.getExpandedContourSet(), std::set<int>(source.ids.begin(), source.ids.end()));
        std::size_t segments = 0;
        for (const auto& levels : expansions)
            for (const auto& level : levels)
                segments += level.size();
        EXPECT_GT(segments, 0u);
        release(expansions);
    }
}
#endif

} // namespace VelIsolineTests
