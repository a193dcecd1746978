/*
 * Runs a land use processor on small hand-made coverages and checks what becomes of a small
 * polygon that has to be divided among its neighbours. The first test calls the local split
 * directly and lets GEOS judge the geometry it returns. The next ones call the merge steps on a
 * probe and read the merged ids, areas and neighbour lists the processor keeps, where a polygon's
 * position in the row list is its fid. The last test goes through a whole export and reads the
 * written lands back.
 */
#include "DataLandUseTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <geos_c.h>

#include <functional>

namespace {

using namespace DataLandUseTest;
using RefineOpsTestSupport::GeosSession;
using RefineOpsTestSupport::wktOf;

double splitLandArea(const Geometries::Geometry* geometry)
{
    return Algorithm::GeometryAlgorithm::cacGeometryArea(geometry);
}

class SplitMergeTest : public LandUseFolderTest {};

// The checks every split result passes: an entry for every neighbour, no
// two results overlapping, and together the old neighbours plus the small
// polygon.
void expectSharedOut(DataLandUseProcessorProbe& probe, int fid, const std::map<int, Geometries::Geometry*>& result,
                     const FidSet& neighbours, const char* name)
{
    FidSet keys;
    for (const auto& entry : result)
        keys.insert(entry.first);
    EXPECT_EQ(keys, neighbours) << name;
    GeosSession geos;
    std::vector<GEOSGeometry*> made;
    for (const auto& entry : result)
        made.push_back(geos.read(wktOf(entry.second)));
    for (std::size_t i = 0; i < made.size(); ++i)
        for (std::size_t j = i + 1; j < made.size(); ++j) {
            // Neighbouring results share borders, and those intersections are lines or points of
            // area 0; only a real overlap brings the area above the limit.
            GEOSGeometry* both = GEOSIntersection_r(geos.context, made[i], made[j]);
            double area = 0;
            GEOSArea_r(geos.context, both, &area);
            EXPECT_LT(area, 1e-9) << name << ": results " << i << " and " << j << " overlap";
            GEOSGeom_destroy_r(geos.context, both);
        }
    std::vector<GEOSGeometry*> old;
    for (int n : neighbours)
        old.push_back(geos.read(wktOf(probe.features().at(n)->GetGeometry())));
    old.push_back(geos.read(wktOf(probe.features().at(fid)->GetGeometry())));
    // The collection takes ownership of the geometries in old, so they are freed with it and not
    // one by one; the same goes for made below.
    GEOSGeometry* before = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, old.data(),
                                                       static_cast<unsigned>(old.size()));
    GEOSGeometry* after = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, made.data(),
                                                      static_cast<unsigned>(made.size()));
    // Dissolving the inner borders first leaves two outlines to compare, however differently the
    // area was divided before and after.
    GEOSGeometry* beforeUnion = GEOSUnaryUnion_r(geos.context, before);
    GEOSGeometry* afterUnion = GEOSUnaryUnion_r(geos.context, after);
    // The symmetric difference holds what is in just one of the unions, so a gap and a spill
    // beyond the old outline both show up in its area.
    GEOSGeometry* differ = GEOSSymDifference_r(geos.context, beforeUnion, afterUnion);
    double area = 0;
    GEOSArea_r(geos.context, differ, &area);
    EXPECT_LT(area, 1e-9) << name << ": the results do not cover the old neighbours and the small polygon";
    for (GEOSGeometry* g : {before, after, beforeUnion, afterUnion, differ})
        GEOSGeom_destroy_r(geos.context, g);
}

// --- Local split -----------------------------------------------------------

