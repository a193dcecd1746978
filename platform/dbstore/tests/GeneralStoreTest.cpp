// Tables without spatial side, the connection's table operations and the
// statement interfaces.

#include "DbTestSupport.h"

#include <DbStore/SQLiteDataStore.h>
#include <DbStore/SQLiteGeneralDataStore.h>

#include <StoreCore/DBMetaData.h>
#include <StoreCore/FeatureClassDef.h>
#include <StoreCore/FeatureClassSchema.h>
#include <StoreCore/PrepareStatement.h>
#include <StoreCore/ResultSet.h>
#include <StoreCore/Variant.h>

namespace VelDbStoreTests {

using StoreCore::StoreCoreVectorT;
using StoreCore::Variant;

// Exercises general tables, the connection's layer operations and the statement, result set and
// metadata interfaces, mostly on in-memory databases. The tests build a schema, create a table
// through a connection and bind a store to that same connection, which an in-memory database needs
// because it lives only as long as its connection. Results are then read back through the store or
// through SQL and compared with fixed values.
TEST(GeneralStoreTest, InMemoryTableKeepsIdsAndEmptiesThroughItsSelection)
{
    auto connection = openConnection(":memory:", true);
    std::unique_ptr<FeatureSchema> schema(layerSchema({{"CODE", StoreCore::DataType_Int32}}));
    ASSERT_TRUE(DbStore::SQLiteGeneralDataStore::CreateLayer(
        connection->GetConnectionString(), "cache", schema.get(), connection.get()));
    DbStore::SQLiteGeneralDataStore table;
    ASSERT_TRUE(table.SetConnectionLyrRef(connection.get(), "cache"));
    EXPECT_EQ(table.GetDataStoreClassType(), StoreCore::DataStoreClassType_General);

    StoreCoreVectorT<Feature*> batch;
    // Ids 0, 4, 7 and 11 get the codes 0, 8, 14 and 22. Id 0 must be kept as a real id, and the
    // gaps show that ids are not renumbered. "CODE > 8" leaves out id 4, whose code is exactly 8,
    // and gives 7 and 11.
    for (int fid : {0, 4, 7, 11}) {
        Feature* feature = new Feature(fid, "", schema.get());
        feature->AddAttribute(1, Variant(fid * 2));
        batch.push_back(feature);
    }
    EXPECT_TRUE(table.InsertFeature(batch));
    // The batch insert leaves the features with the caller, who deletes them once it has returned.
    for (Feature* feature : batch)
        delete feature;
    EXPECT_EQ(table.GetFeatureCount(true), 4);
    EXPECT_EQ(ids(table.CriteriaQuery("CODE > 8", nullptr, StoreCore::SpatialOperations_Intersects)),
        (std::vector<int>{7, 11}));

    // With no attribute filter the selection takes in every row, so the first DeleteSelection
    // empties the table. The second has nothing left to delete and must answer false.
    table.SetAttributeFilter(nullptr);
    table.GetSelection();
    EXPECT_TRUE(table.DeleteSelection());
    EXPECT_EQ(table.GetFeatureCount(true), 0);
    EXPECT_FALSE(table.DeleteSelection());
}

TEST(GeneralStoreTest, ColumnNamesDifferingOnlyInCaseGetTheirOwnColumns)
{
    auto connection = openConnection(":memory:", true);
    std::unique_ptr<FeatureSchema> schema(layerSchema({{"NAME", StoreCore::DataType_String},
        {"name", StoreCore::DataType_String}, {"Name_1", StoreCore::DataType_Int32}}));
    ASSERT_TRUE(DbStore::SQLiteGeneralDataStore::CreateLayer(nullptr, "dup", schema.get(), connection.get()));
    DbStore::SQLiteGeneralDataStore table;
    ASSERT_TRUE(table.SetConnectionLyrRef(connection.get(), "dup"));
    // SQLite ignores case in column names, so "name" collides with "NAME". The suffix _1 is no way
    // out either, since "Name_1" has the same name but for case, and the column becomes "name_2".
    // The later field keeps its own name.
    FeatureSchema* stored = table.GetFeatureSchema();
    EXPECT_STREQ(stored->GetField(1)->Name(), "NAME");
    EXPECT_STREQ(stored->GetField(2)->Name(), "name_2");
    EXPECT_STREQ(stored->GetField(3)->Name(), "Name_1");

    // Values are given by field key and not by name, so the two names that differ only in case
    // cannot be mixed up here.
    Feature feature(3, "", schema.get());
    feature.AddAttribute(1, Variant("upper"));
    feature.AddAttribute(2, Variant("lower"));
    feature.AddAttribute(3, Variant(42));
    ASSERT_EQ(table.InsertFeature(&feature), 3);
    Feature* read = table.GetFeature(3);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->Attributemap().at(1).toString(), "upper");
    EXPECT_STREQ(read->Attributemap().at(2).toString(), "lower");
    EXPECT_EQ(read->Attributemap().at(3).toInt32(), 42);
    Feature::DestroyFeature(read);
    // As in the schema, a name that ignores case finds the first column.
    EXPECT_EQ(ids(table.CriteriaQuery("name = 'upper'", nullptr, StoreCore::SpatialOperations_Intersects)),
        (std::vector<int>{3}));
    EXPECT_EQ(ids(table.CriteriaQuery("name_2 = 'lower'", nullptr, StoreCore::SpatialOperations_Intersects)),
        (std::vector<int>{3}));

