/*
 * Cuts squares of 100 by 100 with straight roads and checks which pieces reach the wide, the thin
 * and the no-intersect layer. The fixture makes the roads and the three outputs, and the helpers
 * reduce an output to a sorted list of areas, so that the order of writing does not matter. Layers
 * go in first, then scales, merging or filters, and process() runs last. The tests cover the
 * sorting by size, the values and FIDs of pieces, the selections and the refused runs.
 */
#include <RefineOps/PolygonEdit/PolygonCutWithLine.h>

#include "../PolygonSplit/PolygonSplitTestSupport.h"

#include <StoreCore/LastError.h>

using namespace PolygonSplitTestSupport;
using Vel::RefineOps::PolygonCutWithLine;

namespace {

struct CutWithLineDeleter {
    void operator()(PolygonCutWithLine* op) const { PolygonCutWithLine::destroy(op); }
};
using CutWithLinePtr = std::unique_ptr<PolygonCutWithLine, CutWithLineDeleter>;

// std::to_string writes six decimals, so coordinates that differ by less than that can come out as
// the same text.
std::string cutRoad(double x0, double y0, double x1, double y1)
{
    return "LINESTRING (" + std::to_string(x0) + " " + std::to_string(y0) + ", " + std::to_string(x1) + " "
        + std::to_string(y1) + ")";
}

// A vertical road through the 100 x 100 square at x.
std::string cutAcross(double x) { return cutRoad(x, -10, x, 110); }

// Works on its own copy, so a row's expected list stays as written and both sides of a comparison
// can go through here.
std::vector<double> cutSorted(std::vector<double> areas)
{
    std::sort(areas.begin(), areas.end());
    return areas;
}

// splitPiecesOf groups the areas by NAME; the groups are joined here, so these checks see sizes
// only and not which polygon a piece came from.
std::vector<double> cutAreasOf(DataStore* store)
{
    std::vector<double> areas;
    for (const auto& entry : splitPiecesOf(store))
        areas.insert(areas.end(), entry.second.begin(), entry.second.end());
    return cutSorted(areas);
}

class PolygonCutWithLineTest : public PolygonSplitFolderTest {
public:
    PolygonCutWithLineTest() : PolygonSplitFolderTest("vel-cutwithline") {}

    DataStore* roads(const std::string& name, const std::vector<std::string>& lines)
    {
        std::vector<TextRow> rows;
        for (std::size_t k = 0; k < lines.size(); ++k)
            rows.push_back({lines[k], {"r" + std::to_string(k)}});
        return textLayer(name, Geometries::GeometryType_LineString, {"NAME"}, rows);
    }

