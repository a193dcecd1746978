// Settings readers of the mission handlers and the spatial id filters.

#include "MissionTestSupport.h"

#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionSettings.h>

#include <memory>

namespace MissionTest {
namespace {

using namespace Vel::TaskRunner;

// Holds the text together with the document parsed from it. rapidxml nodes point into the text, so
// pointers from root() are valid only while this object lives.
struct Parsed {
    std::vector<char> text;
    rapidxml::xml_document<char> document;

    explicit Parsed(const std::string& xml) : text(xml.begin(), xml.end())
    {
        // The parser stops at a zero byte, which the copied characters do not include.
        text.push_back('\0');
        document.parse<0>(text.data());
    }
    const MissionElement* root() const { return document.first_node(); }
};

// A reader returns the caller's default in the same way for an empty, an unreadable and a missing
// child, so handlers need not tell these apart.
TEST(MissionSettings, ChildSettingsFallBackWhenMissingEmptyOrUnreadable)
{
    Parsed p("<P><N>2.5mm</N><E></E><Bad>abc</Bad><I> 12x</I><T>true</T><F>false</F><W>yes</W>"
             "<L>a, b,,c</L></P>");
    const MissionElement* e = p.root();
    EXPECT_EQ(readChildNumber(e, "N", -1), 2.5);
    // The defaults -1, 7 and true differ from what a failed conversion would usually leave (0 or
    // false), so a default that was not used shows up.
    for (const char* name : {"E", "Bad", "Missing"}) {
        EXPECT_EQ(readChildNumber(e, name, -1), -1) << name;
        EXPECT_EQ(readChildInt(e, name, 7), 7) << name;
        EXPECT_TRUE(readChildFlagWord(e, name, true)) << name;
    }
    EXPECT_EQ(readChildInt(e, "I", 0), 12);
    EXPECT_TRUE(readChildFlagWord(e, "T", false));
    EXPECT_FALSE(readChildFlagWord(e, "F", true));
    // "yes" is neither "true" nor "false". Asking with both defaults proves that the default comes
    // back, and not a fixed answer.
    EXPECT_TRUE(readChildFlagWord(e, "W", true));
    EXPECT_FALSE(readChildFlagWord(e, "W", false));
    // Empty entries are dropped but blanks are kept: "a, b,,c" gives "a", " b", "c".
    EXPECT_EQ(readChildList(e, "L"), (std::vector<std::string>{"a", " b", "c"}));
    EXPECT_TRUE(readChildList(e, "E").empty());
    std::string text = "kept";
    // On failure the output argument stays as it was, so a caller can set its default beforehand.
    EXPECT_FALSE(readChildText(e, "E", text));
    EXPECT_EQ(text, "kept");
}

TEST(MissionSettings, MapUnitsNeedAScaleAboveZero)
{
    struct Case {
        double scale;
        double length;
        double area;
    };
    // Without a scale above zero, values pass through unchanged. At 10000 a length grows by 10000
    // / 1000 = 10, so 5 becomes 50, and an area by 10 * 10 = 100, so 5 becomes 500.
    for (const Case& c : std::vector<Case>{{0, 5, 5}, {-1, 5, 5}, {kMissingNumber, 5, 5}, {10000, 50, 500}}) {
        EXPECT_DOUBLE_EQ(mapLengthToGround(5, c.scale), c.length) << c.scale;
        EXPECT_DOUBLE_EQ(mapAreaToGround(5, c.scale), c.area) << c.scale;
    }
    EXPECT_DOUBLE_EQ(degreesToRadians(180), 3.14159265358979323846);
}

TEST(MissionSettings, FlatLayoutStartsAtTheFirstLayerElement)
{
    Parsed p("<ParaIn><Scale>1</Scale><DataSource/><X/><FilePath>a</FilePath><LineFilePath>b</LineFilePath>"
             "<DataSource>c</DataSource></ParaIn>");
    std::vector<std::string> names;
    for (const MissionElement* element : flatLayerElements(p.root()))
        names.push_back(elementName(element) + ":" + elementText(element));
    // The first FilePath wins over an earlier DataSource; other names are
    // settings, not layers.
    EXPECT_EQ(names, (std::vector<std::string>{"FilePath:a", "DataSource:c"}));
    // childElements() takes all six children, settings included; the flat layout above is a
    // selection from the same list.
    EXPECT_EQ(childElements(p.root()).size(), 6u);
    EXPECT_TRUE(flatLayerElements(nullptr).empty());
}

class GeometryFilterTest : public MissionFixture {};

// The query square reaches from -1 to 11 on both axes. It covers square 1 whole, overlaps square 2
// from x = 8 to 11 over its height of 10, an area of 30, and misses square 3. The expected ids
// below follow from these figures.
TEST_F(GeometryFilterTest, KindsChooseTheRelation)
{
    // Squares of side 10 at x = 0, 8, 30 (ids 1, 2, 3).
    makeLayer("data.sqlite", "squares", {{0, 0, "a", "", 10}, {8, 0, "b", "", 10}, {30, 0, "c", "", 10}});
    DataStore* store = openStore(path("data.sqlite") + ";squares");
    ASSERT_NE(store, nullptr);
    std::unique_ptr<Geometries::Geometry, void (*)(Geometries::Geometry*)> query(
        makeGeometry({-1, -1, "", "", 12}), [](Geometries::Geometry* g) { Geometries::GeometryFactory::destoryGeometry(g); });
    auto ids = [](const StoreCore::StoreCoreVectorT<int>& list) { return std::vector<int>(list.begin(), list.end()); };
    // Kind 0: the features that contain the geometry.
    std::unique_ptr<Geometries::Geometry, void (*)(Geometries::Geometry*)> inner(
        makeGeometry({1, 1, "", "", 2}), [](Geometries::Geometry* g) { Geometries::GeometryFactory::destoryGeometry(g); });
    EXPECT_EQ(ids(filterIdsByGeometry(store, inner.get(), 0, 0, 0)), std::vector<int>{1});
    // No square can contain a query that is larger than itself, so kind 0 finds nothing.
    EXPECT_TRUE(ids(filterIdsByGeometry(store, query.get(), 0, 0, 0)).empty());
    // Kind 1 takes features that meet the query, kind 2 only those lying wholly inside it.
    EXPECT_EQ(ids(filterIdsByGeometry(store, query.get(), 1, 0, 0)), (std::vector<int>{1, 2}));
    EXPECT_EQ(ids(filterIdsByGeometry(store, query.get(), 2, 0, 0)), std::vector<int>{1});
    // Square 2 shares 30 of its 100.
    EXPECT_EQ(ids(filterIdsByGeometry(store, query.get(), 3, 0.2, 0)), (std::vector<int>{1, 2}));
    // The share of square 2 is 30 / 100 = 0.3. It passes the limit 0.2 under kind 3, but kind 4
    // leaves out a share equal to its limit.
    EXPECT_EQ(ids(filterIdsByGeometry(store, query.get(), 4, 0.3, 0)), std::vector<int>{1});
    // The second variant compares the shared area itself instead of the share: 30 passes 29, and
    // is left out by kind 4 at 30.
    EXPECT_EQ(ids(filterIdsByGeometry2(store, query.get(), 3, 29, 0)), (std::vector<int>{1, 2}));
    EXPECT_EQ(ids(filterIdsByGeometry2(store, query.get(), 4, 30, 0)), std::vector<int>{1});
    // An unknown kind selects nothing.
    EXPECT_TRUE(ids(filterIdsByGeometry(store, query.get(), 7, 0, 0)).empty());

    // Several geometries: the parts of the first one's kind, joined.
    Geometries::GeoVectorT<Geometries::Geometry*> several;
    // The list holds plain pointers, so the test destroys the geometries itself after the last
    // call that uses them.
    several.push_back(makeGeometry({29, 1, "", "", 2}));
    several.push_back(makeGeometry({-1, -1, "", "", 5}));
    several.push_back(makeGeometry({50, 50, ""})); // a point: not of the first kind
    EXPECT_EQ(ids(filterIdsByGeometries(store, several, 1, 0, 0)), (std::vector<int>{1, 3}));
    // The first small square shares 1 * 2 = 2 with square 3, the second 4 * 4 = 16 with square 1.
    // Only 16 reaches the limit of 3.
    EXPECT_EQ(ids(filterIdsByGeometries2(store, several, 3, 3, 0)), std::vector<int>{1});
    for (Geometries::Geometry* g : several)
        Geometries::GeometryFactory::destoryGeometry(g);
    EXPECT_TRUE(ids(filterIdsByGeometries(store, Geometries::GeoVectorT<Geometries::Geometry*>(), 1, 0, 0)).empty());
    // Released last, since the filter calls above read from this store.
    TaskRunner::releaseDataStore(store);
}

} // namespace
} // namespace MissionTest
