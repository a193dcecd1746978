/*
 * The tests here open stores from small mission XML texts, write outputs through a staging object,
 * and then check names, feature counts and leftover files. The fixture gives each test its own
 * folder, parses XML with element(), and records opened stores in stores_ so that TearDown can
 * release them before the folder goes. Output tests follow one path: create the output under a
 * temporary name, fill it with copyFirst(), finish or commit it, and reopen the final name to
 * count its features. Stores passed to finishMissionOutput() stay out of stores_, because that
 * call nulls the pointers it is given.
 */
#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/WorkingFiles.h>

#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/DataStoreSetup.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreTools/StagedOutput.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Vel;
using namespace Vel::TaskRunner;
using StoreCore::DataStore;

namespace {

namespace fs = std::filesystem;

// A private folder holding a copy of the example roads (8 lines) and the
// mission elements parsed for a test.
class MissionStoresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vel-stores-XXXXXX").string();
        // mkdtemp() replaces the X characters in the string itself, so it needs a writable buffer,
        // and dir_ may take the name only after the call.
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir_ = pattern;
        // copy_file() throws when a source is missing, so all five example files have to exist.
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            fs::copy_file(std::string(VEL_TASKRUNNER_EXAMPLES_DIR) + "/data/roads" + extension,
                dir_ + "/roads" + extension);
    }

    void TearDown() override
    {
        // The stores go first because their files lie in the folder removed next. The error_code
        // form of remove_all() keeps a failed cleanup from throwing.
        releaseAll();
        std::error_code error;
        fs::remove_all(dir_, error);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Whether some file of the folder has a temporary or set-aside name.
    bool anyStagingFile() const
    {
        // The iterator does not descend, so a staged file in a subfolder would not be seen.
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (StoreTools::StagedOutput::isStagingName(entry.path().filename().string()))
                return true;
        }
        return false;
    }

    // Tests also call this midway, to let go of files before a rename or commit. Every pointer
    // obtained from open() or keep() is dangling afterwards, while stores created directly into a
    // local variable stay usable.
    void releaseAll()
    {
        for (DataStore* store : stores_)
            releaseDataStore(store);
        // Without clearing, the call in TearDown would release the same stores a second time.
        stores_.clear();
    }

    // The first element of the text, parsed and kept for the test.
    const MissionElement* element(const std::string& xml)
    {
        // rapidxml parses in place and its nodes point into this text, so buffer and document must
        // both outlive the returned element. Growth of buffers_ moves the inner vectors but leaves
        // their characters at the same address, so earlier elements stay valid.
        buffers_.emplace_back(xml.begin(), xml.end());
        // The parser finds the end of the text by its terminating zero.
        buffers_.back().push_back('\0');
        documents_.emplace_back(new rapidxml::xml_document<char>());
        documents_.back()->parse<0>(buffers_.back().data());
        return documents_.back()->first_node();
    }

    // Kept until the test ends (released in TearDown unless taken back).
    DataStore* keep(DataStore* store)
    {
        // A null is handed back but not recorded, so tests can check a failed open while stores_
        // holds only real stores.
        if (store != nullptr)
            stores_.push_back(store);
        return store;
    }

    // The condition text that openMissionInputStore() returns is dropped here; a test that needs
    // it calls that function directly and passes the store to keep().
    DataStore* open(const std::string& xml, const std::string& base)
    {
        DataStore* store = nullptr;
        openMissionInputStore(element(xml), store, base);
        return keep(store);
    }

    static int count(DataStore* store) { return store->GetFeatureCount(true); }

    // Copies the first n features of source into target.
    static void copyFirst(DataStore* source, DataStore* target, size_t n)
    {
        StoreCore::StoreCoreVectorT<int> all = OverlayOps::DataStoreExtract::attributeFilterQuery(source, "");
        StoreCore::StoreCoreVectorT<int> ids;
        // The second bound lets n exceed the number of features: 100 asked of the 8 roads copies
        // 8.
        for (size_t i = 0; i < n && i < all.size(); ++i)
            ids.push_back(all[i]);
        // A fatal assertion leaves only this helper. The calling test runs on, and its later
        // feature counts would then fail too.
        ASSERT_TRUE(OverlayOps::DataStoreSetup::convertDataStore(source, ids, target));
    }

    // A database holding the roads as layer "roads".
    void makeDatabase(const std::string& file)
    {
        DataStore* roads = open("<FilePath>roads</FilePath>", dir_);
        ASSERT_NE(roads, nullptr);
        DataStore* layer = nullptr;
        ASSERT_TRUE(createStoreLikeSource(roads, path(file), "roads", layer, Geometries::GeometryType_Unknow,
            nullptr));
        copyFirst(roads, layer, 100);
        // This layer never went through keep(), so it is released here, once. The roads store was
        // opened with open() and waits for releaseAll().
        releaseDataStore(layer);
    }

    std::string dir_;
    std::vector<std::vector<char>> buffers_;
    // Held by pointer because an xml_document cannot be copied or moved when the vector grows.
    // Declared after buffers_, so the documents are destroyed before the text they point into.
    std::vector<std::unique_ptr<rapidxml::xml_document<char>>> documents_;
    // Stores still to be released, each listed once. A test that releases one by hand must also
    // remove it from here.
    std::vector<DataStore*> stores_;
};