    // "NAME_2" differs from the generated "name_2" only in case, so adding it has to fail.
    Field added("NAME_2", "", StoreCore::DataType_Double, 12, 3, "");
    EXPECT_FALSE(table.AddField(&added));
    Field other("AREA", "", StoreCore::DataType_Double, 12, 3, "");
    EXPECT_TRUE(table.AddField(&other));
    // AREA comes right after the three attributes, at index 4, where the schema given to
    // CreateLayer had GEOMETRY.
    EXPECT_EQ(table.GetFeatureSchema()->GetFieldIndex("AREA"), 4);
    EXPECT_EQ(table.GetFeatureSchema()->GetField(4)->Precision(), 3);
}

TEST(ConnectionTest, OpensOnlyWhatExistsAndManagesLayers)
{
    TempFolder folder;
    const std::string path = folder.file("db.sqlite");
    {
        // The block ends this connection and its clone before the file is opened again below.
        DbStore::SQLiteDBConnection missing;
        missing.SetConnectionString(path.c_str());
        missing.SetAccessUpdate(true);
        // Update access alone does not create a database: Open must fail and leave no file behind.
        EXPECT_EQ(missing.Open(), StoreCore::ConnectionState_Closed);
        EXPECT_FALSE(missing.Ping());
        EXPECT_FALSE(std::filesystem::exists(path));

        // An unopened connection creates the layer in the file it names.
        std::unique_ptr<FeatureSchema> schema(layerSchema({{"CODE", StoreCore::DataType_Int32}}));
        // The "sqlite:" prefix is not part of the file name, as the file is then found under the
        // bare path.
        EXPECT_TRUE(missing.CreateDataStore(
            ("sqlite:" + path).c_str(), "a", schema.get(), "4326", StoreCore::SpatialReferenceType_EPSG));
        EXPECT_TRUE(std::filesystem::exists(path));
        // The caller owns the clone, which takes over the path and the access mode.
        std::unique_ptr<StoreCore::Connection> clone(missing.Clone());
        EXPECT_STREQ(clone->GetConnectionString(), path.c_str());
        EXPECT_TRUE(clone->GetAccessUpdate());
    }
    auto connection = openConnection(path, true);
    EXPECT_TRUE(connection->Ping());
    // The second copy fails because "b" is there by then. After the rename the layers are "a" and
    // "c", which the class list below must show.
    EXPECT_TRUE(connection->CopyDataStore("a", "b"));
    EXPECT_FALSE(connection->CopyDataStore("a", "b"));
    EXPECT_TRUE(connection->RenameDataStore("b", "c"));
    // The layer's own metadata table cannot be the target of a rename.
    EXPECT_FALSE(connection->RenameDataStore("a", "FEATURE_LAYER_META"));

    StoreCore::FeatureClassSchema* classes = connection->GetFeatureClassSchema();
    ASSERT_NE(classes, nullptr);
    ASSERT_EQ(classes->GetClassCount(), 2u);
    EXPECT_STREQ(classes->GetClass(0)->GetName(), "a");
    EXPECT_STREQ(classes->GetClass(1)->GetName(), "c");

    DbStore::SQLiteDataStore store;
    // "c" is a copy of "a" that was then renamed, so finding EPSG 4326 here shows that both steps
    // carry the spatial reference along.
    ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "c"));
    EXPECT_STREQ(store.GetSpatialRef(), "4326");
    EXPECT_EQ(store.GetRefFrameType(), StoreCore::SpatialReferenceType_EPSG);
    EXPECT_TRUE(store.CreateSpatialIndex(true));
    EXPECT_TRUE(connection->DeleteDataStore("a"));
    EXPECT_FALSE(connection->DeleteDataStore("a"));
    // The class schema is asked for again after the deletion, and only "c" remains in it.
    EXPECT_EQ(connection->GetFeatureClassSchema()->GetClassCount(), 1u);
}

