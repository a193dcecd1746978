/*
 * Checks selection, extraction, clipping and splitting of layers, mostly on four roads whose
 * lengths and positions make each expected result easy to work out by hand. Tests on open stores
 * compare lists of FIDs, while those that go by path read the written shapefiles back. Refused
 * calls are also checked for what they leave behind, by comparing the folder before and after or
 * by listing its layers. Layers made for a path call are built in an inner block, so their stores
 * are gone before the call opens the files.
 */
#include <CartoOps/layer/LayerExtract.h>

#include "../../src/support/LayerPaths.h"
#include "LayerTestSupport.h"

#include <Geometries/Envelope.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

class LayerExtractTest : public LayerFolderTest {
protected:
    // Four roads: LEN 50, 100, 150, 200 at x = 0, 10, 20, 30, named r0 to r3
    // ("r'2" for the third, to carry a quote).
    std::vector<int> roads(StoreCore::DataStore* store)
    {
        // The FIDs come back in the order of the names, so f[2] in a test is the road with LEN 150
        // at x = 20, the one with the quote in its name.
        const char* names[] = {"r0", "r1", "r'2", "r3"};
        std::vector<int> fids;
        for (int i = 0; i < 4; ++i)
            fids.push_back(add(store, names[i], 50.0 * (i + 1), line({{10.0 * i, 0}, {10.0 * i, 5}})));
        return fids;
    }
    // The order of a result is not part of most checks, so it is sorted into a plain vector that
    // compares directly with the expected FIDs.
    static std::vector<int> sorted(LayerExtract::FidList fids)
    {
        std::vector<int> out(fids.begin(), fids.end());
        std::sort(out.begin(), out.end());
        return out;
    }
};

LayerExtract::FidList fidList(const std::vector<int>& fids)
{
    LayerExtract::FidList list;
    for (int fid : fids)
        list.push_back(fid);
    return list;
}

// Each entry is the number itself stored as a char, not a digit character: codes({1}) holds the
// value 1, not '1'.
LayerExtract::CodeList codes(std::initializer_list<int> values)
{
    LayerExtract::CodeList list;
    for (int v : values)
        list.push_back(static_cast<char>(v));
    return list;
}

} // namespace

TEST_F(LayerExtractTest, RandomSelectionKeepsTheShareInListOrder)
{
    StorePtr store = namedLayer("roads", Geometries::GeometryType_LineString);
    const std::vector<int> fids = roads(store.get());
    const LayerExtract::FidList all = fidList(fids);
    // The ratio is the share left out, not the share kept: 0 returns all four roads and 1 returns
    // none.
    EXPECT_EQ(fids, sorted(LayerExtract::randSelect(store.get(), all, 0.0)));
    EXPECT_TRUE(LayerExtract::randSelect(store.get(), all, 1.0).empty());
    EXPECT_TRUE(LayerExtract::randSelect(nullptr, all, 0.5).empty());
    // A quarter of four is one road left out, so three stay.
    const LayerExtract::FidList kept = LayerExtract::randSelect(store.get(), all, 0.25);
    ASSERT_EQ(3u, kept.size());
    // The full list is ascending, so an ascending result shows that the list order was kept.
    // std::includes also needs both ranges sorted, and it proves that no FID was made up.
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    EXPECT_TRUE(std::includes(all.begin(), all.end(), kept.begin(), kept.end()));
    // The same call again must choose the same roads, so the choice is repeatable for equal input.
    EXPECT_EQ(sorted(kept), sorted(LayerExtract::randSelect(store.get(), all, 0.25)));

    // Ratio 1 writes nothing; an empty list is filled in place from the layer.
    StorePtr none = resultLike(store.get(), "none");
    // This form takes the list as one it may fill, so it works on a copy and leaves the full list
    // as it was.
    LayerExtract::FidList list = all;
    EXPECT_FALSE(LayerExtract::randSelect(store.get(), list, none.get(), 1.0));
    LayerExtract::FidList empty;
    StorePtr half = resultLike(store.get(), "half");
    EXPECT_TRUE(LayerExtract::randSelect(store.get(), empty, half.get(), 0.5));
    // The list went in empty and comes back with all four FIDs, not just those of the two roads
    // written at ratio 0.5.
    EXPECT_EQ(sorted(empty), fids);
    store.reset();
    EXPECT_TRUE(readLayer(path("none.shp")).names.empty());
    EXPECT_EQ(2u, finish(half, "half").size());
}

