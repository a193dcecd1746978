// The grid point selector over small shapefile layers: list checks and
// dispatch, cell quotas held, equal values removed, constraint layers kept
// whole and pushing others away, the feature-count order, the
// minimum-distance mode and multi-part features written part by part.

#include "../PointSelectTestSupport.h"

#include <RefineOps/PointSelect/DataGridSelector/DataGridSelector.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

using namespace PointSelectTestSupport;
using Vel::RefineOps::DataGridSelector;

// Selectors are made by create() and have to go back through destroy(). Holding them in a
// unique_ptr with this deleter also covers the early return of a failed ASSERT, and unique_ptr
// does not call the deleter for a null pointer.
struct GridSelectorDeleter {
    void operator()(DataGridSelector* selector) const { DataGridSelector::destroy(selector); }
};
using GridSelectorPtr = std::unique_ptr<DataGridSelector, GridSelectorDeleter>;

// The (x, y) of the point rows.
std::vector<std::pair<double, double>> gridSelectorPointsOf(DataStore* store)
{
    std::vector<std::pair<double, double>> points;
    // Reading starts from the first row even if an earlier reader left the cursor in the middle of
    // the store.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // The cast gives null for a geometry that is no point and for a missing one alike, so such
        // rows are passed over and the result may be shorter than the feature count.
        const auto* p = dynamic_cast<const Geometries::Point*>(feature->GetGeometry());
        if (p != nullptr)
            points.emplace_back(p->getX(), p->getY());
        // The feature belongs to this loop, and p points into it. The coordinates are copied out
        // before this line, and p must not be used after it.
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return points;
}

class DataGridSelectorTest : public PointSelectTest {
public:
    DataGridSelectorTest() : PointSelectTest("refineops-gridselect") {}

    // One cell that keeps everything: only the spacing thins.
    static GridSelectorPtr keepAllSelector()
    {
        GridSelectorPtr selector(DataGridSelector::create());
        // With a 1 x 1 grid and a quota of 1000, no layer used with this selector comes near the
        // limit (the largest has 100 points), so a point missing from an output was lost to the
        // setting under test and not to the quota.
        selector->setGridWidthNum(1);
        selector->setGridHeightNum(1);
        selector->setGridSelNum(1000);
        // GridQuotaTest has a cell with candidates as not blank at rate 0.0, even for a points
        // area of 0. Point layers cover no area, so a higher rate could empty the one cell.
        selector->setHasBlankRate(0.0);
        return selector;
    }
};

TEST_F(DataGridSelectorTest, ListsThatDoNotPairUpFailAndWriteNothing)
{
    DataStore* a = pointLayer("a", {{0, 0}, {5, 5}}, "a");
    DataStore* b = pointLayer("b", {{1, 1}}, "b");
    DataStore* out = outputOf(a, "out");
    // The cases below use these stores without further checks, so a layer that could not be made
    // ends the test here.
    ASSERT_TRUE(a && b && out);
    struct Case {
        const char* what;
        std::vector<DataStore*> sources;
        std::vector<DataStore*> outputs;
    };
    const Case cases[] = {
        {"two sources, one output", {a, b}, {out}},
        {"no source", {}, {out}},
        {"one source, no output", {a}, {}},
    };
    // Each case gets a fresh selector, because added layers pile up in the lists and would change
    // the counts of the next case.
    for (const Case& c : cases) {
        GridSelectorPtr selector = keepAllSelector();
        for (DataStore* source : c.sources)
            selector->addSourceLayer(source, 1.0);
        for (DataStore* output : c.outputs)
            selector->addOutputLayer(output);
        EXPECT_FALSE(selector->select()) << c.what;
        EXPECT_TRUE(LastError::has()) << c.what;
        // The count is read after every case, also the one in which out is not handed to the
        // selector, so a single row written by any of them shows up here.
        EXPECT_EQ(out->GetFeatureCount(true), 0) << c.what;
    }
}

TEST_F(DataGridSelectorTest, SetSourceLayerAfterTwoAddsRunsTheSingleLayerPass)
{
    DataStore* a = pointLayer("a", {{0, 0}, {5, 5}, {9, 1}}, "a");
    DataStore* b = pointLayer("b", {{1, 1}}, "b");
    DataStore* out = outputOf(a, "out");
    ASSERT_TRUE(a && b && out);
    GridSelectorPtr selector = keepAllSelector();
    selector->addSourceLayer(a, 2.0);
    selector->addSourceLayer(b, 3.0);
    // This call has to replace both added layers. If it only appended, or left the old priors in
    // place, the size and prior checks below would see three layers or the weights 2.0 and 3.0.
    selector->setSourceLayer(a);
    selector->setOutputLayer(out);
    ASSERT_EQ(selector->getSourceLayers().size(), 1u);
    // The weight 2.0 given to the same layer a earlier is gone as well: the list is one entry long
    // and back at 1.0.
    EXPECT_EQ(selector->getPriors(), std::vector<double>{1.0});
    ASSERT_TRUE(selector->select()) << LastError::text();
    EXPECT_TRUE(selector->isSingleLayer());
    EXPECT_EQ(pointSelectNamesOf(out), (std::vector<std::string>{"a0", "a1", "a2"}));
}

