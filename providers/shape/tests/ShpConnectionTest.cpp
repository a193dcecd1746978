// The connection: opening states, and copying, deleting and renaming whole
// shapefile sets in its folder.

#include "ShapeTestSupport.h"

#include <StoreCore/LastError.h>

#include <functional>

namespace ShapeStoreTests {
namespace {

// Connections are opened on small shapefile sets written straight into the test's folder, and the
// sets are then copied, renamed, deleted or damaged. writeSet makes a full set with side files,
// the connection acts on it by path or by layer name, and the files on disk or the handles and
// state of the connection show the outcome. Layer names carry no extension and are looked up
// beside the file of the connection string.
class ShpConnectionTest : public ShapeTest {
protected:
    void writeSet(const std::string& title, int records)
    {
        SHPHandle shp = SHPCreate(path(title + ".shp").c_str(), SHPT_POINT);
        DBFHandle dbf = DBFCreate(path(title + ".dbf").c_str());
        DBFAddField(dbf, "ID", FTInteger, 5, 0);
        for (int i = 0; i < records; ++i) {
            writeRecord(shp, SHPT_POINT, {{{1.0 * i, 1.0 * i}}});
            DBFWriteIntegerAttribute(dbf, i, 0, i);
        }
        DBFClose(dbf);
        SHPClose(shp);
        // Each side file holds its own first name as its content, so after a copy or rename the
        // text still tells which set it came from.
        for (const char* extension : {".prj", ".cpg", ".sbn", ".shp.xml"})
            writeFile(path(title + extension), title + extension);
    }

    // Looks at the .shp alone; tests that care about the other files of a set check them by name.
    bool hasSet(const std::string& title) const { return exists(path(title + ".shp")); }
};

TEST_F(ShpConnectionTest, OpeningReportsWhatOpened)
{
    ShpConnection connection;
    EXPECT_EQ(connection.GetConnectionState(), ConnectionState_Closed);
    // Without a connection string there is nothing to try, so the state stays closed; a path that
    // cannot be opened gives busy instead, as with missing.shp below.
    EXPECT_EQ(connection.Open(), ConnectionState_Closed);
    EXPECT_EQ(connection.GetSHPInfo(), nullptr);

    writeSet("roads", 2);
    connection.SetConnectionString(path("roads.shp").c_str());
    EXPECT_EQ(connection.Open(), ConnectionState_Open);
    EXPECT_EQ(connection.GetDatastoreType(), DatastoreType_SHP);
    EXPECT_NE(connection.GetSHPInfo(), nullptr);
    EXPECT_NE(connection.GetDBFInfo(), nullptr);

    // A copy or clone never shares the open files.
    ShpConnection copy(connection);
    EXPECT_EQ(copy.GetSHPInfo(), nullptr);
    EXPECT_STREQ(copy.GetConnectionString(), connection.GetConnectionString());
    Connection* clone = connection.Clone();
    EXPECT_EQ(clone->GetConnectionState(), ConnectionState_Closed);
    // The type is known only once files are open, so the clone has none yet although its source
    // already reports SHP.
    EXPECT_EQ(clone->GetDatastoreType(), DatastoreType_Unknown);
    EXPECT_EQ(clone->Open(), ConnectionState_Open);
    clone->Dispose();

    // The connection still has this file open, so the null table after the second Open shows that
    // opening again drops the old handles and looks at the folder anew.
    std::remove(path("roads.dbf").c_str());
    EXPECT_EQ(connection.Open(), ConnectionState_Open);
    EXPECT_EQ(connection.GetDBFInfo(), nullptr);
    connection.SetConnectionString(path("missing.shp").c_str());
    EXPECT_EQ(connection.Open(), ConnectionState_Busy);
    // Backslashes separate folders too.
    std::string windowsStyle = path("roads.shp");
    std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
    connection.SetConnectionString(windowsStyle.c_str());
    EXPECT_EQ(connection.Open(), ConnectionState_Open);
}

// A set without a ".shp" opens as a table; a ".shp" that is there but does
// not open fails the open with the reason, rather than leaving a layer
// without its shapes.
TEST_F(ShpConnectionTest, AShapeFileThatDoesNotOpenFailsTheOpen)
{
    struct Case {
        const char* what;
        std::function<void()> damage;
        ConnectionState state;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"no .shx", [&] { std::remove(path("roads.shx").c_str()); }, ConnectionState_Busy,
         "cannot be opened: its index file (.shx) is missing"},
        {"a folder in place of the .shp",
         [&] {
             std::remove(path("roads.shp").c_str());
             std::filesystem::create_directory(path("roads.shp"));
         },
         ConnectionState_Busy, "cannot be opened: not a file"},
        {"no .shp", [&] { std::remove(path("roads.shp").c_str()); }, ConnectionState_Open, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier handles are let go before their files are replaced, and remove_all clears a
        // folder left by the case before, where SHPCreate needs to write a file.
        closeAll();
        std::filesystem::remove_all(path("roads.shp"));
        writeSet("roads", 2);
        c.damage();
        // Cleared so that the text compared below can only come from this open.
        LastError::clear();
        ShpConnection* connection = connect(path("roads.shp"));
        EXPECT_EQ(connection->GetConnectionState(), c.state);
        // The table is intact in these cases, yet a failed open keeps no handle to it.
        if (c.state == ConnectionState_Busy) {
            EXPECT_EQ(connection->GetDBFInfo(), nullptr);
            EXPECT_EQ(LastError::text(), "shapefile " + path("roads.shp") + ": " + c.reason);
        } else {
            EXPECT_EQ(connection->GetSHPInfo(), nullptr);
            EXPECT_NE(connection->GetDBFInfo(), nullptr);
        }
    }
}

TEST_F(ShpConnectionTest, SetsAreCopiedDeletedAndRenamedWhole)
{
    writeSet("roads", 3);
    writeSet("rivers", 1);
    ShpConnection* connection = connect(path("roads.shp"));

    ASSERT_TRUE(connection->CopyDataStore("roads", "roads2"));
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".sbn", ".shp.xml"})
        EXPECT_EQ(readFile(path(std::string("roads2") + extension)), readFile(path(std::string("roads") + extension)))
            << extension;
    // Never over an existing set, nor over stray files of one.
    EXPECT_FALSE(connection->CopyDataStore("roads", "roads2"));
    EXPECT_FALSE(connection->CopyDataStore("roads", "rivers"));
    // The target has a table but no .shp, so a check of the .shp alone would miss it. The refused
    // copy must neither add a .shp nor change the table.
    writeFile(path("stray.dbf"), "stray");
    EXPECT_FALSE(connection->CopyDataStore("roads", "stray"));
    EXPECT_FALSE(hasSet("stray"));
    EXPECT_EQ(readFile(path("stray.dbf")), "stray");