TEST_F(MissionStoresTest, RelativeNamesOpenFilesOfTheFolderBase)
{
    for (const char* text : {"roads", "roads.shp", "./roads.shp"}) {
        DataStore* store = open(std::string("<FilePath>") + text + "</FilePath>", dir_);
        ASSERT_NE(store, nullptr) << text;
        EXPECT_EQ(count(store), 8) << text;
        EXPECT_FALSE(store->GetConnection()->GetAccessUpdate()) << text;
    }
    // Only the exact "true" opens for update.
    EXPECT_FALSE(open("<FilePath editable=\"TRUE\">roads</FilePath>", dir_)->GetConnection()->GetAccessUpdate());
    EXPECT_TRUE(open("<FilePath editable=\"true\">roads</FilePath>", dir_)->GetConnection()->GetAccessUpdate());
    // An absolute text is used as it stands.
    EXPECT_NE(open("<FilePath>" + path("roads.shp") + "</FilePath>", "/nowhere"), nullptr);

    // A non-null dummy address that is never dereferenced: it shows whether the call really sets
    // the pointer rather than leaving it as it was.
    DataStore* store = reinterpret_cast<DataStore*>(1);
    // The call returns the sql attribute, with the entity already decoded by the parser: "CODE
    // &gt; 1" comes back as "CODE > 1".
    EXPECT_EQ(openMissionInputStore(element("<LineFilePath sql=\"CODE &gt; 1\">roads</LineFilePath>"), store, dir_),
        "CODE > 1");
    keep(store);
    EXPECT_NE(store, nullptr);
    // An empty path, an unknown element name and a missing file must each reset the pointer to
    // null.
    for (const char* xml : {"<FilePath sql=\"x\"></FilePath>", "<Other>roads</Other>", "<FilePath>missing</FilePath>"}) {
        store = reinterpret_cast<DataStore*>(1);
        openMissionInputStore(element(xml), store, dir_);
        EXPECT_EQ(store, nullptr) << xml;
    }

    const MissionElement* list = element(
        "<Layers><FilePath>roads</FilePath><FilePath>missing</FilePath><FilePath>roads.shp</FilePath></Layers>");
    // The last argument decides about entries that do not open. With true they stay as nulls, so
    // positions match the XML: three entries with a null at index 1. With false they are dropped,
    // which leaves two.
    DataStoreList kept = openMissionInputStores(list, dir_, true);
    DataStoreList dropped = openMissionInputStores(list, dir_, false);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1], nullptr);
    EXPECT_EQ(dropped.size(), 2u);
    // The compacted list is a separate result: kept still has its three entries, and the next
    // check relies on index 2.
    EXPECT_EQ(compactDataStoreList(kept).size(), 2u);
    EXPECT_TRUE(haveSameFields(kept[0], kept[2]));
    EXPECT_TRUE(haveSameGeometryType(dropped));
    // Both lists opened their own stores outside stores_, so they are released here; the first
    // still contains its null entry.
    releaseDataStores(kept);
    releaseDataStores(dropped);
}