TEST(ConnectionTest, StatementsResultSetsAndMetadata)
{
    auto connection = openConnection(":memory:", true);
    std::unique_ptr<FeatureSchema> schema(layerSchema({{"CODE", StoreCore::DataType_Int32}}));
    ASSERT_TRUE(connection->CreateDataStore(nullptr, "lyr", schema.get(), "", StoreCore::SpatialReferenceType_Uknown));
    // Execute answers the number of rows changed, here the two inserted; ConditionTest expects -1
    // for a refused statement.
    EXPECT_EQ(connection->Execute("INSERT INTO lyr (CODE) VALUES (5), (6)"), 2);

    StoreCore::PrepareStatement* statement
        = connection->CreatePrepareStatement("SELECT CODE, 'x' FROM lyr WHERE CODE > ?1 ORDER BY CODE");
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->GetParameterCount(), 1);
    // Parameters count from 1, as do the columns of the result set below. With 4 bound, "CODE >
    // ?1" gives the rows 5 and 6 in that order, and the third Next must answer false.
    EXPECT_TRUE(statement->SetParameter(1, Variant(4)));
    StoreCore::ResultSet* rows = statement->ExecuteQuery();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->GetColumnCount(), 2);
    EXPECT_STREQ(rows->GetColumnName(1), "CODE");
    ASSERT_TRUE(rows->Next());
    Variant value;
    ASSERT_TRUE(rows->GetValue(1, value));
    EXPECT_EQ(value.toInt64(), 5);
    // Column 2 is the literal 'x', with no table column behind it to declare a type, and must
    // still be reported as a string.
    EXPECT_EQ(rows->GetColumnType(2), StoreCore::DataType_String);
    ASSERT_TRUE(rows->Next());
    EXPECT_FALSE(rows->Next());
    // The result set is given up before SetSql puts another statement in its place, since its rows
    // come from the old one.
    rows->Dispose();
    statement->SetSql("UPDATE lyr SET CODE = CODE + 1");
    statement->ClearParameters();
    EXPECT_EQ(statement->ExecuteUpdate(), 2);
    // False does not mean failure here: an UPDATE has no result set. The number of rows changed is
    // read from GetUpdateCount.
    EXPECT_FALSE(statement->Execute());
    EXPECT_EQ(statement->GetUpdateCount(), 2);
    statement->Dispose();
    // SQLite has no stored procedures, so a callable statement is answered with null.
    EXPECT_EQ(connection->CreateCallableStatement("CALL x()"), nullptr);

    EXPECT_TRUE(connection->BeginTransaction());
    // The DELETE reports both rows, but the rollback brings them back; the count of 2 at the end
    // of the test confirms it.
    EXPECT_EQ(connection->Execute("DELETE FROM lyr"), 2);
    EXPECT_TRUE(connection->RollbackTransaction());

    StoreCore::DBMetaData* meta = connection->CreateDBMetaData();
    ASSERT_NE(meta, nullptr);
    // Only the layer counts as a table here. Table names are numbered from 0 and columns from 1,
    // so column 2 is CODE, after FEA_UID.
    EXPECT_EQ(meta->GetTableCount(), 1);
    EXPECT_STREQ(meta->GetTableName(0), "lyr");
    EXPECT_STREQ(meta->GetPrimaryKey("lyr"), "FEA_UID");
    EXPECT_STREQ(meta->GetGeometryColumn("lyr"), "GEOMETRY");
    EXPECT_EQ(meta->GetColumnType("lyr", 2), StoreCore::DataType_Int32);
    EXPECT_FALSE(meta->IsReadOnly());
    meta->Dispose();

    DbStore::SQLiteDataStore store;
    ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "lyr"));
    EXPECT_EQ(store.GetFeatureCount(true), 2);
}

} // namespace VelDbStoreTests