    EXPECT_FALSE(connection->RenameDataStore("nothing", "else"));
    EXPECT_FALSE(connection->RenameDataStore("roads2", "rivers"));
    ASSERT_TRUE(connection->RenameDataStore("roads2", "streets"));
    EXPECT_FALSE(hasSet("roads2"));
    EXPECT_FALSE(exists(path("roads2.cpg")));
    // The content went unchanged from roads to roads2 to streets.
    EXPECT_EQ(readFile(path("streets.prj")), "roads.prj");

    ASSERT_TRUE(connection->DeleteDataStore("streets"));
    EXPECT_FALSE(hasSet("streets"));
    EXPECT_FALSE(exists(path("streets.dbf")));
    EXPECT_FALSE(connection->DeleteDataStore("streets"));

    // Deleting its own set closes the connection first.
    EXPECT_EQ(connection->GetConnectionState(), ConnectionState_Open);
    ASSERT_TRUE(connection->DeleteDataStore("roads"));
    EXPECT_EQ(connection->GetConnectionState(), ConnectionState_Closed);
    EXPECT_FALSE(hasSet("roads"));
}

TEST_F(ShpConnectionTest, LayerNamesCannotLeaveTheFolder)
{
    // The connection looks into sub, so "../roads" would reach a real set one level up if names
    // were joined to the folder as given.
    std::filesystem::create_directory(path("sub"));
    writeSet("roads", 1);
    ShpConnection* connection = connect(path("sub/inner.shp"));
    const std::string outside = "../roads";
    for (const char* name : {"../roads", "..", "a/b", "a\\b", "", "x..y"}) {
        EXPECT_FALSE(connection->CopyDataStore(name, "copy")) << name;
        EXPECT_FALSE(connection->CopyDataStore("inner", name)) << name;
        EXPECT_FALSE(connection->RenameDataStore(name, "moved")) << name;
        EXPECT_FALSE(connection->DeleteDataStore(name)) << name;
    }
    EXPECT_FALSE(connection->DeleteDataStore(nullptr));
    // The set outside is the one a delete or rename of "../roads" would have hit.
    EXPECT_TRUE(hasSet("roads"));
    EXPECT_FALSE(exists(path("sub/copy.shp")));
}

}  // namespace
}  // namespace ShapeStoreTests