TEST_F(MissionStoresTest, DatabaseBaseOpensLayersOfThatDatabase)
{
    makeDatabase("work.SQLite");
    // Any extension goes; the layer is opened for update and shared.
    DataStore* layer = open("<FilePath>roads.shp</FilePath>", path("work.SQLite"));
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->GetLayerName(), "roads");
    EXPECT_EQ(layer->GetConnection()->GetDatastoreType(), StoreCore::DatastoreType_Sqlite);
    EXPECT_TRUE(layer->GetConnection()->GetAccessUpdate());
    EXPECT_EQ(count(layer), 8);
    // The same layer through a database-layer text and through a DataSource.
    EXPECT_NE(open("<FilePath>" + path("work.SQLite") + ";roads</FilePath>", ""), nullptr);
    // The connection string is relative and is resolved against the folder base, as a FilePath
    // text is.
    DataStore* described = open("<DataSource><ConnectionString>work.SQLite</ConnectionString>"
                                "<LayerName>roads</LayerName></DataSource>",
        dir_);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(count(described), 8);
    EXPECT_EQ(open("<FilePath>nothing</FilePath>", path("work.SQLite")), nullptr);
}

TEST_F(MissionStoresTest, SameFileOutputReplacesItsInputOnlyAfterSuccess)
{
    // The failed round must come first: it has to leave all 8 roads in place, and the successful
    // round then replaces them with 3.
    for (bool succeeded : {false, true}) {
        DataStore* input = nullptr;
        // Opened without keep(), since finishMissionOutput() takes this pointer and nulls it; a
        // copy left in stores_ would be released again in TearDown.
        openMissionInputStore(element("<FilePath>roads</FilePath>"), input, dir_);
        ASSERT_NE(input, nullptr);
        // Another spelling of the same file is still the same file: the
        // output is written beside it under a temporary name.
        StoreTools::StagedOutput staging;
        DataStore* output = nullptr;
        ASSERT_TRUE(createMissionOutputStore(input, element("<FilePath>./roads.shp</FilePath>"), dir_, output,
            Geometries::GeometryType_Unknow, nullptr, -1, staging));
        // For a shapefile the temporary name serves as both the file stem and the layer name.
        const std::string temporary = staging.temporaryName("roads");
        EXPECT_EQ(fs::path(output->GetConnection()->GetConnectionString()).filename().string(), temporary + ".shp");
        EXPECT_STREQ(output->GetLayerName(), temporary.c_str());
        copyFirst(input, output, 3);
        EXPECT_EQ(finishMissionOutput(input, output, staging, succeeded), succeeded);
        EXPECT_EQ(input, nullptr);
        EXPECT_EQ(output, nullptr);

        DataStore* result = open("<FilePath>roads</FilePath>", dir_);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(count(result), succeeded ? 3 : 8) << succeeded;
        EXPECT_FALSE(anyStagingFile());
        EXPECT_TRUE(fs::exists(path("roads.cpg")));
        releaseDataStore(result);
        // open() has just recorded the result as the last entry, so dropping that entry prevents a
        // second release. Releasing within the loop also means the next round starts without this
        // reader on the file.
        stores_.pop_back();
    }
}

TEST_F(MissionStoresTest, FailedCreationKeepsTheOldOutput)
{
    ASSERT_TRUE(copyShapefileSet(path("roads.shp"), path("out.shp")));
    DataStore* input = open("<FilePath>roads</FilePath>", dir_);
    ASSERT_NE(input, nullptr);
    // A geometry type without a shapefile form: the provider refuses it.
    std::unique_ptr<StoreCore::FeatureSchema> schema(input->GetFeatureSchema()->Clone());
    // Only the clone is changed. The input keeps its own schema and serves again for the
    // successful creation below.
    schema->SetGeomType(Geometries::GeometryType_GeometryCollection);
    DataStore* output = nullptr;
    {
        // The inner block ends the staging object's life before the old output is checked, so its
        // destructor is covered by the check as well.
        StoreTools::StagedOutput staging;
        EXPECT_FALSE(createMissionOutputStore(input, element("<FilePath>out</FilePath>"), dir_, output,
            Geometries::GeometryType_Unknow, schema.get(), -1, staging));
        EXPECT_EQ(output, nullptr);
    }
    DataStore* old = open("<FilePath>out</FilePath>", dir_);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(count(old), 8);
    releaseDataStore(old);
    stores_.pop_back();

    // A successful creation leaves the old output until the output is
    // committed, which replaces it; the folder keeps no temporary or
    // set-aside copy.
    StoreTools::StagedOutput staging;
    ASSERT_TRUE(createMissionOutputStore(input, element("<FilePath>out</FilePath>"), dir_, output,
        Geometries::GeometryType_Unknow, nullptr, -1, staging));
    EXPECT_EQ(count(output), 0);
    // While the new, empty output is open under its temporary name, the final name still leads to
    // the 8 old features.
    EXPECT_EQ(count(open("<FilePath>out</FilePath>", dir_)), 8);
    // Closes the input and the reader of the old output before the commit. The output itself is
    // not in stores_ and stays open for the finishing call.
    releaseAll();
    // The input was released above, so a null takes its place; finishing accepts an output without
    // an input.
    DataStore* none = nullptr;
    ASSERT_TRUE(finishMissionOutput(none, output, staging, true)) << staging.lastError();
    EXPECT_EQ(count(open("<FilePath>out</FilePath>", dir_)), 0);
    EXPECT_FALSE(anyStagingFile());
}

