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
        const std::string sql = "SELECT name AS v FROM (SELECT DISTINCT name FROM roads UNION ALL SELECT DISTINCT "
                                "name FROM buildings UNION ALL SELECT DISTINCT name FROM landuse) WHERE name IS NOT "
                                "NULL AND name <> '' GROUP BY name HAVING COUNT(*) >= 2";
        const std::string text
            = commandOutput("ogrinfo -ro -q -dialect SQLite -sql \"" + sql + "\" '" + geoPackagePath() + "' 2>/dev/null");
        std::set<std::string> names;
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
            if (layers.size() >= 2)
                shared.insert(value);
            DataAttributeCheckInter::freeString(value);
        }
        EXPECT_EQ(shared, expected);
    }
}

} // namespace
} // namespace AttributeCheckInterRealDataTests