TEST_F(LayerExtractTest, LengthAreaNameCriteria)
{
    StorePtr store = namedLayer("roads", Geometries::GeometryType_LineString);
    const std::vector<int> f = roads(store.get());
    // The three places stand for length, area and name, in that order, in every list. The area
    // place also points at LEN here, so two criteria can meet on one field.
    const LayerExtract::TextList names = texts({"LEN", "LEN", "name"});
    struct CriteriaCase {
        const char* label;
        LayerExtract::CodeList enabled;
        LayerExtract::TextList fields, values;
        LayerExtract::CodeList comparisons;
        std::vector<int> expected;
    };
    // With values 50, 100, 150 and 200, code 1 against 100 passes 150 and 200 but not 100 itself.
    // Joining it with code 0 against 200 leaves only 150, so enabled criteria must all hold. Code
    // 3 uses the value as the whole condition and finds the 50. Text with quotes is compared as
    // one value: r'2 finds its road, while the longer text matches no name. With no criterion
    // enabled nothing is selected.
    const CriteriaCase cases[] = {
        {"length above 100", codes({1, 0, 0}), names, texts({"100", "0", "0"}), codes({1, 0, 0}), {f[2], f[3]}},
        {"length and area joined", codes({1, 1, 0}), names, texts({"100", "200", "0"}), codes({1, 0, 0}), {f[2]}},
        {"code 3 takes the value as where text", codes({1, 0, 0}), names, texts({"\"LEN\" < 100", "", ""}),
            codes({3, 0, 0}), {f[0]}},
        {"a value with a quote selects its feature", codes({1, 0, 0}), texts({"name", "LEN", "name"}),
            texts({"r'2", "0", "0"}), codes({2, 0, 0}), {f[2]}},
        {"a quote cannot end the text early", codes({1, 0, 0}), texts({"name", "LEN", "name"}),
            texts({"x' OR '1'='1", "0", "0"}), codes({2, 0, 0}), {}},
        {"a name with a quote names no field", codes({1, 0, 0}), texts({"LEN\" > 0 OR \"LEN", "LEN", "name"}),
            texts({"0", "0", "0"}), codes({1, 0, 0}), {}},
        {"nothing enabled", codes({0, 0, 0}), names, texts({"0", "0", "0"}), codes({0, 0, 0}), {}},
    };
    for (const CriteriaCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.expected, sorted(LayerExtract::extractFromLengthAreaName(store.get(), nullptr,
                                  StoreCore::SpatialOperations_Intersects, c.enabled, c.fields, c.values,
                                  c.comparisons)));
    }
    // Lists under three entries are refused.
    StoreCore::LastError::clear();
    // An empty result alone could also mean that nothing matched, so the recorded error is what
    // tells a refusal apart. The error was cleared just before, so it must come from this call.
    EXPECT_TRUE(LayerExtract::extractFromLengthAreaName(store.get(), nullptr, StoreCore::SpatialOperations_Intersects,
        codes({1, 0}), texts({"LEN", "LEN"}), texts({"0", "0"}), codes({1, 1}))
                    .empty());
    EXPECT_TRUE(StoreCore::LastError::has());
}

TEST_F(LayerExtractTest, RangePolygonsGiveTheirOwnCriteria)
{
    {
        StorePtr store = namedLayer("roads", Geometries::GeometryType_LineString);
        roads(store.get());
        // The "crit" text field carries the criteria of each range polygon, and the call below is
        // given that field name.
        StorePtr range = createLayer("range", layerTestSchema(Geometries::GeometryType_Polygon, "crit").get());
        // Around r0 and r1 with its own codes: length above 100 (none there);
        // around r2 and r3 five parts, so the given codes (name only) apply.
        ASSERT_GE(add(range.get(), "1,0,0,100,0,0", 0, square(-2, -1, 14)), 0);
        ASSERT_GE(add(range.get(), "1,,0,100,0,0", 0, square(18, -1, 14)), 0);
        // Around r1 and r2 with length above 120: only r2.
        ASSERT_GE(add(range.get(), "1,0,0,120,0,0", 0, square(8, -1, 14)), 0);
    }
    const std::string out = path("picked.shp");
    // The first polygon spans x from -2 to 12 and meets r0 and r1, whose 50 and 100 are not above
    // 100. The third spans 8 to 22 and meets r1 and r2, of which only 150 is above 120. Road r3 at
    // x = 30 is met by the second polygon alone, so its presence shows that the given criteria
    // were used there.
    EXPECT_TRUE(LayerExtract::extractFromLengthAreaName(path("roads.shp").c_str(), out.c_str(),
        path("range.shp").c_str(), StoreCore::SpatialOperations_Intersects, "crit", codes({0, 0, 0}),
        texts({"LEN", "LEN", "name"}), texts({"0", "0", "0"}), codes({1, 1, 2})));
    std::vector<std::string> names = readLayer(out).names;
    // The order of writing is not checked. The quote sorts before the digit 3, so r'2 comes first.
    std::sort(names.begin(), names.end());
    // r2 meets the second and the third range polygon and is written once.
    EXPECT_EQ((std::vector<std::string>{"r'2", "r3"}), names);
}