TEST_F(SplitMergeTest, ASmallPolygonIsSharedOutAmongItsNeighbours)
{
    // Areas are listed where they can be worked out by hand. An empty map leaves the general
    // checks: coverage, no overlap, one polygon per neighbour and the total gain.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> rows;
        int small;
        FidSet neighbours;
        // The area each neighbour has afterwards, within the tolerance.
        std::map<int, double> areas;
        // Enough where the areas are exact: 2 by 1 joined with 1 by 1 gives 3, and the container
        // of 100 with a hole of 4 gets its 4 back. The strip between its long sides gives each
        // owner 20 plus about half of 10, so that case widens the tolerance to 0.1.
        double tolerance = 1e-9;
    } cases[] = {
        {"one neighbour takes the union",
         {{box(0, 0, 2, 1), "AE"}, {box(2, 0, 3, 1), "F"}}, 1, {0}, {{0, 3}}},
        // 2 lies in the hole of 0; 1 beside 0 touches it nowhere.
        {"an island goes whole to its container",
         {{"POLYGON((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 4 6, 6 6, 6 4, 4 4))", "AE"},
          {box(10, 0, 12, 10), "G"},
          {box(4, 4, 6, 6), "F"}},
         2, {0, 1}, {{0, 100}, {1, 20}}},
        // A long strip between a left and a right neighbour: the skeleton
        // cuts it between them.
        {"a strip between two neighbours",
         {{box(-4, 0, 0, 1), "AE"}, {box(0, 0, 10, 1), "F"}, {box(10, 0, 14, 1), "G"}},
         1, {0, 2}, {}},
        // A strip whose long sides border one neighbour each: the skeleton
        // runs near its middle line.
        {"a strip between its long sides' neighbours",
         {{box(0, 1, 10, 3), "AE"}, {box(0, 0, 10, 1), "F"}, {box(0, -2, 10, 0), "G"}},
         1, {0, 2}, {{0, 25}, {2, 25}}, 0.1},
        // A square with a neighbour on each side: four pieces meeting
        // inside it, each given to one owner only.
        {"a square among four neighbours",
         {{box(-2, 0, 0, 3), "AE"}, {box(3, 0, 5, 3), "G"}, {box(0, 3, 3, 5), "ABC"},
          {box(0, -2, 3, 0), "ABD"}, {box(0, 0, 3, 3), "F"}},
         4, {0, 1, 2, 3}, {}},
    };
    for (const Case& c : cases)
        runOn(c.rows, [](DataLandUseProcessor&) {},
            [&](DataLandUseProcessorProbe& probe, DataLandUseProcessor&) {
                // These pointers belong to the features and are read again after the call as the
                // state before the split, so the split must leave them unchanged. The geometries
                // in result are the caller's to free.
                std::map<int, Geometries::Geometry*> neighbours;
                for (int n : c.neighbours)
                    neighbours.emplace(n, probe.features().at(n)->GetGeometry());
                std::map<int, Geometries::Geometry*> result;
                probe.buildLocalTopo(c.small, neighbours, result);
                expectSharedOut(probe, c.small, result, c.neighbours, c.name);
                for (const auto& expected : c.areas) {
                    ASSERT_EQ(result.count(expected.first), 1u) << c.name;
                    EXPECT_NEAR(splitLandArea(result.at(expected.first)), expected.second, c.tolerance)
                        << c.name << " " << expected.first;
                }
                // Each neighbour takes pieces across its own boundary: its
                // result stays one polygon.
                for (const auto& entry : result)
                    EXPECT_EQ(entry.second->getGeometryType(), Geometries::GeometryType_Polygon)
                        << c.name << " " << entry.first << ": " << wktOf(entry.second);
                // The neighbours must gain exactly what the small polygon had. The two halves of a
                // strip of 10 may come out slightly uneven, but their sum may not drift, hence the
                // tight limit here.
                double total = 0;
                for (const auto& entry : result)
                    total += splitLandArea(entry.second) - splitLandArea(probe.features().at(entry.first)->GetGeometry());
                EXPECT_NEAR(total, splitLandArea(probe.features().at(c.small)->GetGeometry()), 1e-9) << c.name;
                for (auto& entry : result)
                    Geometries::GeometryFactory::destoryGeometry(entry.second);
            });
}

// --- Split merge -----------------------------------------------------------

TEST_F(SplitMergeTest, LonelySmallLandsMergeBeforeAnySplit)
{
    // 1 (F) and 2 (G) touch, neither has a neighbour of its own class; 3 is
    // lonely too but touches no other lonely land.
    runOn({{box(-4, 0, 0, 1), "AE"}, {box(0, 0, 1, 1), "F"}, {box(1, 0, 3, 1), "G"},
         {box(-4, 1, 0, 2), "F"}},
        [](DataLandUseProcessor& op) {
            ASSERT_TRUE(op.addLevelAreaEpsilons("F", 5));
            ASSERT_TRUE(op.addLevelAreaEpsilons("G", 5));
        },
        [](DataLandUseProcessorProbe& probe, DataLandUseProcessor&) {
            // Lands 1 and 3 are both F and meet at the corner (0, 1). The expected sets show that
            // a shared corner makes no neighbours: 3 stays on its own, while 1 joins 2 along their
            // common edge and the union goes on under fid 2.
            EXPECT_EQ(probe.mergeSmallLand(), (FidSet{2, 3}));
            EXPECT_EQ(probe.mergedIDs().at(2), (FidSet{1, 2}));
        });
}