TEST_F(MissionStoresTest, DatabaseOutputsAreSameOnlyInTheSameDatabase)
{
    makeDatabase("a.sqlite");
    makeDatabase("b.sqlite");
    DataStore* input = nullptr;
    openMissionInputStore(element("<FilePath>roads</FilePath>"), input, path("a.sqlite"));
    ASSERT_NE(input, nullptr);

    // The same layer name in another database is another layer.
    StoreTools::StagedOutput otherStaging;
    DataStore* other = nullptr;
    ASSERT_TRUE(createMissionOutputStore(input, element("<FilePath>" + path("b.sqlite") + ";roads</FilePath>"), "",
        other, Geometries::GeometryType_Unknow, nullptr, -1, otherStaging));
    EXPECT_STREQ(other->GetLayerName(), otherStaging.temporaryName("roads").c_str());
    copyFirst(input, other, 1);
    DataStore* none = nullptr;
    // The input is withheld from this call because the second half of the test still reads from
    // it.
    ASSERT_TRUE(finishMissionOutput(none, other, otherStaging, true)) << otherStaging.lastError();
    EXPECT_EQ(count(open("<FilePath>roads</FilePath>", path("b.sqlite"))), 1);

    StoreTools::StagedOutput staging;
    DataStore* output = nullptr;
    ASSERT_TRUE(createMissionOutputStore(input, element("<FilePath>roads</FilePath>"), path("a.sqlite"), output,
        Geometries::GeometryType_Unknow, nullptr, -1, staging));
    EXPECT_STREQ(output->GetLayerName(), staging.temporaryName("roads").c_str());
    copyFirst(input, output, 2);
    // Lets go of the recorded stores on both databases before the layer is replaced; input and
    // output are not among them.
    releaseAll();
    ASSERT_TRUE(finishMissionOutput(input, output, staging, true)) << staging.lastError();

    DataStore* result = open("<FilePath>roads</FilePath>", path("a.sqlite"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(count(result), 2);
    // After finishing, the temporary layer name no longer opens.
    EXPECT_EQ(open("<FilePath>" + staging.temporaryName("roads") + "</FilePath>", path("a.sqlite")), nullptr);
}

TEST_F(MissionStoresTest, SqliteLayersAreRenamedOverOthersAndDeleted)
{
    makeDatabase("c.sqlite");
    DataStore* roads = open("<FilePath>roads</FilePath>", path("c.sqlite"));
    ASSERT_NE(roads, nullptr);
    DataStore* small = nullptr;
    ASSERT_TRUE(createStoreLikeSource(roads, path("c.sqlite"), "small", small, Geometries::GeometryType_Unknow,
        nullptr));
    copyFirst(roads, small, 1);
    releaseDataStore(small);
    // No store of the database is left open while its layers are renamed.
    releaseAll();

    EXPECT_FALSE(renameSqliteLayer(path("c.sqlite"), "small", "small"));
    // A missing source must fail before the target is touched, which the count of 8 below
    // confirms.
    EXPECT_FALSE(renameSqliteLayer(path("c.sqlite"), "missing", "roads"));
    EXPECT_EQ(count(open("<FilePath>roads</FilePath>", path("c.sqlite"))), 8);
    releaseAll();
    // An existing target is replaced: roads now holds the single feature of small.
    EXPECT_TRUE(renameSqliteLayer(path("c.sqlite"), "small", "roads"));
    EXPECT_EQ(count(open("<FilePath>roads</FilePath>", path("c.sqlite"))), 1);
    EXPECT_EQ(open("<FilePath>small</FilePath>", path("c.sqlite")), nullptr);
    releaseAll();
    EXPECT_TRUE(deleteSqliteLayer(path("c.sqlite"), "roads"));
    EXPECT_FALSE(deleteSqliteLayer(path("c.sqlite"), "roads"));
}

TEST_F(MissionStoresTest, OutputListsPairChildrenWithTemplates)
{
    DataStoreList templates;
    // Children and templates pair by position. The null template gives a null output for "a", the
    // roads template creates "sub/b.shp", and "c" has no template, so the result has two entries.
    templates.push_back(nullptr);
    templates.push_back(open("<FilePath>roads</FilePath>", dir_));
    StoreTools::StagedOutput staging;
    DataStoreList outputs = createMissionOutputStores(templates,
        element("<Layers><FilePath>a</FilePath><FilePath>sub/b.shp</FilePath><FilePath>c</FilePath></Layers>"),
        dir_, Geometries::GeometryType_Unknow, staging);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0], nullptr);
    ASSERT_NE(outputs[1], nullptr);
    // The outputs are closed before the commit gives them their final names.
    releaseDataStores(outputs);
    EXPECT_FALSE(fs::exists(path("sub/b.shp")));
    ASSERT_TRUE(staging.commit()) << staging.lastError();
    // SetUp makes no "sub" folder, so it comes from creating or committing the output.
    EXPECT_TRUE(fs::exists(path("sub/b.shp")));
    EXPECT_FALSE(fs::exists(path("c.shp")));

    // The element names only a file, so the checks below show the defaults: the layer is named
    // after the file stem, "pts", and the geometry type is point.
    DataStore* points = keep(createStoreFromSchemaNode(element("<FilePath>pts.sqlite</FilePath>"), dir_));
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetConnection()->GetDatastoreType(), StoreCore::DatastoreType_Sqlite);
    EXPECT_STREQ(points->GetLayerName(), "pts");
    EXPECT_EQ(points->GetFeatureSchema()->GetGeomType(), Geometries::GeometryType_Point);
}

} // namespace