TEST_F(LayerExtractTest, PathForms)
{
    {
        StorePtr store = namedLayer("roads", Geometries::GeometryType_LineString);
        roads(store.get());
        StorePtr districts = namedLayer("districts", Geometries::GeometryType_Polygon);
        // Each district is 2 wide and centred on x = 10 * i, so d0 to d3 each meet one road and
        // d4, around x = 40, meets none.
        for (int i = 0; i < 5; ++i)
            add(districts.get(), "d" + std::to_string(i), 0, square(10.0 * i - 1, -1, 2));
    }
    // Both kinds of slash separate folders and the extension is dropped; a null path gives an
    // empty name instead of failing.
    EXPECT_EQ("roads_c", layerNameOfPath("out/roads_c.shp"));
    EXPECT_EQ("roads_c", layerNameOfPath("out\\roads_c.shp"));
    EXPECT_EQ("", layerNameOfPath(nullptr));

    const std::string roadsPath = path("roads.shp");
    // Taken before the refused calls and compared after each of them, so a call that fails may
    // leave no output or partial file behind.
    const std::vector<std::string> before = folderFiles();
    struct RefusedCase {
        const char* label;
        std::string input, output;
    };
    // In the last case roads.shp is a file, so nothing can be created beneath it.
    const RefusedCase refused[] = {
        {"empty input path", "", path("copy.shp")},
        {"empty output path", roadsPath, ""},
        {"missing input", path("missing.shp"), path("copy.shp")},
        {"output beneath a file", roadsPath, path("roads.shp/copy.shp")},
    };
    for (const RefusedCase& c : refused) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(LayerExtract::moveData(c.input.c_str(), c.output.c_str()));
        EXPECT_EQ(before, folderFiles());
    }
    // This refusal too must leave the folder unchanged, with no cut.shp.
    EXPECT_FALSE(LayerExtract::intersectDataStore(roadsPath.c_str(), path("districts.shp").c_str(),
        path("cut.shp").c_str(), 3));
    EXPECT_EQ(before, folderFiles());

    EXPECT_TRUE(LayerExtract::moveData(roadsPath.c_str(), path("copy.shp").c_str()));
    EXPECT_EQ(4u, readLayer(path("copy.shp")).names.size());

    std::filesystem::create_directory(path("all"));
    std::filesystem::create_directory(path("two"));
    // One target folder is given without a trailing slash and the other with one; both must lead
    // to files directly inside the folder.
    EXPECT_TRUE(LayerExtract::districtClip(roadsPath.c_str(), path("districts.shp").c_str(), path("all").c_str(),
        false));
    EXPECT_TRUE(LayerExtract::districtClip(roadsPath.c_str(), path("districts.shp").c_str(),
        (path("two") + "/").c_str(), true));
    // With false as the last argument, files 0 to 5 are expected; with true only 0 and 1, and the
    // later ones must not exist.
    for (int i = 0; i <= 5; ++i) {
        const std::string name = "roads_clip" + std::to_string(i) + ".shp";
        EXPECT_TRUE(readLayer(path("all/" + name)).opened) << name;
        EXPECT_EQ(i < 2, std::filesystem::exists(path("two/" + name))) << name;
    }
    // District i holds road i.
    EXPECT_EQ((std::vector<std::string>{"r1"}), readLayer(path("all/roads_clip1.shp")).names);

    // A clip whose outputs cannot all be made writes none.
    const std::vector<std::string> beforeClip = folderFiles();
    // The target folder is a file here, so no output can be made and the listing must stay the
    // same.
    EXPECT_FALSE(LayerExtract::districtClip(roadsPath.c_str(), path("districts.shp").c_str(),
        path("roads.shp").c_str(), false));
    EXPECT_EQ(beforeClip, folderFiles());
}