TEST_F(SplitMergeTest, SplitLandsGoToTheirMergeableNeighbours)
{
    // 1 (small F) between 0 (AE, unmergeable) and 2 (G).
    const std::vector<std::pair<std::string, std::string>> rows{
        {box(-2, 0, 0, 1), "AE"}, {box(0, 0, 1, 1), "F"}, {box(1, 0, 3, 1), "G"}};
    runOn(rows,
        [](DataLandUseProcessor& op) {
            op.addUnMergeAttribute("AE");
            ASSERT_TRUE(op.addLevelAreaEpsilons("F", 5));
        },
        [](DataLandUseProcessorProbe& probe, DataLandUseProcessor&) {
            probe.mergeSplitLand(1);
            // The entry of 1 is gone and its id has moved to 2, whose area grows from 2 to 3; the
            // unmergeable 0 keeps its area of 2.
            EXPECT_EQ(probe.mergedIDs(), (std::map<int, FidSet>{{0, {0}}, {2, {1, 2}}}));
            EXPECT_NEAR(probe.areas().at(2), 3, 1e-9);
            EXPECT_NEAR(splitLandArea(probe.features().at(0)->GetGeometry()), 2, 1e-9);
            EXPECT_EQ(probe.neighbours().at(0).count(1), 0u);
            EXPECT_EQ(probe.neighbours().at(2).count(1), 0u);
        });
    // Every neighbour unmergeable: shared out among all of them.
    runOn(rows,
        [](DataLandUseProcessor& op) {
            op.addUnMergeAttribute("AE");
            op.addUnMergeAttribute("G");
            ASSERT_TRUE(op.addLevelAreaEpsilons("F", 5));
        },
        [](DataLandUseProcessorProbe& probe, DataLandUseProcessor&) {
            probe.mergeSplitLand(1);
            EXPECT_EQ(probe.mergedIDs().count(1), 0u);
            EXPECT_NEAR(probe.areas().at(0) + probe.areas().at(2), 5, 1e-9);
            // Entry 1 no longer exists, so finding 1 in this set means that 0 or 2 has taken over
            // its id. Which of them did is left open, as is the share of each in the total of 2 +
            // 2 + 1 = 5.
            FidSet named;
            for (const auto& entry : probe.mergedIDs())
                named.insert(entry.second.begin(), entry.second.end());
            EXPECT_EQ(named, (FidSet{0, 1, 2}));
        });
    // Without neighbours nothing changes; a FID outside the working set is
    // reported.
    runOn({{box(0, 0, 1, 1), "F"}, {box(5, 0, 6, 1), "G"}}, [](DataLandUseProcessor&) {},
        [](DataLandUseProcessorProbe& probe, DataLandUseProcessor&) {
            probe.mergeSplitLand(0);
            EXPECT_EQ(probe.mergedIDs().size(), 2u);
            probe.mergeSplitLand(7);
            EXPECT_EQ(probe.diagnostics().back(), "---mergeSplitLand id is not in _MergedIDsMap7.");
        });
}

TEST_F(SplitMergeTest, TheSplitRunLeavesACoverageWithEveryFidNamedOnce)
{
    // A strip of small lands without same-class neighbours across a row of
    // large ones; the run of bit 0x08 after 0x01.
    std::vector<std::pair<std::string, std::string>> rows;
    // Large lands are 4 by 4 and strip lands 4 by 1, so the strip's areas of 4 fall below the
    // limit of 5 and the total is 4 * 16 + 4 * 4 = 80. The classes are arranged so that no two
    // touching lands share one.
    const char* large[] = {"AE", "G", "ABC", "G"};
    for (int i = 0; i < 4; ++i)
        rows.push_back({box(4 * i, 1, 4 * i + 4, 5), large[i]});
    const char* strip[] = {"F", "ABD", "F", "ABD"};
    for (int i = 0; i < 4; ++i)
        rows.push_back({box(4 * i, 0, 4 * i + 4, 1), strip[i]});
    layers(rows);
    m_op.setMergeAreaEpsilon(5);
    ASSERT_TRUE(m_op.exportResultSingle(0x01 | 0x08)) << StoreCore::LastError::text();
    const std::vector<WrittenLand> lands = written();
    ASSERT_FALSE(lands.empty());
    GeosSession geos;
    double total = 0;
    std::map<int, int> named;
    for (const WrittenLand& land : lands) {
        GEOSGeometry* g = geos.read(land.wkt);
        double area = 0;
        GEOSArea_r(geos.context, g, &area);
        total += area;
        GEOSGeom_destroy_r(geos.context, g);
        // The fids are separated by commas. For "4,0" the first round reads 4 and moves to
        // position 2; the second finds no comma, so substr runs to the end of the text and at
        // becomes its size, which ends the loop.
        std::size_t at = 0;
        while (at < land.merged.size()) {
            const std::size_t comma = land.merged.find(',', at);
            ++named[std::stoi(land.merged.substr(at, comma - at))];
            at = comma == std::string::npos ? land.merged.size() : comma + 1;
        }
    }
    EXPECT_NEAR(total, 80, 1e-9);
    EXPECT_EQ(named.size(), 8u);
    for (const auto& entry : named)
        EXPECT_EQ(entry.second, 1) << entry.first;
    // Without this a run that merged nothing would pass, since the checks above also hold when
    // each land is written under its own fid alone.
    EXPECT_LT(lands.size(), 8u);
}

} // namespace