namespace {

TEST_F(MissionStoresTest, FeatureIdFiltersJoinIdListsAndConditions)
{
    DataStore* roads = open("<FilePath>roads</FilePath>", dir_);
    ASSERT_NE(roads, nullptr);
    StoreCore::StoreCoreVectorT<int> all = OverlayOps::DataStoreExtract::attributeFilterQuery(roads, "");
    ASSERT_EQ(all.size(), 8u);
    StoreCore::StoreCoreVectorT<int> ids = readFeatureIdFilter(
        element("<Filter><FID>5, 3,5,-1,x</FID><Other>7</Other><SQL></SQL></Filter>"), roads);
    // The list "5, 3,5,-1,x" becomes 3, 5: sorted, the repeated 5 kept once, the negative and the
    // non-number dropped. The 7 under another element name is ignored.
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{3, 5}));
    // Without a store even a well-formed id selects nothing.
    EXPECT_EQ(readFeatureIdFilter(element("<Filter><FID>1</FID></Filter>"), nullptr).size(), 0u);

    // A condition on a database layer is answered by the provider's
    // read-only query; one that tries to reach beyond the layer selects
    // nothing and changes nothing.
    makeDatabase("f.sqlite");
    DataStore* layer = open("<FilePath>roads</FilePath>", path("f.sqlite"));
    ASSERT_NE(layer, nullptr);
    StoreCore::StoreCoreVectorT<int> layerIds = OverlayOps::DataStoreExtract::attributeFilterQuery(layer, "");
    ASSERT_EQ(layerIds.size(), 8u);
    const std::string condition = "FEA_UID = " + std::to_string(layerIds[1]);
    ids = readFeatureIdFilter(element("<Filter><SQL>" + condition + "</SQL><FID>" + std::to_string(layerIds[0])
                                  + "</FID></Filter>"),
        layer);
    // The result is the union of both children in ascending order, although the SQL child naming
    // the second id stands before the FID child naming the first.
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{layerIds[0], layerIds[1]}));
    ids = readFeatureIdFilter(element("<Filter><SQL>1=1); DROP TABLE roads; --</SQL></Filter>"), layer);
    EXPECT_EQ(ids.size(), 0u);
    EXPECT_EQ(count(layer), 8);
}

} // namespace