TEST_F(LayerExtractTest, QueriesOverGeometryLists)
{
    StorePtr store = namedLayer("roads", Geometries::GeometryType_LineString);
    const std::vector<int> f = roads(store.get());
    using PolygonPtr = std::unique_ptr<Geometries::Polygon, void (*)(const Geometries::Geometry*)>;
    // The list below holds plain pointers, so the polygons stay owned here. They need the
    // factory's own destroy function and must live until the last query has run.
    PolygonPtr west(square(-1, -1, 3), Geometries::GeometryFactory::destoryGeometry);
    PolygonPtr third(square(19, -1, 3), Geometries::GeometryFactory::destoryGeometry);
    Geometries::GeoVectorT<Geometries::Geometry*> geometries;
    geometries.push_back(third.get());
    // A null entry must be passed over, without ending the list or failing the query.
    geometries.push_back(nullptr);
    geometries.push_back(west.get());
    const auto op = StoreCore::SpatialOperations_Intersects;
    // West spans x from -1 to 2 and meets r0; third spans 19 to 22 and meets r2. A feature needs
    // to meet just one geometry of the list.
    EXPECT_EQ((std::vector<int>{f[0], f[2]}), sorted(LayerExtract::spatialFilterQuery(store.get(), geometries, op)));
    // The text leaves 150 and 200, the polygons leave r0 and r2, and only r2 passes both.
    EXPECT_EQ((std::vector<int>{f[2]}), sorted(LayerExtract::filterQuery(store.get(), "\"LEN\" > 100", geometries, op)));
    EXPECT_EQ((std::vector<int>{f[2]}), sorted(LayerExtract::filterQuery2(store.get(), "\"LEN\" > 100", geometries, op)));
    // A list with no geometries selects nothing; it does not stand for the whole layer.
    EXPECT_TRUE(LayerExtract::filterQuery(store.get(), "", Geometries::GeoVectorT<Geometries::Geometry*>(), op).empty());
    // Spans x from 9 to 21, which takes in the roads at 10 and 20.
    const Geometries::Envelope middle(9, -1, 21, 6);
    EXPECT_EQ((std::vector<int>{f[1], f[2]}), sorted(LayerExtract::filterQuery(store.get(), middle, "", op)));
    EXPECT_EQ((std::vector<int>{f[1]}), sorted(LayerExtract::filterQuery(store.get(), middle, "\"name\" = 'r1'", op)));
}