TEST_F(DataGridSelectorTest, GeoPackageLayerWithoutAHeldExtentIsSelectedFrom)
{
    // A layer OGR wrote into a GeoPackage: its store holds no extent until
    // one is computed from the data.
    DataStore* points = pointLayer("points", {{0, 0}, {5, 5}, {9, 1}}, "p");
    ASSERT_NE(points, nullptr);
    // The copy is made from points.shp on disk, so the layer is let go first. The pointer is not
    // used again after this; the test goes on with source.
    releaseAll();
    const std::string gpkg = m_data + "/points.gpkg";
    ASSERT_TRUE(copyIntoGeoPackage(m_data + "/points.shp", gpkg, "points"));
    DataStore* source = openDatabaseLayer(gpkg, "points");
    ASSERT_NE(source, nullptr);
    // The copy's features are multi-points: each is written as its point.
    DataStore* out = textLayer("out", Geometries::GeometryType_Point, {"NAME"}, {});
    ASSERT_NE(out, nullptr);
    GridSelectorPtr selector = keepAllSelector();
    selector->setSourceLayer(source);
    selector->setOutputLayer(out);
    ASSERT_TRUE(selector->select()) << LastError::text();
    EXPECT_EQ(pointSelectNamesOf(out), (std::vector<std::string>{"p0", "p1", "p2"}));
}

TEST_F(DataGridSelectorTest, AnOutputThatRefusesFeaturesFailsTheRun)
{
    DataStore* source = pointLayer("pts", {{0, 0}, {5, 5}}, "p");
    ASSERT_NE(source, nullptr);
    RefusedRun run;
    stageRefusedRun(source, "pts", "kept", run);
    // The grid pass and the minimum-distance pass are both run against the refusing output, since
    // either could drop the failed write on its own.
    for (bool minDistance : {false, true}) {
        GridSelectorPtr selector = keepAllSelector();
        selector->setOnlyMinDistanceValid(minDistance);
        selector->setSourceLayer(source);
        selector->setOutputLayer(run.refusing);
        EXPECT_FALSE(selector->select()) << minDistance;
        // Matching part of the message ties the failure to the write. A false from the list checks
        // would satisfy the line above but not this one.
        EXPECT_NE(LastError::text().find("cannot be written"), std::string::npos) << LastError::text();
    }
    // The checks in the loop are EXPECTs, which do not return, so this clean-up is reached even
    // when one of them fails.
    abandonRefusedRun(run);
}

