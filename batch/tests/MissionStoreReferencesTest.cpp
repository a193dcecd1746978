/*
 * Checks how the paths written in mission elements become store references. A path is combined
 * with a base, which may be a folder, a database file or empty, and with an index that numbers the
 * target. Under a folder the result is a file; under a database the file name turns into a layer
 * of it. Inputs, outputs, node paths and indexed paths follow slightly different rules, and each
 * test pins one group down. The tests work on strings alone and create no files.
 */
#include <TaskRunner/MissionStoreReferences.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vel::TaskRunner;

namespace {

// Parses one element; the buffer lives as long as the holder.
struct ReferenceElement {
    // Copies the text before parsing, because rapidxml writes into its input and keeps pointers to
    // it.
    explicit ReferenceElement(const std::string& xml)
        : buffer(xml.begin(), xml.end())
    {
        buffer.push_back('\0');
        document.parse<0>(buffer.data());
    }
    const MissionElement* get() const { return document.first_node(); }
    std::vector<char> buffer;
    rapidxml::xml_document<char> document;
};

TEST(MissionStoreReferences, InputPaths)
{
    struct Case {
        const char* xml;
        const char* base;
        // -1 adds no number; other values go behind the name and before the extension, as in
        // roads3.shp.
        int index;
        const char* path; // null: opens nothing
        bool editable;
    };
    // A relative name gets the base and, under a folder, ".shp" if it has none. Backslashes stay
    // as written. "D:\" marks an absolute path, while "abc:def" is an ordinary name. An absolute
    // input ignores base and index alike: index 3 still gives /x/roads.shp. Only lower-case "true"
    // makes a file editable, but a layer of a database base is editable without asking.
    const Case cases[] = {
        {"<FilePath>roads</FilePath>", "/m", -1, "/m/roads.shp", false},
        {"<FilePath>roads.shp</FilePath>", "/m", -1, "/m/roads.shp", false},
        {"<FilePath editable=\"true\">sub\\roads.shp</FilePath>", "/m", -1, "/m/sub\\roads.shp", true},
        {"<FilePath editable=\"True\">roads.shp</FilePath>", "/m", -1, "/m/roads.shp", false},
        {"<FilePath>roads.shp</FilePath>", "/m/work.SQLite", -1, "/m/work.SQLite;roads", true},
        {"<FilePath>D:\\x\\roads.shp</FilePath>", "/m", -1, "D:\\x\\roads.shp", false},
        {"<FilePath>/x/roads.shp</FilePath>", "/m/work.sqlite", 3, "/x/roads.shp", false},
        {"<FilePath>abc:def</FilePath>", "/m", -1, "/m/abc:def.shp", false},
        {"<FilePath>roads</FilePath>", "", -1, "roads", false},
        {"<FilePath>roads.shp</FilePath>", "/m", 3, "/m/roads3.shp", false},
        {"<FilePath>roads</FilePath>", "/m", 3, "/m/roads3.shp", false},
        {"<FilePath>roads.shp</FilePath>", "/m/w.sqlite", 3, "/m/w.sqlite;roads3", true},
        // Only the file part makes a database: a folder named like one is a
        // folder.
        {"<FilePath>roads.shp</FilePath>", "/m/data.sqlite.d", -1, "/m/data.sqlite.d/roads.shp", false},
        {"<FilePath>roads.shp</FilePath>", "/m/w.sqlite.bak", -1, "/m/w.sqlite.bak/roads.shp", false},
        {"<FilePath>roads.shp</FilePath>", "/m/w.gpkg", -1, "/m/w.gpkg;roads", true},
        {"<LineFilePath>lines</LineFilePath>", "/m", -1, "/m/lines.shp", false},
        {"<FilePath></FilePath>", "/m", -1, nullptr, false},
        {"<Parameter>roads</Parameter>", "/m", -1, nullptr, false},
    };
    for (const Case& c : cases) {
        ReferenceElement element(c.xml);
        InputStoreReference reference;
        bool opens = resolveInputStoreReference(element.get(), c.base, c.index, reference);
        EXPECT_EQ(opens, c.path != nullptr) << c.xml;
        // When nothing opens, the reference holds no result to rely on, so its fields are not
        // compared.
        if (c.path != nullptr) {
            EXPECT_EQ(reference.path, c.path) << c.xml;
            EXPECT_EQ(reference.editable, c.editable) << c.xml;
            // Sharing needs both an editable store and a database as base; an editable shapefile
            // in a folder is not opened shared.
            EXPECT_EQ(reference.openShared, c.editable && isDatabasePath(c.base)) << c.xml;
        }
    }
    InputStoreReference reference;
    EXPECT_FALSE(resolveInputStoreReference(nullptr, "/m", -1, reference));
    ReferenceElement source("<DataSource><ConnectionString>a.shp</ConnectionString></DataSource>");
    // For a DataSource the reference carries the element's XML instead of a path. The connection
    // string in it is unchanged, with neither the base nor the index 2 worked in.
    ASSERT_TRUE(resolveInputStoreReference(source.get(), "/m", 2, reference));
    EXPECT_TRUE(reference.dataSource);
    EXPECT_NE(reference.path.find("<ConnectionString>a.shp</ConnectionString>"), std::string::npos);
}

// Outputs differ from inputs in that an absolute path is numbered too: /x/r.shp with index 1
// becomes /x/r1.shp.
TEST(MissionStoreReferences, OutputPaths)
{
    struct Case {
        const char* xml;
        const char* base;
        int index;
        const char* path;
        // Name of the layer inside the store: the file name without folder and extension, numbered
        // like the path.
        const char* layer;
        StoreKind kind;
    };
    // A backslash ends the folder part when the layer name is taken, so out\roads.shp gives
    // "roads". "db.sqlite;roads" is split at the semicolon into path and layer. Under a database
    // base the index numbers the layer and leaves the database path alone. A DataSource takes its
    // layer from LayerName as written, ignoring the index, and has an empty one without it. Other
    // elements give kind None and empty strings.
    const Case cases[] = {
        {"<FilePath>out\\roads.shp</FilePath>", "/m", -1, "/m/out\\roads.shp", "roads", StoreKind::File},
        {"<FilePath>out/roads.shp</FilePath>", "/m", 2, "/m/out/roads2.shp", "roads2", StoreKind::File},
        {"<FilePath>roads</FilePath>", "/m", -1, "/m/roads.shp", "roads", StoreKind::File},
        {"<FilePath>D:\\db.sqlite;roads</FilePath>", "/m", -1, "D:\\db.sqlite", "roads", StoreKind::Database},
        {"<FilePath>/x/r.shp</FilePath>", "", 1, "/x/r1.shp", "r1", StoreKind::File},
        {"<FilePath>/x/r</FilePath>", "", 1, "/x/r1", "r1", StoreKind::File},
        {"<FilePath>roads.shp</FilePath>", "/m/w.sqlite", 4, "/m/w.sqlite", "roads4", StoreKind::Database},
        {"<DataSource><ConnectionString>o</ConnectionString><LayerName>L</LayerName></DataSource>", "/m", 1,
            "/m/o.shp", "L", StoreKind::DataSource},
        {"<DataSource><ConnectionString>o</ConnectionString></DataSource>", "/m", -1, "/m/o.shp", "",
            StoreKind::DataSource},
        {"<Other>x</Other>", "/m", -1, "", "", StoreKind::None},
    };
    for (const Case& c : cases) {
        ReferenceElement element(c.xml);
        OutputStoreReference out = resolveOutputStoreReference(element.get(), c.base, c.index);
        EXPECT_EQ(out.path, c.path) << c.xml;
        EXPECT_EQ(out.layer, c.layer) << c.xml;
        EXPECT_EQ(out.kind, c.kind) << c.xml;
    }
}

TEST(MissionStoreReferences, NodeIndexedAndRelativePaths)
{
    ReferenceElement file("<FilePath> a/b.shp </FilePath>");
    ReferenceElement line("<LineFilePath>a.shp</LineFilePath>");
    ReferenceElement source("<DataSource><ConnectionString>c.sqlite</ConnectionString></DataSource>");
    // The leading blank survives behind the base but goes when the base is empty, while the
    // trailing blank goes in both cases: trimming acts on the joined path.
    EXPECT_EQ(resolveNodeDataPath(file.get(), "/m"), "/m/ a/b.shp");
    EXPECT_EQ(resolveNodeDataPath(file.get(), ""), "a/b.shp");
    // This resolver does not accept LineFilePath, although the input resolver does.
    EXPECT_EQ(resolveNodeDataPath(line.get(), "/m"), "");
    EXPECT_EQ(resolveNodeDataPath(source.get(), "/m"), "/m/c.sqlite");

    ReferenceElement roads("<FilePath>roads.shp</FilePath>");
    // The same element gives a numbered file under a folder and a numbered layer under a database,
    // so callers must look at the kind before using the path.
    OutputStoreReference target = resolveIndexedDataPath(roads.get(), "/m", 2);
    EXPECT_EQ(target.path, "/m/roads2.shp");
    EXPECT_EQ(target.kind, StoreKind::File);
    target = resolveIndexedDataPath(roads.get(), "/m/w.sqlite", 2);
    EXPECT_EQ(target.path, "/m/w.sqlite");
    EXPECT_EQ(target.layer, "roads2");
    EXPECT_EQ(target.kind, StoreKind::Database);
    ReferenceElement absolute("<FilePath>/x/roads.shp</FilePath>");
    // An absolute path is numbered whether or not there is a base, and the base is not put in
    // front of it.
    EXPECT_EQ(resolveIndexedDataPath(absolute.get(), "", 1).path, "/x/roads1.shp");
    EXPECT_EQ(resolveIndexedDataPath(absolute.get(), "/m", 1).path, "/x/roads1.shp");
    // A DataSource under a folder base names nothing to delete.
    EXPECT_EQ(resolveIndexedDataPath(source.get(), "/m", 1).kind, StoreKind::None);
    EXPECT_EQ(resolveIndexedDataPath(source.get(), "/m", 1).path, "");

    // Takes a plain string without an index. ".shp" is added under a folder and removed for a
    // database layer; with an empty base the name comes back untouched.
    EXPECT_EQ(resolveRelativeDataPath("roads", "/m"), "/m/roads.shp");
    EXPECT_EQ(resolveRelativeDataPath("roads.shp", "/m/w.sqlite"), "/m/w.sqlite;roads");
    EXPECT_EQ(resolveRelativeDataPath("roads", ""), "roads");
}

} // namespace