TEST_F(LayerExtractTest, LayersByFieldValue)
{
    using Split = std::function<bool(StoreCore::DataStore* store, const std::string& file)>;
    // The shapefiles of the folder with their feature counts.
    auto written = [&]() {
        // The input layer is skipped, so the map holds just what a split wrote. Comparing it whole
        // catches a surplus layer as well as a missing one or a wrong count.
        std::map<std::string, std::size_t> layers;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            if (entry.path().extension() == ".shp" && entry.path().filename() != "land.shp")
                layers[entry.path().filename().string()] = readLayer(entry.path().string()).names.size();
        return layers;
    };
    // The cases capture these lists by reference, so they must be declared outside the table and
    // outlive the loop.
    LayerExtract::TextList byName = texts({"name"});
    LayerExtract::TextList byNameAndLength = texts({"name", "LEN"});
    LayerExtract::TextList wanted = texts({"wood", "stone"});
    LayerExtract::TextList noValues;
    LayerExtract::TextList missing = texts({"name", "CLASS"});
    struct SplitCase {
        const char* label;
        const char* extraName; // one more feature, with a geometry
        // Receives the open store and the path of the same layer; each case uses one of the two.
        Split split;
        bool result;
        std::map<std::string, std::size_t> layers;
    };
    // The first flag puts the layer name in front and the second drops features without geometry,
    // so wood counts 2 with it and 3 without. Characters that do not suit a file name become
    // underscores one by one: "a/b" gives a_b, and "../up" gives ___up, or land____up with the
    // prefix. With two fields the values are joined, as in land_wood_1.
    const std::vector<SplitCase> cases = {
        {"layer name kept, features without geometry dropped", nullptr,
            [](StoreCore::DataStore* s, const std::string&) { return LayerExtract::layeredLayer(s, "name", true, true); },
            true, {{"land_a_b.shp", 1}, {"land____up.shp", 1}, {"land_water.shp", 1}, {"land_wood.shp", 2}}},
        {"value names only, every feature", nullptr,
            [](StoreCore::DataStore* s, const std::string&) {
                return LayerExtract::layeredLayer(s, "name", false, false);
            },
            true, {{"a_b.shp", 1}, {"___up.shp", 1}, {"water.shp", 1}, {"wood.shp", 3}}},
        {"listed values only", nullptr,
            [&](StoreCore::DataStore* s, const std::string&) {
                return LayerExtract::layeredLayer(s, "name", wanted, true, true);
            },
            true, {{"land_wood.shp", 2}}},
        {"a value whose only feature has no geometry makes no layer", "bare",
            [&](StoreCore::DataStore* s, const std::string&) {
                return LayerExtract::layeredLayer(s, byNameAndLength, true, true);
            },
            true,
            {{"land_a_b_1.shp", 1}, {"land____up_1.shp", 1}, {"land_bare_1.shp", 1}, {"land_water_1.shp", 1},
                {"land_wood_1.shp", 2}}},
        {"two values giving one name write nothing", "a_b",
            [](StoreCore::DataStore* s, const std::string&) { return LayerExtract::layeredLayer(s, "name", true, true); },
            false, {}},
        {"a missing field writes nothing", nullptr,
            [&](StoreCore::DataStore* s, const std::string&) {
                return LayerExtract::layeredLayer(s, missing, true, true);
            },
            false, {}},
        {"by path, the field alone", nullptr,
            [](StoreCore::DataStore*, const std::string& file) {
                return LayerExtract::layeredLayer(file.c_str(), "name", false, true);
            },
            true, {{"a_b.shp", 1}, {"___up.shp", 1}, {"water.shp", 1}, {"wood.shp", 2}}},
        {"by path, an empty value list is every value", nullptr,
            [&](StoreCore::DataStore*, const std::string& file) {
                return LayerExtract::layeredLayer(file.c_str(), "name", noValues, false, true);
            },
            true, {{"a_b.shp", 1}, {"___up.shp", 1}, {"water.shp", 1}, {"wood.shp", 2}}},
        {"by path, a field list", nullptr,
            [&](StoreCore::DataStore*, const std::string& file) {
                return LayerExtract::layeredLayer(file.c_str(), byName, false, true);
            },
            true, {{"a_b.shp", 1}, {"___up.shp", 1}, {"water.shp", 1}, {"wood.shp", 2}}},
        {"by path, an empty field list is refused", nullptr,
            [&](StoreCore::DataStore*, const std::string& file) {
                return LayerExtract::layeredLayer(file.c_str(), noValues, false, true);
            },
            false, {}},
        {"by path, no field name is refused", nullptr,
            [](StoreCore::DataStore*, const std::string& file) {
                return LayerExtract::layeredLayer(file.c_str(), nullptr, false, true);
            },
            false, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an empty folder, or the layers of the previous case would be
        // counted too.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            std::filesystem::remove_all(entry.path());
        {
            // The inner block closes the freshly written layer before it is opened again for
            // reading.
            StorePtr land = namedLayer("land", Geometries::GeometryType_Polygon);
            add(land.get(), "wood", 1, square(0, 0, 1));
            add(land.get(), "wood", 1, square(2, 0, 1));
            add(land.get(), "wood", 2, nullptr);
            add(land.get(), "water", 1, square(4, 0, 1));
            add(land.get(), "a/b", 1, square(6, 0, 1));
            add(land.get(), "../up", 1, square(8, 0, 1));
            add(land.get(), "", 1, square(10, 0, 1));
            if (c.extraName != nullptr) {
                add(land.get(), c.extraName, 1, square(12, 0, 1));
                // The second feature has its own LEN and no geometry, so a split by name and LEN
                // must make land_bare_1 but no land_bare_3. With "a_b" as the extra name, the
                // value meets "a/b" in one file name and the whole split is refused.
                add(land.get(), c.extraName, 3, nullptr);
            }
        }
        StorePtr land = reopen("land.shp", false);
        EXPECT_EQ(c.result, c.split(land.get(), path("land.shp"))) << StoreCore::LastError::text();
        // Closed before the next pass deletes the files of this layer.
        land.reset();
        EXPECT_EQ(c.layers, written());
        // Nothing beside the layers: no staged leftovers, nothing above the
        // folder.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find("velstage")) << entry.path();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_folder).parent_path() / "up.shp"));
        // The loop variable is a reference into the vector, so comparing addresses picks out the
        // first case, and the ogrinfo check runs just once.
        if (&c == &cases.front())
            shapefilesOpenInOgrinfo(m_folder);
    }
    // A second split replaces the layers of the first whole.
    ASSERT_TRUE(LayerExtract::layeredLayer(path("land.shp").c_str(), "name", true, false));
    // The first split wrote all three wood features and the second drops the one without geometry.
    // A count of 2 shows that the file was replaced, neither added to nor left as it was.
    ASSERT_TRUE(LayerExtract::layeredLayer(path("land.shp").c_str(), "name", true, true));
    EXPECT_EQ(2u, readLayer(path("land_wood.shp")).names.size());
}