TEST_F(DataGridSelectorTest, NoCellKeepsMoreThanItsQuota)
{
    // 1600 points over 39 x 39: cells of 10 give 3.9 -> 4 x 4 cells, and
    // rate 0.1 a quota of int(160) / 16 = 10. No lattice point lies on a
    // cell border (multiples of 9.75).
    DataStore* source = pointLayer("lattice", pointSelectLattice(40, 40, 1.0), "p");
    DataStore* out = outputOf(source, "out");
    ASSERT_TRUE(source && out);
    GridSelectorPtr selector(DataGridSelector::create());
    // Only a cell size and a rate are given. The counts and the quota are worked out by the
    // selector, which is why the getters are read after select() and not before.
    selector->setGridSize(10.0);
    selector->setSelRate(0.1);
    selector->setSourceLayer(source);
    selector->setOutputLayer(out);
    ASSERT_TRUE(selector->select()) << LastError::text();
    EXPECT_EQ(selector->getGridWidthNum(), 4);
    EXPECT_EQ(selector->getGridHeightNum(), 4);
    EXPECT_EQ(selector->getGridSelNum(), 10);
    std::map<std::pair<int, int>, int> perCell;
    // The cell is computed again from the coordinates, with 39 / 4 = 9.75 as its side. A point at
    // 39 gives 39 / 9.75 = 4, one past the last index, so min(3, ...) puts the far border into the
    // last cell. Columns then hold x = 0 to 9, 10 to 19, 20 to 29 and 30 to 39, which makes 100
    // candidates a cell.
    for (const auto& p : gridSelectorPointsOf(out))
        ++perCell[{std::min(3, static_cast<int>(p.first / 9.75)), std::min(3, static_cast<int>(p.second / 9.75))}];
    EXPECT_EQ(perCell.size(), 16u);
    for (const auto& cell : perCell) {
        EXPECT_LE(cell.second, 10) << cell.first.first << " " << cell.first.second;
        // The quota is an upper bound, and a cell may end below it. Half of it is asked for,
        // enough to show that no cell is starved while its neighbours fill up.
        EXPECT_GE(cell.second, 5) << cell.first.first << " " << cell.first.second;
    }
    std::vector<std::string> names = pointSelectNamesOf(out);
    // Lattice names are unique, so a name that occurs twice would mean that one source point was
    // written twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST_F(DataGridSelectorTest, EqualAttributeValuesLeaveTheFirstFeatureOfEach)
{
    const std::vector<TextRow> rows = {
        {"POINT (0 0)", {"a"}}, {"POINT (4 0)", {"a"}}, {"POINT (0 4)", {"b"}}, {"POINT (4 4)", {"c"}}};
    struct Case {
        const char* field;
        bool selects;
        std::vector<std::string> names;
    };
    // Without a field the repeated "a" stays, with NAME it goes. An unknown field is not ignored:
    // the run fails and the output stays empty.
    const Case cases[] = {
        {"", true, {"a", "a", "b", "c"}},
        {"NAME", true, {"a", "b", "c"}},
        {"NO_SUCH", false, {}}, // no distinct value at all leaves no candidate
    };
    int run = 0;
    for (const Case& c : cases) {
        // The stores of earlier cases are still open, so each case makes its layers under names of
        // its own.
        const std::string suffix = std::to_string(run++);
        DataStore* source = rowLayer("named" + suffix, Geometries::GeometryType_Point, rows);
        DataStore* out = outputOf(source, "out" + suffix);
        ASSERT_TRUE(source && out);
        GridSelectorPtr selector = keepAllSelector();
        selector->setRemoveEqualAtrributeField(c.field);
        selector->setSourceLayer(source);
        selector->setOutputLayer(out);
        EXPECT_EQ(selector->select(), c.selects) << c.field;
        EXPECT_EQ(pointSelectNamesOf(out), c.names) << c.field;
    }
}

TEST_F(DataGridSelectorTest, ConstraintLayerIsCopiedWholeAndPushesTheOthersAway)
{
    // Lattice points 1 apart never block each other at a spacing of 0.49;
    // (2, 2) and (7, 7) lie within it of a constraint point.
    const std::vector<std::pair<double, double>> obstacles = {{2.2, 2.2}, {6.9, 7.3}};
    struct Case {
        double d;
        std::size_t kept;
    };
    // At 0.49, (2, 2) is 0.2 from the first obstacle in x and y, and (7, 7) is 0.1 and 0.3 from
    // the second, so 100 - 2 = 98 remain. The next lattice point, (7, 8), is 0.7 away in y and
    // stays. At 0.0 nothing is pushed out.
    const Case cases[] = {{0.49, 98}, {0.0, 100}};
    for (const Case& c : cases) {
        const std::string suffix = c.d > 0.0 ? "spaced" : "plain";
        DataStore* points = pointLayer("points" + suffix, pointSelectLattice(10, 10, 1.0), "p");
        DataStore* constraint = pointLayer("constraint" + suffix, obstacles, "c");
        DataStore* pointsOut = outputOf(points, "pointsout" + suffix);
        DataStore* constraintOut = outputOf(constraint, "constraintout" + suffix);
        ASSERT_TRUE(points && constraint && pointsOut && constraintOut);
        GridSelectorPtr selector = keepAllSelector();
        selector->setMinDistance(c.d);
        selector->addSourceLayer(points, 1.0);
        selector->addSourceLayer(constraint, 1.0);
        selector->addOutputLayer(pointsOut);
        selector->addOutputLayer(constraintOut);
        // A constraint layer is also an ordinary source with its own output; this call only marks
        // the store already added. It stands second in the list and still blocks points of the
        // first layer, unlike in the minimum-distance mode, where the order counts.
        selector->addConstraintLayer(constraint);
        ASSERT_TRUE(selector->select()) << LastError::text();
        EXPECT_EQ(pointSelectNamesOf(constraintOut), (std::vector<std::string>{"c0", "c1"})) << suffix;
        const auto kept = gridSelectorPointsOf(pointsOut);
        EXPECT_EQ(kept.size(), c.kept) << suffix;
        // A point is blocked when it is within the spacing in x and in y, which is a square and
        // not a circle. A kept point therefore needs to clear the obstacle along one axis only.
        for (const auto& p : kept)
            for (const auto& o : obstacles)
                EXPECT_FALSE(c.d > 0.0 && std::fabs(p.first - o.first) <= c.d && std::fabs(p.second - o.second) <= c.d)
                    << p.first << " " << p.second;
    }
}

TEST_F(DataGridSelectorTest, SortByFeatureCountRunsTheSmallLayerFirstIntoItsOwnOutput)
{
    // The small layer's ten points lie on ten of the big layer's: under the
    // spacing the layer that goes first keeps them.
    const std::vector<std::pair<double, double>> bigPoints = pointSelectLattice(6, 5, 2.0);
    const std::vector<std::pair<double, double>> smallPoints(bigPoints.begin(), bigPoints.begin() + 10);
    for (bool sort : {true, false}) {
        const std::string suffix = sort ? "sorted" : "listed";
        DataStore* big = pointLayer("big" + suffix, bigPoints, "big");
        DataStore* small = pointLayer("small" + suffix, smallPoints, "small");
        DataStore* bigOut = outputOf(big, "bigout" + suffix);
        DataStore* smallOut = outputOf(small, "smallout" + suffix);
        ASSERT_TRUE(big && small && bigOut && smallOut);
        GridSelectorPtr selector = keepAllSelector();
        // The spacing 0.5 is far below the lattice step of 2, so only coinciding points of the two
        // layers compete, and no layer thins itself.
        selector->setMinDistance(0.5);
        selector->setSortPriorWithFeatureCount(sort);
        selector->addSourceLayer(big, 1.0);
        selector->addSourceLayer(small, 1.0);
        selector->addOutputLayer(bigOut);
        selector->addOutputLayer(smallOut);
        ASSERT_TRUE(selector->select()) << LastError::text();
        const std::vector<std::string> bigNames = pointSelectNamesOf(bigOut);
        const std::vector<std::string> smallNames = pointSelectNamesOf(smallOut);
        // Sorted, the small layer takes its 10 places first and leaves 30 - 10 = 20 to the big
        // one. As listed, the big layer keeps all 30 and the small one finds each of its places
        // taken.
        EXPECT_EQ(bigNames.size(), sort ? 20u : 30u) << suffix;
        EXPECT_EQ(smallNames.size(), sort ? 10u : 0u) << suffix;
        // rfind with position 0 is a starts-with test. It shows that rows did not land in the
        // other layer's output when the order was swapped.
        for (const std::string& name : bigNames)
            EXPECT_EQ(name.rfind("big", 0), 0u) << suffix;
        for (const std::string& name : smallNames)
            EXPECT_EQ(name.rfind("small", 0), 0u) << suffix;
        // The selector's own lists are reordered by the run, sources and outputs together. Code
        // that indexes them after select() must not expect the order in which the layers were
        // added.
        EXPECT_EQ(selector->getSourceLayers()[0], sort ? small : big) << suffix;
        EXPECT_EQ(selector->getOutputLayers()[0], sort ? smallOut : bigOut) << suffix;
    }
}

TEST_F(DataGridSelectorTest, MinimumDistanceModeKeepsByOneSidedSpacing)
{
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        double d;
        std::vector<std::string> names;
    };
    // With d = 10, a gap of 9 drops the later point and a gap of 11 keeps it. (5, 30) is only 5
    // away in x but 30 in y, and being near along one axis is not enough. With d = 0 only the
    // exact repeat p1 goes; p2, 1 away, stays.
    const Case cases[] = {
        {"0.9 d apart", {{0, 0}, {9, 0}}, 10.0, {"p0"}},
        {"1.1 d apart", {{0, 0}, {11, 0}}, 10.0, {"p0", "p1"}},
        {"near in x only", {{0, 0}, {5, 30}}, 10.0, {"p0", "p1"}},
        {"no spacing drops exact repeats", {{0, 0}, {0, 0}, {1, 0}}, 0.0, {"p0", "p2"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        const std::string suffix = std::to_string(run++);
        DataStore* source = pointLayer("spaced" + suffix, c.points, "p");
        DataStore* out = outputOf(source, "out" + suffix);
        ASSERT_TRUE(source && out);
        // No grid count, quota or rate is set, since this mode has to work from the spacing alone.
        GridSelectorPtr selector(DataGridSelector::create());
        selector->setOnlyMinDistanceValid(true);
        selector->setMinDistance(c.d);
        selector->addSourceLayer(source, 1.0);
        selector->addOutputLayer(out);
        ASSERT_TRUE(selector->select()) << c.what;
        EXPECT_EQ(pointSelectNamesOf(out), c.names) << c.what;
    }
}

TEST_F(DataGridSelectorTest, MinimumDistanceConstraintBlocksOnlyTheLayersAfterIt)
{
    // first (0, 0) lies 0.5 from the constraint point, last (1.4, 0) 0.9
    // from it but 1.4 from first.
    DataStore* first = pointLayer("first", {{0, 0}}, "f");
    DataStore* constraint = pointLayer("constraint", {{0.5, 0}}, "c");
    DataStore* last = pointLayer("last", {{1.4, 0}, {3, 0}}, "l");
    DataStore* firstOut = outputOf(first, "firstout");
    DataStore* constraintOut = outputOf(constraint, "constraintout");
    DataStore* lastOut = outputOf(last, "lastout");
    ASSERT_TRUE(first && constraint && last && firstOut && constraintOut && lastOut);
    GridSelectorPtr selector(DataGridSelector::create());
    selector->setOnlyMinDistanceValid(true);
    selector->setMinDistance(1.0);
    selector->addSourceLayer(first, 1.0);
    selector->addSourceLayer(constraint, 1.0);
    selector->addSourceLayer(last, 1.0);
    selector->addOutputLayer(firstOut);
    selector->addOutputLayer(constraintOut);
    selector->addOutputLayer(lastOut);
    // The list order first, constraint, last is what the test is about. f0 is already kept when
    // the constraint comes up, so it stays although only 0.5 away, and c0 is written in spite of
    // f0.
    selector->addConstraintLayer(constraint);
    ASSERT_TRUE(selector->select()) << LastError::text();
    EXPECT_EQ(pointSelectNamesOf(firstOut), std::vector<std::string>{"f0"});
    EXPECT_EQ(pointSelectNamesOf(constraintOut), std::vector<std::string>{"c0"});
    // l0 is 1.4 from f0, which the spacing of 1.0 allows, so its loss can come only from c0, 0.9
    // away. l1 is 2.5 from c0 and stays.
    EXPECT_EQ(pointSelectNamesOf(lastOut), std::vector<std::string>{"l1"});
}

TEST_F(DataGridSelectorTest, MultiPartFeatureIsWrittenOncePerKeptPart)
{
    const std::vector<TextRow> rows = {
        {"MULTIPOLYGON (((0 0, 2 0, 2 2, 0 2, 0 0)), ((50 0, 52 0, 52 2, 50 2, 50 0)), "
         "((0 50, 2 50, 2 52, 0 52, 0 50)))",
         {"three"}},
        {"POLYGON ((50 50, 52 50, 52 52, 50 52, 50 50))", {"one"}}};
    for (bool minDistance : {true, false}) {
        const std::string suffix = minDistance ? "spaced" : "grid";
        DataStore* source = rowLayer("parts" + suffix, Geometries::GeometryType_MultiPolygon, rows);
        DataStore* out = outputOf(source, "out" + suffix);
        ASSERT_TRUE(source && out);
        GridSelectorPtr selector = keepAllSelector();
        selector->setOnlyMinDistanceValid(minDistance);
        // The parts lie about 50 apart, so a spacing of 5 drops none of them and both modes must
        // give 3 + 1 = 4 rows.
        selector->setMinDistance(5.0);
        selector->addSourceLayer(source, 1.0);
        selector->addOutputLayer(out);
        ASSERT_TRUE(selector->select()) << LastError::text();
        const std::vector<PointSelectRow> written = pointSelectRowsOf(out);
        ASSERT_EQ(written.size(), 4u) << suffix;
        std::set<int> fids;
        // A multiset keeps repeats, so the three rows that share the name "three" can be counted.
        std::multiset<std::string> names;
        for (const PointSelectRow& row : written) {
            fids.insert(row.fid);
            names.insert(row.name);
            GeometryPtr geometry = wkt(row.wkt);
            ASSERT_NE(geometry, nullptr);
            EXPECT_NE(geometry->getGeometryType(), Geometries::GeometryType_MultiPolygon) << row.wkt;
            // Each part is a 2 x 2 square of area 4. The envelope of the whole multi-polygon would
            // be 52 x 52 = 2704, so this shows that a row carries its own part alone.
            EXPECT_NEAR(geometry->getEnvelope().getAera(), 4.0, 1e-9) << row.wkt;
        }
        // Three rows come from one source feature, yet all four need ids of their own; reusing the
        // source id would make the set smaller.
        EXPECT_EQ(fids.size(), 4u) << suffix;
        EXPECT_EQ(names.count("three"), 3u) << suffix;
    }
}

} // namespace
