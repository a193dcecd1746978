// The cross-layer value check of the names of Liechtenstein's roads,
// buildings and land use through the shapefile and the database provider,
// against the names the SQLite dialect finds in two or more of the layers.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/rules/DataAttributeCheckInter.h>

#include <set>

namespace AttributeCheckInterRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataAttributeCheckInter;

class AttributeCheckInterRealDataTest : public OperatorRunTest {
protected:
    AttributeCheckInterRealDataTest() : OperatorRunTest("attributeinter-real") {}

    // The names held by two or more of the GeoPackage's three layers.
    std::set<std::string> sharedNames() const
    {
        // DISTINCT reduces each layer to one row per name and UNION ALL keeps those rows apart, so
        // COUNT(*) is the number of layers that hold the name. A name on five roads and one
        // building gives 2 and is kept; one on five roads alone gives 1 and is not.
        const std::string sql = "SELECT name AS v FROM (SELECT DISTINCT name FROM roads UNION ALL SELECT DISTINCT "
                                "name FROM buildings UNION ALL SELECT DISTINCT name FROM landuse) WHERE name IS NOT "
                                "NULL AND name <> '' GROUP BY name HAVING COUNT(*) >= 2";
        const std::string text
            = commandOutput("ogrinfo -ro -q -dialect SQLite -sql \"" + sql + "\" '" + geoPackagePath() + "' 2>/dev/null");
        std::set<std::string> names;
        // ogrinfo prints the column v in this form, one per line, so the value runs from the end
        // of the marker to the line break.
        const std::string marker = " v (String) = ";
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
            const size_t start = at + marker.size();
            names.insert(text.substr(start, text.find('\n', start) - start));
        }
        return names;
    }
};

TEST_F(AttributeCheckInterRealDataTest, NamesSharedByLayersAreThoseTheSqliteDialectFinds)
{
    for (const char* layer : {"roads", "buildings", "landuse"})
        ASSERT_TRUE(makeLayer(layer, layer));
    const std::set<std::string> expected = sharedNames();
    // A failed ogrinfo call gives no names, as its messages are discarded. The fixed count stops
    // the test there instead of comparing two empty sets.
    ASSERT_EQ(expected.size(), 8u);
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataAttributeCheckInter check;
        for (const char* layer : {"roads", "buildings", "landuse"}) {
            DataStore* store = open(provider, layer, false);
            ASSERT_NE(store, nullptr);
            check.AddDataStore(store, "name");
        }
        check.SartCheck();
        std::set<std::string> shared;
        char* value = nullptr;
        DataAttributeCheckInter::IndexList layers;
        while (check.CheckNext(value, layers)) {
            // CheckNext also gives values held by a single layer, so those are filtered out here.
            // The set takes its own copy before the value is freed.
            if (layers.size() >= 2)
                shared.insert(value);
            DataAttributeCheckInter::freeString(value);
        }
        EXPECT_EQ(shared, expected);
    }
}

TEST_F(AttributeCheckInterRealDataTest, SharedNamesAreRewrittenWithTheFlagsOfTheirLayers)
{
    for (const char* layer : {"roads", "buildings", "landuse"})
        ASSERT_TRUE(makeLayer(layer, layer));
    // The names are read before any rewriting, because afterwards the shared names in the layers
    // carry flags and would no longer match.
    const std::set<std::string> shared = sharedNames();
    std::string list;
    for (const std::string& name : shared) {
        std::string quoted;
        // Doubles each quote inside a name for the SQL list: O'Neil becomes 'O''Neil'.
        for (char c : name)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        list += (list.empty() ? "'" : ",'") + quoted + "'";
    }
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        // Each provider has layers of its own: the shapefile run leaves the
        // GeoPackage untouched.
        const long sharedRoads = ogrListing(provider, "roads", "name IN (" + list + ")").count;
        // Counted before the rewriting. Each of these roads should later end in 002, and with none
        // the comparison below would prove nothing.
        ASSERT_GT(sharedRoads, 0);
        DataStore* roads = stageCopy(provider, "roads");
        ASSERT_NE(roads, nullptr);
        DataAttributeCheckInter check;
        // The order of these calls sets the indexes: roads are layer 0, buildings 1 and land use
        // 2. The expected flags below depend on it.
        check.AddDataStore(roads, "name");
        check.AddDataStore(open(provider, "buildings", true), "name");
        check.AddDataStore(open(provider, "landuse", true), "name");
        check.SartCheck();
        char* value = nullptr;
        DataAttributeCheckInter::IndexList layers;
        DataAttributeCheckInter::FlagList flags;
        int rewritten = 0;
        while (check.CheckAndDoNext(value, layers, flags, false)) {
            std::vector<std::string> expected;
            // The last argument is false, so a value of one layer is left as it is and must bring
            // no flags.
            if (layers.size() >= 2) {
                ++rewritten;
                int polygons = 0;
                // Roads get 002. The first polygon layer holding the value gets 003 and the second
                // 0031, counted among the holders and not by index: layers {1, 2} give 003 and
                // 0031, while {0, 2} give 002 and 003.
                for (int layer : layers)
                    expected.push_back(layer == 0 ? "002" : polygons++ == 0 ? "003" : "0031");
            }
            std::vector<std::string> given;
            for (char*& flag : flags) {
                given.push_back(flag);
                DataAttributeCheckInter::freeString(flag);
            }
            EXPECT_EQ(given, expected) << value;
            DataAttributeCheckInter::freeString(value);
        }
        // Each shared name must come out exactly once; a second visit would add a second flag.
        EXPECT_EQ(rewritten, static_cast<int>(shared.size()));
        EXPECT_FALSE(LastError::has()) << LastError::text();
        ASSERT_TRUE(commitStaged());
        const OgrListing flagged = ogrListing(provider, "roads", "name LIKE '%002'");
        EXPECT_EQ(flagged.count, sharedRoads);
        // Rewriting the names must leave each road and its geometry in place.
        EXPECT_EQ(ogrListing(provider, "roads").valid, 2751);
    }
}

} // namespace
} // namespace AttributeCheckInterRealDataTests