    // The members are filled by position in outputsFor, so their order must stay wide, thin, none.
    struct Outputs {
        DataStore* wide;
        DataStore* thin;
        DataStore* none;
    };
    Outputs outputsFor(DataStore* origin, const std::string& tag)
    {
        return {emptyLike(origin, m_data + "/wide" + tag + ".shp"), emptyLike(origin, m_data + "/thin" + tag + ".shp"),
                emptyLike(origin, m_data + "/none" + tag + ".shp")};
    }
    // Adds one layer of each kind and so suits a run with a single origin. Wide and thin lists of
    // different lengths are refused, as the last test shows.
    static void addOutputs(PolygonCutWithLine& op, const Outputs& out)
    {
        op.addWideDataStore(out.wide);
        op.addThinDataStore(out.thin);
        op.addNoIntersectDataStore(out.none);
    }
};

// How pieces sort into wide and thin, and what result merge unites.
TEST_F(PolygonCutWithLineTest, PiecesSortByTheirShareOfTheLargestPiece)
{
    struct Row {
        const char* name;
        std::vector<std::string> roads;
        double areaScale;
        double areaEpsilon;
        bool merge;
        std::vector<double> wides;
        std::vector<double> thins;
        // Areas of squares no road meets. A road that meets a square without dividing it sends the
        // whole square to wide, not here.
        std::vector<double> untouched;
    };
    // A cut at x = 3 gives 300 and 9700. The limit is 0.05 of the largest piece, 485, so 300 is
    // thin; a non-zero epsilon adds a second condition, which 300 fails at 10 and meets at 1000.
    // Cuts at 1, 2 and 50 give 100, 100, 4800 and 5000 with a limit of 250. Merging unites pieces
    // within their class, 4800 with 5000 and 100 with 100, not across the two.
    const Row rows[] = {
        {"equal halves", {cutAcross(50)}, 0.05, 0, false, {5000, 5000}, {}, {}},
        {"sliver under 5 %", {cutAcross(3)}, 0.05, 0, false, {9700}, {300}, {}},
        // 300 is under 5 % of 9700 but above the area epsilon.
        {"sliver above the epsilon", {cutAcross(3)}, 0.05, 10, false, {300, 9700}, {}, {}},
        {"sliver under the epsilon", {cutAcross(3)}, 0.05, 1000, false, {9700}, {300}, {}},
        // The intersection is a point: one piece, the square itself.
        {"touching road", {cutRoad(100, 50, 130, 50)}, 0.05, 0, false, {10000}, {}, {}},
        {"road ending inside", {cutRoad(50, -10, 50, 50)}, 0.05, 0, false, {10000}, {}, {}},
        {"no road near", {cutRoad(200, 0, 200, 100)}, 0.05, 0, false, {}, {}, {10000}},
        {"road beside the envelope", {cutRoad(-10, -10, 110, 110 + 1e-9), cutRoad(105, 0, 105, 100)}, 0.05, 0,
         false, {5000, 5000}, {}, {}},
        {"pieces apart", {cutAcross(1), cutAcross(2), cutAcross(50)}, 0.05, 0, false, {4800, 5000}, {100, 100}, {}},
        {"pieces merged", {cutAcross(1), cutAcross(2), cutAcross(50)}, 0.05, 0, true, {9800}, {200}, {}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        DataStore* origin = polygons("origin" + tag, {{splitBox(0, 0, 100), "a"}});
        DataStore* road = roads("road" + tag, row.roads);
        ASSERT_TRUE(origin && road);
        const Outputs out = outputsFor(origin, tag);
        CutWithLinePtr op(PolygonCutWithLine::create());
        op->addOriginDataStore(origin);
        op->addRoadDataStore(road);
        addOutputs(*op, out);
        op->setAreaScale(row.areaScale);
        op->setAreaEpsilon(row.areaEpsilon);
        op->setResultMerge(row.merge);
        ASSERT_TRUE(op->process()) << LastError::text();
        // Sizes are compared before values, since want is read at the index of got. EXPECT_PRED2
        // prints both lists when it fails, which a bare true or false would not.
        const auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
            if (got.size() != want.size())
                return false;
            for (std::size_t k = 0; k < got.size(); ++k)
                if (std::abs(got[k] - want[k]) > 1e-6)
                    return false;
            return true;
        };
        EXPECT_PRED2(near, cutAreasOf(out.wide), cutSorted(row.wides));
        EXPECT_PRED2(near, cutAreasOf(out.thin), cutSorted(row.thins));
        EXPECT_PRED2(near, cutAreasOf(out.none), cutSorted(row.untouched));
        EXPECT_TRUE(out.wide->GetUpdateSpatialIndex());
        EXPECT_TRUE(out.none->GetUpdateSpatialIndex());
    }
}

// Every piece is a new feature with the polygon's values: the halves of one
// polygon get FIDs of their own.
TEST_F(PolygonCutWithLineTest, PiecesAreNewFeaturesWithTheSourceValues)
{
    DataStore* origin = polygons("origin", {{splitBox(0, 0, 100), "a"}, {splitBox(300, 0, 100), "b"}});
    DataStore* road = roads("road", {cutAcross(50)});
    ASSERT_TRUE(origin && road);
    const Outputs out = outputsFor(origin, "");
    CutWithLinePtr op(PolygonCutWithLine::create());
    op->addOriginDataStore(origin);
    op->addRoadDataStore(road);
    addOutputs(*op, out);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(featureKeysOf(out.wide, {"NAME"}), (std::multiset<std::string>{"|a", "|a"}));
    EXPECT_EQ(featureKeysOf(out.none, {"NAME"}), (std::multiset<std::string>{"|b"}));
    // A set drops equal values: if both halves had kept the FID of their source, it would hold one
    // entry instead of two.
    std::set<int> fids;
    out.wide->ResetReading();
    while (Feature* feature = out.wide->GetNextFeature()) {
        fids.insert(feature->FID());
        Feature::DestroyFeature(feature);
    }
    out.wide->ResetReading();
    EXPECT_EQ(fids.size(), 2u);
}

// Selections of origins and roads: FID lists add up, where texts that
// match nothing select nothing.
TEST_F(PolygonCutWithLineTest, SelectionsDecideWhatIsRead)
{
    struct Row {
        const char* name;
        std::vector<std::vector<int>> originFids;
        // Null means that no filter is set, which reads the whole layer; a text that matches
        // nothing is a filter and reads none of it.
        const char* originWhere;
        const char* roadWhere;
        std::multiset<std::string> wide;
        std::multiset<std::string> none;
    };
    // The last two rows differ in what an empty selection does: with no origin selected nothing is
    // written to wide or none, while with no road selected every square goes uncut to none.
    const Row rows[] = {
        {"whole", {}, nullptr, nullptr, {"|a", "|a", "|b", "|b", "|c", "|c"}, {}},
        {"two fid lists add up", {{0}, {2}}, nullptr, nullptr, {"|a", "|a", "|c", "|c"}, {}},
        {"origin where", {}, "NAME = 'b'", nullptr, {"|b", "|b"}, {}},
        {"origin where none", {}, "NAME = 'zz'", nullptr, {}, {}},
        {"road where none", {}, nullptr, "NAME = 'zz'", {}, {"|a", "|b", "|c"}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(run++);
        DataStore* origin = polygons("origin" + tag, {{splitBox(0, 0, 100), "a"}, {splitBox(0, 200, 100), "b"},
                                                      {splitBox(0, 400, 100), "c"}});
        // One road at x = 50 runs through all three squares, stacked between y = 0 and 500, so
        // each selected square gives exactly two keys in wide.
        DataStore* road = roads("road" + tag, {cutRoad(50, -10, 50, 510)});
        ASSERT_TRUE(origin && road);
        const Outputs out = outputsFor(origin, tag);
        CutWithLinePtr op(PolygonCutWithLine::create());
        op->addOriginDataStore(origin);
        op->addRoadDataStore(road);
        addOutputs(*op, out);
        // Each list is a call of its own, so the row with {0} and {2} fails if a later call
        // replaces the earlier selection.
        for (const std::vector<int>& list : row.originFids) {
            StoreCoreVectorT<int> fids;
            for (int fid : list)
                fids.push_back(fid);
            op->addOriginDataStoreFilter(origin, fids);
        }
        if (row.originWhere != nullptr)
            op->addOriginDataStoreFilter(origin, row.originWhere);
        if (row.roadWhere != nullptr)
            op->addRoadDataStoreFilter(road, row.roadWhere);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(featureKeysOf(out.wide, {"NAME"}), row.wide);
        EXPECT_EQ(featureKeysOf(out.none, {"NAME"}), row.none);
    }
}

// Runs that cannot be made, refused where texts and refused inserts: false
// with a reason.
TEST_F(PolygonCutWithLineTest, RefusedRunsFailWithAReason)
{
    DataStore* origin = polygons("origin", {{splitBox(0, 0, 100), "a"}});
    DataStore* road = roads("road", {cutAcross(50)});
    ASSERT_TRUE(origin && road);
    DataStore* readOnly = openShapefile(m_data + "/origin.shp", false);
    ASSERT_NE(readOnly, nullptr);
    struct Row {
        const char* name;
        bool origin;
        bool road;
        // Number of null layers to add: they give the lists a length without a layer to write to.
        int wides;
        int thins;
        const char* roadWhere;
        bool refusingWide;
        bool refusingNone;
    };
    for (const Row& row : {Row{"no origin", false, true, 1, 0, nullptr, false, false},
                           Row{"no road", true, false, 1, 0, nullptr, false, false},
                           Row{"no wide or thin", true, true, 0, 0, nullptr, false, false},
                           Row{"sizes differ", true, true, 2, 1, nullptr, false, false},
                           Row{"refused road where", true, true, 1, 0, "NAME = = 'a'", false, false},
                           Row{"refusing wide", true, true, 0, 0, nullptr, true, false}}) {
        SCOPED_TRACE(row.name);
        CutWithLinePtr op(PolygonCutWithLine::create());
        if (row.origin)
            op->addOriginDataStore(origin);
        if (row.road)
            op->addRoadDataStore(road);
        for (int k = 0; k < row.wides; ++k)
            op->addWideDataStore(nullptr);
        for (int k = 0; k < row.thins; ++k)
            op->addThinDataStore(nullptr);
        // The road halves the square into two wide pieces, and the read-only layer refuses them,
        // so this row is about a failed write and not a missing layer.
        if (row.refusingWide)
            op->addWideDataStore(readOnly);
        if (row.roadWhere != nullptr)
            op->addRoadDataStoreFilter(road, row.roadWhere);
        // The filter calls are not checked themselves: a where text that cannot be parsed has to
        // surface here, as a false from process().
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
    }
    // A part no road meets, refused by its no-intersect layer.
    DataStore* far = roads("far", {cutRoad(500, 0, 500, 100)});
    ASSERT_NE(far, nullptr);
    CutWithLinePtr op(PolygonCutWithLine::create());
    op->addOriginDataStore(origin);
    op->addRoadDataStore(far);
    // The null entry keeps the wide list from being empty, a case refused above. The square ends
    // at x = 100 and the road stands at 500, so the square can only go to the read-only
    // no-intersect layer.
    op->addWideDataStore(nullptr);
    op->addNoIntersectDataStore(readOnly);
    EXPECT_FALSE(op->process());
    EXPECT_TRUE(LastError::has());
}

} // namespace
