/*
 * Checks how RegionAttributeMatch recodes a code field by a map file of key and value lines while
 * copying features from origin layers to result layers. The first test runs one origin and one
 * result through the matching modes and through different map texts. The second runs three origins
 * against two results to fix which result each origin is written to. Layers, names, mode and map
 * path are all set before process is called.
 */
#include "AttributeTestSupport.h"

#include <CartoOps/attribute/RegionAttributeMatch.h>

namespace AttributeTests {
namespace {

using Vel::CartoKernel::RegionAttributeMatch;

class RegionAttributeMatchTest : public AttributeTest {};

TEST_F(RegionAttributeMatchTest, CodesRecodedByTheMap)
{
    struct Case {
        const char* name;
        const char* map;  // null: no map file
        // 0 matches the whole code, 1 its beginning, 4 its end, and 2 replaces each occurrence of
        // the key.
        std::uint8_t mode;
        const char* target;
        std::vector<const char*> codes;
        std::vector<std::string> codesAfter;
        std::vector<std::string> targetAfter;  // empty: not looked at
    };
    // Exact mode writes the mapped value to the target field and leaves CODE alone; the other
    // modes rewrite CODE itself and take no target. In the byte order case key 1 sorts before 12,
    // so 1203 becomes 9203 and not 503, and the later line "1 8" is ignored.
    const std::vector<Case> cases{
        {"exact: 110 gets 120 in the new target field, 1101 nothing", "110 120\n", 0, "TARGET", {"110", "1101"},
            {"110", "1101"}, {"120", kNoValue}},
        {"exact into a text field, the map written with CR LF", "110 120\r\n111 130\r\n", 0, "NAME", {"110", "111"},
            {"110", "111"}, {"120", "130"}},
        {"leading key: 1103 becomes 2103, 3110 stays", "11 21\n", 1, "", {"1103", "3110"}, {"2103", "3110"}, {}},
        {"leading key, CR LF: the value carries no CR", "11 21\r\n", 1, "", {"1103"}, {"2103"}, {}},
        {"trailing key: 1103 becomes 1109", "03 09\n", 4, "", {"1103", "3110"}, {"1109", "3110"}, {}},
        {"every occurrence: 1101 becomes 7707", "1 7\n", 2, "", {"1101", "2020"}, {"7707", "2020"}, {}},
        {"the first key in byte order that applies wins, a repeated key keeps its first value",
            "12 5\n1 9\n1 8\n", 1, "", {"1203"}, {"9203"}, {}},
        {"no map file: every feature copied unchanged", nullptr, 0, "TARGET", {"110", "1101"}, {"110", "1101"}, {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        std::vector<AttributeRow> rows;
        for (const char* code : c.codes)
            rows.push_back({boxWkt(0, 0, 1, 1), {code, "old"}});
        // TARGET is absent here, so cases naming it need process to add the field, while NAME
        // exists and has its old text replaced.
        const std::vector<AttributeField> fields{{"CODE", DataType_Int32}, {"NAME", DataType_String}};
        DataStore* origin = fieldLayer(("origin" + suffix).c_str(), Geometries::GeometryType_Polygon, fields, rows);
        DataStore* result = fieldLayer(("result" + suffix).c_str(), Geometries::GeometryType_Polygon, fields, {});
        RegionAttributeMatch match;
        match.addOriginDataStore(origin);
        match.addResultDataStore(result);
        match.setCodeName("CODE");
        match.setFieldName(c.target);
        match.setModeStyle(c.mode);
        // missing.txt is not written by this test, which gives the case without a map file.
        match.setFilePath(c.map != nullptr ? writtenFile("map" + suffix + ".txt", c.map).c_str()
                                           : (m_folder + "/missing.txt").c_str());
        ASSERT_TRUE(match.process()) << LastError::text();
        // Read from the layer process reports, since a new target field is not part of the result
        // layer created above.
        DataStore* written = match.getResultDataStores()[0];
        EXPECT_EQ(textsOf(written, "CODE"), c.codesAfter);
        if (!c.targetAfter.empty()) {
            EXPECT_EQ(textsOf(written, c.target), c.targetAfter);
        }
    }
}

TEST_F(RegionAttributeMatchTest, OriginsWriteIntoTheirResults)
{
    const std::vector<AttributeField> fields{{"CODE", DataType_Int32}};
    DataStore* first = fieldLayer("first", Geometries::GeometryType_Polygon, fields, {{boxWkt(0, 0, 1, 1), {"1"}}});
    DataStore* second = fieldLayer("second", Geometries::GeometryType_Polygon, fields, {{boxWkt(0, 0, 1, 1), {"2"}}});
    DataStore* third = fieldLayer("third", Geometries::GeometryType_Polygon, fields, {{boxWkt(0, 0, 1, 1), {"3"}}});
    DataStore* resultA = fieldLayer("resultA", Geometries::GeometryType_Polygon, fields, {});
    DataStore* resultB = fieldLayer("resultB", Geometries::GeometryType_Polygon, fields, {});
    RegionAttributeMatch match;
    // The order of adding matters: origins and results are paired by position.
    for (DataStore* origin : {first, second, third})
        match.addOriginDataStore(origin);
    match.addResultDataStore(resultA);
    match.addResultDataStore(resultB);
    match.setCodeName("CODE");
    match.setModeStyle(RegionAttributeMatch::ModeStyle_Everywhere);
    match.setFilePath(writtenFile("map.txt", "3 4\n").c_str());
    ASSERT_TRUE(match.process()) << LastError::text();
    // The third origin is past the results: it goes into the last one.
    EXPECT_EQ(textsOf(resultA, "CODE"), (std::vector<std::string>{"1"}));
    // Origins two and three both land here in turn. The map 3 to 4 changes the third origin's code
    // and leaves 2 as it was.
    EXPECT_EQ(textsOf(resultB, "CODE"), (std::vector<std::string>{"2", "4"}));

    RegionAttributeMatch empty;
    // An origin without any result layer makes process fail.
    empty.addOriginDataStore(first);
    EXPECT_FALSE(empty.process());
}

} // namespace
} // namespace AttributeTests
